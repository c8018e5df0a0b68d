/*
 * Holds an integer position kept inside min..max, paints it as a track line with a bevelled
 * handle, and turns left-button presses and drags into new positions. The range setters send the
 * current position back through SetPosition, so a clamp caused by a range change also emits
 * OnChange. Mouse changes go through UserPosition, which adds OnUserChange. HandleLeft maps a
 * position to pixels and PositionAt maps pixels back, both scaling over the track length minus the
 * handle size. dragging_ and grabOffset_ are set on press, read on move and cleared on release,
 * while hot_ follows enter and leave and only affects painting.
 */
#include "controls/sliders/zu_gauge.h"

#include "core/util/numbers.h"

#include <QMouseEvent>
#include <QPainter>

TZuGauge::TZuGauge(QWidget *parent) : QWidget(parent) {
    // Hover events plus no focus: with no key handling shown, the gauge changes only through its
    // setters and the mouse.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

void TZuGauge::SetKind(TGaugeKind value) {
    kind_ = value;
    update();
}

void TZuGauge::SetMin(int value) {
    min_ = value;
    // Raising Min above Max drags Max along so the range never inverts; e.g. 0..100 with
    // SetMin(150) becomes 150..150 and the position is clamped to 150.
    if (max_ < min_)
        max_ = min_;
    // Re-clamps the current position to the new range; OnChange is emitted only if that clamp
    // actually moves it.
    SetPosition(position_);
    update();
}

void TZuGauge::SetMax(int value) {
    max_ = value;
    if (min_ > max_)
        min_ = max_;
    SetPosition(position_);
    update();
}

void TZuGauge::SetPosition(int value) {
    value = qBound(min_, value, max_);
    // An unchanged value gives neither a repaint nor a signal, which is what lets UserPosition
    // tell a real move from none.
    if (value == position_)
        return;
    position_ = value;
    update();
    emit OnChange();
}

void TZuGauge::SetHandleSize(int value) {
    // The handle is kept at least one pixel wide.
    handleSize_ = qMax(1, value);
    update();
}

int TZuGauge::HandleLeft(int position) const {
    // qint64 keeps Max minus Min from overflowing for extreme ints; an empty range puts the handle
    // at 0.
    const qint64 range = qint64(max_) - min_;
    if (range <= 0)
        return 0;
    // E.g. width 109, handle 9, range 0..100, position 50: 100 * 50 / 100 = 50, so the handle
    // covers pixels 50..58; Min gives 0, which puts Min at the top when vertical.
    return int(RoundHalfEven(double(TrackLength() - handleSize_) * (qint64(position) - min_) / double(range)));
}

QRect TZuGauge::HandleRect() const {
    return kind_ == gkVertical ? QRect(0, HandleLeft(position_), width(), handleSize_)
                               : QRect(HandleLeft(position_), 0, handleSize_, height());
}

int TZuGauge::PositionAt(int x) const {
    // The pointer stands for the handle centre, so only half..length-half maps onto the range.
    const int half = handleSize_ / 2;
    const int length = TrackLength();
    const int span = length - handleSize_;
    if (span <= 0)
        return min_;
    // E.g. length 109, handle 9, range 0..100: x = 54 gives (54-4) * 100 / 100 = 50, the inverse
    // of HandleLeft(50), whose centre is 54; x = 0 clamps to 4 and gives Min.
    const int xl = qBound(half, x, qMax(half, length - half));
    return int(RoundHalfEven(double(xl - half) * (qint64(max_) - min_) / span)) + min_;
}

void TZuGauge::UserPosition(int value) {
    const int before = position_;
    SetPosition(value);
    // OnUserChange follows the OnChange from SetPosition, and only when the position really moved.
    if (position_ != before)
        emit OnUserChange();
}

void TZuGauge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const int half = handleSize_ / 2;
    const bool vertical = kind_ == gkVertical;
    const int length = TrackLength();
    const int middle = vertical ? width() / 2 : height() / 2;
    p.setPen(Qt::black);
    // The line runs between the handle centre's extremes and is skipped when the handle fills the
    // track.
    if (length - 2 * half > 0) {
        if (vertical)
            p.drawLine(middle, half, middle, length - half - 1);
        else
            p.drawLine(half, middle, length - half - 1, middle);
    }

    // The handle is drawn here, not by the style: Fusion draws nothing for a
    // lone scroll-bar slider element. A raised button face (sunken while
    // dragged, lighter while hot), its middle filled.
    const QRect handle = HandleRect();
    // Handles under 2 pixels thick are not drawn at all.
    if (handle.width() < 2 || handle.height() < 2)
        return;
    const QPalette &pal = palette();
    QColor face = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Button);
    if (hot_ && isEnabled() && !dragging_)
        face = face.lighter(108);
    p.fillRect(handle, face);
    const QColor light = pal.color(QPalette::Light), dark = pal.color(QPalette::Dark), shadow = pal.color(QPalette::Shadow);
    // Light and shadow swap while dragging so the same bevel reads as sunken.
    const QColor topLeft = dragging_ ? shadow : light, bottomRight = dragging_ ? light : shadow;
    const int l = handle.left(), t = handle.top(), r = handle.right(), b = handle.bottom();
    p.setPen(topLeft);
    // The top and left edges stop one pixel short so the bottom and right edges own the corners.
    p.drawLine(l, t, r - 1, t);
    p.drawLine(l, t, l, b - 1);
    p.setPen(bottomRight);
    p.drawLine(l, b, r, b);
    p.drawLine(r, t, r, b);
    // The inner dark line needs at least 4 pixels each way to fit inside the outer bevel.
    if (handle.width() > 3 && handle.height() > 3) {
        p.setPen(dark);
        if (dragging_) {
            p.drawLine(l + 1, t + 1, r - 2, t + 1);
            p.drawLine(l + 1, t + 1, l + 1, b - 2);
        } else {
            p.drawLine(l + 1, b - 1, r - 1, b - 1);
            p.drawLine(r - 1, t + 1, r - 1, b - 1);
        }
    }
}

void TZuGauge::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int x = Along(event->position());
    const int handleStart = HandleLeft(position_);
    dragging_ = true;
    // Pressing on the handle keeps its offset from the centre; e.g. handle at 50 (size 9), press
    // at 52 gives -2, and a move to 62 reads 64, giving position 60 with the pointer still 2 left
    // of centre.
    if (x >= handleStart && x < handleStart + handleSize_) {
        grabOffset_ = x - (handleStart + handleSize_ / 2);
    } else {
        // Beside the handle: jump there and drag from the new place.
        grabOffset_ = 0;
        UserPosition(PositionAt(x));
    }
    // Repaints so the handle shows sunken for the drag.
    update();
}

void TZuGauge::mouseMoveEvent(QMouseEvent *event) {
    // Moves count only after a left press on this gauge and while the button is still held.
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        UserPosition(PositionAt(Along(event->position()) - grabOffset_));
}

void TZuGauge::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        // The base handler runs for every release, whether or not a drag ended.
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

void TZuGauge::enterEvent(QEnterEvent *event) {
    hot_ = true;
    update();
    QWidget::enterEvent(event);
}

void TZuGauge::leaveEvent(QEvent *event) {
    hot_ = false;
    update();
    QWidget::leaveEvent(event);
}
