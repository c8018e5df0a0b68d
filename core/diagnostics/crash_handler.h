#pragma once
// The crash reporter: on a fatal signal, an uncaught exception or an
// explicit general-error report it writes the report and collects the
// attachments into the debug folder, and shows a translated message
// instead of a technical one.

#include <QString>
#include <QStringList>

#include <functional>

// The files a report attaches, in this order, when they exist.
QStringList CrashAttachmentNames();

// Where the report and attachments go (set by InitDebugLog).
void SetCrashAttachmentFolder(const QString &folder);

// The open project editor's dumps (installed by the main window).
struct TCrashEditorHooks {
    std::function<void(const QString &fileName)> WriteLayerInfo;  // "layers.log"
    std::function<void(const QString &fileName)> WriteProjectDat;  // "project.dat"
};
void SetCrashEditorHooks(TCrashEditorHooks hooks);

// Produces the attachments and returns the full names of those that exist.
// Each step runs on its own; a failing one is skipped.
QStringList CollectCrashAttachments(const QString &report);
// The translated message shown in place of the reporter's dialog.
void HandleExceptionNotify(const QString &report);
// A report without an exception; true when it was written.
bool ReportGeneralError(const QString &text);

// Signals (SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS) and std::terminate.
void InstallCrashHandler();

// The user settings as attached: without any line of the proxy password (in
// any section, names compared without case) and without the customer's
// order data.
QByteArray SanitizedSettingsForReport(const QString &iniFileName);
