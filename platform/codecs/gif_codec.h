#pragma once
// GIF through giflib: the first picture on its logical screen, with its
// transparent colour, as straight ARGB32.

#include <QByteArray>
#include <QImage>
#include <QString>

bool DecodeGif(const QByteArray &data, QImage &out, QString *error = nullptr);
