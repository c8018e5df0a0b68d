/*
 * Turns the facade's brushes into QBrush objects and holds the state of a pen. A Pen owns its own
 * clone of its brush; copying clones it again, and assignment builds a full copy before taking its
 * parts. color_ holds a solid colour, either given directly or read from a SolidBrush. The dash
 * setter checks its input and switches the style to Custom, while GetDashPattern gives fixed
 * lengths for the built-in styles.
 */
#include "platform/gdiplus/pen.h"

#include <QImage>
#include <QLinearGradient>

#include <cmath>

namespace gdip {

QBrush SolidBrush::ToQBrush() const { return QBrush(QColor::fromRgba(color_)); }

QBrush HatchBrush::ToQBrush() const {
    QImage tile(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            // Light upward diagonal: lines rising to the right, four pixels apart.
            tile.setPixel(x, y, (x + y) % 4 == 3 ? fore_ : back_);
    return QBrush(tile);
}

bool LinearGradientBrush::SetInterpolationColors(const QRgb *colors, const float *positions,
                                                 int count) {
    // A preset needs at least two stops, the first at 0 and the last at 1. On failure the previous
    // preset stays.
    if (count < 2 || positions[0] != 0.0f || positions[count - 1] != 1.0f)
        return false;
    for (int i = 1; i < count; ++i)
        if (!(positions[i] >= positions[i - 1]))
            return false;
    presetColors_.assign(colors, colors + count);
    presetPositions_.assign(positions, positions + count);
    return true;
}

bool LinearGradientBrush::SetWrapMode(WrapMode mode) {
    // Clamp is refused, and the earlier mode stays.
    if (mode == WrapMode::Clamp)
        return false;
    wrapMode_ = mode;
    return true;
}

QBrush LinearGradientBrush::ToQBrush() const {
    QLinearGradient g(p1_, p2_);
    if (presetColors_.empty()) {
        g.setColorAt(0.0, QColor::fromRgba(color1_));
        g.setColorAt(1.0, QColor::fromRgba(color2_));
    } else {
        QGradientStops stops;
        for (size_t i = 0; i < presetColors_.size(); ++i)
            stops.append({presetPositions_[i], QColor::fromRgba(presetColors_[i])});
        g.setStops(stops);
    }
    // Mirrored repeats on either axis are the same thing along one line.
    g.setSpread(wrapMode_ == WrapMode::Tile ? QGradient::RepeatSpread : QGradient::ReflectSpread);
    QBrush b(g);
    // The brush's own transform moves the gradient, not the shape it fills.
    b.setTransform(transform_.ToQTransform());
    return b;
}

Pen::Pen(const Brush &brush, float width) : color_(0), brush_(brush.Clone()), width_(width) {
    // For a brush that is not solid, color_ stays 0.
    if (auto *solid = dynamic_cast<const SolidBrush *>(&brush))
        color_ = solid->GetColor();
}

Pen::Pen(const Pen &other)
    : color_(other.color_), brush_(other.brush_ ? other.brush_->Clone() : nullptr),
      width_(other.width_), startCap_(other.startCap_), endCap_(other.endCap_),
      dashCap_(other.dashCap_), lineJoin_(other.lineJoin_), miterLimit_(other.miterLimit_),
      dashStyle_(other.dashStyle_), dashPattern_(other.dashPattern_),
      dashOffset_(other.dashOffset_) {}

Pen &Pen::operator=(const Pen &other) {
    if (this != &other) {
        // Building the full copy first means the old brush is released with `copy` only after the
        // clone succeeded.
        Pen copy(other);
        std::swap(color_, copy.color_);
        std::swap(brush_, copy.brush_);
        width_ = copy.width_;
        startCap_ = copy.startCap_;
        endCap_ = copy.endCap_;
        dashCap_ = copy.dashCap_;
        lineJoin_ = copy.lineJoin_;
        miterLimit_ = copy.miterLimit_;
        dashStyle_ = copy.dashStyle_;
        dashPattern_ = copy.dashPattern_;
        dashOffset_ = copy.dashOffset_;
    }
    return *this;
}

void Pen::SetColor(QRgb color) {
    color_ = color;
    // Dropping the brush leaves the colour as the pen's only paint.
    brush_.reset();
}

void Pen::SetLineCap(LineCap start, LineCap end, DashCap dash) {
    startCap_ = start;
    endCap_ = end;
    dashCap_ = dash;
}

bool Pen::SetDashPattern(const float *lengths, int count) {
    if (count <= 0)
        return false;
    for (int i = 0; i < count; ++i)
        if (!(lengths[i] > 0.0f) || !std::isfinite(lengths[i]))
            return false;
    dashPattern_.assign(lengths, lengths + count);
    dashStyle_ = DashStyle::Custom;
    return true;
}

std::vector<float> Pen::GetDashPattern() const {
    // Built-in styles give fixed lengths in pen widths; Custom gives the stored pattern.
    switch (dashStyle_) {
    case DashStyle::Solid:
        return {};
    case DashStyle::Dash:
        return {3, 1};
    case DashStyle::Dot:
        return {1, 1};
    case DashStyle::DashDot:
        return {3, 1, 1, 1};
    case DashStyle::DashDotDot:
        return {3, 1, 1, 1, 1, 1};
    case DashStyle::Custom:
        return dashPattern_;
    }
    // This is reached only for a value outside the listed styles, and it draws solid.
    return {};
}

} // namespace gdip
