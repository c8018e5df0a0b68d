/*
 * Tool layers drawn over the image view. They start hidden and without mouse events, and the form
 * turns them on. TRubberBandToolLayer keeps its frame in shown-picture pixels and places the
 * rubber band in preview pixels through PreviewScale. Drags are converted back, clamped by
 * ClampFrameDrag and reported through PictureRectChanged and the host's ToolLayerChanged.
 * TViewLayer passes the frame to the host as the crop, TRedEyeLayer starts as a centred square,
 * and TRotationLayer keeps a guide point drawn as a crosshair.
 */
#include "editors/image/image_edit_layers.h"

#include "editors/image/image_edit_model.h"
#include "platform/graphics32/image32.h"
#include "platform/graphics32/stipple.h"

#include <algorithm>
#include <cmath>

namespace ImageEdit {

namespace {

// Two white pixels then two black ones give a dashed line that shows on light and dark pictures
// alike.
TStipple FrameStipple() { return TStipple({0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000}, 1.0); }

// Edge drags and any other drag state map to fdOther.
int FrameDragOf(TRBDragState kind) {
    switch (kind) {
    case rdsMoveLayer:
        return fdMove;
    case rdsResizeNW:
        return fdTopLeft;
    case rdsResizeNE:
        return fdTopRight;
    case rdsResizeSW:
        return fdBottomLeft;
    case rdsResizeSE:
        return fdBottomRight;
    default:
        return fdOther;
    }
}

// Right and Bottom become the far corner, so the width is Right minus Left.
QRectF RectOf(const TRect32 &r) { return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)); }

} // namespace

// --- TToolLayer ----------------------------------------------------------------

TToolLayer::TToolLayer(TLayerCollection *collection, IImageEditHost &edit) : TCustomLayer(collection), edit_(edit) {
    SetVisible(false);
    SetMouseEvents(false);
}

// --- TRubberBandToolLayer --------------------------------------------------------

TRubberBandToolLayer::TRubberBandToolLayer(TLayerCollection *collection, IImageEditHost &edit, const QRectF &rect)
    : TRubberBandLayer(collection), edit_(edit), pictureRect_(rect) {
    SetVisible(false);
    SetMouseEvents(false);
    UpdateOptions();
    Place();
}

// Preview pixels per shown pixel on each axis: a 2400x1600 picture previewed at 600x400 gives
// 0.25, 0.25. Without a picture or preview the scale is 1, 1.
QPointF TRubberBandToolLayer::PreviewScale() const {
    const QSize shown = edit_.ShownSize();
    const Bitmap32 &preview = edit_.View().Bitmap();
    if (shown.isEmpty() || preview.Empty())
        return QPointF(1, 1);
    return QPointF(double(preview.Width()) / shown.width(), double(preview.Height()) / shown.height());
}

void TRubberBandToolLayer::SetPictureRect(const QRectF &rect) {
    pictureRect_ = rect;
    Place();
}

void TRubberBandToolLayer::SetMinimumSize(int width, int height) {
    // Each side of the minimum is at least 1 pixel.
    minimum_ = QSize(std::max(1, width), std::max(1, height));
    Place();
}

void TRubberBandToolLayer::SetHandles(unsigned handles) {
    handles_ = handles;
    UpdateOptions();
}

void TRubberBandToolLayer::SetAspectRatioLocked(bool value) {
    locked_ = value;
    UpdateOptions();
}

// Called by the form after the preview bitmap changes size, so the frame keeps its place on the
// picture.
void TRubberBandToolLayer::PreviewChanged() { Place(); }

void TRubberBandToolLayer::UpdateOptions() {
    // The frame and handles are always shown. hsFrame only affects Paint, and a locked ratio
    // constrains corner drags only.
    unsigned options = rboShowFrame | rboShowHandles;
    if (handles_ & hsCentre)
        options |= rboAllowMove;
    if (handles_ & hsCorners)
        options |= rboAllowCornerResize;
    if (handles_ & hsSides)
        options |= rboAllowEdgeResize;
    if (locked_)
        options |= rboProportionalCorners;
    SetOptions(options);
    Changed();
}

void TRubberBandToolLayer::Place() {
    const QPointF s = PreviewScale();
    const QRectF r = pictureRect_;
    // The 1e-3 floor keeps the divisions below and in DoChange from dividing by zero for an empty
    // rectangle.
    const double w = std::max(r.width() * s.x(), 1e-3), h = std::max(r.height() * s.y(), 1e-3);
    // placing_ makes DoChange ignore the change events that these calls raise.
    placing_ = true;
    SetSize(QSizeF(w, h));
    SetPosition(QPointF(r.left() * s.x(), r.top() * s.y()));
    // The limits are relative to the size just set. With a 16-pixel minimum, a scale of 0.25 and w
    // of 50, the lowest scale is 0.08, which is 4 preview pixels.
    SetScaleLimits(minimum_.width() * s.x() / w, minimum_.height() * s.y() / h, 1e9, 1e9);
    placing_ = false;
    // The rectangle is also reported for programmatic placement, not only for drags.
    PictureRectChanged();
}

void TRubberBandToolLayer::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // The rectangle at the start of the drag is what ClampFrameDrag measures the drag against.
    dragStart_ = pictureRect_;
    edit_.View().Changed();
    TRubberBandLayer::MouseDown(button, shift, x, y);
}

void TRubberBandToolLayer::DoChange(TRBDragState kind) {
    if (placing_)
        return;
    const QPointF s = PreviewScale();
    const QSizeF scaled = ScaledSize();
    // The band's position and scaled size are converted back into shown-picture pixels.
    const QRectF now(Position().x() / s.x(), Position().y() / s.y(), scaled.width() / s.x(), scaled.height() / s.y());
    const QSize shown = edit_.ShownSize();
    const QRectF kept = ClampFrameDrag(dragStart_, now, FrameDragOf(kind), locked_, shown.width(), shown.height());
    pictureRect_ = kept;
    placing_ = true;
    // The scaling is relative to the unscaled Size, so the band ends up exactly on the clamped
    // rectangle.
    SetScaling(kept.width() * s.x() / Size().width(), kept.height() * s.y() / Size().height());
    SetPosition(QPointF(kept.left() * s.x(), kept.top() * s.y()));
    placing_ = false;
    TRubberBandLayer::DoChange(kind);
    PictureRectChanged();
    edit_.ToolLayerChanged();
}

void TRubberBandToolLayer::Paint(Bitmap32 &buffer) {
    if (!edit_.HasPicture() || buffer.Empty())
        return;
    const QRect r = MakeRect(GetAdjustedLocation());
    if (handles_ & hsFrame) {
        TStipple stipple = FrameStipple();
        FrameRectTSP(buffer, r, stipple);
    }
    const auto handle = [&](int x, int y) {
        const int h = HandleSize;
        // Each handle is a square of 2*HandleSize+1 pixels centred on the point, with a one-pixel
        // FrameColor2 border around FrameColor1.
        const QRect box(x - h, y - h, 2 * h + 1, 2 * h + 1);
        buffer.FillRect(box, FrameColor2);
        buffer.FillRect(box.adjusted(1, 1, -1, -1), FrameColor1);
    };
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    const int cx = (l + rt) / 2, cy = (t + b) / 2;
    if (handles_ & hsCorners) {
        handle(l, t);
        handle(rt, t);
        handle(rt, b);
        handle(l, b);
    }
    if (handles_ & hsSides) {
        handle(cx, t);
        handle(rt, cy);
        handle(cx, b);
        handle(l, cy);
    }
    buffer.Changed();
}

// --- TViewLayer ------------------------------------------------------------------

TViewLayer::TViewLayer(TLayerCollection *collection, IImageEditHost &edit, const TRect32 &crop, bool locked)
    : TRubberBandToolLayer(collection, edit, RectOf(crop)) {
    const QSize shown = edit.ShownSize();
    SetMinimumSize(FrameMinimum(kMinimumSize, shown.width()), FrameMinimum(kMinimumSize, shown.height()));
    SetAspectRatioLocked(locked);
    // Side handles are offered only without a locked ratio, since the proportional option covers
    // corner drags alone.
    SetHandles(hsCentre | hsCorners | hsFrame | (locked ? 0u : unsigned(hsSides)));
}

void TViewLayer::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TRubberBandToolLayer::MouseUp(button, shift, x, y);
    // The repaint after release brings back the crop dimming, which is skipped during a drag.
    Edit().View().Changed();
}

void TViewLayer::PictureRectChanged() {
    const QSize shown = Edit().ShownSize();
    const QRectF r = PictureRect();
    const auto whole = [](double v) { return qint32(std::lround(v)); };
    // Edges are rounded with lround and clamped to the shown picture, so the crop never leaves
    // 0..width and 0..height.
    TRect32 crop{std::max(0, whole(r.left())), std::max(0, whole(r.top())), std::min(shown.width(), whole(r.right())),
                 std::min(shown.height(), whole(r.bottom()))};
    const QRectF adjusted = GetAdjustedLocation();
    const QRect bitmap = Edit().View().GetBitmapRect();
    // The display rectangle is measured from the bitmap's top-left corner in the view.
    const TRect32 display{whole(adjusted.left()) - bitmap.left(), whole(adjusted.top()) - bitmap.top(),
                          whole(adjusted.right()) - bitmap.left(), whole(adjusted.bottom()) - bitmap.top()};
    Edit().CropChanged(crop, display);
}

// --- TRedEyeLayer ----------------------------------------------------------------

TRedEyeLayer::TRedEyeLayer(TLayerCollection *collection, IImageEditHost &edit)
    : TRubberBandToolLayer(collection, edit, QRectF()) {
    const QSize shown = edit.ShownSize();
    const int cx = shown.width() / 2, cy = shown.height() / 2;
    // The square is 64x64 around the centre, clipped to the picture: a 40x30 picture gives
    // (0,0)-(40,30), the whole picture.
    const QRectF square(QPointF(std::max(0, cx - 32), std::max(0, cy - 32)),
                        QPointF(std::min(shown.width(), cx + 32), std::min(shown.height(), cy + 32)));
    SetMinimumSize(FrameMinimum(kMinimumSize, shown.width()), FrameMinimum(kMinimumSize, shown.height()));
    SetHandles(hsCentre | hsSides | hsCorners | hsFrame);
    SetPictureRect(square);
}

// --- TRotationLayer --------------------------------------------------------------

TRotationLayer::TRotationLayer(TLayerCollection *collection, IImageEditHost &edit) : TToolLayer(collection, edit) {
    const QSize shown = edit.ShownSize();
    point_ = QPoint(shown.width() / 2, shown.height() / 2);
}

void TRotationLayer::SetGuidePoint(const QPoint &point) {
    point_ = point;
    Edit().View().Changed();
}

// Only clicks on the picture itself reach this layer.
bool TRotationLayer::DoHitTest(int x, int y) { return Edit().View().GetBitmapRect().contains(x, y); }

void TRotationLayer::Follow(int x, int y) {
    const QRect r = Edit().View().GetBitmapRect();
    const QSize shown = Edit().ShownSize();
    if (r.isEmpty() || shown.isEmpty())
        return;
    // The point is clamped to the picture and scaled to shown pixels: x 150 on a 600-pixel-wide
    // rect of a 2400-pixel picture gives 600.
    const int px = std::clamp(x - r.left(), 0, r.width()), py = std::clamp(y - r.top(), 0, r.height());
    point_ = QPoint(int(std::lround(double(px) * shown.width() / r.width())),
                    int(std::lround(double(py) * shown.height() / r.height())));
    Edit().View().Changed();
    Edit().ToolLayerChanged();
}

void TRotationLayer::MouseDown(TMouseButton button, TShiftState, int x, int y) {
    if (button != TMouseButton::mbLeft)
        return;
    tracking_ = true;
    Follow(x, y);
}

void TRotationLayer::MouseMove(TShiftState shift, int x, int y) {
    // The point follows the mouse only during a left-button drag that started on this layer.
    if (tracking_ && (shift & ssLeft))
        Follow(x, y);
}

void TRotationLayer::MouseUp(TMouseButton button, TShiftState, int, int) {
    if (button == TMouseButton::mbLeft)
        tracking_ = false;
}

void TRotationLayer::Paint(Bitmap32 &buffer) {
    const QRect r = Edit().View().GetBitmapRect();
    const QSize shown = Edit().ShownSize();
    if (!Edit().HasPicture() || r.isEmpty() || shown.isEmpty())
        return;
    // This is the inverse of Follow's mapping, from shown pixels back to view pixels.
    const int x = r.left() + int(std::lround(double(point_.x()) * r.width() / shown.width()));
    const int y = r.top() + int(std::lround(double(point_.y()) * r.height() / shown.height()));
    TStipple horizontal = FrameStipple(), vertical = FrameStipple();
    HorzLineTSP(buffer, r.left(), y, r.right(), horizontal);
    VertLineTSP(buffer, x, r.top(), r.bottom(), vertical);
    buffer.Changed();
}

} // namespace ImageEdit
