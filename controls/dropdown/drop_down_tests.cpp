// The pop-up loops: how they end, what keeps them open, where they open.
#include "controls/dropdown/drop_down.h"
#include "controls/tests/widget_events.h"

#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ctest;

namespace {

// Every test builds one: a shown 300x200 owner and a 120x80 pop-up on it. The pop-up holds OK at
// (10,10), 50x25, whose click calls Close, and a disabled button at (10,40), 50x25.
struct Fixture {
    QWidget owner;
    TfmDropDown popup{&owner};
    QPushButton *ok = new QPushButton(QStringLiteral("OK"), &popup);
    QPushButton *off = new QPushButton(QStringLiteral("off"), &popup);
    Fixture() {
        owner.setGeometry(100, 100, 300, 200);
        owner.show();
        popup.setFixedSize(120, 80);
        ok->setGeometry(10, 10, 50, 25);
        off->setGeometry(10, 40, 50, 25);
        off->setEnabled(false);
        QObject::connect(ok, &QPushButton::clicked, &popup, &TfmDropDown::Close);
    }
};

// With a work-area bottom of 740 and a height of 80, 100+80=180 and 660+80=740 fit and keep Y.
// 700+80=780 passes, so the top becomes 700-80=620. 900-80=820 would still pass, so the top is
// 740-80=660.
TEST(DropDown, TopMovesAboveNearTheWorkAreaBottom) {
    const QRect work(0, 0, 1024, 740);
    EXPECT_EQ(DropDownTop(100, 80, work), 100);
    EXPECT_EQ(DropDownTop(660, 80, work), 660);    // ends exactly at the bottom
    EXPECT_EQ(DropDownTop(700, 80, work), 620);    // opens above the point
    EXPECT_EQ(DropDownTop(900, 80, work), 660);    // even above it would pass: bottom-aligned
}

TEST(DropDown, CloseAcceptsAndEscapeCancels) {
    Fixture f;
    // The steps handed to Later run while the Popup call below is inside its loop, so they can
    // check the shown state and then end the loop.
    Later({[&] {
        EXPECT_EQ(f.popup.State(), TfmDropDown::dsShowing);
        EXPECT_TRUE(f.popup.isVisible());
        f.ok->click();
    }});
    EXPECT_EQ(f.popup.Popup(&f.owner, 150, 150), 1);
    EXPECT_EQ(f.popup.State(), TfmDropDown::dsClosed);
    EXPECT_FALSE(f.popup.isVisible());

    // Esc sent to a child button still reaches the pop-up and cancels.
    Later({[&] { Key(f.ok, Qt::Key_Escape, QStringLiteral("\x1b")); }});
    EXPECT_EQ(f.popup.Popup(&f.owner, 150, 150), 2);
    // PostClose from outside the pop-up also accepts, and so does Qt's own
    // close(), the way a form of the pop-up may end.
    Later({[&] { f.popup.PostClose(); }});
    EXPECT_EQ(f.popup.Popup(&f.owner, 150, 150), 1);
    Later({[&] { f.popup.close(); }});
    EXPECT_EQ(f.popup.Popup(&f.owner, 150, 150), 1);
    EXPECT_FALSE(f.popup.isVisible());
    // After a cancel, a close that follows changes nothing.
    Later({[&] {
        Key(f.ok, Qt::Key_Escape, QStringLiteral("\x1b"));
        f.popup.close();
    }});
    EXPECT_EQ(f.popup.Popup(&f.owner, 150, 150), 2);
}

TEST(DropDown, ClickOutsideCancelsButADragOutKeepsItOpen) {
    Fixture f;
    bool stillOpen = false;
    // The press inside OK sets MouseHeld. The move and release at x 300 lie outside the 120-wide
    // pop-up, yet they do not end it, and the release clears MouseHeld. Only the later click on
    // the owner cancels.
    Later({
        [&] { Mouse(f.ok, QEvent::MouseButtonPress, QPoint(5, 5)); },
        [&] { EXPECT_TRUE(f.popup.MouseHeld()); },
        [&] { Mouse(&f.popup, QEvent::MouseMove, QPoint(300, 5), Qt::NoButton, Qt::LeftButton); },
        [&] { Mouse(&f.popup, QEvent::MouseButtonRelease, QPoint(300, 5)); },
        [&] {
            stillOpen = f.popup.isVisible() && f.popup.LoopRunning();
            EXPECT_FALSE(f.popup.MouseHeld());
        },
        [&] { Click(&f.owner, QPoint(5, 5)); },
    });
    EXPECT_EQ(f.popup.Popup(&f.owner, 150, 150), 2);
    EXPECT_TRUE(stillOpen);

    // A press on the pop-up window outside its rectangle (Qt's pop-up grab
    // sends it there) cancels as well, and the wheel outside too.
    Later({[&] { Mouse(&f.popup, QEvent::MouseButtonPress, QPoint(-20, 10), Qt::RightButton); }});
    EXPECT_EQ(f.popup.Popup(&f.owner, 150, 150), 2);
    Later({[&] {
        const QPointF at(-30, 5);
        // One wheel notch (120) at x -30, sent straight to the pop-up window but outside its
        // rectangle.
        QWheelEvent wheel(at, f.popup.mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.popup, &wheel);
    }});
    EXPECT_EQ(f.popup.Popup(&f.owner, 150, 150), 2);
}

TEST(DropDown, ReleaseOfTheOpeningPressIsNoClickOutside) {
    Fixture f;
    bool stillOpen = false;
    // A lone release on the owner, as the press that opened the pop-up would leave, must not
    // cancel; OK then accepts with 1.
    Later({
        [&] { Mouse(&f.owner, QEvent::MouseButtonRelease, QPoint(5, 5)); },
        [&] { stillOpen = f.popup.LoopRunning(); },
        [&] { f.ok->click(); },
    });
    EXPECT_EQ(f.popup.Popup(&f.owner, 150, 150), 1);
    EXPECT_TRUE(stillOpen);
}

TEST(DropDown, TracksTheControlUnderTheMouseDisabledOnesToo) {
    Fixture f;
    QWidget *seen = nullptr, *seenOff = nullptr;
    // (20,20) lies inside OK (x 10..60, y 10..35) and (20,50) inside the disabled button (y
    // 40..65). Both are reported, and after the second move only the disabled one carries
    // WA_UnderMouse.
    Later({
        [&] { Mouse(&f.popup, QEvent::MouseMove, QPoint(20, 20)); },
        [&] { seen = f.popup.MouseControl(); },
        [&] { Mouse(&f.popup, QEvent::MouseMove, QPoint(20, 50)); },
        [&] {
            seenOff = f.popup.MouseControl();
            EXPECT_TRUE(f.off->testAttribute(Qt::WA_UnderMouse));
            EXPECT_FALSE(f.ok->testAttribute(Qt::WA_UnderMouse));
        },
        [&] { f.popup.Close(); },
    });
    f.popup.Popup(&f.owner, 150, 150);
    EXPECT_EQ(seen, f.ok);
    EXPECT_EQ(seenOff, f.off);
}

TEST(DropDown, SimpleFormEndsOnlyOnLeftOrRightPressOutside) {
    QWidget owner;
    owner.setGeometry(100, 100, 300, 200);
    owner.show();
    TZuDropDownForm form(&owner);
    form.resize(108, 20);
    bool openAfterMiddle = false;
    // The middle click and a bare release on the owner leave the loop running, and only the right
    // press ends it. The form keeps the asked (600,700) with none of TfmDropDown's bottom
    // correction.
    Later({
        [&] { Click(&owner, QPoint(5, 5), Qt::MiddleButton); },
        [&] { Mouse(&owner, QEvent::MouseButtonRelease, QPoint(5, 5)); },
        [&] { openAfterMiddle = form.LoopRunning(); },
        [&] { Mouse(&owner, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton); },
    });
    EXPECT_EQ(form.Popup(&owner, 600, 700), 2);
    EXPECT_TRUE(openAfterMiddle);
    EXPECT_EQ(form.pos(), QPoint(600, 700)); // placed as asked, no correction
    EXPECT_FALSE(form.isVisible());

    Later({[&] { Key(&form, Qt::Key_Escape, QStringLiteral("\x1b")); }});
    EXPECT_EQ(form.Popup(&owner, 10, 10), 2);
}

TEST(DropDown, InnerPopupDoesNotCancelItsOpener) {
    Fixture f;
    TZuDropDownForm inner(&f.popup);
    inner.resize(50, 20);
    int innerResult = 0;
    bool outerOpen = false;
    // The inner form runs its own Popup loop inside a step of the outer loop. A click inside it
    // leaves the outer loop running, Esc ends the inner one with 2, and OK then accepts the outer
    // one with 1.
    Later({
        [&] {
            Later({
                [&] { Click(&inner, QPoint(5, 5)); },       // inside the inner one
                [&] { outerOpen = f.popup.LoopRunning(); },
                [&] { Key(&inner, Qt::Key_Escape, QStringLiteral("\x1b")); },
            });
            innerResult = inner.Popup(&f.popup, 400, 400);
        },
        [&] { f.ok->click(); },
    });
    EXPECT_EQ(f.popup.Popup(&f.owner, 150, 150), 1);
    EXPECT_EQ(innerResult, 2);
    EXPECT_TRUE(outerOpen);
}

} // namespace
