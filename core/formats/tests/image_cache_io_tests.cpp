/*
 * Tests TZuImageCache against the bytes it writes. A cache file opens with the tag CACH and its
 * own total size, and tagged chunks start at offset 10, each with an 8-byte header of tag and
 * little-endian size. The tests save through one cache object and read through another. They check
 * that a bitmap loads only when the stored key matches, that a rewritten file is read again, and
 * that damaged or missing files give false rather than a throw.
 */
#include "core/formats/image_cache_io.h"

#include "core/formats/chunk_mgr.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

class ImageCacheTest : public vtest::TempDirTest {
protected:
    static Bitmap32 Picture(int w, int h) {
        Bitmap32 b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.SetPixel(x, y, Color32(x * 10, y * 10, 100, 128 + x));
        return b;
    }
    // The data of a top-level chunk of a cache file.
    static QByteArray ChunkData(const QByteArray &bytes, const QByteArray &tag) {
        // Offset 10 skips the 4-byte tag, the 4-byte size and two more bytes. Each step skips the
        // 8-byte header plus the body. An absent tag gives an empty array, and so does a header
        // that no longer fits.
        qint64 p = 10;
        while (p + 8 <= bytes.size()) {
            const qint32 size = qFromLittleEndian<qint32>(bytes.constData() + p + 4);
            if (bytes.mid(p, 4) == tag)
                return bytes.mid(p + 8, size);
            p += 8 + size;
        }
        return {};
    }
};

TEST_F(ImageCacheTest, SavesAndLoadsByKeyAndNoticesChanges) {
    const QString file = Path("e1.cac");
    TZuImageCache cache(cifRaw, 90, file);
    cache.Full = Picture(5, 4);
    cache.Full.MasterAlpha = 100;
    cache.Info = "source.jpg|1234";
    ASSERT_TRUE(cache.Save());
    const QByteArray bytes = vtest::ReadFileBytes(file);
    EXPECT_TRUE(bytes.startsWith("CACH"));
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4), bytes.size());
    EXPECT_EQ(cache.FileSize, bytes.size());
    // Filtered was never set, so Save writes no FILT chunk.
    EXPECT_TRUE(ChunkData(bytes, "FILT").isEmpty());

    // This cache has another format and no file name. OpenFile reads Info without loading any
    // bitmap.
    TZuImageCache other(cifBmp, 90, {});
    other.OpenFile(file);
    EXPECT_EQ(other.Info, "source.jpg|1234");
    EXPECT_TRUE(other.Full.Empty());
    // The key must equal the stored Info; a mismatch leaves Full empty.
    EXPECT_FALSE(other.LoadBitmap("FULL", "another key"));
    EXPECT_TRUE(other.Full.Empty());
    EXPECT_FALSE(other.LoadBitmap("FILT", "source.jpg|1234"));
    EXPECT_FALSE(other.LoadBitmap("XXXX", "source.jpg|1234"));
    ASSERT_TRUE(other.LoadBitmap("FULL", "source.jpg|1234"));
    EXPECT_EQ(other.Full.Image(), cache.Full.Image());
    EXPECT_EQ(other.Full.MasterAlpha, 100);
    EXPECT_EQ(other.Full.DrawMode, TDrawMode::dmBlend);

    // Another writer changes the file: the next load reads it again.
    cache.Full = Picture(7, 3);
    ASSERT_TRUE(cache.Save());
    ASSERT_TRUE(other.LoadBitmap("FULL", "source.jpg|1234"));
    EXPECT_EQ(other.Full.Width(), 7);

    // Clear drops the bitmap but keeps the Info read from the file.
    other.Clear();
    EXPECT_TRUE(other.Full.Empty());
    EXPECT_EQ(other.Info, "source.jpg|1234");
}

TEST_F(ImageCacheTest, DamagedOrMissingFilesGiveFalse) {
    TZuImageCache cache(cifRaw, 0, Path("missing.cac"));
    EXPECT_FALSE(cache.LoadBitmap("FULL", ""));
    cache.OpenFile(Path("missing.cac"));
    EXPECT_EQ(cache.FileSize, -1);
    // These 22 bytes are a CACH header with a zero size field, an INFO chunk whose size field
    // reads as -1, and a bare FULL tag with no size after it.
    QByteArray junk("CACH\0\0\0\0\1\0INFO\xff\xff\xff\xff" "FULL", 22);
    vtest::WriteFileBytes(Path("junk.cac"), junk);
    cache.OpenFile(Path("junk.cac"));
    EXPECT_FALSE(cache.LoadBitmap("FULL", ""));
    cache.FileName = Path("no/such/dir/x.cac");
    EXPECT_FALSE(cache.Save());
}

TEST_F(ImageCacheTest, PngAndJpegRecordsPassTheOutsideCheckers) {
    VTEST_REQUIRE_TOOL("pngcheck");
    VTEST_REQUIRE_TOOL("djpeg");
    TZuImageCache png(cifPng, 90, Path("png.cac"));
    png.Full = Picture(6, 5);
    png.Filtered = Picture(3, 3);
    ASSERT_TRUE(png.Save());
    TZuImageCache jpeg(cifJpeg, 70, Path("jpg.cac"));
    jpeg.Full = Picture(6, 5);
    ASSERT_TRUE(jpeg.Save());

    const QByteArray pngBytes = vtest::ReadFileBytes(Path("png.cac"));
    for (const char *tag : {"FULL", "FILT"}) {
        // The first two bytes of the record data are skipped, and the rest must be a standalone
        // PNG file that pngcheck accepts.
        vtest::WriteFileBytes(Path("x.png"), ChunkData(pngBytes, tag).mid(2));
        const vtest::ToolResult r = vtest::RunTool("pngcheck", {Path("x.png")});
        EXPECT_EQ(r.exitCode, 0) << r.out.constData();
        EXPECT_TRUE(r.out.contains("RGB+alpha")) << r.out.constData();
    }
    vtest::WriteFileBytes(Path("x.jpg"), ChunkData(vtest::ReadFileBytes(Path("jpg.cac")), "FULL").mid(2));
    const vtest::ToolResult r = vtest::RunTool("djpeg", {"-outfile", Path("x.ppm"), Path("x.jpg")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // djpeg writes a binary PPM whose header gives the 6 by 5 size of the saved picture.
    EXPECT_TRUE(vtest::ReadFileBytes(Path("x.ppm")).startsWith("P6\n6 5\n"));
}

} // namespace
