// The gauge, the slider pop-ups, the slider edit and the slider button.
#include "controls/sliders/slider_popups.h"
#include "controls/sliders/zu_gauge.h"
#include "controls/sliders/zu_slider_edit.h"
#include "controls/tests/widget_events.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include "core/util/tests/qt_print.h"

#include <gtest/gtest.h>

using namespace ctest;

namespace {

// 109 pixels minus a 9-pixel handle leave 100 of travel for 10..110. A press at 54 centres the
// handle there, left 50, so 10 + 50 = 60; a move to 64 gives 70, and 500 clamps to 110.
TEST(Gauge, PressBesideTheHandleJumpsThereAndDrags) {
    TZuGauge g;
    g.resize(109, 18);
    g.SetMin(10);
    g.SetMax(110);
    SignalCount changes(&g, &TZuGauge::OnChange), user(&g, &TZuGauge::OnUserChange);
    Mouse(&g, QEvent::MouseButtonPress, QPoint(54, 9));
    EXPECT_EQ(g.Position(), 60);
    Mouse(&g, QEvent::MouseMove, QPoint(64, 9), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(g.Position(), 70);
    Mouse(&g, QEvent::MouseMove, QPoint(500, 9), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(g.Position(), 110);
    Mouse(&g, QEvent::MouseButtonRelease, QPoint(500, 9));
    // The press and both moves each emitted OnChange and OnUserChange; SetPosition emits only
    // OnChange.
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(user.count(), 3);
    g.SetPosition(20); // by code: a change, not a user change
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(user.count(), 3);

    // A press on the handle keeps the handle's offset under the pointer.
    g.SetPosition(60);
    // At 60 the handle covers columns 50..58; a press one pixel into it keeps 60, and a 10-pixel
    // move then adds 10.
    const QRect handle = g.HandleRect();
    EXPECT_EQ(handle, QRect(50, 0, 9, 18));
    Mouse(&g, QEvent::MouseButtonPress, QPoint(handle.left() + 1, 9));
    EXPECT_EQ(g.Position(), 60);
    Mouse(&g, QEvent::MouseMove, QPoint(handle.left() + 11, 9), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(g.Position(), 70);
    Mouse(&g, QEvent::MouseButtonRelease, QPoint(handle.left() + 11, 9));
}

TEST(Gauge, NoRangeOrNoRoomDividesByNothing) {
    TZuGauge g;
    g.resize(8, 18); // narrower than the handle
    g.SetMax(50);
    // 8 pixels cannot hold the 9-pixel handle, so pointer positions read 0 and a click changes
    // nothing.
    EXPECT_EQ(g.PositionAt(4), 0);
    Click(&g, QPoint(6, 9));
    EXPECT_EQ(g.Position(), 0);
    g.resize(100, 18);
    g.SetMax(0); // Min = Max
    // With Min = Max the handle sits at the left, clicks keep 0, and painting still works.
    EXPECT_EQ(g.HandleLeft(0), 0);
    Click(&g, QPoint(70, 9));
    EXPECT_EQ(g.Position(), 0);
    EXPECT_FALSE(g.grab().isNull());
}

// The handle is ours to draw (the style draws none for it): at each
// position its face covers the track, framed light above and dark below.
TEST(Gauge, DrawsItsHandleWhereThePositionPutsIt) {
    TZuGauge g;
    g.resize(109, 18);
    const QPalette &pal = g.palette();
    const QRgb window = pal.color(QPalette::Window).rgb();
    // Checks the start, a middle and the end, each against the handle's own rect.
    for (const int position : {0, 37, 100}) {
        g.SetPosition(position);
        const QRect h = g.HandleRect();
        const QImage shot = g.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int mid = g.height() / 2;
        EXPECT_EQ(shot.pixel(h.center().x(), mid), pal.color(QPalette::Button).rgb()) << position;
        EXPECT_EQ(shot.pixel(h.center().x(), h.top()), pal.color(QPalette::Light).rgb()) << position;
        EXPECT_EQ(shot.pixel(h.center().x(), h.bottom()), pal.color(QPalette::Shadow).rgb()) << position;
        EXPECT_EQ(shot.pixel(h.right(), mid), pal.color(QPalette::Shadow).rgb()) << position;
        // Beside the handle: the window's colour and the black track.
        const int beside = h.left() > 20 ? h.left() - 5 : h.right() + 5;
        // Looks 5 pixels left of the handle, or right of it when the handle is near the left edge.
        EXPECT_EQ(shot.pixel(beside, 2), window) << position;
        EXPECT_EQ(shot.pixel(beside, mid), qRgb(0, 0, 0)) << position;
    }
}

TEST(Gauge, AVerticalGaugeRunsDownFromMin) {
    TZuGauge g;
    g.SetKind(gkVertical);
    g.resize(18, 109);
    g.SetMin(10);
    g.SetMax(110);
    // The same arithmetic runs along y: 54 gives 60, and the handle lies across the full width at
    // rows 50..58.
    Mouse(&g, QEvent::MouseButtonPress, QPoint(9, 54));
    EXPECT_EQ(g.Position(), 60);
    EXPECT_EQ(g.HandleRect(), QRect(0, 50, 18, 9));
    Mouse(&g, QEvent::MouseMove, QPoint(300, 64), Qt::NoButton, Qt::LeftButton); // x does not matter
    EXPECT_EQ(g.Position(), 70);
    Mouse(&g, QEvent::MouseButtonRelease, QPoint(9, 64));
    const QImage shot = g.grab().toImage();
    // The track line runs down the middle column, not across.
    EXPECT_LT(qGray(shot.pixel(9, 30)), 64);
    EXPECT_GT(qGray(shot.pixel(2, 30)), 128);

    TZuGaugePopup popup;
    popup.SetVertical(true);
    EXPECT_EQ(popup.size(), QSize(20, 152));
    EXPECT_EQ(popup.Gauge()->geometry(), QRect(0, 0, 18, 150));
    EXPECT_EQ(popup.Gauge()->Kind(), gkVertical);
}

TEST(SliderPopup, OpensInsideTheScreen) {
    const QRect screen(0, 0, 1024, 768);
    // Centred, 500 - 54 = 446; near the right edge 1024 - 108 - 8 = 908; near the left -34 becomes
    // 8. On a second screen starting at 1024 the centred 1246 already fits.
    EXPECT_EQ(SliderPopupLeft(500, screen), 446);
    EXPECT_EQ(SliderPopupLeft(1010, screen), 908); // right edge: width - 116
    EXPECT_EQ(SliderPopupLeft(20, screen), 8);
    EXPECT_EQ(SliderPopupLeft(1300, QRect(1024, 0, 800, 600)), 1300 - 54);

    TZuSliderPopup popup;
    EXPECT_EQ(popup.size(), QSize(108, 20));
    EXPECT_EQ(popup.Gauge()->geometry(), QRect(2, 0, 102, 17));
    popup.SetGaugeLabelVisible(true);
    // The label adds 10 pixels to the height.
    EXPECT_EQ(popup.height(), 30);
    EXPECT_FALSE(popup.GaugeLabel()->isHidden());
    TZuGaugePopup gaugePopup;
    EXPECT_EQ(gaugePopup.size(), QSize(152, 20));
    EXPECT_EQ(gaugePopup.Gauge()->geometry(), QRect(0, 0, 150, 18));
}

TEST(SliderEdit, TypedValuesAreLimitedAndTheUnitIsNoObstacle) {
    TZuSliderEdit e;
    e.SetMaxValue(100);
    e.SetValueAdd(QStringLiteral(" %"));
    e.SetValue(50);
    QLineEdit *field = e.lineEdit();
    EXPECT_EQ(field->text(), QStringLiteral("50 %"));
    QList<int> phases;
    QObject::connect(&e, &TZuSliderEdit::OnBeforeInput, [&] { phases << e.EventPhase; });
    QObject::connect(&e, &TZuSliderEdit::OnAfterInput, [&] { phases << e.EventPhase; });

    // Editing the digits of "50 %" takes.
    field->setSelection(0, 2);
    // Typing over the selected "50" keeps the unit; Enter takes 70 between OnBeforeInput and
    // OnAfterInput in EventPhase 4 and 5, resets the phase to 0 and selects the whole text.
    Type(field, QStringLiteral("70"));
    EXPECT_EQ(field->text(), QStringLiteral("70 %"));
    Key(field, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(e.Value(), 70);
    EXPECT_EQ(phases, (QList<int>{4, 5}));
    EXPECT_EQ(e.EventPhase, 0);
    EXPECT_EQ(field->selectedText(), QStringLiteral("70 %"));
    EXPECT_EQ(e.count(), 0); // Enter adds no list item

    field->setText(QString());
    // 150 passes MaxValue and comes back as 100 with the unit.
    Type(field, QStringLiteral("150"));
    Key(field, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(field->text(), QStringLiteral("100 %"));

    BeepCounter beeps;
    // A typed letter and a paste with text after the number are each refused with a beep, leaving
    // "9".
    field->setText(QStringLiteral("9"));
    Type(field, QStringLiteral("x"));
    EXPECT_EQ(field->text(), QStringLiteral("9"));
    QGuiApplication::clipboard()->setText(QStringLiteral("12 apples"));
    Key(field, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("9"));
    EXPECT_EQ(beeps.Count(), 2);

    // Leaving the field takes a changed value, and only then.
    phases.clear();
    SignalCount exits(&e, &TZuSliderEdit::OnExit);
    // The first focus loss takes 9 inside one input pair; the second finds nothing changed and
    // emits no input events, while OnExit fires both times.
    FocusOut(field);
    EXPECT_EQ(e.Value(), 9);
    FocusOut(field);
    EXPECT_EQ(phases, (QList<int>{4, 5}));
    EXPECT_EQ(exits.count(), 2);
}

TEST(SliderEdit, LimitsAndCustomText) {
    TZuSliderEdit e;
    EXPECT_EQ(e.Value(), 0);
    // Raising MinValue to 5 lifts the value 0; SetValue(30) and then a lower MaxValue of 10 clamp
    // it.
    e.SetMaxValue(20);
    e.SetMinValue(5);
    EXPECT_EQ(e.Value(), 5);
    e.SetValue(30);
    EXPECT_EQ(e.Value(), 20);
    e.SetMaxValue(10);
    EXPECT_EQ(e.Value(), 10);
    SignalCount changes(&e, &TZuSliderEdit::OnChange);
    // Setting the callback redraws the text at once, emitting one OnChange; TextValue falls back
    // on Value when the shown text is no number.
    e.SetOnCustomValue([](TZuSliderEdit *s, QString &text) {
        text = s->Value() == 10 ? QStringLiteral("all") : QString::number(s->Value());
    });
    EXPECT_EQ(e.lineEdit()->text(), QStringLiteral("all"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(e.TextValue(), 10); // not a number: the value
}

// Finds the slider pop-up that is open now.
TZuSliderPopup *OpenSlider() { return qobject_cast<TZuSliderPopup *>(QApplication::activePopupWidget()); }

// A press and two moves on the open pop-up's gauge, up to three position changes, then release.
void DragGaugeThreeTimes() {
    TZuSliderPopup *popup = OpenSlider();
    ASSERT_NE(popup, nullptr);
    TZuGauge *g = popup->Gauge();
    Mouse(g, QEvent::MouseButtonPress, QPoint(20, 8));
    Mouse(g, QEvent::MouseMove, QPoint(40, 8), Qt::NoButton, Qt::LeftButton);
    Mouse(g, QEvent::MouseMove, QPoint(60, 8), Qt::NoButton, Qt::LeftButton);
    Mouse(g, QEvent::MouseButtonRelease, QPoint(60, 8));
}

TEST(SliderEdit, DragInTheDropDownIsOneGesture) {
    QWidget form;
    form.setGeometry(100, 100, 300, 100);
    auto *e = new TZuSliderEdit(&form);
    e->setGeometry(10, 10, 80, 24);
    e->SetMaxValue(100);
    form.show();
    QStringList events;
    // Records each slide event with the EventPhase it came under.
    QObject::connect(e, &TZuSliderEdit::OnBeforeSlide, [&] { events << QStringLiteral("before%1").arg(e->EventPhase); });
    QObject::connect(e, &TZuSliderEdit::OnAfterSlide, [&] { events << QStringLiteral("after%1").arg(e->EventPhase); });
    SignalCount changes(e, &TZuSliderEdit::OnChange);
    QPoint openedAt;
    // The queued steps act on the open pop-up: the first records its position and drags, the
    // second closes it with Escape; the checks below expect both done when showPopup returns.
    Later({
        [&] {
            openedAt = OpenSlider() ? OpenSlider()->pos() : QPoint();
            DragGaugeThreeTimes();
        },
        [&] { Key(OpenSlider(), Qt::Key_Escape, QStringLiteral("\x1b")); },
    });
    e->showPopup();
    // The three moves make one gesture: one OnBeforeSlide in phase 2 and one OnAfterSlide in phase
    // 3.
    EXPECT_EQ(events, (QStringList{"before2", "after3"}));
    EXPECT_GE(changes.count(), 3);
    EXPECT_GT(e->Value(), 0);
    EXPECT_EQ(e->EventPhase, 0);
    EXPECT_FALSE(e->PopupOpen());
    // The pop-up opened under the middle of the edit's bottom row, kWidth / 2 = 54 to the left.
    const QPoint below = e->mapToGlobal(QPoint(e->width() / 2, e->height() - 1));
    EXPECT_EQ(openedAt, QPoint(below.x() - 54, below.y()));
}

TEST(SliderButton, PressOpensTheSliderWithItsLabel) {
    QWidget form;
    form.setGeometry(100, 100, 300, 100);
    auto *b = new TZuSliderButton(&form);
    b->setGeometry(10, 10, 24, 24);
    b->SetLabelVisible(true);
    b->SetOnGetLabel([](TZuSliderButton *s, QString &text) { text = QStringLiteral("Size %1").arg(s->Value()); });
    form.show();
    // A new slider button has MaxValue 10.
    EXPECT_EQ(b->MaxValue(), 10);
    QStringList events;
    QObject::connect(b, &TZuSliderButton::OnBeforeSlide, [&] { events << QStringLiteral("before%1").arg(b->EventPhase); });
    QObject::connect(b, &TZuSliderButton::OnAfterSlide, [&] { events << QStringLiteral("after%1").arg(b->EventPhase); });
    SignalCount changes(b, &TZuSliderButton::OnChange);
    QString label;
    bool down = true;
    Later({
        [&] {
            // Records whether the button looks pressed while its slider is open; the test expects
            // it up.
            down = b->isDown();
            DragGaugeThreeTimes();
            // Read after the drag, the label shows what OnGetLabel produced for the final value.
            label = OpenSlider()->GaugeLabel()->text();
        },
        [&] { Click(&form, QPoint(250, 80)); }, // outside: closes
    });
    // The press opens the slider, and the queued click outside closes it before the checks below.
    Mouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_FALSE(down);
    EXPECT_EQ(events, (QStringList{"before2", "after3"}));
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(label, QStringLiteral("Size %1").arg(b->Value()));
    EXPECT_GT(b->Value(), 0);
}

} // namespace
