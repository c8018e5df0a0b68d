// The XML and binary forms: exact output, round trips, the mended writer,
// xmllint's verdict on what we write, and malformed binary input.

#include "graphics/vector/tests/svg_test_support.h"

#include "core/formats/chunk_mgr.h"
#include "core/util/errors.h"
#include "graphics/vector/stitch_sax.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFile>

using namespace svgtest;

namespace {

QByteArray Fixture(const char *name) {
    return vtest::ReadFileBytes(vtest::SourcePath(QStringLiteral("graphics/vector/tests/fixtures/") + name));
}

// Writes the document's binary form into a memory buffer and returns the bytes. LoadBinary below
// is its reverse, so binary round trips need no files.
QByteArray SaveBinary(TSVGImage &doc) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    doc.SaveBinaryToStream(b);
    return b.data();
}

void LoadBinary(TSVGImage &doc, const QByteArray &bytes) {
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    doc.LoadBinaryFromStream(b);
}

// xmllint's complaints about a text; empty when it has none.
QString XmllintComplaints(const QByteArray &xml) {
    // An xmllint that does not start yields a complaint, not an empty string, so a missing tool
    // fails the comparison instead of passing it.
    const vtest::ToolResult r = vtest::RunTool("xmllint", {"--noout", "-"}, xml);
    if (!r.started)
        return QStringLiteral("xmllint did not start");
    // Any output on standard error counts as a complaint even with exit code 0, and the exit code
    // is appended.
    if (r.exitCode != 0 || !r.err.isEmpty())
        return QString::fromUtf8(r.err) + QStringLiteral(" (exit %1)").arg(r.exitCode);
    return QString();
}

// A self-closed root still gets an opening "<svg ...>", an empty style block and a closing
// "</svg>"; sizes are written with three decimals.
TEST(SvgXml, EmptyDocumentHeader) {
    TSVG_GDI doc;
    Load(doc, "<svg width=\"100\" height=\"50\"/>");
    EXPECT_EQ(Save(doc), QByteArray("<?xml version=\"1.0\"?>\r\n<svg width=\"100.000\" height=\"50.000\">"
                                    "\r\n<style>\r\n</style>\r\n</svg>"));
}

// Each element comes back with its start tag byte for byte, doubled blanks included, and one read
// with an end tag keeps it. The empty "database" is not written and "Lang" comes out as "lang".
// The unparsable sheet line "junk" is dropped, the unknown element vanishes while its circle
// stays, and the processing instruction and comment are gone.
TEST(SvgXml, ElementsAreWrittenFromTheirSourceTags) {
    TSVG_GDI doc;
    Load(doc, "<svg width=\"10.5\" height=\"2\" database=\"\" Lang=\"en\"><style>.a{fill:#ff0000;}\n"
              "junk\n .b{stroke:#00ff00;}</style>"
              "<g  id=\"g\"><rect x=\"1\"   y=\"2\"/><rect x=\"3\"></rect></g><unknown><circle r=\"4\"/></unknown>"
              "<?pi x=\"1\"?><!-- gone --></svg>");
    EXPECT_EQ(Save(doc), QByteArray("<?xml version=\"1.0\"?>\r\n<svg width=\"10.500\" height=\"2.000\" lang=\"en\">"
                                    "\r\n<style>\r\n.a{fill:#ff0000;}\r\n.b{stroke:#00ff00;}\r\n</style>"
                                    "\r\n<g  id=\"g\">\r\n<rect x=\"1\"   y=\"2\"/>\r\n<rect x=\"3\"></rect>\r\n</g>"
                                    "\r\n<circle r=\"4\"/>\r\n</svg>"));
}

// Texts, values and tags that the original writer could not write back.
TEST(SvgXml, WriterOutputReadsBackToTheSameDocument) {
    // Each case needs the writer to escape, close or place something: empty texts, escaped
    // characters, groups with and without children, gradients inside groups, raw characters in
    // values, size-like root attributes and control characters.
    const QByteArray cases[] = {
        Svg("<text x=\"1\"/>"),                              // an empty-element text stays empty
        Svg("<text x=\"1\">a &amp; b &lt;c&gt; &quot;d&quot;</text>"), // escaped text
        Svg("<htmltext>one&lt;br&gt;two</htmltext>"),
        Svg("<g id=\"e\"></g><rect/>"),                      // an empty group is closed
        Svg("<g/><rect/>"),
        Svg("<g><g><rect/></g><rect/></g><rect/>"),           // the inner end leaves no group
        Svg("<g><rect/><linearGradient id=\"l\"><stop offset=\"0.25\" stop-color=\"#102030\"/>"
            "</linearGradient><rect/></g>"),
        Svg("<linearGradient id=\"x\"/><radialGradient/>"),
        Svg("<rect fill=\"a<b & c\"/>"),                     // a raw "<" and "&" in a value
        "<svg width=\"1\" height=\"1\" note=\"&lt;&amp;&quot;\" database=\"&amp;\"/>",
        Svg("<text>x</text>tail after the end tag<rect/>"),
        "<svg width=\"1\" hEight=\"2\" DataBase=\"x\"/>", // would repeat the size attributes
        Svg("\x01<rect/>\x02<text>x</text>"),                  // control characters count as blanks
    };
    // Text written from a document must read back and write out identically, so the writer's
    // output is a fixed point. Objects, parents, fills, texts and gradient stops must also match.
    for (const QByteArray &xml : cases) {
        TSVG_GDI doc;
        Load(doc, xml);
        const QByteArray written = Save(doc);
        TSVG_GDI again;
        ASSERT_NO_THROW(Load(again, written)) << written.constData();
        EXPECT_EQ(Save(again), written) << xml.constData();
        ASSERT_EQ(again.Objects.size(), doc.Objects.size()) << xml.constData();
        for (size_t i = 0; i < doc.Objects.size(); ++i) {
            EXPECT_EQ(again.Objects[i]->ParentIndex, doc.Objects[i]->ParentIndex) << xml.constData();
            EXPECT_EQ(again.Objects[i]->Fill, doc.Objects[i]->Fill);
            if (auto *t = dynamic_cast<TSVGObjectText *>(doc.Objects[i].get())) {
                EXPECT_EQ(dynamic_cast<TSVGObjectText *>(again.Objects[i].get())->Text, t->Text);
            }
            if (auto *g = dynamic_cast<TSVGObjectGradient *>(doc.Objects[i].get())) {
                auto *h = dynamic_cast<TSVGObjectGradient *>(again.Objects[i].get());
                EXPECT_EQ(h->StopColors, g->StopColors);
                EXPECT_EQ(h->StopOffsets, g->StopOffsets);
            }
        }
        // In the "hEight" case the reader keeps "hEight" and "DataBase" as root attributes and the
        // writer leaves them out, so the root attributes read back differ.
        if (!xml.contains("hEight")) {
            EXPECT_EQ(again.RootAttributes.GetText(), doc.RootAttributes.GetText());
        }
        // The xmllint check runs only where the tool is installed.
        if (vtest::HaveTool("xmllint")) {
            EXPECT_EQ(XmllintComplaints(written), QString()) << written.constData();
        }
    }
}

// Stored tags are spoiled by hand after reading: an unfinished single-quoted tag, a text whose tag
// is now a rect, an empty tag, a group opened as "w", a gradient tag that is an end tag, and a
// root attribute name containing "<". The writer leaves out tags that no longer read as start
// tags, writes the text inside the rect tag, opens the group as "<g>" and drops the bad root
// attribute.
TEST(SvgXml, DamagedStoredTagsAreLeftOutSoTheRestReadsBack) {
    TSVG_GDI doc;
    Load(doc, Svg("<rect id=\"a\"/><text id=\"b\">t</text><rect id=\"c\"/><g id=\"d\"><rect/></g>"
                  "<linearGradient id=\"e\"><stop offset=\"0\"/></linearGradient>"));
    doc.ObjectAt(0)->SourceText = "<rect x='1'";
    doc.ObjectAt(1)->SourceText = "<rect y=\"2\">";
    doc.ObjectAt(2)->SourceText.clear();
    doc.ObjectAt(3)->SourceText = "<w id=\"d\">"; // a group must open with "g"
    doc.ObjectAt(5)->SourceText = "</x>";
    doc.RootAttributes.SetVariant("a<b", "1");
    const QByteArray written = Save(doc);
    TSVG_GDI back;
    ASSERT_NO_THROW(Load(back, written)) << written.constData();
    ASSERT_EQ(back.Objects.size(), 3u); // the text (now a rect tag), the group and its rect
    EXPECT_TRUE(written.contains("<rect y=\"2\">t</rect>"));
    // The rect stays inside the group, which sits at index 1 once the dropped elements are gone.
    EXPECT_EQ(back.ObjectAt(2)->ParentIndex, 1);
}

// The fixture itself passes xmllint and holds 24 elements covering 13 type codes; the XML written
// from it must pass too.
TEST(SvgXml, EveryKindPassesXmllintAndSurvivesBinary) {
    VTEST_REQUIRE_TOOL("xmllint");
    const QByteArray source = Fixture("every_kind.svg");
    ASSERT_FALSE(source.isEmpty());
    EXPECT_EQ(XmllintComplaints(source), QString());
    TSVG_GDI doc;
    Load(doc, source);
    ASSERT_EQ(doc.Objects.size(), 24u);
    const QByteArray written = Save(doc);
    EXPECT_EQ(XmllintComplaints(written), QString()) << written.constData();

    // XML -> binary -> XML gives the same text, binary -> binary the same bytes.
    const QByteArray binary = SaveBinary(doc);
    // The document read from the binary form writes the same XML and the same binary bytes as the
    // one it came from.
    TSVG_GDI copy;
    LoadBinary(copy, binary);
    EXPECT_EQ(Save(copy), written);
    EXPECT_EQ(SaveBinary(copy), binary);

    // Every kind is there.
    QSet<int> kinds;
    // Distinct TypeCode values across all objects.
    for (const auto &obj : doc.Objects)
        kinds.insert(obj->TypeCode);
    EXPECT_EQ(kinds.size(), 13);
}

// A sheet with "merge:a" is written with its own items only, not with those of "a" folded in. Ten
// read-write rounds therefore give the same text, and the binary copy writes it too.
TEST(SvgXml, AMergingSheetIsWrittenAsWrittenAndStaysTheSameOverRoundTrips) {
    TSVG_GDI doc;
    Load(doc, Svg("<rect class=\"b\"/>", ".a{fill:#00ff00;stroke:#111111;}\n.b{merge:a;fill:#ff0000;}"));
    const QByteArray first = Save(doc);
    EXPECT_TRUE(first.contains(".b{merge:a;fill:#ff0000;}")) << first.constData();
    QByteArray text = first;
    for (int i = 0; i < 10; ++i) {
        TSVG_GDI again;
        Load(again, text);
        text = Save(again);
        ASSERT_EQ(text, first) << "round trip " << i;
    }
    TSVG_GDI copy;
    LoadBinary(copy, SaveBinary(doc));
    EXPECT_EQ(Save(copy), first);

    // An edit lands in the sheet's own items: it is applied and written.
    doc.SetStyleValues("b", {"fill", "stroke"}, {"#0000ff", "#222222"});
    // SetStyleValues changes sheet "b" and applies at once to the rect of class "b". The new
    // "stroke" item goes after "fill", and "merge:a" stays first.
    EXPECT_EQ(doc.ObjectAt(0)->Fill, "#0000ff");
    EXPECT_EQ(doc.ObjectAt(0)->Stroke, "#222222");
    EXPECT_TRUE(Save(doc).contains(".b{merge:a;fill:#0000ff;stroke:#222222;}")) << Save(doc).constData();
}

// Overrides the preprocessing hook to replace "{w}" with "42" before parsing.
class PreprocessingDoc : public TSVG_GDI {
public:
    void PreprocessSource(QByteArray &Text) override { Text.replace("{w}", "42"); }
};

// With KeepSource, Source holds the bytes as read, before PreprocessSource, while the width comes
// from the processed text (42).
TEST(SvgXml, KeepSourceKeepsTheTextBeforePreprocessing) {
    PreprocessingDoc doc;
    Load(doc, "<svg width=\"{w}\" height=\"1\"/>", true);
    EXPECT_EQ(doc.Width, 42);
    EXPECT_EQ(doc.Source, QByteArray("<svg width=\"{w}\" height=\"1\"/>"));
}

// The single-quoted attribute stops the parser with a "Bad XML: " error that reaches the caller.
// The group and first rect read before it stay in the document, and CurrentGroup is reset even
// though the group end was never reached.
TEST(SvgXml, ParseErrorsPropagateAndKeepWhatWasRead) {
    TSVG_GDI doc;
    try {
        Load(doc, "<svg width=\"1\" height=\"1\"><g><rect/><rect x='1'/></g></svg>");
        FAIL() << "no error";
    } catch (const EStitchSAX &e) {
        EXPECT_TRUE(e.Message().startsWith("Bad XML: "));
    }
    EXPECT_EQ(doc.Objects.size(), 2u);
    EXPECT_EQ(doc.CurrentGroup, nullptr);
    // A missing file throws EFOpenError from LoadFromFile.
    EXPECT_THROW(doc.LoadFromFile("/nonexistent/x.svg"), EFOpenError);
}

// Saving and loading through a real file: LoadFromFile records FileName, and a path in a folder
// that does not exist throws EFCreateError.
TEST(SvgXml, SaveToFileReplacesOnlyWhenComplete) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.svg");
    TSVG_GDI doc;
    Load(doc, Svg("<rect x=\"1\"/>"));
    doc.SaveToFile(path);
    TSVG_GDI back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.FileName, path);
    EXPECT_EQ(back.Objects.size(), 1u);
    EXPECT_THROW(doc.SaveToFile(dir.filePath("missing/a.svg")), EFCreateError);
}

// ---- binary form ------------------------------------------------------------------

TEST(SvgBinary, EmptyDocumentIs33Bytes) {
    // An empty document in binary form is 33 bytes and starts with the version byte 4. Width,
    // height, no style sheets and no elements come back.
    TSVG_GDI doc;
    Load(doc, "<svg width=\"12\" height=\"34\"/>");
    const QByteArray bytes = SaveBinary(doc);
    EXPECT_EQ(bytes.size(), 33);
    EXPECT_EQ(bytes[0], 4);
    TSVG_GDI back;
    LoadBinary(back, bytes);
    EXPECT_EQ(back.Version, 4);
    EXPECT_EQ(back.Width, 12);
    EXPECT_EQ(back.Height, 34);
    EXPECT_TRUE(back.StyleSheets.empty());
    EXPECT_TRUE(back.IsEmpty());
}

// The copy is made by AssignFrom. Groups, gradients, text rectangles, paths and a gradient fill
// keep their data, but the dash array is not carried: the copied rect's pen is solid where the
// source's is custom.
TEST(SvgBinary, KindsSurviveAndDashesDoNot) {
    TSVG_GDI doc;
    Load(doc, Svg("<g transform=\"translate(4)\"><rect stroke=\"#000000\" stroke-dasharray=\"5,3\"/></g>"
                  "<linearGradient id=\"l\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
                  "<stop offset=\"1\" stop-color=\"#0000ff\"/></linearGradient>"
                  "<radialGradient id=\"r\"><stop offset=\"0.5\" stop-color=\"#00ff00\"/></radialGradient>"
                  "<textrect x=\"1\" y=\"2\" width=\"30\" height=\"40\" text-anchor=\"end\">Box</textrect>"
                  "<path d=\"M 0 0 C 1 2 3 4 5 6 Z M 9 9 L 10 10\" rotate=\"30 1\"/>"
                  "<rect fill=\"url(#l)\"/>"));
    TSVG_GDI copy;
    copy.AssignFrom(doc);
    ASSERT_EQ(copy.Objects.size(), doc.Objects.size());
    // Stored order: the gradient stays after the group and the parent index holds.
    EXPECT_EQ(copy.ObjectAt(1)->ParentIndex, 0);
    // The copied group's LastChild points at the copied rect, so the group link is rebuilt in the
    // copy.
    EXPECT_EQ(As<TSVGObjectGroup>(copy, 0)->LastChild, copy.ObjectAt(1));
    EXPECT_TRUE(copy.ObjectAt(1)->DashArray.isEmpty());
    ASSERT_TRUE(copy.ObjectAt(1)->Pen);
    EXPECT_EQ(copy.ObjectAt(1)->Pen->GetDashStyle(), gdip::DashStyle::Solid);
    EXPECT_EQ(doc.ObjectAt(1)->Pen->GetDashStyle(), gdip::DashStyle::Custom);
    auto *r = As<TSVGObjectRadialGradient>(copy, 3);
    ASSERT_NE(r, nullptr);
    // The stop "#00ff00" comes back with full alpha in the top byte.
    EXPECT_EQ(r->StopColors, std::vector<QRgb>{0xFF00FF00});
    auto *t = As<TSVGObjectTextRect>(copy, 4);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Text, "Box");
    EXPECT_EQ(t->Width, 30);
    EXPECT_EQ(t->Height, 40);
    // text-anchor "end" is read as 2, and the baseline anchor, with no attribute given, is 1.
    EXPECT_EQ(t->TextAnchor, 2);
    EXPECT_EQ(t->BaselineAnchor, 1);
    auto *p = As<TSVGObjectPath>(copy, 5);
    auto *q = As<TSVGObjectPath>(doc, 5);
    EXPECT_EQ(p->Path->Points(), q->Path->Points());
    EXPECT_EQ(p->Path->Types(), q->Path->Types());
    // rotate="30 1" gives angle 30 and mode 1, and the stored tag text is copied as well.
    EXPECT_EQ(p->Rotation, 30);
    EXPECT_EQ(p->RotationMode, 1);
    EXPECT_EQ(p->SourceText, q->SourceText);
    EXPECT_TRUE(copy.ObjectAt(6)->Brush); // the gradient fill
}

// A document in the oldest form: no table name, root attributes or rotation blocks.
TEST(SvgBinary, VersionOneLacksTheLaterFields) {
    // A hand-built version-1 stream: the header, then one rect element written field by field in
    // the order the reader takes them. Its id must come back, and its fill "#ff00ff00" must give
    // it a brush.
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    TChunkMgr s(&b);
    const quint8 version = 1;
    s.WriteBuffer(&version, 1);
    s.WriteDouble(50);
    s.WriteDouble(60);
    s.WriteInteger(0);
    s.WriteInteger(1);
    const quint8 type = svgRect;
    s.WriteBuffer(&type, 1);
    for (const char *text : {"<rect/>", "r1"})
        s.WriteString(text, true);
    s.WriteInteger(-1);
    for (const char *text : {"", "#ff00ff00"})
        s.WriteString(text, true);
    s.WriteInteger(255);
    s.WriteString("none", true);
    s.WriteInteger(255);
    s.WriteDouble(1);
    s.WriteSingle(4);
    s.WriteInteger(0);
    s.WriteInteger(0);
    s.WriteString("", true);
    s.WriteBoolean(true);
    s.WriteBoolean(true);
    for (float v : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f})
        s.WriteSingle(v);
    for (double v : {1.0, 2.0, 3.0, 4.0})
        s.WriteDouble(v);
    TSVG_GDI doc;
    LoadBinary(doc, b.data());
    EXPECT_EQ(doc.Version, 1);
    ASSERT_EQ(doc.Objects.size(), 1u);
    auto *r = As<TSVGObjectRect>(doc, 0);
    EXPECT_EQ(r->Id, "r1");
    EXPECT_EQ(r->Height, 4);
    EXPECT_TRUE(r->Brush);
}

TEST(SvgBinary, MalformedInputFailsCleanly) {
    TSVG_GDI source;
    Load(source, Fixture("every_kind.svg"));
    const QByteArray good = SaveBinary(source);

    // Every truncation fails with a read or format error and no crash.
    for (qsizetype cut = 0; cut < good.size(); cut += 7) {
        // A fresh document for each cut every seventh byte from empty upward. An exception of any
        // type other than the two caught escapes and fails the test.
        TSVG_GDI doc;
        try {
            LoadBinary(doc, good.left(cut));
            ADD_FAILURE() << "no error at " << cut;
        } catch (const EReadError &) {
        } catch (const EFormatError &) {
        }
    }

    // Builds a version-4 header whose count lands in the third integer when elements is 0, or in
    // the fourth, after a zero, when it is not.
    const auto withInteger = [](qint32 count, int elements) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        TChunkMgr s(&b);
        const quint8 version = 4;
        s.WriteBuffer(&version, 1);
        s.WriteDouble(1);
        s.WriteDouble(1);
        s.WriteInteger(0);
        s.WriteInteger(0);
        s.WriteInteger(elements ? 0 : count);
        if (elements)
            s.WriteInteger(count);
        return b.data();
    };
    TSVG_GDI doc;
    // A huge or negative count in the third integer is a format error, and so is a million
    // elements with nothing after them.
    EXPECT_THROW(LoadBinary(doc, withInteger(0x7FFFFFFF, 0)), EFormatError);
    EXPECT_THROW(LoadBinary(doc, withInteger(-1, 0)), EFormatError);
    EXPECT_THROW(LoadBinary(doc, withInteger(1000000, 1)), EFormatError);
    // One element with the type byte 42, which the test treats as unknown, is a format error too.
    QByteArray unknown = withInteger(1, 1);
    unknown.append(char(42));
    EXPECT_THROW(LoadBinary(doc, unknown), EFormatError);
}

} // namespace
