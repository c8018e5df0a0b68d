/*
 * Runs the program from the command line to the end of the event loop; everything with widgets
 * comes from the TStartupServices callbacks. ProgramMain keeps a fixed order: first environment
 * pass, single-instance hand-over, integrity test, second pass, printer and system checks, update
 * check, then splash and main window. Each failing step releases the environment and returns its
 * own exit code. Quit signals join the path of closing the main window. They do this through a
 * flag and a guarded window pointer, which the signal callback shares with ProgramMain.
 */
#include "core/startup/program_main.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "core/startup/quit_signals.h"
#include "core/util/codepage.h"
#include "core/util/printer_dc.h"
#include "core/util/single_instance.h"
#include "core/util/ini_engine.h"
#include "core/util/system_check.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

constexpr qint64 kMinMemory = 536870912;     // 512 MiB
constexpr int kMinScreenWidth = 1024;
constexpr qint64 kMinFreeSpace = 1073741824; // 1 GiB
constexpr qint64 kSplashMinMs = 3000;

// Looks a key up in the main window's section of the main language file, in the current language
// or else the default one.
QString MainText(const QString &key) {
    return GetLngTextW(MainLanguageFile(), CurrentOrDefaultLanguage(), QStringLiteral("frmMain"), key);
}

} // namespace

// Example: with ".vbk" as the extension, "Book.VBK" passes, and so does "a.tar.vbk", since
// suffix() is the part after the last dot. A name without a dot compares "." and fails.
bool IsHandOverProjectFile(const QString &argument) {
    if (argument.isEmpty())
        return false;
    const QFileInfo fi(argument);
    // isFile() follows links: the target must be a regular file.
    return fi.exists() && fi.isFile() &&
           (QLatin1Char('.') + fi.suffix()).compare(ProjectExtension(), Qt::CaseInsensitive) == 0;
}

// Example: "p/../x.vbk" given while the current folder is /work becomes "/work/x.vbk".
QString HandOverArgument(const QString &argument) {
    // The running instance has its own working folder: a relative path only
    // means something here.
    if (argument.isEmpty() || argument.contains(QLatin1String("://")))
        return argument;
    return QDir::cleanPath(QDir::current().absoluteFilePath(argument));
}

// count is 1 when there is no guard or this is the first instance, otherwise 2; with threshold 1,
// only a second instance goes on. Mode 4 returns false so this instance keeps running, and modes
// other than 0, 1, 4 and 5 only tell the caller to end. haltFlag is never read.
bool CheckPrevInstance(int threshold, int mode, bool /*haltFlag*/) {
    TSingleInstanceGuard *guard = NamedMutex();
    const int count = !guard || guard->IsFirstInstance() ? 1 : 2;
    if (count <= threshold)
        return false;
    const QStringList args = CommandLineArguments();
    switch (mode) {
    case 0:
    case 1:
        guard->HandOver(QString()); // brings the running instance to the front
        return true;
    case 5:
        // With no arguments, value(0) is empty, so this hands over an empty string as modes 0 and
        // 1 do.
        guard->HandOver(HandOverArgument(args.value(0)));
        return true;
    default:
        return mode != 4;
    }
}

bool EnsureSingleInstance() { return CheckPrevInstance(1, 5, true); }

// Runs from the commitDataRequest signal, so a failed write is logged instead of being thrown out
// of a Qt slot.
void CommitSessionData() {
    if (TZuMemIniFile *settings = UserSettings()) {
        try {
            settings->UpdateFile();
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Settings not saved for the session: ") + QString::fromLocal8Bit(e.what()));
        }
    }
}

int ProgramMain(int argc, char **argv, const TStartupServices &services) {
    std::unique_ptr<QCoreApplication> app = services.CreateApplication(argc, argv);
    if (services.InstallUserInterface)
        services.InstallUserInterface();

    // Asked to stop from outside: the same way out as closing the main window.
    bool quitRequested = false;
    // Guarded pointer: it turns null once the main form is deleted, so a late signal never reaches
    // a destroyed window.
    QPointer<QObject> mainWindow;
    InstallQuitSignals([&quitRequested, &mainWindow](int sig) {
        DebugLog(QStringLiteral("Quit on signal %1").arg(sig));
        quitRequested = true;
        // A window that ends the run itself does so once nothing is busy.
        if (mainWindow && mainWindow->metaObject()->indexOfSlot("RequestQuit()") >= 0) {
            QMetaObject::invokeMethod(mainWindow.data(), "RequestQuit", Qt::QueuedConnection);
            return;
        }
        if (mainWindow && mainWindow->metaObject()->indexOfSlot("close()") >= 0)
            QMetaObject::invokeMethod(mainWindow.data(), "close");
        // exit() does nothing while no event loop runs, which is why quitRequested also keeps
        // ProgramMain from entering exec().
        QCoreApplication::exit(0);
    });
    // The session is ending: what the run changed is written now.
    if (auto *gui = qobject_cast<QGuiApplication *>(app.get()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [](QSessionManager &) { CommitSessionData(); });
    // Restores the default signal actions on every return below. Because it is declared after app,
    // it runs before the application object, the notifier's parent, is destroyed.
    struct TEnd {
        ~TEnd() { RemoveQuitSignals(); }
    } end;

    // The first pass's result is not checked; it creates the named mutex that EnsureSingleInstance
    // reads.
    InitEnvironment(true);
    if (EnsureSingleInstance()) {
        ReleaseEnvironment();
        return ecOk;
    }
    if (!CheckInstallationIntegrity()) {
        // English text, because the language is chosen only in the second pass below.
        LngMessageDlg(QStringLiteral("Integrity error. Please reinstall the photobook software."),
                      mtError, MsgButtons({mbOK}), 0);
        ReleaseEnvironment();
        return ecIntegrity;
    }
    if (!InitEnvironment(false)) {
        LngMessageDlg(MainText(QStringLiteral("MsgIntegrityError")), mtError, MsgButtons({mbOK}), 0);
        ReleaseEnvironment();
        return ecEnvironment;
    }
    DebugLog(QStringLiteral("Start ") + QCoreApplication::applicationName());
    if (!CheckPrinterAvailable()) {
        LngMessageDlg(FormatWithTitle(MainText(QStringLiteral("MsgSpoolerError"))), mtError,
                      MsgButtons({mbOK}), 0);
        ReleaseEnvironment();
        return ecPrinter;
    }
    // The warning appears only while the user setting messages/systemconfig is on. The dialog's
    // "don't show again" box writes that setting through UserSettings().
    if (!CheckSystemConfiguration(kMinMemory, kMinScreenWidth, kMinFreeSpace) &&
        UserIniReadBool(QStringLiteral("messages"), QStringLiteral("systemconfig"))) {
        const int r = LngMessageDlgIniCheck(MainText(QStringLiteral("MsgWrongSystemConfig")), mtWarning,
                                            MsgButtons({mbOK, mbCancel}), 0, UserSettings(),
                                            QStringLiteral("messages"), QStringLiteral("systemconfig"),
                                            MainText(QStringLiteral("TxtDontShowAgain")));
        if (r != mrOk) {
            ReleaseEnvironment();
            return ecSystemDeclined;
        }
    }
    // True means an installer was started, which ends this run as a normal exit.
    if (services.CheckForUpdate && services.CheckForUpdate(0)) {
        ReleaseEnvironment();
        return ecOk;
    }

    int code = ecOk;
    QObject *splash = nullptr;
    try {
        // Started before the splash, so the minimum display time includes building the main form.
        // If that took 1200 ms, the splash stays 1800 ms longer.
        QElapsedTimer ticks;
        ticks.start();
        if (ReadAutostartValue(QStringLiteral("splash")) != QLatin1String("0") && services.ShowSplash)
            splash = services.ShowSplash();
        std::unique_ptr<QObject> mainForm = services.CreateMainForm();
        mainWindow = mainForm.get();
        if (!mainForm) {
            code = ecMainWindow;
        } else {
            if (splash && ticks.elapsed() < kSplashMinMs && !quitRequested)
                DelayProcessingMessages(static_cast<int>(kSplashMinMs - ticks.elapsed()));
            delete splash;
            splash = nullptr;
            // Shown once the splash is gone, as the application's main form.
            QMetaObject::invokeMethod(mainForm.get(), "showMaximized");
            // A request to stop that came during start-up ends the run here.
            if (!quitRequested)
                QCoreApplication::exec();
            // The main form is destroyed before ReleaseEnvironment, while settings and folders
            // still exist.
            mainForm.reset();
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Start-up failed: ") + QString::fromLocal8Bit(e.what()));
        code = ecMainWindow;
    }
    // Deletes a splash left behind by an exception; on the normal path it is already null.
    delete splash;
    ReleaseEnvironment();
    return code;
}
