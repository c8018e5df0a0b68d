// The project layer base and its snap grid.

#include "document/editor/project_class.h"

#include <gtest/gtest.h>

namespace {

// A project on a 100 x 100 image with a grid layer attached; it counts repaints through
// OnInvalidate and records each change notification as a (parts, detail) pair.
struct Counted {
    Counted() {
        image.SetViewportSize(QSize(100, 100));
        image.OnInvalidate = [this](const QRect &) { ++repaints; };
        image.SetBitmapSize(100, 100);
        project = std::make_unique<TZuProject>(&image, &image.Layers());
        grid = std::make_unique<TGridLayer>(&image.Layers());
        project->Grid->SetGridLayer(grid.get());
        project->OnChange = [this](TZuProject &, quint32 parts, qint32 detail) {
            changes << qMakePair(parts, detail);
        };
        // Reset after the setup, so only repaints made by the test itself are counted.
        repaints = 0;
    }
    TImage32 image;
    std::unique_ptr<TZuProject> project;
    std::unique_ptr<TGridLayer> grid;
    int repaints = 0;
    QList<QPair<quint32, qint32>> changes;
};

} // namespace

TEST(ZuProject, ProductCodeAndName) {
    TImage32 image;
    TZuProject p(&image, &image.Layers());
    const struct {
        qint32 number;
        const char *code;
    } codes[] = {{0xFFFF, ""}, {3, "03"}, {255, "FF"}, {0, "00"}, {0x1AB, "1AB"}};
    for (const auto &c : codes) {
        p.ProductNumber = c.number;
        EXPECT_EQ(p.GetProductCode(), QLatin1String(c.code)) << c.number;
    }
    const struct {
        const char *text;
        qint32 number;
    } reads[] = {{"03", 3}, {"ff", 255}, {"", 0xFFFF}, {"zz", 0xFFFF}, {"3x", 0xFFFF}};
    for (const auto &r : reads) {
        p.SetProductCode(QLatin1String(r.text));
        EXPECT_EQ(p.ProductNumber, r.number) << r.text;
    }
    EXPECT_EQ(ProductNameOf(0), QLatin1String("Morandel"));
    EXPECT_EQ(ProductNameOf(6), QLatin1String("Fendrago"));
    // Numbers with no product, 7 and above, -1 or 0xFFFF, give an empty name.
    EXPECT_EQ(ProductNameOf(7), QString());
    EXPECT_EQ(ProductNameOf(-1), QString());
    EXPECT_EQ(ProductNameOf(0xFFFF), QString());
}

TEST(ZuProject, UpdateLockHoldsBackNotificationsAndRepaints) {
    Counted c;
    c.project->BeginUpdate();
    c.project->BeginUpdate();
    // Inside the two brackets the flag is set, but no notification is sent and nothing is
    // repainted.
    c.project->SetModified(true, 3, 9);
    EXPECT_TRUE(c.project->Modified);
    EXPECT_TRUE(c.changes.isEmpty());
    EXPECT_EQ(c.repaints, 0);
    c.project->EndUpdate();
    EXPECT_EQ(c.repaints, 0) << "still inside the outer bracket";
    // The repaint comes only when the outer bracket closes.
    c.project->EndUpdate();
    EXPECT_EQ(c.repaints, 1);
    // One end too many leaves the lock at 0 and repaints.
    c.project->EndUpdate();
    EXPECT_EQ(c.project->UpdateLock, 0);
    EXPECT_EQ(c.repaints, 2);
    c.project->SetModified(true, 3, 9);
    c.project->SetModified(true, 3, 9);
    // The notification held back inside the lock was never sent later: only the two calls made
    // after it count.
    ASSERT_EQ(c.changes.size(), 2) << "repeated notifications are sent";
    EXPECT_EQ(c.changes[0], qMakePair(3u, 9));
    // Changed fires whatever the lock.
    c.project->BeginUpdate();
    // Changed notifies even with the lock held.
    c.project->Changed(1, 4);
    EXPECT_EQ(c.changes.size(), 3);
}

TEST(ZuGrid, SpacingAndSnapDistanceFollowTheSize) {
    const struct {
        float mm;
        float px;
        int snap;
        int layerSnap;
    } cases[] = {
        {0.2f, 1.0f, 0, 1},
        {10, 28.3465f, 7, 7},
        {20, 56.6929f, 10, 10},
        {0, 1.0f, 0, 1},
    };
    for (const auto &k : cases) {
        Counted c;
        // For the zero case the size is first set to 1 mm, so the call with 0 changes a set value;
        // the others set the same size twice.
        c.project->Grid->SetSize(k.mm == 0 ? 1 : k.mm);
        c.project->Grid->SetSize(k.mm);
        EXPECT_NEAR(c.project->Grid->SizePx(), k.px, 1e-3) << k.mm;
        EXPECT_NEAR(c.grid->GridSize(), k.px, 1e-3) << k.mm;
        EXPECT_EQ(c.project->Grid->SnapDistance(), k.snap) << k.mm;
        EXPECT_EQ(c.grid->SnapThreshold(), k.layerSnap) << k.mm;
    }
}

TEST(ZuGrid, SettersPassOnOnlyChanges) {
    Counted c;
    TZuGrid &g = *c.project->Grid;
    // Setting the colour the grid already has repaints nothing.
    g.SetColor(0x20000000); // the colour it has
    EXPECT_EQ(c.repaints, 0);
    g.SetColor(0x40FF0000);
    EXPECT_GE(c.repaints, 1);
    EXPECT_EQ(c.grid->GridColor(), 0x40FF0000u);
    // The origin is recomputed even when it is the same.
    g.SetOrigin(QPointF(10, 20));
    const int once = c.repaints;
    g.SetOrigin(QPointF(10, 20));
    EXPECT_GT(c.repaints, once);
    // 10 and 20 mm are 28.35 and 56.69 pixels, rounded to 28 and 57.
    EXPECT_EQ(g.OriginPx(), QPointF(28, 57));
    EXPECT_EQ(c.grid->Origin(), QPointF(28, 57));
    g.SetStyle(0);
    EXPECT_EQ(c.grid->Style(), TGridStyle::gsLines);
    g.SetStyle(2);
    EXPECT_EQ(c.grid->Style(), TGridStyle::gsDots);
}

TEST(ZuGrid, AlignSwitchesEdgeAndGridSnappingAndTheRotationStep) {
    struct Frame : TCustomLayer, TRotationSnapLayer {
        using TCustomLayer::TCustomLayer;
        void SetRotationSnap(float d, bool s) override {
            degrees = d;
            snap = s;
        }
        float degrees = -1;
        bool snap = false;
    };
    Counted c;
    TZuGrid &g = *c.project->Grid;
    constexpr unsigned guides = 4;
    // Bit 4 stands for the guides, a snap option the grid's align switch leaves alone.
    c.grid->SetSnapOptions(soSnapGrid | guides);
    Frame frame(&c.image.Layers());
    // Attaching a selection frame hands it a 5 degree rotation step with snapping on.
    g.SetTransformationLayer(&frame);
    EXPECT_EQ(frame.degrees, 5.0f);
    EXPECT_TRUE(frame.snap);
    // Turning align off clears grid and border snapping and the frame's rotation snap; turning it
    // on sets both snap bits again.
    g.SetAlign(false);
    EXPECT_EQ(c.grid->SnapOptions(), guides) << "guides stay as they were";
    EXPECT_FALSE(frame.snap);
    g.SetRotationSnap(15);
    EXPECT_EQ(frame.degrees, 15.0f);
    g.SetAlign(true);
    EXPECT_EQ(c.grid->SnapOptions(), soSnapBorders | soSnapGrid | guides);
    EXPECT_TRUE(frame.snap);
    // A layer that is not a selection frame is not told anything.
    TCustomLayer plain(&c.image.Layers());
    // A layer that is not a TRotationSnapLayer gets no step, and the earlier frame keeps its 15
    // degrees.
    g.SetTransformationLayer(&plain);
    g.SetRotationSnap(30);
    EXPECT_EQ(frame.degrees, 15.0f);
}

TEST(ZuGrid, PaintClippedDrawsOnlyInsideThePageRectangle) {
    Counted c;
    TZuGrid &g = *c.project->Grid;
    g.SetStyle(0);
    g.SetColor(0xFF000000);
    g.SetSize(2.5f); // about 7 pixels
    Bitmap32 buffer;
    // The buffer is white again before each paint, so lines from an earlier paint are not counted.
    const auto paint = [&](const TFloatRect &clip) {
        buffer.SetSize(200, 200);
        buffer.Clear(0xFFFFFFFF);
        g.SetClipRect(clip);
        g.PaintClipped(buffer);
    };
    // Counts non-white pixels in the rectangle, its edges included.
    const auto darkIn = [&](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += buffer.Pixel(x, y) != 0xFFFFFFFFu;
        return n;
    };
    // 10..20 mm is 28..57 pixels of the bitmap, drawn at scale 1.
    paint(TFloatRect{10, 10, 20, 20});
    EXPECT_GT(darkIn(QRect(QPoint(28, 28), QPoint(56, 56))), 0);
    EXPECT_EQ(darkIn(QRect(0, 0, 200, 27)), 0);
    EXPECT_EQ(darkIn(QRect(QPoint(0, 57), QPoint(199, 199))), 0);
    EXPECT_EQ(darkIn(QRect(QPoint(57, 0), QPoint(199, 199))), 0);
    // Without a clip rectangle the whole bitmap gets the grid.
    paint(TFloatRect());
    EXPECT_GT(darkIn(QRect(QPoint(60, 60), QPoint(99, 99))), 0);
    // Hidden, nothing is drawn.
    g.SetVisible(false);
    paint(TFloatRect());
    EXPECT_EQ(darkIn(buffer.BoundsRect()), 0);
}
