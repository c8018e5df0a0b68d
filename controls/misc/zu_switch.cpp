/*
 * Shows one frame of a horizontal strip of equal frames, chosen by the state. A press on TZuSwitch
 * advances the state and wraps after the last frame, while TZuPivot sets the state to the spot
 * pressed.
 */
#include "controls/misc/zu_switch.h"

#include "core/util/drawing.h"

#include <QMouseEvent>
#include <QPainter>

TZuSwitch::TZuSwitch(QWidget *parent) : QWidget(parent) { resize(32, 32); }

void TZuSwitch::SetGlyphs(const QImage &glyph, const QImage &disabled) {
    Glyph = glyph;
    GlyphDisabled = disabled;
    update();
}

void TZuSwitch::SetNumGlyphs(int value) {
    numGlyphs_ = qMax(1, value);
    update();
}

void TZuSwitch::SetState(int value) {
    state_ = value;
    update();
}

void TZuSwitch::paintEvent(QPaintEvent *) {
    if (Glyph.isNull())
        return;
    const QImage &strip = !isEnabled() && !GlyphDisabled.isNull() ? GlyphDisabled : Glyph;
    // Example: a 96 px strip with 3 glyphs gives 32 px frames, and state 2 draws x 64..95. A strip
    // narrower than the glyph count draws nothing.
    const int w = strip.width() / numGlyphs_;
    if (w <= 0)
        return;
    QPainter p(this);
    // The strip's top-left pixel is passed as the key colour.
    DrawBitmapKeyColor(p, 0, 0, strip.pixel(0, 0), strip, QRect(state_ * w, 0, w, strip.height()));
}

void TZuSwitch::mousePressEvent(QMouseEvent *event) {
    state_ = (state_ + 1) % numGlyphs_;
    update();
    emit OnSwitched();
    QWidget::mousePressEvent(event);
}

TZuPivot::TZuPivot(QWidget *parent) : TZuSwitch(parent) { SetNumGlyphs(9); }

QRect TZuPivot::SpotRect(int state) {
    static const QPoint corners[9] = {{13, 13}, {3, 3},   {13, 3}, {23, 3}, {23, 13},
                                      {23, 23}, {13, 23}, {3, 23}, {3, 13}};
    if (state < 0 || state > 8)
        return {};
    return QRect(corners[state], QSize(7, 7));
}

int TZuPivot::SpotAt(QPoint point) {
    // The spots do not overlap; state 0 covers 13..19 on both axes.
    for (int state = 0; state < 9; ++state)
        if (SpotRect(state).contains(point))
            return state;
    return -1;
}

// Skips TZuSwitch's cycling. A press outside all spots leaves the state unchanged and emits
// nothing.
void TZuPivot::mousePressEvent(QMouseEvent *event) {
    const int spot = SpotAt(event->position().toPoint());
    if (spot >= 0) {
        SetState(spot);
        emit OnSwitched();
    }
    QWidget::mousePressEvent(event);
}
