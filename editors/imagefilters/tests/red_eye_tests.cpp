#include "editors/imagefilters/red_eye.h"

#include "platform/codecs/tests/image_fixtures.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

Bitmap32 Filled(int w, int h, TColor32 c) {
    Bitmap32 b(w, h);
    b.Clear(c);
    return b;
}

struct RedEyePixelCase {
    const char *name;
    TColor32 before;
    TColor32 after;
};

class RedEyePixel : public ::testing::TestWithParam<RedEyePixelCase> {};

// A uniform area of one colour, corrected inside a rectangle well away from
// the edges; the pixel in the middle shows the rule.
TEST_P(RedEyePixel, CorrectsByTheRedRule) {
    const RedEyePixelCase &c = GetParam();
    Bitmap32 b = Filled(20, 20, c.before);
    RemoveRedEye(b, TRect{5, 5, 15, 15});
    EXPECT_EQ(b.Pixel(10, 10), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, RedEyePixel,
    ::testing::Values(RedEyePixelCase{"dark_red", Color32(200, 90, 60), Color32(90, 90, 60)},
                      RedEyePixelCase{"skin", Color32(200, 150, 100), Color32(200, 150, 100)},
                      RedEyePixelCase{"pure_red", Color32(255, 0, 0), Color32(0, 0, 0)},
                      RedEyePixelCase{"black", Color32(0, 0, 0), Color32(0, 0, 0)},
                      RedEyePixelCase{"grey", Color32(128, 128, 128), Color32(128, 128, 128)},
                      RedEyePixelCase{"blue_wins", Color32(180, 20, 92), Color32(92, 20, 92)},
                      RedEyePixelCase{"alpha_kept", Color32(200, 90, 60, 77), Color32(90, 90, 60, 77)}),
    [](const auto &info) { return std::string(info.param.name); });

// Exactly the grown rectangle changes (its right and bottom edges
// exclusive), nothing around it.
TEST(RedEye, ChangesOnlyTheGrownRectangle) {
    const TColor32 red = Color32(220, 40, 30);
    Bitmap32 b = Filled(30, 24, red);
    int changes = 0;
    b.OnChange = [&] { ++changes; };
    RemoveRedEye(b, TRect{8, 6, 14, 12});
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const bool inside = x >= 6 && x < 16 && y >= 4 && y < 14;
            EXPECT_EQ(b.Pixel(x, y), inside ? Color32(40, 40, 30) : red) << x << "," << y;
        }
    EXPECT_EQ(changes, 1);
}

struct MaskRectCase {
    const char *name;
    TRect in;
    TRect out;
    bool built;
};

class RedEyeMaskRect : public ::testing::TestWithParam<MaskRectCase> {};

// The rectangle grows by 2 and is clamped to the last column and row; one
// beside the picture builds no mask and reads nothing (the sanitizers watch).
TEST_P(RedEyeMaskRect, GrowsAndClamps) {
    const MaskRectCase &c = GetParam();
    const Bitmap32 b = Filled(40, 30, Color32(200, 90, 60));
    TRect r = c.in;
    const std::unique_ptr<Bitmap32> mask = RedEyeMask(r, b);
    EXPECT_EQ(r, c.out);
    ASSERT_EQ(mask != nullptr, c.built);
    if (mask) {
        EXPECT_EQ(mask->Width(), c.out.Right - c.out.Left);
        EXPECT_EQ(mask->Height(), c.out.Bottom - c.out.Top);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, RedEyeMaskRect,
    ::testing::Values(MaskRectCase{"inside", {10, 10, 20, 15}, {8, 8, 22, 17}, true},
                      MaskRectCase{"top_left", {-6, -4, 3, 2}, {0, 0, 5, 4}, true},
                      MaskRectCase{"bottom_right", {35, 25, 50, 40}, {33, 23, 39, 29}, true},
                      MaskRectCase{"point", {12, 12, 12, 12}, {10, 10, 14, 14}, true},
                      MaskRectCase{"right_of_it", {60, 5, 70, 9}, {58, 3, 39, 11}, false},
                      MaskRectCase{"above_it", {5, -30, 9, -10}, {3, 0, 11, -8}, false},
                      MaskRectCase{"inverted", {20, 20, 10, 10}, {18, 18, 12, 12}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RedEye, RectangleBesideThePictureChangesNothing) {
    const TColor32 red = Color32(255, 0, 0);
    Bitmap32 b = Filled(16, 16, red);
    int changes = 0;
    b.OnChange = [&] { ++changes; };
    RemoveRedEye(b, TRect{40, 40, 50, 50});
    RemoveRedEye(b, TRect{-20, 3, -5, 8});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(b.Pixel(x, y), red);
    EXPECT_EQ(changes, 0);
}

// Twice smoothing keeps a lone red pixel with mask strength 31, and it is
// corrected; its grey neighbours are not red enough to change.
TEST(RedEye, IsolatedRedPixelKeepsItsMaskAndIsCorrected) {
    const TColor32 grey = Color32(120, 120, 120);
    Bitmap32 b = Filled(20, 20, grey);
    b.SetPixel(10, 10, Color32(200, 90, 60));
    TRect r{7, 7, 14, 14};
    const std::unique_ptr<Bitmap32> mask = RedEyeMask(r, b);
    ASSERT_TRUE(mask);
    EXPECT_EQ(BlueComponent(mask->Pixel(10 - r.Left, 10 - r.Top)), 31);
    RemoveRedEye(b, TRect{7, 7, 14, 14});
    EXPECT_EQ(b.Pixel(10, 10), Color32(90, 90, 60));
    EXPECT_EQ(b.Pixel(9, 10), grey);
}

class RedEyeVersusMagick : public vtest::TempDirTest {};

// Red discs on skin tone drawn by ImageMagick: inside the grown rectangle
// the eyes lose their red, outside it ImageMagick counts no changed pixel.
TEST_F(RedEyeVersusMagick, NothingChangesOutsideTheGrownRectangle) {
    VTEST_REQUIRE_TOOL("convert");
    VTEST_REQUIRE_TOOL("compare");
    ASSERT_TRUE(imgtest::Convert({"-size", "120x80", "xc:rgb(224,172,140)", "-fill", "rgb(210,30,40)", "-draw",
                                  "circle 40,40 40,50", "-draw", "circle 85,40 85,48", "-depth", "8",
                                  Path("face.png")}));
    Bitmap32 b(imgtest::MagickPixels(Path("face.png")));
    ASSERT_EQ(b.Width(), 120);
    const TRect eye{28, 28, 53, 53}; // the left disc; grown: 26..55 × 26..55
    RemoveRedEye(b, eye);
    EXPECT_EQ(RedComponent(b.Pixel(40, 40)), 40);
    EXPECT_EQ(RedComponent(b.Pixel(85, 40)), 210);
    ASSERT_TRUE(b.Image().save(Path("fixed.png")));

    const QString blank = QStringLiteral("rectangle 26,26 54,54");
    ASSERT_TRUE(imgtest::Convert({Path("face.png"), "-fill", "black", "-draw", blank, Path("a.png")}));
    ASSERT_TRUE(imgtest::Convert({Path("fixed.png"), "-alpha", "off", "-fill", "black", "-draw", blank,
                                  Path("b.png")}));
    const vtest::ToolResult r =
        vtest::RunTool(QStringLiteral("compare"), {"-metric", "AE", Path("a.png"), Path("b.png"), "null:"});
    EXPECT_EQ(r.err.trimmed(), QByteArray("0"));
}

} // namespace
