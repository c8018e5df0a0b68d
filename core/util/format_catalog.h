#pragma once
// The catalogue of book formats: a tree of folders, each with a format.data
// whose [common] type says "lib" or "product" (a folder of further entries)
// or "format" (a format folder).

#include <QString>
#include <QStringList>

// Appends the full path of every format folder below Folder (placeholders
// expanded), in name order, depth first. Folders reached twice through links
// are searched once.
void CollectFormatFolders(const QString &Folder, QStringList &List);
