/*
 * Holds one process-wide pixel limit that the decoders check claimed sizes against, plus small
 * shared helpers: a size check that writes an optional error message, a failure helper that
 * returns false, and a scan for non-opaque pixels.
 */
#include "platform/codecs/image_limits.h"

#include <atomic>

namespace {
std::atomic<qint64> g_maxPixels{qint64(1) << 28};
}

qint64 MaxImagePixels() { return g_maxPixels.load(); }

// Zero or negative values become 1, so the limit stays positive.
void SetMaxImagePixels(qint64 pixels) { g_maxPixels.store(pixels > 0 ? pixels : 1); }

bool ImageFail(QString *error, const QString &message) {
    if (error)
        *error = message;
    return false;
}

bool CheckImageSize(qint64 width, qint64 height, QString *error) {
    if (width <= 0 || height <= 0)
        return ImageFail(error, QStringLiteral("Invalid picture size %1 x %2").arg(width).arg(height));
    // QImage addresses rows with int; a row of 32-bit pixels must fit in it.
    if (width > (1 << 29) || height > (1 << 29) || width * height > MaxImagePixels())
        return ImageFail(error, QStringLiteral("Picture too large (%1 x %2)").arg(width).arg(height));
    return true;
}

bool HasTranslucentPixel(const QImage &image) {
    if (!image.hasAlphaChannel())
        return false;
    // The size asked once: every print file passes here.
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto *p = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        // The top byte of each 32-bit pixel is read as alpha; the first value below 0xFF ends the
        // scan.
        for (int x = 0; x < width; ++x)
            if ((p[x] >> 24) != 0xFF)
                return true;
    }
    return false;
}
