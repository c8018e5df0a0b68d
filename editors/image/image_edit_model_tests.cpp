// The image editor's rules without a window: the size check, the crop
// fields and the frames' limits while dragged, the resample presets and the
// status texts.

#include "editors/image/image_edit_model.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ImageEditRules, ResampleLimitAllowsFivePercentMore) {
    struct Case {
        int w, h, limit;
        bool passes;
    };
    // Limit 3000 gives the bound 3150, so 3149 passes and 3150 on either side fails; limit 100
    // gives 105; limit 1 gives 1, so 20 × 20 fails. With the largest int as the limit, the bound
    // exceeds any int, so the largest int minus one still passes.
    const Case cases[] = {
        {3149, 2000, 3000, true}, {3150, 2000, 3000, false}, {2000, 3150, 3000, false}, {12000, 9000, 0, true},
        {10, 10, -1, false},      {20, 20, 1, false},        {104, 1, 100, true},       {105, 1, 100, false},
        // N × 5 must not overflow.
        {std::numeric_limits<int>::max() - 1, 5, std::numeric_limits<int>::max(), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PassesResampleLimit(c.w, c.h, c.limit), c.passes) << c.w << "x" << c.h << " limit " << c.limit;
}

// The crop never leaves the picture and never becomes empty.
TEST(ImageEditRules, CropFieldsAreKeptOnThePicture) {
    struct Case {
        const char *name;
        double l, t, w, h;
        TRect32 crop;
    };
    // Every case runs on 3000 × 2000. A left past the picture lands on the last column, 2999, and
    // keeps one pixel; NaN fields count as 0 before the one-pixel minimum applies.
    const Case cases[] = {
        {"inside", 10, 20, 300, 200, {10, 20, 310, 220}},
        {"width past the edge", 2900, 0, 500, 100, {2900, 0, 3000, 100}},
        {"height reaching the edge", 0, 1900, 100, 100, {0, 1900, 100, 2000}},
        {"left beyond the picture", 5000, 10, 32, 32, {2999, 10, 3000, 42}},
        {"negative", -40, -3, 64, 64, {0, 0, 64, 64}},
        {"zero size", 5, 5, 0, 0, {5, 5, 6, 6}},
        {"not a number", std::nan(""), 0, std::nan(""), 50, {0, 0, 1, 50}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CropFromFields(c.l, c.t, c.w, c.h, 3000, 2000), c.crop) << c.name;
    // With W or H zero the function returns the default rectangle before reading any field.
    EXPECT_TRUE(CropFromFields(0, 0, 10, 10, 0, 0).IsEmpty()) << "no picture, no crop";
}

TEST(ImageEditRules, FramesDraggedPastAnEdgeStayOnThePicture) {
    const int W = 300, H = 200;
    struct Case {
        const char *name;
        QRectF old, now;
        int drag;
        bool locked;
        QRectF kept;
    };
    // Rectangles are (left, top, width, height) on 300 × 200, so right 300 and bottom 200 are the
    // picture's limits; the unlocked bottom-right stops there, giving 200 × 100 from (100, 100).
    const Case cases[] = {
        {"moved past the right edge keeps its size", {200, 50, 80, 60}, {250, 50, 80, 60}, fdMove, false,
         {220, 50, 80, 60}},
        {"moved past the top-left corner", {20, 20, 80, 60}, {-30, -10, 80, 60}, fdMove, false, {0, 0, 80, 60}},
        {"unlocked corner stops at the edge", {100, 100, 60, 40}, {100, 100, 250, 150}, fdBottomRight, false,
         {100, 100, 200, 100}},
        // 2:1 before; the top stops at 0 and the left edge follows.
        {"locked top-left above the picture keeps the ratio", {100, 50, 100, 50}, {60, -30, 140, 130},
         fdTopLeft, true, {0, 0, 200, 100}},
        {"locked bottom-right past the right edge", {100, 50, 100, 50}, {100, 50, 260, 130}, fdBottomRight, true,
         {100, 50, 200, 100}},
        // The top stops at 0, the right edge follows past the picture, stops
        // there, and the top follows back down.
        {"locked top-right past the top", {100, 60, 100, 50}, {100, -40, 150, 150}, fdTopRight, true,
         {100, 10, 200, 100}},
        {"edges in whole pixels", {10, 10, 50, 50}, {10.4, 10.6, 49.7, 50.2}, fdMove, false, {10, 11, 50, 50}},
    };
    for (const Case &c : cases) {
        const QRectF kept = ClampFrameDrag(c.old, c.now, c.drag, c.locked, W, H);
        EXPECT_EQ(kept, c.kept) << c.name;
        // Locked drags must also keep Old's ratio exactly, besides matching the expected
        // rectangle.
        if (c.locked) {
            EXPECT_DOUBLE_EQ(kept.width() / kept.height(), c.old.width() / c.old.height()) << c.name;
        }
    }
}

TEST(ImageEditRules, FrameMinimumShrinksForSmallPictures) {
    EXPECT_EQ(FrameMinimum(32, 3000), 32);
    EXPECT_EQ(FrameMinimum(32, 20), 20);
    EXPECT_EQ(FrameMinimum(32, 0), 1);
}

TEST(ImageEditRules, SelectionInTheBoxsProportionsIsCentred) {
    // 100 × 150 mm fits 3000 × 2000 as 1333 × 2000 at left 833; 150 × 50 fits as 3000 × 1000, 500
    // from the top.
    EXPECT_EQ(AspectRatioCrop(100, 150, 3000, 2000), (TRect32{833, 0, 2166, 2000}));
    EXPECT_EQ(AspectRatioCrop(150, 50, 3000, 2000), (TRect32{0, 500, 3000, 1500}));
    EXPECT_EQ(AspectRatioCrop(0, 50, 300, 200), (TRect32{0, 0, 300, 200})) << "a box without a width";
}

TEST(ImageEditRules, PresetCoversItsBoxInThePicturesProportions) {
    EXPECT_EQ(PresetBox(100, 150), QSize(1181, 1772));
    // The landscape picture is bounded by the box height, 1772 × 1.5 = 2658; the portrait one by
    // the box width.
    EXPECT_EQ(PresetFieldSize(QSize(3000, 2000), 100, 150), QSize(2658, 1772));
    EXPECT_EQ(PresetFieldSize(QSize(2000, 3000), 100, 150), QSize(1181, 1772));
    EXPECT_EQ(ResampleTarget(QSize(2658, 1772), true), QSize(1772, 2658));
    EXPECT_EQ(ResampleTarget(QSize(2658, 1772), false), QSize(2658, 1772));
    EXPECT_EQ(CoupledHeight(1500, QSize(3000, 2000)), 1000);
    EXPECT_EQ(CoupledWidth(1000, QSize(3000, 2000)), 1500);
    // Covering 1181 × 886 with 850 × 1100 takes width 1181 and height 1181 × 1100 / 850 ≈ 1528.
    EXPECT_EQ(ScanOptimizeTarget(QSize(850, 1100), 80, 60), QSize(1181, 1528)) << "the box 1181 x 886 covered";
}

TEST(ImageEditRules, ResampleListByTheSpreadShown) {
    // Field 5 spells the placeholder in capitals, checking that it matches regardless of case.
    const QStringList fields = {"Box %d x %d {unit}", "Cover %d x %d", "Page %d x %d", "Double %d x %d",
                                "%d x %d {UNIT}", "%d x %d", "%d x %d", "%d x %d", "Free"};
    TResampleBook book;
    book.PageWidth = 210;
    book.PageHeight = 297;
    book.CoverWidth = 440.5;
    book.CoverHeight = 303;
    const auto captions = [&](int part) {
        book.Part = part;
        QStringList out;
        for (const TResampleEntry &e : ResampleEntries(fields, 1, "mm", 80, 60.4, book))
            out << e.Caption;
        return out;
    };
    EXPECT_EQ(captions(2), (QStringList{"Box 80 x 60.40 mm", "-", "Page 210 x 297", "Double 420 x 297", "-",
                                        "100 x 150 mm", "110 x 180", "150 x 200", "200 x 300", "-", "Free"}));
    // A cover spread shows only the cover size before the separator; a last spread shows the page
    // without the double page.
    EXPECT_EQ(captions(0).mid(2, 2), (QStringList{"Cover 440.50 x 303", "-"}));
    EXPECT_EQ(captions(3).mid(2, 2), (QStringList{"Page 210 x 297", "-"}));
    // Reset because the captions lambda left Part at 3.
    book.Part = 2;
    const QList<TResampleEntry> entries = ResampleEntries(fields, 1, "mm", 80, 60.4, book);
    // Data packs height above width: entry 0 is the element 80 × 60 (60.4 rounded), entry 3 the
    // double page 420 × 297.
    EXPECT_EQ(entries[0].Data(), (60 << 16) + 80);
    EXPECT_EQ(entries[3].Data(), (297 << 16) + 420);
    EXPECT_EQ(entries.last().Data(), 0);
    // A text from the language file is never a format: "%s", "%n" and more fields are safe.
    const QList<TResampleEntry> odd = ResampleEntries({"%n %s %s %s"}, 1, "mm", 10, 10, book);
    EXPECT_EQ(odd[0].Caption, "%n 10 10 ");
}

TEST(ImageEditRules, StatusTexts) {
    EXPECT_EQ(CropStatusText({0, 0, 3000, 2000}, 3000, 2000), "(0, 0) - (2999, 1999) = (3000, 2000)");
    EXPECT_EQ(CropStatusText({-5, 10, 4000, 20}, 3000, 2000), "(0, 10) - (2999, 19) = (3000, 10)");
    EXPECT_EQ(RedEyeStatusText(QRect(10, 20, 64, 64)), "(10, 20)  -  (73, 83)  =  (64, 64)");
    EXPECT_EQ(PointStatusText(QPoint(7, 9)), "(7, 9)");
    // At 300 dpi, 3000 px is 10 inches or 254 mm, and 2000 px is 169.33 mm.
    EXPECT_EQ(SizeStatusText(3000, 2000, 1, 300, "mm"), "3000 x 2000 px  =  254.00 x 169.33 mm");
    EXPECT_EQ(ScaleStatusText(600, 3000), "20.0 %");
}

} // namespace
