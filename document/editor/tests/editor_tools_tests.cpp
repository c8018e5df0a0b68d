// Drop targets by tool mode on the demo photo book, the arrow keys that
// move the selected element as one undo step per key sequence, and the end
// of a move or drag whose release never reaches the view.

#include "document/editor/tests/demo_book.h"
#include "document/elements/tests/element_fixture.h"

#include "document/elements/background_object.h"
#include "document/elements/image_object.h"
#include "document/elements/text_object.h"
#include "document/model/object_ini_keys.h"
#include "document/model/single_page.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fixture helpers over the demo spread: they find a page's background layer, place pictures, turn
// fractions of the spread into view points, read an element's stored position and send keys to the
// view.
class EditorTools : public etest::DemoSpreadTest {
protected:
    // Walks the page's records in order and returns the layer of the first background record, or
    // null when the page has none; callers assert on the result before they use it.
    TFBLayoutObject *BackgroundOf(TFBSinglePage &Page) {
        for (TFBObjectIni *r : Page.RecordList())
            if (r->ObjectType == otBackground)
                return r->Layer.get();
        return nullptr;
    }
    TFBImageObject &NewPicture(float X, float Y) {
        // The cast gives null when ObjectAdd returns no image layer, and EXPECT_TRUE records that
        // as a failure; every picture is 50 by 40 and comes from the seeded generator.
        auto *p = dynamic_cast<TFBImageObject *>(E().ObjectAdd(otImage, PictureFile(rng_), X, Y, 50, 40, 0, 0));
        EXPECT_TRUE(p);
        return *p;
    }
    // A point of the spread at fractions of its width and height, in view
    // pixels.
    QPoint At(double FX, double FY) {
        // The fractions are taken of the bitmap rectangle, not the viewport, and the cast
        // truncates: a rectangle at left 20 and 800 wide gives x = 20 + 80 = 100 for FX 0.1.
        const QRect r = E().View->GetBitmapRect();
        return {r.left() + static_cast<int>(r.width() * FX), r.top() + static_cast<int>(r.height() * FY)};
    }
    // The centre of the adjusted location rectangle, rounded to whole pixels by toPoint.
    static QPoint Centre(const TFBLayoutObject &Element) { return Element.GetAdjustedLocation().center().toPoint(); }
    QString PositionOf(const QString &Id) {
        // The record is looked up by id on every call, so this still works after an undo has made
        // the layer anew; an unknown id gives an empty string.
        TFBObjectIni *r = nullptr;
        return E().FindObjectIni(Id, r) ? r->ReadString(objectkeys::Position) : QString();
    }
    void ForgetUndo() {
        // Removes the first snapshot file and zeroes UndoState, so the checks that follow see only
        // what the step under test records.
        QFile::remove(TFBEdit::SnapshotFile(1));
        E().UndoState = 0;
    }
    int Key(bool Down, int Code) {
        // The view takes the code by reference: a result of 0 means the editor used the key, and
        // the unchanged code means it was left to the view.
        int key = Code;
        Down ? E().View->KeyDown(key, 0) : E().View->KeyUp(key, 0);
        return key;
    }

    // A fixed seed, so PictureFile gives the same pictures on every run.
    std::mt19937 rng_{11};
};

// Every row must make UpdateDropTarget return true exactly when the hover it leaves is not empty,
// and that hover must equal the expected one.
TEST_F(EditorTools, DropTargetsByToolMode) {
    TFBDoublePage &middle = S(2);
    // The two background layers of spread 2 are the targets the table expects on the outer parts
    // of each page.
    TFBLayoutObject *left = BackgroundOf(*middle.Left);
    TFBLayoutObject *right = BackgroundOf(*middle.Right);
    ASSERT_TRUE(left && right);
    TFBImageObject &pic = NewPicture(60, 90);
    // A second picture is selected so that copying effects (mode 11) has a source other than the
    // picture it is dropped on.
    TFBLayoutObject *other = &NewPicture(150, 90);
    E().SetSelectedObject(other);

    // A layout effect of the demo edition in one of the picture's slots.
    const QString lib = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/common/effects/effects.lib")));
    // The loaded effect may land in any of the four slots, so the loops below look for it instead
    // of assuming one.
    ASSERT_TRUE(pic.EffectManager && pic.EffectManager->LoadEffect(lib + QStringLiteral("|ovalframe"), QString()));
    // slot ends at the first slot that holds an effect and empty at the first that holds none; the
    // two asserts require that both exist.
    int slot = 0, empty = 0;
    while (slot < 4 && !pic.EffectManager->Effect(slot))
        ++slot;
    while (empty < 4 && pic.EffectManager->Effect(empty))
        ++empty;
    ASSERT_LT(slot, 4);
    ASSERT_LT(empty, 4);

    // Both points sit at 85% of the spread's height, near its outer edges, away from the pictures
    // placed at Y 90.
    const QPoint outerLeft = At(0.1, 0.85), outerRight = At(0.9, 0.85);
    const int mid = E().View->ViewportSize().width() / 2;
    // middleThird lies 40 pixels left of the viewport centre, at the same height as outerLeft.
    const QPoint middleThird(mid - 40, outerLeft.y()), onPicture = Centre(pic);
    // These asserts keep the table's premises true: outerLeft is in the left third, middleThird is
    // still on the left background, and onPicture hits the picture.
    ASSERT_LT(outerLeft.x(), E().View->ViewportSize().width() / 3);
    ASSERT_EQ(left->HitTest(middleThird.x(), middleThird.y()), true);
    ASSERT_EQ(pic.HitTest(onPicture.x(), onPicture.y()), true);

    // A default TFBHover is the empty one, and the two whole-spread kinds carry no layer.
    const TFBHover none{}, whole{nullptr, TFBHover::WholeSpread}, area{nullptr, TFBHover::PageArea};
    const TFBHover bgLeft{left, TFBHover::None}, bgRight{right, TFBHover::None}, onPic{&pic, TFBHover::None};
    // leftOptions is written to the left page's effective options, and flags is handed on to
    // UpdateDropTarget.
    struct Case {
        const char *what;
        quint8 mode;
        qint32 param;
        QPoint point;
        TFBPageOptions leftOptions;
        bool creative;
        int flags;
        TFBHover expected;
    } cases[] = {
        {"cover template on a background", 1, 0, outerLeft, 0, false, 0, bgLeft},
        {"layout template through a picture", 4, 0, onPicture, 0, false, 0, bgLeft},
        {"background template", 2, 0, outerRight, 0, false, 0, bgRight},
        {"background template, no background edit", 2, 0, outerLeft, poNoBackgroundEdit, false, 0, none},
        {"background on a middle spread", 3, 0, outerLeft, 0, false, 0, whole},
        {"layout on a middle spread", 5, 0, outerRight, 0, false, 0, whole},
        {"picture, outer third", 6, 0, outerLeft, 0, false, 0, bgLeft},
        {"picture, middle third", 6, 0, middleThird, 0, false, 0, whole},
        {"picture onto a picture", 6, 0, onPicture, 0, false, 0, onPic},
        {"picture, no custom image", 6, 0, outerLeft, poNoCustomImage, false, 0, none},
        {"picture, no background edit", 6, 0, middleThird, poNoBackgroundEdit, false, 0, none},
        {"picture still onto a picture", 6, 0, onPicture, poNoCustomImage, false, 0, onPic},
        {"several pictures", 7, 0, onPicture, 0, false, 0, whole},
        {"preview picture", 8, 0, outerLeft, 0, false, 0, whole},
        {"content item, no background edit", 9, 0, outerLeft, poNoBackgroundEdit, false, 0, none},
        {"effect of the picture's slot", 10, slot, onPicture, 0, false, 0, onPic},
        {"effect of an empty slot", 10, empty, onPicture, 0, false, 0, none},
        {"copying effects onto another", 11, slot, onPicture, 0, false, 0, onPic},
        {"creative page area", 1, 0, outerLeft, 0, true, 2, area},
        {"creative, no creative mode", 1, 0, outerLeft, poNoCreativeMode, true, 2, none},
        {"creative without the flag", 1, 0, outerLeft, 0, true, 0, bgLeft},
        {"no tool", 0, 0, outerLeft, 0, false, 0, none},
        {"picking", 12, 0x10001, onPicture, 0, false, 0, none},
    };
    auto &leftPage = static_cast<TFBSinglePage &>(*middle.Left);
    // Kept so that the page options each row sets can be restored after the loop.
    const TFBPageOptions kept = leftPage.EffectiveOptions;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from an empty hover, so a row that finds no target shows an empty hover
        // rather than the previous row's.
        E().Hover = {};
        leftPage.EffectiveOptions = c.leftOptions;
        E().CreativeMode = c.creative;
        E().SetToolMode(c.mode, c.param);
        EXPECT_EQ(E().UpdateDropTarget(c.point.x(), c.point.y(), c.flags), !c.expected.IsEmpty());
        EXPECT_TRUE(E().Hover == c.expected);
    }
    // Later checks and tests must see the left page's own options and creative mode off.
    leftPage.EffectiveOptions = kept;
    E().CreativeMode = false;

    // Copying effects never targets the element they come from.
    E().SetSelectedObject(&pic);
    // The same mode as the copying row, but with pic as the source: that drop is refused.
    E().SetToolMode(11, slot);
    EXPECT_FALSE(E().UpdateDropTarget(onPicture.x(), onPicture.y(), 0));

    // Without a project nothing is a target and the hover stays.
    E().SetToolMode(1, 0);
    // With NoProject set, UpdateDropTarget returns false and leaves the hover it already had.
    E().Hover = bgRight;
    E().NoProject = true;
    EXPECT_FALSE(E().UpdateDropTarget(outerLeft.x(), outerLeft.y(), 0));
    EXPECT_TRUE(E().Hover == bgRight);
    E().NoProject = false;

    // Tool mode 0 clears the hover.
    E().SetToolMode(0, 0);
    EXPECT_TRUE(E().Hover.IsEmpty());
}

// On the first spread (one page shown on a two-page layout or not) the
// middle third is no whole-spread target, and whole-spread templates have
// none.
TEST_F(EditorTools, DropTargetsOutsideMiddleSpreads) {
    // Spread 1, the first spread, not a middle one.
    E().Navigate(1);
    TFBLayoutObject *right = BackgroundOf(*S(1).Right);
    ASSERT_TRUE(right);
    // Every point must lie on the right background, as the assert in the loop checks, so only the
    // mode decides the result.
    const QPoint p = Centre(*right);
    const int w = E().View->ViewportSize().width();
    struct Case {
        quint8 mode;
        QPoint point;
        TFBHover expected;
    } cases[] = {
        {6, {w / 2 + 20, p.y()}, {right, TFBHover::None}},
        {3, p, {}},
        {5, p, {}},
        {8, p, {nullptr, TFBHover::WholeSpread}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        ASSERT_TRUE(right->HitTest(c.point.x(), c.point.y()));
        // Cleared for each row, because modes 3 and 5 expect an empty hover and must not keep the
        // previous row's.
        E().Hover = {};
        E().SetToolMode(c.mode, 0);
        E().UpdateDropTarget(c.point.x(), c.point.y(), 0);
        EXPECT_TRUE(E().Hover == c.expected);
    }
}

// A drag that stays over its target repaints nothing; a new target repaints.
TEST_F(EditorTools, SameDropTargetRepaintsNothing) {
    int repaints = 0;
    // Counts every invalidate the view asks for.
    E().View->OnInvalidate = [&](const QRect &) { ++repaints; };
    const QPoint a = At(0.1, 0.85), b = At(0.9, 0.85);
    E().SetToolMode(1, 0);
    EXPECT_TRUE(E().UpdateDropTarget(a.x(), a.y(), 0));
    const TFBHover first = E().Hover;
    // Counting starts after the first target has been set, so only what the later calls repaint is
    // counted.
    repaints = 0;
    // Three pixels further is still the same background, so nothing is repainted and the hover is
    // unchanged.
    EXPECT_TRUE(E().UpdateDropTarget(a.x() + 3, a.y(), 0));
    EXPECT_EQ(repaints, 0);
    EXPECT_TRUE(E().Hover == first);
    // The right background is a new target, so at least one repaint follows.
    EXPECT_TRUE(E().UpdateDropTarget(b.x(), b.y(), 0));
    EXPECT_GT(repaints, 0);
    EXPECT_FALSE(E().Hover == first);
    // Unhooked because the lambda holds a reference to a local variable of this test.
    E().View->OnInvalidate = nullptr;
}

// Three Right and two Down presses from 60,90 move the picture one unit per press, to 63,92, and
// all five are a single undo step.
TEST_F(EditorTools, ArrowKeySequenceIsOneUndoStep) {
    TFBImageObject &pic = NewPicture(60, 90);
    const QString id = pic.Ini->Id;
    const QString before = PositionOf(id);
    E().SetCreativeMode(true);
    E().SetSelectedObject(&pic);
    ForgetUndo();
    // Cleared so that the check after the key-up shows the thumbnail was drawn again.
    S(2).Thumbnail = QImage();

    // Outside creative mode the keys are the view's (it scrolls).
    E().CreativeMode = false;
    EXPECT_EQ(Key(true, Qt::Key_Right), Qt::Key_Right);
    EXPECT_FLOAT_EQ(pic.X, 60);
    E().CreativeMode = true;

    for (int code : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
        EXPECT_EQ(Key(true, code), 0);
    EXPECT_TRUE(E().KeyMoving);
    EXPECT_EQ(E().ActionLevel(), 1);
    EXPECT_FLOAT_EQ(pic.X, 63);
    EXPECT_FLOAT_EQ(pic.Y, 92);
    EXPECT_EQ(PositionOf(id).section(u';', 0, 1), QStringLiteral("63.000;92.000"));
    // The key-up closes the step: KeyMoving clears, the action level returns to 0 and action 10 is
    // the current action.
    EXPECT_EQ(Key(false, Qt::Key_Down), 0);
    EXPECT_FALSE(E().KeyMoving);
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(E().CurrentAction, 10);
    EXPECT_FALSE(S(2).Thumbnail.isNull()) << "the thumbnail is renewed";

    // One undo takes back all five presses.
    E().Undo();
    EXPECT_EQ(PositionOf(id), before);

    // Absolute moves; nothing selected moves nothing.
    TFBLayoutObject *again = E().FindObjectOnSpread(id);
    ASSERT_TRUE(again);
    E().SetSelectedObject(again);
    // false makes the move absolute: the element goes to 30,40 instead of moving by those amounts.
    E().MoveSelectedObject(false, 30, 40);
    EXPECT_EQ(PositionOf(id).section(u';', 0, 1), QStringLiteral("30.000;40.000"));
    E().SetSelectedObject(nullptr);
    // With nothing selected the move does nothing, and an arrow key returns to the view unused
    // without opening a step.
    E().MoveSelectedObject(true, 5, 5);
    EXPECT_EQ(Key(true, Qt::Key_Left), Qt::Key_Left);
    EXPECT_EQ(E().ActionLevel(), 0);
}

TEST_F(EditorTools, FixedPositionIsNotMovedByKeys) {
    TFBImageObject &pic = NewPicture(60, 90);
    const QString before = PositionOf(pic.Ini->Id);
    E().SetCreativeMode(true);
    E().SetSelectedObject(&pic);
    // The fixed-position state bit keeps both key moves and absolute moves from changing the
    // picture or its record.
    pic.SetStates(pic.States | StateBit(losFixedPosition));
    for (int i = 0; i < 3; ++i)
        Key(true, Qt::Key_Up);
    Key(false, Qt::Key_Up);
    EXPECT_FLOAT_EQ(pic.Y, 90);
    EXPECT_EQ(PositionOf(pic.Ini->Id), before);
    // After the key-up no step is left open.
    EXPECT_EQ(E().ActionLevel(), 0);
    E().MoveSelectedObject(false, 10, 10);
    EXPECT_FLOAT_EQ(pic.X, 60);
}

// The key-up or mouse-up that never came: losing the focus or the mouse
// ends the open step, and the next sequence records its own.
TEST_F(EditorTools, LostFocusEndsTheOpenStep) {
    TFBImageObject &pic = NewPicture(60, 90);
    const QString id = pic.Ini->Id;
    E().SetCreativeMode(true);
    E().SetSelectedObject(&pic);
    ForgetUndo();
    // Two presses from X 60 bring the picture to 62, with the step open and no key-up.
    Key(true, Qt::Key_Right);
    Key(true, Qt::Key_Right);
    EXPECT_EQ(E().ActionLevel(), 1);
    // Losing the focus ends the open step as the key-up would have.
    E().View->FocusOut();
    EXPECT_FALSE(E().KeyMoving);
    EXPECT_EQ(E().ActionLevel(), 0);
    const QString afterFirst = PositionOf(id);
    EXPECT_EQ(afterFirst.section(u';', 0, 0), QStringLiteral("62.000"));

    // The late key-up changes nothing; the next sequence is a step of its own.
    Key(false, Qt::Key_Right);
    EXPECT_EQ(E().ActionLevel(), 0);
    // Three Left presses take the picture from 62 to 59; a single undo brings back 62, which shows
    // they were a step of their own.
    for (int i = 0; i < 3; ++i)
        Key(true, Qt::Key_Left);
    Key(false, Qt::Key_Left);
    EXPECT_EQ(PositionOf(id).section(u';', 0, 0), QStringLiteral("59.000"));
    E().Undo();
    EXPECT_EQ(PositionOf(id), afterFirst);

    // When the view loses the mouse no press goes on and no layer holds
    // the mouse any longer.
    TFBLayoutObject *shown = E().FindObjectOnSpread(id);
    ASSERT_TRUE(shown);
    // A press in progress and a layer holding the mouse, as in a drag whose mouse-up never comes.
    E().Pressing = true;
    E().View->Layers().SetMouseListener(shown);
    // Losing the mouse capture ends the press, leaves no step open and clears the layer's hold on
    // the mouse.
    E().View->CaptureLost();
    EXPECT_FALSE(E().Pressing);
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(E().View->Layers().MouseListener(), nullptr);

    // Nothing open: losing the focus changes nothing.
    E().View->FocusOut();
    EXPECT_EQ(E().ActionLevel(), 0);
}

} // namespace

// The same on a bare editor with base elements, without the demo edition.
namespace {

// A bare element document with wtmp pointed at a temporary folder; NoProject is cleared so that
// drop targets apply.
struct BareTools : eltest::ElementDocument {
    BareTools() {
        RegisterVirtualPath(QStringLiteral("wtmp"), dir.path(), vpCreate);
        view.edit->NoProject = false;
    }
    // Resets the wtmp registration when the fixture goes away.
    ~BareTools() { RegisterVirtualPath(QStringLiteral("wtmp"), QStringLiteral("{wtmp}"), 0); }
    eltest::ProbeElement &Add(quint8 type, const QString &position, bool right = false) {
        // The vector owns the probe elements, so the references handed back stay valid for the
        // whole test; right puts the record on the right page.
        elements.push_back(std::make_unique<eltest::ProbeElement>(view.edit.get(), &Record(type, position, right), Layers()));
        return *elements.back();
    }
    int Key(bool Down, int Code) {
        int key = Code;
        // The same key helper as in the demo fixture, sent to the document view's image.
        Down ? view.image.KeyDown(key, 0) : view.image.KeyUp(key, 0);
        return key;
    }
    QTemporaryDir dir;
    std::vector<std::unique_ptr<eltest::ProbeElement>> elements;
};

TEST(EditorToolsBare, DropTargetsOnAMiddleSpread) {
    BareTools b;
    // Two backgrounds, one per page, and a picture on the left page.
    TFBEdit &e = *b.view.edit;
    eltest::ProbeElement &left = b.Add(otBackground, QStringLiteral("100;150;200;300;0"));
    eltest::ProbeElement &right = b.Add(otBackground, QStringLiteral("100;150;200;300;0"), true);
    eltest::ProbeElement &pic = b.Add(otImage, QStringLiteral("50;50;40;40;0"));
    // The elements under the editor's own layers, as on a shown spread.
    e.ArrangeLayers(0);
    const int w = e.View->ViewportSize().width();
    const QPoint onPic = pic.GetOutlineBounds().center();
    // Ten pixels inside the left background's lower-left corner; middle is 20 pixels left of the
    // viewport centre at the same height.
    const QPoint outer(left.GetOutlineBounds().left() + 10, left.GetOutlineBounds().bottom() - 10);
    const QPoint middle(w / 2 - 20, outer.y());
    // The geometry must hold: middle still hits the left background, and outer lies in the left
    // third.
    ASSERT_TRUE(left.HitTest(middle.x(), middle.y()));
    ASSERT_LT(outer.x(), w / 3);
    const TFBHover whole{nullptr, TFBHover::WholeSpread};
    struct Case {
        quint8 mode;
        QPoint point;
        TFBHover expected;
    } cases[] = {
        {6, outer, {&left, TFBHover::None}},
        {6, middle, whole},
        {6, onPic, {&pic, TFBHover::None}},
        {1, onPic, {&left, TFBHover::None}},
        {3, right.GetOutlineBounds().center(), whole},
        {10, onPic, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        // Cleared for each row so that the empty expectation is tested and not carried over.
        e.Hover = {};
        e.SetToolMode(c.mode, 0);
        EXPECT_EQ(e.UpdateDropTarget(c.point.x(), c.point.y(), 0), !c.expected.IsEmpty());
        EXPECT_TRUE(e.Hover == c.expected);
    }
}

TEST(EditorToolsBare, KeysMoveAsOneStepAndFocusLossEndsIt) {
    BareTools b;
    TFBEdit &e = *b.view.edit;
    eltest::ProbeElement &pic = b.Add(otImage, QStringLiteral("50;60;40;40;0"));
    e.CreativeMode = true;
    // The selection is set directly, with no SetSelectedObject call.
    e.Selected = &pic;
    // Five Right presses from X 50 give 55, with the record's position field updated while the
    // step is still open.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b.Key(true, Qt::Key_Right), 0);
    EXPECT_EQ(e.ActionLevel(), 1);
    EXPECT_FLOAT_EQ(pic.X, 55);
    EXPECT_EQ(pic.Ini->ReadString(QStringLiteral("position")).section(u';', 0, 1), QStringLiteral("55.000;60.000"));
    // The key-up ends the step as action 10 and leaves snapshot file 1 behind.
    EXPECT_EQ(b.Key(false, Qt::Key_Right), 0);
    EXPECT_EQ(e.ActionLevel(), 0);
    EXPECT_EQ(e.CurrentAction, 10);
    EXPECT_TRUE(QFileInfo::exists(TFBEdit::SnapshotFile(1)));

    // With a fixed position the key-down still opens a step (action level 1) but Y stays at 60.
    pic.SetStates(pic.States | StateBit(losFixedPosition));
    b.Key(true, Qt::Key_Up);
    EXPECT_FLOAT_EQ(pic.Y, 60);
    EXPECT_EQ(e.ActionLevel(), 1);
    // Losing the focus closes that step and clears KeyMoving.
    e.View->FocusOut();
    EXPECT_EQ(e.ActionLevel(), 0);
    EXPECT_FALSE(e.KeyMoving);
    // Clears the selection, which points into b's elements, before b goes out of scope.
    e.Selected = nullptr;
}

} // namespace
