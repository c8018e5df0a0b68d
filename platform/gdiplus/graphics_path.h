#pragma once
// GraphicsPath: figures kept the GDI+ way, as points with one type byte each,
// so they can be stored and read back exactly.
//
// Type byte: low three bits 0 start of a figure, 1 line, 3 cubic Bézier
// point (three in a row); flag 0x10 dash mode, 0x20 marker, 0x80 the point
// closes its figure.
//
// Adding lines or curves continues the open figure; when the new piece does
// not begin where the figure ends a straight line joins them. StartFigure or
// a closed figure makes the next piece begin a new figure. Rectangles,
// ellipses and polygons are always closed figures of their own.

#include "platform/gdiplus/matrix.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace gdip {

enum class FillMode { Alternate = 0, Winding = 1 };

enum PathPointType : quint8 {
    PathPointTypeStart = 0,
    PathPointTypeLine = 1,
    PathPointTypeBezier = 3,
    PathPointTypePathTypeMask = 0x07,
    PathPointTypeDashMode = 0x10,
    PathPointTypePathMarker = 0x20,
    PathPointTypeCloseSubpath = 0x80,
};

class GraphicsPath {
public:
    explicit GraphicsPath(FillMode fillMode = FillMode::Alternate) : fillMode_(fillMode) {}
    // Points and types as stored; malformed runs are drawn as well as they
    // can be (a Bézier run cut short becomes lines).
    GraphicsPath(std::vector<QPointF> points, std::vector<quint8> types, FillMode fillMode);

    FillMode GetFillMode() const { return fillMode_; }
    void SetFillMode(FillMode mode) { fillMode_ = mode; }
    int GetPointCount() const { return static_cast<int>(points_.size()); }
    const std::vector<QPointF> &Points() const { return points_; }
    const std::vector<quint8> &Types() const { return types_; }
    bool IsEmpty() const { return points_.empty(); }

    void Reset();
    void StartFigure() { newFigure_ = true; }
    void CloseFigure();
    void CloseAllFigures();

    void AddLine(QPointF from, QPointF to);
    void AddLines(const QPointF *points, int count);
    void AddBezier(QPointF p1, QPointF c1, QPointF c2, QPointF p2);
    void AddRectangle(const QRectF &rect);
    void AddEllipse(const QRectF &rect);
    void AddPolygon(const QPointF *points, int count);
    // The other path's figures, each a figure of its own here.
    void AddPath(const GraphicsPath &other);

    void Transform(const Matrix &matrix);
    QRectF GetBounds() const;

    QPainterPath ToQPainterPath() const;

private:
    // Appends the first point of a piece: a new start, or a joining line.
    void BeginPiece(QPointF p);

    std::vector<QPointF> points_;
    std::vector<quint8> types_;
    FillMode fillMode_;
    bool newFigure_ = true;
};

} // namespace gdip
