#pragma once
// The main window's small rules that need no window: how settings values
// read, how captions and file names are made and how the pages menu is cut
// into columns.

#include <QDateTime>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

// [settings] autosave: bit 8 switches it on, the low eight bits are the
// minutes; 0 when it is off.
int AutoSaveMinutesOf(int Setting);

// A product switch of [gui]: only "0" switches the item off.
bool GuiSwitchOn(const QString &Value);

// [settings] grid_color (#RRGGBB, $RRGGBB or bare digits; empty: no
// colour) with the grid style's alpha: $80 for style 1, else $20.
quint32 GridColorOf(const QString &Text, int Style);

// The indices (from 0) of the page-count items that begin a new column of
// the pages menu, whose first three items are Insert, Delete and a
// separator; none below 16 counts.
QList<int> PagesMenuColumnStarts(int Count);

// Undo or redo caption: the caption's part before the first ":", then ": "
// and the name of Action (1-based) when it has one.
QString UndoCaption(const QString &Caption, const QStringList &UndoNames, int Action);

// A caption without its accelerator marks ("&&" stays one "&").
QString WithoutAccelerator(const QString &Caption);

// A chosen file name with its extension replaced by Extension (".vbk"); a
// name without extension gets it appended.
QString WithProjectExtension(const QString &FileName, const QString &Extension);

// The proposed backup name: Backup, "-", the project's base name (Unknown
// when it has none), " (yyyy-mm-dd hh.nn)" and Extension.
QString BackupFileName(const QString &Backup, const QString &ProjectFile, const QString &Unknown,
                       const QDateTime &Now, const QString &Extension);

// "ScaleX;ScaleY" of the layout import; none unless both are numbers
// above 0.
std::optional<std::pair<float, float>> ParseImportScale(const QString &Text);

// The view's scale that fits the workspace (WorkspaceWidth x
// WorkspaceHeight pixels) into the view with margins; none for an empty
// workspace.
std::optional<double> FitViewScale(int ViewWidth, int ViewHeight, int WorkspaceWidth, int WorkspaceHeight);

// Field Index (from 0) of a ";"-separated stored value.
QString StoredField(const QString &Value, int Index);
