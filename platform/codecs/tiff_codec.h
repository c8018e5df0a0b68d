#pragma once
// TIFF through libtiff, read from and written to memory: the first image's
// header facts, decoding any photometric libtiff knows into straight ARGB32,
// and writing with LZW compression.

#include <QByteArray>
#include <QImage>
#include <QString>

struct TiffHeader {
    int width = 0;
    int height = 0;
    bool cmyk = false; // separated (ink) photometric
};

bool ReadTiffHeader(const QByteArray &data, TiffHeader &header, QString *error = nullptr);

bool DecodeTiff(const QByteArray &data, QImage &out, QString *error = nullptr);

// RGB, or RGB with unassociated alpha when any pixel is not opaque; LZW.
bool EncodeTiffLzw(const QImage &image, QByteArray &out, QString *error = nullptr);
