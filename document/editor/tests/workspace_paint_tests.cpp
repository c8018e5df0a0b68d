// The page view's paint stages as each workspace painter draws them.

#include "document/editor/tests/editor_fixture.h"

#include "core/environment/resources.h"
#include "core/startup/environment.h"
#include "core/util/colors.h"
#include "core/util/ini_engine.h"
#include "document/editor/gui_layers.h"
#include "platform/graphics32/image32.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr TColor32 kClear = 0xFF123456; // the view's own colour: nothing painted there
constexpr TColor32 kHatchGrey = 0xFFCCCCCC;
constexpr TColor32 kBlack = 0xFF000000;

// Tests compare pixels against this colour for the workspace outside the spread's frame. It passes
// that value through WinColorToRgb, so the expected pixel follows whatever colour that maps to.
TColor32 Window() { return WinColorToRgb(static_cast<TColor>(0xFF000005)); }

// Clips the area to the bitmap bounds first, so a block near an edge never reads outside it.
// QRect's right and bottom are inclusive, so an unclipped 16 by 16 block counts up to 256. That is
// the value the spread test expects when a half was left untouched.
int Count(const Bitmap32 &b, const QRect &area, TColor32 colour) {
    int n = 0;
    const QRect r = area.intersected(b.BoundsRect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += b.Pixel(x, y) == colour;
    return n;
}

// Each test gets a fresh view with five spreads, all 210 wide: cover, first, middle, last, and a
// middle one shown as one page. Each test starts on the middle spread at index 2. OnPaint counts
// the editor layer's own paints, which tells a test whether the editor's stage ran.
class WorkspacePaint : public ::testing::Test {
protected:
    void SetUp() override {
        // Built before any Render, since several tests look for kHatchGrey pixels.
        BuildHatchPatterns();
        v.image.Color = kClear;
        E().NoProject = false;
        E().ProductNumber = 0;
        v.AddSpread(spCover, 210);
        v.AddSpread(spFirst, 210);
        v.AddSpread(spMiddle, 210);
        v.AddSpread(spLast, 210);
        v.AddSpread(spMiddle, 210, true); // shown as one page
        E().CurrentSpread = 2;
        E().OnPaint = [this](TFBEdit &, Bitmap32 &) { ++editorPaints; };
    }
    // The hatch test switches the layout direction per case, so it is reset here to keep it from
    // carrying into later tests.
    void TearDown() override { SetRightToLeftLayout(false); }
    TFBEdit &E() { return *v.edit; }
    // Switching the workspace mode picks the painter. The tests assert it: 0 is Spread, 1 is
    // SpreadWithShadows, 4 is Light and 5 is Plain.
    void Mode(quint8 WorkspaceMode) {
        E().SetWorkspaceMode(WorkspaceMode);
    }
    // Changed marks the image dirty, so UpdateBuffer repaints every stage even when only
    // CurrentSpread or a flag changed. The reference is to the one buffer, so each Render
    // overwrites what an earlier result showed.
    const Bitmap32 &Render() {
        v.image.Changed();
        v.image.UpdateBuffer();
        return v.image.Buffer();
    }
    // The spread's rectangle in view pixels; frame and shadow positions are measured from its
    // edges.
    QRect B() const { return v.image.GetBitmapRect(); }
    int MidY() const { return B().center().y(); }

    etest::EditorView v;
    int editorPaints = 0;
};

TEST_F(WorkspacePaint, SpreadPainterHatchesTheEmptyHalfOfFirstAndLastSpreads) {
    Mode(0);
    ASSERT_EQ(E().Painter, TFBPainter::Spread);
    // Each case gives the spread, the layout direction and which half should be hatched. The first
    // spread hatches its left half left-to-right and its right half right-to-left, and the last
    // spread mirrors that. The middle, the cover and the single-page spread hatch neither half.
    const struct {
        int spread;
        bool rtl;
        bool left, right;
    } cases[] = {
        {1, false, true, false}, {1, true, false, true}, {3, false, false, true},
        {3, true, true, false},  {2, false, false, false}, {0, false, false, false},
        {4, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "spread " << c.spread << " rtl " << c.rtl);
        SetRightToLeftLayout(c.rtl);
        E().CurrentSpread = c.spread;
        const Bitmap32 &b = Render();
        // Both blocks sit 10 pixels inside the spread's top corners, so they sample the page
        // halves and not the frame.
        const QRect leftBlock(B().left() + 10, B().top() + 10, 16, 16);
        const QRect rightBlock(B().right() - 26, B().top() + 10, 16, 16);
        EXPECT_EQ(Count(b, leftBlock, kHatchGrey) > 0, c.left);
        EXPECT_EQ(Count(b, rightBlock, kHatchGrey) > 0, c.right);
        // When neither half is hatched, c.left is false and the left block must keep all 256
        // pixels clear.
        EXPECT_EQ(Count(b, c.left ? rightBlock : leftBlock, kClear), 256) << "the other half is left alone";
    }
    // Without a project the whole visible area is hatched (outside it the
    // window colour follows).
    E().NoProject = true;
    const Bitmap32 &b = Render();
    EXPECT_GT(Count(b, QRect(B().left() + 10, B().top() + 10, 16, 16), kHatchGrey), 0);
    EXPECT_GT(Count(b, QRect(B().right() - 26, B().bottom() - 26, 16, 16), kHatchGrey), 0);
}

TEST_F(WorkspacePaint, SpreadPainterFillsOutsideFramesAndPaintsTheEditorLayerOnce) {
    Mode(0);
    const Bitmap32 &b = Render();
    const int y = MidY();
    // The frame is a one-pixel black line just outside the spread on each side, with window colour
    // one pixel further out.
    EXPECT_EQ(b.Pixel(2, 2), Window());
    EXPECT_EQ(b.Pixel(B().left() - 1, y), kBlack);
    EXPECT_EQ(b.Pixel(B().right() + 1, y), kBlack);
    EXPECT_EQ(b.Pixel(B().center().x(), B().top() - 1), kBlack);
    EXPECT_EQ(b.Pixel(B().center().x(), B().bottom() + 1), kBlack);
    EXPECT_EQ(b.Pixel(B().left() - 2, y), Window());
    EXPECT_EQ(b.Pixel(B().right() + 3, y), Window()) << "no book block in this painter";
    EXPECT_EQ(b.Pixel(B().left(), y), kClear) << "the frame lies outside the spread";
    EXPECT_EQ(editorPaints, 1) << "the editor layer paints at its own stage only";

    // Workspace mode 2 starts from white instead of the hatch.
    Mode(2);
    E().CurrentSpread = 1;
    const Bitmap32 &white = Render();
    EXPECT_EQ(white.Pixel(B().left() + 10, B().top() + 10), 0xFFFFFFFFu);
    EXPECT_EQ(white.Pixel(B().right() - 10, B().top() + 10), 0xFFFFFFFFu);
}

TEST_F(WorkspacePaint, ShadowPainterDrawsTheBookBlockByPart) {
    Mode(1);
    ASSERT_EQ(E().Painter, TFBPainter::SpreadWithShadows);
    const int y = MidY();
    const int r = B().right(), bottom = B().bottom(), cx = B().center().x();

    E().CurrentSpread = 0; // cover: a 5-pixel grey shadow
    const Bitmap32 &cover = Render();
    EXPECT_EQ(cover.Pixel(r + 1, y), kBlack);
    // On the cover the grey runs five pixels, from r+2 to r+6, and the window colour returns at
    // r+7.
    for (int d = 2; d <= 6; ++d)
        EXPECT_EQ(cover.Pixel(r + d, y), 0xFF7F7F7Fu) << d;
    EXPECT_EQ(cover.Pixel(r + 7, y), Window());
    EXPECT_EQ(cover.Pixel(cx, bottom + 6), 0xFF7F7F7Fu);

    E().CurrentSpread = 2; // middle: three page edges right and below
    const Bitmap32 &middle = Render();
    // Only presence is checked at these points, because the page edges' exact shades are not
    // asserted.
    for (const QPoint p : {QPoint(r + 4, y), QPoint(r + 11, y), QPoint(cx, bottom + 2), QPoint(cx, bottom + 10)}) {
        EXPECT_NE(middle.Pixel(p.x(), p.y()), Window()) << p.x() << "," << p.y();
        EXPECT_NE(middle.Pixel(p.x(), p.y()), kClear);
    }
    EXPECT_EQ(middle.Pixel(r + 16, y), Window());
    EXPECT_EQ(middle.Pixel(cx, bottom + 16), Window());
    EXPECT_EQ(middle.Pixel(B().left() - 4, y), Window()) << "nothing on the left";

    E().CurrentSpread = 4; // one page shown: two shaded lines
    const Bitmap32 &single = Render();
    // The single-page spread gets two one-pixel lines: darker at r+2, lighter at r+3, and the
    // window colour from r+4.
    EXPECT_EQ(single.Pixel(r + 2, y), 0xFF808080u);
    EXPECT_EQ(single.Pixel(r + 3, y), 0xFFC0C0C0u);
    EXPECT_EQ(single.Pixel(r + 4, y), Window());
    EXPECT_EQ(single.Pixel(cx, bottom + 2), 0xFF808080u);

    // Products from 4 on have no book block.
    E().ProductNumber = 4;
    Mode(1);
    E().CurrentSpread = 2;
    EXPECT_EQ(Render().Pixel(r + 4, y), Window());
}

TEST_F(WorkspacePaint, ShadowPainterPaintsTheShadowEntryOnMiddleSpreadsOnly) {
    // The entry has group 1, X 200, Y 50, W 20 and H 100. The ToViewRect call below uses its
    // corners, 200,50 to 220,150, and the red is sampled at their centre in view pixels.
    E().GuiLayers->Load(*TZuMemIniFile::FromText(
        QStringLiteral("[layers]\ncount=1\n0=filledrect;shadow;custom;1;200;50;20;100;#FFFF0000\n")));
    Mode(1);
    QRectF px;
    E().GuiLayers->Entries()[0]->ToViewRect(v.image, px, 200, 50, 220, 150);
    const QPoint centre = px.center().toPoint();
    E().CurrentSpread = 2;
    EXPECT_EQ(Render().Pixel(centre.x(), centre.y()), 0xFFFF0000u);
    E().CurrentSpread = 1;
    // On the first spread the shadow entry is not painted, though the painter is the same.
    EXPECT_NE(Render().Pixel(centre.x(), centre.y()), 0xFFFF0000u);
    Mode(0); // the plain spread painter has no shadow entry
    E().CurrentSpread = 2;
    EXPECT_NE(Render().Pixel(centre.x(), centre.y()), 0xFFFF0000u);
}

TEST_F(WorkspacePaint, LightPainterHatchesLayersAndGreyShadow) {
    Mode(4);
    ASSERT_EQ(E().Painter, TFBPainter::Light);
    const Bitmap32 &b = Render();
    const int y = MidY(), r = B().right();
    EXPECT_GT(Count(b, QRect(B().left() + 10, B().top() + 10, 16, 16), kHatchGrey), 0);
    EXPECT_EQ(b.Pixel(r + 1, y), kBlack);
    for (int d = 2; d <= 4; ++d)
        EXPECT_EQ(b.Pixel(r + d, y), 0xFF7F7F7Fu) << d;
    EXPECT_EQ(b.Pixel(r + 5, y), Window());
    EXPECT_EQ(b.Pixel(r + 3, B().top()), Window()) << "the shadow starts 3 pixels down";
    EXPECT_EQ(b.Pixel(B().center().x(), B().bottom() + 4), 0xFF7F7F7Fu);
    EXPECT_EQ(editorPaints, 0);
}

TEST_F(WorkspacePaint, PlainPainterHatchesEverythingAndFrames) {
    Mode(5);
    ASSERT_EQ(E().Painter, TFBPainter::Plain);
    const Bitmap32 &b = Render();
    EXPECT_GT(Count(b, QRect(0, 0, 16, 16), kHatchGrey), 0) << "outside too";
    EXPECT_GT(Count(b, QRect(B().center().x(), MidY(), 16, 16), kHatchGrey), 0);
    EXPECT_EQ(b.Pixel(B().left() - 1, MidY()), kBlack);
    EXPECT_EQ(b.Pixel(B().right() + 1, MidY()), kBlack);
    EXPECT_EQ(editorPaints, 0);
}

TEST_F(WorkspacePaint, BleedCornersMaskedUnlessPreview) {
    Mode(0);
    E().BookFormat.Parts[spMiddle].BleedX = 10;
    TPaintStages &stages = v.image.PaintStages();
    stages.Clear();
    stages.Add(PST_CLEAR_BUFFER);
    stages.Add(PST_CUSTOM, 31);
    // Converts the 10 mm bleed to view pixels: millimetres to inches, times 72, times the image's
    // X scale. At a scale of 1 that gives lround(28.35) = 28.
    const int s = static_cast<int>(std::lround(10 / 25.4 * 72 * FixedToFloat(v.image.XForm().ScaleX)));
    // The corner samples sit one pixel in, so the mask must be wide enough to cover them and leave
    // room for the edge checks.
    ASSERT_GT(s, 4);
    const QRect b = B();
    // Only the clear stage and custom stage 31 run. So window colour in the corners and black at
    // offset s come from the bleed mask, with kClear just past it.
    const Bitmap32 &masked = Render();
    const QPoint inside[4] = {{b.left() + 1, b.top() + 1}, {b.right() - 1, b.top() + 1},
                              {b.left() + 1, b.bottom() - 1}, {b.right() - 1, b.bottom() - 1}};
    for (const QPoint &p : inside)
        EXPECT_EQ(masked.Pixel(p.x(), p.y()), Window()) << p.x() << "," << p.y();
    EXPECT_EQ(masked.Pixel(b.left() + s, b.top() + 1), kBlack) << "the corner's inner edge";
    EXPECT_EQ(masked.Pixel(b.left() + 1, b.top() + s), kBlack);
    EXPECT_EQ(masked.Pixel(b.left() + s + 2, b.top() + 1), kClear);
    EXPECT_EQ(masked.Pixel(b.left() - 1, MidY()), kBlack);

    // A tag of 1 marks a preview, where the corners are not masked but the outer frame is still
    // drawn.
    v.image.Tag = 1; // a preview
    const Bitmap32 &preview = Render();
    EXPECT_EQ(preview.Pixel(b.left() + 1, b.top() + 1), kClear);
    EXPECT_EQ(preview.Pixel(b.left() - 1, MidY()), kBlack);
}

// Groups 1 and 2 both sit at X -12, left of the spread. Group 1 is covered by the later outside
// fill and shows window colour, while group 2 stays blue. The asserts keep g1 inside the bitmap
// but left of the spread.
TEST_F(WorkspacePaint, OverlayGroupsPaintAtTheirStages) {
    // Group 1 paints before the outside is filled, group 2 after it.
    E().StyleIni = TZuMemIniFile::FromText(QStringLiteral(
        "[layers]\ncount=3\n"
        "0=filledrect;g0;all;0;20;20;10;10;#FF00FF00\n"
        "1=filledrect;g1;all;1;-12;20;8;10;#FFFF0000\n"
        "2=filledrect;g2;all;2;-12;40;8;10;#FF0000FF\n"));
    E().GuiLayers->Load(*E().StyleIni);
    Mode(0);
    // Turns entry i's rectangle into view pixels and returns its centre.
    const auto centreOf = [&](int i) {
        const auto &e = static_cast<const TFBGuiLayerFilledRect &>(*E().GuiLayers->Entries()[static_cast<size_t>(i)]);
        QRectF px;
        e.ToViewRect(v.image, px, e.X, e.Y, e.X + e.W, e.Y + e.H);
        return px.center().toPoint();
    };
    const Bitmap32 &b = Render();
    const QPoint g0 = centreOf(0), g1 = centreOf(1), g2 = centreOf(2);
    ASSERT_LT(g1.x(), B().left());
    ASSERT_GE(g1.x(), 0);
    EXPECT_EQ(b.Pixel(g0.x(), g0.y()), 0xFF00FF00u);
    EXPECT_EQ(b.Pixel(g1.x(), g1.y()), Window());
    EXPECT_EQ(b.Pixel(g2.x(), g2.y()), 0xFF0000FFu);
}

// A layer whose paint fails, and one above it that records its paints.
class ThrowingLayer : public TCustomLayer {
public:
    using TCustomLayer::TCustomLayer;

protected:
    void Paint(Bitmap32 &) override { throw std::runtime_error("broken layer"); }
};

class CountingLayer : public TCustomLayer {
public:
    using TCustomLayer::TCustomLayer;
    int paints = 0;

protected:
    void Paint(Bitmap32 &) override { ++paints; }
};

TEST_F(WorkspacePaint, AFailingStageRearrangesTheLayersAndStops) {
    Mode(0);
    // Both layers are added after the editor layer, so they sit above it in index order.
    auto *thrower = v.image.Layers().Add<ThrowingLayer>();
    auto *counter = v.image.Layers().Add<CountingLayer>();
    ASSERT_GT(thrower->Index(), E().Index());
    // Reset first, so the later check shows the render itself pointed Project back at the editor.
    E().LayerInfo = TFBLayerInfo();
    Render();
    // The throw ends that stage before the counting layer above the thrower gets painted.
    EXPECT_EQ(counter->paints, 0) << "the stage stopped at the failing layer";
    EXPECT_LT(thrower->Index(), E().Index()) << "re-arranged: layers that are not elements go under the editor's";
    EXPECT_LT(counter->Index(), E().Index());
    EXPECT_EQ(E().LayerInfo.Project.Get(), &E());
    EXPECT_EQ(editorPaints, 1) << "the later stages still paint";
}

} // namespace
