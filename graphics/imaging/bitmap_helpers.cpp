/*
 * Helpers that change a Bitmap32's pixels in place or draw one bitmap into another. Both
 * convolution entry points hand a weighting lambda to one shared 3 × 3 walker, which reads
 * neighbours from a copy and writes only interior colour channels. Fitting, centring and
 * thumbnails all size through FitSize, and the thumbnail draws through DrawBitmap32Centred. The
 * functions that write pixels directly end with the bitmap's Changed.
 */
#include "graphics/imaging/bitmap_helpers.h"

#include "core/util/geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

template <typename Weigh>
void Convolve3x3(Bitmap32 &bitmap, Weigh weigh) {
    const int w = bitmap.Width(), h = bitmap.Height();
    // With fewer than three rows or columns there is no interior pixel, so the bitmap is left as
    // it is.
    if (w < 3 || h < 3)
        return;
    // Neighbours are read from this snapshot, so pixels already filtered above and to the left
    // never feed into later ones.
    const Bitmap32 copy(bitmap.Image().copy());
    for (int y = 1; y < h - 1; ++y) {
        const TColor32 *rows[3] = {copy.ScanLine(y - 1), copy.ScanLine(y), copy.ScanLine(y + 1)};
        TColor32 *d = bitmap.ScanLine(y);
        for (int x = 1; x < w - 1; ++x) {
            int channels[3];
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c; // red, green, blue
                int values[9];
                for (int k = 0; k < 9; ++k)
                    values[k] = int((rows[k / 3][x + k % 3 - 1] >> shift) & 0xFF);
                channels[c] = std::clamp(weigh(values), 0, 255);
            }
            d[x] = (d[x] & 0xFF000000u) | (TColor32(channels[0]) << 16) | (TColor32(channels[1]) << 8) |
                   TColor32(channels[2]);
        }
    }
    bitmap.Changed();
}

} // namespace

void Convolve3x3Int(const int weights[9], qint16 divisor, qint16 bias, Bitmap32 &bitmap) {
    const int div = divisor == 0 ? 1 : divisor;
    Convolve3x3(bitmap, [&](const int *v) {
        int sum = 0;
        for (int k = 0; k < 9; ++k)
            sum += weights[k] * v[k];
        // Integer division truncates toward zero before the bias is added; the walker clamps the
        // result afterwards.
        return sum / div + bias;
    });
}

void Convolve3x3Float(const float weights[9], Bitmap32 &bitmap, float divisor, float bias) {
    const float div = divisor == 0.0f ? 1.0f : divisor;
    Convolve3x3(bitmap, [&](const int *v) {
        float sum = 0.0f;
        for (int k = 0; k < 9; ++k)
            sum += weights[k] * float(v[k]);
        const float r = std::nearbyint(sum / div + bias);
        return r < 0.0f ? 0 : (r > 255.0f ? 255 : int(r));
    });
}

void AverageNeighbours3x3(Bitmap32 &bitmap) {
    // Eight weights of 2 over a divisor of 16, centre weight 0: neighbours that are all 100 give
    // 1600 / 16 = 100.
    static const int weights[9] = {2, 2, 2, 2, 0, 2, 2, 2, 2};
    Convolve3x3Int(weights, 16, 0, bitmap);
}

void FitSize(int width, int height, int maxWidth, int maxHeight, int &outWidth, int &outHeight) {
    outWidth = outHeight = -1;
    // A box without area has no proportions to fit into.
    if (maxWidth <= 0 || maxHeight <= 0)
        return;
    const QSize fitted = FitSizeInBox(width, height, maxWidth, maxHeight);
    outWidth = fitted.width();
    outHeight = fitted.height();
}

void DrawBitmap32Fitted(Bitmap32 &target, const Bitmap32 &source, int maxWidth, int maxHeight,
                        TStretchFilter filter) {
    int w = 0, h = 0;
    FitSize(source.Width(), source.Height(), maxWidth, maxHeight, w, h);
    // When the fit fails or the target cannot take the size, the target is emptied rather than
    // left holding an older picture.
    if (w <= 0 || h <= 0 || !target.SetSize(w, h)) {
        target.SetEmpty();
        return;
    }
    // A shallow copy carries the drawing settings, so Source stays as it was.
    Bitmap32 drawn(source);
    drawn.StretchFilter = filter;
    if (source.MasterAlpha < 255) {
        // Checks with a shift of 3 go under the source, and blend mode makes the draw mix with
        // them instead of replacing them, so the translucency shows.
        CheckerboardFill(target, 0xFFFFFFFFu, 0xFFCCCCCCu, 3);
        drawn.DrawMode = TDrawMode::dmBlend;
    }
    drawn.DrawTo(target, target.BoundsRect());
}

void DrawBitmap32Centred(Bitmap32 &target, const Bitmap32 &source, TStretchFilter filter) {
    if (target.Empty())
        return;
    int w = 0, h = 0;
    FitSize(source.Width(), source.Height(), target.Width(), target.Height(), w, h);
    if (w <= 0 || h <= 0)
        return;
    Bitmap32 drawn(source);
    drawn.StretchFilter = filter;
    // The spare room is halved with rounding down: a 200 × 100 target with a 100 × 100 fit draws
    // at (50, 0).
    drawn.DrawTo(target, QRect((target.Width() - w) / 2, (target.Height() - h) / 2, w, h));
}

QImage MakeThumbnailBitmap(const QImage &source, int width, int height, TColor32 background,
                           TStretchFilter filter) {
    if (source.isNull() || width <= 0)
        return {};
    if (height == 0)
        height = int(std::nearbyint(width / (double(source.width()) / source.height())));
    Bitmap32 thumb;
    if (height <= 0 || !thumb.SetSize(width, height))
        return {};
    thumb.Clear(background);
    DrawBitmap32Centred(thumb, Bitmap32(source), filter);
    return thumb.Image().copy();
}

void CheckerboardFill(Bitmap32 &bitmap, TColor32 color0, TColor32 color1, int cellShift) {
    // Cells are 2^s pixels wide; masking with 31 keeps the shift within an unsigned's bits.
    // CellShift 3 gives s = 2, so pixels 0..3 of row 0 take color1 and pixels 4..7 take color0.
    const int s = (cellShift - 1) & 31;
    const TColor32 colors[2] = {color0, color1};
    for (int y = 0; y < bitmap.Height(); ++y) {
        const bool rowA = ((unsigned(y) >> s) & 1) == 1;
        TColor32 *d = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const unsigned cell = (unsigned(x) >> s) & 1;
            d[x] = colors[rowA ? cell : 1 - cell];
        }
    }
    bitmap.Changed();
}

void ResampleBitmap32(Bitmap32 &bitmap, int width, int height, TStretchFilter filter) {
    bitmap.StretchFilter = filter;
    Bitmap32 resampled;
    // The filter set above stays on the bitmap even when this fails; the pixels are replaced only
    // when Resampled succeeds.
    if (bitmap.Resampled(width, height, filter, resampled)) {
        bitmap.Assign(resampled.Image());
        bitmap.Changed();
    }
}

void CropBitmap32(Bitmap32 &bitmap, int x, int y, int width, int height) {
    Bitmap32 cropped;
    if (width <= 0 || height <= 0 || !cropped.SetSize(width, height)) {
        bitmap.SetEmpty();
        bitmap.Changed();
        return;
    }
    if (x < 0)
        x = 0;
    else if (x >= bitmap.Width())
        x = bitmap.Width() - width - 1;
    if (y < 0)
        y = 0;
    else if (y >= bitmap.Height())
        y = bitmap.Height() - height - 1;
    // Only the part of the request inside the old bitmap is copied. For a 100-wide bitmap with x
    // 80 and width 40, columns 80..99 land in columns 0..19 of the new one.
    const QRect src = QRect(x, y, width, height).intersected(bitmap.BoundsRect());
    for (int row = src.top(); row <= src.bottom(); ++row)
        std::copy_n(std::as_const(bitmap).ScanLine(row) + src.left(), src.width(), cropped.ScanLine(row - y) + (src.left() - x));
    bitmap.Assign(cropped.Image());
    bitmap.Changed();
}

void CropBitmap32ToRect(Bitmap32 &bitmap, const QRect &rect) {
    const int left = std::max(rect.left(), 0);
    const int top = std::max(rect.top(), 0);
    // Right and bottom lie one past the last pixel: rect (−10, 5, 50, 20) on a 30 × 30 bitmap
    // becomes the crop (0, 5, 30, 20).
    const int right = std::min(rect.left() + rect.width(), bitmap.Width());
    const int bottom = std::min(rect.top() + rect.height(), bitmap.Height());
    CropBitmap32(bitmap, left, top, right - left, bottom - top);
}

void TileBitmap32(Bitmap32 &target, const Bitmap32 &tile, int x, int y, int mode) {
    const int tw = tile.Width(), th = tile.Height();
    if (tile.Empty() || target.Empty())
        return;
    switch (mode) {
    case 0:
        // Each loop draws before it tests, so a start beyond the target still draws one tile;
        // nothing is drawn left of X or above Y.
        for (int ty = y;;) {
            for (int tx = x;;) {
                tile.DrawTo(target, tx, ty);
                tx += tw;
                if (tx >= target.Width())
                    break;
            }
            ty += th;
            if (ty >= target.Height())
                break;
        }
        break;
    case 1:
        for (int tx = x;;) {
            tile.DrawTo(target, QRect(tx, 0, tw, target.Height() - 1));
            tx += tw;
            if (tx >= target.Width())
                break;
        }
        break;
    case 2:
        for (int ty = y;;) {
            tile.DrawTo(target, QRect(0, ty, target.Width() - 1, th));
            ty += th;
            if (ty >= target.Height())
                break;
        }
        break;
    default:
        break;
    }
}

void FlipBitmap32(Bitmap32 &bitmap, bool horizontal, bool vertical) {
    if (bitmap.Empty() || (!horizontal && !vertical))
        return;
    // These are saved here and put back after Assign, so the flipped bitmap draws the way it did
    // before.
    const int alpha = bitmap.MasterAlpha;
    const TDrawMode mode = bitmap.DrawMode;
    const TStretchFilter filter = bitmap.StretchFilter;
    bitmap.Assign(bitmap.Image().mirrored(horizontal, vertical));
    bitmap.MasterAlpha = alpha;
    bitmap.DrawMode = mode;
    bitmap.StretchFilter = filter;
}

void FlattenOntoWhite(Bitmap32 &bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        TColor32 *p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            // BlendOver leaves its result in its second argument, so a fresh white is made for
            // each pixel and then stored.
            TColor32 white = 0xFFFFFFFF;
            BlendOver(p[x], white, 255);
            p[x] = white;
        }
    }
    bitmap.Changed();
}
