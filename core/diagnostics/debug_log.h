#pragma once
// The debug log ({wtmp}/debug/debug.log) with its size limit and rotation,
// and the helpers that copy files into the debug folder for crash reports.

#include <QRect>
#include <QString>

class QObject;

class TLogFile {
public:
    bool Active() const { return active_; }
    void SetActive(bool value) { active_ = value; }
    QString LogFile() const { return logFile_; }
    // A name without an extension gets ".log".
    void SetLogFile(const QString &fileName);
    int LogFileSize() const { return logFileSizeKiB_; }
    void SetLogFileSize(int kib) { logFileSizeKiB_ = kib; }

    // Appends Text and CR LF; the line is on disk when this returns.
    void WriteLine(const QString &text);
    // Truncates the log (creating it when missing).
    void Clear();
    // Renames a log larger than the limit: debug.log -> debug.yymmdd-hhnn.log
    void RotateIfTooLarge();

private:
    bool active_ = true;
    QString logFile_;
    int logFileSizeKiB_ = 2048;
};

// The debug folder with a trailing "/" (empty before InitDebugLog).
QString DebugFolder();
TLogFile *DebugLogFile();

// Creates the debug folder and log, and sends every Qt log message (our
// categories volumbra.*, plain qDebug() and Qt's own warnings) to the log as
// "[category] text", after handing it on to the handler that was there before.
void InitDebugLog();
// Stops the forwarding and closes the log (at shut-down).
void ReleaseDebugLog();
// Any thread may write.
void DebugLog(const QString &text);
void DebugLogSender(const QString &text, const QObject *sender);
void ClearDebugLog();
void CopyToDebugFolder(const QString &fileName, const QString &name);
void CopyToDebugFolderNumbered(const QString &fileName, const QString &prefix);
void DebugLogUndoStep(int type, int n);
QString UndoTypeName(int type);
QString RectToStr(const QRect &rect);
void WriteFileListLog();
