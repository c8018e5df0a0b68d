// The image editor as a real window over a spread of the demo photo book:
// opened by a double click, driven by mouse and keys (crop, brightness,
// automatic correction, save, OK) and judged by ImageMagick; every tab, a
// modal action, straightening, the assistant and a scan from SANE's test
// backend photographed in English and Hebrew; a cancelled and a failed scan.

#include "platform/codecs/tests/image_fixtures.h"
#include "tests/support/gui_session.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool WaitForFile(const QString &file, int ms) {
    QElapsedTimer t;
    t.start();
    while (!QFileInfo(file).isFile() || QFileInfo(file).size() == 0) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

class ImageEditorOnScreen : public vtest::DemoOnScreenTest {
protected:
    ImageEditorOnScreen() : DemoOnScreenTest(QStringLiteral("editors")) {}

    // A generated photograph, soft as a camera's.
    QString Photo(int width, int height) {
        const QString file = Path(QStringLiteral("photo-%1x%2.png").arg(width).arg(height));
        EXPECT_TRUE(imgtest::Convert(imgtest::PhotoArgs(width, height) +
                                     QStringList{"-blur", "0x3", "-depth", "8", file}));
        return file;
    }
    // A SANE configuration with the test backend alone.
    QString SaneConfig(const QString &name, const QStringList &conf) {
        const QString folder = Path(name);
        QDir().mkpath(folder);
        vtest::WriteFileBytes(folder + QStringLiteral("/dll.conf"), "test\n");
        vtest::WriteFileBytes(folder + QStringLiteral("/test.conf"),
                              (QStringList{QStringLiteral("number_of_devices 1")} + conf).join(u'\n').toUtf8() + '\n');
        return folder;
    }
    std::unique_ptr<vtest::TGuiDriver> StartWith(const QStringList &args, const QString &saneConfig) {
        auto app = std::make_unique<vtest::TGuiDriver>(inst_.Exe());
        inst_.ApplyTo(*app);
        if (!saneConfig.isEmpty())
            app->SetEnv(QStringLiteral("SANE_CONFIG_DIR"), saneConfig);
        EXPECT_TRUE(app->Start(args)) << app->Transcript().toStdString();
        return app;
    }
    // The rectangle a "where" or "box" line gives.
    static QRect RectOf(const QStringList &line) {
        return QRect(line.value(1).toInt(), line.value(2).toInt(), line.value(3).toInt(), line.value(4).toInt());
    }
    QRect Where(vtest::TGuiDriver &app, const QString &name, int index = -1) {
        QStringList cmd{QStringLiteral("where"), name};
        if (index >= 0)
            cmd << QString::number(index);
        app.Send(cmd);
        return RectOf(app.WaitLine(QStringLiteral("where")));
    }
    // Types Text into a field of the editor, replacing what it holds.
    void Type(vtest::TGuiDriver &app, const QString &w, const QString &field, const QString &text) {
        const QRect r = Where(app, field);
        ASSERT_FALSE(r.isEmpty()) << field.toStdString();
        vtest::Click(w, r.left() + r.width() / 3, r.center().y());
        vtest::Key(w, QStringLiteral("ctrl+a"));
        vtest::XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
        vtest::Key(w, QStringLiteral("Tab"));
        vtest::SyncDisplay();
    }
    QStringList State(vtest::TGuiDriver &app) {
        app.Send({QStringLiteral("state")});
        return app.WaitLine(QStringLiteral("state"));
    }
    void Command(vtest::TGuiDriver &app, const QStringList &cmd, const QString &answer) {
        app.Send(cmd);
        ASSERT_FALSE(app.WaitLine(answer).isEmpty()) << app.Transcript().toStdString();
        vtest::SyncDisplay();
    }
    static QImage Part(const QImage &shot, const QRect &r) { return shot.copy(r); }
    // Ctrl+S in the editor W, File typed into the save dialog, Enter; the
    // file written.
    void SaveAs(vtest::TGuiDriver &app, const QString &w, const QString &file) {
        Command(app, {QStringLiteral("expect"), QStringLiteral("save")}, QStringLiteral("expecting"));
        vtest::Key(w, QStringLiteral("ctrl+s"));
        const QString dialog = app.WaitWindow(QStringLiteral("save"));
        ASSERT_FALSE(dialog.isEmpty()) << app.Transcript().toStdString();
        QThread::msleep(300);
        vtest::XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), file});
        vtest::Key(dialog, QStringLiteral("Return"));
        ASSERT_TRUE(WaitForFile(file, 30000));
    }
};

} // namespace

// A double click opens the editor; the crop is typed and applied, the
// brightness raised, an automatic correction chosen, the result saved and
// applied with OK.
TEST_F(ImageEditorOnScreen, EditsAPictureOfTheBook) {
    const QString photo = Photo(1500, 1000);
    auto app = Start({QStringLiteral("imageedit"), photo});
    const QString book = app->WaitWindow(QStringLiteral("book"));
    ASSERT_FALSE(book.isEmpty()) << app->Transcript().toStdString();
    app->Send({QStringLiteral("element")});
    const QRect box = RectOf(app->WaitLine(QStringLiteral("box")));
    ASSERT_GT(box.width(), 50);
    vtest::MouseMove(book, box.center().x(), box.center().y());
    vtest::XDoTool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    const QString w = app->WaitWindow(QStringLiteral("imageedit"));
    ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
    vtest::SyncDisplay();

    Command(*app, {QStringLiteral("set"), QStringLiteral("PageControl"), QStringLiteral("0")}, QStringLiteral("set"));
    Type(*app, w, QStringLiteral("seditCropLeft"), QStringLiteral("150"));
    Type(*app, w, QStringLiteral("seditCropTop"), QStringLiteral("100"));
    Type(*app, w, QStringLiteral("seditCropWidth"), QStringLiteral("1200"));
    Type(*app, w, QStringLiteral("seditCropHeight"), QStringLiteral("800"));
    QStringList state = State(*app);
    EXPECT_EQ(state.mid(6, 4), (QStringList{"150", "100", "1350", "900"})) << state.join(u' ').toStdString();
    vtest::Screenshot(w, QStringLiteral("image-edit-crop-en"));
    const QRect crop = Where(*app, QStringLiteral("sbtCropApply"));
    vtest::Click(w, crop.center().x(), crop.center().y());
    vtest::SyncDisplay();
    state = State(*app);
    EXPECT_EQ(state.mid(4, 2), (QStringList{"1200", "800"})) << state.join(u' ').toStdString();

    const QRect colourTab = Where(*app, QStringLiteral("PageControl"), 2);
    vtest::Click(w, colourTab.center().x(), colourTab.center().y());
    Type(*app, w, QStringLiteral("seditBrightness"), QStringLiteral("30"));
    const QRect correction = Where(*app, QStringLiteral("cbColorAutoCorrect"));
    vtest::Click(w, correction.center().x(), correction.center().y());
    vtest::SyncDisplay();
    QThread::msleep(300);
    vtest::XDoTool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                    QStringLiteral("Down"), QStringLiteral("Return")});
    vtest::SyncDisplay();
    vtest::Screenshot(w, QStringLiteral("image-edit-colour-en"));

    // Save through the file dialog.
    const QString saved = Path(QStringLiteral("saved.png"));
    SaveAs(*app, w, saved);
    if (HasFatalFailure())
        return;

    const QRect ok = Where(*app, QStringLiteral("btApply"));
    vtest::Click(w, ok.center().x(), ok.center().y());
    ASSERT_EQ(app->WaitLine(QStringLiteral("edited")).value(1), QStringLiteral("1")) << app->Transcript().toStdString();

    // The element's edited pixels are ImageMagick's crop.
    app->Send({QStringLiteral("files")});
    const QStringList files = app->WaitLine(QStringLiteral("files"));
    ASSERT_TRUE(QFileInfo::exists(files.value(2))) << files.join(u' ').toStdString();
    const QString magickCrop = Path(QStringLiteral("magick-crop.png"));
    ASSERT_TRUE(imgtest::Convert({photo, "-crop", "1200x800+150+100", "+repage", magickCrop}));
    EXPECT_GE(vtest::MagickPsnr(files.value(2), magickCrop), 35.0);
    // The saved picture has the brightness and the correction.
    const QImage savedImage(saved);
    ASSERT_EQ(savedImage.size(), QSize(1200, 800));
    EXPECT_LT(vtest::MagickPsnr(saved, magickCrop), 35.0) << "the adjustments are in the saved file";

    // The picture on the page is the saved file in its box.
    vtest::SyncDisplay();
    QThread::msleep(300);
    app->Send({QStringLiteral("element")});
    const QRect shown = RectOf(app->WaitLine(QStringLiteral("box")));
    const QImage page = vtest::Screenshot(book, QStringLiteral("image-edit-page-en"));
    ASSERT_FALSE(page.isNull());
    const QRect inner = shown.adjusted(2, 2, -2, -2);
    ASSERT_TRUE(page.copy(inner).save(Path(QStringLiteral("element.png"))));
    const QString scaled = Path(QStringLiteral("saved-scaled.png"));
    ASSERT_TRUE(imgtest::Convert({saved, "-resize", QStringLiteral("%1x%2!").arg(shown.width()).arg(shown.height()),
                                  "-shave", "2x2", "+repage", scaled}));
    EXPECT_GE(vtest::MagickPsnr(Path(QStringLiteral("element.png")), scaled), 30.0);
    EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
}

// Every tab, the red-eye action, straightening (turning as the result
// does), the assistant and a scan from the test backend, in both languages.
TEST_F(ImageEditorOnScreen, TabsActionsAssistantAndScanInEnglishAndHebrew) {
    const QString photo = Photo(900, 600);
    const QString sane = SaneConfig(QStringLiteral("sane"), {"mode Color", "depth 8", "resolution 75",
                                                             "test-picture \"Color pattern\""});
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        const QString lang = QLatin1String(language).left(2);
        SetLanguage(QLatin1String(language));
        auto app = StartWith({QStringLiteral("imageedit"), photo}, sane);
        ASSERT_FALSE(app->WaitWindow(QStringLiteral("book")).isEmpty()) << app->Transcript().toStdString();
        Command(*app, {QStringLiteral("edit")}, QStringLiteral("editing"));
        const QString w = app->WaitWindow(QStringLiteral("imageedit"));
        ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
        for (int tab = 0; tab < 5; ++tab) {
            Command(*app, {QStringLiteral("set"), QStringLiteral("PageControl"), QString::number(tab)},
                    QStringLiteral("set"));
            const QImage shot = vtest::Screenshot(w, QStringLiteral("image-edit-tab%1-%2").arg(tab).arg(lang));
            ASSERT_FALSE(shot.isNull());
        }
        // The tabs read from the right in Hebrew: the first tab lies right of the last.
        const QRect first = Where(*app, QStringLiteral("PageControl"), 0);
        const QRect last = Where(*app, QStringLiteral("PageControl"), 4);
        EXPECT_EQ(first.left() > last.left(), lang == u"he");

        Command(*app, {QStringLiteral("set"), QStringLiteral("PageControl"), QStringLiteral("3")}, QStringLiteral("set"));
        Command(*app, {QStringLiteral("click"), QStringLiteral("sbtRedEye")}, QStringLiteral("clicking"));
        QThread::msleep(200);
        vtest::Screenshot(w, QStringLiteral("image-edit-redeye-%1").arg(lang));
        EXPECT_EQ(State(*app).value(1), QStringLiteral("2"));
        Command(*app, {QStringLiteral("click"), QStringLiteral("btActionCancel")}, QStringLiteral("clicking"));

        // Straightening: the preview is the result to come.
        Command(*app, {QStringLiteral("set"), QStringLiteral("PageControl"), QStringLiteral("1")}, QStringLiteral("set"));
        Command(*app, {QStringLiteral("set"), QStringLiteral("seditFRotate"), QStringLiteral("12")}, QStringLiteral("set"));
        QThread::msleep(200);
        const QRect view = Where(*app, QStringLiteral("Image"));
        const QImage turning = vtest::Screenshot(w, QStringLiteral("image-edit-straighten-%1").arg(lang)).copy(view);
        EXPECT_EQ(State(*app).value(1), QStringLiteral("1"));
        Command(*app, {QStringLiteral("click"), QStringLiteral("btActionApply")}, QStringLiteral("clicking"));
        QThread::msleep(300);
        vtest::SyncDisplay();
        const QImage turned = vtest::Screenshot(w, QStringLiteral("image-edit-straightened-%1").arg(lang)).copy(view);
        ASSERT_EQ(turning.size(), turned.size());
        turning.save(Path(QStringLiteral("turning.png")));
        turned.save(Path(QStringLiteral("turned.png")));
        EXPECT_GE(vtest::MagickPsnr(Path(QStringLiteral("turning.png")), Path(QStringLiteral("turned.png"))), 22.0);
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();

        // An empty picture: the assistant, then a scan from its button.
        auto empty = StartWith({QStringLiteral("imageedit"), QStringLiteral("empty")}, sane);
        ASSERT_FALSE(empty->WaitWindow(QStringLiteral("book")).isEmpty()) << empty->Transcript().toStdString();
        Command(*empty, {QStringLiteral("edit")}, QStringLiteral("editing"));
        const QString e = empty->WaitWindow(QStringLiteral("imageedit"));
        ASSERT_FALSE(e.isEmpty()) << empty->Transcript().toStdString();
        vtest::Screenshot(e, QStringLiteral("image-edit-assistant-%1").arg(lang));
        EXPECT_EQ(State(*empty).value(10), QStringLiteral("ie_assistant"));
        Command(*empty, {QStringLiteral("expect"), QStringLiteral("scansource")}, QStringLiteral("expecting"));
        Command(*empty, {QStringLiteral("click"), QStringLiteral("tbScan")}, QStringLiteral("clicking"));
        const QString source = empty->WaitWindow(QStringLiteral("scansource"));
        ASSERT_FALSE(source.isEmpty()) << empty->Transcript().toStdString();
        vtest::Screenshot(source, QStringLiteral("image-edit-scansource-%1").arg(lang));
        vtest::Key(source, QStringLiteral("Return"));
        QElapsedTimer t;
        t.start();
        QStringList after;
        do {
            QThread::msleep(200);
            after = State(*empty);
        } while ((after.value(4) == QLatin1String("0") || after.value(11) != QLatin1String("1")) &&
                 t.elapsed() < 60000);
        // 75 dpi of 80 x 100 mm (236 x 295), enlarged for the box in its proportions.
        const int width = after.value(4).toInt(), height = after.value(5).toInt();
        EXPECT_GT(width, 236 * 2) << after.join(u' ').toStdString();
        EXPECT_NEAR(double(width) / height, 236.0 / 295.0, 0.005);
        // The scanned picture opens on the tab the editor was last closed on
        // (straightening), as the demo settings keep the dialogs' state.
        EXPECT_EQ(after.value(10), QStringLiteral("ie_rotatemirror"));
        vtest::SyncDisplay();
        vtest::Screenshot(e, QStringLiteral("image-edit-scanned-%1").arg(lang));
        EXPECT_EQ(empty->Finish(), 0) << empty->Transcript().toStdString();
    }
}

// A picture whose record carries a frame, opened twice (the second time
// with the splitter sizes the first one stored): the view shows the whole
// picture without the frame, as the page does, and the action panel has no
// Apply or Cancel while no action runs. File > Save picture as writes the
// picture the page shows, without a frame.
TEST_F(ImageEditorOnScreen, FramedPictureShowsAsOnThePage) {
    const QString photo = Photo(900, 600);
    // The share of strongly coloured pixels (the photograph's; not the
    // view's grey, the checkerboard or a white frame) among every other one.
    const auto colouredShare = [](const QImage &part) {
        int coloured = 0, samples = 0;
        for (int y = 0; y < part.height(); y += 2)
            for (int x = 0; x < part.width(); x += 2, ++samples)
                coloured += QColor(part.pixel(x, y)).hsvSaturation() > 80;
        return samples ? double(coloured) / samples : 0.0;
    };
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        const QString lang = QLatin1String(language).left(2);
        SetLanguage(QLatin1String(language));
        auto app = StartWith({QStringLiteral("imageedit"), photo, QStringLiteral("roundframe")}, QString());
        const QString book = app->WaitWindow(QStringLiteral("book"));
        ASSERT_FALSE(book.isEmpty()) << app->Transcript().toStdString();
        app->Send({QStringLiteral("element")});
        const QRect box = RectOf(app->WaitLine(QStringLiteral("box")));
        const QImage page = vtest::Screenshot(book, QStringLiteral("image-edit-framed-page-%1").arg(lang));
        ASSERT_FALSE(page.isNull());
        ASSERT_GT(box.width(), 50);
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening);
            Command(*app, {QStringLiteral("edit")}, QStringLiteral("editing"));
            const QString w = app->WaitWindow(QStringLiteral("imageedit"));
            ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
            vtest::SyncDisplay();
            const QRect view = Where(*app, QStringLiteral("Image"));
            const QImage shot =
                vtest::Screenshot(w, QStringLiteral("image-edit-framed-%1-%2").arg(opening).arg(lang));
            ASSERT_FALSE(shot.isNull());
            // The photograph is strongly coloured; the view's grey, the
            // checkerboard and a white frame are not.
            EXPECT_GT(colouredShare(shot.copy(view)), 0.8) << "the preview shows the whole picture, unframed";
            EXPECT_TRUE(Where(*app, QStringLiteral("btActionApply")).isEmpty());
            EXPECT_TRUE(Where(*app, QStringLiteral("btActionCancel")).isEmpty());
            if (opening == 1) {
                const QString saved = Path(QStringLiteral("framed-%1.png").arg(lang));
                SaveAs(*app, w, saved);
                if (HasFatalFailure())
                    return;
                vtest::SyncDisplay();
                const QImage savedImage(saved);
                ASSERT_FALSE(savedImage.isNull());
                savedImage.save(vtest::ScreenshotFile(QStringLiteral("image-edit-framed-saved-%1").arg(lang)));
                // No white band along any edge of the saved picture.
                const int band = std::max(4, savedImage.width() / 50);
                for (const QRect edge : {QRect(0, 0, savedImage.width(), band),
                                         QRect(0, savedImage.height() - band, savedImage.width(), band),
                                         QRect(0, 0, band, savedImage.height()),
                                         QRect(savedImage.width() - band, 0, band, savedImage.height())})
                    EXPECT_GT(colouredShare(savedImage.copy(edge)), 0.8) << "a frame along the edge at " << edge.x()
                                                                          << "," << edge.y();
                // The saved picture is the page's picture in its box.
                const QString shown = Path(QStringLiteral("framed-page-%1.png").arg(lang));
                const QString scaled = Path(QStringLiteral("framed-scaled-%1.png").arg(lang));
                ASSERT_TRUE(page.copy(box.adjusted(2, 2, -2, -2)).save(shown));
                ASSERT_TRUE(imgtest::Convert({saved, "-resize", QStringLiteral("%1x%2!").arg(box.width()).arg(box.height()),
                                              "-shave", "2x2", "+repage", scaled}));
                EXPECT_GE(vtest::MagickPsnr(shown, scaled), 30.0);
            }
            vtest::Key(w, QStringLiteral("Escape"));
            ASSERT_EQ(app->WaitLine(QStringLiteral("edited")).value(1), QStringLiteral("0"));
        }
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

// A scan cancelled from the progress window or ended by a device error:
// "MsgScanError", the picture there before (none, or the photograph), nothing
// left in the working folder.
TEST_F(ImageEditorOnScreen, FailedScanKeepsThePicture) {
    const QString photo = Photo(300, 200);
    struct Case {
        const char *name;
        QString element;
        QStringList conf;
        bool cancel;
    };
    const Case cases[] = {
        {"cancel", QStringLiteral("empty"),
         {"mode Color", "resolution 150", "enable-test-options true", "read-delay true", "read-delay-duration 200000",
          "read-limit true", "read-limit-size 256"},
         true},
        {"io-error", photo,
         {"mode Color", "resolution 75", "enable-test-options true", "read-status-code \"SANE_STATUS_IO_ERROR\""},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString sane = SaneConfig(QString::fromLatin1(c.name), c.conf);
        auto app = StartWith({QStringLiteral("imageedit"), c.element}, sane);
        ASSERT_FALSE(app->WaitWindow(QStringLiteral("book")).isEmpty()) << app->Transcript().toStdString();
        Command(*app, {QStringLiteral("edit")}, QStringLiteral("editing"));
        const QString w = app->WaitWindow(QStringLiteral("imageedit"));
        ASSERT_FALSE(w.isEmpty());
        const QStringList before = State(*app);
        const bool hasPicture = c.element != u"empty";
        if (hasPicture) {
            // A picture is there: the new one is asked for first.
            Command(*app, {QStringLiteral("expect"), QStringLiteral("newimage")}, QStringLiteral("expecting"));
            Command(*app, {QStringLiteral("click"), QStringLiteral("mnuFileScan")}, QStringLiteral("clicking"));
            const QString ask = app->WaitWindow(QStringLiteral("newimage"));
            ASSERT_FALSE(ask.isEmpty()) << app->Transcript().toStdString();
            Command(*app, {QStringLiteral("expect"), QStringLiteral("scansource")}, QStringLiteral("expecting"));
            vtest::Key(ask, QStringLiteral("Return"));
        } else {
            Command(*app, {QStringLiteral("expect"), QStringLiteral("scansource")}, QStringLiteral("expecting"));
            Command(*app, {QStringLiteral("click"), QStringLiteral("mnuFileScan")}, QStringLiteral("clicking"));
        }
        const QString source = app->WaitWindow(QStringLiteral("scansource"));
        ASSERT_FALSE(source.isEmpty()) << app->Transcript().toStdString();
        if (c.cancel) {
            Command(*app, {QStringLiteral("expect"), QStringLiteral("progress")}, QStringLiteral("expecting"));
            vtest::Key(source, QStringLiteral("Return"));
            const QString progress = app->WaitWindow(QStringLiteral("progress"));
            ASSERT_FALSE(progress.isEmpty()) << app->Transcript().toStdString();
            vtest::Screenshot(progress, QStringLiteral("image-edit-scanning-en"));
            Command(*app, {QStringLiteral("expect"), QStringLiteral("message")}, QStringLiteral("expecting"));
            // The editor takes no keys meanwhile.
            vtest::Key(w, QStringLiteral("Escape"));
            app->Send({QStringLiteral("progresscancel")});
            const QRect cancel = RectOf(app->WaitLine(QStringLiteral("where")));
            ASSERT_FALSE(cancel.isEmpty());
            vtest::Activate(progress);
            vtest::Click(progress, cancel.center().x(), cancel.center().y());
        } else {
            Command(*app, {QStringLiteral("expect"), QStringLiteral("message")}, QStringLiteral("expecting"));
            vtest::Key(source, QStringLiteral("Return"));
        }
        const QString message = app->WaitWindow(QStringLiteral("message"));
        ASSERT_FALSE(message.isEmpty()) << app->Transcript().toStdString();
        vtest::Screenshot(message, QStringLiteral("image-edit-scan-error-%1-en").arg(QString::fromLatin1(c.name)));
        vtest::Key(message, QStringLiteral("Return"));
        const QStringList state = State(*app);
        // Action, tab, undo, size, crop and help page as before the scan.
        EXPECT_EQ(state.mid(1, 10), before.mid(1, 10)) << state.join(u' ').toStdString();
        EXPECT_EQ(state.value(4), hasPicture ? QStringLiteral("300") : QStringLiteral("0"));
        if (!hasPicture) {
            EXPECT_EQ(state.value(10), QStringLiteral("ie_assistant"));
        }
        QDirIterator left(inst_.Folder(), {QStringLiteral("scan.bmp")}, QDir::Files | QDir::Hidden,
                          QDirIterator::Subdirectories);
        EXPECT_FALSE(left.hasNext()) << left.next().toStdString();
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}
