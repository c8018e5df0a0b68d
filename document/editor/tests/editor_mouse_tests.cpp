// The editor layer and the view's mouse on a middle spread of the demo photo
// book: selecting by clicking, pages that refuse selection, the picture drag
// and its threshold, swapping by dropping, picking in tool mode 12, the
// pop-up and edit callbacks, and what the editor layer paints.

#include "document/editor/tests/demo_book.h"

#include "core/diagnostics/debug_log.h"
#include "core/startup/environment.h"
#include "document/editor/drag_drop_layer.h"
#include "document/elements/background_object.h"
#include "document/elements/image_object.h"
#include "document/model/single_page.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr TShiftState kLeftHeld = ssLeft;

class EditorMouse : public etest::DemoSpreadTest {
protected:
    TImage32 &View() { return v_->image; }
    TFBImageObject &NewPicture(float X, float Y, bool Empty = false) {
        auto *p = dynamic_cast<TFBImageObject *>(
            E().ObjectAdd(otImage, Empty ? QString() : PictureFile(rng_), X, Y, 50, 40, 0, 0));
        EXPECT_TRUE(p);
        return *p;
    }
    TFBBackgroundObject *Background(bool Right) {
        TFBDoublePage &s = S(kMiddle);
        return dynamic_cast<TFBBackgroundObject *>((Right ? s.Right : s.Left)->GetBackground());
    }
    static QPoint Centre(const TFBLayoutObject &E) { return E.GetAdjustedLocation().center().toPoint(); }
    // A point of the right page where nothing but its background lies (the
    // style's layout puts pictures on the pages).
    QPoint OnRightBackground() {
        TFBBackgroundObject *bg = Background(true);
        const QRectF page = bg->PageViewRect();
        const TLayerCollection &layers = View().Layers();
        for (double fy = 0.95; fy > 0.05; fy -= 0.05)
            for (double fx = 0.95; fx > 0.05; fx -= 0.05) {
                const QPoint p = QPointF(page.left() + page.width() * fx, page.top() + page.height() * fy).toPoint();
                bool covered = false;
                for (int i = 0; i < layers.Count() && !covered; ++i) {
                    auto *e = dynamic_cast<TFBLayoutObject *>(layers.Items(i));
                    covered = e && e != bg && e->Visible() && e->HitTest(p.x(), p.y());
                }
                if (!covered && bg->HitTest(p.x(), p.y()))
                    return p;
            }
        ADD_FAILURE() << "no free place on the right page";
        return {};
    }
    void Click(QPoint P, TMouseButton Button = TMouseButton::mbLeft, TShiftState Extra = 0) {
        const TShiftState held = Button == TMouseButton::mbLeft ? ssLeft : ssRight;
        View().MouseDown(Button, held | Extra, P.x(), P.y());
        View().MouseUp(Button, Extra, P.x(), P.y());
    }
    Bitmap32 Painted() {
        Bitmap32 b;
        EXPECT_TRUE(b.SetSize(View().ViewportSize().width(), View().ViewportSize().height()));
        b.Clear(0xFFFFFFFF);
        E().DoPaint(b);
        return b;
    }
    TFBDragDropLayer &DragDrop() { return *E().DragDrop(); }
    static QString SourceOf(const TFBLayoutObject *E) {
        return E && E->Ini ? E->Ini->ReadString(QStringLiteral("source")) : QString();
    }

    std::mt19937 rng_{7};
};

// With the grid on, its dots cover the trimmed spread across both pages of
// a middle spread, whichever page holds the selection; the bleed stays
// free. The views are kept beside the test screenshots.
TEST_F(EditorMouse, GridCoversBothPagesOfAMiddleSpread) {
    E().SetWorkspaceMode(0);
    E().Grid->SetStyle(1);
    E().Grid->SetColor(0xFFFF00FF);
    E().Grid->SetSize(10);
    E().SetViewExtras(1);
    const auto dots = [](const Bitmap32 &b, const QRectF &area) {
        const QRect r = area.toAlignedRect().intersected(b.BoundsRect());
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const TColor32 c = b.Pixel(x, y);
                n += RedComponent(c) > 200 && GreenComponent(c) < 90 && BlueComponent(c) > 200;
            }
        return n;
    };
    const auto elementOn = [&](bool right) -> TFBLayoutObject * {
        TFBDoublePage &s = S(kMiddle);
        for (TFBObjectIni *r : (right ? s.Right : s.Left)->RecordList())
            if (r->ObjectType != otBackground && r->Layer)
                return r->Layer.get();
        return nullptr;
    };
    NewPicture(60, 90);
    NewPicture(S(kMiddle).Width - 60, 90);
    const QString folder = vtest::BinaryPath(QStringLiteral("test-screenshots/document_tests"));
    QDir().mkpath(folder);
    struct LeftToRight {
        ~LeftToRight() { SetRightToLeftLayout(false); }
    } restore;
    for (const bool rtl : {false, true}) {
        SetRightToLeftLayout(rtl);
        E().Navigate(kMiddle);
        const QRectF left = Background(false)->PageViewRect(), right = Background(true)->PageViewRect();
        const QRectF outerEdges[] = {QRectF(std::min(left.left(), right.left()), left.top(), 2, left.height()),
                                     QRectF(std::max(left.right(), right.right()) - 2, left.top(), 2, left.height())};
        for (const bool selectRight : {false, true}) {
            SCOPED_TRACE(testing::Message() << (rtl ? "right to left, " : "") << "selected on the "
                                            << (selectRight ? "right" : "left") << " page");
            TFBLayoutObject *selected = elementOn(selectRight);
            ASSERT_NE(selected, nullptr);
            E().SetSelectedObject(selected);
            View().Changed();
            View().UpdateBuffer();
            const Bitmap32 &b = View().Buffer();
            EXPECT_GT(dots(b, left), 50);
            EXPECT_GT(dots(b, right), 50);
            for (const QRectF &edge : outerEdges)
                EXPECT_EQ(dots(b, edge), 0) << "the bleed";
            if (selectRight) {
                EXPECT_TRUE(b.Image().save(folder + (rtl ? QStringLiteral("/grid-middle-spread-rtl.png")
                                                         : QStringLiteral("/grid-middle-spread.png"))));
            }
        }
    }
}

TEST_F(EditorMouse, DragDropLayerIsTheTopWorkspaceLayer) {
    ASSERT_TRUE(E().DragDrop());
    E().ArrangeLayers(1);
    TLayerCollection &layers = View().Layers();
    EXPECT_EQ(E().LayerInfo.DragDrop.Get(), E().DragDropLayer.get());
    EXPECT_EQ(layers.Items(layers.Count() - 1), E().DragDropLayer.get());
    EXPECT_FALSE(DragDrop().Active());
    EXPECT_FALSE(DragDrop().MouseEvents()) << "inactive it lets the mouse through";
}

// A click selects the topmost element under the point; a right click asks
// the main window for the pop-up, a double click for the element's editor.
TEST_F(EditorMouse, ClickSelectsTheTopmostElement) {
    TFBImageObject &lower = NewPicture(60, 90);
    TFBImageObject &upper = NewPicture(80, 100);
    ASSERT_GT(upper.Index(), lower.Index());
    const QPoint overlap((Centre(lower).x() + Centre(upper).x()) / 2, (Centre(lower).y() + Centre(upper).y()) / 2);
    const QPoint onlyLower = lower.GetAdjustedLocation().topLeft().toPoint() + QPoint(3, 3);
    ASSERT_TRUE(lower.HitTest(overlap.x(), overlap.y()) && upper.HitTest(overlap.x(), overlap.y()));
    ASSERT_FALSE(upper.HitTest(onlyLower.x(), onlyLower.y()));

    struct Case {
        const char *name;
        QPoint at;
        TFBLayoutObject *expect;
    } cases[] = {
        {"overlap", overlap, &upper},
        {"lower alone", onlyLower, &lower},
        {"background", OnRightBackground(), Background(true)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Click(c.at);
        EXPECT_EQ(E().Selected, c.expect);
        EXPECT_FALSE(E().Pressing) << "the release ends the press";
    }

    TFBLayoutObject *menuFor = nullptr;
    QPoint menuAt;
    E().OnContextMenu = [&](TFBEdit &, TFBLayoutObject *Element, const QPoint &At) {
        menuFor = Element;
        menuAt = At;
    };
    Click(overlap, TMouseButton::mbRight);
    EXPECT_EQ(menuFor, &upper);
    EXPECT_EQ(menuAt, overlap);

    TFBLayoutObject *edited = nullptr;
    E().OnEditObject = [&](TFBEdit &e, TFBLayoutObject *Element, int) {
        edited = Element;
        EXPECT_EQ(e.BusyState(), bsEditObject);
    };
    Click(onlyLower);
    Click(onlyLower, TMouseButton::mbLeft, ssDouble);
    EXPECT_EQ(edited, &lower);
    EXPECT_EQ(E().BusyState(), bsIdle);
}

// Neither a page that refuses selection nor a click beside the spread
// leaves anything selected; leaving the view clears the hover.
TEST_F(EditorMouse, UnselectablePageAndOutsideClicks) {
    TFBBackgroundObject *right = Background(true);
    ASSERT_TRUE(right);
    auto *page = dynamic_cast<TFBSinglePage *>(right->Ini->Page);
    ASSERT_TRUE(page);
    page->EffectiveOptions |= poNoPageSelection;
    TFBImageObject &picture = NewPicture(60, 90);
    Click(Centre(picture));
    ASSERT_EQ(E().Selected, &picture);
    Click(OnRightBackground());
    EXPECT_EQ(E().Selected, nullptr) << "the background of the page does not count";
    page->EffectiveOptions &= static_cast<TFBPageOptions>(~poNoPageSelection);
    Click(OnRightBackground());
    EXPECT_EQ(E().Selected, right);

    const QRect spread = MakeRect(E().GetAdjustedLocation());
    ASSERT_GT(spread.left(), 2);
    Click(QPoint(2, 2));
    EXPECT_EQ(E().Selected, nullptr);

    View().MouseMove(0, Centre(picture).x(), Centre(picture).y());
    EXPECT_EQ(E().Hover.Object, &picture);
    View().MouseLeave();
    EXPECT_TRUE(E().Hover.IsEmpty());
}

// Holding the button on a picture starts the picture drag only beyond four
// pixels, only for a picture that is not empty and not in creative mode.
TEST_F(EditorMouse, DragStartsBeyondFourPixels) {
    TFBImageObject &full = NewPicture(60, 90);
    TFBImageObject &empty = NewPicture(60, 200, true);
    ASSERT_FALSE(full.IsEmpty());
    ASSERT_TRUE(empty.IsEmpty());
    struct Case {
        const char *name;
        TFBImageObject *picture;
        QPoint move;
        bool creative;
        bool active;
    } cases[] = {
        {"4 right", &full, {4, 0}, false, false},
        {"4 down, 4 left", &full, {-4, 4}, false, false},
        {"5 right", &full, {5, 0}, false, true},
        {"5 up", &full, {0, -5}, false, true},
        {"empty picture", &empty, {10, 10}, false, false},
        {"creative mode", &full, {10, 10}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        E().SetSelectedObject(nullptr);
        E().CreativeMode = c.creative;
        const QPoint p = Centre(*c.picture);
        View().MouseDown(TMouseButton::mbLeft, kLeftHeld, p.x(), p.y());
        EXPECT_EQ(E().Selected, c.picture);
        EXPECT_EQ(E().Pressing, !c.creative);
        View().MouseMove(kLeftHeld, p.x() + c.move.x(), p.y() + c.move.y());
        EXPECT_EQ(DragDrop().Active(), c.active);
        EXPECT_EQ(DragDrop().MouseEvents(), c.active);
        // Active, it takes the mouse from the editor layer.
        EXPECT_EQ(View().Layers().MouseListener() == &E(), !c.active);
        View().MouseUp(TMouseButton::mbLeft, 0, p.x() + c.move.x(), p.y() + c.move.y());
        EXPECT_FALSE(DragDrop().Active());
        EXPECT_FALSE(E().Pressing);
    }
    E().CreativeMode = false;

    // A release the view never heard of: the next move without a button
    // ends the press and starts nothing.
    const QPoint p = Centre(full);
    View().MouseDown(TMouseButton::mbLeft, kLeftHeld, p.x(), p.y());
    View().Layers().SetMouseListener(nullptr);
    View().MouseMove(0, p.x() + 8, p.y());
    EXPECT_FALSE(E().Pressing);
    EXPECT_FALSE(DragDrop().Active());
}

// Dropping a dragged picture on another swaps their pictures as one undo
// step, with the drop handler's lines in the debug log.
TEST_F(EditorMouse, DropOnAnotherPictureSwapsThem) {
    InitDebugLog();
    ClearDebugLog();
    TFBImageObject &a = NewPicture(60, 90);
    TFBImageObject &b = NewPicture(60, 200);
    const QString sourceA = SourceOf(&a), sourceB = SourceOf(&b);
    ASSERT_NE(sourceA, sourceB);
    const QPoint pa = Centre(a), pb = Centre(b);
    ASSERT_FALSE(b.HitTest(pa.x(), pa.y()));
    QFile::remove(TFBEdit::SnapshotFile(1));
    E().UndoState = 0;

    View().MouseDown(TMouseButton::mbLeft, kLeftHeld, pa.x(), pa.y());
    View().MouseMove(kLeftHeld, pa.x() + 10, pa.y());
    ASSERT_TRUE(DragDrop().Active());
    // Over itself: no drop.
    View().MouseMove(kLeftHeld, pa.x() + 12, pa.y());
    EXPECT_EQ(DragDrop().DropTarget(), &a);
    EXPECT_EQ(View().CurrentCursor(), -13);
    View().MouseMove(kLeftHeld, pb.x(), pb.y());
    EXPECT_EQ(DragDrop().DropTarget(), &b);
    EXPECT_EQ(E().Hover.Object, &b);
    EXPECT_EQ(View().CurrentCursor(), 600);
    View().MouseUp(TMouseButton::mbLeft, 0, pb.x(), pb.y());

    EXPECT_FALSE(DragDrop().Active());
    EXPECT_FALSE(E().Pressing);
    EXPECT_EQ(E().Cursor(), 0);
    EXPECT_EQ(View().Layers().MouseListener(), nullptr);
    EXPECT_EQ(SourceOf(E().ObjectAtPos(pa.x(), pa.y(), true)), sourceB);
    EXPECT_EQ(SourceOf(E().ObjectAtPos(pb.x(), pb.y(), true)), sourceA);
    EXPECT_EQ(E().CurrentAction, 23);
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(E().UndoState, 1);

    const QString log = QString::fromUtf8(vtest::ReadFileBytes(DebugLogFile()->LogFile()));
    qsizetype at = 0;
    for (int n = 1; n <= 8; ++n) {
        const qsizetype next = log.indexOf(QStringLiteral("OnDragDropEvent: %1\r\n").arg(n), at);
        EXPECT_GE(next, at) << "line " << n;
        at = std::max(at, next);
    }

    E().Undo();
    EXPECT_EQ(SourceOf(E().ObjectAtPos(pa.x(), pa.y(), true)), sourceA);
    EXPECT_EQ(SourceOf(E().ObjectAtPos(pb.x(), pb.y(), true)), sourceB);
    ReleaseDebugLog();
}

// A drop back on the dragged picture changes nothing and records nothing.
TEST_F(EditorMouse, DropOnItselfChangesNothing) {
    TFBImageObject &a = NewPicture(60, 90);
    const QString source = SourceOf(&a);
    const QPoint p = Centre(a);
    QFile::remove(TFBEdit::SnapshotFile(1));
    E().UndoState = 0;
    View().MouseDown(TMouseButton::mbLeft, kLeftHeld, p.x(), p.y());
    View().MouseMove(kLeftHeld, p.x() + 6, p.y());
    ASSERT_TRUE(DragDrop().Active());
    View().MouseMove(kLeftHeld, p.x() + 7, p.y());
    View().MouseUp(TMouseButton::mbLeft, 0, p.x() + 7, p.y());
    EXPECT_EQ(SourceOf(&a), source);
    EXPECT_EQ(E().UndoState, 0);
    EXPECT_FALSE(QFileInfo::exists(TFBEdit::SnapshotFile(1)));
    EXPECT_FALSE(E().Pressing);
}

// Tool mode 12 picks an element of the asked kind only and then ends.
TEST_F(EditorMouse, PickingTakesOnlyTheAskedKind) {
    TFBImageObject &picture = NewPicture(60, 90);
    const QPoint onPicture = Centre(picture), onBackground = OnRightBackground();
    QList<QPair<TFBLayoutObject *, int>> picked;
    E().OnObjectPicked = [&](TFBEdit &, TFBLayoutObject *Element, int Param) { picked.append({Element, Param}); };
    const qint32 param = (5 << 16) | otImage;

    E().ToolMode = 12;
    E().ToolParam = param;
    View().MouseMove(0, onBackground.x(), onBackground.y());
    EXPECT_EQ(View().CurrentCursor(), 422);
    EXPECT_TRUE(E().Hover.IsEmpty());
    View().MouseMove(0, onPicture.x(), onPicture.y());
    EXPECT_EQ(View().CurrentCursor(), 326);
    EXPECT_EQ(E().Hover.Object, &picture);

    Click(onBackground);
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_EQ(E().ToolMode, 0);
    EXPECT_EQ(E().Cursor(), 0);

    E().ToolMode = 12;
    Click(onPicture);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].first, &picture);
    EXPECT_EQ(picked[0].second, param);
    EXPECT_EQ(E().ToolMode, 0);
}

// The editor layer paints the hovered element's outline in red, the
// selected one's in black, double dashed frames around a background's page,
// and nothing of it without a project; OnPaint always.
TEST_F(EditorMouse, SelectionAndHoverOutlines) {
    TFBImageObject &picture = NewPicture(60, 90);
    TFBImageObject &other = NewPicture(60, 200);
    int painted = 0;
    E().OnPaint = [&](TFBEdit &, Bitmap32 &) { ++painted; };
    const auto topEdge = [](const TFBLayoutObject &e) {
        const QRect r = MakeRect(e.GetAdjustedLocation());
        return QPoint((r.left() + r.right()) / 2, r.top());
    };

    View().MouseMove(0, Centre(picture).x(), Centre(picture).y());
    ASSERT_EQ(E().Hover.Object, &picture);
    E().SetSelectedObject(&other);
    Bitmap32 b = Painted();
    const QPoint hp = topEdge(picture), sp = topEdge(other);
    EXPECT_EQ(b.Pixel(hp.x(), hp.y()), 0xFFFF0000u);
    EXPECT_EQ(b.Pixel(sp.x(), sp.y()), 0xFF000000u);

    // Selected and hovered: black only.
    E().SetSelectedObject(&picture);
    b = Painted();
    EXPECT_EQ(b.Pixel(hp.x(), hp.y()), 0xFF000000u);

    // A hovered background: red and white dashes around its page, the
    // inner line reversed.
    E().SetSelectedObject(nullptr);
    const QPoint onBackground = OnRightBackground();
    View().MouseMove(0, onBackground.x(), onBackground.y());
    TFBBackgroundObject *bg = Background(true);
    ASSERT_EQ(E().Hover.Object, bg);
    b = Painted();
    const QRect page = MakeRect(bg->PageViewRect());
    const TColor32 red = 0xFFFF0000, white = 0xFFFFFFFF;
    const TColor32 outer[] = {red, red, white, white, red, red};
    const TColor32 inner[] = {white, white, red, red, white};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.Pixel(page.left() + i, page.top()), outer[i]) << i;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b.Pixel(page.left() + 1 + i, page.top() + 1), inner[i]) << i;

    // Without a project only OnPaint.
    E().NoProject = true;
    const int before = painted;
    b = Painted();
    EXPECT_EQ(b.Pixel(page.left(), page.top()), white);
    EXPECT_EQ(painted, before + 1);
    EXPECT_GE(before, 3);
}

// View extras bit 8: the bleed as a half-transparent dashed rectangle of
// four dark and four light pixels, and the middle line of a middle spread.
TEST_F(EditorMouse, BleedLineDashes) {
    const QRect spread = MakeRect(E().GetAdjustedLocation());
    const int column = spread.left() + spread.width() / 4;
    const int middle = spread.left() + spread.width() / 2;
    const auto firstMark = [&](const Bitmap32 &b) {
        for (int y = spread.top(); y < spread.top() + spread.height() / 4; ++y)
            for (int x = column; x < column + 8; ++x)
                if (b.Pixel(x, y) != 0xFFFFFFFFu)
                    return y;
        return -1;
    };
    E().SetViewExtras(0);
    Bitmap32 plain = Painted();
    EXPECT_EQ(firstMark(plain), -1);
    EXPECT_EQ(plain.Pixel(middle, spread.center().y()), 0xFFFFFFFFu);

    E().SetViewExtras(8);
    const Bitmap32 b = Painted();
    // 3 mm of bleed at 72 dpi, at the view's scale.
    const double expected = spread.top() + 3 / 25.4 * 72 * View().ScaleY();
    const int y = firstMark(b);
    ASSERT_GE(y, 0);
    EXPECT_NEAR(y, expected, 1.0);
    const auto dark = [](TColor32 c) { return qRed(c) < 0x90 && qRed(c) > 0x70 && qAlpha(c) == 0xFF; };
    int darkRun = 0;
    for (int x = column; x < column + 64; ++x) {
        const TColor32 c = b.Pixel(x, y);
        EXPECT_TRUE(dark(c) || c == 0xFFFFFFFFu) << x;
        EXPECT_EQ(c, b.Pixel(x + 8, y)) << x;
        darkRun += dark(c) ? 1 : 0;
    }
    EXPECT_EQ(darkRun, 32) << "four of every eight";
    // The middle line: a quarter of $808080 over white.
    int grey = 0;
    for (int x = middle - 1; x <= middle + 1; ++x) {
        const TColor32 m = b.Pixel(x, spread.center().y());
        grey += std::abs(qRed(m) - 0xDF) <= 2 && qRed(m) == qBlue(m) ? 1 : 0;
    }
    EXPECT_EQ(grey, 1);
}

} // namespace
