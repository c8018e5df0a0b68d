#pragma once
// Our reader of ZSoft PCX pictures.

#include <QByteArray>
#include <QImage>
#include <QString>

// 1 bit (one or four planes), 2, 4 and 8 bits with a palette, 8-bit grey,
// 24-bit (three planes) and 32-bit (four planes). Straight ARGB32.
bool DecodePcx(const QByteArray &data, QImage &out, QString *error = nullptr);
