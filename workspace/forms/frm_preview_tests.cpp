// The preview window on the demo book: where its buttons and keys lead,
// left to right and right to left, its zoom, and the editor's spread after
// it closes.

#include "workspace/forms/frm_preview.h"

#include "controls/imagelist/zu_image_list.h"
#include "controls/toolbar/zu_toolbar.h"
#include "controls/views/img_view32.h"
#include "document/model/double_page.h"
#include "document/editor/preview_edit.h"
#include "graphics/views/tool_layers.h"
#include "workspace/tests/main_window_fixture.h"

#include <QLabel>

namespace {

TEST(PreviewRules, ButtonTargets) {
    struct Case {
        int button, current, count;
        bool rtl;
        int target;
    };
    const Case cases[] = {
        {0, 2, 5, false, 0}, {1, 2, 5, false, 1}, {2, 2, 5, false, 3}, {3, 2, 5, false, 4},
        {2, 4, 5, false, 4}, {1, 0, 5, false, 0},
        // Right to left First is the last spread, Previous the next one.
        {0, 2, 5, true, 4},  {1, 2, 5, true, 3},  {2, 2, 5, true, 1},  {3, 2, 5, true, 0},
        {0, 0, 0, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " from " << c.current << " rtl " << c.rtl);
        EXPECT_EQ(PreviewTarget(c.button, c.current, c.count, c.rtl), c.target);
    }
}

class PreviewWindow : public wtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(NewBook(10));
        ASSERT_GE(E().Spreads.size(), 3u);
    }
};

TEST_F(PreviewWindow, KeysButtonsAndZoom) {
    E().Navigate(1);
    TfrmPreview f(E());
    TFBPreview &p = *f.Preview();
    const int last = static_cast<int>(p.Spreads.size()) - 1;
    EXPECT_EQ(p.CurrentSpread, 1);
    EXPECT_TRUE(f.findChild<TZuToolBar *>(QStringLiteral("ToolBar"))->isVisibleTo(&f));
    EXPECT_EQ(p.Mode, 1);
    ASSERT_NE(f.Zoom(), nullptr);
    EXPECT_EQ(f.Zoom()->ZoomLevels().size(), 12);

    f.FormKeyDown(Qt::Key_End);
    EXPECT_EQ(p.CurrentSpread, last);
    EXPECT_FALSE(f.ButtonEnabled(2));
    EXPECT_FALSE(f.ButtonEnabled(3));
    // Space on the last spread does nothing (and is taken).
    EXPECT_TRUE(f.FormKeyDown(Qt::Key_Space));
    EXPECT_EQ(p.CurrentSpread, last);
    f.FormKeyDown(Qt::Key_Left);
    EXPECT_EQ(p.CurrentSpread, last - 1);
    f.FormKeyDown(Qt::Key_Home);
    EXPECT_EQ(p.CurrentSpread, 0);
    EXPECT_FALSE(f.ButtonEnabled(0));
    EXPECT_TRUE(f.ButtonEnabled(2));
    f.FormKeyDown(Qt::Key_Space);
    EXPECT_EQ(p.CurrentSpread, 1);
    // A new zoom layer after each move, on the levels.
    ASSERT_NE(f.Zoom(), nullptr);
    f.Zoom()->SetZoom(300);
    EXPECT_NEAR(f.View().ScaleX(), 3.0, 1e-9);
    QString caption;
    dynamic_cast<TFBDoublePage *>(p.Spreads[1].get())->GetCaption(caption);
    EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("labPage"))->text(), caption);
}

// Once shown, the spread fills the view but for a margin of 32 px; a zoom
// chosen by the user stays when the view's size changes.
TEST_F(PreviewWindow, OpensFittedToItsView) {
    dialogs_.answers = {mrOk};
    TfrmPreview f(E());
    f.show();
    ASSERT_TRUE(
        WaitFor([&f] { return f.isVisible() && f.View().ViewportSize().width() > 400; }, 5000));
    const QSize view = f.View().ViewportSize();
    const QSize spread(f.View().Bitmap().Width(), f.View().Bitmap().Height());
    ASSERT_FALSE(spread.isEmpty());
    const double scale = f.Zoom()->Zoom() / 100;
    EXPECT_NEAR(std::max(spread.width() * scale - (view.width() - 64),
                         spread.height() * scale - (view.height() - 64)),
                0, std::max(spread.width(), spread.height()) * 0.01 + 1);
    EXPECT_NEAR(f.View().ScaleX(), scale, 1e-9);

    f.Zoom()->SetZoom(300);
    f.resize(f.width() - 50, f.height() - 50);
    f.findChild<TImgView32 *>(QStringLiteral("Image"))->resize(view - QSize(50, 50));
    EXPECT_EQ(f.Zoom()->Zoom(), 300);
}

// The editor shows the spread looked at last; closing on the spread it
// shows leaves it alone. The editor's view keeps its layers.
TEST_F(PreviewWindow, EditorFollowsThePreview) {
    E().Navigate(1);
    const int layers = M().PageView()->Image().Layers().Count();
    int navigations = 0;
    const auto previous = E().OnNavigate;
    E().OnNavigate = [&navigations, previous](TFBEdit &Edit) {
        ++navigations;
        if (previous)
            previous(Edit);
    };
    int key = Qt::Key_End;
    WhenModal([&key](QWidget *w) {
        if (auto *f = qobject_cast<TfrmPreview *>(w)) {
            f->FormKeyDown(key);
            f->FormKeyDown(Qt::Key_Escape);
        }
    });
    dialogs_.answers = {mrOk};
    ASSERT_TRUE(A("mnuViewPreview")->isEnabled());
    A("mnuViewPreview")->trigger();
    EXPECT_EQ(E().CurrentSpread, static_cast<int>(E().Spreads.size()) - 1);
    EXPECT_EQ(navigations, 1);
    EXPECT_TRUE(E().Previews.empty());
    EXPECT_EQ(M().PageView()->Image().Layers().Count(), layers);

    // On the spread already shown: no navigation.
    key = Qt::Key_Space;
    navigations = 0;
    dialogs_.answers = {mrOk};
    A("mnuViewPreview")->trigger();
    EXPECT_EQ(navigations, 0);
    E().OnNavigate = previous;
}

} // namespace
