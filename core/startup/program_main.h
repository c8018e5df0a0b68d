#pragma once
// The program's entry point: the fixed order of checks and set-up steps
// before the main window, the hand-over to an instance that is already
// running, and the clean-up at the end.
//
// Core knows no widgets: the application object, the dialogs, the splash,
// the main window and the update check come in through TStartupServices.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QCoreApplication;

struct TStartupServices {
    std::function<std::unique_ptr<QCoreApplication>(int &argc, char **argv)> CreateApplication;
    std::function<void()> InstallUserInterface;       // language applier, message dialogs
    std::function<bool(int mode)> CheckForUpdate;    // true: an installer was started
    std::function<QObject *()> ShowSplash;           // the splash form or null
    // The main window, or null when it could not be built (it reported why).
    std::function<std::unique_ptr<QObject>()> CreateMainForm;
};

// Exit codes: 0 normal end (also after a hand-over or an update); others
// name the start-up step that failed.
enum TStartupExitCode {
    ecOk = 0,
    ecIntegrity = 2,
    ecEnvironment = 3,
    ecPrinter = 4,
    ecSystemDeclined = 5,
    ecMainWindow = 6,
};

int ProgramMain(int argc, char **argv, const TStartupServices &services);

// Another instance runs: hands over the first argument (Mode 5) and tells
// the caller to end. Threshold and HaltFlag keep their meaning for the one
// caller (1, 5, true).
bool CheckPrevInstance(int threshold, int mode, bool haltFlag);
bool EnsureSingleInstance();

// The session manager asks to save: the user settings are written now.
void CommitSessionData();

// A path argument as a second start hands it over: absolute, resolved
// against this process's working folder.
QString HandOverArgument(const QString &argument);

// What the running instance accepts from a hand-over: an existing regular
// file with the project extension.
bool IsHandOverProjectFile(const QString &argument);
