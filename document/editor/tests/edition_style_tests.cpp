// The demo edition's formats and styles as the editor reads them, judged by
// crudini reading the same files; the photo book's style script at set-up;
// the overlay entries of its style.

#include "document/editor/tests/editor_fixture.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/util/ini_engine.h"
#include "document/editor/fb_script.h"
#include "document/editor/gui_layers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Reads a key with the external crudini tool as an independent INI reader. A non-zero exit becomes
// a non-fatal failure that shows stderr, and the result is the trimmed stdout.
QString Crudini(const QString &file, const char *section, const char *key) {
    const vtest::ToolResult r =
        vtest::RunTool(QStringLiteral("crudini"), {QStringLiteral("--get"), file, QLatin1String(section), QLatin1String(key)});
    EXPECT_EQ(r.exitCode, 0) << file.toStdString() << " [" << section << "] " << key << ": " << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
}

double Number(const QString &text) { return text.toDouble(); }

// Points libroot at the edition's source lib folder and the user folders into the temp dir. It
// saves the default picture settings and the language, because opening a format changes the
// picture defaults.
class EditionStyles : public vtest::TempDirTest {
protected:
    void SetUp() override {
        VTEST_REQUIRE_TOOL("crudini");
        RegisterVirtualPath(QStringLiteral("libroot"), vtest::SourcePath(QStringLiteral("edition/lib")), 0);
        RegisterVirtualPath(QStringLiteral("_libroot"), Path(QStringLiteral("user/lib")), 0);
        RegisterVirtualPath(QStringLiteral("_tmp"), Path(QStringLiteral("user/tmp")), 0);
        RegisterVirtualPath(QStringLiteral("customlng"),
                            vtest::SourcePath(QStringLiteral("edition/program/volumbra.VLB-DEMO.lng")), 0);
        saved_ = DefaultPictureSettings();
        language_ = CurrentLanguage();
        SetCurrentLanguage(QStringLiteral("english"));
    }
    // Puts back the default picture settings and the language so the next test starts from them.
    void TearDown() override {
        DefaultPictureSettings() = saved_;
        SetCurrentLanguage(language_);
    }

    // The editor set up for a product's format with the default style.
    void Open(etest::EditorView &v, qint32 product, int format, int &pages) {
        // pages receives the page count that OpenFormat reports; the first test compares it with
        // the style's [pages] default.
        etest::OpenFormat(*v.edit, product, format, pages);
    }

    TFBImageProperties saved_;
    QString language_;
};

} // namespace

// For each product and format pair, what the opened editor holds is compared against what crudini
// reads from that format's format.data and style file.
TEST_F(EditionStyles, FormatsAndStylesReadAsCrudiniReadsThem) {
    const struct {
        qint32 product;
        int format;
    } formats[] = {{0, 210}, {3, 240}};
    for (const auto &f : formats) {
        etest::EditorView v;
        int pages = 0;
        Open(v, f.product, f.format, pages);
        const TFBEdit &e = *v.edit;
        // {lib} and {style} expand to the files of the format just opened, so they are read only
        // after Open.
        const QString format = ExpandPath(QStringLiteral("{lib}/format.data"));
        const QString style = ExpandPath(QStringLiteral("{style}"));
        ASSERT_TRUE(QFileInfo::exists(format)) << format.toStdString();
        ASSERT_TRUE(QFileInfo::exists(style)) << style.toStdString();
        SCOPED_TRACE(format.toStdString());
        // The middle part is checked against the "page" section, but its SpineWidth is checked
        // against the cover section's "spine" key.
        const TFBBookPart &cover = e.BookFormat.Parts[spCover];
        const TFBBookPart &page = e.BookFormat.Parts[spMiddle];
        EXPECT_EQ(cover.Width, Number(Crudini(format, "cover", "width")));
        EXPECT_EQ(cover.Height, Number(Crudini(format, "cover", "height")));
        EXPECT_EQ(page.Width, Number(Crudini(format, "page", "width")));
        EXPECT_EQ(page.Height, Number(Crudini(format, "page", "height")));
        EXPECT_EQ(page.BleedX, Number(Crudini(format, "page", "bleed")));
        EXPECT_EQ(page.SpineWidth, Number(Crudini(format, "cover", "spine")));
        EXPECT_EQ(pages, Crudini(style, "pages", "default").toInt());
        EXPECT_EQ(e.BookFormat.ProjectLayout, Crudini(style, "options", "projectlayout").toInt());
        EXPECT_EQ(e.BookFormat.CenterZone, Number(Crudini(style, "options", "centerzone")));
        EXPECT_EQ(e.BookFormat.BleedDistance, Number(Crudini(style, "options", "bleeddistance")));
        // The frame value is a ';'-separated list, and only its first field is compared with the
        // mask frame's name.
        EXPECT_EQ(DefaultPictureSettings().MaskFrame.Name, Crudini(style, "imageobject", "frame").section(u';', 0, 0));
        EXPECT_EQ(e.StyleIni->ReadString(QStringLiteral("common"), QStringLiteral("script")),
                  Crudini(style, "common", "script"));
        // A separate layer set with no owner is loaded straight from the style file, apart from
        // the editor's own.
        TFBGuiLayers layers(nullptr);
        layers.Load(style);
        EXPECT_EQ(layers.Annotation, Crudini(style, "layers", "annotation").toInt());
    }
    // The book's covers: bleeds of their own, and the spine's bleed by page count.
    etest::EditorView v;
    int pages = 0;
    Open(v, 0, 210, pages);
    const QString format = ExpandPath(QStringLiteral("{lib}/format.data"));
    // The second half opens product 0 again and checks the cover's own bleeds, allowed page
    // counts, spine and dynamic bleed.
    EXPECT_EQ(v.edit->BookFormat.Parts[spCover].BleedX, Number(Crudini(format, "cover", "bleedx")));
    EXPECT_EQ(v.edit->BookFormat.Parts[spCover].BleedY, Number(Crudini(format, "cover", "bleedy")));
    EXPECT_EQ(v.edit->AllowedPageCounts, QStringList({"24", "32", "40", "48"}));
    EXPECT_FALSE(v.edit->BookFormat.NoSpine);
    for (int i = 0; i < 18; ++i) // 32 pages
        v.AddSpread(i == 0 ? spCover : spMiddle, 306);
    // The expected dynamic bleed is the fourth ';' field of the style's [spine] row for 32 pages.
    v.edit->UpdateDynamicBleed(8);
    EXPECT_EQ(v.edit->BookFormat.Parts[spCover].DynamicBleed,
              Number(Crudini(ExpandPath(QStringLiteral("{style}")), "spine", "32").section(u';', 3, 3)));

    // The [engine] limits of the demo product configuration, per product.
    const QString data = vtest::SourcePath(QStringLiteral("edition/data"));
    // In license.dat, badresdpi and minresdpi hold one ';'-separated value per product, picked by
    // product number. QStringList::value gives an empty string past the end, which parses as 0.
    etest::ProductConfigFolder config(data);
    const QString licence = data + QStringLiteral("/license.dat");
    for (qint32 product : {0, 3}) {
        v.edit->ProductNumber = product;
        v.edit->LoadSettings();
        EXPECT_EQ(EditSettings().BadResDpi,
                  Crudini(licence, "engine", "badresdpi").split(u';').value(product).toInt());
        EXPECT_EQ(EditSettings().MinResDpi,
                  Crudini(licence, "engine", "minresdpi").split(u';').value(product).toInt());
        // printresdpi and ignorewarnings are single values, expected the same for both products.
        EXPECT_EQ(EditSettings().PrintResDpi, Crudini(licence, "engine", "printresdpi").toInt());
        EXPECT_EQ(static_cast<int>(v.edit->IgnoredWarnings()), Crudini(licence, "engine", "ignorewarnings").toInt());
    }
    // This is the English text because SetUp switched the language to english.
    EXPECT_EQ(EditSettings().TxtDynObj, QLatin1String("Filled in automatically"));
}

// The book's whole cover wraps both trimmed pages around the spine, with
// the cover's bleed on either side, for every page count the style allows:
// its width less the bleeds and the spine is two trimmed pages.
TEST_F(EditionStyles, BookCoverWrapsBothPagesAndTheSpine) {
    etest::EditorView v;
    int pages = 0;
    Open(v, 0, 210, pages);
    const TFBBookPart &cover = v.edit->BookFormat.Parts[spCover];
    const TFBBookPart &page = v.edit->BookFormat.Parts[spMiddle];
    // Example: a page 100 wide with a bleed of 5 trims to 90; with a spine of 8 and a cover bleed
    // of 15, the cover width must be 2*90 + 8 + 30 = 218.
    const float trimmed = page.Width - 2 * page.BleedX;
    EXPECT_EQ(cover.Width, 2 * trimmed + page.SpineWidth + 2 * cover.BleedX) << "the format's own spine";
    // The page's BleedX is taken off the page height too, and the cover's BleedY is added on both
    // edges.
    EXPECT_EQ(cover.Height, page.Height - 2 * page.BleedX + 2 * cover.BleedY);
    ASSERT_FALSE(v.edit->AllowedPageCounts.isEmpty());
    for (const QString &count : v.edit->AllowedPageCounts) {
        SCOPED_TRACE(count.toStdString());
        // The cover and one spread past the middles: 24 pages gives 14 spreads and 32 gives 18.
        // Spreads are added as middles or popped off the end until the count fits, and the assert
        // confirms that the editor agrees.
        const int spreads = count.toInt() / 2 + 2;
        while (static_cast<int>(v.edit->Spreads.size()) < spreads)
            v.AddSpread(v.edit->Spreads.empty() ? spCover : spMiddle, 306);
        while (static_cast<int>(v.edit->Spreads.size()) > spreads)
            v.edit->Spreads.pop_back();
        ASSERT_EQ(v.edit->GetPageCount(), count.toInt());
        const QString row = v.edit->StyleIni->ReadString(QStringLiteral("spine"), count);
        // The first field of the style's [spine] row for this page count is the spine width passed
        // to UpdateDynamicBleed.
        const float spine = row.section(u';', 0, 0).toFloat();
        v.edit->UpdateDynamicBleed(spine);
        EXPECT_EQ(cover.Width - 2 * (cover.BleedX + cover.DynamicBleed) - spine, 2 * trimmed) << row.toStdString();
    }
}

TEST_F(EditionStyles, BookStyleScriptRunsAtSetUpWithPageCountAndSizes) {
    etest::EditorView v;
    int pages = 0;
    Open(v, 0, 210, pages);
    for (int i = 0; i < pages / 2 + 2; ++i)
        v.AddSpread(i == 0 ? spCover : spMiddle, 306);
    // With the default page count laid out, the script must print exactly one line; its messages
    // are added to the failure text.
    v.edit->RunStyleScript();
    EXPECT_EQ(v.edit->ScriptEngine->Output,
              QStringList{QStringLiteral("pages=32;page=306x306;cover=638x336")})
        << v.edit->ScriptEngine->Messages.join(u'\n').toStdString();
    v.edit->Spreads.resize(14); // 24 pages
    v.edit->ScriptEngine->Output.clear();
    v.edit->RunStyleScript();
    EXPECT_EQ(v.edit->ScriptEngine->Output.value(1), QLatin1String("spine text fits only short titles"));
}

TEST_F(EditionStyles, OverlayEntriesOfEveryKind) {
    etest::EditorView v;
    int pages = 0;
    Open(v, 0, 210, pages);
    TFBGuiLayers &layers = *v.edit->GuiLayers;
    // The texts are reloaded before the style is loaded. The entries must come in the style's
    // order, and the checks by index rely on that order: 4 is the logo image and 5 the stamp clip
    // art.
    layers.ReloadTexts();
    layers.Load(ExpandPath(QStringLiteral("{style}")));
    QStringList kinds;
    for (const auto &entry : layers.Entries())
        kinds << entry->Kind + QLatin1Char(':') + entry->Name;
    EXPECT_EQ(kinds, QStringList({"filledrect:barcodearea", "text:barcodetext", "rect:safety", "line:fold",
                                  "image:logo", "clipart:stamp", "filledrect:barcode", "filledrect:shadow"}));
    EXPECT_EQ(layers.Entries()[4]->Flags, glNotInEditor);
    EXPECT_EQ(layers.Entries()[5]->Group, 2);
    EXPECT_EQ(layers.Entries()[5]->Selector, QLatin1String("custom"));
    const auto *text = dynamic_cast<const TFBGuiLayerText *>(layers.Entries()[1].get());
    ASSERT_NE(text, nullptr);
    // The text entry refers to its caption by index into GuiTexts, which holds exactly two texts.
    EXPECT_EQ(layers.GuiText(text->TextIndex), QLatin1String("Barcode area - keep free"));
    EXPECT_EQ(layers.GuiTexts.size(), 2);
}
