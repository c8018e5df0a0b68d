#pragma once
// GIF through giflib: the first picture on its logical screen, with its
// transparent colour, as straight ARGB32.

#include <QByteArray>
#include <QImage>
#include <QString>

// The logical screen's size, when giflib accepts the header.
bool ReadGifSize(const QByteArray &data, int &width, int &height, QString *error = nullptr);

bool DecodeGif(const QByteArray &data, QImage &out, QString *error = nullptr);
