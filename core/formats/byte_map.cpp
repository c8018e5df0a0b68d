#include "core/formats/byte_map.h"

#include <algorithm>

namespace {

QImage AsArgb32(const QImage &bitmap) {
    return bitmap.format() == QImage::Format_ARGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_ARGB32);
}

uint8_t ChannelOf(QRgb p, int conversion) {
    switch (conversion) {
    case ccRed: return static_cast<uint8_t>(qRed(p));
    case ccGreen: return static_cast<uint8_t>(qGreen(p));
    case ccBlue: return static_cast<uint8_t>(qBlue(p));
    case ccAlpha: return static_cast<uint8_t>(qAlpha(p));
    case ccUniformGrey: return static_cast<uint8_t>((qRed(p) + qGreen(p) + qBlue(p)) / 3);
    case ccWeightedGrey: return static_cast<uint8_t>((61 * qRed(p) + 174 * qGreen(p) + 21 * qBlue(p)) >> 8);
    default: return 0;
    }
}

QRgb WithChannel(QRgb p, uint8_t b, int conversion) {
    switch (conversion) {
    case ccRed: return qRgba(b, qGreen(p), qBlue(p), qAlpha(p));
    case ccGreen: return qRgba(qRed(p), b, qBlue(p), qAlpha(p));
    case ccBlue: return qRgba(qRed(p), qGreen(p), b, qAlpha(p));
    case ccAlpha: return qRgba(qRed(p), qGreen(p), qBlue(p), b);
    default: return qRgba(b, b, b, 255);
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
    QByteArray bits = bits_;
    bits.resize(static_cast<qsizetype>(newWidth) * newHeight);
    if (bits.size() > bits_.size())
        std::fill(bits.begin() + bits_.size(), bits.end(), '\0');
    SetContents(newWidth, newHeight, std::move(bits));
}

void TByteMap::LoadFromBitmapChannel(const QImage &bitmap, int conversion) {
    const QImage pixels = AsArgb32(bitmap);
    QByteArray bits(static_cast<qsizetype>(pixels.width()) * pixels.height(), '\0');
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        uint8_t *out = reinterpret_cast<uint8_t *>(bits.data()) + static_cast<qsizetype>(y) * pixels.width();
        for (int x = 0; x < pixels.width(); ++x)
            out[x] = ChannelOf(line[x], conversion);
    }
    SetContents(pixels.width(), pixels.height(), std::move(bits));
}

void TByteMap::SaveToBitmapChannel(QImage &bitmap, int conversion) const {
    if (bitmap.size() != QSize(width_, height_)) {
        bitmap = QImage(width_, height_, QImage::Format_ARGB32);
        bitmap.fill(0);
    } else if (bitmap.format() != QImage::Format_ARGB32) {
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    }
    if (conversion < ccRed || conversion > ccWeightedGrey || Empty())
        return;
    for (int y = 0; y < height_; ++y) {
        auto *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        const uint8_t *in = Bits() + static_cast<qsizetype>(y) * width_;
        for (int x = 0; x < width_; ++x)
            line[x] = WithChannel(line[x], in[x], conversion);
    }
}

void TByteMap::Assign(const TByteMap &source) {
    if (&source != this)
        SetContents(source.width_, source.height_, source.bits_);
}

void TByteMap::Assign(const QImage &source) { LoadFromBitmapChannel(source, ccWeightedGrey); }

void TByteMap::AssignTo(QImage &dest) const { SaveToBitmapChannel(dest, ccUniformGrey); }
