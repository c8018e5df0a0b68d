#pragma once
// Pens and brushes of the drawing facade.
//
// Pen widths are world units. Dash patterns and dash offsets count in pen
// widths, as GDI+ measures them; dashes are drawn with the dash cap while
// the two ends of an open figure get the start and end caps. The miter
// limit is GDI+'s: the longest allowed miter as a multiple of the width
// (a longer one is clipped for LineJoin::Miter, bevelled for MiterClipped).
//
// Colours are ARGB values (QRgb), not premultiplied.

#include "platform/gdiplus/matrix.h"

#include <QBrush>
#include <QRgb>

#include <memory>
#include <vector>

namespace gdip {

enum class LineCap { Flat = 0, Square = 1, Round = 2 };
enum class DashCap { Flat = 0, Round = 2 };
enum class LineJoin { Miter = 0, Bevel = 1, Round = 2, MiterClipped = 3 };
enum class DashStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Custom = 5 };
enum class WrapMode { Tile = 0, TileFlipX = 1, TileFlipY = 2, TileFlipXY = 3, Clamp = 4 };

class Brush {
public:
    virtual ~Brush() = default;
    virtual std::unique_ptr<Brush> Clone() const = 0;
    // The brush for a painter whose world transform is the graphics' one.
    virtual QBrush ToQBrush() const = 0;
    // Patterns that stay on the device's pixel grid whatever the transform.
    virtual bool DeviceAligned() const { return false; }
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(QRgb color) : color_(color) {}
    QRgb GetColor() const { return color_; }
    void SetColor(QRgb color) { color_ = color; }
    std::unique_ptr<Brush> Clone() const override { return std::make_unique<SolidBrush>(*this); }
    QBrush ToQBrush() const override;

private:
    QRgb color_;
};

enum class HatchStyle { LightUpwardDiagonal = 20 };

// A pattern of 8 x 8 device pixels in a fore- and a background colour, laid
// on the device's pixel grid as GDI+ lays its hatches.
class HatchBrush : public Brush {
public:
    HatchBrush(HatchStyle style, QRgb foreColor, QRgb backColor)
        : style_(style), fore_(foreColor), back_(backColor) {}
    std::unique_ptr<Brush> Clone() const override { return std::make_unique<HatchBrush>(*this); }
    QBrush ToQBrush() const override;
    bool DeviceAligned() const override { return true; }
    HatchStyle GetHatchStyle() const { return style_; }

private:
    HatchStyle style_;
    QRgb fore_, back_;
};

// Colours change along the line from Point1 to Point2 (world units) and stay
// the same across it; outside, the wrap mode repeats or mirrors them.
class LinearGradientBrush : public Brush {
public:
    LinearGradientBrush(QPointF point1, QPointF point2, QRgb color1, QRgb color2)
        : p1_(point1), p2_(point2), color1_(color1), color2_(color2) {}

    std::unique_ptr<Brush> Clone() const override {
        return std::make_unique<LinearGradientBrush>(*this);
    }
    QBrush ToQBrush() const override;

    // A preset blend needs at least two entries, positions rising from 0 to
    // exactly 1; otherwise it is refused (false) and the end colours stay.
    bool SetInterpolationColors(const QRgb *colors, const float *positions, int count);
    int GetInterpolationColorCount() const { return static_cast<int>(presetColors_.size()); }
    // Clamp is not a mode of this brush: refused.
    bool SetWrapMode(WrapMode mode);
    WrapMode GetWrapMode() const { return wrapMode_; }
    void SetTransform(const Matrix &m) { transform_ = m; }
    const Matrix &GetTransform() const { return transform_; }

private:
    QPointF p1_, p2_;
    QRgb color1_, color2_;
    std::vector<QRgb> presetColors_;
    std::vector<float> presetPositions_;
    WrapMode wrapMode_ = WrapMode::Tile;
    Matrix transform_;
};

class Pen {
public:
    Pen(QRgb color, float width = 1.0f) : color_(color), width_(width) {}
    explicit Pen(const Brush &brush, float width = 1.0f);
    Pen(const Pen &other);
    Pen &operator=(const Pen &other);

    QRgb GetColor() const { return color_; }
    void SetColor(QRgb color);
    const Brush *GetBrush() const { return brush_.get(); }
    float GetWidth() const { return width_; }
    void SetWidth(float width) { width_ = width; }
    LineCap GetStartCap() const { return startCap_; }
    LineCap GetEndCap() const { return endCap_; }
    DashCap GetDashCap() const { return dashCap_; }
    void SetStartCap(LineCap cap) { startCap_ = cap; }
    void SetEndCap(LineCap cap) { endCap_ = cap; }
    void SetDashCap(DashCap cap) { dashCap_ = cap; }
    void SetLineCap(LineCap start, LineCap end, DashCap dash);
    LineJoin GetLineJoin() const { return lineJoin_; }
    void SetLineJoin(LineJoin join) { lineJoin_ = join; }
    float GetMiterLimit() const { return miterLimit_; }
    // Values below 1 count as 1, as in GDI+.
    void SetMiterLimit(float limit) { miterLimit_ = limit < 1.0f ? 1.0f : limit; }
    DashStyle GetDashStyle() const { return dashStyle_; }
    void SetDashStyle(DashStyle style) { dashStyle_ = style; }
    // Custom dashes: lengths of dashes and gaps in pen widths. Non-positive
    // or non-finite entries make the call fail (false) and change nothing.
    bool SetDashPattern(const float *lengths, int count);
    // The pattern in use (also for the predefined styles); empty for solid.
    std::vector<float> GetDashPattern() const;
    float GetDashOffset() const { return dashOffset_; }
    void SetDashOffset(float offset) { dashOffset_ = offset; }

private:
    QRgb color_;
    std::unique_ptr<Brush> brush_;
    float width_;
    LineCap startCap_ = LineCap::Flat;
    LineCap endCap_ = LineCap::Flat;
    DashCap dashCap_ = DashCap::Flat;
    LineJoin lineJoin_ = LineJoin::Miter;
    float miterLimit_ = 10.0f;
    DashStyle dashStyle_ = DashStyle::Solid;
    std::vector<float> dashPattern_;
    float dashOffset_ = 0.0f;
};

} // namespace gdip
