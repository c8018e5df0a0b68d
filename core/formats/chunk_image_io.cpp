// The image record of the chunk encoding (TChunkMgr::ReadBitmap32 and
// WriteBitmap32), with thin calls to libpng and libjpeg-turbo for its PNG
// and JPEG forms.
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
// still holds and against kMaxRecordPixels before pixels are allocated. A
// record is read to its exact end, so callers may read on after it.

#include "core/formats/chunk_mgr.h"

#include "core/util/errors.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace {

// 2^28 pixels: 1 GiB of 32-bit pixels.
constexpr qint64 kMaxRecordPixels = qint64(1) << 28;
// zlib never compresses better than about 1032:1; a PNG that would need a
// better ratio for its pixels (at one bit per pixel) is damaged.
constexpr qint64 kMaxZlibRatio = 1032;

QString Tr(const char *text) { return QCoreApplication::translate("ChunkMgr", text); }

[[noreturn]] void ThrowFormat(const QString &what) {
    throw EFormatError(Tr("Invalid image in stream: %1").arg(what));
}

void CheckPixels(qint64 width, qint64 height) {
    if (width < 0 || height < 0 || (height > 0 && width > kMaxRecordPixels / height))
        ThrowFormat(Tr("size %1 x %2").arg(width).arg(height));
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

// --- PNG ------------------------------------------------------------------

constexpr png_uint_32 kPngArgb32 =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

QImage DecodePngBytes(const QByteArray &data) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data.constData(), static_cast<size_t>(data.size())))
        ThrowFormat(QString::fromLatin1(img.message));
    const qint64 w = img.width;
    const qint64 h = img.height;
    if (w > kMaxRecordPixels || h > kMaxRecordPixels || w * h > 8 * kMaxZlibRatio * data.size() + 65536) {
        png_image_free(&img);
        ThrowFormat(Tr("PNG of %1 x %2 in %3 bytes").arg(w).arg(h).arg(data.size()));
    }
    CheckPixels(w, h);
    QImage out(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
    if (out.isNull()) {
        png_image_free(&img);
        ThrowFormat(Tr("out of memory"));
    }
    img.format = kPngArgb32;
    if (!png_image_finish_read(&img, nullptr, out.bits(), static_cast<png_int_32>(out.bytesPerLine()), nullptr))
        ThrowFormat(QString::fromLatin1(img.message));
    return out;
}

QByteArray EncodePngBytes(const QImage &bitmap, bool withAlpha) {
    const QImage pixels = bitmap.convertToFormat(withAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(pixels.width());
    img.height = static_cast<png_uint_32>(pixels.height());
    img.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const auto stride = static_cast<png_int_32>(pixels.bytesPerLine());
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, pixels.constBits(), stride, nullptr))
        throw EWriteError(Tr("PNG encoder: %1").arg(QString::fromLatin1(img.message)));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, pixels.constBits(), stride, nullptr))
        throw EWriteError(Tr("PNG encoder: %1").arg(QString::fromLatin1(img.message)));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// --- JPEG -----------------------------------------------------------------
// libjpeg reports errors by longjmp; the functions that call setjmp hold no
// objects with destructors, and the C++ side only sees their results.

struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr c) {
    auto *e = reinterpret_cast<JpegError *>(c->err);
    (*c->err->format_message)(c, e->message);
    longjmp(e->jump, 1);
}

// Our records come from a healthy encoder: a corrupt-data warning means a
// damaged file, and stopping there keeps a forged header from costing a
// full decode.
void JpegEmitMessage(j_common_ptr c, int level) {
    if (level < 0)
        JpegErrorExit(c);
}

// Strict: warnings are errors too (decoding only).
jpeg_error_mgr *JpegErrors(JpegError &e, bool strict) {
    jpeg_std_error(&e.pub);
    e.pub.error_exit = JpegErrorExit;
    if (strict)
        e.pub.emit_message = JpegEmitMessage;
    e.message[0] = 0;
    return &e.pub;
}

struct JpegDecoder {
    jpeg_decompress_struct cinfo;
    JpegError err;
    bool created = false;
};

bool JpegReadHeader(JpegDecoder *d, const unsigned char *data, unsigned long size) {
    d->cinfo.err = JpegErrors(d->err, true);
    if (setjmp(d->err.jump))
        return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    jpeg_mem_src(&d->cinfo, data, size);
    jpeg_read_header(&d->cinfo, TRUE);
    d->cinfo.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_calc_output_dimensions(&d->cinfo);
    return true;
}

bool JpegReadPixels(JpegDecoder *d, unsigned char *bits, qsizetype stride) {
    if (setjmp(d->err.jump))
        return false;
    jpeg_start_decompress(&d->cinfo);
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        JSAMPROW row = bits + stride * d->cinfo.output_scanline;
        jpeg_read_scanlines(&d->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

QImage DecodeJpegBytes(const QByteArray &data) {
    JpegDecoder d;
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    QImage out;
    bool ok = JpegReadHeader(&d, p, static_cast<unsigned long>(data.size()));
    if (ok) {
        const qint64 w = d.cinfo.output_width;
        const qint64 h = d.cinfo.output_height;
        if (w > kMaxRecordPixels || h > kMaxRecordPixels || w * h > kMaxRecordPixels) {
            std::snprintf(d.err.message, sizeof d.err.message, "JPEG of %lld x %lld", static_cast<long long>(w),
                          static_cast<long long>(h));
            ok = false;
        } else {
            out = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
            ok = !out.isNull() && JpegReadPixels(&d, out.bits(), out.bytesPerLine());
        }
    }
    const QString message = QString::fromLatin1(d.err.message);
    if (d.created)
        jpeg_destroy_decompress(&d.cinfo);
    if (!ok)
        ThrowFormat(message.isEmpty() ? Tr("JPEG") : message);
    return out;
}

struct JpegEncoder {
    jpeg_compress_struct cinfo;
    JpegError err;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    bool created = false;
};

bool JpegWrite(JpegEncoder *e, const unsigned char *bits, qsizetype stride, int width, int height, int quality) {
    e->cinfo.err = JpegErrors(e->err, false);
    if (setjmp(e->err.jump))
        return false;
    jpeg_create_compress(&e->cinfo);
    e->created = true;
    jpeg_mem_dest(&e->cinfo, &e->buffer, &e->size);
    e->cinfo.image_width = static_cast<JDIMENSION>(width);
    e->cinfo.image_height = static_cast<JDIMENSION>(height);
    e->cinfo.input_components = 4;
    e->cinfo.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&e->cinfo);
    jpeg_set_quality(&e->cinfo, quality, TRUE);
    jpeg_start_compress(&e->cinfo, TRUE);
    while (e->cinfo.next_scanline < e->cinfo.image_height) {
        auto row = const_cast<JSAMPROW>(bits + stride * e->cinfo.next_scanline);
        jpeg_write_scanlines(&e->cinfo, &row, 1);
    }
    jpeg_finish_compress(&e->cinfo);
    return true;
}

QByteArray EncodeJpegBytes(const QImage &bitmap, int quality) {
    const QImage pixels = bitmap.convertToFormat(QImage::Format_ARGB32);
    JpegEncoder e;
    const bool ok = JpegWrite(&e, pixels.constBits(), pixels.bytesPerLine(), pixels.width(), pixels.height(),
                              std::clamp(quality, 1, 100));
    QByteArray out;
    if (ok)
        out = QByteArray(reinterpret_cast<const char *>(e.buffer), static_cast<qsizetype>(e.size));
    const QString message = QString::fromLatin1(e.err.message);
    if (e.created)
        jpeg_destroy_compress(&e.cinfo);
    std::free(e.buffer);
    if (!ok)
        throw EWriteError(Tr("JPEG encoder: %1").arg(message));
    return out;
}

// --- BMP ------------------------------------------------------------------

QImage DecodeBmpBytes(const QByteArray &data) {
    QImage image;
    if (!image.loadFromData(data, "BMP"))
        ThrowFormat(Tr("BMP"));
    CheckPixels(image.width(), image.height());
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray EncodeBmpBytes(const QImage &bitmap) {
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly) || !bitmap.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP"))
        throw EWriteError(Tr("BMP encoder"));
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

int TChunkMgr::ReadBitmap32(QImage &bitmap) {
    const int masterAlpha = std::min<int>(ReadWord(), 255);
    uchar magic[2];
    if (stream_->peek(reinterpret_cast<char *>(magic), 2) != 2)
        throw EReadError(Tr("Stream read error"));

    if (magic[0] == 0x00 && magic[1] == 0x00) {
        ReadWord();
        bitmap = QImage();
    } else if (magic[0] == 0xFF && magic[1] == 0xD8) {
        bitmap = DecodeJpegBytes(ReadEmbeddedJpeg());
    } else if (magic[0] == 0x89 && magic[1] == 0x50) {
        bitmap = DecodePngBytes(ReadEmbeddedPng());
    } else if (magic[0] == 0x42 && magic[1] == 0x4D) {
        bitmap = DecodeBmpBytes(ReadEmbeddedBmp());
    } else {
        const qint32 w = ReadInteger();
        const qint32 h = ReadInteger();
        CheckPixels(w, h);
        const qint64 bytes = qint64(w) * h * 4;
        const qint64 left = Remaining();
        if (left >= 0 && bytes > left)
            throw EReadError(Tr("Stream read error"));
        QImage image;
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
        bitmap = image;
    }
    return masterAlpha;
}

void TChunkMgr::WriteBitmap32(const QImage *bitmap, bool withAlpha, int format, int quality, int masterAlpha) {
    if (!bitmap || bitmap->isNull() || bitmap->width() == 0 || bitmap->height() == 0) {
        WriteWord(0);
        WriteWord(0);
        return;
    }
    WriteWord(static_cast<quint16>(std::clamp(masterAlpha, 0, 255)));
    if (format == cifRaw && ClashesWithMagic(bitmap->width())) {
        format = cifPng;
        withAlpha = true;
    }
    switch (format) {
    case cifBmp: {
        const QByteArray bmp = EncodeBmpBytes(*bitmap);
        WriteBuffer(bmp.constData(), bmp.size());
        return;
    }
    case cifPng: {
        const QByteArray png = EncodePngBytes(*bitmap, withAlpha);
        WriteBuffer(png.constData(), png.size());
        return;
    }
    case cifJpeg: {
        const QByteArray jpg = EncodeJpegBytes(*bitmap, quality);
        WriteBuffer(jpg.constData(), jpg.size());
        return;
    }
    default: {
        const QImage pixels = bitmap->convertToFormat(QImage::Format_ARGB32);
        WriteInteger(pixels.width());
        WriteInteger(pixels.height());
        QByteArray line(qsizetype(pixels.width()) * 4, Qt::Uninitialized);
        for (int y = 0; y < pixels.height(); ++y) {
            const auto *src = reinterpret_cast<const quint32 *>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                qToLittleEndian(src[x], line.data() + 4 * x);
            WriteBuffer(line.constData(), line.size());
        }
        return;
    }
    }
}
