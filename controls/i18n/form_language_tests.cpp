// Translations written into widgets by their VCL property names, and the
// right-to-left mirroring of forms placed by hand.

#include "controls/i18n/form_language.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Each row states whether SetComponentText should report a write. The refusals covered are a zero
// short-cut, a short-cut on a button, Items on a label and an unknown property.
TEST(WidgetLanguageApplier, WritesEachPropertyWhereTheWidgetShowsIt) {
    QWidget form;
    form.setObjectName(QStringLiteral("frmTest"));
    auto *button = new QPushButton(&form);
    auto *label = new QLabel(&form);
    auto *group = new QGroupBox(&form);
    auto *tabs = new QTabWidget(&form);
    // The page has no parent until addTab puts it into the tab widget's stack, which is where
    // TabOwner finds it.
    auto *page = new QWidget;
    tabs->addTab(page, QStringLiteral("old"));
    auto *combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Row 1 is current before the Items row replaces the three items with two.
    combo->setCurrentIndex(1);
    auto *memo = new QPlainTextEdit(&form);
    auto *action = new QAction(&form);

    TWidgetLanguageApplier applier;
    const struct {
        QObject *component;
        const char *property, *text;
        bool written;
    } cases[] = {
        {&form, "Caption", "Title", true},
        {button, "Caption", "&Save", true},
        {label, "Caption", "Name:", true},
        {group, "Caption", "Paper", true},
        {page, "Caption", "Pages", true},
        {action, "Caption", "Open", true},
        {action, "Hint", "Open a project|Opens a saved photo book", true},
        {button, "Hint", "Saves|Saves the project", true},
        {combo, "Items", "one\r\ntwo\r\n", true},
        {memo, "Lines", "first\r\nsecond", true},
        {action, "ShortCut", "16467", true}, // $4000 | 'S': Ctrl+S
        {action, "ShortCut", "0", false},
        {button, "ShortCut", "16467", false},
        {label, "Items", "x", false},
        {button, "NoSuchProperty", "x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(applier.SetComponentText(c.component, QLatin1String(c.property), QString::fromUtf8(c.text)),
                  c.written)
            << c.property << " " << c.text;

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Title"));
    EXPECT_EQ(button->text(), QStringLiteral("&Save"));
    EXPECT_EQ(label->text(), QStringLiteral("Name:"));
    EXPECT_EQ(group->title(), QStringLiteral("Paper"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Pages"));
    EXPECT_EQ(action->text(), QStringLiteral("Open"));
    // "short|long": the short part is the tool tip, the long one the status tip.
    EXPECT_EQ(action->toolTip(), QStringLiteral("Open a project"));
    EXPECT_EQ(action->statusTip(), QStringLiteral("Opens a saved photo book"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Saves"));
    // A translated list keeps the chosen row where it still exists.
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("two"));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("first\nsecond"));
    // The two refused ShortCut rows leave in place the Ctrl+S set by the earlier row.
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

// Controls placed by hand change sides within their container; tool bars
// keep their buttons in order.
TEST(WidgetLanguageApplier, RightToLeftMirrorsHandPlacedControls) {
    QWidget form;
    // The form's 300-pixel width is the mirror width for its direct children.
    form.resize(300, 200);
    auto *button = new QPushButton(&form);
    button->setGeometry(10, 150, 80, 30);
    auto *panel = new QWidget(&form);
    // The panel has no layout, so its label is flipped within the panel's own width of 190.
    panel->setGeometry(100, 10, 190, 100);
    auto *inner = new QLabel(panel);
    inner->setGeometry(5, 5, 50, 20);
    auto *bar = new QToolBar(&form);
    bar->setGeometry(0, 120, 300, 24);
    // The tool bar places these buttons in its own layout, so mirroring cannot move them.
    auto *first = new QToolButton;
    first->setObjectName(QStringLiteral("first"));
    auto *second = new QToolButton;
    bar->addWidget(first);
    bar->addWidget(second);
    // A panel's own tool bar may follow the form.
    auto *mirrored = new QToolBar(&form);
    mirrored->setProperty("mirrorRightToLeft", true);
    mirrored->addWidget(new QToolButton);
    auto *fixed = new QWidget(&form);
    fixed->setProperty("keepLeftToRight", true);
    fixed->setGeometry(0, 0, 60, 60);
    auto *kept = new QLabel(fixed);
    kept->setGeometry(2, 2, 10, 10);
    // A notebook's pages are not yet of its size before the form is shown.
    auto *notebook = new QStackedWidget(&form);
    notebook->setGeometry(100, 120, 150, 70);
    auto *page = new QWidget;
    notebook->addWidget(page);
    auto *onPage = new QLabel(page);
    onPage->setGeometry(0, 0, 150, 20);

    // A single call on the form reaches the panel, the fixed widget and the notebook page by
    // recursion.
    TWidgetLanguageApplier().ApplyRightToLeft(&form, true);

    EXPECT_EQ(form.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(button->x(), 300 - 80 - 10);
    // This expected value works out to 10, the panel's mirrored position.
    EXPECT_EQ(panel->x(), 300 - 190 - 100);
    EXPECT_EQ(inner->x(), 190 - 50 - 5);
    // The fixed widget itself moves to 240, but its child stays at x 2.
    EXPECT_EQ(fixed->x(), 300 - 60);
    EXPECT_EQ(kept->x(), 2);
    // The label is mirrored within the stack's width of 150, not the page's own, unset size.
    EXPECT_EQ(onPage->x(), 0);
    EXPECT_EQ(bar->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(mirrored->layoutDirection(), Qt::RightToLeft);
    // The bar lays out its buttons only once shown; its left-to-right direction then keeps first
    // to the left of second.
    bar->show();
    form.show();
    EXPECT_LT(first->x(), second->x());
    // Left-to-right forms stay as they are.
    QWidget other;
    auto *stays = new QPushButton(&other);
    stays->setGeometry(10, 10, 20, 20);
    // Passing false leaves both the positions and the layout direction untouched.
    TWidgetLanguageApplier().ApplyRightToLeft(&other, false);
    EXPECT_EQ(stays->x(), 10);
    EXPECT_EQ(other.layoutDirection(), Qt::LeftToRight);
}

} // namespace
