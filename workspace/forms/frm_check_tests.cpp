// The project check on the demo book in the main window: the order and
// numbers of the problems, the critical ones that stop an order, the
// outlined element, the buttons, and the check reached from the menus.

#include "workspace/forms/frm_check.h"

#include "controls/views/img_view32.h"
#include "document/editor/preview_edit.h"
#include "document/elements/image_object.h"
#include "document/model/double_page.h"
#include "workspace/tests/main_window_fixture.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace {

TEST(CheckRules, ProblemsInTheCheckOrder) {
    struct Case {
        TFBWarningStates warnings;
        quint8 kind;
        std::vector<int> numbers;
        std::vector<int> images;
        bool critical;
    };
    const auto bit = [](TFBWarningState w) { return WarningBit(w); };
    const Case cases[] = {
        {bit(wlEmpty), otImage, {}, {}, false},
        {bit(wlSpelling) | bit(wlLowRes), otText, {1, 9}, {9, 9}, false},
        {bit(wlOverlapsBleed) | bit(wlEmptySpine) | bit(wlTextCut), otSpine, {3, 5, 6}, {10, 11, 9}, false},
        {bit(wlIntegrity), otImage, {12}, {10}, true},
        {bit(wlIntegrity), otCalendarium, {17}, {10}, true},
        {bit(wlEmptyButEffects) | bit(wlEmpty), otImage, {23}, {9}, false},
        {bit(wlInvalidCharacter) | bit(wlNearMiddle) | bit(wlOverlapsMiddle) | bit(wlBadRes), otText,
         {2, 7, 8, 10}, {10, 9, 9, 10}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "warnings " << c.warnings << " kind " << int(c.kind));
        std::vector<int> numbers, images;
        bool critical = false;
        for (const TCheckProblem &p : ProblemsOfWarnings(c.warnings, c.kind)) {
            numbers.push_back(p.Number);
            images.push_back(p.Image);
            critical = critical || p.Critical;
        }
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(images, c.images);
        EXPECT_EQ(critical, c.critical);
    }
}

class ProjectCheck : public wtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(NewBook());
        QImage tiny(20, 15, QImage::Format_RGB32);
        tiny.fill(Qt::red);
        photo_ = Path(QStringLiteral("tiny.jpg"));
        ASSERT_TRUE(tiny.save(photo_, "JPEG"));
    }
    // The first middle spread.
    int Middle() const {
        for (size_t i = 0; i < E_().Spreads.size(); ++i)
            if (E_().Spreads[i]->Place().Part == 2)
                return static_cast<int>(i);
        return -1;
    }
    const TFBEdit &E_() const { return *main_->Editor(); }
    // A picture far too small for its box: a resolution warning.
    TFBLayoutObject *SmallPicture(float X) { return E().ObjectAdd(otImage, photo_, X, 100, 120, 90, 0, 0); }
    QString photo_;
};

// On a middle spread the right page's problems come first; a missing
// picture file is critical and OK is refused; the other problem is not.
TEST_F(ProjectCheck, RightPageFirstAndMissingFileIsCritical) {
    const int middle = Middle();
    ASSERT_GE(middle, 0);
    E().Navigate(middle);
    TFBEdit &e = E();
    const float pageWidth = e.BookFormat.Parts[2].Width;
    TFBLayoutObject *left = SmallPicture(pageWidth / 2);
    TFBLayoutObject *right = SmallPicture(pageWidth * 1.5f);
    ASSERT_TRUE(left && right);
    ASSERT_NE(left->Ini->Page, right->Ini->Page);
    // The left picture's file goes from the project folder.
    const QString data = ExpandStoredPath(left->Ini->ReadString(QStringLiteral("data")));
    ASSERT_TRUE(QFile::remove(data + QStringLiteral(".image")));

    TfrmCheck check(e);
    ASSERT_TRUE(check.Collect(cmOrder, -1, nullptr));
    ASSERT_EQ(check.Groups().size(), 1u);
    EXPECT_EQ(check.Groups()[0].Spread, middle);
    const auto &problems = check.Problems();
    ASSERT_GE(problems.size(), 3u);
    EXPECT_EQ(problems.front().Record, right->Ini);
    EXPECT_EQ(problems.back().Record, left->Ini);
    EXPECT_EQ(problems.back().Number, 12);
    EXPECT_TRUE(problems.back().Critical);
    EXPECT_TRUE(check.Critical());
    EXPECT_EQ(check.FocusedProblem(), 0);

    dialogs_.shown.clear();
    check.findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    EXPECT_EQ(check.result(), int(QDialog::Rejected)); // still open
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_EQ(
        dialogs_.shown[0],
        QStringLiteral("The project holds problems that must be fixed before it can be ordered "
                       "(missing files or characters that cannot be printed)."));
    // The last problem is the missing file, explained below the tree.
    check.findChild<QToolButton *>(QStringLiteral("sbtNaviLast"))->click();
    EXPECT_EQ(check.FocusedProblem(), static_cast<int>(problems.size()) - 1);
    EXPECT_EQ(
        check.findChild<QLabel *>(QStringLiteral("labError"))->text(),
        QStringLiteral(
            "The picture's file is missing from the project or cannot be read. Place the picture "
            "again."));
}

// The focused element is outlined in opaque red on the preview of its
// spread; the buttons follow the focus; a spread's line hands the focus on.
TEST_F(ProjectCheck, OutlineAndButtons) {
    const int middle = Middle();
    E().Navigate(middle);
    // Records stay; the editor's layers go as it moves on.
    TFBLayoutObject *layer = SmallPicture(E().BookFormat.Parts[2].Width * 1.5f);
    ASSERT_TRUE(layer);
    TFBObjectIni *first = layer->Ini;
    E().Navigate(middle + 1);
    layer = SmallPicture(E().BookFormat.Parts[2].Width * 1.5f);
    ASSERT_TRUE(layer);
    TFBObjectIni *second = layer->Ini;
    E().Navigate(0);

    TfrmCheck check(E());
    ASSERT_TRUE(check.Collect(cmMenu, -1, nullptr));
    ASSERT_EQ(check.Groups().size(), 2u);
    EXPECT_FALSE(check.Critical());
    auto *btFirst = check.findChild<QToolButton *>(QStringLiteral("sbtNaviFirst"));
    auto *btPrev = check.findChild<QToolButton *>(QStringLiteral("sbtNaviPrev"));
    auto *btNext = check.findChild<QToolButton *>(QStringLiteral("sbtNaviNext"));
    auto *btLast = check.findChild<QToolButton *>(QStringLiteral("sbtNaviLast"));
    EXPECT_FALSE(btFirst->isEnabled());
    EXPECT_FALSE(btPrev->isEnabled());
    EXPECT_TRUE(btNext->isEnabled());
    EXPECT_EQ(check.ShownSpread(), middle);

    const auto redAlongOutline = [&check](TFBObjectIni *Record) {
        check.View().UpdateBuffer();
        const Bitmap32 &buffer = check.View().Buffer();
        TFBLayoutObject *layer = nullptr;
        TLayerCollection &layers = check.View().Layers();
        for (int i = 0; i < layers.Count(); ++i)
            if (auto *l = dynamic_cast<TFBLayoutObject *>(layers.Items(i)); l && l->Ini == Record)
                layer = l;
        if (!layer)
            return -1;
        const QRect r = layer->GetOutlineBounds().adjusted(1, 1, -1, -1);
        int red = 0;
        for (int x = r.left() + 2; x < r.right() - 2; ++x)
            for (int y : {r.top(), r.bottom()})
                for (int dy = -1; dy <= 1; ++dy)
                    if (buffer.PixelS(x, y + dy) == kCheckOutlineColor) {
                        ++red;
                        break;
                    }
        return red * 100 / std::max(1, r.width() - 4);
    };
    EXPECT_GE(redAlongOutline(first), 90);

    btNext->click();
    EXPECT_EQ(check.ShownSpread(), middle + 1);
    EXPECT_FALSE(btNext->isEnabled());
    EXPECT_FALSE(btLast->isEnabled());
    EXPECT_TRUE(btFirst->isEnabled());
    EXPECT_GE(redAlongOutline(second), 90);

    // The second spread's line gives the focus to its problem.
    auto *tree = check.findChild<QTreeView *>(QStringLiteral("VST"));
    btFirst->click();
    tree->setCurrentIndex(tree->model()->index(1, 0));
    EXPECT_EQ(check.FocusedProblem(), 1);
    EXPECT_TRUE(tree->isExpanded(tree->model()->index(0, 0)));
}

// Menu check of a book whose only warnings are empty boxes: no list, the
// message instead. The element check lists the element's own problems.
TEST_F(ProjectCheck, EmptyBoxesAreNoProblem) {
    M().SetCreativeMode(true, false);
    A("mnuObjectAddImage")->trigger();
    ASSERT_TRUE(E().HasWarnings(0));
    dialogs_.shown.clear();
    EXPECT_TRUE(ShowProjectCheck(E(), cmMenu, -1, nullptr));
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_EQ(dialogs_.shown[0], QStringLiteral("No problems were found in the project."));

    TFBLayoutObject *small = SmallPicture(50);
    TfrmCheck check(E());
    ASSERT_TRUE(check.Collect(cmElement, -1, small));
    ASSERT_EQ(check.Groups().size(), 1u);
    EXPECT_EQ(check.Groups()[0].Element, small->Ini);
    EXPECT_EQ(check.windowTitle(), QStringLiteral("Check of the element"));
    EXPECT_FALSE(check.findChild<QPushButton *>(QStringLiteral("btOK"))->isVisibleTo(&check));
    EXPECT_EQ(check.findChild<QPushButton *>(QStringLiteral("btCancel"))->text(), QStringLiteral("Close"));
    check.findChild<QPushButton *>(QStringLiteral("btCancel"))->click();
    EXPECT_EQ(check.result(), int(QDialog::Accepted));
}

// The order of a book with a warning goes through the check to the order
// flow; the main view keeps its layers when the check closes.
TEST_F(ProjectCheck, OrderGoesOnThroughTheCheck) {
    int orders = 0;
    MainEntries().RunOrderFlow = [&orders](TFBEdit &, QWidget *) { ++orders; };
    ASSERT_TRUE(SmallPicture(50));
    const int layers = M().PageView()->Image().Layers().Count();
    QStringList seen;
    const QString book = Path(QStringLiteral("Order.vbk"));
    WhenModal([&seen, book](QWidget *w) {
        if (auto *check = qobject_cast<TfrmCheck *>(w)) {
            seen << QString::number(check->Problems().size());
            check->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
        } else if (auto *fd = w->findChild<QFileDialog *>(QStringLiteral("FileDialog"))) {
            fd->setDirectory(QFileInfo(book).absolutePath());
            if (auto *name = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(book).fileName());
            else
                fd->selectFile(QFileInfo(book).fileName());
            static_cast<QDialog *>(fd)->accept();
        } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
            dialog->reject();
        }
    });
    // Saved first (OK), the warning, the check (OK above), the confirmation.
    dialogs_.answers = {mrOk, mrOk, mrOk};
    dialogs_.check = 1;
    A("mnuOrderOrder")->trigger();
    EXPECT_EQ(seen, QStringList{QStringLiteral("1")});
    EXPECT_EQ(orders, 1);
    EXPECT_EQ(M().PageView()->Image().Layers().Count(), layers);
    EXPECT_TRUE(E().Previews.empty());
}

} // namespace
