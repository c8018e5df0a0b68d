/*
 * File and folder helpers for a POSIX system that keep Windows-style names and attributes: path
 * texts, wildcard and extension matching, existence, size and free-space queries, atomic writing,
 * and folder deletion and search. Existence and size queries go through FirstMatch, which resolves
 * a wildcard in the last path component to the first entry in case-insensitive name order.
 * Deletion and search walk folders through open descriptors: ListNames reads the names of a
 * descriptor the caller owns, fstatat inspects each entry without following links, and subfolders
 * are opened with O_NOFOLLOW, so a link is handled as an entry and never entered. Version info is
 * only produced for the running executable.
 */
#include "core/util/file_utils.h"

#include "core/util/errors.h"
#include "platform/files/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStorageInfo>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Native file-system bytes of the path, in Qt's file-name encoding.
QByteArray Enc(const QString &path) { return QFile::encodeName(path); }

}  // namespace

// canonicalFilePath resolves links but is empty for a path that does not exist, which then falls
// back to the cleaned absolute path; the file-system root and the home folder count as protected.
bool IsProtectedFolder(const QString &path) {
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(path).absolutePath());
    if (canonical == QStringLiteral("/"))
        return true;
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    return !home.isEmpty() && canonical == home;
}

namespace {

// The Windows-style attributes handed to the delete callback: read-only when the owner lacks write
// permission, hidden for names starting with a dot.
quint32 AttributesOf(const struct stat &st, const char *name) {
    quint32 a = 0;
    if (S_ISDIR(st.st_mode))
        a |= faDirectory;
    else
        a |= faArchive;
    if (!(st.st_mode & S_IWUSR))
        a |= faReadOnly;
    if (name[0] == '.')
        a |= faHidden;
    return a;
}

struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};

// Entry names of an open folder, without "." and "..". The descriptor stays
// with the caller.
bool ListNames(int dirfd, std::vector<QByteArray> &names) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so it works on a
    // duplicate and the caller's descriptor stays open.
    const int dup = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0)
        return false;
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(dup));
    if (!dir) {
        // When fdopendir fails, nothing owns the duplicate yet, so it is closed here.
        close(dup);
        return false;
    }
    while (const dirent *e = readdir(dir.get())) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        names.emplace_back(e->d_name);
    }
    return true;
}

// O_NOFOLLOW makes the open fail on a symbolic link, so a link to a folder is never entered.
int OpenFolderNoFollow(int dirfd, const char *name) {
    return openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool DeleteFilesIn(int dirfd) {
    std::vector<QByteArray> names;
    if (!ListNames(dirfd, names))
        return false;
    bool ok = true;
    for (const QByteArray &name : names) {
        // Names starting with a dot are skipped, files and folders alike, at every depth.
        if (name.startsWith('.'))
            continue;
        struct stat st;
        if (fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = OpenFolderNoFollow(dirfd, name.constData());
            // Subfolders are emptied of their files but are themselves kept; one failure marks the
            // result but does not stop the remaining entries.
            ok = sub >= 0 && DeleteFilesIn(sub) && ok;
            if (sub >= 0)
                close(sub);
        } else if (unlinkat(dirfd, name.constData(), 0) != 0) {
            ok = false;
        }
    }
    return ok;
}

bool DeleteTreeContents(int dirfd, const QString &path, bool abort, const TDeleteFileCallback &callback) {
    std::vector<QByteArray> names;
    if (!ListNames(dirfd, names))
        return false;
    bool ok = true;
    for (const QByteArray &name : names) {
        const QString full = path + u'/' + QFile::decodeName(name);
        struct stat st;
        // An entry that cannot be inspected counts as a failure.
        bool done = fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (done && S_ISDIR(st.st_mode)) {
            // Windows ignores a folder's read-only flag here; our nearest is
            // giving the owner full access before emptying it.
            if ((st.st_mode & S_IRWXU) != S_IRWXU)
                fchmodat(dirfd, name.constData(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
            const int sub = OpenFolderNoFollow(dirfd, name.constData());
            done = sub >= 0 && DeleteTreeContents(sub, full, abort, callback);
            if (sub >= 0)
                close(sub);
            // A folder is removed only after its contents; removal fails while anything remains,
            // for example a file the callback refused.
            done = done && unlinkat(dirfd, name.constData(), AT_REMOVEDIR) == 0;
        } else if (done) {
            // A callback that answers false keeps the file, and that counts as a failure; without
            // a callback every file is deleted.
            done = (!callback || callback(full, AttributesOf(st, name.constData()))) &&
                   unlinkat(dirfd, name.constData(), 0) == 0;
        }
        if (!done) {
            ok = false;
            // Abort stops only this folder's loop, but its false result makes the parent's entry
            // fail too, so every level stops in turn.
            if (abort)
                break;
        }
    }
    return ok;
}

QString WithoutTrailingSeparators(QString path) {
    // A lone "/" is kept, so the root stays the root; "a//" becomes "a".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool HasWildcard(const QString &s) { return s.contains(u'*') || s.contains(u'?'); }

// The entries of a folder, sorted by name as a Windows listing would be.
QFileInfoList FolderEntries(const QString &folder) {
    // Hidden and System include names that start with a dot.
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name | QDir::IgnoreCase);
}

} // namespace

QString AddTrailingBackslash(const QString &Path) {
    // An empty path becomes "/".
    return Path.endsWith(u'/') ? Path : Path + u'/';
}

QString RemoveTrailingBackslash(const QString &Path) {
    // Only one trailing "/" is removed.
    return Path.endsWith(u'/') ? Path.left(Path.size() - 1) : Path;
}

QString ChangeFileExt(const QString &FileName, const QString &Ext) {
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const qsizetype dot = FileName.lastIndexOf(u'.');
    // The dot must come after the last "/": "a.b/c" with ".txt" gives "a.b/c.txt", and "x.tar.gz"
    // gives "x.tar.txt".
    return (dot > slash ? FileName.left(dot) : FileName) + Ext;
}

QString CompactPathToWidth(const QFontMetrics &Metrics, const QString &Path, int Width, int Mode) {
    if (Path.isEmpty() || Width <= 0)
        return {};
    if (Metrics.horizontalAdvance(Path) <= Width)
        return Path;
    const QString dots = QStringLiteral("...");
    // Mode 1 simply cuts the end of the path.
    if (Mode == 1)
        return Metrics.elidedText(Path, Qt::ElideRight, Width);
    // Keep the file name; drop characters of the folder part just before it.
    const qsizetype slash = Path.lastIndexOf(u'/');
    const QString name = slash < 0 ? Path : Path.mid(slash);
    QString head = slash < 0 ? QString() : Path.left(slash);
    // One character of the folder part goes each round: "/home/user/docs/file.txt" can become
    // "/home/user/d.../file.txt"; name keeps its leading "/".
    while (!head.isEmpty()) {
        head.chop(1);
        const QString candidate = head + dots + name;
        if (Metrics.horizontalAdvance(candidate) <= Width)
            return candidate;
    }
    // When even an empty folder part is too wide, "..." and the file name are cut at the end.
    return Metrics.elidedText(dots + name, Qt::ElideRight, Width);
}

QString CompactPathToWidthCanvas(QPainter *Canvas, const QString &Path, int Width, int Mode) {
    if (!Canvas)
        return {};
    return CompactPathToWidth(Canvas->fontMetrics(), Path, Width, Mode);
}

namespace {

// "*" any run, "?" one character, without regard to case.
bool WildMatch(QStringView name, QStringView mask) {
    // Greedy match with backtracking: the last "*" and the name position it started from are
    // remembered, and after a mismatch that star takes one more character. Example: "a*c" against
    // "abxc" retries at "b", then "x", and matches at "c".
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || QChar::toCaseFolded(mask[m].unicode()) ==
                                                        QChar::toCaseFolded(name[n].unicode()))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest.
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

} // namespace

QString PartialDownloadName(const QString &Target) { return Target + QStringLiteral(".part"); }

QString PartialDownloadSizeName(const QString &Target) { return Target + QStringLiteral(".part.size"); }

// ".part.size" does not end in ".part", so both endings are checked.
bool IsPartialDownload(const QString &FileName) {
    return FileName.endsWith(QLatin1String(".part"), Qt::CaseInsensitive) ||
           FileName.endsWith(QLatin1String(".part.size"), Qt::CaseInsensitive);
}

bool MatchesWildcard(const QString &Name, const QString &Mask) {
    // "*" and "*.*" accept any name, including one without a dot.
    if (Mask == QStringLiteral("*") || Mask == QStringLiteral("*.*"))
        return true;
    if (WildMatch(Name, Mask))
        return true;
    // "abc.*" stands for abc with any extension or none.
    return Mask.endsWith(QStringLiteral(".*")) && WildMatch(Name, QStringView(Mask).chopped(2));
}

bool MatchesExtensionList(const QString &FileName, const QString &Extensions) {
    // Otherwise a name without an extension, or ending in a dot, never matches.
    if (Extensions == QStringLiteral("*"))
        return true;
    // Only the last path component is used, so a dot in a folder name is not taken as the
    // extension.
    const QString name = FileName.mid(FileName.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || dot == name.size() - 1)
        return false;
    const QStringView ext = QStringView(name).mid(dot + 1);
    // Every check of a picture asks this: no list is built for it.
    const auto separator = [](QChar c) {
        return c == u'.' || c == u';' || c == u',' || c == u'*' || c == u'|' || c.isSpace();
    };
    // Each run of non-separators is one extension: "*.jpg;*.png" yields "jpg" and "png", since "*"
    // and "." are separators.
    const QStringView list(Extensions);
    qsizetype at = 0;
    while (at < list.size()) {
        while (at < list.size() && separator(list[at]))
            ++at;
        qsizetype end = at;
        while (end < list.size() && !separator(list[end]))
            ++end;
        if (end > at && ext.compare(list.mid(at, end - at), Qt::CaseInsensitive) == 0)
            return true;
        at = end;
    }
    return false;
}

// Names are appended to List without clearing it; the result tells whether any were added. A link
// to a folder passes as a file.
bool ListMatchingNames(const QString &Pattern, quint32 Attributes, QStringList &List) {
    const QFileInfo pattern(Pattern);
    const QString mask = pattern.fileName();
    bool any = false;
    for (const QFileInfo &e : FolderEntries(pattern.path())) {
        if (!MatchesWildcard(e.fileName(), mask))
            continue;
        const bool folder = e.isDir() && !e.isSymLink();
        if (folder && !(Attributes & faDirectory))
            continue;
        if (e.fileName().startsWith(u'.') && !(Attributes & faHidden))
            continue;
        List.append(e.fileName());
        any = true;
    }
    return any;
}

bool IsExistingFolder(const QString &Path) { return !Path.isEmpty() && QFileInfo(Path).isDir(); }

// The exact path wins; otherwise the first case-insensitive match in name order; with no match the
// exact path is returned anyway.
QString FindFileNoCase(const QString &Folder, const QString &Name) {
    const QDir dir(Folder);
    const QString exact = dir.filePath(Name);
    if (QFileInfo::exists(exact))
        return exact;
    for (const QFileInfo &e : FolderEntries(Folder))
        if (e.fileName().compare(Name, Qt::CaseInsensitive) == 0)
            return e.filePath();
    return exact;
}

namespace {

// The first entry matching Path (wildcards in the last component).
bool FirstMatch(const QString &Path, QFileInfo &found) {
    if (Path.isEmpty())
        return false;
    // Trailing separators are removed so that "dir/" names the folder itself.
    const QString path = WithoutTrailingSeparators(Path);
    const QFileInfo info(path);
    // Without a wildcard the path just has to exist; with one, the first entry in sorted order
    // that matches is taken.
    if (!HasWildcard(info.fileName())) {
        if (!info.exists())
            return false;
        found = info;
        return true;
    }
    for (const QFileInfo &e : FolderEntries(info.path())) {
        if (MatchesWildcard(e.fileName(), info.fileName())) {
            found = e;
            return true;
        }
    }
    return false;
}

} // namespace

qint32 SizeOfMatchingFile(const QString &Path) {
    QFileInfo info;
    if (!FirstMatch(Path, info))
        return -1;
    const qint64 size = info.isDir() ? 0 : info.size();
    // A folder counts as size 0. The size keeps only its low 32 bits: 5 GiB (0x140000000) reads as
    // 1073741824.
    return static_cast<qint32>(static_cast<quint32>(size));
}

bool FileOrFolderExists(const QString &Path) {
    // Not through the size: a file of 4 GiB - 1 bytes would read as -1.
    QFileInfo info;
    return FirstMatch(Path, info);
}

bool DriveHasDisk(QChar Letter) {
    // Only drive letter c, in either case, is answered; it counts as present when the root file
    // system can be queried.
    const char16_t c = Letter.toLower().unicode();
    if (c != u'c')
        return false;
    struct statvfs st;
    return statvfs("/", &st) == 0;
}

qint32 FileSizeByName(const QString &FileName) {
    if (FileName.isEmpty())
        return -1;
    // A relative name is resolved against the current folder.
    return SizeOfMatchingFile(QFileInfo(FileName).absoluteFilePath());
}

QDateTime FileModifiedTime(const QString &FileName) {
    const QFileInfo info(FileName);
    // An empty or missing name gives an invalid QDateTime.
    if (FileName.isEmpty() || !info.exists())
        return {};
    return info.lastModified();
}

qint64 DiskFreeOfPath(const QString &Path) {
    QString path = Path.isEmpty() ? QDir::currentPath() : QFileInfo(Path).absoluteFilePath();
    // The nearest folder that exists decides the file system.
    while (!QFileInfo::exists(path) && path != QStringLiteral("/"))
        path = QFileInfo(path).path();
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

bool WriteFileAtomically(const QString &FileName, const QByteArray &Bytes) {
    AtomicFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write cancels the file instead of committing it; otherwise the result is whatever
    // commit reports.
    if (file.write(Bytes) != Bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool CreateFolderPath(const QString &Path) {
    if (Path.isEmpty())
        throw EZuError(QStringLiteral("Unable to create directory"));
    const QString path = WithoutTrailingSeparators(Path);
    // mkpath creates every missing parent as well.
    if (path == QStringLiteral("/") || IsExistingFolder(path))
        return true;
    return QDir().mkpath(path);
}

bool DeleteFolderFiles(const QString &Folder) {
    if (Folder.isEmpty() || IsProtectedFolder(Folder))
        return false;
    // O_NOFOLLOW makes a Folder that is itself a link fail to open, so false is returned.
    const int fd = open(Enc(WithoutTrailingSeparators(Folder)).constData(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = DeleteFilesIn(fd);
    close(fd);
    return ok;
}

bool DeleteFolderTreeEx(const QString &Folder, bool AbortOnFailure, const TDeleteFileCallback &Callback) {
    if (Folder.isEmpty() || IsProtectedFolder(Folder))
        return false;
    const QString path = WithoutTrailingSeparators(Folder);
    const QByteArray native = Enc(path);
    struct stat st;
    if (lstat(native.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return unlink(native.constData()) == 0; // the link goes, its target stays
    if (!S_ISDIR(st.st_mode))
        return false;
    const int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = DeleteTreeContents(fd, path, AbortOnFailure, Callback);
    close(fd);
    // The folder itself is removed only when all of its contents went.
    return ok && rmdir(native.constData()) == 0;
}

// No abort on failure and no callback: everything that can be deleted is deleted.
bool DeleteFolderTree(const QString &Folder) { return DeleteFolderTreeEx(Folder, false, nullptr); }

bool DeleteFolderContents(const QString &Folder) {
    if (Folder.isEmpty() || IsProtectedFolder(Folder))
        return false;
    const QString path = WithoutTrailingSeparators(Folder);
    const int fd = open(Enc(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Unlike DeleteFolderFiles, this also removes dot names and subfolders, but the folder itself
    // stays.
    const bool ok = DeleteTreeContents(fd, path, false, nullptr);
    close(fd);
    return ok;
}

namespace {

// FindFilesByExt in the open folder Dirfd (named Folder, with a trailing
// "/"): each entry stated once, in name order without case.
void FindFilesIn(int dirfd, const QString &folder, const QString &extensions, bool recursive, QStringList &list,
                 QList<TFileFacts> *facts) {
    std::vector<QByteArray> names;
    if (!ListNames(dirfd, names))
        return;
    // Dot names are dropped before sorting.
    std::erase_if(names, [](const QByteArray &n) { return n.startsWith('.'); });
    // Each pair holds the decoded name for sorting and building paths, and a pointer to the native
    // bytes for system calls; names is not changed after this, so the pointers stay valid.
    std::vector<std::pair<QString, const QByteArray *>> order;
    order.reserve(names.size());
    for (const QByteArray &n : names)
        order.emplace_back(QFile::decodeName(n), &n);
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto &[name, native] : order) {
        struct stat st;
        if (fstatat(dirfd, native->constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (!recursive)
                continue;
            const int sub = OpenFolderNoFollow(dirfd, native->constData());
            if (sub >= 0) {
                // The subfolder's path is built from the decoded name and ends in "/".
                FindFilesIn(sub, folder + name + u'/', extensions, true, list, facts);
                close(sub);
            }
            continue;
        }
        // A linked file counts as the file it names; a linked folder is left.
        if (S_ISLNK(st.st_mode) && fstatat(dirfd, native->constData(), &st, 0) != 0)
            continue;
        if (!S_ISREG(st.st_mode) || !MatchesExtensionList(name, extensions))
            continue;
        list.append(folder + name);
        if (facts)
            facts->push_back({qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000,
                              (st.st_mode & S_IWUSR) != 0});
    }
}

} // namespace

void FindFilesByExt(const QString &Folder, const QString &Extensions, bool Recursive, QStringList &List,
                    QList<TFileFacts> *Facts) {
    if (Extensions.isEmpty() || !IsExistingFolder(Folder))
        return;
    // The starting folder is opened without O_NOFOLLOW, so a linked start folder is followed,
    // unlike the subfolders below it.
    const int fd = open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    FindFilesIn(fd, AddTrailingBackslash(Folder), Extensions, Recursive, List, Facts);
    close(fd);
}

void ClearFileAttributes(const QString &Folder, bool Recursive, quint32 Mask) {
    // Only the read-only bit is acted on; other mask bits are ignored.
    if (!(Mask & faReadOnly))
        return;
    QStringList files;
    // The list "*" accepts every regular file, but dot names are still left out.
    FindFilesByExt(Folder, QStringLiteral("*"), Recursive, files);
    for (const QString &f : files)
        ClearReadOnly(f);
}

bool ClearReadOnly(const QString &Path) {
    const QByteArray native = Enc(Path);
    struct stat st;
    if (stat(native.constData(), &st) != 0)
        return false;
    // An already writable file succeeds without chmod; stat and chmod both follow links, so a
    // link's target is changed.
    return (st.st_mode & S_IWUSR) || chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

QString ModuleFileName(const void *Address) {
    // With an address: the loaded module that contains it; with null: the running executable,
    // through /proc/self/exe.
    if (Address) {
        Dl_info info{};
        if (dladdr(Address, &info) != 0 && info.dli_fname && info.dli_fname[0])
            return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
        return {};
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

bool ReadFixedVersionInfo(const QString &FileName, TVSFixedFileInfo &Info) {
    struct stat a, b;
    if (FileName.isEmpty() || stat(Enc(FileName).constData(), &a) != 0 || stat("/proc/self/exe", &b) != 0)
        return false;
    // Only the running executable (same device and inode) gets version info; any other file gives
    // false.
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino)
        return false;
    TVSFixedFileInfo v;
    v.dwSignature = 0xFEEF04BD;
    v.dwStrucVersion = 0x00010000;
    // Major and minor share the high word, patch fills the top half of the low word: 2.5.3 gives
    // 0x00020005 and 0x00030000.
    v.dwFileVersionMS = (VOLUMBRA_VERSION_MAJOR << 16) | VOLUMBRA_VERSION_MINOR;
    v.dwFileVersionLS = VOLUMBRA_VERSION_PATCH << 16;
    v.dwProductVersionMS = v.dwFileVersionMS;
    v.dwProductVersionLS = v.dwFileVersionLS;
    v.dwFileFlagsMask = 0x3F;
    v.dwFileOS = 0x00040004; // VOS_NT_WINDOWS32, the nearest the block can say
    v.dwFileType = 1;        // VFT_APP
    Info = v;
    return true;
}
