// Histograms (judged against Python PIL), levels, the automatic colour
// corrections, grey mixes and colourising.

#include "graphics/imaging/colour_corrections.h"

#include "platform/codecs/tests/image_fixtures.h"
#include "platform/graphics32/hsl.h"
#include "tests/support/test_support.h"

#include <cmath>

namespace {

// One pixel per value of Values, in rows of Width.
Bitmap32 FromPixels(const std::vector<TColor32> &values, int width) {
    // The height is rounded up, for example 5 values in rows of 3 give 2 rows. Pixels past the
    // last value keep Bitmap32's initial contents.
    const int height = int((values.size() + width - 1) / width);
    Bitmap32 b(width, height);
    for (size_t i = 0; i < values.size(); ++i)
        b.SetPixel(int(i % width), int(i / width), values[i]);
    return b;
}

Bitmap32 Grey(int width, int height, const std::function<int(int)> &valueOfIndex) {
    std::vector<TColor32> v;
    for (int i = 0; i < width * height; ++i) {
        const int g = valueOfIndex(i);
        v.push_back(Color32(g, g, g));
    }
    return FromPixels(v, width);
}

// The fixture supplies Path(), which names files in a temporary directory.
class HistogramVersusPil : public vtest::TempDirTest {};

// PIL counts red, green, blue and alpha; the largest of the three is counted
// there too, pixel by pixel.
TEST_F(HistogramVersusPil, CountsAgreeOnPicturesMadeByImageMagick) {
    VTEST_REQUIRE_TOOL("convert");
    // The test is skipped, not failed, when python3 or PIL is missing.
    if (!vtest::HaveTool(QStringLiteral("/usr/bin/python3")) ||
        vtest::RunTool(QStringLiteral("/usr/bin/python3"), {"-c", "import PIL"}).exitCode != 0)
        GTEST_SKIP() << "python3-pil is not installed";
    QStringList photo = imgtest::PhotoArgs(61, 43);
    photo << "-depth" << "8" << Path("photo.png");
    ASSERT_TRUE(imgtest::Convert(photo));
    // The white-to-black gradient is copied in as opacity, so alpha falls from top to bottom and
    // the alpha channel gets a real spread.
    ASSERT_TRUE(imgtest::Convert({Path("photo.png"), "(", "-size", "61x43", "gradient:white-black", ")",
                                  "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-depth", "8",
                                  Path("rgba.png")}));
    // The output is 256 counts of max(r, g, b) followed by PIL's RGBA histogram of 4 × 256 counts.
    // That makes 1280 numbers, laid out as channels 0 = max, 1 = red, 2 = green, 3 = blue and 4 =
    // alpha.
    const char *script = R"(import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGBA')
h = im.histogram()
top = [0] * 256
for r, g, b, a in im.getdata():
    top[max(r, g, b)] += 1
print(' '.join(map(str, top + h)))
)";
    for (const char *name : {"photo.png", "rgba.png"}) {
        const vtest::ToolResult r =
            vtest::RunTool(QStringLiteral("/usr/bin/python3"), {"-c", script, Path(QLatin1String(name))});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QList<QByteArray> counts = r.out.trimmed().split(' ');
        ASSERT_EQ(counts.size(), 5 * 256);
        const Bitmap32 bitmap(imgtest::MagickPixels(Path(QLatin1String(name))));
        ASSERT_FALSE(bitmap.Empty());
        const THistogram32 histogram(bitmap);
        for (int channel = 0; channel < 5; ++channel)
            for (int bin = 0; bin < 256; ++bin)
                ASSERT_EQ(histogram.Count(channel, bin), counts[channel * 256 + bin].toUInt())
                    << name << " channel " << channel << " bin " << bin;
        // The alpha row summed over all bins must equal the pixel count, 61 × 43 = 2623.
        EXPECT_EQ(histogram.Sum(4, 0, 255), 61u * 43u);
    }
}

TEST(Histogram32, OutOfRangeQueriesGiveZero) {
    // Channel 1 gets the values 0, 10, …, 150, once each. A reversed range, bounds outside 0..255,
    // and channels outside the histogram all count 0.
    const THistogram32 h(Grey(4, 4, [](int i) { return i * 10; }));
    EXPECT_EQ(h.Count(1, 30), 1u);
    EXPECT_EQ(h.Sum(1, 0, 255), 16u);
    EXPECT_EQ(h.Sum(1, 10, 5), 0u);
    EXPECT_EQ(h.Sum(1, -1, 20), 0u);
    EXPECT_EQ(h.Sum(1, 0, 256), 0u);
    EXPECT_EQ(h.Sum(5, 0, 255), 0u);
    EXPECT_EQ(h.Count(-1, 0), 0u);
    EXPECT_EQ(h.Count(2, 256), 0u);
}

TEST(Levels32, AutomaticLevelsCutAboutSixPerMilleAtEitherEnd) {
    // Three pixels of each value 0..199: the cut stops after one bin at the
    // bottom (0.5 %) and one at the top.
    const THistogram32 spread(Grey(60, 10, [](int i) { return i / 3; }));
    TLevels32 levels;
    levels.Channels[1].OutputLow = 40;
    // OutputLow is preset to 40 to show that automatic levels reset it to 0.
    levels.AutoLevelChannel(spread, 1);
    EXPECT_EQ(levels.Channels[1].InputLow, 1);
    EXPECT_EQ(levels.Channels[1].InputHigh, 198);
    EXPECT_EQ(levels.Channels[1].OutputLow, 0);

    // An empty channel: no pixels at all.
    levels.AutoLevelChannel(THistogram32(), 2);
    EXPECT_EQ(levels.Channels[2].InputLow, 0);
    EXPECT_EQ(levels.Channels[2].InputHigh, 0);
}

// A flat red channel gets input low = input high and maps as a step at
// that value; green, spread out, is stretched.
TEST(Levels32, FlatChannelBecomesAStep) {
    std::vector<TColor32> pixels;
    for (int i = 0; i < 400; ++i)
        pixels.push_back(Color32(90, i * 255 / 399, 30));
    Bitmap32 bitmap = FromPixels(pixels, 20);
    TLevels32 levels;
    levels.AutoLevels(THistogram32(bitmap));
    EXPECT_EQ(levels.Channels[1].InputLow, 90);
    EXPECT_EQ(levels.Channels[1].InputHigh, 90);
    // As these tests use it, table row k belongs to Channels[k + 1], and Channels[0] is the
    // master.
    levels.BuildTable(4, false);
    EXPECT_EQ(levels.Table()[89], 0);
    EXPECT_EQ(levels.Table()[90], 0);
    EXPECT_EQ(levels.Table()[91], 255);

    AutoLevelsBitmap32(bitmap);
    // Blue, flat at 30, also lands on the foot of its step.
    EXPECT_EQ(RedComponent(bitmap.Pixel(0, 0)), 0) << "90 is the step's foot";
    EXPECT_EQ(BlueComponent(bitmap.Pixel(0, 0)), 0);
    EXPECT_EQ(GreenComponent(bitmap.Pixel(0, 0)), 0);
    EXPECT_EQ(GreenComponent(bitmap.Pixel(19, 19)), 255);
    EXPECT_EQ(AlphaComponent(bitmap.Pixel(5, 5)), 255);
}

TEST(Levels32, TableRowsAndOverflow) {
    TLevels32 levels;
    levels.Channels[1].InputLow = 50;
    levels.Channels[1].InputHigh = 200;
    // Gamma 2 on the master becomes a square root in rows 0..2, while alpha row 3 ignores it.
    levels.Channels[0].Gamma = 2; // master: colour channels only
    levels.BuildTable(4, false);
    const auto entry = [&](int channel, int j) { return int(levels.Table()[channel * 256 + j]); };
    EXPECT_EQ(entry(0, 50), 0);
    EXPECT_EQ(entry(0, 40), 0) << "below the input range, clamped";
    EXPECT_EQ(entry(0, 200), 255);
    EXPECT_EQ(entry(0, 250), 255);
    // Half way: 0.5 through the master's gamma 2 is sqrt(0.5); × 255 + 0.5.
    EXPECT_EQ(entry(0, 125), int(std::nearbyint(255 * std::sqrt(0.5) + 0.5)));
    EXPECT_EQ(entry(1, 64), int(std::nearbyint(255 * std::sqrt(64 / 255.0) + 0.5)));
    // 64 + 0.5 = 64.5 rounds to even under nearbyint, giving 64.
    EXPECT_EQ(entry(3, 64), 64) << "alpha gets no master row: 64.5 rounds to even";
    EXPECT_EQ(entry(3, 255), 255);
    EXPECT_DOUBLE_EQ(levels.Transfer(1, 3, 0.25), std::sqrt(0.25)) << "one channel: the master row only";

    const int unclipped = entry(0, 150);
    // When overflow is not clipped, values that would exceed 255 wrap, while values inside the
    // range keep their earlier entries.
    levels.BuildTable(4, true);
    EXPECT_EQ(levels.Table()[250], 0) << "above 255 overflows to 0";
    EXPECT_EQ(levels.Table()[150], unclipped);

    // Only a 4-channel table is applied.
    Bitmap32 b(1, 1);
    b.SetPixel(0, 0, Color32(125, 64, 64, 64));
    // A table built for 3 channels leaves the pixel untouched when it is applied.
    levels.BuildTable(3, false);
    levels.Apply(b);
    EXPECT_EQ(b.Pixel(0, 0), Color32(125, 64, 64, 64));
}

TEST(AutomaticCorrections, RangeStretchMapsTheValueSpanOntoTheFullRange) {
    // The span across all colour channels is 50..200: 120 maps to (120 − 50) × 255 / 150 = 119,
    // 125 maps to 127.5 and truncates to 127, and 60 maps to 17. Alpha becomes 255.
    Bitmap32 b = FromPixels({Color32(50, 120, 200, 10), Color32(125, 50, 60, 200), Color32(200, 200, 200)}, 3);
    RangeStretch(b);
    EXPECT_EQ(b.Pixel(0, 0), Color32(0, 119, 255, 255));
    EXPECT_EQ(b.Pixel(1, 0), Color32(127, 0, 17, 255));
    EXPECT_EQ(b.Pixel(2, 0), Color32(255, 255, 255, 255));
    // A single value stays.
    Bitmap32 flat = Grey(2, 2, [](int) { return 77; });
    RangeStretch(flat);
    EXPECT_EQ(flat.Pixel(1, 1), Color32(77, 77, 77));
}

TEST(AutomaticCorrections, EqualisationSpreadsTheCumulativeCounts) {
    // Half the pixels are 50 and half are 200. The corner's alpha of 3 checks that equalising
    // makes it opaque.
    Bitmap32 b = Grey(10, 10, [](int i) { return i < 50 ? 50 : 200; });
    b.SetPixel(0, 0, Color32(50, 50, 50, 3));
    EqualiseBitmap32(b);
    // Half the pixels at 50: 32767.5 rounds to 32768, / 257 = 127.5 rounds to 128.
    EXPECT_EQ(b.Pixel(1, 0), Color32(128, 128, 128));
    EXPECT_EQ(b.Pixel(0, 0), Color32(128, 128, 128)) << "alpha becomes 255";
    EXPECT_EQ(b.Pixel(9, 9), Color32(255, 255, 255));
}

// 2000 pixels: one in a thousand is the threshold, and a channel that
// finds nothing resets it to 0 for the channels after it.
TEST(AutomaticCorrections, WhitePointStretch) {
    std::vector<TColor32> pixels;
    for (int i = 0; i < 2000; ++i)
        pixels.push_back(Color32(i % 200, i % 2 ? 240 : 20, 0, i < 2 ? 200 : 100));
    Bitmap32 b = FromPixels(pixels, 40);
    WhitePointStretch(b);
    const TColor32 first = b.Pixel(0, 0), tenth = b.Pixel(100 % 40, 100 / 40);
    EXPECT_EQ(RedComponent(b.Pixel(199 % 40, 199 / 40)), 255) << "199 is the white point";
    // 100 × 255 / 199 = 128.1, which gives 128; for green, 20 × 255 / 240 = 21.25 gives 21; for
    // alpha, 100 × 255 / 200 = 127.5 gives 127.
    EXPECT_EQ(RedComponent(tenth), 128) << "100 of 0..199";
    EXPECT_EQ(GreenComponent(first), 21) << "the low end stays 0: 20 of 0..240";
    EXPECT_EQ(GreenComponent(b.Pixel(1, 0)), 255);
    EXPECT_EQ(BlueComponent(first), 0) << "an empty channel keeps its values";
    EXPECT_EQ(AlphaComponent(first), 255) << "with the threshold at 0 the two pixels at 200 are the white point";
    EXPECT_EQ(AlphaComponent(tenth), 127);
}

TEST(GreyMixes, WeightsNormalisingAndOverflow) {
    struct Case {
        const char *what;
        bool normalise, clip;
        float r, g, b;
        TColor32 in;
        int grey;
    } cases[] = {
        {"plain weights", true, false, 0.1f, 0.7f, 0.2f, Color32(100, 150, 200, 9), 155},
        {"normalised by the sum", true, false, 0.6f, 1.0f, 0.4f, Color32(100, 150, 200), 145},
        {"a negative sum normalises by its size", true, false, -1, 0, 0, Color32(100, 0, 0), 0},
        {"not normalised: clamped", false, false, 1, 1, 1, Color32(200, 200, 200), 255},
        {"overflow clipped to 0", false, true, 1, 1, 1, Color32(200, 200, 200), 0},
    };
    for (const Case &c : cases) {
        Bitmap32 b(1, 1);
        b.SetPixel(0, 0, c.in);
        MonoChannelMix(b, c.normalise, c.clip, c.r, c.g, c.b);
        EXPECT_EQ(b.Pixel(0, 0), Color32(c.grey, c.grey, c.grey, AlphaComponent(c.in))) << c.what;
    }
}

// Every photo effect: grey mixes leave grey, colourising keeps the pixel's
// lightness and takes the tone's hue.
TEST(PhotoEffects, GreyMixesAndColourising) {
    // The tones give the target hue for effects 5..9. Effects 0..4 are grey mixes, and effect 10
    // changes nothing.
    const int tones[5][3] = {{162, 132, 101}, {129, 115, 104}, {102, 109, 128}, {122, 115, 122}, {115, 110, 106}};
    for (int effect = 0; effect < 10; ++effect) {
        Bitmap32 b = FromPixels({Color32(200, 80, 40, 77), Color32(10, 200, 90), Color32(128, 128, 128)}, 3);
        ApplyPhotoEffect(b, effect);
        for (int x = 0; x < 3; ++x) {
            const TColor32 c = b.Pixel(x, 0);
            if (effect < 5) {
                EXPECT_TRUE(RedComponent(c) == GreenComponent(c) && GreenComponent(c) == BlueComponent(c))
                    << effect;
                continue;
            }
            float h, s, l, th, ts, tl;
            RGBtoHSL(c, h, s, l);
            RGBtoHSL(Color32(tones[effect - 5][0], tones[effect - 5][1], tones[effect - 5][2]), th, ts, tl);
            // Only the hue is compared, within 0.02, because colourising keeps each pixel's own
            // lightness.
            EXPECT_NEAR(h, th, 0.02) << effect;
        }
        EXPECT_EQ(AlphaComponent(b.Pixel(0, 0)), 77) << effect;
    }
    Bitmap32 grey = FromPixels({Color32(100, 150, 210)}, 1);
    ApplyPhotoEffect(grey, 0);
    EXPECT_EQ(grey.Pixel(0, 0), Color32(142, 142, 142)) << "0.3 × 100 + 0.59 × 150 + 0.11 × 210 = 141.6";
    // The lightness of the pixel survives colourising (grey 128 stays 128 ± 1).
    Bitmap32 sepia = FromPixels({Color32(128, 128, 128)}, 1);
    ApplyPhotoEffect(sepia, 5);
    float h, s, l;
    RGBtoHSL(sepia.Pixel(0, 0), h, s, l);
    // Grey 128 keeps its lightness through sepia, within 1 step of 255.
    EXPECT_NEAR(l * 255, 128, 1);
    Bitmap32 untouched = FromPixels({Color32(1, 2, 3)}, 1);
    ApplyPhotoEffect(untouched, 10);
    EXPECT_EQ(untouched.Pixel(0, 0), Color32(1, 2, 3));
}

} // namespace
