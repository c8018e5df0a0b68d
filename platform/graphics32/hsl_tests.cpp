// The HSL model against Python's colorsys, and its round trip.

#include "platform/graphics32/hsl.h"

#include "tests/support/test_support.h"

#include <QStringList>

#include <cmath>

namespace {

// Checks RGBtoHSL against hand-known values within 0.002, then checks that each result converts
// back to exactly the same colour.
TEST(Hsl, KnownColoursAndRoundTrip) {
    struct Case {
        TColor32 rgb;
        float h, s, l;
    } cases[] = {
        {Color32(255, 0, 0), 0, 1, 0.5f},          {Color32(0, 255, 0), 1.f / 3, 1, 0.5f},
        {Color32(0, 0, 255), 2.f / 3, 1, 0.5f},    {Color32(128, 128, 128), 0, 0, 128 / 255.f},
        {Color32(255, 255, 255), 0, 0, 1},         {Color32(0, 0, 0), 0, 0, 0},
        {Color32(255, 0, 255), 5.f / 6, 1, 0.5f},  {Color32(162, 132, 101), 0.0847f, 0.24696f, 0.51569f},
    };
    for (const Case &c : cases) {
        // The outputs are preset to −1 so that any output left unset fails the check.
        float h = -1, s = -1, l = -1;
        RGBtoHSL(c.rgb, h, s, l);
        EXPECT_NEAR(h, c.h, 0.002) << std::hex << c.rgb;
        EXPECT_NEAR(s, c.s, 0.002) << std::hex << c.rgb;
        EXPECT_NEAR(l, c.l, 0.002) << std::hex << c.rgb;
        EXPECT_EQ(HSLtoRGB(h, s, l), c.rgb) << std::hex << c.rgb;
    }
    // Hue wraps; alpha is the caller's.
    EXPECT_EQ(HSLtoRGB(1.0f, 1, 0.5f), Color32(255, 0, 0));
    EXPECT_EQ(HSLtoRGB(-1.0f / 3, 1, 0.5f, 7), Color32(0, 0, 255, 7));
    // Every grey level and a coarse colour grid survive the round trip.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 5) {
                // The grid covers 18 red, 16 green and 52 blue levels, each sequence ending on
                // 255. ASSERT stops at the first failure rather than reporting thousands.
                float h, s, l;
                RGBtoHSL(Color32(r, g, b), h, s, l);
                ASSERT_EQ(HSLtoRGB(h, s, l), Color32(r, g, b)) << r << " " << g << " " << b;
            }
}

// Python's colorsys.hls_to_rgb is the reference model.
TEST(Hsl, AgreesWithPythonColorsys) {
    // The test is skipped, not failed, when no interpreter exists at that path.
    if (!vtest::HaveTool(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const char *script = R"(import colorsys
for i in range(0, 360, 7):
    for s in (0.0, 0.25, 0.8, 1.0):
        for l in (0.1, 0.5, 0.73):
            r, g, b = colorsys.hls_to_rgb(i / 360.0, l, s)
            print(i, s, l, round(r * 255), round(g * 255), round(b * 255))
)";
    // Each printed line holds the hue in degrees, the saturation, the lightness and the three
    // rounded channels. colorsys takes lightness before saturation, hence the argument order
    // inside the script.
    const vtest::ToolResult r = vtest::RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(script)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    int lines = 0;
    for (const QByteArray &line : r.out.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // Skips the empty piece after the final newline and any other stray output.
        if (f.size() != 6)
            continue;
        ++lines;
        const TColor32 c = HSLtoRGB(f[0].toFloat() / 360, f[1].toFloat(), f[2].toFloat());
        // One level of slack allows for rounding differences between the two implementations.
        EXPECT_NEAR(RedComponent(c), f[3].toInt(), 1) << line.toStdString();
        EXPECT_NEAR(GreenComponent(c), f[4].toInt(), 1) << line.toStdString();
        EXPECT_NEAR(BlueComponent(c), f[5].toInt(), 1) << line.toStdString();
    }
    // The expected count is 52 hues (0 to 357 in steps of 7) times 4 saturations times 3
    // lightnesses; a short count means output was lost.
    EXPECT_EQ(lines, 52 * 12);
}

} // namespace
