#pragma once
// The navigator strip below the page view: one cell per spread with its
// thumbnail, caption, selection frame and warning icon. Clicking selects a
// spread, double-clicking reports it, a click on the warning icon reports
// the cell, and middle spreads can be dragged to another place in the book;
// the owner moves the spread in the document through OnMoveSpread, and
// nothing is dragged while the owner says the strip is read-only.
//
// The geometry of a cell, the placement of the cells and the rules of a
// drop are plain functions so that they can be checked without a window.

#include "document/editor/spread_navigator.h"
#include "document/elements/object_kinds.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QTimer;
class TFBDoublePage;
class TFBDoublePagePreview;

inline constexpr int kThumbCellWidth = 110;
inline constexpr int kThumbCellHeight = 93;
inline constexpr int kDropIndicatorWidth = 10;
// A press must move farther than this before a drag starts.
inline constexpr int kThumbDragStart = 10;
// Drops sooner than this after the drag began are taken as a slipped click.
inline constexpr qint64 kThumbDropGuardMs = 200;
inline constexpr int kThumbScrollIntervalMs = 100;
inline constexpr int kThumbScrollStep = 25;
// Refreshed thumbnails render when the event loop is idle, this long per
// turn at most (at least one each turn).
inline constexpr int kThumbIdleBatchMs = 50;
// A turn that finds the editor busy tries again this much later.
inline constexpr int kThumbIdleRetryMs = 50;

// Left edge of cell Index of Count, with the first spread at the right in
// right-to-left layout; ScrollX is the horizontal scroll position.
int ThumbCellLeft(int Index, int Count, bool RightToLeft, int ScrollX = 0);
// Top-left corner of a thumbnail of the given size, centred in the 100 x 71 box.
QPoint ThumbnailOrigin(QSize Thumbnail);
// The caption's filled box; one pixel taller for Chinese.
QRect ThumbCaptionBox(bool Chinese);
// Top-left corner of a caption text of the given size.
QPoint ThumbCaptionOrigin(QSize Text, bool Chinese);
// Where the 14 x 13 warning icon goes (24 px from the right and bottom edges).
inline constexpr QPoint kThumbWarningOrigin{86, 69};
inline constexpr QRect kThumbWarningSource{0, 0, 14, 13};
// An empty picture box or spine alone does not make a spread's warning.
inline constexpr TFBWarningStates kThumbIgnoredWarnings = WarningBit(wlEmpty) | WarningBit(wlEmptySpine);
bool ThumbShowsWarning(const TFBDoublePage &Spread);
// A press at At (cell coordinates) is on the warning icon the cell shows.
bool ThumbWarningHit(const TFBDoublePage &Spread, QPoint At);
// The tool tip of a cell: the drag hint for a draggable middle spread, then
// the warning text after an empty line.
QString ThumbHintText(bool DraggableMiddle, bool Warnings, const QString &DragText, const QString &WarningText);

// The moment of a drag over the strip, in the strip's content coordinates:
// the cell under the cursor (T), the dragged (selected) cell and the cursor.
struct TThumbDropPlace {
    int TargetIndex = -1;
    bool TargetMiddle = false;
    int TargetLeft = 0;
    int TargetWidth = kThumbCellWidth;
    int SelectedIndex = -1;
    int SelectedLeft = 0;
    int SelectedWidth = kThumbCellWidth;
    int CursorX = 0;
};
// Only onto a middle spread, and onto a direct neighbour only once the
// cursor is more than a cell width away from the dragged cell's centre.
bool ThumbDropAccepted(const TThumbDropPlace &Place);
// Left edge of the drop indicator: after T when the cursor is right of its
// centre, else before it.
int ThumbDropIndicatorLeft(const TThumbDropPlace &Place);
// The index the dragged spread moves to.
int ThumbDropIndex(const TThumbDropPlace &Place, bool RightToLeft);
bool ThumbDragStarts(QPoint Down, QPoint Now);
bool ThumbDropInTime(qint64 DragStartTick, qint64 Now);
// Auto-scroll during a drag: armed within 10 px of the left or 50 px of
// the right bound, but scrolling (-1 left, 1 right, 0 stop) only within 10 px.
bool ThumbAutoScrollArmed(int X, int LeftBound, int RightBound);
int ThumbAutoScrollStep(int X, int LeftBound, int RightBound);

// The red bar that shows where a dragged spread would go.
class TFBDoublePageThumbDM : public QWidget {
public:
    explicit TFBDoublePageThumbDM(QWidget *Parent);

protected:
    void paintEvent(QPaintEvent *Event) override;
};

class TFBDoublePageThumb : public QWidget {
public:
    TFBDoublePageThumb(TFBDoublePagePreview *Strip, bool Refresh, TFBDoublePage *Spread);

    int GetIndex() const;
    void UpdateHint();
    // The tool tip as it shows now.
    QString HintText() const;
    void Repaint();
    // The cell as painted, 110 x 93.
    QImage Render() const;

    TFBDoublePage *Spread = nullptr;
    bool Pressed = false;
    int DownX = 0, DownY = 0;
    qint64 DragStartTick = 0;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    bool event(QEvent *Event) override;

private:
    void MouseDown(QMouseEvent *Event, bool Double);
    bool IsMiddle() const;

    TFBDoublePagePreview *strip_;
};

class TFBDoublePagePreview : public QScrollArea, public IFBSpreadNavigator {
public:
    using TSelectEvent = std::function<void(TFBDoublePagePreview &)>;
    using TCellEvent = std::function<void(TFBDoublePageThumb &)>;
    using TMoveEvent = std::function<void(int FromIndex, int ToIndex)>;

    explicit TFBDoublePagePreview(QWidget *Owner);
    ~TFBDoublePagePreview() override;

    // --- IFBSpreadNavigator -------------------------------------------------
    void BeginUpdate() override;
    void EndUpdate(bool Reselect, bool Invalidate) override;
    void AddSpread(TFBDoublePage *Spread) override;
    void InsertCell(int Index, TFBDoublePage *Spread, bool Refresh) override;
    void DeleteCell(int Index) override;
    void Clear() override;
    void MoveThumb(int FromIndex, int ToIndex, bool MoveSpread) override;
    void SelectIndex(int Index, bool Notify) override;
    void Select(int Index) override;
    void SelectIndexIfChanged(int Index) override;
    // Marks the spread's thumbnail pending and queues the cell: it renders
    // when idle, and paints the old image until then.
    void RefreshCell(int Index) override;
    void RepaintCell(int Index) override;
    void RefreshChanged() override;
    void UpdateHints() override;
    int SelectedIndex() const override { return selectedIndex_; }
    int CellCount() const override { return static_cast<int>(Cells.size()); }

    void LayoutCells();
    // Scrolls the cell to the middle of the view when any of it lies outside.
    void ShowCell(int Index);
    TFBDoublePageThumb *Cell(int Index) const;
    TFBDoublePageThumb *SelectedCell() const { return selectedCell_; }
    int UpdateLock() const { return updateLock_; }
    QWidget *Content() const { return widget(); }
    TFBDoublePageThumbDM *DropIndicator() const { return dropIndicator_; }
    QTimer *ScrollTimer() const { return scrollTimer_; }
    bool Dragging() const { return dragging_; }

    // Drag of the selected cell, driven by its mouse events (global cursor
    // positions); the drop happens on EndDrag(true).
    void BeginDrag();
    void DragOver(QPoint Global);
    void EndDrag(bool Drop, QPoint Global);
    void HideDropIndicator();
    void AutoScroll();

    // Renders queued thumbnails for up to kThumbIdleBatchMs, the selected
    // and visible cells first; the rest wait for the next turn.
    void RenderPendingThumbnails();
    int PendingThumbnailCount() const { return static_cast<int>(pending_.size()); }

    bool AllowDrag = true;
    bool DragEnabled = true;
    int Direction = 1;
    std::vector<TFBDoublePageThumb *> Cells; // children of the content widget
    TSelectEvent OnSelect;
    TCellEvent OnDblClick;
    // A left press on a cell's warning icon, after the cell was selected.
    TCellEvent OnWarningClick;
    // Moves the spread in the document after a drop.
    TMoveEvent OnMoveSpread;
    // Asked before a cell is dragged or dropped: true keeps every cell where it is.
    std::function<bool()> OnReadOnly;
    bool ReadOnly() const { return OnReadOnly && OnReadOnly(); }

private:
    friend class TFBDoublePageThumb;

    // The drop situation at a cursor position; false when no cell is under it.
    bool DropPlaceAt(QPoint Global, TThumbDropPlace &Place) const;
    void ScrollToCell(const TFBDoublePageThumb *Cell);
    void QueueThumbnail(TFBDoublePageThumb *Cell);
    // The queued cell to render next, taken from the queue; null when none.
    TFBDoublePageThumb *TakePendingCell();

    TFBDoublePageThumbDM *dropIndicator_ = nullptr;
    QTimer *scrollTimer_ = nullptr;
    QTimer *thumbTimer_ = nullptr;
    // Cells go by deleteLater and may be gone when their turn comes.
    std::vector<QPointer<TFBDoublePageThumb>> pending_;
    TFBDoublePageThumb *selectedCell_ = nullptr;
    int selectedIndex_ = -1;
    int updateLock_ = 0;
    bool dragging_ = false;
};
