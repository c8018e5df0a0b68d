#pragma once
// The project archive as the editor writes it (the TFBEdit writers are
// defined in project_archive.cpp):
//
//   form            comment version  entries                        element files
//   split form      4                project.dat, <n>.bmp (no path)  side folder "<archive without extension> Files"
//   single archive  5                the whole {home} tree           inside; .jpg/.jpeg stored
//
// Every entry is encrypted with the project-archive password (traditional
// PKWARE). The ZIP comment is the PC1 scrambling of
//
//   [common]
//   version=4|5
//   licenseid=<edition's licence id>
//   productstr=<product key of the product code>
//   formatstr=<format title>
//   pages=<page count by layout>
//   changed=<day number of the local time of writing>
//   comment=<the user's project comment>
//   projectfiles=<side folder, split form only>
//
// with CR LF between lines and none after the last.
//
// A target is replaced only by a complete archive whose comment has been
// read back: the new archive is written beside it under a temporary name
// and renamed over it at the end. A side folder is mirrored into or deleted
// only when it is the project's own: the archive being replaced names it in
// its version-4 comment, or it holds the marker file the writer leaves.

#include <QString>

class TFBEdit;
class ZipArchive;

// What TFBEdit.Save hands the archive writers.
struct TSaveData {
    QString FileName; // the archive to write
    QString Options;  // "ver2a", "export", ... as Save got them
    QString Comment;  // the user's project comment
};

// The side folder of a split-form archive: its path without the extension,
// then " Files".
QString SideFolderOf(const QString &ArchiveFile);

// The file that marks a side folder as written by the program. Its name
// begins with a dot: copying and mirroring a project's files skip it.
inline constexpr char kSideFolderMarker[] = ".volumbra-project-files";

// True when SideFolder is a real folder (not a link) that belongs to the
// archive: it holds the marker, or ArchiveFile's comment is version 4 and
// its projectfiles names a folder of SideFolder's name.
bool IsOwnSideFolder(const QString &ArchiveFile, const QString &SideFolder);

// While it lives, the zip reports its progress to the editor's ZipProgress
// (when Progress) and the editor's SetCancel reaches the zip.
class TFBZipHook {
public:
    TFBZipHook(TFBEdit &Edit, ZipArchive &Zip, bool Progress);
    ~TFBZipHook();
    TFBZipHook(const TFBZipHook &) = delete;
    TFBZipHook &operator=(const TFBZipHook &) = delete;

private:
    TFBEdit &edit_;
};
