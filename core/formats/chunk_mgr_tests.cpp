/*
 * Tests TChunkMgr on in-memory QBuffer streams. It covers the tag helpers, the exact little-endian
 * byte layout of typed values, the rejection of short or forged counts, nested chunks closed with
 * EndChunk, the end-of-stream rules of ReadChunkHeader and SkipChunk, and FindChunk over intact
 * and damaged files. The image tests build records with Record and read them back with ReadRecord,
 * which appends a sentinel integer to show that each read stops exactly at the record's end. The
 * last two tests write encoded records without their two leading bytes to files and check them
 * with external tools.
 */
#include "core/formats/chunk_mgr.h"

#include "core/util/errors.h"
#include "platform/graphics32/bitmap32.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace {

// A TChunkMgr on an in-memory stream.
struct MemStream {
    QByteArray bytes;
    // Members are built in declaration order, so bytes exists before the buffer points at it and
    // the buffer exists before mgr points at it.
    QBuffer buffer{&bytes};
    TChunkMgr mgr{&buffer};
    explicit MemStream(const QByteArray &initial = {}) : bytes(initial) {
        // ReadWrite lets a test write values and then rewind to read them back.
        buffer.open(QIODevice::ReadWrite);
    }
    void Rewind() { buffer.seek(0); }
};

QByteArray LE32(qint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// The tag is zero-padded to four bytes; e.g. Chunk("LIB", "x") gives "LIB\0", 01 00 00 00, "x".
QByteArray Chunk(const char *tag, const QByteArray &data) {
    QByteArray t(4, '\0');
    std::memcpy(t.data(), tag, std::min<size_t>(4, std::strlen(tag)));
    return t + LE32(static_cast<qint32>(data.size())) + data;
}

TEST(ChunkMgr, TagHelpers) {
    char field[4] = {};
    TChunkMgr::StrToTag(field, "CNT", 4);
    EXPECT_EQ(QByteArray(field, 4), QByteArray("CNT\0", 4));
    EXPECT_EQ(TChunkMgr::TagToStr(field, 4), "CNT");
    // A longer string overwrites all four bytes and is cut to "FILE".
    TChunkMgr::StrToTag(field, "FILEXYZ", 4);
    EXPECT_EQ(TChunkMgr::TagToStr(field, 4), "FILE");

    struct Case {
        const char *s;
        bool same;
    } cases[] = {{"", true}, {"F", true}, {"FIL", true}, {"FILE", true}, {"FILX", false}, {"file", false}};
    for (const Case &c : cases)
        EXPECT_EQ(TChunkMgr::SameTag(field, c.s), c.same) << c.s;
}

TEST(ChunkMgr, TypedValuesRoundTripWithTheirByteLayout) {
    MemStream m;
    QByteArray high;
    for (int i = 128; i < 256; ++i)
        high.append(static_cast<char>(i));
    // The final character takes two UTF-16 units, so it tests that the wide-string count is in
    // code units.
    const QString wide = QString::fromUtf8("Grüße 日本 \xF0\x9F\x93\xB7"); // with a surrogate pair

    m.mgr.WriteBoolean(true);
    m.mgr.WriteWord(0xBEEF);
    m.mgr.WriteInteger(-2);
    m.mgr.WriteSingle(1.5f);
    m.mgr.WriteDouble(-0.1);
    m.mgr.WriteString("", false);
    m.mgr.WriteString("abc", false);
    m.mgr.WriteString(high, true);
    m.mgr.WriteWideString(QString());
    m.mgr.WriteWideString(wide);
    m.mgr.WriteDouble(std::numeric_limits<double>::infinity());
    m.mgr.WriteInteger(std::numeric_limits<qint32>::min());

    const QByteArray &b = m.bytes;
    // Bytes 0 to 10: the Boolean 01, the Word EF BE, the Integer -2 as FE FF FF FF, and 1.5f as 00
    // 00 C0 3F.
    EXPECT_EQ(b.left(11), QByteArray("\x01\xEF\xBE\xFE\xFF\xFF\xFF\x00\x00\xC0\x3F", 11));
    // Offset 19 follows the 8-byte double; the empty string is a zero count, and "abc" is a count
    // of 3 plus its bytes.
    EXPECT_EQ(b.mid(19, 11), QByteArray("\0\0\0\0\x03\0\0\0abc", 11));
    EXPECT_EQ(b.mid(30, 4), LE32(128)) << "the count of a masked string is not masked";
    // The masked bytes differ from the plain ones.
    EXPECT_NE(b.mid(34, 128), high);

    m.Rewind();
    EXPECT_TRUE(m.mgr.ReadBoolean());
    uchar word[2];
    // ReadWord is private, so the word is read through ReadBuffer.
    m.mgr.ReadBuffer(word, 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(word), 0xBEEF);
    EXPECT_EQ(m.mgr.ReadInteger(), -2);
    EXPECT_EQ(m.mgr.ReadSingle(), 1.5f);
    EXPECT_EQ(m.mgr.ReadDouble(), -0.1);
    EXPECT_EQ(m.mgr.ReadString(false), "");
    EXPECT_EQ(m.mgr.ReadString(false), "abc");
    EXPECT_EQ(m.mgr.ReadString(true), high);
    EXPECT_EQ(m.mgr.ReadWideString(), QString());
    EXPECT_EQ(m.mgr.ReadWideString(), wide);
    EXPECT_TRUE(std::isinf(m.mgr.ReadDouble()));
    EXPECT_EQ(m.mgr.ReadInteger(), std::numeric_limits<qint32>::min());
    EXPECT_TRUE(m.buffer.atEnd());

    MemStream nonZero(QByteArray("\x07", 1));
    EXPECT_TRUE(nonZero.mgr.ReadBoolean()) << "any non-zero byte reads true";
}

TEST(ChunkMgr, ShortOrForgedValuesRaiseBeforeAllocating) {
    struct Case {
        QByteArray bytes;
        bool format; // EFormatError rather than EReadError
        int value;   // 0 integer, 1 string, 2 wide string, 3 double, 4 signature
    } cases[] = {
        {"\x01\x02\x03", false, 0},
        {LE32(5) + "abc", false, 1},
        {LE32(0x7FFFFFFF) + "abc", false, 1},
        {LE32(-1), true, 1},
        {LE32(0x40000000) + "ab", false, 2},
        {LE32(-5), true, 2},
        {"1234567", false, 3},
        {"SI", false, 4},
    };
    // Each case is one byte short or forges a count: 3 bytes for an int32, 5 claimed with 3
    // present, a 2^31-byte wide string with 2 present, 7 bytes for a double, and 2 for "SIG".
    // Negative counts are EFormatError.
    for (const Case &c : cases) {
        MemStream m(c.bytes);
        const auto read = [&] {
            switch (c.value) {
            case 0: m.mgr.ReadInteger(); break;
            case 1: m.mgr.ReadString(false); break;
            case 2: m.mgr.ReadWideString(); break;
            case 3: m.mgr.ReadDouble(); break;
            default: m.mgr.ReadSignature("SIG"); break;
            }
        };
        if (c.format)
            EXPECT_THROW(read(), EFormatError) << c.bytes.toHex().constData();
        else
            EXPECT_THROW(read(), EReadError) << c.bytes.toHex().constData();
    }
    MemStream sig("SIGX");
    EXPECT_TRUE(sig.mgr.ReadSignature("SIG"));
    // "X" is read against "Y" and fails, yet the byte is still consumed.
    EXPECT_FALSE(sig.mgr.ReadSignature("Y"));
    EXPECT_TRUE(sig.buffer.atEnd()) << "signature bytes are consumed either way";
}

TEST(ChunkMgr, NestedChunksCloseWithTheirSizes) {
    MemStream m;
    TChunkHeader outer, inner;
    m.mgr.PushPosition();
    TChunkMgr::StrToTag(outer.Tag, "LIB", 4);
    // The placeholder header has Size 0 until EndChunk patches it.
    m.mgr.WriteBuffer(&outer, 8);
    m.mgr.WriteInteger(42);
    m.mgr.PushPosition();
    TChunkMgr::StrToTag(inner.Tag, "FILE", 4);
    m.mgr.WriteBuffer(&inner, 8);
    m.mgr.WriteString("data", false);
    // The inner chunk closes first, with Size 8: a count of 4 plus "data".
    m.mgr.EndChunk(m.mgr.PopPosition(), inner);
    m.mgr.WriteBoolean(false);
    m.mgr.EndChunk(m.mgr.PopPosition(), outer);
    EXPECT_EQ(m.buffer.pos(), m.bytes.size());
    EXPECT_THROW(m.mgr.PopPosition(), EZuError);

    EXPECT_EQ(m.bytes, Chunk("LIB", LE32(42) + Chunk("FILE", LE32(4) + "data") + QByteArray(1, '\0')));
    m.Rewind();
    ASSERT_TRUE(m.mgr.ReadChunkHeader());
    EXPECT_TRUE(TChunkMgr::SameTag(m.mgr.Header.Tag, QByteArray("LIB\0", 4)));
    // Outer Size: the integer 4, the inner header 8, the inner data 8 and the Boolean 1, for a
    // total of 21.
    EXPECT_EQ(m.mgr.Header.Size, 4 + 8 + 8 + 1);
}

TEST(ChunkMgr, HeaderAndSkipStopAtTheEnd) {
    // A zero-length chunk that ends exactly at the end is not returned.
    MemStream m(Chunk("AAAA", "xyz") + Chunk("LAST", {}));
    ASSERT_TRUE(m.mgr.ReadChunkHeader());
    EXPECT_TRUE(m.mgr.SkipChunk());
    // AAAA takes 8 + 3 = 11 bytes, and LAST starts at 11.
    EXPECT_EQ(m.buffer.pos(), 11);
    // 11 + 8 >= 19, so the zero-length LAST is refused and the position stays put.
    EXPECT_FALSE(m.mgr.ReadChunkHeader());
    EXPECT_EQ(m.buffer.pos(), 11);

    // SkipChunk on the last chunk does not move.
    MemStream last(Chunk("ONLY", "12345"));
    ASSERT_TRUE(last.mgr.ReadChunkHeader());
    // 8 + 5 = 13 equals the stream size, so the skip is refused.
    EXPECT_FALSE(last.mgr.SkipChunk());
    EXPECT_EQ(last.buffer.pos(), 8);

    MemStream negative(Chunk("NEG", "1234567890"));
    ASSERT_TRUE(negative.mgr.ReadChunkHeader());
    negative.mgr.Header.Size = -8;
    EXPECT_FALSE(negative.mgr.SkipChunk());
    EXPECT_EQ(negative.buffer.pos(), 8);
}

TEST(ChunkMgr, FindChunkWalksTopLevelChunks) {
    const QByteArray header = QByteArray("FLTR") + LE32(1) + QByteArray("\x02\x00", 2);
    // The FILT nested inside INFO is never seen, because FindChunk seeks over each top-level
    // chunk's data.
    const QByteArray file = header + Chunk("INFO", Chunk("FILT", "nested")) + Chunk("FULL", "ab") + Chunk("FILT", "hit");
    MemStream m(file);
    ASSERT_TRUE(m.mgr.FindChunk("FILT"));
    EXPECT_EQ(m.mgr.Header.Size, 3);
    // Success leaves the position at the first byte of "hit".
    EXPECT_EQ(m.buffer.pos(), file.size() - 3) << "the nested FILT is passed over";
    EXPECT_FALSE(m.mgr.FindChunk("NONE"));

    // Damaged chunk sizes end the search cleanly.
    const QByteArray hostile[] = {header + QByteArray("INFO") + LE32(-8) + "rest of it",
                                  header + QByteArray("INFO") + LE32(1000) + "short",
                                  header + QByteArray("INF"), QByteArray("tiny")};
    // The cases cover a negative size, a size past the end, fewer than 8 bytes after the file
    // header, and a stream shorter than the file header; each returns false without raising.
    for (const QByteArray &bytes : hostile) {
        MemStream h(bytes);
        EXPECT_FALSE(h.mgr.FindChunk("FILT")) << bytes.toHex().constData();
    }
}

// --- Image records ---------------------------------------------------------

QImage Pixels3x2() {
    QImage img(3, 2, QImage::Format_ARGB32);
    const QRgb px[6] = {qRgba(255, 0, 0, 255),   qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0),
                        qRgba(10, 20, 30, 40),   qRgba(200, 100, 50, 255), qRgba(1, 2, 3, 4)};
    for (int i = 0; i < 6; ++i)
        img.setPixel(i % 3, i / 3, px[i]);
    return img;
}

QImage Gradient(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, 128, (x + y) % 256));
    return img;
}

QByteArray Record(const QImage *img, bool withAlpha, int format, int quality = 90, int masterAlpha = 255) {
    MemStream m;
    if (!img) {
        m.mgr.WriteBitmap32(nullptr, withAlpha, format, quality);
        return m.bytes;
    }
    Bitmap32 bitmap(*img);
    bitmap.MasterAlpha = masterAlpha;
    m.mgr.WriteBitmap32(&bitmap, withAlpha, format, quality);
    return m.bytes;
}

struct ReadBack {
    // It starts as a non-null 1x1 image, so an emptied target is visible.
    QImage image = QImage(1, 1, QImage::Format_ARGB32); // never null before the read
    int masterAlpha = -1;
    qint32 after = 0;
};

// Reads the record and an integer behind it: records end exactly. The
// bitmap read into always ends up blending with the stored master alpha.
ReadBack ReadRecord(const QByteArray &record) {
    // The sentinel after the record proves the reader consumed exactly the record.
    MemStream m(record + LE32(0x12345678));
    Bitmap32 bitmap(1, 1);
    int changes = 0;
    // Exactly one change notification is expected per read.
    bitmap.OnChange = [&] { ++changes; };
    m.mgr.ReadBitmap32(bitmap);
    EXPECT_EQ(bitmap.DrawMode, TDrawMode::dmBlend);
    EXPECT_EQ(changes, 1);
    ReadBack r;
    r.image = bitmap.Image();
    r.masterAlpha = bitmap.MasterAlpha;
    r.after = m.mgr.ReadInteger();
    return r;
}

TEST(ChunkImage, NoBitmapIsFourZeroBytesAndEmptiesTheTarget) {
    const QImage empty;
    const QImage zeroWide(0, 5, QImage::Format_ARGB32);
    // A null pointer, a null image and a zero-width image all write the no-bitmap record.
    for (const QImage *img : {static_cast<const QImage *>(nullptr), &empty, &zeroWide}) {
        const QByteArray rec = Record(img, false, cifRaw, 90, 200);
        EXPECT_EQ(rec, QByteArray(4, '\0'));
        const ReadBack r = ReadRecord(rec);
        EXPECT_TRUE(r.image.isNull());
        EXPECT_EQ(r.after, 0x12345678);
    }
}

TEST(ChunkImage, RawKeepsPixelsAndMasterAlpha) {
    const QImage img = Pixels3x2();
    const QByteArray rec = Record(&img, false, cifRaw, 90, 77);
    // Two leading bytes, the int32 width and height, and 3 x 2 pixels at 4 bytes each.
    ASSERT_EQ(rec.size(), 2 + 8 + 24);
    // With master alpha 77 (0x4D), the record starts 4D 00, then width 3 and height 2 as
    // little-endian int32.
    EXPECT_EQ(rec.left(10), QByteArray("\x4D\x00\x03\x00\x00\x00\x02\x00\x00\x00", 10));
    EXPECT_EQ(rec.mid(10, 4), QByteArray("\x00\x00\xFF\xFF", 4)) << "B, G, R, A";
    const ReadBack r = ReadRecord(rec);
    EXPECT_EQ(r.masterAlpha, 77);
    EXPECT_EQ(r.image, img);
    EXPECT_EQ(r.after, 0x12345678);
}

TEST(ChunkImage, EncodedFormsKeepWhatTheyCan) {
    const QImage img = Gradient(40, 24);
    struct Case {
        int format;
        bool withAlpha;
        bool keepsAlpha;
        int tolerance; // per channel
        const char *magic;
    } cases[] = {
        {cifPng, true, true, 0, "\x89P"},
        {cifPng, false, false, 0, "\x89P"},
        {cifBmp, true, false, 0, "BM"},
        {cifJpeg, true, false, 12, "\xFF\xD8"},
    };
    // PNG with alpha is lossless; PNG without alpha and BMP keep the colour but come back opaque;
    // JPEG is lossy within 12 per channel and opaque.
    for (const Case &c : cases) {
        const QByteArray rec = Record(&img, c.withAlpha, c.format, 95, 255);
        // The encoded file starts right after the two leading bytes.
        EXPECT_EQ(rec.mid(2, 2), QByteArray(c.magic, 2));
        const ReadBack r = ReadRecord(rec);
        EXPECT_EQ(r.after, 0x12345678) << c.format;
        EXPECT_EQ(r.masterAlpha, 255);
        ASSERT_EQ(r.image.size(), img.size()) << c.format;
        EXPECT_EQ(r.image.format(), QImage::Format_ARGB32);
        int worst = 0;
        bool alphaKept = true, opaque = true;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb a = img.pixel(x, y), b = r.image.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
                alphaKept &= qAlpha(a) == qAlpha(b);
                opaque &= qAlpha(b) == 255;
            }
        EXPECT_LE(worst, c.tolerance) << c.format;
        EXPECT_EQ(alphaKept, c.keepsAlpha) << c.format;
        EXPECT_EQ(opaque, !c.keepsAlpha) << c.format;
    }
}

// A raw width whose low word spells a magic would be read as another form.
TEST(ChunkImage, RawWidthsThatLookLikeAMagicAreStoredLosslessly) {
    // As little-endian words these widths read "BM", 89 50 and FF D8, the magics checked in the
    // encoded-forms test.
    for (int width : {0x4D42, 0x5089, 0xD8FF}) {
        QImage img(width, 1, QImage::Format_ARGB32);
        // Pixels vary with x, so any misread row is visible.
        for (int x = 0; x < width; ++x)
            img.setPixel(x, 0, qRgba(x & 255, (x >> 8) & 255, 7, (x * 7) & 255));
        const ReadBack r = ReadRecord(Record(&img, false, cifRaw, 90, 9));
        EXPECT_EQ(r.image, img) << width;
        EXPECT_EQ(r.masterAlpha, 9);
        EXPECT_EQ(r.after, 0x12345678);
    }
}

TEST(ChunkImage, DamagedRecordsFailCleanly) {
    const QImage img = Gradient(16, 16);
    const QByteArray png = Record(&img, true, cifPng);
    const QByteArray jpg = Record(&img, false, cifJpeg);
    const QByteArray bmp = Record(&img, false, cifBmp);
    QByteArray hugePng = png; // IHDR claims 60000 x 60000
    // The IHDR width sits at offset 16 of a PNG (8-byte signature, 4-byte length, 4-byte type),
    // and the height follows it; + 2 skips the record's leading bytes.
    qToBigEndian<quint32>(60000, hugePng.data() + 2 + 16);
    qToBigEndian<quint32>(60000, hugePng.data() + 2 + 20);
    QByteArray hugeJpg = jpg; // SOF0 claims 60000 x 60000
    const qsizetype sof = hugeJpg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // After the FF C0 marker come a 2-byte length and a 1-byte precision, so the height is at + 5
    // and the width at + 7.
    qToBigEndian<quint16>(60000, hugeJpg.data() + sof + 5);
    qToBigEndian<quint16>(60000, hugeJpg.data() + sof + 7);
    QByteArray badBmp = bmp;
    // The BMP file-size field at file offset 2 is set far beyond the data.
    qToLittleEndian<quint32>(0x7FFFFFF0, badBmp.data() + 2 + 2);

    const QByteArray damaged[] = {
        png.left(png.size() - 5),
        png.left(40),
        hugePng,
        jpg.left(jpg.size() / 2),
        hugeJpg,
        bmp.left(bmp.size() - 10),
        badBmp,
        QByteArray("\xFF\x00", 2) + LE32(100000) + LE32(100000) + "pixels",
        QByteArray("\xFF\x00", 2) + LE32(-3) + LE32(2),
        QByteArray("\xFF\x00", 2) + LE32(3) + LE32(2) + QByteArray(23, 'p'),
        QByteArray("\xFF\x00\x00", 3),
    };
    // The raw cases are huge dimensions, a negative width, 23 of 24 pixel bytes, and a record too
    // short for its width.
    for (const QByteArray &rec : damaged) {
        MemStream m(rec);
        Bitmap32 out(2, 3);
        EXPECT_THROW(m.mgr.ReadBitmap32(out), EZuError) << rec.left(24).toHex().constData();
        // The 2x3 target must keep its size after any failed read.
        EXPECT_EQ(out.Width(), 2) << "a failed read keeps the bitmap";
    }
}

class ChunkImageTools : public vtest::TempDirTest {};

TEST_F(ChunkImageTools, PngRecordsPassPngcheck) {
    VTEST_REQUIRE_TOOL("pngcheck");
    const QImage img = Gradient(33, 17);
    for (bool withAlpha : {true, false}) {
        const QString file = Path(withAlpha ? "rgba.png" : "rgb.png");
        // Dropping the two leading bytes leaves a plain PNG file.
        vtest::WriteFileBytes(file, Record(&img, withAlpha, cifPng).mid(2));
        const auto r = vtest::RunTool("pngcheck", {"-v", file});
        EXPECT_EQ(r.exitCode, 0) << r.out.constData();
        EXPECT_TRUE(r.out.contains(withAlpha ? "32-bit RGB+alpha" : "24-bit RGB,")) << r.out.constData();
    }
}

TEST_F(ChunkImageTools, JpegRecordsDecodeWithDjpeg) {
    VTEST_REQUIRE_TOOL("djpeg");
    const QImage img = Gradient(33, 17);
    const QString file = Path("r.jpg");
    vtest::WriteFileBytes(file, Record(&img, true, cifJpeg, 80).mid(2));
    const auto r = vtest::RunTool("djpeg", {"-pnm", file});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // The P6 header confirms the decoded size is 33 x 17.
    EXPECT_TRUE(r.out.startsWith("P6\n33 17\n255\n")) << r.out.left(20).constData();
    EXPECT_TRUE(r.err.isEmpty()) << "no warnings: " << r.err.constData();
}

} // namespace
