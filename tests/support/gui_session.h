#pragma once
// Real windows under Xvfb for GUI tests.
//
// Usage:
//   1. Put the windows under test into the suite's driver program: every
//      file `<module>/tests/<something>_gui_driver.cpp` of a module joins one
//      executable `<module>_gui_driver` (built with the module's tests), with
//      the shared main of tests/support/gui_driver.h. A file registers scenes:
//          VGUI_SCENE(progress) { auto *w = new TProgressWindow(...);
//                                 vgui::ShowAndReport(w, "progress"); }
//      The driver prints one tab-separated line per event on standard output
//      ("window <name> <X id>" once a window is on screen) and takes commands
//      on standard input (vgui::OnCommand); "quit" or the end of its input
//      ends it.
//   2. In the test, skip without the tools, start the driver, wait for its
//      window and drive it with xdotool:
//          VTEST_REQUIRE_GUI();
//          vtest::TGuiDriver app(vtest::GuiDriverPath("controls"));
//          ASSERT_TRUE(app.Start({"progress"}));
//          const QString w = app.WaitWindow("progress");
//          vtest::Key(w, "Escape");
//          EXPECT_EQ(app.WaitLine("result"), QStringList({"result", "2"}));
//          QImage shot = vtest::Screenshot(w, "progress-en");
//   Each test executable starts one Xvfb on a free display (-displayfd) with
//   openbox on first use and ends both when it exits, so suites can run in
//   parallel (ctest -j). Screenshots are kept under
//   <build>/test-screenshots/<executable>/<name>.png for a person to look at.
//   TDemoInstallation copies the demo edition beside a hard link of a driver
//   named "volumbra", for scenes that run the program's real start-up
//   environment (settings, language, right-to-left).

#include "tests/support/demo_installation.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QDeadlineTimer>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>

namespace vtest {

// The X display of this test executable (":N"); started on first call, empty
// when Xvfb, openbox or the X tools are missing or the server did not start.
QString GuiDisplay();
// The tools a GUI test needs (Xvfb, openbox, xdotool, xprop, import).
bool HaveGuiTools();

// The driver program of a suite, built beside the test executable.
QString GuiDriverPath(const QString &module);
// What a program shown on the test display needs in its environment: the
// display, the xcb platform without scaling, and libraries kept loaded at
// dlclose (the GL driver is unloaded before the leak check at exit, which
// would then report what the driver's globals still hold, with no library
// name for a suppression to match).
void AddDisplayEnvironment(QProcessEnvironment &env);

// How much longer than on an idle machine of four cores a wait on another
// process may take here: more for fewer cores and for a busy machine (the
// load per core), from 1 up to 10. The driver's waits and the display's
// start stretch by it, so that a deadline means "it is not coming", not
// "the machine is slow"; tests that wait themselves scale with it too.
// A stretched wait still ends at the test program's deadline
// (TestDeadline), and a test that fails with the display up reports the
// whole screen (test-screenshots/<program>/failure-<test>.png) and the
// transcripts of its running drivers; so does a test program that is still
// running just before its time-out (failure-overrun.png, OnOverrun).
double WaitScale();
int ScaledWaitMs(int ms);

// One run of a driver program on the test display.
class TGuiDriver {
public:
    explicit TGuiDriver(const QString &program);
    ~TGuiDriver();
    TGuiDriver(const TGuiDriver &) = delete;
    TGuiDriver &operator=(const TGuiDriver &) = delete;

    void SetEnv(const QString &name, const QString &value);
    // For a driver that shows web pages: the engine runs without the GPU and
    // without its sandbox (the tests may run as root; the program proper
    // leaves it by itself, and its tests keep that to it: NoSandbox false),
    // with the sanitizer settings of PrepareForWebPages. Leak checking stays
    // (the GL driver stays loaded, AddDisplayEnvironment).
    void AllowWebEngine(bool noSandbox = true);
    // For a program that hands its start over to a running instance of
    // itself (one per runtime folder, as the program proper does): Start
    // first waits up to TimeoutMs (stretched by WaitScale) for every earlier
    // process of the same program file with this run's XDG_RUNTIME_DIR to
    // end, and fails, saying which is left, when one outlives the wait.
    // TDemoInstallation::ApplyTo turns it on.
    void WaitForPreviousInstance(int timeoutMs = 60000) { previousWaitMs_ = timeoutMs; }
    // Started with the scene name and its arguments.
    bool Start(const QStringList &arguments);
    // The next line (after those already taken) whose first field is First;
    // its fields, or empty after the time-out or the driver's end. Every
    // time-out here is stretched by WaitScale.
    QStringList WaitLine(const QString &first, int timeoutMs = 30000);
    // The X window id of a window the driver reported as shown (a report not
    // yet asked for, in whichever order windows were shown).
    QString WaitWindow(const QString &name, int timeoutMs = 30000);
    // One command line to the driver.
    void Send(const QStringList &fields);
    // Sends Command and takes its Answer line again and again (PauseMs
    // apart) until Done holds for it: that answer, or empty when it did not
    // within TimeoutMs (stretched by WaitScale). For state that keys and
    // clicks change through the X server, which a question can overtake.
    QStringList AskUntil(const QStringList &command, const QString &answer,
                         const std::function<bool(const QStringList &)> &done, int timeoutMs = 60000,
                         int pauseMs = 100);
    // Asks the driver to quit (closes its input) and waits; its exit code,
    // -1 when it crashed or had to be killed.
    int Finish(int timeoutMs = 30000);
    // Everything the driver printed so far, for failure messages.
    QString Transcript() const;
    // Once the driver said it answers "sync" (tests/support/command_input.h):
    // waits until it handled what the display sent it so far; false when it
    // cannot answer (not started, ended, or not a driver that answers).
    bool SyncInput();

private:
    friend void ReportFailureScreen(const QString &test, bool overrun);
    void ReadAvailable();
    QStringList WaitLineUntil(const QString &first, const QDeadlineTimer &deadline);

    QString program_;
    QProcessEnvironment env_;
    std::unique_ptr<QProcess> process_;
    QStringList lines_;
    int taken_ = 0;
    QList<QStringList> passedWindows_;
    QByteArray pending_;
    QByteArray errors_;
    int previousWaitMs_ = 0;
    bool syncable_ = false;
    int syncToken_ = 0;
    QList<int> syncedTokens_;
};

// For a process that shows web pages (the browser window), its environment:
// the sanitizer's new-delete-type-mismatch check off. The system's web engine
// (Chromium in libQt6WebEngineCore) frees objects of its own through a base
// of another size when a page closes. ASan reports that from its operator
// delete, which no suppression reaches (they name interceptors' memory
// checks and ODR violations only), so the check goes for the whole process;
// every other test run keeps it.
void PrepareForWebPages(QProcessEnvironment &env);

// The processes other than this one that run Program (the same file under
// any of its names) with XDG_RUNTIME_DIR set to RuntimeDir (unset counts as
// empty).
QList<qint64> RunningInstances(const QString &program, const QString &runtimeDir);

// xdotool on the test display; its output, empty on failure.
ToolResult XDoTool(const QStringList &args);
// Gives the window the focus (and raises it).
bool Activate(const QString &window);
// Keys in xdotool's names ("Escape", "alt+F4") to the window, which is
// activated first.
bool Key(const QString &window, const QString &keys);
// Types Text (any characters xdotool can map) into the focused widget of
// the window, which is activated first; Hebrew letters from a Hebrew
// keyboard group, which the display keeps from then on.
bool TypeText(const QString &window, const QString &text, int delayMs = 20);
// Puts Input (or, with "-i <file>" in XClipArgs, the file) on the test
// display's clipboard as another program does, through xclip; true once the
// clipboard offers Target (xclip's first process ends before the one it
// leaves behind owns the clipboard).
bool SetClipboard(const QStringList &xclipArgs, const QByteArray &input, const QByteArray &target);
// The X window id of a visible window whose title matches the regular
// expression (a window of another program, such as one the program under
// test starts); empty after the time-out.
QString FindWindowByTitle(const QString &pattern, int timeoutMs = 30000);
// Moves the pointer to (X, Y) of the window's client area, or of the screen.
bool MouseMove(const QString &window, int x, int y);
bool MouseMoveOnScreen(int x, int y);
// A click of a button (1 left, 3 right) at (X, Y) of the window.
bool Click(const QString &window, int x, int y, int button = 1);
bool MouseDown(int button = 1);
bool MouseUp(int button = 1);
// A drag with the left button from From to To of the window: pressed,
// moved past the drag threshold, then a few moves over the target (XDND
// wants motion) and released.
void Drag(const QString &window, const QPoint &from, const QPoint &to);
// The window's client geometry (position on the screen and size).
QRect WindowGeometry(const QString &window);
// A screenshot of the window (root: the whole screen), kept under Name.
QImage Screenshot(const QString &window, const QString &name);
// Where a picture a test makes of its own (a crop, a render) is kept under
// Name beside the screenshots.
QString ScreenshotFile(const QString &name);
// Lets the X server and the programs on the display catch up: every running
// driver that answers "sync" has handled the input sent so far (a short
// fixed wait where none does).
void SyncDisplay();

} // namespace vtest

// Skips the current test when GUI tests cannot run here.
#define VTEST_REQUIRE_GUI()                                                      \
    do {                                                                         \
        if (!::vtest::HaveGuiTools())                                            \
            GTEST_SKIP() << "Xvfb, openbox, xdotool, xprop or import missing";   \
        if (::vtest::GuiDisplay().isEmpty())                                     \
            GTEST_FAIL() << "the test display did not start";                    \
    } while (0)

namespace vtest {

// A test on the test display with a demo installation of its own whose
// program is the module's driver.
class DemoOnScreenTest : public TempDirTest {
protected:
    explicit DemoOnScreenTest(QString module) : module_(std::move(module)) {}
    void SetUp() override {
        VTEST_REQUIRE_GUI();
        ASSERT_TRUE(inst_.Create(GuiDriverPath(module_))) << inst_.Error().toStdString();
    }
    void SetLanguage(const QString &language) { inst_.SetLanguage(language); }
    // The program started with a scene and its arguments in the installation's environment.
    std::unique_ptr<TGuiDriver> Start(const QStringList &args) {
        auto app = std::make_unique<TGuiDriver>(inst_.Exe());
        inst_.ApplyTo(*app);
        EXPECT_TRUE(app->Start(args)) << app->Transcript().toStdString();
        return app;
    }

    TDemoInstallation inst_{Path(QStringLiteral("demo"))};

private:
    QString module_;
};

} // namespace vtest
