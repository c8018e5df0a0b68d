/*
 * Tests the layout helpers with concrete geometries. They cover restacking and group moves,
 * swapping left positions, swapping tool-button hints and action captions (and ignoring other
 * pairs), mirroring a label and its control within a span, and scaling status panels from 96
 * pixels per inch.
 */
#include "controls/layout/control_layout.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(ControlLayout, RestackAndMoveGroups) {
    QWidget form;
    QWidget a(&form), b(&form), c(&form);
    a.setGeometry(5, 10, 50, 20);
    b.setGeometry(7, 100, 60, 20);
    c.setGeometry(9, 130, 70, 25);
    // delta = 10 + 8 - 100 = -82, so b goes from 100 to 18 and c from 130 to 48, which keeps the
    // 30-pixel gap between b and c.
    RestackControls(8, {&a, &b, &c});
    EXPECT_EQ(a.pos(), QPoint(5, 10));
    EXPECT_EQ(b.pos(), QPoint(7, 18));
    EXPECT_EQ(c.pos(), QPoint(9, 48));
    RestackControls(8, {&a}); // one control: nothing to do
    EXPECT_EQ(a.pos(), QPoint(5, 10));

    // The offset is (100, 200) - (5, 10) = (95, 190), applied to all three controls; sizes are
    // unchanged.
    MoveControlGroup(100, 200, {&a, &b, &c});
    EXPECT_EQ(a.geometry(), QRect(100, 200, 50, 20));
    EXPECT_EQ(b.geometry(), QRect(102, 208, 60, 20));
    EXPECT_EQ(c.geometry(), QRect(104, 238, 70, 25));

    // Only x is exchanged: a gets c's left (104) and c gets a's (100).
    SwapLeftPositions(&a, &c);
    EXPECT_EQ(a.pos(), QPoint(104, 200));
    EXPECT_EQ(c.pos(), QPoint(100, 238));
}

TEST(ControlLayout, SwapsHintsOfToolButtonsAndCaptionsOfMenuItems) {
    QToolButton left, right;
    left.setToolTip(QStringLiteral("Back"));
    right.setToolTip(QStringLiteral("Forward"));
    SwapHintOrCaption(&left, &right);
    EXPECT_EQ(left.toolTip(), QStringLiteral("Forward"));
    EXPECT_EQ(right.toolTip(), QStringLiteral("Back"));

    QAction first(QStringLiteral("First page")), last(QStringLiteral("Last page"));
    SwapHintOrCaption(&first, &last);
    EXPECT_EQ(first.text(), QStringLiteral("Last page"));
    EXPECT_EQ(last.text(), QStringLiteral("First page"));

    // Different kinds or other controls stay as they are.
    QPushButton p1(QStringLiteral("One")), p2(QStringLiteral("Two"));
    p1.setToolTip(QStringLiteral("a"));
    p2.setToolTip(QStringLiteral("b"));
    // Push buttons are neither tool buttons nor actions, so nothing is swapped.
    SwapHintOrCaption(&p1, &p2);
    // A tool button paired with an action is a mixed pair, so both keep what they had.
    SwapHintOrCaption(&left, &first);
    EXPECT_EQ(p1.toolTip(), QStringLiteral("a"));
    EXPECT_EQ(left.toolTip(), QStringLiteral("Forward"));
    EXPECT_EQ(first.text(), QStringLiteral("Last page"));
}

TEST(ControlLayout, MirrorsLabelAndControlWithinASpan) {
    QWidget form;
    QLabel label(&form);
    QWidget edit(&form);
    label.setGeometry(10, 5, 80, 20);
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit.setGeometry(100, 5, 150, 22);
    // With Extent 300 and Offset 8, new left = 308 - old left - width: 218 for the label and 58
    // for the edit.
    MirrorLabelAndControl(&label, &edit, 300, 8);
    EXPECT_EQ(label.x(), 300 + 8 - 10 - 80);
    EXPECT_EQ(edit.x(), 300 + 8 - 100 - 150);
    EXPECT_EQ(label.y(), 5);
    // AlignRight becomes AlignLeft, and AlignVCenter stays.
    EXPECT_EQ(label.alignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

TEST(ControlLayout, StatusPanelsScaleWithTheScreen) {
    QStatusBar bar;
    auto *fixed = new QLabel(&bar);
    fixed->setFixedWidth(100);
    bar.addWidget(fixed);
    auto *minimum = new QLabel(&bar);
    minimum->setMinimumWidth(33);
    bar.addPermanentWidget(minimum);
    auto *free = new QLabel(&bar);
    bar.addWidget(free, 1);
    // At 120 pixels per inch the fixed panel of 100 becomes 125 at both ends. The free label has a
    // minimum width of 0, so it is treated as sized by its contents and left alone.
    ScaleStatusPanels(&bar, 120);
    EXPECT_EQ(fixed->minimumWidth(), 125);
    EXPECT_EQ(fixed->maximumWidth(), 125);
    EXPECT_EQ(minimum->minimumWidth(), 41); // 33 * 120 / 96 = 41.25
    EXPECT_EQ(minimum->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(free->minimumWidth(), 0);
    // At 96 the factor is 1, so widths stay as they are.
    ScaleStatusPanels(&bar, 96);
    EXPECT_EQ(fixed->minimumWidth(), 125);
}

} // namespace
