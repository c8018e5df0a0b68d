// Polygon fills and outlines on a layer bitmap.

#include "document/elements/polygons.h"

#include <gtest/gtest.h>

namespace {

constexpr TColor32 kRed = 0xFFFF0000;
constexpr TColor32 kBlue = 0xFF0000FF;

QList<TFixedPoint> Square(double l, double t, double r, double b) {
    return {{ToFixed(l), ToFixed(t)}, {ToFixed(r), ToFixed(t)}, {ToFixed(r), ToFixed(b)}, {ToFixed(l), ToFixed(b)}};
}

TEST(Polygons, PaintPolygonFillsThenOutlines) {
    Bitmap32 bmp(20, 20);
    PaintPolygon(bmp, Square(2, 2, 12, 12), kRed, kBlue);
    EXPECT_EQ(bmp.Pixel(7, 7), kBlue);
    EXPECT_EQ(bmp.Pixel(2, 7), kRed);
    EXPECT_EQ(bmp.Pixel(15, 15), 0u);

    Bitmap32 outline(20, 20);
    PaintPolygon(outline, Square(2, 2, 12, 12), kRed, 0);
    EXPECT_EQ(outline.Pixel(7, 7), 0u);
    EXPECT_EQ(outline.Pixel(12, 7), kRed);

    // Odd-even: the middle of a doubly wound star stays empty.
    Bitmap32 star(40, 40);
    const QList<TFixedPoint> points = {{ToFixed(20), ToFixed(2)}, {ToFixed(31), ToFixed(36)},
                                       {ToFixed(2), ToFixed(14)}, {ToFixed(38), ToFixed(14)},
                                       {ToFixed(9), ToFixed(36)}};
    PaintPolygon(star, points, 0, kBlue);
    EXPECT_EQ(star.Pixel(20, 20), 0u);
    EXPECT_EQ(star.Pixel(20, 8), kBlue);
}

TEST(Polygons, DashedQuadStipplesThreeAndThree) {
    Bitmap32 bmp(30, 30);
    bmp.Clear(0xFF000000);
    DrawDashedQuad(bmp, Square(1, 1, 25, 20), kRed);
    for (int x = 1; x < 25; ++x)
        EXPECT_EQ(bmp.Pixel(x, 1), ((x - 1) / 3) % 2 ? 0xFFFFFFFFu : kRed) << x;
    // The pattern runs on round the corner: 24 pixels on top, so the right edge starts anew.
    EXPECT_EQ(bmp.Pixel(25, 1), kRed);
    EXPECT_EQ(bmp.Pixel(25, 4), 0xFFFFFFFFu);
    EXPECT_EQ(bmp.Pixel(10, 10), 0xFF000000u);

    // Between pixels the colour is shared out.
    Bitmap32 half(30, 30);
    DrawDashedQuad(half, Square(1.5, 1, 25.5, 20), kRed);
    EXPECT_GT(AlphaComponent(half.Pixel(1, 1)), 0);
    EXPECT_LT(AlphaComponent(half.Pixel(1, 1)), 255);
}

TEST(Polygons, QuadOutlineOnWholePixels) {
    Bitmap32 bmp(20, 20);
    DrawQuadOutline(bmp, Square(2.4, 2.6, 10.4, 10.6), kRed);
    EXPECT_EQ(bmp.Pixel(6, 3), kRed);
    EXPECT_EQ(bmp.Pixel(6, 2), 0u);
    EXPECT_EQ(bmp.Pixel(2, 6), kRed);
    EXPECT_EQ(bmp.Pixel(6, 6), 0u);
    DrawQuadOutline(bmp, Square(1, 1, 2, 2).mid(0, 3), kBlue); // too few points: nothing
    EXPECT_EQ(bmp.Pixel(1, 1), 0u);
}

} // namespace
