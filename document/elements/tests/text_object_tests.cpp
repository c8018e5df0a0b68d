// The text element: its record keys, the ".text" side file (judged by file
// and iconv), rendering, vertical placement, warnings, script results and
// the clipboard.

#include "document/editor/tests/demo_texts.h"
#include "document/elements/tests/element_fixture.h"

#include "core/environment/placeholders.h"
#include "core/util/clipboard.h"
#include "document/elements/fb_objects.h"
#include "document/elements/rtf_render.h"
#include "document/elements/text_object.h"
#include "document/model/object_ini_keys.h"
#include "document/model/tests/fake_document.h"
#include "tests/support/test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using eltest::ElementDocument;

namespace {

// Each test gets a home folder for side files and an editor whose project default text format
// supplies new elements' simple format.
class TextElement : public vtest::TempDirTest {
protected:
    void SetUp() override {
        home_ = std::make_unique<ftest::HomeFolder>(Path(QStringLiteral("home")));
        // The size 12 here is what Clear restores in the test further down.
        d_.view.edit->SetProjectOption(QStringLiteral("text_default"), QStringLiteral("DejaVu Sans;12;0;#FF000000;1"));
        d_.view.edit->PrepareTextEngine(false);
    }
    // Layers are kept in elements_ so they outlive the call; the mode defaults to 0, the one whose
    // warnings are checked below, and the overview test passes 3.
    TFBTextObject &Make(TFBObjectIni &r, quint8 mode = 0) {
        elements_.push_back(std::make_unique<TFBTextObject>(d_.view.edit.get(), mode, &r, d_.Layers()));
        return *elements_.back();
    }
    // The element's side file in home, named after the record's id; it is the file "data" names as
    // "{home}\\" plus the id.
    QString TextFile(const TFBObjectIni &r) const { return Path(QStringLiteral("home/")) + r.Id + QStringLiteral(".text"); }

    ElementDocument d_;
    std::unique_ptr<ftest::HomeFolder> home_;
    std::vector<std::unique_ptr<TFBTextObject>> elements_;
};

} // namespace

TEST_F(TextElement, OldMultilineRecordsLoadAsRichText) {
    TFBObjectIni &r = d_.Record(otText, QStringLiteral("50;50;40;20;0"));
    // The old key "multiline=1" must turn into type "rtf" and disappear from the record.
    r.WriteValue(QStringLiteral("multiline"), QStringLiteral("1"));
    TFBTextObject &t = Make(r);
    EXPECT_EQ(t.TextType, QStringLiteral("rtf"));
    EXPECT_EQ(r.Keys.IndexOf(QStringLiteral("multiline")), -1);
    // A new record: simple, aligned as the project's default text.
    TFBObjectIni &fresh = d_.Record(otText, QStringLiteral("50;50;40;20;0"));
    TFBTextObject &n = Make(fresh);
    EXPECT_EQ(n.TextType, QStringLiteral("simple"));
    // With no alignment key the record takes the simple format's alignment, 1 from the project
    // default, and the vertical alignment reads it back.
    EXPECT_EQ(fresh.ReadString(QStringLiteral("alignment")), QStringLiteral("1"));
    EXPECT_EQ(n.VerticalAlignment, 1);
    EXPECT_TRUE(n.IsEmpty());
}

TEST_F(TextElement, SimpleTextKeyExchangesRedAndBlue) {
    const struct {
        const char *key;
        qint32 colour;
        const char *written;
    } cases[] = {
        {"DejaVu Sans;14;3;2;#FF8000", 0x0080FF, "DejaVu Sans;14;3;2;#FF8000"},
        {"Culmus;;;;$0000FF", 0xFF0000, "Culmus;12;0;0;#0000FF"},
        {"A;9;0;1;", 0x1FFFFFFF, "A;9;0;1;"},
        {"A;9;0;1;#FFFFFF", 0xFFFFFF, "A;9;0;1;#FFFFFF"},
        {"A;9;0;1;#zz", 0, "A;9;0;1;#000000"},
    };
    // Each hex colour is read as RRGGBB into a $00BBGGRR value and written back the same way, so
    // "#FF8000" becomes 0x0080FF. Empty fields take size 12 and zero style and alignment, a "$"
    // colour is rewritten with "#", an empty colour stays automatic and empty, white stays
    // distinct from automatic, and an unreadable colour falls back to black.
    for (const auto &c : cases) {
        TZuSimpleText f;
        SimpleTextFromKey(QLatin1String(c.key), 12, f);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(f.Color, c.colour);
        EXPECT_EQ(SimpleTextToKey(f), QLatin1String(c.written));
    }
    // On the record the key's "#102030" loads as 0x302010 and saves back unchanged.
    TFBObjectIni &r = d_.Record(otText, QStringLiteral("50;50;40;20;0"));
    r.WriteValue(QStringLiteral("simpletext"), QStringLiteral("DejaVu Sans;14;1;2;#102030"));
    // An empty layout field reads as no keyboard layout, -1.
    r.WriteValue(QStringLiteral("editor"), QStringLiteral(";2"));
    TFBTextObject &t = Make(r);
    EXPECT_EQ(t.SimpleFormat.Color, 0x302010);
    EXPECT_EQ(t.KeyboardLayout, -1);
    EXPECT_EQ(t.Options, 2);
    t.SaveToIni();
    EXPECT_EQ(r.ReadString(QStringLiteral("simpletext")), QStringLiteral("DejaVu Sans;14;1;2;#102030"));
    EXPECT_EQ(r.ReadString(QStringLiteral("editor")), QStringLiteral(";2"));
}

// The side file is UTF-16 little-endian after FF FE, as file and iconv read
// it; an empty text removes it.
TEST_F(TextElement, TextFileIsUtf16WithByteOrderMark) {
    TFBObjectIni &r = d_.Record(otText, QStringLiteral("50;50;80;30;0"));
    TFBTextObject &t = Make(r);
    const QString text = QStringLiteral("Shalom \u05E9\u05DC\u05D5\u05DD, caf\u00E9");
    // Writing a text creates the side file and points "data" at it.
    t.SetText(text, QStringLiteral("simple"));
    EXPECT_EQ(r.ReadString(objectkeys::Data), QStringLiteral("{home}\\") + r.Id);
    EXPECT_FALSE(t.IsEmpty());
    const QByteArray bytes = vtest::ReadFileBytes(TextFile(r));
    ASSERT_GE(bytes.size(), 2);
    // The side file starts with the little-endian byte-order mark.
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    // The external tools are optional checks; without them only the bytes are tested.
    if (vtest::HaveTool(QStringLiteral("file"))) {
        const vtest::ToolResult f = vtest::RunTool(QStringLiteral("file"), {QStringLiteral("-b"), TextFile(r)});
        EXPECT_TRUE(f.out.contains("UTF-16, little-endian")) << f.out.toStdString();
    }
    if (vtest::HaveTool(QStringLiteral("iconv"))) {
        const vtest::ToolResult i =
            vtest::RunTool(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-16"),
                                                     QStringLiteral("-t"), QStringLiteral("UTF-8"), TextFile(r)});
        // iconv reading "UTF-16" follows the mark, so the decoded text must equal the original.
        EXPECT_EQ(QString::fromUtf8(i.out), text);
    }
    // A new layer reads it back.
    TFBTextObject &again = Make(r);
    // A second layer over the same record resolves "data" and reads the same text.
    EXPECT_EQ(again.Text, text);
    // An empty text removes the side file whatever its kind, and "data" is cleared.
    t.SetText(QString(), QStringLiteral("rtf"));
    EXPECT_FALSE(QFile::exists(TextFile(r)));
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(r.ReadString(objectkeys::Data), QString());
}

// A text held in "data" itself or in a file elsewhere moves into the
// element's own file when "data" comes to name that file; the other file
// stays as it was.
TEST_F(TextElement, RenderingKeepsATextThatCameFromElsewhere) {
    // Registers a second folder so "{outside}\\notes" resolves to a file outside home.
    RegisterVirtualPath(QStringLiteral("outside"), Path(QStringLiteral("outside")), vpCreate);
    const QString outside = Path(QStringLiteral("outside/notes.text"));
    ASSERT_TRUE(WriteTextSideFile(outside, QStringLiteral("From a file")));
    const QByteArray outsideBefore = vtest::ReadFileBytes(outside);
    const struct {
        const char *data, *text;
    } cases[] = {{"Held in the record", "Held in the record"}, {"{outside}\\notes", "From a file"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data);
        TFBObjectIni &r = d_.Record(otText, QStringLiteral("50;50;80;20;0"));
        r.WriteValue(QStringLiteral("data"), QLatin1String(c.data));
        TFBTextObject &t = Make(r);
        // Render copies the text into the element's own file before pointing "data" at it.
        t.Render();
        EXPECT_EQ(r.ReadString(QStringLiteral("data")), QStringLiteral("{home}\\") + r.Id);
        QString now;
        // Reading through the new "data" must still give the original text.
        ResolveTextValue(r.ReadString(QStringLiteral("data")), now);
        EXPECT_EQ(now, QLatin1String(c.text));
    }
    // The outside file is read but never written.
    EXPECT_EQ(vtest::ReadFileBytes(outside), outsideBefore);
}

TEST_F(TextElement, ScriptResultWritesOnlyTheTextPair) {
    TFBObjectIni &r = d_.Record(otText, QStringLiteral("50;50;80;30;0"));
    TFBTextObject &t = Make(r);
    // Of the three pairs only "text" acts; its value is the UTF-8 bytes of the text expected
    // below.
    t.ApplyScriptResult(QByteArrayLiteral("colour=red;text=Gr\xC3\xBC\xC3\x9F" "e;size=3"));
    EXPECT_EQ(r.ReadString(objectkeys::Data), QStringLiteral("{home}\\") + r.Id);
    // ApplyScriptResult only writes the file and "data"; Reload makes the layer read them.
    t.Reload();
    EXPECT_EQ(t.Text, QStringLiteral("Gr\u00FC\u00DFe"));
    // A result without a "text" pair leaves the file as it was.
    t.ApplyScriptResult(QByteArrayLiteral("colour=red"));
    t.Reload();
    EXPECT_EQ(t.Text, QStringLiteral("Gr\u00FC\u00DFe"));
}

TEST_F(TextElement, WarningsOfEmptyCutAndMissingGlyphs) {
    TFBObjectIni &r = d_.Record(otText, QStringLiteral("100;100;80;30;0"));
    TFBTextObject &t = Make(r);
    t.Render();
    EXPECT_EQ(r.Warnings & 0x204, 0u);
    // An element without text carries the empty warning.
    EXPECT_TRUE(r.Warnings & WarningBit(wlEmpty));

    t.SetText(QStringLiteral("One line"), QStringLiteral("simple"));
    EXPECT_EQ(r.Warnings & (WarningBit(wlEmpty) | WarningBit(wlTextCut) | WarningBit(wlInvalidCharacter)), 0u);
    EXPECT_GT(t.TextHeight(), 0);
    // A simple text uses the whole box width, 80, within 0.05 mm.
    EXPECT_NEAR(t.TextWidth(), 80, 0.05);

    QString many;
    for (int i = 0; i < 20; ++i)
        many += QStringLiteral("Line %1\n").arg(i);
    t.SetText(many, QStringLiteral("simple"));
    // Twenty lines overflow a 30 mm box.
    EXPECT_TRUE(r.Warnings & WarningBit(wlTextCut));
    // The placement warnings judge the measured text, which now overflows the box.
    EXPECT_GT(t.GetBoundsRect().height(), 30);

    // A glyph DejaVu Sans lacks (a private-use character).
    t.SetText(QStringLiteral("A\uE000"), QStringLiteral("simple"));
    // A simple text with a glyph the font lacks sets the invalid character warning.
    EXPECT_TRUE(r.Warnings & WarningBit(wlInvalidCharacter));
    QString rtf;
    SimpleTextRecordToRtf(QStringLiteral("A\uE000"), t.SimpleFormat, rtf);
    // The same text as RTF clears it, since only simple texts are checked for glyphs.
    t.SetRtf(rtf);
    EXPECT_FALSE(r.Warnings & WarningBit(wlInvalidCharacter));
}

TEST_F(TextElement, BoxJustTallEnoughIsNotCut) {
    TFBObjectIni &r = d_.Record(otText, QStringLiteral("100;100;80;100;0"));
    TFBTextObject &t = Make(r);
    t.SetText(QStringLiteral("Two\nlines"), QStringLiteral("simple"));
    const float used = t.TextHeight();
    ASSERT_GT(used, 1);
    // The used height rounded to 0.1 mm decides: a box up to 0.05 mm lower
    // than the text still holds it.
    const float box = std::round(used * 10) / 10;
    ASSERT_LT(used - box, 0.05f);
    t.SetGeometry(100, 100, 80, box, 0);
    // Render only works again when Rendered is false, so the flag is dropped after each geometry
    // change.
    t.Rendered = false;
    t.Render();
    EXPECT_FALSE(r.Warnings & WarningBit(wlTextCut)) << used;
    t.SetGeometry(100, 100, 80, used - 0.5f, 0);
    t.Rendered = false;
    t.Render();
    EXPECT_TRUE(r.Warnings & WarningBit(wlTextCut));
}

TEST_F(TextElement, VerticalAlignmentIsWrittenAtOnceAndPlacesTheText) {
    TFBObjectIni &r = d_.Record(otText, QStringLiteral("100;100;80;60;0"));
    TFBTextObject &t = Make(r);
    t.SetText(QStringLiteral("Short"), QStringLiteral("simple"));
    // h is the text's own height; the box is 60 high.
    const float h = t.TextHeight();
    t.SetVerticalAlignment(2);
    EXPECT_EQ(r.ReadString(QStringLiteral("alignment")), QStringLiteral("2"));
    // Bottom alignment puts the text's bottom on the box's bottom; top alignment starts at 0 and
    // centred at (60 - h) / 2.
    EXPECT_FLOAT_EQ(t.TextTop() + h, 60);
    t.SetVerticalAlignment(0);
    EXPECT_FLOAT_EQ(t.TextTop(), 0);
    t.SetVerticalAlignment(1);
    EXPECT_FLOAT_EQ(t.TextTop(), (60 - h) / 2);
    // A fresh layer (every spread change makes one) keeps it.
    t.SetVerticalAlignment(2);
    // A new layer reads the alignment the record was given at once.
    EXPECT_EQ(Make(r).VerticalAlignment, 2);
}

TEST_F(TextElement, ClearTakesTheDefaultFormatAndDropsEffects) {
    TFBObjectIni &r = d_.Record(otText, QStringLiteral("100;100;80;60;0"));
    // Effect keys are set in the record before the layer is made, so Clear must remove them.
    r.WriteValue(objectkeys::Effect(0), QStringLiteral("x"));
    r.WriteValue(objectkeys::EffectParams(0), QStringLiteral("y"));
    TFBTextObject &t = Make(r);
    t.SetText(QStringLiteral("Some"), QStringLiteral("simple"));
    t.SimpleFormat.Size = 30;
    // Clear restores the project default format, size 12, removes the effects and deletes the side
    // file.
    t.Clear();
    EXPECT_EQ(t.SimpleFormat.Size, 12);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(r.Keys.IndexOf(objectkeys::Effect(0)), -1);
    EXPECT_EQ(r.Keys.IndexOf(objectkeys::EffectParams(0)), -1);
    EXPECT_FALSE(QFile::exists(TextFile(r)));
}

TEST_F(TextElement, RenderedBitmapAndShape) {
    TFBObjectIni &r = d_.Record(otText, QStringLiteral("100;100;80;60;0"));
    TFBTextObject &t = Make(r);
    Bitmap32 shape(100, 75);
    shape.Clear(0);
    t.PaintShape(shape);
    // With no text the shape covers the whole buffer in opaque black.
    EXPECT_EQ(shape.Pixel(50, 40), 0xFF000000u); // empty: all of it
    t.SetText(QStringLiteral("WWWW"), QStringLiteral("simple"));
    t.RenderToBitmap();
    // The text bitmap is drawn at 1.5 times the view width.
    EXPECT_EQ(t.Bitmap().Width(), qRound(t.GetAdjustedLocation().width() * 1.5));
    int opaque = 0;
    for (int y = 0; y < t.Bitmap().Height(); ++y)
        for (int x = 0; x < t.Bitmap().Width(); ++x)
            opaque += AlphaComponent(t.Bitmap().Pixel(x, y)) > 128;
    EXPECT_GT(opaque, 20);
    shape.Clear(0);
    t.PaintShape(shape);
    int glyphs = 0;
    for (int y = 0; y < shape.Height(); ++y)
        for (int x = 0; x < shape.Width(); ++x)
            glyphs += AlphaComponent(shape.Pixel(x, y)) > 128;
    EXPECT_GT(glyphs, 10);
    // More than a few pixels but under half the buffer: the shape follows the letters, not the
    // box.
    EXPECT_LT(glyphs, 100 * 75 / 2);
    // The overview draws no text.
    TFBTextObject &overview = Make(r, 3);
    overview.RenderToBitmap();
    EXPECT_TRUE(overview.Bitmap().Empty());
}

// In-process clipboard of the test's platform: copied text comes back as
// RTF and plain text; pasted RTF loses fonts the product does not allow.
TEST_F(TextElement, CopiesAndPastesRichAndPlainText) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard may be missing, or keep no RTF, on some platforms; both cases skip.
    if (!clipboard)
        GTEST_SKIP() << "no clipboard";
    TFBObjectIni &r = d_.Record(otText, QStringLiteral("100;100;80;60;0"));
    TFBTextObject &t = Make(r);
    t.SetText(QStringLiteral("Copied words"), QStringLiteral("simple"));
    t.CopyToClipboard();
    const QMimeData *data = clipboard->mimeData();
    ASSERT_TRUE(data);
    if (!data->hasFormat(QStringLiteral("text/rtf")))
        GTEST_SKIP() << "the platform's clipboard keeps no rich text";
    EXPECT_TRUE(data->data(QStringLiteral("text/rtf")).startsWith("{\\rtf"));
    EXPECT_TRUE(data->text().contains(QStringLiteral("Copied words")));

    TFBObjectIni &other = d_.Record(otText, QStringLiteral("100;100;80;60;0"));
    TFBTextObject &p = Make(other);
    // Pasted RTF becomes a rich text whose plain content still holds the copied words.
    p.PasteFromClipboard();
    EXPECT_EQ(p.TextType, QStringLiteral("rtf"));
    EXPECT_TRUE(p.Text.startsWith(QStringLiteral("{\\rtf")));
    QString plain;
    RtfToPlainText(p.Text.toLatin1(), false, plain);
    EXPECT_TRUE(plain.contains(QStringLiteral("Copied words"))) << plain.toStdString();

    // Plain text on the clipboard is also turned into RTF, through the simple format.
    clipboard->setText(QStringLiteral("plain \u05E2\u05D1\u05E8\u05D9\u05EA"));
    p.PasteFromClipboard();
    EXPECT_EQ(p.TextType, QStringLiteral("rtf"));
    RtfToPlainText(p.Text.toLatin1(), false, plain);
    EXPECT_TRUE(plain.contains(QStringLiteral("\u05E2\u05D1\u05E8\u05D9\u05EA"))) << plain.toStdString();
}

TEST_F(TextElement, FactoryMakesTextLayersOnTheView) {
    const etest::ObjectsUnit unit;
    TFBObjectIni &r = d_.Record(otText, QStringLiteral("100;100;80;60;0"));
    // Mode 0 creates a text layer on the view's collection, which becomes the record's layer.
    TFBLayoutObject *layer = r.CreateLayer(&d_.view.edit->LayerImage, 0);
    ASSERT_NE(dynamic_cast<TFBTextObject *>(layer), nullptr);
    EXPECT_EQ(layer->LayerCollection(), d_.Layers());
    EXPECT_EQ(r.Layer.get(), layer);
    // Off-screen layers belong to the image and stay off the view.
    TFBLayoutObject *offscreen = r.CreateLayer(&d_.view.edit->LayerImage, 1);
    ASSERT_NE(offscreen, nullptr);
    EXPECT_EQ(offscreen->LayerCollection(), nullptr);
    EXPECT_EQ(r.Layer.get(), layer);
}
