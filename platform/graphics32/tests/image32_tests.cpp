// The widget-free image: mapping between control and bitmap pixels, paint
// stages, off-screen rendering and repaint reporting.

#include "platform/graphics32/image32.h"

#include <gtest/gtest.h>

namespace {

constexpr TColor32 kRed = 0xFFFF0000;
constexpr TColor32 kBlue = 0xFF0000FF;
constexpr TColor32 kGreen = 0xFF00FF00;

// One mapping check: the view settings, a control point and the bitmap pixel expected under it.
struct MapCase {
    const char *what;
    QSize viewport;
    double scale;
    QPoint scroll;
    QPoint control;
    QPoint bitmap;
};

// Bitmap 200 × 100 throughout.
class ImageMapping : public ::testing::TestWithParam<MapCase> {};

TEST_P(ImageMapping, ControlToBitmapFloorsTheFixedPointProduct) {
    const MapCase &c = GetParam();
    TImage32 image;
    ASSERT_TRUE(image.SetBitmapSize(200, 100));
    image.SetViewportSize(c.viewport);
    image.SetScale(c.scale);
    image.SetScrollPos(c.scroll);
    EXPECT_EQ(image.ControlToBitmap(c.control), c.bitmap) << c.what;
}

// At scale 0.5 the 200 × 100 bitmap is 100 × 50, centred at (100, 75), so control (99, 74) is one
// control pixel, or two bitmap pixels, before it. At scale 2 with scroll 50, (1, 1) gives (51 / 2,
// 1 / 2), floored to (25, 0). At 1.5 with scroll (10, 20), (0, 0) gives (6.67, 13.3), floored to
// (6, 13). A 200-wide bitmap in 100 pixels scrolls at most 100, and a height that fits does not
// scroll.
INSTANTIATE_TEST_SUITE_P(
    Zooms, ImageMapping,
    ::testing::Values(
        MapCase{"scale 1, scrolled sideways", {100, 100}, 1.0, {30, 0}, {0, 0}, {30, 0}},
        MapCase{"scale 1, last pixel", {100, 100}, 1.0, {30, 0}, {99, 99}, {129, 99}},
        MapCase{"scale 0.5 centred", {300, 200}, 0.5, {0, 0}, {100, 75}, {0, 0}},
        MapCase{"scale 0.5, left of the bitmap rounds down",
                {300, 200},
                0.5,
                {0, 0},
                {99, 74},
                {-2, -2}},
        MapCase{"scale 0.5, far corner", {300, 200}, 0.5, {0, 0}, {150, 100}, {100, 50}},
        MapCase{"scale 2 scrolled", {300, 200}, 2.0, {50, 0}, {1, 1}, {25, 0}},
        MapCase{"scale 2 scrolled, far corner", {300, 200}, 2.0, {50, 0}, {299, 199}, {174, 99}},
        // The reverse scale 1/3 in 16.16 is a little short of a third.
        MapCase{"scale 3, inverse scale truncated", {300, 200}, 3.0, {0, 0}, {300, 150}, {99, 49}},
        MapCase{"scale 1.5 scrolled both ways", {100, 100}, 1.5, {10, 20}, {0, 0}, {6, 13}},
        MapCase{"scroll clamped to the overhang", {100, 100}, 1.0, {500, 40}, {0, 0}, {100, 0}}));

TEST(Image32, BitmapToControlAndBackAtSeveralScales) {
    TImage32 image;
    image.SetBitmapSize(200, 100);
    image.SetViewportSize(QSize(150, 120));
    for (double scale : {0.25, 0.5, 1.0, 1.5, 2.0, 5.0}) {
        image.SetScale(scale);
        image.SetScrollPos(QPoint(17, 9));
        for (const QPointF p : {QPointF(0, 0), QPointF(40.5, 30), QPointF(199, 99)}) {
            // Only closeness is checked, because the fixed-point reverse scale is not exact.
            const QPointF back = image.ControlToBitmap(image.BitmapToControl(p));
            EXPECT_NEAR(back.x(), p.x(), 0.01) << scale;
            EXPECT_NEAR(back.y(), p.y(), 0.01) << scale;
        }
    }
}

TEST(Image32, ScrollToPointPutsTheBitmapPointUnderTheControlPoint) {
    TImage32 image;
    image.SetBitmapSize(200, 100);
    image.SetViewportSize(QSize(100, 100));
    image.SetScale(2.0);
    // At scale 2, bitmap (50, 25) is control (100, 50) unscrolled, so scrolling by (50, 0) puts it
    // at (50, 50).
    image.ScrollToPoint(QPointF(50, 25), QPointF(50, 50));
    EXPECT_EQ(image.ScrollPos(), QPoint(50, 0));
    EXPECT_EQ(image.BitmapToControl(QPoint(50, 25)), QPoint(50, 50));
    // Beyond the range the scroll stops at its end.
    image.ScrollToPoint(QPointF(199, 99), QPointF(0, 0));
    // The scaled image is 400 × 200 in 100 × 100, which caps the scroll at (300, 100).
    EXPECT_EQ(image.ScrollPos(), QPoint(300, 100));
    image.ScrollToCenter(QPointF(100, 50));
    // (100, 50) scaled is (200, 100); taking off half the viewport gives (150, 50).
    EXPECT_EQ(image.ScrollPos(), QPoint(150, 50));
}

TEST(Image32, ScaleModesAndEmptyBitmap) {
    TImage32 image;
    image.SetViewportSize(QSize(300, 200));
    EXPECT_TRUE(image.GetBitmapRect().isEmpty());
    EXPECT_EQ(image.ControlToBitmap(QPoint(7, 9)), QPoint(7, 9)) << "no bitmap: identity";
    image.SetBitmapSize(600, 200);
    image.SetScaleMode(TScaleMode::smResize);
    // smResize fits 600 × 200 into 300 × 200 at scale 0.5, giving 300 × 100 centred at y 50.
    // smStretch fills the whole viewport. smOptimal leaves 60 × 20 at scale 1, centred at ((300 -
    // 60) / 2, (200 - 20) / 2). smResize enlarges it to fit.
    EXPECT_EQ(image.GetBitmapRect(), QRect(0, 50, 300, 100));
    image.SetScaleMode(TScaleMode::smStretch);
    EXPECT_EQ(image.GetBitmapRect(), QRect(0, 0, 300, 200));
    image.SetBitmapSize(60, 20);
    image.SetScaleMode(TScaleMode::smOptimal);
    EXPECT_EQ(image.GetBitmapRect(), QRect(120, 90, 60, 20)) << "never enlarged";
    image.SetScaleMode(TScaleMode::smResize);
    EXPECT_EQ(image.GetBitmapRect(), QRect(0, 50, 300, 100));
    image.SetScaleMode(TScaleMode::smScale);
    // A negative scale and NaN are both rejected, so the scale stays 1.
    image.SetScale(-1);
    image.SetScale(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(image.ScaleX(), 1.0) << "bad scales are ignored";
}

// A layer that fills its adjusted location with one colour.
class FillLayer : public TPositionedLayer {
public:
    FillLayer(TLayerCollection *c, const QRectF &r, TColor32 colour)
        : TPositionedLayer(c), colour_(colour) {
        // The layer is scaled, so its location is in bitmap pixels and GetAdjustedLocation gives
        // control pixels.
        SetScaled(true);
        SetLocation(r);
    }

protected:
    void Paint(Bitmap32 &buffer) override {
        buffer.FillRect(MakeRect(GetAdjustedLocation()), colour_);
    }

private:
    TColor32 colour_;
};

// Stages: clear, custom stage marking the bitmap rectangle's corner, layers.
void SetUpScene(TImage32 &image) {
    image.SetBitmapSize(60, 40);
    image.Bitmap().Clear(kGreen);
    image.Color = 0xFF808080;
    image.PaintStages().Clear();
    image.PaintStages().Add(PST_CLEAR_BACKGND);
    image.PaintStages().Add(PST_DRAW_BITMAP);
    image.PaintStages().Add(PST_CUSTOM, 7);
    image.PaintStages().Add(PST_DRAW_LAYERS, LOB_VISIBLE);
    // The handler checks that the stage is the custom one with parameter 7, then blacks a 2 × 2
    // square at the bitmap's corner.
    image.OnPaintStage = [](TImage32 &sender, Bitmap32 &buffer, int stage) {
        ASSERT_EQ(sender.PaintStages()[stage].Parameter, 7u);
        const QRect r = sender.GetBitmapRect();
        buffer.FillRect(QRect(r.topLeft(), QSize(2, 2)), 0xFF000000);
    };
    image.Layers().Add<FillLayer>(QRectF(10, 10, 20, 10), kRed);
    auto *bitmapLayer = image.Layers().Add<TBitmapLayer>();
    bitmapLayer->SetScaled(true);
    bitmapLayer->SetLocation(QRectF(25, 15, 10, 10));
    bitmapLayer->Bitmap().SetSize(5, 5);
    bitmapLayer->Bitmap().Clear(kBlue);
}

TEST(Image32, OffScreenRenderingEqualsTheBuffer) {
    TImage32 image;
    SetUpScene(image);
    image.SetViewportSize(QSize(120, 90));
    image.SetScale(1.5);
    image.UpdateBuffer();
    const Bitmap32 shown = image.Buffer();
    const TCoordXForm before = image.XForm();

    Bitmap32 off(120, 90);
    image.PaintTo(off, image.GetBitmapRect());
    EXPECT_EQ(off.Image(), shown.Image());
    // The 90 × 60 bitmap is centred at (15, 15).
    EXPECT_EQ(shown.Pixel(16, 16), 0xFF000000u) << "custom stage at the bitmap's corner";
    // Red covers bitmap (10, 10) to (30, 20), which is control (30, 30) to (60, 45). Blue covers
    // (25, 15) to (35, 25), which is (52.5, 37.5) to (67.5, 52.5).
    EXPECT_EQ(shown.Pixel(31, 31), kRed);
    EXPECT_EQ(shown.Pixel(55, 40), kBlue);
    EXPECT_EQ(shown.Pixel(0, 0), 0xFF808080u);

    // The same scene into a bitmap of twice the bitmap's size.
    Bitmap32 big(120, 80);
    // A target of 120 × 80 doubles the 60 × 40 bitmap. Red then spans (20, 20) to (60, 40) and
    // blue spans (50, 30) to (70, 50), with the far edge not included.
    image.PaintTo(big, QRect(0, 0, 120, 80));
    EXPECT_EQ(big.Pixel(21, 21), kRed);
    EXPECT_EQ(big.Pixel(19, 19), kGreen);
    EXPECT_EQ(big.Pixel(51, 31), kBlue);
    EXPECT_EQ(big.Pixel(69, 49), kBlue);
    EXPECT_EQ(big.Pixel(70, 50), kGreen);
    // The view itself is untouched.
    EXPECT_EQ(image.XForm().ShiftX, before.ShiftX);
    EXPECT_EQ(image.XForm().ScaleX, before.ScaleX);
    EXPECT_TRUE(image.BufferValid());
}

TEST(Image32, DrawLayersStageTakesOnlyLayersMatchingItsMask) {
    TImage32 image;
    image.SetBitmapSize(20, 20);
    image.SetViewportSize(QSize(20, 20));
    image.PaintStages().Clear();
    // The buffer is cleared to white, which is what the unmarked blue layer's place keeps.
    image.PaintStages().Add(PST_CLEAR_BUFFER);
    image.PaintStages().Add(PST_DRAW_LAYERS, LOB_RESERVED_24);
    auto *marked = image.Layers().Add<FillLayer>(QRectF(0, 0, 5, 5), kRed);
    image.Layers().Add<FillLayer>(QRectF(10, 10, 5, 5), kBlue);
    marked->SetLayerOptions(marked->LayerOptions() | LOB_RESERVED_24);
    Bitmap32 out(20, 20);
    image.PaintTo(out, QRect(0, 0, 20, 20));
    EXPECT_EQ(out.Pixel(1, 1), kRed);
    EXPECT_EQ(out.Pixel(11, 11), 0xFFFFFFFFu);
}

TEST(Image32, RepaintRequestsAreGatheredInsideAnUpdate) {
    TImage32 image;
    image.SetBitmapSize(100, 100);
    image.SetViewportSize(QSize(100, 100));
    QList<QRect> reported;
    int geometry = 0;
    image.OnInvalidate = [&](const QRect &r) { reported << r; };
    image.OnGeometryChange = [&] { ++geometry; };
    auto *layer = image.Layers().Add<FillLayer>(QRectF(10, 10, 10, 10), kRed);
    reported.clear();

    // Inside an update, invalidations and geometry notices are held back. EndUpdate reports them
    // as one rectangle, here the whole viewport after the scale change, and one geometry notice.
    image.BeginUpdate();
    layer->SetLocation(QRectF(50, 50, 10, 10));
    image.SetScale(2.0);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(geometry, 0);
    image.EndUpdate();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], QRect(0, 0, 100, 100));
    EXPECT_EQ(geometry, 1);
    image.EndUpdate(); // one too many does no harm
    EXPECT_EQ(image.UpdateCount(), 0);

    reported.clear();
    image.SetScale(1.0);
    // The scale change's report is discarded, so only the layer move is counted.
    reported.clear();
    layer->SetLocation(QRectF(20, 20, 10, 10));
    ASSERT_EQ(reported.size(), 2) << "old and new place";
    EXPECT_TRUE(reported[0].contains(QRect(50, 50, 10, 10)));
    EXPECT_TRUE(reported[1].contains(QRect(20, 20, 10, 10)));
}

// Draws into its own bitmap while painted, as elements render lazily.
class LazyLayer : public TBitmapLayer {
public:
    using TBitmapLayer::TBitmapLayer;

protected:
    void Paint(Bitmap32 &buffer) override {
        Bitmap().SetSize(4, 4);
        Bitmap().Clear(kBlue);
        Bitmap().Changed();
        TBitmapLayer::Paint(buffer);
    }
};

TEST(Image32, ChangesMadeWhilePaintingDoNotAskForAnotherPaint) {
    TImage32 image;
    image.SetBitmapSize(10, 10);
    image.SetViewportSize(QSize(10, 10));
    auto *layer = image.Layers().Add<LazyLayer>();
    layer->SetLocation(QRectF(0, 0, 4, 4));
    int reports = 0;
    image.OnInvalidate = [&](const QRect &) { ++reports; };
    // Changed asks for one repaint. The layer's Paint changes its own bitmap during UpdateBuffer,
    // but that must not ask for another repaint or leave the buffer invalid.
    image.Changed();
    ASSERT_EQ(reports, 1);
    image.UpdateBuffer();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(image.BufferValid());
    EXPECT_EQ(image.Buffer().Pixel(1, 1), kBlue);
}

TEST(Image32, StageListEdits) {
    TPaintStages stages;
    stages.Add(PST_CLEAR_BUFFER);
    stages.Add(PST_CUSTOM, 20);
    // Inserting past the end appends, so 61 ends up at index 3. Deleting index 10 is ignored, and
    // the deletion of 0 leaves 1, 20 and 61.
    stages.Insert(1, PST_CUSTOM, 1);
    stages.Insert(99, PST_CUSTOM, 61);
    ASSERT_EQ(stages.Count(), 4);
    EXPECT_EQ(stages[1].Parameter, 1u);
    EXPECT_EQ(stages[3].Parameter, 61u);
    stages.Delete(0);
    stages.Delete(10);
    EXPECT_EQ(stages.Count(), 3);
    EXPECT_EQ(stages[0].Parameter, 1u);
}

} // namespace

namespace {

// Writes down the view's mapping each time it hears that it changed.
class MappingProbe : public TCustomLayer {
public:
    using TCustomLayer::TCustomLayer;
    std::vector<int> shifts; // the mapping's ShiftX at each notice

protected:
    // The mapping is read from the collection when the notice comes, so it records the mapping
    // already in force.
    void MappingChanged() override { shifts.push_back(LayerCollection()->XForm().ShiftX); }
};

} // namespace

// Layers hear of every change of the mapping, with the new mapping already
// in force; a rendering in another mapping hands the view's back after.
TEST(Image32, LayersHearOfMappingChanges) {
    TImage32 image;
    image.SetViewportSize(QSize(100, 100));
    ASSERT_TRUE(image.SetBitmapSize(400, 100));
    auto *probe = image.Layers().Add<MappingProbe>();
    // 400 pixels in 100 at scale 1 can scroll, so a scroll of 30 gives ShiftX -30.
    image.SetScrollPos(QPoint(30, 0));
    ASSERT_EQ(probe->shifts, std::vector<int>({-30}));
    image.SetScale(2);
    EXPECT_EQ(probe->shifts.back(), image.XForm().ShiftX);
    // The layers' shift counts as a mapping change: scroll, scale and shift give three notices.
    image.Layers().SetShift(QPointF(5, 0));
    const size_t heard = probe->shifts.size();
    EXPECT_EQ(heard, 3u);
    image.SetScale(2); // no change, no notice
    EXPECT_EQ(probe->shifts.size(), heard);

    Bitmap32 small;
    ASSERT_TRUE(small.SetSize(40, 10));
    // PaintTo renders under its own mapping, but only the handing back is heard: one notice,
    // carrying the view's mapping.
    image.PaintTo(small, QRect(0, 0, 40, 10));
    ASSERT_EQ(probe->shifts.size(), heard + 1);
    EXPECT_EQ(probe->shifts.back(), image.XForm().ShiftX) << "the view's own mapping again";
}
