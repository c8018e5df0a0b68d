// The editor core: construction, settings, library folders, format and
// style, the geometry of the page under edit, the view modes, the text
// engine's printer context and the finders over spreads.

#include "document/editor/tests/editor_fixture.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/startup/environment.h"
#include "core/util/ini_engine.h"
#include "core/util/printer_dc.h"
#include "document/editor/fb_script.h"
#include "document/elements/clipart_object.h"
#include "graphics/richtext/rtf_tools.h"
#include "graphics/views/tool_layers.h"
#include "tests/support/test_support.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using etest::EditorView;

namespace {

// Writes the bytes to the path and creates any missing parent folders first. The assertion stops
// the calling test when the file cannot be opened, so a fixture never goes on with a partly built
// library.
void WriteText(const QString &path, const QByteArray &text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// An element layer that only remembers its record.
class Layer : public TFBLayoutObject {
public:
    // Layer mode 0 is passed to the base, and the record given here is the one whose LoadFromIni
    // calls are counted.
    Layer(TFBObjectHost *edit, TFBObjectIni *ini) : TFBLayoutObject(edit, 0, ini) {}
    // Each reload of the element bumps the counter and reports success, so tests can tell which
    // element kinds the editor reloads.
    bool LoadFromIni(const QString &) override {
        ++loads;
        return true;
    }
    void SaveToIni() override {}
    int loads = 0;
};

// Moves a new counting layer into the record's Layer slot, so the record owns it and the returned
// reference lives as long as that record.
Layer &GiveLayer(TFBEdit &edit, TFBObjectIni &ini) {
    ini.Layer = std::make_unique<Layer>(&edit, &ini);
    return static_cast<Layer &>(*ini.Layer);
}

} // namespace

// Checks the state a fresh editor starts with: no product, no project, no spread chosen, and an A3
// landscape workspace fitted into the view.
TEST(FBEdit, ConstructionSetsTheWorkspaceAndItsLayers) {
    EditorView v;
    TFBEdit &e = *v.edit;
    EXPECT_EQ(e.ProductNumber, NoProduct);
    EXPECT_TRUE(e.GetProductCode().isEmpty());
    EXPECT_TRUE(e.NoProject);
    EXPECT_EQ(e.CurrentSpread, -1);
    // 420 x 297 mm at 72 dpi, fitted into 800 - 50 by 600 - 60.
    EXPECT_EQ(e.WorkspaceWidthPx, 1191);
    EXPECT_EQ(e.WorkspaceHeightPx, 842);
    EXPECT_EQ(v.image.Bitmap().Width(), 1191);
    EXPECT_NEAR(v.image.ScaleX(), 750.0 / 1191, 1e-9);
    EXPECT_EQ(e.Location(), QRectF(0, 0, 1191, 842));
    EXPECT_TRUE(e.Scaled());
    // Every book part starts with the same landscape size that the workspace was built from.
    for (const TFBBookPart &p : e.BookFormat.Parts) {
        EXPECT_EQ(p.Width, 420.0f);
        EXPECT_EQ(p.Height, 297.0f);
    }
    EXPECT_EQ(e.PaintMode, 0);
    EXPECT_EQ(e.Painter, TFBPainter::Plain);
    // The grid layer lies just below the editor; the empty tool layer and
    // the drag-drop layer on top.
    TLayerCollection &layers = v.image.Layers();
    ASSERT_EQ(layers.Count(), 4);
    EXPECT_EQ(layers.Items(0), e.GridLayer.get());
    EXPECT_EQ(layers.Items(1), &e);
    EXPECT_NE(dynamic_cast<TFBDummyLayer *>(layers.Items(2)), nullptr);
    EXPECT_EQ(layers.Items(3), e.DragDropLayer.get());
    EXPECT_EQ(e.LayerInfo.DragDrop.Get(), layers.Items(3));
    EXPECT_EQ(e.Grid->GridLayer(), e.GridLayer.get());
    EXPECT_EQ(e.LayerInfo.Tool.Get(), layers.Items(2));
    // A workspace of the same size changes nothing.
    v.image.SetScale(2);
    e.SetWorkspaceSize(50, 60, 297, 420);
    EXPECT_EQ(v.image.ScaleX(), 2.0);
}

// Per-product resolution limits are read from semicolon lists, one entry per product number. A
// product with no usable entry falls back to the first entry or to the built-in value.
TEST(FBEdit, ResolutionLimitsAndIgnoredWarningsPerProduct) {
    {
        etest::ProductConfigFolder config(QByteArray(
            "[engine]\nbadresdpi=150;120\nminresdpi=x;200\nprintresdpi=\nignorewarnings=6\n"));
        EditorView v;
        const struct {
            qint32 product;
            int bad, min, print;
        } cases[] = {{0, 150, 250, 300}, {1, 120, 200, 300}, {5, 150, 250, 300}, {NoProduct, 150, 250, 300}};
        for (const auto &c : cases) {
            v.edit->ProductNumber = c.product;
            v.edit->LoadSettings();
            EXPECT_EQ(EditSettings().BadResDpi, c.bad) << c.product;
            EXPECT_EQ(EditSettings().MinResDpi, c.min) << c.product;
            EXPECT_EQ(EditSettings().PrintResDpi, c.print) << c.product;
        }
        // The ignorewarnings value is kept as a warning bit mask. With the [engine] section
        // present but no such key, the mask is zero.
        EXPECT_EQ(v.edit->IgnoredWarnings(), WarningBit(wlBadRes) | WarningBit(wlTextCut));
    }
    etest::ProductConfigFolder none(QByteArray("[engine]\n"));
    EditorView v;
    v.edit->LoadSettings();
    EXPECT_EQ(v.edit->IgnoredWarnings(), 0u);
}

// Builds a library for product 0 and format 210 in a temporary folder, so paths land under
// "00/210". It includes a format file, a style file and a style script. The global default picture
// settings are saved, because loading a style overwrites them.
class FBEditLibrary : public vtest::TempDirTest {
protected:
    void SetUp() override {
        // Maps the library, user library and user temp roots onto folders under the temporary
        // directory, so every expanded path can be compared with Path().
        RegisterVirtualPath(QStringLiteral("libroot"), Path(QStringLiteral("lib")), 0);
        RegisterVirtualPath(QStringLiteral("_libroot"), Path(QStringLiteral("user/lib")), 0);
        RegisterVirtualPath(QStringLiteral("_tmp"), Path(QStringLiteral("user/tmp")), 0);
        WriteText(Path(QStringLiteral("lib/00/210/format.data")),
                  "[cover]\nwidth=330\nheight=336\nbleedx=15\nbleedy=18\nspine=8\n"
                  "[page]\nwidth=306\nheight=306\nbleed=3\n");
        WriteText(Path(QStringLiteral("lib/00/210/style/book.data")),
                  "[common]\nscript=book.scrp\n[options]\nprojectlayout=0\ncenterzone=10\n"
                  "text_default=DejaVu Sans;14;0;#FF000000;1\n"
                  "[pages]\nfrom=24\nto=48\nstep=4\n[imageobject]\nframe=roundframe;#FFFF0000;2\n");
        WriteText(Path(QStringLiteral("lib/00/210/style/book.scrp")),
                  "begin Writeln(GetPropertyStr('pagecount') + ' ' + GetPropertyStr('page_width') + 'x' +\n"
                  "  GetPropertyStr('page_height') + ' ' + GetPropertyStr('cover_width') + 'x' +\n"
                  "  GetPropertyStr('cover_height') + ' ' + GetPropertyStr('colour')); end.\n");
        savedDefaults_ = DefaultPictureSettings();
        v_ = std::make_unique<EditorView>();
        v_->edit->ProductNumber = 0;
        v_->edit->FormatNumber = 210;
    }
    void TearDown() override {
        // The editor is destroyed before the picture defaults are restored, so nothing it does on
        // teardown can write to them after the restore.
        v_.reset();
        DefaultPictureSettings() = savedDefaults_;
    }
    TFBEdit &Edit() { return *v_->edit; }

    std::unique_ptr<EditorView> v_;
    TFBImageProperties savedDefaults_;
};

TEST_F(FBEditLibrary, FoldersFormatAndStyle) {
    TFBEdit &e = Edit();
    e.StyleName = QStringLiteral("book");
    // Registering the folders derives the library, style and user paths from the product and
    // format numbers and from StyleName.
    e.RegisterLibraryFolders();
    const QString lib = Path(QStringLiteral("lib/00/210"));
    EXPECT_EQ(ExpandPath(QStringLiteral("{lib}")), lib);
    EXPECT_EQ(ExpandPath(QStringLiteral("{styledir}")), lib + QStringLiteral("/style"));
    EXPECT_EQ(ExpandPath(QStringLiteral("{style}")), lib + QStringLiteral("/style/book.data"));
    EXPECT_EQ(ExpandPath(QStringLiteral("{_layout}")), Path(QStringLiteral("user/lib/00/210/layout")));
    EXPECT_EQ(ExpandPath(QStringLiteral("{home}")), Path(QStringLiteral("user/tmp")));
    EXPECT_EQ(ExpandPath(QStringLiteral("{_tcover}")), Path(QStringLiteral("user/tmp/lib/00/210/cover")));

    // The cover section supplies the cover part and its spine width. The page section supplies the
    // inner parts, so spLast is 306 wide.
    e.ReadBookFormat();
    EXPECT_EQ(e.BookFormat.Parts[spCover].Width, 330.0f);
    EXPECT_EQ(e.BookFormat.Parts[spCover].BleedY, 18.0f);
    EXPECT_EQ(e.BookFormat.Parts[spLast].Width, 306.0f);
    EXPECT_EQ(e.BookFormat.Parts[spFirst].SpineWidth, 8.0f);

    const QString styleFile = lib + QStringLiteral("/style/book.data");
    const QByteArray before = vtest::ReadFileBytes(styleFile);
    // The controls hold a count and numbered "section;key;value" overrides that LoadStyle applies
    // to the in-memory style. An override whose script value leaves the style folder is not
    // applied, so the script entry stays book.scrp.
    e.Controls.SetValue(QStringLiteral("count"), QStringLiteral("2"));
    e.Controls.SetValue(QStringLiteral("0"), QStringLiteral("options;centerzone;25"));
    e.Controls.SetValue(QStringLiteral("1"), QStringLiteral("common;script;../../../evil"));
    int pages = 0;
    e.LoadStyle(QStringLiteral("book"), pages);
    EXPECT_EQ(pages, 24) << "the first allowed count";
    // A page count of 0 is replaced by the first allowed count. The allowed list is asserted as
    // 24, 32, 40 and 48 for from=24, to=48 and step=4.
    EXPECT_EQ(e.AllowedPageCounts, QStringList({"24", "32", "40", "48"}));
    EXPECT_EQ(e.BookFormat.CenterZone, 10.0f) << "options are read before the overrides";
    EXPECT_EQ(e.StyleIni->ReadString(QStringLiteral("options"), QStringLiteral("centerzone")), QLatin1String("25"));
    EXPECT_EQ(e.StyleIni->ReadString(QStringLiteral("common"), QStringLiteral("script")), QLatin1String("book.scrp"));
    EXPECT_EQ(DefaultPictureSettings().MaskFrame.Name, QLatin1String("roundframe"));
    // A count that is already in the allowed list, here 40, is left unchanged.
    int kept = 40;
    e.LoadStyle(QStringLiteral("book"), kept);
    EXPECT_EQ(kept, 40);
    // Destroying the editor is the point where a written-back style would reach the disk, so the
    // file is compared only after it.
    v_.reset();
    EXPECT_EQ(vtest::ReadFileBytes(styleFile), before) << "the style is held in memory only";

    // Names that are not plain names inside the style folder read nothing.
    v_ = std::make_unique<EditorView>();
    // A style file one folder above the style folder, whose default of 99 must never appear.
    WriteText(Path(QStringLiteral("lib/00/outside.data")), "[pages]\ndefault=99\n");
    for (const char *name : {"../outside", "sub/book", "..", "/etc/passwd"}) {
        int n = 0;
        v_->edit->LoadStyle(QLatin1String(name), n);
        // With nothing read, the count falls back to 16 and the style ini stays without sections,
        // for parent references, subfolders and absolute paths alike.
        EXPECT_EQ(n, 16) << name;
        EXPECT_TRUE(v_->edit->StyleIni->ReadSections().isEmpty()) << name;
    }
    // The same rule holds for the {style} folder variable: a style name with a parent reference is
    // not built into the path.
    v_->edit->StyleName = QStringLiteral("../outside");
    v_->edit->RegisterLibraryFolders();
    EXPECT_FALSE(ExpandPath(QStringLiteral("{style}")).contains(QLatin1String("outside")));
}

// The style script reads the project's variables through GetPropertyStr and writes one line. Page
// sizes come from the format, the page count from the spreads, and the colour from the project
// options.
TEST_F(FBEditLibrary, StyleScriptRunsWithTheProjectsVariables) {
    TFBEdit &e = Edit();
    e.RegisterLibraryFolders();
    e.ReadBookFormat();
    int pages = 0;
    e.LoadStyle(QStringLiteral("book"), pages);
    // Adds one cover spread and fifteen middle spreads, each 306 wide.
    for (int i = 0; i < 16; ++i)
        v_->AddSpread(i == 0 ? spCover : spMiddle, 306);
    e.Options.SetValue(QStringLiteral("colour"), QStringLiteral("blue"));
    e.RunStyleScript();
    EXPECT_EQ(e.ScriptEngine->Output, QStringList{QStringLiteral("28 306x306 330x336 blue")})
        << e.ScriptEngine->Messages.join(u'\n').toStdString();

    // No script, a missing one, one outside the style folder: nothing runs, nothing fails.
    for (const char *name : {"", "missing.scrp", "../book.scrp", "..\\book"}) {
        // The script name is changed only in the loaded style ini. RunStyleScript must then
        // neither run nor compile anything for an empty name, an absent file, or a path with a
        // parent reference in either separator style.
        e.StyleIni->WriteString(QStringLiteral("common"), QStringLiteral("script"), QLatin1String(name));
        e.ScriptEngine->Output.clear();
        e.RunStyleScript();
        EXPECT_TRUE(e.ScriptEngine->Output.isEmpty()) << name;
        EXPECT_TRUE(e.ScriptEngine->IsScriptEmpty()) << name;
    }
}

// Each row builds a single spread of one kind and checks which page is edited, where that page
// sits in the spread, and where its trimmed area lies. All parts are 200 by 150 with bleeds of 5
// and 4.
TEST(FBEdit, PageGeometryOfEverySpreadKind) {
    EditorView v;
    TFBEdit &e = *v.edit;
    for (TFBBookPart &p : e.BookFormat.Parts) {
        p.Width = 200;
        p.Height = 150;
        p.BleedX = 5;
        p.BleedY = 4;
    }
    const QPointF corner(5, 4);
    // Trim rectangles have the bleed cut off: one page runs from 5 to 195 and 4 to 146, and both
    // pages together run from 5 to 385.
    const TFloatRect one{5, 4, 195, 146}, right{195, 4, 385, 146}, both{5, 4, 385, 146};
    const struct {
        const char *name;
        int part;
        bool onePage, rtl, rightPage;
        float offset;
        QPointF origin;
        TFloatRect trim;
        QPointF pageCorner; // G is the right page's offset, 200
    } rows[] = {
        {"single page", spMiddle, true, false, false, 0, corner, one, corner},
        {"cover", spCover, false, false, false, 0, corner, one, QPointF(0 + 5, 4)},
        {"first", spFirst, false, false, true, 200, QPointF(195, 4), right, corner},
        {"first rtl", spFirst, false, true, true, 0, corner, one, QPointF(200 + 5, 4)},
        {"middle", spMiddle, false, false, false, 0, corner, both, corner},
        {"last", spLast, false, false, false, 0, corner, one, corner},
        {"last rtl", spLast, false, true, false, 200, QPointF(195, 4), right, QPointF(0 + 200 - 5, 4)},
    };
    // The layout direction is global, so it is saved here and restored after the rows.
    const bool rtl = RightToLeftLayout();
    for (const auto &r : rows) {
        // Only the one spread under test may exist, because the geometry is taken from the current
        // spread.
        e.Spreads.clear();
        etest::Spread &s = v.AddSpread(r.part, 200, r.onePage);
        SetRightToLeftLayout(r.rtl);
        TFBPageGeometry g;
        e.GetPageGeometry(g);
        EXPECT_EQ(g.Page, r.rightPage ? static_cast<TFBObjectPage *>(&s.right) : &s.left) << r.name;
        EXPECT_EQ(g.Offset, r.offset) << r.name;
        EXPECT_EQ(g.PageWidth, 200.0f) << r.name;
        EXPECT_EQ(g.PageHeight, 150.0f) << r.name;
        EXPECT_EQ(g.GridOrigin, r.origin) << r.name;
        EXPECT_EQ(g.TrimRect, r.trim) << r.name;
        EXPECT_EQ(g.PageCorner, r.pageCorner) << r.name;
    }
    SetRightToLeftLayout(rtl);
    // On a middle spread the page of the selected element is the one edited.
    e.Spreads.clear();
    etest::Spread &s = v.AddSpread(spMiddle, 200);
    // An element on the right page, made the selection so that the middle spread's geometry
    // follows it.
    TFBObjectIni &ini = s.right.Add(otImage);
    e.Selected = &GiveLayer(e, ini);
    TFBPageGeometry g;
    e.GetPageGeometry(g);
    EXPECT_EQ(g.Page, &s.right);
    e.Selected = nullptr;
}

// Traced from the cases: progress adds up the bytes done. Loading 250 of 1000 reports 20 and the
// sum of 1000 reports 80, so loading tops out at 80 percent. Saving reports 50 and then 100, plus
// 100 again at the end. Idle reports 1 of 3 as 33. Every case first reports 0 when the total size
// arrives.
TEST(FBEdit, ArchiveProgress) {
    EditorView v;
    TFBEdit &e = *v.edit;
    QList<int> reported;
    e.OnProgress = [&](TZuProject &, int p) { reported << p; };
    const struct {
        quint8 busy;
        qint64 total;
        QList<qint64> done;
        QList<int> expected;
    } cases[] = {
        {bsLoading, 1000, {250, 750}, {0, 20, 80}},
        {bsSaving, 1000, {500, 500}, {0, 50, 100, 100}},
        {bsIdle, 3, {1}, {0, 33}},
        {bsLoading, 0, {10, 10}, {0, 0, 0}}, // an empty archive never divides by its size
    };
    for (const auto &c : cases) {
        reported.clear();
        e.SetBusyState(c.busy);
        // The total size starts each run, and its report is the leading 0 in every expected list.
        e.ZipProgress(zpTotalSize, c.total);
        for (qint64 d : c.done)
            e.ZipProgress(zpBytesDone, d);
        e.ZipProgress(zpEnd, 0);
        EXPECT_EQ(reported, c.expected) << int(c.busy) << " " << c.total;
    }
    reported.clear();
    // With the cancel flag set, neither the total nor the bytes done are reported.
    e.SetCancel(true);
    e.ZipProgress(zpTotalSize, 10);
    e.ZipProgress(zpBytesDone, 5);
    EXPECT_TRUE(reported.isEmpty()) << "nothing while cancelled";
    e.SetBusyState(bsIdle);
}

// The printer context used by the text engine is cached and shared between editors with a user
// count. Rendering must keep working while any editor is left, and must stop once the last one has
// gone.
TEST(FBEdit, TwoEditorsInTurnLeaveTextRenderingWorking) {
    // Lays out one short line in a box 80 wide and 30 high. The render counts as successful only
    // if it returns true and uses some height.
    const auto render = [] {
        TZuRtfData d;
        d.Kind = QStringLiteral("simple");
        d.Text = QStringLiteral("Volumbra");
        d.Format.FontName = QStringLiteral("DejaVu Sans");
        d.Format.Size = 12;
        d.Width = 80;
        d.Height = 30;
        d.ReferenceDC = RtfEngineReferenceDC(); // as a text record takes it
        return RenderTextMetafile(d) && d.UsedHeight > 0;
    };
    // Starts from no cached context, so the user counts below begin at zero.
    FreeCachedPrinterDC();
    {
        EditorView first;
        ASSERT_TRUE(first.edit->PrepareTextEngine(false)) << first.edit->LastError.toStdString();
        EXPECT_TRUE(render());
        EditorView second;
        ASSERT_TRUE(second.edit->PrepareTextEngine(false));
        EXPECT_EQ(CachedPrinterDCUsers(), 2);
        // Destroying one editor drops its use of the context but not the other's.
        first.edit.reset();
        EXPECT_TRUE(render()) << "the other editor still holds the context";
    }
    // With both editors gone, both counts are zero and the cache holds only an expired weak
    // reference.
    EXPECT_EQ(CachedPrinterDCUsers(), 0);
    EXPECT_EQ(RtfEngineUsers(), 0);
    EXPECT_TRUE(CachedPrinterDC().expired()) << "the last editor freed the context";
    EXPECT_FALSE(render()) << "no engine renders against a freed context";
    for (int round = 0; round < 2; ++round) {
        EditorView v;
        ASSERT_TRUE(v.edit->PrepareTextEngine(false));
        EXPECT_TRUE(render()) << round;
    }
    // A project's own resolution replaces the context; any other keeps it.
    EditorView v;
    ASSERT_TRUE(v.edit->PrepareTextEngine(false));
    const auto before = CachedPrinterDC().lock();
    // A stored resolution of 0 keeps the cached context, while 600 builds a new one at that
    // resolution and hands it to the text engine as its reference.
    v.edit->PrinterDpi = 0;
    ASSERT_TRUE(v.edit->PrepareTextEngine(true));
    EXPECT_EQ(CachedPrinterDC().lock(), before) << "no stored resolution takes any";
    v.edit->PrinterDpi = 600;
    ASSERT_TRUE(v.edit->PrepareTextEngine(true));
    EXPECT_EQ(CachedPrinterDC().lock()->Dpi(), 600);
    EXPECT_EQ(RtfEngineReferenceDC().lock(), CachedPrinterDC().lock());
    EXPECT_TRUE(render());
}

TEST(FBEdit, TextEngineFailureLeavesItsMessage) {
    // With no local printers and an empty cache, no printer context can be made, so preparing the
    // engine fails. The printer list is reset at the end because it is global.
    SetLocalPrinters({});
    FreeCachedPrinterDC();
    {
        EditorView v;
        EXPECT_FALSE(v.edit->PrepareTextEngine(false));
        EXPECT_TRUE(v.edit->LastError.contains(QLatin1String("MsgTextEngine")) ||
                    v.edit->LastError.contains(QLatin1String("text engine")))
            << v.edit->LastError.toStdString();
    }
    ResetLocalPrinters();
}

// Tool 2 installs a zoom layer in the tool slot. Left clicks zoom in one step, Ctrl-left clicks
// zoom out, and tool 0 puts back an empty layer that leaves clicks to the editor.
TEST(FBEdit, ZoomToolSetsTheViewsScale) {
    EditorView v;
    TFBEdit &e = *v.edit;
    QList<QPair<quint32, qint32>> changes;
    e.OnChange = [&](TZuProject &, quint32 p, qint32 d) { changes << qMakePair(p, d); };
    const double fitted = v.image.ScaleX();
    // Choosing the tool sends exactly one change notification.
    e.SetWorkspaceTool(2);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], qMakePair(33u, 16));
    auto *zoom = dynamic_cast<TZoomLayer *>(e.ToolLayer.get());
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(e.LayerInfo.Tool.Get(), zoom);
    EXPECT_EQ(v.image.ScaleX(), fitted) << "choosing the tool keeps the scale";
    // From the fitted scale of about 0.630, one step in gives 1.0, and a Ctrl click then gives
    // 0.5.
    v.image.MouseDown(TMouseButton::mbLeft, ssLeft, 400, 300);
    v.image.MouseUp(TMouseButton::mbLeft, 0, 400, 300);
    EXPECT_EQ(v.image.ScaleX(), 1.0) << "one step in from the fitted scale";
    v.image.MouseDown(TMouseButton::mbLeft, ssLeft | ssCtrl, 400, 300);
    v.image.MouseUp(TMouseButton::mbLeft, ssCtrl, 400, 300);
    EXPECT_EQ(v.image.ScaleX(), 0.5);
    // Back to no tool: the zoom layer goes, and the view keeps no pointer to it.
    e.SetWorkspaceTool(0);
    EXPECT_EQ(changes.size(), 2);
    EXPECT_NE(dynamic_cast<TFBDummyLayer *>(e.ToolLayer.get()), nullptr);
    // Editor, grid, tool and drag-drop layers.
    EXPECT_EQ(v.image.Layers().Count(), 4);
    // With no tool, a click leaves the scale at 0.5.
    v.image.MouseDown(TMouseButton::mbLeft, ssLeft, 400, 300);
    v.image.MouseUp(TMouseButton::mbLeft, 0, 400, 300);
    EXPECT_EQ(v.image.ScaleX(), 0.5);
    // The click reached the editor layer, which tells of the selection.
    const qsizetype clicked = changes.size();
    // Choosing the tool that is already active sends no notification.
    e.SetWorkspaceTool(0);
    EXPECT_EQ(changes.size(), clicked) << "the same tool changes nothing";
}

// Each workspace mode selects a paint mode and a painter, and the view's paint stages must already
// match those that SetPaintMode builds for that paint mode.
TEST(FBEdit, ViewModes) {
    EditorView v;
    TFBEdit &e = *v.edit;
    // Extras value 1 shows the grid, and value 16 hides it.
    e.SetViewExtras(1);
    EXPECT_TRUE(e.Grid->Visible());
    e.SetViewExtras(16);
    EXPECT_FALSE(e.Grid->Visible());
    const struct {
        quint8 mode;
        quint8 paint;
        TFBPainter painter;
    } modes[] = {{0, 1, TFBPainter::Spread},     {1, 1, TFBPainter::SpreadWithShadows},
                 {2, 1, TFBPainter::Spread},     {3, 1, TFBPainter::SpreadWithShadows},
                 {4, 4, TFBPainter::Light},      {5, 0, TFBPainter::Plain},
                 {128 + 4, 4, TFBPainter::Light}};
    // The stage list as "stage:parameter" entries.
    const auto stages = [](const TImage32 &Image) {
        QStringList out;
        for (int i = 0; i < Image.PaintStages().Count(); ++i)
            out << QStringLiteral("%1:%2").arg(Image.PaintStages()[i].Stage).arg(Image.PaintStages()[i].Parameter);
        return out;
    };
    // A separate image that receives the stages built for each paint mode, for comparison with the
    // view.
    TImage32 reference;
    for (const auto &m : modes) {
        // Modes 0 to 3 share paint mode 1 and differ only in shadows. Mode 4 uses the light
        // painter, and mode 5 paints plainly. 132 behaves like 4, so bit 128 does not change the
        // paint mode.
        e.SetWorkspaceMode(m.mode);
        EXPECT_EQ(e.WorkspaceMode, m.mode);
        EXPECT_EQ(e.PaintMode, m.paint) << int(m.mode);
        EXPECT_EQ(e.Painter, m.painter) << int(m.mode);
        // The view's stages are already those of the paint mode.
        e.SetPaintMode(m.paint, &reference);
        EXPECT_EQ(stages(v.image), stages(reference)) << int(m.mode);
    }
    // Workspace modes of one paint mode differ in their stages too: mode 2
    // paints white under the spread and no page captions.
    e.SetWorkspaceMode(0);
    const QStringList spread = stages(v.image);
    // In mode 2 the stage list contains the "1:1" entry and has no "1:50" entry, so it differs
    // from mode 0 although both use paint mode 1.
    e.SetWorkspaceMode(2);
    EXPECT_NE(stages(v.image), spread);
    EXPECT_TRUE(stages(v.image).contains(QStringLiteral("1:1")));
    EXPECT_FALSE(stages(v.image).contains(QStringLiteral("1:50")));
    // Mode 5 leaves exactly two stages, "2:0" followed by "1:0".
    e.SetWorkspaceMode(5);
    EXPECT_EQ(stages(v.image), QStringList({QStringLiteral("2:0"), QStringLiteral("1:0")}));
}

// A new editor leaves the view the stages its owner gave it.
TEST(FBEdit, NewEditorKeepsTheViewsStages) {
    TImage32 image;
    image.PaintStages().Clear();
    image.PaintStages().Add(PST_DRAW_LAYERS, LOB_VISIBLE);
    // The editor starts in workspace mode 5 and paint mode 0 without rewriting the single stage
    // set up just above.
    TFBEdit e(&image, &image.Layers());
    EXPECT_EQ(e.WorkspaceMode, 5);
    EXPECT_EQ(e.PaintMode, 0);
    ASSERT_EQ(image.PaintStages().Count(), 1);
    EXPECT_EQ(image.PaintStages()[0].Stage, PST_DRAW_LAYERS);
}

// CallEditObject runs the handler in busy state 7 and restores state 0 even when the handler
// throws. The exception still reaches the caller.
TEST(FBEdit, EditObjectRunsAsBusyState7) {
    EditorView v;
    TFBEdit &e = *v.edit;
    e.CallEditObject(nullptr); // nobody listens: nothing happens
    int seen = -1;
    // A non-null sentinel, so the handler's assignment of the element is visible even when that
    // element is null.
    TFBLayoutObject *got = reinterpret_cast<TFBLayoutObject *>(1);
    e.OnEditObject = [&](TFBEdit &edit, TFBLayoutObject *element, int tab) {
        seen = edit.BusyState();
        got = element;
        EXPECT_EQ(tab, 0);
        throw std::runtime_error("editing failed");
    };
    EXPECT_THROW(e.CallEditObject(nullptr), std::runtime_error);
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(got, nullptr) << "no element and nothing selected";
    EXPECT_EQ(e.BusyState(), 0) << "reset after the error";
}

// Auto-save is due only when an interval is set and more than that interval has passed on
// TickCount since the last save.
TEST(FBEdit, AutoSaveOnTheMonotonicClock) {
    EditorView v;
    TFBEdit &e = *v.edit;
    EXPECT_FALSE(e.IsAutoSaveDue());
    // 5 minutes become 5 * 60 * 1000 = 300000 milliseconds.
    e.SetAutoSaveInterval(5, false);
    EXPECT_EQ(e.AutoSaveInterval, 300000);
    EXPECT_EQ(e.AutoSaveMinutes, 0);
    EXPECT_FALSE(e.IsAutoSaveDue());
    // Backdating the last save by one millisecond more than the interval makes the save due.
    e.LastSaveTick = TFBEdit::TickCount() - 300001;
    EXPECT_TRUE(e.IsAutoSaveDue());
    // An interval of 0 switches auto-save off, so it is never due.
    e.SetAutoSaveInterval(0, true);
    EXPECT_FALSE(e.IsAutoSaveDue());
    EXPECT_EQ(e.AutoSaveMinutes, 0);
}

// Finders over records on three spreads: a cover, a middle and a last spread.
TEST(FBEdit, FindersOverSpreads) {
    EditorView v;
    TFBEdit &e = *v.edit;
    // With no spreads there is no current double page. With spreads but no current spread, the
    // last one is used.
    EXPECT_EQ(e.GetCurrentDoublePage(), nullptr);
    etest::Spread &cover = v.AddSpread(spCover);
    etest::Spread &middle = v.AddSpread(spMiddle);
    etest::Spread &last = v.AddSpread(spLast);
    EXPECT_EQ(e.GetCurrentDoublePage(), &last) << "the last spread while none is chosen";
    // Each spread takes two page slots in order, so slot 3 is the middle spread's right page and
    // slot 4 is the last spread's left page. Slots from 6 upward and negative slots find nothing.
    EXPECT_EQ(e.GetPageBySlot(3), &middle.right);
    EXPECT_EQ(e.GetPageBySlot(4), &last.left);
    EXPECT_EQ(e.GetPageBySlot(6), nullptr);
    EXPECT_EQ(e.GetPageBySlot(-1), nullptr);

    TFBObjectIni &bg = cover.left.Add(otBackground, QStringLiteral("bg1"));
    // A source may list alternatives separated by "|". Here only the second one, the same file as
    // pic1, is a real path.
    bg.WriteValue(QStringLiteral("source"), QStringLiteral("{nowhere}/a.jpg|/pics/Sea.JPG"));
    TFBObjectIni &pic = middle.left.Add(otImage, QStringLiteral("pic1"));
    pic.WriteValue(QStringLiteral("source"), QStringLiteral("/pics/Sea.JPG"));
    pic.WriteValue(QStringLiteral("position"), QStringLiteral("50;40;20;10;0"));
    pic.WriteValue(QStringLiteral("index"), 3);
    TFBObjectIni &pic2 = middle.right.Add(otImage, QStringLiteral("pic2"));
    pic2.WriteValue(QStringLiteral("source"), QStringLiteral("/pics/tree.png"));
    pic2.WriteValue(QStringLiteral("position"), QStringLiteral("250;100;40;40;0"));
    pic2.WriteValue(QStringLiteral("index"), 5);
    // pic2 links to pic1, so a search for records linked to pic1 finds it.
    pic2.SetLink(QStringLiteral("pic1"));
    TFBObjectIni &empty = middle.right.Add(otImage, QStringLiteral("pic3"));
    empty.WriteValue(QStringLiteral("index"), 1);
    last.left.Add(otText, QStringLiteral("txt1"));

    TFBObjectIni *found = nullptr;
    // FindObjectIni searches every record by name. txt1 was added last, so it is the last of
    // AllRecords.
    EXPECT_TRUE(e.FindObjectIni(QStringLiteral("txt1"), found));
    EXPECT_EQ(found, e.AllRecords().last());
    EXPECT_FALSE(e.FindObjectIni(QStringLiteral("nope"), found));
    QString names;
    // Names are joined with a trailing semicolon. The result is false when no record of that type
    // exists.
    EXPECT_TRUE(e.CollectObjectNames(otImage, names));
    EXPECT_EQ(names, QLatin1String("pic1;pic2;pic3;"));
    EXPECT_FALSE(e.CollectObjectNames(otClipart, names));
    QList<TFBObjectIni *> list;
    EXPECT_TRUE(e.CollectObjectInis(list, {otBackground, otText}));
    EXPECT_EQ(list.size(), 2);
    EXPECT_FALSE(e.CollectObjectInis(list, {otShape}));
    QList<TFBObjectIni *> linked;
    // The list is filled with pic2, the only record linked to pic1.
    EXPECT_FALSE(e.CollectLinkedInis(linked, QStringLiteral("pic1")));
    EXPECT_EQ(linked, QList<TFBObjectIni *>{&pic2});

    TFloatRect bounds;
    // A position is centre x, centre y, width, height. pic covers 40 to 60 by 35 to 45, and pic2
    // covers 230 to 270 by 80 to 120. Their union is 40, 35, 270, 120, and no records give an
    // empty rectangle.
    TFBEdit::GetInisBounds({&pic, &pic2}, bounds);
    EXPECT_EQ(bounds, (TFloatRect{40, 35, 270, 120}));
    TFBEdit::GetInisBounds({}, bounds);
    EXPECT_TRUE(bounds.IsEmpty());

    // The top record of a spread is the one with the highest index: pic2 with 5, ahead of pic with
    // 3 and pic3 with 1. The last spread holds only txt1, which has no index.
    e.Navigate(1);
    TFBObjectIni *top = nullptr;
    e.GetTopRecord(top);
    EXPECT_EQ(top, &pic2);
    e.Navigate(2);
    top = nullptr;
    e.GetTopRecord(top);
    EXPECT_EQ(top, nullptr) << "no record with an index";

    // The image list collects sources from both backgrounds and images. It keeps one entry per
    // file, so Sea.JPG, used twice, appears once, and pic3, which has no source, adds nothing.
    e.BuildImageList();
    ASSERT_EQ(e.PicturesInUse.size(), 2) << "one entry per file";
    EXPECT_EQ(e.PicturesInUse[0].FileName, QLatin1String("/pics/Sea.JPG"));
    // The hash is the MD5 hex of the lower-cased path, so case variants of one path share an
    // entry.
    EXPECT_EQ(e.PicturesInUse[0].Hash,
              QString::fromLatin1(QCryptographicHash::hash("/pics/sea.jpg", QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(e.PicturesInUse[1].FileName, QLatin1String("/pics/tree.png"));
}

// Spreads of all five kinds, each 200 wide with a bleed of 5. The page count depends on the
// project layout, and the target page follows the x position or, when centring, the middle of the
// chosen page.
TEST(FBEdit, TargetPagePageCountsAndSelection) {
    EditorView v;
    TFBEdit &e = *v.edit;
    for (TFBBookPart &p : e.BookFormat.Parts) {
        p.Width = 200;
        p.BleedX = 5;
    }
    for (int part : {spCover, spFirst, spMiddle, spMiddle, spLast})
        v.AddSpread(part, 200);
    // Page counts asserted for project layouts 0 to 3 over the same five spreads.
    const int counts[] = {6, 8, 4, 5};
    for (quint8 layout = 0; layout < 4; ++layout) {
        e.BookFormat.ProjectLayout = layout;
        EXPECT_EQ(e.GetPageCount(), counts[layout]) << int(layout);
    }
    // Makes the given spread current, asks for the target page at x, and returns which page was
    // chosen together with the x value, which centring may move.
    const auto target = [&](int spread, float x, bool centre) {
        e.CurrentSpread = spread;
        float X = x;
        TFBObjectPage *p = e.GetTargetPage(X, 0, centre);
        const auto *s = static_cast<etest::Spread *>(e.Spreads[spread].get());
        return qMakePair(p == &s->left ? QStringLiteral("left") : QStringLiteral("right"), X);
    };
    // The cover is one page, so x 300 stays on the left. The first spread has only a right page,
    // so x 10 goes there. On a middle spread, 195 is still left and 196 is right.
    EXPECT_EQ(target(0, 300, false), qMakePair(QStringLiteral("left"), 300.0f));
    EXPECT_EQ(target(1, 10, false), qMakePair(QStringLiteral("right"), 10.0f));
    EXPECT_EQ(target(2, 195, false), qMakePair(QStringLiteral("left"), 195.0f));
    EXPECT_EQ(target(2, 196, false), qMakePair(QStringLiteral("right"), 196.0f));
    EXPECT_EQ(target(4, 390, false), qMakePair(QStringLiteral("left"), 390.0f));
    // An x far outside with centring set is moved to a middle: 200 for the cover and the middle
    // spread, 300 for the first spread's right page (200 + 100), and 100 for the last spread's
    // left page.
    EXPECT_EQ(target(0, -10000, true), qMakePair(QStringLiteral("left"), 200.0f)) << "the cover's middle";
    EXPECT_EQ(target(2, -10000, true), qMakePair(QStringLiteral("left"), 200.0f));
    EXPECT_EQ(target(1, -10000, true), qMakePair(QStringLiteral("right"), 300.0f)) << "the page's middle";
    EXPECT_EQ(target(4, -10000, true), qMakePair(QStringLiteral("left"), 100.0f));

    // Selection: notifications, then remembered and restored by name.
    auto &s2 = static_cast<etest::Spread &>(*e.Spreads[2]);
    // Two counting layers on the left and right pages of the first middle spread.
    Layer &a = GiveLayer(e, s2.left.Add(otImage, QStringLiteral("a")));
    Layer &b = GiveLayer(e, s2.right.Add(otText, QStringLiteral("b")));
    QList<QPair<quint32, qint32>> changes;
    e.OnChange = [&](TZuProject &, quint32 p, qint32 d) { changes << qMakePair(p, d); };
    e.CurrentSpread = 2;
    // Selecting an element sends two notifications. Inside BeginUpdate and EndUpdate a selection
    // change sends none.
    e.SetSelectedObject(&a);
    EXPECT_EQ(changes, (QList<QPair<quint32, qint32>>{{2u, 1}, {5u, 6}}));
    e.BeginUpdate();
    e.SetSelectedObject(&b);
    e.EndUpdate();
    EXPECT_EQ(changes.size(), 2) << "quiet inside an update";
    e.SetHoverObject(TFBHover{&a, TFBHover::None});
    // The selection and hover are stored by element name with the spread given, so they can be
    // looked up again after clearing and navigating away.
    e.RememberSelection(3);
    e.ClearSelection();
    EXPECT_EQ(e.Selected, nullptr);
    EXPECT_TRUE(e.Hover.IsEmpty());
    int navigated = 0;
    e.OnNavigate = [&](TFBEdit &) { ++navigated; };
    // Navigating to spread 0 and restoring both fire OnNavigate, and restoring returns to spread
    // 2. It brings back b as the selection and a as the hover, then empties the saved state.
    e.Navigate(0);
    e.RestoreSelection();
    EXPECT_EQ(e.CurrentSpread, 2);
    EXPECT_EQ(navigated, 2);
    EXPECT_EQ(e.Selected, &b);
    EXPECT_EQ(e.Hover.Object, &a);
    EXPECT_TRUE(e.SavedSelection.isEmpty());
    // A pseudo-target is not remembered as an element.
    e.SetHoverObject(TFBHover{nullptr, TFBHover::WholeSpread});
    // A hover that names the whole spread has no element, so no hover name is saved.
    e.RememberSelection(1);
    EXPECT_TRUE(e.SavedHover.isEmpty());
    e.Selected = nullptr;
    e.Hover = {};
}

// Text parameters are built from the options whose names start with "textp_", with the prefix
// removed and the pairs joined by "|". Other options are left out.
TEST(FBEdit, TextParamsAndProjectDefaults) {
    EditorView v;
    TFBEdit &e = *v.edit;
    etest::Spread &s = v.AddSpread(spMiddle);
    e.CurrentSpread = 0;
    Layer &clip = GiveLayer(e, s.left.Add(otClipart));
    Layer &pic = GiveLayer(e, s.left.Add(otImage));
    e.Options.SetValue(QStringLiteral("textp_name"), QStringLiteral("Anna"));
    e.Options.SetValue(QStringLiteral("textp_year"), QStringLiteral("2024"));
    e.Options.SetValue(QStringLiteral("other"), QStringLiteral("x"));
    // No project is open yet, so no element is reloaded.
    e.RebuildTextParams();
    EXPECT_EQ(e.TextParams.GetText(), QLatin1String("name=Anna|year=2024"));
    EXPECT_EQ(clip.loads, 0) << "no project open";
    // With a project open, rebuilding reloads clipart elements but not images, sends one change
    // and marks the project modified.
    e.NoProject = false;
    int changes = 0;
    e.OnChange = [&](TZuProject &, quint32, qint32) { ++changes; };
    e.RebuildTextParams();
    EXPECT_EQ(clip.loads, 1);
    EXPECT_EQ(pic.loads, 0);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(e.Modified);

    // The product config sets the default font size, which goes into text_default together with
    // the built-in font and colour. The start time is stored as "dd.MM.yyyy hh:mm".
    etest::ProductConfigFolder config(QByteArray("[defaultsize]\nfonts=11\n"));
    e.SetProjectDefaults();
    EXPECT_EQ(e.Options.GetValue(QStringLiteral("text_default")), QLatin1String("Arial;11;0;#000000;1"));
    EXPECT_EQ(e.Options.GetValue(QStringLiteral("text_valignment")), QLatin1String("1"));
    EXPECT_TRUE(QDateTime::fromString(e.Options.GetValue(QStringLiteral("projectstarted")),
                                      QStringLiteral("dd.MM.yyyy hh:mm"))
                    .isValid());
    // A text_default in the style's options replaces the built-in default entirely.
    e.StyleIni = TZuMemIniFile::FromText(QStringLiteral("[options]\ntext_default=Serif;9;0;#FF000000;0\n"));
    e.SetProjectDefaults();
    EXPECT_EQ(e.Options.GetValue(QStringLiteral("text_default")), QLatin1String("Serif;9;0;#FF000000;0"));
}

// Whoever asks for an element's off-screen layer owns it: the view does not
// show it, the record keeps its own layer, and the editor keeps nothing.
TEST(FBEdit, ObjectLayersGoToTheCaller) {
    // Registers the clipart element classes, which the dynamic element created below depends on.
    RegisterClipartObjectClasses();
    EditorView v;
    etest::Spread &s = v.AddSpread(2);
    TFBObjectIni &r = s.left.Add(otDynamic, QStringLiteral("dyn1"));
    r.WriteValue(QStringLiteral("position"), QStringLiteral("50;50;20;20;0"));
    const int viewLayers = v.image.Layers().Count();
    for (int i = 0; i < 3; ++i) {
        // Each call returns a new layer bound to the record in layer mode 1. The record's own
        // Layer stays empty and the view's layer count does not change.
        std::unique_ptr<TFBLayoutObject> layer = v.edit->CreateObjectLayer(QStringLiteral("dyn1"));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->Ini, &r);
        EXPECT_EQ(layer->LayerMode, 1);
        EXPECT_EQ(r.Layer, nullptr);
    }
    EXPECT_EQ(v.image.Layers().Count(), viewLayers);
    EXPECT_EQ(v.edit->CreateObjectLayer(QStringLiteral("missing")), nullptr);
}

// WriteLayerInfo writes the view's layer names, a blank line, then a LayerInfo section of
// "name<TAB>hex address" lines separated by CRLF. It ends with the background entry and the
// workspace layer count of 4.
TEST(FBEdit, LayerInfoNamesTheWorkspaceLayers) {
    QTemporaryDir dir;
    EditorView v;
    TFBEdit &e = *v.edit;
    const QString file = dir.filePath(QStringLiteral("layers.txt"));
    ASSERT_TRUE(e.WriteLayerInfo(file, &v.image));
    const QString text = QString::fromUtf8(vtest::ReadFileBytes(file));
    const QString hex = QString::number(reinterpret_cast<quintptr>(&e), 16);
    const QString dragDrop = QString::number(reinterpret_cast<quintptr>(e.DragDropLayer.get()), 16);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Grid\r\nProject\r\nTool\r\nDragDrop\r\n\r\nLayerInfo\r\nDragDrop\t") +
                                dragDrop + QStringLiteral("\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nProject\t") + hex + QStringLiteral("\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nBackground\t0\r\nWorkspaceLayerCount\t4")));
    // A file in a folder that does not exist cannot be written, so the call returns false.
    EXPECT_FALSE(e.WriteLayerInfo(dir.filePath(QStringLiteral("no/such/folder/x.txt")), &v.image));
}

TEST(FBEdit, ScriptStatesBecomeElementStates) {
    // Records each script call as "type file x rotate states" instead of adding an element, so the
    // converted state bits can be read back.
    struct Recorder : TFBEdit {
        using TFBEdit::TFBEdit;
        void ObjectAddFromScript(quint8 type, const QString &file, float x, float, float, float, float rotate,
                                 quint32 states) override {
            calls << QStringLiteral("%1 %2 %3 %4 %5").arg(type).arg(file).arg(x).arg(rotate).arg(states);
        }
        QStringList calls;
    };
    TImage32 image;
    Recorder e(&image, &image.Layers());
    TFBScript &s = *e.ScriptEngine;
    s.GetScriptLines() = QStringList{QStringLiteral(
        "begin ObjectAddFromScript(otClipart, 'a.clp', 12.5, 2, 3, 4, 45, [losSelectable, losFixedAspectRatio, "
        "losNoArrangment]); ObjectAddFromScript(otText, 'b', 0, 0, 1, 1, 0, []); end.")};
    // The script passes its state set literals through ObjectAddFromScript. An empty set arrives
    // as 0.
    ASSERT_TRUE(s.Compile()) << s.Messages.join(u'\n').toStdString();
    ASSERT_TRUE(s.Execute()) << s.Messages.join(u'\n').toStdString();
    EXPECT_EQ(e.calls, QStringList({QStringLiteral("4 a.clp 12.5 45 4356"), QStringLiteral("2 b 0 0 0")}));
    EXPECT_EQ(ScriptStatesToObjectStates(1u << 10), 1u << 12);
    // ScriptStatesToObjectStates moves script bits to element bits. Bit 10 becomes bit 12, and of
    // the eleven low script bits the mapping gives 0x1B7F.
    EXPECT_EQ(ScriptStatesToObjectStates(0x7FF), 0x1B7Fu) << "no grid snap, no layout-assignment lock";
}

// The editor watches the system clipboard and sends a change when its contents change, unless
// monitoring is switched off.
TEST(FBEdit, ClipboardChangesRefreshTheCommands) {
    EditorView v;
    QList<QPair<quint32, qint32>> changes;
    v.edit->OnChange = [&](TZuProject &, quint32 p, qint32 d) { changes << qMakePair(p, d); };
    QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
    EXPECT_TRUE(changes.contains(qMakePair(1u, 4))) << changes.size();
    changes.clear();
    v.edit->ClipboardMonitorEnabled = false;
    QGuiApplication::clipboard()->setText(QStringLiteral("again"));
    EXPECT_TRUE(changes.isEmpty());
    // The editor is destroyed before the last clipboard change, so that change must not reach it.
    v.edit.reset();
    QGuiApplication::clipboard()->setText(QStringLiteral("after")); // no editor is told
}
