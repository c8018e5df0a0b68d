#pragma once
// Sizes a decoder may allocate for, and small helpers the codecs share. Every reader checks the size its header
// claims against these limits (and against what the file can hold) before it
// allocates pixels, so a forged header in a small file is refused cleanly.

#include <QImage>
#include <QString>

#include <cstdint>

// The most pixels one decoded picture may have (default 2^28, about 268
// million: 1 GiB of 32-bit pixels).
qint64 MaxImagePixels();
void SetMaxImagePixels(qint64 pixels);

// True when a picture of Width × Height may be allocated; otherwise False
// with a message in Error (when given).
bool CheckImageSize(qint64 width, qint64 height, QString *error);

// True when any pixel of a straight ARGB32 picture is not opaque.
bool HasTranslucentPixel(const QImage &image);

// A premultiplied colour channel back to straight alpha.
inline int Unpremultiply(int channel, int alpha) {
    if (alpha <= 0 || alpha >= 255)
        return channel;
    const int v = (channel * 255 + alpha / 2) / alpha;
    return v > 255 ? 255 : v;
}

// Fills Error (when given) and returns false, for one-line failure returns.
bool ImageFail(QString *error, const QString &message);
