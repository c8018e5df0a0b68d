/*
 * Adjusts the colours of 32-bit bitmaps and leaves alpha untouched. Brightness-contrast and
 * channel levels each build 256-entry lookup tables, so every colour channel value is computed
 * once and then mapped pixel by pixel. Hue-saturation-lightness instead converts each pixel
 * through HSL. Each bitmap function walks every scan line and calls Changed once at the end.
 */
#include "graphics/imaging/adjust_filters.h"

#include "platform/graphics32/hsl.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using TTable = std::array<uint8_t, 256>;

// Rounds to the nearest integer (ties to even under the default rounding mode), then clamps. For
// example, 300 becomes 255, −3 becomes 0 and 128.5 becomes 128.
uint8_t ToByte(double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

void MapColours(Bitmap32 &bitmap, const TTable &red, const TTable &green, const TTable &blue) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        TColor32 *p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor32 c = p[x];
            p[x] = Color32(red[RedComponent(c)], green[GreenComponent(c)], blue[BlueComponent(c)],
                           AlphaComponent(c));
        }
    }
    // Called once after all pixels have been rewritten, not once per pixel.
    bitmap.Changed();
}

// A positive value lifts black to d while keeping 255 at 255; a negative value scales everything
// down so white ends at 255 + d. For d = 51, 100 maps to 51 + 100 × 204 / 255 = 131; for d = −51,
// 100 maps to 80 and 255 maps to 204.
TTable LevelTable(int value) {
    const int d = std::clamp(value, -255, 255);
    TTable t{};
    for (int v = 0; v < 256; ++v)
        t[v] = ToByte(d >= 0 ? d + v * (255.0 - d) / 255.0 : v * (255.0 + d) / 255.0);
    return t;
}

} // namespace

void BrightnessContrastBitmap32(Bitmap32 &bitmap, int brightness, int contrast) {
    const double b = std::clamp(brightness, -255, 255);
    const double c = std::clamp(contrast, -255, 255);
    // The usual contrast factor: 0 at −255, 1 at 0, about 130 at 255.
    const double factor = 259.0 * (c + 255.0) / (255.0 * (259.0 - c));
    TTable t{};
    for (int v = 0; v < 256; ++v)
        t[v] = ToByte(factor * (v - 128) + 128 + b);
    MapColours(bitmap, t, t, t);
}

void ChannelLevelsBitmap32(Bitmap32 &bitmap, int red, int green, int blue) {
    MapColours(bitmap, LevelTable(red), LevelTable(green), LevelTable(blue));
}

TColor32 HueSaturationLightnessColor(TColor32 color, int hue, int saturation, int lightness) {
    // The shift is a fraction of a turn: 90 degrees adds 0.25 to h.
    const float shift = float(std::clamp(hue, -360, 360)) / 360.0f;
    // −100 gives a factor of 0, which makes grey; 100 doubles saturation, capped at 1 below.
    const float sat = 1.0f + float(std::clamp(saturation, -100, 100)) / 100.0f;
    const float light = float(std::clamp(lightness, -100, 100)) / 100.0f;
    float h, s, l;
    RGBtoHSL(color, h, s, l);
    h += shift;
    s = std::min(1.0f, s * sat);
    // Negative values scale toward black and positive values move toward white. With l = 0.4, +50
    // gives 0.4 + 0.6 × 0.5 = 0.7, and −50 gives 0.2.
    l = light < 0 ? l * (1 + light) : l + (1 - l) * light;
    return HSLtoRGB(h, s, l, AlphaComponent(color));
}

// Unlike the table-based filters, this recomputes the clamped parameters and the HSL conversion
// for every pixel.
void HueSaturationLightnessBitmap32(Bitmap32 &bitmap, int hue, int saturation, int lightness) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        TColor32 *p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            p[x] = HueSaturationLightnessColor(p[x], hue, saturation, lightness);
    }
    bitmap.Changed();
}
