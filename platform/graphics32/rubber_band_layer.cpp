/*
 * Keeps a rectangle that can be moved, resized and rotated on the bitmap, hit-tests it and paints
 * its frame and handles. The box is described by size_, a per-axis scale, an angle and position_,
 * turned about pivot_ (a fraction of the box); BoxToBitmapOf maps box-local points to bitmap
 * points, and ToControl then maps them to control pixels. A drag starts in MouseDown, which
 * records the hit code, the press point and a Snapshot of the geometry; each MouseMove recomputes
 * the geometry from that snapshot and the total mouse offset, then UpdateLocation and OnChange
 * follow. Every geometry change calls Changed before the change and again, through UpdateLocation,
 * after it, so both the old and the new area are repainted.
 */
#include "platform/graphics32/rubber_band_layer.h"

#include "platform/gdiplus/gdiplus.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Handle positions as fractions of the box, by drag kind.
struct HandleSpot {
    TRBDragState code;
    double fx, fy;
    bool corner;
};
// Corners come first: GetHitCode tries them before the edges, and Paint draws the handles in this
// order.
constexpr HandleSpot kHandles[] = {
    {rdsResizeNW, 0, 0, true},    {rdsResizeNE, 1, 0, true}, {rdsResizeSE, 1, 1, true},
    {rdsResizeSW, 0, 1, true},    {rdsResizeN, 0.5, 0, false}, {rdsResizeE, 1, 0.5, false},
    {rdsResizeS, 0.5, 1, false},  {rdsResizeW, 0, 0.5, false},
};

// Null for any code without a handle, such as rdsMoveLayer, rdsRotate and rdsNone.
const HandleSpot *SpotOf(TRBDragState code) {
    for (const HandleSpot &h : kHandles)
        if (h.code == code)
            return &h;
    return nullptr;
}

// The rotation on the screen (y down) that turns counter-clockwise by Degrees.
QTransform Rotation(double degrees) {
    QTransform r;
    // Qt's rotate turns clockwise on a y-down screen, so the sign is flipped.
    r.rotate(-degrees);
    return r;
}

// The larger of the two axis distances, so a tolerance around a point is a square.
double Distance(const QPointF &a, const QPointF &b) {
    return std::max(std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

} // namespace

TRubberBandLayer::TRubberBandLayer(TLayerCollection *collection) : TPositionedLayer(collection) {
    SetScaled(true);
    // Sets the layer's location from the initial geometry.
    UpdateLocation();
}

// --- Geometry ----------------------------------------------------------------

void TRubberBandLayer::SetSize(const QSizeF &size) {
    // The negated comparisons also reject NaN; on rejected input nothing changes and nothing is
    // repainted.
    if (!(size.width() > 0) || !(size.height() > 0) || !std::isfinite(size.width()) ||
        !std::isfinite(size.height()))
        return;
    Changed();
    size_ = size;
    // A new size starts unscaled.
    scaleX_ = scaleY_ = 1;
    UpdateLocation();
}

void TRubberBandLayer::SetPosition(const QPointF &position) {
    if (!std::isfinite(position.x()) || !std::isfinite(position.y()))
        return;
    Changed();
    position_ = position;
    UpdateLocation();
}

void TRubberBandLayer::SetAngle(double degrees) {
    if (!std::isfinite(degrees))
        return;
    Changed();
    angle_ = degrees;
    UpdateLocation();
}

void TRubberBandLayer::SetPivot(const QPointF &pivot) {
    if (!std::isfinite(pivot.x()) || !std::isfinite(pivot.y()))
        return;
    Changed();
    pivot_ = pivot;
    UpdateLocation();
}

void TRubberBandLayer::SetScaling(double scaleX, double scaleY) {
    // A scale is never below 1/size, so the box keeps at least one pixel on each side: for a width
    // of 200, minX is at least 0.005.
    const double minX = std::max(minScaleX_, 1.0 / size_.width());
    const double minY = std::max(minScaleY_, 1.0 / size_.height());
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY))
        return;
    Changed();
    // The upper bound is raised to the lower one, because std::clamp needs lo <= hi.
    scaleX_ = std::clamp(scaleX, minX, std::max(minX, maxScaleX_));
    scaleY_ = std::clamp(scaleY, minY, std::max(minY, maxScaleY_));
    UpdateLocation();
}

void TRubberBandLayer::SetScaleLimits(double minX, double minY, double maxX, double maxY) {
    // Negative or non-finite limits fall back to 0 for minima and 1e9 for maxima. The current
    // scale is not clamped again here; the limits apply from the next SetScaling or resize drag.
    const auto valid = [](double v, double fallback) { return std::isfinite(v) && v >= 0 ? v : fallback; };
    minScaleX_ = valid(minX, 0);
    minScaleY_ = valid(minY, 0);
    maxScaleX_ = valid(maxX, 1e9);
    maxScaleY_ = valid(maxY, 1e9);
}

QTransform TRubberBandLayer::BoxToBitmapOf(const Snapshot &s) const {
    // The pivot in box pixels at the snapshot's scale. The transform moves it to the origin,
    // rotates, then moves it to position + pivot, so the pivot stays in place at any angle: for a
    // 100×50 box at scale 1 with pivot (0.5, 0.5) and position (10, 20), the centre always maps to
    // (60, 45).
    const QPointF pivotLocal(pivot_.x() * size_.width() * s.scaleX, pivot_.y() * size_.height() * s.scaleY);
    return QTransform::fromTranslate(-pivotLocal.x(), -pivotLocal.y()) * Rotation(s.angle) *
           QTransform::fromTranslate(s.position.x() + pivotLocal.x(), s.position.y() + pivotLocal.y());
}

QTransform TRubberBandLayer::BoxToBitmap() const {
    return BoxToBitmapOf(Snapshot{position_, scaleX_, scaleY_, angle_});
}

QPointF TRubberBandLayer::Centre() const {
    const QSizeF s = ScaledSize();
    return BoxToBitmap().map(QPointF(s.width() / 2, s.height() / 2));
}

QPointF TRubberBandLayer::ToBitmap(int x, int y) const {
    const TLayerCollection *c = LayerCollection();
    // Without a collection, control and bitmap coordinates are the same.
    return c ? c->ViewportToLocal(QPointF(x, y), Scaled()) : QPointF(x, y);
}

QPointF TRubberBandLayer::ToControl(const QPointF &bitmap) const {
    const TLayerCollection *c = LayerCollection();
    return c ? c->LocalToViewport(bitmap, Scaled()) : bitmap;
}

std::array<QPointF, 4> TRubberBandLayer::ViewCorners() const {
    const QTransform t = BoxToBitmap();
    const QSizeF s = ScaledSize();
    // Top-left, top-right, bottom-right, bottom-left of the box, in control pixels.
    return {ToControl(t.map(QPointF(0, 0))), ToControl(t.map(QPointF(s.width(), 0))),
            ToControl(t.map(QPointF(s.width(), s.height()))), ToControl(t.map(QPointF(0, s.height())))};
}

void TRubberBandLayer::UpdateLocation() {
    const QSizeF s = ScaledSize();
    // The location is the upright bounding rectangle of the turned box.
    const QPolygonF box = BoxToBitmap().map(QPolygonF(QRectF(QPointF(0, 0), s)));
    SetLocation(box.boundingRect());
    Changed();
}

void TRubberBandLayer::Changed() {
    if (!LayerCollection())
        return;
    // The handles stand out of the box by their half size.
    const int m = HandleSize + 2;
    // Rounded outward, with a margin that covers the handles Paint draws at the corners, which
    // reach HandleSize beyond them plus their outline.
    LayerCollection()->LayerChanged(
        MakeRect(GetAdjustedLocation(), TRectRounding::rrOutside).adjusted(-m, -m, m, m));
}

// --- Hit codes -----------------------------------------------------------------

void TRubberBandLayer::SetOptions(unsigned options) {
    // Repaints only when the options actually change.
    if (options == options_)
        return;
    options_ = options;
    Changed();
}

bool TRubberBandLayer::Offers(TRBDragState code) const {
    switch (code) {
    case rdsMoveLayer:
        return HasOption(rboAllowMove);
    case rdsRotate:
        return HasOption(rboAllowRotation);
    case rdsResizeN:
    case rdsResizeS:
        return HasOption(rboAllowEdgeResizeV);
    case rdsResizeE:
    case rdsResizeW:
        return HasOption(rboAllowEdgeResizeH);
    case rdsResizeNE:
    case rdsResizeSE:
    case rdsResizeSW:
    case rdsResizeNW:
        return HasOption(rboAllowCornerResize);
    // rdsNone and any other code offer nothing.
    default:
        return false;
    }
}

TRBDragState TRubberBandLayer::GetHitCode(int x, int y) const {
    // Distances are measured along the box's own axes in control pixels.
    const std::array<QPointF, 4> c = ViewCorners();
    // ex and ey are the top and left sides; the point is solved as d = s·ex + t·ey by Cramer's
    // rule, and a box that collapses to a line or point hits nothing.
    const QPointF ex = c[1] - c[0], ey = c[3] - c[0];
    const double det = ex.x() * ey.y() - ex.y() * ey.x();
    const double lw = std::hypot(ex.x(), ex.y()), lh = std::hypot(ey.x(), ey.y());
    if (!(std::abs(det) > 1e-9) || !(lw > 0) || !(lh > 0))
        return rdsNone;
    const QPointF d = QPointF(x, y) - c[0];
    const double s = (d.x() * ey.y() - d.y() * ey.x()) / det;
    const double t = (ex.x() * d.y() - ex.y() * d.x()) / det;
    // s and t are fractions of the sides; scaled by the side lengths they give the point's offsets
    // along the box's own axes.
    const QPointF p(s * lw, t * lh);
    const double tol = std::max(EdgeTolerance, HandleSize);

    // Corners win over edges where they overlap; handles that are not offered are skipped.
    for (const HandleSpot &h : kHandles) {
        if (!h.corner || !Offers(h.code))
            continue;
        if (Distance(p, QPointF(h.fx * lw, h.fy * lh)) <= tol)
            return h.code;
    }
    // An edge counts up to tol beyond its ends, so the region near a corner handle that is not
    // offered still resizes by the edge.
    const bool alongX = p.x() >= -tol && p.x() <= lw + tol;
    const bool alongY = p.y() >= -tol && p.y() <= lh + tol;
    const std::pair<TRBDragState, bool> edges[] = {
        {rdsResizeN, alongX && std::abs(p.y()) <= EdgeTolerance},
        {rdsResizeS, alongX && std::abs(p.y() - lh) <= EdgeTolerance},
        {rdsResizeW, alongY && std::abs(p.x()) <= EdgeTolerance},
        {rdsResizeE, alongY && std::abs(p.x() - lw) <= EdgeTolerance},
    };
    for (const auto &[code, hit] : edges)
        if (hit && Offers(code))
            return code;
    // The inside gives rdsMoveLayer even when moving is not allowed, so the layer still takes the
    // click; MouseDown then ignores it and CursorOf shows no cursor.
    if (p.x() >= 0 && p.x() <= lw && p.y() >= 0 && p.y() <= lh)
        return rdsMoveLayer;
    // Outside the box, a band around each corner, HandleSize + RotationZone wide, starts a
    // rotation.
    if (HasOption(rboAllowRotation)) {
        for (const HandleSpot &h : kHandles)
            if (h.corner && Distance(p, QPointF(h.fx * lw, h.fy * lh)) <= HandleSize + RotationZone)
                return rdsRotate;
    }
    return rdsNone;
}

bool TRubberBandLayer::DoHitTest(int x, int y) {
    return GetHitCode(x, y) != rdsNone;
}

int TRubberBandLayer::CursorOf(TRBDragState code) const {
    if (code == rdsNone)
        return 0;
    // The lock symbol overrides every cursor but the rotation one.
    if (HasOption(rboShowLockSymbol) && code != rdsRotate)
        return LockCursor;
    if (code == rdsMoveLayer)
        return HasOption(rboAllowMove) ? -22 : 0;
    if (code == rdsRotate)
        return HasOption(rboShowRotationSymbol) ? RotationCursor : -3;
    const HandleSpot *h = SpotOf(code);
    if (!h)
        return 0;
    // The handle's direction from the centre, turned with the box, picks
    // one of the four sizing cursors.
    const double dir = std::atan2(0.5 - h->fy, h->fx - 0.5) * 180 / std::numbers::pi + angle_;
    // Opposite handles share a cursor, hence modulo 4; a negative direction, such as -135° for SW,
    // gives -3, which the +4 below turns into 1.
    const int octant = static_cast<int>(std::lround(dir / 45.0)) % 4;
    static const int kSizeCursors[4] = {-9, -6, -7, -8}; // W-E, NE-SW, N-S, NW-SE
    return kSizeCursors[(octant + 4) % 4];
}

void TRubberBandLayer::UpdateCursor(int x, int y) {
    SetCursor(CursorOf(GetHitCode(x, y)));
}

// --- Dragging ------------------------------------------------------------------

void TRubberBandLayer::MouseDown(TMouseButton button, TShiftState, int x, int y) {
    if (button != TMouseButton::mbLeft)
        return;
    const TRBDragState code = GetHitCode(x, y);
    if (!Offers(code))
        return;
    dragState_ = code;
    moveStarted_ = false;
    pressControl_ = QPoint(x, y);
    pressBitmap_ = ToBitmap(x, y);
    // Every later move is computed from this snapshot and the total offset, so rounding does not
    // add up over the drag.
    start_ = Snapshot{position_, scaleX_, scaleY_, angle_};
}

void TRubberBandLayer::MouseMove(TShiftState, int x, int y) {
    if (dragState_ == rdsNone) {
        UpdateCursor(x, y);
        return;
    }
    // A move drag waits until the mouse has gone more than MoveThreshold from the press on some
    // axis; after that every move applies, even back within the threshold.
    if (dragState_ == rdsMoveLayer && !moveStarted_) {
        if (std::abs(x - pressControl_.x()) <= MoveThreshold && std::abs(y - pressControl_.y()) <= MoveThreshold)
            return;
        moveStarted_ = true;
    }
    const Snapshot before{position_, scaleX_, scaleY_, angle_};
    // Invalidates the old area before the geometry changes.
    Changed();
    const QPointF mouse = ToBitmap(x, y);
    if (dragState_ == rdsMoveLayer)
        ApplyMove(mouse);
    else if (dragState_ == rdsRotate)
        ApplyRotation(mouse);
    else
        ApplyResize(mouse);
    // A move that changes nothing, e.g. one already clamped at a limit, fires no OnChange.
    if (before.position == position_ && before.scaleX == scaleX_ && before.scaleY == scaleY_ &&
        before.angle == angle_)
        return;
    UpdateLocation();
    DoChange(dragState_);
}

void TRubberBandLayer::MouseUp(TMouseButton button, TShiftState, int x, int y) {
    if (button != TMouseButton::mbLeft)
        return;
    dragState_ = rdsNone;
    moveStarted_ = false;
    UpdateCursor(x, y);
}

// The geometry stays where the last move left it; it is not reset to the snapshot.
void TRubberBandLayer::CancelDrag() {
    dragState_ = rdsNone;
    moveStarted_ = false;
}

void TRubberBandLayer::MouseCaptureLost() {
    CancelDrag();
}

void TRubberBandLayer::DoChange(TRBDragState kind) {
    if (OnChange)
        OnChange(*this, kind);
}

void TRubberBandLayer::ApplyMove(const QPointF &mouse) {
    // The offset is taken in bitmap coordinates, so it follows the mouse at any zoom.
    QPointF pos = start_.position + (mouse - pressBitmap_);
    const TGridLayer *grid = GridLayer();
    if (HasOption(rboGridSnap) && grid) {
        // The nearer of the two edges on each axis that comes within reach.
        const QRectF b = BoxToBitmapOf(Snapshot{pos, scaleX_, scaleY_, angle_})
                             .map(QPolygonF(QRectF(QPointF(0, 0), ScaledSize())))
                             .boundingRect();
        // Returns the shift of whichever snapped edge moved less: if the left edge snaps from 98
        // to 100 and the right from 203 to 200, the box shifts by +2. The same shift applies to
        // both edges, so the size never changes.
        const auto nearer = [](double a0, double a, double b0, double b, bool snapA, bool snapB) {
            const double da = a - a0, db = b - b0;
            if (snapA && (!snapB || std::abs(da) <= std::abs(db)))
                return da;
            return snapB ? db : 0.0;
        };
        double l = b.left(), r = b.right(), t = b.top(), bt = b.bottom();
        // SnapX and SnapY move their argument onto the grid in place and report whether they did.
        const bool sl = grid->SnapX(l), sr = grid->SnapX(r), st = grid->SnapY(t), sb = grid->SnapY(bt);
        pos += QPointF(nearer(b.left(), l, b.right(), r, sl, sr), nearer(b.top(), t, b.bottom(), bt, st, sb));
    }
    position_ = pos;
}

void TRubberBandLayer::ApplyResize(const QPointF &mouse) {
    const HandleSpot *h = SpotOf(dragState_);
    if (!h)
        return;
    const double w0 = size_.width() * start_.scaleX, h0 = size_.height() * start_.scaleY;
    const QTransform t0 = BoxToBitmapOf(start_);
    bool invertible = false;
    const QTransform inv0 = t0.inverted(&invertible);
    if (!invertible)
        return;
    const QPointF handleLocal(h->fx * w0, h->fy * h0);
    // The handle's start position plus the mouse offset, so the point where the handle was grabbed
    // keeps its distance from the mouse.
    QPointF target = t0.map(handleLocal) + (mouse - pressBitmap_);
    const bool affectsX = h->fx != 0.5, affectsY = h->fy != 0.5;
    const TGridLayer *grid = GridLayer();
    if (HasOption(rboGridSnap) && grid) {
        double tx = target.x(), ty = target.y();
        // Only the axes this handle changes are snapped: an edge handle, at 0.5 on the other axis,
        // leaves that axis alone.
        if (affectsX)
            grid->SnapX(tx);
        if (affectsY)
            grid->SnapY(ty);
        target = QPointF(tx, ty);
    }
    const QPointF local = inv0.map(target);
    const bool symmetric = HasOption(rboSymmetricResize);
    // The anchor is the opposite side, or the centre when resizing symmetrically or on an axis the
    // handle does not change.
    const double ax = affectsX && !symmetric ? 1 - h->fx : 0.5;
    const double ay = affectsY && !symmetric ? 1 - h->fy : 0.5;
    const QPointF anchorLocal(ax * w0, ay * h0);

    const double minX = std::max(minScaleX_, 1.0 / size_.width());
    const double minY = std::max(minScaleY_, 1.0 / size_.height());
    const double maxX = std::max(minX, maxScaleX_), maxY = std::max(minY, maxScaleY_);
    double sx = start_.scaleX, sy = start_.scaleY;
    if (h->corner && HasOption(rboProportionalCorners)) {
        // Proportional corners project the mouse onto the diagonal from anchor to handle; the
        // ratio f scales both axes alike.
        const QPointF diag = handleLocal - anchorLocal, d = local - anchorLocal;
        const double len2 = diag.x() * diag.x() + diag.y() * diag.y();
        double f = len2 > 0 ? (d.x() * diag.x() + d.y() * diag.y()) / len2 : 1;
        const double fMin = std::max(minX / start_.scaleX, minY / start_.scaleY);
        const double fMax = std::min(maxX / start_.scaleX, maxY / start_.scaleY);
        // f is clamped so both scales stay within their limits; the upper bound is raised to the
        // lower one if they cross.
        f = std::clamp(f, fMin, std::max(fMin, fMax));
        sx = start_.scaleX * f;
        sy = start_.scaleY * f;
    } else {
        // The handle's distance from the anchor stands for the whole side.
        if (affectsX) {
            const double sign = h->fx > ax ? 1 : -1;
            // Dividing by the handle's distance from the anchor turns it into a full side: with fx
            // 1, anchor 0 and local.x 150 the width is 150; symmetrically, with anchor 0.5, w0 100
            // and local.x 80, it is (80 − 50) / 0.5 = 60. Dragging past the anchor gives a
            // negative width, which is clamped to the minimum, so the box never flips.
            const double w = (local.x() - ax * w0) * sign / std::abs(h->fx - ax);
            sx = std::clamp(w / size_.width(), minX, maxX);
        }
        if (affectsY) {
            const double sign = h->fy > ay ? 1 : -1;
            const double hh = (local.y() - ay * h0) * sign / std::abs(h->fy - ay);
            sy = std::clamp(hh / size_.height(), minY, maxY);
        }
    }
    // The anchor stays where it was on the bitmap.
    const QPointF q = t0.map(anchorLocal);
    const QSizeF s1(size_.width() * sx, size_.height() * sy);
    const QPointF a1(ax * s1.width(), ay * s1.height());
    const QPointF pivot1(pivot_.x() * s1.width(), pivot_.y() * s1.height());
    // Solves BoxToBitmapOf for the position at the new scale so that the anchor maps to q; the
    // angle does not change during a resize.
    position_ = q - pivot1 - Rotation(start_.angle).map(a1 - pivot1);
    scaleX_ = sx;
    scaleY_ = sy;
}

void TRubberBandLayer::ApplyRotation(const QPointF &mouse) {
    // The pivot's bitmap point, which a rotation keeps in place.
    const QPointF pivot = start_.position + QPointF(pivot_.x() * size_.width() * start_.scaleX,
                                                    pivot_.y() * size_.height() * start_.scaleY);
    const QPointF a = pressBitmap_ - pivot, b = mouse - pivot;
    if ((a.x() == 0 && a.y() == 0) || (b.x() == 0 && b.y() == 0))
        return;
    // Counter-clockwise on a screen whose y runs down.
    const double turn = (std::atan2(-b.y(), b.x()) - std::atan2(-a.y(), a.x())) * 180 / std::numbers::pi;
    // Normalised to the range −180 to 180.
    double angle = std::remainder(start_.angle + turn, 360.0);
    // Rounds to whole steps: with a step of 15, 37° becomes 30°.
    if (HasOption(rboRotationSnap) && RotationStep > 0)
        angle = std::remainder(std::nearbyint(angle / RotationStep) * RotationStep, 360.0);
    // -0 and 0 are the same turn.
    angle_ = angle == 0 ? 0 : angle;
}

// --- Painting ----------------------------------------------------------------

void TRubberBandLayer::Paint(Bitmap32 &buffer) {
    if (buffer.Empty() || !(options_ & (rboShowFrame | rboShowHandles)))
        return;
    const std::array<QPointF, 4> c = ViewCorners();
    // Draws straight into the buffer's pixels, four bytes each and no row padding.
    gdip::Graphics g(reinterpret_cast<uchar *>(buffer.Bits()), buffer.Width(), buffer.Height(),
                     buffer.Width() * 4);
    if (HasOption(rboShowFrame)) {
        // A dashed line of both colours reads on light and dark pictures.
        gdip::Pen solid(FrameColor2, 1);
        // The solid line goes first, with the dashed one over it, so the gaps in the dashes show
        // the second colour.
        g.DrawPolygon(solid, c.data(), 4);
        gdip::Pen dashed(FrameColor1, 1);
        dashed.SetDashStyle(gdip::DashStyle::Dash);
        g.DrawPolygon(dashed, c.data(), 4);
    }
    if (HasOption(rboShowHandles)) {
        const gdip::SolidBrush fill(FrameColor1);
        const gdip::Pen outline(FrameColor2, 1);
        for (const HandleSpot &h : kHandles) {
            if (!Offers(h.code))
                continue;
            // Handle centres are interpolated between the four control corners, so they follow a
            // turned box.
            const QPointF top = c[0] + (c[1] - c[0]) * h.fx, bottom = c[3] + (c[2] - c[3]) * h.fx;
            const QPointF at = top + (bottom - top) * h.fy;
            // Rounded to whole pixels so that the handle edges stay sharp.
            const QPointF p(std::round(at.x()), std::round(at.y()));
            const QRectF r(p.x() - HandleSize, p.y() - HandleSize, 2.0 * HandleSize, 2.0 * HandleSize);
            g.FillRectangle(fill, r);
            g.DrawRectangle(outline, r);
            if (HasOption(rboCrossedHandles)) {
                g.DrawLine(outline, r.topLeft(), r.bottomRight());
                g.DrawLine(outline, r.topRight(), r.bottomLeft());
            }
        }
    }
    // Drawing ends on the bits before the buffer is marked changed.
    g.Detach();
    buffer.Changed();
}
