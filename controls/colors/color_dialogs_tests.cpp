// The colour picker dialog and the colour pop-up, headless.

#include "controls/colors/color_grid.h"
#include "controls/colors/color_wheel.h"
#include "controls/colors/pipette.h"
#include "controls/colors/zu_color_pick.h"
#include "controls/colors/zu_color_popup.h"
#include "controls/edits/filter_edit.h"
#include "controls/edits/x_shape.h"
#include "controls/sliders/jvx_slider_spin_edit.h"
#include "controls/tests/settings_fixture.h"
#include "controls/tests/widget_events.h"
#include "core/util/ini_engine.h"
#include "tests/support/modal_watch.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ctest;

namespace {

// Builds a Windows colour with red in the low byte and blue in the high byte: Win(0, 0, 255) is
// 0xFF0000.
TColor Win(int r, int g, int b) { return r | (g << 8) | (b << 16); }

class ColorPickTest : public UserSettingsTest {
protected:
    void SetUp() override {
        // The user settings hold 16 empty user colours. The data folder gets a colour file of
        // three named colours, which the dialog's source grid loads.
        OpenSettings("[common]\r\ntag=1\r\n[colors]\r\ncount=16\r\n0=\r\n1=\r\n2=\r\n3=\r\n4=\r\n5=\r\n6=\r\n7=\r\n"
                     "8=\r\n9=\r\n10=\r\n11=\r\n12=\r\n13=\r\n14=\r\n15=\r\n");
        vtest::WriteFileBytes(Path("data/colors.dat"),
                              "[colors]\r\ncount=3\r\n0=#FF0000;Red\r\n1=#00FF00;Green\r\n2=#0000FF;Blue\r\n");
    }
    // The stored user colours as the file on disk has them.
    QStringList StoredUserColours() const {
        // Reads the settings file back from disk, so the list shows only what the dialog wrote,
        // with entries 0 to count - 1.
        const TZuMemIniFile ini(UserIniPath());
        QStringList list;
        for (int i = 0; i < ini.ReadInteger("colors", "count"); ++i)
            list << ini.ReadString("colors", QString::number(i));
        return list;
    }
};

// Committing a lower-case code with '#' updates every view: the wheel, the RGB fields, the
// new-colour shape, and the field itself, rewritten as six upper-case digits without '#'. The
// old-colour shape keeps the start colour.
TEST_F(ColorPickTest, HtmlCodeInLowerCaseSetsTheColour) {
    TZuColorPick form;
    form.SetStartColor(Win(10, 20, 30));
    form.editHTMLCode->setText(QStringLiteral("#00ff00"));
    emit form.editHTMLCode->editingFinished();
    EXPECT_EQ(form.ColorWheel->Color(), Win(0, 255, 0));
    EXPECT_EQ(form.editHTMLCode->text(), QStringLiteral("00FF00"));
    EXPECT_EQ(form.editR->Value(), 0);
    EXPECT_EQ(form.editG->Value(), 255);
    EXPECT_EQ(form.editB->Value(), 0);
    EXPECT_EQ(form.XShapeNew->BrushColor(), QColor(0, 255, 0));
    EXPECT_EQ(form.XShapeOld->BrushColor(), QColor(10, 20, 30));
    // Typing goes in upper case.
    form.editHTMLCode->clear();
    form.editHTMLCode->setFocus();
    // "#abzc" becomes "#ABC": letters come out in upper case, and 'z', not a hex digit, is refused
    // as it is typed.
    Type(form.editHTMLCode, QStringLiteral("#abzc"));
    EXPECT_EQ(form.editHTMLCode->text(), QStringLiteral("#ABC"));
}

TEST_F(ColorPickTest, EmptyOrMalformedHtmlCodeChangesNothing) {
    TZuColorPick form;
    form.SetStartColor(Win(10, 20, 30));
    // An empty text, a lone '#', five or seven digits, a non-hex digit and a lone '$' are each
    // refused. Each leaves the wheel at the start colour and puts the field back to 0A141E, the
    // code of 10, 20, 30.
    for (const char *text : {"", "#", "#12345", "1234567", "#12345G", "$"}) {
        form.editHTMLCode->setText(QString::fromLatin1(text));
        form.EditRGBHSV(form.editHTMLCode);
        EXPECT_EQ(form.ColorWheel->Color(), Win(10, 20, 30)) << text;
        EXPECT_EQ(form.editHTMLCode->text(), QStringLiteral("0A141E")) << text;
    }
    // A '$' prefix followed by six digits is accepted, as '#' is.
    form.editHTMLCode->setText(QStringLiteral("$102030"));
    form.EditRGBHSV(form.editHTMLCode);
    EXPECT_EQ(form.ColorWheel->Color(), Win(0x10, 0x20, 0x30));
}

TEST_F(ColorPickTest, FieldsFeedTheWheelAndEachOther) {
    TZuColorPick form;
    form.editR->SetValue(255);
    form.editG->SetValue(128);
    form.editB->SetValue(0);
    // EditRGBHSV is told which field changed. After B, the wheel takes 255, 128, 0 and the L field
    // is worked out from that colour.
    form.EditRGBHSV(form.editB);
    EXPECT_EQ(form.ColorWheel->Color(), Win(255, 128, 0));
    EXPECT_EQ(form.editL->Value(), 128);
    // A saturation of 0 turns the colour into a grey, so all three RGB fields come out equal.
    form.editS->SetValue(0);
    form.EditRGBHSV(form.editS);
    EXPECT_EQ(form.editR->Value(), form.editG->Value());
    EXPECT_EQ(form.editG->Value(), form.editB->Value());
}

TEST_F(ColorPickTest, GridsPickAndTheSourceComesFromTheColourFile) {
    TZuColorPick form;
    // Names come from the colour file, where entry 1 is "#00FF00;Green". A right click on cell 2
    // picks its blue, so the source grid accepts right picks.
    EXPECT_EQ(form.ColorGridSource->GetColor(1).Name, QStringLiteral("Green"));
    Click(form.ColorGridSource, form.ColorGridSource->CellRect(2).center(), Qt::RightButton);
    EXPECT_EQ(form.ColorWheel->Color(), Win(0, 0, 255));
    // An empty user swatch takes the current colour when clicked.
    Click(form.ColorGridUser, form.ColorGridUser->CellRect(3).center());
    EXPECT_EQ(form.ColorGridUser->GetColor(3).Color, Win(0, 0, 255));
}

TEST_F(ColorPickTest, MissingOrDamagedColourFileLeavesTheSourceEmpty) {
    // Two cases: no file at all, and a file of bytes that cannot be read as colours. Both must
    // leave every source cell empty rather than fail.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("CRYP") + QByteArray(50, 'z')}) {
        QFile::remove(Path("data/colors.dat"));
        if (!bytes.isEmpty())
            vtest::WriteFileBytes(Path("data/colors.dat"), bytes);
        TZuColorPick form;
        for (int i = 0; i < form.ColorGridSource->Count(); ++i)
            EXPECT_TRUE(form.ColorGridSource->GetColor(i).IsEmpty());
    }
}

// The first 16 adds fill the free user swatches in order, 0 to 15. Once all are full, an add
// overwrites the selected swatch and moves the selection on: 5 becomes 6, and 15 wraps to 0.
TEST_F(ColorPickTest, AddFillsFreeSwatchesThenOverwritesInTurn) {
    TZuColorPick form;
    for (int i = 0; i < 16; ++i) {
        form.ColorWheel->SetColor(Win(i, 0, 0));
        form.btAddClick();
        EXPECT_EQ(form.ColorGridUser->GetColor(i).Color, Win(i, 0, 0));
    }
    form.ColorGridUser->SetSelected(5);
    form.ColorWheel->SetColor(Win(0, 99, 0));
    form.btAddClick();
    EXPECT_EQ(form.ColorGridUser->GetColor(5).Color, Win(0, 99, 0));
    EXPECT_EQ(form.ColorGridUser->Selected(), 6);
    form.ColorGridUser->SetSelected(15);
    form.btAddClick();
    EXPECT_EQ(form.ColorGridUser->GetColor(15).Color, Win(0, 99, 0));
    EXPECT_EQ(form.ColorGridUser->Selected(), 0);
}

TEST_F(ColorPickTest, OkStoresTheUserColoursAndCancelKeepsThem) {
    TColor colour = Win(1, 2, 3);
    // ShowColorPickDialog runs its own modal loop, so the steps are queued before the call and
    // find the dialog as the active modal widget. Cancel keeps the colour and writes nothing, so
    // the stored list stays 16 empty strings even after two adds.
    Later({[] {
        auto *form = qobject_cast<TZuColorPick *>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        form->ColorWheel->SetColor(Win(0, 0, 0x80));
        form->btAddClick();
        form->btAddClick();
        form->btCancel->click();
    }});
    EXPECT_FALSE(ShowColorPickDialog(colour));
    EXPECT_EQ(colour, Win(1, 2, 3));
    EXPECT_EQ(StoredUserColours(), QStringList(16, QString()));

    // The dialog opens on the colour passed in. OK gives back the new colour and writes the single
    // add to entry 0 as "#00FF00".
    Later({[] {
        auto *form = qobject_cast<TZuColorPick *>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->ColorWheel->Color(), Win(1, 2, 3));
        form->editHTMLCode->setText(QStringLiteral("#00ff00"));
        emit form->editHTMLCode->editingFinished();
        form->btAddClick();
        form->btOK->click();
    }});
    EXPECT_TRUE(ShowColorPickDialog(colour));
    EXPECT_EQ(colour, Win(0, 255, 0));
    QStringList expected(16, QString());
    expected[0] = QStringLiteral("#00FF00");
    EXPECT_EQ(StoredUserColours(), expected);
}

TEST_F(ColorPickTest, PipetteFollowsThePointerAndKeepsTheLastColour) {
    // The screen grab is replaced by a 50 by 50 image of one colour with pixel (7, 7) set apart,
    // and the pointer by a point the test moves.
    QImage screen(50, 50, QImage::Format_RGB32);
    screen.fill(qRgb(0x12, 0xAB, 0x34));
    screen.setPixel(7, 7, qRgb(1, 2, 3));
    QPoint pointer(3, 3);
    TZuPipette::SetScreenGrabber([=] { return QList<TZuPipette::TScreenCopy>{{QRect(0, 0, 50, 50), screen}}; });
    TZuPipette::SetPointerSource([&] { return pointer; });
    {
        TZuColorPick form;
        form.SetStartColor(Win(200, 200, 200));
        form.sbtColorPick->click();
        EXPECT_TRUE(form.Pipette->Active());
        EXPECT_FALSE(form.ColorWheel->Enabled());
        // Each Tick samples the pixel under the pointer into the wheel and the old-colour shape.
        // The wheel stays disabled while the pipette runs.
        form.Pipette->Tick();
        EXPECT_EQ(form.ColorWheel->Color(), Win(0x12, 0xAB, 0x34));
        EXPECT_EQ(form.XShapeOld->BrushColor(), QColor(0x12, 0xAB, 0x34));
        pointer = {7, 7};
        // Stop takes no new sample: the pointer has moved to (7, 7), yet the wheel keeps the last
        // ticked colour, and the button comes unchecked with the wheel enabled again.
        form.Pipette->Stop(); // as losing the focus does
        EXPECT_FALSE(form.sbtColorPick->isChecked());
        EXPECT_TRUE(form.ColorWheel->Enabled());
        EXPECT_EQ(form.ColorWheel->Color(), Win(0x12, 0xAB, 0x34));
    }
    // No screen copy: the button is switched off instead of picking black.
    TZuPipette::SetScreenGrabber([] { return QList<TZuPipette::TScreenCopy>{}; });
    {
        TZuColorPick form;
        form.SetStartColor(Win(5, 5, 5));
        // With no screen copy the pipette never starts: the button is disabled and given a tool
        // tip, and the start colour stays.
        form.sbtColorPick->click();
        EXPECT_FALSE(form.Pipette->Active());
        EXPECT_FALSE(form.sbtColorPick->isEnabled());
        EXPECT_FALSE(form.sbtColorPick->toolTip().isEmpty());
        EXPECT_EQ(form.ColorWheel->Color(), Win(5, 5, 5));
    }
    // Clearing both sources keeps later tests from reading this test's screen and pointer.
    TZuPipette::SetScreenGrabber({});
    TZuPipette::SetPointerSource({});
}

// The pipette buttons are auto-raised: without a picture nothing of them
// shows until the pointer is over one. Both dialogs draw the pick cursor.
TEST_F(ColorPickTest, PipetteButtonsShowThePickCursor) {
    TZuColorPick form;
    TZuColorPopup popup(&form);
    for (QToolButton *b : {form.sbtColorPick, popup.sbtColorPick}) {
        ASSERT_FALSE(b->icon().isNull());
        b->resize(24, 24);
        QImage shot(b->size(), QImage::Format_RGB32);
        shot.fill(Qt::white);
        b->render(&shot);
        // Counts the pixels darker than grey 100 after rendering onto white; more than 10 means
        // the icon drew something visible, for the dialog and for the pop-up.
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 100;
        EXPECT_GT(dark, 10) << b->parentWidget()->metaObject()->className();
    }
}

// --- colour pop-up ------------------------------------------------------

class ColorPopupTest : public UserSettingsTest {
protected:
    void SetUp() override {
        // A single user colour, #112233, is stored; the pop-up shows it as the first custom
        // swatch, named by its code.
        OpenSettings("[common]\r\ntag=1\r\n[colors]\r\ncount=16\r\n0=#112233\r\n");
        form.setGeometry(100, 100, 300, 200);
        button = new QPushButton(&form);
        button->setGeometry(20, 20, 60, 24);
        form.show();
    }
    QWidget form;
    QPushButton *button = nullptr;
};

TEST_F(ColorPopupTest, LayoutFollowsTheFlags) {
    // By the cases: bit 1 shows the no-colour bar, bit 2 hides the pipette button and bit 4 hides
    // the wheel button. The bottom strip goes only when both of those buttons are hidden.
    const struct {
        int flags;
        bool bar, pick, wheel, strip;
    } cases[] = {
        {0, false, true, true, true},          {1, true, true, true, true},
        {2, false, false, true, true},         {4, false, true, false, true},
        {2 | 4, false, false, false, false},   {1 | 2 | 4, true, false, false, false},
    };
    for (const auto &c : cases) {
        TZuColorPopup popup(&form);
        popup.Arrange(c.flags);
        EXPECT_EQ(!popup.sbtNoColor->isHidden(), c.bar) << c.flags;
        EXPECT_EQ(!popup.sbtColorPick->isHidden(), c.pick) << c.flags;
        EXPECT_EQ(!popup.sbtColorWheel->isHidden(), c.wheel) << c.flags;
        // The height is the sum of its parts: 25 for the bar, both grids, 27 for the strip and 2
        // for the frame. With flags 0 that is both grids plus 29.
        const int grids = (c.bar ? 25 : 0) + popup.ColorGridDefault->height() + popup.ColorGridCustom->height();
        EXPECT_EQ(popup.height(), grids + (c.strip ? 27 : 0) + 2) << c.flags;
        EXPECT_EQ(popup.width(), popup.ColorGridDefault->width() + 2);
        EXPECT_EQ(popup.ColorGridDefault->y(), 1 + (c.bar ? 25 : 0));
        EXPECT_EQ(popup.ColorGridCustom->y(), popup.ColorGridDefault->geometry().bottom() + 1);
        // A button that shows lies wholly inside the frame, below the grids.
        for (QToolButton *b : {popup.sbtColorPick, popup.sbtColorWheel}) {
            if (b->isHidden())
                continue;
            EXPECT_TRUE(popup.contentsRect().contains(b->geometry())) << c.flags;
            EXPECT_GT(b->y(), popup.ColorGridCustom->geometry().bottom()) << c.flags;
        }
        if (c.pick && c.wheel) {
            EXPECT_LT(popup.sbtColorPick->geometry().right(), popup.sbtColorWheel->x());
        }
    }
    TZuColorPopup popup(&form);
    // The default grid holds 160 colours, filled up to the last cell.
    EXPECT_EQ(popup.ColorGridDefault->Count(), 160);
    EXPECT_FALSE(popup.ColorGridDefault->GetColor(159).IsEmpty());
    EXPECT_EQ(popup.ColorGridCustom->GetColor(0).Color, Win(0x11, 0x22, 0x33));
    EXPECT_EQ(popup.ColorGridCustom->GetColor(0).Name, QStringLiteral("#112233"));
}

TEST_F(ColorPopupTest, PlacedBelowAboveOrMovedLeftInTheWorkArea) {
    TZuColorPopup popup(&form);
    popup.Arrange(0);
    // PlaceFor takes the work area as an argument, so each case sets its own. below is the
    // button's bottom-left corner in screen coordinates.
    const QPoint below = button->mapToGlobal(QPoint(0, button->height()));
    const QPoint top = button->mapToGlobal(QPoint(0, 0));
    const QRect roomy(0, 0, 2000, 2000);
    EXPECT_EQ(popup.PlaceFor(button, roomy), below);
    // The work area ends right below the button: it opens above.
    const QRect low(0, 0, 2000, below.y() + 10);
    // The area ends 10 pixels under the button, so the pop-up opens above it: its top is the
    // button's top minus the pop-up's height.
    EXPECT_EQ(popup.PlaceFor(button, low), QPoint(below.x(), top.y() - popup.height()));
    // The work area ends right of the button: 8 pixels in from its edge.
    const QRect narrow(0, 0, below.x() + 50, 2000);
    // The area ends 50 pixels right of the button's left edge, so x becomes the area's width minus
    // the pop-up's width minus 8.
    EXPECT_EQ(popup.PlaceFor(button, narrow), QPoint(narrow.width() - popup.width() - 8, below.y()));
}

TEST_F(ColorPopupTest, ChoicesAndCancels) {
    auto popup = [] { return qobject_cast<TZuColorPopup *>(QApplication::activePopupWidget()); };
    TColor colour = Win(7, 7, 7);
    // The bar for no colour.
    Later({[&] { popup()->sbtNoColor->click(); }});
    // Flag 1 shows the bar; clicking it returns true with kNoColorChoice in place of a colour.
    EXPECT_TRUE(ShowColorPopup(button, colour, 1));
    EXPECT_EQ(colour, kNoColorChoice);
    // A swatch.
    colour = Win(7, 7, 7);
    Later({[&] {
        TColorGrid *grid = popup()->ColorGridDefault;
        Click(grid, grid->CellRect(0).center());
    }});
    EXPECT_TRUE(ShowColorPopup(button, colour, 0));
    EXPECT_EQ(colour, BuiltInColorSet(csTessarine)[0]);
    // A click outside and Esc leave the colour.
    colour = Win(7, 7, 7);
    Later({[&] { Click(&form, QPoint(250, 150)); }});
    // Both dismissals return false, and the colour keeps its earlier value.
    EXPECT_FALSE(ShowColorPopup(button, colour, 0));
    Later({[&] { Key(popup()->ColorGridDefault, Qt::Key_Escape, QStringLiteral("\x1b")); }});
    EXPECT_FALSE(ShowColorPopup(button, colour, 0));
    EXPECT_EQ(colour, Win(7, 7, 7));
}

TEST_F(ColorPopupTest, PipetteKeepsTheLoopOpenUntilItsClick) {
    QImage screen(2000, 2000, QImage::Format_RGB32);
    screen.fill(qRgb(0x12, 0xAB, 0x34));
    TZuPipette::SetScreenGrabber([=] { return QList<TZuPipette::TScreenCopy>{{QRect(0, 0, 2000, 2000), screen}}; });
    TZuPipette::SetPointerSource([] { return QPoint(10, 10); });
    auto popup = [] { return qobject_cast<TZuColorPopup *>(QApplication::activePopupWidget()); };
    TColor colour = 0;
    bool openAfterOutsideClick = false;
    // One step runs per turn of the pop-up's loop. The steps start the pipette, sample, and send a
    // right press outside; check that the loop still runs; then click outside, which takes the
    // sampled colour and closes with true.
    Later({
        [&] { popup()->sbtColorPick->click(); },
        [&] {
            EXPECT_TRUE(popup()->Pipette->Active());
            EXPECT_TRUE(popup()->Shape->isVisible());
            popup()->Pipette->Tick();
            // A right click outside does not end the loop while the pipette runs.
            Mouse(popup(), QEvent::MouseButtonPress, QPoint(-50, -50), Qt::RightButton);
        },
        [&] { openAfterOutsideClick = popup() && popup()->LoopRunning(); },
        [&] { Click(popup(), QPoint(-60, -60)); },
    });
    EXPECT_TRUE(ShowColorPopup(button, colour, 0));
    EXPECT_TRUE(openAfterOutsideClick);
    EXPECT_EQ(colour, Win(0x12, 0xAB, 0x34));
    TZuPipette::SetScreenGrabber({});
    TZuPipette::SetPointerSource({});
}

TEST_F(ColorPopupTest, WheelButtonOpensTheDialogWithTheCurrentColour) {
    auto popup = [] { return qobject_cast<TZuColorPopup *>(QApplication::activePopupWidget()); };
    TColor colour = Win(0, 0, 0x40);
    // -1 is not the expected colour, so if the dialog never opened the check below fails.
    TColor seen = -1;
    Later({
        [&] { popup()->sbtColorWheel->click(); },
    });
    // The dialog: its own steps run from its loop.
    const vtest::ModalWatch pick([&](QWidget *w) {
        auto *dialog = qobject_cast<TZuColorPick *>(w);
        ASSERT_TRUE(dialog);
        seen = dialog->ColorWheel->Color();
        dialog->editHTMLCode->setText(QStringLiteral("ff8000"));
        emit dialog->editHTMLCode->editingFinished();
        dialog->btOK->click();
    }, vtest::ModalWatch::Of<TZuColorPick>());
    EXPECT_TRUE(ShowColorPopup(button, colour, 0));
    EXPECT_EQ(seen, Win(0, 0, 0x40));
    EXPECT_EQ(colour, Win(0xFF, 0x80, 0));
}

} // namespace
