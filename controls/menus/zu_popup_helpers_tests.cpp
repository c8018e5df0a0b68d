/*
 * Builds menus with BuildPopupMenu from tables of {Group, Flags, ImageIndex, ShortCut} and one
 * ";"-separated caption string, then checks them through the Tag-based helpers. The tests cover
 * Tag numbering, check and radio clicks, submenu nesting, group copies and state lists. They also
 * cover icons from a menu's own image list, icons on bar items under an active TZuMenu component,
 * and the "PopupComponent" property of a menu shared by several tool buttons. Each test builds its
 * own menus, and handler lambdas record what they receive in captured locals.
 */
#include "controls/menus/zu_popup_helpers.h"

#include "controls/imagelist/zu_image_list.h"
#include "controls/menus/zu_menu.h"
#include "controls/tests/widget_events.h"

#include <QAction>
#include <QActionGroup>
#include <QMenuBar>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace {

// Maps actions to their MenuTag in menu order, so that a whole menu level can be compared with one
// expected list.
QList<int> Tags(const QList<QAction *> &items) {
    QList<int> tags;
    for (const QAction *a : items)
        tags << MenuTag(a);
    return tags;
}

// There are eight entries and only seven captions, so the last entry gets no caption.
TEST(PopupBuilder, TagsCountWithinGroupsAndSeparatorsTakeNinetyNine) {
    TZuPopupMenu menu;
    QList<QAction *> clicked;
    BuildPopupMenu(&menu,
                   {{256, 0, -1, 0}, {256, 0, 5, 0x4058}, {256, 1, -1, 0}, {256, 0x63, -1, 0}, {256, 0, -1, 0},
                    {512, 2, -1, 0}, {512, 3, -1, 0}, {300, 0, -1, 0}},
                   QStringLiteral("Edit;Cut;Lock;-;Delete;\u05E7\u05D8\u05DF;\u05D2\u05D3\u05D5\u05DC"),
                   [&](QAction *sender) { clicked << sender; });
    const QList<QAction *> items = menu.actions();
    // The separator takes 256 + 99 = 355 and does not advance the index, so Delete is 259. The
    // group-300 entry stays in group 512 and follows 512 and 513 as 514.
    EXPECT_EQ(Tags(items), (QList<int>{256, 257, 258, 355, 259, 512, 513, 514}));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Cut"));
    // The test expects the ShortCut value 0x4058 to become Ctrl+X.
    EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(PopupItemImageIndex(items[1]), 5);
    EXPECT_TRUE(items[2]->isChecked());
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[3]->text(), QString()) << "a style would draw the list's \"-\" before the line";
    // Hebrew captions stay whole; missing fields are empty.
    EXPECT_EQ(items[5]->text(), QStringLiteral("\u05E7\u05D8\u05DF"));
    EXPECT_EQ(items[7]->text(), QString());
    // A smaller group keeps the current one.
    EXPECT_EQ(items[7]->property("GroupIndex").toInt(), 2);
    // Radio items of a group exclude each other, none need be checked.
    EXPECT_FALSE(items[5]->isChecked());
    EXPECT_TRUE(items[6]->isChecked());
    ASSERT_NE(items[5]->actionGroup(), nullptr);
    EXPECT_EQ(items[5]->actionGroup(), items[6]->actionGroup());
    // Check and radio state of the two 512 entries: 513 was built checked (flag 3) and 512
    // unchecked (flag 2).
    CheckPopupItems(&menu, 513, false);
    EXPECT_FALSE(IsPopupItemChecked(&menu, 513));
    // Checking 512 clears 513 through the action group they share.
    CheckPopupItems(&menu, 512, true);
    EXPECT_TRUE(IsPopupItemChecked(&menu, 512));
    EXPECT_FALSE(IsPopupItemChecked(&menu, 513));
    // The handler receives the action itself as Sender, once per click.
    ClickPopupItem(&menu, 257);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0], items[1]);
    // An unknown Tag reads as unchecked and finds no action.
    EXPECT_FALSE(IsPopupItemChecked(&menu, 999));
    EXPECT_EQ(FindPopupItemByTag(&menu, 999), nullptr);
    EXPECT_EQ(FindPopupItemByTag(&menu, 258), items[2]);
}

// The click owns the check: a check item has its new state when its
// handler runs (which reads it and never toggles it again), whether the
// user clicked it or ClickPopupItem did; a radio item stays checked.
TEST(PopupBuilder, AClickTogglesTheCheckBeforeTheHandlerRuns) {
    TZuPopupMenu menu;
    QList<std::pair<int, bool>> seen;
    // Grid (flag 1) starts checked. Small (flag 3, Tag 512) starts checked and Large (flag 2)
    // becomes 513.
    BuildPopupMenu(&menu, {{256, 1, -1, 0}, {512, 3, -1, 0}, {512, 2, -1, 0}},
                   QStringLiteral("Grid;Small;Large"),
                   [&](QAction *sender) { seen.push_back({MenuTag(sender), sender->isChecked()}); });
    // Opens the menu, clicks the centre of the item's geometry and requires the menu to have
    // closed, which is the path a real user click takes.
    const auto userClick = [&](int tag) {
        menu.popup(QPoint(200, 200));
        QAction *a = FindPopupItemByTag(&menu, tag);
        ASSERT_TRUE(menu.isVisible());
        ctest::Click(&menu, menu.actionGeometry(a).center());
        EXPECT_FALSE(menu.isVisible());
    };
    ClickPopupItem(&menu, 256);
    userClick(256);
    ClickPopupItem(&menu, 256);
    // Grid goes from checked to false, then true, then false, and the handler sees each new state
    // rather than the old one.
    EXPECT_EQ(seen, (QList<std::pair<int, bool>>{{256, false}, {256, true}, {256, false}}));
    EXPECT_FALSE(IsPopupItemChecked(&menu, 256));

    seen.clear();
    userClick(512);
    ClickPopupItem(&menu, 512);
    userClick(513);
    // Repeating a click on the checked radio item keeps it checked. Clicking 513 moves the check
    // away from 512.
    EXPECT_EQ(seen, (QList<std::pair<int, bool>>{{512, true}, {512, true}, {513, true}}));
    EXPECT_FALSE(IsPopupItemChecked(&menu, 512));
    EXPECT_TRUE(IsPopupItemChecked(&menu, 513));
}

TEST(PopupBuilder, SubmenusOpenAndCloseOneLevel) {
    TZuPopupMenu menu;
    // Flag 8 on Pick up opens a submenu under Effect. Flag 0x73 is the separator value 0x63 plus
    // kPopupBack (16), so that separator returns to the top level.
    BuildPopupMenu(&menu,
                   {{256, 0, -1, 0}, {256, 8, -1, 0}, {256, 0, -1, 0}, {256, 0x73, -1, 0}, {256, 0, -1, 0}},
                   QStringLiteral("Effect;Pick up;Assign;-;Lock"), nullptr);
    const QList<QAction *> top = menu.actions();
    // Numbering runs on across levels: 257 and 258 sit inside Effect's submenu, and Lock after the
    // separator is 259.
    EXPECT_EQ(Tags(top), (QList<int>{256, 355, 259}));
    ASSERT_NE(top[0]->menu(), nullptr);
    EXPECT_EQ(Tags(top[0]->menu()->actions()), (QList<int>{257, 258}));

    // Nothing to open or to close: the items stay at the top level.
    QMenu flat;
    // kPopupBack with no submenu open changes nothing.
    BuildPopupMenu(&flat, {{256, 16, -1, 0}, {256, 0x73, -1, 0}}, QStringLiteral("a;-"), nullptr);
    EXPECT_EQ(Tags(flat.actions()), (QList<int>{256, 355}));
    QMenu first;
    // kPopupSubMenu on the first entry has no earlier top-level item to nest under, so the entry
    // stays at the top.
    BuildPopupMenu(&first, {{256, 8, -1, 0}}, QStringLiteral("only"), nullptr);
    EXPECT_EQ(Tags(first.actions()), QList<int>{256});
}

TEST(PopupBuilder, CollectAndCopyGroups) {
    TZuPopupMenu menu;
    int sizeClicks = 0, other = 0;
    // Tags 256 and 257 (large checked), 512 (name checked) and 513, and 1024 Size and 1025 Sort.
    // The handler counts group-256 clicks apart from all others.
    BuildPopupMenu(&menu,
                   {{256, 2, -1, 0}, {256, 3, -1, 0}, {512, 3, -1, 0}, {512, 2, -1, 0}, {1024, 0, 1, 0}, {1024, 0, 2, 0}},
                   QStringLiteral("small;large;name;date;Size;Sort"), [&](QAction *a) {
                       (MenuTag(a) & 0xFF00) == 256 ? ++sizeClicks : ++other;
                   });
    TZuPopupItemArray items;
    // Mode 1 collects the items of the group that Tag 512 belongs to.
    CollectPopupItems(&menu, 512, items, 1);
    EXPECT_EQ(Tags(QList<QAction *>(items.begin(), items.end())), (QList<int>{512, 513}));
    // Size (1024) gets a submenu of copies of group 256 that keep Tags, captions and checks. Sort
    // (1025) gets copies of group 512.
    CopyPopupGroupToItem(&menu, 1024, 256, 1);
    CopyPopupGroupToItem(&menu, 1025, 512, 1);
    CopyPopupGroupToItem(&menu, 4711, 512, 1); // no target: nothing
    QAction *size = FindPopupItemByTag(&menu, 1024);
    ASSERT_NE(size->menu(), nullptr);
    const QList<QAction *> copies = size->menu()->actions();
    EXPECT_EQ(Tags(copies), (QList<int>{256, 257}));
    EXPECT_EQ(copies[1]->text(), QStringLiteral("large"));
    EXPECT_TRUE(copies[1]->isChecked());
    // The target lost its click, the copies took theirs.
    size->trigger();
    EXPECT_EQ(other, 0);
    // The copies still exclude each other: triggering small moves the check off large.
    copies[0]->trigger();
    EXPECT_EQ(sizeClicks, 1);
    EXPECT_TRUE(copies[0]->isChecked());
    EXPECT_FALSE(copies[1]->isChecked());

    // Mode 0 yields every item, parents first; mode 2 one Tag at any depth.
    CollectPopupItems(&menu, -1, items, 0);
    // Six top-level items plus four copies. Had Collect appended to the two items left from the
    // earlier call, this would be 12.
    EXPECT_EQ(items.size(), 6u + 4u);
    // Tag 513 exists twice now, as the original and as its copy under Sort.
    CheckPopupItems(&menu, 513, true);
    EXPECT_TRUE(FindPopupItemByTag(&menu, 513)->isChecked());
}

TEST(PopupBuilder, StatesShowHideEnableAndCheck) {
    QMenu menu;
    BuildPopupMenu(&menu, {{256, 0, -1, 0}, {256, 0x63, -1, 0}, {256, 0, -1, 0}, {256, 0, -1, 0}, {512, 0, -1, 0}},
                   QStringLiteral("a;-;b;c;d"), nullptr);
    const QList<QAction *> items = menu.actions();
    // There are three states for four Tags: 256 is disabled but visible, 257 checked and 258
    // hidden. 512 has no state and counts as unlisted.
    ApplyPopupItemStates(&menu, {256, 257, 258, 512}, {0x20, 0x80, 0x40});
    EXPECT_TRUE(items[0]->isVisible());
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[2]->isChecked());
    EXPECT_FALSE(items[3]->isVisible());
    EXPECT_FALSE(items[4]->isVisible()); // beyond the shorter list: not listed
    EXPECT_TRUE(items[1]->isVisible());  // separators keep theirs
    // With empty lists every item except the separator is hidden.
    ApplyPopupItemStates(&menu, {}, {});
    for (const QAction *a : items)
        EXPECT_EQ(a->isVisible(), a->isSeparator());

    // Shows group 512. Item a stays hidden from the previous call.
    ShowPopupGroup(&menu, 512);
    EXPECT_TRUE(items[4]->isVisible());
    EXPECT_FALSE(items[0]->isVisible());
    // Shows every item whose Tag masked with 0xFF00 equals 256.
    ShowPopupItemsMasked(&menu, 256, true, 0xFF00);
    EXPECT_TRUE(items[0]->isVisible() && items[2]->isVisible());
    // A mask of -1 compares the whole Tag, so only 257 is hidden.
    ShowPopupItemsMasked(&menu, 257, false, -1);
    EXPECT_FALSE(items[2]->isVisible());
    EnablePopupItem(&menu, 256, true);
    EXPECT_TRUE(items[0]->isEnabled());
    SetPopupItemCaption(&menu, 258, QStringLiteral("\u05D0"));
    EXPECT_EQ(items[3]->text(), QStringLiteral("\u05D0"));
    // This hides separators as well; the loop below checks every item.
    HidePopupItems(&menu);
    for (const QAction *a : items)
        EXPECT_FALSE(a->isVisible());
    // A missing menu does nothing.
    ApplyPopupItemStates(nullptr, {256}, {0});
    HidePopupItems(nullptr);
    EXPECT_FALSE(IsPopupItemChecked(nullptr, 256));
}

TEST(PopupBuilder, ItemsTakeTheirIconsFromTheMenusList) {
    TZuImageList images(16, 16);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The list holds one image, at index 0.
    images.AddMasked(red, 0);
    TZuPopupMenu menu;
    menu.SetImages(&images);
    // Item b is nested under a by flag 8 and c follows it there. c's index 7 lies outside the
    // one-image list, so it gets no icon, while the submenu still draws on the menu's list.
    BuildPopupMenu(&menu, {{256, 0, 0, 0}, {256, 8, 0, 0}, {256, 0, 7, 0}}, QStringLiteral("a;b;c"), nullptr);
    EXPECT_FALSE(menu.actions()[0]->icon().isNull());
    const QList<QAction *> sub = menu.actions()[0]->menu()->actions();
    EXPECT_FALSE(sub[0]->icon().isNull());
    EXPECT_TRUE(sub[1]->icon().isNull()); // outside the list
}

// The main menu's bar items take their icons by index too, and the styled
// bar draws them.
TEST(PopupBuilder, MenuBarItemsTakeAnIconByIndex) {
    TZuImageList images(16, 16);
    QImage red(16, 16, QImage::Format_ARGB32), blue(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    images.AddMasked(red, 0);
    // Red is index 0 and blue index 1.
    images.AddMasked(blue, 0);
    QMainWindow form;
    auto *xp = new TZuMenu(&form);
    xp->SetActive(true);
    QMenuBar *bar = form.menuBar();
    QAction *file = bar->addMenu(QStringLiteral("File"))->menuAction();
    QAction *help = bar->addMenu(QStringLiteral("Help"))->menuAction();
    // The bar is styled by the active component before the icons are set.
    xp->ActivateComponents(&form, true);
    SetMenuItemImageIndex(file, &images, 1);
    SetMenuItemImageIndex(help, &images, 9);
    EXPECT_EQ(PopupItemImageIndex(file), 1);
    // Index 1 must give the blue image, sampled at the icon's centre.
    EXPECT_EQ(file->icon().pixmap(16, 16).toImage().pixel(8, 8), QColor(Qt::blue).rgb());
    EXPECT_TRUE(help->icon().isNull());
    form.resize(300, 200);
    form.show();
    const QImage shot = bar->grab().toImage();
    const QRect r = bar->actionGeometry(file);
    bool blueSeen = false;
    // Scans the row through the File item's vertical centre of the grabbed bar for a blue pixel,
    // so the icon must be drawn and not only stored.
    for (int x = r.left(); x <= r.right(); ++x)
        blueSeen |= QColor(shot.pixel(x, r.center().y())) == QColor(Qt::blue);
    EXPECT_TRUE(blueSeen);
    SetMenuItemImageIndex(file, &images, -1);
    EXPECT_TRUE(file->icon().isNull());
    // A null item must be accepted without effect.
    SetMenuItemImageIndex(nullptr, &images, 0);
}

// A component registers as it is made: forms made later take its style
// without a call of its own.
TEST(PopupBuilder, AMenuComponentIsCurrentOnceMade) {
    QMainWindow form;
    auto *xp = new TZuMenu(&form);
    // Creating the component makes it current, with no call to register it.
    EXPECT_EQ(TZuMenuManager::Instance()->Current(), xp);
    xp->SetActive(true);
    QWidget later;
    auto *popup = new QMenu(&later);
    popup->addAction(QStringLiteral("x"));
    later.ensurePolished();
    // A menu on a widget made after the component takes the component's style once polished.
    EXPECT_EQ(popup->style(), xp->Style());
}

} // namespace

namespace {

// Two split buttons and an instant one share a menu: whichever opens it,
// by its arrow or by itself, is named while it is open and no longer
// after; a press that opens nothing leaves no name behind.
TEST(PopupBuilder, ASharedMenuKnowsTheButtonThatOpenedIt) {
    QWidget form;
    QMenu menu(&form);
    menu.addAction(QStringLiteral("x"));
    QList<QToolButton *> buttons;
    // Two split buttons and one instant button all share the same menu.
    for (const auto mode : {QToolButton::MenuButtonPopup, QToolButton::MenuButtonPopup, QToolButton::InstantPopup}) {
        auto *b = new QToolButton(&form);
        b->setPopupMode(mode);
        b->setMenu(&menu);
        b->resize(40, 24);
        NameButtonInItsMenu(b);
        buttons << b;
    }
    QObject *atShow = nullptr;
    // Records who the property names when the menu is about to show, before anything else reads
    // it.
    QObject::connect(&menu, &QMenu::aboutToShow, [&] { atShow = menu.property("PopupComponent").value<QObject *>(); });
    form.show();
    for (QToolButton *b : buttons) {
        atShow = nullptr;
        QObject *whileOpen = nullptr;
        // The callback runs while the menu is open and reads the property there.
        ASSERT_TRUE(ctest::PressMenuArrow(b, [&](QMenu *m) { whileOpen = m->property("PopupComponent").value<QObject *>(); }));
        EXPECT_EQ(atShow, b);
        EXPECT_EQ(whileOpen, b);
        // Once the menu closes, the property no longer names the button.
        EXPECT_EQ(menu.property("PopupComponent").value<QObject *>(), nullptr);
    }
    // The split button's own part clicks without a menu.
    ctest::Click(buttons[0], QPoint(4, 12));
    // The split button's own part at (4, 12) opens no menu, so no name may be left behind.
    EXPECT_EQ(menu.property("PopupComponent").value<QObject *>(), nullptr);
}

} // namespace
