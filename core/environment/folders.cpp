/*
 * Works out the program's folders at start-up and registers each one as a virtual path such as
 * {data}, {wtmp} or {_projects}. Configured names must pass IsSafeFolderName, which bars absolute
 * paths and .. parts, or they fall back to built-in defaults. The owner-only working folder under
 * the temp folder is claimed by an flock on its .lock, held in g_claimFd until
 * ReleaseWorkingFolder. An unheld folder is emptied; a held one gets a new folder beside it.
 * {data} is registered before the configuration is read.
 */
#include "core/environment/folders.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/startup/environment.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "platform/files/atomic_file.h"
#include "core/util/ini_engine.h"
#include "core/util/shell.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set by the second pass of RegisterFolders and empty before it.
QString g_libraryRoot;
QString g_exeNameLower;
QString g_helpRedirectPage;

// A folder name from the configuration that stays where it is put.
bool IsSafeFolderName(const QString &name) {
    // Refuses blank names, absolute paths, a leading backslash, and a drive letter such as C: in
    // the second place.
    if (name.trimmed().isEmpty() || QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('\\')) ||
        (name.size() >= 2 && name[1] == QLatin1Char(':')))
        return false;
    // Backslashes count as separators here, so ..\x splits into .. and x and is refused.
    for (const QString &part : QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

QString Slashed(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QString WithSlash(const QString &path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

// Returns six folder names by slot from the semicolon list. Each field is trimmed and, when safe,
// used with backslashes turned into slashes; otherwise the slot's default is used. Slot 0 defaults
// to the title when it is a single safe name, and slot 2's default is empty. Fields past the sixth
// are ignored, and missing ones count as empty.
QStringList EnvironmentFolderNames(const QString &setting, const QString &title) {
    const QString first = IsSafeFolderName(title) && !title.contains(QLatin1Char('/'))
                              ? title
                              : QStringLiteral("Volumbra");
    const QStringList defaults = {first,
                                  QStringLiteral("Program Data"),
                                  QString(),
                                  QStringLiteral("Orders"),
                                  QStringLiteral("Projects"),
                                  QStringLiteral("Downloads")};
    const QStringList fields = setting.split(QLatin1Char(';'));
    QStringList out;
    for (int i = 0; i < defaults.size(); ++i) {
        const QString f = fields.value(i).trimmed();
        out << (IsSafeFolderName(f) ? Slashed(f) : defaults[i]);
    }
    return out;
}

QString GetTempFolder() {
    QString name = ReadProductSetting(QStringLiteral("tempfolder"), {}, QStringLiteral("volumbra"));
    // The name must be a single safe component, so a configured name with any separator falls back
    // to volumbra.
    if (!IsSafeFolderName(name) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        name = QStringLiteral("volumbra");
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name;
}

QString EnsurePrivateFolder(const QString &path) {
    const QByteArray p = QFile::encodeName(QDir::cleanPath(path));
    struct stat st {};
    // lstat does not follow links, so a symlink at the path is seen as a link and not as the
    // folder it points to.
    if (::lstat(p.constData(), &st) != 0) {
        CreateFolderPath(QFileInfo(QString::fromUtf8(p)).absolutePath());
        // EEXIST covers a folder made by someone else between the lstat and the mkdir; the second
        // lstat then judges that folder.
        if (::mkdir(p.constData(), 0700) == 0 || errno == EEXIST)
            ::lstat(p.constData(), &st);
    }
    // Only a real folder owned by this user is used; chmod tightens one that already existed with
    // wider rights.
    if (S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
        ::chmod(p.constData(), 0700);
        return QFile::decodeName(p);
    }
    // Someone else's folder or a link: a new private folder beside it.
    QByteArray pattern = p + "-XXXXXX";
    // mkdtemp replaces the six X's with a unique suffix and creates the folder with mode 0700. An
    // empty result means nothing was made.
    if (::mkdtemp(pattern.data()))
        return QFile::decodeName(pattern);
    return {};
}

namespace {

// The lock lasts as long as g_claimFd stays open, so closing it ends the claim.
QString g_claimedFolder;
int g_claimFd = -1;

// Holds Folder's lock for this process: true when no living process had it.
bool TakeFolderLock(const QString &folder) {
    const QByteArray lock = QFile::encodeName(folder + QStringLiteral("/.lock"));
    // O_NOFOLLOW makes a symlinked .lock fail to open. O_CLOEXEC keeps started programs from
    // inheriting the descriptor, and with it the lock.
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB makes the call fail at once while a running process holds the lock. A dead process's
    // lock went with its descriptors, so the pid text in the file plays no part.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // For whoever looks: the process that holds the folder.
    const QByteArray pid = QByteArray::number(::getpid()) + '\n';
    // Truncating first removes the earlier holder's pid. A failed write loses only the note, since
    // the lock is already held.
    if (::ftruncate(fd, 0) != 0 || ::write(fd, pid.constData(), static_cast<size_t>(pid.size())) < 0)
        qDebug() << "working folder: lock holder not written";
    g_claimFd = fd;
    g_claimedFolder = folder;
    return true;
}

// Everything but the lock goes: it belongs to a run that has ended.
void RemoveLeftovers(const QString &folder) {
    const QDir dir(folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : entries) {
        if (name == QLatin1String(".lock"))
            continue;
        const QFileInfo entry(dir.filePath(name));
        // A symlink to a folder is removed as a link, so the tree it points to is not entered.
        if (entry.isDir() && !entry.isSymLink())
            DeleteFolderTreeW(entry.filePath());
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace

QString ClaimWorkingFolder(const QString &path) {
    QString folder = EnsurePrivateFolder(path);
    // The folder this process already holds is returned as it is, without emptying, so a second
    // claim keeps its files.
    if (!folder.isEmpty() && folder == g_claimedFolder)
        return folder;
    // Any earlier claim is dropped before another folder is locked, so this process holds at most
    // one lock.
    ReleaseWorkingFolder();
    if (folder.isEmpty())
        return {};
    if (!TakeFolderLock(folder)) {
        // A running process works in it: a folder of our own beside it.
        QByteArray pattern = QFile::encodeName(QDir::cleanPath(path)) + "-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return {};
        folder = QFile::decodeName(pattern);
        if (!TakeFolderLock(folder))
            return {};
    }
    // Leftovers are removed only once the lock is held, so a folder that a living process uses is
    // not emptied.
    RemoveLeftovers(folder);
    return folder;
}

void ReleaseWorkingFolder() {
    if (g_claimFd >= 0)
        ::close(g_claimFd);
    g_claimFd = -1;
    g_claimedFolder.clear();
}

bool RegisterFolders(bool firstPass) {
    try {
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        const QString app = WithSlash(exe.absolutePath());
        const QString exeIni = exe.completeBaseName() + QStringLiteral(".ini");
        // {data} first: the folder names below come from the configuration in it.
        RegisterVirtualPath(QStringLiteral("application"), app, 0);
        RegisterVirtualPath(QStringLiteral("help"), app + QStringLiteral("help"), 0);
        RegisterVirtualPath(QStringLiteral("data"), app + QStringLiteral("data"), 0);
        const QStringList f = EnvironmentFolderNames(ReadProductSetting(QStringLiteral("enviroment")),
                                                     ReadProductSetting(QStringLiteral("title")));
        const QString common = WithSlash(GetShellFolderPath(CSIDL_COMMON_APPDATA));
        const QString personal = WithSlash(GetShellFolderPath(CSIDL_PERSONAL));
        const QString p = personal + f[0];
        const QString ps = WithSlash(p);
        RegisterVirtualPath(QStringLiteral("ini"), common + f[0] + QLatin1Char('/') + exeIni, 0);
        RegisterVirtualPath(QStringLiteral("ini_"), app + exeIni, 0);
        // The first pass ends once the settings file paths are registered; the second pass repeats
        // these steps and adds the rest.
        if (firstPass)
            return true;

        QString licence = GetLicenseId();
        // Slashes are removed from the licence id so that it cannot add folders to the .lng path.
        licence.remove(QLatin1Char('/')).remove(QLatin1Char('\\'));
        RegisterVirtualPath(QStringLiteral("customlng"),
                            app + exe.completeBaseName() + QLatin1Char('.') + licence + QStringLiteral(".lng"), 0);
        const QString wtmp = ClaimWorkingFolder(GetTempFolder());
        if (wtmp.isEmpty())
            throw EFCreateError(QStringLiteral("Unable to create directory ") + GetTempFolder());
        RegisterVirtualPath(QStringLiteral("wtmp"), wtmp, 0);
        RegisterVirtualPath(QStringLiteral("filecache"), ExpandPath(QStringLiteral("{wtmp}/filecache")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_ini"), ps + f[1] + QLatin1Char('/') + exeIni, 0);
        RegisterVirtualPath(QStringLiteral("personal"), p, vpCreate);
        RegisterVirtualPath(QStringLiteral("_application"), ps + f[1], vpCreate | vpHide);
        const std::pair<const char *, const char *> sub[] = {
            {"_cache", "/cache"},         {"_tmp", "/tmp"},
            {"_data", "/data"},           {"_libroot", "/lib"},
            {"_favorites", "/favorites"}, {"_collections", "/collections"},
            {"_templates", "/lib/templates"},
        };
        for (const auto &[name, folder] : sub)
            RegisterVirtualPath(QLatin1String(name), ps + f[1] + QLatin1String(folder), vpCreate);
        RegisterVirtualPath(QStringLiteral("_projects"), ps + f[4], vpCreate);
        RegisterVirtualPath(QStringLiteral("_orders"), ps + f[3], vpCreate);
        RegisterVirtualPath(QStringLiteral("_snapshots"), ps + QStringLiteral("snapshots"), 0);
        RegisterVirtualPath(QStringLiteral("_explorer"), p, 0);
        if (ReadProductSetting(QStringLiteral("download"), QStringLiteral("explorer")) == QLatin1String("1"))
            RegisterVirtualPath(QStringLiteral("_downloads"), ps + f[5], vpCreate);
        // The explorer's search results live beside the user's own data.
        if (ReadProductSetting(QStringLiteral("search"), QStringLiteral("explorer")) == QLatin1String("1"))
            RegisterVirtualPath(QStringLiteral("_searchresult"), ps + f[1] + QStringLiteral("/searchresult"), vpCreate);

        QString lib;
        try {
            lib = TZuMemIniFile(ExpandPath(QStringLiteral("{ini}")))
                      .ReadString(QStringLiteral("common"), QStringLiteral("lib"));
        } catch (const std::exception &) {
        }
        // A lib entry in {ini} overrides app/lib. A read that throws leaves lib empty, and the
        // default is used.
        g_libraryRoot = lib.isEmpty() ? app + QStringLiteral("lib") : Slashed(lib);
        RegisterVirtualPath(QStringLiteral("libroot"), g_libraryRoot, 0);
        RegisterVirtualPath(QStringLiteral("clipart"), g_libraryRoot + QStringLiteral("/common/cliparts"), 0);
        RegisterVirtualPath(QStringLiteral("effect"), g_libraryRoot + QStringLiteral("/common/effects"), 0);
        RegisterVirtualPath(QStringLiteral("_clipart"), p + QStringLiteral("/cliparts"), 0);
        RegisterVirtualPath(QStringLiteral("_effect"), p + QStringLiteral("/effects"), 0);
        RegisterVirtualPath(QStringLiteral("common"), g_libraryRoot + QStringLiteral("/common"), 0);

        // {_tmp} always lies inside the program's own folder (the names
        // above cannot point elsewhere), so emptying it touches nothing else.
        DeleteFolderFiles(ExpandPath(QStringLiteral("{_tmp}")));
        for (const char *name : {"mytext.dbf", "mytext.dbt"}) {
            const QString mine = ExpandPath(QStringLiteral("{_data}/")) + QLatin1String(name);
            const QString shipped = ExpandPath(QStringLiteral("{data}/")) + QLatin1String(name);
            // The shipped mytext files are copied only when the user has none, so the user's edits
            // are not overwritten.
            if (!QFileInfo::exists(mine) && QFileInfo::exists(shipped))
                CopyFileSet(shipped, mine, 0);
        }
        SetLanguageIniFile(ExpandPath(QStringLiteral("{_ini}")));
        g_exeNameLower = exe.fileName().toLower();
        g_helpRedirectPage = ExpandPath(QStringLiteral("{wtmp}/volumbra.html"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void MoveOldProjects() {
    QString folder = ReadProductSetting(QStringLiteral("movevbk"), QStringLiteral("compatibility"));
    if (folder.isEmpty())
        return;
    // 8 is the length of "{common}", which is replaced by the personal folder without its trailing
    // backslash.
    const qsizetype at = folder.indexOf(QStringLiteral("{common}"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        folder.replace(at, 8, RemoveTrailingBackslash(GetShellFolderPath(CSIDL_PERSONAL)));
    folder = Slashed(folder);
    if (!IsExistingFolder(folder))
        return;
    QStringList files;
    FindFilesByExt(folder, ProjectExtension(), true, files);
    const QString target = WithSlash(ExpandPath(QStringLiteral("{_projects}")));
    for (const QString &file : files)
        MoveIntoPlace(file, target + QFileInfo(file).fileName());
}

bool ForceProjectsFolder() { return CreateFolderPath(ExpandPath(QStringLiteral("{_projects}"))); }

QString LibraryRoot() { return g_libraryRoot; }
QString ExeNameLower() { return g_exeNameLower; }
QString HelpRedirectPage() { return g_helpRedirectPage; }
