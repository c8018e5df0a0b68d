#include "platform/codecs/psd_io.h"

#include "platform/codecs/byte_reader.h"
#include "platform/codecs/image_limits.h"

#include <algorithm>
#include <vector>

// Photoshop document, big-endian. Only the merged (composite) picture at the
// end is read; layers are skipped.
//
// | offset | size  | field                                                    |
// |--------|-------|----------------------------------------------------------|
// | 0      | 4     | "8BPS"                                                   |
// | 4      | 2     | version, 1 (2 is the large-document form, not read)      |
// | 6      | 6     | reserved                                                 |
// | 12     | 2     | channels, 1..56                                          |
// | 14     | 4     | height                                                   |
// | 18     | 4     | width                                                    |
// | 22     | 2     | bits per channel: 1, 8 or 16                             |
// | 24     | 2     | mode: 0 bitmap, 1 grey, 2 indexed, 3 RGB, 4 CMYK,        |
// |        |       | 7 multichannel, 8 duotone, 9 Lab (not read)              |
// | 26     | 4 + n | mode data; indexed: 768 bytes, 256 reds, greens, blues   |
// |        | 4 + n | image resources                                          |
// |        | 4 + n | layers and masks: u32 layer-info length, i16 layer count |
// |        |       | (negative: the first extra channel is the transparency)  |
// |        | 2     | compression: 0 raw, 1 PackBits                           |
// |        |       | PackBits: u16 byte count per row of every channel, then  |
// |        |       | the rows; channels are stored one plane after the other  |
// |        |       | raw: the planes one after the other                      |

namespace {

// PackBits: a header byte n; 0..127: n + 1 literal bytes; 129..255: the next
// byte 257 − n times; 128: nothing.
bool UnpackBits(const uchar *src, qint64 srcLen, uchar *dst, qint64 dstLen) {
    qint64 i = 0, o = 0;
    while (o < dstLen && i < srcLen) {
        const int n = src[i++];
        if (n < 128) {
            const qint64 count = n + 1;
            if (i + count > srcLen || o + count > dstLen)
                return false;
            std::copy_n(src + i, count, dst + o);
            i += count;
            o += count;
        } else if (n > 128) {
            const qint64 count = 257 - n;
            if (i >= srcLen || o + count > dstLen)
                return false;
            std::fill_n(dst + o, count, src[i++]);
            o += count;
        }
    }
    return o == dstLen;
}

} // namespace

bool ReadPsdSize(const QByteArray &data, int &width, int &height, QString *error) {
    ByteReader r(data);
    quint32 w = 0, h = 0;
    if (!data.startsWith("8BPS") || !r.Seek(14) || !r.U32BE(h) || !r.U32BE(w))
        return ImageFail(error, QStringLiteral("Not a Photoshop document"));
    width = int(std::min<quint32>(w, INT32_MAX));
    height = int(std::min<quint32>(h, INT32_MAX));
    return true;
}

bool DecodePsd(const QByteArray &data, QImage &out, QString *error) {
    const QString damaged = QStringLiteral("Damaged Photoshop document");
    ByteReader r(data);
    quint32 version = 0, channels = 0, h = 0, w = 0, depth = 0, mode = 0;
    if (!data.startsWith("8BPS") || !r.Seek(4) || !r.U16BE(version) || !r.Skip(6) ||
        !r.U16BE(channels) || !r.U32BE(h) || !r.U32BE(w) || !r.U16BE(depth) || !r.U16BE(mode))
        return ImageFail(error, QStringLiteral("Not a Photoshop document"));
    if (version != 1)
        return ImageFail(error, QStringLiteral("Photoshop large documents are not supported"));
    if (channels < 1 || channels > 56 || (depth != 1 && depth != 8 && depth != 16))
        return ImageFail(error, damaged);
    int colours = 0; // colour channels the mode needs
    switch (mode) {
    case 0: colours = 1; if (depth != 1) return ImageFail(error, damaged); break;
    case 1: case 7: case 8: colours = 1; break;
    case 2: colours = 1; if (depth != 8) return ImageFail(error, damaged); break;
    case 3: colours = 3; break;
    case 4: colours = 4; break;
    default:
        return ImageFail(error, QStringLiteral("Photoshop colour mode %1 is not supported").arg(mode));
    }
    if (int(channels) < colours)
        return ImageFail(error, damaged);
    if (!CheckImageSize(w, h, error))
        return false;

    quint32 len = 0;
    if (!r.U32BE(len))
        return ImageFail(error, damaged);
    const uchar *palette = nullptr;
    if (mode == 2) {
        if (len < 768)
            return ImageFail(error, damaged);
        palette = r.Take(768);
        if (!palette)
            return ImageFail(error, damaged);
        len -= 768;
    }
    if (!r.Skip(len) || !r.U32BE(len) || !r.Skip(len) || !r.U32BE(len))
        return ImageFail(error, damaged);
    bool mergedAlpha = false;
    const qint64 layersEnd = r.Pos() + len;
    quint32 infoLen = 0, layerCount = 0;
    if (len >= 6 && r.U32BE(infoLen) && infoLen >= 2 && r.U16BE(layerCount))
        mergedAlpha = (layerCount & 0x8000) != 0;
    if (!r.Seek(layersEnd))
        return ImageFail(error, damaged);
    const bool alpha = mergedAlpha && int(channels) > colours;
    const int used = colours + (alpha ? 1 : 0);

    quint32 compression = 0;
    if (!r.U16BE(compression) || compression > 1)
        return ImageFail(error, damaged);
    const qint64 rowBytes = depth == 1 ? (qint64(w) + 7) / 8 : qint64(w) * (depth / 8);
    const qint64 rows = qint64(h) * channels;
    std::vector<qint64> counts;
    if (compression == 1) {
        // The byte-count table must be there, and the rows it promises must
        // fit the file, before a picture of the header's size is made.
        if (r.Remaining() < rows * 2)
            return ImageFail(error, damaged);
        counts.resize(size_t(rows));
        qint64 total = 0;
        for (auto &c : counts) {
            quint32 v = 0;
            r.U16BE(v);
            c = v;
            total += v;
        }
        if (total > r.Remaining())
            return ImageFail(error, damaged);
        // Each two PackBits bytes give at most 128 bytes.
        const qint64 usedRows = qint64(h) * used;
        qint64 usedBytes = 0;
        for (qint64 i = 0; i < usedRows; ++i)
            usedBytes += counts[size_t(i)];
        if (usedBytes * 64 < usedRows * rowBytes)
            return ImageFail(error, damaged);
    } else if (r.Remaining() < qint64(used) * qint64(h) * rowBytes) {
        return ImageFail(error, damaged);
    }

    QImage image(int(w), int(h), QImage::Format_ARGB32);
    if (image.isNull())
        return ImageFail(error, QStringLiteral("Out of memory for the picture"));
    image.fill(0xFF000000u);
    std::vector<uchar> plane(size_t(w) * size_t(h));
    std::vector<uchar> row(static_cast<size_t>(rowBytes));
    for (int ch = 0; ch < used; ++ch) {
        for (quint32 y = 0; y < h; ++y) {
            if (compression == 1) {
                const qint64 n = counts[size_t(qint64(ch) * h + y)];
                const uchar *src = r.Take(n);
                if (!src || !UnpackBits(src, n, row.data(), rowBytes))
                    return ImageFail(error, damaged);
            } else {
                const uchar *src = r.Take(rowBytes);
                if (!src)
                    return ImageFail(error, damaged);
                std::copy_n(src, rowBytes, row.data());
            }
            uchar *p = plane.data() + size_t(y) * w;
            if (depth == 1) {
                for (quint32 x = 0; x < w; ++x) // bitmap mode: 1 is black
                    p[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
            } else if (depth == 16) {
                for (quint32 x = 0; x < w; ++x)
                    p[x] = row[size_t(x) * 2];
            } else {
                std::copy_n(row.data(), w, p);
            }
        }
        // Place the plane into its byte of every pixel.
        for (quint32 y = 0; y < h; ++y) {
            auto *px = reinterpret_cast<quint32 *>(image.scanLine(int(y)));
            const uchar *p = plane.data() + size_t(y) * w;
            for (quint32 x = 0; x < w; ++x) {
                const quint32 v = p[x];
                quint32 &d = px[x];
                if (ch == colours) {
                    d = (d & 0x00FFFFFFu) | (v << 24);
                } else if (mode == 2) {
                    d = (d & 0xFF000000u) | (quint32(palette[v]) << 16) |
                        (quint32(palette[256 + v]) << 8) | palette[512 + v];
                } else if (colours == 1) {
                    d = (d & 0xFF000000u) | (v << 16) | (v << 8) | v;
                } else if (mode == 3) {
                    const int shift = 16 - 8 * ch;
                    d = (d & ~(0xFFu << shift)) | (v << shift);
                } else {
                    // CMYK planes are stored inverted (255 = no ink); keep
                    // the inks in the colour bytes until K arrives.
                    if (ch < 3) {
                        const int shift = 16 - 8 * ch;
                        d = (d & ~(0xFFu << shift)) | (v << shift);
                    } else {
                        const quint32 r8 = ((d >> 16 & 0xFF) * v + 127) / 255;
                        const quint32 g8 = ((d >> 8 & 0xFF) * v + 127) / 255;
                        const quint32 b8 = ((d & 0xFF) * v + 127) / 255;
                        d = (d & 0xFF000000u) | (r8 << 16) | (g8 << 8) | b8;
                    }
                }
            }
        }
    }
    out = image;
    return true;
}
