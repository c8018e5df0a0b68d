/*
 * A splitter handle that resizes one neighbouring widget, chosen by Align, and can carry a centred
 * button that collapses and restores that neighbour; TZuSplitter gives every handle this type.
 * maximized_ means the neighbour was collapsed by the button or dragged down to MinSize,
 * minimized_ means it was pushed the other way, and restoreSize_ keeps the size to go back to.
 * SetMaximized, SetMinimized and the end of a drag update these flags and emit OnMaximize,
 * OnMinimize or OnRestore. Every size change goes through ResizeNeighbour, which moves pixels only
 * between the two widgets on either side of the handle. The press handler chooses between a button
 * press and a drag, the move handler resizes or updates cursor and hover, and the release handler
 * ends the drag or toggles the collapse.
 */
#include "controls/splitter/splitter_ex.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

TSplitterEx::TSplitterEx(Qt::Orientation orientation, QSplitter *parent)
    : QSplitterHandle(orientation, parent), align_(orientation == Qt::Horizontal ? saLeft : saTop) {
    ButtonColor = palette().color(QPalette::Button);
    // Mouse tracking delivers moves with no button held, which the cursor and hover updates need.
    setMouseTracking(true);
    // Drops the handle's default split cursor; HitTest sets the real one once the pointer moves.
    unsetCursor();
}

void TSplitterEx::SetAlign(TSplitterAlign value) {
    align_ = value;
    update();
}

void TSplitterEx::SetAllowDrag(bool value) {
    allowDrag_ = value;
    // Reapplies the cursor at the pointer's current spot, since dragging may now be on or off.
    HitTest(mapFromGlobal(QCursor::pos()));
}

void TSplitterEx::SetAutoHighlightColor(bool value) {
    autoHighlight_ = value;
    if (value) {
        // The active caption colour moved 180/255 of the way to the button face.
        const QColor a = palette().color(QPalette::Active, QPalette::Highlight);
        const QColor f = palette().color(QPalette::Button);
        // Integer mix; e.g. a channel going from 0 to 255 gives 0 + 255 * 180 / 255 = 180.
        const auto mix = [](int from, int to) { return from + (to - from) * 180 / 255; };
        ButtonHighlightColor = QColor(mix(a.red(), f.red()), mix(a.green(), f.green()), mix(a.blue(), f.blue()));
    } else {
        ButtonHighlightColor = QColor(0xCF, 0xCF, 0xFF);
    }
    update();
}

void TSplitterEx::SetButtonWidth(int value) {
    // Negative widths become 0, and 0 makes ButtonRect empty, so no button.
    buttonWidth_ = qMax(0, value);
    update();
}

int TSplitterEx::IndexOfNeighbour() const {
    const int i = splitter()->indexOf(const_cast<TSplitterEx *>(this));
    // Handle i sits between widgets i-1 and i; handle 0 is never between two widgets, so it has no
    // neighbour.
    if (i <= 0)
        return -1;
    // Align names the screen side; a mirrored splitter lays its widgets out
    // from the right.
    bool before = align_ == saLeft || align_ == saTop;
    if (orientation() == Qt::Horizontal && splitter()->isRightToLeft())
        before = !before;
    // E.g. handle 2: saLeft or saTop gives widget 1 and saRight or saBottom widget 2, reversed for
    // a mirrored horizontal splitter.
    const int n = before ? i - 1 : i;
    return n < splitter()->count() ? n : -1;
}

QWidget *TSplitterEx::Neighbour() const {
    const int n = IndexOfNeighbour();
    QWidget *w = n >= 0 ? splitter()->widget(n) : nullptr;
    // A disabled or hidden neighbour counts as none, which blocks the button, dragging and
    // collapsing.
    return w && w->isEnabled() && !w->isHidden() ? w : nullptr;
}

int TSplitterEx::NeighbourSize() const {
    const int n = IndexOfNeighbour();
    // NeighbourSize does not check enabled or hidden state; an index past the list gives 0.
    return n >= 0 ? splitter()->sizes().value(n) : 0;
}

void TSplitterEx::ResizeNeighbour(int size) {
    const int n = IndexOfNeighbour();
    if (n < 0)
        return;
    const int i = splitter()->indexOf(this);
    // other is the widget on the far side of the handle from the neighbour.
    const int other = n == i ? i - 1 : i;
    QList<int> sizes = splitter()->sizes();
    // Only this pair changes and their total stays the same; e.g. sizes 100 and 300 with a request
    // of -2900 become 0 and 400.
    const int total = sizes[n] + sizes[other];
    sizes[n] = qBound(0, size, total);
    sizes[other] = total - sizes[n];
    splitter()->setSizes(sizes);
    update();
}

QRect TSplitterEx::ButtonRect() const {
    if (buttonWidth_ == 0)
        return {};
    QRect r;
    if (Vertical()) {
        // The button is centred along the handle with a 1-pixel margin; e.g. height 200, width 10
        // and ButtonWidth 60 give (1,70,8,60), or (4,70,2,60) when Beveled.
        const int len = qMin(buttonWidth_, height() - 2);
        r = QRect(1, qMax(1, (height() - len) / 2), width() - 2, len);
        if (Beveled)
            r.adjust(3, 0, -3, 0);
    } else {
        const int len = qMin(buttonWidth_, width() - 2);
        r = QRect(qMax(1, (width() - len) / 2), 1, len, height() - 2);
        if (Beveled)
            r.adjust(0, 3, 0, -3);
    }
    return r;
}

void TSplitterEx::showEvent(QShowEvent *event) {
    QSplitterHandle::showEvent(event);
    // Records the neighbour's starting size as the restore size, only while restoreSize_ is still
    // negative.
    if (restoreSize_ < 0 && Neighbour())
        restoreSize_ = NeighbourSize();
}

void TSplitterEx::HitTest(const QPoint &pos) {
    // Over the button the pointer shows ButtonCursor; otherwise the split cursor appears only
    // while dragging is allowed and no button-made collapse is in place.
    if (ShowButton && ButtonRect().contains(pos)) {
        setCursor(ButtonCursor);
        return;
    }
    if (!allowDrag_ || (ShowButton && maximized_))
        unsetCursor();
    else
        setCursor(Vertical() ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void TSplitterEx::SetMaximized(bool value) {
    if (value == maximized_)
        return;
    QWidget *n = Neighbour();
    if (!n)
        return;
    if (value) {
        // Coming from minimized keeps the restore size saved back then instead of recording the
        // minimized size.
        if (minimized_)
            minimized_ = false;
        else
            restoreSize_ = NeighbourSize();
        // Subtracting 3000 and clamping at 0 in ResizeNeighbour collapses any neighbour up to 3000
        // pixels.
        ResizeNeighbour(NeighbourSize() - 3000);
        maximized_ = true;
        emit OnMaximize();
    } else {
        ResizeNeighbour(restoreSize_);
        maximized_ = false;
        emit OnRestore();
    }
    HitTest(mapFromGlobal(QCursor::pos()));
}

void TSplitterEx::SetMinimized(bool value) {
    if (value == minimized_)
        return;
    QWidget *n = Neighbour();
    if (!n)
        return;
    if (value) {
        if (maximized_)
            maximized_ = false;
        else
            restoreSize_ = NeighbourSize();
        // saTop and saRight push the neighbour up by 3000 pixels, saLeft and saBottom down by
        // 3000.
        const int grow = align_ == saTop || align_ == saRight ? 3000 : -3000;
        ResizeNeighbour(NeighbourSize() + grow);
        minimized_ = true;
        emit OnMinimize();
    } else {
        ResizeNeighbour(restoreSize_);
        minimized_ = false;
        emit OnRestore();
    }
}

void TSplitterEx::mousePressEvent(QMouseEvent *event) {
    // No handler passes events to QSplitterHandle, so its built-in dragging never runs and all
    // resizing happens here.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    HitTest(pos);
    if (ShowButton && ButtonRect().contains(pos)) {
        pressedOnButton_ = true;
        // The press point is kept for the movement check on release.
        pressPoint_ = event->globalPosition().toPoint();
        return;
    }
    if (allowDrag_ && !(ShowButton && maximized_) && Neighbour()) {
        dragging_ = true;
        pressPoint_ = event->globalPosition().toPoint();
        // Each move measures from this size and press point, not from the previous move.
        dragStartSize_ = NeighbourSize();
    }
}

void TSplitterEx::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    if (dragging_) {
        if (!Neighbour())
            return;
        // The neighbour grows by the way the pointer went towards the page.
        const QPoint moved = event->globalPosition().toPoint() - pressPoint_;
        int size = dragStartSize_;
        switch (align_) {
        case saLeft:
            // E.g. saLeft with 200 at press and the pointer 30 pixels right gives 230, and saRight
            // gives 170.
            size += moved.x();
            break;
        case saRight:
            size -= moved.x();
            break;
        case saTop:
            size += moved.y();
            break;
        case saBottom:
            size -= moved.y();
            break;
        }
        // MinDragSize is applied first and MaxDragSize only when positive, so the maximum wins if
        // the two cross.
        size = qMax(size, MinDragSize);
        if (MaxDragSize > 0)
            size = qMin(size, MaxDragSize);
        ResizeNeighbour(size);
        return;
    }
    HitTest(pos);
    const bool over = ShowButton && ButtonRect().contains(pos);
    // Hover is tracked only outside a drag and repaints only when it changes.
    if (over != hot_) {
        hot_ = over;
        update();
    }
}

void TSplitterEx::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (dragging_) {
        dragging_ = false;
        const bool wasMaximized = maximized_;
        // Ending a drag at or below MinSize snaps to MinSize and counts as collapsed; any larger
        // size becomes the new restore size.
        if (NeighbourSize() <= MinSize) {
            maximized_ = true;
            ResizeNeighbour(MinSize);
            if (!wasMaximized)
                emit OnMaximize();
        } else {
            restoreSize_ = NeighbourSize();
            maximized_ = false;
            if (wasMaximized)
                emit OnRestore();
        }
        return;
    }
    if (pressedOnButton_) {
        pressedOnButton_ = false;
        const QPoint g = event->globalPosition().toPoint();
        // Movement is measured along the drag direction; up to 5 pixels, released over the button,
        // counts as a click that toggles the collapse.
        const int moved = Vertical() ? qAbs(g.x() - pressPoint_.x()) : qAbs(g.y() - pressPoint_.y());
        if (ButtonRect().contains(event->position().toPoint()) && moved <= 5)
            SetMaximized(!maximized_);
    }
}

// Double-clicks are dropped, so the second click of a pair does not start another press.
void TSplitterEx::mouseDoubleClickEvent(QMouseEvent *) {}

void TSplitterEx::leaveEvent(QEvent *event) {
    QSplitterHandle::leaveEvent(event);
    // Hover is kept while dragging so the button stays lit until the drag ends.
    if (hot_ && !dragging_) {
        hot_ = false;
        update();
    }
}

void TSplitterEx::DrawArrow(QPainter &p, const QRect &area, bool atStart) {
    // Points towards the collapse, away from it while collapsed.
    const int thickness = Vertical() ? area.width() : area.height();
    // The arrow is n pixels deep and 2n-1 long, with n odd and at least 1; e.g. a button 8 thick
    // gives n 7, an arrow 13 long.
    int n = thickness % 2 == 0 ? thickness - 1 : thickness;
    n = qMax(1, n);
    // Pointing follows Align and flips while maximized_ is set.
    const bool towardsStart = (align_ == saLeft || align_ == saTop) != maximized_;
    // The first arrow starts 4 pixels in and the second ends 4 pixels before the far end.
    const int along = atStart ? 4 : (Vertical() ? area.height() : area.width()) - 4 - (2 * n - 1);
    p.setPen(ArrowColor);
    for (int row = 0; row < n; ++row) {
        // Row 0 is the tip (one pixel), row n - 1 the base (2n - 1 pixels).
        const int across = towardsStart ? row : n - 1 - row;
        const int from = n - 1 - row, to = n - 1 + row;
        if (Vertical())
            p.drawLine(area.left() + (area.width() - n) / 2 + across, area.top() + along + from,
                       area.left() + (area.width() - n) / 2 + across, area.top() + along + to);
        else
            p.drawLine(area.left() + along + from, area.top() + (area.height() - n) / 2 + across,
                       area.left() + along + to, area.top() + (area.height() - n) / 2 + across);
    }
}

void TSplitterEx::paintEvent(QPaintEvent *event) {
    if (!DefaultDraw) {
        // Without DefaultDraw the base class paints the handle and the button is drawn over it.
        QSplitterHandle::paintEvent(event);
    }
    QPainter p(this);
    const QRect button = ShowButton ? ButtonRect() : QRect();
    if (DefaultDraw) {
        // The default look is a two-line groove, dark then light, along the middle, broken around
        // the button.
        p.fillRect(rect(), palette().color(QPalette::Window));
        const QColor shadow = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
        if (Vertical()) {
            const int x = width() / 2 - 1;
            for (const auto &[c, dx] : {std::pair{shadow, 0}, std::pair{light, 1}}) {
                p.setPen(c);
                if (button.isEmpty()) {
                    p.drawLine(x + dx, 0, x + dx, height() - 1);
                } else {
                    p.drawLine(x + dx, 0, x + dx, button.top() - 1);
                    p.drawLine(x + dx, button.bottom() + 1, x + dx, height() - 1);
                }
            }
        } else {
            const int y = height() / 2 - 1;
            for (const auto &[c, dy] : {std::pair{shadow, 0}, std::pair{light, 1}}) {
                p.setPen(c);
                if (button.isEmpty()) {
                    p.drawLine(0, y + dy, width() - 1, y + dy);
                } else {
                    p.drawLine(0, y + dy, button.left() - 1, y + dy);
                    p.drawLine(button.right() + 1, y + dy, width() - 1, y + dy);
                }
            }
        }
    }
    if (button.isEmpty())
        return;
    // Highlighting needs both hover and a valid highlight colour.
    const bool highlight = hot_ && ButtonHighlightColor.isValid();
    p.fillRect(button, highlight ? ButtonHighlightColor : ButtonColor);
    p.setPen(ButtonColor);
    p.drawRect(button.adjusted(0, 0, -1, -1));
    if (!DrawButtonArrow)
        return;
    DrawArrow(p, button, true);
    DrawArrow(p, button, false);
    // The grip between the arrows: pairs of lines across the button.
    const int thickness = Vertical() ? button.width() : button.height();
    const int n = qMax(1, thickness % 2 == 0 ? thickness - 1 : thickness);
    // The grip starts 4 pixels past the first arrow; e.g. n 7 and length 60 give lines at 21, 24
    // and so on up to 36, six pairs.
    const int start = 4 + (2 * n - 1) + 4;
    const int length = Vertical() ? button.height() : button.width();
    for (int at = start; at + 1 < length - start; at += 3) {
        for (int k = 0; k < 2; ++k) {
            p.setPen(k == 0 ? TextureColor1 : TextureColor2);
            if (Vertical())
                p.drawLine(button.left() + 2, button.top() + at + k, button.right() - 2, button.top() + at + k);
            else
                p.drawLine(button.left() + at + k, button.top() + 2, button.left() + at + k, button.bottom() - 2);
        }
    }
}

TZuSplitter::TZuSplitter(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent) {
    // 10-pixel handles leave room for the button; opaque resize shows widgets resizing live.
    setHandleWidth(10);
    setChildrenCollapsible(true);
    setOpaqueResize(true);
}

// Null when the index has no handle or the handle is not a TSplitterEx.
TSplitterEx *TZuSplitter::SplitterHandle(int index) const { return qobject_cast<TSplitterEx *>(handle(index)); }

// Each handle the splitter creates comes from here, so every one is a TSplitterEx.
QSplitterHandle *TZuSplitter::createHandle() { return new TSplitterEx(orientation(), this); }
