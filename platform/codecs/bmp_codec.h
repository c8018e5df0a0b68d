#pragma once
// Windows bitmaps through Qt's BMP reader and writer, with the header's size
// checked against our limits and the file's length first.

#include <QByteArray>
#include <QImage>
#include <QString>

// The header's size (height as a positive number) after the same checks.
bool ReadBmpSize(const QByteArray &data, int &width, int &height, QString *error = nullptr);

bool DecodeBmp(const QByteArray &data, QImage &out, QString *error = nullptr);

bool EncodeBmp(const QImage &image, QByteArray &out, QString *error = nullptr);
