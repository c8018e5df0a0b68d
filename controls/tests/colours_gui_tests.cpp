// The colour choosers and the library browser as real windows: both
// pipettes read the desktop's colour, the pop-up's choices and cancels, its
// place in a corner, the browser's picks, and the colour dialog in English
// and Hebrew.

#include "core/util/ini_engine.h"
#include "tests/support/gui_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QThread>

namespace {

constexpr const char *kDesktop = "#12ab34";

class ColoursOnScreen : public vtest::DemoOnScreenTest {
protected:
    ColoursOnScreen() : DemoOnScreenTest(QStringLiteral("controls")) {}
    void SetUp() override {
        DemoOnScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        VTEST_REQUIRE_TOOL("xsetroot");
        // The desktop's own colour, for the pipettes to find outside every window.
        qputenv("DISPLAY", vtest::GuiDisplay().toUtf8());
        ASSERT_EQ(vtest::RunTool(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QLatin1String(kDesktop)}).exitCode, 0);
    }

    // Starts the scene; the work area and the window's id.
    bool StartScene(vtest::TGuiDriver &app, const QStringList &args) {
        inst_.ApplyTo(app);
        if (!app.Start(QStringList{QStringLiteral("colours")} + args))
            return false;
        const QStringList screen = app.WaitLine(QStringLiteral("screen"));
        work_ = QRect(screen.value(1).toInt(), screen.value(2).toInt(), screen.value(3).toInt(), screen.value(4).toInt());
        window_ = app.WaitWindow(QStringLiteral("colours"));
        return !window_.isEmpty();
    }

    // The "child" lines that follow a window's report.
    static QMap<QString, QRect> Children(vtest::TGuiDriver &app, int count) {
        QMap<QString, QRect> children;
        for (int i = 0; i < count; ++i) {
            const QStringList f = app.WaitLine(QStringLiteral("child"));
            if (f.size() >= 6)
                children.insert(f[1], QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt()));
        }
        return children;
    }
    static QRect Rect(const QStringList &f, int from) {
        return QRect(f.value(from).toInt(), f.value(from + 1).toInt(), f.value(from + 2).toInt(),
                     f.value(from + 3).toInt());
    }
    QRect Child(vtest::TGuiDriver &app, const QString &name) {
        app.Send({QStringLiteral("geometry"), name});
        return Children(app, 1).value(name);
    }

    static void ClickAt(QPoint screen, int button = 1) {
        vtest::MouseMoveOnScreen(screen.x(), screen.y());
        vtest::XDoTool({QStringLiteral("click"), QString::number(button)});
        vtest::SyncDisplay();
    }
    static void Keys(const QStringList &keys) {
        vtest::XDoTool(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys);
        vtest::SyncDisplay();
    }
    // A point of the desktop that no window covers.
    QPoint Desktop() const { return work_.bottomLeft() + QPoint(20, -20); }

    // Opens the colour button's pop-up; its parts.
    QMap<QString, QRect> OpenPopup(vtest::TGuiDriver &app, QRect *popup = nullptr) {
        ClickAt(Child(app, QStringLiteral("sbtColor")).center());
        const QStringList f = app.WaitLine(QStringLiteral("popup"));
        if (popup)
            *popup = Rect(f, 2);
        return Children(app, 5);
    }

    QRect work_;
    QString window_;
};

// The colour button end to end: the pop-up's pipette picks the desktop's
// colour (OnColorSelect once); then its wheel button opens the dialog, the
// HTML code goes in, Add and OK, and the user colours land in the settings.
TEST_F(ColoursOnScreen, ColourButtonPipetteAndDialogEndToEnd) {
    VTEST_REQUIRE_TOOL("python3");
    SetLanguage(QStringLiteral("english"));
    vtest::TGuiDriver app(inst_.Exe());
    ASSERT_TRUE(StartScene(app, {})) << app.Transcript().toStdString();

    QMap<QString, QRect> parts = OpenPopup(app);
    ASSERT_TRUE(parts.contains("sbtColorPick")) << app.Transcript().toStdString();
    vtest::Screenshot(QStringLiteral("root"), QStringLiteral("popup-en"));
    ClickAt(parts["sbtColorPick"].center());
    vtest::MouseMoveOnScreen(Desktop().x(), Desktop().y());
    QThread::msleep(vtest::ScaledWaitMs(300)); // a few of the pipette's ticks
    ClickAt(Desktop());
    EXPECT_EQ(app.WaitLine(QStringLiteral("select")), (QStringList{"select", "#FF12AB34", "1"}))
        << app.Transcript().toStdString();

    parts = OpenPopup(app);
    ASSERT_TRUE(parts.contains("sbtColorWheel")) << app.Transcript().toStdString();
    ClickAt(parts["sbtColorWheel"].center());
    const QString pick = app.WaitWindow(QStringLiteral("pick"));
    ASSERT_FALSE(pick.isEmpty()) << app.Transcript().toStdString();
    const QMap<QString, QRect> dialog = Children(app, 9);
    ClickAt(dialog["editHTMLCode"].center());
    Keys({QStringLiteral("ctrl+a")});
    vtest::XDoTool({QStringLiteral("type"), QStringLiteral("#00ff00")});
    Keys({QStringLiteral("Tab")});
    ClickAt(dialog["btAdd"].center());
    ClickAt(dialog["btOK"].center());
    EXPECT_EQ(app.WaitLine(QStringLiteral("select")), (QStringList{"select", "#FF00FF00", "2"}))
        << app.Transcript().toStdString();
    EXPECT_EQ(app.Finish(), 0) << app.Transcript().toStdString();

    const auto r = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\n"
                        "c.read(sys.argv[1],encoding='utf-8')\ns=c['colors']\n"
                        "print(s['count'],s['0'],sum(1 for i in range(1,16) if s[str(i)]))"),
         inst_.UserIni()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "16 #00FF00 0");
}

TEST_F(ColoursOnScreen, OutsideClickAndEscapeReturnFalseAndTheBarNoColour) {
    SetLanguage(QStringLiteral("english"));
    vtest::TGuiDriver app(inst_.Exe());
    ASSERT_TRUE(StartScene(app, {})) << app.Transcript().toStdString();
    app.Send({QStringLiteral("show"), QStringLiteral("0")});
    ASSERT_FALSE(app.WaitLine(QStringLiteral("popup")).isEmpty()) << app.Transcript().toStdString();
    Children(app, 5);
    ClickAt(Desktop());
    EXPECT_EQ(app.WaitLine(QStringLiteral("result")).value(1), QStringLiteral("0")) << app.Transcript().toStdString();

    app.Send({QStringLiteral("show"), QStringLiteral("0")});
    ASSERT_FALSE(app.WaitLine(QStringLiteral("popup")).isEmpty());
    Children(app, 5);
    Keys({QStringLiteral("Escape")});
    EXPECT_EQ(app.WaitLine(QStringLiteral("result")), (QStringList{"result", "0", "#3366CC"}))
        << app.Transcript().toStdString();

    app.Send({QStringLiteral("show"), QStringLiteral("1")});
    ASSERT_FALSE(app.WaitLine(QStringLiteral("popup")).isEmpty());
    const QMap<QString, QRect> parts = Children(app, 5);
    ClickAt(parts["sbtNoColor"].center());
    EXPECT_EQ(app.WaitLine(QStringLiteral("result")), (QStringList{"result", "1", "#000000"}))
        << app.Transcript().toStdString();
    EXPECT_EQ(app.Finish(), 0) << app.Transcript().toStdString();
}

// A button in the bottom-right corner: the pop-up opens above it, 8 pixels
// in from the work area's right edge, as the window system places it.
TEST_F(ColoursOnScreen, PopupInTheCornerOpensAboveAndEightPixelsIn) {
    SetLanguage(QStringLiteral("english"));
    vtest::TGuiDriver app(inst_.Exe());
    ASSERT_TRUE(StartScene(app, {QStringLiteral("corner")})) << app.Transcript().toStdString();
    const QRect button = Child(app, QStringLiteral("sbtColor"));
    ClickAt(button.center());
    const QStringList f = app.WaitLine(QStringLiteral("popup"));
    ASSERT_FALSE(f.isEmpty()) << app.Transcript().toStdString();
    Children(app, 5);
    const QRect placed = vtest::WindowGeometry(f[1]);
    ASSERT_FALSE(placed.isNull());
    EXPECT_EQ(placed.y() + placed.height(), button.y());
    EXPECT_EQ(placed.x() + placed.width(), work_.x() + work_.width() - 8);
    vtest::Screenshot(QStringLiteral("root"), QStringLiteral("popup-corner"));
    Keys({QStringLiteral("Escape")});
    EXPECT_EQ(app.Finish(), 0) << app.Transcript().toStdString();
}

// The browser on the edition's clip-art and page-number libraries: a click
// picks an item, and so does Enter.
TEST_F(ColoursOnScreen, BrowserPicksByClickAndEnter) {
    SetLanguage(QStringLiteral("english"));
    vtest::TGuiDriver app(inst_.Exe());
    ASSERT_TRUE(StartScene(app, {})) << app.Transcript().toStdString();
    const QRect browse = Child(app, QStringLiteral("btBrowse"));
    ClickAt(browse.center());
    const QStringList f = app.WaitLine(QStringLiteral("browser"));
    ASSERT_FALSE(f.isEmpty()) << app.Transcript().toStdString();
    Children(app, 1);
    QStringList refs;
    QList<QRect> cells;
    for (;;) {
        const QStringList item = app.WaitLine(QStringLiteral("item"), 5000);
        if (item.isEmpty())
            break;
        refs << item[2];
        cells << Rect(item, 3);
        if (refs.size() >= 2 && item[2].contains(QLatin1String("pagenumber.lib|")))
            break;
    }
    ASSERT_GE(refs.size(), 5) << app.Transcript().toStdString();
    EXPECT_TRUE(refs[0].endsWith(QLatin1String("cliparts.lib|heart"))) << refs[0].toStdString();
    vtest::Screenshot(f[1], QStringLiteral("browser-en"));
    ClickAt(cells[1].center());
    EXPECT_EQ(app.WaitLine(QStringLiteral("picked")).value(1), refs[1]) << app.Transcript().toStdString();

    ClickAt(browse.center());
    ASSERT_FALSE(app.WaitLine(QStringLiteral("browser")).isEmpty());
    Keys({QStringLiteral("Right")});
    Keys({QStringLiteral("Right")});
    Keys({QStringLiteral("Return")});
    const QStringList picked = app.WaitLine(QStringLiteral("picked"));
    EXPECT_NE(picked.value(1), QStringLiteral("none")) << app.Transcript().toStdString();
    EXPECT_TRUE(refs.contains(picked.value(1))) << picked.value(1).toStdString();
    EXPECT_EQ(app.Finish(), 0) << app.Transcript().toStdString();
}

// The colour dialog in English and Hebrew (mirrored), its pipette on the
// desktop, and the pixels of its swatches read by ImageMagick.
TEST_F(ColoursOnScreen, DialogInEnglishAndHebrewWithItsPipette) {
    VTEST_REQUIRE_TOOL("convert");
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        SetLanguage(QLatin1String(language));
        vtest::TGuiDriver app(inst_.Exe());
        ASSERT_TRUE(StartScene(app, {})) << app.Transcript().toStdString();
        app.Send({QStringLiteral("pickdialog"), QStringLiteral("#C0392B")});
        const QString pick = app.WaitWindow(QStringLiteral("pick"));
        ASSERT_FALSE(pick.isEmpty()) << app.Transcript().toStdString();
        const QMap<QString, QRect> parts = Children(app, 9);
        const QString shotName = QStringLiteral("colour-dialog-%1").arg(QLatin1String(language));
        ASSERT_FALSE(vtest::Screenshot(pick, shotName).isNull());
        // ImageMagick reads the old colour's swatch in a shot of the whole screen.
        ASSERT_FALSE(vtest::Screenshot(QStringLiteral("root"), shotName + "-screen").isNull());
        const QPoint old = parts["XShapeOld"].center();
        const QString screen = vtest::BinaryPath(QStringLiteral("test-screenshots/")) +
                               QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + "/" +
                               shotName + "-screen.png";
        const auto r = vtest::RunTool(
            QStringLiteral("convert"),
            {screen, QStringLiteral("-format"), QStringLiteral("%[hex:p{%1,%2}]").arg(old.x()).arg(old.y()),
             QStringLiteral("info:")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.trimmed().startsWith("C0392B")) << r.out.toStdString();
        // The pipette button shows its picture: dark ink inside its square,
        // not only the dialog's face.
        const QRect pipette = parts["sbtColorPick"];
        ASSERT_TRUE(pipette.isValid());
        const auto ink = vtest::RunTool(
            QStringLiteral("convert"),
            {screen, QStringLiteral("-crop"),
             QStringLiteral("%1x%2+%3+%4").arg(pipette.width()).arg(pipette.height()).arg(pipette.x()).arg(pipette.y()),
             QStringLiteral("+repage"), QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-format"),
             QStringLiteral("%[fx:minima]"), QStringLiteral("info:")});
        ASSERT_EQ(ink.exitCode, 0) << ink.err.toStdString();
        EXPECT_LT(ink.out.trimmed().toDouble(), 0.4) << ink.out.toStdString();
        // Hebrew mirrors the form: the wheel moves right of the buttons.
        const bool wheelRight = parts["ColorWheel"].center().x() > parts["btOK"].center().x();
        EXPECT_EQ(wheelRight, QLatin1String(language) == QLatin1String("hebrew"));

        // The dialog's own pipette picks the desktop's colour.
        ClickAt(parts["sbtColorPick"].center());
        vtest::MouseMoveOnScreen(Desktop().x(), Desktop().y());
        QThread::msleep(vtest::ScaledWaitMs(300));
        ClickAt(Desktop());
        app.Send({QStringLiteral("state")});
        EXPECT_EQ(app.WaitLine(QStringLiteral("state")), (QStringList{"state", "12AB34"}))
            << app.Transcript().toStdString();
        ClickAt(parts["btCancel"].center());
        EXPECT_EQ(app.WaitLine(QStringLiteral("pickresult")).value(1), QStringLiteral("0"))
            << app.Transcript().toStdString();
        EXPECT_EQ(app.Finish(), 0) << app.Transcript().toStdString();
    }
}

} // namespace
