/*
 * Moves one channel of a 32-bit bitmap into a byte map and back, resizes maps and copies them.
 * Each change of size or content goes through SetContents, which replaces width, height and bytes
 * together and then calls Changed, so OnChange runs once per change. ChannelOf reads one byte from
 * a pixel and WithChannel writes one into it. Assign takes a bitmap in as weighted grey, while
 * AssignTo writes it out as uniform grey.
 */
#include "core/formats/byte_map.h"

#include <algorithm>
#include <new>

namespace {

uint8_t ChannelOf(TColor32 p, int conversion) {
    const int r = RedComponent(p), g = GreenComponent(p), b = BlueComponent(p);
    switch (conversion) {
    case ccRed: return static_cast<uint8_t>(r);
    case ccGreen: return static_cast<uint8_t>(g);
    case ccBlue: return static_cast<uint8_t>(b);
    case ccAlpha: return static_cast<uint8_t>(AlphaComponent(p));
    // Pure red (255, 0, 0) gives 255 / 3 = 85.
    case ccUniformGrey: return static_cast<uint8_t>((r + g + b) / 3);
    // The weights add up to 256, so the shift divides by 256 and white stays 255. Pure red gives
    // 61 × 255 = 15555, and 15555 >> 8 = 60.
    case ccWeightedGrey: return static_cast<uint8_t>((61 * r + 174 * g + 21 * b) >> 8);
    // Any conversion outside 0..5 reads as 0.
    default: return 0;
    }
}

TColor32 WithChannel(TColor32 p, uint8_t v, int conversion) {
    switch (conversion) {
    case ccRed: return (p & 0xFF00FFFFu) | (TColor32(v) << 16);
    case ccGreen: return (p & 0xFFFF00FFu) | (TColor32(v) << 8);
    case ccBlue: return (p & 0xFFFFFF00u) | TColor32(v);
    case ccAlpha: return (p & 0x00FFFFFFu) | (TColor32(v) << 24);
    // Both grey conversions, and any other value, replace the whole pixel with opaque grey, so
    // alpha is lost.
    default: return Color32(v, v, v);
    }
}

} // namespace

void TByteMap::Changed() {
    if (OnChange)
        OnChange();
}

void TByteMap::SetContents(int width, int height, QByteArray bits) {
    width_ = width;
    height_ = height;
    bits_ = std::move(bits);
    Changed();
}

void TByteMap::ChangeSize(int newWidth, int newHeight) {
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    // The work happens on a copy, so the old size and bytes stay in place until SetContents. Bytes
    // are kept by position, not by row: a 1 × 1 map holding 60 grows to 2 × 2 as 60, 0, 0, 0.
    QByteArray bits = bits_;
    bits.resize(static_cast<qsizetype>(newWidth) * newHeight);
    if (bits.size() > bits_.size())
        std::fill(bits.begin() + bits_.size(), bits.end(), '\0');
    SetContents(newWidth, newHeight, std::move(bits));
}

void TByteMap::LoadFromBitmapChannel(const Bitmap32 &bitmap, int conversion) {
    QByteArray bits(static_cast<qsizetype>(bitmap.Width()) * bitmap.Height(), '\0');
    for (int y = 0; y < bitmap.Height(); ++y) {
        const TColor32 *line = bitmap.ScanLine(y);
        uint8_t *out = reinterpret_cast<uint8_t *>(bits.data()) + static_cast<qsizetype>(y) * bitmap.Width();
        for (int x = 0; x < bitmap.Width(); ++x)
            out[x] = ChannelOf(line[x], conversion);
    }
    SetContents(bitmap.Width(), bitmap.Height(), std::move(bits));
}

void TByteMap::SaveToBitmapChannel(Bitmap32 &bitmap, int conversion) const {
    // A new size starts from transparent black; the same size keeps the pixels.
    if (!bitmap.SetSize(width_, height_))
        throw std::bad_alloc();
    // The bitmap takes the map's size before this check, so a map with conversion 6 still resizes
    // a 5 × 5 bitmap to the map's size.
    if (conversion < ccRed || conversion > ccWeightedGrey || Empty() || bitmap.Empty())
        return;
    for (int y = 0; y < height_; ++y) {
        TColor32 *line = bitmap.ScanLine(y);
        const uint8_t *in = Bits() + static_cast<qsizetype>(y) * width_;
        for (int x = 0; x < width_; ++x)
            line[x] = WithChannel(line[x], in[x], conversion);
    }
    bitmap.Changed();
}

void TByteMap::Assign(const TByteMap &source) {
    // Assigning a map to itself changes nothing and fires no OnChange.
    if (&source != this)
        SetContents(source.width_, source.height_, source.bits_);
}

void TByteMap::Assign(const Bitmap32 &source) { LoadFromBitmapChannel(source, ccWeightedGrey); }

void TByteMap::AssignTo(Bitmap32 &dest) const { SaveToBitmapChannel(dest, ccUniformGrey); }
