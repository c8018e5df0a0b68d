#include "core/util/shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(lcShell, "volumbra.shell")

QString Location(QStandardPaths::StandardLocation where) {
    QString path = QStandardPaths::writableLocation(where);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString ExpandEnvironment(const QString &text) {
    static const QRegularExpression var(QStringLiteral("\\$\\{([A-Za-z_][A-Za-z0-9_]*)\\}|\\$([A-Za-z_][A-Za-z0-9_]*)"));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString out;
    qsizetype last = 0;
    for (auto it = var.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += env.value(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

bool IsAllowedWebUrl(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https") ||
                             scheme == QStringLiteral("mailto"));
}

bool Launch(const QString &fileIn, const QString &parameters, const QString &verb, const QString &folder) {
    const QString file = ExpandEnvironment(fileIn);
    const QString v = verb.toLower();
    if (file.isEmpty() || !(v.isEmpty() || v == QStringLiteral("open") || v == QStringLiteral("explore"))) {
        qCWarning(lcShell) << "cannot start" << file << "with verb" << verb;
        return false;
    }
    const QFileInfo info(file);
    if (info.isFile() && info.isExecutable() && v != QStringLiteral("explore")) {
        const bool ok = QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters),
                                                folder.isEmpty() ? QDir::currentPath() : folder);
        if (!ok)
            qCWarning(lcShell) << "could not start" << file;
        return ok;
    }
    if (info.exists()) {
        if (v == QStringLiteral("explore") && !info.isDir())
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    const QUrl url(file, QUrl::StrictMode);
    if (IsAllowedWebUrl(url))
        return QDesktopServices::openUrl(url);
    qCWarning(lcShell) << "nothing to start for" << file;
    return false;
}

} // namespace

QString GetShellFolderPath(int CSIDL) {
    switch (CSIDL & 0xFF) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return Location(QStandardPaths::DesktopLocation);
    case CSIDL_PERSONAL:
    case CSIDL_COMMON_DOCUMENTS: return Location(QStandardPaths::DocumentsLocation);
    case CSIDL_MYMUSIC: return Location(QStandardPaths::MusicLocation);
    case CSIDL_MYVIDEO: return Location(QStandardPaths::MoviesLocation);
    case CSIDL_MYPICTURES: return Location(QStandardPaths::PicturesLocation);
    case CSIDL_FONTS: return Location(QStandardPaths::FontsLocation);
    // Roaming, local and common application data all become the user's XDG
    // data folder: there is no writable machine-wide one.
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA: return Location(QStandardPaths::GenericDataLocation);
    case CSIDL_INTERNET_CACHE: return Location(QStandardPaths::GenericCacheLocation);
    case CSIDL_PROFILE: return Location(QStandardPaths::HomeLocation);
    default: return {};
    }
}

bool RunShellExecuteEx(const QString &File, const QString &Parameters, const QString &Verb, int /*ShowCmd*/) {
    return Launch(File, Parameters, Verb, {});
}

bool RunShellExecute(QObject * /*Window*/, const QString &Verb, const QString &File, const QString &Parameters,
                     const QString &Folder, int /*ShowCmd*/) {
    return Launch(File, Parameters, Verb, Folder);
}

bool RunShellAndWait(const QString &File, const QString &Parameters, const QString &Verb, int /*ShowCmd*/) {
    const QString v = Verb.toLower();
    if (!(v.isEmpty() || v == QStringLiteral("open")))
        return false;
    return RunProgramAndWait(File, QProcess::splitCommand(Parameters));
}

bool RunProgramAndWait(const QString &File, const QStringList &Arguments, int *ExitCode,
                       const QStringList &Environment) {
    if (ExitCode)
        *ExitCode = -1;
    const QFileInfo info(ExpandEnvironment(File));
    if (!info.isFile() || !info.isExecutable())
        return false;
    QProcess process;
    process.setWorkingDirectory(info.absolutePath());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!Environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &entry : Environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        process.setProcessEnvironment(env);
    }
    process.start(info.absoluteFilePath(), Arguments);
    if (!process.waitForStarted(30000)) {
        qCWarning(lcShell) << "could not start" << File << process.errorString();
        return false;
    }
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    if (ExitCode && process.exitStatus() == QProcess::NormalExit)
        *ExitCode = process.exitCode();
    return true;
}

bool OpenUrlOrFile(const QString &Address, bool /*UseRundll*/) {
    try {
        if (Address.isEmpty())
            return false;
        const QFileInfo info(Address);
        if (info.exists())
            return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
        const QUrl url = QUrl::fromUserInput(Address);
        if (url.isLocalFile()) {
            if (!QFileInfo::exists(url.toLocalFile()))
                return false;
            return QDesktopServices::openUrl(url);
        }
        if (!IsAllowedWebUrl(url)) {
            qCWarning(lcShell) << "refused to open" << Address;
            return false;
        }
        return QDesktopServices::openUrl(url);
    } catch (...) {
        return false;
    }
}
