// Layer collections: hit order, mouse capture, ownership and layers that go
// away while the view still points at them.

#include "platform/graphics32/image32.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Records the mouse events it gets into a shared log.
class ProbeLayer : public TPositionedLayer {
public:
    // The collection pointer goes to the base, which links the layer into that collection. Mouse
    // events are switched on because a layer without them is never picked for a press, as the "top
    // without mouse events" case shows.
    ProbeLayer(TLayerCollection *c, const QString &name, const QRectF &r, QStringList *log)
        : TPositionedLayer(c), name_(name), log_(log) {
        SetLocation(r);
        SetMouseEvents(true);
    }
    // Sets the flag the test supplied, so a test can see the layer die whether the collection
    // deleted it or a test-held pointer was reset.
    ~ProbeLayer() override {
        if (destroyed)
            *destroyed = true;
    }

    // The press is logged before onDown runs, and nothing of the layer is touched after it. A
    // handler may therefore delete this layer or send the press on, and the log still shows this
    // layer first.
    void MouseDown(TMouseButton, TShiftState, int x, int y) override {
        *log_ << QStringLiteral("%1 down %2,%3").arg(name_).arg(x).arg(y);
        if (onDown)
            onDown();
    }
    void MouseMove(TShiftState, int x, int y) override {
        *log_ << QStringLiteral("%1 move %2,%3").arg(name_).arg(x).arg(y);
    }
    void MouseUp(TMouseButton, TShiftState, int x, int y) override {
        *log_ << QStringLiteral("%1 up %2,%3").arg(name_).arg(x).arg(y);
    }

    // When set, the hit test refuses every point, so the press falls to the next accepting layer
    // below.
    bool declines = false;
    // Optional. It must outlive the layer, because the destructor writes through it.
    bool *destroyed = nullptr;
    // Run at the end of MouseDown. It is empty unless a test sets it.
    std::function<void()> onDown;

protected:
    // The declines flag is checked first, so the base test on the location rectangle only decides
    // when the layer is willing.
    bool DoHitTest(int x, int y) override { return !declines && TPositionedLayer::DoHitTest(x, y); }

private:
    QString name_;
    // Not owned. The Scene or fixture that holds the log must outlive the layer.
    QStringList *log_;
};

// Three overlapping layers over a 100 × 100 view.
struct Scene {
    // Layers are added bottom, middle and top, and the later one is hit first. At (45,45) all
    // three overlap, at (25,25) only bottom and middle, and (90,5) is outside every one.
    Scene() {
        image.SetBitmapSize(100, 100);
        image.SetViewportSize(QSize(100, 100));
        // Records which layer, if any, the view passed along with the press. Every press adds to
        // viewDowns, even when no layer took it.
        image.OnMouseDown = [this](TImage32 &, TMouseButton, TShiftState, int, int,
                                   TCustomLayer *layer) {
            viewSaw = layer;
            ++viewDowns;
        };
        bottom =
            image.Layers().Add<ProbeLayer>(QStringLiteral("bottom"), QRectF(0, 0, 60, 60), &log);
        middle =
            image.Layers().Add<ProbeLayer>(QStringLiteral("middle"), QRectF(20, 20, 60, 60), &log);
        top = image.Layers().Add<ProbeLayer>(QStringLiteral("top"), QRectF(40, 40, 20, 20), &log);
    }
    // Copying is barred because the handler captures this and every layer holds &log. A copy would
    // still point into the original.
    Scene(const Scene &) = delete;

    TImage32 image;
    QStringList log;
    ProbeLayer *bottom = nullptr, *middle = nullptr, *top = nullptr;
    // Stays nullptr when no layer took the press or the layer died before the view's handler ran.
    TCustomLayer *viewSaw = nullptr;
    int viewDowns = 0;
};

// The scene as a fixture, for the tests that need only one.
class LayerInput : public ::testing::Test {
protected:
    // Declared first so it is built before the references and pointers below copy out of it.
    // Members initialise in declaration order, so moving it down would copy null pointers.
    Scene scene;
    TImage32 &image = scene.image;
    QStringList &log = scene.log;
    ProbeLayer *bottom = scene.bottom, *middle = scene.middle, *top = scene.top;
};

TEST(LayerHitOrder, ClickReachesTheTopmostLayerThatAccepts) {
    struct Case {
        const char *what;
        std::function<void(Scene &)> arrange;
        QPoint at;
        const char *expected; // nullptr: no layer
    } cases[] = {
        {"top of three", [](Scene &) {}, {45, 45}, "top"},
        {"only the lower two there", [](Scene &) {}, {25, 25}, "middle"},
        {"top without mouse events",
         [](Scene &t) { t.top->SetMouseEvents(false); },
         {45, 45},
         "middle"},
        {"top hidden", [](Scene &t) { t.top->SetVisible(false); }, {45, 45}, "middle"},
        {"top declines in its hit test",
         [](Scene &t) { t.top->declines = true; },
         {45, 45},
         "middle"},
        {"order changed", [](Scene &t) { t.bottom->BringToFront(); }, {45, 45}, "bottom"},
        {"outside every layer", [](Scene &) {}, {90, 5}, nullptr},
        {"view ignores the layers",
         [](Scene &t) { t.image.Layers().MouseEvents = false; },
         {45, 45},
         nullptr},
    };
    for (const Case &c : cases) {
        // A new scene for each case keeps one case's arrangement from leaking into the next.
        Scene fresh;
        c.arrange(fresh);
        fresh.image.MouseDown(TMouseButton::mbLeft, ssLeft, c.at.x(), c.at.y());
        EXPECT_EQ(fresh.viewDowns, 1) << c.what << ": the view's handler always runs";
        if (c.expected) {
            // Exactly one entry, so a layer that took the press does not also pass it to the
            // layers beneath.
            ASSERT_EQ(fresh.log.size(), 1) << c.what;
            // The trailing space makes the prefix match the whole layer name.
            EXPECT_TRUE(fresh.log[0].startsWith(QLatin1String(c.expected) + u' '))
                << c.what << ": " << fresh.log[0].toStdString();
            ASSERT_NE(fresh.viewSaw, nullptr);
        } else {
            EXPECT_TRUE(fresh.log.isEmpty()) << c.what;
            EXPECT_EQ(fresh.viewSaw, nullptr) << c.what;
        }
    }
}

TEST_F(LayerInput, CaptureFollowsADragOutOfTheLayerAndEndsWithTheButton) {
    // The press at (45,45) lands on top, which then holds the capture. The two moves that follow
    // reach top even outside it and over bottom alone.
    image.MouseDown(TMouseButton::mbLeft, ssLeft, 45, 45);
    EXPECT_EQ(image.Layers().MouseListener(), top);
    image.MouseMove(ssLeft, 90, 90); // outside every layer
    image.MouseMove(ssLeft, 5, 5);   // over the bottom layer
    image.MouseUp(TMouseButton::mbLeft, 0, 5, 5);
    EXPECT_EQ(image.Layers().MouseListener(), nullptr);
    // With the button up and no capture, a move is routed by hit testing again, so bottom, the
    // only layer at (5,5), hears it.
    image.MouseMove(0, 5, 5);
    EXPECT_EQ(log, QStringList({"top down 45,45", "top move 90,90", "top move 5,5", "top up 5,5",
                                "bottom move 5,5"}));
}

TEST_F(LayerInput, NoCaptureLayersLetTheMouseGo) {
    // With LOB_NO_CAPTURE, top still logs the press but never becomes the listener, so the next
    // move goes to whatever lies under the mouse.
    top->SetLayerOptions(top->LayerOptions() | LOB_NO_CAPTURE);
    image.MouseDown(TMouseButton::mbLeft, ssLeft, 45, 45);
    EXPECT_EQ(image.Layers().MouseListener(), nullptr);
    image.MouseMove(ssLeft, 5, 5);
    EXPECT_EQ(log.last(), "bottom move 5,5");
}

TEST_F(LayerInput, LayerFreedWhileCapturedReleasesCaptureAndHover) {
    // A layer owned elsewhere (as a record owns its workspace layer).
    bool gone = false;
    // Made with the collection pointer but held by the test, so the collection lists it without
    // owning it. It is the fourth layer and lies above middle at (75,75).
    auto foreign = std::make_unique<ProbeLayer>(&image.Layers(), QStringLiteral("foreign"),
                                                QRectF(70, 70, 20, 20), &log);
    foreign->destroyed = &gone;
    int captureChanges = 0;
    image.OnCaptureChange = [&] { ++captureChanges; };
    image.MouseMove(0, 75, 75);
    EXPECT_EQ(image.Layers().HoverLayer(), foreign.get());
    image.MouseDown(TMouseButton::mbLeft, ssLeft, 75, 75);
    ASSERT_EQ(image.Layers().MouseListener(), foreign.get());
    // One change for the capture the press took. Freeing the layer below must add the second.
    EXPECT_EQ(captureChanges, 1);

    // Destroying a captured, hovered layer must clear both references and remove it from the
    // collection, leaving the three Scene layers.
    foreign.reset();
    EXPECT_TRUE(gone);
    EXPECT_EQ(image.Layers().MouseListener(), nullptr);
    EXPECT_EQ(image.Layers().HoverLayer(), nullptr);
    EXPECT_EQ(captureChanges, 2);
    EXPECT_EQ(image.Layers().Count(), 3);
    // The drag goes on over the layers that remain.
    image.MouseMove(ssLeft, 45, 45);
    image.MouseUp(TMouseButton::mbLeft, 0, 45, 45);
    EXPECT_EQ(log.mid(log.size() - 2), QStringList({"top move 45,45", "top up 45,45"}));
}

// The handler deletes top in the middle of its own MouseDown. The view's handler still runs once,
// but it gets nullptr rather than the freed layer.
TEST_F(LayerInput, LayerFreedByItsOwnHandlerIsNotHandedToTheView) {
    bool gone = false;
    top->destroyed = &gone;
    top->onDown = [&] { image.Layers().Delete(top); };
    image.MouseDown(TMouseButton::mbLeft, ssLeft, 45, 45);
    EXPECT_TRUE(gone);
    EXPECT_EQ(scene.viewDowns, 1);
    EXPECT_EQ(scene.viewSaw, nullptr);
    EXPECT_EQ(image.Layers().MouseListener(), nullptr);
}

TEST_F(LayerInput, ReleasingTheCaptureAndPassingTheClickAgain) {
    // The selection path of the page view: a handler drops the capture and
    // offers the same press to the layers once more.
    bool again = false;
    // The flag stops a second entry if the press ever reaches bottom again.
    bottom->onDown = [&] {
        if (again)
            return;
        again = true;
        // The capture is dropped before the press is sent again through the collection rather than
        // the view, so top can take the capture afresh.
        image.Layers().SetMouseListener(nullptr);
        top->BringToFront();
        image.Layers().MouseDown(TMouseButton::mbLeft, ssLeft, 45, 45);
    };
    // After both calls the order from the back is middle, top, bottom, so bottom gets the first
    // press at (45,45).
    top->SendToBack();
    middle->SendToBack();
    image.MouseDown(TMouseButton::mbLeft, ssLeft, 45, 45);
    EXPECT_EQ(log, QStringList({"bottom down 45,45", "top down 45,45"}));
    EXPECT_EQ(image.Layers().MouseListener(), top);
}

TEST_F(LayerInput, CursorOfTheCapturingOrHoveredLayer) {
    int cursorChanges = 0;
    image.OnCursorChange = [&] { ++cursorChanges; };
    image.SetCursor(5);
    top->SetCursor(315);
    // Zero counts as no cursor of its own, so hovering middle at (25,25) shows the view's cursor
    // 5.
    middle->SetCursor(0);
    image.MouseMove(0, 45, 45);
    EXPECT_EQ(image.CurrentCursor(), 315);
    image.MouseMove(0, 25, 25);
    EXPECT_EQ(image.CurrentCursor(), 5) << "a layer without a cursor shows the view's";
    image.MouseMove(0, 45, 45);
    image.MouseDown(TMouseButton::mbLeft, ssLeft, 45, 45);
    image.MouseMove(ssLeft, 25, 25);
    EXPECT_EQ(image.CurrentCursor(), 315) << "the capturing layer keeps its cursor";
    const int before = cursorChanges;
    // Changing the capturing layer's cursor must fire OnCursorChange and take effect at once,
    // without another mouse move.
    top->SetCursor(317);
    EXPECT_GT(cursorChanges, before);
    EXPECT_EQ(image.CurrentCursor(), 317);
    image.MouseUp(TMouseButton::mbLeft, 0, 25, 25);
    image.MouseLeave();
    EXPECT_EQ(image.CurrentCursor(), 5);
}

class CountedLayer : public TCustomLayer {
public:
    // Counts live instances through a shared counter, whoever owns them, so the test can see
    // exactly which layers Clear or a reset destroyed.
    CountedLayer(TLayerCollection *c, int *alive) : TCustomLayer(c), alive_(alive) { ++*alive_; }
    ~CountedLayer() override { --*alive_; }

private:
    int *alive_;
};

TEST(LayerCollection, OwnsOnlyWhatItAdopted) {
    int alive = 0;
    auto image = std::make_unique<TImage32>();
    TLayerCollection &layers = image->Layers();
    // Add builds and owns, the constructor with a collection only links, and Adopt takes ownership
    // of a layer built without one. That gives indices 0, 1 and 2.
    TCustomLayer *owned = layers.Add<CountedLayer>(&alive);
    auto foreign = std::make_unique<CountedLayer>(&layers, &alive);
    TCustomLayer *adopted = layers.Adopt(std::make_unique<CountedLayer>(nullptr, &alive));
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(layers.Count(), 3);
    EXPECT_TRUE(layers.Owns(owned));
    EXPECT_FALSE(layers.Owns(foreign.get()));
    EXPECT_EQ(adopted->Index(), 2);

    foreign->SetIndex(0);
    EXPECT_EQ(layers.IndexOf(foreign.get()), 0);
    EXPECT_EQ(owned->Index(), 1);
    // With three layers the highest index is 2, so 99 is clamped there.
    owned->SetIndex(99);
    EXPECT_EQ(owned->Index(), 2) << "indices are clamped";

    // Clear destroys the owned and adopted layers, taking the count from 3 to 1. The foreign layer
    // is detached, with no collection and index -1.
    layers.Clear();
    EXPECT_EQ(alive, 1) << "only the foreign layer lives on";
    EXPECT_EQ(foreign->LayerCollection(), nullptr);
    EXPECT_EQ(foreign->Index(), -1);

    // A layer may also outlive the image itself.
    layers.Insert(foreign.get());
    EXPECT_EQ(foreign->LayerCollection(), &layers);
    image.reset();
    EXPECT_EQ(foreign->LayerCollection(), nullptr);
    foreign.reset();
    EXPECT_EQ(alive, 0);
}

TEST(LayerCollection, RemoveHandsAnAdoptedLayerBack) {
    int alive = 0;
    TImage32 image;
    TCustomLayer *layer = image.Layers().Add<CountedLayer>(&alive);
    // Remove hands ownership back as a unique_ptr, so the layer survives leaving the collection.
    std::unique_ptr<TCustomLayer> back = image.Layers().Remove(layer);
    ASSERT_EQ(back.get(), layer);
    EXPECT_EQ(image.Layers().Count(), 0);
    EXPECT_EQ(alive, 1);
    // Into another view, which adopts it.
    TImage32 other;
    other.Layers().Adopt(std::move(back));
    EXPECT_EQ(layer->Image(), &other);
    other.Layers().Delete(layer);
    EXPECT_EQ(alive, 0);
}

TEST(LayerCollection, ScaledLayersFollowTheViewAndTheCollectionShift) {
    TImage32 image;
    image.SetBitmapSize(100, 100);
    image.SetViewportSize(QSize(300, 300));
    // The 100-pixel bitmap at scale 2 is 200 wide in a 300-wide viewport, leaving an offset of
    // (300 - 200) / 2 = 50.
    image.SetScale(2.0); // 200 × 200 centred at (50, 50)
    auto *layer = image.Layers().Add<TPositionedLayer>();
    layer->SetLocation(QRectF(10, 20, 30, 40));
    EXPECT_EQ(layer->GetAdjustedLocation(), QRectF(10, 20, 30, 40)) << "unscaled: control pixels";
    layer->SetScaled(true);
    // The scaled rectangle is 50 + 10 × 2 = 70 and 50 + 20 × 2 = 90, with the size doubled to 60 ×
    // 80.
    EXPECT_EQ(layer->GetAdjustedLocation(), QRectF(70, 90, 60, 80));
    image.Layers().SetShift(QPointF(-5, 0));
    // The shift is scaled as well: -5 × 2 moves the left edge from 70 to 60. ViewportToLocal
    // undoes both, giving (60 - 50 + 10) / 2 = 10 and (90 - 50) / 2 = 20.
    EXPECT_EQ(layer->GetAdjustedLocation(), QRectF(60, 90, 60, 80));
    EXPECT_EQ(image.Layers().ViewportToLocal(QPointF(60, 90), true), QPointF(10, 20));
}

TEST(LayerCollection, AlphaHitOfBitmapLayers) {
    TImage32 image;
    image.SetViewportSize(QSize(50, 50));
    auto *layer = image.Layers().Add<TBitmapLayer>();
    layer->SetMouseEvents(true);
    layer->SetLocation(QRectF(0, 0, 20, 20));
    layer->Bitmap().SetSize(2, 2);
    // The 2 × 2 bitmap stretches over the 20 × 20 location, so pixel (1,1) covers view pixels 10
    // to 20. Point (5,5) falls on pixel (0,0), which is left unset and is expected to miss.
    layer->Bitmap().SetPixel(1, 1, 0xFF000000);
    layer->AlphaHit = true;
    EXPECT_EQ(image.Layers().FindLayerAtPos(5, 5), nullptr);
    EXPECT_EQ(image.Layers().FindLayerAtPos(15, 15), layer);
    EXPECT_EQ(image.Layers().FindLayerAtPos(25, 25), nullptr);
}

TEST(MakeRect, RoundingKinds) {
    // Closest rounds the edges to 2, 2, 5 and 3, and Outside floors and ceils them to 1, 2, 5 and
    // 3. QRect's right and bottom are one less than these exclusive edges.
    const QRectF r(1.5, 2.4, 3.2, 0.3); // right 4.7, bottom 2.7
    EXPECT_EQ(MakeRect(r, TRectRounding::rrClosest), QRect(QPoint(2, 2), QPoint(4, 2)));
    EXPECT_EQ(MakeRect(r, TRectRounding::rrOutside), QRect(QPoint(1, 2), QPoint(4, 2)));
    // Inside gives left 2, top 3, right 4 and bottom 2. The width is 2, and the height, which
    // would be -1, is held at 0.
    const QRect inside = MakeRect(r, TRectRounding::rrInside);
    EXPECT_EQ(inside.left(), 2);
    EXPECT_EQ(inside.width(), 2);
    EXPECT_EQ(inside.height(), 0) << "never a negative size";
}

} // namespace
