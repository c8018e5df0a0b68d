#pragma once
// Outlines and fills of element polygons on a layer bitmap: selection
// frames, empty-element frames and the dynamic element's box. Points are
// 16.16 fixed-point pixel coordinates of the bitmap.

#include "platform/graphics32/bitmap32.h"
#include "platform/graphics32/fixed.h"

#include <QList>

// Fills with FillColor (odd-even rule) unless it is 0, then outlines the
// closed polygon with OutlineColor unless that is 0.
void PaintPolygon(Bitmap32 &Bitmap, const QList<TFixedPoint> &Points, TColor32 OutlineColor,
                  TColor32 FillColor);
// p0-p1-p2-p3-p0, anti-aliased, stippled three pixels of Color and three of
// opaque white along the whole outline.
void DrawDashedQuad(Bitmap32 &Bitmap, const QList<TFixedPoint> &Points, TColor32 Color);
// p0-p1-p2-p3-p0 in Color, the points rounded to whole pixels.
void DrawQuadOutline(Bitmap32 &Bitmap, const QList<TFixedPoint> &Points, TColor32 Color);
