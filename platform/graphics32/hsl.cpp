/*
 * Converts colours between 8-bit RGB and hue, saturation and lightness. Lightness and saturation
 * give two levels, m1 and m2, and each channel is read off a piecewise hue ramp between them, with
 * red and blue shifted by a third from green.
 */
#include "platform/graphics32/hsl.h"

#include <algorithm>
#include <cmath>

namespace {

int HueToChannel(double m1, double m2, double hue) {
    // Wraps the hue into 0..1; for example, −1/3 becomes 2/3.
    hue -= std::floor(hue);
    double v;
    if (6 * hue < 1)
        v = m1 + (m2 - m1) * hue * 6;
    else if (2 * hue < 1)
        v = m2;
    else if (3 * hue < 2)
        v = m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6;
    else
        v = m1;
    // Example: saturation 1 and lightness 0.5 give m1 0 and m2 1; red, read at hue 1/3, falls on
    // the flat top and gives 255.
    return std::clamp(int(std::nearbyint(255 * v)), 0, 255);
}

} // namespace

TColor32 HSLtoRGB(float H, float S, float L, int A) {
    const double h = std::isfinite(H) ? H : 0;
    const double s = std::isfinite(S) ? std::clamp<double>(S, 0, 1) : 0;
    const double l = std::isfinite(L) ? std::clamp<double>(L, 0, 1) : 0;
    if (s == 0) {
        const int grey = int(std::nearbyint(255 * l));
        return Color32(grey, grey, grey, A);
    }
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    return Color32(HueToChannel(m1, m2, h + 1.0 / 3), HueToChannel(m1, m2, h),
                   HueToChannel(m1, m2, h - 1.0 / 3), A);
}

void RGBtoHSL(TColor32 Color, float &H, float &S, float &L) {
    const double r = RedComponent(Color) / 255.0, g = GreenComponent(Color) / 255.0,
                 b = BlueComponent(Color) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    L = float((hi + lo) / 2);
    if (hi == lo) {
        H = S = 0;
        return;
    }
    const double d = hi - lo;
    S = float(L < 0.5 ? d / (hi + lo) : d / (2 - hi - lo));
    double h;
    if (r == hi)
        h = (g - b) / d;
    else if (g == hi)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    // The hue is split into sectors of one sixth. For example, for (255,0,255) red is highest, so
    // h = (0 − 1) / 1 = −1, which divided by 6 and wrapped gives 5/6.
    h /= 6;
    if (h < 0)
        h += 1;
    H = float(h);
}
