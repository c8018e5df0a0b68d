/*
 * Marks strongly red pixels in a rectangle grown by two pixels and clamped to the bitmap, softens
 * that mask, then lowers red to the larger of green and blue where the mask is nonzero and red
 * clearly leads. RemoveRedEye hands RedEyeMask a copy of the rectangle, which is adjusted in
 * place, so the mask and the correction loop share the same bounds.
 */
#include "editors/imagefilters/red_eye.h"

#include "graphics/imaging/bitmap_helpers.h"

#include <algorithm>
#include <cmath>

std::unique_ptr<Bitmap32> RedEyeMask(TRect &Rect, const Bitmap32 &Bitmap) {
    Rect.Left = std::max(0, Rect.Left - 2);
    Rect.Top = std::max(0, Rect.Top - 2);
    Rect.Right = std::min(Rect.Right + 2, Bitmap.Width() - 1);
    Rect.Bottom = std::min(Rect.Bottom + 2, Bitmap.Height() - 1);
    const int w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
    // A rectangle beside the picture clamps to nothing: no mask to build.
    if (w <= 0 || h <= 0)
        return nullptr;
    auto mask = std::make_unique<Bitmap32>();
    if (!mask->SetSize(w, h))
        return nullptr;
    mask->Clear(0);
    // The clamped right column and bottom row fall outside the mask.
    for (int y = 0; y < h; ++y) {
        const TColor32 *src = Bitmap.ScanLine(Rect.Top + y) + Rect.Left;
        TColor32 *dst = mask->ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const TColor32 c = src[x];
            // Red is weighed at about half: red 200 gives 103, so green 100 and blue 90 mark the
            // pixel white, while red 150 gives only 77.
            const long e = std::lround(RedComponent(c) * 0.5133333);
            if (e >= GreenComponent(c) && e >= BlueComponent(c))
                dst[x] = 0xFFFFFFFFu;
        }
    }
    AverageNeighbours3x3(*mask);
    AverageNeighbours3x3(*mask);
    return mask;
}

void RemoveRedEye(Bitmap32 &Bitmap, const TRect &Rect) {
    TRect r = Rect;
    const std::unique_ptr<Bitmap32> mask = RedEyeMask(r, Bitmap);
    if (!mask)
        return;
    for (int y = r.Top; y < r.Bottom; ++y) {
        TColor32 *row = Bitmap.ScanLine(y);
        const TColor32 *m = mask->ScanLine(y - r.Top);
        for (int x = r.Left; x < r.Right; ++x) {
            if (BlueComponent(m[x - r.Left]) == 0)
                continue;
            const TColor32 c = row[x];
            const int red = RedComponent(c);
            if (red == 0)
                continue;
            const int other = std::max(GreenComponent(c), BlueComponent(c));
            // k is 4 times how far red leads: red 200 with other 180 gives k 0.4 and t 2.55, so it
            // is corrected; other 195 gives k 0.1 and t about 0.16, so it is left alone.
            const float k = 4.0f - 4.0f * float(other) / float(red);
            if (k < 0.0f)
                continue;
            const float t = k * k / 16.0f * 255.0f;
            if (t <= 0.7921f)
                continue;
            // Only the byte at bits 16 to 23 is replaced; the other three bytes of c stay.
            row[x] = (c & 0xFF00FFFFu) | (TColor32(other) << 16);
        }
    }
    Bitmap.Changed();
}
