#pragma once
// Small helpers over Bitmap32: 3 × 3 convolution, aspect-keeping fitting and
// centring, thumbnails, checkerboard fill, resampling, cropping and tiling.

#include "platform/graphics32/bitmap32.h"

#include <QImage>
#include <QRect>

// Interior pixels only; the border rows and columns and alpha stay. Weights
// in row order over the neighbourhood. Integer: (Σ) / Divisor + Bias,
// truncated; float: round(Σ / Divisor + Bias). Both clamp to 0..255; a
// divisor of 0 counts as 1.
void Convolve3x3Int(const int weights[9], qint16 divisor, qint16 bias, Bitmap32 &bitmap);
void Convolve3x3Float(const float weights[9], Bitmap32 &bitmap, float divisor, float bias);
// Every interior pixel becomes the mean of its eight neighbours.
void AverageNeighbours3x3(Bitmap32 &bitmap);

// Width × Height scaled to fill MaxWidth × MaxHeight on one side (it may
// enlarge); (−1, −1) when any of the four is not positive.
void FitSize(int width, int height, int maxWidth, int maxHeight, int &outWidth, int &outHeight);

// Target sized to the fitted size of Source, Source stretched over it (on a
// checkerboard, blended, when its master alpha is below 255).
void DrawBitmap32Fitted(Bitmap32 &target, const Bitmap32 &source, int maxWidth, int maxHeight,
                        TStretchFilter filter);
// Source stretched into the centred fitted rectangle of Target.
void DrawBitmap32Centred(Bitmap32 &target, const Bitmap32 &source, TStretchFilter filter);

// A new Width × Height picture filled with Background and Source centred in
// it; Height 0 keeps Source's proportions. Null for an empty source.
QImage MakeThumbnailBitmap(const QImage &source, int width, int height, TColor32 background,
                           TStretchFilter filter);

// Cells of 2^(CellShift − 1) pixels; the top-left cell has the second colour.
void CheckerboardFill(Bitmap32 &bitmap, TColor32 color0, TColor32 color1, int cellShift);

// The bitmap stretched to Width × Height with Filter, which stays set.
void ResampleBitmap32(Bitmap32 &bitmap, int width, int height, TStretchFilter filter);

// The rectangle (X, Y, Width, Height) as the new bitmap; parts outside the
// old one are transparent black.
void CropBitmap32(Bitmap32 &bitmap, int x, int y, int width, int height);
// Rect limited to the bitmap first (its right and bottom edges exclusive).
void CropBitmap32ToRect(Bitmap32 &bitmap, const QRect &rect);

// Mode 0: tiles unscaled in rows and columns from (X, Y); 1: columns from X
// stretched to the target's height − 1; 2: rows from Y stretched to its
// width − 1. Always at least one tile.
void TileBitmap32(Bitmap32 &target, const Bitmap32 &tile, int x, int y, int mode);
// Every pixel drawn over opaque white by its alpha: the picture as paper
// shows it, without transparency.
void FlattenOntoWhite(Bitmap32 &bitmap);
// Mirrors the pixels left to right and/or top to bottom; the drawing
// settings (master alpha, draw mode, filter) stay.
void FlipBitmap32(Bitmap32 &bitmap, bool horizontal, bool vertical);
