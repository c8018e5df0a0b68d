// The slider spin field: values, steps, the track bar and the gauge.
#include "controls/sliders/jvx_slider_spin_edit.h"
#include "controls/tests/widget_events.h"

#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ctest;

namespace {

// Defaults are 0..100. With vtFloat, one decimal and the unit " mm", 12.5 shows as "12.5 mm" and
// reads back through the unit. Decimals is held in -1..6, so 9 becomes 6 and -3 becomes -1, and -1
// redraws the field without decimals.
TEST(SliderSpinEdit, FloatWithUnitShowsAndReadsBack) {
    TJvxSliderSpinEdit e;
    EXPECT_EQ(e.MinValue(), 0);
    EXPECT_EQ(e.MaxValue(), 100);
    e.SetValueType(vtFloat);
    e.SetDecimals(1);
    e.SetValueAdd(QStringLiteral(" mm"));
    e.SetValue(12.5);
    EXPECT_EQ(e.text(), QStringLiteral("12.5 mm"));
    EXPECT_DOUBLE_EQ(e.Value(), 12.5);
    e.SetDecimals(9);
    EXPECT_EQ(e.Decimals(), 6);
    e.SetDecimals(-3);
    EXPECT_EQ(e.Decimals(), -1);
    EXPECT_EQ(e.text(), QStringLiteral("12 mm")); // no decimals; 12.5 rounds to even

    // Text that is no number reads as MinValue, here 0.
    e.setText(QStringLiteral("n/a"));
    EXPECT_EQ(e.Value(), 0); // MinValue
    // Both limits at 5 lift the range, so 1000 is kept; giving MaxValue 50 afterwards brings the
    // held 1000 down to 50 without another SetValue.
    e.SetMinValue(5);
    e.SetMaxValue(5); // equal limits: no limits
    e.SetValue(1000);
    EXPECT_EQ(e.Value(), 1000);
    e.SetMaxValue(50); // new limits clamp at once
    EXPECT_EQ(e.Value(), 50);
}

// Each refused key leaves the text as it was and beeps once: "x" in an integer field, a second "E"
// in a float one, and any key after SetEditorEnabled(false).
TEST(SliderSpinEdit, TypingFollowsTheValueType) {
    BeepCounter beeps;
    TJvxSliderSpinEdit e;
    e.clear();
    Type(&e, QStringLiteral("1x2"));
    EXPECT_EQ(e.text(), QStringLiteral("12"));
    EXPECT_EQ(beeps.Take(), 1);
    e.SetValueType(vtFloat);
    // MaxValue 0 equals MinValue 0, which removes the limits so 1E5 may stand.
    e.SetMaxValue(0); // no limits
    e.clear();
    Type(&e, QStringLiteral("1E5E"));
    EXPECT_EQ(e.text(), QStringLiteral("1E5"));
    EXPECT_EQ(beeps.Take(), 1);
    e.SetEditorEnabled(false);
    Type(&e, QStringLiteral("7"));
    EXPECT_EQ(e.text(), QStringLiteral("1E5"));
    EXPECT_EQ(beeps.Take(), 1);
}

// From 253 with MaxValue 255, each UpClick emits OnTopClick first and OnSpin last, with OnChange
// between only when the value moved; at 255 the third click skips OnChange.
TEST(SliderSpinEdit, StepsSnapToTheLimitsFromBothSides) {
    TJvxSliderSpinEdit e;
    e.SetMaxValue(255);
    e.SetValue(253);
    QStringList order;
    QObject::connect(&e, &TJvxSliderSpinEdit::OnTopClick, [&] { order << "top"; });
    QObject::connect(&e, &TJvxSliderSpinEdit::OnBottomClick, [&] { order << "bottom"; });
    QObject::connect(&e, &TJvxSliderSpinEdit::OnChange, [&] { order << "change"; });
    QObject::connect(&e, &TJvxSliderSpinEdit::OnSpin, [&] { order << "spin"; });
    e.UpClick();
    EXPECT_EQ(e.Value(), 254);
    e.UpClick();
    EXPECT_EQ(e.Value(), 255);
    e.UpClick(); // at the limit: no change
    EXPECT_EQ(order, (QStringList{"top", "change", "spin", "top", "change", "spin", "top", "spin"}));
    e.SetValue(1);
    // The Down key steps like DownClick: 1 becomes 0.
    Key(&e, Qt::Key_Down);
    EXPECT_EQ(e.Value(), 0);

    BeepCounter beeps;
    // A read-only field refuses the step and beeps instead.
    e.setReadOnly(true);
    e.UpClick();
    EXPECT_EQ(e.Value(), 0);
    EXPECT_EQ(beeps.Count(), 1);
}

// Positions run 0..1000 over MinValue..MaxValue, clamped: over -50..50 the value 0 is (0 + 50) /
// 100 * 1000 = 500, while 75 and -80 give 1000 and 0. Offsets map the same way: 25 of 100 is -50 +
// 25 = -25, and offsets off the channel clamp.
TEST(SliderSpinEdit, TrackBarPositionsAndValues) {
    TJvxSliderSpinEdit e;
    e.SetMinValue(-50);
    e.SetMaxValue(50);
    EXPECT_EQ(e.TrackBarPosition(0), 500);
    EXPECT_EQ(e.TrackBarPosition(75), 1000);
    EXPECT_EQ(e.TrackBarPosition(-80), 0);
    EXPECT_EQ(e.TrackBarValue(25, 100), -25);
    EXPECT_EQ(e.TrackBarValue(-10, 100), -50);
    EXPECT_EQ(e.TrackBarValue(500, 100), 50);
    EXPECT_EQ(e.TrackBarValue(10, 0), -50); // no channel: no division
    // With IncrementGauge 20, offset 37 gives -13, which snaps to the nearest multiple, -20.
    e.SetIncrementGauge(20);
    EXPECT_EQ(e.TrackBarValue(37, 100), -20);
    // With MinValue = MaxValue = -50, -40 sits at (-40 + 50) / 100 * 1000 = 100, and any offset
    // yields -50, which is -2.5 steps of 20.
    e.SetMaxValue(-50); // no range: positions over a range of 100
    EXPECT_EQ(e.TrackBarPosition(-40), 100);
    EXPECT_EQ(e.TrackBarValue(37, 100), -40); // the minimum, snapped (halves to even)
    // The width is held in 50..300.
    e.SetTrackBarWidth(10);
    EXPECT_EQ(e.TrackBarWidth(), 50);
    e.SetTrackBarWidth(1000);
    EXPECT_EQ(e.TrackBarWidth(), 300);
}

// The field holds 20 of 0..100, so the track bar opens at 200; its width is the default
// TrackBarWidth of 150.
TEST(SliderSpinEdit, ArrowButtonDrivesTheTrackBar) {
    QWidget form;
    form.setGeometry(50, 50, 300, 100);
    auto *e = new TJvxSliderSpinEdit(&form);
    e->setGeometry(10, 10, 120, 26);
    e->SetValue(20);
    form.show();
    SignalCount before(e, &TJvxSliderSpinEdit::OnBeforeSpin), after(e, &TJvxSliderSpinEdit::OnAfterSpin),
        spins(e, &TJvxSliderSpinEdit::OnSpin);
    QToolButton *arrow = e->ArrowButton();
    ASSERT_TRUE(arrow->isVisible());
    EXPECT_FALSE(arrow->icon().isNull()); // the "ARRBTN" bitmap
    // The press opens the track bar and emits OnBeforeSpin once; the thumb for the current value
    // lands under the pressed point.
    Mouse(arrow, QEvent::MouseButtonPress, QPoint(5, 5));
    TPopupForm *popup = e->PopupForm();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(before.count(), 1);
    EXPECT_EQ(popup->TrackBar()->value(), 200);
    EXPECT_EQ(popup->width(), 150);
    EXPECT_EQ(popup->height(), TPopupForm::kThumbLength + 20);
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    // The thumb lies under the pressed point.
    EXPECT_NEAR(popup->x() + popup->ThumbCentre(200), arrow->mapToGlobal(QPoint(5, 5)).x(), 1);

    // Moves map onto the channel: its middle is half the range, beyond its
    // ends the limits.
    const auto moveTo = [&](int popupX) {
        // Goes through global coordinates into the arrow button's, since the held button keeps the
        // mouse.
        const QPoint local = arrow->mapFromGlobal(popup->mapToGlobal(QPoint(popupX, 5)));
        Mouse(arrow, QEvent::MouseMove, local, Qt::NoButton, Qt::LeftButton);
    };
    moveTo(popup->ChannelStart() + popup->ChannelLength() / 2);
    EXPECT_NEAR(e->Value(), 50, 1);
    EXPECT_EQ(popup->TrackBar()->value(), e->TrackBarPosition(e->Value()));
    // Points past either end give the limits, 100 and 0; each of the three moves changed the value
    // and emitted OnSpin.
    moveTo(popup->width() + 40);
    EXPECT_EQ(e->Value(), 100);
    moveTo(-40);
    EXPECT_EQ(e->Value(), 0);
    EXPECT_EQ(spins.count(), 3);
    // Release hides the pop-up, emits OnAfterSpin once and lets the button up.
    Mouse(arrow, QEvent::MouseButtonRelease, QPoint(5, 5));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(after.count(), 1);
    EXPECT_FALSE(arrow->isDown());

    e->SetTrackBarEnabled(false);
    EXPECT_FALSE(arrow->isVisible());
}

// The gauge is 102 wide; 0..100 runs over pixels 1..101, clamped beyond, so 500 also gives 101.
// ValueAt reads from x + 1, so x = 49 gives 50.
TEST(SliderSpinEdit, GaugeShowsAndSetsTheValue) {
    TJvxSliderSpinEdit e;
    e.resize(120, 40);
    e.SetGaugeVisible(true);
    TJvxSliderGauge *g = e.Gauge();
    g->resize(102, 5);
    e.SetValue(50);
    EXPECT_EQ(g->ValuePosition(0), 1);
    EXPECT_EQ(g->ValuePosition(100), 101);
    EXPECT_EQ(g->ValuePosition(500), 101);
    EXPECT_EQ(g->ValueAt(0), 0); // x + 1 <= 1: the start
    EXPECT_EQ(g->ValueAt(49), 50);
    // Fill runs from GaugeBeginColor at the start to GaugeEndColor, red by default, at the end.
    EXPECT_EQ(g->FillColor(0), e.GaugeBeginColor());
    EXPECT_EQ(g->FillColor(100), QColor(255, 0, 0));

    // Around a centre the colour runs by the distance from it.
    e.SetGaugeAroundCenter(50);
    // With the centre at 50, the centre takes the begin colour and 0, 50 away, the end colour.
    EXPECT_EQ(g->FillColor(50), e.GaugeBeginColor());
    EXPECT_EQ(g->FillColor(0), QColor(255, 0, 0));
    // The gauge's own limits.
    e.SetGaugeMinValue(10);
    // Gauge limits 10..20 replace 0..100 for the bar only, so 20 lands on the last pixel.
    e.SetGaugeMaxValue(20);
    EXPECT_EQ(g->Start(), 10);
    EXPECT_EQ(g->ValuePosition(20), 101);

    // Dragging on it sets the value, snapped.
    e.SetGaugeMinValue(0);
    // Limits back to 0 restore MinValue..MaxValue. The press at 30 reads 31 and the move to 33
    // reads 34, both snapped to 30 by IncrementGauge 10.
    e.SetGaugeMaxValue(0);
    e.SetIncrementGauge(10);
    Mouse(g, QEvent::MouseButtonPress, QPoint(30, 2));
    Mouse(g, QEvent::MouseMove, QPoint(33, 2), Qt::NoButton, Qt::LeftButton);
    Mouse(g, QEvent::MouseButtonRelease, QPoint(33, 2));
    EXPECT_EQ(e.Value(), 30);

    // No range and no width: nothing divides by zero.
    e.SetMaxValue(0);
    // With MinValue = MaxValue = 0 every position is 0, and a 1-pixel gauge returns Start for any
    // x; painting still gives an image.
    EXPECT_EQ(g->ValuePosition(10), 0);
    g->resize(1, 5);
    EXPECT_EQ(g->ValueAt(5), 0);
    EXPECT_FALSE(g->grab().isNull());
}

TEST(SliderSpinEdit, OptionsAndMinimumHeight) {
    TJvxSliderSpinEdit e;
    e.show();
    e.SetOptions(sseoNoSpinButtons | sseoNoFocus | sseoNoPopupMenu);
    EXPECT_FALSE(e.UpDown()->isVisible());
    EXPECT_EQ(e.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(e.contextMenuPolicy(), Qt::NoContextMenu);
    // With the spin buttons hidden, the right margin keeps 13 + 2 pixels.
    EXPECT_EQ(e.textMargins().right(), 13 + 2);
    const int base = e.MinimumFieldHeight();
    // GaugeHeight going from its default 5 to 12 adds 7 to the minimum height.
    e.SetGaugeHeight(12);
    EXPECT_EQ(e.MinimumFieldHeight(), base + 7);
    EXPECT_GE(e.height(), e.MinimumFieldHeight());
}

} // namespace
