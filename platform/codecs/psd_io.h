#pragma once
// Our reader of the merged picture of a Photoshop document.

#include <QByteArray>
#include <QImage>
#include <QString>

bool ReadPsdSize(const QByteArray &data, int &width, int &height, QString *error = nullptr);

// Bitmap, grey, indexed, RGB, CMYK, duotone and multichannel documents of
// 1, 8 or 16 bits; the transparency of the merged picture when the document
// marks its first extra channel as such. Straight ARGB32.
bool DecodePsd(const QByteArray &data, QImage &out, QString *error = nullptr);
