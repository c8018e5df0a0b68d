/*
 * Keeps a straight-ARGB picture in a QImage whose memory comes zeroed from calloc, and draws such
 * pictures onto one another. Each DrawTo form narrows the source and the target to what can be
 * seen. It then passes a picture and the rectangle of it to use to CombineInto. CombineInto walks
 * the rows and applies the drawing bitmap's mode (a plain copy, BlendOver with the master alpha,
 * or the OnPixelCombine rule), then calls the target's Changed once. Stretched draws and Resampled
 * get their pixels from StretchImage, which is asked only for the part that will be used.
 */
#include "platform/graphics32/bitmap32.h"

#include "platform/graphics32/resample.h"

#include <algorithm>
#include <cstdlib>

Bitmap32::Bitmap32(int width, int height) { SetSize(width, height); }

Bitmap32::Bitmap32(const QImage &image) { Assign(image); }

bool Bitmap32::SetSize(int width, int height) {
    // An unchanged, non-empty size keeps the current pixels as they are; only a new allocation
    // gives transparent black.
    if (width == Width() && height == Height() && !Empty())
        return true;
    // Any side of 0 or less empties the bitmap, but only an exact 0 counts as success: SetSize(0,
    // 3) is true, SetSize(-1, 3) is false.
    if (width <= 0 || height <= 0) {
        image_ = QImage();
        return width == 0 || height == 0;
    }
    // Zeroed by calloc: a large block comes as fresh pages that stay
    // untouched until drawn on. An off-screen render that needs only the
    // size (every spread thumbnail) never touches them.
    void *data = std::calloc(static_cast<size_t>(height), static_cast<size_t>(width) * 4);
    if (!data) {
        image_ = QImage();
        return false;
    }
    // The QImage wraps the block without copying, in rows of width × 4 bytes; the cleanup function
    // frees the block once the last QImage sharing it goes.
    image_ = QImage(static_cast<uchar *>(data), width, height, static_cast<qsizetype>(width) * 4,
                    QImage::Format_ARGB32, [](void *p) { std::free(p); }, data);
    if (image_.isNull()) {
        std::free(data);
        return false;
    }
    return true;
}

void Bitmap32::SetEmpty() { image_ = QImage(); }

// An empty bitmap has nothing to fill. Neither Clear nor FillRect calls Changed.
void Bitmap32::Clear(TColor32 color) {
    if (!Empty())
        image_.fill(color);
}

void Bitmap32::FillRect(const QRect &rect, TColor32 color) {
    // Clipped to the bitmap; an empty intersection has its bottom above its top, so no row is
    // filled.
    const QRect r = rect.intersected(BoundsRect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::fill_n(ScanLine(y) + r.left(), r.width(), color);
}

// The writable accessors go through QImage's non-const bits and scanLine, which detach a shared
// picture first, so writing to a copy leaves the other bitmap's pixels alone.
TColor32 *Bitmap32::Bits() { return reinterpret_cast<TColor32 *>(image_.bits()); }

const TColor32 *Bitmap32::Bits() const {
    return reinterpret_cast<const TColor32 *>(image_.constBits());
}

TColor32 *Bitmap32::ScanLine(int y) { return reinterpret_cast<TColor32 *>(image_.scanLine(y)); }

const TColor32 *Bitmap32::ScanLine(int y) const {
    return reinterpret_cast<const TColor32 *>(image_.constScanLine(y));
}

TColor32 Bitmap32::PixelS(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    return Pixel(x, y);
}

// An ARGB32 picture is shared as it is; any other format, premultiplied ones included, is
// converted to straight ARGB32. MasterAlpha, DrawMode and the rest stay as they were.
void Bitmap32::Assign(const QImage &image) {
    if (image.isNull())
        image_ = QImage();
    else if (image.format() == QImage::Format_ARGB32)
        image_ = image;
    else
        image_ = image.convertToFormat(QImage::Format_ARGB32);
}

// OnChange is not taken over: the observers stay with the bitmap that has them.
void Bitmap32::Assign(const Bitmap32 &other) {
    if (this == &other)
        return;
    image_ = other.image_;
    MasterAlpha = other.MasterAlpha;
    DrawMode = other.DrawMode;
    StretchFilter = other.StretchFilter;
    OnPixelCombine = other.OnPixelCombine;
}

void Bitmap32::Changed() {
    if (OnChange)
        OnChange();
}

// The source alpha is first scaled by the master alpha with rounding: alpha 255 at master 128
// gives (255 × 128 + 127) / 255 = 128. A result of 0 leaves the target untouched, and 255 replaces
// it.
void BlendOver(TColor32 F, TColor32 &B, int masterAlpha) {
    const int fa = (AlphaComponent(F) * masterAlpha + 127) / 255;
    if (fa == 0)
        return;
    if (fa == 255) {
        B = F;
        return;
    }
    const int ba = AlphaComponent(B);
    // On an opaque target the result stays opaque and each channel is a rounded mix: half blue (fa
    // 128) on red gives red (255 × 127 + 127) / 255 = 127 and blue 128.
    if (ba == 255) {
        const auto mix = [fa](int f, int b) { return (f * fa + b * (255 - fa) + 127) / 255; };
        B = Color32(mix(RedComponent(F), RedComponent(B)), mix(GreenComponent(F), GreenComponent(B)),
                    mix(BlueComponent(F), BlueComponent(B)), 255);
        return;
    }
    // Straight alpha on a translucent target: weigh each side by its coverage.
    const int bw = ba * (255 - fa);          // target weight × 255
    const int ra = fa * 255 + bw;            // result alpha × 255
    const auto mix = [&](int f, int b) { return (f * fa * 255 + b * bw + ra / 2) / ra; };
    B = Color32(mix(RedComponent(F), RedComponent(B)), mix(GreenComponent(F), GreenComponent(B)),
                mix(BlueComponent(F), BlueComponent(B)), (ra + 127) / 255);
}

// Part must lie inside Pixels, which is read as 32-bit ARGB rows; only the target side is clipped
// here. When the landing spot is clipped on the left or top, the source start moves by the same
// amount: x = -2 gives a first source column of part.left() + 2.
void Bitmap32::CombineInto(Bitmap32 &target, int x, int y, const QImage &pixels,
                           const QRect &part) const {
    // part: the rectangle of Pixels to draw; it lands at (x, y) of Target.
    const QRect dst = QRect(QPoint(x, y), part.size()).intersected(target.BoundsRect());
    if (dst.isEmpty())
        return;
    const int sx0 = part.left() + (dst.left() - x);
    const int sy0 = part.top() + (dst.top() - y);
    // Clamped so that a master alpha outside 0..255 cannot push the blend weights out of range;
    // dmOpaque ignores it.
    const TColor32 m = TColor32(std::clamp(MasterAlpha, 0, 255));
    for (int row = 0; row < dst.height(); ++row) {
        const auto *s = reinterpret_cast<const TColor32 *>(pixels.constScanLine(sy0 + row)) + sx0;
        TColor32 *d = target.ScanLine(dst.top() + row) + dst.left();
        switch (DrawMode) {
        case TDrawMode::dmOpaque:
            std::copy_n(s, dst.width(), d);
            break;
        case TDrawMode::dmBlend:
            for (int i = 0; i < dst.width(); ++i)
                BlendOver(s[i], d[i], int(m));
            break;
        // Without a combine rule nothing is changed, yet Changed is still called.
        case TDrawMode::dmCustom:
            if (OnPixelCombine)
                for (int i = 0; i < dst.width(); ++i)
                    OnPixelCombine(s[i], d[i], m);
            break;
        }
    }
    target.Changed();
}

void Bitmap32::DrawTo(Bitmap32 &target, int x, int y) const {
    if (Empty() || target.Empty())
        return;
    // The copy shares the pixels, and the first write into the target detaches it, so the copy
    // keeps the old pixels to read.
    if (&target == this) // drawing a bitmap onto itself reads what it writes
        return Bitmap32(*this).DrawTo(target, x, y);
    CombineInto(target, x, y, image_, BoundsRect());
}

void Bitmap32::DrawTo(Bitmap32 &target, const QRect &dstRect) const {
    DrawTo(target, dstRect, BoundsRect());
}

void Bitmap32::DrawTo(Bitmap32 &target, const QRect &dstRect, const QRect &srcRect) const {
    DrawTo(target, dstRect, srcRect, target.BoundsRect());
}

void Bitmap32::DrawTo(Bitmap32 &target, const QRect &dstRect, const QRect &srcRect, const QRect &clipRect) const {
    if (Empty() || target.Empty() || dstRect.isEmpty())
        return;
    const QRect src = srcRect.intersected(BoundsRect());
    if (src.isEmpty())
        return;
    const QRect area = clipRect.intersected(target.BoundsRect());
    // Same size means no filtering; drawing onto itself reads from a deep copy. When the clip is
    // no narrower than the target, CombineInto does all the clipping.
    if (dstRect.size() == src.size()) {
        const QImage pixels = &target == this ? image_.copy() : image_;
        if (area == target.BoundsRect()) {
            CombineInto(target, dstRect.left(), dstRect.top(), pixels, src);
            return;
        }
        // Otherwise the clip is applied here, and the visible rectangle keeps its offset from
        // dstRect in the source. With dstRect at (10, 10), the source at (0, 0) and the clip
        // starting at (15, 12), drawing starts at source (5, 2).
        const QRect shown = dstRect.intersected(area);
        if (!shown.isEmpty())
            CombineInto(target, shown.left(), shown.top(), pixels,
                        shown.translated(src.topLeft() - dstRect.topLeft()));
        return;
    }
    // Only the visible part of the stretched picture is computed.
    const QRect visible = dstRect.intersected(area);
    if (visible.isEmpty())
        return;
    // Clip is the visible part in the coordinates of the whole stretched picture; StretchImage
    // returns just that part, which is then drawn at its place in the target.
    const QRect clip = visible.translated(-dstRect.topLeft());
    const QImage part = StretchImage(image_, src, dstRect.width(), dstRect.height(), clip, StretchFilter);
    if (part.isNull())
        return;
    CombineInto(target, visible.left(), visible.top(), part, part.rect());
}

bool Bitmap32::Resampled(int width, int height, TStretchFilter filter, Bitmap32 &out) const {
    return Resampled(BoundsRect(), width, height, filter, out);
}

bool Bitmap32::Resampled(const QRect &source, int width, int height, TStretchFilter filter, Bitmap32 &out) const {
    if (Empty() || width <= 0 || height <= 0 || source.isEmpty() || !BoundsRect().contains(source))
        return false;
    // A size change goes through the filter with the whole output as the clip. At the same size
    // there is no filtering: the whole bitmap is shared and a part is copied.
    const QImage pixels = width != source.width() || height != source.height()
                              ? StretchImage(image_, source, width, height, QRect(0, 0, width, height), filter)
                          : source == BoundsRect() ? image_
                                                   : image_.copy(source);
    if (pixels.isNull())
        return false;
    // Out keeps its own drawing attributes; only its pixels and size change.
    out.Assign(pixels);
    return true;
}
