// The navigation strip and the workspace tools strip in the main window on
// the demo book: which buttons are enabled left to right and right to
// left, the button codes handed to the Edit handler, the page-count box,
// the pop-up's two faces and the style's switches.

#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/toolbar/zu_toolbar.h"
#include "controls/views/double_page_preview.h"
#include "controls/views/img_view32.h"
#include "core/startup/environment.h"
#include "document/model/double_page.h"
#include "document/model/single_page.h"
#include "workspace/panels/fm_navigation.h"
#include "workspace/panels/fm_workspace_tools.h"
#include "workspace/tests/main_window_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

using wtest::MainWindowTest;

TEST(NavigationStrip, EnabledButtonsFollowTheSpreadAndTheDirection) {
    const auto bits = [](std::initializer_list<int> on) {
        quint16 set = 0;
        for (int b : on)
            set |= quint16(1u << b);
        return set;
    };
    TNavigationState cover{true, 0, 0, false, true, true, true};
    TNavigationState middle{true, 2, 0, true, true, false, false};
    TNavigationState last{true, 3, 0, true, false, false, false};
    TNavigationState firstOfLayout1{true, 1, 1, false, false, false, false};
    TNavigationState closed;
    const struct {
        const char *name;
        TNavigationState state;
        bool rtl;
        quint16 expected;
    } cases[] = {
        {"cover", cover, false, bits({6, 7, 9, 10, 11})},
        {"middle", middle, false, bits({4, 5, 6, 7, 8, 9})},
        {"last", last, false, bits({4, 5, 8})},
        {"first spread, layout 1", firstOfLayout1, false, bits({6, 7})},
        // Right to left tbFirst and tbPrev go towards the end of the book.
        {"cover, right to left", cover, true, bits({4, 5, 8, 10, 11})},
        {"last, right to left", last, true, bits({6, 7, 9})},
        {"no project", closed, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NavigationEnabledSet(c.state, c.rtl), c.expected);
    }
    EXPECT_EQ(NavigationBit(0, false), 4);
    EXPECT_EQ(NavigationBit(0, true), 7);
    EXPECT_EQ(NavigationBit(4, true), 9);
}

class NavigationTest : public MainWindowTest {
protected:
    TfmNavigation &N() { return *M().Navigation(); }
    void Click(const char *Name) { N().ButtonClick(N().Button(Name)); }
};

TEST_F(NavigationTest, ButtonsRunTheEditHandlerWithTheirCode) {
    ASSERT_TRUE(NewBook());
    E().Navigate(0, true);
    // The code is there while the handler runs, and gone afterwards.
    std::vector<int> seen;
    const auto run = N().OnEditCommand;
    N().OnEditCommand = [&](int Code) {
        seen.push_back(N().PressedButton());
        run(Code);
    };
    Click("tbNext");
    EXPECT_EQ(E().CurrentSpread, 1);
    Click("tbLast");
    const int last = static_cast<int>(E().Spreads.size()) - 1;
    EXPECT_EQ(E().CurrentSpread, last);
    N().UpdateButtons();
    EXPECT_FALSE(N().Button("tbNext")->isEnabled());
    EXPECT_FALSE(N().Button("tbLast")->isEnabled());
    EXPECT_TRUE(N().Button("tbFirst")->isEnabled());
    Click("tbFirst");
    EXPECT_EQ(E().CurrentSpread, 0);
    EXPECT_EQ(seen, std::vector<int>({6, 7, 4}));
    EXPECT_EQ(N().PressedButton(), kNoNavigationButton);
    // The caption of the shown spread.
    E().Navigate(1, true);
    N().UpdateButtons();
    EXPECT_FALSE(N().findChild<QLabel *>(QStringLiteral("labPage"))->text().isEmpty());
}

TEST_F(NavigationTest, PageCountChangesOnlyAfterConfirmation) {
    ASSERT_TRUE(NewBook(32));
    QComboBox *box = N().PageCountBox();
    ASSERT_EQ(box->count(), E().AllowedPageCounts.size());
    EXPECT_EQ(box->currentText(), QStringLiteral("32"));
    const int smaller = box->findText(QStringLiteral("24"));
    const int larger = box->findText(QStringLiteral("40"));
    ASSERT_GE(smaller, 0);
    ASSERT_GE(larger, 0);

    dialogs_.answers = {mrCancel};
    box->setCurrentIndex(smaller);
    N().ButtonClick(box);
    EXPECT_EQ(E().GetPageCount(), 32);
    EXPECT_EQ(dialogs_.shown.value(0),
              QStringLiteral("Your book gets fewer pages. The pages at its end are deleted with "
                             "their contents. Go on?"));
    N().UpdateButtons();
    EXPECT_EQ(box->currentText(), QStringLiteral("32"));

    dialogs_.answers = {mrOk};
    box->setCurrentIndex(larger);
    N().ButtonClick(box);
    EXPECT_EQ(E().GetPageCount(), 40);
    EXPECT_EQ(box->currentText(), QStringLiteral("40"));
}

TEST_F(NavigationTest, PopupShowsItsGroupAndHidesThumbnails) {
    ASSERT_TRUE(NewBook());
    E().Navigate(1, true);
    TZuPopupMenu *popup = N().Popup();
    ASSERT_NE(popup, nullptr);
    const auto visible = [popup] {
        QList<int> tags;
        for (QAction *a : popup->actions())
            if (a->isVisible() && !a->isSeparator())
                tags << MenuTag(a);
        return tags;
    };
    N().PreparePopup(false);
    EXPECT_EQ(visible(), QList<int>({512}));
    N().PreparePopup(true);
    const QList<int> onThumbs = visible();
    EXPECT_FALSE(onThumbs.contains(512));
    for (int tag : {260, 261, 262, 263, 266, 267})
        EXPECT_TRUE(onThumbs.contains(tag)) << tag;

    // A pop-up item runs the Edit handler with its code.
    E().Navigate(0, true);
    N().ButtonClick(FindPopupItemByTag(popup, 262));
    EXPECT_EQ(E().CurrentSpread, 1);

    QAction *thumbs = FindPopupItemByTag(popup, 512);
    ASSERT_TRUE(thumbs && thumbs->isChecked());
    thumbs->setChecked(false);
    N().ButtonClick(thumbs);
    EXPECT_FALSE(N().ThumbnailsShown());
    N().SaveState();
    EXPECT_EQ(UserIniReadString(QStringLiteral("navigation"), QStringLiteral("pages")), QStringLiteral("0"));
}

// What the bar has no room for the options menu offers: the buttons in
// their states, the caption and the page counts, which still ask before
// they change the book. The thumbnails' menu stays as it was.
TEST_F(NavigationTest, OptionsMenuOffersWhatTheBarHasNoRoomFor) {
    ASSERT_TRUE(NewBook(32));
    E().Navigate(2, true);
    N().UpdateButtons();
    auto *bar = N().findChild<TZuToolBar *>(QStringLiteral("ToolBar"));
    bar->Loaded();
    TZuPopupMenu *popup = N().Popup();
    auto *caption = popup->findChild<QAction *>(QStringLiteral("miCaption"));
    auto *pages = popup->findChild<QMenu *>(QStringLiteral("pmnuPages"));
    ASSERT_TRUE(caption && pages);
    const auto offered = [&](bool OnThumbnails) {
        N().PreparePopup(OnThumbnails);
        QStringList items;
        for (QAction *a : popup->actions())
            if (a->isVisible() && !a->isSeparator())
                items << (a == caption ? QStringLiteral("caption")
                          : a == pages->menuAction() ? QStringLiteral("pages")
                                                      : QString::number(MenuTag(a)));
        return items;
    };
    const auto narrow = [bar](int Width) {
        bar->resize(Width, bar->height());
        bar->ArrangeButtons();
    };
    narrow(1000);
    EXPECT_EQ(offered(false), QStringList({"512"}));
    // Room for the four spread buttons alone.
    narrow(150);
    EXPECT_EQ(offered(false), QStringList({"caption", "264", "265", "266", "267", "pages", "512"}));
    EXPECT_EQ(caption->text(), N().findChild<QLabel *>(QStringLiteral("labPage"))->text());
    EXPECT_FALSE(caption->isEnabled());
    for (const auto &[tag, name] : {std::pair{264, "tbMoveLeft"}, {265, "tbMoveRight"}, {266, "tbAdd"}, {267, "tbDelete"}})
        EXPECT_EQ(FindPopupItemByTag(popup, tag)->isEnabled(), N().Button(name)->isEnabled()) << name;
    EXPECT_EQ(pages->title(), N().PageCountBox()->toolTip());
    ASSERT_EQ(pages->actions().size(), N().PageCountBox()->count());
    QAction *now = nullptr, *more = nullptr;
    for (QAction *a : pages->actions()) {
        if (a->text() == u"32")
            now = a;
        if (a->text() == u"40")
            more = a;
    }
    ASSERT_TRUE(now && more);
    EXPECT_TRUE(now->isChecked());
    dialogs_.answers = {mrCancel};
    more->trigger();
    EXPECT_EQ(E().GetPageCount(), 32);
    dialogs_.answers = {mrOk};
    more->trigger();
    EXPECT_EQ(E().GetPageCount(), 40);
    // A button's item runs the Edit handler as the button does.
    E().Navigate(3, true);
    N().UpdateButtons();
    offered(false);
    FindPopupItemByTag(popup, 264)->trigger();
    EXPECT_EQ(E().CurrentSpread, 2) << "moved to the left";
    const QStringList thumbnails = offered(true);
    EXPECT_FALSE(thumbnails.contains(QStringLiteral("caption")));
    EXPECT_FALSE(thumbnails.contains(QStringLiteral("pages")));
    EXPECT_FALSE(thumbnails.contains(QStringLiteral("512")));
}

TEST_F(NavigationTest, StyleSwitchesHideMovesAndPageCount) {
    TZuNewData d = DemoBook();
    d.Style = QStringLiteral("compact");
    ASSERT_TRUE(M().NewProject(d));
    EXPECT_TRUE(N().Button("tbMoveLeft")->isHidden());
    EXPECT_TRUE(N().Button("tbMoveRight")->isHidden());
    EXPECT_TRUE(N().PageCountBox()->isHidden());
    EXPECT_FALSE(N().Navigator()->AllowDrag);
    EXPECT_FALSE(Menu("mnuEditPages")->menuAction()->isVisible());
    EXPECT_FALSE(Menu("mnuEditMove")->menuAction()->isVisible());

    dialogs_.answers = {mrNo}; // not saved
    ASSERT_TRUE(NewBook()) << dialogs_.shown.join(u'\n').toStdString();
    EXPECT_FALSE(N().Button("tbMoveLeft")->isHidden());
    EXPECT_FALSE(N().PageCountBox()->isHidden());
    EXPECT_TRUE(Menu("mnuEditPages")->menuAction()->isVisible());
}

// A click on a cell of the strip shows its spread once: the strip follows
// the editor without sending it back to the spread it leaves, nor again to
// the one it shows (each showing rebuilds the spread's pictures).
TEST_F(NavigationTest, ACellClickShowsItsSpreadOnce) {
    ASSERT_TRUE(NewBook(10));
    TFBDoublePagePreview &strip = *N().Navigator();
    ASSERT_GE(strip.CellCount(), 3);
    ASSERT_EQ(E().CurrentSpread, 0);
    QList<int> shown;
    const TFBEdit::TNotifyEvent bound = E().OnNavigate;
    E().OnNavigate = [&](TFBEdit &e) {
        shown << e.CurrentSpread;
        if (bound)
            bound(e);
    };
    for (const int target : {2, 1}) {
        SCOPED_TRACE(target);
        shown.clear();
        TFBDoublePageThumb *cell = strip.Cell(target);
        ASSERT_NE(cell, nullptr);
        const QPointF at(20, 20);
        QMouseEvent press(QEvent::MouseButtonPress, at, cell->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(cell, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, cell->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(cell, &release);
        EXPECT_EQ(shown, QList<int>{target});
        EXPECT_EQ(E().CurrentSpread, target);
        EXPECT_EQ(strip.SelectedIndex(), target);
    }
    E().OnNavigate = bound;
}

// A press on a spread's warning sign opens the project check of that
// spread; beside the sign, or where only an empty box is, it shows the
// spread and nothing more.
TEST_F(NavigationTest, WarningSignOpensTheCheckOfItsSpread) {
    ASSERT_TRUE(NewBook(10));
    TFBDoublePagePreview &strip = *N().Navigator();
    ASSERT_GE(strip.CellCount(), 4);
    const auto spread = [this](int i) {
        return dynamic_cast<TFBDoublePage *>(E().Spreads[size_t(i)].get());
    };
    // A picture far too small for its box on spread 2; spread 3 has only
    // empty boxes.
    QImage tiny(24, 16, QImage::Format_RGB32);
    tiny.fill(Qt::darkCyan);
    ASSERT_TRUE(tiny.save(Path(QStringLiteral("tiny.jpg")), "JPEG"));
    E().Navigate(2, true);
    ASSERT_NE(
        E().ObjectAdd(otImage, Path(QStringLiteral("tiny.jpg")), -10000, -10000, 130, 90, 0, 0),
        nullptr);
    E().Navigate(0, true);
    ASSERT_TRUE(ThumbShowsWarning(*spread(2)));
    ASSERT_TRUE(spread(3)->HasWarnings(0));
    ASSERT_FALSE(ThumbShowsWarning(*spread(3)));
    QList<QPair<int, int>> checks; // mode, the spread shown when it opens
    MainEntries().ShowProjectCheck = [&](int Mode, TFBLayoutObject *) {
        checks << qMakePair(Mode, E().CurrentSpread);
        return true;
    };
    const auto press = [&strip](int Cell, QPoint At) {
        TFBDoublePageThumb *cell = strip.Cell(Cell);
        QMouseEvent down(QEvent::MouseButtonPress, At, cell->mapToGlobal(At), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(cell, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, At, cell->mapToGlobal(At), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(cell, &up);
    };
    const QPoint sign = kThumbWarningOrigin + QPoint(7, 6);
    // On the sign, while the cover is shown.
    press(2, sign);
    EXPECT_EQ(E().CurrentSpread, 2);
    EXPECT_EQ(checks, (QList<QPair<int, int>>{{3, 2}}));
    // Beside it.
    checks.clear();
    E().Navigate(0, true);
    press(2, QPoint(30, 30));
    EXPECT_EQ(E().CurrentSpread, 2);
    EXPECT_TRUE(checks.isEmpty());
    // Where only an empty box is, from the strip or from the frame.
    press(3, sign);
    N().CheckSpread(3);
    EXPECT_EQ(E().CurrentSpread, 3);
    EXPECT_TRUE(checks.isEmpty());
}

// Without a project the strip is read-only and offers nothing to go to,
// move, add or delete: so it starts, and so a closed project leaves it.
TEST_F(NavigationTest, WithoutAProjectNothingLooksEnabled) {
    const auto expectIdle = [this] {
        EXPECT_TRUE(N().Navigator()->ReadOnly());
        for (const char *name : {"tbFirst", "tbPrev", "tbNext", "tbLast", "tbMoveLeft",
                                 "tbMoveRight", "tbAdd", "tbDelete"})
            EXPECT_FALSE(N().Button(name)->isEnabled()) << name;
        EXPECT_FALSE(N().PageCountBox()->isEnabled());
        EXPECT_EQ(N().PageCountBox()->count(), 0);
        EXPECT_TRUE(N().findChild<QLabel *>(QStringLiteral("labPage"))->text().isEmpty());
    };
    ASSERT_TRUE(E().NoProject);
    {
        SCOPED_TRACE("at the start");
        expectIdle();
    }
    ASSERT_TRUE(NewBook());
    EXPECT_FALSE(N().Navigator()->ReadOnly());
    EXPECT_TRUE(N().Button("tbAdd")->isEnabled());
    // A new book that fails closes the book it was to replace (a damaged
    // file leaves it open).
    TZuNewData failing = DemoBook();
    failing.Pages = kMaxProjectPages + 1;
    dialogs_.answers = {mrNo, mrOk};
    EXPECT_FALSE(M().NewProject(failing));
    ASSERT_TRUE(E().NoProject);
    {
        SCOPED_TRACE("after the project went");
        expectIdle();
    }
}

// The strip's host is as high as the strip: whole cells and the scroll bar
// below them in the window; without thumbnails the page view takes the room.
TEST_F(NavigationTest, HostShowsTheWholeStrip) {
    ASSERT_TRUE(NewBook(40));
    // The first idle moment shows the creative-mode tip.
    HandleModals();
    main_->show();
    QWidget *host = M().NavigationHost();
    TFBDoublePagePreview &strip = *N().Navigator();
    ASSERT_TRUE(WaitFor(
        [&] { return strip.isVisible() && strip.horizontalScrollBar()->isVisible(); }, 5000));
    const QRect hostRect(host->mapTo(main_.get(), QPoint(0, 0)), host->size());
    const auto inWindow = [this](const QWidget *w) {
        return QRect(w->mapTo(main_.get(), QPoint(0, 0)), w->size());
    };
    EXPECT_EQ(N().height(), host->height());
    EXPECT_GE(strip.viewport()->height(), kThumbCellHeight) << "the bottom of the cells";
    EXPECT_TRUE(hostRect.contains(inWindow(strip.horizontalScrollBar()))) << "the scroll bar";
    EXPECT_TRUE(hostRect.contains(inWindow(strip.Cell(0))));

    const int page = M().PageView()->height();
    const int before = host->height();
    N().ShowThumbnails(false);
    ASSERT_TRUE(WaitFor([&] { return host->height() < before; }, 5000));
    EXPECT_EQ(host->height(), N().findChild<QWidget *>(QStringLiteral("ToolBar"))->height());
    EXPECT_TRUE(
        WaitFor([&] { return M().PageView()->height() == page + before - host->height(); }, 5000))
        << M().PageView()->height() << " after " << page;
    N().ShowThumbnails(true);
    EXPECT_TRUE(WaitFor([&] { return host->height() == before; }, 5000));
    main_->hide();
}

TEST_F(NavigationTest, WorkspaceToolsFollowTheEditor) {
    ASSERT_TRUE(NewBook());
    TfmWorkspaceTools &w = *M().WorkspaceTools();
    EXPECT_TRUE(M().WorkspaceToolsHost()->isHidden());
    E().SetWorkspaceTool(2);
    w.Refresh();
    EXPECT_TRUE(w.Button("tbFreeZoom")->Down());
    EXPECT_FALSE(w.Button("tbSelect")->Down());
    w.ButtonClick(w.Button("tbSelect"));
    EXPECT_EQ(E().WorkspaceTool, 1);
    EXPECT_TRUE(w.Button("tbSelect")->Down());
    EXPECT_FALSE(w.Button("tbFreeZoom")->Down());
}

} // namespace

namespace {

class HebrewNavigationTest : public NavigationTest {
protected:
    void PrepareSettings(TZuMemIniFile &Ini) override {
        Ini.WriteString(QStringLiteral("common"), QStringLiteral("language"), QStringLiteral("hebrew"));
    }
};

// Right to left the first button goes to the last spread and follows what
// "next" may do; its hint says so.
TEST_F(HebrewNavigationTest, FirstButtonFollowsNext) {
    ASSERT_TRUE(RightToLeftLayout());
    ASSERT_TRUE(NewBook());
    const int last = static_cast<int>(E().Spreads.size()) - 1;
    E().Navigate(last, true);
    N().UpdateButtons();
    EXPECT_FALSE(N().Button("tbFirst")->isEnabled());
    EXPECT_FALSE(N().Button("tbPrev")->isEnabled());
    EXPECT_TRUE(N().Button("tbLast")->isEnabled());
    Click("tbLast");
    EXPECT_EQ(E().CurrentSpread, 0);
    Click("tbFirst");
    EXPECT_EQ(E().CurrentSpread, last);
    EXPECT_EQ(N().Button("tbFirst")->toolTip(), QString::fromUtf8("כפולה אחרונה"));
}

} // namespace
