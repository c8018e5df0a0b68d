// The edit, arrow and drop-down buttons, the combo edit and the menu button.

#include "controls/buttons/drop_down_btn.h"
#include "controls/buttons/zu_buttons.h"
#include "controls/menus/zu_menu.h"
#include "controls/tests/widget_events.h"

#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

using namespace ctest;

namespace {

constexpr QRgb kBoxFrame = qRgb(0x21, 0x5A, 0xAD);
constexpr QRgb kDisabledGrey = qRgb(0xC9, 0xC7, 0xBA);

TEST(DropDownButtonPreview, CrossedBoxAndCornerMarkFromThirtyTwoPixels) {
    TZuDropDownButton b;
    b.resize(40, 30);
    b.SetPreview(nullptr);
    const QImage g = b.Preview();
    ASSERT_EQ(g.size(), QSize(64, 23));
    // First frame: blue frame, white fill, black cross.
    EXPECT_EQ(g.pixel(0, 0), 0xFF000000u | kBoxFrame);
    EXPECT_EQ(g.pixel(3, 3), 0xFF000000u);
    EXPECT_EQ(g.pixel(20, 3), 0xFFFFFFFFu);
    // Second (disabled) frame: grey frame and cross on a light fill.
    EXPECT_EQ(g.pixel(32, 0), 0xFF000000u | kDisabledGrey);
    EXPECT_EQ(g.pixel(35, 3), 0xFF000000u | kDisabledGrey);
    EXPECT_EQ(g.pixel(52, 3), qRgb(0xF7, 0xF7, 0xF7));
    // The corner mark of the first frame: black up to the seventh line, then
    // cut out; the second frame has none.
    EXPECT_EQ(g.pixel(31, 22), 0xFF000000u);
    EXPECT_EQ(g.pixel(31, 16), 0xFF000000u);
    EXPECT_EQ(qAlpha(g.pixel(31, 15)), 0);
    EXPECT_EQ(qAlpha(g.pixel(31, 13)), 0);
    EXPECT_EQ(g.pixel(31, 12), 0xFF000000u | kBoxFrame);
    EXPECT_EQ(g.pixel(63, 21), 0xFF000000u | kDisabledGrey);
    // The bottom row below the box is the transparent colour.
    EXPECT_EQ(qAlpha(g.pixel(10, 22)), 0);

    // One pixel narrower: no mark.
    b.resize(39, 30);
    b.SetPreview(nullptr);
    EXPECT_EQ(b.Preview().size(), QSize(62, 23));
    EXPECT_EQ(b.Preview().pixel(30, 21), 0xFF000000u | kBoxFrame);
}

TEST(DropDownButtonPreview, PictureFittedAndCentredInTheFirstFrame) {
    TZuDropDownButton b;
    b.resize(40, 30);
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(qRgb(200, 10, 10));
    b.SetPreview(&picture);
    const QImage g = b.Preview();
    ASSERT_EQ(g.size(), QSize(64, 23));
    // 32 × 16 at y = 3.
    EXPECT_EQ(qAlpha(g.pixel(16, 2)), 0);
    EXPECT_EQ(g.pixel(16, 3), qRgb(200, 10, 10));
    EXPECT_EQ(g.pixel(16, 18), qRgb(200, 10, 10));
    EXPECT_EQ(qAlpha(g.pixel(16, 19)), 0);
    EXPECT_EQ(g.pixel(31, 22), 0xFF000000u); // the corner mark over a picture too
    EXPECT_EQ(qAlpha(g.pixel(40, 10)), 0);    // nothing in the second frame
}

TEST(ComboEdit, ButtonWidthTextAndClick) {
    QWidget form;
    auto *edit = new TZuCustomComboEdit(&form);
    edit->setGeometry(10, 10, 150, 21);
    form.show();
    EXPECT_EQ(edit->height(), 21);
    EXPECT_FALSE(edit->ButtonContainer()->isHidden());
    EXPECT_EQ(edit->ButtonContainer()->geometry(), QRect(150 - 1 - 21, 1, 21, 17));
    int clicks = 0;
    edit->OnButtonClick = [&](TZuCustomComboEdit *sender) {
        EXPECT_EQ(sender, edit);
        ++clicks;
    };
    edit->Button()->click();
    EXPECT_EQ(clicks, 1);
    edit->SetButtonWidth(0);
    EXPECT_TRUE(edit->ButtonContainer()->isHidden());
    edit->SetButtonWidth(1);
    EXPECT_TRUE(edit->ButtonContainer()->isHidden());
    edit->SetButtonWidth(30);
    EXPECT_FALSE(edit->ButtonContainer()->isHidden());
    EXPECT_EQ(edit->ButtonWidth(), 21); // the room was fixed when the window was made
    form.setEnabled(false);
    EXPECT_FALSE(edit->Button()->isEnabled());

    // The text sits at the left, or at the right for right-to-left reading.
    auto inkColumns = [](TZuCustomComboEdit *e) {
        QImage shot(e->size(), QImage::Format_RGB32);
        e->render(&shot);
        int first = -1, last = -1;
        for (int x = 2; x < e->width() - 22; ++x)
            for (int y = 3; y < e->height() - 3; ++y)
                if (qGray(shot.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return std::pair(first, last);
    };
    TZuCustomComboEdit ltr, rtl;
    for (TZuCustomComboEdit *e : {&ltr, &rtl}) {
        e->resize(200, 21);
        e->SetText(QStringLiteral("IIII"));
    }
    rtl.setLayoutDirection(Qt::RightToLeft);
    ltr.show();
    rtl.show();
    const auto [l0, l1] = inkColumns(&ltr);
    const auto [r0, r1] = inkColumns(&rtl);
    ASSERT_GE(l0, 0);
    ASSERT_GE(r0, 0);
    EXPECT_LT(l0, 10);
    EXPECT_GT(r0, 150);
    EXPECT_GT(r1, 165);
}

class MenuButtons : public ::testing::Test {
protected:
    void SetUp() override {
        form.setGeometry(100, 100, 400, 300);
        menu.addAction(QStringLiteral("First item of the menu"));
        menu.addAction(QStringLiteral("Second"));
        form.show();
    }
    // Closes the menu that opens next and keeps where it was and which
    // control it names as the one that dropped it.
    void CatchMenu() {
        Later({[this] {
            auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (open) {
                shown = open->geometry();
                component = open->property("PopupComponent").value<QObject *>();
                open->close();
            }
        }});
    }
    QWidget form;
    QMenu menu;
    QRect shown;
    QObject *component = nullptr;
};

// The effect row and the template box ask a dropped menu which control
// dropped it: every button says so while its menu is open, and no longer.
TEST_F(MenuButtons, DroppedMenusNameTheirControl) {
    auto *pair = new TZuDropDownButtonEx(&form);
    pair->setGeometry(50, 50, 60, 30);
    auto *single = new TZuDropDownButton(&form);
    single->setGeometry(150, 50, 40, 24);
    auto *push = new TZuButton(&form);
    push->setGeometry(20, 200, 80, 24);
    auto *split = new TDropDownButton(&form);
    split->setGeometry(200, 20, 60, 25);
    for (QWidget *w : std::initializer_list<QWidget *>{pair, single, push, split})
        w->show();
    pair->SetDropDownMenu(&menu);
    single->SetDropDownMenu(&menu);
    push->SetDropDownMenu(&menu);
    split->SetDropDown(&menu);
    const struct {
        QWidget *pressed;
        QPoint at;
        QObject *named;
    } cases[] = {
        {pair->ArrowButton(), {8, 8}, pair}, // the arrow names the pair it belongs to
        {single, {5, 5}, single},
        {push, {5, 5}, push},
        {split, {55, 10}, split},
    };
    for (const auto &c : cases) {
        component = nullptr;
        CatchMenu();
        Click(c.pressed, c.at);
        EXPECT_EQ(component, c.named) << c.named->metaObject()->className();
        EXPECT_EQ(menu.property("PopupComponent").value<QObject *>(), nullptr);
    }
}

// The split button drops its menu by the menu's alignment, whatever way the
// menu reads: at the bottom-left corner, or ending at the bottom-right one.
TEST_F(MenuButtons, SplitButtonAlignsItsMenuByTheAlignmentProperty) {
    auto *split = new TDropDownButton(&form);
    split->setGeometry(200, 20, 60, 25);
    split->show();
    split->SetDropDown(&menu);
    const QPoint bottomLeft = split->mapToGlobal(QPoint(0, 25)), bottomRight = split->mapToGlobal(QPoint(60, 25));
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        menu.setLayoutDirection(direction);
        menu.setProperty("Alignment", int(Qt::AlignLeft));
        CatchMenu();
        Click(split, QPoint(55, 10));
        EXPECT_EQ(shown.topLeft(), bottomLeft) << direction;
        menu.setProperty("Alignment", int(Qt::AlignRight));
        CatchMenu();
        Click(split, QPoint(55, 10));
        EXPECT_EQ(shown.right() + 1, bottomRight.x()) << direction;
        EXPECT_EQ(shown.top(), bottomRight.y()) << direction;
    }
    menu.setLayoutDirection(Qt::LeftToRight);
}

TEST_F(MenuButtons, ArrowButtonDropsRightAlignedAtItsCorner) {
    auto *arrow = new TZuArrowButton(&form);
    arrow->setGeometry(200, 40, 16, 22);
    arrow->show();
    arrow->SetDropDownMenu(&menu);
    const QPoint corner = arrow->mapToGlobal(QPoint(16, 22));
    CatchMenu();
    Click(arrow, QPoint(8, 8));
    EXPECT_EQ(shown.right() + 1, corner.x());
    EXPECT_EQ(shown.top(), corner.y());
    EXPECT_FALSE(arrow->isDown());

    form.setLayoutDirection(Qt::RightToLeft);
    CatchMenu();
    Click(arrow, QPoint(8, 8));
    EXPECT_EQ(shown.left(), arrow->mapToGlobal(QPoint(0, 0)).x());
}

TEST_F(MenuButtons, DropDownButtonDropsOrCallsAndThePairClicks) {
    auto *pair = new TZuDropDownButtonEx(&form);
    pair->setGeometry(50, 50, 60, 30);
    pair->show();
    EXPECT_EQ(pair->ArrowButton()->geometry(), QRect(44, 0, 16, 30));
    EXPECT_EQ(pair->MainButton()->geometry(), QRect(0, 0, 44, 30));
    QWidget *dropSender = nullptr, *clickSender = nullptr;
    int drops = 0, clicks = 0;
    pair->SetOnDrop([&](QWidget *s) {
        dropSender = s;
        ++drops;
    });
    pair->SetOnClick([&](QWidget *s) {
        clickSender = s;
        ++clicks;
    });
    // A press drops (the pair is the sender) and is no click.
    Click(pair->MainButton(), QPoint(5, 5));
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(dropSender, pair);
    EXPECT_EQ(clicks, 0);
    // A click is the pair's click.
    pair->MainButton()->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clickSender, pair);
    // With a menu the press drops the menu, below the bottom-left corner, or
    // ending at the bottom-right corner for a right-aligned menu.
    pair->MainButton()->SetDropDownMenu(&menu);
    CatchMenu();
    Click(pair->MainButton(), QPoint(5, 5));
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(shown.topLeft(), pair->MainButton()->mapToGlobal(QPoint(0, 30)));
    menu.setProperty("Alignment", int(Qt::AlignRight));
    CatchMenu();
    Click(pair->MainButton(), QPoint(5, 5));
    EXPECT_EQ(shown.right() + 1, pair->MainButton()->mapToGlobal(QPoint(44, 30)).x());
    // The arrow moves to the left for right-to-left reading.
    pair->setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(pair->ArrowButton()->x(), 0);
    // Disabled: nothing.
    pair->setEnabled(false);
    Click(pair->MainButton(), QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(pair->ArrowButton()->isEnabled());

    // Alone, the button is its own sender; without a menu or handler it clicks.
    TZuDropDownButton single(&form);
    single.setGeometry(0, 0, 30, 20);
    single.show();
    QWidget *sender = nullptr;
    single.OnClick = [&](QWidget *s) { sender = s; };
    Click(&single, QPoint(3, 3));
    EXPECT_EQ(sender, &single);
}

TEST_F(MenuButtons, MenuButtonDropsItsMenuAndDoesNotClick) {
    auto *button = new TZuButton(&form);
    button->setGeometry(20, 200, 80, 24);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    button->SetDropDownMenu(&menu);
    CatchMenu();
    Click(button, QPoint(5, 5));
    EXPECT_TRUE(shown.isValid());
    EXPECT_EQ(shown.left(), button->mapToGlobal(QPoint(0, 0)).x());
    EXPECT_EQ(clicks, 0);
}

TEST_F(MenuButtons, MenusMadeAfterTheFormWasStyledTakeTheMenuStyleWhenDropped) {
    auto *xp = new TZuMenu(&form);
    xp->Loaded();
    xp->SetActive(true);
    auto *drop = new TZuDropDownButton(&form);
    drop->setGeometry(20, 20, 40, 24);
    auto *push = new TZuButton(&form);
    push->setGeometry(20, 200, 80, 24);
    drop->show();
    push->show();
    QMenu late(&form), laterStill(&form);
    late.addAction(QStringLiteral("a"));
    laterStill.addAction(QStringLiteral("b"));
    ASSERT_NE(late.style(), xp->Style());
    drop->SetDropDownMenu(&late);
    CatchMenu();
    Click(drop, QPoint(5, 5));
    EXPECT_EQ(late.style(), xp->Style());
    push->SetDropDownMenu(&laterStill);
    CatchMenu();
    Click(push, QPoint(5, 5));
    EXPECT_TRUE(shown.isValid());
    EXPECT_EQ(laterStill.style(), xp->Style());
    auto *split = new TDropDownButton(&form);
    split->setGeometry(200, 20, 60, 25);
    split->show();
    QMenu lastOfAll(&form);
    lastOfAll.addAction(QStringLiteral("c"));
    split->SetDropDown(&lastOfAll);
    shown = QRect();
    CatchMenu();
    Click(split, QPoint(55, 10)); // the arrow part
    EXPECT_TRUE(shown.isValid());
    EXPECT_EQ(lastOfAll.style(), xp->Style());
    xp->SetActive(false);
}

} // namespace
