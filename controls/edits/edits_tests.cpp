// The spin field, the filter field and the shape as widgets.
#include "controls/edits/filter_edit.h"
#include "controls/edits/x_shape.h"
#include "controls/edits/zu_spin_edit.h"
#include "controls/edits/zu_up_down.h"
#include "controls/tests/widget_events.h"
#include "core/util/tests/german_locale.h"
#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ctest;

namespace {

// Measure picks the unit suffix and the decimals. 1 gives two decimals and mm. 0 rounds to a whole
// px (10.6 shows 11) and makes the type vtInteger. 3 marks inch with two apostrophes, so 2 is 2 x
// 25.4 = 50.8 mm. The default, -1, drops the suffix but keeps the decimals.
TEST(SpinEdit, MeasureSetsUnitTypeAndDecimals) {
    TZuSpinEdit e;
    EXPECT_EQ(e.Measure(), -1);
    EXPECT_EQ(e.text(), QStringLiteral("0"));
    e.SetMeasure(1);
    e.SetValue(12.5);
    EXPECT_EQ(e.text(), QStringLiteral("12.50 mm"));
    e.SetMeasure(0);
    e.SetValue(10.6);
    EXPECT_EQ(e.text(), QStringLiteral("11 px"));
    EXPECT_EQ(e.ValueType(), vtInteger);
    e.SetMeasure(3);
    e.SetValue(2);
    EXPECT_EQ(e.text(), QStringLiteral("2.00 ''"));
    EXPECT_DOUBLE_EQ(e.ValueAsMM(), 50.8);
    e.SetMeasure(-1);
    EXPECT_EQ(e.text(), QStringLiteral("2.00"));
}

// ValueAsMM against the units program's own conversion table.
TEST(SpinEdit, ValueAsMMAgreesWithUnits) {
    // Each case's value must come within 1e-6 of what units prints for its expression in mm.
    // Measure 0 counts 72 per inch and measure 4 counts points; the test needs the units program.
    VTEST_REQUIRE_TOOL("units");
    const struct {
        int measure;
        double value;
        const char *from;
    } cases[] = {{0, 100, "100 inch / 72"}, {1, 12.5, "12.5 mm"}, {2, 3.25, "3.25 cm"},
                 {3, 1.5, "1.5 inch"},    {4, 36, "36 point"}};
    for (const auto &c : cases) {
        TZuSpinEdit e;
        e.SetMeasure(c.measure);
        e.SetValue(c.value);
        const auto r = vtest::RunTool(QStringLiteral("units"),
                                      {QStringLiteral("--terse"), QString::fromUtf8(c.from), QStringLiteral("mm")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_NEAR(e.ValueAsMM(), r.out.trimmed().toDouble(), 1e-6) << c.from;
    }
}

TEST(SpinEdit, CommaLocaleShowsAndReadsItsSeparator) {
    // With the German locale the field shows the comma and reads it back as the separator.
    GermanLocale german;
    TZuSpinEdit e;
    e.SetMeasure(1);
    e.SetValue(12.5);
    EXPECT_EQ(e.text(), QStringLiteral("12,50 mm"));
    e.setText(QStringLiteral("13,7 mm"));
    EXPECT_DOUBLE_EQ(e.Value(), 13.7);
    BeepCounter beeps;
    e.setText(QStringLiteral("13"));
    e.setCursorPosition(2);
    // Typed at cursor 2 of 13, the comma and the 7 go in and the full stop is refused, which
    // leaves 13,7.
    Type(&e, QStringLiteral(",7."));
    EXPECT_EQ(e.text(), QStringLiteral("13,7"));
    EXPECT_EQ(beeps.Count(), 1); // a second separator, and the full stop is none
}

TEST(SpinEdit, LeavingTheFieldLimitsTheTypedValue) {
    TZuSpinEdit e;
    e.SetMinValue(1);
    e.SetMaxValue(100);
    // 500 is over the MaxValue of 100, so leaving the field rewrites it as 100 and sends OnExit
    // once.
    e.setText(QStringLiteral("500"));
    SignalCount exits(&e, &TZuSpinEdit::OnExit);
    FocusOut(&e);
    EXPECT_EQ(e.text(), QStringLiteral("100"));
    EXPECT_EQ(exits.count(), 1);

    TZuSpinEdit free; // equal limits take any value
    free.setText(QStringLiteral("-5000"));
    FocusOut(&free);
    EXPECT_EQ(free.Value(), -5000);

    // Text that cannot be parsed reads as the lower limit.
    e.setText(QStringLiteral("rubbish"));
    EXPECT_EQ(e.Value(), 1); // MinValue
}

TEST(SpinEdit, HexTypeRoundsTheStep) {
    TZuSpinEdit e;
    // For the hex type the 0.4 step is rounded to 1, so Up takes FF (255) to 100 (256). When
    // typing, 1 and a pass, while G is no hex digit and beeps once.
    e.SetIncrement(0.4);
    e.SetValueType(vtHex);
    EXPECT_EQ(e.Increment(), 1);
    e.SetValue(255);
    EXPECT_EQ(e.text(), QStringLiteral("FF"));
    e.UpClick();
    EXPECT_EQ(e.text(), QStringLiteral("100"));
    BeepCounter beeps;
    e.clear();
    Type(&e, QStringLiteral("1aG"));
    EXPECT_EQ(e.text(), QStringLiteral("1a"));
    EXPECT_EQ(beeps.Count(), 1);
}

TEST(SpinEdit, ClampedStepSpinsWithoutAChange) {
    TZuSpinEdit e;
    e.SetMaxValue(10);
    e.SetValue(10);
    SignalCount spin(&e, &TZuSpinEdit::OnSpin), top(&e, &TZuSpinEdit::OnTopClick),
        change(&e, &TZuSpinEdit::OnChange);
    // At MaxValue 10 the up step is clamped. OnSpin and OnTopClick still fire once each, but the
    // text stays the same, so OnChange stays silent.
    e.UpClick();
    EXPECT_EQ(e.text(), QStringLiteral("10"));
    EXPECT_EQ(spin.count(), 1);
    EXPECT_EQ(top.count(), 1);
    EXPECT_EQ(change.count(), 0);
    // A step that moves: one change notice after the spin, then the click.
    QStringList order;
    QObject::connect(&e, &TZuSpinEdit::OnSpin, [&] { order << "spin"; });
    QObject::connect(&e, &TZuSpinEdit::OnChange, [&] { order << "change"; });
    QObject::connect(&e, &TZuSpinEdit::OnBottomClick, [&] { order << "bottom"; });
    Key(&e, Qt::Key_Down);
    EXPECT_EQ(e.text(), QStringLiteral("9"));
    EXPECT_EQ(order, (QStringList{"spin", "change", "bottom"}));
    EXPECT_TRUE(e.isModified());
    // The buttons step the same way.
    e.UpDown()->UpButton()->click();
    EXPECT_EQ(e.text(), QStringLiteral("10"));
}

TEST(SpinEdit, ReadOnlyBeepsAndEditorDisabledOnlySteps) {
    BeepCounter beeps;
    // A read-only field refuses the step with one beep. Take returns the count and starts it over,
    // as the later 3 shows.
    TZuSpinEdit ro;
    ro.setReadOnly(true);
    ro.UpClick();
    EXPECT_EQ(ro.text(), QStringLiteral("0"));
    EXPECT_EQ(beeps.Take(), 1);

    // With the editor disabled, the typed 5, Backspace and Delete each beep, and paste and cut
    // leave the text. The Up arrow still steps 0 to 2 until SetArrowKeys(false).
    TZuSpinEdit e;
    e.SetEditorEnabled(false);
    Type(&e, QStringLiteral("5"));
    Key(&e, Qt::Key_Backspace, QStringLiteral("\b"));
    Key(&e, Qt::Key_Delete);
    EXPECT_EQ(e.text(), QStringLiteral("0"));
    EXPECT_EQ(beeps.Take(), 3);
    QGuiApplication::clipboard()->setText(QStringLiteral("77"));
    e.selectAll();
    Key(&e, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    e.GuardedCut();
    EXPECT_EQ(e.text(), QStringLiteral("0"));
    Key(&e, Qt::Key_Up);
    Key(&e, Qt::Key_Up);
    EXPECT_EQ(e.text(), QStringLiteral("2"));
    e.SetArrowKeys(false);
    Key(&e, Qt::Key_Up);
    EXPECT_EQ(e.text(), QStringLiteral("2"));

    // An editable field with its 0 selected takes the 77 put on the clipboard above.
    TZuSpinEdit open; // editable: the paste goes in
    open.selectAll();
    open.GuardedPaste();
    EXPECT_EQ(open.text(), QStringLiteral("77"));
}

// OK is the default button. With MaxValue 10 and ebHighlight, Return clamps 50 to 10, selects it
// and clicks OK once.
TEST(SpinEdit, EnterAndEscapeReachTheDialogButtons) {
    QDialog dlg;
    auto *ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setDefault(true);
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
    auto *e = new TZuSpinEdit(&dlg);
    auto *next = new TZuSpinEdit(&dlg);
    e->SetMaxValue(10);
    e->SetEnterBehaviour(ebHighlight);
    dlg.show();
    e->setText(QStringLiteral("50"));
    Key(e, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(e->text(), QStringLiteral("10")); // committed as on leaving
    EXPECT_EQ(e->selectedText(), QStringLiteral("10"));
    (void)next;

    // Esc in the field rejects the dialog and hides it.
    dlg.show();
    Key(e, Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(SpinEdit, ButtonsFollowTheAlignmentAndTheMirroredForm) {
    QWidget form;
    form.resize(300, 100);
    auto *e = new TZuSpinEdit(&form);
    e->setGeometry(10, 10, 120, 30);
    form.show();
    // In the 120-wide field the buttons sit at the right, so their left edge lies past 90 and the
    // text ends bw+2 short of them. Mirrored, they move inside x 10 of the field and the text
    // starts bw+1 in. A field made later on the mirrored form matches this, and going back to
    // left-to-right restores the first geometry.
    const QRect ltr = e->UpDown()->geometry();
    EXPECT_GT(ltr.left(), 90);
    EXPECT_EQ(e->textMargins().right(), ltr.width() + 2);
    form.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(e->Alignment(), taRightJustify);
    EXPECT_LT(e->UpDown()->geometry().left(), 10);
    EXPECT_EQ(e->textMargins().left(), ltr.width() + 1);
    // A field made on a form that is mirrored already.
    auto *late = new TZuSpinEdit(&form);
    late->setGeometry(10, 50, 120, 30);
    EXPECT_EQ(late->Alignment(), taRightJustify);
    EXPECT_LT(late->UpDown()->geometry().left(), 10);
    form.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(e->Alignment(), taLeftJustify);
    EXPECT_EQ(e->UpDown()->geometry(), ltr);
    // Never lower than its font needs.
    e->resize(120, 4);
    EXPECT_GE(e->height(), e->MinimumFieldHeight());
    EXPECT_GT(e->MinimumFieldHeight(), e->fontMetrics().height());
}

// With the numeric filter, each refused character beeps once, typed or pasted, and a paste is
// refused as a whole.
TEST(FilterEdit, TypingAndPastingAreCheckedAlike) {
    BeepCounter beeps;
    TFilterEdit e;
    e.SetFilter(fltNumeric);
    Type(&e, QStringLiteral("12a3"));
    EXPECT_EQ(e.text(), QStringLiteral("123"));
    EXPECT_EQ(beeps.Take(), 1);

    // 45x fails for both GuardedPaste and Ctrl+V, giving two beeps. 45 then passes as a whole, and
    // Backspace still edits.
    QGuiApplication::clipboard()->setText(QStringLiteral("45x"));
    e.GuardedPaste();
    Key(&e, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    EXPECT_EQ(e.text(), QStringLiteral("123"));
    EXPECT_EQ(beeps.Take(), 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("45"));
    Key(&e, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier); // Ctrl passes typing, the paste is checked
    EXPECT_EQ(e.text(), QStringLiteral("12345"));
    EXPECT_EQ(beeps.Take(), 0);
    Key(&e, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(e.text(), QStringLiteral("1234"));
    QGuiApplication::clipboard()->clear();
    e.GuardedPaste();
    EXPECT_EQ(beeps.Take(), 1); // nothing readable on the clipboard

    // The extra colon is taken besides the digits.
    e.SetFilterExtra(QStringLiteral(":"));
    Type(&e, QStringLiteral(":"));
    EXPECT_EQ(e.text(), QStringLiteral("1234:"));

    // fltNotAllow takes everything but ; and |. It gives two typed refusals, and the pasted x;y is
    // refused whole.
    TFilterEdit notAllow;
    notAllow.SetFilter(fltNotAllow);
    notAllow.SetFilterString(QStringLiteral(";|"));
    Type(&notAllow, QStringLiteral("a;b|c"));
    EXPECT_EQ(notAllow.text(), QStringLiteral("abc"));
    EXPECT_EQ(beeps.Take(), 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("x;y"));
    notAllow.GuardedPaste();
    EXPECT_EQ(notAllow.text(), QStringLiteral("abc"));
    EXPECT_EQ(beeps.Take(), 1);

    TFilterEdit none; // no class: nothing is checked
    QGuiApplication::clipboard()->setText(QStringLiteral("any;thing"));
    none.GuardedPaste();
    EXPECT_EQ(none.text(), QStringLiteral("any;thing"));
}

// For letters and digits only ASCII counts, so fltAlpha refuses ä. fltFloat takes the signs, comma
// and point but no exponent letter. fltOptional takes only its own string, so lowercase g is out.
// fltNotAllow takes ä and space and refuses only =.
TEST(FilterEdit, ClassesTable) {
    const struct {
        TFilter filter;
        const char *string;
        const char *allowed;
        const char *refused;
    } cases[] = {
        {fltAlpha, "", "azAZ", "0 -_\xc3\xa4"},
        {fltAlphaNumeric, "", "aZ09", " .,"},
        {fltFloat, "", "09-+,.", "eE "},
        {fltOptional, "#ABCDEF0123456789", "#A0", "g-"},
        {fltNotAllow, "=", "a ;\xc3\xa4", "="},
    };
    for (const auto &c : cases) {
        TFilterEdit e;
        e.SetFilter(c.filter);
        e.SetFilterString(QString::fromUtf8(c.string));
        for (const QChar ch : QString::fromUtf8(c.allowed))
            EXPECT_TRUE(e.IsAllowed(ch)) << c.filter << " " << int(ch.unicode());
        for (const QChar ch : QString::fromUtf8(c.refused))
            EXPECT_FALSE(e.IsAllowed(ch)) << c.filter << " " << int(ch.unicode());
    }
}

// One full click counts, while a press released at x 60, beyond the 40-wide shape, counts none.
// SetOpaque sets WA_OpaquePaintEvent, and the brush colour fills the middle pixel (20,15).
TEST(XShape, ClicksAndOpaqueness) {
    TXShape s;
    s.resize(40, 30);
    SignalCount clicks(&s, &TXShape::OnClick);
    Click(&s, QPoint(5, 5));
    Mouse(&s, QEvent::MouseButtonPress, QPoint(5, 5));
    Mouse(&s, QEvent::MouseButtonRelease, QPoint(60, 5)); // released outside: no click
    EXPECT_EQ(clicks.count(), 1);
    s.SetOpaque(true);
    EXPECT_TRUE(s.testAttribute(Qt::WA_OpaquePaintEvent));
    s.SetBrushColor(QColor(0x12, 0x34, 0x56));
    const QImage img = s.grab().toImage();
    EXPECT_EQ(img.pixelColor(20, 15), QColor(0x12, 0x34, 0x56));
}

} // namespace
