/*
 * Tests MASK records written and read back, damaged records being rejected, and byte maps moving
 * channels in and out of bitmaps. LE32, Header and Bz2 build records byte by byte so the tests can
 * forge broken ones. Saved and Load pass maps through in-memory QBuffers. The record tests use a
 * temporary-folder fixture for file round trips, and the bzcat cross-check runs only when that
 * tool is installed.
 */
#include "core/formats/byte_map.h"

#include "core/util/errors.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QtEndian>

#include <bzlib.h>

namespace {

TByteMap *Filled(TByteMap &map, int w, int h, int seed = 1) {
    map.ChangeSize(w, h);
    for (int i = 0; i < w * h; ++i)
        map.Bits()[i] = static_cast<uint8_t>(seed + i * 7 % 251);
    return &map;
}

QByteArray Saved(const TByteMap &map) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    map.SaveToStream(&b);
    return bytes;
}

void Load(TByteMap &map, QByteArray bytes) {
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    map.LoadFromStream(&b);
}

QByteArray MapBytes(const TByteMap &m) {
    return QByteArray(reinterpret_cast<const char *>(m.Bits()), qsizetype(m.Width()) * m.Height());
}

QByteArray LE32(qint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray Header(qint32 w, qint32 h) {
    // The length field 0 and the word 256 (bytes 00 01) match what SaveToStream writes for an
    // empty map, so Header(0, 0) is a whole empty record.
    return QByteArray("MASK") + LE32(0) + QByteArray("\x00\x01", 2) + LE32(w) + LE32(h) + QByteArray(1, '\x01');
}

QByteArray Bz2(const QByteArray &data) {
    // Twice the input plus 600 bytes leaves more room than bzip2 ever needs.
    unsigned int size = static_cast<unsigned int>(data.size() * 2 + 600);
    QByteArray out(size, '\0');
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char *>(data.constData()),
                                       static_cast<unsigned int>(data.size()), 9, 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

class MaskRecord : public vtest::TempDirTest {};

TEST_F(MaskRecord, EmptyMapIsJustTheHeader) {
    TByteMap map;
    const QByteArray rec = Saved(map);
    EXPECT_EQ(rec, Header(0, 0));
    TByteMap loaded;
    Filled(loaded, 2, 2);
    Load(loaded, rec);
    EXPECT_TRUE(loaded.Empty());
    EXPECT_EQ(loaded.Width(), 0);
}

TEST_F(MaskRecord, RoundTripsAndBzcatReadsThePayload) {
    TByteMap small;
    small.ChangeSize(3, 2);
    for (int i = 0; i < 6; ++i)
        small.Bits()[i] = static_cast<uint8_t>(i + 1);
    TByteMap big;
    Filled(big, 300, 201, 5);

    for (const TByteMap *map : {&small, &big}) {
        const QByteArray rec = Saved(*map);
        const qint32 n = qFromLittleEndian<qint32>(rec.constData() + 19);
        // The length field counts the bytes after the 19-byte header: 4 for n plus the n bytes of
        // data.
        EXPECT_EQ(qFromLittleEndian<qint32>(rec.constData() + 4), 4 + n);
        EXPECT_EQ(rec.size(), 23 + n);
        TByteMap loaded;
        // Trailing bytes check that reading stops at the record's end.
        Load(loaded, rec + "after");
        EXPECT_EQ(loaded.Width(), map->Width());
        EXPECT_EQ(loaded.Height(), map->Height());
        EXPECT_EQ(MapBytes(loaded), MapBytes(*map));

        if (vtest::HaveTool("bzcat")) {
            // Everything after byte 23 must be a plain bzip2 stream that an outside tool can read.
            const auto r = vtest::RunTool("bzcat", {}, rec.mid(23));
            EXPECT_EQ(r.exitCode, 0) << r.err.constData();
            EXPECT_EQ(r.out, MapBytes(*map));
        }
    }
    const QString file = Path("m.mask");
    big.SaveToFile(file);
    TByteMap fromFile;
    fromFile.LoadFromFile(file);
    EXPECT_EQ(MapBytes(fromFile), MapBytes(big));
    EXPECT_THROW(fromFile.LoadFromFile(Path("none.mask")), EFOpenError);
}

// A bad record raises and leaves the map as it was.
TEST_F(MaskRecord, BadRecordsRaiseAndKeepTheMap) {
    const QByteArray six("\x01\x02\x03\x04\x05\x06", 6);
    const QByteArray packed = Bz2(six);
    QByteArray flipped = packed;
    // Flipping bits in the middle of the compressed data damages it while keeping its length.
    flipped[packed.size() / 2] = static_cast<char>(flipped[packed.size() / 2] ^ 0x55);
    struct Case {
        QByteArray bytes;
        bool readError;
    } cases[] = {
        {QByteArray("MASX") + Header(3, 2).mid(4) + LE32(packed.size()) + packed, false},
        {Header(3, 2).left(10), true},
        {Header(3, 2) + LE32(packed.size()) + packed.left(packed.size() - 1), true},
        {Header(3, 2) + LE32(0x7FFFFFFF) + packed, true},
        {Header(3, 2) + LE32(-4) + packed, false},
        {Header(-3, 2) + LE32(packed.size()) + packed, false},
        {Header(1 << 20, 1 << 20) + LE32(packed.size()) + packed, false},
        {Header(3, 2) + LE32(packed.size()) + flipped, false},
        {Header(3, 2) + LE32(20) + QByteArray(20, 'x'), false},
        {Header(2, 2) + LE32(packed.size()) + packed, false}, // 6 bytes for 4
        {Header(4, 2) + LE32(packed.size()) + packed, false}, // 6 bytes for 8
    };
    for (const Case &c : cases) {
        TByteMap map;
        Filled(map, 2, 3, 9);
        const QByteArray before = MapBytes(map);
        int changes = 0;
        // The count must stay 0, because every error is raised before SetContents.
        map.OnChange = [&] { ++changes; };
        if (c.readError)
            EXPECT_THROW(Load(map, c.bytes), EReadError) << c.bytes.toHex().constData();
        else
            EXPECT_THROW(Load(map, c.bytes), EFormatError) << c.bytes.toHex().constData();
        EXPECT_EQ(map.Width(), 2);
        EXPECT_EQ(MapBytes(map), before);
        EXPECT_EQ(changes, 0);
    }
    TByteMap map;
    try {
        Load(map, QByteArray("MASX") + Header(0, 0).mid(4));
        ADD_FAILURE();
    } catch (const EFormatError &e) {
        // The wrong-tag message is a fixed literal, not translated.
        EXPECT_EQ(e.Message(), "Invalid MASK detected");
    }
}

TEST(ByteMap, ChannelsInAndOut) {
    Bitmap32 img(2, 1);
    img.SetPixel(0, 0, Color32(255, 255, 255, 0x80));
    img.SetPixel(1, 0, Color32(255, 0, 0, 0x80));
    struct Case {
        int conversion;
        uint8_t white, red;
    } cases[] = {{ccRed, 255, 255}, {ccGreen, 255, 0}, {ccBlue, 255, 0},
                 {ccAlpha, 0x80, 0x80}, {ccUniformGrey, 255, 85}, {ccWeightedGrey, 255, 60}};
    for (const Case &c : cases) {
        TByteMap map;
        map.LoadFromBitmapChannel(img, c.conversion);
        ASSERT_EQ(map.Width(), 2);
        EXPECT_EQ(map.Bits()[0], c.white) << c.conversion;
        EXPECT_EQ(map.Bits()[1], c.red) << c.conversion;
    }

    TByteMap map;
    map.ChangeSize(2, 1);
    map.Bits()[0] = 0x11;
    map.Bits()[1] = 0x22;
    Bitmap32 out;
    // The output bitmap already has the map's size, so its other channels are kept.
    out.Assign(img);
    map.SaveToBitmapChannel(out, ccAlpha);
    EXPECT_EQ(out.Pixel(0, 0), Color32(255, 255, 255, 0x11)) << "only the alpha byte changes";
    EXPECT_EQ(out.Pixel(1, 0), Color32(255, 0, 0, 0x22));
    map.SaveToBitmapChannel(out, ccGreen);
    EXPECT_EQ(out.Pixel(1, 0), Color32(255, 0x22, 0, 0x22));
    map.SaveToBitmapChannel(out, ccWeightedGrey);
    // Grey conversion replaces all four bytes: map byte 0x11 becomes opaque grey 0x11.
    EXPECT_EQ(out.Pixel(0, 0), Color32(0x11, 0x11, 0x11, 255));
    const QImage before = out.Image().copy();
    map.SaveToBitmapChannel(out, 6);
    EXPECT_EQ(out.Image(), before) << "an unknown conversion writes nothing";

    Bitmap32 resized(5, 5);
    map.SaveToBitmapChannel(resized, ccRed);
    EXPECT_EQ(resized.Width(), 2);
    EXPECT_EQ(resized.Height(), 1);
}

TEST(ByteMap, AssignAndResize) {
    Bitmap32 img(1, 1);
    img.SetPixel(0, 0, Color32(255, 0, 0, 255));
    TByteMap map;
    map.Assign(img);
    EXPECT_EQ(map.Bits()[0], 60) << "weighted grey";
    Bitmap32 grey;
    map.AssignTo(grey);
    EXPECT_EQ(grey.Pixel(0, 0), Color32(60, 60, 60, 255));

    TByteMap copy;
    int changes = 0;
    copy.OnChange = [&] { ++changes; };
    copy.Assign(map);
    EXPECT_EQ(MapBytes(copy), MapBytes(map));
    copy.ChangeSize(2, 2);
    // 0x3C is 60. Resizing from 1 × 1 to 2 × 2 keeps the first byte and zeros the three new ones.
    EXPECT_EQ(MapBytes(copy), QByteArray("\x3C\0\0\0", 4));
    EXPECT_EQ(*copy.PointerAt(0, 0), 60);
    // One change from Assign and one from ChangeSize.
    EXPECT_EQ(changes, 2);
}

} // namespace
