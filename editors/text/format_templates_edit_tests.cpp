/*
 * Runs the format templates dialog against a user settings file holding three entries. The tests
 * cover the focus and button rules as rows move and are deleted, the colour pop-up and the
 * alignment menu opened from cells, in-place edits with their validators, and the entries that OK
 * writes. The first two entries carry the "0;" prefix, so the dialog sees the names "Added", "1"
 * and "Plain". The second of them checks that a name equal to a prefix survives loading.
 */
#include "editors/text/format_templates_edit.h"

#include "core/environment/settings.h"
#include "controls/colors/color_grid.h"
#include "controls/colors/zu_color_popup.h"
#include "core/environment/tests/settings_files_test.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class FormatTemplatesEdit : public vtest::SettingsFilesTest {
protected:
    void SetUp() override {
        // Entry 1 reads as the name "1" only because its own "0;" is dropped first. Entry 0 has
        // style 1 and alignment 1; entry 1 has style 2 and alignment 2.
        UseSettingsFiles("[common]\r\ntag=1\r\n[texteditor]\r\nsplitter1=1;200\r\ncount=3\r\n"
                         "0=0;Added;DejaVu Sans;16;1;#FF0000;1\r\n1=0;1;DejaVu Serif;10;2;#00FF00;2\r\n"
                         "2=Plain;Liberation Sans;12;0;#000000;3\r\n");
        ASSERT_TRUE(OpenUserSettings());
    }
};

TEST_F(FormatTemplatesEdit, ButtonsMoveDeleteAndFocusAsTheRowsAllow) {
    TfrmFormatTemplatesEdit d;
    d.LoadTemplates();
    ASSERT_EQ(d.Model()->rowCount(), 3);
    EXPECT_EQ(d.Model()->Templates[1].Name, QStringLiteral("1"));
    EXPECT_EQ(d.FocusedRow(), 0);
    EXPECT_FALSE(d.Button("btUp")->isEnabled()); // the first row cannot go up
    EXPECT_TRUE(d.Button("btDown")->isEnabled());
    // Rows start as Added, 1, Plain; moving row 0 down gives 1, Added, Plain, and the focus
    // follows the moved row to row 1.
    d.Button("btDown")->click();
    EXPECT_EQ(d.FocusedRow(), 1);
    EXPECT_EQ(d.Model()->Templates[1].Name, QStringLiteral("Added"));
    d.FocusRow(2);
    EXPECT_FALSE(d.Button("btDown")->isEnabled());
    // Deleting the last row focuses the one above.
    d.Button("btDelete")->click();
    // After deleting Plain the rows are 1, Added.
    EXPECT_EQ(d.Model()->rowCount(), 2);
    EXPECT_EQ(d.FocusedRow(), 1);
    // The pointer column never takes the focus.
    d.VST()->setCurrentIndex(d.Model()->index(0, 0));
    EXPECT_EQ(d.VST()->currentIndex().column(), 1);
    // The redirected index is on row 0, so this delete removes "1" and leaves only Added, focused
    // at row 0.
    d.Button("btDelete")->click();
    EXPECT_EQ(d.FocusedRow(), 0);
    EXPECT_EQ(d.Model()->Templates[0].Name, QStringLiteral("Added"));
}

// A template's text always has a colour: the colour cell's pop-up offers no
// bar for no colour.
TEST_F(FormatTemplatesEdit, ColourCellOffersColoursOnly) {
    TfrmFormatTemplatesEdit d;
    d.LoadTemplates();
    d.show();
    TFormatTemplatesModel *m = d.Model();
    const QRgb before = m->Templates[0].Color;
    bool opened = false;
    // The zero timer fires while ActivateCell is still inside the pop-up, so the checks and the
    // Escape find it open; opened stays false if no pop-up appears.
    QTimer::singleShot(0, [&] {
        if (auto *popup = qobject_cast<TZuColorPopup *>(QApplication::activePopupWidget())) {
            opened = true;
            EXPECT_FALSE(popup->sbtNoColor->isVisible());
            EXPECT_TRUE(popup->ColorGridDefault->isVisible());
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
            QApplication::sendEvent(popup->ColorGridDefault, &escape);
        }
    });
    d.ActivateCell(m->index(0, 7));
    EXPECT_TRUE(opened);
    // Escape closes the pop-up without a choice, so the colour is unchanged.
    EXPECT_EQ(m->Templates[0].Color, before);
}

TEST_F(FormatTemplatesEdit, EditsAndOkWriteEntriesWithoutThePrefix) {
    TfrmFormatTemplatesEdit d;
    d.LoadTemplates();
    TFormatTemplatesModel *m = d.Model();
    // Double clicks on 4-6 toggle the style bits, and so do F2 and Enter.
    emit d.VST()->doubleClicked(m->index(0, 5));
    EXPECT_EQ(m->Templates[0].Style, 3);
    d.VST()->setCurrentIndex(m->index(0, 6));
    // F2 and Return each toggle underline, bit 4: style 3 becomes 7, then 3 again.
    for (const int key : {int(Qt::Key_F2), int(Qt::Key_Return)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(d.VST(), &press);
    }
    EXPECT_EQ(m->Templates[0].Style, 3); // toggled on and off again
    // The alignment cell opens its menu from the keyboard.
    d.VST()->setCurrentIndex(m->index(1, 8));
    const int before = m->Templates[1].Alignment;
    // Row 1 was read with alignment 2, so pick is 3; the modulo keeps it within 0..3.
    const int pick = (before + 1) % 4;
    bool opened = false;
    // As with the colour cell, the timer acts while the menu is open; the check below holds only
    // if the menu's actions are in alignment order 0 to 3.
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            opened = true;
            // Chosen as a user chooses: the item current, then Enter.
            menu->setActiveAction(menu->actions().value(pick));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        }
    });
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(d.VST(), &f2);
    EXPECT_TRUE(opened);
    EXPECT_EQ(m->Templates[1].Alignment, pick);
    // Restores alignment 2 so that the saved second entry matches its original.
    m->setData(m->index(1, 8), before, Qt::EditRole);
    EXPECT_FALSE(m->setData(m->index(0, 1), QStringLiteral("a;b"), Qt::EditRole));
    // A size that is not a number is accepted as an edit but leaves the size at 12.
    EXPECT_TRUE(m->setData(m->index(2, 3), QStringLiteral("x"), Qt::EditRole));
    EXPECT_EQ(m->Templates[2].Size, 12);
    EXPECT_TRUE(m->setData(m->index(2, 3), QStringLiteral("48"), Qt::EditRole));
    // The name editor refuses ";", the size editor takes three digits.
    d.show();
    d.VST()->setCurrentIndex(m->index(2, 1));
    d.VST()->edit(m->index(2, 1));
    auto *line = qobject_cast<QLineEdit *>(d.VST()->indexWidget(m->index(2, 1)));
    ASSERT_TRUE(line);
    QString text = QStringLiteral("Pl;ain");
    int pos = 0;
    EXPECT_EQ(line->validator()->validate(text, pos), QValidator::Invalid);
    line->setText(QStringLiteral("Plain text"));
    d.Button("btOK")->click(); // ends the open edit first
    EXPECT_EQ(d.result(), QDialog::Accepted);

    QStringList entries;
    // Row 0 is written without a prefix, and row 1 with "0;" because its name is "1"; splitter1 is
    // left as it was.
    UserIniReadList(QStringLiteral("texteditor"), entries);
    EXPECT_EQ(entries, (QStringList{"Added;DejaVu Sans;16;3;#FF0000;1", "0;1;DejaVu Serif;10;2;#00FF00;2",
                                    "Plain text;Liberation Sans;48;0;#000000;3"}));
    EXPECT_EQ(UserIniReadString(QStringLiteral("texteditor"), QStringLiteral("splitter1")), QStringLiteral("1;200"));
    // Read back, "1" is still "1".
    TfrmFormatTemplatesEdit again;
    again.LoadTemplates();
    EXPECT_EQ(again.Model()->Templates[1].Name, QStringLiteral("1"));
}

} // namespace
