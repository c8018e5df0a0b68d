// Previews of the open project's spreads, the workspace overview and the
// temporary editor: what they show, that they own nothing of the open
// project, and what the temporary editor gives back when it goes.

#include "document/editor/preview_edit.h"

#include "document/editor/tests/demo_book.h"

#include "core/util/errors.h"
#include "core/util/files_ext.h"
#include "core/util/printer_dc.h"
#include "core/util/units.h"
#include "document/editor/auto_fill.h"
#include "document/files/project_lifecycle.h"
#include "document/elements/background_object.h"
#include "document/elements/image_object.h"
#include "graphics/richtext/rtf_tools.h"

#include <QDirIterator>

#include <algorithm>
#include <functional>

namespace {

// Collects the view's layers that are layout elements tied to a record (Ini set), in layer order;
// the preview's own layers and any without a record are skipped, so the result can be counted
// against a spread's records.
std::vector<TFBLayoutObject *> ElementLayers(const TImage32 &View) {
    std::vector<TFBLayoutObject *> out;
    for (int i = 0; i < View.Layers().Count(); ++i)
        if (auto *e = dynamic_cast<TFBLayoutObject *>(View.Layers().Items(i)); e && e->Ini)
            out.push_back(e);
    return out;
}

// Millimetres to pixels at WorkingResolution, used to predict the preview's bitmap width and layer
// shift.
double Px(float mm) { return MMToPixels(WorkingResolution, mm); }

class PreviewTest : public etest::DemoBookTest {
protected:
    // Each test gets {home} under the test's user/tmp folder, the background and image element
    // classes, and a 900 x 600 view; nothing past the base setup runs if that setup already failed
    // fatally.
    void SetUp() override {
        etest::DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterVirtualPath(QStringLiteral("home"), Path(QStringLiteral("user/tmp")), 0);
        RegisterBackgroundObjectClass();
        RegisterImageObjectClass();
        view_.SetViewportSize(QSize(900, 600));
    }
    void TearDown() override {
        // The preview goes before the base tear-down, so it is destroyed while the editor it was
        // built from still exists.
        preview_.reset();
        etest::DemoBookTest::TearDown();
    }

    // The demo book with a picture on the first middle spread, shown in the
    // editor; every record has its live layer.
    void BuildShown() {
        // Spread 2 is shown for the picture to land on, and shown again after the add so the new
        // record gets its layer like the others.
        Build(2);
        E().NoProject = false;
        E().Navigate(2, false);
        ASSERT_NE(E().ObjectAdd(otImage, PictureFile(rng_), 100, 100, 60, 40, 0, 0), nullptr);
        E().Navigate(2, false);
    }

    // Counts the editor's records, over all spreads, that have a layer; comparing it before and
    // after shows whether a preview took or dropped any of the editor's own layers.
    int LiveLayers() const {
        int n = 0;
        for (TFBObjectIni *r : v_->edit->AllRecords())
            n += r->Layer != nullptr;
        return n;
    }

    // A fixed seed makes the chosen picture files the same on every run.
    std::mt19937 rng_{7};
    TImage32 view_;
    std::unique_ptr<TFBPreview> preview_;
};

} // namespace

TEST_F(PreviewTest, ShowsTheOpenProjectsSpreadsAndOwnsNone) {
    BuildShown();
    const int live = LiveLayers();
    ASSERT_GT(live, 0);
    // Kind 0 is the plain preview; the constructor marks the view with Tag 1 and shares the
    // editor's style file and spreads by pointer, which the checks below compare one by one.
    preview_ = std::make_unique<TFBPreview>(E(), 0, &view_);
    TFBPreview &p = *preview_;
    EXPECT_EQ(view_.Tag, 1);
    EXPECT_TRUE(p.ViewOnly);
    EXPECT_EQ(p.PreviewKind, 2);
    EXPECT_EQ(p.StyleIni.get(), E().StyleIni.get());
    ASSERT_EQ(p.Spreads.size(), E().Spreads.size());
    for (size_t i = 0; i < p.Spreads.size(); ++i)
        EXPECT_EQ(p.Spreads[i].get(), E().Spreads[i].get());

    // Navigating builds layers of the preview's own, one per record of spread 2, all in layer mode
    // 2.
    p.Navigate(2, false);
    EXPECT_EQ(p.CurrentSpread, 2);
    const auto shown = ElementLayers(view_);
    QList<TFBObjectIni *> records;
    S(2).GetRecords(records, 0);
    EXPECT_EQ(static_cast<int>(shown.size()), records.size());
    for (TFBLayoutObject *e : shown)
        EXPECT_EQ(e->LayerMode, 2);
    // The open editor's own layers stay as they were.
    EXPECT_EQ(LiveLayers(), live);
    // Layers the editor already had stay in the editor's own layer collection, not in the
    // preview's view.
    for (TFBObjectIni *r : records) {
        if (r->Layer) {
            EXPECT_EQ(r->Layer->LayerCollection(), &v_->image.Layers());
        }
    }
    // Painting once with the preview's layers in place before it is released.
    view_.UpdateBuffer();

    // Read before the reset, so a style value changed or lost with the preview would show.
    const QString style = E().StyleIni->ReadString(QStringLiteral("common"), QStringLiteral("script"));
    preview_.reset();
    // Nothing of the open project went with the preview.
    EXPECT_EQ(E().Spreads.size(), 5u);
    EXPECT_EQ(E().StyleIni->ReadString(QStringLiteral("common"), QStringLiteral("script")), style);
    EXPECT_EQ(LiveLayers(), live);
    EXPECT_TRUE(E().Previews.empty());
}

TEST_F(PreviewTest, TrimmedModeLeavesTheBleedOutsideTheView) {
    BuildShown();
    struct Case {
        quint8 mode;
        int spread;
        quint8 workspaceMode;
    };
    // Untrimmed and trimmed previews of the cover and of a middle spread, plus a trimmed one in
    // workspace mode 3, each on a fresh view.
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{0, 2, 0}, Case{1, 2, 0}, Case{1, 2, 3}}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " spread " << c.spread << " workspace mode "
                                        << int(c.workspaceMode));
        TImage32 view;
        view.SetViewportSize(QSize(900, 600));
        TFBPreview p(E(), c.mode, &view);
        p.SetWorkspaceMode(c.workspaceMode);
        p.Navigate(c.spread, false);
        const TFBBookPart &part = E().BookFormat.Parts[S(c.spread).Part];
        // Only mode 1 trims: BleedX plus DynamicBleed off each side across, BleedY off each side
        // down; for example, a 420 mm wide spread with 3 mm BleedX and 1 mm DynamicBleed leaves
        // 420 - 2 * 4 = 412 mm.
        const float bx = c.mode == 1 ? part.BleedX + part.DynamicBleed : 0;
        const float by = c.mode == 1 ? part.BleedY : 0;
        // Without a bleed the trimmed and untrimmed cases would give the same numbers.
        ASSERT_GT(part.BleedX, 0);
        EXPECT_FLOAT_EQ(p.WorkspaceWidthMM, S(c.spread).Width - 2 * bx);
        EXPECT_FLOAT_EQ(p.WorkspaceHeightMM, S(c.spread).Height - 2 * by);
        EXPECT_EQ(view.Bitmap().Width(), static_cast<int>(Px(S(c.spread).Width - 2 * bx)));
        // The layers move left and up by the bleed, so the trimmed area starts at the bitmap's
        // origin.
        EXPECT_EQ(view.Layers().Shift(), QPointF(-Px(bx), -Px(by)));
        // The spread fills the view less its margins (16 pixels; 32 below
        // in workspace mode 3) at the narrower side.
        const QRect r = view.GetBitmapRect();
        const int marginY = c.workspaceMode == 3 ? 32 : 16;
        // Within a pixel, either the width is 900 - 16 or the height is 600 less the margin,
        // whichever side limits the fit.
        EXPECT_TRUE(std::abs(r.width() - (900 - 16)) <= 1 || std::abs(r.height() - (600 - marginY)) <= 1)
            << r.width() << " x " << r.height();
    }
}

TEST_F(PreviewTest, ClicksAndMovesSelectNothing) {
    BuildShown();
    preview_ = std::make_unique<TFBPreview>(E(), 0, &view_);
    preview_->Navigate(2, false);
    view_.UpdateBuffer();
    int tried = 0;
    for (TFBLayoutObject *e : ElementLayers(view_)) {
        // The centre of each element as it is placed on screen, so every press hits an element.
        const QPoint at = e->GetAdjustedLocation().center().toPoint();
        view_.MouseMove(0, at.x(), at.y());
        view_.MouseDown(TMouseButton::mbLeft, ssLeft, at.x(), at.y());
        view_.MouseUp(TMouseButton::mbLeft, 0, at.x(), at.y());
        ++tried;
        // Neither the preview nor the editor takes a selection or a hover from the clicks.
        EXPECT_EQ(preview_->Selected, nullptr);
        EXPECT_TRUE(preview_->Hover.IsEmpty());
        EXPECT_EQ(E().Selected, nullptr);
        EXPECT_TRUE(E().Hover.IsEmpty());
    }
    // Proves the loop ran at all, since with no element layers nothing above would be checked.
    EXPECT_GT(tried, 0);
}

TEST_F(PreviewTest, NavigationOutOfRangeAndTheNavigateEvent) {
    BuildShown();
    preview_ = std::make_unique<TFBPreview>(E(), 0, &view_);
    int heard = 0;
    preview_->OnNavigate = [&](TFBEdit &) { ++heard; };
    // A non-selecting navigation raises OnNavigate once; a selecting one to the same spread raises
    // none.
    preview_->Navigate(1, false);
    EXPECT_EQ(heard, 1);
    preview_->Navigate(1, true);
    EXPECT_EQ(heard, 1) << "a selecting navigation is the strip's own";
    // The demo book has spreads 0 to 4, so -1, 5 and 99 are out of range: the preview stays on
    // spread 1 and raises no event.
    for (int bad : {-1, 5, 99}) {
        preview_->Navigate(bad, false);
        EXPECT_EQ(preview_->CurrentSpread, 1);
    }
    EXPECT_EQ(heard, 1);
}

TEST_F(PreviewTest, OwnLayersGoOnTopOfTheElementsInIndexOrder) {
    BuildShown();
    preview_ = std::make_unique<TFBPreview>(E(), 0, &view_);
    preview_->Navigate(2, false);
    const TLayerCollection &layers = view_.Layers();
    const int n = layers.Count();
    ASSERT_GE(n, 4);
    // The last four layers are the preview itself, then its tool, grid and drag-and-drop layers,
    // so they sit above every element.
    EXPECT_EQ(layers.Items(n - 4), preview_.get());
    EXPECT_EQ(layers.Items(n - 3), preview_->ToolLayer.get());
    EXPECT_EQ(layers.Items(n - 2), preview_->GridLayer.get());
    EXPECT_EQ(layers.Items(n - 1), preview_->DragDropLayer.get());
    int last = -1;
    for (TFBLayoutObject *e : ElementLayers(view_)) {
        // Elements follow their records' "index" value in ascending order; a record without one
        // reads as -1.
        const int index = e->Ini->ReadInteger(QStringLiteral("index"), -1);
        EXPECT_GE(index, last);
        last = index;
    }
}

TEST_F(PreviewTest, OverviewShowsWholeSpreadsInItsLayerMode) {
    BuildShown();
    auto overview = std::make_unique<TFBWorkspaceOverview>(E(), &view_);
    int heard = 0;
    overview->OnNavigate = [&](TFBEdit &) { ++heard; };
    // Unlike the preview, the overview raises OnNavigate on a selecting navigation.
    overview->Navigate(2, true);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(view_.Tag, 1);
    // The overview shows the whole spread, bleed included, with no layer shift and its elements in
    // layer mode 3.
    EXPECT_FLOAT_EQ(overview->WorkspaceWidthMM, S(2).Width);
    EXPECT_EQ(view_.Layers().Shift(), QPointF());
    const auto shown = ElementLayers(view_);
    ASSERT_FALSE(shown.empty());
    for (TFBLayoutObject *e : shown)
        EXPECT_EQ(e->LayerMode, 3);
    view_.UpdateBuffer();
    overview.reset();
    EXPECT_EQ(E().Spreads.size(), 5u);
}

// The open project changes under a preview: the preview lets go first, so
// nothing it holds is used after it was freed (ASan).
TEST_F(PreviewTest, ChangesOfTheOpenProjectEmptyItsPreviews) {
    // Each action takes the open project away from under its previews: clearing, deleting the
    // shown spread, reloading the style, or destroying the editor.
    const std::vector<std::pair<const char *, std::function<void(TFBEdit &)>>> actions = {
        {"clear", [](TFBEdit &e) { e.Clear(); }},
        {"delete spread", [](TFBEdit &e) { e.DeleteSpread(2); }},
        {"load style", [](TFBEdit &e) {
             int pages = 0;
             e.LoadStyle(e.StyleName, pages);
         }},
        {"editor gone", [this](TFBEdit &) { v_.reset(); }},
    };
    for (const auto &[name, action] : actions) {
        SCOPED_TRACE(name);
        // A fresh editor view for every action, since "editor gone" destroys the previous one.
        v_ = std::make_unique<etest::EditorView>();
        BuildShown();
        TImage32 view;
        view.SetViewportSize(QSize(900, 600));
        // A trimmed preview on its own view and an overview on the fixture's view, both on spread
        // 2 and painted once, so each holds layers when the action runs.
        TFBPreview p(E(), 1, &view);
        TFBWorkspaceOverview o(E(), &view_);
        p.Navigate(2, false);
        o.Navigate(2, false);
        view.UpdateBuffer();
        action(E());
        // Both previews drop the editor, spreads and style and turn NoProject on; navigating an
        // emptied preview afterwards must do nothing harmful.
        for (TFBPreview *each : {&p, static_cast<TFBPreview *>(&o)}) {
            EXPECT_EQ(each->Edit, nullptr);
            EXPECT_TRUE(each->Spreads.empty());
            EXPECT_EQ(each->StyleIni, nullptr);
            EXPECT_TRUE(each->NoProject);
            each->Navigate(0, false);
        }
        EXPECT_TRUE(ElementLayers(view).empty());
        EXPECT_TRUE(ElementLayers(view_).empty());
        // Repainting both views after the change would read freed records if any element layer had
        // been left.
        view.Changed();
        view.UpdateBuffer();
        view_.Changed();
        view_.UpdateBuffer();
    }
}

// Records of the shown spread go while a preview shows it: the preview drops
// their layers at once, so painting, hit tests and arranging never read a
// freed record (ASan), and it shows the spread afresh when asked.
TEST_F(PreviewTest, RecordsThatGoLeaveNoLayerInTheirPreviews) {
    const etest::DemoTexts texts;
    // A file that is not a valid container, so InsertContent fails and no shown record may go.
    const QString badContent = Path(QStringLiteral("bad.cnt"));
    vtest::WriteFileBytes(badContent, "not a container");
    QString pictureId;
    // The picture is looked up by id on each call, because a step such as the one before redo
    // deletes the record and brings it back.
    const auto picture = [&] { return E().FindObjectOnSpread(pictureId); };
    // Empty boxes of a layout on the right page, which a new layout frees.
    const std::function<void()> boxes = [&] {
        S(2).Right->AssignLayout(QStringLiteral("{layout}\\one_page.data"), true);
        E().Navigate(2, false);
    };
    // before runs ahead of the preview, change runs while the preview shows spread 2, and
    // freesShown says whether some shown record must then be gone from the project.
    const struct {
        const char *what;
        std::function<void()> before, change;
        bool freesShown;
    } cases[] = {
        {"delete", {}, [&] { E().DeleteObject(false, picture()); }, true},
        {"cut", {}, [&] { E().CutObject(picture()); }, true},
        {"undo", {}, [&] { E().Undo(); }, true},
        {"redo",
         [&] {
             // Deleting and undoing leaves a redo step, so the change can redo the delete.
             E().DeleteObject(false, picture());
             E().Undo();
         },
         [&] { E().Redo(); }, true},
        {"template", boxes, [&] { E().ApplyLayout(QStringLiteral("{layout}\\two_page.data"), S(2).Right.get()); },
         true},
        {"clearing pages", {}, [&] { E().ClearPages(0); }, true},
        {"auto-fill",
         boxes,
         [&] {
             TZuAutoFillData data;
             data.Layouts = {QStringLiteral("{layout}\\two_page.data")};
             data.FirstPage = 2;
             data.LastPage = 3;
             E().AutoFill(data);
         },
         true},
        {"failed content insert", {}, [&] { EXPECT_FALSE(E().InsertContent(badContent, 100, 100)); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        preview_.reset();
        // Every case starts from a fresh editor with one picture on spread 2, and its id is kept
        // for lookups.
        v_ = std::make_unique<etest::EditorView>();
        Build(2);
        E().NoProject = false;
        E().Navigate(2, false);
        TFBLayoutObject *added = E().ObjectAdd(otImage, PictureFile(rng_), 100, 100, 60, 40, 0, 0);
        ASSERT_NE(added, nullptr);
        pictureId = added->Ini->Id;
        E().Navigate(2, false);
        if (c.before)
            c.before();
        ASSERT_NE(picture(), nullptr);

        preview_ = std::make_unique<TFBPreview>(E(), 0, &view_);
        preview_->Navigate(2, false);
        QStringList shown;
        for (TFBLayoutObject *e : ElementLayers(view_))
            shown << e->Ini->Id;
        ASSERT_TRUE(shown.contains(pictureId));
        view_.UpdateBuffer();

        // someGone must match freesShown, so each case proves it took, or did not take, a shown
        // record away.
        c.change();
        QStringList kept;
        for (const TFBObjectIni *r : E().AllRecords())
            kept << r->Id;
        const bool someGone = std::any_of(shown.begin(), shown.end(), [&](const QString &id) { return !kept.contains(id); });
        EXPECT_EQ(someGone, c.freesShown);
        // What the preview still shows are records the project has.
        const QList<TFBObjectIni *> all = E().AllRecords();
        for (TFBLayoutObject *e : ElementLayers(view_))
            EXPECT_TRUE(all.contains(e->Ini));
        // Painting, a mouse sweep every 60 pixels over the whole view and an arrange pass each
        // walk the preview's layers.
        view_.Changed();
        view_.UpdateBuffer();
        for (int y = 20; y < 600; y += 60)
            for (int x = 20; x < 900; x += 60)
                view_.MouseMove(0, x, y);
        preview_->ArrangeLayers(0);

        // Navigating again builds the spread's layers anew, one per record it holds now.
        preview_->Navigate(2, false);
        QList<TFBObjectIni *> records;
        S(2).GetRecords(records, 0);
        EXPECT_EQ(static_cast<int>(ElementLayers(view_).size()), records.size()) << "shown afresh";
        view_.Changed();
        view_.UpdateBuffer();
    }
}

TEST_F(PreviewTest, PreviewsShareTheTextEngineAndPrinterContext) {
    BuildShown();
    // Building a preview takes one more user of the text engine and of the cached printer context,
    // and destroying it gives both back.
    const int engine = RtfEngineUsers(), printer = CachedPrinterDCUsers();
    {
        TFBPreview p(E(), 0, &view_);
        EXPECT_EQ(RtfEngineUsers(), engine + 1);
        EXPECT_EQ(CachedPrinterDCUsers(), printer + 1);
    }
    EXPECT_EQ(RtfEngineUsers(), engine);
    EXPECT_EQ(CachedPrinterDCUsers(), printer);
}

// ---------------------------------------------------------------------------
// The temporary editor

namespace {

class TempEditTest : public PreviewTest {
protected:
    // A new book with fixed product, format and style and the given page count; false when
    // NewProject fails.
    static bool NewBook(TFBEdit &e, int pages) {
        TZuNewData d;
        d.ProductCode = QStringLiteral("00");
        d.Format = 210;
        d.FormatStr = QStringLiteral("Demo 21 x 21");
        d.Style = QStringLiteral("default");
        d.Pages = pages;
        return e.NewProject(d);
    }
    // The placeholder table as name=path strings, compared before, during and after a temporary
    // editor.
    static QStringList Table() {
        QStringList out;
        for (const TVirtualPath &p : VirtualPaths())
            out << p.Name + u'=' + p.Path;
        return out;
    }
    QString Wtmp() const { return Path(QStringLiteral("wtmp")); }
};

} // namespace

TEST_F(TempEditTest, RedirectsTheWorkFolderAndPutsBackEveryPlaceholder) {
    ASSERT_TRUE(NewBook(E(), 24));
    const QStringList before = Table();
    // The {_tmp} folder before the temporary editor, which PreviousTmp must report and which comes
    // back afterwards.
    const QString tmp = ExpandPath(QStringLiteral("{_tmp}"));
    {
        TImage32 view;
        view.SetViewportSize(QSize(900, 600));
        TFBTempEdit t(&view, &view.Layers());
        EXPECT_EQ(TFBTempEdit::Current(), &t);
        EXPECT_EQ(t.PreviousTmp(), tmp);
        EXPECT_EQ(t.ViewExtras, 4);
        // While the temporary editor lives, {_tmp} points at wtmp/tempproject, which it created.
        EXPECT_EQ(ExpandPath(QStringLiteral("{_tmp}")), Wtmp() + QStringLiteral("/tempproject"));
        EXPECT_TRUE(QFileInfo(Wtmp() + QStringLiteral("/tempproject")).isDir());
        // Its new project registers {home} and the library folders anew.
        ASSERT_TRUE(NewBook(t, 8)) << t.LastError.toStdString();
        EXPECT_EQ(ExpandPath(QStringLiteral("{home}")), Wtmp() + QStringLiteral("/tempproject"));
        // A placeholder registered while it lives is gone once it is destroyed, as the table is
        // put back as a whole.
        RegisterVirtualPath(QStringLiteral("brandnew"), Path(QStringLiteral("x")), 0);
        EXPECT_NE(Table(), before);
    }
    EXPECT_EQ(TFBTempEdit::Current(), nullptr);
    EXPECT_EQ(Table(), before);
    // {home} again expands to the folder that was {_tmp} before, and the removed placeholder is
    // left unexpanded.
    EXPECT_EQ(ExpandPath(QStringLiteral("{home}")), tmp);
    EXPECT_EQ(ExpandPath(QStringLiteral("{brandnew}")), QStringLiteral("{brandnew}"));
}

TEST_F(TempEditTest, OnlyOneAtATime) {
    const QStringList before = Table();
    TImage32 a, b;
    {
        TFBTempEdit first(&a, &a.Layers());
        const QStringList during = Table();
        // A second temporary editor while one lives throws EZuError without changing Current or
        // the placeholder table; once the first is gone a new one can be made.
        EXPECT_THROW(TFBTempEdit(&b, &b.Layers()), EZuError);
        EXPECT_EQ(TFBTempEdit::Current(), &first);
        EXPECT_EQ(Table(), during) << "the refused one changed nothing";
    }
    EXPECT_EQ(Table(), before);
    TFBTempEdit again(&b, &b.Layers());
    EXPECT_EQ(TFBTempEdit::Current(), &again);
}

// The open project's files in {_tmp}, its undo step and its element
// clipboard are as they were after a temporary editor built a project of
// its own and went.
TEST_F(TempEditTest, OpenProjectsFilesAreUntouched) {
    VTEST_REQUIRE_TOOL("diff");
    ASSERT_TRUE(NewBook(E(), 24));
    E().Navigate(2, false);
    // The open project gets a picture, a clipboard copy of it and a written project file, so its
    // {_tmp} folder, undo step and clipboard all hold something to compare.
    TFBLayoutObject *picture = E().ObjectAdd(otImage, PictureFile(rng_), 100, 100, 60, 40, 0, 0);
    ASSERT_NE(picture, nullptr);
    E().CopyObject(picture);
    ASSERT_TRUE(E().WriteProjectDat(QString(), 2));
    const QString tmp = ExpandPath(QStringLiteral("{_tmp}"));
    const QString copy = Path(QStringLiteral("copy"));
    // Copies of the three folders are taken before the temporary editor runs.
    ASSERT_TRUE(CopyFolderTree(tmp, copy));
    ASSERT_TRUE(CopyFolderTree(Wtmp() + QStringLiteral("/undo"), Path(QStringLiteral("undo-copy"))));
    ASSERT_TRUE(CopyFolderTree(Wtmp() + QStringLiteral("/clipboard"), Path(QStringLiteral("clip-copy"))));
    ASSERT_EQ(E().UndoState, 1);
    const int engine = RtfEngineUsers(), printer = CachedPrinterDCUsers();
    {
        TImage32 view;
        view.SetViewportSize(QSize(900, 600));
        TFBTempEdit t(&view, &view.Layers());
        EXPECT_EQ(RtfEngineUsers(), engine + 1);
        EXPECT_EQ(CachedPrinterDCUsers(), printer + 1);
        ASSERT_TRUE(NewBook(t, 8));
        t.Navigate(1, false);
        // The temporary editor adds, copies and writes its own picture and project, which would
        // land in the open project's folders if they were shared.
        TFBLayoutObject *own = t.ObjectAdd(otImage, PictureFile(rng_), 100, 100, 60, 40, 0, 0);
        ASSERT_NE(own, nullptr);
        t.CopyObject(own);
        ASSERT_TRUE(t.WriteProjectDat(QString(), 2));
        EXPECT_TRUE(QFileInfo::exists(Wtmp() + QStringLiteral("/tempproject/project.dat")));
        // The open project would be packed from the temporary editor's folder.
        const QString target = Path(QStringLiteral("while-temp.vlb"));
        // Saving the open project fails and writes no file while the temporary editor lives.
        EXPECT_FALSE(E().Save(target, QStringLiteral("ver2a"), QStringLiteral("book")));
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    EXPECT_EQ(RtfEngineUsers(), engine);
    EXPECT_EQ(CachedPrinterDCUsers(), printer);
    // The open project's texts still have the context they render against.
    EXPECT_NE(CachedPrinterDC().lock(), nullptr);
    // The text engine still renders against the cached printer context after the temporary editor
    // released its uses.
    EXPECT_EQ(RtfEngineReferenceDC().lock(), CachedPrinterDC().lock());

    for (const auto &[a, b] : {std::pair{copy, tmp}, std::pair{Path(QStringLiteral("undo-copy")), Wtmp() + QStringLiteral("/undo")},
                               std::pair{Path(QStringLiteral("clip-copy")), Wtmp() + QStringLiteral("/clipboard")}}) {
        // diff -r exits with 0 only when the two folder trees are the same.
        const vtest::ToolResult r = vtest::RunTool(QStringLiteral("diff"), {QStringLiteral("-r"), a, b});
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    }
    // The undo step still gives the picture back.
    EXPECT_EQ(E().UndoState, 1);
    // The undo step recorded before the temporary editor still undoes, moving UndoState from 1 to
    // 2.
    E().Undo();
    EXPECT_EQ(E().UndoState, 2);
}
