#pragma once
// Thumbnail cells of the picture lists (explorer and image panels): the
// geometry of a cell, its two-line caption, the frame and the overlays
// (turn buttons, "used" tick, faded picture), the test for pictures too
// small to print well, and the comparer that sorts the lists six ways.
//
// The list widget is not known here: its delegate hands over what a cell
// needs as plain records and paints through a QPainter.

#include <QCollator>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

// Thumbnail information the list keeps per item. The state text is set by
// the panels: "r" + two flags turns on the turn buttons ("1": hot), exactly
// "1" the "used" tick, exactly "h" a faded picture.
struct TZuThumbInfo {
    int Width = 0; // picture size in pixels
    int Height = 0;
    QString State;
};

// One item as the cells and the comparer see it.
struct TZuThumbItem {
    QRect DisplayRect;
    int BorderWidth = 4;
    int CaptionIndent = 0;
    QColor BorderColor = QColor(0xD4, 0xD0, 0xC8);
    bool Selected = false;
    bool Hot = false;
    QString Caption;

    bool HasThumbInfo = false;
    TZuThumbInfo Thumb;

    // The file behind the item; without one items compare as equal.
    bool HasShellEntry = false;
    QString DisplayName;
    bool IsFolder = false;
    qint64 FileSize = 0;
    QDateTime FileTime;
    QStringList Columns; // detail texts, by column
};

// What the cells and the comparer read of the list.
struct TZuThumbList {
    bool ShowCaptions = true;
    bool Focused = false;
    bool RightToLeft = false; // captions read from right to left
    int CellWidth = 80;       // the thumbnail cell width
    QColor Color = Qt::white;
    QColor TextColor = Qt::black;
    QColor SelectionColor = QColor(0x33, 0x99, 0xFF);
    QColor SelectionTextColor = Qt::white;
    QColor InactiveSelectionColor = QColor(0xC0, 0xC0, 0xC0);
    QColor InactiveSelectionTextColor = Qt::black;
    QColor HotColor = QColor(0x00, 0x66, 0xCC);
    QFont Font;
    int SortColumn = 0;
    QLocale Locale; // numbers in detail columns
};

// The rectangles of a cell.
struct TZuThumbRects {
    QRect Image;     // the picture area
    QRect Label;     // the caption area
    QRect Text;      // where the caption is written
    QRect Selection; // what a selection highlights
    QRect Bounds;
};

class TZuEasyThumb {
public:
    TZuEasyThumb() = default;
    virtual ~TZuEasyThumb() = default;

    virtual void ItemRectArray(const TZuThumbItem &item, const TZuThumbList &list,
                               TZuThumbRects &rects) const;
    // The caption's part before the first "|" on one line, the rest on at
    // most two more.
    virtual void PaintText(const TZuThumbItem &item, const TZuThumbList &list, QPainter &canvas,
                           const TZuThumbRects &rects, const QString &caption) const;
    // Frame and overlays over the picture, which the list has drawn already.
    virtual void PaintImage(const TZuThumbItem &item, const TZuThumbList &list, QPainter &canvas,
                            const TZuThumbRects &rects) const;
};

// True when the picture is under 800 pixels on a side; false without an
// item or thumbnail information.
bool IsThumbTooSmall(const TZuThumbItem *item);

// The sorting object of the picture lists.
class TZuSortHelper {
public:
    TZuSortHelper();
    // Names in the shell's manner: without regard to case, digits by value.
    int CompareString(const QString &a, const QString &b) const;
    // The shell's own order: folders first, then by name.
    int DefaultSort(const TZuThumbItem &a, const TZuThumbItem &b) const;
    int FileTimeCompare(const TZuThumbItem &a, const TZuThumbItem &b) const;

private:
    QCollator collator_;
};

// The one sorting object of the process.
TZuSortHelper &ZuSortHelper();

// Sort kinds.
enum TZuSortKind {
    skName = 0,
    skDefault = 1,
    skPictureSize = 2,
    skDate = 3,
    skColumnNumber = 4,
    skFileSize = 5,
};
inline constexpr int sdDescending = 2;

// -1, 0 or 1; Direction 2 (descending) turns the order round.
int CompareExplorerItems(const TZuThumbList &list, const TZuThumbItem &item1,
                         const TZuThumbItem &item2, int sortKind, int direction);
