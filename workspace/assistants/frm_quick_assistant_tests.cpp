// The quick assistant and its picture lists on the demo photo book: the
// picture limit of a template book, quarter turns, the extension filter,
// the size check and the progress window of large additions, deleting
// copies, the drop marker and re-ordering, and the three modes' pages and
// answers.

#include "workspace/assistants/frm_quick_assistant.h"

#include "controls/tests/widget_events.h"
#include "controls/thumbnails/image_list_model.h"
#include "controls/views/thumb_delegate.h"
#include "core/util/progress_window.h"
#include "core/util/shell.h"
#include "document/elements/object_kinds.h"
#include "document/model/double_page.h"
#include "document/model/object_ini.h"
#include "ui_frm_quick_assistant.h"
#include "workspace/assistants/fm_quick_assistant.h"
#include "workspace/tests/main_window_fixture.h"

#include <QImage>
#include <QPushButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

namespace {

// Four turns one way come back to 0. One turn the other way from 0 wraps to 3, and one turn
// forward from 3 wraps to 0.
TEST(QuickAssistantRules, QuarterTurnsWrapBothWays) {
    int turns = 0;
    for (int i = 0; i < 4; ++i)
        turns = QuarterTurned(turns, true);
    EXPECT_EQ(turns, 0);
    EXPECT_EQ(QuarterTurned(0, false), 3);
    EXPECT_EQ(QuarterTurned(3, true), 0);
    EXPECT_EQ(QuarterTurned(2, false), 1);
}

// The cell spans x 100 to 189. In the collection it splits into thirds of 30: 100–129 gives -1,
// 130–159 gives 0, and 160–189 gives 1. For the browser it splits into halves at 145: 144 gives
// -1, and 145 and above give 1, so 0 does not occur.
TEST(QuickAssistantRules, DropMarkerByThirdsOrHalves) {
    const QRect cell(100, 0, 90, 90);
    const struct {
        int x;
        bool browser;
        int kind;
    } cases[] = {
        {100, false, -1}, {129, false, -1}, {130, false, 0}, {159, false, 0}, {160, false, 1}, {189, false, 1},
        {144, true, -1},  {145, true, 1},   {189, true, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DropMarkerKind(cell, c.x, c.browser), c.kind) << c.x << ' ' << c.browser;
}

// Checks that placeholders match in any letter case, that a repeated one is filled each time, and
// that the name and description are HTML-escaped while the root is not.
TEST(QuickAssistantRules, IntroTextFillsEveryPlaceholderEscaped) {
    TZuAutoFillData d;
    d.TemplateName = QStringLiteral("Sea <&> sun");
    d.Description = QStringLiteral("A \"summer\" book");
    d.TemplatePages = 24;
    d.ImageCount = 20;
    const QString html = TfrmQuickAssistant::IntroText(
        QStringLiteral("<link href=\"{ROOT}/tips.css\"><h4>{Template}</h4>{description} {pages}/{images} {pages}"),
        QStringLiteral("/data/lang"), d);
    EXPECT_EQ(html, QStringLiteral("<link href=\"/data/lang/tips.css\"><h4>Sea &lt;&amp;&gt; sun</h4>"
                                   "A &quot;summer&quot; book 24/20 24"));
}

// Sends the key straight to the widget, so no focus or visible window is needed.
void PressDelete(QWidget *List) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(List, &press);
}

// Records what the progress window is asked to do.
class TProgressRecorder : public TProgressWindowHost {
public:
    void ShowProgressWindow(const QString &Caption, const QString &, const QImage *, bool) override {
        shown << Caption;
        open = true;
    }
    void SetPosition(int Value, int) override { positions << Value; }
    bool Cancelled() const override { return false; }
    void FreeProgressWindow() override { open = false; }
    bool HasProgressWindow() const override { return open; }
    QStringList shown;
    QList<int> positions;
    bool open = false;
};

// Each test gets a new six-page book, a user collections folder registered as {_collections} so
// that the dialog's tmpcollection lands there, and a photos folder.
class QuickAssistantTest : public wtest::MainWindowTest {
protected:
    void SetUp() override {
        wtest::MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterVirtualPath(QStringLiteral("_collections"), Path(QStringLiteral("user/collections")), vpCreate);
        ASSERT_TRUE(NewBook(6)) << E().LastError.toStdString();
        photos_ = Path(QStringLiteral("photos"));
        QDir().mkpath(photos_);
    }
    void TearDown() override {
        // The form goes first, so its destructor runs while the main window and virtual paths
        // still exist.
        form_.reset();
        InstallProgressWindowHost();
        wtest::MainWindowTest::TearDown();
    }

    // A small JPEG of its own colour.
    QString Photo(const QString &Name, int Hue = 0) {
        // Each hue gives a different picture, so the copies differ in content.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(Hue % 360, 200, 200));
        const QString file = photos_ + u'/' + Name;
        EXPECT_TRUE(image.save(file, "JPEG"));
        return file;
    }
    QStringList Photos(int Count) {
        QStringList files;
        for (int i = 0; i < Count; ++i)
            files << Photo(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), i * 17);
        return files;
    }
    // A file of Size bytes that takes no disk space.
    QString Sparse(const QString &Name, qint64 Size) {
        const QString file = photos_ + u'/' + Name;
        QFile f(file);
        // Resizing a new, empty file extends it without writing data, which gives the size checks
        // large files cheaply.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(Size));
        return file;
    }

    TfrmQuickAssistant &Open(quint8 Mode, int ImageCount = 0, const QString &Folder = {}) {
        TZuAutoFillData d;
        d.AssistantMode = Mode;
        d.ImageCount = ImageCount;
        // A null Folder means the photos folder. An empty but non-null one is passed as it is,
        // which the last test relies on.
        d.PictureFolder = Folder.isNull() ? photos_ : Folder;
        form_ = std::make_unique<TfrmQuickAssistant>(E());
        form_->InitDialog(d);
        return *form_;
    }
    // The browser listing the picture folder, with the rows of Files selected.
    void SelectInBrowser(const QStringList &Files) {
        TfmQuickAssistant &images = *form_->Images();
        // The browser lists asynchronously. This waits up to 10 seconds for the listing of the
        // photos folder to end before rows can be selected.
        ASSERT_TRUE(WaitFor([&] { return !images.Listing() && images.Folder() == photos_; }, 10000));
        QItemSelectionModel *sel = images.LV()->selectionModel();
        sel->clearSelection();
        for (const QString &f : Files)
            sel->select(images.Browser()->index(images.Browser()->RowOfPath(f)), QItemSelectionModel::Select);
    }
    // The folder where the dialog copies collected pictures.
    QString Collected() const { return ExpandPath(QStringLiteral("{tmpcollection}")); }
    QStringList CopiesOnDisk() const { return QDir(Collected()).entryList(QDir::Files, QDir::Name); }

    QString photos_;
    std::unique_ptr<TfrmQuickAssistant> form_;
};

// Limit 20 with 18 collected: three more are refused with one message naming 20, two more pass,
// and a double click once full shows a second message.
TEST_F(QuickAssistantTest, TemplateBookLimitRefusesThreeMoreOfTwentyTakesTwo) {
    const QStringList files = Photos(23);
    TfrmQuickAssistant &f = Open(1, 20);
    f.ShowPage(1);
    ASSERT_TRUE(f.Collection()->AddSelection(files.mid(0, 18), -1));
    ASSERT_EQ(f.Collection()->Count(), 18);

    auto *add = static_cast<QToolButton *>(f.Images()->Button("tbAdd"));
    SelectInBrowser(files.mid(18, 3));
    add->click();
    EXPECT_EQ(f.Collection()->Count(), 18);
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_TRUE(dialogs_.shown[0].contains(QLatin1String("20"))) << dialogs_.shown[0].toStdString();

    SelectInBrowser(files.mid(18, 2));
    add->click();
    EXPECT_EQ(f.Collection()->Count(), 20);
    EXPECT_EQ(dialogs_.shown.size(), 1);
    EXPECT_EQ(CopiesOnDisk().size(), 20);
    // Full now: a double click adds nothing more.
    f.Images()->OnItemDoubleClick(files[22]);
    EXPECT_EQ(f.Collection()->Count(), 20);
    EXPECT_EQ(dialogs_.shown.size(), 2);
}

// Only files whose whole extension is an image extension are listed, in any letter case. ".jpgx",
// ".jpg.txt", no extension and ".png" are all left out.
TEST_F(QuickAssistantTest, BrowserListsWholeImageExtensionsOnly) {
    for (const char *name : {"a.JPG", "b.jpgx", "c.jpeg", "d.png", "e", "f.jpe", "g.jpg.txt"})
        Photo(QLatin1String(name));
    TfrmQuickAssistant &f = Open(0);
    f.ShowPage(1);
    TfmQuickAssistant &images = *f.Images();
    ASSERT_TRUE(WaitFor([&] { return !images.Listing() && images.Folder() == photos_; }, 10000));
    QStringList names;
    for (const QString &file : images.Files())
        names << QFileInfo(file).fileName();
    names.sort();
    EXPECT_EQ(names, QStringList({"a.JPG", "c.jpeg", "f.jpe"}));
}

// The arrows of the size and sort buttons drop their own items, in either
// order, not the whole menu nor the group opened before.
TEST_F(QuickAssistantTest, SizeAndSortArrowsDropTheirOwnItems) {
    Photos(2);
    TfrmQuickAssistant &f = Open(0);
    f.ShowPage(1);
    TfmQuickAssistant &images = *f.Images();
    ASSERT_TRUE(WaitFor([&] { return !images.Listing() && images.Folder() == photos_; }, 10000));
    // The menu tags each arrow should show. tbSize is asked again after tbSort, so items of an
    // earlier menu must not leak into a later one.
    const struct {
        const char *button;
        QList<int> shown;
    } cases[] = {
        {"tbSize", {256, 257, 258}},
        {"tbSort", {512, 513, 514, 515, 516}},
        {"tbSize", {256, 257, 258}},
    };
    for (const auto &c : cases) {
        auto *button = images.findChild<QToolButton *>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_EQ(ctest::MenuArrowTags(button), c.shown) << c.button;
    }
}

TEST_F(QuickAssistantTest, SizeCheckAndProgressWindowOfLargeAdditions) {
    TProgressRecorder progress;
    SetProgressWindowHost(&progress);
    TfrmQuickAssistant &f = Open(0);
    TfmQuickAssistant &c = *f.Collection();

    // Two pictures of 1 MiB: copied without the progress window.
    const QStringList small{Sparse(QStringLiteral("s1.jpg"), 1 << 20), Sparse(QStringLiteral("s2.jpg"), 1 << 20)};
    ASSERT_TRUE(c.AddSelection(small, -1));
    EXPECT_TRUE(progress.shown.isEmpty());
    // Four of 1 MiB: under the progress window, moved on after each copy.
    QStringList large;
    for (int i = 0; i < 4; ++i)
        large << Sparse(QStringLiteral("l%1.jpg").arg(i), 1 << 20);
    ASSERT_TRUE(c.AddSelection(large, -1));
    EXPECT_EQ(progress.shown.size(), 1);
    // One step per file: four files give 100 / 4 = 25 per copy.
    EXPECT_EQ(progress.positions, QList<int>({25, 50, 75, 100}));
    EXPECT_FALSE(progress.open);
    EXPECT_EQ(c.Count(), 6);
    EXPECT_TRUE(dialogs_.shown.isEmpty());

    // More than 1 GiB together: refused with the message, nothing copied.
    const QStringList huge{Sparse(QStringLiteral("h1.jpg"), 512LL << 20), Sparse(QStringLiteral("h2.jpg"), (512LL << 20) + 1)};
    EXPECT_FALSE(c.AddSelection(huge, -1));
    EXPECT_EQ(c.Count(), 6);
    EXPECT_EQ(CopiesOnDisk().size(), 6);
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_FALSE(c.AddPicture(Sparse(QStringLiteral("h3.jpg"), (1LL << 30) + 1), -1));
    EXPECT_EQ(dialogs_.shown.size(), 2);
    EXPECT_EQ(CopiesOnDisk().size(), 6);
}

// Copies live in the collection folder. Deleting rows 0 and 2 removes only those copies from disk,
// and the user's originals stay.
TEST_F(QuickAssistantTest, DeleteKeyRemovesSelectedCopiesOnly) {
    const QStringList files = Photos(3);
    TfrmQuickAssistant &f = Open(0);
    TfmQuickAssistant &c = *f.Collection();
    ASSERT_TRUE(c.AddSelection(files, -1));
    const QStringList copies = c.Files();
    ASSERT_EQ(CopiesOnDisk().size(), 3);
    for (const QString &copy : copies)
        EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(Collected()).absoluteFilePath());

    QItemSelectionModel *sel = c.LV()->selectionModel();
    sel->select(c.Collection()->index(0), QItemSelectionModel::Select);
    sel->select(c.Collection()->index(2), QItemSelectionModel::Select);
    PressDelete(c.LV());
    EXPECT_EQ(c.Files(), QStringList({copies[1]}));
    EXPECT_EQ(CopiesOnDisk(), QStringList({QFileInfo(copies[1]).fileName()}));
    for (const QString &file : files)
        EXPECT_TRUE(QFileInfo::exists(file)) << "the user's own picture went";
    // The browser has no delete: the key does nothing there.
    f.ShowPage(1);
    SelectInBrowser(files);
    PressDelete(f.Images()->LV());
    EXPECT_EQ(f.Images()->Files().size(), 3);
}

// Reorders with the collection's drop helpers, and checks that the turns end up as the "||n"
// suffix of each collected line.
TEST_F(QuickAssistantTest, DropsReorderAndTurnsReachTheLines) {
    const QStringList files = Photos(4);
    TfrmQuickAssistant &f = Open(0);
    TfmQuickAssistant &c = *f.Collection();
    ASSERT_TRUE(c.AddSelection(files.mid(0, 3), -1));
    const QStringList copies = c.Files(); // A B C
    // D from the browser, dropped before B.
    c.DropFromBrowser({files[3]}, 1, -1);
    ASSERT_EQ(c.Count(), 4);
    const QString d = c.Files()[1];
    EXPECT_EQ(c.Files(), QStringList({copies[0], d, copies[1], copies[2]}));
    // "On" a picture from the browser adds nothing.
    c.DropFromBrowser({files[3]}, 0, 0);
    EXPECT_EQ(c.Count(), 4);

    // A moved after C; then C and D exchange places.
    QItemSelectionModel *sel = c.LV()->selectionModel();
    sel->select(c.Collection()->index(0), QItemSelectionModel::ClearAndSelect);
    // The selected A moves to row 3 with kind 1, after C, giving D B C A.
    c.DropFromCollection(3, 1);
    EXPECT_EQ(c.Files(), QStringList({d, copies[1], copies[2], copies[0]}));
    c.LV()->setCurrentIndex(c.Collection()->index(2));
    // Kind 0 onto row 0 exchanges the current row C with D, giving C B D A.
    c.DropFromCollection(0, 0);
    EXPECT_EQ(c.Files(), QStringList({copies[2], copies[1], d, copies[0]}));

    // A single picture dropped beside itself stays: no marker, refused.
    sel->select(c.Collection()->index(1), QItemSelectionModel::ClearAndSelect);
    c.LV()->resize(400, 300);
    c.LV()->doItemsLayout();
    const QRect own = c.LV()->visualRect(c.Collection()->index(1));
    int target = -1, kind = 0;
    EXPECT_FALSE(c.DropAt(own.center(), false, target, kind));
    EXPECT_FALSE(c.DropAt(QPoint(own.left() + 2, own.center().y()), false, target, kind));
    const QRect before = c.LV()->visualRect(c.Collection()->index(0));
    EXPECT_FALSE(c.DropAt(QPoint(before.right() - 2, before.center().y()), false, target, kind));
    // Only the near side of the neighbour is accepted: the left part of row 0 gives target 0 and
    // kind -1. With browser true, the left part of the picture's own cell is accepted as well.
    EXPECT_TRUE(c.DropAt(QPoint(before.left() + 2, before.center().y()), false, target, kind));
    EXPECT_EQ(target, 0);
    EXPECT_EQ(kind, -1);
    EXPECT_TRUE(c.DropAt(QPoint(own.left() + 2, own.center().y()), true, target, kind));
    EXPECT_EQ(target, 1);
    EXPECT_EQ(kind, -1);

    // Row 0 turns +1, row 2 turns -1 and wraps to 3, and row 3 turns +2. The suffix is each
    // picture's quarter-turn count.
    c.Turn(0, true);
    c.Turn(2, false);
    c.Turn(3, true);
    c.Turn(3, true);
    QStringList lines;
    c.CollectFiles(lines);
    EXPECT_EQ(lines, QStringList({copies[2] + QStringLiteral("||1"), copies[1] + QStringLiteral("||0"),
                                  d + QStringLiteral("||3"), copies[0] + QStringLiteral("||2")}));
}

// The turn buttons on the picture under the pointer: shown while hovered,
// the one under the pointer marked; a press on the left one turns one way,
// on the right one the other way.
TEST_F(QuickAssistantTest, HoveredPictureTurnsWithItsButtons) {
    const QStringList files = Photos(2);
    TfrmQuickAssistant &f = Open(0);
    TfmQuickAssistant &c = *f.Collection();
    ASSERT_TRUE(c.AddSelection(files, -1));
    TQuickListView *lv = c.LV();
    lv->resize(400, 300);
    lv->doItemsLayout();
    const QModelIndex first = c.Collection()->index(0);
    QStyleOptionViewItem option = lv->ItemOption();
    option.rect = lv->visualRect(first);
    auto *delegate = qobject_cast<TZuThumbDelegate *>(lv->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    TZuThumbRects rects;
    TZuEasyThumb().ItemRectArray(delegate->ItemOf(option, first), delegate->ListOf(option), rects);
    // Points inside the left and right turn buttons, worked out from the image rectangle near its
    // bottom corners.
    const QPoint left(rects.Image.left() + 6 + 8, rects.Image.bottom() + 1 - 20 + 8);
    const QPoint right(rects.Image.right() + 1 - 22 + 8, left.y());
    const auto send = [lv](QEvent::Type type, const QPoint &at) {
        QMouseEvent e(type, at, lv->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(lv->viewport(), &e);
    };
    // The state is "r" with one digit per button, 1 where the pointer is: r00 hovered, r10 on the
    // left button, r01 on the right. It is empty when the picture is not hovered.
    const auto state = [&](int row) { return c.Collection()->Item(row).State; };

    send(QEvent::MouseMove, option.rect.center());
    EXPECT_EQ(state(0), QStringLiteral("r00"));
    send(QEvent::MouseMove, left);
    EXPECT_EQ(state(0), QStringLiteral("r10"));
    send(QEvent::MouseButtonPress, left);
    EXPECT_EQ(c.Collection()->Item(0).Turns, 1);
    send(QEvent::MouseMove, right);
    EXPECT_EQ(state(0), QStringLiteral("r01"));
    // Two presses the other way from 1 wrap through 0 to 3.
    send(QEvent::MouseButtonPress, right);
    send(QEvent::MouseButtonPress, right);
    EXPECT_EQ(c.Collection()->Item(0).Turns, 3);
    EXPECT_EQ(c.Collection()->Item(1).Turns, 0);
    // The other picture hovered: the first hides its buttons.
    send(QEvent::MouseMove, lv->visualRect(c.Collection()->index(1)).center());
    EXPECT_TRUE(state(0).isEmpty());
    EXPECT_EQ(state(1), QStringLiteral("r00"));
    // A turned thumbnail stands on its side: its size reads the other way.
    ASSERT_TRUE(WaitFor([&] { return c.PendingThumbnails() == 0; }, 10000));
    // The 64x48 picture turned three quarters reports a 48x64 thumbnail.
    EXPECT_EQ(c.Collection()->data(first, ThumbSizeRole).toSize(), QSize(48, 64));
}

// Mode 1 with a limit of 5: the pictures page is the last, so Next reads OK and stays disabled
// until a picture is collected.
TEST_F(QuickAssistantTest, TemplateBookModeClosesFromThePicturePageWithoutTemplates) {
    const QStringList files = Photos(3);
    TfrmQuickAssistant &f = Open(1, 5);
    Ui::TfrmQuickAssistant &u = f.Form();
    EXPECT_EQ(f.Page(), 0);
    EXPECT_TRUE(u.btNext->isEnabled());
    u.btNext->click();
    EXPECT_EQ(f.Page(), 1);
    EXPECT_FALSE(u.btNext->isEnabled()) << "Next waits for a picture";
    EXPECT_EQ(u.btNext->text(), QStringLiteral("OK"));
    ASSERT_TRUE(f.Collection()->AddSelection(files, -1));
    EXPECT_TRUE(u.btNext->isEnabled());
    EXPECT_TRUE(u.StatusBar->currentMessage().contains(QLatin1String("3 of 5"))) << u.StatusBar->currentMessage().toStdString();

    // Three of five: asked first; No keeps the form open, Yes closes it.
    dialogs_.answers = {mrNo, mrYes};
    u.btNext->click();
    EXPECT_EQ(f.result(), 0);
    EXPECT_EQ(dialogs_.shown.size(), 1);
    u.btNext->click();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));

    TZuAutoFillData out;
    // The stale entry checks that WriteResult clears the lists. Mode 1 gives no templates, and an
    // unturned picture ends in "||0".
    out.Backgrounds = {QStringLiteral("stale")};
    f.WriteResult(out);
    EXPECT_TRUE(out.Backgrounds.isEmpty());
    EXPECT_TRUE(out.Layouts.isEmpty());
    ASSERT_EQ(out.Pictures.size(), 3);
    EXPECT_TRUE(out.Pictures[0].endsWith(QLatin1String("||0")));
    EXPECT_EQ(out.LastPage, E().GetPageCount());
    EXPECT_TRUE(out.RecordUndo);
    EXPECT_EQ(out.UndoLast, E().SpreadIndexOfPage(E().GetPageCount()));
}

// A quick fill walks all three pages. The demo style must offer templates, and the accepted answer
// holds one background, one layout and both pictures.
TEST_F(QuickAssistantTest, QuickFillAnswersOneBackgroundAndOneLayout) {
    const QStringList files = Photos(2);
    TfrmQuickAssistant &f = Open(0);
    Ui::TfrmQuickAssistant &u = f.Form();
    EXPECT_FALSE(u.btPrev->isVisibleTo(&f));
    u.btNext->click();
    ASSERT_TRUE(f.Collection()->AddSelection(files, -1));
    EXPECT_TRUE(u.btPrev->isVisibleTo(&f));
    EXPECT_NE(u.btNext->text(), QStringLiteral("OK"));
    u.btNext->click();
    EXPECT_EQ(f.Page(), 2);
    EXPECT_EQ(u.btNext->text(), QStringLiteral("OK"));
    ASSERT_GT(u.LVB->CellCount(), 0) << "the demo style has backgrounds";
    ASSERT_GT(u.LVL->CellCount(), 0) << "the demo style has layouts";
    EXPECT_NE(f.Preview(), nullptr);
    u.btNext->click();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    TZuAutoFillData out;
    f.WriteResult(out);
    EXPECT_EQ(out.Backgrounds.size(), 1);
    ASSERT_EQ(out.Layouts.size(), 1);
    EXPECT_EQ(out.Pictures.size(), 2);

    // The layout offered first has picture boxes for the fill.
    auto *spread = dynamic_cast<TFBDoublePage *>(E().Spreads.at(2).get());
    ASSERT_TRUE(spread && spread->Left);
    E().Navigate(2);
    E().ApplyLayout(out.Layouts[0], spread->Left.get());
    int boxes = 0;
    for (const TFBObjectIni *r : spread->Left->RecordList())
        boxes += r->ObjectType == otImage;
    EXPECT_GT(boxes, 0) << out.Layouts[0].toStdString();
}

TEST_F(QuickAssistantTest, CollectionModeStartsOnThePicturesWithCloseOnly) {
    TfrmQuickAssistant &f = Open(2);
    Ui::TfrmQuickAssistant &u = f.Form();
    EXPECT_EQ(f.Page(), 1);
    EXPECT_FALSE(u.btNext->isVisibleTo(&f));
    EXPECT_FALSE(u.btPrev->isVisibleTo(&f));
    EXPECT_EQ(u.btCancel->text(), QStringLiteral("Close"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Picture collection"));
    EXPECT_TRUE(u.btCancel->isVisibleTo(&f));
}

// A missing folder and an empty one both fall back to the user's Pictures folder. The form is
// reset in between, so the second opens anew.
TEST_F(QuickAssistantTest, MissingPictureFolderOpensThePicturesFolder) {
    const QString pictures = GetShellFolderPath(CSIDL_MYPICTURES);
    ASSERT_FALSE(pictures.isEmpty());
    TfrmQuickAssistant &f = Open(0, 0, Path(QStringLiteral("gone")));
    f.ShowPage(1);
    EXPECT_EQ(f.Images()->Folder(), pictures);
    form_.reset();
    TfrmQuickAssistant &g = Open(0, 0, QStringLiteral(""));
    g.ShowPage(1);
    EXPECT_EQ(g.Images()->Folder(), pictures);
}

} // namespace
