#pragma once
// Shell operations: special folders, starting programs and documents,
// opening web addresses. Programs start through QProcess with an argument
// list, documents, folders and addresses through QDesktopServices; nothing
// ever goes through a shell command line.

#include <QString>
#include <QStringList>

class QObject;

// Windows special-folder codes that the program asks for.
enum : int {
    CSIDL_DESKTOP = 0x00,
    CSIDL_PERSONAL = 0x05,
    CSIDL_MYMUSIC = 0x0D,
    CSIDL_MYVIDEO = 0x0E,
    CSIDL_DESKTOPDIRECTORY = 0x10,
    CSIDL_FONTS = 0x14,
    CSIDL_APPDATA = 0x1A,
    CSIDL_LOCAL_APPDATA = 0x1C,
    CSIDL_INTERNET_CACHE = 0x20,
    CSIDL_COMMON_APPDATA = 0x23,
    CSIDL_WINDOWS = 0x24,
    CSIDL_SYSTEM = 0x25,
    CSIDL_PROGRAM_FILES = 0x26,
    CSIDL_MYPICTURES = 0x27,
    CSIDL_PROFILE = 0x28,
    CSIDL_COMMON_DOCUMENTS = 0x2E,
};

// The XDG folder standing for the special folder, without a trailing
// separator; "" for folders that have no meaning here (Windows, system,
// program files) and unknown codes. Flag bits (CSIDL_FLAG_CREATE) are ignored.
QString GetShellFolderPath(int CSIDL);

// Starts File: an executable file runs with Parameters split into arguments
// (quotes group, no shell); a document or folder opens in the user's
// associated program; http, https and mailto addresses open in the browser
// or mail program. $VAR and ${VAR} in File are expanded from the environment.
// Verb "" or "open" (and "explore" for folders) only. ShowCmd has no meaning
// for another program's windows here and is ignored.
bool RunShellExecuteEx(const QString &File, const QString &Parameters, const QString &Verb, int ShowCmd);
inline bool RunShellExecuteExW(const QString &File, const QString &Parameters, const QString &Verb, int ShowCmd) {
    return RunShellExecuteEx(File, Parameters, Verb, ShowCmd);
}
// The same with a working folder (empty: the current one).
bool RunShellExecute(QObject *Window, const QString &Verb, const QString &File, const QString &Parameters,
                     const QString &Folder, int ShowCmd);
inline bool RunShellExecuteW(QObject *Window, const QString &Verb, const QString &File,
                             const QString &Parameters, const QString &Folder, int ShowCmd) {
    return RunShellExecute(Window, Verb, File, Parameters, Folder, ShowCmd);
}
// Runs the executable File in its own folder and waits for it, processing
// events every 10 ms so the interface keeps painting. False when it cannot
// be started.
bool RunShellAndWait(const QString &File, const QString &Parameters, const QString &Verb, int ShowCmd);
// The same with the arguments as they are (no splitting); ExitCode, when
// given, receives the program's exit code, or -1 when it crashed.
// Environment: "NAME=value" entries set for the program on top of ours.
bool RunProgramAndWait(const QString &File, const QStringList &Arguments, int *ExitCode = nullptr,
                       const QStringList &Environment = {});

// Opens an existing file or folder (as a file:// address) or an http, https or
// mailto address; any other scheme is refused. UseRundll has no meaning here.
bool OpenUrlOrFile(const QString &Address, bool UseRundll);
