// The pop-ups, the sliders, the fields and the open dialog as real windows
// on the test display, driven with xdotool, in English and Hebrew.

#include "core/formats/archive_inspection.h"
#include "core/formats/pc1.h"
#include "core/util/ini_engine.h"
#include "core/util/secrets.h"
#include "platform/codecs/bmp_codec.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/gui_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QThread>

namespace {

// Waits up to ms for the driver's next "result" line; callers read the modal result from field 1,
// and an empty list means no result arrived in time.
QStringList Result(vtest::TGuiDriver &app, int ms = 30000) { return app.WaitLine(QStringLiteral("result"), ms); }

// The geometry line of a named control: x, y, width, height in its window.
QRect Geometry(vtest::TGuiDriver &app, const QString &name) {
    // One request can report several controls, so up to eight geometry lines are read and those
    // naming another control are passed over; callers therefore ask for controls in the order the
    // driver reports them.
    for (int i = 0; i < 8; ++i) {
        const QStringList f = app.WaitLine(QStringLiteral("geometry"), 10000);
        if (f.size() >= 6 && f[1] == name)
            return QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
        // An empty line means the wait timed out; the empty QRect returned then lets callers test
        // isEmpty().
        if (f.isEmpty())
            break;
    }
    return {};
}

// xdotool getdisplaygeometry prints width and height separated by a space, so field 0 is the
// width: "1280 1024" gives 1280.
int ScreenWidth() {
    const auto r = vtest::XDoTool({QStringLiteral("getdisplaygeometry")});
    return QString::fromUtf8(r.out).section(QLatin1Char(' '), 0, 0).toInt();
}

// Samples every second pixel in both directions (a quarter of the image) and counts distinct
// colours; a blank or flatly filled window yields only a few.
int Colours(const QImage &shot) {
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    return int(colours.size());
}

// Each test starts its own driver process in the "dropdown" scene and keeps the id of the owner
// window the pop-up opens from.
class DropDownOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        VTEST_REQUIRE_GUI();
        ASSERT_TRUE(app_.Start({QStringLiteral("dropdown")})) << app_.Transcript().toStdString();
        owner_ = app_.WaitWindow(QStringLiteral("owner"));
        ASSERT_FALSE(owner_.isEmpty()) << app_.Transcript().toStdString();
    }
    // Opens the pop-up at a screen point; its window and its geometry.
    QString Open(int x, int y, QRect *geometry = nullptr) {
        // The driver answers with "popupat x y width height", then the pop-up's window appears.
        app_.Send({QStringLiteral("open"), QString::number(x), QString::number(y)});
        const QStringList at = app_.WaitLine(QStringLiteral("popupat"));
        // The rectangle is filled only when all four numbers came; otherwise *geometry is left as
        // it was.
        if (geometry && at.size() >= 5)
            *geometry = QRect(at[1].toInt(), at[2].toInt(), at[3].toInt(), at[4].toInt());
        return app_.WaitWindow(QStringLiteral("popup"));
    }
    vtest::TGuiDriver app_{vtest::GuiDriverPath(QStringLiteral("controls"))};
    QString owner_;
};

TEST_F(DropDownOnScreen, EscapeAndAClickOutsideCancel) {
    ASSERT_FALSE(Open(300, 300).isEmpty());
    vtest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
    // Escape gives 2, the same value the click outside must give below; an OK press gives 1 in the
    // next test.
    EXPECT_EQ(Result(app_).value(1), QStringLiteral("2")) << app_.Transcript().toStdString();

    // The first pop-up is gone after Escape, so a fresh one is opened for the outside click.
    const QString popup = Open(300, 300);
    ASSERT_FALSE(popup.isEmpty());
    vtest::Screenshot(popup, QStringLiteral("dropdown-open"));
    // While it is open, the owner keeps the activation (its caption).
    EXPECT_EQ(QString::fromUtf8(vtest::XDoTool({QStringLiteral("getactivewindow")}).out.trimmed()), owner_);
    vtest::Click(owner_, 10, 280); // outside the pop-up
    EXPECT_EQ(Result(app_).value(1), QStringLiteral("2")) << app_.Transcript().toStdString();
}

TEST_F(DropDownOnScreen, DragOutOfItKeepsItOpenAndCloseAccepts) {
    const QString popup = Open(300, 300);
    ASSERT_FALSE(popup.isEmpty());
    vtest::MouseMove(popup, 16, 25); // on the slider's handle, at 0
    // The press lands on the handle, so the slider holds the mouse for the whole drag, including
    // the moves outside.
    vtest::MouseDown();
    vtest::MouseMove(popup, 60, 25);
    // Right of the pop-up and its owner; Qt hands the first move outside to
    // the pop-up itself, the next ones to the slider that holds the mouse.
    vtest::MouseMove(popup, 310, 25);
    vtest::MouseMove(popup, 320, 25);
    vtest::MouseUp();
    // Only 1.5 s are waited: no result in that time means the release outside left the pop-up
    // open.
    EXPECT_TRUE(Result(app_, 1500).isEmpty()) << "closed by the release outside";
    vtest::Click(popup, 50, 75); // its OK button calls Close
    const QStringList r = Result(app_);
    // 1 is the result Close gives through OK, unlike the 2 of the cancelling cases above.
    EXPECT_EQ(r.value(1), QStringLiteral("1")) << app_.Transcript().toStdString();
    EXPECT_EQ(r.value(2), QStringLiteral("100")); // the drag went on outside
}

TEST_F(DropDownOnScreen, OpensAboveNearTheBottomAndEndsWithTheProgram) {
    QRect at;
    // Field 1 of the same xdotool output is the screen height.
    const int screenHeight =
        QString::fromUtf8(vtest::XDoTool({QStringLiteral("getdisplaygeometry")}).out).section(' ', 1, 1).toInt();
    // A point 24 pixels above the bottom leaves no room below, so the pop-up must open above it
    // with its bottom at the point: screen 1024, point 1000, height 150 gives top 850.
    ASSERT_FALSE(Open(300, screenHeight - 24, &at).isEmpty());
    EXPECT_EQ(at.top(), screenHeight - 24 - at.height());
    // Quitting while the pop-up is open must still deliver a result, and it is 2.
    app_.Send({QStringLiteral("quit")});
    EXPECT_EQ(Result(app_).value(1), QStringLiteral("2")) << app_.Transcript().toStdString();
}

TEST_F(DropDownOnScreen, AnotherProgramTakingTheFocusCancels) {
    ASSERT_FALSE(Open(300, 300).isEmpty());
    // A second driver process whose window takes the activation away from the first program.
    vtest::TGuiDriver other(vtest::GuiDriverPath(QStringLiteral("controls")));
    ASSERT_TRUE(other.Start({QStringLiteral("other")}));
    const QString window = other.WaitWindow(QStringLiteral("other"));
    ASSERT_FALSE(window.isEmpty());
    vtest::Activate(window);
    EXPECT_EQ(Result(app_).value(1), QStringLiteral("2")) << app_.Transcript().toStdString();
    // Ended only after the check, so the foreign window stays active until the first program has
    // reported.
    other.Finish();
}

TEST(SliderOnScreen, OpensInsideTheRightEdgeAndADragIsOneGesture) {
    VTEST_REQUIRE_GUI();
    vtest::TGuiDriver app(vtest::GuiDriverPath(QStringLiteral("controls")));
    ASSERT_TRUE(app.Start({QStringLiteral("slider")}));
    const QString form = app.WaitWindow(QStringLiteral("form"));
    ASSERT_FALSE(form.isEmpty()) << app.Transcript().toStdString();
    // "where" makes the driver report geometry lines; the edit is read before the button to match
    // that order.
    app.Send({QStringLiteral("where")});
    const QRect edit = Geometry(app, QStringLiteral("edit"));
    const QRect button = Geometry(app, QStringLiteral("button"));
    ASSERT_FALSE(edit.isEmpty());

    app.Send({QStringLiteral("watch")});
    vtest::Click(form, edit.right() - 6, edit.center().y()); // the drop-down arrow
    const QStringList at = app.WaitLine(QStringLiteral("popupat"));
    const QString popup = app.WaitWindow(QStringLiteral("slider"));
    ASSERT_FALSE(popup.isEmpty()) << app.Transcript().toStdString();
    // The pop-up is kept inside the screen's right edge, its left at screen width minus 116: on a
    // 1280 screen, x 1164.
    EXPECT_EQ(at.value(1).toInt(), ScreenWidth() - 116);
    // The handle shows: an upright edge darker than the face, where the
    // track alone darkens a single row (the pop-up's frame left out).
    const QImage shot = vtest::Screenshot(popup, QStringLiteral("slider-popup"));
    ASSERT_FALSE(shot.isNull());
    int tallest = 0;
    // Each column, leaving out two pixels of frame on every side, counts its pixels with grey
    // below 200; a column crossing only the track counts 1, so 8 or more needs the handle's
    // upright edge.
    for (int x = 2; x < shot.width() - 2; ++x) {
        int dark = 0;
        for (int y = 2; y < shot.height() - 2; ++y)
            dark += qGray(shot.pixel(x, y)) < 200;
        tallest = std::max(tallest, dark);
    }
    EXPECT_GE(tallest, 8);
    // Press, three moves and a release at the same height form one drag, which must raise the
    // before- and after-slide events once each.
    vtest::MouseMove(popup, 12, 8);
    vtest::MouseDown();
    for (int x : {30, 55, 80})
        vtest::MouseMove(popup, x, 8);
    vtest::MouseUp();
    // Escape closes the pop-up so the driver reports the slide counters.
    vtest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
    // Fields: tag, before-slide count, change count, after-slide count, final value.
    const QStringList slide = app.WaitLine(QStringLiteral("slide"));
    ASSERT_EQ(slide.size(), 5) << app.Transcript().toStdString();
    EXPECT_EQ(slide[1], QStringLiteral("1"));          // OnBeforeSlide once
    EXPECT_GE(slide[2].toInt(), 3);                    // a change per move
    EXPECT_EQ(slide[3], QStringLiteral("1"));          // OnAfterSlide once
    // The drag to the right must have left the value above 0.
    EXPECT_GT(slide[4].toInt(), 0);

    // The button's slider shows its label; a press outside closes it.
    app.Send({QStringLiteral("watch")});
    vtest::Click(form, button.center().x(), button.center().y());
    const QString labelled = app.WaitWindow(QStringLiteral("slider"));
    ASSERT_FALSE(labelled.isEmpty()) << app.Transcript().toStdString();
    // The labelled slider's window is 30 pixels high.
    EXPECT_EQ(vtest::WindowGeometry(labelled).height(), 30);
    vtest::Screenshot(labelled, QStringLiteral("slider-button-popup"));
    // A press at (5, 80) on the form lies outside the button's pop-up and must close it; the
    // driver then reports a "button" line.
    vtest::Click(form, 5, 80);
    EXPECT_FALSE(app.WaitLine(QStringLiteral("button")).isEmpty()) << app.Transcript().toStdString();
    // Finish returns the driver's exit code.
    EXPECT_EQ(app.Finish(), 0);
}

// Each test builds a fresh demo installation of the controls driver in the test's temporary
// folder.
class DemoOnScreen : public vtest::TempDirTest {
protected:
    void SetUp() override {
        VTEST_REQUIRE_GUI();
        ASSERT_TRUE(inst_.Create(vtest::GuiDriverPath(QStringLiteral("controls")))) << inst_.Error().toStdString();
    }
    void SetLanguage(const QString &language) {
        // A fresh installation may not have the user settings folder yet, so it is made first.
        QDir().mkpath(QFileInfo(inst_.UserIni()).absolutePath());
        // The user file is read if it exists, else the installation's volumbra.ini, so other
        // settings carry over; only languageswap is changed.
        TZuMemIniFile ini(QFileInfo::exists(inst_.UserIni()) ? inst_.UserIni()
                                                             : inst_.Folder() + "/inst/volumbra.ini");
        ini.WriteString(QStringLiteral("common"), QStringLiteral("languageswap"), language);
        // The contents are retargeted to the user file, so UpdateFile writes there rather than
        // into the installation's file.
        ini.Rename(inst_.UserIni(), false);
        ini.UpdateFile();
    }
    // Folders under the installation's tmp whose names start with "tessarine"; the open dialog
    // must keep one while a project is shown and none after the program ends.
    QStringList Tessarine() const {
        return QDir(inst_.Folder() + "/tmp").entryList({"tessarine*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    vtest::TDemoInstallation inst_{Path(QStringLiteral("demo"))};
};

TEST_F(DemoOnScreen, FieldsInEnglishAndHebrew) {
    // Each language gets its own driver process, since the language is read from the user settings
    // at start.
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        SetLanguage(QLatin1String(language));
        vtest::TGuiDriver app(inst_.Exe());
        inst_.ApplyTo(app);
        ASSERT_TRUE(app.Start({QStringLiteral("gallery")}));
        const QString window = app.WaitWindow(QStringLiteral("gallery"));
        ASSERT_FALSE(window.isEmpty()) << app.Transcript().toStdString();
        const QImage shot = vtest::Screenshot(window, QStringLiteral("fields-%1").arg(QLatin1String(language)));
        // More than 16 sampled colours shows the fields were drawn and not left flat.
        EXPECT_GT(Colours(shot), 16);
        // "list" drops down the combo's list; Escape closes it before the program is finished.
        app.Send({QStringLiteral("list")});
        const QString list = app.WaitWindow(QStringLiteral("list"));
        ASSERT_FALSE(list.isEmpty()) << app.Transcript().toStdString();
        vtest::Screenshot(list, QStringLiteral("combo-list-%1").arg(QLatin1String(language)));
        vtest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
        EXPECT_EQ(app.Finish(), 0) << app.Transcript().toStdString();
    }
}

// A project as the editor saves it (version 5), with three page thumbnails.
void MakeDemoProject(const QString &file) {
    // Three 110 by 80 pages, one solid colour each, stored as 0.bmp to 2.bmp under the project
    // password.
    ZipArchive zip(file, ZipArchive::OpenMode::Create);
    const QColor colours[] = {QColor(0xe6, 0x39, 0x46), QColor(0x2a, 0x9d, 0x8f), QColor(0x1d, 0x35, 0x57)};
    for (int i = 0; i < 3; ++i) {
        QImage page(110, 80, QImage::Format_RGB32);
        page.fill(colours[i]);
        QByteArray bmp;
        EncodeBmp(page, bmp);
        zip.AddData(bmp, QStringLiteral("%1.bmp").arg(i), ProjectArchivePassword());
    }
    // The panel's expected format, pages and comment come from the archive comment below, not from
    // this file.
    zip.AddData("[common]\r\nversion=4\r\n", QStringLiteral("project.dat"), ProjectArchivePassword());
    // The archive comment is the project's description as ini text, PC1-encrypted with the archive
    // key.
    zip.SetComment(Pc1EncryptWide(QStringLiteral("[common]\r\nversion=5\r\nlicenseid=VLB-DEMO\r\nproductstr=Morandel\r\n"
                                                 "formatstr=Hardcover 21x28\r\npages=24\r\nchanged=45300.5\r\n"
                                                 "comment=Lake trip"),
                                  SecretBytes(TSecret::Pc1ArchiveKey)));
    zip.Commit();
}

TEST_F(DemoOnScreen, OpenDialogShowsProjectsAndStepsTheirThumbnails) {
    VTEST_REQUIRE_TOOL("zip");
    VTEST_REQUIRE_TOOL("convert");
    VTEST_REQUIRE_TOOL("python3");
    const QString projects = Path("projects");
    QDir().mkpath(projects + "/work");
    MakeDemoProject(projects + "/summer.vbk");
    // Two 100 by 70 BMP3 pages in the work folder: 0.bmp a gradient, 1.bmp a flat colour.
    for (const char *page : {"0", "1"})
        ASSERT_EQ(vtest::RunTool("convert", {"-size", "100x70", *page == '0' ? "gradient:gold-orange" : "xc:teal",
                                             QStringLiteral("BMP3:%1/work/%2.bmp").arg(projects, page)})
                      .exitCode,
                  0);
    // The password arrives as hex and is turned back into bytes, so any byte value reaches zip's
    // -P; -z takes the archive comment from standard input, and the pages are taken from the
    // working folder.
    const QString script = QStringLiteral(
        "import subprocess, sys\n"
        "pw = bytes.fromhex(sys.argv[1])\n"
        "sys.exit(subprocess.run(['zip', '-q', '-P', pw, '-z', sys.argv[2], '0.bmp', '1.bmp'],\n"
        "                        input=sys.stdin.buffer.read()).returncode)\n");
    // The encrypted version-2 description (keys product and format_details, a comma in changed) is
    // piped in as the comment; the work folder is the tool's working directory and 60 s its limit.
    const auto made = vtest::RunTool(
        "python3", {"-c", script, QString::fromLatin1(ProjectArchivePassword().toHex()), projects + "/old.vbk"},
        Pc1EncryptWide("[common]\r\nversion=2\r\nproduct=Morandel\r\nformat_details=Softcover 15x21\r\npages=20\r\n"
                       "changed=45000,25\r\ncomment=Grandma",
                       SecretBytes(TSecret::Pc1ArchiveKey)) +
            "\n",
        60000, projects + "/work");
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();

    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        const bool hebrew = QLatin1String(language) == QLatin1String("hebrew");
        SetLanguage(QLatin1String(language));
        vtest::TGuiDriver app(inst_.Exe());
        inst_.ApplyTo(app);
        // The "open" scene shows the open dialog on the projects folder.
        ASSERT_TRUE(app.Start({QStringLiteral("open"), projects}));
        const QString window = app.WaitWindow(QStringLiteral("open"));
        ASSERT_FALSE(window.isEmpty()) << app.Transcript().toStdString();

        // One "state" reply: the info text, whether previous and next are enabled, the thumbnail
        // shown and both buttons' places.
        struct Panel {
            QString info;
            bool prev = false, next = false;
            int page = -1;
            QRect prevButton, nextButton;
        };
        // The reply lines are read in the order the driver sends them; the "temp" line is awaited
        // though unused, so each call uses up the whole reply.
        const auto state = [&] {
            app.Send({QStringLiteral("state")});
            Panel p;
            p.info = app.WaitLine(QStringLiteral("info")).value(1);
            const QStringList b = app.WaitLine(QStringLiteral("buttons"));
            p.prev = b.value(1) == QLatin1String("1");
            p.next = b.value(2) == QLatin1String("1");
            p.page = b.value(3).toInt();
            p.prevButton = Geometry(app, QStringLiteral("prev"));
            p.nextButton = Geometry(app, QStringLiteral("next"));
            app.WaitLine(QStringLiteral("temp"));
            return p;
        };
        // Clicks the file's row in the file list, as a user picks it.
        const auto choose = [&](const QString &name) {
            Panel p;
            QElapsedTimer t;
            t.start();
            QRect item;
            do { // the folder is read on a thread of the file system model
                app.Send({QStringLiteral("item"), name});
                item = Geometry(app, QStringLiteral("item"));
            } while (item.isEmpty() && t.elapsed() < vtest::ScaledWaitMs(15000) && (QThread::msleep(150), true));
            // Not found: the default Panel has empty info, which splits into one field and fails
            // the size check below.
            if (item.isEmpty())
                return p;
            // Clicked 20 pixels inside the row's left edge at its vertical middle.
            vtest::Click(window, item.left() + 20, item.center().y());
            do {
                QThread::msleep(150);
                p = state();
            } while (!p.next && t.elapsed() < vtest::ScaledWaitMs(15000));
            return p;
        };
        // The panel once a click on one of its buttons shows Page: the click
        // reaches the program in its own time on a busy machine.
        const auto stateAtPage = [&](int page) {
            QElapsedTimer t;
            t.start();
            Panel p = state();
            // Polls every 50 ms for up to the scaled 5 s and returns the last state even if the
            // page never came, so the expectations report the difference.
            while (p.page != page && t.elapsed() < vtest::ScaledWaitMs(5000)) {
                QThread::msleep(50);
                p = state();
            }
            return p;
        };
        // Activated so the clicks and the Escape below reach the dialog.
        vtest::Activate(window);
        // Per project: expected description in each language, format, pages, comment, and
        // thumbnail count (3 pages in summer.vbk, 2 in old.vbk).
        const struct {
            const char *file, *english, *hebrew, *format, *pages, *comment;
            int thumbnails;
        } projects[] = {
            {"summer.vbk", "Photo book 21 x 28 cm, hard cover", "ספר תמונות 21 × 28 ס״מ, כריכה קשה",
             "Hardcover 21x28", "24", "Lake trip", 3},
            {"old.vbk", "Photo book 15 x 21 cm, soft cover", "ספר תמונות 15 × 21 ס״מ, כריכה רכה",
             "Softcover 15x21", "20", "Grandma", 2},
        };
        for (const auto &project : projects) {
            SCOPED_TRACE(project.file);
            const QString base = QFileInfo(QString::fromUtf8(project.file)).baseName();
            Panel p = choose(QString::fromUtf8(project.file));
            // Five fields split on "|": description, format, pages, date, comment.
            const QStringList info = p.info.split(QLatin1Char('|'));
            ASSERT_EQ(info.size(), 5) << app.Transcript().toStdString();
            EXPECT_EQ(info[0], QString::fromUtf8(hebrew ? project.hebrew : project.english));
            EXPECT_EQ(info[1], QString::fromUtf8(project.format));
            EXPECT_EQ(info[2], QString::fromUtf8(project.pages));
            EXPECT_NE(info[3], QStringLiteral("-")); // the date; its text is the locale's
            EXPECT_EQ(info[4], QString::fromUtf8(project.comment));
            EXPECT_EQ(p.page, 0);
            EXPECT_FALSE(p.prev);
            vtest::Screenshot(window, QStringLiteral("open-%1-%2").arg(base, QLatin1String(language)));
            // Step forward to the last page, then one back.
            for (int page = 1; page < project.thumbnails; ++page) {
                vtest::Click(window, p.nextButton.center().x(), p.nextButton.center().y());
                p = stateAtPage(page);
                EXPECT_EQ(p.page, page);
                EXPECT_TRUE(p.prev);
                EXPECT_EQ(p.next, page + 1 < project.thumbnails);
            }
            vtest::Screenshot(window, QStringLiteral("open-%1-last-%2").arg(base, QLatin1String(language)));
            // One back from the last page: page 1 for summer.vbk, page 0 for old.vbk.
            vtest::Click(window, p.prevButton.center().x(), p.prevButton.center().y());
            EXPECT_EQ(stateAtPage(project.thumbnails - 2).page, project.thumbnails - 2);
            // Still exactly one folder after the second project is chosen.
            EXPECT_EQ(Tessarine().size(), 1);
        }

        vtest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
        // Escape closes the dialog with result 0.
        EXPECT_EQ(app.WaitLine(QStringLiteral("result")).value(1), QStringLiteral("0")) << app.Transcript().toStdString();
        EXPECT_EQ(app.Finish(), 0);
        // Once the program has ended no tessarine folder may remain.
        EXPECT_TRUE(Tessarine().isEmpty()) << Tessarine().join(' ').toStdString();
    }
}

// The save dialog's buttons are as wide as their texts ask and show them
// whole, inside their frames, in either language.
TEST_F(DemoOnScreen, SaveDialogButtonsHoldTheirTexts) {
    const QString folder = Path("books");
    QDir().mkpath(folder);
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        SetLanguage(QLatin1String(language));
        vtest::TGuiDriver app(inst_.Exe());
        inst_.ApplyTo(app);
        // The "save" scene shows the save dialog on the books folder.
        ASSERT_TRUE(app.Start({QStringLiteral("save"), folder}));
        const QString window = app.WaitWindow(QStringLiteral("save"));
        ASSERT_FALSE(window.isEmpty()) << app.Transcript().toStdString();
        vtest::Screenshot(window, QStringLiteral("save-dialog-%1").arg(QLatin1String(language)));
        app.Send({QStringLiteral("buttons")});
        // After the tag come five fields per button: name, width, the width its text asks for, the
        // text's left edge and its right edge.
        const QStringList f = app.WaitLine(QStringLiteral("buttons"));
        ASSERT_EQ(f.size() % 5, 1) << f.join(u' ').toStdString();
        // Eleven fields are the tag and two buttons.
        EXPECT_GE(f.size(), 11) << "Save and Cancel at least";
        for (qsizetype i = 1; i + 4 < f.size(); i += 5) {
            SCOPED_TRACE(f[i].toStdString());
            const int width = f[i + 1].toInt(), left = f[i + 3].toInt(), right = f[i + 4].toInt();
            EXPECT_GE(width, f[i + 2].toInt());
            // Inside the frame, with room to spare on either side.
            EXPECT_GE(left, 4);
            EXPECT_LE(right, width - 5);
        }
        vtest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
        // Escape closes the dialog with result 0.
        EXPECT_EQ(app.WaitLine(QStringLiteral("result")).value(1), QStringLiteral("0"))
            << app.Transcript().toStdString();
        EXPECT_EQ(app.Finish(), 0);
    }
}

} // namespace
