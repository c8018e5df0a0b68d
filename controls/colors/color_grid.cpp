/*
 * A grid of colour swatches: it sizes, paints and hit-tests its cells, handles the mouse, and
 * supplies the built-in colour sets and screen scaling it uses. The column count, row count, block
 * size, border and grid-line option all feed UpdateSize, which resizes the cell vector, drops a
 * selection that falls outside it and, with auto size, fixes the widget's size. CellRect and
 * CellAt both map between indices and pixels by the same step of block plus gap. A press on a
 * filled cell picks it through OnColorSelect; a press on an empty cell can fill it through
 * OnFillRequest. Moves update the cursor, the tool tip and OnOverColorEvent, remembering the last
 * colour in over_, and the destructor saves to the ini when AutoSave is set.
 */
#include "controls/colors/color_grid.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/resources.h"
#include "core/util/errors.h"

#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <cmath>

namespace {

// The 16 standard colours, as Windows colours (blue in the high byte).
constexpr TColor kWindowsColors[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                       0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                       0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

QColor ToQColor(TColor c) { return QColor(WinColorToRgb(c)); }

} // namespace

// Scales a pixel count meant for 96 dpi to the primary screen's logical dpi, rounding to nearest:
// 16 at 144 dpi gives (2304 + 48) / 96 = 24. Without a screen, 96 is used and the count comes back
// unchanged.
int ScaledToScreen(int Pixels) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int ppi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
    return (Pixels * ppi + 48) / 96;
}

void InitColorResources() {
    // The static initialiser registers the resource once per process, however often this is
    // called.
    static const bool done = [] {
        Q_INIT_RESOURCE(colors);
        return true;
    }();
    Q_UNUSED(done);
}

// csWindows comes from the table above. csPhotoshop and csTessarine come from a resource of
// three-byte entries, read in the order red, green, blue into a Windows colour. Any other set, or
// a resource that cannot be opened, gives an empty list.
QVector<TColor> BuiltInColorSet(TColorSet set) {
    QVector<TColor> colors;
    if (set == csWindows) {
        colors = QVector<TColor>(std::begin(kWindowsColors), std::end(kWindowsColors));
        return colors;
    }
    if (set != csPhotoshop && set != csTessarine)
        return colors;
    InitColorResources();
    QFile f(set == csPhotoshop ? QStringLiteral(":/colorsets/COLSET_PS") : QStringLiteral(":/colorsets/COLSET_ZU"));
    if (!f.open(QIODevice::ReadOnly))
        return colors;
    const QByteArray raw = f.readAll();
    // One or two trailing bytes that do not make a whole entry are skipped.
    for (qsizetype i = 0; i + 2 < raw.size(); i += 3)
        colors << TColor(quint8(raw[i]) | (quint8(raw[i + 1]) << 8) | (quint8(raw[i + 2]) << 16));
    return colors;
}

QString PlainHint(const QString &text) {
    // A tool tip takes text that looks like markup as rich text; escaped
    // inside a paragraph it shows literally.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

TColorGrid::TColorGrid(QWidget *parent) : QWidget(parent) {
    setMouseTracking(true);
    // The default block of 16 is scaled here as in SetBlockSize, so a block set by either one has
    // the same size on screen.
    blockSize_ = ScaledToScreen(16);
    UpdateSize();
}

TColorGrid::~TColorGrid() {
    if (AutoSave)
        SaveToIni(IniFile, IniSection);
}

// Negative counts are ignored; zero is allowed and leaves the grid with no cells.
void TColorGrid::SetColCount(int value) {
    if (value == colCount_ || value < 0)
        return;
    colCount_ = value;
    UpdateSize();
}

void TColorGrid::SetRowCount(int value) {
    if (value == rowCount_ || value < 0)
        return;
    rowCount_ = value;
    UpdateSize();
}

// The value given is unscaled; a scaled result below 1 is refused and the old size stays.
void TColorGrid::SetBlockSize(int value) {
    const int scaled = ScaledToScreen(value);
    if (scaled == blockSize_ || scaled < 1)
        return;
    blockSize_ = scaled;
    UpdateSize();
}

void TColorGrid::SetAutoSize(bool value) {
    autoSize_ = value;
    UpdateSize();
}

void TColorGrid::SetBorderStyle(TBorderStyle value) {
    borderStyle_ = value;
    UpdateSize();
}

void TColorGrid::SetGridColor(TColor value) {
    gridColor_ = value;
    update();
}

void TColorGrid::SetOptions(TColorGridOptions value) {
    // Bits outside kAllColorGridOptions are dropped before they are stored.
    options_ = value & kAllColorGridOptions;
    UpdateSize();
}

// Every cell is cleared first, so a set shorter than the grid leaves the remaining cells empty,
// and a longer set is cut off at the cell count.
void TColorGrid::SetColorSet(TColorSet value) {
    colorSet_ = value;
    UpdateSize();
    for (TColorValue &cell : cells_)
        cell = TColorValue();
    const QVector<TColor> colors = BuiltInColorSet(value);
    for (int i = 0; i < colors.size() && i < cells_.size(); ++i)
        cells_[i].Color = colors[i];
    update();
}

void TColorGrid::UpdateSize() {
    // Resizing keeps existing entries at their indices. With auto size, 10 columns by 16 rows of
    // 16-pixel blocks with a single border and grid lines gives 160 + 2 + 9 = 171 by 256 + 2 + 15
    // = 273. A grid without cells falls back to 32 square before the border and lines are added.
    cells_.resize(qsizetype(colCount_) * rowCount_);
    if (selected_ >= cells_.size())
        selected_ = -1;
    if (!autoSize_) {
        update();
        return;
    }
    int w, h;
    if (cells_.isEmpty()) {
        w = h = 32;
    } else {
        w = colCount_ * blockSize_;
        h = qMax(blockSize_, rowCount_ * blockSize_);
    }
    if (borderStyle_ == bsSingle) {
        w += 2;
        h += 2;
    }
    if (options_ & cgoGridLines) {
        w += colCount_ - 1;
        h += rowCount_ - 1;
    }
    if (w < 1)
        w = h = 32;
    setFixedSize(w, h);
    update();
}

TColorValue TColorGrid::GetColor(int Index) const {
    if (Index < 0 || Index >= cells_.size())
        return {};
    return cells_[Index];
}

void TColorGrid::SetColor(int Index, const TColorValue &Value) {
    if (Index < 0 || Index >= cells_.size())
        return;
    cells_[Index] = Value;
    update();
}

// Out-of-range indices wrap: past the last cell goes to 0 and below 0 goes to the last, so
// stepping past either end cycles.
void TColorGrid::SetSelected(int Index) {
    if (Index > Count() - 1)
        Index = 0;
    else if (Index < 0)
        Index = Count() - 1;
    selected_ = Index;
    update();
}

// Cell i lies at column i % colCount_ and row i / colCount_, each a step of block plus gap apart.
// With 16-pixel blocks, a Gap() of 1 and 10 columns, cell 12 starts 2 * 17 pixels across and 17
// down from the border.
QRect TColorGrid::CellRect(int Index) const {
    if (Index < 0 || colCount_ <= 0)
        return {};
    const int step = blockSize_ + Gap();
    return QRect(Border() + (Index % colCount_) * step, Border() + (Index / colCount_) * step, blockSize_,
                 blockSize_);
}

int TColorGrid::CellAt(QPoint point) const {
    const int step = blockSize_ + Gap();
    if (point.x() < 0 || point.y() < 0 || step <= 0)
        return -1;
    // Dividing by the step gives each cell the gap after it, so a point in a gap counts for the
    // cell to its left or above.
    const int column = point.x() / step;
    const int row = point.y() / step;
    // A point right of the last column (the right frame) is no swatch, not
    // the first of the next row.
    if (column >= colCount_ || row >= rowCount_)
        return -1;
    const int cell = column + row * colCount_;
    return cell < Count() ? cell : -1;
}

void TColorGrid::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const int b = Border();
    for (int i = 0; i < Count(); ++i)
        if (!cells_[i].IsEmpty())
            p.fillRect(CellRect(i), ToQColor(cells_[i].Color));
    if ((options_ & cgoWithCursor) && selected_ >= 0 && selected_ < Count()) {
        const QRect r = CellRect(selected_);
        // The cursor is a 6-pixel white square with a 4-pixel black centre, placed on the middle
        // of the selected cell.
        const QRect mark(r.left() + blockSize_ / 2 - 3, r.top() + blockSize_ / 2 - 3, 6, 6);
        p.fillRect(mark, Qt::white);
        p.fillRect(mark.adjusted(1, 1, -1, -1), Qt::black);
    }
    if (borderStyle_ == bsSingle) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, colCount_ * (blockSize_ + 1) + 2 * b - 1 - 1, rowCount_ * (blockSize_ + 1) + 2 * b - 1 - 1);
    }
    if (options_ & cgoGridLines) {
        p.setPen(ToQColor(gridColor_));
        // Lines as Windows draws them: the end point is left out.
        for (int j = 1; j <= colCount_; ++j) {
            const int x = b + j * blockSize_ + (j - 1);
            p.drawLine(x, 0, x, rowCount_ * (blockSize_ + 1) - 1);
        }
        for (int k = 1; k <= rowCount_; ++k) {
            const int y = b + k * blockSize_ + (k - 1);
            p.drawLine(0, y, colCount_ * (blockSize_ + 1) - 1, y);
        }
    }
}

void TColorGrid::mousePressEvent(QMouseEvent *event) {
    const Qt::MouseButton button = event->button();
    // A right click picks only with cgoAllowRightPick; otherwise it goes to the base handler
    // untouched.
    if (button == Qt::RightButton && !(options_ & cgoAllowRightPick)) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int cell = CellAt(event->position().toPoint());
    if (cell >= 0) {
        // A filled cell is reported, then selected. An empty cell, when filling is allowed, asks
        // OnFillRequest for a value; a cancel leaves both the cell and the selection as they were.
        // Either way the event still goes on to the base class.
        if (!cells_[cell].IsEmpty()) {
            if (OnColorSelect)
                OnColorSelect(this, cells_[cell], button);
            selected_ = cell;
            update();
        } else if ((options_ & cgoAllowFill) && OnFillRequest) {
            TColorValue value;
            bool cancel = false;
            OnFillRequest(this, value, cancel);
            if (!cancel) {
                cells_[cell] = value;
                selected_ = cell;
                UpdateCursor(cell);
            }
            update();
        }
    }
    QWidget::mousePressEvent(event);
}

void TColorGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    const int cell = CellAt(event->position().toPoint());
    // The handler may change the value; it is written back to the cell only when not cancelled.
    if (OnColorDblClick && cell >= 0 && !cells_[cell].IsEmpty()) {
        TColorValue value = cells_[cell];
        bool cancel = false;
        OnColorDblClick(this, value, cancel);
        if (!cancel) {
            cells_[cell] = value;
            update();
        }
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TColorGrid::UpdateCursor(int cell) {
    // pickCursor_ shows over a filled cell and fillCursor_ over an empty one when filling is
    // allowed; a number of 0 restores the default cursor.
    int number = 0;
    if (cell >= 0) {
        if (!cells_[cell].IsEmpty())
            number = pickCursor_;
        else if (options_ & cgoAllowFill)
            number = fillCursor_;
    }
    if (number != 0)
        setCursor(ProgramCursor(number));
    else
        unsetCursor();
}

void TColorGrid::mouseMoveEvent(QMouseEvent *event) {
    const bool showHint = options_ & (cgoShowValueHint | cgoShowValueName);
    const int cell = CellAt(event->position().toPoint());
    UpdateCursor(cell);
    if (cell >= 0) {
        const TColorValue &value = cells_[cell];
        // The tool tip and the over event change only when the colour under the pointer differs
        // from the last one. Moving within a cell, or onto another cell of the same colour,
        // therefore does nothing. When both options are on, the name wins over the RGB numbers if
        // the cell has one.
        if (value.Color != over_) {
            QToolTip::hideText();
            QString hint;
            if (showHint && !value.IsEmpty()) {
                if ((options_ & cgoShowValueName) && !value.Name.isEmpty()) {
                    hint = PlainHint(value.Name);
                } else if (options_ & cgoShowValueHint) {
                    const QRgb rgb = WinColorToRgb(value.Color);
                    hint = QStringLiteral("%1 %2 %3").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
                }
            }
            setToolTip(hint);
            if (OnOverColorEvent)
                OnOverColorEvent(this, value.Color);
            over_ = value.Color;
        }
    }
    QWidget::mouseMoveEvent(event);
}

void TColorGrid::leaveEvent(QEvent *event) {
    // clNone marks the pointer as over no cell, so entering a swatch again counts as a change of
    // colour.
    over_ = clNone;
    if (OnOverColorEvent)
        OnOverColorEvent(this, clNone);
    QWidget::leaveEvent(event);
}
