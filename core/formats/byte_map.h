#pragma once
// TByteMap: a two-dimensional map of one byte per pixel. Image filters and
// layout effects pull one channel out of a 32-bit bitmap into it, work on it
// row by row and put it back. Its stored form is the MASK record
// (byte_map_io.cpp).

#include "platform/graphics32/bitmap32.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;

// How a byte is taken from, and put into, a 32-bit ARGB pixel.
enum TChannelConversion {
    ccRed = 0,          // the red byte only
    ccGreen = 1,        // the green byte only
    ccBlue = 2,         // the blue byte only
    ccAlpha = 3,        // the alpha byte only
    ccUniformGrey = 4,  // (R + G + B) / 3; written as opaque grey
    ccWeightedGrey = 5, // (61 R + 174 G + 21 B) >> 8; written as opaque grey
};

class TByteMap {
public:
    TByteMap() = default;
    TByteMap(const TByteMap &) = delete;
    TByteMap &operator=(const TByteMap &) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Width × Height bytes, rows from the top, no padding.
    uint8_t *Bits() { return reinterpret_cast<uint8_t *>(bits_.data()); }
    const uint8_t *Bits() const { return reinterpret_cast<const uint8_t *>(bits_.constData()); }

    // Resizes the bytes (existing ones kept from the start, new ones zero).
    // Negative sizes count as 0.
    void ChangeSize(int newWidth, int newHeight);
    bool Empty() const { return bits_.isEmpty() || width_ == 0 || height_ == 0; }
    // The byte of pixel (X, Y); no range check.
    uint8_t *PointerAt(int x, int y) { return Bits() + x + static_cast<qsizetype>(y) * width_; }

    // Takes the bitmap's size and one byte per pixel by Conversion.
    void LoadFromBitmapChannel(const Bitmap32 &bitmap, int conversion);
    // Gives the bitmap the map's size and writes every byte into its pixel
    // by Conversion; a Conversion above 5 writes nothing. Raises
    // std::bad_alloc when the bitmap cannot be given the size.
    void SaveToBitmapChannel(Bitmap32 &bitmap, int conversion) const;

    // Size and a copy of the bytes of another map.
    void Assign(const TByteMap &source);
    // A 32-bit bitmap's weighted grey.
    void Assign(const Bitmap32 &source);
    // Into a 32-bit bitmap as opaque uniform grey.
    void AssignTo(Bitmap32 &dest) const;

    // One MASK record. Loading raises EFormatError ("Invalid MASK detected"
    // for a wrong tag; also for sizes or data that do not fit) or
    // EReadError (a stream that ends early); the map is unchanged then.
    void LoadFromStream(QIODevice *stream);
    void LoadFromFile(const QString &fileName);
    // Raises EWriteError / EFCreateError; a file is replaced atomically.
    void SaveToStream(QIODevice *stream) const;
    void SaveToFile(const QString &fileName) const;

    // Called after every change of size or content.
    std::function<void()> OnChange;
    void Changed();

private:
    void SetContents(int width, int height, QByteArray bits);

    int width_ = 0;
    int height_ = 0;
    QByteArray bits_;
};
