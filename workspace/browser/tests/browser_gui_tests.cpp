// The explorer panel and the image browser as real windows of the demo
// installation: the sample folder chosen in the explorer fills the
// browser with thumbnails (cached on disk), the pictures are auto-filled
// into the demo book and get their ticks; three quick key presses preview
// the last picture; favourites are added twice (crudini reads their files)
// and one is deleted with the Delete key, in English and in Hebrew. A
// folder of a huge PNG, a cut JPEG and a link loop keeps the window
// answering while it loads.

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

    void Run(const QString &language, const QString &shot) {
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

        // The Delete key on a favourite removes its file only.
        app->Send({QStringLiteral("focusfavorite")});
        const QString folder = app->WaitLine(QStringLiteral("focused")).value(1);
        EXPECT_TRUE(folder.endsWith(QLatin1String("photos"))) << folder.toStdString();
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("Delete")));
        app->Send({QStringLiteral("count")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("favorites")).mid(1), QStringList({"1", "1"}));
        EXPECT_TRUE(QDir(folder).exists());
        app->Send({QStringLiteral("favfiles")});
        const QStringList left = app->WaitLine(QStringLiteral("favfiles")).mid(1);
        ASSERT_EQ(left.size(), 1);
        EXPECT_TRUE(favorites.contains(left[0]));
        if (vtest::HaveTool(QStringLiteral("crudini"))) {
            EXPECT_EQ(Crudini(left[0], QStringLiteral("path")), folder);
        }
        app->Send({QStringLiteral("quit")});
        app->Finish();
    }
};

TEST_F(BrowserOnScreen, SampleFolderFillsTheBrowserInEnglish) { Run(QStringLiteral("english"), QStringLiteral("browser-en")); }

TEST_F(BrowserOnScreen, SampleFolderFillsTheBrowserInHebrew) { Run(QStringLiteral("hebrew"), QStringLiteral("browser-he")); }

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
