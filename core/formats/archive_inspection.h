#pragma once
// What kind of archive a file is (from its scrambled ZIP comment), the check
// of a freshly written project archive, and the element files that a
// project index lists.

#include "platform/zip/zip_archive.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// One element file listed in a project index.
struct TZuOFile {
    QString FileName;    // folder, element id and ".image" or ".text"
    qint64 Size = -1;    // size on disk; -1 when the file is missing
    quint8 Kind = 0;     // 0 image ("img"), 1 text ("txt"), 2 spine ("spi")
    bool Missing = true;
    float Width = 0;     // millimetres, from the element's "position"
    float Height = 0;
};

using TZuOFileArray = std::vector<TZuOFile>;

// Archive kinds returned by GetArchiveVersion.
enum : int {
    kArchiveNone = 0,          // not a ZIP, or a ZIP without comment and without project.dat
    kArchiveV1 = 1,            // a ZIP without comment that holds project.dat
    kArchiveProjectV2 = 2,
    kArchiveProjectV3 = 3,
    kArchiveProjectV4 = 4,     // split form
    kArchiveProjectV5 = 5,     // single archive
    kArchiveOrderOld = 100,    // a comment that matches none of the forms
    kArchiveOrderV2 = 101,
    kArchiveOrderV3 = 102,
};

// The project-archive password as libzip needs it: Windows-1252 bytes.
QByteArray ProjectArchivePassword();

// The plain text of a stored archive comment: CR LF pairs removed, then PC1
// letters of the Base64 of UTF-8 under the comment key. Empty when the
// letters do not decipher.
QString DecipherArchiveComment(const QByteArray &comment);
// The deciphered comment of an archive file; empty when the file is missing,
// no ZIP or without comment. Never raises.
QString ReadArchiveComment(const QString &fileName);

// Limits of the spread thumbnails taken out of an archive for a preview.
inline constexpr int kMaxArchiveThumbnails = 1000;
inline constexpr qint64 kMaxArchiveThumbnailSize = qint64(16) << 20;

// Writes the spread thumbnails of a project archive ("<digits>.bmp", stored
// anywhere in the archive, only their base names count) into Folder under
// those base names, opened with the project-archive password: at most
// kMaxArchiveThumbnails entries of at most kMaxArchiveThumbnailSize bytes
// each; links, folders and entries that fail to decipher are left out. The
// files written; never raises.
QStringList ExtractArchiveThumbnails(const QString &archiveFile, const QString &folder);

// The kind of the file (table above). A file that cannot be read or does not
// begin with "PK" is 0; a file that begins with "PK" but is no readable ZIP
// raises EFormatError. CommentText, when given, receives the deciphered
// comment, so that a caller needs not open the archive again for it.
int GetArchiveVersion(const QString &fileName, QString *CommentText = nullptr);

// True when the archive opens with the project-archive password, every entry
// passes the test extraction, its directory can be read, and it holds every
// element file that Folder's project index lists, with the same size.
// Written: what the save that made the archive reports of its entries
// (ZipArchive::Written); those are checked against it (ZipArchive::Test)
// instead of being deciphered once more. Never raises.
bool VerifyProjectArchive(const QString &folder, const QString &archiveFile,
                          const ZipWrittenEntries *written = nullptr);

// The element files of a project index, with their full paths under Folder.
// A missing index reads as empty; an unreadable one raises.
void ReadArchiveIndex(const QString &indexFile, const QString &folder, TZuOFileArray &files);

// True when no file is missing and each has an entry of the same stored name
// (case-sensitive) and size; an empty Files is true.
bool CheckArchiveEntries(const QList<ZipEntry> &entries, const TZuOFileArray &files);
