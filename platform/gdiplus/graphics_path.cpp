/*
 * Keeps figures as two parallel vectors, one point and one type byte per point, and turns them
 * into a QPainterPath for drawing and for bounds. The newFigure_ flag links the adders: Reset,
 * StartFigure, CloseFigure, CloseAllFigures and the closed shapes set it, and BeginPiece reads it
 * to decide whether a piece's first point starts a new figure or continues the open one. The
 * constructor repairs stored data so both vectors have the same length and a non-empty path's
 * first byte is a start. Transform moves points in place and leaves the type bytes alone.
 */
#include "platform/gdiplus/graphics_path.h"

#include <cmath>

namespace gdip {

GraphicsPath::GraphicsPath(std::vector<QPointF> points, std::vector<quint8> types, FillMode fillMode)
    : points_(std::move(points)), types_(std::move(types)), fillMode_(fillMode) {
    // Padding with line bytes (or dropping extra bytes) keeps both vectors the same length, which
    // ToQPainterPath relies on when it reads types_[i]. Two points with no types become {start,
    // line} once the next line has run.
    types_.resize(points_.size(), PathPointTypeLine);
    if (!types_.empty())
        types_[0] = (types_[0] & ~PathPointTypePathTypeMask) | PathPointTypeStart;
    // A path whose last point closes its figure makes the next piece open a new figure; otherwise
    // the next piece continues the last stored figure.
    newFigure_ = types_.empty() || (types_.back() & PathPointTypeCloseSubpath);
}

void GraphicsPath::Reset() {
    points_.clear();
    types_.clear();
    newFigure_ = true;
}

void GraphicsPath::CloseFigure() {
    // On an empty path there is nothing to flag, but the next piece still starts a new figure.
    if (!types_.empty())
        types_.back() |= PathPointTypeCloseSubpath;
    newFigure_ = true;
}

void GraphicsPath::CloseAllFigures() {
    for (size_t i = 0; i < types_.size(); ++i) {
        // A point ends its figure when it is the last point or the next byte is a start. Flagging
        // each such point closes every figure; for example, {0,1,1,1,0,3,3,3} becomes
        // {0,1,1,0x81,0,3,3,0x83}.
        const bool lastOfFigure = i + 1 == types_.size() ||
                                  (types_[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart;
        if (lastOfFigure)
            types_[i] |= PathPointTypeCloseSubpath;
    }
    newFigure_ = true;
}

void GraphicsPath::BeginPiece(QPointF p) {
    // When the piece begins exactly where the open figure ends, no point is added, so no
    // zero-length segment appears. For example, after AddLine((0,0),(10,0)),
    // AddLine((20,0),(30,0)) appends (20,0) as a joining line and then (30,0).
    if (newFigure_ || points_.empty()) {
        points_.push_back(p);
        types_.push_back(PathPointTypeStart);
        newFigure_ = false;
    } else if (points_.back() != p) {
        points_.push_back(p);
        types_.push_back(PathPointTypeLine);
    }
}

void GraphicsPath::AddLine(QPointF from, QPointF to) {
    // The figure stays open, so a later piece joins onto `to`.
    BeginPiece(from);
    points_.push_back(to);
    types_.push_back(PathPointTypeLine);
}

void GraphicsPath::AddLines(const QPointF *points, int count) {
    if (count <= 0)
        return;
    // With count 1, only the start or joining point is appended.
    BeginPiece(points[0]);
    for (int i = 1; i < count; ++i) {
        points_.push_back(points[i]);
        types_.push_back(PathPointTypeLine);
    }
}

void GraphicsPath::AddBezier(QPointF p1, QPointF c1, QPointF c2, QPointF p2) {
    BeginPiece(p1);
    // These three Bézier bytes are what ToQPainterPath reads back as one cubicTo.
    for (QPointF p : {c1, c2, p2}) {
        points_.push_back(p);
        types_.push_back(PathPointTypeBezier);
    }
}

void GraphicsPath::AddRectangle(const QRectF &r) {
    const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    // Going through AddPolygon makes the rectangle a closed figure of its own, whatever newFigure_
    // says.
    AddPolygon(corners, 4);
}

void GraphicsPath::AddEllipse(const QRectF &r) {
    // Four quarter arcs with the usual circle constant.
    constexpr double k = 0.5522847498307936;
    const double cx = r.center().x(), cy = r.center().y();
    const double rx = r.width() / 2, ry = r.height() / 2;
    // The points run from the rightmost point through the bottom, left and top and back to the
    // rightmost point. That is a start plus four runs of three Bézier points, one run per quarter.
    const QPointF pts[13] = {
        {cx + rx, cy},          {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry},
        {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy},          {cx - rx, cy - k * ry},
        {cx - k * rx, cy - ry}, {cx, cy - ry},          {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry},
        {cx + rx, cy}};
    // The start is pushed directly and not through BeginPiece, so the ellipse never joins an open
    // figure.
    points_.push_back(pts[0]);
    types_.push_back(PathPointTypeStart);
    for (int i = 1; i < 13; ++i) {
        points_.push_back(pts[i]);
        types_.push_back(PathPointTypeBezier);
    }
    types_.back() |= PathPointTypeCloseSubpath;
    newFigure_ = true;
}

void GraphicsPath::AddPolygon(const QPointF *points, int count) {
    // A non-positive count returns early and leaves newFigure_ as it was.
    if (count <= 0)
        return;
    points_.push_back(points[0]);
    types_.push_back(PathPointTypeStart);
    for (int i = 1; i < count; ++i) {
        points_.push_back(points[i]);
        types_.push_back(PathPointTypeLine);
    }
    types_.back() |= PathPointTypeCloseSubpath;
    newFigure_ = true;
}

void GraphicsPath::AddPath(const GraphicsPath &other) {
    // The early return also keeps types_[first] inside the vector.
    if (other.IsEmpty())
        return;
    points_.insert(points_.end(), other.points_.begin(), other.points_.end());
    const size_t first = types_.size();
    types_.insert(types_.end(), other.types_.begin(), other.types_.end());
    // The first appended byte is forced to a start, so the other path's first figure never
    // continues this path's open figure.
    types_[first] = (types_[first] & ~PathPointTypePathTypeMask) | PathPointTypeStart;
    // If the other path ends with an open figure, later pieces continue that figure.
    newFigure_ = other.newFigure_;
}

void GraphicsPath::Transform(const Matrix &matrix) {
    matrix.TransformPoints(points_.data(), GetPointCount());
}

QRectF GraphicsPath::GetBounds() const {
    if (points_.empty())
        return QRectF();
    // controlPointRect includes Bézier control points, so a curve can give a larger rectangle than
    // the curve it draws.
    return ToQPainterPath().controlPointRect();
}

QPainterPath GraphicsPath::ToQPainterPath() const {
    QPainterPath path;
    // Alternate maps to OddEvenFill.
    path.setFillRule(fillMode_ == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    const size_t n = points_.size();
    for (size_t i = 0; i < n; ++i) {
        const QPointF p = points_[i];
        // One non-finite coordinate drops the whole path, not just the part after it.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return QPainterPath();
        const quint8 kind = types_[i] & PathPointTypePathTypeMask;
        // The first point always moves, even if its stored byte is not a start.
        if (kind == PathPointTypeStart || i == 0) {
            path.moveTo(p);
        } else if (kind == PathPointTypeBezier && i + 2 < n &&
                   (types_[i + 1] & PathPointTypePathTypeMask) == PathPointTypeBezier &&
                   (types_[i + 2] & PathPointTypePathTypeMask) == PathPointTypeBezier) {
            // A cubic needs three Bézier bytes in a row. A shorter run falls to the else branch
            // and draws each of its points as a line.
            path.cubicTo(p, points_[i + 1], points_[i + 2]);
            // Skips the two points consumed here, so the close flag below is read from the third
            // point of the run.
            i += 2;
        } else {
            path.lineTo(p);
        }
        if (types_[i] & PathPointTypeCloseSubpath)
            path.closeSubpath();
    }
    return path;
}

} // namespace gdip
