/*
 * Draws stippled lines and rectangle outlines. Next reads the pattern colour at the fractional
 * counter, mixing it with the following entry by the fraction, and then moves the counter by Step;
 * Advance moves the counter without drawing. The line functions give each pixel on the bitmap the
 * next colour and advance over the clipped ones, so the pattern keeps its phase through clipping.
 * FrameRectTSP draws its four sides in order with one TStipple, so the dashes run on round the
 * corners.
 */
#include "platform/graphics32/stipple.h"

#include <algorithm>
#include <cmath>

TStipple::TStipple(std::initializer_list<TColor32> pattern, double step)
    : Step(step), pattern_(pattern) {}

void TStipple::SetPattern(const QVector<TColor32> &pattern) {
    pattern_ = pattern;
    // Resetting the counter makes the new pattern start at its first entry, whatever position the
    // old one had reached.
    Counter = 0;
}

TColor32 TStipple::Next() {
    const int n = static_cast<int>(pattern_.size());
    if (n == 0)
        return 0;
    // fmod keeps the counter within (-n, n). A negative Step can take it below zero, so it is
    // wrapped back up: with n 4, a counter of -0.5 becomes 3.5.
    Counter = std::fmod(Counter, static_cast<double>(n));
    if (Counter < 0)
        Counter += n;
    const int i = static_cast<int>(std::floor(Counter));
    // weight is entry i's share. A counter of 2.5 gives i 2 and weight 255 - 128 = 127, which is
    // about half entry 2 and half entry 3. A whole counter gives 255, and entry i is returned
    // unmixed.
    const int weight = 255 - static_cast<int>(std::lround(255 * (Counter - i)));
    // The counter moves only after it is read, so the colour returned belongs to the position
    // before the step.
    Counter += Step;
    const TColor32 a = pattern_[i % n];
    if (weight >= 255)
        return a;
    // The wrap mixes the last entry into the first, so the blend is continuous across the
    // pattern's repeat.
    const TColor32 b = pattern_[(i + 1) % n];
    const auto mix = [weight](int x, int y) {
        // Adding 127 before the division rounds to nearest instead of truncating.
        return (x * weight + y * (255 - weight) + 127) / 255;
    };
    return Color32(mix(RedComponent(a), RedComponent(b)), mix(GreenComponent(a), GreenComponent(b)),
                   mix(BlueComponent(a), BlueComponent(b)),
                   mix(AlphaComponent(a), AlphaComponent(b)));
}

void TStipple::Advance(int count) {
    Counter += Step * count;
    // With an empty pattern the counter is not wrapped; Next returns 0 then anyway.
    if (!pattern_.isEmpty())
        Counter = std::fmod(Counter, static_cast<double>(pattern_.size()));
}

namespace {

void PutPixel(Bitmap32 &bitmap, int x, int y, TColor32 c) {
    if (x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height())
        BlendOver(c, bitmap.ScanLine(y)[x], 255);
}

} // namespace

namespace {

// Walks N pixels from Start in steps of Dir along one axis of length Size,
// drawing those inside it; the counter moves on over the others too.
template <class Put>
void StippleRun(qint64 start, qint64 n, int dir, int size, TStipple &stipple, Put put) {
    // before counts the pixels that come ahead of the bitmap in the walking direction. Walking
    // right from -3 skips 3. Walking left from 12 on a length of 10 skips 12 - 9 = 3.
    qint64 before = 0;
    if (dir > 0 && start < 0)
        before = std::min(n, -start);
    else if (dir < 0 && start >= size)
        before = std::min(n, start - (size - 1));
    // Counts are capped at 2^30 so they fit Advance's int parameter.
    stipple.Advance(static_cast<int>(std::min<qint64>(before, 1 << 30)));
    qint64 pos = start + dir * before;
    qint64 left = n - before;
    // The loop stops at the first pixel past the far edge; whatever is left only advances the
    // counter afterwards.
    for (; left > 0 && pos >= 0 && pos < size; --left, pos += dir)
        put(static_cast<int>(pos), stipple.Next());
    stipple.Advance(static_cast<int>(std::min<qint64>(left, 1 << 30)));
}

} // namespace

void HorzLineTSP(Bitmap32 &bitmap, int x1, int y, int x2, TStipple &stipple) {
    // 64-bit arithmetic keeps the difference from overflowing: -2000000000 to 2000000000 is
    // 4000000001 pixels.
    const qint64 n = std::abs(static_cast<qint64>(x2) - x1) + 1;
    // A row off the bitmap draws nothing but still advances the counter by the whole length, so
    // later lines keep their phase.
    if (y < 0 || y >= bitmap.Height()) {
        stipple.Advance(static_cast<int>(std::min<qint64>(n, 1 << 30)));
        return;
    }
    TColor32 *row = bitmap.ScanLine(y);
    StippleRun(x1, n, x2 >= x1 ? 1 : -1, bitmap.Width(), stipple,
               [row](int x, TColor32 c) { BlendOver(c, row[x], 255); });
}

void VertLineTSP(Bitmap32 &bitmap, int x, int y1, int y2, TStipple &stipple) {
    const qint64 n = std::abs(static_cast<qint64>(y2) - y1) + 1;
    if (x < 0 || x >= bitmap.Width()) {
        stipple.Advance(static_cast<int>(std::min<qint64>(n, 1 << 30)));
        return;
    }
    StippleRun(y1, n, y2 >= y1 ? 1 : -1, bitmap.Height(), stipple,
               [&bitmap, x](int y, TColor32 c) { BlendOver(c, bitmap.ScanLine(y)[x], 255); });
}

void FrameRectTSP(Bitmap32 &bitmap, const QRect &rect, TStipple &stipple) {
    if (rect.isEmpty() || bitmap.Empty())
        return;
    // QRect's right and bottom are inclusive: QRect(0, 0, 10, 4) gives x2 9 and y2 3.
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    if (x1 == x2 && y1 == y2)
        PutPixel(bitmap, x1, y1, stipple.Next());
    else if (x1 == x2)
        VertLineTSP(bitmap, x1, y1, y2, stipple);
    else if (y1 == y2)
        HorzLineTSP(bitmap, x1, y1, x2, stipple);
    else {
        // Each side stops one pixel short of the next corner, so every corner is drawn once and
        // the counter runs on clockwise. For 10 × 4 the sides give 9 + 3 + 9 + 3 = 24 pixels, the
        // whole perimeter.
        HorzLineTSP(bitmap, x1, y1, x2 - 1, stipple);
        VertLineTSP(bitmap, x2, y1, y2 - 1, stipple);
        HorzLineTSP(bitmap, x2, y2, x1 + 1, stipple);
        VertLineTSP(bitmap, x1, y2, y1 + 1, stipple);
    }
    bitmap.Changed();
}
