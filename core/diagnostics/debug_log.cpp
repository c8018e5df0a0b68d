/*
 * Keeps a process-wide debug log in a debug folder and redirects Qt's message output into it.
 * InitDebugLog empties the folder, creates the log, hands the folder to the crash reporter and
 * installs the message handler once. ReleaseDebugLog restores the handler and drops the log, after
 * which DebugLog writes nothing. Every write goes through g_logLock, and the remaining helpers
 * copy files into the folder or format values for log lines.
 */
#include "core/diagnostics/debug_log.h"

#include "core/diagnostics/crash_handler.h"
#include "core/environment/placeholders.h"
#include "core/util/codepage.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "platform/files/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QObject>

#include <array>
#include <memory>

namespace {

QString g_debugFolder;
// Null before InitDebugLog and after ReleaseDebugLog; DebugLog checks it under the lock.
std::unique_ptr<TLogFile> g_log;
// Log messages arrive from worker threads too; a line is written whole.
QMutex g_logLock;
QtMessageHandler g_previousHandler = nullptr;
// Guards against installing the handler twice, which would make g_previousHandler point back at
// ForwardToDebugLog.
bool g_forwarding = false;
// A message raised while a line is written is not written again.
thread_local bool t_writing = false;

QString MessageTypeName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg: return {};
    case QtInfoMsg: return QStringLiteral("info: ");
    case QtWarningMsg: return QStringLiteral("warning: ");
    case QtCriticalMsg: return QStringLiteral("critical: ");
    case QtFatalMsg: return QStringLiteral("fatal: ");
    }
    return {};
}

void ForwardToDebugLog(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Besides avoiding a duplicate line, this check stops a message raised by WriteLine on this
    // thread from calling DebugLog again and locking the non-recursive g_logLock it already holds.
    if (!t_writing) {
        const QString category = QString::fromLatin1(context.category ? context.category : "default");
        // A warning from the default category is logged as "[default] warning: text"; debug
        // messages get no type word.
        DebugLog(QLatin1Char('[') + category + QStringLiteral("] ") + MessageTypeName(type) + message);
    }
    if (g_previousHandler) // Qt's own handler when none was installed
        g_previousHandler(type, context, message);
}

// Indexed by undo type number; UndoTypeName returns an empty name outside the 48 entries.
constexpr std::array<const char *, 48> kUndoNames = {
    "UNDOTYPE_UNKNOWN", "UNDOTYPE_COVER", "UNDOTYPE_BACKGROUND", "UNDOTYPE_LAYOUT",
    "UNDOTYPE_OBJECT_ADD", "UNDOTYPE_OBJECT_DELETE", "UNDOTYPE_OBJECT_PASTE", "UNDOTYPE_OBJECT_CUT",
    "UNDOTYPE_OBJECT_CONTENTPASTE", "UNDOTYPE_OBJECT_STRETCH", "UNDOTYPE_OBJECT_MOVE",
    "UNDOTYPE_OBJECT_ROTATE", "UNDOTYPE_OBJECT_ARRANGE", "UNDOTYPE_OBJECT_LOCK",
    "UNDOTYPE_OBJECT_ASPECTRATIO", "UNDOTYPE_OBJECT_EFFECT", "UNDOTYPE_OBJECT_EFFECTDELETE",
    "UNDOTYPE_IMAGE_ASSIGN", "UNDOTYPE_IMAGE_ADD", "UNDOTYPE_IMAGE_CLEAR", "UNDOTYPE_IMAGE_ROTATE",
    "UNDOTYPE_IMAGE_MIRROR", "UNDOTYPE_IMAGE_FIT", "UNDOTYPE_IMAGE_SWAP", "UNDOTYPE_IMAGE_AUTOCOLOR",
    "UNDOTYPE_IMAGE_BRIGHTNESS", "UNDOTYPE_IMAGE_SHARPNESS", "UNDOTYPE_IMAGE_MASKFRAME",
    "UNDOTYPE_TEXT_CLEAR", "UNDOTYPE_TEXT_ALIGN", "UNDOTYPE_TEXT_TEXT", "UNDOTYPE_BACKGROUND_CLEAR",
    "UNDOTYPE_BACKGROUND_MIRROR", "UNDOTYPE_BACKGROUND_COLOR", "UNDOTYPE_SPINE_CLEAR",
    "UNDOTYPE_SPINE_TEXT", "UNDOTYPE_SPINE_COLOR", "UNDOTYPE_SPINE_WIDTH", "UNDOTYPE_PAGES_ADD",
    "UNDOTYPE_PAGES_DELETE", "UNDOTYPE_PAGES_MOVE", "UNDOTYPE_PAGES_COUNT", "UNDOTYPE_PAGES_EMPTY",
    "UNDOTYPE_AUTOFILL", "UNDOTYPE_CALENDARIUM_STYLE", "UNDOTYPE_PAGENUMBER_STYLE",
    "UNDOTYPE_CLIPART_MIRROR", "UNDOTYPE_CLIPART_EDIT",
};

} // namespace

void TLogFile::SetLogFile(const QString &fileName) {
    logFile_ = fileName;
    // Only a name without any extension gets one: "debug" becomes "debug.log", while "trace.txt"
    // is kept.
    if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty())
        logFile_ += QStringLiteral(".log");
}

void TLogFile::WriteLine(const QString &text) {
    if (logFile_.isEmpty() || !active_)
        return;
    // Rotation is checked before each append, and the file is opened and closed per line, so no
    // handle stays open between lines.
    RotateIfTooLarge();
    QFile f(logFile_);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        f.write(text.toUtf8() + "\r\n");
        f.close();
    }
}

void TLogFile::Clear() {
    if (logFile_.isEmpty() || !active_)
        return;
    QFile f(logFile_);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.close();
}

void TLogFile::RotateIfTooLarge() {
    const QFileInfo fi(logFile_);
    if (!fi.exists() || fi.size() <= static_cast<qint64>(logFileSizeKiB_) * 1024)
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral(".yyMMdd-hhmm."));
    QString name = fi.fileName();
    // Every dot in the name is replaced by the stamp, so "debug.log" becomes "debug" +
    // ".yyMMdd-hhmm." + "log". If the rename succeeds, the next append starts a new file under the
    // original name.
    name.replace(QLatin1Char('.'), stamp);
    QFile::rename(logFile_, fi.dir().filePath(name));
}

QString DebugFolder() { return g_debugFolder; }
TLogFile *DebugLogFile() { return g_log.get(); }

void InitDebugLog() {
    {
        QMutexLocker lock(&g_logLock);
        g_debugFolder = ExpandPath(QStringLiteral("{wtmp}/debug/"));
        CreateFolderPath(g_debugFolder);
        // Each start begins with an empty folder, so attachments from an earlier run are not
        // reported again.
        EmptyFolder(g_debugFolder);
        g_log = std::make_unique<TLogFile>();
        g_log->SetLogFile(g_debugFolder + QStringLiteral("debug.log"));
    }
    // This call sits outside the lock; the crash reporter keeps its own copy of the folder.
    SetCrashAttachmentFolder(g_debugFolder);
    if (!g_forwarding) {
        g_forwarding = true;
        g_previousHandler = qInstallMessageHandler(ForwardToDebugLog);
    }
}

void ReleaseDebugLog() {
    if (g_forwarding) {
        // Puts back whatever handler InitDebugLog replaced; from here the log receives only direct
        // DebugLog calls until it is reset below.
        qInstallMessageHandler(g_previousHandler);
        g_forwarding = false;
        g_previousHandler = nullptr;
    }
    QMutexLocker lock(&g_logLock);
    g_log.reset();
}

void DebugLog(const QString &text) {
    QMutexLocker lock(&g_logLock);
    if (!g_log)
        return;
    t_writing = true;
    g_log->WriteLine(text);
    t_writing = false;
}

void DebugLogSender(const QString &text, const QObject *sender) {
    // A null sender logs "unknown"; a sender without an object name logs an empty name after " =
    // ".
    const QString name = sender ? sender->objectName() : QString();
    DebugLog(text + QStringLiteral(" = ") + (sender ? name : QStringLiteral("unknown")));
}

void ClearDebugLog() {
    {
        QMutexLocker lock(&g_logLock);
        if (g_log)
            g_log->Clear();
    }
    // The folder is emptied even when no log exists, as long as InitDebugLog has set it.
    if (!g_debugFolder.isEmpty())
        EmptyFolder(g_debugFolder);
}

void CopyToDebugFolder(const QString &fileName, const QString &name) {
    if (!g_debugFolder.isEmpty())
        CopyFileSet(fileName, g_debugFolder + name, 0);
}

void CopyToDebugFolderNumbered(const QString &fileName, const QString &prefix) {
    if (g_debugFolder.isEmpty())
        return;
    const QString base = g_debugFolder + prefix + QFileInfo(fileName).fileName() + QLatin1Char('.');
    // The first unused number is taken: copying "a.jpg" with prefix "p_" gives "p_a.jpg.0", then
    // "p_a.jpg.1".
    int n = 0;
    while (QFileInfo::exists(base + QString::number(n)))
        ++n;
    CopyFileSet(fileName, base + QString::number(n), 0);
}

QString UndoTypeName(int type) {
    return type >= 0 && type < static_cast<int>(kUndoNames.size())
               ? QString::fromLatin1(kUndoNames[static_cast<size_t>(type)])
               : QString();
}

void DebugLogUndoStep(int type, int n) {
    DebugLog(QStringLiteral("UndoRedo\t+Save(") + UndoTypeName(type) + QStringLiteral(" / ") +
             QString::number(n) + QLatin1Char(')'));
}

QString RectToStr(const QRect &r) {
    // Right and bottom are exclusive edges computed from left+width and top+height: QRect(10, 20,
    // 30, 40) gives "(10, 20, 40, 60)".
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(r.left())
        .arg(r.top())
        .arg(r.left() + r.width())
        .arg(r.top() + r.height());
}

void WriteFileListLog() {
    if (g_debugFolder.isEmpty())
        return;
    QByteArray out;
    const QString home = ExpandPath(QStringLiteral("{home}"));
    // An unexpanded placeholder still starts with '{'; in that case, or when home is not a folder,
    // an empty list is written.
    if (!home.startsWith(QLatin1Char('{')) && QFileInfo(home).isDir()) {
        QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out += it.next().toUtf8() + "\r\n";
    }
    AtomicFile f(g_debugFolder + QStringLiteral("filelist.log"));
    // Committed only when every byte was written.
    if (f.open(QIODevice::WriteOnly) && f.write(out) == out.size())
        f.commit();
}
