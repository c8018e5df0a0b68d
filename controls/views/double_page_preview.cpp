#include "controls/views/double_page_preview.h"

#include "core/i18n/language_source.h"
#include "core/startup/environment.h"
#include "core/util/colors.h"
#include "document/editor/book_format.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/model/double_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kThumbBoxWidth = 100;
constexpr int kThumbBoxHeight = 71;
constexpr int kThumbBoxMargin = 5;

// Windows system colour indices as the colour helpers resolve them.
constexpr TColor kActiveCaption = static_cast<TColor>(0x80000002u);
constexpr TColor kCaptionText = static_cast<TColor>(0x80000009u);
constexpr TColor kHighlight = static_cast<TColor>(0x8000000Du);

QString ObjectsText(const char *Key) {
    const TLanguageSource *source = ObjectsLanguageSource();
    return source ? source->GetTextW(QLatin1String(Key)) : QString();
}

bool IsChineseLanguage() {
    const TLanguageSource *source = ObjectsLanguageSource();
    return source && source->IsChinese();
}

QColor CaptionBoxColour() {
    const QRgb product = GuiColors()[3];
    if (product != 0)
        return QColor(qRed(product), qGreen(product), qBlue(product));
    // The active caption colour at alpha 176 over white.
    const QRgb c = WinColorToRgb(kActiveCaption);
    const auto blend = [](int v) { return (v * 176 + 255 * (255 - 176)) / 255; };
    return QColor(blend(qRed(c)), blend(qGreen(c)), blend(qBlue(c)));
}

} // namespace

int ThumbCellLeft(int Index, int Count, bool RightToLeft, int ScrollX) {
    const int base = RightToLeft ? (Count - 1) * kThumbCellWidth : 0;
    return base + Index * (RightToLeft ? -1 : 1) * kThumbCellWidth - ScrollX;
}

QPoint ThumbnailOrigin(QSize Thumbnail) {
    return {kThumbBoxMargin + (kThumbBoxWidth - Thumbnail.width()) / 2,
            kThumbBoxMargin + (kThumbBoxHeight - Thumbnail.height()) / 2};
}

QRect ThumbCaptionBox(bool Chinese) { return {5, 76, 100, Chinese ? 13 : 12}; }

QPoint ThumbCaptionOrigin(QSize Text, bool Chinese) {
    return {(kThumbCellWidth - Text.width()) / 2, kThumbCellHeight - Text.height() / 2 - (Chinese ? 11 : 12)};
}

bool ThumbShowsWarning(const TFBDoublePage &Spread) { return Spread.HasWarnings(kThumbIgnoredWarnings); }

bool ThumbWarningHit(const TFBDoublePage &Spread, QPoint At) {
    return QRect(kThumbWarningOrigin, kThumbWarningSource.size()).contains(At) &&
           ThumbShowsWarning(Spread);
}

QString ThumbHintText(bool DraggableMiddle, bool Warnings, const QString &DragText, const QString &WarningText) {
    QString hint = DraggableMiddle ? DragText : QString();
    if (Warnings) {
        if (!hint.isEmpty())
            hint += QStringLiteral("\n\n");
        hint += WarningText;
    }
    return hint;
}

bool ThumbDropAccepted(const TThumbDropPlace &Place) {
    if (Place.TargetIndex < 0 || Place.SelectedIndex < 0 || !Place.TargetMiddle)
        return false;
    const int distance = std::abs(Place.TargetIndex - Place.SelectedIndex);
    if (distance > 1)
        return true;
    if (distance == 0)
        return false;
    const int selectedCentre = Place.SelectedLeft + Place.SelectedWidth / 2;
    return std::abs(Place.CursorX - selectedCentre) > Place.TargetWidth;
}

int ThumbDropIndicatorLeft(const TThumbDropPlace &Place) {
    const bool rightOfCentre = Place.CursorX > Place.TargetLeft + Place.TargetWidth / 2;
    return rightOfCentre ? Place.TargetLeft + Place.TargetWidth - kDropIndicatorWidth / 2
                         : Place.TargetLeft - kDropIndicatorWidth / 2;
}

int ThumbDropIndex(const TThumbDropPlace &Place, bool RightToLeft) {
    const bool leftHalf = Place.CursorX - Place.TargetLeft < Place.TargetWidth / 2;
    const bool leftOfSelected = Place.CursorX < Place.SelectedLeft;
    const int step = RightToLeft ? -1 : 1;
    int g = Place.TargetIndex;
    if (leftHalf)
        g -= step;
    if (leftOfSelected)
        g += step;
    return g;
}

bool ThumbDragStarts(QPoint Down, QPoint Now) {
    return std::abs(Now.x() - Down.x()) > kThumbDragStart || std::abs(Now.y() - Down.y()) > kThumbDragStart;
}

bool ThumbDropInTime(qint64 DragStartTick, qint64 Now) { return Now - DragStartTick > kThumbDropGuardMs; }

bool ThumbAutoScrollArmed(int X, int LeftBound, int RightBound) { return X < LeftBound + 10 || X > RightBound - 50; }

int ThumbAutoScrollStep(int X, int LeftBound, int RightBound) {
    if (X > RightBound - 10)
        return 1;
    if (X < LeftBound + 10)
        return -1;
    return 0;
}

// --- Drop indicator ---------------------------------------------------------

TFBDoublePageThumbDM::TFBDoublePageThumbDM(QWidget *Parent) : QWidget(Parent) {
    setGeometry(0, 0, kDropIndicatorWidth, kThumbCellHeight);
    setEnabled(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::DragMoveCursor);
    hide();
}

void TFBDoublePageThumbDM::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 0, 0));
}

// --- Cell -------------------------------------------------------------------

TFBDoublePageThumb::TFBDoublePageThumb(TFBDoublePagePreview *Strip, bool Refresh, TFBDoublePage *Spread)
    : QWidget(Strip->Content()), Spread(Spread), strip_(Strip) {
    setFixedSize(kThumbCellWidth, kThumbCellHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A pending thumbnail waits for the strip's idle render.
    if (Spread && (Refresh || !Spread->ThumbnailPending))
        Spread->GetThumbnail(Refresh);
    UpdateHint();
}

int TFBDoublePageThumb::GetIndex() const {
    const auto &cells = strip_->Cells;
    const auto it = std::find(cells.begin(), cells.end(), this);
    return it == cells.end() ? -1 : static_cast<int>(it - cells.begin());
}

bool TFBDoublePageThumb::IsMiddle() const { return Spread && Spread->Part == spMiddle; }

void TFBDoublePageThumb::UpdateHint() {
    setToolTip(IsMiddle() ? ObjectsText("TxtPageDragDrop") : QString());
}

QString TFBDoublePageThumb::HintText() const {
    return ThumbHintText(IsMiddle() && strip_->AllowDrag, Spread && ThumbShowsWarning(*Spread),
                         ObjectsText("TxtPageDragDrop"), ObjectsText("TxtPageWarnings"));
}

bool TFBDoublePageThumb::event(QEvent *Event) {
    if (Event->type() == QEvent::ToolTip) {
        const QString hint = HintText();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(Event)->globalPos(), hint, this);
        return true;
    }
    return QWidget::event(Event);
}

void TFBDoublePageThumb::Repaint() {
    if (isVisible())
        repaint();
}

QImage TFBDoublePageThumb::Render() const {
    QImage image(kThumbCellWidth, kThumbCellHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), strip_->viewport()->palette().color(QPalette::Base));
    const QColor highlight(WinColorToRgb(kHighlight));
    p.setPen(highlight);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(2, 1), QPoint(107, 92)));

    if (Spread) {
        // Until its turn a pending thumbnail paints the old image, or white.
        const QImage &thumb = Spread->ThumbnailPending ? Spread->Thumbnail : Spread->GetThumbnail(false);
        p.save();
        p.setClipRect(kThumbBoxMargin, kThumbBoxMargin, kThumbBoxWidth, kThumbBoxHeight);
        if (!thumb.isNull()) {
            p.drawImage(ThumbnailOrigin(thumb.size()), thumb);
        } else if (Spread->ThumbnailPending) {
            const QSize size = Spread->ThumbnailSize();
            p.fillRect(QRect(ThumbnailOrigin(size), size), Qt::white);
        }
        p.restore();
    }

    const bool chinese = IsChineseLanguage();
    p.fillRect(ThumbCaptionBox(chinese), CaptionBoxColour());
    QString caption;
    if (Spread)
        Spread->GetCaption(caption);
    if (!caption.isEmpty()) {
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSize(chinese ? 8 : 7);
        p.setFont(font);
        p.setPen(QColor(WinColorToRgb(kCaptionText)));
        const QFontMetrics metrics(font);
        const QSize size(metrics.horizontalAdvance(caption), metrics.height());
        p.drawText(QRect(ThumbCaptionOrigin(size, chinese), size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   caption);
    }

    if (strip_->SelectedCell() == this) {
        constexpr int w = 3;
        p.fillRect(0, 0, kThumbCellWidth, w, highlight);
        p.fillRect(0, kThumbCellHeight - w, kThumbCellWidth, w, highlight);
        p.fillRect(0, 0, w, kThumbCellHeight, highlight);
        p.fillRect(kThumbCellWidth - w, 0, w, kThumbCellHeight, highlight);
    }

    if (Spread && ThumbShowsWarning(*Spread)) {
        const QImage &icon = WarningIcon().Image();
        if (icon.width() >= kThumbWarningSource.width() && icon.height() >= kThumbWarningSource.height())
            p.drawImage(kThumbWarningOrigin, icon, kThumbWarningSource);
    }
    return image;
}

void TFBDoublePageThumb::paintEvent(QPaintEvent *) {
    if (strip_->UpdateLock() > 0)
        return;
    QPainter p(this);
    p.drawImage(0, 0, Render());
}

void TFBDoublePageThumb::MouseDown(QMouseEvent *Event, bool Double) {
    if (Event->button() != Qt::LeftButton || Pressed)
        return;
    Pressed = true;
    DownX = Event->position().toPoint().x();
    DownY = Event->position().toPoint().y();
    if (strip_->SelectedCell() != this) {
        TFBDoublePageThumb *old = strip_->selectedCell_;
        strip_->selectedCell_ = nullptr;
        if (old)
            old->Repaint();
        strip_->SelectIndexIfChanged(GetIndex());
    }
    if (Double) {
        if (strip_->OnDblClick)
            strip_->OnDblClick(*this);
    } else if (Spread && strip_->OnWarningClick && ThumbWarningHit(*Spread, QPoint(DownX, DownY))) {
        // The window the click opens takes the release.
        Pressed = false;
        strip_->OnWarningClick(*this);
    }
}

void TFBDoublePageThumb::mousePressEvent(QMouseEvent *Event) { MouseDown(Event, false); }

void TFBDoublePageThumb::mouseDoubleClickEvent(QMouseEvent *Event) { MouseDown(Event, true); }

void TFBDoublePageThumb::mouseMoveEvent(QMouseEvent *Event) {
    const QPoint global = Event->globalPosition().toPoint();
    if (strip_->Dragging()) {
        strip_->DragOver(global);
        return;
    }
    if (!(Event->buttons() & Qt::LeftButton) || !Pressed || !strip_->AllowDrag)
        return;
    if (!ThumbDragStarts(QPoint(DownX, DownY), Event->position().toPoint()))
        return;
    if (IsMiddle() && strip_->SelectedCell() && strip_->DragEnabled && !strip_->ReadOnly()) {
        DragStartTick = TFBEdit::TickCount();
        strip_->BeginDrag();
        strip_->DragOver(global);
    }
}

void TFBDoublePageThumb::mouseReleaseEvent(QMouseEvent *Event) {
    if (Event->button() != Qt::LeftButton)
        return;
    Pressed = false;
    DownX = Event->position().toPoint().x();
    DownY = Event->position().toPoint().y();
    if (strip_->Dragging())
        strip_->EndDrag(true, Event->globalPosition().toPoint());
}

// --- Strip ------------------------------------------------------------------

TFBDoublePagePreview::TFBDoublePagePreview(QWidget *Owner) : QScrollArea(Owner) {
    // Cells are placed by index and direction, never mirrored by Qt.
    setLayoutDirection(Qt::LeftToRight);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setSingleStep(kThumbScrollStep);
    setBackgroundRole(QPalette::Base);
    auto *content = new QWidget;
    content->resize(0, kThumbCellHeight);
    content->setBackgroundRole(QPalette::Base);
    setWidget(content);
    setMinimumHeight(kThumbCellHeight + horizontalScrollBar()->sizeHint().height() + 2 * frameWidth());
    Direction = RightToLeftLayout() ? -1 : 1;
    dropIndicator_ = new TFBDoublePageThumbDM(content);
    scrollTimer_ = new QTimer(this);
    scrollTimer_->setInterval(kThumbScrollIntervalMs);
    connect(scrollTimer_, &QTimer::timeout, this, [this] { AutoScroll(); });
    thumbTimer_ = new QTimer(this);
    thumbTimer_->setSingleShot(true);
    connect(thumbTimer_, &QTimer::timeout, this, [this] { RenderPendingThumbnails(); });
}

TFBDoublePagePreview::~TFBDoublePagePreview() {
    if (dragging_)
        QApplication::restoreOverrideCursor();
}

TFBDoublePageThumb *TFBDoublePagePreview::Cell(int Index) const {
    return Index >= 0 && Index < CellCount() ? Cells[static_cast<size_t>(Index)] : nullptr;
}

void TFBDoublePagePreview::BeginUpdate() {
    if (updateLock_++ == 0)
        widget()->setUpdatesEnabled(false);
}

void TFBDoublePagePreview::EndUpdate(bool Reselect, bool Invalidate) {
    if (updateLock_ == 0 || --updateLock_ > 0)
        return;
    widget()->setUpdatesEnabled(true);
    // Laid out even without a selection, or a strip filled before its first
    // selection would keep every cell at the left edge.
    LayoutCells();
    if (selectedIndex_ == -1)
        return;
    if (!selectedCell_) {
        // A deletion in the update dropped the framed cell: the one now in
        // its place takes the frame, as after a deletion of its own.
        selectedIndex_ = std::min(selectedIndex_, CellCount() - 1);
        selectedCell_ = Cell(selectedIndex_);
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollToCell(Cell(selectedIndex_));
    if (Reselect)
        SelectIndex(std::min(selectedIndex_, CellCount() - 1), true);
    if (Invalidate) {
        for (TFBDoublePageThumb *cell : Cells)
            cell->update();
        viewport()->update();
    }
}

void TFBDoublePagePreview::LayoutCells() {
    if (updateLock_ > 0)
        return;
    const int count = CellCount();
    widget()->resize(count * kThumbCellWidth, kThumbCellHeight);
    for (int i = 0; i < count; ++i)
        Cells[static_cast<size_t>(i)]->move(ThumbCellLeft(i, count, Direction < 0), 0);
}

void TFBDoublePagePreview::ShowCell(int Index) {
    const TFBDoublePageThumb *cell = Cell(Index);
    if (!cell || updateLock_ > 0)
        return;
    const QRect shown(widget()->mapFrom(viewport(), QPoint(0, 0)), viewport()->size());
    if (!shown.contains(cell->geometry()))
        horizontalScrollBar()->setValue(cell->geometry().center().x() - viewport()->width() / 2);
}

void TFBDoublePagePreview::AddSpread(TFBDoublePage *Spread) { InsertCell(-1, Spread, false); }

void TFBDoublePagePreview::InsertCell(int Index, TFBDoublePage *Spread, bool Refresh) {
    BeginUpdate();
    auto *cell = new TFBDoublePageThumb(this, Refresh, Spread);
    cell->show();
    if (Index < 0 || Index > CellCount())
        Cells.push_back(cell);
    else
        Cells.insert(Cells.begin() + Index, cell);
    if (Spread && Spread->ThumbnailPending)
        QueueThumbnail(cell);
    LayoutCells();
    EndUpdate(true, false);
}

void TFBDoublePagePreview::DeleteCell(int Index) {
    TFBDoublePageThumb *cell = Cell(Index);
    if (!cell)
        return;
    BeginUpdate();
    if (dragging_)
        EndDrag(false, QPoint());
    selectedCell_ = nullptr;
    Cells.erase(Cells.begin() + Index);
    // The cell may be the one whose mouse event led here.
    cell->Spread = nullptr;
    cell->hide();
    cell->deleteLater();
    LayoutCells();
    EndUpdate(true, false);
}

void TFBDoublePagePreview::Clear() {
    BeginUpdate();
    if (dragging_)
        EndDrag(false, QPoint());
    selectedIndex_ = -1;
    selectedCell_ = nullptr;
    pending_.clear();
    thumbTimer_->stop();
    for (TFBDoublePageThumb *cell : Cells) {
        cell->Spread = nullptr;
        cell->hide();
        cell->deleteLater();
    }
    Cells.clear();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EndUpdate(false, false);
}

void TFBDoublePagePreview::MoveThumb(int FromIndex, int ToIndex, bool MoveSpread) {
    if (FromIndex == ToIndex || !Cell(FromIndex) || !Cell(ToIndex))
        return;
    BeginUpdate();
    TFBDoublePageThumb *cell = Cells[static_cast<size_t>(FromIndex)];
    Cells.erase(Cells.begin() + FromIndex);
    Cells.insert(Cells.begin() + ToIndex, cell);
    if (MoveSpread && OnMoveSpread)
        OnMoveSpread(FromIndex, ToIndex);
    if (selectedCell_)
        selectedIndex_ = selectedCell_->GetIndex();
    LayoutCells();
    EndUpdate(true, false);
}

void TFBDoublePagePreview::SelectIndex(int Index, bool Notify) {
    TFBDoublePageThumb *old = selectedCell_;
    selectedIndex_ = Index;
    selectedCell_ = Cell(Index);
    if (old)
        old->Repaint();
    if (selectedCell_) {
        selectedCell_->Repaint();
        ScrollToCell(selectedCell_);
    }
    if (Notify && OnSelect)
        OnSelect(*this);
}

void TFBDoublePagePreview::Select(int Index) { SelectIndex(Index, false); }

void TFBDoublePagePreview::SelectIndexIfChanged(int Index) {
    if (Index != selectedIndex_)
        SelectIndex(Index, true);
}

void TFBDoublePagePreview::RefreshCell(int Index) {
    TFBDoublePageThumb *cell = Cell(Index);
    if (!cell || !cell->Spread)
        return;
    cell->Spread->ThumbnailPending = true;
    QueueThumbnail(cell);
}

void TFBDoublePagePreview::QueueThumbnail(TFBDoublePageThumb *Cell) {
    if (std::find(pending_.begin(), pending_.end(), Cell) == pending_.end())
        pending_.emplace_back(Cell);
    if (!thumbTimer_->isActive())
        thumbTimer_->start(0);
}

TFBDoublePageThumb *TFBDoublePagePreview::TakePendingCell() {
    // A deleted cell is gone or has let go of its spread.
    std::erase_if(pending_, [](const QPointer<TFBDoublePageThumb> &c) { return !c || !c->Spread; });
    if (pending_.empty())
        return nullptr;
    const QRect shown(widget()->mapFrom(viewport(), QPoint(0, 0)), viewport()->size());
    auto next = std::find(pending_.begin(), pending_.end(), selectedCell_);
    if (next == pending_.end())
        next = std::find_if(pending_.begin(), pending_.end(),
                            [&](const QPointer<TFBDoublePageThumb> &c) { return c->geometry().intersects(shown); });
    if (next == pending_.end())
        next = pending_.begin();
    TFBDoublePageThumb *cell = next->data();
    pending_.erase(next);
    return cell;
}

void TFBDoublePagePreview::RenderPendingThumbnails() {
    QElapsedTimer clock;
    clock.start();
    while (TFBDoublePageThumb *cell = TakePendingCell()) {
        // Never inside a command (a dialog's or a progress's event loop).
        const TFBEdit *edit = cell->Spread->Edit;
        if (updateLock_ > 0 || (edit && (edit->UpdateLock != 0 || edit->BusyState() != bsIdle))) {
            pending_.emplace(pending_.begin(), cell);
            thumbTimer_->start(kThumbIdleRetryMs);
            return;
        }
        // A reader may have rendered it meanwhile: then it is only painted.
        cell->Spread->GetThumbnail(false);
        cell->update();
        if (clock.elapsed() >= kThumbIdleBatchMs)
            break;
    }
    if (!pending_.empty())
        thumbTimer_->start(0);
}

void TFBDoublePagePreview::RepaintCell(int Index) {
    if (TFBDoublePageThumb *cell = Cell(Index))
        cell->Repaint();
}

void TFBDoublePagePreview::RefreshChanged() {
    for (int i = 0; i < CellCount(); ++i) {
        const TFBDoublePageThumb *cell = Cells[static_cast<size_t>(i)];
        if (cell->Spread && cell->Spread->Changed) {
            RefreshCell(i);
            // Seen: the next refresh renders it only when it changes again.
            cell->Spread->Changed = 0;
        }
    }
}

void TFBDoublePagePreview::UpdateHints() {
    for (TFBDoublePageThumb *cell : Cells)
        cell->UpdateHint();
    viewport()->update();
}

void TFBDoublePagePreview::ScrollToCell(const TFBDoublePageThumb *Cell) {
    if (Cell && updateLock_ == 0)
        ensureWidgetVisible(const_cast<TFBDoublePageThumb *>(Cell), 0, 0);
}

// --- Dragging ---------------------------------------------------------------

bool TFBDoublePagePreview::DropPlaceAt(QPoint Global, TThumbDropPlace &Place) const {
    if (!selectedCell_ || !viewport()->rect().contains(viewport()->mapFromGlobal(Global)))
        return false;
    const QPoint at = widget()->mapFromGlobal(Global);
    for (int i = 0; i < CellCount(); ++i) {
        const TFBDoublePageThumb *cell = Cells[static_cast<size_t>(i)];
        if (!cell->isVisible() || !cell->geometry().contains(at))
            continue;
        Place.TargetIndex = i;
        Place.TargetMiddle = cell->Spread && cell->Spread->Part == spMiddle;
        Place.TargetLeft = cell->x();
        Place.TargetWidth = cell->width();
        Place.SelectedIndex = selectedCell_->GetIndex();
        Place.SelectedLeft = selectedCell_->x();
        Place.SelectedWidth = selectedCell_->width();
        Place.CursorX = at.x();
        return true;
    }
    return false;
}

void TFBDoublePagePreview::BeginDrag() {
    if (dragging_)
        return;
    dragging_ = true;
    QApplication::setOverrideCursor(Qt::ForbiddenCursor);
}

void TFBDoublePagePreview::DragOver(QPoint Global) {
    if (!dragging_)
        return;
    TThumbDropPlace place;
    const bool accepted = DropPlaceAt(Global, place) && ThumbDropAccepted(place);
    const QPoint local = mapFromGlobal(Global);
    if (ThumbAutoScrollArmed(local.x(), 0, width()))
        scrollTimer_->start();
    else
        scrollTimer_->stop();
    if (accepted) {
        const int left = ThumbDropIndicatorLeft(place);
        if (left != dropIndicator_->x() || dropIndicator_->isHidden()) {
            dropIndicator_->move(left, 0);
            dropIndicator_->raise();
            dropIndicator_->show();
        }
    } else {
        dropIndicator_->hide();
        dropIndicator_->move(0, 0);
    }
    QApplication::changeOverrideCursor(accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void TFBDoublePagePreview::EndDrag(bool Drop, QPoint Global) {
    if (!dragging_)
        return;
    dragging_ = false;
    scrollTimer_->stop();
    HideDropIndicator();
    QApplication::restoreOverrideCursor();
    if (!Drop)
        return;
    TThumbDropPlace place;
    if (ReadOnly() || !DropPlaceAt(Global, place) || !ThumbDropAccepted(place) ||
        !ThumbDropInTime(selectedCell_->DragStartTick, TFBEdit::TickCount()))
        return;
    MoveThumb(place.SelectedIndex, ThumbDropIndex(place, Direction < 0), true);
}

void TFBDoublePagePreview::HideDropIndicator() { dropIndicator_->hide(); }

void TFBDoublePagePreview::AutoScroll() {
    const int x = mapFromGlobal(QCursor::pos()).x();
    switch (ThumbAutoScrollStep(x, 0, width())) {
    case 1:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case -1:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    default:
        scrollTimer_->stop();
        break;
    }
}
