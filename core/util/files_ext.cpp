/*
 * Carries out the file-set, folder-copy and temporary-name operations declared beside it, going
 * straight to POSIX calls where Qt has no equivalent (no-replace renames, exclusive creation, lock
 * probes). Every copy goes through an AtomicFile from CopyToAtomicFile: the bytes are written
 * beside the target, committed into place, and then the source's times (and usually its mode) are
 * put back on the target. TCopyBatch gathers many such copies and commits them together.
 * CopyFolderTree, CopyFolderTreeLater and MirrorFolder list the source tree with
 * FindFilesByExt("*") and feed a batch. CopyFolderTreeLater hands the deferred files to TLateCopy,
 * whose worker threads copy them in batches of their own.
 */
#include "core/util/files_ext.h"

#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/numbers.h"
#include "core/util/system_check.h"
#include "platform/files/atomic_file.h"
#include "platform/files/pending_files.h"
#include "platform/files/start_beside.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <memory>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Converts a path to the local 8-bit form that the POSIX calls below take.
QByteArray Enc(const QString &path) { return QFile::encodeName(path); }

// Files of the folder whose names match the mask, in name order.
QStringList MatchingFiles(const QString &pattern) {
    // The pattern's folder part gives the folder to list, and its last component is the mask;
    // hidden and system entries are listed too, so the mask alone decides what matches.
    const QFileInfo info(pattern);
    QStringList out;
    const QFileInfoList entries = QDir(info.path()).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &e : entries)
        if (MatchesWildcard(e.fileName(), info.fileName()))
            out.append(e.filePath());
    return out;
}

void DeleteMatches(const QString &pattern) {
    for (const QString &f : MatchingFiles(pattern))
        QFile::remove(f);
}

// The source's times, and its mode with Mode, on a copy in place.
void TakeModeAndTimes(const QString &target, const struct stat &st, bool mode = true) {
    const QByteArray native = Enc(target);
    if (mode)
        chmod(native.constData(), st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, native.constData(), times, 0);
}

// A copy through a temporary file beside the target, so a failed copy never
// leaves a half-written target; it keeps the source's modification time,
// and its mode too unless it is to be a new file of ours (OwnMode: the mode
// a file the program writes gets).
bool CopyOneFile(const QString &source, const QString &target, bool ownMode = false) {
    // stated tells whether CopyToAtomicFile filled st; without it nothing is carried over, and the
    // copy keeps the mode and times AtomicFile gave it.
    struct stat st {};
    bool stated = false;
    const std::unique_ptr<AtomicFile> out = CopyToAtomicFile(source, target, &st, &stated);
    if (!out || !out->commit())
        return false;
    if (stated)
        TakeModeAndTimes(out->TargetName(), st, !ownMode);
    return true;
}

// Copies brought into place together: one flush of the disk for all of
// them instead of two per file.
class TCopyBatch {
public:
    // Creates the target's parent folders and writes the bytes to the temporary file at once;
    // nothing reaches the target name until Commit. A false result leaves the earlier items
    // pending.
    bool Add(const QString &source, const QString &target) {
        QDir().mkpath(QFileInfo(target).absolutePath());
        Item item;
        item.out = CopyToAtomicFile(source, target, &item.st, &item.stated);
        if (!item.out)
            return false;
        items_.push_back(std::move(item));
        return true;
    }
    // All files are committed in one CommitAtomicFiles call, and modes and times are applied to
    // each target only after that succeeds. On failure the items are kept, and the batch is not
    // cleared.
    bool Commit() {
        std::vector<AtomicFile *> files;
        for (const Item &item : items_)
            files.push_back(item.out.get());
        if (!CommitAtomicFiles(files, nullptr, nullptr))
            return false;
        for (const Item &item : items_)
            if (item.stated)
                TakeModeAndTimes(item.out->TargetName(), item.st);
        items_.clear();
        return true;
    }

private:
    struct Item {
        std::unique_ptr<AtomicFile> out;
        struct stat st {};
        bool stated = false;
    };
    std::vector<Item> items_;
};

// A dest ending in "/" names a folder, so the source's file name is appended: "a/b.txt" to "out/"
// gives "out/b.txt".
bool CopySingle(const QString &source, const QString &dest, quint8 flags) {
    QString target = dest;
    if (dest.endsWith(u'/'))
        target += QFileInfo(source).fileName();
    QDir().mkpath(QFileInfo(target).absolutePath());
    bool ok;
    if ((flags & cfsNoOverwrite) && QFileInfo::exists(target))
        ok = true; // kept as it is, by request
    else
        ok = CopyOneFile(source, target, flags & cfsClearAttributes);
    if (ok && (flags & cfsClearAttributes))
        ClearReadOnly(target);
    return ok;
}

QString RelativeTo(const QString &folder, const QString &file) { return QDir(folder).relativeFilePath(file); }

// Eight picks from 36 characters, taken from the system generator.
QString RandomPart() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 8; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]);
    return s;
}

QString CandidateTempName(const QString &prefix) {
    // The tick count alone can repeat between calls in the same millisecond; the random part makes
    // clashes rare, and callers still retry on EEXIST.
    return AddTrailingBackslash(QDir::tempPath()) + prefix + QString::number(TickCount()) + u'-' + RandomPart();
}

} // namespace

bool DeleteFileWide(const QString &FileName) {
    // An empty name is refused before any system call.
    if (FileName.isEmpty())
        return false;
    const QFileInfo info(FileName);
    // A real folder is refused, but a link to a folder passes, and unlink then removes the link
    // itself, never its target.
    if (info.isDir() && !info.isSymLink())
        return false;
    return unlink(Enc(FileName).constData()) == 0;
}

void DeleteFilesByExt(const QString &FileName, const QStringList &Extensions) {
    if (Extensions.isEmpty()) {
        DeleteFileWide(FileName);
        return;
    }
    // A "*" in FileName turns each per-extension delete into a pattern match instead of a single
    // unlink.
    const bool wild = FileName.contains(u'*');
    if (Extensions.size() == 1 && (Extensions[0] == QStringLiteral(".*") || wild)) {
        DeleteMatches(FileName + Extensions[0]);
        return;
    }
    for (const QString &ext : Extensions) {
        // Each extension replaces FileName's own, so "a/pic.tmp" with {".jpg", ".png"} deletes
        // "a/pic.jpg" and "a/pic.png".
        const QString name = ChangeFileExt(FileName, ext);
        if (wild)
            DeleteMatches(name);
        else
            DeleteFileWide(name);
    }
}

bool EmptyFolder(const QString &Folder) {
    if (Folder.isEmpty())
        return false;
    return DeleteFolderFiles(Folder);
}

bool DeleteFolderTreeW(const QString &Folder) {
    if (Folder.isEmpty())
        return false;
    const QFileInfo info(Folder);
    // A dangling link does not "exist" to QFileInfo but is still something to delete, so it is let
    // through.
    if (!info.exists() && !info.isSymLink())
        return false;
    if (info.isDir() && !info.isSymLink())
        ClearReadOnly(Folder);
    DeleteFolderTree(Folder);
    struct stat st;
    // Success means nothing at all is left at the path, not even a link. The trailing separator is
    // removed because lstat on "link/" would follow the link.
    return lstat(Enc(RemoveTrailingBackslash(Folder)).constData(), &st) != 0;
}

bool CopyFileSet(const QString &Source, const QString &Dest, quint8 Flags, const QString &ExcludeExts) {
    // Only a name ending in ".*" is a file set; anything else is one plain copy.
    if (!Source.endsWith(QStringLiteral(".*")))
        return CopySingle(Source, Dest, Flags);
    for (const QString &file : MatchingFiles(Source)) {
        const QString name = QFileInfo(file).fileName();
        if ((Flags & cfsExcludeExts) && MatchesExtensionList(name, ExcludeExts))
            continue;
        // With cfsNewBaseName Dest is a base name: Dest "/x/new" and file "abc.tar.gz" give
        // "/x/new.tar.gz".
        const QString target = (Flags & cfsNewBaseName) ? Dest + ExtractFullExt(name) : Dest + name;
        if (!CopySingle(file, target, Flags))
            return false;
    }
    return true;
}

bool RenameFileSet(const QString &Pattern, const QString &NewBase) {
    const QString folder = AddTrailingBackslash(QFileInfo(Pattern).path());
    bool ok = true;
    for (const QString &file : MatchingFiles(Pattern)) {
        // Each match keeps its full extension: pattern "d/old.*" with NewBase "new" turns
        // "d/old.tar.gz" into "d/new.tar.gz".
        const QString target = folder + NewBase + ExtractFullExt(QFileInfo(file).fileName());
        if (target == file)
            continue;
        // An existing target is refused, where plain rename() would replace it.
        const QByteArray from = Enc(file), to = Enc(target);
        int r = renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (r != 0 && errno == EINVAL) // file system without RENAME_NOREPLACE
            r = QFileInfo::exists(target) ? -1 : rename(from.constData(), to.constData());
        if (r != 0)
            ok = false;
    }
    return ok;
}

bool CopyFolderTree(const QString &Source, const QString &Dest, const TProgressCallback &OnProgress) {
    // Dest is created first, so an empty source still leaves Dest as a folder.
    if (!ForceFolder(Dest))
        return false;
    QStringList files;
    FindFilesByExt(Source, QStringLiteral("*"), true, files);
    const QString dest = AddTrailingBackslash(Dest);
    TCopyBatch batch;
    // Nothing is in place until the final Commit; a failed Add returns early and leaves Dest's
    // earlier contents unchanged.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!batch.Add(files[i], dest + RelativeTo(Source, files[i])))
            return false;
        if (OnProgress)
            OnProgress(RoundHalfEvenInt(static_cast<double>(i + 1) / static_cast<double>(files.size()) * 100));
    }
    return batch.Commit();
}

namespace {

// The files CopyFolderTreeLater leaves for later, being copied.
class TLateCopy : public FilesToCome {
public:
    TLateCopy(const QString &Source, const QString &Dest, const QStringList &Relatives)
        : FilesToCome(Dest, Relatives), source_(AddTrailingBackslash(Source)), dest_(AddTrailingBackslash(Dest)) {
        // One to three worker threads: 1 core gives clamp(1,2,4)-1 = 1, and 8 cores give 4-1 = 3.
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;
        // The stop action only sets stop_, which Copy checks between files and before committing.
        Start(int(threads), [this](int, const QStringList &Batch) { Copy(Batch); }, [this] { stop_ = true; });
    }
    // Ending the FilesToCome with a message is what any pending wait is given when the copy is
    // torn down.
    ~TLateCopy() override { End(QStringLiteral("The copy into %1 was stopped.").arg(dest_)); }

private:
    // A batch's files are committed together or not at all; any failure is thrown so that
    // FilesToCome learns of it.
    void Copy(const QStringList &Batch) {
        TCopyBatch batch;
        for (const QString &relative : Batch) {
            if (stop_)
                throw std::runtime_error("stopped");
            if (!batch.Add(source_ + relative, dest_ + relative))
                throw std::runtime_error(QStringLiteral("%1 cannot be copied").arg(source_ + relative).toStdString());
        }
        if (stop_ || !batch.Commit())
            throw std::runtime_error(QStringLiteral("the files cannot be copied into %1").arg(dest_).toStdString());
        // Late copies are made owner-writable, like the others, once committed.
        for (const QString &relative : Batch)
            ClearReadOnly(dest_ + relative);
    }

    const QString source_, dest_;
    std::atomic<bool> stop_{false};
};

} // namespace

std::unique_ptr<FilesToCome> CopyFolderTreeLater(const QString &Source, const QString &Dest,
                                                 const std::function<bool(const QString &, qint64)> &Later,
                                                 const TProgressCallback &OnProgress, bool &Ok) {
    // Ok stays false on every early return; it turns true only after the immediate batch has
    // committed.
    Ok = false;
    if (!ForceFolder(Dest))
        return nullptr;
    QStringList files;
    QList<TFileFacts> facts;
    FindFilesByExt(Source, QStringLiteral("*"), true, files, &facts);
    // The listing gives each file as Source, "/" and its relative path, so cutting this many
    // characters leaves the relative path.
    const qsizetype top = AddTrailingBackslash(Source).size();
    QStringList now;
    std::vector<std::pair<qint64, QString>> late;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString relative = files[i].mid(top);
        if (Later && Later(relative, facts[i].size))
            late.emplace_back(facts[i].size, relative);
        else
            now << relative;
    }
    // The small files first: whatever shows the folder's contents reads its
    // small files long before a large one, and a reader's wait ends behind
    // batches of small files sooner.
    std::stable_sort(late.begin(), late.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const QString source = AddTrailingBackslash(Source), dest = AddTrailingBackslash(Dest);
    TCopyBatch batch;
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (!batch.Add(source + now[i], dest + now[i]))
            return nullptr;
        if (OnProgress)
            OnProgress(RoundHalfEvenInt(static_cast<double>(i + 1) / static_cast<double>(now.size()) * 100));
    }
    if (!batch.Commit())
        return nullptr;
    Ok = true;
    if (late.empty())
        return nullptr;
    QStringList relatives;
    for (const auto &[size, relative] : late) {
        // The folders of deferred files are made now, before the worker threads start.
        QDir().mkpath(QFileInfo(dest + relative).absolutePath());
        relatives << relative;
    }
    // A null result with Ok true means everything was copied at once.
    return std::make_unique<TLateCopy>(Source, Dest, relatives);
}

bool MirrorFolder(const QString &Source, const QString &Dest, const TProgressCallback &OnProgress,
                  QStringList *Stale) {
    if (!ForceFolder(Dest))
        return false;
    // Each file is examined once, from its listing; the two folders are
    // listed side by side (a look at every file each).
    QStringList sourceFiles, destFiles;
    QList<TFileFacts> sourceFacts, destFacts;
    // Dest is listed on another thread while Source is listed here; get() waits for it, and it
    // also passes on any exception thrown there.
    std::future<void> destListed =
        StartBeside([&] { FindFilesByExt(Dest, QStringLiteral("*"), true, destFiles, &destFacts); });
    FindFilesByExt(Source, QStringLiteral("*"), true, sourceFiles, &sourceFacts);
    destListed.get();
    // The listing gives each file as the folder's path, "/" and its own.
    const qsizetype sourceTop = AddTrailingBackslash(Source).size(), destTop = AddTrailingBackslash(Dest).size();
    // Dest files are looked up by relative path, so matching is by exact name and case.
    QHash<QString, qsizetype> destIndex;
    destIndex.reserve(destFiles.size());
    for (qsizetype i = 0; i < destFiles.size(); ++i)
        destIndex.insert(destFiles[i].mid(destTop), i);
    QList<bool> mirrored(destFiles.size(), false);
    const QString dest = AddTrailingBackslash(Dest);
    TCopyBatch batch;
    for (qsizetype k = 0; k < sourceFiles.size(); ++k) {
        const QString rel = sourceFiles[k].mid(sourceTop);
        const TFileFacts &src = sourceFacts[k];
        const qsizetype d = destIndex.value(rel, -1);
        // A file is treated as unchanged only when Dest has it with equal size and equal
        // modification time in milliseconds; anything else is copied again.
        const bool unchanged = d >= 0 && destFacts[d].size == src.size && destFacts[d].modifiedMs == src.modifiedMs;
        if (!unchanged && !batch.Add(sourceFiles[k], dest + rel))
            return false;
        // Dest files that Source still has are marked, whether copied or not; the unmarked ones
        // are stale.
        if (d >= 0)
            mirrored[d] = true;
        if (OnProgress)
            OnProgress(RoundHalfEvenInt(static_cast<double>(k + 1) / static_cast<double>(sourceFiles.size()) * 100));
    }
    // Stale files are handled only after the copies are in place, so a failed commit leaves Dest's
    // old files all there.
    if (!batch.Commit())
        return false;
    if (Stale)
        Stale->clear();
    for (qsizetype i = 0; i < destFiles.size(); ++i) {
        if (mirrored[i])
            continue;
        if (Stale)
            Stale->append(destFiles[i]);
        else
            QFile::remove(destFiles[i]);
    }
    for (qsizetype k = 0; k < sourceFiles.size(); ++k)
        if (!sourceFiles[k].mid(sourceTop).contains(u'/') && !sourceFacts[k].ownerWritable)
            ClearReadOnly(sourceFiles[k]);
    return true;
}

bool CompareFileContents(const QString &File1, const QString &File2, const TProgressCallback &OnProgress) {
    QFile a(File1), b(File2);
    if (!a.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(File1));
    if (!b.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(File2));
    // Sizes are compared first, so files of different lengths are never read.
    const qint64 size = a.size();
    if (size != b.size())
        return false;
    constexpr qint64 block = 65535;
    QByteArray ba(block, Qt::Uninitialized), bb(block, Qt::Uninitialized);
    qint64 pos = 0;
    while (pos < size) {
        // A 100000-byte file is read as 65535 then 34465 bytes, reporting 66 then 100.
        const qint64 want = std::min(block, size - pos);
        if (a.read(ba.data(), want) != want || b.read(bb.data(), want) != want)
            return false;
        if (memcmp(ba.constData(), bb.constData(), static_cast<size_t>(want)) != 0)
            return false;
        pos += want;
        if (OnProgress)
            OnProgress(RoundHalfEvenInt(static_cast<double>(pos) / static_cast<double>(size) * 100));
    }
    return true;
}

QString ExtractFullExt(const QString &FileName) {
    const qsizetype slash = FileName.lastIndexOf(u'/');
    // The search starts after the last "/", so from index 0 when there is none; "/a.b/c.tar.gz"
    // gives ".tar.gz".
    const qsizetype dot = FileName.indexOf(u'.', slash + 1);
    return dot < 0 ? QString() : FileName.mid(dot);
}

bool ForceFolder(const QString &Folder) {
    if (Folder.isEmpty())
        return false;
    // The mkpath result is not trusted; success is judged by whether a folder is there afterwards.
    QDir().mkpath(Folder);
    return IsExistingFolder(Folder);
}

QString FileMd5Hex(const QString &FileName) {
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash md5(QCryptographicHash::Md5);
    // addData reads the device to its end; a read error gives an empty result.
    if (!md5.addData(&f))
        return {};
    return QString::fromLatin1(md5.result().toHex());
}

void MakeUniqueTempName(const QString &Prefix, QString &Path) { MakeUniqueTempName(Prefix, QString(), Path); }

void MakeUniqueTempName(const QString &Prefix, const QString &Suffix, QString &Path) {
    for (;;) {
        const QString name = CandidateTempName(Prefix) + Suffix;
        // O_EXCL guarantees a fresh file, and O_NOFOLLOW refuses a link already lying at that
        // name; only EEXIST tries a new name.
        const int fd = open(Enc(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            Path = name;
            return;
        }
        if (errno != EEXIST)
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(name));
    }
}

bool CreateUniqueTempFolder(const QString &Prefix, QString &Path) {
    QDir().mkpath(QDir::tempPath());
    for (;;) {
        const QString name = CandidateTempName(Prefix);
        // mkdir fails with EEXIST on any existing entry, so a folder is only returned when this
        // call made it.
        if (mkdir(Enc(name).constData(), 0700) == 0) {
            Path = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
}

bool IsFileInUse(const QString &FileName) {
    const int fd = open(Enc(FileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    bool inUse = false;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    // F_OFD_GETLK asks whether a read lock over the whole file could be placed; a conflicting
    // write lock leaves l_type set to something other than F_UNLCK.
    if (fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK)
        inUse = true;
    if (!inUse) {
        // flock locks are a separate kind of lock, so a shared non-blocking flock is tried too;
        // EWOULDBLOCK means another holds an exclusive one, and a lock that was taken is released
        // at once.
        if (flock(fd, LOCK_SH | LOCK_NB) != 0)
            inUse = errno == EWOULDBLOCK;
        else
            flock(fd, LOCK_UN);
    }
    close(fd);
    return inUse;
}

quint8 DetectFileKind(const QString &FileName) {
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(4);
    // Fewer than four bytes gives 0, even when the first two would match the two-byte test below.
    if (head.size() < 4)
        return 0;
    if (static_cast<quint8>(head[0]) == 0xFF && static_cast<quint8>(head[1]) == 0xD8)
        return 1;
    if (head == QByteArray("\x89PNG", 4))
        return 2;
    if (head == QByteArray("CLP ", 4))
        return 4;
    if (head == QByteArray("FLTR", 4))
        return 5;
    if (head == QByteArray("CNT\0", 4))
        return 6;
    return 0;
}

qint64 GetDriveFreeSpace(const QString &Path) {
    constexpr qint64 unknown = 1073741824;
    // An empty or relative path gives the 1 GiB default instead of a lookup.
    if (Path.isEmpty() || !QDir::isAbsolutePath(Path))
        return unknown;
    const qint64 free = DiskFreeOfPath(Path);
    return free < 0 ? unknown : free;
}
