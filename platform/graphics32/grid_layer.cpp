/*
 * Draws a grid of lines or dots over the bitmap's part of the view, and moves points onto the grid
 * or onto the bitmap's edges. The setters store spacing, origin, colour and style, and they call
 * Changed only when the stored value differs. The snap threshold and snap options do not affect
 * drawing, so setting them notifies nothing. Snapping works one axis at a time through SnapAxis in
 * bitmap pixels. Painting maps the bitmap rectangle and the grid origin into viewport pixels, and
 * scales the spacing by the layer collection's transformation.
 */
#include "platform/graphics32/grid_layer.h"

#include "platform/graphics32/image32.h"

#include <algorithm>
#include <cmath>

namespace {

// Lines closer than this on screen would only grey the view over.
constexpr double kMinScreenSpacing = 2.0;

} // namespace

TGridLayer::TGridLayer(TLayerCollection *collection) : TCustomLayer(collection) {}

void TGridLayer::SetGridSize(double size) {
    // Examples: 0.3 becomes 1, infinity or NaN becomes 1, and 7.5 stays 7.5. The lower bound keeps
    // the division in SnapAxis and the screen step in PaintClipped away from zero.
    const double s = std::isfinite(size) ? std::max(1.0, size) : 1.0;
    if (s == size_)
        return;
    size_ = s;
    Changed();
}

void TGridLayer::SetOrigin(const QPointF &origin) {
    // A non-finite origin is dropped and the old origin stays.
    if (origin == origin_ || !std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return;
    origin_ = origin;
    Changed();
}

void TGridLayer::SetGridColor(TColor32 color) {
    if (color == color_)
        return;
    color_ = color;
    Changed();
}

void TGridLayer::SetStyle(TGridStyle style) {
    if (style == style_)
        return;
    style_ = style;
    Changed();
}

void TGridLayer::SetSnapThreshold(int pixels) {
    // There is no Changed call, because the threshold only decides snapping and never what is
    // painted.
    threshold_ = std::max(1, pixels);
}

void TGridLayer::SetSnapOptions(unsigned options) {
    snapOptions_ = options;
}

bool TGridLayer::SnapAxis(double &v, double origin, double extent) const {
    if (!std::isfinite(v))
        return false;
    double best = v;
    // The tiny margin lets a target exactly Threshold away still snap, despite floating-point
    // error in the distance.
    double bestDistance = threshold_ + 1e-9;
    const auto consider = [&](double target) {
        const double d = std::abs(v - target);
        // Because the test is <=, a later candidate wins a tie, so a bitmap edge at the same
        // distance as a grid line is chosen over the line.
        if (d <= bestDistance) {
            bestDistance = d;
            best = target;
        }
    };
    if (snapOptions_ & soSnapGrid)
        consider(origin + std::nearbyint((v - origin) / size_) * size_);
    // Without an image the extent is 0, so the edges are not offered.
    if ((snapOptions_ & soSnapBorders) && extent > 0) {
        consider(0);
        consider(extent);
    }
    // A value that already lies on its target counts as not moved.
    if (best == v)
        return false;
    v = best;
    return true;
}

bool TGridLayer::SnapX(double &x) const {
    const TImage32 *image = Image();
    return SnapAxis(x, origin_.x(), image ? image->Bitmap().Width() : 0);
}

bool TGridLayer::SnapY(double &y) const {
    const TImage32 *image = Image();
    return SnapAxis(y, origin_.y(), image ? image->Bitmap().Height() : 0);
}

bool TGridLayer::Snap(QPointF &point) const {
    double x = point.x(), y = point.y();
    // The bitwise | makes both axes snap even when the first one already moved; || would skip Y.
    const bool moved = SnapX(x) | SnapY(y);
    point = QPointF(x, y);
    return moved;
}

void TGridLayer::Paint(Bitmap32 &buffer) {
    PaintClipped(buffer, buffer.BoundsRect());
}

bool TGridLayer::DoHitTest(int, int) {
    return false;
}

void TGridLayer::PaintClipped(Bitmap32 &buffer, const QRect &clip) {
    const TImage32 *image = Image();
    // Nothing is drawn without a bitmap or onto an empty buffer.
    if (!image || image->Bitmap().Empty() || buffer.Empty())
        return;
    const TLayerCollection *layers = LayerCollection();
    const QPointF topLeft = layers->LocalToViewport(QPointF(0, 0), true);
    const QPointF bottomRight =
        layers->LocalToViewport(QPointF(image->Bitmap().Width(), image->Bitmap().Height()), true);
    // Only the part of the bitmap's rectangle that lies inside both the clip and the buffer is
    // drawn, so the row and column indices below stay in bounds.
    const QRect area =
        MakeRect(QRectF(topLeft, bottomRight)).intersected(clip).intersected(buffer.BoundsRect());
    if (area.isEmpty())
        return;
    const TCoordXForm xf = layers->XForm();
    const double sx = FixedToFloat(xf.ScaleX), sy = FixedToFloat(xf.ScaleY);
    const double stepX = size_ * sx, stepY = size_ * sy;
    // The spacing is measured on screen. For example, a grid of 5 at scale 0.3 gives 1.5 pixels
    // and is skipped.
    if (stepX < kMinScreenSpacing || stepY < kMinScreenSpacing)
        return;
    const QPointF o = layers->LocalToViewport(origin_, true);
    // Screen positions of the lines inside the area.
    const auto positions = [](double origin, double step, int from, int to) {
        std::vector<int> out;
        // k is the index of the first line whose rounded position reaches From. For example, with
        // origin 3.2, step 10, From 0 and To 25, k = ceil(−0.37) = 0, and the lines land at 3, 13
        // and 23.
        double k = std::ceil((from - 0.5 - origin) / step);
        for (double p = origin + k * step; p < to + 0.5; p = origin + (++k) * step) {
            const int v = static_cast<int>(std::nearbyint(p));
            // Positions stay ascending and free of repeats, which the row walk with next relies
            // on.
            if (v >= from && v <= to && (out.empty() || out.back() != v))
                out.push_back(v);
        }
        return out;
    };
    const std::vector<int> xs = positions(o.x(), stepX, area.left(), area.right());
    const std::vector<int> ys = positions(o.y(), stepY, area.top(), area.bottom());
    if (style_ == TGridStyle::gsDots) {
        for (int y : ys) {
            TColor32 *row = buffer.ScanLine(y);
            for (int x : xs)
                BlendOver(color_, row[x], 255);
        }
    } else {
        // Horizontal lines whole, vertical ones between them, so crossings
        // are not blended twice.
        for (int y : ys) {
            TColor32 *row = buffer.ScanLine(y);
            for (int x = area.left(); x <= area.right(); ++x)
                BlendOver(color_, row[x], 255);
        }
        // next advances through ys in step with the rows, since both ascend. Rows already drawn
        // whole are skipped, so each crossing gets only one blend.
        size_t next = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (next < ys.size() && ys[next] == y) {
                ++next;
                continue;
            }
            TColor32 *row = buffer.ScanLine(y);
            for (int x : xs)
                BlendOver(color_, row[x], 255);
        }
    }
    buffer.Changed();
}
