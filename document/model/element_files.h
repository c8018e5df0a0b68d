#pragma once
// The files of one element: every file of a folder whose name is the
// element's base name, a ".", and any extension ("abc.image", "abc.e1.clp").
// Names are matched exactly; the base is never used as a pattern.

#include <QString>
#include <QStringList>

// The native path of {home}; empty while no project folder is registered.
// While the project's files are still coming out of its archive, it waits
// for all of them; ElementHomeFolderFor only for the file Name and those
// whose names go on after it with a dot (a base's: "abc" -> "abc.jpg").
QString ElementHomeFolder();
QString ElementHomeFolderFor(const QString &Name);

// Full paths of Base's files in Folder, in name order.
QStringList ElementFiles(const QString &Folder, const QString &Base);
void DeleteElementFiles(const QString &Folder, const QString &Base);

struct TElementCopy {
    QStringList SkipExtensions; // last extension, without the dot, any case
    bool StopAtExisting = false; // an existing target ends the copy (false result)
};
// Copies Base's files from SourceFolder to DestFolder as DestBase + their
// own extension. False when a copy failed or was stopped.
bool CopyElementFiles(const QString &SourceFolder, const QString &Base, const QString &DestFolder,
                      const QString &DestBase, const TElementCopy &How = {});
