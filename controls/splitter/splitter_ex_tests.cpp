/*
 * Tests TSplitterEx through a two-widget TZuSplitter built by the Split fixture. Split makes the
 * splitter 610 pixels wide with sizes 200 and 400, takes handle 1, aligns it, and counts
 * OnMaximize and OnRestore emissions. Mouse events go straight to the handle through sendEvent, in
 * handle coordinates. The tests cover collapsing and restoring with the button, drag limits and
 * cursor, and button width and highlight colour.
 */
#include "controls/splitter/splitter_ex.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Lives on the stack in each test. The splitter takes ownership of left and right through
// addWidget.
struct Split {
    TZuSplitter splitter{Qt::Horizontal};
    QWidget *left = new QWidget;
    QWidget *right = new QWidget;
    TSplitterEx *handle = nullptr;
    int maximized = 0, restored = 0;
    explicit Split(TSplitterAlign align = saLeft) {
        splitter.addWidget(left);
        splitter.addWidget(right);
        // After 200 and 400 pixels go to the widgets, the 10 pixels left over are the handle's
        // width, which the first test checks.
        splitter.resize(610, 300);
        splitter.setSizes({200, 400});
        handle = splitter.SplitterHandle(1);
        // Index 1 is the handle between left and right. Handle 0 sits before the first widget.
        handle->SetAlign(align);
        QObject::connect(handle, &TSplitterEx::OnMaximize, [this] { ++maximized; });
        QObject::connect(handle, &TSplitterEx::OnRestore, [this] { ++restored; });
        splitter.show();
    }
    void Mouse(QEvent::Type type, QPoint at) {
        // A press or move carries the left button as held. A release carries no held buttons, as a
        // real click would.
        QMouseEvent e(type, at, handle->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    }
    // At X of the splitter (the handle moves while it is dragged).
    void MouseAtX(QEvent::Type type, int x) { Mouse(type, QPoint(x - handle->x(), 10)); }
    void Click(QPoint down, QPoint up) {
        Mouse(QEvent::MouseButtonPress, down);
        Mouse(QEvent::MouseButtonRelease, up);
    }
};

TEST(SplitterEx, ButtonCollapsesAndRestoresTheNeighbour) {
    Split s;
    EXPECT_EQ(s.handle->Neighbour(), s.left);
    EXPECT_EQ(s.handle->width(), 10);
    const QRect button = s.handle->ButtonRect();
    // The button runs along the vertical handle, so its height is ButtonWidth, which defaults to
    // 100.
    EXPECT_EQ(button.height(), 100);
    EXPECT_EQ(button.width(), 8);
    EXPECT_EQ(button.top(), (s.handle->height() - 100) / 2);
    s.Click(button.center(), button.center());
    EXPECT_TRUE(s.handle->Maximized());
    // Collapsing the aligned widget gives all of its 200 pixels to the right widget.
    EXPECT_EQ(s.left->width(), 0);
    EXPECT_EQ(s.maximized, 1);
    s.Click(button.center(), button.center());
    EXPECT_FALSE(s.handle->Maximized());
    EXPECT_EQ(s.left->width(), 200);
    EXPECT_EQ(s.restored, 1);
    // Released 10 px away across the splitter: no toggle.
    s.Click(button.center(), button.center() + QPoint(10, 0));
    EXPECT_FALSE(s.handle->Maximized());
    // A right-aligned handle resizes the widget on its right.
    Split r(saRight);
    EXPECT_EQ(r.handle->Neighbour(), r.right);
    r.handle->SetMaximized(true);
    EXPECT_EQ(r.right->width(), 0);
    // The right widget's 400 pixels go to the left one: 200 + 400 = 600.
    EXPECT_EQ(r.left->width(), 600);
    r.handle->SetMaximized(false);
    EXPECT_EQ(r.right->width(), 400);
}

TEST(SplitterEx, DragStaysWithinItsLimits) {
    Split s;
    s.handle->MaxDragSize = 300;
    const QPoint grip(5, 10); // outside the button
    EXPECT_EQ(s.handle->cursor().shape(), Qt::ArrowCursor);
    s.Mouse(QEvent::MouseMove, grip);
    EXPECT_EQ(s.handle->cursor().shape(), Qt::SplitHCursor);
    s.MouseAtX(QEvent::MouseButtonPress, 205);
    // The press was at 5 inside a handle at x 200. Moving to 15 would leave 10 pixels, so it is
    // held at MinDragSize 30. Moving to 405 would give 400, which is held at MaxDragSize 300.
    s.MouseAtX(QEvent::MouseMove, 15);
    EXPECT_EQ(s.left->width(), 30);
    s.MouseAtX(QEvent::MouseMove, 405);
    EXPECT_EQ(s.left->width(), 300);
    s.MouseAtX(QEvent::MouseMove, 255);
    EXPECT_EQ(s.left->width(), 250);
    s.MouseAtX(QEvent::MouseButtonRelease, 255);
    // A drag's final size becomes the size a restore returns to. Dragging emits neither maximize
    // nor restore.
    EXPECT_EQ(s.handle->RememberedSize(), 250);
    EXPECT_EQ(s.restored + s.maximized, 0);

    // Without dragging: the default cursor, and the grip does nothing.
    s.handle->SetAllowDrag(false);
    s.Mouse(QEvent::MouseMove, grip);
    EXPECT_EQ(s.handle->cursor().shape(), Qt::ArrowCursor);
    // The same press, move and release that resized before now leave the width at 250.
    s.MouseAtX(QEvent::MouseButtonPress, 255);
    s.MouseAtX(QEvent::MouseMove, 155);
    s.MouseAtX(QEvent::MouseButtonRelease, 155);
    EXPECT_EQ(s.left->width(), 250);
}

TEST(SplitterEx, ButtonWidthAndColours) {
    Split s;
    // A negative width is clamped to 0, which leaves an empty button rectangle.
    s.handle->SetButtonWidth(-5);
    EXPECT_EQ(s.handle->ButtonWidth(), 0);
    EXPECT_TRUE(s.handle->ButtonRect().isEmpty());
    EXPECT_EQ(s.handle->ButtonHighlightColor, QColor(0xCF, 0xCF, 0xFF));
    s.handle->SetAutoHighlightColor(true);
    // The automatic highlight replaces the colour, and turning it off puts the default back.
    EXPECT_NE(s.handle->ButtonHighlightColor, QColor(0xCF, 0xCF, 0xFF));
    s.handle->SetAutoHighlightColor(false);
    EXPECT_EQ(s.handle->ButtonHighlightColor, QColor(0xCF, 0xCF, 0xFF));
}

} // namespace
