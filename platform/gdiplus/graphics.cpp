/*
 * Carries out the facade's drawing calls on a QPainter. Each shape call builds a QPainterPath in
 * world units and hands it to FillQPath or StrokePath; both call Prepare, which pushes a pending
 * clip and then sets the painter's transform (world, then a pixel-rule shift, then the owner's
 * base transform), render hints and composition mode. Pens at least one device pixel wide become
 * filled outlines built by StrokeOutline with GDI+ join, dash and cap rules; thinner pens use a
 * one-pixel cosmetic pen. The clip is stored in device coordinates and reaches the painter only
 * when marked dirty, and Save/Restore keep a stack of states addressed by increasing ids.
 */
#include "platform/gdiplus/graphics.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace gdip {

namespace {

// Flat, and any cap value not listed here, become FlatCap.
Qt::PenCapStyle QtCap(LineCap cap) {
    switch (cap) {
    case LineCap::Square:
        return Qt::SquareCap;
    case LineCap::Round:
        return Qt::RoundCap;
    case LineCap::Flat:
        break;
    }
    return Qt::FlatCap;
}

// Qt's aliased fill takes a pixel whose centre lies on a right or bottom
// edge and leaves one on a left or top edge; GDI+ does the opposite. A shift
// by one step of Qt's 1/64 grid turns one rule into the other.
constexpr double kEdgeRuleShift = 1.0 / 64;

// With pixel centres on whole coordinates the shift is 0.5 − 1/64 = 0.484375, so a rectangle from
// 9.5 to 30 lands on 9.984 to 30.484 and covers pixels 10 to 29; with edges on whole coordinates
// it is only −1/64.
QTransform DeviceShift(bool pixelCentred) {
    const double d = (pixelCentred ? 0.5 : 0.0) - kEdgeRuleShift;
    return QTransform::fromTranslate(d, d);
}

// The mean scale of a transform: how long a unit becomes, roughly.
double MeanScale(const QTransform &t) { return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21())); }

// A zero vector stays zero rather than dividing by zero, so a degenerate end gets a cap with no
// direction.
QPointF Unit(QPointF v) {
    const double len = std::hypot(v.x(), v.y());
    return len > 0 ? v / len : QPointF();
}

struct OpenEnd {
    QPointF point;
    QPointF direction; // pointing out of the figure
};

// The two ends of every open figure, with the direction the cap extends in.
std::vector<std::pair<OpenEnd, OpenEnd>> OpenFigureEnds(const QPainterPath &path) {
    std::vector<std::pair<OpenEnd, OpenEnd>> ends;
    const int n = path.elementCount();
    int i = 0;
    while (i < n) {
        // A figure runs from its MoveTo up to, not including, the next MoveTo or the path's end.
        int j = i + 1;
        while (j < n && !path.elementAt(j).isMoveTo())
            ++j;
        // Figure [i, j).
        const QPointF first = path.elementAt(i);
        const QPointF last = path.elementAt(j - 1);
        // Figures of one element, or whose last point equals their first, count as closed and get
        // no caps.
        if (j - i >= 2 && first != last) {
            QPointF next = first, prev = last;
            // Skips points repeated at an end so the direction is not zero: for (0,0),(0,0),(10,0)
            // the start direction is (−1,0).
            for (int k = i + 1; k < j && next == first; ++k)
                next = path.elementAt(k);
            for (int k = j - 2; k >= i && prev == last; --k)
                prev = path.elementAt(k);
            ends.push_back({{first, Unit(first - next)}, {last, Unit(last - prev)}});
        }
        i = j;
    }
    return ends;
}

// Round gives a circle of radius width/2 on the end point; Square gives a half-width-deep box
// ahead of it: width 4, end (10,0), direction (1,0) gives corners (10,2),(12,2),(12,−2),(10,−2).
// Other caps give an empty shape.
QPainterPath CapShape(LineCap cap, const OpenEnd &end, double width) {
    QPainterPath shape;
    const double h = width / 2;
    if (cap == LineCap::Round) {
        shape.addEllipse(end.point, h, h);
    } else if (cap == LineCap::Square) {
        const QPointF d = end.direction * h;
        const QPointF nrm(-end.direction.y() * h, end.direction.x() * h);
        shape.moveTo(end.point + nrm);
        shape.lineTo(end.point + nrm + d);
        shape.lineTo(end.point - nrm + d);
        shape.lineTo(end.point - nrm);
        shape.closeSubpath();
    }
    return shape;
}

// The area a pen covers along Path, in world units.
QPainterPath StrokeOutline(const Pen &pen, const QPainterPath &path) {
    const double w = pen.GetWidth();
    std::vector<float> pattern = pen.GetDashPattern();
    // Qt needs an even dash list: [2,1,3] becomes [2,1,3,2,1,3], so the second pass swaps which
    // lengths are dashes and which are gaps.
    if (pattern.size() % 2 == 1) // an odd pattern repeats with dashes and gaps swapped
        pattern.insert(pattern.end(), pattern.begin(), pattern.end());
    const bool dashed = !pattern.empty();

    QPainterPathStroker stroker;
    switch (pen.GetLineJoin()) {
    case LineJoin::Miter:
        // Qt clips a miter at limit × width from the join point; GDI+ at
        // limit × width / 2.
        stroker.setJoinStyle(Qt::MiterJoin);
        // So a GDI+ limit of 10 becomes a Qt limit of 5.
        stroker.setMiterLimit(pen.GetMiterLimit() / 2);
        break;
    case LineJoin::MiterClipped:
        stroker.setJoinStyle(Qt::SvgMiterJoin);
        stroker.setMiterLimit(pen.GetMiterLimit());
        break;
    case LineJoin::Bevel:
        stroker.setJoinStyle(Qt::BevelJoin);
        break;
    case LineJoin::Round:
        stroker.setJoinStyle(Qt::RoundJoin);
        break;
    }
    const Qt::PenCapStyle dashCap = pen.GetDashCap() == DashCap::Round ? Qt::RoundCap : Qt::FlatCap;
    // The stroker gives every end the same cap, so it can draw the caps itself only when start and
    // end caps match and, if dashed, also match the dash cap; otherwise it strokes with a single
    // cap style and the start and end caps are added as separate shapes below.
    const bool uniformCaps = pen.GetStartCap() == pen.GetEndCap() &&
                             (!dashed || QtCap(pen.GetStartCap()) == dashCap);
    stroker.setCapStyle(dashed ? dashCap : (uniformCaps ? QtCap(pen.GetStartCap()) : Qt::FlatCap));

    QPainterPath outline;
    if (dashed) {
        // Dashes count in pen widths: stroke at width 1 in a space shrunk
        // by the width, so thin pens keep their pattern too.
        QList<qreal> qtPattern;
        for (float v : pattern)
            qtPattern.append(v);
        // Only reached when the device width is at least one pixel, so w is above zero here. With
        // w = 4 and pattern [3,1], dashes come out 12 long with gaps of 4; the dash offset is
        // likewise in pen widths.
        stroker.setWidth(1.0);
        stroker.setDashPattern(qtPattern);
        stroker.setDashOffset(pen.GetDashOffset());
        outline = QTransform::fromScale(w, w).map(
            stroker.createStroke(QTransform::fromScale(1 / w, 1 / w).map(path)));
    } else {
        stroker.setWidth(w);
        outline = stroker.createStroke(path);
    }
    if (uniformCaps)
        return outline;

    QPainterPath caps;
    for (const auto &[start, end] : OpenFigureEnds(path)) {
        caps.addPath(CapShape(pen.GetStartCap(), start, w));
        // A dashed figure may end in a gap: no cap there.
        const QPointF inside = end.point - end.direction * (w * 0.01);
        if (!dashed || outline.contains(inside))
            caps.addPath(CapShape(pen.GetEndCap(), end, w));
    }
    if (caps.isEmpty())
        return outline;
    // Winding fill keeps overlaps between caps and outline filled instead of cancelling each
    // other.
    QPainterPath merged = outline.united(caps);
    merged.setFillRule(Qt::WindingFill);
    return merged;
}

} // namespace

// Every pixel becomes the row vector (r, g, b, a, 1) times the matrix; columns 0 to 3 give the new
// components, rounded and clamped to 0–255, and row 4 adds constant offsets. With identity except
// m[3][3] = 0.5, alpha 200 becomes 100. Without a matrix only the format conversion happens.
QImage ImageAttributes::Apply(const QImage &image) const {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (!matrix_)
        return out;
    const ColorMatrix &m = *matrix_;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            const float v[5] = {qRed(c) / 255.0f, qGreen(c) / 255.0f, qBlue(c) / 255.0f,
                                qAlpha(c) / 255.0f, 1.0f};
            int r[4];
            for (int j = 0; j < 4; ++j) {
                float s = 0;
                for (int i = 0; i < 5; ++i)
                    s += v[i] * m[i][j];
                r[j] = std::clamp(static_cast<int>(std::lround(s * 255.0f)), 0, 255);
            }
            line[x] = qRgba(r[0], r[1], r[2], r[3]);
        }
    }
    return out;
}

Graphics::Graphics(QImage *image) {
    if (image != nullptr && !image->isNull()) {
        ownPainter_ = std::make_unique<QPainter>();
        // If begin fails painter_ stays null and the graphics is detached from the start.
        if (ownPainter_->begin(image))
            painter_ = ownPainter_.get();
    }
    Begin();
}

Graphics::Graphics(uchar *bits, int width, int height, qsizetype stride) {
    // Each row must hold width × 4 bytes, e.g. width 100 needs a stride of at least 400; the
    // QImage wraps this memory without copying it.
    if (bits != nullptr && width > 0 && height > 0 && stride >= qsizetype(width) * 4) {
        ownImage_ = std::make_unique<QImage>(bits, width, height, stride, QImage::Format_ARGB32);
        ownPainter_ = std::make_unique<QPainter>();
        if (ownPainter_->begin(ownImage_.get()))
            painter_ = ownPainter_.get();
    }
    Begin();
}

Graphics::Graphics(QPainter *painter) {
    // The owner's painter state is saved here and restored in Detach; its current transform stays
    // under every transform this graphics sets.
    if (painter != nullptr && painter->isActive()) {
        painter_ = painter;
        painter_->save();
        baseTransform_ = painter_->worldTransform();
    }
    Begin();
}

Graphics::~Graphics() { Detach(); }

// Starts without a clip; for a borrowed painter the owner's clip returns when Detach restores its
// state.
void Graphics::Begin() {
    if (painter_ != nullptr)
        painter_->setClipping(false);
}

void Graphics::Detach() {
    if (painter_ == nullptr)
        return;
    // The painter ends before the image it paints on is released.
    if (ownPainter_) {
        ownPainter_->end();
        ownPainter_.reset();
        ownImage_.reset();
    } else {
        painter_->restore();
    }
    painter_ = nullptr;
}

void Graphics::SetResolution(float dpiX, float dpiY) {
    // Non-positive resolutions are ignored and the previous ones kept.
    if (dpiX > 0 && dpiY > 0) {
        dpiX_ = dpiX;
        dpiY_ = dpiY;
    }
}

void Graphics::TransformPoints(CoordinateSpace dest, CoordinateSpace source, QPointF *points,
                               int count) const {
    const bool fromWorld = source == CoordinateSpace::World;
    const bool toWorld = dest == CoordinateSpace::World;
    // Page and device coordinates are the same here, so only conversions to or from world change
    // the points; a non-invertible transform leaves them unchanged.
    if (fromWorld == toWorld)
        return;
    Matrix m = world_;
    if (toWorld && !m.Invert())
        return;
    m.TransformPoints(points, count);
}

GraphicsState Graphics::Save() {
    // Ids start at 1, only grow and are never reused.
    const GraphicsState id = nextState_++;
    saved_.push_back({world_, clip_, smoothing_, pixelOffset_, interpolation_, textHint_, compositing_, id});
    return id;
}

// Restoring a state also drops every state saved after it: after Save → 1 and Save → 2, Restore(1)
// removes both and a later Restore(2) finds nothing and does nothing.
void Graphics::Restore(GraphicsState state) {
    const auto it = std::find_if(saved_.begin(), saved_.end(),
                                 [state](const State &s) { return s.id == state; });
    if (it == saved_.end())
        return;
    world_ = it->world;
    if (clip_ != it->clip)
        clipDirty_ = true;
    clip_ = it->clip;
    smoothing_ = it->smoothing;
    pixelOffset_ = it->pixelOffset;
    interpolation_ = it->interpolation;
    textHint_ = it->textHint;
    compositing_ = it->compositing;
    saved_.erase(it, saved_.end());
}

// Clip paths get the same pixel shift as fills, so clip edges follow the same pixel-inclusion
// rule.
QPainterPath Graphics::DeviceClip(const QPainterPath &worldPath) const {
    return (world_.ToQTransform() * DeviceShift(PixelCentred())).map(worldPath);
}

void Graphics::SetClipPath(const QPainterPath &devicePath, CombineMode mode) {
    // Intersecting with no clip set just sets the new area.
    if (mode == CombineMode::Intersect && clip_)
        clip_ = clip_->intersected(devicePath);
    else
        clip_ = devicePath;
    clipDirty_ = true;
}

void Graphics::SetClip(const QRectF &rect, CombineMode mode) {
    QPainterPath p;
    // Normalized so a rectangle with negative width or height still clips its area.
    p.addRect(rect.normalized());
    SetClipPath(DeviceClip(p), mode);
}

void Graphics::SetClip(const GraphicsPath &path, CombineMode mode) {
    SetClipPath(DeviceClip(path.ToQPainterPath()), mode);
}

void Graphics::ResetClip() {
    if (clip_)
        clipDirty_ = true;
    clip_.reset();
}

bool Graphics::Prepare(bool smooth, bool pixelCentred) {
    // An empty clip leaves nothing visible, so drawing is skipped.
    if (painter_ == nullptr || (clip_ && clip_->isEmpty()))
        return false;
    if (clipDirty_) {
        // The clip lives in device space: set it without our transform.
        painter_->setWorldTransform(baseTransform_);
        if (clip_)
            painter_->setClipPath(*clip_);
        else
            painter_->setClipping(false);
        clipDirty_ = false;
    }
    // In Qt's row-vector order the point goes through world first, then the shift, then the
    // owner's transform.
    painter_->setWorldTransform(world_.ToQTransform() * DeviceShift(pixelCentred) * baseTransform_);
    painter_->setRenderHint(QPainter::Antialiasing, smooth);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform,
                            interpolation_ != InterpolationMode::NearestNeighbor);
    painter_->setCompositionMode(compositing_ == CompositingMode::SourceCopy
                                     ? QPainter::CompositionMode_Source
                                     : QPainter::CompositionMode_SourceOver);
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(Qt::NoBrush);
    return true;
}

void Graphics::FillQPath(const Brush &brush, const QPainterPath &path) {
    if (path.isEmpty() || !Prepare(Antialiased(), PixelCentred()))
        return;
    QBrush b = brush.ToQBrush();
    // Undoing the world transform keeps the brush pattern fixed to device pixels rather than
    // moving with the shape.
    if (brush.DeviceAligned())
        b.setTransform(painter_->worldTransform().inverted());
    painter_->fillPath(path, b);
}

void Graphics::StrokePath(const Pen &pen, const QPainterPath &path) {
    if (path.isEmpty() || !std::isfinite(pen.GetWidth()) || pen.GetWidth() < 0 ||
        !Prepare(Antialiased(), PixelCentred()))
        return;
    const QBrush brush = pen.GetBrush() ? pen.GetBrush()->ToQBrush() : QBrush(QColor::fromRgba(pen.GetColor()));
    // A world scale of 3 makes a 0.5-wide pen 1.5 pixels, drawn as an outline; at scale 1 it is
    // 0.5 and takes the one-pixel path below. Negative or non-finite widths draw nothing.
    const double deviceWidth = pen.GetWidth() * MeanScale(world_.ToQTransform() * baseTransform_);
    if (deviceWidth < 1.0) {
        // Thinner than a pixel: one pixel wide.
        QPen thin(brush, 0);
        thin.setCapStyle(Qt::FlatCap);
        std::vector<float> pattern = pen.GetDashPattern();
        if (!pattern.empty()) {
            if (pattern.size() % 2 == 1)
                pattern.insert(pattern.end(), pattern.begin(), pattern.end());
            thin.setDashPattern(QList<qreal>(pattern.begin(), pattern.end()));
        }
        painter_->strokePath(path, thin);
        return;
    }
    painter_->fillPath(StrokeOutline(pen, path), brush);
}

void Graphics::Clear(QRgb color) {
    if (painter_ == nullptr)
        return;
    // Applies the clip; the identity transform then makes the rectangle cover device pixels, and
    // Source mode replaces alpha along with colour.
    Prepare(false, false);
    painter_->setWorldTransform(QTransform());
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    const QPaintDevice *device = painter_->device();
    painter_->fillRect(QRect(0, 0, device->width(), device->height()), QColor::fromRgba(color));
}

void Graphics::DrawLine(const Pen &pen, QPointF p1, QPointF p2) {
    QPainterPath p(p1);
    p.lineTo(p2);
    StrokePath(pen, p);
}

void Graphics::DrawLines(const Pen &pen, const QPointF *points, int count) {
    if (count < 2)
        return;
    QPainterPath p(points[0]);
    for (int i = 1; i < count; ++i)
        p.lineTo(points[i]);
    StrokePath(pen, p);
}

void Graphics::DrawRectangle(const Pen &pen, const QRectF &rect) {
    GraphicsPath p;
    p.AddRectangle(rect);
    StrokePath(pen, p.ToQPainterPath());
}

void Graphics::FillRectangle(const Brush &brush, const QRectF &rect) {
    GraphicsPath p;
    p.AddRectangle(rect);
    FillQPath(brush, p.ToQPainterPath());
}

void Graphics::DrawEllipse(const Pen &pen, const QRectF &rect) {
    GraphicsPath p;
    p.AddEllipse(rect);
    StrokePath(pen, p.ToQPainterPath());
}

void Graphics::FillEllipse(const Brush &brush, const QRectF &rect) {
    GraphicsPath p;
    p.AddEllipse(rect);
    FillQPath(brush, p.ToQPainterPath());
}

// Fewer than two points draw nothing.
void Graphics::DrawPolygon(const Pen &pen, const QPointF *points, int count) {
    if (count < 2)
        return;
    GraphicsPath p;
    p.AddPolygon(points, count);
    StrokePath(pen, p.ToQPainterPath());
}

void Graphics::FillPolygon(const Brush &brush, const QPointF *points, int count, FillMode mode) {
    // Fewer than three points enclose no area.
    if (count < 3)
        return;
    GraphicsPath p(mode);
    p.AddPolygon(points, count);
    FillQPath(brush, p.ToQPainterPath());
}

void Graphics::DrawPath(const Pen &pen, const GraphicsPath &path) {
    StrokePath(pen, path.ToQPainterPath());
}

void Graphics::FillPath(const Brush &brush, const GraphicsPath &path) {
    FillQPath(brush, path.ToQPainterPath());
}

void Graphics::DrawString(const QString &text, const Font &font, const QRectF &layout,
                          const StringFormat &format, const Brush &brush) {
    // Text smoothing follows the text hint, not the smoothing mode.
    const bool smooth = textHint_ != TextRenderingHint::SingleBitPerPixel &&
                        textHint_ != TextRenderingHint::SingleBitPerPixelGridFit;
    if (text.isEmpty() || !Prepare(smooth, PixelCentred()))
        return;
    // Outlines only for what lands on the device: a long text far outside it
    // must cost neither time nor memory. A picture records everything.
    std::optional<QRectF> visible;
    const QPaintDevice *device = painter_->device();
    bool invertible = false;
    // Maps the device rectangle back into world units so layout can skip glyphs outside it.
    const QTransform toWorld = painter_->combinedTransform().inverted(&invertible);
    if (device != nullptr && device->devType() != QInternal::Picture && invertible)
        visible = toWorld.mapRect(QRectF(0, 0, device->width(), device->height()));
    const TextLayout laid = LayoutString(text, font, layout, format, dpiY_, visible ? &*visible : nullptr);
    if (laid.glyphs.isEmpty())
        return;
    // Only a layout box with both sides above zero clips, intersected with any clip already set;
    // the save/restore takes that extra clip off again.
    const bool clip = !(format.GetFormatFlags() & StringFormatFlagsNoClip) && layout.width() > 0 &&
                      layout.height() > 0;
    if (clip) {
        painter_->save();
        painter_->setClipRect(layout, painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    painter_->fillPath(laid.glyphs, brush.ToQBrush());
    if (clip)
        painter_->restore();
}

void Graphics::DrawString(const QString &text, const Font &font, QPointF origin,
                          const StringFormat &format, const Brush &brush) {
    DrawString(text, font, QRectF(origin, QSizeF(0, 0)), format, brush);
}

QRectF Graphics::MeasureString(const QString &text, const Font &font, const QRectF &layout,
                               const StringFormat &format, int *linesFilled) const {
    // No visible area and no outlines: only lines and box are computed.
    const TextLayout laid = LayoutString(text, font, layout, format, dpiY_, nullptr, false);
    if (linesFilled != nullptr)
        *linesFilled = laid.lines;
    return laid.box;
}

void Graphics::DrawImage(const QImage &image, const QRectF &dest) {
    DrawImage(image, dest, QRectF(0, 0, image.width(), image.height()));
}

void Graphics::DrawImage(const QImage &image, const QRectF &dest, const QRectF &source,
                         const ImageAttributes *attributes) {
    if (image.isNull() || source.width() == 0 || source.height() == 0 || dest.width() == 0 ||
        dest.height() == 0)
        return;
    // Images are placed with pixel edges on the given coordinates, so no half-pixel shift.
    if (!Prepare(Antialiased(), false))
        return;
    // Source onto dest, mirrored when dest runs backwards.
    const QTransform place = QTransform::fromTranslate(-source.x(), -source.y()) *
                             QTransform::fromScale(dest.width() / source.width(),
                                                   dest.height() / source.height()) *
                             QTransform::fromTranslate(dest.x(), dest.y());
    // Source (10,10,20,20) onto dest (0,0,40,−40) maps (10,10) to (0,0) and (30,30) to (40,−40),
    // mirroring vertically.
    painter_->setWorldTransform(place * painter_->worldTransform());
    if (attributes != nullptr && attributes->GetColorMatrix()) {
        // Only the whole-pixel part of the source inside the image is recoloured; the source
        // rectangle is then shifted into that copy's coordinates.
        const QRect part = source.toAlignedRect().intersected(image.rect());
        const QImage adjusted = attributes->Apply(image.copy(part));
        painter_->drawImage(QRectF(source), adjusted, QRectF(source).translated(-part.topLeft()));
    } else {
        painter_->drawImage(QRectF(source), image, QRectF(source));
    }
}

void Graphics::DrawPicture(const QPicture &picture, const QRectF &frame, const QRectF &dest) {
    if (picture.isNull() || frame.width() == 0 || frame.height() == 0 || !Prepare(Antialiased(), false))
        return;
    const QTransform place = QTransform::fromTranslate(-frame.x(), -frame.y()) *
                             QTransform::fromScale(dest.width() / frame.width(),
                                                   dest.height() / frame.height()) *
                             QTransform::fromTranslate(dest.x(), dest.y());
    // Playing a picture scales it by the target's resolution over the
    // picture's; undo that so the frame lands exactly on Dest.
    const QPaintDevice *device = painter_->device();
    // A picture at 72 dpi played on a 96 dpi device gets a factor of 0.75; a zero device
    // resolution leaves that axis unscaled.
    const QTransform unscale = QTransform::fromScale(
        device->logicalDpiX() > 0 ? double(picture.logicalDpiX()) / device->logicalDpiX() : 1.0,
        device->logicalDpiY() > 0 ? double(picture.logicalDpiY()) / device->logicalDpiY() : 1.0);
    painter_->setWorldTransform(unscale * place * painter_->worldTransform());
    // Keeps painter state changes made while the picture plays from lasting beyond it.
    painter_->save();
    painter_->drawPicture(QPointF(0, 0), picture);
    painter_->restore();
}

} // namespace gdip
