#pragma once
// Stippled lines: a repeating colour pattern walked pixel by pixel along a
// line, as the dashed frames and rubber bands of the views are drawn. The
// counter advances by Step per pixel; between two pattern entries the colour
// is mixed by the fraction, so a step of 0.5 doubles every entry with a
// blended pixel between changes.

#include "platform/graphics32/bitmap32.h"

#include <QRect>
#include <QVector>

#include <initializer_list>

class TStipple {
public:
    TStipple() = default;
    TStipple(std::initializer_list<TColor32> pattern, double step = 1.0);

    void SetPattern(const QVector<TColor32> &pattern);
    const QVector<TColor32> &Pattern() const { return pattern_; }
    // The colour at the counter, then the counter moves on by Step.
    TColor32 Next();
    // Moves on by Count pixels without drawing (clipped parts of a line).
    void Advance(int count);

    double Step = 1.0;
    double Counter = 0.0;

private:
    QVector<TColor32> pattern_;
};

// The pixels are blended over the target by the pattern colour's alpha and
// clipped to the bitmap; the counter runs on over clipped pixels. Lines go
// from the first coordinate to the second, both included, in that direction.
void HorzLineTSP(Bitmap32 &bitmap, int x1, int y, int x2, TStipple &stipple);
void VertLineTSP(Bitmap32 &bitmap, int x, int y1, int y2, TStipple &stipple);
// The outline of the rectangle, clockwise from its top-left pixel; nothing
// for an empty rectangle.
void FrameRectTSP(Bitmap32 &bitmap, const QRect &rect, TStipple &stipple);
