/*
 * Keeps the loaded ring unchanged and draws into a copy of it: the saturation-lightness square for
 * the current hue, and two indicators made by inverting pixels whose earlier colours are saved.
 * Setters and mouse handlers change h_, s_ and l_ and then call Redraw. A hue change repaints the
 * square and both indicators; a saturation or lightness change only moves the square's indicator.
 * Mouse points are scaled into picture coordinates first, and a left press decides whether the
 * drag that follows sets the hue or the square's values until the button is released.
 */
#include "controls/colors/color_wheel.h"

#include "controls/colors/color_grid.h"
#include "core/environment/resources.h"
#include "core/util/drawing.h"
#include "platform/graphics32/hsl.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The 24 pixels of an indicator around (0, 0).
QPoint IndicatorPixel(int i) {
    // Each pair (q, r) gives four points: as is, mirrored about y = 0.5, and both of these
    // transposed. For example, i = 9 takes pair (0, 5) with placement 1, giving (0, -4). The 24
    // points are all distinct and outline a box centred between pixels (0, 0) and (1, 1).
    static const QPoint pairs[6] = {{-2, 4}, {-1, 5}, {0, 5}, {1, 5}, {2, 5}, {3, 4}};
    const QPoint qr = pairs[i / 4];
    const int q = qr.x(), r = qr.y();
    switch (i % 4) {
    case 0: return {q, r};
    case 1: return {q, -r + 1};
    case 2: return {r, q};
    default: return {-r + 1, q};
    }
}

} // namespace

TColorWheel::TColorWheel(QWidget *parent) : QWidget(parent) {
    InitColorResources();
    ring_ = LoadBitmapResource(QStringLiteral("COLORWHEEL")).convertToFormat(QImage::Format_ARGB32);
    // A missing or wrongly sized picture becomes fully transparent, so no point lies on the ring,
    // but the square is still painted.
    if (ring_.size() != QSize(kSize, kSize)) {
        ring_ = QImage(kSize, kSize, QImage::Format_ARGB32);
        ring_.fill(Qt::transparent);
    }
    picture_ = ring_;
    setMouseTracking(true);
    resize(kSize, kSize);
    Redraw(true);
}

TColor TColorWheel::Color() const { return RgbToWinColor(HSLtoRGB(h_, s_, l_, 255)); }

void TColorWheel::SetColor(TColor value) {
    RGBtoHSL(WinColorToRgb(value), h_, s_, l_);
    Redraw(true);
}

void TColorWheel::SetH(float value) {
    if (value == h_)
        return;
    h_ = value;
    Redraw(true);
}

void TColorWheel::SetS(float value) {
    if (value == s_)
        return;
    s_ = value;
    Redraw(false);
}

void TColorWheel::SetL(float value) {
    if (value == l_)
        return;
    l_ = value;
    Redraw(false);
}

QPoint TColorWheel::HuePosition(float hue) {
    // Radius 88: hue 0 gives (98, 10) at the top, 0.25 gives (10, 98) on the left, and 0.75 gives
    // (186, 98).
    const double angle = kTwoPi * hue;
    return QPoint(kCentre - int(std::nearbyint(std::sin(angle) * (kCentre - 10))),
                  kCentre - int(std::nearbyint(std::cos(angle) * (kCentre - 10))));
}

float TColorWheel::HueAt(QPoint p) {
    // The left half yields hues in (0, 0.5) and the right half [0.5, 1], with the top giving 1,
    // not 0. For example, (98, 191) has dx 0 and dy 93, so the hue is 1 - pi / 2pi = 0.5.
    const int dx = p.x() - kCentre, dy = p.y() - kCentre;
    if (dx < 0)
        return float(std::atan2(double(-dx), double(-dy)) / kTwoPi);
    return float(1 - std::atan2(double(dx), double(-dy)) / kTwoPi);
}

void TColorWheel::DrawIndicator(TIndicator &indicator, QPoint pos) {
    indicator.Pos = pos;
    for (int i = 0; i < 24; ++i) {
        const QPoint p = pos + IndicatorPixel(i);
        if (!picture_.valid(p))
            continue;
        const QRgb c = picture_.pixel(p);
        indicator.Saved[i] = c;
        picture_.setPixel(p, qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), 255));
    }
}

void TColorWheel::RemoveIndicator(TIndicator &indicator) {
    if (indicator.Pos.x() < 0 && indicator.Pos.y() < 0)
        return;
    // Restored in reverse, so pixels drawn twice get their first colour back.
    for (int i = 23; i >= 0; --i) {
        const QPoint p = indicator.Pos + IndicatorPixel(i);
        if (picture_.valid(p))
            picture_.setPixel(p, indicator.Saved[i]);
    }
    indicator.Pos = QPoint(-1, -1);
}

void TColorWheel::PaintSquare() {
    for (int i = 0; i < kSquareHeight; ++i) {
        // Saturation runs j / 109 across columns 0..109 and lightness i / 108 down rows 0..108,
        // each from 0 to 1.
        auto *row = reinterpret_cast<QRgb *>(picture_.scanLine(kSquareTop + i));
        for (int j = 0; j < kSquareWidth; ++j)
            row[kSquareLeft + j] = HSLtoRGB(h_, j / 109.0f, i / 108.0f, 255);
    }
}

void TColorWheel::Redraw(bool full) {
    if (redrawing_)
        return;
    redrawing_ = true;
    // The square's indicator was drawn last, so it comes off first and the saved pixels return in
    // reverse drawing order.
    RemoveIndicator(sl_);
    if (full) {
        RemoveIndicator(hue_);
        PaintSquare();
        DrawIndicator(hue_, HuePosition(h_));
    }
    DrawIndicator(sl_,
                  QPoint(kSquareLeft + int(std::nearbyint(s_ * 109)), kSquareTop + int(std::nearbyint(l_ * 109))));
    redrawing_ = false;
    update();
}

QPoint TColorWheel::ToPicture(QPoint point) const {
    const int w = qMax(1, width()), h = qMax(1, height());
    return QPoint(int(std::nearbyint(point.x() * double(kSize) / w)), int(std::nearbyint(point.y() * double(kSize) / h)));
}

bool TColorWheel::InSquare(QPoint p) const {
    return p.x() >= kSquareLeft && p.x() < kSquareLeft + kSquareWidth && p.y() >= kSquareTop &&
           p.y() < kSquareTop + kSquareHeight;
}

bool TColorWheel::InIndicatorBox(QPoint p) const {
    return QRect(sl_.Pos - QPoint(5, 5), QSize(10, 10)).contains(p);
}

bool TColorWheel::OnRing(QPoint p) const {
    // Tested on the unchanged ring_, so indicator pixels and the painted square never count as
    // ring.
    return ring_.valid(p) && qAlpha(ring_.pixel(p)) != 0 && !InSquare(p) && !InIndicatorBox(p);
}

void TColorWheel::SetHueFromPoint(QPoint p) {
    // There is no equality check as in SetH, so OnChange fires on every press or move on the ring.
    h_ = HueAt(p);
    emit OnChange();
    Redraw(true);
}

void TColorWheel::SetSLFromPoint(QPoint p) {
    s_ = std::clamp((p.x() - kSquareLeft) / 109.0f, 0.0f, 1.0f);
    l_ = std::clamp((p.y() - kSquareTop) / 108.0f, 0.0f, 1.0f);
    emit OnChange();
    Redraw(false);
}

void TColorWheel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(rect(), picture_);
}

void TColorWheel::mousePressEvent(QMouseEvent *event) {
    // enabled_ is not checked here, so presses still act on a disabled wheel.
    if (dragging_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = ToPicture(event->position().toPoint());
    if (OnRing(p)) {
        dragging_ = true;
        dragOnRing_ = true;
        SetHueFromPoint(p);
    } else if (InSquare(p) || InIndicatorBox(p)) {
        dragging_ = true;
        dragOnRing_ = false;
        SetSLFromPoint(p);
    }
    QWidget::mousePressEvent(event);
}

void TColorWheel::mouseMoveEvent(QMouseEvent *event) {
    if (!enabled_)
        return;
    const QPoint p = ToPicture(event->position().toPoint());
    if (SelectCursor != 0 && (InSquare(p) || InIndicatorBox(p) || OnRing(p)))
        setCursor(ProgramCursor(SelectCursor));
    else
        unsetCursor();
    // The drag keeps the region chosen at the press, even when the pointer leaves it.
    if (dragging_) {
        if (dragOnRing_)
            SetHueFromPoint(p);
        else
            SetSLFromPoint(p);
    }
    QWidget::mouseMoveEvent(event);
}

void TColorWheel::mouseReleaseEvent(QMouseEvent *event) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}
