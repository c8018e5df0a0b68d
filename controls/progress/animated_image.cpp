#include "controls/progress/animated_image.h"

#include <QPainter>

TAnimatedImage::TAnimatedImage(QWidget *parent) : QWidget(parent) {
    timer_.setInterval(150);
    connect(&timer_, &QTimer::timeout, this, &TAnimatedImage::NextFrame);
}

void TAnimatedImage::SetGlyph(const QImage &strip) {
    glyph_ = strip;
    frame_ = 0;
    update();
}

int TAnimatedImage::NumFrames() const {
    return glyph_.isNull() || glyph_.height() <= 0 ? 0 : glyph_.width() / glyph_.height();
}

void TAnimatedImage::SetActive(bool value) {
    active_ = value;
    if (value)
        timer_.start();
    else
        timer_.stop();
}

void TAnimatedImage::NextFrame() {
    const int n = NumFrames();
    frame_ = n > 0 ? (frame_ + 1) % n : 0;
    update();
}

void TAnimatedImage::paintEvent(QPaintEvent *) {
    if (NumFrames() == 0)
        return;
    const int side = glyph_.height();
    QPainter p(this);
    p.drawImage(QPoint((width() - side) / 2, (height() - side) / 2), glyph_, QRect(frame_ * side, 0, side, side));
}
