#pragma once
// The 32-bit bitmap every graphics and document unit draws with: ARGB pixels
// that are not premultiplied (bytes B, G, R, A in memory), a master alpha, a
// draw mode with an optional per-pixel combine rule, and a stretch filter.

#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>

// 0xAARRGGBB, the value of one pixel.
using TColor32 = quint32;

constexpr TColor32 Color32(int r, int g, int b, int a = 255) {
    return (TColor32(a & 0xFF) << 24) | (TColor32(r & 0xFF) << 16) | (TColor32(g & 0xFF) << 8) |
           TColor32(b & 0xFF);
}
constexpr int AlphaComponent(TColor32 c) { return int(c >> 24); }
constexpr int RedComponent(TColor32 c) { return int((c >> 16) & 0xFF); }
constexpr int GreenComponent(TColor32 c) { return int((c >> 8) & 0xFF); }
constexpr int BlueComponent(TColor32 c) { return int(c & 0xFF); }

enum class TDrawMode {
    dmOpaque, // pixels are copied, master alpha ignored
    dmBlend,  // drawn over the target by alpha × master alpha
    dmCustom, // every pixel goes through OnPixelCombine
};

enum class TStretchFilter { sfNearest, sfLinear, sfLanczos };

// F: source pixel, B: target pixel (changed in place), M: the source's master alpha.
using TPixelCombineFunc = void (*)(TColor32 F, TColor32 &B, TColor32 M);

class Bitmap32 {
public:
    Bitmap32() = default;
    Bitmap32(int width, int height);
    // Converts any picture to straight (not premultiplied) ARGB.
    explicit Bitmap32(const QImage &image);

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool Empty() const { return image_.isNull(); }
    QRect BoundsRect() const { return QRect(0, 0, Width(), Height()); }

    // New pixels are transparent black. False (and empty) when the memory
    // cannot be had; a size of 0 in either direction empties the bitmap.
    bool SetSize(int width, int height);
    void SetEmpty();
    void Clear(TColor32 color = 0);
    void FillRect(const QRect &rect, TColor32 color);

    TColor32 *Bits();
    const TColor32 *Bits() const;
    TColor32 *ScanLine(int y);
    const TColor32 *ScanLine(int y) const;
    TColor32 Pixel(int x, int y) const { return ScanLine(y)[x]; }
    void SetPixel(int x, int y, TColor32 c) { ScanLine(y)[x] = c; }
    // 0 outside the bitmap.
    TColor32 PixelS(int x, int y) const;

    // The pixels as a picture (shares the memory until either side changes).
    const QImage &Image() const { return image_; }
    // Takes the picture's pixels and size; the drawing attributes stay.
    void Assign(const QImage &image);
    // Pixels, size and drawing attributes of another bitmap.
    void Assign(const Bitmap32 &other);

    // Draws this bitmap onto Target with this bitmap's draw mode, master
    // alpha, combine rule and (for the stretched forms) stretch filter.
    void DrawTo(Bitmap32 &target, int x, int y) const;
    void DrawTo(Bitmap32 &target, const QRect &dstRect) const;
    void DrawTo(Bitmap32 &target, const QRect &dstRect, const QRect &srcRect) const;
    // Only the part of the stretched picture inside ClipRect is drawn.
    void DrawTo(Bitmap32 &target, const QRect &dstRect, const QRect &srcRect, const QRect &clipRect) const;

    // The rectangle stretched into a new bitmap of Width × Height, pixels as
    // they are (no blending). False when it cannot be allocated.
    bool Resampled(int width, int height, TStretchFilter filter, Bitmap32 &out) const;
    // The same for the part Source of the bitmap: the filter reads nothing
    // outside it, so the result is that of the part copied first. False too
    // when Source does not lie inside the bitmap.
    bool Resampled(const QRect &source, int width, int height, TStretchFilter filter, Bitmap32 &out) const;

    // Tells the observers that the pixels changed.
    void Changed();

    int MasterAlpha = 255;
    TDrawMode DrawMode = TDrawMode::dmOpaque;
    TStretchFilter StretchFilter = TStretchFilter::sfNearest;
    TPixelCombineFunc OnPixelCombine = nullptr;
    std::function<void()> OnChange;

private:
    void CombineInto(Bitmap32 &target, int x, int y, const QImage &pixels, const QRect &part) const;

    QImage image_;
};

// Standard "over" for straight alpha: F with alpha × M / 255 drawn on B.
void BlendOver(TColor32 F, TColor32 &B, int masterAlpha);
