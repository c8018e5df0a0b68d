/*
 * Provides tool layers that take the mouse over a TImage32 view, and the zoom tool built on them.
 * TToolLayer adds a hit test that accepts every point, control-to-bitmap mapping, an active flag
 * that swaps in a placeholder cursor, and the OnChange and OnMouseInfo callbacks. TZoomLayer keeps
 * a percentage clamped between the first and last entries of its level list, plus a level index
 * that is fractional between levels. MouseDown either steps out at once or starts a drag,
 * MouseMove updates the cursor and the rubber band, and MouseUp zooms to the band or steps. The
 * layer only reports the new zoom and its centres through OnChange; scaling and scrolling the view
 * are left to the owner.
 */
#include "graphics/views/tool_layers.h"

#include "platform/graphics32/image32.h"
#include "platform/graphics32/stipple.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A cursor number nothing is registered under: the default cursor shows.
constexpr int kInactiveCursor = 349;
// A drag turns into a rubber band beyond this many pixels both ways.
constexpr int kBandThreshold = 8;

} // namespace

// --- TToolLayer -------------------------------------------------------------

TToolLayer::TToolLayer(TLayerCollection *collection) : TPositionedLayer(collection) {
    SetScaled(true);
}

void TToolLayer::SetActive(bool value) {
    // Returning on an unchanged value keeps a second deactivation from saving kInactiveCursor over
    // the real cursor.
    if (value == active_)
        return;
    active_ = value;
    if (value) {
        SetCursor(savedCursor_);
    } else {
        savedCursor_ = Cursor();
        SetCursor(kInactiveCursor);
    }
}

void TToolLayer::UpdateCursor(TShiftState) {
    if (TImage32 *image = Image())
        image->CursorChanged();
}

void TToolLayer::SetMouseInfo(const TRect &info) {
    mouseInfo_ = info;
    if (OnMouseInfo)
        OnMouseInfo(*this);
}

void TToolLayer::SetMouseInfo(const QPoint &position) {
    SetMouseInfo(TRect{position.x(), position.y(), kUnsetCoordinate, kUnsetCoordinate});
}

bool TToolLayer::DoHitTest(int, int) {
    return true;
}

QPoint TToolLayer::ToBitmap(int x, int y) const {
    const TImage32 *image = Image();
    // Without an image, control coordinates come back unchanged.
    return image ? image->ControlToBitmap(QPoint(x, y)) : QPoint(x, y);
}

void TToolLayer::FireChange() {
    if (OnChange)
        OnChange(*this);
}

// --- TZoomLayer -------------------------------------------------------------

TZoomLayer::TZoomLayer(TLayerCollection *collection) : TToolLayer(collection) {
    SetVisible(true);
    SetMouseEvents(true);
    SetZoom(100);
}

void TZoomLayer::SetZoomLevels(const QVector<double> &levels) {
    // Refusing an empty list keeps levels_.first() and last() valid for SetZoom and IndexOfZoom.
    if (levels.isEmpty())
        return;
    levels_ = levels;
    // The old index counts in the old list: place the zoom in the new one,
    // and tell the owner when the zoom itself has to move into its range.
    if (zoom_ < levels_.first() || zoom_ > levels_.last())
        SetZoom(zoom_);
    else
        levelIndex_ = IndexOfZoom(zoom_);
}

double TZoomLayer::IndexOfZoom(double zoom) const {
    // An exact match returns its index; otherwise the result is the last level below plus 0.5,
    // which assumes an ascending list. With {25, 50, 100}, 75 gives 1.5. SetZoom clamps first, so
    // the -0.5 for a zoom below every level never reaches levelIndex_.
    int below = -1;
    for (int i = 0; i < levels_.size(); ++i) {
        if (levels_[i] == zoom)
            return i;
        if (levels_[i] < zoom)
            below = i;
    }
    return below + 0.5;
}

void TZoomLayer::SetZoom(double zoom) {
    // NaN and infinities would pass through min and max unpredictably, so they are dropped.
    if (!std::isfinite(zoom))
        return;
    const double z = std::min(std::max(zoom, levels_.first()), levels_.last());
    levelIndex_ = IndexOfZoom(z);
    zoom_ = z;
    // Both calls happen even when the value did not change, so the owner hears every call.
    Changed();
    FireChange();
}

bool TZoomLayer::CanZoom(bool zoomIn) const {
    // The fractional index never equals an end index, so a zoom between two levels can always step
    // either way.
    return zoomIn ? levelIndex_ != levels_.size() - 1 : levelIndex_ != 0;
}

bool TZoomLayer::IsWhole() const {
    return levelIndex_ == std::floor(levelIndex_);
}

void TZoomLayer::ZoomToFit(int margin) {
    const TImage32 *image = Image();
    if (!image)
        return;
    const int bw = image->Bitmap().Width(), bh = image->Bitmap().Height();
    // Without a bitmap there is nothing to fit: the zoom stays.
    if (bw <= 0 || bh <= 0)
        return;
    const QSize view = image->ViewportSize();
    // Fits the smaller of the two ratios left after a margin on each side, truncated to a whole
    // percent; SetZoom clamps the result.
    const double f = std::min(static_cast<double>(view.width() - 2 * margin) / bw,
                              static_cast<double>(view.height() - 2 * margin) / bh);
    SetZoom(std::trunc(100 * f));
}

void TZoomLayer::ApplyStep(double level, int x, int y) {
    if (level == zoom_)
        return;
    // The owner reads the centres in its change handler, so they come first.
    ZoomCenterControl = QPoint(x, y);
    ZoomCenterBitmap = ToBitmap(x, y);
    SetZoom(level);
}

void TZoomLayer::StepOut(int x, int y) {
    if (!CanZoom(false)) {
        SetCursor(crZoomNone);
        return;
    }
    // From a level, step one below. From between levels, nearbyint(x.5 - 0.1) gives x, the level
    // just below, so 2.5 becomes 2.
    int index = IsWhole() ? static_cast<int>(levelIndex_) - 1
                          : static_cast<int>(std::nearbyint(levelIndex_ - 0.1));
    index = std::clamp(index, 0, static_cast<int>(levels_.size()) - 1);
    ApplyStep(levels_[index], x, y);
}

void TZoomLayer::StepIn(int x, int y) {
    if (!CanZoom(true))
        return;
    int index = IsWhole() ? static_cast<int>(levelIndex_) + 1
                          : static_cast<int>(std::trunc(levelIndex_)) + 1;
    index = std::clamp(index, 0, static_cast<int>(levels_.size()) - 1);
    ApplyStep(levels_[index], x, y);
}

void TZoomLayer::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // A press during a drag is ignored. A right press in mode 1 starts a drag that MouseUp turns
    // into a step out. A left press with Ctrl in modes 0 and 1, or any left press in mode 3, steps
    // out at once. Other left presses start a drag that ends as a step in or a band zoom. Right
    // presses in the other modes do nothing.
    if (!dragging_) {
        const bool ctrl = shift & ssCtrl;
        const auto startDrag = [&] {
            dragging_ = true;
            dragStart_ = QPoint(x, y);
            bandActive_ = false;
        };
        if (button == TMouseButton::mbRight && Mode == 1) {
            if (CanZoom(false)) {
                startDrag();
                SetCursor(crZoomOut);
            } else {
                SetCursor(crZoomNone);
            }
        } else if (button == TMouseButton::mbLeft && ((ctrl && Mode <= 1) || Mode == 3)) {
            StepOut(x, y);
        } else if (button == TMouseButton::mbLeft) {
            if (CanZoom(true))
                startDrag();
            else
                SetCursor(crZoomNone);
        }
        SetMouseInfo(ToBitmap(x, y));
    }
    TToolLayer::MouseDown(button, shift, x, y);
}

void TZoomLayer::MouseMove(TShiftState shift, int x, int y) {
    SetMouseInfo(ToBitmap(x, y));
    // Unlike UpdateCursor, this checks Mode: Ctrl means zoom out only in mode 0, and mode 3 always
    // shows zoom out.
    if (Mode == 3 || (Mode == 0 && (shift & ssCtrl)))
        SetCursor(CanZoom(false) ? crZoomOut : crZoomNone);
    else
        SetCursor(CanZoom(true) ? crZoomIn : crZoomNone);
    if (dragging_ && (shift & ssLeft)) {
        // Both offsets must exceed the threshold. Once active, the band stays active until
        // MouseUp, even if the mouse comes back.
        if (!bandActive_ && std::abs(x - dragStart_.x()) > kBandThreshold &&
            std::abs(y - dragStart_.y()) > kBandThreshold)
            bandActive_ = true;
        if (bandActive_) {
            const QPoint a = ToBitmap(dragStart_.x(), dragStart_.y());
            const QPoint b = ToBitmap(x, y);
            const TRect band{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                             std::max(a.y(), b.y())};
            SetLocation(QRectF(QPointF(band.Left, band.Top), QPointF(band.Right, band.Bottom)));
            SetMouseInfo(band);
        }
    }
    TToolLayer::MouseMove(shift, x, y);
}

void TZoomLayer::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (dragging_) {
        const bool ctrl = shift & ssCtrl;
        // Only left presses start a drag in mode 2, so that branch sees only left releases.
        if ((button == TMouseButton::mbLeft && Mode <= 1 && !ctrl) || Mode == 2) {
            if (bandActive_) {
                const TImage32 *image = Image();
                const QSize view = image ? image->ViewportSize() : QSize();
                ZoomCenterControl = QPoint(view.width() / 2, view.height() / 2);
                const QRectF band = Location();
                ZoomCenterBitmap = QPoint(static_cast<int>(std::nearbyint(band.center().x())),
                                          static_cast<int>(std::nearbyint(band.center().y())));
                // A band thinner than a bitmap pixel at a deep zoom counts as one.
                const double bw = std::max(1.0, std::nearbyint(band.width()));
                const double bh = std::max(1.0, std::nearbyint(band.height()));
                // The larger band side decides. A 40 × 120 band in a 300-pixel-high view gives 300
                // / 120 × 100 = 250, and the result is rounded to one decimal.
                const double zoom = bh >= bw ? view.height() / bh * 100 : view.width() / bw * 100;
                SetZoom(std::nearbyint(zoom * 10) / 10);
            } else {
                StepIn(x, y);
                // Shown until the next MouseMove recomputes the cursor.
                SetCursor(crZoomOut);
            }
        } else if (button == TMouseButton::mbRight && Mode == 1) {
            StepOut(x, y);
        }
        dragStart_ = QPoint(kUnsetCoordinate, kUnsetCoordinate);
        dragging_ = false;
        // Changed() is called only when a band was shown, so its frame is repainted away.
        if (bandActive_) {
            bandActive_ = false;
            Changed();
        }
    }
    TToolLayer::MouseUp(button, shift, x, y);
}

// Only Ctrl counts here; Mode is not consulted.
void TZoomLayer::UpdateCursor(TShiftState shift) {
    if (shift & ssCtrl)
        SetCursor(CanZoom(false) ? crZoomOut : crZoomNone);
    else
        SetCursor(CanZoom(true) ? crZoomIn : crZoomNone);
    TToolLayer::UpdateCursor(shift);
}

void TZoomLayer::Paint(Bitmap32 &buffer) {
    if (!bandActive_)
        return;
    TStipple stipple({0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}, 0.5);
    // Resetting the counter starts the pattern at the same phase on every paint.
    stipple.Counter = 0;
    FrameRectTSP(buffer, MakeRect(GetAdjustedLocation()), stipple);
}
