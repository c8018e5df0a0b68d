#pragma once
// JPEG through libjpeg-turbo: header facts, decoding with DCT scaling (one
// half, quarter or eighth of the size for big photographs), CMYK and YCCK
// pictures, and encoding with a quality, in colour or in grey.

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QString>

#include <functional>

struct JpegHeader {
    int width = 0;
    int height = 0;
    int components = 0;
    bool cmyk = false; // stored as CMYK
    bool ycck = false; // stored as YCCK (Adobe transform 2)
    bool progressive = false;
};

bool ReadJpegHeader(const QByteArray &data, JpegHeader &header, QString *error = nullptr);

// ScaleDenom 1, 2, 4 or 8: the picture comes out that many times smaller
// (rounded up). The result is opaque straight ARGB32.
bool DecodeJpeg(const QByteArray &data, int scaleDenom, QImage &out, QString *error = nullptr);

// The same read from File as it decodes, never whole in memory. ScaleFor
// gets the stored width and height and gives the scale denominator.
bool DecodeJpegFile(QIODevice &file, const std::function<int(int, int)> &scaleFor, QImage &out,
                    QString *error = nullptr);

// Quality 1..100 (clamped). Alpha is dropped. Grayscale converts the colours
// to one grey channel in the encoder.
bool EncodeJpeg(const QImage &image, int quality, bool grayscale, QByteArray &out,
                QString *error = nullptr);
