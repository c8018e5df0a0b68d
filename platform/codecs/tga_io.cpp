#include "platform/codecs/tga_io.h"

#include "platform/codecs/byte_reader.h"
#include "platform/codecs/image_limits.h"

#include <algorithm>

// Truevision TGA, little-endian, an 18-byte header.
//
// | offset | size | field                                                  |
// |--------|------|--------------------------------------------------------|
// | 0      | 1    | length of the identification text after the header     |
// | 1      | 1    | colour map present (0/1)                               |
// | 2      | 1    | kind: 1 colour-mapped, 2 true colour, 3 grey;          |
// |        |      | 9, 10, 11 the same run-length coded                    |
// | 3      | 2    | first colour map entry                                 |
// | 5      | 2    | colour map entries                                     |
// | 7      | 1    | bits per colour map entry: 15, 16, 24, 32              |
// | 8      | 4    | x and y origin                                         |
// | 12     | 2    | width                                                  |
// | 14     | 2    | height                                                 |
// | 16     | 1    | bits per pixel: 8, 15, 16, 24, 32                      |
// | 17     | 1    | bits 0-3 alpha bits, bit 4 right to left, bit 5 top    |
// |        |      | to bottom (else bottom to top)                         |
// | 18     |      | identification text, colour map, pixels. A run-length  |
// |        |      | packet: header h; h ≥ 128: one pixel repeated h − 127  |
// |        |      | times, else h + 1 literal pixels. Packets cross rows.  |
// | pixel  |      | B G R (A); 15/16 bits: x RRRRR GGGGG BBBBB, x = alpha  |

namespace {

quint32 Scale5(quint32 v) { return (v * 255 + 15) / 31; }

quint32 ColourOf(const uchar *p, int bits, bool useAlpha, bool grey) {
    switch (bits) {
    case 8:
        return 0xFF000000u | (quint32(p[0]) << 16) | (quint32(p[0]) << 8) | p[0];
    case 15:
    case 16: {
        const quint32 v = quint32(p[0]) | (quint32(p[1]) << 8);
        if (grey) // 16-bit grey: grey byte, then alpha byte
            return ((useAlpha ? quint32(p[1]) : 255u) << 24) | (quint32(p[0]) << 16) | (quint32(p[0]) << 8) | p[0];
        const quint32 a = bits == 16 && useAlpha ? ((v & 0x8000) ? 255u : 0u) : 255u;
        return (a << 24) | (Scale5((v >> 10) & 31) << 16) | (Scale5((v >> 5) & 31) << 8) | Scale5(v & 31);
    }
    case 24:
        return 0xFF000000u | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
    default: // 32
        return ((useAlpha ? quint32(p[3]) : 255u) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
    }
}

} // namespace

bool DecodeTga(const QByteArray &data, QImage &out, QString *error) {
    const QString damaged = QStringLiteral("Damaged TGA picture");
    ByteReader r(data);
    const uchar *h = r.Take(18);
    if (!h)
        return ImageFail(error, QStringLiteral("Not a TGA picture"));
    const auto u16 = [h](int at) { return int(h[at] | (h[at + 1] << 8)); };
    const int kind = h[2];
    const int mapFirst = u16(3), mapLength = u16(5), mapBits = h[7];
    const int width = u16(12), height = u16(14), bits = h[16], descriptor = h[17];
    const bool rle = kind >= 9;
    const int base = rle ? kind - 8 : kind;
    const bool useAlpha = (descriptor & 0x0F) != 0;
    const bool known = (base == 1 && bits == 8 && h[1] == 1) ||
                       (base == 2 && (bits == 15 || bits == 16 || bits == 24 || bits == 32)) ||
                       (base == 3 && (bits == 8 || bits == 16));
    if (!known)
        return ImageFail(error, QStringLiteral("TGA kind %1 with %2 bits is not supported").arg(kind).arg(bits));
    if (!CheckImageSize(width, height, error))
        return false;
    if (!r.Skip(h[0]))
        return ImageFail(error, damaged);

    quint32 map[256] = {};
    if (h[1] == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            return ImageFail(error, damaged);
        const int entryBytes = (mapBits + 7) / 8;
        const uchar *m = r.Take(qint64(mapLength) * entryBytes);
        if (!m)
            return ImageFail(error, damaged);
        for (int i = 0; i < mapLength; ++i) {
            const int index = mapFirst + i;
            if (index >= 0 && index < 256)
                map[index] = ColourOf(m + i * entryBytes, mapBits, useAlpha, false);
        }
    }

    const int pixelBytes = (bits + 7) / 8;
    const qint64 pixels = qint64(width) * height;
    // Before allocating: the file must be able to hold that many pixels
    // (a run-length packet gives at most 128 pixels).
    const qint64 need = rle ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    if (r.Remaining() < need)
        return ImageFail(error, damaged);

    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return ImageFail(error, QStringLiteral("Out of memory for the picture"));
    const bool topDown = descriptor & 0x20;
    const bool rightToLeft = descriptor & 0x10;
    int runLeft = 0;
    bool runRepeats = false;
    quint32 runColour = 0;
    const auto pixelColour = [&](const uchar *p) {
        if (base == 1)
            return map[p[0]];
        return ColourOf(p, bits, useAlpha, base == 3);
    };
    for (qint64 i = 0; i < pixels; ++i) {
        quint32 colour = 0;
        if (rle) {
            if (runLeft == 0) {
                quint32 packet = 0;
                if (!r.U8(packet))
                    return ImageFail(error, damaged);
                runLeft = int(packet & 0x7F) + 1;
                runRepeats = packet & 0x80;
                if (runRepeats) {
                    const uchar *p = r.Take(pixelBytes);
                    if (!p)
                        return ImageFail(error, damaged);
                    runColour = pixelColour(p);
                }
            }
            --runLeft;
            if (runRepeats) {
                colour = runColour;
            } else {
                const uchar *p = r.Take(pixelBytes);
                if (!p)
                    return ImageFail(error, damaged);
                colour = pixelColour(p);
            }
        } else {
            colour = pixelColour(r.Take(pixelBytes)); // length checked above
        }
        const int fx = int(i % width), fy = int(i / width);
        const int x = rightToLeft ? width - 1 - fx : fx;
        const int y = topDown ? fy : height - 1 - fy;
        reinterpret_cast<quint32 *>(image.scanLine(y))[x] = colour;
    }
    out = image;
    return true;
}
