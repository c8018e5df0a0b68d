/*
 * Places a bitmap in a viewport and keeps the scale, scroll position, layers and buffer consistent
 * with it. Each geometry setter goes through GeometryChanged, which clamps the scroll, tells the
 * layers the mapping moved, invalidates the view and reports the new geometry. Inside
 * BeginUpdate/EndUpdate, that report and the gathered dirty area are held back until the outermost
 * EndUpdate. Painting runs the stage list in order, into the buffer or, through PaintTo, into any
 * bitmap. During PaintTo, GetBitmapRect and XForm report the target rectangle, so layers draw in
 * the target's mapping.
 */
#include "platform/graphics32/image32.h"

#include <algorithm>
#include <cmath>

namespace {

// Scaled sizes stay well inside the integer range.
constexpr double kMaxExtent = 1 << 26;

int ScaledExtent(int size, double scale) {
    // The result is clamped to 0..2^26, so a huge scale cannot overflow int, and a negative
    // product gives 0.
    return static_cast<int>(std::clamp(std::nearbyint(size * scale), 0.0, kMaxExtent));
}

// ((V − Shift) × Rev) >> 16, rounded towards minus infinity.
int ToBitmap(int v, int shift, TFixed rev) {
    // The product is taken in 64 bits so a wide viewport times a 16.16 factor cannot overflow. For
    // example, v 3, shift 4 and rev 0.5 (0x8000) give −32768 >> 16 = −1.
    return static_cast<int>((static_cast<qint64>(v - shift) * rev) >> 16);
}

int ToControl(int v, int shift, TFixed scale) {
    // Adding half a unit rounds to nearest. For example, v 3 at scale 1.5 gives (294912 + 32768)
    // >> 16 = 5, and shift is added afterwards.
    return static_cast<int>((static_cast<qint64>(v) * scale + FixedOne / 2) >> 16) + shift;
}

} // namespace

// --- TPaintStages -----------------------------------------------------------

TPaintStage &TPaintStages::Add(quint32 stage, quint32 parameter) {
    stages_.push_back(TPaintStage{stage, parameter, true});
    // The returned reference lasts only until the list next grows or shrinks, since the vector may
    // move its elements.
    return stages_.back();
}

TPaintStage &TPaintStages::Insert(int index, quint32 stage, quint32 parameter) {
    // An index past either end inserts at that end instead of failing.
    const int at = std::clamp(index, 0, Count());
    return *stages_.insert(stages_.begin() + at, TPaintStage{stage, parameter, true});
}

void TPaintStages::Delete(int index) {
    // An out-of-range index does nothing.
    if (index >= 0 && index < Count())
        stages_.erase(stages_.begin() + index);
}

// --- TImage32 ----------------------------------------------------------------

TImage32::TImage32() : layers_(std::make_unique<TLayerCollection>(this)) {
    // The default order clears around the bitmap, draws the bitmap, then draws the visible layers
    // on top.
    stages_.Add(PST_CLEAR_BACKGND);
    stages_.Add(PST_DRAW_BITMAP);
    stages_.Add(PST_DRAW_LAYERS, LOB_VISIBLE);
}

TImage32::~TImage32() {
    // Layers leaving now must not reach a widget that is going away.
    OnInvalidate = nullptr;
    OnGeometryChange = nullptr;
    OnCursorChange = nullptr;
    OnCaptureChange = nullptr;
    // The layers are freed explicitly here, while the rest of the object still exists.
    layers_.reset();
}

bool TImage32::SetBitmapSize(int width, int height) {
    // An unchanged size reports success without touching the pixels or notifying anyone.
    if (width == bitmap_.Width() && height == bitmap_.Height())
        return true;
    const bool ok = bitmap_.SetSize(width, height);
    // The geometry is reported even when SetSize fails, because the bitmap is then empty and the
    // view must follow.
    GeometryChanged();
    return ok;
}

void TImage32::SetViewportSize(const QSize &size) {
    // Negative sizes become 0.
    const QSize s(std::max(0, size.width()), std::max(0, size.height()));
    if (s == viewport_)
        return;
    viewport_ = s;
    GeometryChanged();
    if (OnResize)
        OnResize(*this);
}

void TImage32::SetScale(double scale) {
    SetScaleXY(scale, scale);
}

void TImage32::SetScaleXY(double scaleX, double scaleY) {
    // Written as !(x > 0) so that NaN is rejected too.
    if (!(scaleX > 0) || !(scaleY > 0) || !std::isfinite(scaleX) || !std::isfinite(scaleY))
        return;
    if (scaleX == scaleX_ && scaleY == scaleY_)
        return;
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    GeometryChanged();
}

void TImage32::SetScaleMode(TScaleMode mode) {
    if (mode == scaleMode_)
        return;
    scaleMode_ = mode;
    GeometryChanged();
}

void TImage32::SetCentered(bool value) {
    if (value == centered_)
        return;
    centered_ = value;
    GeometryChanged();
}

QSize TImage32::ScrollRange() const {
    const QRect r = ComputeBitmapRect();
    // The overhang of the scaled bitmap beyond the viewport, never negative. For example, a
    // 1000-wide rectangle in a 600-wide viewport gives 400.
    return QSize(std::max(0, r.width() - viewport_.width()),
                 std::max(0, r.height() - viewport_.height()));
}

void TImage32::SetScrollPos(const QPoint &pos) {
    const QSize range = ScrollRange();
    const QPoint p(std::clamp(pos.x(), 0, range.width()), std::clamp(pos.y(), 0, range.height()));
    if (p == scroll_)
        return;
    scroll_ = p;
    GeometryChanged();
}

// The factor comes from the computed rectangle, so it matches every scale mode. For example, at
// scale 2, bitmap point (100,50) and control point (40,30) ask for scroll (160,70), which
// SetScrollPos then clamps.
void TImage32::ScrollToPoint(const QPointF &bitmapPoint, const QPointF &controlPoint) {
    if (bitmap_.Empty())
        return;
    const QRect r = ComputeBitmapRect();
    const double sx = static_cast<double>(r.width()) / bitmap_.Width();
    const double sy = static_cast<double>(r.height()) / bitmap_.Height();
    // Clamped before conversion, so an extreme point cannot overflow the int cast.
    const double x = std::clamp(bitmapPoint.x() * sx - controlPoint.x(), -kMaxExtent, kMaxExtent);
    const double y = std::clamp(bitmapPoint.y() * sy - controlPoint.y(), -kMaxExtent, kMaxExtent);
    SetScrollPos(QPoint(static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y))));
}

void TImage32::ScrollToCenter(const QPointF &bitmapPoint) {
    ScrollToPoint(bitmapPoint, QPointF(viewport_.width() / 2.0, viewport_.height() / 2.0));
}

QRect TImage32::ComputeBitmapRect() const {
    if (bitmap_.Empty())
        return QRect();
    const int bw = bitmap_.Width(), bh = bitmap_.Height();
    const int vw = viewport_.width(), vh = viewport_.height();
    int w = 0, h = 0;
    switch (scaleMode_) {
    case TScaleMode::smScale:
        w = ScaledExtent(bw, scaleX_), h = ScaledExtent(bh, scaleY_);
        break;
    case TScaleMode::smStretch:
        w = vw, h = vh;
        break;
    case TScaleMode::smResize:
    case TScaleMode::smOptimal: {
        // The smaller ratio keeps the proportions. For example, a 400×200 bitmap in a 300×300
        // viewport gives f 0.75 and a 300×150 rectangle, which when centred sits at top 75.
        double f = std::min(static_cast<double>(vw) / bw, static_cast<double>(vh) / bh);
        if (scaleMode_ == TScaleMode::smOptimal)
            f = std::min(f, 1.0);
        w = ScaledExtent(bw, f), h = ScaledExtent(bh, f);
        break;
    }
    }
    // If the bitmap fits, it is centred or placed at 0. If it is larger, the scroll moves it left,
    // limited to the overhang.
    const int left = w <= vw ? (centered_ ? (vw - w) / 2 : 0) : -std::min(scroll_.x(), w - vw);
    const int top = h <= vh ? (centered_ ? (vh - h) / 2 : 0) : -std::min(scroll_.y(), h - vh);
    return QRect(left, top, w, h);
}

QRect TImage32::GetBitmapRect() const {
    // During PaintTo the target rectangle replaces the view's own rectangle, so every mapping
    // follows the target.
    return paintToMode_ ? paintToRect_ : ComputeBitmapRect();
}

TCoordXForm TImage32::XForm() const {
    const QRect r = GetBitmapRect();
    TCoordXForm x;
    x.ShiftX = r.left();
    x.ShiftY = r.top();
    // Without a bitmap or an area, only the shifts are set, and the scale fields keep their
    // defaults.
    if (bitmap_.Empty() || r.width() <= 0 || r.height() <= 0)
        return x;
    x.ScaleX = ToFixed(static_cast<double>(r.width()) / bitmap_.Width());
    x.ScaleY = ToFixed(static_cast<double>(r.height()) / bitmap_.Height());
    x.RevScaleX = ToFixed(static_cast<double>(bitmap_.Width()) / r.width());
    x.RevScaleY = ToFixed(static_cast<double>(bitmap_.Height()) / r.height());
    return x;
}

QPoint TImage32::ControlToBitmap(const QPoint &p) const {
    const TCoordXForm x = XForm();
    return QPoint(ToBitmap(p.x(), x.ShiftX, x.RevScaleX), ToBitmap(p.y(), x.ShiftY, x.RevScaleY));
}

QPointF TImage32::ControlToBitmap(const QPointF &p) const {
    const TCoordXForm x = XForm();
    return QPointF((p.x() - x.ShiftX) * FixedToFloat(x.RevScaleX),
                   (p.y() - x.ShiftY) * FixedToFloat(x.RevScaleY));
}

QPoint TImage32::BitmapToControl(const QPoint &p) const {
    const TCoordXForm x = XForm();
    return QPoint(ToControl(p.x(), x.ShiftX, x.ScaleX), ToControl(p.y(), x.ShiftY, x.ScaleY));
}

QPointF TImage32::BitmapToControl(const QPointF &p) const {
    const TCoordXForm x = XForm();
    return QPointF(p.x() * FixedToFloat(x.ScaleX) + x.ShiftX,
                   p.y() * FixedToFloat(x.ScaleY) + x.ShiftY);
}

// --- Painting ---------------------------------------------------------------

void TImage32::UpdateBuffer() {
    if (bufferValid_)
        return;
    if (buffer_.Width() != viewport_.width() || buffer_.Height() != viewport_.height())
        buffer_.SetSize(viewport_.width(), viewport_.height());
    // The flag is set before the stages run. Invalidations from within the stages are ignored
    // while painting_ is set, so they cannot leave the buffer marked stale.
    bufferValid_ = true;
    // A zero-sized viewport is marked valid without painting.
    if (!buffer_.Empty())
        ExecuteStages(buffer_, ComputeBitmapRect());
}

void TImage32::PaintTo(Bitmap32 &dest, const QRect &destRect) {
    if (dest.Empty())
        return;
    const bool wasPaintTo = paintToMode_;
    const QRect oldRect = paintToRect_;
    struct Restore {
        TImage32 *self;
        bool mode;
        QRect rect;
        // The destructor restores the previous mode even when a stage throws or PaintTo is nested.
        ~Restore() {
            self->paintToMode_ = mode;
            self->paintToRect_ = rect;
            // Layers that painted in the other mapping take the view's again.
            self->layers_->MappingChanged();
        }
    } restore{this, wasPaintTo, oldRect};
    paintToMode_ = true;
    paintToRect_ = destRect;
    ExecuteStages(dest, destRect);
}

void TImage32::ExecuteStages(Bitmap32 &dest, const QRect &bitmapRect) {
    const bool wasPainting = painting_;
    struct Restore {
        bool &flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{painting_, wasPainting};
    // InvalidateRect checks this flag to drop the requests layers make while drawing.
    painting_ = true;
    // A handler may change the list: read it afresh at every step.
    for (int i = 0; i < stages_.Count(); ++i) {
        // The stage is copied, because a handler may delete entries and a reference could then
        // dangle.
        const TPaintStage stage = stages_[i];
        if (!stage.RunTime)
            continue;
        switch (stage.Stage) {
        case PST_CLEAR_BUFFER:
            dest.Clear(Color);
            break;
        case PST_CLEAR_BACKGND: {
            const QRect all = dest.BoundsRect();
            const QRect inner = bitmapRect.intersected(all);
            if (inner.isEmpty()) {
                dest.Clear(Color);
                break;
            }
            // The four bands around the bitmap: top, bottom, then left and right at the bitmap's
            // rows. For example, in a 100×100 buffer with the bitmap at (10,20)–(89,79), the top
            // band is rows 0–19 and the right band is columns 90–99.
            dest.FillRect(QRect(all.left(), all.top(), all.width(), inner.top() - all.top()),
                          Color);
            dest.FillRect(QRect(QPoint(all.left(), inner.bottom() + 1), all.bottomRight()), Color);
            dest.FillRect(
                QRect(QPoint(all.left(), inner.top()), QPoint(inner.left() - 1, inner.bottom())),
                Color);
            dest.FillRect(
                QRect(QPoint(inner.right() + 1, inner.top()), QPoint(all.right(), inner.bottom())),
                Color);
            break;
        }
        case PST_DRAW_BITMAP:
            if (!bitmap_.Empty() && !bitmapRect.isEmpty())
                bitmap_.DrawTo(dest, bitmapRect);
            break;
        case PST_DRAW_LAYERS:
            layers_->Paint(dest, stage.Parameter);
            break;
        case PST_CUSTOM:
            if (OnPaintStage)
                OnPaintStage(*this, dest, i);
            break;
        default:
            break;
        }
    }
}

void TImage32::Changed() {
    InvalidateRect(QRect(QPoint(0, 0), viewport_));
}

void TImage32::InvalidateRect(const QRect &area) {
    // What a layer changes while the view paints is painted already.
    if (painting_)
        return;
    // The buffer is marked stale even when the area lies outside the viewport.
    bufferValid_ = false;
    const QRect r = area.intersected(QRect(QPoint(0, 0), viewport_));
    if (r.isEmpty())
        return;
    // Areas are merged into their bounding rectangle until they are reported.
    pending_ = pending_.united(r);
    if (updateCount_ > 0)
        return;
    const QRect report = pending_;
    pending_ = QRect();
    if (OnInvalidate)
        OnInvalidate(report);
}

void TImage32::BeginUpdate() {
    ++updateCount_;
}

void TImage32::EndUpdate() {
    // An unmatched EndUpdate cannot drive the count negative.
    if (updateCount_ > 0)
        --updateCount_;
    if (updateCount_ > 0)
        return;
    // The geometry is reported before the gathered repaint, so the widget lays out before it
    // repaints.
    if (geometryPending_) {
        geometryPending_ = false;
        if (OnGeometryChange)
            OnGeometryChange();
    }
    if (!pending_.isEmpty()) {
        const QRect report = pending_;
        pending_ = QRect();
        if (OnInvalidate)
            OnInvalidate(report);
    }
}

void TImage32::ClampScroll() {
    const QSize range = ScrollRange();
    scroll_ = QPoint(std::clamp(scroll_.x(), 0, range.width()),
                     std::clamp(scroll_.y(), 0, range.height()));
}

void TImage32::GeometryChanged() {
    // The range may have shrunk, so the scroll is clamped before the layers and the rectangle read
    // it.
    ClampScroll();
    layers_->MappingChanged();
    Changed();
    if (updateCount_ > 0) {
        geometryPending_ = true;
        return;
    }
    if (OnGeometryChange)
        OnGeometryChange();
}

// --- Input ------------------------------------------------------------------

void TImage32::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // When layer mouse events are off, the layers are bypassed and the handler gets no layer.
    const TLayerRef layer(layers_->MouseEvents ? layers_->MouseDown(button, shift, x, y) : nullptr);
    if (OnMouseDown)
        OnMouseDown(*this, button, shift, x, y, layer.Get());
}

void TImage32::MouseMove(TShiftState shift, int x, int y) {
    const TLayerRef layer(layers_->MouseEvents ? layers_->MouseMove(shift, x, y) : nullptr);
    if (OnMouseMove)
        OnMouseMove(*this, shift, x, y, layer.Get());
}

void TImage32::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    const TLayerRef layer(layers_->MouseEvents ? layers_->MouseUp(button, shift, x, y) : nullptr);
    if (OnMouseUp)
        OnMouseUp(*this, button, shift, x, y, layer.Get());
}

void TImage32::MouseLeave() {
    // The layers always hear the mouse leave, even when mouse events are off.
    layers_->MouseLeave();
    if (OnMouseLeave)
        OnMouseLeave(*this);
}

void TImage32::KeyDown(int &key, TShiftState shift) {
    if (OnKeyDown)
        OnKeyDown(*this, key, shift);
}

void TImage32::KeyUp(int &key, TShiftState shift) {
    if (OnKeyUp)
        OnKeyUp(*this, key, shift);
}

void TImage32::FocusOut() {
    if (OnFocusOut)
        OnFocusOut(*this);
}

void TImage32::CaptureLost() {
    if (OnCaptureLost)
        OnCaptureLost(*this);
}

bool TImage32::MouseWheel(TShiftState shift, int delta, const QPoint &pos) {
    // Without a handler this returns false, so the widget scrolls.
    return OnMouseWheel && OnMouseWheel(*this, shift, delta, pos);
}

void TImage32::SetCursor(int cursor) {
    // The widget is asked to refresh only when the cursor really changes.
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    CursorChanged();
}

void TImage32::CursorChanged() {
    if (OnCursorChange)
        OnCursorChange();
}

void TImage32::CancelMouseCapture() {
    // Clearing the listener ends the capture held by a layer.
    layers_->SetMouseListener(nullptr);
}

void TImage32::CaptureChanged() {
    if (OnCaptureChange)
        OnCaptureChange();
}
