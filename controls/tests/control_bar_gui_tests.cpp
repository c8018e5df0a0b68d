// The control set as real windows on the test display, in English and
// Hebrew: the progress window under the window manager's keys, and a demo
// window with a tool bar from the built strips, a tip bound to the user
// settings, an owner-drawn pop-up and a collapsible splitter.

#include "core/util/ini_engine.h"
#include "tests/support/gui_session.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

class ControlBarOnScreen : public vtest::DemoOnScreenTest {
protected:
    ControlBarOnScreen() : DemoOnScreenTest(QStringLiteral("controls")) {}
    // Sends "geometry <name>" and waits for the reply line. The reply's fields 2 to 5 are x, y,
    // width and height; field 0 is the tag and field 1 the name. QStringList::value yields an
    // empty string for a missing field, which reads as 0, so a short reply gives an empty QRect
    // rather than an out-of-range read.
    static QRect Geometry(vtest::TGuiDriver &app, const QString &name) {
        app.Send({QStringLiteral("geometry"), name});
        const QStringList f = app.WaitLine(QStringLiteral("geometry"));
        return QRect(f.value(2).toInt(), f.value(3).toInt(), f.value(4).toInt(), f.value(5).toInt());
    }
};

// Alt+F4 and the window manager never close it; Esc cancels only with
// Cancel shown; the client is W + 163, W + 72, or W + 88 in Hebrew without
// Cancel, for a status wider than the 198 px minimum.
TEST_F(ControlBarOnScreen, ProgressWindowKeysAndWidth) {
    // Chrome is the expected gap between the window's width and the bar width the program reports.
    // For example, with a 250 px bar, English with Cancel must give a 413 px window, and Hebrew
    // without Cancel a 338 px one.
    const struct {
        const char *language;
        bool cancel;
        int chrome;
    } cases[] = {
        {"english", true, 163},
        {"english", false, 72},
        {"hebrew", false, 88},
        {"hebrew", true, 163},
    };
    // Each case starts the program anew, so the language set just before it and the cancel
    // argument are in force from start-up.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.cancel ? " cancel" : " no cancel"));
        SetLanguage(QLatin1String(c.language));
        auto app = Start({QStringLiteral("progress"), c.cancel ? QStringLiteral("cancel") : QStringLiteral("nocancel")});
        // The test reads the "bar" line before the window appears. The check against 198 keeps the
        // status wider than the minimum, so the window width follows the bar and the chrome sum
        // can hold.
        const int bar = app->WaitLine(QStringLiteral("bar")).value(1).toInt();
        EXPECT_GT(bar, 198);
        const QString window = app->WaitWindow(QStringLiteral("progress"));
        ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
        EXPECT_EQ(vtest::WindowGeometry(window).width(), bar + c.chrome);
        vtest::Screenshot(window, QStringLiteral("progress-%1-%2")
                                      .arg(QLatin1String(c.language), c.cancel ? "cancel" : "wait"));
        // After Alt+F4 the window must still have a non-empty geometry, which shows it was not
        // closed.
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("alt+F4")));
        EXPECT_FALSE(vtest::WindowGeometry(window).isEmpty()) << "closed by Alt+F4";
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("Escape")));
        // With Cancel shown, Esc ends the run with result 2. Without Cancel, the window must
        // survive Esc, and only the "finish" command ends it, with result 1.
        if (c.cancel) {
            EXPECT_EQ(app->WaitLine(QStringLiteral("result")), (QStringList{"result", "2"}));
        } else {
            EXPECT_FALSE(vtest::WindowGeometry(window).isEmpty()) << "closed by Esc";
            app->Send({QStringLiteral("finish")});
            EXPECT_EQ(app->WaitLine(QStringLiteral("result")), (QStringList{"result", "1"}));
        }
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

// Computes the expected tint in Python, so the rounding is Python's round, which rounds halves to
// even, rather than C++'s. Each channel moves toward 255 by the given percent, and percents above
// 100 are capped. For example, #336699 at 50: 0x66=102 gives 102+round(76.5)=102+76=178, so the
// result is #99b2cc. The script strips a leading '#', and the output is read from stdout and
// trimmed.
QString PythonTint(const QString &colour, int percent) {
    const QString script = QStringLiteral(
        "import sys\n"
        "c = sys.argv[1].lstrip('#'); p = min(int(sys.argv[2]), 100)\n"
        "v = [int(c[i:i + 2], 16) for i in (0, 2, 4)]\n"
        "print('#%02x%02x%02x' % tuple(x + round((255 - x) * p / 100) for x in v))\n");
    const vtest::ToolResult r =
        vtest::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, colour, QString::number(percent)});
    return QString::fromLatin1(r.out).trimmed();
}

// Formats the pixel as lowercase "#rrggbb", the same form PythonTint prints, so the two can be
// compared as plain strings.
QString Hex(const QImage &image, int x, int y) { return QColor(image.pixel(x, y)).name(); }

// The demo window end to end, once per language.
TEST_F(ControlBarOnScreen, DemoWindowInEnglishAndHebrew) {
    VTEST_REQUIRE_TOOL("python3");
    VTEST_REQUIRE_TOOL("crudini");
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        // Hebrew mirrors the pop-up, so the pixel probes below take the opposite edge of each
        // item.
        const bool rtl = QLatin1String(language) == QLatin1String("hebrew");
        const QString tag = QLatin1String(language);
        SetLanguage(tag);
        // A fresh tip on each language's first start.
        {
            // Writes "1" under messages/spine so the tip shows on this start. The inner block ends
            // the ini object before the program is started.
            TZuMemIniFile ini(inst_.UserIni());
            ini.WriteString(QStringLiteral("messages"), QStringLiteral("spine"), QStringLiteral("1"));
            ini.UpdateFile();
        }
        auto app = Start({QStringLiteral("demo")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("tip")), (QStringList{"tip", "shown"}));
        // The palette line carries the tag plus three colours: face, highlight and shadow, at
        // indices 1 to 3.
        const QStringList palette = app->WaitLine(QStringLiteral("palette"));
        ASSERT_EQ(palette.size(), 4) << app->Transcript().toStdString();
        const QString window = app->WaitWindow(QStringLiteral("demo"));
        ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
        vtest::MouseMove(window, 600, 400); // nothing hot
        const QImage shot = vtest::Screenshot(window, QStringLiteral("demo-") + tag);
        ASSERT_FALSE(shot.isNull());

        // A disabled button is its disabled frame laid on the bar's background.
        const QRect save = Geometry(*app, QStringLiteral("tbSave"));
        const QRect blank = Geometry(*app, QStringLiteral("tbBlank"));
        // Both buttons must be 33x32, so that the blank button's crop can stand as the background
        // for the expected disabled Save button.
        ASSERT_EQ(save.size(), QSize(33, 32));
        ASSERT_EQ(blank.size(), QSize(33, 32));
        shot.copy(save).save(Path("save.png"));
        shot.copy(blank).save(Path("blank.png"));
        const QString strip = vtest::SourcePath(QStringLiteral("controls/resources/bitmaps/ZU_IL_TOOLBAR_D.png"));
        // Cuts the 24x24 frame at x 48, the third frame, from the disabled strip. It lays that
        // frame on the blank button at offset 4,4, and the result must match the captured Save
        // button.
        vtest::ToolResult r = vtest::RunTool(
            QStringLiteral("convert"),
            {Path("blank.png"), QStringLiteral("("), strip, QStringLiteral("-crop"), QStringLiteral("24x24+48+0"),
             QStringLiteral("+repage"), QStringLiteral(")"), QStringLiteral("-geometry"), QStringLiteral("+4+4"),
             QStringLiteral("-composite"), Path("expected.png")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // compare with the AE metric writes the count of differing pixels to stderr, and null:
        // throws the difference image away. "0" means the two images are pixel-identical.
        r = vtest::RunTool(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), Path("expected.png"),
                                                        Path("save.png"), QStringLiteral("null:")});
        EXPECT_EQ(QString::fromLatin1(r.err).trimmed(), QStringLiteral("0"));

        // The owner-drawn pop-up: icon column, item background, selection and
        // separator in the tints of the palette (Python's rounding).
        app->Send({QStringLiteral("popup"), QStringLiteral("200"), QStringLiteral("150")});
        const QString menu = app->WaitWindow(QStringLiteral("menu"));
        ASSERT_FALSE(menu.isEmpty()) << app->Transcript().toStdString();
        // The driver answers "items N" and then N lines of "item id x y w h". They are stored by
        // id, and an id that never arrived reads back as an empty QRect through operator[].
        app->Send({QStringLiteral("menuitems")});
        QMap<int, QRect> items;
        const int count = app->WaitLine(QStringLiteral("items")).value(1).toInt();
        ASSERT_EQ(count, 11) << app->Transcript().toStdString(); // "To front" and "To back" lie in "Arrange"
        for (int i = 0; i < count; ++i) {
            const QStringList f = app->WaitLine(QStringLiteral("item"));
            items[f.value(1).toInt()] =
                QRect(f.value(2).toInt(), f.value(3).toInt(), f.value(4).toInt(), f.value(5).toInt());
        }
        const QRect edit = items[256], cut = items[257], separator = items[355];
        // Hovering over Cut makes it the selected item, so the selection's colours can be probed
        // in the screenshot.
        vtest::MouseMove(menu, cut.center().x(), cut.center().y());
        const QImage popup = vtest::Screenshot(menu, QStringLiteral("menu-") + tag);
        ASSERT_FALSE(popup.isNull()) << app->Transcript().toStdString();
        const QString face = palette[1], highlight = palette[2], shadow = palette[3];
        // The probe 2 px inside the item's leading edge falls in the icon column, which is the
        // face tinted 16%. The trailing-side probe falls on the item background, which is the face
        // tinted 86%.
        const int column = rtl ? edit.right() - 2 : edit.left() + 2;
        const int background = rtl ? edit.left() + 30 : edit.right() - 3;
        EXPECT_EQ(Hex(popup, column, edit.top() + 1), PythonTint(face, 16));
        EXPECT_EQ(Hex(popup, background, edit.top() + 1), PythonTint(face, 86));
        // Three pixels into the selected item is the selection fill, tinted 68%. One pixel in, at
        // the top row, is its frame in the plain highlight colour.
        EXPECT_EQ(Hex(popup, rtl ? cut.left() + 3 : cut.right() - 3, cut.center().y()), PythonTint(highlight, 68));
        EXPECT_EQ(Hex(popup, rtl ? cut.left() + 1 : cut.right() - 1, cut.top() + 1), QColor(highlight).name());
        // The probe sits 44 px (24 + 20) in from the separator's leading edge, on its third row,
        // where the line is the shadow tinted 25%.
        const int lineX = rtl ? separator.right() - 24 - 20 : separator.left() + 24 + 20;
        EXPECT_EQ(Hex(popup, lineX, separator.top() + 2), PythonTint(shadow, 25));
        // Closes the pop-up before the splitter steps, so the clicks below reach the demo window.
        vtest::Key(menu, QStringLiteral("Escape"));

        // The splitter: collapse, restore and drag.
        const QRect handle = Geometry(*app, QStringLiteral("SplitterEx"));
        ASSERT_EQ(handle.width(), 10);
        const int panel = Geometry(*app, QStringLiteral("panLeft")).width();
        ASSERT_GT(panel, 100);
        // Clicking the handle collapses the left panel: the program must report "splitter
        // maximize", and the panel's width must drop to 0.
        vtest::Click(window, handle.center().x(), handle.center().y());
        EXPECT_EQ(app->WaitLine(QStringLiteral("splitter")), (QStringList{"splitter", "maximize"}));
        EXPECT_EQ(Geometry(*app, QStringLiteral("panLeft")).width(), 0);
        vtest::Screenshot(window, QStringLiteral("demo-collapsed-") + tag);
        // The handle moved when the panel collapsed, so its geometry is read again before the
        // restoring click.
        const QRect collapsed = Geometry(*app, QStringLiteral("SplitterEx"));
        vtest::Click(window, collapsed.center().x(), collapsed.center().y());
        EXPECT_EQ(app->WaitLine(QStringLiteral("splitter")), (QStringList{"splitter", "restore"}));
        // Restore must bring back the exact width the panel had before it collapsed.
        EXPECT_EQ(Geometry(*app, QStringLiteral("panLeft")).width(), panel);
        const QRect restored = Geometry(*app, QStringLiteral("SplitterEx"));
        // The grip point is 5 px into the 10 px handle, the middle of its width, and 10 px down
        // from its top.
        const QPoint grip(restored.x() + 5, restored.y() + 10);
        vtest::MouseMove(window, grip.x(), grip.y());
        vtest::MouseDown();
        // A 60 px drag toward the panel's far side widens it by 60. The Hebrew layout is mirrored,
        // so that drag goes left there.
        vtest::MouseMove(window, grip.x() + (rtl ? -60 : 60), grip.y());
        vtest::MouseUp();
        EXPECT_EQ(Geometry(*app, QStringLiteral("panLeft")).width(), panel + 60);

        // Closing the tip stores "0" at once and it stays closed next time.
        const QRect tip = Geometry(*app, QStringLiteral("tip_spine"));
        // The tip's close box is taken as 12 px in from the tip's right edge, at half its height,
        // in both languages.
        const int closeX = tip.x() + tip.width() - 12;
        vtest::Click(window, closeX, tip.y() + tip.height() / 2);
        // Each Geometry call is a round trip to the program, so this loop waits for the tip to
        // report zero width without a fixed sleep. It gives up after 50 tries and leaves the
        // failure to the stored-value check.
        for (int i = 0; i < 50 && Geometry(*app, QStringLiteral("tip_spine")).width() > 0; ++i)
            ;
        // Reads the value with crudini, outside the program and while it still runs, to show the
        // "0" is on disk at once.
        r = vtest::RunTool(QStringLiteral("crudini"),
                           {QStringLiteral("--get"), inst_.UserIni(), QStringLiteral("messages"), QStringLiteral("spine")});
        EXPECT_EQ(QString::fromLatin1(r.out).trimmed(), QStringLiteral("0")) << r.err.toStdString();
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();

        // A second start in the same language reads the stored "0" and must show no tip.
        auto again = Start({QStringLiteral("demo")});
        EXPECT_EQ(again->WaitLine(QStringLiteral("tip")), (QStringList{"tip", "none"}));
        EXPECT_EQ(again->Finish(), 0);
    }
}

// A tool button of the demo window runs a long task that Esc cancels, in a
// program of its own: the pop-ups and drags of the tour above stay out of it.
TEST_F(ControlBarOnScreen, ToolButtonRunsALongTaskThatEscCancels) {
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        const QString tag = QLatin1String(language);
        SetLanguage(tag);
        auto app = Start({QStringLiteral("demo")});
        const QString window = app->WaitWindow(QStringLiteral("demo"));
        ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
        // Clicking the tbOrder tool button opens the progress window. After Esc, the program must
        // report "loop 0".
        const QRect order = Geometry(*app, QStringLiteral("tbOrder"));
        vtest::Click(window, order.center().x(), order.center().y());
        const QString progress = app->WaitWindow(QStringLiteral("progress"));
        ASSERT_FALSE(progress.isEmpty()) << app->Transcript().toStdString();
        vtest::Screenshot(progress, QStringLiteral("demo-progress-") + tag);
        vtest::Key(progress, QStringLiteral("Escape"));
        EXPECT_EQ(app->WaitLine(QStringLiteral("loop")), (QStringList{"loop", "0"}));
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

// The built strips have the frame counts and sizes of the manifest, and
// the script makes them again pixel for pixel from the theme.
TEST(IconStrips, MatchTheManifest) {
    VTEST_REQUIRE_TOOL("identify");
    const QString bitmaps = vtest::SourcePath(QStringLiteral("controls/resources/bitmaps/"));
    QFile manifest(vtest::SourcePath(QStringLiteral("edition/tools/icon_strips.manifest")));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    struct TStrip {
        QString name;
        int size = 0, frames = 0;
        bool only = false;
    };
    QList<TStrip> strips;
    // Reading the manifest: a "strip NAME SIZE [only]" line starts a strip. Every other line that
    // is neither blank nor starting with '#' counts as one frame of the last strip started.
    for (const QByteArray &raw : manifest.readAll().split('\n')) {
        const QStringList f = QString::fromUtf8(raw).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.isEmpty() || f[0].startsWith(QLatin1Char('#')))
            continue;
        if (f[0] == QLatin1String("strip"))
            strips.append({f.value(1), f.value(2).toInt(), 0, f.value(3) == QLatin1String("only")});
        else
            ++strips.last().frames;
    }
    ASSERT_GT(strips.size(), 20);
    for (const TStrip &s : strips) {
        // A strip marked "only" has a single file. Every other strip has an _A and a _D file, and
        // the _D strip supplies the disabled frames compared above.
        for (const QString &file : s.only ? QStringList{s.name + ".png"} : QStringList{s.name + "_A.png", s.name + "_D.png"}) {
            SCOPED_TRACE(file.toStdString());
            const vtest::ToolResult r =
                vtest::RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), bitmaps + file});
            // The strip is one row of square frames. For example, PB_WAITANI, at 32 px with 15
            // frames, must read "480 32".
            EXPECT_EQ(QString::fromLatin1(r.out).trimmed(), QStringLiteral("%1 %2").arg(s.size * s.frames).arg(s.size));
        }
    }
    // Returns a default TStrip with zero size and frames when the name is absent, so the checks
    // below fail on 0 instead of reading past the list.
    const auto find = [&](const char *name) {
        for (const TStrip &s : strips)
            if (s.name == QLatin1String(name))
                return s;
        return TStrip{};
    };
    EXPECT_EQ(find("PB_WAITANI").frames, 15);
    EXPECT_EQ(find("PB_WAITANI").size, 32);
    // The main window's menu list: STANDARD, EXTRA, NAVI.
    EXPECT_EQ(find("ZU_IL_STANDARD").frames, 14);
    EXPECT_EQ(find("ZU_IL_EXTRA").frames, 9);
    EXPECT_EQ(find("ZU_IL_NAVI").frames, 9);
    EXPECT_EQ(find("ZU_IL_TOOLBAR").frames, 23);

    // Rebuilding the strips needs the Tango 16x16 icons and python3. Without them the test skips
    // this part, after the size checks have already run.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/icons/Tango/16x16")) || !vtest::HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "tango-icon-theme not installed";
    QTemporaryDir out;
    vtest::ToolResult r = vtest::RunTool(QStringLiteral("python3"),
                                         {vtest::SourcePath(QStringLiteral("edition/tools/make_icon_strips.py")),
                                          manifest.fileName(), out.filePath(QStringLiteral("bitmaps"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Each PNG in the source folder is compared with the file of the same name that the script
    // built in the temporary folder. Any differing pixel, or a file the script did not make,
    // leaves something other than "0" on stderr.
    for (const QFileInfo &fi : QDir(bitmaps).entryInfoList({QStringLiteral("*.png")})) {
        r = vtest::RunTool(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), fi.filePath(),
                                                        out.filePath(QStringLiteral("bitmaps/") + fi.fileName()),
                                                        QStringLiteral("null:")});
        EXPECT_EQ(QString::fromLatin1(r.err).trimmed(), QStringLiteral("0")) << fi.fileName().toStdString();
    }
}

} // namespace
