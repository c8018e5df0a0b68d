/*
 * Tests the title dialog with a message host that counts the questions and gives a preset answer.
 * The tests cover OK enablement, the case-insensitive overwrite question, Enter in the line edit,
 * and titles that clash only after being cut to the stored byte length.
 */
#include "editors/text/text_save.h"

#include "core/i18n/message_dlg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Replaces the message dialog: every request is counted and answered with the answer field, which
// is No unless a test changes it.
class TAnswer : public TMessageDialogHost {
public:
    int answer = mrNo;
    int asked = 0;
    TMessageDialogResult Run(const TMessageDialogRequest &) override {
        ++asked;
        TMessageDialogResult r;
        r.ModalResult = answer;
        return r;
    }
};

TEST(TextSave, OkNeedsATitleAndAnExistingOneAsksFirst) {
    TAnswer host;
    // The host is installed for the whole process, so it is reset at the end of the test to keep
    // later tests from using it.
    SetMessageDialogHost(&host);
    TfrmTextSave dialog;
    dialog.SetTitles({QStringLiteral("Apple"), QStringLiteral("Zebra")}, QStringLiteral("  "));
    EXPECT_FALSE(dialog.btOK()->isEnabled());
    dialog.cbTitle()->setEditText(QStringLiteral("Pear"));
    EXPECT_TRUE(dialog.btOK()->isEnabled());

    // Differing only in case is the same title: asked, No keeps the dialog open.
    dialog.cbTitle()->setEditText(QStringLiteral("APPLE"));
    dialog.btOK()->click();
    EXPECT_EQ(host.asked, 1);
    // A result of 0 is neither Accepted nor Rejected: the dialog stays open after the No.
    EXPECT_EQ(dialog.result(), 0);
    // Enter in the title presses OK; Yes closes.
    host.answer = mrYes;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the line edit, the key reaches the dialog's event filter and runs btOKClick.
    QApplication::sendEvent(dialog.cbTitle()->lineEdit(), &enter);
    EXPECT_EQ(host.asked, 2);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The dialog returns the typed title, not the matched one or the one cut to the stored length.
    EXPECT_EQ(dialog.Title(), QStringLiteral("APPLE"));

    // A new title closes without asking.
    TfrmTextSave fresh;
    fresh.SetTitles({QStringLiteral("Apple")}, QStringLiteral("Plum"));
    fresh.btOK()->click();
    // The count is still 2, because "Plum" matches nothing.
    EXPECT_EQ(host.asked, 2);
    EXPECT_EQ(fresh.result(), QDialog::Accepted);
    SetMessageDialogHost(nullptr);
}

TEST(TextSave, ATitleCutToAnExistingOneAsksFirst) {
    // The table keeps 10 bytes: "Holiday 20" is there, "Holiday 2024" would replace it.
    TAnswer host;
    SetMessageDialogHost(&host);
    // "Holiday 2024" is cut to 10 bytes, giving "Holiday 20". The second title has 10 bytes before
    // a letter that takes two bytes in UTF-8, so it is cut there and matches ignoring case.
    // "Holiday 1" has only 9 bytes and matches nothing.
    const struct { QString typed; int asked; } cases[] = {
        {QStringLiteral("Holiday 2024"), 1},
        {QStringLiteral("holiday 20\u05D0"), 1}, // cut before the two-byte letter
        {QStringLiteral("Holiday 1"), 0},
    };
    for (const auto &c : cases) {
        host.asked = 0;
        TfrmTextSave dialog;
        dialog.SetTitles({QStringLiteral("Holiday 20")}, c.typed, 10);
        dialog.btOK()->click();
        EXPECT_EQ(host.asked, c.asked) << c.typed.toStdString();
        // Whenever a question is asked, the No keeps the dialog open (result 0).
        EXPECT_EQ(dialog.result(), c.asked ? 0 : int(QDialog::Accepted)) << c.typed.toStdString();
    }
    SetMessageDialogHost(nullptr);
}

} // namespace
