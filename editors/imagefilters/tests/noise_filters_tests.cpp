/*
 * Checks the noise filters against hand-built pictures, against each other and, where the convert
 * tool is present, against ImageMagick's median and convolution results. Noisy pictures come from
 * a seeded generator, so equal seeds give equal pictures. The NoiseProgress fixture installs
 * HookLog::Hook as the global progress hook and removes it afterwards, so tests can assert the
 * order of reports and where cancelling stops; tests outside it run with no hook.
 */
#include "editors/imagefilters/noise_filters.h"

#include "platform/codecs/tests/image_fixtures.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Every byte random, alpha included: the filters treat it as a channel.
Bitmap32 Noisy(int w, int h, unsigned seed) {
    Bitmap32 b(w, h);
    std::mt19937 gen(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, TColor32(gen()));
    return b;
}

// QImage::copy gives a detached image, so the snapshot keeps the pixels from before the filter
// writes the bitmap in place.
QImage Pixels(const Bitmap32 &b) { return b.Image().copy(); }

// Records what the filters report and cancels at a chosen report.
struct HookLog {
    static inline std::vector<int> percents;
    static inline int cancelAt = -1;
    static void Hook(QObject *, int percent, bool &cancel) {
        percents.push_back(percent);
        // Reports are counted from 0, and cancel is set only on the report whose index equals
        // cancelAt, so the default of -1 never cancels.
        cancel = int(percents.size()) - 1 == cancelAt;
    }
};

class NoiseProgress : public ::testing::Test {
protected:
    void SetUp() override {
        HookLog::percents.clear();
        HookLog::cancelAt = -1;
        NoiseProgressHook = &HookLog::Hook;
    }
    void TearDown() override { NoiseProgressHook = nullptr; }
};

TEST(NoiseFilters, RadiusBelowOneLeavesThePicture) {
    for (int radius : {0, -3}) {
        Bitmap32 b = Noisy(17, 13, 1);
        const QImage before = Pixels(b);
        NoiseFilter(b, radius, 20);
        EXPECT_EQ(b.Image(), before) << "noise " << radius;
        Despeckle(b, radius, -1, 256);
        EXPECT_EQ(b.Image(), before) << "despeckle " << radius;
    }
}

// Black against white differs by far more than the threshold of 8.
TEST(NoiseFilters, HardEdgeSurvivesNoiseFilter) {
    Bitmap32 b(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            b.SetPixel(x, y, x < 17 ? Color32(0, 0, 0) : Color32(255, 255, 255));
    const QImage before = Pixels(b);
    // Neighbours across the edge differ by 255, far past 8, so only same-coloured neighbours are
    // mixed and each mean equals the pixel.
    NoiseFilter(b, 8, 20);
    EXPECT_EQ(b.Image(), before);
}

// Small ripples within the threshold are smoothed towards their mean.
TEST(NoiseFilters, NoiseFilterSmoothsSmallRipples) {
    Bitmap32 b(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // A checkerboard of 97 and 103: every neighbour lies within 6 of the centre, under the
            // threshold of 8, so all of them are mixed.
            const int v = 100 + ((x + y) % 2 ? 3 : -3);
            b.SetPixel(x, y, Color32(v, v, v));
        }
    NoiseFilter(b, 4, 20);
    // The border is skipped, since near it the window of up to 4 neighbours per side is cut short.
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 25; ++x)
            ASSERT_LE(std::abs(GreenComponent(b.Pixel(x, y)) - 100), 1) << x << "," << y;
}

TEST(NoiseFilters, DespeckleRemovesASingleSpeck) {
    Bitmap32 b(21, 21);
    b.Clear(Color32(90, 100, 110));
    b.SetPixel(10, 10, Color32(255, 255, 255));
    // The 3×3 window holds eight base values and one 255; of 9 sorted bytes index 4 is the base
    // value, in every channel.
    Despeckle(b, 1, -1, 256);
    EXPECT_EQ(b.Pixel(10, 10), Color32(90, 100, 110));
}

TEST(NoiseFilters, DespeckleRadiusAbove15ActsAs15) {
    Bitmap32 a = Noisy(50, 90, 7), b = Noisy(50, 90, 7);
    Despeckle(a, 20, -1, 256);
    Despeckle(b, 15, -1, 256);
    EXPECT_EQ(a.Image(), b.Image());
    EXPECT_NE(a.Image(), Noisy(50, 90, 7).Image());
}

// Rows nearer than the radius to the top or bottom stay, so a picture no
// more than twice the radius high is left alone.
TEST(NoiseFilters, DespeckleLeavesTheEdgeRows) {
    Bitmap32 b = Noisy(30, 10, 3);
    const QImage before = Pixels(b);
    // With 10 rows and radius 5, no row y satisfies 5 ≤ y < 5, so nothing is filtered.
    Despeckle(b, 5, -1, 256);
    EXPECT_EQ(b.Image(), before);

    Bitmap32 c = Noisy(30, 40, 4);
    const QImage original = Pixels(c);
    Despeckle(c, 3, -1, 256);
    for (int y : {0, 1, 2, 37, 38, 39})
        EXPECT_EQ(0, std::memcmp(c.ScanLine(y), original.constScanLine(y), 30 * 4)) << y;
    EXPECT_NE(0, std::memcmp(c.ScanLine(3), original.constScanLine(3), 30 * 4));
}

// Bytes at or below the black level stay out of the median: two dark lines
// pull the pixel between them down, unless they are counted as dark.
TEST(NoiseFilters, DespeckleLevelsKeepValuesOutOfTheMedian) {
    Bitmap32 b(9, 9);
    b.Clear(Color32(120, 120, 120));
    for (int x = 0; x < 9; ++x) {
        b.SetPixel(x, 3, Color32(10, 10, 10));
        b.SetPixel(x, 5, Color32(10, 10, 10));
    }
    b.SetPixel(4, 4, Color32(130, 130, 130));
    Bitmap32 plain;
    plain.Assign(b);
    Despeckle(plain, 1, -1, 256);
    Despeckle(b, 1, 50, 256);
    // Without levels the window at (4,4) holds six 10s, two 120s and one 130, and the middle of
    // nine is 10; with a black level of 50 the six 10s drop out, leaving 120, 120, 130, whose
    // middle is 120.
    EXPECT_EQ(plain.Pixel(4, 4), Color32(10, 10, 10));
    EXPECT_EQ(b.Pixel(4, 4), Color32(120, 120, 120));
}

TEST(NoiseFilters, SortBytesSortsAnyRange) {
    std::mt19937 gen(11);
    // 961 is 31 × 31, the largest window Despeckle sorts; a spread of 2 gives long runs of
    // duplicates.
    for (int n : {1, 2, 3, 9, 25, 961}) {
        for (int spread : {2, 256}) {
            std::vector<quint8> v(static_cast<size_t>(n));
            for (auto &x : v)
                x = quint8(gen() % unsigned(spread));
            std::vector<quint8> expected = v;
            std::sort(expected.begin(), expected.end());
            SortBytes(v.data(), 0, n - 1);
            EXPECT_EQ(v, expected) << n << " " << spread;
        }
    }
    quint8 part[] = {9, 5, 4, 3, 0};
    SortBytes(part, 1, 3);
    EXPECT_EQ(std::vector<quint8>(part, part + 5), (std::vector<quint8>{9, 3, 4, 5, 0}));
}

TEST(NoiseFilters, GaussianKernel) {
    TSingleDynArray k;
    // ceil(3.33) is 4, so there are 4 weights beyond the centre, 5 in all, each relative to the
    // centre exp(-i²/2).
    BuildGaussianKernel(k, 3.329042969f); // sigma 1
    ASSERT_EQ(k.size(), 5u);
    for (size_t i = 1; i < k.size(); ++i)
        EXPECT_NEAR(k[i] / k[0], std::exp(-0.5 * double(i * i)), 1e-5) << i;
    BuildGaussianKernel(k, 2.5f);
    EXPECT_EQ(k.size(), 4u);
    BuildGaussianKernel(k, 0.0f);
    EXPECT_EQ(k, TSingleDynArray{1.0f});
}

TEST_F(NoiseProgress, ReportsEveryTenRows) {
    Bitmap32 b = Noisy(8, 21, 5);
    Bitmap32 work;
    EXPECT_TRUE(SelectiveGaussianBlur(b, work, 8, 2.0f));
    // 21 rows report at rows 0, 10 and 20, fractions 0, 0.5 and 1 of the last row; the first pass
    // maps them into 0 to 50 and the second into 50 to 100.
    EXPECT_EQ(HookLog::percents, (std::vector<int>{0, 25, 50, 50, 75, 100}));
    // A completed blur leaves Work holding a copy of the result.
    EXPECT_EQ(work.Image(), b.Image());
    HookLog::percents.clear();
    Despeckle(b, 1, -1, 256);
    EXPECT_EQ(HookLog::percents, (std::vector<int>{0, 50, 100}));
}

// One row high: the fraction of rows done counts as all, not row / 0.
TEST_F(NoiseProgress, OneRowPictureReportsCompletion) {
    Bitmap32 b = Noisy(12, 1, 6);
    Bitmap32 work;
    EXPECT_TRUE(SelectiveGaussianBlur(b, work, 8, 3.0f));
    EXPECT_EQ(HookLog::percents, (std::vector<int>{50, 100}));
    HookLog::percents.clear();
    Despeckle(b, 1, -1, 256);
    EXPECT_EQ(HookLog::percents, (std::vector<int>{100}));
}

TEST_F(NoiseProgress, CancelStopsTheFilters) {
    const Bitmap32 original = Noisy(20, 60, 8);
    {
        // In the first pass the picture is still untouched.
        Bitmap32 b;
        b.Assign(original);
        Bitmap32 work;
        // Report 0 is row 0 and report 1 is row 10 of the first pass, which writes only Work.
        HookLog::cancelAt = 1;
        EXPECT_FALSE(SelectiveGaussianBlur(b, work, 255, 2.0f));
        EXPECT_EQ(b.Image(), original.Image());
    }
    {
        // Cancelled after row 10 of the second pass: rows 0..10 are done.
        Bitmap32 b, full, work;
        b.Assign(original);
        full.Assign(original);
        NoiseProgressHook = nullptr;
        ASSERT_TRUE(SelectiveGaussianBlur(full, work, 255, 2.0f));
        NoiseProgressHook = &HookLog::Hook;
        HookLog::percents.clear();
        // The six first-pass reports, rows 0 to 50, are indices 0 to 5, so index 7 is row 10 of
        // the second pass, which returns after writing that row to b.
        HookLog::cancelAt = 7;
        EXPECT_FALSE(SelectiveGaussianBlur(b, work, 255, 2.0f));
        for (int y = 0; y < 60; ++y) {
            const Bitmap32 &expected = y <= 10 ? full : original;
            ASSERT_EQ(0, std::memcmp(b.ScanLine(y), expected.ScanLine(y), 20 * 4)) << y;
        }
    }
    {
        Bitmap32 b;
        b.Assign(original);
        HookLog::percents.clear();
        // Index 1 is row 10; Despeckle breaks after writing it, so rows from 11 on keep the
        // original.
        HookLog::cancelAt = 1;
        Despeckle(b, 1, -1, 256);
        for (int y = 11; y < 60; ++y)
            ASSERT_EQ(0, std::memcmp(b.ScanLine(y), original.ScanLine(y), 20 * 4)) << y;
        EXPECT_NE(0, std::memcmp(b.ScanLine(5), original.ScanLine(5), 20 * 4));
    }
}

class NoiseVersusMagick : public vtest::TempDirTest {
protected:
    // A noisy grey gradient, tall enough for the despeckle ring to wrap.
    QImage NoisyGradient() {
        if (!imgtest::Convert({"-size", "70x230", "gradient:", "-seed", "3", "-attenuate", "3", "+noise",
                               "Gaussian", "-depth", "8", "-type", "TrueColor", Path("noisy.png")}))
            return {};
        return imgtest::MagickPixels(Path("noisy.png"));
    }
    // Largest channel difference inside [x0, x1) × [y0, y1).
    static int MaxDiffIn(const Bitmap32 &a, const QImage &b, int x0, int y0, int x1, int y1) {
        int worst = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const TColor32 p = a.Pixel(x, y), q = TColor32(b.pixel(x, y));
                for (int s = 0; s < 32; s += 8)
                    worst = std::max(worst, std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)));
            }
        return worst;
    }
};

TEST_F(NoiseVersusMagick, DespeckleRadiusOneIsAMedian) {
    VTEST_REQUIRE_TOOL("convert");
    const QImage noisy = NoisyGradient();
    ASSERT_FALSE(noisy.isNull());
    ASSERT_TRUE(imgtest::Convert({Path("noisy.png"), "-statistic", "median", "3x3", Path("median.png")}));
    const QImage median = imgtest::MagickPixels(Path("median.png"));
    Bitmap32 b(noisy);
    Despeckle(b, 1, -1, 256);
    EXPECT_NE(b.Image(), Bitmap32(noisy).Image());
    // Despeckle keeps rows 0 and 229 and clips its window at the outer columns, so only the
    // interior is compared.
    EXPECT_EQ(MaxDiffIn(b, median, 1, 1, 69, 229), 0);

    // Radius 15 shrinks to 1 within the first four pixels of each row.
    Bitmap32 c(noisy);
    Despeckle(c, 15, -1, 256);
    // d starts at 15 for each row and, with no byte counted dark or bright, drops by 1 per byte:
    // byte 14, pixel 3's third byte, is the first at 1, so from pixel 4 on every byte uses a 3×3
    // window; only rows 15 to 214 are filtered.
    EXPECT_EQ(MaxDiffIn(c, median, 4, 15, 69, 215), 0);
}

TEST_F(NoiseVersusMagick, BlurWithoutThresholdIsAGaussianConvolution) {
    VTEST_REQUIRE_TOOL("convert");
    const QImage noisy = NoisyGradient();
    ASSERT_FALSE(noisy.isNull());
    const float radius = 3.0f;
    TSingleDynArray k;
    BuildGaussianKernel(k, radius);
    const int g = int(k.size()) - 1;
    // The blur divides by the sum of the weights it used; with threshold 255 and away from the
    // edges that is the full two-sided sum, so the ImageMagick kernel is normalised by it.
    double sum = k[0];
    for (int i = 1; i <= g; ++i)
        sum += 2 * k[size_t(i)];
    QString row;
    for (int j = -g; j <= g; ++j)
        row += QString::number(k[size_t(std::abs(j))] / sum, 'g', 9) + QLatin1Char(j < g ? ',' : ' ');
    const QString n = QString::number(2 * g + 1);
    ASSERT_TRUE(imgtest::Convert({Path("noisy.png"), "-morphology", "Convolve", n + "x1:" + row, "-morphology",
                                  "Convolve", "1x" + n + ":" + row, Path("blurred.png")}));
    const QImage blurred = imgtest::MagickPixels(Path("blurred.png"));
    Bitmap32 b(noisy), work;
    ASSERT_TRUE(SelectiveGaussianBlur(b, work, 255, radius));
    // Only pixels at least g from each border are compared, where the windows are whole; a
    // difference of 1 is allowed, as this blur rounds to bytes after its first pass.
    EXPECT_LE(MaxDiffIn(b, blurred, g, g, 70 - g, 230 - g), 1);
}

} // namespace
