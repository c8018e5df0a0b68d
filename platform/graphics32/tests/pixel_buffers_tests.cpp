// Buffers of big pictures kept for the next picture: which picture takes
// which buffer, when they go back, and JPEG decodes into a kept buffer that
// give the very pixels of a decode into a fresh one.

#include "platform/graphics32/pixel_buffers.h"

#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/tests/image_fixtures.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// 2048 × 1600 ARGB32: big enough to be kept, and so is two thirds of it.
constexpr int kW = 2048, kH = 1600;
constexpr qint64 kBytes = qint64(kW) * kH * 4;
static_assert(kBytes >= kKeptPixelBufferMin);

QByteArray Jpeg(const QImage &img) {
    QByteArray out;
    EXPECT_TRUE(EncodeJpeg(img, 85, false, out));
    return out;
}

} // namespace

// Which picture takes the buffer of one that went while a keeper lives.
TEST(KeptPixelBuffers, APictureTakesAKeptBufferOfItsSizeOrAQuarterLarger) {
    const struct {
        const char *what;
        int w, h;
        QImage::Format format;
        bool takes;
    } cases[] = {
        {"the same size", kW, kH, QImage::Format_ARGB32, true},
        {"another format of the same depth", kW, kH, QImage::Format_RGB32, true},
        {"a sixth smaller", kW, kH * 5 / 6, QImage::Format_ARGB32, true},
        {"a third smaller", kW, kH * 2 / 3, QImage::Format_ARGB32, false},
        {"a row larger", kW, kH + 1, QImage::Format_ARGB32, false},
        {"a small picture", 64, 64, QImage::Format_ARGB32, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TPixelBufferKeeper keeper;
        QImage first = NewPixelImage(kW, kH, QImage::Format_ARGB32);
        ASSERT_FALSE(first.isNull());
        const uchar *buffer = first.constBits();
        first = QImage();
        EXPECT_EQ(KeptPixelBytes(), kBytes);
        const QImage next = NewPixelImage(c.w, c.h, c.format);
        ASSERT_FALSE(next.isNull());
        EXPECT_EQ(next.size(), QSize(c.w, c.h));
        EXPECT_EQ(next.format(), c.format);
        EXPECT_EQ(next.constBits() == buffer, c.takes);
        EXPECT_EQ(KeptPixelBytes(), c.takes ? 0 : kBytes);
    }
    EXPECT_EQ(KeptPixelBytes(), 0) << "the last keeper freed them";
}

// A buffer is kept only once the last copy of its picture went, only while
// a keeper lives; one given to the kernel to take back still serves the
// next picture of its size.
TEST(KeptPixelBuffers, KeptOnlyWhenThePictureWentAndWhileAKeeperLives) {
    {
        QImage alone = NewPixelImage(kW, kH, QImage::Format_ARGB32);
        ASSERT_FALSE(alone.isNull());
        alone = QImage();
        EXPECT_EQ(KeptPixelBytes(), 0) << "no keeper: a plain picture";
    }
    std::optional<TPixelBufferKeeper> outer;
    outer.emplace();
    QImage a = NewPixelImage(kW, kH, QImage::Format_ARGB32);
    QImage b = NewPixelImage(kW, kH * 2, QImage::Format_ARGB32);
    QImage outlives = NewPixelImage(kW, kH, QImage::Format_ARGB32);
    const uchar *larger = b.constBits();
    QImage copy = a;
    a = QImage();
    EXPECT_EQ(KeptPixelBytes(), 0) << "a copy still shows it";
    copy = QImage();
    EXPECT_EQ(KeptPixelBytes(), kBytes);
    {
        TPixelBufferKeeper inner;
        b = QImage();
        EXPECT_EQ(KeptPixelBytes(), 3 * kBytes);
    }
    EXPECT_EQ(KeptPixelBytes(), 3 * kBytes) << "another keeper lives";
    // Half a picture too much: the one buffer large enough goes back.
    ReleaseKeptPixelBuffers(kBytes * 3 / 2, 2 * kBytes);
    EXPECT_EQ(KeptPixelBytes(), kBytes);
    const QImage again = NewPixelImage(kW, kH * 2, QImage::Format_ARGB32);
    EXPECT_EQ(again.constBits(), larger) << "until the kernel takes it, it serves the next picture";
    outer.reset();
    EXPECT_EQ(KeptPixelBytes(), 0);
    // Its own still after the last keeper went, and gone with it.
    outlives.fill(Qt::white);
    outlives = QImage();
    EXPECT_EQ(KeptPixelBytes(), 0);
}

// A photograph decoded into the buffer another one left, kept or given to
// the kernel to take back, is pixel for pixel the one decoded into a fresh
// buffer; a file cut short too, whose rows the decoder could not read are
// none of the earlier photograph's.
TEST(KeptPixelBuffers, JpegDecodesIntoAKeptBufferGiveTheSamePixels) {
    const QByteArray earlier = Jpeg(imgtest::Noise(kW, kH, 1));
    const QByteArray photo = Jpeg(imgtest::Noise(kW, kH, 2));
    for (const bool released : {false, true})
        for (const QByteArray &data : {photo, photo.left(photo.size() / 3)}) {
            SCOPED_TRACE(testing::Message() << (released ? "released" : "kept") << ", " << data.size() << " bytes");
            QImage fresh;
            ASSERT_TRUE(DecodeJpeg(data, 1, fresh));
            ASSERT_EQ(KeptPixelBytes(), 0);
            TPixelBufferKeeper keeper;
            QImage before;
            ASSERT_TRUE(DecodeJpeg(earlier, 1, before));
            const uchar *buffer = before.constBits();
            before = QImage();
            if (released)
                ReleaseKeptPixelBuffers(0, kBytes);
            QImage again;
            ASSERT_TRUE(DecodeJpeg(data, 1, again));
            EXPECT_EQ(again.constBits(), buffer) << "decoded into the buffer left";
            EXPECT_EQ(again, fresh);
        }
}
