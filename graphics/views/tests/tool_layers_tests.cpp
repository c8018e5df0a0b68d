// The zoom tool: levels, steps, the band rule and the cursors it shows.

#include "graphics/views/tool_layers.h"

#include "platform/graphics32/image32.h"

#include <gtest/gtest.h>

namespace {

// A 400 × 300 view showing a 400 × 300 bitmap at 100 %.
struct ZoomView {
    ZoomView() {
        image.SetBitmapSize(400, 300);
        image.SetViewportSize(QSize(400, 300));
        zoom = image.Layers().Add<TZoomLayer>();
        zoom->OnChange = [this](TToolLayer &) {
            ++changes;
            // What an owner does: scale the view and keep the centre in place.
            centreSeen = zoom->ZoomCenterBitmap;
            image.BeginUpdate();
            image.SetScale(zoom->Zoom() / 100);
            if (zoom->ZoomCenterBitmap.x() != kUnsetCoordinate)
                image.ScrollToPoint(zoom->ZoomCenterBitmap, zoom->ZoomCenterControl);
            image.EndUpdate();
        };
    }
    ZoomView(const ZoomView &) = delete;

    void Click(TMouseButton button, TShiftState keys, QPoint at) {
        const TShiftState held = button == TMouseButton::mbLeft ? ssLeft : ssRight;
        image.MouseDown(button, keys | held, at.x(), at.y());
        image.MouseUp(button, keys, at.x(), at.y());
    }
    void Drag(QPoint from, QPoint to) {
        image.MouseDown(TMouseButton::mbLeft, ssLeft, from.x(), from.y());
        image.MouseMove(ssLeft, to.x(), to.y());
        image.MouseUp(TMouseButton::mbLeft, 0, to.x(), to.y());
    }

    TImage32 image;
    TZoomLayer *zoom = nullptr;
    int changes = 0;
    QPoint centreSeen;
};

TEST(ZoomLayer, StartsAtOneHundredPercent) {
    ZoomView v;
    EXPECT_EQ(v.zoom->Zoom(), 100);
    EXPECT_EQ(v.zoom->LevelIndex(), 2);
    EXPECT_EQ(v.zoom->ZoomLevels(), QVector<double>({25, 50, 100, 150, 200, 300, 500}));
    EXPECT_TRUE(v.zoom->MouseEvents());
    EXPECT_EQ(v.zoom->ZoomCenterBitmap, QPoint(kUnsetCoordinate, kUnsetCoordinate));
    EXPECT_TRUE(v.zoom->HitTest(-50, 9999)) << "the tool takes the mouse anywhere";
}

TEST(ZoomLayer, SetZoomClampsAndPlacesTheLevelIndex) {
    const struct {
        double in, zoom, index;
    } cases[] = {{120, 120, 2.5}, {10, 25, 0},   {900, 500, 6},
                 {100, 100, 2},   {48, 48, 0.5}, {499.9, 499.9, 5.5}};
    ZoomView v;
    for (const auto &c : cases) {
        v.zoom->SetZoom(c.in);
        EXPECT_EQ(v.zoom->Zoom(), c.zoom) << c.in;
        EXPECT_EQ(v.zoom->LevelIndex(), c.index) << c.in;
    }
}

struct StepCase {
    const char *what;
    double start;
    quint8 mode;
    TMouseButton button;
    TShiftState keys;
    double expected;
};

class ZoomSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(ZoomSteps, ClicksStepThroughTheLevels) {
    const StepCase &c = GetParam();
    ZoomView v;
    v.zoom->Mode = c.mode;
    v.zoom->SetZoom(c.start);
    v.Click(c.button, c.keys, QPoint(100, 80));
    EXPECT_EQ(v.zoom->Zoom(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ZoomSteps,
    ::testing::Values(
        StepCase{"in from between levels", 120, 0, TMouseButton::mbLeft, 0, 150},
        StepCase{"out from between levels", 120, 0, TMouseButton::mbLeft, ssCtrl, 100},
        StepCase{"in from a level", 100, 0, TMouseButton::mbLeft, 0, 150},
        StepCase{"out from a level", 100, 0, TMouseButton::mbLeft, ssCtrl, 50},
        StepCase{"out from just above the first", 48, 0, TMouseButton::mbLeft, ssCtrl, 25},
        StepCase{"in at the last level", 500, 0, TMouseButton::mbLeft, 0, 500},
        StepCase{"right click does nothing in mode 0", 100, 0, TMouseButton::mbRight, 0, 100},
        StepCase{"right click steps out in mode 1", 100, 1, TMouseButton::mbRight, 0, 50},
        StepCase{"Ctrl+click steps out in mode 1", 100, 1, TMouseButton::mbLeft, ssCtrl, 50},
        StepCase{"Ctrl has no effect in mode 2", 100, 2, TMouseButton::mbLeft, ssCtrl, 150},
        StepCase{"every click steps out in mode 3", 100, 3, TMouseButton::mbLeft, 0, 50}));

TEST(ZoomLayer, SteppingOutTwiceGoesTwoLevelsDown) {
    ZoomView v;
    v.Click(TMouseButton::mbLeft, ssCtrl, QPoint(10, 10));
    v.Click(TMouseButton::mbLeft, ssCtrl, QPoint(10, 10));
    EXPECT_EQ(v.zoom->Zoom(), 25);
    EXPECT_EQ(v.zoom->LevelIndex(), 0);
}

TEST(ZoomLayer, StepOutAtTheFirstLevelShowsTheNoZoomCursor) {
    ZoomView v;
    v.zoom->SetZoom(25);
    v.changes = 0;
    v.Click(TMouseButton::mbLeft, ssCtrl, QPoint(10, 10));
    EXPECT_EQ(v.zoom->Zoom(), 25);
    EXPECT_EQ(v.changes, 0);
    EXPECT_EQ(v.zoom->Cursor(), crZoomNone);
    EXPECT_FALSE(v.zoom->CanZoom(false));
    EXPECT_TRUE(v.zoom->CanZoom(true));
}

TEST(ZoomLayer, AStepKeepsTheClickedPointUnderTheMouse) {
    ZoomView v;
    v.image.SetViewportSize(QSize(200, 150)); // the bitmap overhangs: scrolling works
    v.Click(TMouseButton::mbLeft, 0, QPoint(60, 40));
    EXPECT_EQ(v.zoom->Zoom(), 150);
    EXPECT_EQ(v.centreSeen, QPoint(60, 40)) << "centres are set before the owner hears";
    EXPECT_EQ(v.zoom->ZoomCenterControl, QPoint(60, 40));
    EXPECT_EQ(v.image.ControlToBitmap(QPoint(60, 40)), QPoint(60, 40));
    EXPECT_EQ(v.zoom->Cursor(), crZoomOut) << "until the mouse moves";
    v.image.MouseMove(0, 61, 40);
    EXPECT_EQ(v.zoom->Cursor(), crZoomIn);
}

TEST(ZoomLayer, DragsBeyondEightPixelsBothWaysZoomToTheBand) {
    struct Case {
        const char *what;
        QPoint from, to;
        double zoom;
    } cases[] = {
        {"5 sideways, 50 down stays a click", {100, 100}, {105, 150}, 150},
        {"50 sideways, 8 down stays a click", {100, 100}, {150, 108}, 150},
        {"wide band: the width decides", {100, 100}, {200, 150}, 400},
        {"tall band: the height decides", {100, 100}, {140, 220}, 250},
        {"dragged up and left", {200, 150}, {100, 100}, 400},
        {"9 both ways", {100, 100}, {109, 109}, 500},
    };
    for (const Case &c : cases) {
        ZoomView v;
        v.Drag(c.from, c.to);
        EXPECT_EQ(v.zoom->Zoom(), c.zoom) << c.what;
        EXPECT_FALSE(v.zoom->Dragging()) << c.what;
        EXPECT_FALSE(v.zoom->BandActive()) << c.what;
    }
    ZoomView v;
    v.Drag(QPoint(100, 100), QPoint(200, 150));
    EXPECT_EQ(v.centreSeen, QPoint(150, 125));
    EXPECT_EQ(v.zoom->ZoomCenterControl, QPoint(200, 150)) << "centre of the viewport";
}

TEST(ZoomLayer, TheBandIsShownStippledAndReportedAsMouseInfo) {
    ZoomView v;
    QList<TRect> infos;
    v.zoom->OnMouseInfo = [&](TToolLayer &t) { infos << t.MouseInfo(); };
    v.image.PaintStages().Clear();
    v.image.PaintStages().Add(PST_CLEAR_BUFFER);
    v.image.PaintStages().Add(PST_DRAW_LAYERS, LOB_VISIBLE);
    v.image.MouseDown(TMouseButton::mbLeft, ssLeft, 100, 100);
    v.image.MouseMove(ssLeft, 160, 140);
    ASSERT_TRUE(v.zoom->BandActive());
    ASSERT_GE(infos.size(), 2);
    EXPECT_EQ(infos.first(), (TRect{100, 100, kUnsetCoordinate, kUnsetCoordinate}));
    EXPECT_EQ(infos.last(), (TRect{100, 100, 160, 140}));
    v.image.UpdateBuffer();
    EXPECT_EQ(v.image.Buffer().Pixel(100, 100), 0xFF000000u);
    EXPECT_EQ(v.image.Buffer().Pixel(104, 100), 0xFFFFFFFFu);
    EXPECT_EQ(v.image.Buffer().Pixel(130, 120), 0xFFFFFFFFu) << "only the frame";
    v.image.MouseUp(TMouseButton::mbLeft, 0, 160, 140);
    v.image.UpdateBuffer();
    EXPECT_EQ(v.image.Buffer().Pixel(100, 100), 0xFFFFFFFFu) << "gone after the drag";
}

TEST(ZoomLayer, CursorsFollowModeAndKeys) {
    ZoomView v;
    v.image.MouseMove(0, 10, 10);
    EXPECT_EQ(v.image.CurrentCursor(), crZoomIn);
    v.image.MouseMove(ssCtrl, 10, 10);
    EXPECT_EQ(v.image.CurrentCursor(), crZoomOut);
    v.zoom->SetZoom(500);
    v.image.MouseMove(0, 10, 10);
    EXPECT_EQ(v.image.CurrentCursor(), crZoomNone);
    v.zoom->Mode = 3;
    v.image.MouseMove(0, 10, 10);
    EXPECT_EQ(v.image.CurrentCursor(), crZoomOut);
    v.zoom->SetZoom(25);
    v.zoom->UpdateCursor(ssCtrl);
    EXPECT_EQ(v.zoom->Cursor(), crZoomNone);
    v.zoom->UpdateCursor(0);
    EXPECT_EQ(v.zoom->Cursor(), crZoomIn);

    v.zoom->SetActive(false);
    EXPECT_EQ(v.zoom->Cursor(), 349);
    v.zoom->SetActive(true);
    EXPECT_EQ(v.zoom->Cursor(), crZoomIn);
}

TEST(ZoomLayer, ZoomToFit) {
    ZoomView v;
    v.image.SetViewportSize(QSize(800, 600));
    v.image.SetBitmapSize(1600, 1000);
    v.zoom->ZoomToFit(10);
    EXPECT_EQ(v.zoom->Zoom(), 48);
    EXPECT_EQ(v.zoom->LevelIndex(), 0.5);
    // Without a bitmap the zoom stays where it was.
    v.zoom->SetZoom(200);
    v.image.SetBitmapSize(0, 0);
    v.zoom->ZoomToFit(10);
    EXPECT_EQ(v.zoom->Zoom(), 200);
}

TEST(ZoomLayer, LevelListsCanBeReplacedButNotEmptied) {
    ZoomView v;
    v.zoom->SetZoomLevels({10, 20, 40});
    v.zoom->SetZoom(30);
    EXPECT_EQ(v.zoom->LevelIndex(), 1.5);
    v.zoom->SetZoomLevels({});
    EXPECT_EQ(v.zoom->ZoomLevels().size(), 3);
    v.Click(TMouseButton::mbLeft, 0, QPoint(5, 5));
    EXPECT_EQ(v.zoom->Zoom(), 40);
}

// The first click after the list changes steps through the new list.
TEST(ZoomLayer, NewLevelsTakeEffectAtTheNextClick) {
    const struct {
        const char *what;
        double start;
        QVector<double> levels;
        TShiftState keys;
        double index, afterClick;
    } cases[] = {
        {"was below the last level", 50, {50, 100}, 0, 0, 100},
        {"was above the first level", 25, {10, 25, 50}, ssCtrl, 1, 10},
        {"between two new levels", 100, {40, 80, 160}, 0, 1.5, 160},
        {"above the new list: clamped", 300, {10, 20, 40}, ssCtrl, 2, 20},
    };
    for (const auto &c : cases) {
        ZoomView v;
        v.zoom->SetZoom(c.start);
        const int changes = v.changes;
        v.zoom->SetZoomLevels(c.levels);
        EXPECT_EQ(v.zoom->LevelIndex(), c.index) << c.what;
        EXPECT_EQ(v.changes, changes + (c.levels.last() < c.start ? 1 : 0)) << c.what << ": the owner follows a clamp";
        v.Click(TMouseButton::mbLeft, c.keys, QPoint(5, 5));
        EXPECT_EQ(v.zoom->Zoom(), c.afterClick) << c.what;
    }
}

} // namespace
