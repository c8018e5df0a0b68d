#pragma once
// PNG through libpng: header size, decoding to straight ARGB32, encoding.

#include <QByteArray>
#include <QImage>
#include <QString>

bool ReadPngSize(const QByteArray &data, int &width, int &height, QString *error = nullptr);

bool DecodePng(const QByteArray &data, QImage &out, QString *error = nullptr);

// A Grayscale8 picture becomes an 8-bit grey PNG; an Indexed8 picture an
// 8-bit palette PNG with its colour table (1 to 256 entries, alpha kept);
// others become RGB, or RGBA when any pixel is not opaque.
bool EncodePng(const QImage &image, QByteArray &out, QString *error = nullptr);
