/*
 * Records drawing into a TTextPicture through a paint device whose engine hands each call to a
 * QPainter opened on the picture. The recorder's constructor begins that painter and gives it a
 * base transform from reference pixels to the picture's logical units. The engine puts the same
 * base under every transform the recording painter sets. Text items are not overridden, so
 * QPaintEngine's fallback turns them into paths that arrive through drawPath. The destructor ends
 * the painter, which ends the recording.
 */
#include "graphics/richtext/text_picture.h"

#include <QPaintEngine>
#include <QPainterPath>

#include <cmath>

namespace {

// Hands every drawing call on to a painter on the picture. Text items are
// left to QPaintEngine's own fallback, which fills the glyph outlines.
class TForwardingEngine : public QPaintEngine {
public:
    // base is kept by value and put under every transform the recording painter reports.
    TForwardingEngine(QPainter &target, const QTransform &base)
        : QPaintEngine(AllFeatures), target_(target), base_(base) {}

    // Succeeds only if the recorder's constructor managed to begin the painter on the picture, so
    // a painter on a recorder whose picture could not be opened fails to start.
    bool begin(QPaintDevice *) override { return target_.isActive(); }
    bool end() override { return true; }
    Type type() const override { return User; }

    // Only flagged state is copied, and each flag on its own, so state the recording painter never
    // changed stays as the target has it.
    void updateState(const QPaintEngineState &s) override {
        const DirtyFlags f = s.state();
        if (f & DirtyPen)
            target_.setPen(s.pen());
        if (f & DirtyBrush)
            target_.setBrush(s.brush());
        if (f & DirtyBrushOrigin)
            target_.setBrushOrigin(s.brushOrigin());
        if (f & DirtyBackground)
            target_.setBackground(s.backgroundBrush());
        if (f & DirtyBackgroundMode)
            target_.setBackgroundMode(s.backgroundMode());
        // The recording painter works in reference pixels, and base_ is applied after its
        // transform. With logicalDpiX 72 and Dpi 300 the scale is 0.24, so x = 300 pixels lands at
        // 72 units: one inch either way.
        if (f & DirtyTransform)
            target_.setTransform(s.transform() * base_);
        if (f & DirtyClipRegion)
            target_.setClipRegion(s.clipRegion(), s.clipOperation());
        if (f & DirtyClipPath)
            target_.setClipPath(s.clipPath(), s.clipOperation());
        if (f & DirtyClipEnabled)
            target_.setClipping(s.isClipEnabled());
        if (f & DirtyHints)
            target_.setRenderHints(s.renderHints());
        if (f & DirtyCompositionMode)
            target_.setCompositionMode(s.compositionMode());
        if (f & DirtyOpacity)
            target_.setOpacity(s.opacity());
    }

    void drawPath(const QPainterPath &path) override { target_.drawPath(path); }
    // PolylineMode draws an open, unfilled line; WindingMode keeps the winding rule, and every
    // other mode is drawn with the odd-even rule.
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override {
        if (mode == PolylineMode)
            target_.drawPolyline(points, count);
        else
            target_.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }
    void drawRects(const QRectF *rects, int count) override { target_.drawRects(rects, count); }
    void drawLines(const QLineF *lines, int count) override { target_.drawLines(lines, count); }
    void drawEllipse(const QRectF &r) override { target_.drawEllipse(r); }
    void drawPoints(const QPointF *points, int count) override { target_.drawPoints(points, count); }
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override {
        target_.drawPixmap(r, pm, sr);
    }
    void drawImage(const QRectF &r, const QImage &img, const QRectF &sr,
                   Qt::ImageConversionFlags flags) override {
        target_.drawImage(r, img, sr, flags);
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &pm, const QPointF &s) override {
        target_.drawTiledPixmap(r, pm, s);
    }

private:
    QPainter &target_;
    QTransform base_; // reference pixels to picture units
};

} // namespace

TTextPictureRecorder::TTextPictureRecorder(TTextPicture &picture)
    : picture_(picture) {
    // The scale per axis is logical dpi over reference Dpi. It matches the engine's base, so
    // drawing before the first transform update is scaled too.
    const QTransform base = QTransform::fromScale(
        static_cast<qreal>(picture.logicalDpiX()) / picture.Dpi(),
        static_cast<qreal>(picture.logicalDpiY()) / picture.Dpi());
    engine_ = std::make_unique<TForwardingEngine>(target_, base);
    // When begin fails the painter stays inactive, and the engine's begin then refuses any painter
    // started on the recorder.
    if (target_.begin(&picture_))
        target_.setTransform(base);
}

// Ending the painter finishes the recording on the picture; it is skipped when begin never
// succeeded.
TTextPictureRecorder::~TTextPictureRecorder() {
    if (target_.isActive())
        target_.end();
}

QPaintEngine *TTextPictureRecorder::paintEngine() const { return engine_.get(); }

int TTextPictureRecorder::metric(PaintDeviceMetric m) const {
    switch (m) {
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    // All four resolutions report the reference Dpi, so fonts set up on this device are sized for
    // the reference device in the same pixels that base_ scales.
    case PdmPhysicalDpiY: return picture_.Dpi();
    case PdmWidth: return 1 << 20; // no edge: the clip is the caller's
    case PdmHeight: return 1 << 20;
    case PdmWidthMM:
    // The millimetre size follows the pixel size: at Dpi 300, 1048576 × 25.4 / 300 = 88779.4,
    // rounded to 88779.
    case PdmHeightMM: return static_cast<int>(std::lround((1 << 20) * 25.4 / picture_.Dpi()));
    case PdmDepth: return 32;
    case PdmNumColors: return INT_MAX;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    }
    // Metrics not listed above give 0.
    return 0;
}
