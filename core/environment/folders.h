#pragma once
// The program's own folders: registered as placeholders at start-up from
// the executable's folder, the user's Documents and the product
// configuration's folder names.

#include <QString>
#include <QStringList>

// The six folder names of the product setting "enviroment" (f1..f6); an
// empty, absolute or parent-escaping field gets its default name.
QStringList EnvironmentFolderNames(const QString &setting, const QString &title);

// {wtmp}: the system's temporary folder + the product's "tempfolder".
QString GetTempFolder();
// Creates Path as a folder only this user can enter (0700), refusing a
// symlink or a folder of another user; then a fresh sibling is made
// instead. Returns the folder used, or "" when none could be made.
QString EnsurePrivateFolder(const QString &path);

bool RegisterFolders(bool firstPass);
void MoveOldProjects();
bool ForceProjectsFolder();

QString LibraryRoot();
QString ExeNameLower();
QString HelpRedirectPage();
