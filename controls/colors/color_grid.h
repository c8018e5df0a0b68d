#pragma once
// A fixed grid of colour swatches, each a colour with an optional name,
// picked with the mouse: the colour picker's and the colour pop-up's grids.
// The swatches come from a built-in set or a colour-set file (plain INI or
// "CRYP"); the grid writes them back as a numbered INI list.

#include "core/util/colors.h"

#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

// One swatch; clNone is an empty one.
struct TColorValue {
    TColor Color = clNone;
    QString Name;
    bool IsEmpty() const { return Color == clNone; }
    bool operator==(const TColorValue &) const = default;
};

enum TColorSet { csNone, csWindows, csPhotoshop, csTessarine };

enum TColorGridOption : unsigned {
    cgoAllowFill = 1,
    cgoAllowRightPick = 2,
    cgoAllowCut = 4, // kept for stored forms; does nothing
    cgoGridLines = 8,
    cgoShowValueHint = 16,
    cgoShowValueName = 32,
    cgoWithCursor = 64,
};
using TColorGridOptions = unsigned;
inline constexpr TColorGridOptions kAllColorGridOptions = 127;

enum TBorderStyle { bsNone, bsSingle };

// Registers the colour resources (colour sets, the wheel's ring) once.
void InitColorResources();
// The colours of a built-in set, in order, as Windows colours.
QVector<TColor> BuiltInColorSet(TColorSet set);
// Pixels laid out at 96 pixels per inch, scaled to the screen.
int ScaledToScreen(int Pixels);
// Text shown as it is by a tool tip, whatever it holds.
QString PlainHint(const QString &text);

class TColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TColorGrid(QWidget *parent = nullptr);
    ~TColorGrid() override;

    int ColCount() const { return colCount_; }
    void SetColCount(int value);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int value);
    // Set at 96 pixels per inch; kept scaled to the screen.
    int BlockSize() const { return blockSize_; }
    void SetBlockSize(int value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    TColor GridColor() const { return gridColor_; }
    void SetGridColor(TColor value);
    TColorSet ColorSet() const { return colorSet_; }
    void SetColorSet(TColorSet value);
    TColorGridOptions Options() const { return options_; }
    void SetOptions(TColorGridOptions value);
    // Program cursor numbers (0: the default cursor).
    int PickCursor() const { return pickCursor_; }
    void SetPickCursor(int value) { pickCursor_ = value; }
    int FillCursor() const { return fillCursor_; }
    void SetFillCursor(int value) { fillCursor_ = value; }
    QString IniFile, IniSection;
    // Writes the colours to IniFile / IniSection when the grid is destroyed.
    bool AutoSave = false;

    int Count() const { return int(cells_.size()); }
    // Reads a colour-set file (plain INI or "CRYP"); swatch i takes entry i,
    // named by column NameIndex (-1: the colour text). Nothing for an empty
    // file name or section. "{_ini}" is read from the open user settings.
    // Raises the file's errors (EFOpenError for a missing file).
    void LoadFromIni(const QString &FileName, const QString &Section, int NameIndex);
    // Erases the section and writes "count" and one "#RRGGBB" per swatch
    // (empty for an empty swatch); "{_ini}" goes through the open user
    // settings and is flushed. False on any error.
    bool SaveToIni(const QString &FileName, const QString &Section);
    TColorValue GetColor(int Index) const;
    void SetColor(int Index, const TColorValue &Value);
    // The selection wraps: past the last gives 0, below 0 the last.
    void SetSelected(int Index);
    int Selected() const { return selected_; }

    // The swatch under a point of the control, -1 when none; and the square of one.
    int CellAt(QPoint point) const;
    QRect CellRect(int Index) const;

    std::function<void(TColorGrid *Sender, const TColorValue &Color, Qt::MouseButton Button)> OnColorSelect;
    std::function<void(TColorGrid *Sender, TColorValue &Color, bool &Cancel)> OnFillRequest;
    std::function<void(TColorGrid *Sender, TColorValue &Color, bool &Cancel)> OnColorDblClick;
    std::function<void(TColorGrid *Sender, TColor Color)> OnOverColorEvent;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void UpdateSize();
    void UpdateCursor(int cell);
    int Border() const { return borderStyle_ == bsSingle ? 1 : 0; }
    int Gap() const { return (options_ & cgoGridLines) ? 1 : 0; }

    int colCount_ = 4;
    int rowCount_ = 4;
    int blockSize_ = 16;
    bool autoSize_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    TColor gridColor_ = 0;
    TColorSet colorSet_ = csNone;
    TColorGridOptions options_ = kAllColorGridOptions;
    int pickCursor_ = 0;
    int fillCursor_ = 0;
    QVector<TColorValue> cells_;
    int selected_ = -1;
    TColor over_ = clNone;
};
