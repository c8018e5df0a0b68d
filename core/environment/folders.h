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

// {wtmp} for this run: the private folder Path (as above) claimed by this
// process with a lock on "Path/.lock" that the system drops when the process
// ends, however it ends. Whatever lies in a folder nobody holds is a dead
// run's and is removed; a folder that a running process holds is left to it
// and a fresh sibling is claimed instead. "" when none could be claimed.
QString ClaimWorkingFolder(const QString &path);
// Drops the claim (after the folder was deleted at shut-down).
void ReleaseWorkingFolder();

bool RegisterFolders(bool firstPass);
void MoveOldProjects();
bool ForceProjectsFolder();

QString LibraryRoot();
QString ExeNameLower();
QString HelpRedirectPage();
