#pragma once
// One entry point to the decoders of every format we read, from memory or
// from a file, and to the encoders we write. JPEG 2000 is not decoded here:
// its colour mapping belongs to the image loader registry.

#include "platform/codecs/image_format.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// Kind Unknown sniffs the bytes (TGA needs its kind given). JpegScaleDenom
// (1, 2, 4, 8) shrinks JPEG pictures in the decoder. The result is straight ARGB32.
bool DecodeImage(const QByteArray &data, ImageKind kind, QImage &out, QString *error = nullptr,
                 int jpegScaleDenom = 1);

struct ImageHeader {
    ImageKind kind = ImageKind::Unknown;
    int width = 0;
    int height = 0;
    bool cmyk = false; // CMYK ink picture (JPEG, TIFF)
    bool ycck = false; // JPEG in YCCK
};

// The kind, size and colour space from the header alone, no pixels decoded.
// Kind Unknown sniffs the bytes. JPEG 2000 is not read here.
bool ReadImageHeader(const QByteArray &data, ImageKind kind, ImageHeader &header, QString *error = nullptr);

// The whole file read into memory; a file that cannot be read fails.
bool ReadImageFileBytes(const QString &path, QByteArray &data, QString *error = nullptr);
