#pragma once
// Creating, opening and saving whole projects: the request the start
// assistant and the main window hand to the editor, and the rules the
// editor's NewProject, LoadProject and Save follow (spread table, obsolete
// formats, save options, the side folder named in an archive comment, text
// parameters of projects opened as templates).

#include "document/editor/auto_fill.h"

#include <QString>

// What the start assistant or the main window asks of NewProject and
// LoadProject.
struct TZuNewData {
    quint8 Action = 0;     // naAsTemplate: the file is the template of a new project
    QString FileName;      // the project file (load)
    QString ProductCode;   // two hexadecimal digits ("00" books, "03" calendars)
    qint32 Format = 0;
    QString FormatStr;     // format title
    QString FormatDetails;
    qint32 FormatSub = 0;
    QString Options;       // name=value pairs joined by "|"
    QString Style;
    qint32 Pages = 0;      // requested page count (new; the style may change it)
    bool UseDates = false; // copy the user's calendar dates table into the project
    // After opening, the quick assistant fills the project from AutoFillData.
    bool AutoFill = false;
    TZuAutoFillData AutoFillData;
};

inline constexpr quint8 naAsTemplate = 1;

// A page count beyond this in a request or a project index is refused: it
// would size the spread list.
inline constexpr int kMaxProjectPages = 2000;

// The last spread index of a project of Pages pages in project layout
// Layout (spreads run from 0, or from 1 without a cover); -1 for none.
int LastSpreadIndex(int Layout, int Pages);
// Layouts 0 and 2 open with a cover spread.
bool LayoutHasCover(int Layout);
// The part of spread Index of 0..Last: 0 cover, 1 first, 3 last, 2 middle.
int SpreadPartAt(int Index, int Last);

// True when Obsolete (the product setting [compatibility] obsolete) names
// the product code and format number as one whole token ("0012" for
// product "00" and format 12; "001" does not name it).
bool IsObsoleteFormat(const QString &Obsolete, const QString &ProductCode, qint32 Format);

// Save options are ";"-separated tokens ("ver2a;export").
bool HasSaveOption(const QString &Options, const QString &Token);
// "ver2a" and the "ver3a" a single archive is loaded with both save the
// single archive.
bool SavesSingleArchive(const QString &Options);

// A folder named by an archive comment's "projectfiles" is taken only when
// its last part is that of the archive's side folder (SideFolderOf) and it
// is a real folder, not a link.
bool IsProjectFilesFolderOf(const QString &Folder, const QString &ArchiveFile);

// A text parameter's value as it enters RTF: "\", "{" and "}" escaped, and
// when it has characters the ANSI code page lacks, every character above
// 255 as "\u" + its signed 16-bit code + ".".
QString TextParamToRtf(const QString &Value);
