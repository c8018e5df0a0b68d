// Bitmap32's draw modes and our resamplers (judged against ImageMagick).

#include "platform/codecs/png_codec.h"
#include "platform/codecs/tests/image_fixtures.h"
#include "platform/graphics32/bitmap32.h"
#include "platform/graphics32/resample.h"

#include <algorithm>

namespace {

// Every pixel of a new W × H bitmap is set to C.
Bitmap32 Filled(int w, int h, TColor32 c) {
    Bitmap32 b(w, h);
    b.Clear(c);
    return b;
}

TEST(Bitmap32, PixelLayoutIsStraightArgbInBgraBytes) {
    Bitmap32 b(2, 1);
    b.SetPixel(0, 0, Color32(10, 20, 30, 40));
    const auto *bytes = reinterpret_cast<const uchar *>(b.Bits());
    // Color32(10, 20, 30, 40) is read byte by byte here: blue comes first and alpha last, with the
    // colour bytes left as given rather than scaled by alpha.
    EXPECT_EQ(bytes[0], 30); // blue
    EXPECT_EQ(bytes[1], 20);
    EXPECT_EQ(bytes[2], 10);
    EXPECT_EQ(bytes[3], 40); // alpha, not premultiplied into the colour
    EXPECT_EQ(b.Image().format(), QImage::Format_ARGB32);
    EXPECT_EQ(b.Pixel(1, 0), 0u) << "new pixels are transparent black";
    EXPECT_EQ(b.PixelS(5, 5), 0u);
    // One side of 0 empties the bitmap and still counts as success.
    EXPECT_TRUE(b.SetSize(0, 3));
    EXPECT_TRUE(b.Empty());
}

// New pixels are transparent black at every size, also in memory a bitmap
// freed just before had drawn on; a copy drawn on leaves the first alone.
TEST(Bitmap32, NewPixelsAreZeroAtEverySizeAndCopiesDrawApart) {
    // A small size and two large ones, so that small and large allocations are both checked.
    for (const QSize size : {QSize(3, 2), QSize(1219, 612), QSize(2000, 1500)}) {
        SCOPED_TRACE(size.width());
        // The second round allocates right after the first bitmap, cleared to red, has been freed,
        // so zero pixels there cannot be left over from that bitmap.
        for (int round = 0; round < 2; ++round) {
            Bitmap32 b;
            ASSERT_TRUE(b.SetSize(size.width(), size.height()));
            const TColor32 *bits = b.Bits();
            EXPECT_TRUE(std::all_of(bits, bits + size.width() * size.height(), [](TColor32 c) { return c == 0; }));
            // The copy shares the pixels and SetPixel detaches it, so the first bitmap must still
            // read 0.
            Bitmap32 copy = b;
            copy.SetPixel(1, 1, Color32(0, 0, 255));
            EXPECT_EQ(b.Pixel(1, 1), 0u);
            EXPECT_EQ(copy.Pixel(1, 1), Color32(0, 0, 255));
            b.Clear(Color32(255, 0, 0)); // what the next round's memory may have held
        }
    }
}

TEST(Bitmap32, DrawModes) {
    const TColor32 red = Color32(255, 0, 0), halfBlue = Color32(0, 0, 255, 128);
    // Expected values traced through BlendOver. Half blue (alpha 128) on red gives red 127, blue
    // 128. An opaque source at master 128 gets the same alpha of 128 and so the same result.
    // Master 0 gives a source alpha of 0 and the target stays. On a transparent target the source
    // colour comes back with alpha 128. 128 over 128 gives alpha 192 with red 85 and blue 170. In
    // dmOpaque the master alpha of 10 is ignored.
    struct Case {
        const char *what;
        TDrawMode mode;
        int master;
        TColor32 src, dst, expected;
    } cases[] = {
        {"opaque copies, alpha and all", TDrawMode::dmOpaque, 10, halfBlue, red, halfBlue},
        {"blend on opaque", TDrawMode::dmBlend, 255, halfBlue, red, Color32(127, 0, 128, 255)},
        {"master alpha halves", TDrawMode::dmBlend, 128, Color32(0, 0, 255), red, Color32(127, 0, 128, 255)},
        {"master alpha 0 leaves the target", TDrawMode::dmBlend, 0, Color32(0, 0, 255), red, red},
        {"blend on transparent keeps the source", TDrawMode::dmBlend, 255, halfBlue, 0, halfBlue},
        {"blend of translucent on translucent", TDrawMode::dmBlend, 255, Color32(0, 0, 255, 128),
         Color32(255, 0, 0, 128), Color32(85, 0, 170, 192)},
    };
    for (const Case &c : cases) {
        Bitmap32 src = Filled(3, 2, c.src), dst = Filled(3, 2, c.dst);
        src.DrawMode = c.mode;
        src.MasterAlpha = c.master;
        src.DrawTo(dst, 0, 0);
        // The far corner shows that every row and column was combined, not only the first pixel.
        EXPECT_EQ(dst.Pixel(2, 1), c.expected) << c.what << " got " << std::hex << dst.Pixel(2, 1);
    }
}

TEST(Bitmap32, CustomCombineSeesSourceTargetAndMasterAlpha) {
    // Static because a lambda that must convert to a plain function pointer cannot capture.
    static TColor32 seenM = 0;
    Bitmap32 src = Filled(2, 2, Color32(1, 2, 3, 4)), dst = Filled(4, 4, Color32(9, 9, 9));
    src.DrawMode = TDrawMode::dmCustom;
    src.MasterAlpha = 77;
    src.OnPixelCombine = [](TColor32 F, TColor32 &B, TColor32 M) {
        B = F ^ B;
        seenM = M;
    };
    int changes = 0;
    dst.OnChange = [&changes] { ++changes; };
    // The 2 × 2 source at (3, 3) on a 4 × 4 target is clipped to the single pixel (3, 3), read
    // from source (0, 0).
    src.DrawTo(dst, 3, 3); // only one pixel lands inside
    EXPECT_EQ(seenM, 77u);
    EXPECT_EQ(dst.Pixel(3, 3), Color32(1, 2, 3, 4) ^ Color32(9, 9, 9));
    EXPECT_EQ(dst.Pixel(2, 2), Color32(9, 9, 9));
    // Changed runs once per draw, not once per pixel.
    EXPECT_EQ(changes, 1);
}

TEST(Bitmap32, StretchedDrawComputesOnlyTheVisiblePartTheSameWay) {
    Bitmap32 src(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            src.SetPixel(x, y, Color32(x * 30, y * 50, (x * y * 17) & 255));
    for (TStretchFilter f : {TStretchFilter::sfNearest, TStretchFilter::sfLinear, TStretchFilter::sfLanczos}) {
        src.StretchFilter = f;
        // Whole receives the full 23 × 17 stretch. Part gets the same stretch placed at (-6, -4),
        // so the 10 × 9 that shows is the stretched picture's region from (6, 4), computed on its
        // own.
        Bitmap32 whole(23, 17), part(10, 9);
        src.DrawTo(whole, whole.BoundsRect());
        src.DrawTo(part, QRect(-6, -4, 23, 17)); // the same picture, shifted and clipped
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(part.Pixel(x, y), whole.Pixel(x + 6, y + 4)) << int(f) << " " << x << "," << y;
    }
}

TEST(Resample, FlatAreasStayFlatAndSizesAreExact) {
    // A uniform colour, alpha 250 included, must come back exactly from every filter at every size
    // tried: shrunk, the same size (where Resampled shares the pixels), enlarged, and down to a
    // single pixel.
    const Bitmap32 flat = Filled(31, 17, Color32(200, 100, 50, 250));
    for (TStretchFilter f : {TStretchFilter::sfNearest, TStretchFilter::sfLinear, TStretchFilter::sfLanczos})
        for (QSize size : {QSize(5, 3), QSize(31, 17), QSize(64, 40), QSize(1, 1)}) {
            Bitmap32 out;
            ASSERT_TRUE(flat.Resampled(size.width(), size.height(), f, out));
            ASSERT_EQ(out.Image().size(), size);
            for (int y = 0; y < out.Height(); ++y)
                for (int x = 0; x < out.Width(); ++x)
                    ASSERT_EQ(out.Pixel(x, y), Color32(200, 100, 50, 250)) << int(f);
        }
    Bitmap32 out;
    // A zero width and an empty source are both refused.
    EXPECT_FALSE(flat.Resampled(0, 5, TStretchFilter::sfLinear, out));
    EXPECT_FALSE(Bitmap32().Resampled(5, 5, TStretchFilter::sfLinear, out));
}

// Split over threads and computed with the processor's vector
// instructions, every pass gives the bits it gives on one thread one value
// at a time: shrinking, enlarging, a clipped part and a part of the source,
// widths that leave a rest after whole vectors, both filters that split.
TEST(Resample, ThreadsAndVectorsGiveTheSameBitsAsOneValueOnOneThread) {
    // A fixed seed gives the same noise on every run.
    QImage src(1200, 900, QImage::Format_ARGB32);
    quint32 seed = 12345;
    for (int y = 0; y < src.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(src.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            seed = seed * 1664525u + 1013904223u; // noise overshoots Lanczos the most
            row[x] = seed;
        }
    }
    // The cases cover shrinking, and enlarging with a clip inside the output. They also cover a
    // very flat output, parts of the source (one of only 9 × 9 pixels enlarged about four times)
    // and a clip that leaves out the border of the output.
    const struct {
        QRect source;
        QSize size;
        QRect clip;
        TStretchFilter filter;
    } cases[] = {
        {src.rect(), {300, 225}, {0, 0, 300, 225}, TStretchFilter::sfLanczos},
        {src.rect(), {2000, 1500}, {100, 200, 700, 500}, TStretchFilter::sfLanczos},
        {src.rect(), {517, 1203}, {0, 0, 517, 1203}, TStretchFilter::sfLinear},
        {src.rect(), {1200, 37}, {0, 0, 1200, 37}, TStretchFilter::sfLanczos},
        {{13, 7, 1001, 877}, {283, 251}, {0, 0, 283, 251}, TStretchFilter::sfLanczos},
        {{0, 0, 1199, 899}, {601, 451}, {1, 2, 597, 447}, TStretchFilter::sfLinear},
        {{5, 5, 9, 9}, {37, 41}, {0, 0, 37, 41}, TStretchFilter::sfLanczos},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        // Reference: one thread, one value at a time.
        SetResampleThreadCount(1);
        SetResampleVectorised(false);
        const QImage one = StretchImage(src, c.source, c.size.width(), c.size.height(), c.clip, c.filter);
        // Vectors are turned back on, so every run below is compared with them in use.
        SetResampleVectorised(true);
        // StretchImage returns only the clip's part of the output.
        ASSERT_EQ(one.size(), c.clip.size());
        for (int threads : {1, 2, 3, 8}) {
            SetResampleThreadCount(threads);
            // QImage comparison is pixel by pixel, so any differing bit fails.
            EXPECT_EQ(StretchImage(src, c.source, c.size.width(), c.size.height(), c.clip, c.filter), one)
                << threads << " threads";
        }
    }
    // A count of 0 must still leave at least one thread to resample with.
    SetResampleThreadCount(0);
    EXPECT_GE(ResampleThreadCount(), 1);
}

// Our filters against ImageMagick's of the same name, shrinking and
// enlarging a small photograph.
TEST(Resample, AgreesWithImageMagick) {
    VTEST_REQUIRE_TOOL("convert");
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    QStringList args = imgtest::PhotoArgs(90, 60);
    // Written at 8 bits per channel, so both resizers start from the pixels MagickPixels reads
    // back.
    args << QStringLiteral("-depth") << QStringLiteral("8") << photo;
    ASSERT_TRUE(imgtest::Convert(args));
    const Bitmap32 src(imgtest::MagickPixels(photo));
    ASSERT_FALSE(src.Empty());
    struct Case {
        TStretchFilter filter;
        const char *magickFilter;
        QSize size;
        double minPsnr;
    } cases[] = {
        {TStretchFilter::sfLanczos, "Lanczos", {37, 23}, 40},
        {TStretchFilter::sfLanczos, "Lanczos", {61, 50}, 40},
        {TStretchFilter::sfLanczos, "Lanczos", {211, 149}, 40},
        {TStretchFilter::sfLinear, "Triangle", {37, 23}, 40},
        {TStretchFilter::sfLinear, "Triangle", {211, 149}, 40},
        {TStretchFilter::sfNearest, "Point", {211, 149}, 40},
    };
    for (const Case &c : cases) {
        const QString out = dir.filePath(QStringLiteral("out.png"));
        // The ! after the size makes ImageMagick resize to exactly that width and height, ignoring
        // the aspect ratio, as Resampled does. Lanczos, Triangle and Point are its counterparts of
        // sfLanczos, sfLinear and sfNearest.
        ASSERT_TRUE(imgtest::Convert({photo, QStringLiteral("-filter"), QString::fromLatin1(c.magickFilter),
                                      QStringLiteral("-resize"),
                                      QStringLiteral("%1x%2!").arg(c.size.width()).arg(c.size.height()), out}));
        Bitmap32 ours;
        ASSERT_TRUE(src.Resampled(c.size.width(), c.size.height(), c.filter, ours));
        // A PSNR of at least 40 dB lets the two results differ only slightly; higher means closer.
        const double psnr = imgtest::Psnr(ours.Image(), imgtest::MagickPixels(out));
        EXPECT_GE(psnr, c.minPsnr) << c.magickFilter << " " << c.size.width() << "x" << c.size.height();
    }
}

} // namespace
