#pragma once
// Our reader of Truevision TGA pictures.

#include <QByteArray>
#include <QImage>
#include <QString>

// Colour-mapped, true-colour (15, 16, 24, 32 bits) and grey pictures, raw or
// run-length encoded, in any of the four orientations. Straight ARGB32.
bool DecodeTga(const QByteArray &data, QImage &out, QString *error = nullptr);
