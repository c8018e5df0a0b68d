/*
 * Blends two 32-bit pixels by per-channel rules, and builds a blurred shadow and a sharpened copy
 * of a bitmap. Each combine rule takes a foreground F, a background B changed in place and a
 * master M, whose low byte scales the rule. MapColour runs a rule over red, green and blue and
 * keeps B's alpha. The shadow pads the bitmap, blurs its alpha along rows and then along columns,
 * and gives every pixel one colour.
 */
#include "graphics/imaging/pixel_blend.h"

#include "graphics/imaging/bitmap_helpers.h"

#include <algorithm>
#include <vector>

namespace {

// Arithmetic shift: rounds towards minus infinity, as the rules need.
constexpr int Div256(int v) { return v >> 8; }

template <typename Channel>
TColor32 MapColour(TColor32 F, TColor32 B, Channel channel) {
    const int r = channel(RedComponent(B), RedComponent(F));
    const int g = channel(GreenComponent(B), GreenComponent(F));
    const int b = channel(BlueComponent(B), BlueComponent(F));
    return (B & 0xFF000000u) | (TColor32(r & 0xFF) << 16) | (TColor32(g & 0xFF) << 8) | TColor32(b & 0xFF);
}

} // namespace

void DarkenCombine(TColor32 F, TColor32 &B, TColor32 M) {
    // Weight k is F's alpha times M's low byte, div 256: alpha 255 with M 255 gives 254, and alpha
    // 128 gives 127. A k of 0 leaves B as it is.
    const int k = Div256(AlphaComponent(F) * int(M & 0xFF));
    if (k == 0)
        return;
    // With c 200, f 100 and k 254, (−100 × 254) div 256 floors to −100, so the channel reaches
    // 100.
    B = MapColour(F, B, [k](int c, int f) { return c + Div256((std::min(c, f) - c) * k); });
}

void MultiplyCombine(TColor32 F, TColor32 &B, TColor32 M) {
    const int k = Div256(AlphaComponent(F) * int(M & 0xFF));
    if (k == 0)
        return;
    B = MapColour(F, B, [k](int c, int f) { return c + Div256((Div256(c * f) - c) * k); });
}

void AlphaFromBlueCombine(TColor32 F, TColor32 &B, TColor32) { B = (B & 0x00FFFFFFu) | ((F & 0xFFu) << 24); }

void BlendOpaqueCombine(TColor32 F, TColor32 &B, TColor32) {
    const int a = AlphaComponent(F);
    // At alpha 255 a black channel under white becomes 254, not 255.
    B = MapColour(F, B, [a](int c, int f) { return c + Div256(a * (f - c)); }) | 0xFF000000u;
}

void MakeBlurredShadow(Bitmap32 &bitmap, TColor32 color, int radius) {
    if (radius <= 0 || bitmap.Empty())
        return;
    const int margin = radius + 1;
    Bitmap32 grown;
    if (!grown.SetSize(bitmap.Width() + 2 * margin, bitmap.Height() + 2 * margin))
        return;
    bitmap.DrawTo(grown, margin, margin);
    const int w = grown.Width(), h = grown.Height();

    // Triangular weights 1, 2, …, r + 1, …, 2, 1 add up to (r + 1)².
    const qint64 norm = qint64(radius + 1) * (radius + 1);
    std::vector<uchar> quotient;
    // A sum is at most 255 × norm, so a table of 256 × norm entries can index any sum. Norm 65536
    // (radius 255) is the largest that gets a table.
    if (norm <= (1 << 16)) { // a table while it stays small (16 MiB at most)
        quotient.resize(size_t(256 * norm));
        for (qint64 i = 0; i < qint64(quotient.size()); ++i)
            quotient[size_t(i)] = uchar(i / norm);
    }
    const auto divide = [&](qint64 sum) {
        return quotient.empty() ? int(std::min<qint64>(sum / norm, 255)) : int(quotient[size_t(sum)]);
    };

    std::vector<uchar> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const TColor32 *s = grown.ScanLine(y);
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = uchar(s[x] >> 24);
    }
    // Taps beyond an edge are transparent (they add nothing).
    std::vector<uchar> work(alpha.size());
    // Rows go into work, then columns of work are summed: the two triangular passes make a square
    // kernel that is their product.
    for (int y = 0; y < h; ++y) {
        const uchar *row = alpha.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            qint64 sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int xx = x + k;
                if (xx >= 0 && xx < w)
                    sum += qint64(row[xx]) * (radius + 1 - std::abs(k));
            }
            work[size_t(y) * w + x] = uchar(divide(sum));
        }
    }
    const TColor32 rgb = color & 0x00FFFFFFu;
    for (int y = 0; y < h; ++y) {
        TColor32 *d = grown.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            qint64 sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int yy = y + k;
                if (yy >= 0 && yy < h)
                    sum += qint64(work[size_t(yy) * w + x]) * (radius + 1 - std::abs(k));
            }
            d[x] = rgb | (TColor32(divide(sum)) << 24);
        }
    }
    bitmap.Assign(grown.Image());
    bitmap.Changed();
}

void SharpenBitmap32(Bitmap32 &destination, const Bitmap32 &source, float amount) {
    destination.Assign(source);
    // Amount 50 gives k 1, which means centre 9 and neighbours −1. The weights add up to 1, so
    // flat areas keep their value.
    const float k = amount * 0.02f;
    const float weights[9] = {-k, -k, -k, -k, 8 * k + 1, -k, -k, -k, -k};
    Convolve3x3Float(weights, destination, 1.0f, 0.0f);
}
