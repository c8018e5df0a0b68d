#pragma once
// Folder placeholders: a name in braces such as {data}, {wtmp} or {home}
// stands for a folder. One process-wide table maps the names to folders in
// registration order; names are unique without regard to case.

#include <QByteArray>
#include <QList>
#include <QString>

struct TVirtualPath {
    QString Name;        // lower case, as first registered
    QString Path;        // the folder as registered
    QByteArray AnsiPath; // the folder in the ANSI code page
};

// RegisterVirtualPath flags, applied in the order 1, 4, 2 before the table changes.
enum : quint8 {
    vpCreate = 1, // create the folder with its parents
    vpHide = 2,   // hide the folder from file managers
    vpEmpty = 4,  // delete every file of the folder tree, keep the folders
};

// Adds an entry or updates the one with the same name. Flag 1 on an empty
// path raises EZuError "Unable to create directory".
void RegisterVirtualPath(const QString &Name, const QString &Path, quint8 Flags);

// For each entry in registration order, the first occurrence of "{name}",
// found without regard to case, is replaced by the entry's folder; unknown
// names stay. Folder names keep their case: this file system tells case apart,
// and the file names are UTF-8, so the ANSI forms are the same operation.
QString ReplaceVirtualPathsW(const QString &Text);
inline QString ReplaceVirtualPaths(const QString &Text) { return ReplaceVirtualPathsW(Text); }
inline QString ExpandPath(const QString &Text) { return ReplaceVirtualPathsW(Text); }
inline QString ExpandVirtualPath(const QString &Text) { return ReplaceVirtualPathsW(Text); }
inline QString ExpandPathW(const QString &Text) { return ReplaceVirtualPathsW(Text); }
inline QString ExpandVirtualPathW(const QString &Text) { return ReplaceVirtualPathsW(Text); }

// A copy of the table, in registration order.
QList<TVirtualPath> VirtualPaths();
// Puts back a table taken by VirtualPaths: entries registered since are
// gone, changed ones have their folders back, the order is the old one.
void RestoreVirtualPaths(const QList<TVirtualPath> &Table);

// Whether a path (placeholders already expanded) lies inside the program's
// own folders once symbolic links are resolved: the installation, the
// libraries, the open project and the working folders. What scripts may read
// and what element records may point at.
bool IsInsideProgramFolders(const QString &Expanded);
