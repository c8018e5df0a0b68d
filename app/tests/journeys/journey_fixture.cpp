/*
 * Drives the program on its own X server as a user would. SetUp prepares a copied demo
 * installation with a new user's defaults and a prefix holding the project MIME type and desktop
 * entry. Start launches the test driver and waits for its main window, and TearDown or Exit ends
 * it. Most helpers send a command with Ask and read the reply's tab-separated fields, where
 * geometry is x, y, width and height from index 2, then click or type with xdotool at those
 * points. Start must run before any helper that uses app_ or main_.
 */
#include "app/tests/journeys/journey_fixture.h"

#include "core/formats/archive_inspection.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace vjourney {

namespace {

// The driver binary is looked for beside the test executable, and the demo installation is created
// from it.
QString DriverProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/volumbra_startup_driver"); }

} // namespace

void JourneyOnScreen::SetUp() {
    // Every external tool that the fixture or its journeys run is required here, before anything
    // is installed.
    VTEST_REQUIRE_GUI();
    for (const char *tool : {"xclip", "crudini", "compare", "python3", "xdg-open", "xdg-mime", "update-mime-database",
                             "update-desktop-database", "gio"})
        VTEST_REQUIRE_TOOL(tool);
    // A fatal failure in SetUp keeps the test body from running, so later steps can rely on a
    // created installation.
    ASSERT_TRUE(inst_.Create(DriverProgram())) << inst_.Error().toStdString();
    // A new user; the creative-mode tip and the reminder after a save have tests of their own.
    const QString defaults = inst_.Folder() + QStringLiteral("/inst/volumbra.ini");
    // Each section, key and value triple is written into the installation's defaults by its own
    // crudini call, which must exit with 0.
    for (const QStringList &set : {QStringList{QStringLiteral("messages"), QStringLiteral("creativemode"), QStringLiteral("0")},
                                   QStringList{QStringLiteral("messages"), QStringLiteral("zuoreminder"), QStringLiteral("0")},
                                   QStringList{QStringLiteral("dialogs"), QStringLiteral("creative_mode"), QStringLiteral("1")}})
        ASSERT_EQ(vtest::RunTool(QStringLiteral("crudini"), QStringList{QStringLiteral("--set"), defaults} + set).exitCode, 0);
    // The language is switched before the program first starts, so every Start of a Hebrew run
    // reads it.
    if (Hebrew())
        inst_.SetLanguage(QStringLiteral("hebrew"));
    ASSERT_TRUE(InstallDesktopFiles());
    QDir().mkpath(ShotFolder());
}

// Exit resets app_, so this finishes only a program still running, allowing it ten seconds.
void JourneyOnScreen::TearDown() {
    if (app_)
        app_->Finish(10000);
}

// The desktop entry and the MIME type as the installation puts them under
// share/, the command on the path a link to the program of the demo
// installation, and the desktop tools' caches made as packages make them.
bool JourneyOnScreen::InstallDesktopFiles() {
    const QString prefix = DesktopPrefix();
    const QString source = vtest::SourcePath(QStringLiteral("edition/desktop/"));
    for (const char *sub : {"share/applications", "share/mime/packages", "bin"})
        QDir().mkpath(prefix + QLatin1Char('/') + QLatin1String(sub));
    // QFile::copy and QFile::link do not overwrite an existing target, so this needs a fresh
    // prefix. Any one failure gives a single failure message and false.
    if (!QFile::copy(source + QStringLiteral("volumbra.desktop"), prefix + QStringLiteral("/share/applications/volumbra.desktop")) ||
        !QFile::copy(source + QStringLiteral("volumbra.xml"), prefix + QStringLiteral("/share/mime/packages/volumbra.xml")) ||
        !QFile::link(inst_.Exe(), prefix + QStringLiteral("/bin/volumbra"))) {
        ADD_FAILURE() << "the desktop files could not be copied";
        return false;
    }
    // Both caches are built even when one tool fails, so each exit status is reported, and the
    // result is true only when both are 0.
    const auto mime = vtest::RunTool(QStringLiteral("update-mime-database"), {prefix + QStringLiteral("/share/mime")});
    const auto apps = vtest::RunTool(QStringLiteral("update-desktop-database"), {prefix + QStringLiteral("/share/applications")});
    EXPECT_EQ(mime.exitCode, 0) << mime.err.toStdString();
    EXPECT_EQ(apps.exitCode, 0) << apps.err.toStdString();
    return mime.exitCode == 0 && apps.exitCode == 0;
}

QString JourneyOnScreen::ShotFolder() const {
    // The folder is named after the test executable's complete base name, under the
    // test-screenshots folder of the build tree.
    return vtest::BinaryPath(QStringLiteral("test-screenshots/")) +
           QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void JourneyOnScreen::WaitMain() {
    // Waits up to 240 seconds for the window reported as main. Its X id is kept in main_, where
    // FromMenu, AddPicture and key presses go.
    main_ = app_->WaitWindow(QStringLiteral("main"), 240000);
    ASSERT_FALSE(main_.isEmpty()) << app_->Transcript().toStdString();
}

void JourneyOnScreen::Start(const QStringList &args, bool assistant, const QStringList &environment) {
    // Any running program is finished first, so each Start gets a new driver.
    if (app_)
        app_->Finish(5000);
    app_ = std::make_unique<vtest::TGuiDriver>(inst_.Exe());
    inst_.ApplyTo(*app_);
    app_->SetEnv(QStringLiteral("VOLUMBRA_DRIVER_DIALOGS"), QStringLiteral("real"));
    if (assistant)
        app_->SetEnv(QStringLiteral("VOLUMBRA_DRIVER_ASSISTANT"), QStringLiteral("real"));
    // Each entry is split at its first '=', so "A=b=c" sets A to "b=c".
    for (const QString &entry : environment)
        app_->SetEnv(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    // A failed ASSERT returns only from Start, skipping WaitMain. The calling test goes on unless
    // it checks for a fatal failure.
    ASSERT_TRUE(app_->Start(args)) << app_->Transcript().toStdString();
    WaitMain();
}

void JourneyOnScreen::XdgOpen(const QString &file) {
    // As a desktop session opens a file: xdg-open asks gio for the type's
    // default application, whose Exec line starts the command on the path;
    // that start hands the file over to the running program.
    QProcessEnvironment env = inst_.Environment();
    const QString prefix = DesktopPrefix();
    // The prefix's bin comes first, so the desktop entry's command finds the link to the
    // installation's program. XDG_DATA_DIRS shows the prefix's entry and MIME type ahead of the
    // system's.
    env.insert(QStringLiteral("PATH"), prefix + QStringLiteral("/bin:") + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), prefix + QStringLiteral("/share:/usr/share"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    vtest::AddDisplayEnvironment(env);
    QProcess open;
    open.setProcessEnvironment(env);
    open.start(QStringLiteral("xdg-open"), {file});
    // xdg-open itself must end within the scaled minute, and the handover line must then name
    // exactly the file given.
    ASSERT_TRUE(open.waitForFinished(vtest::ScaledWaitMs(60000)));
    EXPECT_EQ(open.exitCode(), 0) << open.readAllStandardError().toStdString();
    const QStringList handed = app_->WaitLine(QStringLiteral("handover"), 120000);
    ASSERT_EQ(handed.value(1), file) << app_->Transcript().toStdString();
}

int JourneyOnScreen::Exit() {
    // Waiting for Ready first keeps an open dialog from blocking the menu.
    Ready();
    FromMenu(QStringLiteral("mnuFile"), QStringLiteral("mnuFileExit"));
    const int code = app_->Finish(60000);
    // With app_ reset, TearDown finds nothing left to end.
    app_.reset();
    return code;
}

QStringList JourneyOnScreen::Ask(const QStringList &command, const QString &answer, int timeoutMs) {
    app_->Send(command);
    return app_->WaitLine(answer, timeoutMs);
}

bool JourneyOnScreen::Ready(int timeoutMs) {
    // The failure is non-fatal and carries the transcript. The result lets a caller stop on its
    // own.
    const bool ready = !Ask({QStringLiteral("ready")}, QStringLiteral("ready"), timeoutMs).isEmpty();
    EXPECT_TRUE(ready) << "the program stayed busy\n" << Transcript().toStdString();
    return ready;
}

QStringList JourneyOnScreen::WaitModal(const QStringList &names, int timeoutMs) {
    // Asks repeatedly until a three-field modal reply names one of Names. mid(1) drops the answer
    // word, leaving {name, X id}, or empty after the time-out.
    return app_
        ->AskUntil({QStringLiteral("modal")}, QStringLiteral("modal"),
                   [&](const QStringList &m) { return m.size() == 3 && names.contains(m[1]); }, timeoutMs, 250)
        .mid(1);
}

void JourneyOnScreen::WaitPageView() {
    const QStringList r = app_->WaitLine(QStringLiteral("pageview"), 240000);
    // The reply holds the answer word and the four fields of the page view's rectangle, the ones
    // ShootPage cuts out.
    ASSERT_EQ(r.size(), 5) << app_->Transcript().toStdString();
    vtest::SyncDisplay();
}

QString JourneyOnScreen::ShootPage(const QString &name) {
    // The rectangle is asked for anew at each shot. For example, the fields 100, 80, 1200 and 900
    // give a 1200 x 900 image taken from (100, 80).
    const QStringList r = Ask({QStringLiteral("pageview")}, QStringLiteral("pageview"));
    vtest::SyncDisplay();
    const QImage screen = Shot(name + QStringLiteral("-screen"));
    const QImage page = screen.copy(r.value(1).toInt(), r.value(2).toInt(), r.value(3).toInt(), r.value(4).toInt());
    const QString file = ShotFolder() + QLatin1Char('/') + name + QLatin1Char('-') + Lang() + QStringLiteral(".png");
    page.save(file);
    return file;
}

QImage JourneyOnScreen::Shot(const QString &window, const QString &name) {
    vtest::SyncDisplay();
    // The language is appended to every name, so the English and Hebrew runs of a journey keep
    // separate files.
    return vtest::Screenshot(window, name + QLatin1Char('-') + Lang());
}

QString JourneyOnScreen::FromMenu(const QString &menu, const QString &item, const QString &window) {
    // First the menu title is clicked at its centre in the main window. Once the pop-up is
    // reported, the item is clicked at its centre in the window whose id is field 6 of its reply.
    const QStringList bar = Ask({QStringLiteral("menuitem"), menu}, QStringLiteral("menuitem"));
    if (bar.size() != 7) {
        ADD_FAILURE() << "no menu " << menu.toStdString();
        return {};
    }
    vtest::Click(main_, bar[2].toInt() + bar[4].toInt() / 2, bar[3].toInt() + bar[5].toInt() / 2);
    // A menu opened before is reported as a window only the first time.
    if (WaitModal(menu, 20000).isEmpty()) {
        ADD_FAILURE() << "the menu " << menu.toStdString() << " did not open";
        return {};
    }
    const QStringList at = Ask({QStringLiteral("menuitem"), item}, QStringLiteral("menuitem"));
    if (at.size() != 7) {
        ADD_FAILURE() << "no menu item " << item.toStdString();
        return {};
    }
    vtest::Click(at[6], at[2].toInt() + at[4].toInt() / 2, at[3].toInt() + at[5].toInt() / 2);
    // With no window named, the result is empty too, so an empty result alone does not mean a
    // failure.
    return window.isEmpty() ? QString() : app_->WaitWindow(window, 60000);
}

void JourneyOnScreen::Press(const QString &window, const QString &name, bool end) {
    const QStringList g = Ask({QStringLiteral("geometry"), name}, QStringLiteral("geometry"));
    ASSERT_EQ(g.size(), 7) << name.toStdString() << "\n" << app_->Transcript().toStdString();
    // With geometry x 10, y 20, width 100 and height 30, the click lands at (60, 35). With End
    // set, it lands at (102, 35), 8 pixels inside the far edge.
    const int x = end ? g[2].toInt() + g[4].toInt() - 8 : g[2].toInt() + g[4].toInt() / 2;
    vtest::Click(window, x, g[3].toInt() + g[5].toInt() / 2);
}

void JourneyOnScreen::Tick(const QString &window, const QString &name) {
    const QStringList g = Ask({QStringLiteral("geometry"), name}, QStringLiteral("geometry"));
    ASSERT_EQ(g.size(), 7) << name.toStdString() << "\n" << app_->Transcript().toStdString();
    // The click is 8 pixels in from the left edge, or in a Hebrew run 8 pixels in from the right
    // edge, where a right-to-left layout puts the box.
    const int x = Hebrew() ? g[2].toInt() + g[4].toInt() - 8 : g[2].toInt() + 8;
    vtest::Click(window, x, g[3].toInt() + g[5].toInt() / 2);
}

void JourneyOnScreen::AnswerMessage(const QString &step) {
    // Waits up to two minutes for a MessageForm, keeps a screenshot of that window, then sends it
    // Return.
    const QString w = WaitModal(QStringLiteral("MessageForm"), 120000);
    ASSERT_FALSE(w.isEmpty()) << step.toStdString() << "\n" << app_->Transcript().toStdString();
    Shot(w, step);
    vtest::Key(w, QStringLiteral("Return"));
}

void JourneyOnScreen::Type(const QString &window, const QString &text) { vtest::TypeText(window, text, 30); }

void JourneyOnScreen::ClipboardPicture(const QString &file) {
    // The picture is offered as image/png, read from the file.
    Clipboard({QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), file}, {}, "image/png");
}

void JourneyOnScreen::ClipboardText(const QString &text) {
    // The text is offered as UTF-8, so Hebrew letters paste unchanged.
    Clipboard({QStringLiteral("-i")}, text.toUtf8(), "UTF8_STRING");
}

void JourneyOnScreen::Clipboard(const QStringList &args, const QByteArray &input, const QByteArray &target) {
    // A clipboard that does not offer the target is a non-fatal failure, and the test goes on.
    EXPECT_TRUE(vtest::SetClipboard(args, input, target)) << "the clipboard does not offer " << target.toStdString();
}

void JourneyOnScreen::AddPicture(const QColor &colour) {
    const QStringList add = Ask({QStringLiteral("geometry"), QStringLiteral("tbObject")}, QStringLiteral("geometry"));
    ASSERT_EQ(add.size(), 7) << app_->Transcript().toStdString();
    // The box count (state field 5) is read before the click, 12 pixels in from the tool button's
    // left edge. The step then asks until the count has grown by one, before anything is pasted.
    const int boxes = State().value(5).toInt();
    vtest::Click(main_, add[2].toInt() + 12, add[3].toInt() + add[5].toInt() / 2);
    const QStringList added = app_->AskUntil({QStringLiteral("state")}, QStringLiteral("state"),
                                             [&](const QStringList &s) { return s.value(5).toInt() == boxes + 1; },
                                             30000);
    ASSERT_FALSE(added.isEmpty()) << "no picture box added\n" << app_->Transcript().toStdString();
    Ready();
    QImage photo(320, 240, QImage::Format_RGB32);
    // Each pixel has the colour's hue. Saturation runs from 60 to 249 across (60 + 319 * 190 /
    // 320) and value from 90 to 249 down (90 + 239 * 160 / 240).
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, QColor::fromHsv(colour.hue(), 60 + x * 190 / 320, 90 + y * 160 / 240).rgb());
    // The file is named by the colour without its '#', so red gives paste-ff0000.png.
    const QString file = Path(QStringLiteral("paste-%1.png").arg(colour.name().mid(1)));
    ASSERT_TRUE(photo.save(file));
    ClipboardPicture(file);
    vtest::Key(main_, QStringLiteral("ctrl+alt+v"));
    Ready();
}

QStringList JourneyOnScreen::ProjectIni(const QString &book, const QString &script, const QStringList &args) {
    // The script runs on the book with the project archive password. A non-zero exit is a
    // non-fatal failure, and standard output comes back as its non-empty lines.
    const vtest::ToolResult r = vtest::RunProjectScript(book, ProjectArchivePassword(), script, args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace vjourney
