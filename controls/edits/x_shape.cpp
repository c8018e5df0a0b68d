/*
 * Paints one shape from pen and brush settings and emits OnClick for a left click released inside
 * the widget. Each setter stores its value and calls update(), so the next paintEvent draws the
 * change. The press and release handlers share pressed_ to recognise a click.
 */
#include "controls/edits/x_shape.h"

#include <QMouseEvent>
#include <QPainter>

TXShape::TXShape(QWidget *parent) : QWidget(parent) { resize(65, 65); }

void TXShape::SetShape(TShapeType value) {
    shape_ = value;
    update();
}
void TXShape::SetBrushColor(const QColor &value) {
    brushColor_ = value;
    update();
}
void TXShape::SetBrushStyle(Qt::BrushStyle value) {
    brushStyle_ = value;
    update();
}
void TXShape::SetPenColor(const QColor &value) {
    penColor_ = value;
    update();
}
void TXShape::SetPenWidth(int value) {
    // A negative width becomes 0, which paints no outline at all.
    penWidth_ = qMax(0, value);
    update();
}
void TXShape::SetPenStyle(Qt::PenStyle value) {
    penStyle_ = value;
    update();
}

void TXShape::SetOpaque(bool value) {
    opaque_ = value;
    // The attribute holds only because paintEvent fills the whole rectangle with the window brush
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent, value);
    update();
}

void TXShape::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (opaque_)
        p.fillRect(rect(), palette().window());
    // Antialiasing is switched on for the rounded and elliptic shapes.
    p.setRenderHint(QPainter::Antialiasing, shape_ >= stRoundRect);
    QPen pen(penColor_, penWidth_, penStyle_);
    if (penWidth_ == 0)
        pen = Qt::NoPen;
    p.setPen(pen);
    p.setBrush(QBrush(brushColor_, brushStyle_));
    // The outline lies inside the control.
    const qreal inset = penWidth_ / 2.0;
    QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        // Square and circle use the largest centred square.
        const qreal side = qMin(r.width(), r.height());
        r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    switch (shape_) {
    case stRoundRect:
    case stRoundSquare: {
        const qreal radius = qMin(r.width(), r.height()) / 8;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case stEllipse:
    case stCircle: p.drawEllipse(r); break;
    case stRectangle:
    case stSquare:
    default: p.drawRect(r); break;
    }
}

void TXShape::mousePressEvent(QMouseEvent *event) {
    // Only a left press arms a click.
    pressed_ = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void TXShape::mouseReleaseEvent(QMouseEvent *event) {
    // A release outside the widget cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QWidget::mouseReleaseEvent(event);
    if (click)
        emit OnClick();
}
