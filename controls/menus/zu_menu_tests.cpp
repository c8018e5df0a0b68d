/*
 * Tests for the colour helpers, the integer Tag property and the proxy style that TZuMenu puts on
 * menus. Most style tests build a StyledMenu, fill its QMenu, grab it as an image and compare
 * pixels at item-relative points with the component's palette fields, or compare measured sizes
 * with font-metric arithmetic. The mirroring tests render the same items left-to-right and
 * right-to-left and compare where the ink falls. The last tests check which widgets the component
 * and its manager style: a Tag-999 bar is left alone, a window polished after registration is
 * styled, and switching off restores the platform's drawing.
 */
#include "controls/menus/zu_menu.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Worked cases of the half-to-even rounding: black at 50% adds 255 × 50 / 100 = 127.5, which
// rounds to 128; 250 at 10% adds 0.5, which rounds to 0; 249 at 25% adds 1.5, which rounds to 2.
TEST(MenuColours, TintRoundsHalvesToEven) {
    const struct {
        QRgb colour;
        int percent;
        QRgb expected;
    } cases[] = {
        {qRgb(0, 0, 0), 50, qRgb(128, 128, 128)},    // 127.5 -> 128
        {qRgb(250, 250, 250), 10, qRgb(250, 250, 250)}, // 0.5 -> 0
        {qRgb(249, 249, 249), 25, qRgb(251, 251, 251)}, // 1.5 -> 2
        {qRgb(10, 100, 200), 100, qRgb(255, 255, 255)},
        {qRgb(10, 100, 200), 150, qRgb(255, 255, 255)}, // capped at 100
        {qRgb(10, 100, 200), 0, qRgb(10, 100, 200)},
    };
    // The percent is streamed with a failure so that the failing case can be named.
    for (const auto &c : cases)
        EXPECT_EQ(QColor(TintColor(c.colour, c.percent)), QColor(c.expected)) << c.percent;
}

TEST(MenuColours, ShadeGreyAndShadow) {
    // The second case shows channels clamping at zero: 10 − 30 and 1 − 30 both give 0, while 250 −
    // 30 gives 220.
    EXPECT_EQ(QColor(ShadeColor(qRgb(100, 100, 100), 30)), QColor(70, 72, 70));
    EXPECT_EQ(QColor(ShadeColor(qRgb(10, 1, 250), 30)), QColor(0, 0, 220));
    // The mean of 30, 60 and 90 is 60, and adding 5 gives 65; pure white with no addition is
    // pinned at 240.
    EXPECT_EQ(QColor(GrayLevelColor(qRgb(30, 60, 90), 5)), QColor(65, 65, 65));
    EXPECT_EQ(QColor(GrayLevelColor(qRgb(255, 255, 255), 0)), QColor(240, 240, 240));
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(qRgba(30, 60, 90, 200));
    GrayBitmap(icon, 0);
    // GrayBitmap keeps each pixel's alpha (200) and greys only the colour.
    EXPECT_EQ(icon.pixel(1, 1), qRgba(60, 60, 60, 200));
    TintBitmap(icon, 50);
    // Tinting grey 60 by 50% adds 195 × 50 / 100 = 97.5, which rounds to the even 98 and gives
    // 158.
    EXPECT_EQ(QColor(icon.pixel(1, 1)).red(), 158);
    // The shadow marks every pixel that differs from the bottom-left one.
    QImage mark(3, 3, QImage::Format_ARGB32);
    mark.fill(Qt::white);
    // Only pixel (1, 0) differs from the white bottom-left pixel (0, 2), so only canvas point (2 +
    // 1, 2 + 0) turns red.
    mark.setPixel(1, 0, qRgb(0, 0, 0));
    QImage canvas(6, 6, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    DrawIconShadow(mark, p, 2, 2, Qt::red);
    p.end();
    EXPECT_EQ(QColor(canvas.pixel(3, 2)), QColor(Qt::red));
    EXPECT_EQ(QColor(canvas.pixel(2, 2)), QColor(Qt::white));
}

TEST(MenuTags, OneIntegerProperty) {
    // An action that was never tagged reads 0, as does a null object.
    QAction a(nullptr);
    EXPECT_EQ(MenuTag(&a), 0);
    SetMenuTag(&a, 999);
    EXPECT_EQ(MenuTag(&a), 999);
    EXPECT_EQ(a.property("Tag").toInt(), 999);
    EXPECT_EQ(MenuTag(nullptr), 0);
}

// The form owns both the component and the menu, so both go with the fixture. Loaded makes this
// component current with the manager before SetActive switches styling on.
struct StyledMenu {
    QMainWindow form;
    TZuMenu *xp = new TZuMenu(&form);
    QMenu *menu = new QMenu(&form);
    StyledMenu() {
        xp->Loaded();
        xp->SetActive(true);
    }
    QImage Grab() {
        // InitMenu must run before polishing and sizing so that the item geometry comes from the
        // component's style.
        xp->InitMenu(menu);
        menu->ensurePolished();
        menu->adjustSize();
        return menu->grab().toImage();
    }
};

TEST(ZuMenu, ItemsDrawInThePalettesColours) {
    StyledMenu m;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QAction *open = m.menu->addAction(QIcon(red), QStringLiteral("Open"));
    m.menu->addSeparator();
    QAction *grid = m.menu->addAction(QStringLiteral("Grid"));
    grid->setCheckable(true);
    grid->setChecked(true);
    m.menu->setActiveAction(open);
    const QImage shot = m.Grab();
    EXPECT_EQ(m.menu->style(), m.xp->Style());
    const QRect first = m.menu->actionGeometry(open);
    const QRect sep = m.menu->actionGeometry(m.menu->actions()[1]);
    const QRect third = m.menu->actionGeometry(grid);
    // A separator item is 4 pixels high.
    EXPECT_EQ(sep.height(), 4);
    // The selected item: border at its top row + 1, fill inside.
    EXPECT_EQ(QColor(shot.pixel(first.left() + 40, first.top() + 1)), m.xp->SelectionBorder);
    EXPECT_EQ(QColor(shot.pixel(first.right() - 3, first.center().y())), m.xp->SelectionFill);
    // Icon column and item background of an unselected item.
    EXPECT_EQ(QColor(shot.pixel(third.left() + 1, third.top() + 1)), m.xp->IconColumn);
    EXPECT_EQ(QColor(shot.pixel(third.right() - 2, third.top() + 1)), m.xp->ItemBackground);
    // The separator's line, 7 px in from the text's left edge.
    const int y = sep.top() + 2;
    // The separator line starts past the 24-pixel icon column; 3 px in, the row is still item
    // background.
    EXPECT_EQ(QColor(shot.pixel(sep.left() + 24 + 8, y)), m.xp->Separator);
    EXPECT_EQ(QColor(shot.pixel(sep.left() + 24 + 3, y)), m.xp->ItemBackground);
    // The check box of the checked item without an icon: 10 x 10 in the column.
    EXPECT_EQ(QColor(shot.pixel(third.left() + 7, third.center().y() - 4)), m.xp->SelectionBorder);
    // The red icon is drawn.
    bool redSeen = false;
    // Only the icon column's pixels on the item's middle row are searched for the red icon.
    for (int x = first.left(); x < first.left() + 24; ++x)
        redSeen |= QColor(shot.pixel(x, first.center().y())) == QColor(Qt::red);
    EXPECT_TRUE(redSeen);
}

// Each width is taken straight from sizeFromContents with a hand-built option, so it does not
// depend on the actions added to the menu.
TEST(ZuMenu, MeasureRules) {
    StyledMenu m;
    QAction *plain = m.menu->addAction(QStringLiteral("Arrange"));
    QMenu *sub = m.menu->addMenu(QStringLiteral("Arrange"));
    sub->addAction(QStringLiteral("x"));
    QAction *withKey = m.menu->addAction(QStringLiteral("Arrange"));
    withKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    m.Grab();
    QStyleOptionMenuItem opt;
    opt.initFrom(m.menu);
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    opt.text = QStringLiteral("Arrange");
    const QSize a = m.xp->Style()->sizeFromContents(QStyle::CT_MenuItem, &opt, {}, m.menu);
    opt.menuItemType = QStyleOptionMenuItem::SubMenu;
    const QSize b = m.xp->Style()->sizeFromContents(QStyle::CT_MenuItem, &opt, {}, m.menu);
    // A submenu item is 6 pixels wider than a plain item with the same caption, which leaves room
    // for the arrow.
    EXPECT_EQ(b.width(), a.width() + 6);
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    opt.text = QStringLiteral("Arrange\tCtrl+Home");
    const QSize c = m.xp->Style()->sizeFromContents(QStyle::CT_MenuItem, &opt, {}, m.menu);
    const QFontMetrics fm(m.xp->Font());
    // Text after a tab is not measured itself: the item widens by the advance of "WWW" after the
    // caption.
    EXPECT_EQ(c.width(), a.width() + fm.horizontalAdvance(QStringLiteral("ArrangeWWW")) -
                             fm.horizontalAdvance(QStringLiteral("Arrange")));
    // The text, 5 px, the system's 12 px for a check mark and the icon column.
    EXPECT_EQ(a.width(), fm.horizontalAdvance(QStringLiteral("Arrange")) + 5 + 12 + 24);
    // The height is the font height plus 3/4 of it, rounded; for example a 16-pixel font gives 16
    // + 12 = 28.
    EXPECT_EQ(a.height(), fm.height() + static_cast<int>(std::nearbyint(0.75 * fm.height())));
    opt.menuItemType = QStyleOptionMenuItem::Separator;
    EXPECT_EQ(m.xp->Style()->sizeFromContents(QStyle::CT_MenuItem, &opt, {}, m.menu).height(), 4);
    (void)plain;
}

TEST(ZuMenu, MirroredMenusHaveTheIconColumnAtTheRight) {
    StyledMenu m;
    m.menu->setLayoutDirection(Qt::RightToLeft);
    // The second, longer right-to-left caption widens the menu, so the short caption's place can
    // be told apart.
    m.menu->addAction(QStringLiteral("\u05E4\u05EA\u05D7"));
    m.menu->addAction(QStringLiteral("\u05E4\u05EA\u05D7 \u05E4\u05EA\u05D7 \u05E4\u05EA\u05D7 \u05E4\u05EA\u05D7 \u05E4\u05EA\u05D7"));
    const QImage shot = m.Grab();
    const QRect r = m.menu->actionGeometry(m.menu->actions()[0]);
    EXPECT_EQ(QColor(shot.pixel(r.right() - 2, r.top() + 1)), m.xp->IconColumn);
    EXPECT_EQ(QColor(shot.pixel(r.left() + 2, r.top() + 1)), m.xp->ItemBackground);
    // The short caption stands beside the icon column, not at the far side.
    int inkLeft = r.right();
    // Dark ink is searched outside the icon column, which in a mirrored menu is the rightmost 24
    // pixels of the item.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x < r.right() - 24; ++x)
            if (qGray(shot.pixel(x, y)) < 100)
                inkLeft = std::min(inkLeft, x);
    // If the leftmost ink lies right of the item's centre, the short caption sits next to the icon
    // column.
    EXPECT_GT(inkLeft, r.center().x());
}

// A mirrored item is the whole left-to-right item mirrored: the caption
// beside the icon column at the right, the shortcut at the far left, the
// submenu arrow at the left edge clear of its caption.
TEST(ZuMenu, MirroredItemsMirrorCaptionShortcutAndArrow) {
    struct Ink {
        int first = -1, last = -1;
    };
    // Columns with dark pixels in an item's row, the icon column left out.
    const auto inkOf = [](const QImage &shot, const QRect &r, bool rtl) {
        std::vector<bool> dark(size_t(r.width()), false);
        for (int x = 0; x < r.width(); ++x) {
            const bool inColumn = rtl ? x >= r.width() - TZuMenu::kIconColumn : x < TZuMenu::kIconColumn;
            for (int y = r.top() + 2; y < r.bottom() - 1 && !inColumn; ++y)
                if (qGray(shot.pixel(r.left() + x, y)) < 110)
                    dark[size_t(x)] = true;
        }
        return dark;
    };
    const auto spans = [](const std::vector<bool> &dark) {
        // Runs of ink separated by at least 12 blank columns (wider than a space).
        std::vector<Ink> runs;
        // The large starting gap makes the first dark column always start a run. After that, a new
        // run starts only after 12 or more blank columns.
        int gap = 1000;
        for (int x = 0; x < int(dark.size()); ++x) {
            if (!dark[size_t(x)]) {
                ++gap;
                continue;
            }
            if (gap >= 12 || runs.empty())
                runs.push_back({x, x});
            runs.back().last = x;
            gap = 0;
        }
        return runs;
    };
    std::vector<Ink> runs[2][2];
    int width[2] = {0, 0};
    for (const bool rtl : {false, true}) {
        StyledMenu m;
        m.menu->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        QAction *open = m.menu->addAction(QStringLiteral("Open the project"));
        open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
        QMenu *sub = m.menu->addMenu(QStringLiteral("Arrange"));
        sub->addAction(QStringLiteral("x"));
        // Converting to RGB32 gives both grabs the same pixel format for qGray.
        const QImage shot = m.Grab().convertToFormat(QImage::Format_RGB32);
        const QRect items[2] = {m.menu->actionGeometry(open), m.menu->actionGeometry(sub->menuAction())};
        width[rtl] = items[0].width();
        for (int i = 0; i < 2; ++i)
            runs[rtl][i] = spans(inkOf(shot, items[i], rtl));
    }
    // The mirror formula below needs both layouts to give the items the same width.
    ASSERT_EQ(width[0], width[1]);
    const auto describe = [](const std::vector<Ink> &r) {
        std::string text;
        for (const Ink &k : r)
            text += std::to_string(k.first) + "-" + std::to_string(k.last) + " ";
        return text;
    };
    for (int i = 0; i < 2; ++i) {
        // Two runs each: caption and shortcut, or caption and arrow.
        ASSERT_EQ(runs[0][i].size(), 2u) << "item " << i << ": " << describe(runs[0][i]);
        ASSERT_EQ(runs[1][i].size(), 2u) << "item " << i << ": " << describe(runs[1][i]);
        for (int k = 0; k < 2; ++k) {
            const Ink &ltr = runs[0][i][size_t(k)];
            // Mirroring reverses the order of the runs, so run k of the left-to-right item is
            // paired with run 1 − k of the mirrored one.
            const Ink &rtl = runs[1][i][size_t(1 - k)];
            // A column x maps to width − 1 − x. For a 200-pixel item, a left-to-right run over
            // 30–90 should become 109–169, within 3 pixels.
            EXPECT_NEAR(rtl.first, width[0] - 1 - ltr.last, 3) << "item " << i << " run " << k;
            EXPECT_NEAR(rtl.last, width[0] - 1 - ltr.first, 3) << "item " << i << " run " << k;
        }
    }
}

TEST(ZuMenu, Tag999KeepsItsOwnDrawingAndWindowsLaterAreStyled) {
    StyledMenu m;
    auto *bar = new QMenuBar(&m.form);
    SetMenuTag(bar, 999);
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    // With Tag 999 on the bar, neither the bar nor its File menu takes the component's style.
    m.xp->ActivateComponents(&m.form, true);
    EXPECT_NE(bar->style(), m.xp->Style());
    EXPECT_NE(file->style(), m.xp->Style());
    // A window made after the component registered gets the style at its polish.
    QWidget later;
    auto *popup = new QMenu(&later);
    popup->addAction(QStringLiteral("x"));
    later.ensurePolished();
    EXPECT_EQ(popup->style(), m.xp->Style());
    // Switching off restores the platform's drawing.
    m.xp->SetActive(false);
    EXPECT_NE(m.menu->style(), m.xp->Style());
}

// A styled menu bar is measured while an item is looked up by place: the
// look-up must not measure again and again.
TEST(ZuMenu, StyledMenuBarMeasuresWithoutEnd) {
    StyledMenu m;
    auto *bar = new QMenuBar(&m.form);
    bar->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Open"));
    bar->addMenu(QStringLiteral("&Edit"))->addAction(QStringLiteral("Cut"));
    m.xp->ActivateComponents(&m.form, true);
    ASSERT_EQ(bar->style(), m.xp->Style());
    EXPECT_GT(bar->sizeHint().width(), 0);
    bar->resize(bar->sizeHint());
    // A point 5 px into the bar, at mid-height, falls on the first item. The look-up must return
    // it rather than measuring again and again.
    EXPECT_TRUE(bar->actionAt(QPoint(5, bar->height() / 2)));
}

} // namespace
