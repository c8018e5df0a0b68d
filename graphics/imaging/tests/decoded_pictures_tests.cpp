// Decoded pictures kept between loads: a file is decoded once while it stays
// as it is, anew whenever it is written again (even to the same size and
// modification time), and the kept pixels stay within their budget.

#include "graphics/imaging/decoded_pictures.h"
#include "graphics/imaging/image_tools.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

class DecodedPictures : public vtest::TempDirTest {
protected:
    // A flat picture of one colour, written as BMP (its size depends on nothing else).
    QString Write(const QString &name, QRgb colour, int width = 64, int height = 48) {
        QImage img(width, height, QImage::Format_ARGB32);
        img.fill(colour);
        const QString file = Path(name);
        EXPECT_TRUE(img.save(file, "BMP"));
        return file;
    }
    // Loads through the cache with the program's decoder, counting decodes.
    bool Load(TDecodedPictures &cache, const QString &file, Bitmap32 &out, const QString &variant = QStringLiteral("whole")) {
        return cache.Load(file, variant, out, [&](Bitmap32 &b) {
            ++decoded;
            return LoadImageToBitmap32(file, b);
        });
    }
    int decoded = 0;
};

TEST_F(DecodedPictures, AFileIsDecodedOnceWhileItStaysAsItIs) {
    TDecodedPictures cache(qint64(16) << 20);
    const QString file = Write(QStringLiteral("a.bmp"), qRgb(200, 10, 10));
    Bitmap32 first, second;
    first.MasterAlpha = 77;
    ASSERT_TRUE(Load(cache, file, first));
    ASSERT_TRUE(Load(cache, file, second));
    EXPECT_EQ(decoded, 1);
    EXPECT_EQ(second.Pixel(5, 5) | 0xFF000000u, qRgb(200, 10, 10));
    EXPECT_EQ(first.MasterAlpha, 77) << "the drawing attributes are the caller's";
    // Changing one copy leaves the kept picture and the other copy alone.
    first.SetPixel(5, 5, 0xFF00FF00u);
    Bitmap32 third;
    ASSERT_TRUE(Load(cache, file, third));
    EXPECT_EQ(third.Pixel(5, 5) | 0xFF000000u, qRgb(200, 10, 10));
    EXPECT_EQ(second.Pixel(5, 5) | 0xFF000000u, qRgb(200, 10, 10));
    // Another variant of the same file is its own decode.
    ASSERT_TRUE(Load(cache, file, third, QStringLiteral("half")));
    EXPECT_EQ(decoded, 2);
}

TEST_F(DecodedPictures, AFileWrittenAgainIsNeverServedStale) {
    TDecodedPictures cache(qint64(16) << 20);
    const QString file = Write(QStringLiteral("b.bmp"), qRgb(10, 10, 200));
    Bitmap32 out;
    ASSERT_TRUE(Load(cache, file, out));
    const QDateTime stamp = QFileInfo(file).lastModified();
    const qint64 size = QFileInfo(file).size();

    // Rewritten in place to the same size, its time set back as it was.
    Write(QStringLiteral("b.bmp"), qRgb(10, 200, 10));
    ASSERT_EQ(QFileInfo(file).size(), size);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(Load(cache, file, out));
    EXPECT_EQ(out.Pixel(1, 1) | 0xFF000000u, qRgb(10, 200, 10));

    // Replaced by another file under its name (as an atomic write does).
    const QString other = Write(QStringLiteral("c.bmp"), qRgb(250, 250, 0));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(other, file));
    ASSERT_TRUE(Load(cache, file, out));
    EXPECT_EQ(out.Pixel(1, 1) | 0xFF000000u, qRgb(250, 250, 0));
    EXPECT_EQ(decoded, 3);
    EXPECT_EQ(cache.Count(), 1) << "a stale picture is dropped, not kept beside the new one";

    // Gone: nothing is served from before.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(Load(cache, file, out));
    EXPECT_TRUE(out.Empty());
    EXPECT_EQ(cache.Count(), 0);
}

TEST_F(DecodedPictures, KeptPicturesStayWithinTheBudgetAndFailuresAreNotKept) {
    // Each 64 x 48 picture takes 12 KiB: the budget holds three.
    TDecodedPictures cache(3 * 64 * 48 * 4);
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << Write(QStringLiteral("p%1.bmp").arg(i), qRgb(i * 40, 0, 0));
    Bitmap32 out;
    for (const QString &f : files)
        ASSERT_TRUE(Load(cache, f, out));
    EXPECT_EQ(cache.Count(), 3);
    EXPECT_LE(cache.Bytes(), 3 * 64 * 48 * 4);
    // The most recent are kept; the oldest is decoded again.
    ASSERT_TRUE(Load(cache, files[4], out));
    EXPECT_EQ(decoded, 5);
    ASSERT_TRUE(Load(cache, files[0], out));
    EXPECT_EQ(decoded, 6);
    // A picture larger than half the budget is given but not kept.
    const QString big = Write(QStringLiteral("big.bmp"), qRgb(1, 2, 3), 200, 200);
    ASSERT_TRUE(Load(cache, big, out));
    EXPECT_EQ(out.Width(), 200);
    ASSERT_TRUE(Load(cache, big, out));
    EXPECT_EQ(decoded, 8);
    EXPECT_LE(cache.Bytes(), 3 * 64 * 48 * 4);

    // A file that does not decode: false, empty, and tried again next time.
    const QString broken = Path(QStringLiteral("broken.bmp"));
    vtest::WriteFileBytes(broken, "not a picture");
    EXPECT_FALSE(Load(cache, broken, out));
    EXPECT_TRUE(out.Empty());
    EXPECT_FALSE(Load(cache, broken, out));
    EXPECT_EQ(decoded, 10);
}

} // namespace
