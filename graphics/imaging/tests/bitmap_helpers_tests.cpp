// Convolution (against ImageMagick), fitting, cropping, tiling, checkerboard,
// thumbnails; the blend rules, the blurred shadow and sharpening.

#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/pixel_blend.h"
#include "platform/codecs/tests/image_fixtures.h"

namespace {

// Red climbs from 0 to 255 across the width and green down the height, while blue mixes both
// coordinates modulo 256 so that neighbouring pixels differ. std::max(1, w - 1) keeps a one-pixel
// side from dividing by zero. For example, with w = 40 the column x = 20 gets red 20 × 255 / 39 =
// 130.
Bitmap32 Gradient(int w, int h) {
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, Color32(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), (x * 7 + y * 13) & 255));
    return b;
}

TEST(FitSize, KeepsProportionsAndRefusesEmptyBoxes) {
    // Each case gives the source size, the box and the expected fit. -1, -1 is expected when the
    // source or the box has a zero side. The 50×25 case shows that fitting also enlarges. 3×2 in
    // 5×5 gives 5 × 2 / 3 = 3.33, which truncates to 3.
    const struct {
        int w, h, mw, mh, ew, eh;
    } cases[] = {{400, 200, 100, 100, 100, 50}, {200, 400, 100, 100, 50, 100}, {50, 25, 100, 100, 100, 50},
                 {0, 300, 100, 100, -1, -1},    {300, 0, 100, 100, -1, -1},    {300, 200, 100, 0, -1, -1},
                 {300, 200, 0, 100, -1, -1},    {3, 2, 5, 5, 5, 3},            {5, 2, 5, 5, 5, 2}};
    for (const auto &c : cases) {
        // w and h start at 0, so a FitSize call that never writes them shows up as 0x0 and not as
        // a false match with -1.
        int w = 0, h = 0;
        FitSize(c.w, c.h, c.mw, c.mh, w, h);
        EXPECT_EQ(QSize(w, h), QSize(c.ew, c.eh)) << c.w << "x" << c.h << " in " << c.mw << "x" << c.mh;
    }
}

TEST(Crop, ToRectAndBeyondTheEdges) {
    const Bitmap32 original = Gradient(40, 40);
    Bitmap32 b(original);
    b.MasterAlpha = 99;
    // The rect reaches 10 pixels past every side of the 40×40 picture, so the crop keeps every
    // pixel and must also keep MasterAlpha.
    CropBitmap32ToRect(b, QRect(-10, -10, 60, 60));
    EXPECT_EQ(b.Image(), original.Image()) << "the whole picture";
    EXPECT_EQ(b.MasterAlpha, 99);

    b = original;
    // The arguments are x, y, width and height: columns 5..14 and rows 6..9 are kept, so corner
    // (9, 3) comes from (14, 9).
    CropBitmap32(b, 5, 6, 10, 4);
    ASSERT_EQ(b.Image().size(), QSize(10, 4));
    EXPECT_EQ(b.Pixel(0, 0), original.Pixel(5, 6));
    EXPECT_EQ(b.Pixel(9, 3), original.Pixel(14, 9));

    // X at the width becomes width − Width − 1; what lies outside is clear.
    b = original;
    // Traced on x: 40 − 50 − 1 = −11, so source column 0 lands at column 11. Column 10 lies left
    // of the source and stays 0.
    CropBitmap32(b, 40, -3, 50, 5);
    ASSERT_EQ(b.Image().size(), QSize(50, 5));
    EXPECT_EQ(b.Pixel(11, 0), original.Pixel(0, 0));
    EXPECT_EQ(b.Pixel(10, 0), 0u);

    b = original;
    // A zero width leaves an empty bitmap instead of a zero-sized image.
    CropBitmap32(b, 0, 0, 0, 5);
    EXPECT_TRUE(b.Empty());
}

// Opaque pixels stay, clear ones turn white, translucent ones mix with white.
TEST(FlattenOntoWhite, MixesByAlphaAndLeavesItOpaque) {
    const struct {
        TColor32 pixel, flat;
    } cases[] = {{Color32(200, 10, 30), Color32(200, 10, 30)},
                 {Color32(200, 10, 30, 0), Color32(255, 255, 255)},
                 {Color32(0, 0, 0, 128), Color32(127, 127, 127)},
                 {Color32(0, 0, 255, 64), Color32(191, 191, 255)}};
    // One pixel per case in a single row. MasterAlpha 40 is set only to show that flattening
    // leaves it alone.
    Bitmap32 b(int(std::size(cases)), 1);
    b.MasterAlpha = 40;
    for (int i = 0; i < int(std::size(cases)); ++i)
        b.SetPixel(i, 0, cases[i].pixel);
    FlattenOntoWhite(b);
    // Worked values: black at alpha 128 over white gives 255 × 127 / 255 = 127, and blue at 64
    // gives 255 × 191 / 255 = 191 in red and green. A tolerance of 1 covers either rounding.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const TColor32 got = b.Pixel(i, 0), want = cases[i].flat;
        EXPECT_EQ(AlphaComponent(got), 255) << i;
        EXPECT_NEAR(RedComponent(got), RedComponent(want), 1) << i;
        EXPECT_NEAR(GreenComponent(got), GreenComponent(want), 1) << i;
        EXPECT_NEAR(BlueComponent(got), BlueComponent(want), 1) << i;
    }
    EXPECT_EQ(b.MasterAlpha, 40) << "the pixels change, not the drawing settings";
}

TEST(Checkerboard, CellsAndCorner) {
    Bitmap32 b(16, 16);
    const TColor32 c0 = 0xFF111111u, c1 = 0xFF222222u;
    // The expectations put cell edges every 4 pixels for size 3 and every pixel for size 1. Cells
    // whose column and row indices add to an even number take c1: (15, 12) lies in cell (3, 3) and
    // (15, 11) lies in cell (3, 2).
    CheckerboardFill(b, c0, c1, 3);
    EXPECT_EQ(b.Pixel(0, 0), c1) << "the top-left cell has the second colour";
    EXPECT_EQ(b.Pixel(3, 3), c1);
    EXPECT_EQ(b.Pixel(4, 0), c0);
    EXPECT_EQ(b.Pixel(0, 4), c0);
    EXPECT_EQ(b.Pixel(4, 4), c1);
    EXPECT_EQ(b.Pixel(15, 11), c0);
    EXPECT_EQ(b.Pixel(15, 12), c1);
    CheckerboardFill(b, c0, c1, 1);
    EXPECT_EQ(b.Pixel(1, 0), c0);
    EXPECT_EQ(b.Pixel(1, 1), c1);
}

TEST(Tile, ModesDrawAtLeastOneTileAndLeaveTheLastLine) {
    // The blue tile carries a single red marker at its corner, so counting red pixels in the
    // target counts the tiles drawn whole.
    Bitmap32 tile(30, 30);
    tile.Clear(Color32(0, 0, 200));
    tile.SetPixel(0, 0, Color32(255, 0, 0));
    Bitmap32 target(100, 50);
    TileBitmap32(target, tile, 0, 0, 0);
    int markers = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            markers += target.Pixel(x, y) == Color32(255, 0, 0);
    // From the origin, tiles start at columns 0, 30, 60 and 90 and at rows 0 and 30. That gives 4
    // × 2 markers; the tiles at column 90 and row 30 are clipped, but their corner pixels still
    // land inside.
    EXPECT_EQ(markers, 8) << "4 × 2 tiles";

    Bitmap32 small(10, 10);
    TileBitmap32(small, tile, 20, 20, 0); // starts beyond the target: still one tile
    // The one tile drawn at (20, 20) lies wholly outside the 10×10 target, so its inside stays
    // clear.
    EXPECT_EQ(small.Pixel(5, 5), 0u);

    Bitmap32 columns(100, 50);
    // Mode 1 is started 15 pixels left, which checks that a negative offset still covers the
    // target up to the untouched last row.
    TileBitmap32(columns, tile, -15, 0, 1);
    EXPECT_EQ(AlphaComponent(columns.Pixel(50, 48)), 255);
    EXPECT_EQ(columns.Pixel(50, 49), 0u) << "the last row stays";
    Bitmap32 rows(100, 50);
    TileBitmap32(rows, tile, 0, 0, 2);
    EXPECT_EQ(AlphaComponent(rows.Pixel(98, 20)), 255);
    EXPECT_EQ(rows.Pixel(99, 20), 0u) << "the last column stays";
    // This only has to return; nothing is checked afterwards.
    TileBitmap32(rows, Bitmap32(), 0, 0, 0); // an empty tile draws nothing and ends
}

TEST(Convolution, AverageAndBorders) {
    Bitmap32 tiny = Gradient(2, 2);
    const QImage before = tiny.Image().copy();
    // A 2×2 bitmap has no pixel with eight neighbours, and border pixels are never changed, so the
    // picture stays as it was.
    AverageNeighbours3x3(tiny);
    EXPECT_EQ(tiny.Image(), before) << "no interior pixels";

    Bitmap32 b(3, 3);
    b.Clear(Color32(10, 20, 30, 77));
    b.SetPixel(1, 1, Color32(250, 250, 250, 200));
    b.SetPixel(0, 0, Color32(18, 28, 38, 77));
    // Seven neighbours of the centre are (10, 20, 30) and the corner is (18, 28, 38): red (70 +
    // 18) / 8 = 11, green 21, blue 31. The centre's own value and its alpha are left out of the
    // mean. The corner is a border pixel and keeps its value.
    AverageNeighbours3x3(b);
    EXPECT_EQ(b.Pixel(1, 1), Color32(11, 21, 31, 200)) << "mean of the eight neighbours, alpha kept";
    EXPECT_EQ(b.Pixel(0, 0), Color32(18, 28, 38, 77));

    const int weights[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    Bitmap32 z = Gradient(5, 5);
    const QImage zb = z.Image().copy();
    // An identity kernel with divisor 0 must return the image unchanged, which shows that the zero
    // divisor is not used to divide.
    Convolve3x3Int(weights, 0, 0, z); // a divisor of 0 counts as 1
    EXPECT_EQ(z.Image(), zb);
}

// Our kernels correlate in row order; ImageMagick's Convolve turns the
// kernel by 180°, so it is given the turned kernel.
TEST(Convolution, AgreesWithImageMagick) {
    VTEST_REQUIRE_TOOL("convert");
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src.png"));
    // The test draws a 31×23 photographic picture through ImageMagick, so both sides read the same
    // 8-bit pixels.
    QStringList args = imgtest::PhotoArgs(31, 23);
    args << QStringLiteral("-depth") << QStringLiteral("8") << src;
    ASSERT_TRUE(imgtest::Convert(args));
    const QImage original = imgtest::MagickPixels(src);
    const struct {
        const char *what;
        float w[9];
        float divisor, bias;
    } cases[] = {
        {"sharpen", {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 0},
        {"blur", {1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0},
        {"edge", {1, 0, -1, 2, 0, -2, 1, 0, -1}, 2, 128},
        {"shift", {0, 0, 0, 0, 0, 1, 0, 0, 0}, 1, 0},
    };
    for (const auto &c : cases) {
        QStringList kernel;
        // Walking k from 8 down to 0 turns the kernel by 180°. Each weight is divided by the
        // divisor here because ImageMagick has no separate divisor.
        for (int k = 8; k >= 0; --k)
            kernel << QString::number(double(c.w[k] / c.divisor), 'g', 9);
        const QString out = dir.filePath(QStringLiteral("out.png"));
        // ImageMagick takes the bias as a percentage of its range: 128 / 255 × 100 ≈ 50.2 %.
        // -channel RGB leaves alpha out of the convolution.
        QStringList convert{src, QStringLiteral("-define"), QStringLiteral("convolve:bias=%1").arg(double(c.bias) / 255.0 * 100.0) + QLatin1Char('%'),
                            QStringLiteral("-channel"), QStringLiteral("RGB"), QStringLiteral("-morphology"), QStringLiteral("Convolve"), QStringLiteral("3x3: ") + kernel.join(QLatin1Char(',')), out};
        ASSERT_TRUE(imgtest::Convert(convert)) << c.what;
        const QImage theirs = imgtest::MagickPixels(out);

        Bitmap32 ours(original);
        Convolve3x3Float(c.w, ours, c.divisor, c.bias);
        Bitmap32 oursInt(original);
        // Every weight in the cases is a whole number, so the integer kernel matches the float one
        // exactly.
        const int iw[9] = {int(c.w[0]), int(c.w[1]), int(c.w[2]), int(c.w[3]), int(c.w[4]), int(c.w[5]), int(c.w[6]), int(c.w[7]), int(c.w[8])};
        Convolve3x3Int(iw, qint16(c.divisor), qint16(c.bias), oursInt);
        // Only the interior is compared, because ImageMagick computes its edge pixels from virtual
        // pixels, whereas ours leave the one-pixel border as it was.
        const QRect interior(1, 1, original.width() - 2, original.height() - 2);
        // A difference of 1 is allowed for the different rounding of the two programs.
        EXPECT_LE(imgtest::MaxDiff(ours.Image().copy(interior), theirs.copy(interior), false), 1) << c.what;
        EXPECT_LE(imgtest::MaxDiff(oursInt.Image().copy(interior), theirs.copy(interior), false), 1) << c.what;
        // The border stays as it was.
        EXPECT_EQ(ours.Pixel(0, 5), Bitmap32(original).Pixel(0, 5)) << c.what;
    }
}

TEST(Drawing, FittedCentredAndThumbnails) {
    Bitmap32 source(40, 20);
    source.Clear(Color32(0, 0, 0));
    source.MasterAlpha = 128;
    source.StretchFilter = TStretchFilter::sfNearest;
    Bitmap32 target;
    // A 40×20 source fitted into 10×10 gives 10×5. It is drawn at MasterAlpha 128 over a
    // checkerboard.
    DrawBitmap32Fitted(target, source, 10, 10, TStretchFilter::sfLinear);
    ASSERT_EQ(target.Image().size(), QSize(10, 5));
    // 204 × (255 − 128) / 255 = 101.6, which gives 102 over a #CCCCCC cell; over white, 255 × 127
    // / 255 = 127.
    EXPECT_EQ(target.Pixel(0, 0), Color32(102, 102, 102)) << "checkerboard #CCCCCC half covered by black";
    EXPECT_EQ(target.Pixel(4, 0), Color32(127, 127, 127)) << "white half covered";
    // Drawing may switch the source's filter and draw mode while it works, and both must be back
    // afterwards.
    EXPECT_EQ(source.StretchFilter, TStretchFilter::sfNearest) << "restored";
    EXPECT_EQ(source.DrawMode, TDrawMode::dmOpaque);

    Bitmap32 box(10, 10);
    box.Clear(Color32(255, 255, 255));
    Bitmap32 red(20, 10);
    red.Clear(Color32(255, 0, 0));
    // 20×10 red scaled into 10×10 becomes 10×5, placed from row (10 − 5) / 2 = 2, so rows 2..6 are
    // red.
    DrawBitmap32Centred(box, red, TStretchFilter::sfLinear);
    EXPECT_EQ(box.Pixel(5, 1), Color32(255, 255, 255));
    EXPECT_EQ(box.Pixel(5, 2), Color32(255, 0, 0)) << "5 rows centred from (10 − 5) div 2";
    EXPECT_EQ(box.Pixel(5, 6), Color32(255, 0, 0));
    EXPECT_EQ(box.Pixel(5, 7), Color32(255, 255, 255));

    // A height of 0 takes the height from the proportions: 8 × 10 / 20 = 4.
    const QImage thumb = MakeThumbnailBitmap(red.Image(), 8, 0, Color32(0, 255, 0), TStretchFilter::sfLanczos);
    EXPECT_EQ(thumb.size(), QSize(8, 4)) << "height from the proportions";
    // With an 8×8 box, the 8×4 picture is centred on the green fill, so the top row stays green.
    const QImage square = MakeThumbnailBitmap(red.Image(), 8, 8, Color32(0, 255, 0), TStretchFilter::sfLanczos);
    EXPECT_EQ(square.pixel(4, 0), Color32(0, 255, 0));
    EXPECT_EQ(square.pixel(4, 4), Color32(255, 0, 0));
    EXPECT_TRUE(MakeThumbnailBitmap(QImage(), 8, 8, 0, TStretchFilter::sfNearest).isNull());

    Bitmap32 r = Gradient(10, 10);
    // Resampling sets the size independently in each direction, without keeping the proportions.
    ResampleBitmap32(r, 5, 7, TStretchFilter::sfLanczos);
    EXPECT_EQ(r.Image().size(), QSize(5, 7));
    EXPECT_EQ(r.StretchFilter, TStretchFilter::sfLanczos) << "the filter stays set";
}

TEST(BlendRules, IntegerFormulas) {
    using Rule = void (*)(TColor32, TColor32 &, TColor32);
    const struct {
        const char *what;
        Rule rule;
        // F is the foreground, B is the background changed in place, and M is the master weight.
        TColor32 F, B, M, expected;
    } cases[] = {
        {"blend opaque rounds down", BlendOpaqueCombine, Color32(0, 0, 0, 128), Color32(1, 1, 1, 7), 255, Color32(0, 0, 0, 255)},
        {"blend opaque full", BlendOpaqueCombine, Color32(200, 100, 50, 255), Color32(0, 0, 0, 0), 0, Color32(199, 99, 49, 255)},
        {"alpha from blue", AlphaFromBlueCombine, Color32(1, 2, 77, 3), Color32(10, 20, 30, 40), 255, Color32(10, 20, 30, 77)},
        {"darken", DarkenCombine, Color32(100, 200, 0, 255), Color32(150, 150, 150, 9), 255, Color32(100, 150, 1, 9)},
        {"darken without weight", DarkenCombine, Color32(0, 0, 0, 255), Color32(150, 150, 150), 0, Color32(150, 150, 150)},
        {"multiply", MultiplyCombine, Color32(128, 255, 0, 255), Color32(200, 200, 200), 255, Color32(100, 199, 1)},
        {"multiply by half master", MultiplyCombine, Color32(0, 0, 0, 255), Color32(200, 200, 200), 128, Color32(100, 100, 100)},
    };
    for (const auto &c : cases) {
        TColor32 b = c.B;
        c.rule(c.F, b, c.M);
        EXPECT_EQ(b, c.expected) << c.what << " got " << std::hex << b;
    }
}

TEST(Shadow, GrowsBlursAndTakesTheColour) {
    Bitmap32 b(10, 10);
    b.Clear(Color32(1, 2, 3, 255));
    int changes = 0;
    // The counter checks that the resize and redraw are reported at least once.
    b.OnChange = [&changes] { ++changes; };
    MakeBlurredShadow(b, Color32(40, 50, 60), 3);
    // Radius 3 grows each side by 4: 10 + 2 × 4 = 18.
    ASSERT_EQ(b.Image().size(), QSize(18, 18));
    EXPECT_GE(changes, 1);
    for (int i = 0; i < 18; ++i) {
        // The outermost ring is fully clear on all four sides.
        EXPECT_EQ(AlphaComponent(b.Pixel(i, 0)), 0);
        EXPECT_EQ(AlphaComponent(b.Pixel(0, i)), 0);
        EXPECT_EQ(AlphaComponent(b.Pixel(i, 17)), 0);
        EXPECT_EQ(AlphaComponent(b.Pixel(17, i)), 0);
    }
    EXPECT_EQ(b.Pixel(9, 9), Color32(40, 50, 60, 255));
    EXPECT_EQ(b.Pixel(8, 8) & 0x00FFFFFFu, Color32(40, 50, 60) & 0x00FFFFFFu);
    // On the edge of the opaque block the taps 4 + 3 + 2 + 1 of 16 are
    // covered; at the corner that happens in both passes.
    EXPECT_EQ(AlphaComponent(b.Pixel(4, 9)), 255 * 10 / 16);
    EXPECT_EQ(AlphaComponent(b.Pixel(4, 4)), (255 * 10 / 16) * 10 / 16);
    // Column 4 mirrors column 17 − 4 = 13 in an 18-pixel row.
    EXPECT_EQ(b.Pixel(4, 9), b.Pixel(13, 9)) << "symmetric";

    Bitmap32 same(4, 4);
    same.Clear(Color32(9, 9, 9));
    // Radius 0 leaves both the size and the pixels untouched, and the shadow colour is not
    // applied.
    MakeBlurredShadow(same, Color32(1, 1, 1), 0);
    EXPECT_EQ(same.Image().size(), QSize(4, 4));
    EXPECT_EQ(same.Pixel(0, 0), Color32(9, 9, 9));
}

TEST(Sharpen, AmountZeroAndBorders) {
    const Bitmap32 source = Gradient(9, 7);
    Bitmap32 out;
    // Amount 0 gives a plain copy of the source.
    SharpenBitmap32(out, source, 0);
    EXPECT_EQ(out.Image(), source.Image());
    SharpenBitmap32(out, source, 60);
    // The first and last rows are border rows and are copied unsharpened.
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(out.Pixel(x, 0), source.Pixel(x, 0));
        EXPECT_EQ(out.Pixel(x, 6), source.Pixel(x, 6));
    }
    EXPECT_NE(out.Image(), source.Image());
    Bitmap32 flat(6, 6);
    flat.Clear(Color32(90, 90, 90));
    SharpenBitmap32(out, flat, 100);
    // On a flat picture, every neighbourhood sum equals the pixel itself, so sharpening changes
    // nothing.
    EXPECT_EQ(out.Image(), flat.Image()) << "the weights add up to one";
}

} // namespace
