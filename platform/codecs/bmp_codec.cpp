#include "platform/codecs/bmp_codec.h"

#include "platform/codecs/image_limits.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <cstdlib>

namespace {

// Offsets: 10 pixel data offset (u32); 14 header size (u32); core header
// (12): 18 width u16, 20 height u16, 24 bits per pixel u16; info header
// (40 and later): 18 width i32, 22 height i32 (negative: top-down),
// 28 bits per pixel u16, 30 compression u32 (0 none, 1 RLE8, 2 RLE4, 3 bit fields).
bool CheckBmpHeader(const QByteArray &data, qint64 &w, qint64 &h, QString *error) {
    if (data.size() < 26)
        return ImageFail(error, QStringLiteral("BMP file too short"));
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const quint32 offset = qFromLittleEndian<quint32>(p + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(p + 14);
    int bpp = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        w = qFromLittleEndian<quint16>(p + 18);
        h = qFromLittleEndian<quint16>(p + 20);
        bpp = qFromLittleEndian<quint16>(p + 24);
    } else {
        if (data.size() < 34)
            return ImageFail(error, QStringLiteral("BMP file too short"));
        w = qFromLittleEndian<qint32>(p + 18);
        h = std::llabs(qFromLittleEndian<qint32>(p + 22));
        bpp = qFromLittleEndian<quint16>(p + 28);
        compression = qFromLittleEndian<quint32>(p + 30);
    }
    if (!CheckImageSize(w, h, error))
        return false;
    if (compression == 0 || compression == 3) {
        const qint64 rowBytes = ((w * bpp + 31) / 32) * 4;
        const qint64 available = qint64(data.size()) - qint64(offset);
        // Allow a last row cut short, as some writers leave it.
        if (rowBytes <= 0 || available < rowBytes * (h - 1))
            return ImageFail(error, QStringLiteral("BMP header size does not fit the file"));
    }
    return true;
}

} // namespace

bool ReadBmpSize(const QByteArray &data, int &width, int &height, QString *error) {
    qint64 w = 0, h = 0;
    if (!CheckBmpHeader(data, w, h, error))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

bool DecodeBmp(const QByteArray &data, QImage &out, QString *error) {
    qint64 w = 0, h = 0;
    if (!CheckBmpHeader(data, w, h, error))
        return false;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAllocationLimit(int(MaxImagePixels() * 4 / (1024 * 1024)) + 1);
    QImage image;
    if (!reader.read(&image))
        return ImageFail(error, reader.errorString());
    out = image.convertToFormat(QImage::Format_ARGB32);
    return !out.isNull() || ImageFail(error, QStringLiteral("Out of memory for the picture"));
}

bool EncodeBmp(const QImage &image, QByteArray &out, QString *error) {
    if (image.isNull())
        return ImageFail(error, QStringLiteral("No picture to write"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        return ImageFail(error, writer.errorString());
    buffer.close();
    out = bytes;
    return true;
}
