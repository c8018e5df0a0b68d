// The colour button and its helper: the swatch, the colour texts and the
// choice through the colour pop-up.

#include "controls/buttons/zu_color_button.h"
#include "controls/colors/color_grid.h"
#include "controls/colors/zu_color_popup.h"
#include "controls/tests/settings_fixture.h"
#include "controls/tests/widget_events.h"

#include <QApplication>


#include <gtest/gtest.h>

using namespace ctest;

namespace {

// Gives the colour pop-up while Qt has it as the active popup widget, or null when none is open or
// the popup is of another class; the steps queued with Later use it to reach the open pop-up.
TZuColorPopup *OpenPopup() { return qobject_cast<TZuColorPopup *>(QApplication::activePopupWidget()); }

// At a height of 23 the swatch is 23 - 7 = 16 pixels square: its centre pixel (8, 8) has the
// colour and its corners have the frame. At a height of 37 it is 37 - 7 = 30.
TEST(ColorButton, SwatchIsHeightLessSevenAndBuiltOncePerColour) {
    TZuColorButton2 button;
    button.resize(40, 23);
    button.show();
    button.SetColor(0xFF336699);
    const QImage swatch = button.Swatch();
    ASSERT_EQ(swatch.size(), QSize(16, 16));
    EXPECT_EQ(swatch.pixel(8, 8), 0xFF336699u);
    EXPECT_EQ(swatch.pixel(0, 0), 0xFF000000u); // the black frame
    EXPECT_EQ(swatch.pixel(15, 15), 0xFF000000u);
    // The same colour again keeps the very same picture.
    const qint64 key = button.Swatch().cacheKey();
    // Comparing cacheKey tells whether SetColor built a new QImage. The same colour keeps the key,
    // while a change of one step in blue gives a new picture.
    button.SetColor(0xFF336699);
    EXPECT_EQ(button.Swatch().cacheKey(), key);
    button.SetColor(0xFF336698);
    EXPECT_NE(button.Swatch().cacheKey(), key);
    // A taller button gets a bigger swatch.
    button.resize(40, 37);
    EXPECT_EQ(button.Swatch().size(), QSize(30, 30));
}

TEST(ColorButton, ColourTexts) {
    TZuColorButton2 button;
    button.resize(40, 23);
    // Each case pairs an ARGB value with its hex text and its Windows colour, whose bytes run
    // blue, green, red from high to low, so 0xFF123456 becomes 0x563412. Alpha is dropped from
    // both texts, as the 0x80 and 0x00 cases show.
    const struct {
        TColor32 argb;
        QString hex;
        TColor win;
    } cases[] = {
        {0xFF123456, "#FF123456", 0x563412},
        {0x80ABCDEF, "#FFABCDEF", 0xEFCDAB}, // the text is always opaque
        {0x00000000, "#FF000000", 0},
    };
    for (const auto &c : cases) {
        button.SetColor(c.argb);
        EXPECT_EQ(button.ColorHex(), c.hex) << std::hex << c.argb;
        EXPECT_EQ(button.ColorWin(), c.win) << std::hex << c.argb;
    }
    // The way back reads 0x563412 as red 0x12, green 0x34 and blue 0x56, made opaque: 0xFF123456.
    button.SetColorWin(0x563412);
    EXPECT_EQ(button.Color(), 0xFF123456u);
}

// The fixture shows a form holding one button 23 pixels high, set to an opaque near-black so that
// a pick shows up as a change.
class ColorButtonChoice : public UserSettingsTest {
protected:
    void SetUp() override {
        OpenSettings("[common]\r\ntag=1\r\n[colors]\r\ncount=16\r\n");
        form.setGeometry(100, 100, 300, 200);
        button = new TZuColorButton2(&form);
        button->setGeometry(20, 20, 40, 23);
        button->SetColor(0xFF070707);
        form.show();
    }
    QWidget form;
    TZuColorButton2 *button = nullptr;
};

TEST_F(ColorButtonChoice, PickFiresOnceAndDismissalFiresNothing) {
    // button->click() blocks until the pop-up closes, so the queued step is what clicks inside it
    // while its loop runs.
    SignalCount selects(button, &TZuColorButton2::OnColorSelect);
    // A swatch of the pop-up.
    Later({[] {
        TColorGrid *grid = OpenPopup()->ColorGridDefault;
        Click(grid, grid->CellRect(17).center());
    }});
    button->click();
    EXPECT_EQ(selects.count(), 1);
    // Cell 17 of the default grid holds entry 17 of the built-in csTessarine set, so the expected
    // colour is read from that set.
    const TColor picked = BuiltInColorSet(csTessarine)[17];
    EXPECT_EQ(button->ColorWin(), picked);
    EXPECT_EQ(qAlpha(button->Color()), 255);
    // Esc and a click outside change nothing and fire nothing.
    Later({[] { Key(OpenPopup()->ColorGridDefault, Qt::Key_Escape, QStringLiteral("\x1b")); }});
    button->click();
    // (250, 150) of the form lies outside the pop-up; the click there dismisses it as Esc does.
    Later({[this] { Click(&form, QPoint(250, 150)); }});
    button->click();
    EXPECT_EQ(selects.count(), 1);
    EXPECT_EQ(button->ColorWin(), picked);
}

TEST_F(ColorButtonChoice, NoColourBecomesTransparent) {
    // cpoNoColorBar makes the pop-up show its no-colour bar, which the queued step clicks.
    button->Options = cpoNoColorBar;
    SignalCount selects(button, &TZuColorButton2::OnColorSelect);
    Later({[] { OpenPopup()->sbtNoColor->click(); }});
    button->click();
    EXPECT_EQ(selects.count(), 1);
    EXPECT_EQ(qAlpha(button->Color()), 0);
    // Shown as "no colour", not as a black swatch.
    const QImage swatch = button->Swatch();
    // Pixel (3, 8) lies inside the frame of the 16-pixel swatch; white there means the swatch is
    // not filled with the black of the transparent colour's RGB.
    EXPECT_EQ(swatch.pixel(3, 8), 0xFFFFFFFFu);

    // The helper gives the same answers without a button.
    TZuColorButtonHelper helper(&form);
    helper.Options = cpoNoColorBar;
    helper.SetColor(0xFF101010);
    SignalCount helperSelects(&helper, &TZuColorButtonHelper::OnColorSelect);
    Later({[] { OpenPopup()->sbtNoColor->click(); }});
    // Anchored at the button, the no-colour choice gives 0 and true with one OnColorSelect; Esc
    // then gives false and fires nothing, so the count stays at 1.
    EXPECT_TRUE(helper.Execute(button));
    EXPECT_EQ(helper.Color(), 0u);
    EXPECT_EQ(helperSelects.count(), 1);
    Later({[] { Key(OpenPopup()->ColorGridDefault, Qt::Key_Escape, QStringLiteral("\x1b")); }});
    EXPECT_FALSE(helper.Execute(button));
    EXPECT_EQ(helperSelects.count(), 1);
}

} // namespace
