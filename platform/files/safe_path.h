#pragma once
// Names that come out of archives, containers and libraries are outside
// input: they never reach the file system as given. These helpers turn a
// stored name into a path inside a target folder, or refuse it.

#include <QString>

// The last component of a stored name ('/' and '\' both separate, a drive
// prefix such as "C:" is dropped). Empty when nothing usable is left: an
// empty name, ".", "..", or a name holding NUL or another control character.
QString SafeBaseName(const QString &stored);

// A stored relative path with its folders kept, as "a/b/c" ('/' and '\' both
// separate; empty and "." components dropped). Empty when the name is
// absolute, has a drive form, holds a ".." component, NUL or another control
// character, or has no file component left.
QString SafeRelativePath(const QString &stored);

// Folder joined with a relative path from SafeRelativePath or SafeBaseName,
// checked to lie inside Folder also after symbolic links in the existing
// part of the path are resolved. Empty when it does not.
QString SafeTargetPath(const QString &folder, const QString &relative);

// The canonical form of Path with every symbolic link resolved. For a path
// that does not exist (yet), the nearest existing folder is resolved and the
// rest is appended as written. Empty when nothing of it exists.
QString CanonicalPathOf(const QString &path);

// True when File is Folder or lies below it; both canonical.
bool IsPathInside(const QString &file, const QString &folder);
