#include "platform/codecs/pcx_io.h"

#include "platform/codecs/byte_reader.h"
#include "platform/codecs/image_limits.h"

#include <algorithm>
#include <vector>

// ZSoft PCX, little-endian, a 128-byte header and run-length coded rows.
//
// | offset | size | field                                                  |
// |--------|------|--------------------------------------------------------|
// | 0      | 1    | maker, 10                                              |
// | 1      | 1    | version 0..5                                           |
// | 2      | 1    | encoding: 1 run-length (0: raw bytes)                  |
// | 3      | 1    | bits per pixel in one plane: 1, 2, 4 or 8              |
// | 4      | 8    | xmin, ymin, xmax, ymax (u16): the picture is           |
// |        |      | (xmax − xmin + 1) × (ymax − ymin + 1)                  |
// | 12     | 4    | horizontal and vertical resolution                     |
// | 16     | 48   | 16-colour palette, R G B each                          |
// | 64     | 1    | reserved                                               |
// | 65     | 1    | planes                                                 |
// | 66     | 2    | bytes per row of one plane                             |
// | 68     | 2    | palette kind (1 colour, 2 grey)                        |
// | 128    |      | rows: for each row, each plane's bytes in turn; a byte |
// |        |      | 0xC0 | n is followed by the value repeated n times     |
// | end−769| 769  | 8-bit pictures: 12, then a 256-colour palette          |

namespace {

// Run-length decoder that carries runs across row ends.
class PcxRuns {
public:
    PcxRuns(ByteReader &r, bool rle) : r_(r), rle_(rle) {}
    bool Next(uchar &value) {
        if (count_ == 0) {
            quint32 b = 0;
            if (!r_.U8(b))
                return false;
            if (rle_ && (b & 0xC0) == 0xC0) {
                count_ = int(b & 0x3F);
                quint32 v = 0;
                if (!r_.U8(v))
                    return false;
                value_ = uchar(v);
                if (count_ == 0)
                    return Next(value);
            } else {
                count_ = 1;
                value_ = uchar(b);
            }
        }
        --count_;
        value = value_;
        return true;
    }

private:
    ByteReader &r_;
    bool rle_;
    int count_ = 0;
    uchar value_ = 0;
};

quint32 Rgb(const uchar *p) { return 0xFF000000u | (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | p[2]; }

} // namespace

bool DecodePcx(const QByteArray &data, QImage &out, QString *error) {
    const QString damaged = QStringLiteral("Damaged PCX picture");
    ByteReader r(data);
    const uchar *header = r.Take(128);
    if (!header || header[0] != 0x0A)
        return ImageFail(error, QStringLiteral("Not a PCX picture"));
    const int bpp = header[3];
    const int planes = header[65];
    const auto u16 = [header](int at) { return int(header[at] | (header[at + 1] << 8)); };
    const int xmin = u16(4), ymin = u16(6), xmax = u16(8), ymax = u16(10);
    const int bytesPerLine = u16(66);
    if (xmax < xmin || ymax < ymin)
        return ImageFail(error, damaged);
    const qint64 w = qint64(xmax) - xmin + 1, h = qint64(ymax) - ymin + 1;
    const bool known = (bpp == 1 && planes >= 1 && planes <= 4) || ((bpp == 2 || bpp == 4) && planes == 1) ||
                       (bpp == 8 && (planes == 1 || planes == 3 || planes == 4));
    if (!known)
        return ImageFail(error, QStringLiteral("PCX with %1 bits in %2 planes is not supported").arg(bpp).arg(planes));
    if (qint64(bytesPerLine) * 8 < w * bpp)
        return ImageFail(error, damaged);
    if (!CheckImageSize(w, h, error))
        return false;
    const bool rle = header[2] == 1;
    const qint64 rowBytes = qint64(bytesPerLine) * planes;
    // Two coded bytes give at most 63 bytes: a header size the file cannot
    // hold is refused before anything is allocated.
    const qint64 coded = r.Remaining();
    if ((rle ? coded * 63 / 2 : coded) < rowBytes * h)
        return ImageFail(error, damaged);

    quint32 palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | (quint32(i) << 16) | (quint32(i) << 8) | quint32(i);
    if (bpp == 8 && planes == 1) {
        if (data.size() >= 128 + 769 && uchar(data[data.size() - 769]) == 12) {
            const auto *p = reinterpret_cast<const uchar *>(data.constData()) + data.size() - 768;
            for (int i = 0; i < 256; ++i)
                palette[i] = Rgb(p + i * 3);
        }
    } else if (bpp == 1 && planes == 1 && Rgb(header + 16) == Rgb(header + 19)) {
        palette[0] = 0xFF000000u; // no usable palette: black on white
        palette[1] = 0xFFFFFFFFu;
    } else if (bpp * planes <= 4) {
        for (int i = 0; i < 16; ++i)
            palette[i] = Rgb(header + 16 + i * 3);
    }

    QImage image(int(w), int(h), QImage::Format_ARGB32);
    if (image.isNull())
        return ImageFail(error, QStringLiteral("Out of memory for the picture"));
    std::vector<uchar> row(static_cast<size_t>(rowBytes));
    PcxRuns runs(r, rle);
    for (int y = 0; y < h; ++y) {
        for (auto &b : row)
            if (!runs.Next(b))
                return ImageFail(error, damaged);
        auto *px = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (bpp == 8 && planes >= 3) {
                const uchar *p = row.data();
                quint32 c = 0xFF000000u | (quint32(p[x]) << 16) | (quint32(p[bytesPerLine + x]) << 8) |
                            p[2 * bytesPerLine + x];
                if (planes == 4)
                    c = (c & 0x00FFFFFFu) | (quint32(p[3 * bytesPerLine + x]) << 24);
                px[x] = c;
            } else if (bpp == 8) {
                px[x] = palette[row[size_t(x)]];
            } else if (bpp == 1) {
                int index = 0;
                for (int k = 0; k < planes; ++k)
                    index |= ((row[size_t(k * bytesPerLine + x / 8)] >> (7 - x % 8)) & 1) << k;
                px[x] = palette[index];
            } else {
                const int perByte = 8 / bpp;
                const int shift = 8 - bpp * (x % perByte + 1);
                px[x] = palette[(row[size_t(x / perByte)] >> shift) & ((1 << bpp) - 1)];
            }
        }
    }
    out = image;
    return true;
}
