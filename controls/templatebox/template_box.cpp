/*
 * Shows templates as a scrollable grid, or a single row, of thumbnail cells. Each TTemplateThumb
 * points at a TZuTemplate record and has a numeric id. The box keeps cells in cells_ in display
 * order and in cellsById_ by id. TSelectionManager keeps raw pointers to selected cells and the
 * focused one, so FreeCell clears those and pressed_ before the cell leaves cells_.
 * BeginUpdate/EndUpdate nest a lock that suppresses per-cell repaints until the outermost
 * EndUpdate repaints the whole viewport. Pictures arrive through a queue, and scrolling moves
 * visible cells' jobs forward. Mouse handlers select, open the popup menu and start drags. After
 * owner callbacks they re-find cells by id, since a callback may free them.
 */
#include "controls/templatebox/template_box.h"

#include "controls/menus/zu_popup_helpers.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/resources.h"
#include "core/util/file_utils.h"
#include "graphics/imaging/bitmap_helpers.h"

#include <QDrag>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// A drag starts once the pointer is this far from the press point.
constexpr int kDragDistance = 5;
// Qt reports one standard wheel notch as an angle delta of 120.
constexpr int kWheelStep = 120;
// The program's drag cursor.
constexpr int kDragCursor = 600;

// Scales a size designed for 96 DPI to the primary screen's logical DPI, rounding to the nearest
// pixel. With no screen it assumes 96. Example: 64 at 144 DPI gives 64 * 1.5 + 0.5 = 96.5, which
// truncates to 96.
int ScreenScaled(int pixels) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return int(pixels * dpi / 96.0 + 0.5);
}

// The frame of a selected cell while the box has no focus.
QColor InactiveBorder(const QPalette &palette) { return palette.color(QPalette::Mid); }

} // namespace

// ---------------------------------------------------------------- cell

TTemplateThumb::TTemplateThumb(TTemplateBox *box, TZuTemplate *record, quint64 id)
    : box_(box), template_(record), id_(id) {}

// A linear search through the box. It gives -1 once the cell is no longer in it.
int TTemplateThumb::Index() const { return box_->IndexOfCell(this); }

// A cell with no record counts as built-in here and as enabled below.
bool TTemplateThumb::IsBuiltIn() const { return !template_ || template_->BuiltIn; }

bool TTemplateThumb::IsEnabled() const { return !template_ || template_->Enabled; }

// Does nothing without a record. Otherwise it flags the record Modified along with the new state
// and repaints the cell.
void TTemplateThumb::SetEnabled(bool value) {
    if (!template_)
        return;
    template_->Enabled = value;
    template_->Modified = true;
    Invalidate();
}

void TTemplateThumb::Invalidate() { box_->RepaintCell(this); }

void TTemplateThumb::SetSelected(bool value) {
    selected_ = value;
    Invalidate();
}

// Replaces or extends the selection with this cell and makes it the focused cell. It runs under
// the update lock, so the repaints inside are held until EndUpdate.
void TTemplateThumb::Select(Qt::KeyboardModifiers shift) {
    TSelectionManager &selection = box_->Selection();
    box_->BeginUpdate();
    try {
        // Ctrl keeps the current selection only in multi-select mode. Any other click clears it
        // first.
        if (!(shift.testFlag(Qt::ControlModifier) && box_->MultiSelect()))
            selection.Clear();
        // When the selection was kept, this toggles: a selected cell is removed, and an unselected
        // one is added.
        if (box_->MultiSelect() && selected_)
            selection.Remove(this);
        else
            selection.Add(this);
        // Focus moves to this cell even when it was just removed. The old focused cell is
        // repainted to drop its focus look.
        TTemplateThumb *previous = selection.focused_;
        selection.focused_ = this;
        box_->ScrollIntoView(this);
        if (previous && previous != this)
            previous->Invalidate();
        Invalidate();
    } catch (const std::exception &e) {
        // Logged and swallowed so that EndUpdate below still releases the lock taken above.
        DebugLog(QStringLiteral("TemplateBox: select: ") + QString::fromLocal8Bit(e.what()));
    }
    // The owner is notified only after the lock is released and the viewport repainted.
    box_->EndUpdate(false);
    box_->RaiseSelect();
}

void TTemplateThumb::Deselect() {
    // Remove also clears focused_ if this cell had the focus.
    box_->Selection().Remove(this);
    Invalidate();
    box_->RaiseSelect();
}

// ---------------------------------------------------------------- selection

TTemplateThumb *TSelectionManager::Items(int index) const {
    // Out-of-range indexes give nullptr instead of failing.
    return index >= 0 && index < Count() ? items_[size_t(index)] : nullptr;
}

bool TSelectionManager::Contains(const TTemplateThumb *cell) const {
    return std::find(items_.begin(), items_.end(), cell) != items_.end();
}

void TSelectionManager::Add(TTemplateThumb *cell) {
    // Null and duplicate cells are ignored, so items_ holds each cell at most once.
    if (!cell || Contains(cell))
        return;
    items_.push_back(cell);
    cell->SetSelected(true);
}

void TSelectionManager::Remove(TTemplateThumb *cell) {
    const auto it = std::find(items_.begin(), items_.end(), cell);
    if (it != items_.end())
        items_.erase(it);
    // The selected flag is cleared even for a cell that was not in items_.
    if (cell)
        cell->SetSelected(false);
    if (focused_ == cell)
        focused_ = nullptr;
}

void TSelectionManager::Clear() {
    // Under the lock, each SetSelected repaint is skipped, and EndUpdate repaints once at the end.
    box_->BeginUpdate();
    for (TTemplateThumb *cell : items_)
        cell->SetSelected(false);
    items_.clear();
    focused_ = nullptr;
    box_->EndUpdate(false);
}

void TSelectionManager::SelectNone() { Clear(); }

void TSelectionManager::SelectAll() {
    // The nested Clear's EndUpdate only lowers the count. The single repaint comes from the outer
    // EndUpdate. Cells are pushed without a Contains check because the list was just emptied, and
    // focus stays null.
    box_->BeginUpdate();
    Clear();
    for (int i = 0; i < box_->CellCount(); ++i) {
        TTemplateThumb *cell = box_->Cells(i);
        cell->SetSelected(true);
        items_.push_back(cell);
    }
    box_->EndUpdate(false);
}

// Moves the keyboard focus one cell at a time. It changes only the selected flags and focused_,
// not items_. An index out of range leaves everything unchanged, for example -1 from
// SelectPrevious on the first cell, or CellCount() from SelectNext on the last.
void TSelectionManager::MoveFocusTo(int index) {
    TTemplateThumb *target = box_->Cells(index);
    if (!target)
        return;
    box_->BeginUpdate();
    if (focused_)
        focused_->SetSelected(false);
    focused_ = target;
    target->SetSelected(true);
    box_->ScrollIntoView(target);
    box_->EndUpdate(false);
}

void TSelectionManager::SelectFirst() { MoveFocusTo(0); }

void TSelectionManager::SelectLast() { MoveFocusTo(box_->CellCount() - 1); }

// With nothing focused, stepping forward starts at the first cell.
void TSelectionManager::SelectNext() { MoveFocusTo(focused_ ? focused_->Index() + 1 : 0); }

void TSelectionManager::SelectPrevious() {
    if (focused_)
        MoveFocusTo(focused_->Index() - 1);
}

// Used when focus changes, because a selected cell's frame colour depends on whether the box has
// focus.
void TSelectionManager::RepaintAll() {
    for (TTemplateThumb *cell : items_)
        cell->Invalidate();
}

// ---------------------------------------------------------------- drag data

QByteArray TemplateDragData(const std::vector<const TZuTemplate *> &templates) {
    QStringList lines;
    for (const TZuTemplate *t : templates) {
        if (t->SourceKind == kTemplateFromLibrary)
            lines << QStringLiteral("library|") + t->FileName + u'|' + t->BaseName;
        else
            lines << QStringLiteral("file|") + t->FileName + u'|' + (t->Single ? u'1' : u'0');
    }
    return lines.join(u'\n').toUtf8();
}

std::vector<TDraggedTemplate> ReadTemplateDragData(const QByteArray &data) {
    std::vector<TDraggedTemplate> out;
    // Empty lines are skipped. Lines without exactly three fields, or with an unknown kind, are
    // dropped silently.
    for (const QString &line : QString::fromUtf8(data).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'|');
        if (f.size() != 3)
            continue;
        TDraggedTemplate t;
        t.Library = f[0] == QLatin1String("library");
        if (!t.Library && f[0] != QLatin1String("file"))
            continue;
        t.FileName = f[1];
        if (t.Library)
            t.EntryName = f[2];
        else
            t.Single = f[2] == QLatin1String("1");
        out.push_back(t);
    }
    return out;
}

// ---------------------------------------------------------------- box

TTemplateBox::TTemplateBox(QWidget *parent)
    : QAbstractScrollArea(parent), thumbHeight_(ScreenScaled(64)), thumbWidth_(ScreenScaled(64)),
      selection_(std::make_unique<TSelectionManager>(this)),
      categories_(std::make_unique<TTemplateCategories>()),
      queue_(std::make_shared<TTemplatePictureQueue>(this)) {
    // StrongFocus lets both clicks and Tab give the box keyboard focus for the arrow-key
    // navigation.
    setFocusPolicy(Qt::StrongFocus);
    // One scroll-bar step moves by one thumb.
    verticalScrollBar()->setSingleStep(thumbHeight_);
    horizontalScrollBar()->setSingleStep(thumbWidth_);
    // paintEvent fills the whole exposed area itself.
    viewport()->setAutoFillBackground(false);
    // The rule reads names_ and languageIndex_ when it is called, so later changes to them apply
    // to categories named afterwards.
    categories_->SetNamingRule(
        [this](const QString &key) { return NameCategory(key, names_, languageIndex_); });
    // When the categories free a record, ForgetRecord runs, so cells do not keep pointing at it.
    categories_->SetFreeHook([this](const TZuTemplate *record) { ForgetRecord(record); });
    queue_->Restart(generation_);
}

// Tears down in an order that keeps callbacks away from a half-destroyed box. The queue is
// detached first. The free hook is cleared before categories_->Clear frees records. Selection
// pointers are dropped before the cells they point at.
TTemplateBox::~TTemplateBox() {
    queue_->Detach();
    categories_->SetFreeHook(nullptr);
    selection_->items_.clear();
    selection_->focused_ = nullptr;
    cellsById_.clear();
    cells_.clear();
    categories_->Clear();
}

QColor TTemplateBox::Color() const {
    // An invalid colour_ means the palette's Window colour is used.
    return color_.isValid() ? color_ : palette().color(QPalette::Window);
}

void TTemplateBox::SetColor(const QColor &value) {
    color_ = value;
    viewport()->update();
}

void TTemplateBox::SetDirection(TTemplateBoxDirection value) {
    if (direction_ == value)
        return;
    direction_ = value;
    Layout();
}

void TTemplateBox::SetCaptionHeight(int value) {
    // Negative heights are ignored. Like the other setters, it lays out again only on a real
    // change.
    if (value < 0 || value == captionHeight_)
        return;
    captionHeight_ = value;
    Layout();
}

void TTemplateBox::SetCaptionVisible(bool value) {
    if (value == captionVisible_)
        return;
    captionVisible_ = value;
    Layout();
}

void TTemplateBox::SetEmptyText(const QString &value) {
    emptyText_ = value;
    viewport()->update();
}

void TTemplateBox::SetThumbSize(int width, int height) {
    thumbWidth_ = width;
    thumbHeight_ = height;
    // Always lays out again, even when the size is the same.
    Layout();
}

TTemplateThumb *TTemplateBox::Cells(int index) const {
    return index >= 0 && index < CellCount() ? cells_[size_t(index)].get() : nullptr;
}

int TTemplateBox::IndexOfCell(const TTemplateThumb *cell) const {
    for (int i = 0; i < CellCount(); ++i)
        if (cells_[size_t(i)].get() == cell)
            return i;
    return -1;
}

void TTemplateBox::BeginUpdate() { ++updateLock_; }

// The count never goes below zero. Only the call that brings it to zero lays out (when asked) and
// repaints the whole viewport.
void TTemplateBox::EndUpdate(bool relayout) {
    if (updateLock_ > 0)
        --updateLock_;
    if (updateLock_ > 0)
        return;
    if (relayout)
        Layout();
    RepaintAllCells();
}

// Gives a cell's rectangle in content coordinates, before scrolling. A horizontal box is one row.
// A vertical box with cols_ 0 (viewport narrower than one cell) is one column. Example: cols_ 3,
// index 7 gives col 1, row 2, so left = borderSize_ + (w + thumbMargin_).
QRect TTemplateBox::GetCellRect(int index) const {
    const int w = CellWidth();
    const int h = CellHeight();
    int col = 0;
    int row = 0;
    if (direction_ == TTemplateBoxDirection::tbdHorizontal)
        col = index;
    else if (cols_ <= 0)
        row = index;
    else {
        col = index % cols_;
        row = index / cols_;
    }
    return QRect(borderSize_ + col * (w + thumbMargin_), borderSize_ + row * (h + thumbMargin_), w, h);
}

QRect TTemplateBox::CellViewportRect(const TTemplateThumb *cell) const {
    return ViewportRectOf(IndexOfCell(cell));
}

QRect TTemplateBox::ViewportRectOf(int index) const {
    // Moves the rectangle from content to viewport coordinates by the scroll offsets.
    QRect r = GetCellRect(index);
    r.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    // Mirrored grid: the first column at the right, nothing under the
    // scroll bar (the viewport leaves it out).
    if (isRightToLeft())
        r.moveLeft(viewport()->width() - r.left() - r.width());
    return r;
}

// A linear scan that returns the first cell whose rectangle holds the point.
TTemplateThumb *TTemplateBox::CellAt(const QPoint &viewportPos) const {
    for (int i = 0; i < CellCount(); ++i)
        if (ViewportRectOf(i).contains(viewportPos))
            return Cells(i);
    return nullptr;
}

void TTemplateBox::Layout() { Arrange(false); }

// Counts columns from the viewport width, sizes the scroll bars to the content, and then repaints.
// cols_ 0 marks the horizontal single row, since GetCellRect then uses the index as the column.
void TTemplateBox::Arrange(bool keepScroll) {
    const QSize client = viewport()->size();
    if (direction_ == TTemplateBoxDirection::tbdVertical) {
        cols_ = client.width() / (2 * borderSpace_ + thumbWidth_ + thumbMargin_);
        rows_ = 0;
    } else {
        cols_ = 0;
    }
    int right = 0;
    int bottom = 0;
    const int n = CellCount();
    if (n > 0) {
        const QRect last = GetCellRect(n - 1);
        // The widest row is the first one, so its last cell sets the right edge. Example: 5 cells
        // in 3 columns: the last cell is in column 1, and cell 2 in column 2 reaches further
        // right.
        const QRect widest = GetCellRect(std::max(0, std::min(cols_, n) - 1));
        right = std::max(last.right(), widest.right()) + 1 + borderSize_;
        bottom = last.bottom() + 1 + borderSize_;
    }
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    // Ranges never go below zero, so content smaller than the viewport cannot scroll.
    h->setRange(0, std::max(0, right - client.width()));
    h->setPageStep(std::max(1, client.width()));
    v->setRange(0, std::max(0, bottom - client.height()));
    v->setPageStep(std::max(1, client.height()));
    if (!keepScroll)
        (direction_ == TTemplateBoxDirection::tbdVertical ? v : h)->setValue(0);
    if (selection_->focused_)
        ScrollIntoView(selection_->focused_);
    viewport()->update();
}

// Scrolls by the least amount that shows the whole cell plus a borderSize_ margin. Example:
// viewport height 300, cell spanning 400 to 464, margin 4, scroll 0: 468 > 300, so the value
// becomes 168.
void TTemplateBox::ScrollIntoView(const TTemplateThumb *cell) {
    const int index = IndexOfCell(cell);
    if (index < 0)
        return;
    const QRect r = GetCellRect(index);
    const auto reveal = [](QScrollBar *bar, int from, int to, int page, int margin) {
        if (from - margin < bar->value())
            bar->setValue(from - margin);
        else if (to + margin > bar->value() + page)
            bar->setValue(to + margin - page);
    };
    reveal(verticalScrollBar(), r.top(), r.bottom() + 1, viewport()->height(), borderSize_);
    reveal(horizontalScrollBar(), r.left(), r.right() + 1, viewport()->width(), borderSize_);
}

void TTemplateBox::RepaintCell(const TTemplateThumb *cell) {
    // Skipped under the update lock and for cells not in the box.
    if (updateLock_ == 0 && IndexOfCell(cell) >= 0)
        viewport()->update(CellViewportRect(cell));
}

void TTemplateBox::RepaintAllCells() { viewport()->update(); }

void TTemplateBox::RaiseSelect() {
    if (OnSelectTemplate)
        OnSelectTemplate(this);
}

// Clears every reference to the cell before dropping it: pressed_, then the selection, and then,
// for a picture not yet loaded, the pending count, the queued job and any job still waiting in
// unqueued_. Removal from cells_ comes last, after every read of the cell's fields.
void TTemplateBox::FreeCell(TTemplateThumb *cell) {
    if (pressed_ == cell)
        pressed_ = nullptr;
    if (selection_->Contains(cell) || selection_->focused_ == cell)
        selection_->Remove(cell);
    if (!cell->loaded_) {
        --pending_;
        queue_->Drop(cell->id_);
        unqueued_.erase(std::remove_if(unqueued_.begin(), unqueued_.end(),
                                       [cell](const TTemplatePictureJob &job) { return job.CellId == cell->id_; }),
                        unqueued_.end());
    }
    cellsById_.remove(cell->id_);
    const int index = IndexOfCell(cell);
    if (index >= 0)
        cells_.erase(cells_.begin() + index);
}

// Finds unloaded cells that overlap the viewport. stable_partition moves their waiting jobs to the
// front, keeping the relative order of the rest. Then the whole backlog is posted, and jobs posted
// earlier for visible cells are moved forward.
void TTemplateBox::QueueVisibleFirst() {
    const QRect visible = viewport()->rect();
    QSet<quint64> shown;
    for (int i = 0; i < CellCount(); ++i)
        if (!Cells(i)->loaded_ && ViewportRectOf(i).intersects(visible))
            shown.insert(Cells(i)->id_);
    if (!unqueued_.empty()) {
        std::stable_partition(unqueued_.begin(), unqueued_.end(),
                              [&](const TTemplatePictureJob &job) { return shown.contains(job.CellId); });
        queue_->Post(std::move(unqueued_));
        // Makes the moved-from vector reliably empty for the next batch.
        unqueued_.clear();
    }
    if (!shown.isEmpty())
        queue_->Prioritise(shown);
}

// ---------------------------------------------------------------- painting

QImage TTemplateBox::PaintCell(TTemplateThumb *cell) {
    const int w = CellWidth();
    const int h = CellHeight();
    const int caption = EffectiveCaptionHeight();
    const QRect pictureArea(0, 0, w, h - caption);
    const QColor color = Color();
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    try {
        QPainter p(&image);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        if (cell->loaded_ && !cell->picture_.isNull()) {
            if (thumbStretch_) {
                const QImage fitted = MakeThumbnailBitmap(cell->picture_, w, h, 0xFFFFFFFF,
                                                          TStretchFilter::sfLinear);
                // The stretched picture is made at the whole cell's size and shifted up by half
                // the caption height.
                p.drawImage(0, -caption / 2, fitted);
            } else {
                const QImage &picture = cell->picture_;
                // An unstretched picture is centred in the picture area at its own size. Example:
                // a 48-wide picture in a 64-wide cell starts at x 8. Larger pictures are cut off
                // by the image edge.
                p.drawImage((w - picture.width()) / 2, (pictureArea.height() - picture.height()) / 2, picture);
            }
        }
        const TZuTemplate *record = cell->template_;
        if (captionVisible_ && record && !record->Caption.isEmpty()) {
            // The caption is shortened to fit w - 8 and padded with a space on each side. It sits
            // on a background-filled band at the bottom that covers the picture beneath it.
            const QString text = u' ' + CompactPathToWidthCanvas(&p, record->Caption, w - 8, 1) + u' ';
            const QFontMetrics fm = p.fontMetrics();
            const int band = fm.height() + 1;
            const int textWidth = fm.horizontalAdvance(text);
            const QRect textRect((w - textWidth) / 2, h - band, textWidth, band);
            p.fillRect(textRect, color);
            p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text);
        }
        if (OnDrawTemplate) {
            // A handler, when set, replaces both the default frame and the disabled dimming. It
            // draws after the picture and caption.
            OnDrawTemplate(cell, &p, pictureArea);
        } else {
            QColor frame;
            // A selected cell without focus gets the Mid colour. Otherwise built-in templates are
            // framed in Highlight and user templates in red.
            if (cell->selected_ && !hasFocus())
                frame = InactiveBorder(palette());
            else
                frame = cell->IsBuiltIn() ? palette().color(QPalette::Highlight) : QColor(0xFF, 0, 0);
            p.setPen(frame);
            p.setBrush(Qt::NoBrush);
            const int frames = cell->selected_ ? 3 : 1;
            for (int i = 0; i < frames; ++i)
                p.drawRect(pictureArea.adjusted(i, i, -1 - i, -1 - i));
            if (!cell->IsEnabled()) {
                QColor dim = color;
                dim.setAlpha(128);
                // Disabled cells are washed over with the background colour at half opacity.
                p.fillRect(image.rect(), dim);
            }
        }
    } catch (const std::exception &e) {
        // Logged, and whatever was painted before the exception is still returned.
        DebugLog(QStringLiteral("TemplateBox: paint: ") + QString::fromLocal8Bit(e.what()));
    }
    return image;
}

// Every exposed cell is rendered again through PaintCell. Cell images are not cached.
void TTemplateBox::paintEvent(QPaintEvent *event) {
    QPainter p(viewport());
    p.fillRect(event->rect(), Color());
    if (cells_.empty()) {
        if (!emptyText_.isEmpty()) {
            p.setFont(font());
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
        }
        return;
    }
    // During an update only the background is drawn. The outermost EndUpdate repaints the whole
    // viewport afterwards.
    if (updateLock_ > 0)
        return;
    for (int i = 0; i < CellCount(); ++i) {
        const QRect r = ViewportRectOf(i);
        if (r.intersects(event->rect()))
            p.drawImage(r.topLeft(), PaintCell(Cells(i)));
    }
}

// ---------------------------------------------------------------- events

void TTemplateBox::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // Layout resets the scroll position along the box's direction on every resize.
    Layout();
}

// The offsets are ignored. Cells are placed from the scroll-bar values, so the whole viewport is
// repainted. While pictures are pending, newly visible cells are moved forward in the queue.
void TTemplateBox::scrollContentsBy(int, int) {
    viewport()->update();
    if (pending_ > 0)
        QueueVisibleFirst();
}

void TTemplateBox::changeEvent(QEvent *event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::PaletteChange)
        viewport()->update();
}

void TTemplateBox::SelectByKey(int target) {
    // No focused cell with no columns: nothing to go to.
    if (target >= 0 && target < CellCount())
        Cells(target)->Select(Qt::NoModifier);
}

// Moves the focus by key and selects the target alone. Without a focused cell c is -1. rows counts
// the rows that fit in the widget's height. Example: height 300, thumb 64, caption 16, border 2,
// space 4 gives 300 / 90 = 3 rows, so with 4 columns PageDown moves 12 cells. A horizontal box has
// cols_ 0, so Up, Down, PageUp and PageDown stay on the current cell.
void TTemplateBox::keyPressEvent(QKeyEvent *event) {
    int key = event->key();
    const int n = CellCount();
    if (n == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // The grid is mirrored: Left goes to the cell on the left, which is the next one.
    if (isRightToLeft() && (key == Qt::Key_Left || key == Qt::Key_Right))
        key = key == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left;
    const int c = selection_->focused_ ? IndexOfCell(selection_->focused_) : -1;
    const int rows = height() / (thumbHeight_ + EffectiveCaptionHeight() + borderSize_ + 2 * borderSpace_);
    int target;
    switch (key) {
    case Qt::Key_PageUp: target = std::max(0, c - rows * cols_); break;
    case Qt::Key_PageDown: target = std::min(c + rows * cols_, n - 1); break;
    case Qt::Key_End: target = n - 1; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_Left: target = std::max(0, c - 1); break;
    case Qt::Key_Up: target = std::max(0, c - cols_); break;
    case Qt::Key_Right: target = std::min(c + 1, n - 1); break;
    case Qt::Key_Down: target = std::min(c + cols_, n - 1); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
    // Selecting with no modifier replaces the selection with the target cell.
    SelectByKey(target);
}

void TTemplateBox::wheelEvent(QWheelEvent *event) {
    // Whole notches of 120 move one increment each; a fine-grained wheel
    // adds up until it makes one.
    wheelRest_ += event->angleDelta().y();
    // Integer division keeps the leftover, with its sign, in wheelRest_. Example: two deltas of 60
    // make one notch, and a positive delta scrolls up by one thumb height.
    const int notches = wheelRest_ / kWheelStep;
    wheelRest_ -= notches * kWheelStep;
    QScrollBar *v = verticalScrollBar();
    v->setValue(v->value() - notches * v->singleStep());
    event->accept();
}

// Selected frames change colour with focus, so the selected cells are repainted.
void TTemplateBox::focusInEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusInEvent(event);
    selection_->RepaintAll();
}

void TTemplateBox::focusOutEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusOutEvent(event);
    selection_->RepaintAll();
}

// Handles only left and right presses on a cell. Other presses go to the base class.
void TTemplateBox::mousePressEvent(QMouseEvent *event) {
    TTemplateThumb *cell = CellAt(event->position().toPoint());
    if (!cell || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
        // The frame colour of the clicked cell depends on focus, so it is redrawn.
        cell->Invalidate();
    }
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // A plain press on an unselected cell selects it at once. A Ctrl press, or a press on a
        // selected cell, waits for the release, so dragging a multi-selection keeps it whole.
        if (!event->modifiers().testFlag(Qt::ControlModifier) && !cell->Selected())
            cell->Select(event->modifiers());
        // Selecting may have run the owner's handler; the cell may be gone.
        if (IndexOfCell(cell) >= 0) {
            // The press point is the origin for the drag threshold in mouseMoveEvent.
            cell->pressPoint_ = pos;
            pressed_ = cell;
        }
        return;
    }
    QMenu *menu = popupMenu_;
    if (!menu)
        return;
    // The id is taken before the menu opens. Menu actions may free the cell or the box, so
    // afterwards the box is checked through QPointer and the cell is looked up again by id.
    const quint64 id = cell->id_;
    if (!cell->Selected())
        cell->Select(Qt::NoModifier);
    const QPointer<TTemplateBox> alive(this);
    PopupMenuFor(menu, this, viewport()->mapToGlobal(pos));
    if (!alive)
        return;
    if (TTemplateThumb *still = cellsById_.value(id))
        still->Invalidate();
}

void TTemplateBox::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton) || !canDrag_ || dragging_ || !pressed_) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // A drag starts once the pointer is more than 5 pixels from the press point on either axis.
    // Example: a move of (4, 6) starts one.
    const QPoint d = event->position().toPoint() - pressed_->pressPoint_;
    if (std::abs(d.x()) > kDragDistance || std::abs(d.y()) > kDragDistance)
        StartDrag(pressed_);
}

// Drags the records of every selected cell. If none of them has a record, it falls back to the
// pressed cell. Pictures larger than a thumb are scaled down with the aspect ratio kept, and the
// hot spot is the picture's centre. The program's drag cursor is used only when it loads.
void TTemplateBox::StartDrag(TTemplateThumb *cell) {
    std::vector<const TZuTemplate *> dragged;
    for (int i = 0; i < selection_->Count(); ++i)
        if (const TZuTemplate *t = selection_->Items(i)->template_)
            dragged.push_back(t);
    if (dragged.empty() && cell->template_)
        dragged.push_back(cell->template_);
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kTemplateMimeType), TemplateDragData(dragged));
    // QPointer so that a drag deleted by the OnStartDrag handler is detected, and exec is then
    // skipped.
    const QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mime);
    if (!cell->picture_.isNull()) {
        const QImage shown = cell->picture_.width() > thumbWidth_ || cell->picture_.height() > thumbHeight_
                                 ? cell->picture_.scaled(thumbWidth_, thumbHeight_, Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation)
                                 : cell->picture_;
        drag->setPixmap(QPixmap::fromImage(shown));
        drag->setHotSpot(QPoint(shown.width() / 2, shown.height() / 2));
    }
    const QPixmap cursor = ProgramCursor(kDragCursor).pixmap();
    if (!cursor.isNull())
        drag->setDragCursor(cursor, Qt::CopyAction);

    const quint64 id = cell->id_;
    const QPointer<TTemplateBox> alive(this);
    dragging_ = true;
    // Marks the cell so the release that ends this drag is not treated as a click.
    cell->startingDrag_ = true;
    if (OnStartDrag)
        OnStartDrag(this, drag);
    const Qt::DropAction action = drag ? drag->exec(Qt::CopyAction) : Qt::IgnoreAction;
    // The box or the cell may be gone once exec returns. The box is checked here, and the cell is
    // looked up by id below.
    if (!alive)
        return;
    QObject *target = action != Qt::IgnoreAction && drag ? drag->target() : nullptr;
    QPoint at;
    if (auto *widget = qobject_cast<QWidget *>(target))
        at = widget->mapFromGlobal(QCursor::pos());
    dragging_ = false;
    if (TTemplateThumb *still = cellsById_.value(id))
        still->startingDrag_ = false;
    pressed_ = nullptr;
    if (OnEndDrag)
        OnEndDrag(this, target, at);
}

// pressed_ is cleared on every left release. Ctrl toggles the released cell. A plain release
// inside a multi-selection narrows it to this cell, which completes the choice deferred by
// mousePressEvent.
void TTemplateBox::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    TTemplateThumb *cell = pressed_;
    pressed_ = nullptr;
    if (!cell || cell->startingDrag_)
        return;
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        if (cell->Selected())
            cell->Deselect();
        else
            cell->Select(event->modifiers());
    } else if (selection_->Count() > 1) {
        cell->Select(Qt::NoModifier);
    }
}

// A double click's second press arrives as this event, so it is passed to mousePressEvent to get
// the same selection and menu behaviour. OnDblClick fires only for the left button, and only over
// a cell.
void TTemplateBox::mouseDoubleClickEvent(QMouseEvent *event) {
    TTemplateThumb *cell = CellAt(event->position().toPoint());
    if (!cell) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // The second press of a double click is a press too.
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}
