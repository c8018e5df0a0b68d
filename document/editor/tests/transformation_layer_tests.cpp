// The selection frame on a middle spread of the demo book in creative mode:
// drags in whole millimetres as one undo step, clicks through the frame to
// an element above, locks and fixed proportions, a drag whose mouse-up
// never comes, and an element layer that goes while the frame holds it.

#include "document/editor/tests/demo_book.h"

#include "core/util/ini_engine.h"
#include "document/editor/transformation_layer.h"
#include "document/elements/image_object.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SelectionFrame : public etest::DemoBookTest {
protected:
    void SetUp() override {
        etest::DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterImageObjectClass();
        Build(2);
        E().Navigate(2, false);
        E().SetWorkspaceTool(1);
        E().SetCreativeMode(true);
        E().ArrangeLayers(1);
        // Fine control points: one control pixel is a quarter of a view pixel.
        E().View->SetScale(4);
        E().Grid->SetAlign(false);
    }
    TFBTransformationLayer &Frame() {
        TFBTransformationLayer *f = E().SelectionFrame();
        EXPECT_NE(f, nullptr);
        return *f;
    }
    // An empty picture on the current spread, centre and size in millimetres.
    TFBLayoutObject *AddPicture(float x, float y, float w, float h) {
        TFBLayoutObject *e = E().ObjectAdd(otImage, QString(), x, y, w, h, 0, 0);
        EXPECT_NE(e, nullptr);
        return e;
    }
    // A spread point in millimetres as a control point.
    QPoint At(double mmX, double mmY) {
        return E().View->Layers().LocalToViewport(QPointF(ViewPx(mmX), ViewPx(mmY)), true).toPoint();
    }
    void Press(QPoint p, TShiftState extra = 0) {
        E().View->MouseDown(TMouseButton::mbLeft, ssLeft | extra, p.x(), p.y());
    }
    void MoveTo(QPoint p) { E().View->MouseMove(ssLeft, p.x(), p.y()); }
    void Release(QPoint p) { E().View->MouseUp(TMouseButton::mbLeft, 0, p.x(), p.y()); }
    // Through a few points on the way, as a hand would.
    void Drag(QPoint from, QPoint to) {
        Press(from);
        for (int i = 1; i <= 4; ++i)
            MoveTo(from + (to - from) * i / 4);
        Release(to);
    }
    QString UndoType() {
        return TZuMemIniFile(TFBEdit::SnapshotFile(1)).ReadString(QStringLiteral("common"), QStringLiteral("type"));
    }
    TFBLayoutObject *ById(const QString &id) { return E().FindObjectOnSpread(id); }
};

TEST_F(SelectionFrame, FollowsTheSelection) {
    TFBLayoutObject *a = AddPicture(60, 80, 40, 30);
    E().SetSelectedObject(a);
    EXPECT_EQ(Frame().Element(), a);
    EXPECT_TRUE(Frame().Visible());
    EXPECT_EQ(a->Frame, &Frame());
    EXPECT_TRUE(a->HasState(losSelectedCM));
    EXPECT_FLOAT_EQ(Frame().CentreX, 60);
    EXPECT_FLOAT_EQ(Frame().Width, 40);
    EXPECT_EQ(E().Grid->TransformationLayer(), &Frame());
    // Backgrounds are never framed.
    TFBLayoutObject *background = nullptr;
    for (int i = 0; i < E().View->Layers().Count(); ++i)
        if (auto *l = dynamic_cast<TFBLayoutObject *>(E().View->Layers().Items(i)); l && l->Ini->ObjectType == otBackground)
            background = l;
    ASSERT_NE(background, nullptr);
    E().SetSelectedObject(background);
    EXPECT_EQ(Frame().Element(), nullptr);
    EXPECT_FALSE(Frame().Visible());
    EXPECT_EQ(a->Frame, nullptr);
    EXPECT_FALSE(a->HasState(losSelectedCM));
    // Out of creative mode the tool layer is the empty one.
    E().SetSelectedObject(a);
    E().SetCreativeMode(false);
    EXPECT_EQ(E().SelectionFrame(), nullptr);
    EXPECT_EQ(E().Grid->TransformationLayer(), nullptr);
    EXPECT_EQ(a->Frame, nullptr);
    E().SetCreativeMode(true);
    EXPECT_EQ(Frame().Element(), a);
}

TEST_F(SelectionFrame, DragMovesInWholeMillimetresAsOneUndoStep) {
    TFBLayoutObject *a = AddPicture(60, 80, 40, 30);
    const QString id = a->Ini->Id;
    E().SetSelectedObject(a);
    // Ends 12.4 mm from the spread's left edge.
    Press(At(60, 80));
    MoveTo(At(50, 80));
    MoveTo(At(30, 81));
    MoveTo(At(12.4, 80));
    EXPECT_EQ(E().ActionLevel(), 1);
    EXPECT_NEAR(Frame().Centre().x() / ViewPx(1), 12.4, 0.1);
    EXPECT_FLOAT_EQ(a->X, 12);
    Release(At(12.4, 80));
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(Frame().DragStage, 0);
    EXPECT_FLOAT_EQ(a->X, 12);
    EXPECT_FLOAT_EQ(a->Y, 80);
    EXPECT_FLOAT_EQ(Frame().CentreX, 12);
    EXPECT_TRUE(a->Ini->ReadString(QStringLiteral("position")).startsWith(QLatin1String("12.000;80.000;40.000;30.000;")))
        << a->Ini->ReadString(QStringLiteral("position")).toStdString();
    // The drag's step holds the element as it was before the first move.
    EXPECT_EQ(UndoType(), QLatin1String("2"));
    E().Undo();
    TFBLayoutObject *back = ById(id);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->X, 60);
    EXPECT_FLOAT_EQ(back->Y, 80);
    // The frame is bound to the element again, where it is now.
    EXPECT_EQ(Frame().Element(), back);
    EXPECT_FLOAT_EQ(Frame().CentreX, 60);
    E().Redo();
    ASSERT_NE(ById(id), nullptr);
    EXPECT_FLOAT_EQ(ById(id)->X, 12);
}

TEST_F(SelectionFrame, ClickThroughReachesOnlyAnElementAbove) {
    TFBLayoutObject *lower = AddPicture(60, 80, 40, 30);
    TFBLayoutObject *upper = AddPicture(75, 80, 40, 30);
    ASSERT_GT(upper->Index(), lower->Index());
    const QPoint overlap = At(70, 80), lowerOnly = At(45, 80);
    TLayerCollection &layers = E().View->Layers();

    E().SetSelectedObject(lower);
    EXPECT_NE(layers.FindLayerAtPos(overlap.x(), overlap.y()), &Frame());
    EXPECT_EQ(layers.FindLayerAtPos(lowerOnly.x(), lowerOnly.y()), &Frame());
    // The handles stay the frame's even over the upper element.
    const QPoint handle = At(80, 95);
    EXPECT_EQ(layers.FindLayerAtPos(handle.x(), handle.y()), &Frame());

    E().SetSelectedObject(upper);
    EXPECT_EQ(layers.FindLayerAtPos(overlap.x(), overlap.y()), &Frame());
    // A press there drags the upper one, not the one below.
    Drag(overlap, At(90, 80));
    EXPECT_FLOAT_EQ(upper->X, 95);
    EXPECT_FLOAT_EQ(lower->X, 60);
}

TEST_F(SelectionFrame, LockedElementDoesNotMove) {
    TFBLayoutObject *a = AddPicture(60, 80, 40, 30);
    a->SetStates(static_cast<TFBLayoutObjectStates>(a->States | StateBit(losFixedPosition)));
    E().SetSelectedObject(a);
    EXPECT_TRUE(Frame().HasOption(rboShowLockSymbol));
    EXPECT_FALSE(Frame().HasOption(rboAllowMove));
    EXPECT_FALSE(Frame().HasOption(rboAllowRotation));
    const QString before = TZuMemIniFile(TFBEdit::SnapshotFile(1)).ReadString(QStringLiteral("common"), QStringLiteral("data"));
    E().View->MouseMove(0, At(60, 80).x(), At(60, 80).y());
    EXPECT_EQ(E().View->CurrentCursor(), 419);
    Drag(At(60, 80), At(30, 60));
    EXPECT_FLOAT_EQ(a->X, 60);
    EXPECT_FLOAT_EQ(a->Y, 80);
    EXPECT_EQ(E().ActionLevel(), 0);
    // No step was recorded for it.
    EXPECT_EQ(TZuMemIniFile(TFBEdit::SnapshotFile(1)).ReadString(QStringLiteral("common"), QStringLiteral("data")),
              before);
    // Its size stays free: the corner still resizes, about the fixed centre.
    Drag(At(80, 95), At(90, 105));
    EXPECT_FLOAT_EQ(a->X, 60);
    EXPECT_GT(a->Width, 40);
}

TEST_F(SelectionFrame, FixedAspectCornerKeepsTheRatio) {
    TFBLayoutObject *a = AddPicture(60, 80, 40, 30);
    a->SetStates(static_cast<TFBLayoutObjectStates>(a->States | StateBit(losFixedAspectRatio)));
    E().SetSelectedObject(a);
    EXPECT_TRUE(Frame().HasOption(rboCrossedHandles));
    // The edge handles are gone: the middle of the right edge is inside.
    const QPoint east = At(80, 80);
    EXPECT_EQ(Frame().GetHitCode(east.x(), east.y()), rdsMoveLayer);
    Drag(At(80, 95), At(100, 101));
    EXPECT_GT(a->Width, 40);
    EXPECT_NEAR(a->Width / a->Height, 40.0 / 30.0, 1e-4);
    EXPECT_EQ(UndoType(), QLatin1String("2"));
    // The opposite corner stays (within the millimetre the centre rounds to).
    EXPECT_NEAR(a->X - a->Width / 2, 40, 0.5);
}

TEST_F(SelectionFrame, RotationSnapsToTheGridStep) {
    E().Grid->SetAlign(true);
    E().Grid->SetRotationSnap(15);
    TFBLayoutObject *a = AddPicture(60, 80, 40, 30);
    E().SetSelectedObject(a);
    ASSERT_TRUE(Frame().HasOption(rboRotationSnap));
    EXPECT_DOUBLE_EQ(Frame().RotationStep, 15);
    // Just beyond the top-right corner, then about a third of a right angle round.
    const QPoint from = At(80.9, 64.1);
    ASSERT_EQ(Frame().GetHitCode(from.x(), from.y()), rdsRotate);
    Drag(from, At(70, 50));
    EXPECT_NE(a->Angle, 0);
    EXPECT_DOUBLE_EQ(std::remainder(a->Angle, 15.0), 0.0) << a->Angle;
    EXPECT_FLOAT_EQ(a->X, 60);
    // Without the element's grid snap it turns freely.
    a->SetStates(static_cast<TFBLayoutObjectStates>(a->States & ~StateBit(losGridSnap)));
    E().UpdateSelectionFrame();
    EXPECT_FALSE(Frame().HasOption(rboRotationSnap));
}

TEST_F(SelectionFrame, CaptureLostMidDragEndsTheAction) {
    TFBLayoutObject *a = AddPicture(60, 80, 40, 30);
    const QString id = a->Ini->Id;
    E().SetSelectedObject(a);
    Press(At(60, 80));
    MoveTo(At(70, 80));
    MoveTo(At(90.2, 90));
    ASSERT_EQ(E().ActionLevel(), 1);
    // Another window takes the mouse: no mouse-up comes.
    E().View->CancelMouseCapture();
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(Frame().DragStage, 0);
    EXPECT_FLOAT_EQ(a->X, 90);
    EXPECT_FLOAT_EQ(a->Y, 90);
    // The next change is a step of its own.
    EXPECT_TRUE(E().Modified);
    E().Undo();
    ASSERT_NE(ById(id), nullptr);
    EXPECT_FLOAT_EQ(ById(id)->X, 60);
}

TEST_F(SelectionFrame, ElementLayerFreedWhileFramed) {
    TFBLayoutObject *a = AddPicture(60, 80, 40, 30);
    E().SetSelectedObject(a);
    const QPoint inside = At(60, 80);
    ASSERT_EQ(E().View->Layers().FindLayerAtPos(inside.x(), inside.y()), &Frame());
    a->Ini->FreeLayer();
    // The frame stands unbound: it neither takes the mouse nor paints.
    EXPECT_EQ(Frame().Element(), nullptr);
    EXPECT_NE(E().View->Layers().FindLayerAtPos(inside.x(), inside.y()), &Frame());
    E().Selected = nullptr;
    E().View->UpdateBuffer();
    E().UpdateSelectionFrame();
    EXPECT_FALSE(Frame().Visible());
}

} // namespace
