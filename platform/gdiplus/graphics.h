#pragma once
// Graphics: the drawing surface of the facade, over a QPainter.
//
// Rules kept from GDI+:
// - the world transform maps to page coordinates, which are device pixels
//   here; transform operations prepend unless told to append;
// - with the pixel offset modes Default, HighSpeed and None a pixel's
//   centre lies on whole coordinates (a rectangle from 9.5 to 30 covers
//   pixels 10 to 29); Half and HighQuality put pixel edges there. Pictures
//   are always placed with their edges on the coordinates they are given;
// - smoothing is off unless AntiAlias or HighQuality is chosen; text
//   follows its own rendering hint (smoothed unless single-bit);
// - a pen thinner than one device pixel draws one pixel wide;
// - Save/Restore keep transform, clip and modes; restoring a state drops
//   every state saved after it.
//
// A graphics can draw into a picture (no copy of its pixels), into raw
// 32-bit ARGB pixel memory, or through a painter its owner keeps. Once
// detached it keeps its transform but draws nothing.

#include "platform/gdiplus/font.h"
#include "platform/gdiplus/graphics_path.h"
#include "platform/gdiplus/matrix.h"
#include "platform/gdiplus/pen.h"

#include <QImage>
#include <QPainter>
#include <QPicture>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace gdip {

enum class SmoothingMode { Default = 0, HighSpeed = 1, HighQuality = 2, None = 3, AntiAlias = 4 };
enum class PixelOffsetMode { Default = 0, HighSpeed = 1, HighQuality = 2, None = 3, Half = 4 };
enum class InterpolationMode {
    Default = 0,
    LowQuality = 1,
    HighQuality = 2,
    Bilinear = 3,
    Bicubic = 4,
    NearestNeighbor = 5,
    HighQualityBilinear = 6,
    HighQualityBicubic = 7,
};
enum class TextRenderingHint {
    SystemDefault = 0,
    SingleBitPerPixelGridFit = 1,
    SingleBitPerPixel = 2,
    AntiAliasGridFit = 3,
    AntiAlias = 4,
    ClearTypeGridFit = 5,
};
enum class CompositingMode { SourceOver = 0, SourceCopy = 1 };
enum class CoordinateSpace { World = 0, Page = 1, Device = 2 };
enum class CombineMode { Replace = 0, Intersect = 1 };

using GraphicsState = unsigned;

// A 5 × 5 colour matrix applied to row vectors (r, g, b, a, 1) with
// components from 0 to 1, as GDI+ does.
using ColorMatrix = std::array<std::array<float, 5>, 5>;

class ImageAttributes {
public:
    void SetColorMatrix(const ColorMatrix &m) { matrix_ = m; }
    void ClearColorMatrix() { matrix_.reset(); }
    const std::optional<ColorMatrix> &GetColorMatrix() const { return matrix_; }
    // The picture with the attributes applied (straight ARGB32).
    QImage Apply(const QImage &image) const;

private:
    std::optional<ColorMatrix> matrix_;
};

class Graphics {
public:
    // Draws into the picture (any 32-bit format); the picture must outlive
    // the graphics or its Detach.
    explicit Graphics(QImage *image);
    // Draws into straight 32-bit ARGB pixel memory of the given size.
    Graphics(uchar *bits, int width, int height, qsizetype stride);
    // Draws through a painter that stays the owner's.
    explicit Graphics(QPainter *painter);
    ~Graphics();
    Graphics(const Graphics &) = delete;
    Graphics &operator=(const Graphics &) = delete;

    // Ends drawing: the target may go away; the transform stays readable.
    void Detach();
    bool IsDetached() const { return painter_ == nullptr; }

    float GetDpiX() const { return dpiX_; }
    float GetDpiY() const { return dpiY_; }
    void SetResolution(float dpiX, float dpiY);

    // World transform.
    void SetTransform(const Matrix &m) { world_ = m; }
    Matrix GetTransform() const { return world_; }
    void ResetTransform() { world_.Reset(); }
    void MultiplyTransform(const Matrix &m, MatrixOrder order = MatrixOrder::Prepend) {
        world_.Multiply(m, order);
    }
    void TranslateTransform(double dx, double dy, MatrixOrder order = MatrixOrder::Prepend) {
        world_.Translate(dx, dy, order);
    }
    void ScaleTransform(double sx, double sy, MatrixOrder order = MatrixOrder::Prepend) {
        world_.Scale(sx, sy, order);
    }
    void RotateTransform(double angle, MatrixOrder order = MatrixOrder::Prepend) {
        world_.Rotate(angle, order);
    }
    // Between world and page (= device) coordinates.
    void TransformPoints(CoordinateSpace dest, CoordinateSpace source, QPointF *points, int count) const;

    void SetSmoothingMode(SmoothingMode m) { smoothing_ = m; }
    SmoothingMode GetSmoothingMode() const { return smoothing_; }
    void SetPixelOffsetMode(PixelOffsetMode m) { pixelOffset_ = m; }
    PixelOffsetMode GetPixelOffsetMode() const { return pixelOffset_; }
    void SetInterpolationMode(InterpolationMode m) { interpolation_ = m; }
    InterpolationMode GetInterpolationMode() const { return interpolation_; }
    void SetTextRenderingHint(TextRenderingHint h) { textHint_ = h; }
    TextRenderingHint GetTextRenderingHint() const { return textHint_; }
    void SetCompositingMode(CompositingMode m) { compositing_ = m; }
    CompositingMode GetCompositingMode() const { return compositing_; }

    GraphicsState Save();
    void Restore(GraphicsState state);

    // Clip areas are given in world units and fixed in device space when set.
    void SetClip(const QRectF &rect, CombineMode mode = CombineMode::Replace);
    void SetClip(const GraphicsPath &path, CombineMode mode = CombineMode::Replace);
    void ResetClip();
    bool IsClipEmpty() const { return clip_ && clip_->isEmpty(); }

    void Clear(QRgb color);

    void DrawLine(const Pen &pen, QPointF p1, QPointF p2);
    void DrawLines(const Pen &pen, const QPointF *points, int count);
    void DrawRectangle(const Pen &pen, const QRectF &rect);
    void FillRectangle(const Brush &brush, const QRectF &rect);
    void DrawEllipse(const Pen &pen, const QRectF &rect);
    void FillEllipse(const Brush &brush, const QRectF &rect);
    void DrawPolygon(const Pen &pen, const QPointF *points, int count);
    void FillPolygon(const Brush &brush, const QPointF *points, int count,
                     FillMode mode = FillMode::Alternate);
    void DrawPath(const Pen &pen, const GraphicsPath &path);
    void FillPath(const Brush &brush, const GraphicsPath &path);

    // Text at a point is text in a rectangle of no size there.
    void DrawString(const QString &text, const Font &font, const QRectF &layout,
                    const StringFormat &format, const Brush &brush);
    void DrawString(const QString &text, const Font &font, QPointF origin,
                    const StringFormat &format, const Brush &brush);
    QRectF MeasureString(const QString &text, const Font &font, const QRectF &layout,
                         const StringFormat &format, int *linesFilled = nullptr) const;

    void DrawImage(const QImage &image, const QRectF &dest);
    void DrawImage(const QImage &image, const QRectF &dest, const QRectF &source,
                   const ImageAttributes *attributes = nullptr);
    // A recorded picture: its Frame (the picture's own coordinates) is
    // stretched onto Dest.
    void DrawPicture(const QPicture &picture, const QRectF &frame, const QRectF &dest);

private:
    struct State {
        Matrix world;
        std::optional<QPainterPath> clip;
        SmoothingMode smoothing;
        PixelOffsetMode pixelOffset;
        InterpolationMode interpolation;
        TextRenderingHint textHint;
        CompositingMode compositing;
        GraphicsState id;
    };

    void Begin();
    // Sets the painter up for one drawing call; false when nothing can be drawn.
    bool Prepare(bool smooth, bool pixelCentred);
    bool Antialiased() const {
        return smoothing_ == SmoothingMode::AntiAlias || smoothing_ == SmoothingMode::HighQuality;
    }
    bool PixelCentred() const {
        return pixelOffset_ != PixelOffsetMode::Half && pixelOffset_ != PixelOffsetMode::HighQuality;
    }
    void StrokePath(const Pen &pen, const QPainterPath &path);
    void FillQPath(const Brush &brush, const QPainterPath &path);
    QPainterPath DeviceClip(const QPainterPath &worldPath) const;
    void SetClipPath(const QPainterPath &devicePath, CombineMode mode);

    std::unique_ptr<QImage> ownImage_;
    std::unique_ptr<QPainter> ownPainter_;
    QPainter *painter_ = nullptr;
    QTransform baseTransform_; // the owner's painter transform, kept under ours
    float dpiX_ = kReferenceDpi, dpiY_ = kReferenceDpi;
    Matrix world_;
    std::optional<QPainterPath> clip_; // device coordinates
    bool clipDirty_ = false;
    SmoothingMode smoothing_ = SmoothingMode::Default;
    PixelOffsetMode pixelOffset_ = PixelOffsetMode::Default;
    InterpolationMode interpolation_ = InterpolationMode::Default;
    TextRenderingHint textHint_ = TextRenderingHint::SystemDefault;
    CompositingMode compositing_ = CompositingMode::SourceOver;
    std::vector<State> saved_;
    GraphicsState nextState_ = 1;
};

} // namespace gdip
