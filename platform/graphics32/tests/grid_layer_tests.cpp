// The snap grid: snapping of points and the lines and dots it paints.

#include "platform/graphics32/grid_layer.h"
#include "platform/graphics32/image32.h"
#include "platform/graphics32/stipple.h"

#include <gtest/gtest.h>

namespace {

// One snap check: the options in force, the coordinate given, the coordinate expected back, and a
// name for failure messages.
struct SnapCase {
    const char *what;
    unsigned options;
    double in;
    double out;
};

TEST(GridLayer, SnapsToGridLinesAndEdgesWithinTheThreshold) {
    TImage32 image;
    image.SetBitmapSize(100, 50);
    auto *grid = image.Layers().Add<TGridLayer>();
    grid->SetGridSize(10);
    grid->SetOrigin(QPointF(3, 0));
    grid->SetSnapThreshold(2);
    const SnapCase cases[] = {
        {"near a line", soSnapGrid, 14.5, 13},
        {"just at the threshold", soSnapGrid, 15, 13},
        {"between lines", soSnapGrid, 18, 18},
        {"left of the origin", soSnapGrid, -6, -7},
        {"edge not asked for", soSnapGrid, 99, 99},
        {"right edge", soSnapGrid | soSnapBorders, 99, 100},
        {"left edge beats a farther line", soSnapGrid | soSnapBorders, 1, 0},
        {"nothing on", 0, 14.5, 14.5},
    };
    for (const SnapCase &c : cases) {
        grid->SetSnapOptions(c.options);
        double x = c.in;
        // SnapX reports whether it moved the value, so true is expected exactly when the output
        // differs from the input.
        EXPECT_EQ(grid->SnapX(x), c.out != c.in) << c.what;
        EXPECT_DOUBLE_EQ(x, c.out) << c.what;
    }
    grid->SetSnapOptions(soSnapGrid | soSnapBorders);
    QPointF p(21.5, 49);
    EXPECT_TRUE(grid->Snap(p));
    EXPECT_EQ(p, QPointF(23, 50));
    // Out-of-range settings are raised: a threshold of 0 reads back as 1, and a grid size of 0.2
    // as 1.0.
    grid->SetSnapThreshold(0);
    EXPECT_EQ(grid->SnapThreshold(), 1);
    grid->SetGridSize(0.2);
    EXPECT_EQ(grid->GridSize(), 1.0);
    EXPECT_FALSE(grid->HitTest(5, 5)) << "the grid never takes the mouse";
}

TEST(GridLayer, PaintsLinesOrDotsInsideTheBitmapAndTheClip) {
    TImage32 image;
    image.SetBitmapSize(20, 20);
    image.SetViewportSize(QSize(60, 60));
    // At scale 2 the 20 × 20 bitmap becomes 40 × 40, centred in the 60 × 60 viewport. A grid of 5
    // bitmap pixels then puts lines every 10 control pixels: 10, 20, 30 and 40. The edge at 50
    // lies past the last pixel.
    image.SetScale(2.0); // 40 × 40 at (10, 10)
    auto *grid = image.Layers().Add<TGridLayer>();
    grid->SetGridSize(5);
    grid->SetGridColor(0xFF000000);
    Bitmap32 buffer(60, 60);
    buffer.Clear(0xFFFFFFFF);
    grid->PaintClipped(buffer, buffer.BoundsRect());
    // Lines every 10 control pixels from the bitmap's corner, inside it only.
    EXPECT_EQ(buffer.Pixel(10, 25), 0xFF000000u);
    EXPECT_EQ(buffer.Pixel(30, 13), 0xFF000000u);
    EXPECT_EQ(buffer.Pixel(25, 20), 0xFF000000u);
    // (25, 25) lies between the lines on both axes.
    EXPECT_EQ(buffer.Pixel(25, 25), 0xFFFFFFFFu);
    EXPECT_EQ(buffer.Pixel(5, 20), 0xFFFFFFFFu) << "outside the bitmap";
    EXPECT_EQ(buffer.Pixel(50, 20), 0xFFFFFFFFu) << "right edge is past the last pixel";

    grid->SetGridColor(0x80000000);
    buffer.Clear(0xFFFFFFFF);
    grid->PaintClipped(buffer, buffer.BoundsRect());
    // With a half-transparent colour, a crossing darkened twice would differ from a plain line
    // pixel.
    EXPECT_EQ(buffer.Pixel(20, 20), buffer.Pixel(20, 25)) << "crossings are not darkened twice";

    grid->SetGridColor(0xFF000000);
    grid->SetStyle(TGridStyle::gsDots);
    buffer.Clear(0xFFFFFFFF);
    // Dots are drawn only at crossings. The clip rectangle ends at x 24, so the dot at (30, 30) is
    // left out.
    grid->PaintClipped(buffer, QRect(0, 0, 25, 60));
    EXPECT_EQ(buffer.Pixel(20, 20), 0xFF000000u);
    EXPECT_EQ(buffer.Pixel(20, 25), 0xFFFFFFFFu);
    EXPECT_EQ(buffer.Pixel(30, 30), 0xFFFFFFFFu) << "clipped";

    // Too dense to show at this scale: nothing is drawn.
    image.SetScale(0.2);
    // One bitmap pixel is 0.2 control pixels at this scale.
    grid->SetGridSize(1);
    buffer.Clear(0xFFFFFFFF);
    grid->PaintClipped(buffer, buffer.BoundsRect());
    EXPECT_EQ(buffer.Pixel(30, 30), 0xFFFFFFFFu);
}

TEST(Stipple, HalfStepsDoubleThePatternWithMixedPixelsBetween) {
    Bitmap32 b(10, 4);
    b.Clear(0xFF00FF00);
    TStipple s({0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}, 0.5);
    FrameRectTSP(b, QRect(0, 0, 10, 4), s);
    // B B B g W W W g B ... with g a mid grey.
    const QString expected = QStringLiteral("BBBgWWWgB");
    for (int x = 0; x < expected.size(); ++x) {
        const int red = RedComponent(b.Pixel(x, 0));
        const QChar kind = red == 0                   ? u'B'
                           : red == 255               ? u'W'
                           : (red > 120 && red < 136) ? u'g'
                                                      : u'?';
        EXPECT_EQ(kind, expected[x]) << x;
    }
    // Pixel 9 has counter 4.5, which wraps to 0.5 and mixes black with black.
    EXPECT_EQ(b.Pixel(9, 0), 0xFF000000u) << "the right edge goes on from the top";
    EXPECT_EQ(b.Pixel(4, 2), 0xFF00FF00u) << "inside untouched";
    // Clipped lines keep the counter running; huge lines end at once.
    TStipple t({0xFF000000, 0xFFFFFFFF}, 1.0);
    // The 3 clipped pixels advance the counter to 3. (0, 1) gets entry 3 % 2 = 1, white, and (1,
    // 1) gets entry 0, black.
    HorzLineTSP(b, -3, 1, 1, t);
    EXPECT_EQ(b.Pixel(0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(b.Pixel(1, 1), 0xFF000000u);
    // Lines of billions of pixels, and lines wholly off the bitmap, must finish without drawing
    // outside it.
    HorzLineTSP(b, -2000000000, 2, 2000000000, t);
    VertLineTSP(b, 20, -5, 5, t);
}

} // namespace
