#pragma once
// File and folder helpers: existence and size tests that never raise,
// recursive deletes that never follow symbolic links and refuse the root and
// the home folder, extension-filtered file lists.
//
// Windows file attributes map onto Linux as follows: read-only = the owner has
// no write permission; hidden = the name begins with "."; directory = a real
// folder (a symbolic link to one is not treated as a folder); archive and
// system have no meaning and are never reported except archive on files.

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>

class QFontMetrics;
class QPainter;

enum : quint32 {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

// Appends the native separator unless the path already ends in one (an
// empty path becomes "/").
QString AddTrailingBackslash(const QString &Path);
// Removes one trailing separator.
QString RemoveTrailingBackslash(const QString &Path);
// FileName with the extension of its name (from the last ".") replaced by
// Ext, or Ext appended when the name has none; dots in folders do not count.
QString ChangeFileExt(const QString &FileName, const QString &Ext);

// Shortens Path with "..." to fit Width pixels: Mode 0 drops folders from the
// middle and keeps the file name, Mode 1 cuts the end. "" for an empty path,
// no painter or a width of 0 or less.
QString CompactPathToWidth(const QFontMetrics &Metrics, const QString &Path, int Width, int Mode);
QString CompactPathToWidthCanvas(QPainter *Canvas, const QString &Path, int Width, int Mode);

// True when Name matches the wildcard Mask ("*", "?"), without regard to case;
// "*.*" matches every name and "abc.*" also matches "abc".
bool MatchesWildcard(const QString &Name, const QString &Mask);
// True when the file name's last extension is one of the "."-separated
// extensions of the list (".jpg.jpeg.jpe", "dll"), without regard to case;
// "*" matches every file, an empty list or a name without extension nothing.
bool MatchesExtensionList(const QString &FileName, const QString &Extensions);

// Adds the names (without folder) in the pattern's folder that match its last
// component and the attributes: plain files always, folders and hidden
// entries only when their attribute is asked for. False when nothing matched.
bool ListMatchingNames(const QString &Pattern, quint32 Attributes, QStringList &List);

bool IsExistingFolder(const QString &Path);
// Folder/Name, where Name is looked up without regard to case when no entry
// has exactly that name (names in installation and library folders are
// given in mixed case). Folder/Name as given when nothing matches.
QString FindFileNoCase(const QString &Folder, const QString &Name);
// Size (low 32 bits, signed) of the first file or folder matching Path
// (wildcards allowed in the last component; folders have size 0); -1 when none.
qint32 SizeOfMatchingFile(const QString &Path);
bool FileOrFolderExists(const QString &Path);
// There are no drive letters here: "C" stands for the root file system, which
// must be readable; every other letter has no disk.
bool DriveHasDisk(QChar Letter);
qint32 FileSizeByName(const QString &FileName);
inline qint32 FileSizeByNameW(const QString &FileName) { return FileSizeByName(FileName); }
// Invalid when the file is missing.
QDateTime FileModifiedTime(const QString &FileName);
// Free bytes for the user on the file system holding Path (the working
// folder's when Path is empty); -1 when unknown.
qint64 DiskFreeOfPath(const QString &Path);

// Writes Bytes to FileName through a temporary file beside it, so a failed
// write never leaves a half-written file in place of a good one.
bool WriteFileAtomically(const QString &FileName, const QByteArray &Bytes);

// Creates the folder with its parents; raises EZuError "Unable to create
// directory" for an empty path; True for an existing folder and for the root.
bool CreateFolderPath(const QString &Path);

// The root and the home folder (also through links or ".."): deletes refuse them.
bool IsProtectedFolder(const QString &Path);

// Deletes every file of the folder tree and keeps the folders; names that
// begin with "." are left alone. Refuses an empty path, "/", the home folder
// and anything that is not a real folder.
bool DeleteFolderFiles(const QString &Folder);

// Asked before each file of a tree delete with its full name and attributes.
using TDeleteFileCallback = std::function<bool(const QString &FileName, quint32 Attributes)>;
// Deletes the folder with all its contents. Symbolic links are removed, never
// followed. Refuses an empty path, "/" and the home folder.
bool DeleteFolderTreeEx(const QString &Folder, bool AbortOnFailure, const TDeleteFileCallback &Callback);
bool DeleteFolderTree(const QString &Folder);
// Deletes everything inside the folder, hidden names and sub-folders too,
// and keeps the folder. Links are removed, never followed. Refuses what
// DeleteFolderTree refuses and a folder that is itself a link.
bool DeleteFolderContents(const QString &Folder);

// What a listing learnt of a file (of the file a link names) from its one
// stat.
struct TFileFacts {
    qint64 size = 0;
    qint64 modifiedMs = 0; // since the epoch
    bool ownerWritable = true;
};

// Appends the full paths of the files of Folder whose extension is in the
// list (see MatchesExtensionList), sorted by name, sub-folders searched in
// their place when Recursive. Names that begin with "." are skipped; linked
// folders are not entered, linked files are taken. Facts, when given, gets
// what the listing learnt of each file, in the same order.
void FindFilesByExt(const QString &Folder, const QString &Extensions, bool Recursive, QStringList &List,
                    QList<TFileFacts> *Facts = nullptr);
inline void FindFilesByExtW(const QString &Folder, const QString &Extensions, bool Recursive,
                            QStringList &List) {
    FindFilesByExt(Folder, Extensions, Recursive, List);
}

// An interrupted download leaves "<target>.part" and "<target>.part.size"
// beside its target; scans of content folders skip them.
QString PartialDownloadName(const QString &Target);
QString PartialDownloadSizeName(const QString &Target);
bool IsPartialDownload(const QString &FileName);

// Gives the owner write permission (the read-only attribute cleared).
bool ClearReadOnly(const QString &Path);
// Clears attributes of every file FindFilesByExt lists with "*": faReadOnly
// gives the owner write permission; the other bits have nothing to clear.
void ClearFileAttributes(const QString &Folder, bool Recursive, quint32 Mask);

// The full file name of the module holding Address (a shared library or the
// executable); the executable itself for a null address.
QString ModuleFileName(const void *Address = nullptr);

// The fixed version block of a version resource.
struct TVSFixedFileInfo {
    quint32 dwSignature = 0;
    quint32 dwStrucVersion = 0;
    quint32 dwFileVersionMS = 0;
    quint32 dwFileVersionLS = 0;
    quint32 dwProductVersionMS = 0;
    quint32 dwProductVersionLS = 0;
    quint32 dwFileFlagsMask = 0;
    quint32 dwFileFlags = 0;
    quint32 dwFileOS = 0;
    quint32 dwFileType = 0;
    quint32 dwFileSubtype = 0;
    quint32 dwFileDateMS = 0;
    quint32 dwFileDateLS = 0;
};
static_assert(sizeof(TVSFixedFileInfo) == 52);

// ELF files carry no version resource: only the running program's own
// executable has one, made from the program's version. False for any other file.
bool ReadFixedVersionInfo(const QString &FileName, TVSFixedFileInfo &Info);
