// The rubber band: what each point hits, the move threshold, scale limits,
// proportional and symmetric resizing, grid and rotation snapping, the drag
// kinds it reports, and a drag whose mouse-up never comes.

#include "platform/graphics32/image32.h"
#include "platform/graphics32/rubber_band_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A 100 x 60 box at (100, 100) on a 400 x 400 view at scale 1.
class RubberBand : public ::testing::Test {
protected:
    void SetUp() override {
        image.SetBitmapSize(400, 400);
        image.SetViewportSize(QSize(400, 400));
        band = image.Layers().Add<TRubberBandLayer>();
        band->SetMouseEvents(true);
        band->SetSize(QSizeF(100, 60));
        band->SetPosition(QPointF(100, 100));
        band->OnChange = [this](TRubberBandLayer &, TRBDragState kind) { kinds.push_back(kind); };
    }
    void Drag(QPoint from, QPoint to) {
        image.MouseDown(TMouseButton::mbLeft, ssLeft, from.x(), from.y());
        image.MouseMove(ssLeft, to.x(), to.y());
        image.MouseUp(TMouseButton::mbLeft, 0, to.x(), to.y());
    }
    QRectF Box() const { return QRectF(band->Position(), band->ScaledSize()); }

    TImage32 image;
    TRubberBandLayer *band = nullptr;
    std::vector<TRBDragState> kinds;
};

TEST_F(RubberBand, HitCodes) {
    struct Case {
        int x, y;
        TRBDragState code;
    };
    const Case cases[] = {
        {150, 130, rdsMoveLayer}, {120, 130, rdsMoveLayer},
        {100, 100, rdsResizeNW},  {200, 100, rdsResizeNE}, {200, 160, rdsResizeSE}, {100, 160, rdsResizeSW},
        {204, 104, rdsResizeNE},  {95, 165, rdsResizeSW},
        {150, 100, rdsResizeN},   {200, 130, rdsResizeE},  {150, 160, rdsResizeS},  {100, 130, rdsResizeW},
        {150, 95, rdsResizeN},    {103, 130, rdsResizeW},  {150, 94, rdsNone},
        // The rotation zone: 14 pixels beyond the corner handles, outside the box.
        {212, 100, rdsRotate},    {218, 82, rdsRotate},    {82, 178, rdsRotate},    {219, 100, rdsNone},
        {300, 300, rdsNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(band->GetHitCode(c.x, c.y), c.code) << c.x << "," << c.y;

    // Handles that are not offered fall to the inside or to nothing.
    band->SetOptions(rboAllowMove | rboAllowEdgeResizeH);
    EXPECT_EQ(band->GetHitCode(120, 100), rdsMoveLayer);
    EXPECT_EQ(band->GetHitCode(150, 100), rdsMoveLayer);
    EXPECT_EQ(band->GetHitCode(200, 130), rdsResizeE);
    EXPECT_EQ(band->GetHitCode(212, 100), rdsNone);

    // Turned a quarter counter-clockwise the top edge is on the left.
    band->SetOptions(rboDefaultOptions);
    band->SetAngle(90);
    EXPECT_EQ(band->GetHitCode(120, 180), rdsResizeNW);
    EXPECT_EQ(band->GetHitCode(120, 130), rdsResizeN);
    EXPECT_EQ(band->GetHitCode(180, 130), rdsResizeS);
    EXPECT_EQ(band->GetHitCode(150, 90), rdsMoveLayer);
    EXPECT_EQ(band->GetHitCode(110, 130), rdsNone);
}

TEST_F(RubberBand, CursorsFollowTheHandlesAndTheSymbols) {
    band->SetOptions(rboDefaultOptions | rboShowRotationSymbol);
    band->RotationCursor = 415;
    image.MouseMove(0, 150, 100);
    EXPECT_EQ(image.CurrentCursor(), -7); // north-south
    image.MouseMove(0, 212, 100);
    EXPECT_EQ(image.CurrentCursor(), 415);
    band->SetAngle(90);
    image.MouseMove(0, 120, 130);
    EXPECT_EQ(image.CurrentCursor(), -9); // the top handle now sizes west-east
    band->SetOptions(rboShowLockSymbol | rboAllowCornerResize);
    band->LockCursor = 419;
    image.MouseMove(0, 150, 130);
    EXPECT_EQ(image.CurrentCursor(), 419);
}

TEST_F(RubberBand, MoveStartsAfterFourPixels) {
    image.MouseDown(TMouseButton::mbLeft, ssLeft, 150, 130);
    image.MouseMove(ssLeft, 154, 126);
    image.MouseMove(ssLeft, 146, 134);
    EXPECT_TRUE(kinds.empty());
    EXPECT_EQ(band->Position(), QPointF(100, 100));
    image.MouseMove(ssLeft, 155, 130);
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0], rdsMoveLayer);
    // Once started, the box follows the whole way.
    EXPECT_EQ(band->Position(), QPointF(105, 100));
    image.MouseMove(ssLeft, 151, 131);
    EXPECT_EQ(band->Position(), QPointF(101, 101));
    image.MouseUp(TMouseButton::mbLeft, 0, 151, 131);
    EXPECT_FALSE(band->Dragging());

    // Without the move option the inside does not drag.
    band->SetOptions(rboDefaultOptions & ~rboAllowMove);
    kinds.clear();
    Drag({150, 130}, {190, 150});
    EXPECT_TRUE(kinds.empty());
}

TEST_F(RubberBand, ScaleLimitsHoldTheSize) {
    band->SetScaleLimits(0.5, 0.5, 2, 2);
    Drag({200, 130}, {400, 130});
    EXPECT_DOUBLE_EQ(band->ScaleX(), 2);
    EXPECT_EQ(Box(), QRectF(100, 100, 200, 60));
    Drag({300, 130}, {110, 130});
    EXPECT_DOUBLE_EQ(band->ScaleX(), 0.5);
    EXPECT_EQ(Box(), QRectF(100, 100, 50, 60));
    // Through the opposite edge the box does not turn inside out.
    Drag({100, 130}, {390, 130});
    EXPECT_DOUBLE_EQ(band->ScaleX(), 0.5);
    EXPECT_EQ(Box().right(), 150);
    // SetScaling keeps to the same limits.
    band->SetScaling(10, 0.01);
    EXPECT_DOUBLE_EQ(band->ScaleX(), 2);
    EXPECT_DOUBLE_EQ(band->ScaleY(), 0.5);
}

TEST_F(RubberBand, ProportionalCornersKeepTheRatio) {
    band->SetOptions(rboDefaultOptions | rboProportionalCorners);
    Drag({200, 160}, {250, 190});
    EXPECT_NEAR(band->ScaleX(), 1.5, 1e-9);
    EXPECT_NEAR(band->ScaleY(), 1.5, 1e-9);
    EXPECT_EQ(band->Position(), QPointF(100, 100)); // the opposite corner stays
    // A drag along one axis still scales both.
    Drag({250, 190}, {320, 190});
    EXPECT_NEAR(band->ScaleX() / band->ScaleY(), 1.0, 1e-9);
    EXPECT_GT(band->ScaleX(), 1.5);
    EXPECT_EQ(band->Position(), QPointF(100, 100));
    // Edges stay free.
    const double sy = band->ScaleY();
    Drag({static_cast<int>(Box().right()), 130}, {static_cast<int>(Box().right()) + 20, 130});
    EXPECT_NEAR(band->ScaleY(), sy, 1e-9);
}

TEST_F(RubberBand, SymmetricHorizontalResizeKeepsTheCentre) {
    band->SetOptions(rboAllowEdgeResizeH | rboSymmetricResize | rboAllowMove);
    Drag({200, 130}, {220, 130});
    EXPECT_EQ(Box(), QRectF(80, 100, 140, 60));
    EXPECT_EQ(band->Centre(), QPointF(150, 130));
    Drag({80, 130}, {110, 130});
    EXPECT_EQ(Box(), QRectF(110, 100, 80, 60));
    // Turned, the centre stays all the same.
    band->SetAngle(30);
    const QPointF centre = band->Centre();
    const std::array<QPointF, 4> c = band->ViewCorners();
    const QPointF east = (c[1] + c[2]) / 2;
    const QPointF axis(std::cos(std::numbers::pi / 6), -std::sin(std::numbers::pi / 6));
    const QPoint from = east.toPoint(), to = (east + axis * 20).toPoint();
    Drag(from, to);
    const QPointF d = to - from;
    EXPECT_NEAR(band->ScaledSize().width(), 80 + 2 * (d.x() * axis.x() + d.y() * axis.y()), 1e-6);
    EXPECT_NEAR(band->Centre().x(), centre.x(), 1e-6);
    EXPECT_NEAR(band->Centre().y(), centre.y(), 1e-6);
}

TEST_F(RubberBand, GridSnapWithinTheDistance) {
    auto *grid = image.Layers().Add<TGridLayer>();
    grid->SetGridSize(10);
    grid->SetSnapThreshold(3);
    grid->SetSnapOptions(soSnapGrid);
    band->SetGridLayer(grid);
    band->SetOptions(rboDefaultOptions | rboGridSnap);
    Drag({150, 130}, {172, 131}); // left 122, top 101: both within reach
    EXPECT_EQ(band->Position(), QPointF(120, 100));
    Drag({150, 130}, {155, 134}); // left 125, top 104: too far
    EXPECT_EQ(band->Position(), QPointF(125, 104));
    Drag({150, 130}, {152, 130}); // below the move threshold
    EXPECT_EQ(band->Position(), QPointF(125, 104));
    Drag({150, 130}, {157, 130}); // left 132 snaps to 130, right 232 too
    EXPECT_EQ(band->Position().x(), 130);
    // A handle snaps the side it drags.
    Drag({230, 160}, {238, 170}); // the corner to 238,174: x within reach, y not
    EXPECT_EQ(Box().right(), 240);
    EXPECT_EQ(Box().bottom(), 174);
    // Without the option nothing snaps.
    band->SetOptions(rboDefaultOptions);
    Drag({180, 140}, {187, 140});
    EXPECT_EQ(band->Position().x(), 137);
}

TEST_F(RubberBand, RotationTurnsInSteps) {
    band->SetOptions(rboDefaultOptions | rboRotationSnap);
    band->RotationStep = 15;
    ASSERT_EQ(band->GetHitCode(210, 95), rdsRotate);
    Drag({210, 95}, {177, 66}); // 36.9 degrees counter-clockwise
    EXPECT_DOUBLE_EQ(band->Angle(), 30);
    EXPECT_NEAR(band->Centre().x(), 150, 1e-9);
    EXPECT_NEAR(band->Centre().y(), 130, 1e-9);
    band->SetAngle(0);
    band->SetOptions(rboDefaultOptions);
    Drag({210, 95}, {177, 66});
    EXPECT_NEAR(band->Angle(), 36.87, 0.05);
    // Clockwise is negative.
    band->SetAngle(0);
    band->SetOptions(rboDefaultOptions | rboRotationSnap);
    Drag({210, 95}, {210, 165});
    EXPECT_DOUBLE_EQ(band->Angle(), -60);
    // Without rotation the zone is nothing.
    band->SetOptions(rboDefaultOptions & ~rboAllowRotation);
    EXPECT_EQ(band->GetHitCode(210, 95), rdsNone);
}

TEST_F(RubberBand, ReportsTheDragKind) {
    struct Case {
        QPoint from;
        TRBDragState kind;
    };
    const Case cases[] = {
        {{150, 130}, rdsMoveLayer}, {{210, 95}, rdsRotate},
        {{150, 100}, rdsResizeN},   {{200, 100}, rdsResizeNE}, {{200, 130}, rdsResizeE},
        {{200, 160}, rdsResizeSE},  {{150, 160}, rdsResizeS},  {{100, 160}, rdsResizeSW},
        {{100, 130}, rdsResizeW},   {{100, 100}, rdsResizeNW},
    };
    for (const Case &c : cases) {
        band->SetSize(QSizeF(100, 60));
        band->SetPosition(QPointF(100, 100));
        band->SetAngle(0);
        kinds.clear();
        Drag(c.from, c.from + QPoint(9, 7));
        ASSERT_FALSE(kinds.empty()) << c.from.x() << "," << c.from.y();
        for (TRBDragState k : kinds)
            EXPECT_EQ(k, c.kind) << c.from.x() << "," << c.from.y();
    }
}

// A layer that notes what it heard.
class Listener : public TPositionedLayer {
public:
    explicit Listener(TLayerCollection *c) : TPositionedLayer(c) {
        SetLocation(QRectF(0, 0, 50, 50));
        SetMouseEvents(true);
    }
    void MouseUp(TMouseButton, TShiftState, int, int) override { ++ups; }
    void MouseCaptureLost() override { ++lost; }
    int ups = 0, lost = 0;
};

TEST_F(RubberBand, CaptureLostEndsTheDrag) {
    image.MouseDown(TMouseButton::mbLeft, ssLeft, 150, 130);
    image.MouseMove(ssLeft, 170, 140);
    ASSERT_TRUE(band->Dragging());
    image.CancelMouseCapture();
    EXPECT_FALSE(band->Dragging());
    EXPECT_EQ(image.Layers().MouseListener(), nullptr);
    // Later moves do not drag it on.
    image.MouseMove(ssLeft, 190, 150);
    EXPECT_EQ(band->Position(), QPointF(120, 110));

    // A mouse-up lets the capture go without a loss; another layer taking
    // the capture is one.
    auto *other = image.Layers().Add<Listener>();
    other->SetIndex(0);
    image.MouseDown(TMouseButton::mbLeft, ssLeft, 10, 10);
    image.MouseUp(TMouseButton::mbLeft, 0, 10, 10);
    EXPECT_EQ(other->ups, 1);
    EXPECT_EQ(other->lost, 0);
    image.MouseDown(TMouseButton::mbLeft, ssLeft, 10, 10);
    image.Layers().SetMouseListener(band);
    EXPECT_EQ(other->lost, 1);
}

TEST_F(RubberBand, PaintsFrameAndHandlesOnlyWhenAsked) {
    Bitmap32 buffer(400, 400);
    buffer.Clear(0xFF808080);
    band->SetOptions(rboDefaultOptions & ~(rboShowFrame | rboShowHandles));
    image.Layers().Paint(buffer);
    EXPECT_EQ(buffer.Pixel(200, 130), 0xFF808080u);
    band->SetOptions(rboDefaultOptions);
    image.Layers().Paint(buffer);
    // The east handle: white inside a black outline.
    EXPECT_EQ(buffer.Pixel(201, 131) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(buffer.Pixel(196, 126) & 0xFFFFFF, 0u);
    // The frame along the top edge, away from the handles.
    bool dark = false, light = false;
    for (int x = 110; x < 140; ++x) {
        const TColor32 p = buffer.Pixel(x, 100) & 0xFFFFFF;
        dark |= p == 0;
        light |= p == 0xFFFFFF;
    }
    EXPECT_TRUE(dark && light);
}

} // namespace
