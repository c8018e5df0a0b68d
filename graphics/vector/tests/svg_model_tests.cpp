// The document model and the element kinds: units, colours, transforms,
// styles, style sheets, scripts, path data, points, stops and pictures.

#include "graphics/vector/tests/svg_test_support.h"

#include "graphics/vector/svg_units.h"
#include "tests/support/test_support.h"

#include <QBuffer>

using namespace svgtest;

namespace {

// ParseLength returns a percentage as its number plus kSVGPercentFlag. Millimetres become points,
// so 25.4mm is 72, and points pass through unchanged. Leading blanks are skipped and text after a
// valid number is dropped, so "-3.5e1x" gives -35. An exponent with no digits keeps the mantissa,
// so "1e" gives 1. Both unreadable text and an overflowing exponent give 0.
TEST(SvgUnits, LengthsAndPercentages) {
    struct Case {
        const char *text;
        double value;
    };
    for (const Case c : {Case{"50%", 50 + kSVGPercentFlag}, Case{"25.4mm", 72}, Case{"12pt", 12},
                         Case{" 7.5", 7.5}, Case{"abc", 0}, Case{"-3.5e1x", -35}, Case{"1e", 1},
                         Case{".5", 0.5}, Case{"1e999", 0}})
        EXPECT_DOUBLE_EQ(ParseLength(c.text), c.value) << c.text;

    TSVG_GDI doc;
    Load(doc, Svg("<rect width=\"50%\" height=\"50%\"/>"));
    auto *r = As<TSVGObjectRect>(doc, 0);
    ASSERT_NE(r, nullptr);
    // ResolveX and ResolveY resolve the same 50% to different results, 100 and 50, so each axis
    // resolves a percentage against its own side of the drawing.
    EXPECT_DOUBLE_EQ(r->ResolveX(r->Width), 100);
    EXPECT_DOUBLE_EQ(r->ResolveY(r->Height), 50);
}

// The second and third arguments of ParseColor both feed the alpha byte. The colour text only
// gives the RGB part: an 8-digit hex drops its leading byte, "none" gives 0, and a name such as
// "red" gives opaque black. "#fff" is read as the number 0xFFF and is not widened. A "$" prefix is
// also hex, and bare decimal "255" is the blue byte.
TEST(SvgUnits, ColoursTakeTheirAlphaFromTheOpacities) {
    struct Case {
        const char *text;
        int opacity;
        QRgb color;
    };
    for (const Case c : {Case{"#FF0000", 255, 0xFFFF0000}, Case{"#FF0000", 128, 0x80FF0000},
                         Case{"none", 255, 0}, Case{"#80112233", 255, 0xFF112233},
                         Case{"#fff", 255, 0xFF000FFF}, Case{"red", 255, 0xFF000000},
                         Case{"$0000ff", 255, 0xFF0000FF}, Case{"255", 255, 0xFF0000FF},
                         Case{"#123456789", 255, 0xFF000000}})
        EXPECT_EQ(ParseColor(c.text, c.opacity, 255), c.color) << c.text;
    // With the first opacity at 255, the second one alone sets the alpha byte to 128.
    EXPECT_EQ(ParseColor("#FF0000", 255, 128), 0x80FF0000u);
    EXPECT_EQ(ParseColor("#FF0000", 1000, 255) >> 24, 255u); // never past the alpha byte
    // Even very large values for both opacities still leave the alpha byte at 255.
    EXPECT_EQ(ParseColor("#FF0000", 1065353216, 1065353216) >> 24, 255u);
    // A negative opacity clamps to a fully clear alpha of 0.
    EXPECT_EQ(ParseColor("#FF0000", -5, 255), 0x00FF0000u);
    // ParseOpacity scales a 0..1 fraction onto 0..255, so 0.5 × 255 = 127.5 becomes 128.
    EXPECT_EQ(ParseOpacity("0.5"), 128);                     // halves to even
    // A fraction above 1 clamps to the full 255.
    EXPECT_EQ(ParseOpacity("2"), 255);
}

TEST(SvgUnits, TokenizerWordsAndNumbers) {
    // NextWord and NextNumber read from one shared position, so the caller must ask for words and
    // numbers in the order they appear. Commas and blanks between numbers are skipped, and a
    // leading sign is part of the number.
    TSVGTokenizer t("M10,-20.5L\t+3 4%");
    QString s;
    double d = 0;
    ASSERT_TRUE(t.NextWord(s));
    EXPECT_EQ(s, "M");
    ASSERT_TRUE(t.NextNumber(d));
    EXPECT_EQ(d, 10);
    ASSERT_TRUE(t.NextNumber(d));
    EXPECT_EQ(d, -20.5);
    ASSERT_TRUE(t.NextWord(s));
    EXPECT_EQ(s, "L\t"); // a tab inside a word is kept
    ASSERT_TRUE(t.NextNumber(d));
    EXPECT_EQ(d, 3);
    EXPECT_FALSE(t.NextNumber(d)); // "4%" is a number text, not a number
    // After "4%" fails as a number, the position does not move past it, so no word can be read
    // either.
    EXPECT_FALSE(t.NextWord(s));
}

// The transform keeps only the first function of a transform list. An explicit matrix() sets the
// whole transform, so the translatex attribute before it is lost. A scalex attribute scales only
// x, so (1,1) maps to (2,1). skewX(0.5) adds half of y to x. The rotate attribute goes into
// Rotation and RotationMode and leaves Transform untouched.
TEST(SvgTransform, OnlyTheFirstFunctionAndPrependOrder) {
    TSVG_GDI doc;
    Load(doc, Svg("<rect transform=\"translate(10,20) scale(2)\"/>"
                  "<rect translatex=\"5\" transform=\"matrix(1 0 0 1 7 8)\"/>"
                  "<rect scalex=\"2\"/>"
                  "<rect transform=\"skewX(0.5)\"/>"
                  "<rect rotate=\"45 2\"/>"
                  "<rect scale=\"2\" translatex=\"3\" transform=\"translate(1)\"/>"));
    EXPECT_EQ(doc.ObjectAt(0)->Transform.Map({0, 0}), QPointF(10, 20));
    // (1,1) maps to (11,21), which shows that the scale(2) after translate(10,20) is dropped.
    EXPECT_EQ(doc.ObjectAt(0)->Transform.Map({1, 1}), QPointF(11, 21));
    EXPECT_EQ(doc.ObjectAt(1)->Transform.Map({0, 0}), QPointF(7, 8));
    EXPECT_EQ(doc.ObjectAt(2)->Transform.Map({1, 1}), QPointF(2, 1));
    EXPECT_EQ(doc.ObjectAt(3)->Transform.Map({0, 10}), QPointF(5, 10)); // a factor, not an angle
    EXPECT_EQ(doc.ObjectAt(4)->Rotation, 45);
    EXPECT_EQ(doc.ObjectAt(4)->RotationMode, 2);
    EXPECT_TRUE(doc.ObjectAt(4)->Transform.IsIdentity());
    // scale 2, then translatex sets dx to 3, then translate(1) applies first.
    EXPECT_EQ(doc.ObjectAt(5)->Transform.Map({0, 0}), QPointF(5, 0));
}

// The style attribute's keys map caps and joins to small integers: round gives LineCap 2 and bevel
// gives LineJoin 1. Empty fields between ";;" still count as fields, which decides which fields
// are read.
TEST(SvgStyle, StyleAttributeFieldsCountEmptyOnes) {
    TSVG_GDI doc;
    Load(doc, Svg("<rect style=\"fill:#00ff00;stroke-linecap:round;stroke-linejoin:bevel;"
                  "stroke-miterlimit:7;stroke-width:3\"/>"
                  "<rect style=\"fill:#00ff00;;stroke:#0000ff\"/>"
                  "<rect stroke-linecap=\"round\"/>"));
    const TSVGObject *a = doc.ObjectAt(0);
    EXPECT_EQ(a->Fill, "#00ff00");
    EXPECT_EQ(a->LineCap, 2);
    EXPECT_EQ(a->LineJoin, 1);
    EXPECT_EQ(a->MiterLimit, 7.0f);
    EXPECT_EQ(a->StrokeWidth, 3.0);
    // Two non-empty fields read the first two fields: the empty one and not the stroke.
    EXPECT_EQ(doc.ObjectAt(1)->Stroke, "none");
    // Caps and joins are style keys only.
    EXPECT_EQ(doc.ObjectAt(2)->LineCap, 0);
}

// Sheets are matched by class without regard to case, so class "B" picks up ".b". A line that does
// not begin with '.' makes no sheet. Quotes around a value are stripped. "merge:a" copies sheet
// a's items in front of the sheet's own items, and the merge item itself is kept in the list.
TEST(SvgStyleSheets, ItemsMergeAndApply) {
    TSVG_GDI doc;
    Load(doc, Svg("<rect class=\"B\" fill=\"#010101\" transform=\"translate(5)\"/>",
                  ".a{fill:#ff0000;font-family:'Liberation Sans';}\n"
                  "  .b{merge:a;stroke:#0000ff;fill:#00ff00;}\n"
                  "not a sheet\n"));
    ASSERT_EQ(doc.StyleSheets.size(), 2u);
    const TSVGStyleSheet &a = *doc.StyleSheets[0];
    ASSERT_EQ(a.Items.size(), 2u);
    EXPECT_EQ(a.Items[1].Name, "font-family");
    EXPECT_EQ(a.Items[1].Value, "Liberation Sans");
    const TSVGStyleSheet &b = *doc.StyleSheets[1];
    const QStringList names = [&] {
        QStringList n;
        for (const auto &i : b.Items)
            n << i.Name;
        return n;
    }();
    // Both "fill" items remain, so GetValue returns the first match. Applying the sheet walks
    // every item in order, so the later one wins.
    EXPECT_EQ(names, QStringList({"fill", "font-family", "merge", "stroke", "fill"}));
    EXPECT_EQ(b.GetValue("fill"), "#ff0000"); // the merged value is found first...
    const TSVGObject *r = doc.ObjectAt(0);
    EXPECT_EQ(r->Fill, "#00ff00"); // ...but the sheet's own is applied last
    EXPECT_EQ(r->Stroke, "#0000ff");
    EXPECT_TRUE(r->Transform.IsIdentity()); // the sheet replaces the element's transform
    EXPECT_EQ(b.GetColor("stroke"), 0xFF0000FFu);

    // GetStyleSheetsText joins sheets with CRLF, which gives one separator for two sheets.
    EXPECT_EQ(doc.GetStyleSheetsText().count("\r\n"), 1);
    // An empty text leaves the existing sheets in place and does not clear them.
    doc.SetStyleSheetsText(QString());
    EXPECT_EQ(doc.StyleSheets.size(), 2u);
}

TEST(SvgStyleSheets, SetValuesRestoreAndRootStyle) {
    TSVG_GDI doc;
    Load(doc, Svg("<rect class=\"a\"/>", ".a{fill:#ff0000;}"));
    TSVGStyleSheet &a = *doc.StyleSheets[0];
    // BackupItems saves the current items. SetValues then replaces the items with the given names,
    // keeping each name's case as written, and re-applies the sheet to matching elements straight
    // away. RestoreItems brings back only what was backed up.
    a.BackupItems();
    a.SetValues({"FILL", "stroke"}, {"#00ff00", "#0000ff"});
    ASSERT_EQ(a.Items.size(), 2u);
    EXPECT_EQ(a.Items[0].Name, "FILL");
    EXPECT_EQ(a.Items[0].Value, "#00ff00");
    EXPECT_EQ(doc.ObjectAt(0)->Stroke, "#0000ff"); // applied at once
    a.RestoreItems();
    ASSERT_EQ(a.Items.size(), 1u);
    EXPECT_EQ(a.Items[0].Value, "#ff0000");

    // A sheet named ".svg" sets the document's Width and Height, with 25.4mm again becoming 72.
    // The ".a" sheet replaces the old one and is applied at once.
    doc.SetStyleSheetsText(".svg{width:300;height:25.4mm;}\r\n.a{fill:#123456;}");
    EXPECT_EQ(doc.Width, 300);
    EXPECT_DOUBLE_EQ(doc.Height, 72);
    EXPECT_EQ(doc.ObjectAt(0)->Fill, "#123456");
    // SetStyleValues finds the sheet by its name without the dot and applies the new values
    // straight away.
    doc.SetStyleValues("a", {"fill"}, {"#654321"});
    EXPECT_EQ(doc.ObjectAt(0)->Fill, "#654321");
    doc.SetStyleValues("missing", {"fill"}, {"#000000"}); // nothing happens

    // A sheet without a closing semicolon or brace stops at the end.
    TSVGStyleSheet loose(&doc, ".c{fill:#111111;stroke:#222222");
    // A sheet built directly parses its text in the constructor. An unterminated last item still
    // counts.
    ASSERT_EQ(loose.Items.size(), 2u);
    EXPECT_EQ(loose.Items[1].Value, "#222222");
    // An item with no colon is dropped, which leaves the sheet with no items.
    TSVGStyleSheet noColon(&doc, ".d{fill}");
    EXPECT_TRUE(noColon.Items.empty());
}

// When a style text is replaced, each CRLF-separated line becomes one sheet and blank lines are
// skipped. Only elements that have a class are re-styled.
TEST(SvgStyleSheets, EmptyLinesOfAStyleTextMakeNoSheet) {
    TSVG_GDI doc;
    Load(doc, Svg("<rect transform=\"translate(5)\"/><rect class=\"a\"/>", ".a{fill:#ff0000;}"));
    doc.SetStyleSheetsText(".a{fill:#00ff00;}\r\n\r\n.b{fill:#0000ff;}\n");
    ASSERT_EQ(doc.StyleSheets.size(), 2u);
    // Name is stored without the leading dot.
    EXPECT_EQ(doc.StyleSheets[1]->Name, "b");
    EXPECT_EQ(doc.ObjectAt(1)->Fill, "#00ff00");
    // The element without a class keeps its own transform.
    EXPECT_EQ(doc.ObjectAt(0)->Transform.Map({0, 0}), QPointF(5, 0));
}

// TableHost answers each script call from its map and records every call. An answer that is a tag
// sets attributes on the element, here fill and id. A plain-text answer only becomes a text
// element's Text, so on a rect it changes nothing. A script with no answer, "other()", must not
// disturb loading.
TEST(SvgScripts, TagResultsSetAttributesAndTextResultsSetTexts) {
    TableHost host;
    host.answers["tag()"] = "<x fill=\"#00ff00\" id=\"s\"/>";
    host.answers["word()"] = "hello";
    TSVG_GDI doc;
    doc.SetScriptHost(&host);
    Load(doc, Svg("<rect script=\"word()\" fill=\"#ff0000\"/><rect script=\"tag()\"/>"
                  "<text script=\"word()\" x=\"1\"/><rect script=\"other()\"/>"));
    EXPECT_EQ(doc.ObjectAt(0)->Fill, "#ff0000");
    EXPECT_EQ(doc.ObjectAt(1)->Fill, "#00ff00");
    EXPECT_EQ(doc.ObjectAt(1)->Id, "s");
    EXPECT_EQ(As<TSVGObjectText>(doc, 2)->Text, "hello");
    // A script runs when its element is created and again at its end tag.
    EXPECT_EQ(host.calls.count("tag()"), 2);
}

TEST(SvgModel, IdsGroupsAndRootAttributes) {
    TSVG_GDI doc;
    Load(doc, "<svg width=\"10\" height=\"10\" Version=\"1.1\" xmlns=\"x\"><rect/><rect id=\"mine\"/>"
              "<g transform=\"translate(5)\"><rect/><g><rect/></g><rect/></g></svg>");
    // Elements without an id are each given one, and those ids differ from each other.
    EXPECT_NE(doc.ObjectAt(0)->Id, doc.ObjectAt(2)->Id);
    EXPECT_EQ(doc.FindObjectById("mine"), doc.ObjectAt(1));
    // Root attribute names are lowercased and joined as name=value with '|'. Width and height are
    // not kept in this list.
    EXPECT_EQ(doc.RootAttributes.GetText(), "version=1.1|xmlns=x");
    // Groups: one level, and an inner group's end leaves no current group.
    EXPECT_EQ(doc.ObjectAt(0)->ParentIndex, -1);
    // ParentIndex is an index into Objects, and -1 means top level. The inner g at index 4 is a
    // child of 2, and its rect at 5 is a child of 4. Once the inner g ends, the rect at 6 falls
    // back to -1 and not to 2.
    EXPECT_EQ(doc.ObjectAt(3)->ParentIndex, 2);
    EXPECT_EQ(doc.ObjectAt(4)->ParentIndex, 2);
    EXPECT_EQ(doc.ObjectAt(5)->ParentIndex, 4);
    EXPECT_EQ(doc.ObjectAt(6)->ParentIndex, -1);
    // LastChild is the last direct child, which here is the inner group, and not the deepest
    // element.
    EXPECT_EQ(As<TSVGObjectGroup>(doc, 2)->LastChild, doc.ObjectAt(4));
    EXPECT_FALSE(doc.ObjectAt(2)->Drawable);

    // Loading again replaces the previous contents. Version 1.1 is added to the root attributes
    // even when the drawing leaves it out.
    Load(doc, "<svg width=\"20\" height=\"20\" xmlns=\"y\"/>");
    EXPECT_EQ(doc.RootAttributes.GetText(), "version=1.1|xmlns=y");
    EXPECT_TRUE(doc.IsEmpty());
    EXPECT_EQ(doc.Opacity, 255);
}

// A path's text paired with the point types it must produce. In the cases, 0 starts a figure, 1
// follows a line, 3 follows a curve, and a Z turns the last line type 1 into 0x81.
struct PathCase {
    const char *data;
    std::vector<quint8> types;
};

TEST(SvgPath, CommandsStopWithoutALetter) {
    // Extra coordinate pairs without a command letter are ignored, so "L 10 10 20 20" adds one
    // point. A relative "m" after a figure continues as a line and starts no new figure. C and S
    // add three points each. A Q leaves the whole path empty. A line after Z starts a new figure.
    for (const PathCase &c :
         {PathCase{"M 0 0 L 10 0 L 10 10 Z", {0, 1, 0x81}},
          PathCase{"M 0 0 L 10 0 M 20 0 L 30 0", {0, 1, 0, 1}},
          PathCase{"M 0 0 L 10 10 20 20", {0, 1}},
          PathCase{"M0,0 L10,0 m5,5 l5,0", {0, 1, 1, 1}},
          PathCase{"M0 0 H10 V10 h-5 v-5", {0, 1, 1, 1, 1}},
          PathCase{"M0 0 C1 1 2 2 3 3 S5 5 6 6", {0, 3, 3, 3, 3, 3, 3}},
          PathCase{"M0 0 Q1 1 2 2 L5 5", {}},
          PathCase{"M 0 0 L 10 0 Z L 5 5", {0, 0x81, 0, 1}}}) {
        TSVG_GDI doc;
        Load(doc, Svg(QByteArray("<path d=\"") + c.data + "\"/>"));
        auto *p = As<TSVGObjectPath>(doc, 0);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->Path);
        EXPECT_EQ(p->Path->Types(), c.types) << c.data;
    }
    TSVG_GDI doc;
    // Point indices: M is 0, C is 1..3, S is 4..6, L is 7, and the last S is 8..10, 11 in all. The
    // first S reflects the control (5,10) about the end (10,10), which gives (15,10).
    Load(doc, Svg("<path d=\"M0 0 C0 5 5 10 10 10 S20 0 20 0 L30 0 S40 5 40 0\"/><path/>"));
    auto *p = As<TSVGObjectPath>(doc, 0);
    const auto &pts = p->Path->Points();
    ASSERT_EQ(pts.size(), 11u);
    EXPECT_EQ(pts[4], QPointF(15, 10)); // S after C reflects the second control
    EXPECT_EQ(pts[8], QPointF(30, 0));  // S after L starts at the current point
    // A path with no d attribute has no Path at all, rather than an empty one.
    EXPECT_FALSE(As<TSVGObjectPath>(doc, 1)->Path);
}

// A circle's r fills both RX and RY. A polygon drops an odd trailing coordinate, so four
// numbers-and-a-half give 3 points, and its stroke defaults to "none". text-anchor ignores case.
// Doubled quotes inside a quoted font family collapse into one. An unknown font style gives 0. A
// textrect is centred both ways by default (1 and 1). htmltext turns every <BR>, in either case,
// into CRLF. baseline-anchor "end" gives 2. Line coordinates keep the percent flag, and 5mm
// becomes 5 × 72 / 25.4 points.
TEST(SvgKinds, AttributesAndDefaults) {
    TSVG_GDI doc;
    Load(doc, Svg("<circle cx=\"10\" cy=\"10\" r=\"5\"/>"
                  "<polygon points=\"0,0 10,0 10,10 5\"/>"
                  "<text text-anchor=\"Middle\" font-family=\"'It''s'\" font-size=\"12\" "
                  "font-styleex=\"x\">A</text>"
                  "<textrect/><htmltext>a&lt;BR&gt;b&lt;br&gt;c</htmltext>"
                  "<textedit type=\"simple\" indent=\"2\" database=\"k\" baseline-anchor=\"end\"/>"
                  "<line x1=\"10%\" y2=\"5mm\"/>"));
    auto *e = As<TSVGObjectEllipse>(doc, 0);
    EXPECT_EQ(e->RX, 5);
    EXPECT_EQ(e->RY, 5);
    auto *poly = As<TSVGObjectPolygon>(doc, 1);
    EXPECT_EQ(poly->Points.size(), 3u);
    EXPECT_EQ(poly->Stroke, "none");
    auto *t = As<TSVGObjectText>(doc, 2);
    EXPECT_EQ(t->TextAnchor, 1);
    EXPECT_EQ(t->FontFamily, "It's");
    EXPECT_EQ(t->FontSize, 12);
    EXPECT_EQ(t->FontStyle, 0);
    EXPECT_EQ(t->Text, "A");
    auto *tr = As<TSVGObjectTextRect>(doc, 3);
    EXPECT_EQ(tr->TextAnchor, 1);
    EXPECT_EQ(tr->BaselineAnchor, 1);
    EXPECT_EQ(As<TSVGObjectHtmlText>(doc, 4)->Text, "a\r\nb\r\nc");
    auto *te = As<TSVGObjectTextEdit>(doc, 5);
    EXPECT_EQ(te->TextRecord.Kind, "simple");
    EXPECT_EQ(te->Indent, 2.0f);
    EXPECT_EQ(te->DatabaseKey, "k");
    EXPECT_EQ(te->BaselineAnchor, 2);
    auto *l = As<TSVGObjectLine>(doc, 6);
    EXPECT_EQ(l->X1, 10 + kSVGPercentFlag);
    EXPECT_NEAR(l->Y2, 5 * 72 / 25.4, 1e-9);
}

TEST(SvgGradients, StopsAreCompletedAndReadFromSheets) {
    TSVG_GDI doc;
    Load(doc, Svg("<stop offset=\"0.3\"/>"
                  "<defs><linearGradient id=\"g\" x1=\"0\" x2=\"10\">"
                  "<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"0.5\" class=\"mid\"/>"
                  "<stop offset=\"0.8\" stop-color=\"#0000ff\"/></linearGradient></defs>"
                  "<radialGradient id=\"r\"><stop offset=\"0\"/></radialGradient>",
                  ".mid{stop-color:#00ff00;}"));
    // The stop outside any gradient makes no element, and neither do defs or the stops themselves,
    // which leaves just the two gradients.
    ASSERT_EQ(doc.Objects.size(), 2u);
    auto *g = As<TSVGObjectLinearGradient>(doc, 0);
    ASSERT_NE(g, nullptr);
    // The three stops given are completed by a fourth at offset 1 with the last colour, #0000ff.
    ASSERT_EQ(g->StopCount(), 4);
    EXPECT_EQ(g->StopOffsets[3], 1.0f);
    EXPECT_EQ(g->StopColors[3], 0xFF0000FFu);
    // The middle stop takes its colour from the ".mid" sheet through its class.
    EXPECT_EQ(g->StopColors[1], 0xFF00FF00u);
    EXPECT_EQ(g->Y2, 100); // default
    // The brush is built once the gradient is complete.
    EXPECT_TRUE(g->GradientBrush);
    auto *r = As<TSVGObjectRadialGradient>(doc, 1);
    EXPECT_EQ(r->StopCount(), 1); // a radial gradient is never finished
    EXPECT_FALSE(r->Drawable);
}

// The picture is decoded from a base64 body read after a fixed-length prefix. The CRLF put into
// the body is tolerated. PendingData is emptied once the picture is decoded. The picture keeps its
// own 3×2 size, not the element's 30×20.
TEST(SvgImageKind, PictureFromHrefAfterAFixedPrefix) {
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(0xFF3366CC);
    for (const char *format : {"PNG", "JPEG"}) {
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, format);
        // Only the prefix length counts, not what it says.
        const QByteArray href = "data:image/xxx;base64," + bytes.toBase64().insert(8, "\r\n");
        // The comma sits at index 21, which puts the end of the prefix where it is expected.
        ASSERT_EQ(href.indexOf(','), 21);
        TSVG_GDI doc;
        Load(doc, Svg("<image width=\"30\" height=\"20\" xlink:href=\"" + href + "\"/>"));
        auto *im = As<TSVGObjectImage>(doc, 0);
        ASSERT_NE(im, nullptr);
        EXPECT_TRUE(im->PendingData.isEmpty());
        EXPECT_EQ(im->Picture.size(), QSize(3, 2)) << format;
    }
    TSVG_GDI doc;
    Load(doc, Svg("<image xlink:href=\"data:image/png;base64,@@@@\"/>"));
    // A body that is not valid base64 leaves a null Picture.
    EXPECT_TRUE(As<TSVGObjectImage>(doc, 0)->Picture.isNull());
}

} // namespace
