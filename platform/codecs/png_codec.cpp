/*
 * Reads and writes PNG from and to memory through libpng's simplified png_image API. PngImage
 * zeroes and versions the control struct and frees it on every return. Decoding checks the claimed
 * size against the pixel limit and against what the compressed file could hold, then has libpng
 * write BGRA rows into a QImage. Encoding picks a palette, grey, RGBA or RGB layout from the
 * source and measures the output before writing it.
 */
#include "platform/codecs/png_codec.h"

#include "platform/codecs/image_limits.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Deflate shrinks data by at most about 1032:1; a header that claims more
// pixels than the file could hold is a forgery, refused before allocating.
constexpr qint64 kMaxDeflateRatio = 1032;

struct PngImage {
    png_image image;
    // libpng requires the struct zeroed with its version set before a read begins, and
    // png_image_free in the destructor releases what the read allocated.
    PngImage() {
        memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
};

} // namespace

bool ReadPngSize(const QByteArray &data, int &width, int &height, QString *error) {
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, data.constData(), size_t(data.size())))
        return ImageFail(error, QString::fromLatin1(png.image.message));
    width = int(png.image.width);
    height = int(png.image.height);
    return true;
}

bool DecodePng(const QByteArray &data, QImage &out, QString *error) {
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, data.constData(), size_t(data.size())))
        return ImageFail(error, QString::fromLatin1(png.image.message));
    const qint64 w = png.image.width, h = png.image.height;
    if (!CheckImageSize(w, h, error))
        return false;
    // Each pixel needs at least one bit, so w×h/8 bytes are uncompressed. A 1,000-byte file may
    // therefore claim at most 8,256,000 pixels.
    if (w * h / 8 > qint64(data.size()) * kMaxDeflateRatio)
        return ImageFail(error, QStringLiteral("PNG header size does not fit the file"));
    // BGRA byte order matches Format_ARGB32 on little-endian machines, so rows are written
    // straight into the QImage.
    png.image.format = PNG_FORMAT_BGRA;
    QImage image(int(w), int(h), QImage::Format_ARGB32);
    if (image.isNull())
        return ImageFail(error, QStringLiteral("Out of memory for the picture"));
    // Passing the QImage's own stride lets libpng respect any row padding.
    if (!png_image_finish_read(&png.image, nullptr, image.bits(), image.bytesPerLine(), nullptr))
        return ImageFail(error, QString::fromLatin1(png.image.message));
    out = image;
    return true;
}

bool EncodePng(const QImage &source, QByteArray &out, QString *error) {
    if (source.isNull())
        return ImageFail(error, QStringLiteral("No picture to write"));
    PngImage png;
    png.image.width = png_uint_32(source.width());
    png.image.height = png_uint_32(source.height());
    QImage image;
    std::vector<png_byte> colormap;
    if (source.format() == QImage::Format_Indexed8) {
        const QList<QRgb> table = source.colorTable();
        if (table.isEmpty() || table.size() > 256)
            return ImageFail(error, QStringLiteral("A palette picture needs 1 to 256 colours"));
        // An index past the table would make libpng refuse the picture.
        for (int y = 0; y < source.height(); ++y) {
            const uchar *row = source.constScanLine(y);
            if (std::any_of(row, row + source.width(), [&](uchar i) { return i >= table.size(); }))
                return ImageFail(error, QStringLiteral("A palette index lies past the colour table"));
        }
        // The alpha column is written only when some palette colour is not fully opaque.
        const bool alpha = std::any_of(table.begin(), table.end(), [](QRgb c) { return qAlpha(c) < 255; });
        png.image.format = alpha ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB_COLORMAP;
        png.image.colormap_entries = png_uint_32(table.size());
        for (const QRgb c : table) {
            // Entries are packed as R, G, B (then A), the order the COLORMAP formats read.
            colormap.insert(colormap.end(), {png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
            if (alpha)
                colormap.push_back(png_byte(qAlpha(c)));
        }
        image = source;
    } else if (source.format() == QImage::Format_Grayscale8) {
        image = source;
        png.image.format = PNG_FORMAT_GRAY;
    } else {
        image = source.convertToFormat(QImage::Format_ARGB32);
        // Opaque pictures are stored as three-channel RGB, whose R, G, B memory order matches
        // Format_RGB888 and saves a quarter of the pixel bytes.
        if (HasTranslucentPixel(image)) {
            png.image.format = PNG_FORMAT_BGRA;
        } else {
            image = image.convertToFormat(QImage::Format_RGB888);
            png.image.format = PNG_FORMAT_RGB;
        }
    }
    png_alloc_size_t size = 0;
    const void *map = colormap.empty() ? nullptr : colormap.data();
    // A first pass only measures the encoded size, so the buffer below is allocated once.
    if (!png_image_write_get_memory_size(png.image, size, 0, image.constBits(), image.bytesPerLine(), map))
        return ImageFail(error, QString::fromLatin1(png.image.message));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (!png_image_write_to_memory(&png.image, bytes.data(), &size, 0, image.constBits(),
                                   image.bytesPerLine(), map))
        return ImageFail(error, QString::fromLatin1(png.image.message));
    // size now holds the bytes actually written, and the array is cut to that length.
    bytes.truncate(qsizetype(size));
    out = bytes;
    return true;
}
