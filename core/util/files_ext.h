#pragma once
// Files and folders on the user's data: deleting, copying and mirroring sets
// of files, unique temporary names, file kinds and free space.
//
// A file set is a name whose extension is ".*" (folder/abc.*): every file of
// that folder with the base name abc and any extension.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FilesToCome;

// Percentage done, 0..100.
using TProgressCallback = std::function<void(int Percent)>;

// CopyFileSet flags.
enum : quint8 {
    cfsNewBaseName = 1,     // Dest is a new base name: target = Dest + full extension
    cfsExcludeExts = 2,     // skip files whose extension is in ExcludeExts
    cfsClearAttributes = 4, // copies are files of ours: the mode the program's files get, owner-writable
    cfsNoOverwrite = 8,     // an existing target is left as it is
};

bool DeleteFileWide(const QString &FileName);
// See the design notes in the .cpp: an empty list deletes FileName; one ".*"
// (or one extension with a "*" in FileName) deletes the pattern's matches;
// otherwise FileName with each extension in turn. Nothing is reported.
void DeleteFilesByExt(const QString &FileName, const QStringList &Extensions);
// Every file of the tree deleted, folders kept; false for an empty name.
bool EmptyFolder(const QString &Folder);
// Deletes the whole tree (links removed, not followed); true when the folder
// no longer exists; false for an empty name or a missing folder.
bool DeleteFolderTreeW(const QString &Folder);

// Copies one file, or a file set, keeping each file's modification time and
// (without cfsClearAttributes) permissions. Copies never leave a
// half-written target: they are written beside it and renamed into place.
bool CopyFileSet(const QString &Source, const QString &Dest, quint8 Flags, const QString &ExcludeExts = {});
// Renames every file matching the pattern to NewBase + its full extension, in
// the pattern's folder; an existing target is not replaced. False when any
// rename failed (all are tried).
bool RenameFileSet(const QString &Pattern, const QString &NewBase);
bool CopyFolderTree(const QString &Source, const QString &Dest, const TProgressCallback &OnProgress = nullptr);
// CopyFolderTree, except that the files for which Later says so (by their
// path relative to Source and their size) are copied after it returns, on
// threads of their own, while Dest is registered as pending: a reader of
// one waits for it, and each comes whole or not at all, owner-writable like
// the others. The result is null when nothing was left for later; Ok tells
// whether what was copied at once came in.
std::unique_ptr<FilesToCome> CopyFolderTreeLater(const QString &Source, const QString &Dest,
                                                 const std::function<bool(const QString &, qint64)> &Later,
                                                 const TProgressCallback &OnProgress, bool &Ok);
// Makes Dest a copy of Source: copies new and changed files, deletes files
// that Source no longer has. A file counts as unchanged when Dest's copy has
// the same size and modification time (copies keep the source's time; this
// stands for the archive attribute). With Stale the files Source no longer
// has stay and are listed there (full paths), for the caller to delete once
// nothing needs them.
bool MirrorFolder(const QString &Source, const QString &Dest, const TProgressCallback &OnProgress = nullptr,
                  QStringList *Stale = nullptr);
// Same size and same bytes. Raises EFOpenError when a file cannot be opened.
bool CompareFileContents(const QString &File1, const QString &File2,
                         const TProgressCallback &OnProgress = nullptr);

// The file name's text from its first "." ("photo.final.jpg" -> ".final.jpg");
// dots in folder names do not count.
QString ExtractFullExt(const QString &FileName);
bool ForceFolder(const QString &Folder);
// A new name in the system's temporary folder: Prefix, the millisecond tick
// count and a random part. The file is created (empty, owner only) so that
// no one else can take the name; the caller writes over it.
void MakeUniqueTempName(const QString &Prefix, QString &Path);
// The same with Suffix (".jpg") ending the name, so the file held is the
// one the caller writes.
void MakeUniqueTempName(const QString &Prefix, const QString &Suffix, QString &Path);
// The same as a new folder, owner only.
bool CreateUniqueTempFolder(const QString &Prefix, QString &Path);

// The MD5 of the file's bytes as 32 lower-case hexadecimal digits; empty
// when it cannot be read.
QString FileMd5Hex(const QString &FileName);

// True when the file cannot be opened for reading or another holds a lock on
// it (Linux has no share modes; locks are the nearest meaning).
bool IsFileInUse(const QString &FileName);
// 1 JPEG, 2 PNG, 4 clip art ("CLP "), 5 filter ("FLTR"), 6 container ("CNT\0"),
// 0 for anything else, files shorter than four bytes and unreadable files.
quint8 DetectFileKind(const QString &FileName);
// Free bytes on the file system of an absolute Path; 1 GiB when unknown.
qint64 GetDriveFreeSpace(const QString &Path);
