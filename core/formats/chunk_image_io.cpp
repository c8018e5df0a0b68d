// The image record of the chunk encoding (TChunkMgr::ReadBitmap32 and
// WriteBitmap32) over the picture codecs of the platform.
//
// Image record (little-endian):
//   no bitmap   word 0, word 0                          (4 bytes)
//   otherwise   word master alpha (0..255), then one of:
//     raw       int32 width, int32 height, width × height pixels from the
//               top row, each a 32-bit ARGB value (bytes B, G, R, A)
//     BMP       a complete Windows BMP file ("BM", file size at offset 2)
//     PNG       a complete PNG file, 8-bit RGB, or RGBA when written with alpha
//     JPEG      a complete JFIF file (alpha dropped)
// The record has no length and no format byte: the reader tells the form by
// the two bytes after the master alpha: 00 00 no bitmap, FF D8 JPEG,
// 89 50 PNG, 42 4D BMP, anything else raw. A raw width whose low 16 bits
// spell one of these would be misread, so such a bitmap is written as PNG
// with alpha instead (lossless), and an empty bitmap as the no-bitmap record.
//
// Every size read from the record is checked against the bytes the stream
// still holds and against the decoders' pixel limit before pixels are
// allocated. A record is read to its exact end, so callers may read on after it.

#include "core/formats/chunk_mgr.h"

#include "core/util/errors.h"
#include "platform/codecs/bmp_codec.h"
#include "platform/codecs/image_limits.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "platform/graphics32/bitmap32.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

QString Tr(const char *text) { return QCoreApplication::translate("ChunkMgr", text); }

[[noreturn]] void ThrowFormat(const QString &what) {
    throw EFormatError(Tr("Invalid image in stream: %1").arg(what));
}

bool ClashesWithMagic(int width) {
    switch (width & 0xFFFF) {
    case 0x0000: // 00 00
    case 0xD8FF: // FF D8
    case 0x5089: // 89 50
    case 0x4D42: // 42 4D
        return true;
    default:
        return false;
    }
}

// The picture of an embedded PNG, JPEG or BMP file.
QImage DecodeEmbedded(uchar magic, const QByteArray &data) {
    QImage image;
    QString error;
    bool ok = false;
    if (magic == 0xFF)
        ok = DecodeJpeg(data, 1, image, &error);
    else if (magic == 0x89)
        ok = DecodePng(data, image, &error);
    else
        ok = DecodeBmp(data, image, &error);
    if (!ok)
        ThrowFormat(error);
    return image;
}

// The file of an encoded form; BMP and PNG without alpha keep colours only.
QByteArray EncodeEmbedded(int format, const QImage &pixels, bool withAlpha, int quality) {
    QByteArray out;
    QString error;
    bool ok = false;
    if (format == cifJpeg)
        ok = EncodeJpeg(pixels, quality, false, out, &error);
    else if (format == cifPng)
        ok = EncodePng(withAlpha ? pixels : pixels.convertToFormat(QImage::Format_RGB32), out, &error);
    else
        ok = EncodeBmp(pixels.convertToFormat(QImage::Format_RGB32), out, &error);
    if (!ok)
        throw EWriteError(Tr("Cannot encode the image: %1").arg(error));
    return out;
}

// --- Finding the end of an embedded file -----------------------------------

int GetByte(QIODevice *s) {
    char c;
    if (!s->getChar(&c))
        throw EReadError(Tr("Stream read error"));
    return static_cast<uchar>(c);
}

} // namespace

// The PNG's chunks up to IEND: a PNG knows its own length.
QByteArray TChunkMgr::ReadEmbeddedPng() {
    QByteArray png(8, Qt::Uninitialized);
    ReadBuffer(png.data(), 8);
    if (png != QByteArray("\x89PNG\r\n\x1A\n", 8))
        ThrowFormat(Tr("PNG signature"));
    for (;;) {
        uchar head[8];
        ReadBuffer(head, 8);
        const quint32 length = qFromBigEndian<quint32>(head);
        if (length > 0x7FFFFFFFu)
            ThrowFormat(Tr("PNG chunk length"));
        png.append(reinterpret_cast<const char *>(head), 8);
        png += ReadBytes(qint64(length) + 4); // data and CRC
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            return png;
    }
}

// A JPEG ends at its EOI marker; inside entropy-coded data a 0xFF byte is
// followed by 00 (stuffing) or a restart marker, anything else is a marker.
QByteArray TChunkMgr::ReadEmbeddedJpeg() {
    QIODevice *s = stream_;
    QByteArray jpg;
    if (GetByte(s) != 0xFF || GetByte(s) != 0xD8)
        ThrowFormat(Tr("JPEG signature"));
    jpg.append("\xFF\xD8", 2);
    int marker = -1;
    for (;;) {
        if (marker < 0) {
            if (GetByte(s) != 0xFF)
                ThrowFormat(Tr("JPEG marker expected"));
            do
                marker = GetByte(s);
            while (marker == 0xFF);
        }
        jpg.append(char(0xFF));
        jpg.append(static_cast<char>(marker));
        const int m = marker;
        marker = -1;
        if (m == 0xD9)
            return jpg;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue;
        uchar len[2];
        ReadBuffer(len, 2);
        const int length = qFromBigEndian<quint16>(len);
        if (length < 2)
            ThrowFormat(Tr("JPEG segment length"));
        jpg.append(reinterpret_cast<const char *>(len), 2);
        jpg += ReadBytes(length - 2);
        if (m != 0xDA)
            continue;
        // Entropy-coded data up to the next marker.
        for (;;) {
            const int b = GetByte(s);
            if (b != 0xFF) {
                jpg.append(static_cast<char>(b));
                continue;
            }
            int n = GetByte(s);
            while (n == 0xFF)
                n = GetByte(s);
            if (n == 0x00 || (n >= 0xD0 && n <= 0xD7)) {
                jpg.append(char(0xFF));
                jpg.append(static_cast<char>(n));
                continue;
            }
            marker = n;
            break;
        }
    }
}

// A BMP names its own file size at offset 2.
QByteArray TChunkMgr::ReadEmbeddedBmp() {
    uchar head[6];
    ReadBuffer(head, 6);
    const quint32 size = qFromLittleEndian<quint32>(head + 2);
    if (head[0] != 'B' || head[1] != 'M' || size < 26 || size > 0x7FFFFFFFu)
        ThrowFormat(Tr("BMP header"));
    return QByteArray(reinterpret_cast<const char *>(head), 6) + ReadBytes(qint64(size) - 6);
}

void TChunkMgr::ReadBitmap32(Bitmap32 &bitmap) {
    const int masterAlpha = std::min<int>(ReadWord(), 255);
    uchar magic[2];
    if (stream_->peek(reinterpret_cast<char *>(magic), 2) != 2)
        throw EReadError(Tr("Stream read error"));

    QImage image;
    if (magic[0] == 0x00 && magic[1] == 0x00) {
        ReadWord();
    } else if (magic[0] == 0xFF && magic[1] == 0xD8) {
        image = DecodeEmbedded(magic[0], ReadEmbeddedJpeg());
    } else if (magic[0] == 0x89 && magic[1] == 0x50) {
        image = DecodeEmbedded(magic[0], ReadEmbeddedPng());
    } else if (magic[0] == 0x42 && magic[1] == 0x4D) {
        image = DecodeEmbedded(magic[0], ReadEmbeddedBmp());
    } else {
        const qint32 w = ReadInteger();
        const qint32 h = ReadInteger();
        QString error;
        if (w < 0 || h < 0 || (w > 0 && h > 0 && !CheckImageSize(w, h, &error)))
            ThrowFormat(error.isEmpty() ? Tr("size %1 x %2").arg(w).arg(h) : error);
        const qint64 left = Remaining();
        if (left >= 0 && qint64(w) * h * 4 > left)
            throw EReadError(Tr("Stream read error"));
        if (w > 0 && h > 0) {
            image = QImage(w, h, QImage::Format_ARGB32);
            if (image.isNull())
                ThrowFormat(Tr("out of memory"));
            for (int y = 0; y < h; ++y) {
                auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
                ReadBuffer(line, qint64(w) * 4);
                for (int x = 0; x < w; ++x)
                    line[x] = qFromLittleEndian(line[x]);
            }
        }
    }
    bitmap.Assign(image);
    bitmap.MasterAlpha = masterAlpha;
    bitmap.DrawMode = TDrawMode::dmBlend;
    bitmap.Changed();
}

void TChunkMgr::WriteBitmap32(const Bitmap32 *bitmap, bool withAlpha, int format, int quality) {
    if (!bitmap || bitmap->Empty()) {
        WriteWord(0);
        WriteWord(0);
        return;
    }
    WriteWord(static_cast<quint16>(std::clamp(bitmap->MasterAlpha, 0, 255)));
    if (format == cifRaw && ClashesWithMagic(bitmap->Width())) {
        format = cifPng;
        withAlpha = true;
    }
    if (format == cifBmp || format == cifPng || format == cifJpeg) {
        const QByteArray file = EncodeEmbedded(format, bitmap->Image(), withAlpha, quality);
        WriteBuffer(file.constData(), file.size());
        return;
    }
    WriteInteger(bitmap->Width());
    WriteInteger(bitmap->Height());
    QByteArray line(qsizetype(bitmap->Width()) * 4, Qt::Uninitialized);
    for (int y = 0; y < bitmap->Height(); ++y) {
        const TColor32 *src = bitmap->ScanLine(y);
        for (int x = 0; x < bitmap->Width(); ++x)
            qToLittleEndian(src[x], line.data() + 4 * x);
        WriteBuffer(line.constData(), line.size());
    }
}
