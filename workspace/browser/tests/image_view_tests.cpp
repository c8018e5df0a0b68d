// The image browser of the main window: the drop-down arrows of its tool
// bar, the pictures of its buttons and menu, the arrows of its navigation
// in Hebrew, and the clip-art preview.

#include "controls/imagelist/zu_image_list.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/templatebox/template_box.h"
#include "controls/tests/widget_events.h"
#include "core/environment/settings.h"
#include "workspace/browser/browser_frames.h"
#include "workspace/browser/fm_image_view.h"
#include "workspace/tests/main_window_fixture.h"

#include <QLayout>
#include <QTabWidget>
#include <QToolButton>

namespace {

class ImageBrowser : public wtest::MainWindowTest {
protected:
    void SetUp() override {
        wtest::MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(NewBook());
        images_ = ImageViewFrame(M());
        ASSERT_NE(images_, nullptr);
    }
    QToolButton *B(const char *Name) {
        auto *b = images_->findChild<QToolButton *>(QLatin1String(Name));
        EXPECT_NE(b, nullptr) << Name;
        return b;
    }
    static QImage Picture(const QToolButton *Button) {
        return Button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // Frame Index of a strip as the lists hold it.
    static QImage Frame(const char *Strip, int Index, bool Mirrored) {
        TZuImageList list(16, 16);
        LoadImageListPair(&list, nullptr, QLatin1String(Strip));
        if (Mirrored)
            MirrorImageListEntry(&list, Index);
        return list.GetBitmap(Index).convertToFormat(QImage::Format_ARGB32);
    }
    TfmImageView *images_ = nullptr;
};

// Each arrow drops the items of its own button, whichever was open before.
TEST_F(ImageBrowser, ArrowsDropTheirOwnItems) {
    const struct {
        const char *button;
        QList<int> shown;
    } cases[] = {
        {"tbSize", {256, 257, 258}},
        {"tbSort", {512, 513, 514, 515, 516, 517, 518}},
        {"tbOptions", {1024, 1025, 1026, 1027}},
        {"tbSize", {256, 257, 258}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ctest::MenuArrowTags(B(c.button)), c.shown) << c.button;
}

// The buttons show the browser's own pictures, and so do the menu's
// insert, size and sort items.
TEST_F(ImageBrowser, ButtonsAndMenuShowTheirOwnPictures) {
    const struct {
        const char *button;
        const char *strip;
        int frame;
    } cases[] = {
        {"tbInsert", "ZU_IL_IMAGES", 0},    {"tbSize", "ZU_IL_IMAGES", 1},     {"tbSort", "ZU_IL_IMAGES", 2},
        {"sbtNaviFirst", "ZU_IL_NAVI", 0}, {"sbtNaviPrev", "ZU_IL_NAVI", 1}, {"sbtNaviNext", "ZU_IL_NAVI", 2},
        {"sbtNaviLast", "ZU_IL_NAVI", 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Picture(B(c.button)), Frame(c.strip, c.frame, false)) << c.button;
    for (int tag : {768, 769, 770}) {
        const QAction *item = FindPopupItemByTag(images_->Menu(), tag);
        ASSERT_NE(item, nullptr) << tag;
        EXPECT_FALSE(item->icon().isNull()) << tag;
    }
}

// A clip art fills the preview at the largest size of its shape, not the
// size of its small cell.
TEST_F(ImageBrowser, ClipartPreviewFillsThePanel) {
    auto *pages = images_->findChild<QTabWidget *>(QStringLiteral("PageControl"));
    ASSERT_NE(pages, nullptr);
    pages->setCurrentIndex(1);
    TTemplateBox *box = images_->ClipartBox();
    ASSERT_GT(box->CellCount(), 0);
    TImagePreview *preview = images_->Preview();
    preview->resize(300, 200);
    box->Cells(0)->Select(Qt::NoModifier);
    images_->RefreshPreview();
    ASSERT_NE(preview->Clipart(), nullptr);
    const QRect drawn = preview->DrawnRect();
    const QRect room = preview->rect().adjusted(16, 16, -16, -16);
    EXPECT_TRUE(room.contains(drawn));
    EXPECT_TRUE(drawn.width() == room.width() || drawn.height() == room.height())
        << drawn.width() << "x" << drawn.height() << " in " << room.width() << "x" << room.height();
}

// The preview panel keeps its height while it is hidden, and shown from the
// menu it takes that height again instead of a sliver.
TEST_F(ImageBrowser, PreviewPanelKeepsItsHeightWhileHidden) {
    HandleModals();
    M().show();
    WaitFor([this] { return M().isVisible(); }, 2000);
    auto *panel = images_->findChild<QWidget *>(QStringLiteral("panPreview"));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isHidden());
    images_->SaveSettings();
    EXPECT_EQ(UserIniReadString(QStringLiteral("imageview"), QStringLiteral("splitter")), QStringLiteral("80"));
    QAction *preview = FindPopupItemByTag(images_->Menu(), 1026);
    ASSERT_NE(preview, nullptr);
    for (int round = 0; round < 2; ++round) {
        preview->trigger();
        WaitFor([panel] { return panel->height() > 0; }, 2000);
        ASSERT_FALSE(panel->isHidden()) << round;
        EXPECT_EQ(panel->height(), 80) << round;
        preview->trigger();
        ASSERT_TRUE(panel->isHidden()) << round;
    }
}

// A height of 0 that an earlier run wrote for the hidden panel gives the
// panel its first height, not a sliver.
class ImageBrowserWithPreview : public ImageBrowser {
protected:
    void PrepareSettings(TZuMemIniFile &Ini) override {
        Ini.WriteString(QStringLiteral("imageview"), QStringLiteral("view"), QStringLiteral("1;0;0;1;0"));
        Ini.WriteString(QStringLiteral("imageview"), QStringLiteral("splitter"), QStringLiteral("0"));
    }
};

TEST_F(ImageBrowserWithPreview, StoredHeightOfNothingGivesTheFirstHeight) {
    HandleModals();
    M().show();
    auto *panel = images_->findChild<QWidget *>(QStringLiteral("panPreview"));
    ASSERT_NE(panel, nullptr);
    WaitFor([panel] { return panel->height() > 0; }, 2000);
    ASSERT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->height(), 80);
}

class HebrewImageBrowser : public ImageBrowser {
protected:
    void PrepareSettings(TZuMemIniFile &Ini) override {
        Ini.WriteString(QStringLiteral("common"), QStringLiteral("language"), QStringLiteral("hebrew"));
    }
};

// Right to left the first picture's button stands right and its arrow
// points right: the navigation pictures are mirrored.
TEST_F(HebrewImageBrowser, NavigationArrowsPointTheirWay) {
    const QList<const char *> arrows = {"sbtNaviFirst", "sbtNaviPrev", "sbtNaviNext", "sbtNaviLast"};
    for (int i = 0; i < arrows.size(); ++i)
        EXPECT_EQ(Picture(B(arrows[i])), Frame("ZU_IL_NAVI", i, true)) << arrows[i];
    images_->findChild<QWidget *>(QStringLiteral("panNavigate"))->show();
    images_->findChild<QWidget *>(QStringLiteral("panNavigate"))->layout()->activate();
    EXPECT_GT(B("sbtNaviFirst")->x(), B("sbtNaviLast")->x());
}

} // namespace
