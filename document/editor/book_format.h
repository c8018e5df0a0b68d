#pragma once
// The book format of a project ("{lib}/format.data") and what the editor
// takes from its style ("{styledir}/<style>.data"): sizes and bleeds per
// spread part, the spine, the project layout and the page counts the style
// allows. The key layout of both files is in book_format_io.cpp.

#include "core/util/lists.h"

#include <QString>
#include <QStringList>

#include <array>

class TZuMemIniFile;

// Spread parts, in the order the book format keeps them.
enum : int { spCover = 0, spFirst = 1, spMiddle = 2, spLast = 3 };

struct TFBBookPart {
    float Width = 420;
    float Height = 297;
    float BleedX = 0;
    float BleedY = 0;
    float DynamicBleed = 0; // the cover's only
    float SpineWidth = 0;   // read into the first part, copied to middle and last
};

struct TFBBookFormat {
    std::array<TFBBookPart, 4> Parts;
    QString SpineLimits;
    float CenterZone = 0;
    float BleedDistance = 0;
    bool NoSpine = false;
    bool SinglePageLayout = false;
    quint8 ProjectLayout = 0; // 0 to 3
};

// The sections of a format number: "cover" and "page" below 9999, else
// with the number appended.
QString FormatCoverSection(int FormatNumber);
QString FormatPageSection(int FormatNumber);

// Sizes, bleeds, spine width and spine limits of a format; missing keys give
// zero sizes (the spine 5 mm).
void ReadBookFormatFile(const TZuMemIniFile &Ini, int FormatNumber, TFBBookFormat &Format);

// [options] centre zone, bleed distance and layout, and whether there is a spine.
void ReadStyleOptions(const TZuMemIniFile &Style, TFBBookFormat &Format);

// The page counts of [pages]: a range (from, to, in steps of 2 x step) or a
// numbered list.
QStringList ReadAllowedPageCounts(const TZuMemIniFile &Style);
// [pages] default, else the first allowed count; 16 when it is not a number.
int ReadDefaultPageCount(const TZuMemIniFile &Style, const QStringList &Allowed);

// Writes the project's "section;key;value" overrides into the style held in
// memory; the style's script is never overridden.
void ApplyControlOverrides(const TZuHashList &Controls, TZuMemIniFile &Style);

// The cover's dynamic bleed by [spine] dynamicbleed (0 when none applies).
float DynamicBleedOf(const TZuMemIniFile &Style, const TFBBookFormat &Format,
                     const QStringList &Allowed, int PageCount, float SpineWidth);

// Pages of a project of n spreads by layout: 2n - 4, 2n - 2, n - 1, n.
int PageCountOf(int ProjectLayout, int Spreads);
