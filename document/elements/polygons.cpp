/*
 * Draws element outlines and fills straight into a Bitmap32's pixel memory. Fixed-point points are
 * divided by FixedOne to get pixel coordinates. PaintPolygon and DrawQuadOutline paint with a
 * QPainter on a QImage that shares the bitmap's bits. DrawDashedQuad instead steps along each edge
 * and blends anti-aliased dots itself. Each call ends with Bitmap.Changed, so the change
 * notification follows the direct writes.
 */
#include "document/elements/polygons.h"

#include "core/util/numbers.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace {

// Paints straight onto the bitmap's pixels.
QImage PixelsOf(Bitmap32 &bitmap) {
    // The image borrows the bitmap's memory with a stride of four bytes per pixel, so it must not
    // outlive the bitmap, and painting on it changes the bitmap.
    return QImage(reinterpret_cast<uchar *>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                  bitmap.Width() * 4, QImage::Format_ARGB32);
}

QPointF ToPoint(const TFixedPoint &p) {
    return QPointF(static_cast<double>(p.X) / FixedOne, static_cast<double>(p.Y) / FixedOne);
}

// One pixel's worth of Color at a fractional position, shared among the
// four pixels it covers.
void SplatPixel(Bitmap32 &bitmap, double x, double y, TColor32 color) {
    // Bilinear weights: at (10.25, 5.5), ax is 0.25 and ay is 0.5, giving 0.375, 0.125, 0.375 and
    // 0.125, which become alphas 96, 32, 96 and 32. Pixels off the bitmap or with zero weight are
    // skipped.
    const double fx = std::floor(x), fy = std::floor(y);
    const double ax = x - fx, ay = y - fy;
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double weights[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
    const int dx[4] = {0, 1, 0, 1}, dy[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        const int px = ix + dx[k], py = iy + dy[k];
        if (weights[k] <= 0 || px < 0 || py < 0 || px >= bitmap.Width() || py >= bitmap.Height())
            continue;
        BlendOver(color, bitmap.ScanLine(py)[px], RoundHalfEvenInt(weights[k] * 255));
    }
}

} // namespace

void PaintPolygon(Bitmap32 &Bitmap, const QList<TFixedPoint> &Points, TColor32 OutlineColor,
                  TColor32 FillColor) {
    if (Bitmap.Empty() || Points.size() < 2)
        return;
    QPolygonF polygon;
    for (const TFixedPoint &p : Points)
        polygon << ToPoint(p);
    QImage target = PixelsOf(Bitmap);
    QPainter painter(&target);
    if (FillColor != 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(FillColor));
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }
    if (OutlineColor != 0) {
        painter.setBrush(Qt::NoBrush);
        // A pen width of 0 gives a one-pixel line at any scale.
        painter.setPen(QPen(QColor::fromRgba(OutlineColor), 0));
        painter.drawPolygon(polygon);
    }
    painter.end();
    Bitmap.Changed();
}

void DrawDashedQuad(Bitmap32 &Bitmap, const QList<TFixedPoint> &Points, TColor32 Color) {
    if (Bitmap.Empty() || Points.size() < 4)
        return;
    // With Color in three slots and white in three, counter % 6 alternates three-pixel dashes of
    // each.
    const TColor32 pattern[6] = {Color, Color, Color, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    int counter = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = ToPoint(Points[i]), b = ToPoint(Points[(i + 1) % 4]);
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // t runs from 0 up to but not including 1, so each corner is drawn once, as the start of
        // the next edge; an edge of zero length draws nothing.
        const int steps = static_cast<int>(std::ceil(length));
        // One pattern step per pixel of length; the pattern runs on round the corners.
        for (int k = 0; k < steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            SplatPixel(Bitmap, a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t,
                       pattern[counter % 6]);
            ++counter;
        }
    }
    Bitmap.Changed();
}

void DrawQuadOutline(Bitmap32 &Bitmap, const QList<TFixedPoint> &Points, TColor32 Color) {
    if (Bitmap.Empty() || Points.size() < 4)
        return;
    // Only the first four points are used, each rounded half-even, so 10.5 becomes 10.
    QPolygon polygon;
    for (int i = 0; i < 4; ++i)
        polygon << QPoint(RoundHalfEvenInt(static_cast<double>(Points[i].X) / FixedOne),
                          RoundHalfEvenInt(static_cast<double>(Points[i].Y) / FixedOne));
    QImage target = PixelsOf(Bitmap);
    QPainter painter(&target);
    painter.setPen(QPen(QColor::fromRgba(Color), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(polygon);
    painter.end();
    Bitmap.Changed();
}
