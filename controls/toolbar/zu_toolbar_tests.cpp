#include "controls/toolbar/zu_toolbar.h"

#include "controls/imagelist/zu_image_list.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

struct Bar {
    QWidget form;
    TZuToolBar *bar = new TZuToolBar(&form);
    Bar() {
        form.resize(300, 40);
        bar->setGeometry(0, 0, 300, 29);
    }
    template <typename T> T *Add(int left, int width = 23) {
        auto *w = new T(bar);
        w->setGeometry(left, 0, width, 22);
        return w;
    }
};

// Left to right in order of their places, right-aligned ones from the right
// edge; dividers 8 px, separators and other controls at their own width,
// labels and combo boxes centred.
TEST(ZuToolBar, ArrangesOneRowByItsRules) {
    Bar b;
    auto *first = b.Add<TZuToolbarButton>(50);
    auto *divider = b.Add<TZuToolbarButton>(60, 30);
    divider->SetStyle(patbsDivider);
    auto *separator = b.Add<TZuToolbarButton>(70, 5);
    separator->SetStyle(patbsSeparator);
    auto *combo = b.Add<QComboBox>(80, 60);
    combo->setFixedHeight(21);
    auto *right1 = b.Add<TZuToolbarButton>(90);
    right1->SetAlignRight(true);
    auto *right2 = b.Add<TZuToolButton>(100);
    right2->SetAlign(alRight);
    auto *label = b.Add<QLabel>(5, 40);
    label->setFixedHeight(13);
    b.bar->Loaded();
    EXPECT_EQ(label->geometry(), QRect(1, 2 + (22 - 13 + 2 - 1) / 2, 40, 13));
    EXPECT_EQ(first->geometry(), QRect(41, 2, 23, 22));
    EXPECT_EQ(divider->geometry(), QRect(64, 2, 8, 22));
    EXPECT_EQ(separator->geometry(), QRect(72, 2, 5, 22));
    EXPECT_EQ(combo->geometry(), QRect(77, 3, 60, 21));
    EXPECT_EQ(right1->geometry().right() + 1, 300 - 1);
    EXPECT_EQ(right2->geometry().right() + 1, right1->x());
    // Wider buttons, and a border.
    b.bar->SetBorderWidth(2);
    b.bar->SetButtonWidth(30);
    EXPECT_EQ(first->geometry(), QRect(3 + 40, 4, 30, 22));
    b.bar->SetEdgeBorders(ebBottom);
    b.bar->ArrangeButtons();
    EXPECT_EQ(first->y(), 3);
}

TEST(ZuToolBar, RowIsFixedAtRunTimeAndFollowsPlacesAtDesignTime) {
    Bar b;
    auto *a = b.Add<TZuToolbarButton>(0);
    auto *c = b.Add<TZuToolbarButton>(40);
    b.form.show(); // moves reach the bar from shown children
    b.bar->Loaded();
    EXPECT_EQ(a->x(), 1);
    EXPECT_EQ(c->x(), 24);
    c->move(0, 0); // the bar puts it back
    EXPECT_EQ(c->x(), 24);
    // Added later: not placed; freed: left out.
    auto *late = b.Add<TZuToolbarButton>(200);
    b.bar->ArrangeButtons();
    EXPECT_EQ(late->x(), 200);
    delete a;
    b.bar->ArrangeButtons();
    EXPECT_EQ(c->x(), 1);

    Bar d;
    d.bar->SetDesigning(true);
    auto *x = d.Add<TZuToolbarButton>(0);
    auto *y = d.Add<TZuToolbarButton>(40);
    d.form.show();
    d.bar->Loaded();
    y->move(-5, 0);
    EXPECT_EQ(y->x(), 1);
    EXPECT_EQ(x->x(), 24);
}

void Press(QWidget *w, bool release = true) {
    const QPoint at(w->width() / 2, w->height() / 2);
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    if (!release)
        return;
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

TEST(ZuToolBar, GroupedButtonsReleaseEachOther) {
    Bar b;
    TZuToolbarButton *buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = b.Add<TZuToolbarButton>(i * 30);
        buttons[i]->SetGroupIndex(1);
    }
    b.bar->Loaded();
    int clicks = 0;
    QObject::connect(buttons[1], &TZuToolbarButton::clicked, [&] { ++clicks; });
    buttons[0]->SetDown(true);
    Press(buttons[1]);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(buttons[0]->Down());
    EXPECT_TRUE(buttons[1]->Down());
    EXPECT_EQ(buttons[1]->State(), TZuToolbarButton::bsExclusive);
    // Pressed again it stays down, unless all may be up.
    Press(buttons[1]);
    EXPECT_TRUE(buttons[1]->Down());
    buttons[1]->SetAllowAllUp(true);
    Press(buttons[1]);
    EXPECT_FALSE(buttons[1]->Down());
    // A plain button is never down; a check button toggles.
    auto *plain = b.Add<TZuToolbarButton>(100);
    plain->SetDown(true);
    EXPECT_FALSE(plain->Down());
    Press(plain);
    EXPECT_FALSE(plain->Down());
    EXPECT_EQ(plain->State(), TZuToolbarButton::bsUp);
    plain->SetStyle(patbsCheck);
    Press(plain);
    EXPECT_TRUE(plain->Down());
    Press(plain);
    EXPECT_FALSE(plain->Down());
}

QImage Render(QWidget *w) {
    QImage canvas(w->size(), QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    w->render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    return canvas;
}

TEST(ZuToolBar, ButtonsDrawFromTheEnabledOrDisabledList) {
    Bar b;
    TZuImageList images(16, 16), disabled(16, 16);
    QImage red(16, 16, QImage::Format_ARGB32), blue = red;
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    images.AddMasked(red, 0);
    disabled.AddMasked(blue, 0);
    b.bar->SetImages(&images);
    auto *button = b.Add<TZuToolbarButton>(0);
    button->SetImageIndex(0);
    b.bar->Loaded();
    EXPECT_EQ(QColor(Render(button).pixel(11, 11)), QColor(Qt::red));
    button->setEnabled(false);
    EXPECT_EQ(button->State(), TZuToolbarButton::bsDisabled);
    // Without a disabled list only the frame state is drawn.
    EXPECT_NE(QColor(Render(button).pixel(11, 11)), QColor(Qt::red));
    b.bar->SetDisabledImages(&disabled);
    EXPECT_EQ(QColor(Render(button).pixel(11, 11)), QColor(Qt::blue));

    // A speed button's glyph: the enabled frame, the disabled one beside it.
    auto *tool = b.Add<TZuToolButton>(50);
    tool->SetImageIndex(0);
    const QIcon icon = tool->icon();
    EXPECT_EQ(QColor(icon.pixmap(16, 16, QIcon::Normal).toImage().pixel(5, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(icon.pixmap(16, 16, QIcon::Disabled).toImage().pixel(5, 5)), QColor(Qt::blue));
    // One list in both slots stays watched when the other slot changes.
    b.bar->SetDisabledImages(&images);
    b.bar->SetDisabledImages(&disabled);
    QImage green = red;
    green.fill(Qt::green);
    images.ReplaceMasked(0, green, 0);
    EXPECT_EQ(QColor(tool->icon().pixmap(16, 16, QIcon::Normal).toImage().pixel(5, 5)),
              QColor(Qt::green));
    b.bar->SetImages(nullptr);
    EXPECT_TRUE(tool->icon().isNull());
}

TEST(ZuToolBar, DropDownPairOverlapsByOnePixel) {
    Bar b;
    auto *pair = b.Add<TZuToolbarDropDownButton>(0, 35);
    b.bar->Loaded();
    EXPECT_EQ(pair->size(), QSize(35, 22));
    EXPECT_EQ(pair->MainButton()->geometry(), QRect(0, 0, 35 - 13 + 1, 22));
    EXPECT_EQ(pair->ArrowButton()->geometry(), QRect(35 - 13, 0, 13, 22));
    pair->SetImageIndex(3);
    EXPECT_EQ(pair->MainButton()->ImageIndex(), 3);
    int clicks = 0;
    QObject::connect(pair, &TZuToolbarDropDownButton::clicked, [&] { ++clicks; });
    Press(pair->MainButton());
    EXPECT_EQ(clicks, 1);
    pair->ArrowButton()->SetHot(true);
    EXPECT_TRUE(pair->MainButton()->Hot());
    pair->MainButton()->SetHot(false);
    EXPECT_FALSE(pair->ArrowButton()->Hot());
    // A freed menu is no longer referenced.
    auto *menu = new QMenu;
    pair->SetDropDownMenu(menu);
    delete menu;
    EXPECT_EQ(pair->DropDownMenu(), nullptr);
}

// A bar that keeps its row inside: the shrinkable caption gives up its spare
// room first, then the row's end goes out of sight (a label with its buddy, a
// separator with nothing after it) and the options button stays.
TEST(ZuToolBar, RowKeptInsideSendsItsEndOutOfSight) {
    Bar b;
    TZuToolbarButton *buttons[4];
    for (int i = 0; i < 4; ++i)
        buttons[i] = b.Add<TZuToolbarButton>(i * 23);
    auto *separator = b.Add<TZuToolbarButton>(100, 10);
    separator->SetStyle(patbsSeparator);
    auto *caption = b.Add<QLabel>(110, 60);
    auto *label = b.Add<QLabel>(170, 30);
    auto *box = b.Add<QComboBox>(200, 40);
    label->setBuddy(box);
    auto *options = b.Add<TZuToolbarButton>(250);
    options->SetAlignRight(true);
    auto *hidden = b.Add<TZuToolbarButton>(240);
    hidden->hide();
    b.bar->SetShrinkable(caption, 20);
    b.bar->SetKeepRowInside(true);
    b.form.show(); // sizes reach the bar of a shown form
    b.bar->Loaded();
    const Qt::FocusPolicy boxFocus = box->focusPolicy();
    ASSERT_NE(boxFocus, Qt::NoFocus);

    // The row needs 1 + 92 + 10 + 60 + 30 + 40 pixels, 20 of the caption's
    // 60 at least; the options button takes the last 24.
    const struct {
        int width;
        int caption;               // its width on the bar, 0 when out of sight
        std::vector<QWidget *> out; // in the row's order
    } cases[] = {
        {300, 60, {}},
        {240, 43, {}},
        {200, 60, {label, box}},
        {140, 0, {separator, caption, label, box}},
        {60, 0, {buttons[1], buttons[2], buttons[3], separator, caption, label, box}},
        {300, 60, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        b.bar->resize(c.width, 29);
        EXPECT_EQ(options->geometry(), QRect(c.width - 1 - 23, 2, 23, 22));
        for (QWidget *w : std::vector<QWidget *>{buttons[0], buttons[1], buttons[2], buttons[3], separator, caption,
                                                 label, box, options, hidden}) {
            const bool out = std::find(c.out.begin(), c.out.end(), w) != c.out.end();
            EXPECT_EQ(b.bar->IsOverflowed(w), out) << w->metaObject()->className() << " at " << w->x();
            if (out) {
                EXPECT_GE(w->x(), c.width) << "whole past the edge";
            } else if (w != hidden && w != options) {
                EXPECT_LE(w->geometry().right(), options->x() - 1) << "clear of the options button";
            }
        }
        if (c.caption > 0) {
            EXPECT_EQ(caption->width(), c.caption);
        }
        // Out of sight, the box takes no keyboard focus.
        EXPECT_EQ(box->focusPolicy(), b.bar->IsOverflowed(box) ? Qt::NoFocus : boxFocus);
    }
}

TEST(ZuToolBar, KeepsItsRowInMirroredForms) {
    Bar b;
    EXPECT_TRUE(b.bar->property("keepLeftToRight").toBool());
    EXPECT_EQ(b.bar->layoutDirection(), Qt::LeftToRight);
    auto *tool = b.Add<TZuToolButton>(0);
    tool->SetHint(QStringLiteral("Open"));
    EXPECT_EQ(tool->toolTip(), QStringLiteral("Open"));
}

} // namespace
