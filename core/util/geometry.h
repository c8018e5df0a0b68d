#pragma once
// Fitting one rectangle into another. Results are rounded with halves to the
// even neighbour; zero or negative sizes never crash.

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

// The largest size with the proportions of W x H inside the box; (-1, -1) when
// W or H is not positive.
QSize FitSizeInBox(int W, int H, int BoxW, int BoxH);
// The same on single-precision values; the computed side is a whole number.
QSizeF FitSizeInBoxF(float W, float H, float BoxW, float BoxH);
// The smallest size with the proportions of W x H that covers the box; the
// box itself when W or H is not positive.
QSize CoverSizeForBox(int W, int H, int BoxW, int BoxH);
// The fitted image centred in the box. In Windows terms the rectangle's right
// and bottom are x + width and y + height.
QRect CenterFitRect(int BoxW, int BoxH, int ImgW, int ImgH);
// CenterFitRect as "left;top;right;bottom".
QString CenterFitRectText(int BoxW, int BoxH, int ImgW, int ImgH);
// Axis-aligned bounds of a W x H rectangle centred at (CX, CY) and rotated by
// Angle degrees about its centre.
QRectF RotatedRectBounds(float Angle, float W, float H, float CX, float CY);
