#include "controls/dialogs/key_preview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Sends a key press to Target as Qt delivers it, filters first.
void Press(QWidget *Target, int Key, const QString &Text = {}) {
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
    QApplication::sendEvent(Target, &press);
}

TEST(KeyPreview, TheFormSeesItsControlsKeysUnlessKeptOrDisabled) {
    QWidget form;
    auto *name = new QLineEdit(&form);
    auto *caption = new QLineEdit(&form);
    QList<int> seen;
    InstallKeyPreview(
        form,
        [&seen](int Key) {
            seen << Key;
            return Key == Qt::Key_Escape;
        },
        [caption](QObject *Target) { return Target == caption; });

    // Taken keys stop at the form; others go on to the control.
    Press(name, Qt::Key_Escape);
    Press(name, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(name->text(), QStringLiteral("a"));
    EXPECT_EQ(seen, (QList<int>{Qt::Key_Escape, Qt::Key_A}));

    // A caption being typed keeps its keys.
    seen.clear();
    Press(caption, Qt::Key_B, QStringLiteral("b"));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(caption->text(), QStringLiteral("b"));

    // A form disabled while a task runs answers no key, from itself or a control.
    seen.clear();
    form.setEnabled(false);
    Press(&form, Qt::Key_Escape);
    Press(name, Qt::Key_Escape);
    EXPECT_TRUE(seen.isEmpty());
    form.setEnabled(true);
    Press(&form, Qt::Key_Escape);
    EXPECT_EQ(seen, QList<int>{Qt::Key_Escape});
}

TEST(KeyPreview, PlainDialogsCloseOnEscapeAndAskForHelpOnF1) {
    QDialog dialog;
    auto *name = new QLineEdit(&dialog);
    auto *help = new QPushButton(&dialog);
    int helps = 0;
    QObject::connect(help, &QPushButton::clicked, [&helps] { ++helps; });
    InstallDialogKeys(dialog, *help);
    dialog.show();

    Press(name, Qt::Key_F1);
    EXPECT_EQ(helps, 1);
    EXPECT_TRUE(dialog.isVisible());
    Press(name, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// A menu or a list's drop-down open over the dialog takes Escape itself: it
// closes, the dialog stays.
TEST(KeyPreview, PopUpsOfTheDialogKeepTheirKeys) {
    QDialog dialog;
    auto *help = new QPushButton(&dialog);
    auto *menu = new QMenu(&dialog);
    menu->addAction(QStringLiteral("One"));
    auto *list = new QComboBox(&dialog);
    list->addItems({QStringLiteral("a"), QStringLiteral("b")});
    QAbstractItemView *items = list->view(); // its pop-up exists from now on
    InstallDialogKeys(dialog, *help);
    dialog.show();

    menu->popup(dialog.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(menu->isVisible());
    Press(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(dialog.isVisible());

    list->showPopup();
    ASSERT_TRUE(items->isVisible());
    Press(items, Qt::Key_Escape);
    EXPECT_FALSE(items->isVisible());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);

    Press(list, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible()) << "the dialog's own controls still pass Escape on";
}

} // namespace
