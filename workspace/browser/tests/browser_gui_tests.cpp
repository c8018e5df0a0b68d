// The explorer panel and the image browser as real windows of the demo
// installation: the sample folder chosen in the explorer fills the
// browser with thumbnails (cached on disk), the pictures are auto-filled
// into the demo book and get their ticks; three quick key presses preview
// the last picture; the size and sort arrows open their own items;
// favourites are added twice (crudini reads their files), one is renamed
// with F2 and deleted with the Delete key, in English and in Hebrew. The
// picture download asks the demo lab for the picture library. A folder of
// a huge PNG, a cut JPEG and a link loop keeps the window answering while
// it loads.

#include "orders/tests/demo_lab.h"
#include "tests/support/gui_session.h"

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <array>

namespace {

QByteArray PngChunk(const char *type, const QByteArray &data) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    const QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : body)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    crc ^= 0xFFFFFFFFu;
    const auto be = [](quint32 v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    return be(quint32(data.size())) + body + be(crc);
}

// A black-and-white PNG of Side x Side pixels, all white: a small file
// that decodes to a huge picture.
QByteArray HugePng(int side) {
    const int rowBytes = 1 + (side + 7) / 8;
    QByteArray raw(qsizetype(rowBytes) * side, '\xFF');
    for (int y = 0; y < side; ++y)
        raw[qsizetype(y) * rowBytes] = 0; // filter "none"
    const QByteArray zlib = qCompress(raw, 9).mid(4); // qCompress puts the size first
    QByteArray ihdr;
    for (int v : {side, side}) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        ihdr += QByteArray(b, 4);
    }
    ihdr += QByteArray("\x01\x00\x00\x00\x00", 5); // 1 bit, grey
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", zlib) +
           PngChunk("IEND", {});
}

QString Crudini(const QString &file, const QString &key) {
    return QString::fromUtf8(
               vtest::RunTool(QStringLiteral("crudini"), {QStringLiteral("--get"), file, QStringLiteral("common"), key})
                   .out)
        .trimmed();
}

class BrowserOnScreen : public vtest::DemoOnScreenTest {
protected:
    BrowserOnScreen() : DemoOnScreenTest(QStringLiteral("workspace")) {}

    void Run(const QString &language, const QString &shot, const QString &name) {
        SetLanguage(language);
        // Medium cells, no captions, hints, the preview and its navigation.
        inst_.SetUserSetting(QStringLiteral("imageview"), QStringLiteral("view"), QStringLiteral("1;0;1;1;1"));
        const auto app = Start({QStringLiteral("browser")});
        const QString window = app->WaitWindow(QStringLiteral("browser"));
        ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
        app->Send({QStringLiteral("sample")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("listed")).value(1), QLatin1String("12"))
            << app->Transcript().toStdString();
        const QStringList thumbs = app->WaitLine(QStringLiteral("thumbs"));
        EXPECT_EQ(thumbs.value(1), QLatin1String("12")) << app->Transcript().toStdString();
        EXPECT_EQ(thumbs.value(2), QLatin1String("1")); // the album is on disk

        // Three quick presses of the key to the next picture: the preview
        // shows the third picture after the first, whatever came before.
        app->Send({QStringLiteral("listfocus")});
        const QStringList order = app->WaitLine(QStringLiteral("order")).mid(1);
        ASSERT_GE(order.size(), 4) << app->Transcript().toStdString();
        // The list moves by its logical order in both directions of writing.
        const QString next = QStringLiteral("Right");
        ASSERT_TRUE(vtest::Activate(window));
        ASSERT_EQ(vtest::XDoTool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("15"), next, next, next})
                      .exitCode,
                  0);
        QStringList preview;
        while (preview.value(1) != order[3] && !(preview = app->WaitLine(QStringLiteral("preview"))).isEmpty()) {
        }
        EXPECT_EQ(preview.value(1), order[3]) << app->Transcript().toStdString();
        app->Send({QStringLiteral("previewed")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("previewed")).mid(1), QStringList({order[3], "1"}));
        vtest::Screenshot(window, shot + QStringLiteral("-preview"));

        // The drop-down arrows of size and sort, clicked where they are
        // drawn, open their own items.
        const struct {
            const char *button;
            QStringList shown;
        } arrows[] = {
            {"tbSize", {"256", "257", "258"}},
            {"tbSort", {"512", "513", "514", "515", "516", "517", "518"}},
        };
        for (const auto &a : arrows) {
            app->Send({QStringLiteral("arrow"), QLatin1String(a.button)});
            const QStringList at = app->WaitLine(QStringLiteral("arrowat"));
            ASSERT_EQ(at.size(), 3) << app->Transcript().toStdString();
            ASSERT_TRUE(vtest::Click(window, at[1].toInt(), at[2].toInt()));
            EXPECT_EQ(app->WaitLine(QStringLiteral("menu")).mid(1), a.shown) << a.button;
            ASSERT_FALSE(app->WaitWindow(QStringLiteral("popup")).isEmpty()) << app->Transcript().toStdString();
            vtest::Screenshot(QStringLiteral("root"), shot + QStringLiteral("-") + QLatin1String(a.button));
            ASSERT_TRUE(vtest::Key(window, QStringLiteral("Escape")));
        }
        // The list's own menu: insert, size and sort with their pictures.
        app->Send({QStringLiteral("listat")});
        const QStringList cell = app->WaitLine(QStringLiteral("listat"));
        ASSERT_EQ(cell.size(), 3) << app->Transcript().toStdString();
        ASSERT_TRUE(vtest::Click(window, cell[1].toInt(), cell[2].toInt(), 3));
        EXPECT_EQ(app->WaitLine(QStringLiteral("menu")).mid(1), QStringList({"768", "769", "770", "771"}));
        ASSERT_FALSE(app->WaitWindow(QStringLiteral("popup")).isEmpty()) << app->Transcript().toStdString();
        vtest::Screenshot(QStringLiteral("root"), shot + QStringLiteral("-menu"));
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("Escape")));

        // Favourites: the same folder twice gives two files, 1 and 2, that
        // an outside reader of settings files understands.
        app->Send({QStringLiteral("favorite")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("favorites")).mid(1), QStringList({"1", "1"}));
        app->Send({QStringLiteral("favorite")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("favorites")).mid(1), QStringList({"2", "2"}));
        app->Send({QStringLiteral("favfiles")});
        const QStringList favorites = app->WaitLine(QStringLiteral("favfiles")).mid(1);
        ASSERT_EQ(favorites.size(), 2) << app->Transcript().toStdString();
        if (vtest::HaveTool(QStringLiteral("crudini"))) {
            for (const QString &file : favorites) {
                SCOPED_TRACE(file.toStdString());
                EXPECT_EQ(Crudini(file, QStringLiteral("type")), QLatin1String("favorite"));
                EXPECT_EQ(Crudini(file, QStringLiteral("version")), QLatin1String("1"));
                EXPECT_TRUE(Crudini(file, QStringLiteral("path")).endsWith(QLatin1String("/photos")));
                EXPECT_TRUE(QDir(Crudini(file, QStringLiteral("path"))).exists());
            }
        }

        app->Send({QStringLiteral("insert")});
        const QStringList inserted = app->WaitLine(QStringLiteral("inserted"), 90000);
        EXPECT_EQ(inserted.value(1), QLatin1String("1")) << app->Transcript().toStdString();
        EXPECT_GT(inserted.value(2).toInt(), 0) << app->Transcript().toStdString();
        app->Send({QStringLiteral("select"), QStringLiteral("0")});
        EXPECT_FALSE(app->WaitLine(QStringLiteral("selected")).value(1).isEmpty());
        vtest::Screenshot(window, shot);

        // F2 renames the focused favourite in place: its file takes the
        // new name, the folder it names stays.
        app->Send({QStringLiteral("focusfavorite")});
        const QString folder = app->WaitLine(QStringLiteral("focused")).value(1);
        EXPECT_TRUE(folder.endsWith(QLatin1String("photos"))) << folder.toStdString();
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("F2")));
        ASSERT_TRUE(vtest::TypeText(window, name));
        vtest::Screenshot(window, shot + QStringLiteral("-rename"));
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("Return")));
        const QString suffix = QStringLiteral(" - ") + name;
        const QStringList renamed = app->AskUntil({QStringLiteral("favfiles")}, QStringLiteral("favfiles"),
                                                  [&](const QStringList &f) {
                                                      return f.size() == 3 && (f[1].endsWith(suffix) || f[2].endsWith(suffix));
                                                  });
        ASSERT_FALSE(renamed.isEmpty()) << app->Transcript().toStdString();
        const QString renamedFile = renamed[1].endsWith(suffix) ? renamed[1] : renamed[2];
        if (vtest::HaveTool(QStringLiteral("crudini"))) {
            EXPECT_EQ(Crudini(renamedFile, QStringLiteral("path")), folder);
        }

        // The Delete key on a favourite removes its file only.
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("Delete")));
        app->Send({QStringLiteral("count")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("favorites")).mid(1), QStringList({"1", "1"}));
        EXPECT_TRUE(QDir(folder).exists());
        app->Send({QStringLiteral("favfiles")});
        const QStringList left = app->WaitLine(QStringLiteral("favfiles")).mid(1);
        ASSERT_EQ(left.size(), 1);
        EXPECT_TRUE(favorites.contains(left[0]));
        EXPECT_FALSE(left[0].endsWith(suffix));
        if (vtest::HaveTool(QStringLiteral("crudini"))) {
            EXPECT_EQ(Crudini(left[0], QStringLiteral("path")), folder);
        }
        app->Send({QStringLiteral("quit")});
        app->Finish();
    }
};

TEST_F(BrowserOnScreen, SampleFolderFillsTheBrowserInEnglish) {
    Run(QStringLiteral("english"), QStringLiteral("browser-en"), QStringLiteral("Harbour days"));
}

TEST_F(BrowserOnScreen, SampleFolderFillsTheBrowserInHebrew) {
    Run(QStringLiteral("hebrew"), QStringLiteral("browser-he"), QStringLiteral("ימי נמל"));
}

// The explorer's picture download opens the lab's page of the picture
// library in the browser window; Escape closes it, and the program goes on
// answering and ends cleanly: in the sanitizer build the web engine's own
// sized deletes when the page closes must not end it.
TEST_F(BrowserOnScreen, DownloadAsksTheLabForThePictureLibrary) {
    VTEST_REQUIRE_TOOL("crudini");
    otest::DemoLab lab;
    OTEST_START_LAB(lab);
    const QString license = inst_.Folder() + QStringLiteral("/inst/data/license.dat");
    ASSERT_EQ(vtest::RunTool(QStringLiteral("crudini"),
                             {QStringLiteral("--set"), license, QStringLiteral("imagedownload"), QStringLiteral("url"),
                              lab.DownloadPageUrl(QStringLiteral("imagedownload"))})
                  .exitCode,
              0);
    for (const QString &language : {QStringLiteral("english"), QStringLiteral("hebrew")}) {
        SCOPED_TRACE(language.toStdString());
        SetLanguage(language);
        auto app = std::make_unique<vtest::TGuiDriver>(inst_.Exe());
        inst_.ApplyTo(*app);
        app->AllowWebEngine();
        ASSERT_TRUE(app->Start({QStringLiteral("browser")})) << app->Transcript().toStdString();
        ASSERT_FALSE(app->WaitWindow(QStringLiteral("browser")).isEmpty()) << app->Transcript().toStdString();
        app->Send({QStringLiteral("download")});
        const QString browser = app->WaitWindow(QStringLiteral("download"), 60000);
        if (browser.isEmpty())
            GTEST_SKIP() << "the web engine did not start here: " << app->Transcript().toStdString();
        const QString want = QStringLiteral("IMAGEDOWNLOAD image ") + language;
        QString asked;
        for (int i = 0; i < vtest::ScaledWaitMs(300) && !asked.contains(want); ++i) {
            QThread::msleep(100);
            asked = lab.Log().join(u'\n');
        }
        EXPECT_TRUE(asked.contains(want)) << asked.toStdString();
        // Kept once the page's text is on the screen.
        const QStringList view = app->WaitLine(QStringLiteral("view"));
        ASSERT_EQ(view.size(), 5) << app->Transcript().toStdString();
        const QRect area(view[1].toInt(), view[2].toInt(), view[3].toInt(), view[4].toInt());
        int dark = 0;
        for (const QDeadlineTimer shown(vtest::ScaledWaitMs(30000)); dark < 100 && !shown.hasExpired();) {
            vtest::SyncDisplay();
            const QImage shot = vtest::Screenshot(browser, QStringLiteral("browser-download-") + language.left(2))
                                    .convertToFormat(QImage::Format_RGB32);
            dark = 0;
            for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
                for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
                    dark += qGray(shot.pixel(x, y)) < 96 ? 1 : 0;
            if (dark < 100)
                QThread::msleep(100);
        }
        EXPECT_GE(dark, 100) << "the page shows no text";
        ASSERT_TRUE(vtest::Key(browser, QStringLiteral("Escape")));
        EXPECT_FALSE(app->WaitLine(QStringLiteral("downloaded"), 30000).isEmpty()) << app->Transcript().toStdString();
        app->Send({QStringLiteral("ping")});
        EXPECT_FALSE(app->WaitLine(QStringLiteral("pong")).isEmpty()) << app->Transcript().toStdString();
        app->Send({QStringLiteral("quit")});
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

// A 16384 x 16384 PNG, a JPEG cut in half and two links that point at each
// other: the listing and the thumbnails run while the window answers every
// command, the loading ends, and the peak memory stays bounded.
TEST_F(BrowserOnScreen, DifficultFilesKeepTheWindowAnswering) {
    const QString folder = Path(QStringLiteral("difficult"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString photos = inst_.Folder() + QStringLiteral("/inst/data/photos");
    const QStringList samples = QDir(photos).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    ASSERT_GE(samples.size(), 2) << photos.toStdString();
    ASSERT_TRUE(QFile::copy(photos + u'/' + samples[0], folder + QStringLiteral("/a good one.jpg")));
    const QByteArray jpeg = vtest::ReadFileBytes(photos + u'/' + samples[1]);
    vtest::WriteFileBytes(folder + QStringLiteral("/cut.jpg"), jpeg.left(jpeg.size() / 2));
    vtest::WriteFileBytes(folder + QStringLiteral("/huge.png"), HugePng(16384));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/loop2.jpg"), folder + QStringLiteral("/loop1.jpg")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/loop1.jpg"), folder + QStringLiteral("/loop2.jpg")));
    ASSERT_TRUE(QFile::link(folder, folder + QStringLiteral("/again")));

    const auto app = Start({QStringLiteral("browser")});
    const QString window = app->WaitWindow(QStringLiteral("browser"));
    ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
    app->Send({QStringLiteral("ping")});
    const int donesBefore = app->WaitLine(QStringLiteral("pong")).value(5).toInt();
    app->Send({QStringLiteral("browse"), folder});
    // Every command is answered while the folder loads: the window is never held.
    int answeredWhileLoading = 0;
    QStringList pong;
    QElapsedTimer clock;
    clock.start();
    const QDeadlineTimer deadline(vtest::ScaledWaitMs(240000));
    while (!deadline.hasExpired()) {
        app->Send({QStringLiteral("ping")});
        pong = app->WaitLine(QStringLiteral("pong"), 5000);
        ASSERT_FALSE(pong.isEmpty()) << "no answer while loading";
        const bool loading = pong.value(1) == u"1" || pong.value(2).toInt() > 0;
        if (!loading && pong.value(3) == u"3" && pong.value(5).toInt() > donesBefore)
            break;
        answeredWhileLoading += loading;
        QThread::msleep(20);
    }
    std::printf("loading took %lld ms\n", clock.elapsed());
    EXPECT_GT(pong.value(5).toInt(), donesBefore) << pong.join(u' ').toStdString();
    EXPECT_GE(answeredWhileLoading, 1);
    // The two links and the folder link are no pictures; the other three are
    // listed, and the good picture has its thumbnail.
    EXPECT_EQ(pong.value(3), QLatin1String("3")) << pong.join(u' ').toStdString();
    EXPECT_GE(pong.value(4).toInt(), 1) << pong.join(u' ').toStdString();
    app->Send({QStringLiteral("memory")});
    const qint64 peakKiB = app->WaitLine(QStringLiteral("memory")).value(1).toLongLong();
    EXPECT_GT(peakKiB, 0);
    // The huge picture would be 1 GiB as 32-bit pixels: it is never made
    // whole (about 600 MiB at the peak under the sanitizers, all included).
    EXPECT_LT(peakKiB, 1024 * 1024) << peakKiB;
    std::printf("peak memory of the driver: %lld MiB\n", peakKiB / 1024);
    vtest::Screenshot(window, QStringLiteral("browser-difficult"));
    app->Send({QStringLiteral("quit")});
    app->Finish();
}

} // namespace
