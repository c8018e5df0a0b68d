// The drawing builder of scripts: its exact lines, the documents it saves,
// where it may save them, and what outside tools make of its files.

#include "graphics/vector/svg_builder.h"

#include "core/environment/placeholders.h"
#include "core/formats/tests/ae2_zip.h"
#include "core/util/errors.h"
#include "graphics/script/script_engine.h"
#include "graphics/script/zu_svg.h"
#include "graphics/vector/stitch_sax.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>

namespace {

// FormatEx fills each "%" with the next value in order. A whole value is printed bare and any
// other with three decimals, so 2.5 gives "2.500" and -0.25 gives "-0.250". 1234567 is exactly
// whole in a float, so it also prints bare.
TEST(SvgBuilder, FormatExWritesWholeValuesBareAndOthersWithThreeDecimals) {
    struct Case {
        const char *format;
        std::vector<float> vars;
        const char *expected;
    };
    const Case cases[] = {
        {"a=% b=% c=%", {10, 2.5f, 7}, "a=10 b=2.500 c=7"},
        {"%/%", {1, 2, 3}, "1/2"}, // extra values are dropped
        {"% % %", {4}, "4 % %"},   // signs without a value stay
        {"%", {-0.25f}, "-0.250"},
        {"%", {-3}, "-3"},
        {"%", {0.1f}, "0.100"},
        {"%", {1234567.f}, "1234567"},
        {"no sign", {1}, "no sign"},
        {"", {}, ""},
    };
    // The format string is streamed with a failure so the failing case can be told apart.
    for (const Case &c : cases)
        EXPECT_EQ(TZuSVGBuilder::FormatEx(QString::fromLatin1(c.format), c.vars),
                  QString::fromLatin1(c.expected))
            << c.format;
}

// Each shape method appends exactly one line to Body and nothing to Styles. The class attribute is
// written only when non-empty and always first, and the extra text comes after the coordinates.
TEST(SvgBuilder, EveryMethodAppendsItsExactLine) {
    struct Case {
        std::function<void(TZuSVGBuilder &)> call;
        const char *line;
    };
    const Case cases[] = {
        {[](TZuSVGBuilder &b) { b.MakeCircle(50, 50, 10, "dot", ""); },
         R"(<circle class="dot" cx="50" cy="50" r="10"/>)"},
        {[](TZuSVGBuilder &b) { b.MakeCircle(1, 2, 3, "", "id=\"c\""); },
         R"(<circle cx="1" cy="2" r="3" id="c"/>)"},
        {[](TZuSVGBuilder &b) { b.MakeEllipse(1, 2.5f, 3, 4, "e", ""); },
         R"(<ellipse class="e" cx="1" cy="2.500" rx="3" ry="4"/>)"},
        {[](TZuSVGBuilder &b) { b.MakeLine(0, 0, 10, 20, "l", "stroke=\"#000\""); },
         R"(<line class="l" x1="0" y1="0" x2="10" y2="20" stroke="#000"/>)"},
        {[](TZuSVGBuilder &b) { b.MakeRect(0, 0, 1, 1, "", ""); },
         R"(<rect x="0" y="0" width="1" height="1"/>)"},
        // Extra text joins the circle before formatting and the rectangle after.
        {[](TZuSVGBuilder &b) { b.MakeRect(1, 2, 3, 4, "r", "title=\"50%\""); },
         R"(<rect class="r" x="1" y="2" width="3" height="4" title="50%"/>)"},
        {[](TZuSVGBuilder &b) { b.MakeCircle(1, 2, 3, "", "title=\"%\""); },
         R"(<circle cx="1" cy="2" r="3" title="%"/>)"},
        {[](TZuSVGBuilder &b) { b.MakePathDirect("M 0 0 L 5 5", "p", ""); },
         R"(<path class="p" d="M 0 0 L 5 5"/>)"},
        {[](TZuSVGBuilder &b) { b.MakePolygonDirect("0,0 1,1 2,0", "", "fill=\"red\""); },
         R"(<polygon points="0,0 1,1 2,0" fill="red"/>)"},
        {[](TZuSVGBuilder &b) { b.MakeGroup("", ""); }, "<g>"},
        {[](TZuSVGBuilder &b) { b.MakeGroup("g1", "transform=\"translate(5)\""); },
         R"x(<g class="g1" transform="translate(5)">)x"},
        {[](TZuSVGBuilder &b) { b.MakeGroupEnd(); }, "</g>"},
        {[](TZuSVGBuilder &b) { b.MakeDirect("<text>as it is</text>"); }, "<text>as it is</text>"},
        {[](TZuSVGBuilder &b) {
             // MakeBackground reads the size set before it: a rectangle of class "background" from
             // 0,0 over the whole 20 by 30.5. SetSize must therefore come first.
             b.SetSize(20, 30.5f);
             b.MakeBackground();
         },
         R"(<rect class="background" x="0" y="0" width="20" height="30.500"/>)"},
    };
    for (const Case &c : cases) {
        // A fresh builder per case, so Body holds only the line of that one call.
        TZuSVGBuilder b;
        c.call(b);
        ASSERT_EQ(b.Body.size(), 1) << c.line;
        EXPECT_EQ(b.Body.first(), QString::fromUtf8(c.line));
        EXPECT_TRUE(b.Styles.isEmpty()) << c.line;
    }
    TZuSVGBuilder b;
    // MakeStyle writes ".class{items}" into Styles and nothing into Body.
    b.MakeStyle("dot", "fill:#ff0000;");
    EXPECT_EQ(b.Styles, QStringList{".dot{fill:#ff0000;}"});
    EXPECT_TRUE(b.Body.isEmpty());
}

TEST(SvgBuilder, DocumentTextJoinsStylesAndBodyWithLineBreaks) {
    // With no SetSize the document is 100 by 100, and an empty builder still writes the style
    // element.
    TZuSVGBuilder empty;
    EXPECT_EQ(empty.DocumentText(),
              "<?xml version=\"1.0\"?><svg version=\"1.0\" width=\"100\" height=\"100\">"
              "<style type=\"text/css\"></style></svg>");
    TZuSVGBuilder b;
    b.SetSize(40, 20);
    b.MakeStyle("a", "fill:#00ff00;");
    b.MakeRect(0, 0, 40, 20, "a", "");
    // Each style line and each body line is followed by CR LF. The header, "<style>" and
    // "</style>" run on without breaks.
    EXPECT_EQ(b.DocumentText(),
              "<?xml version=\"1.0\"?><svg version=\"1.0\" width=\"40\" height=\"20\">"
              "<style type=\"text/css\">.a{fill:#00ff00;}\r\n</style>"
              "<rect class=\"a\" x=\"0\" y=\"0\" width=\"40\" height=\"20\"/>\r\n</svg>");
}

// Saving: the folders scripts may write to are real temporary folders here.
class SvgBuilderFiles : public vtest::TempDirTest {
protected:
    // Only "home" and "wtmp" are registered, so "{home}" and "{wtmp}" expand to their folders.
    // "target" and "outside" are plain folders reachable only by full path.
    void SetUp() override {
        for (const char *d : {"home", "wtmp/sub", "target", "outside"})
            QDir().mkpath(Path(d));
        RegisterVirtualPath(QStringLiteral("home"), Path("home"), 0);
        RegisterVirtualPath(QStringLiteral("wtmp"), Path("wtmp"), 0);
    }

    // Expects "CLP " at offset 0, the "DATA" tag at 26, its little-endian 32-bit length at 30 and
    // the payload from 34 to the end. A payload of n bytes thus makes a file of exactly 34 + n
    // bytes.
    static QByteArray DataChunkOf(const QByteArray &clip) {
        EXPECT_EQ(clip.left(4), "CLP ");
        EXPECT_EQ(clip.mid(26, 4), "DATA") << "no thumbnail: the program writes none";
        const qint32 size = qFromLittleEndian<qint32>(clip.constData() + 30);
        EXPECT_EQ(34 + size, clip.size());
        return clip.mid(34, size);
    }
};

TEST_F(SvgBuilderFiles, SavesTheClipFileAndTheBinaryForm) {
    TZuSVGBuilder empty;
    // The path is given without an extension; the clip file is read back as "empty.clp".
    empty.SaveToFile(QStringLiteral("{home}/empty"));
    TZuClipart clip;
    clip.LoadFromFile(Path("home/empty.clp"));
    EXPECT_EQ(clip.Width, 100);
    EXPECT_EQ(clip.Height, 100);
    EXPECT_TRUE(clip.IsEmpty());
    EXPECT_TRUE(clip.StyleSheets.empty());
    EXPECT_EQ(clip.Thumbnail(), nullptr);

    // Three objects come back in document order: the group at 0, the circle inside it (parent 0,
    // fill taken from class "dot") and the rectangle with id "r". The backslash after "{home}"
    // works as a separator too.
    TZuSVGBuilder b;
    b.SetSize(50, 40);
    b.MakeStyle("dot", "fill:#ff0000;");
    b.MakeGroup("", "transform=\"translate(5,5)\"");
    b.MakeCircle(10, 10, 5, "dot", "");
    b.MakeGroupEnd();
    b.MakeRect(0, 0, 50, 40, "", "id=\"r\"");
    b.SaveToFile(QStringLiteral("{home}\\drawn"));
    TZuClipart again;
    again.LoadFromFile(Path("home/drawn.clp"));
    TSVG_GDI binary;
    binary.LoadBinaryFromFile(Path("home/drawn.clpc"));
    // The same checks run on the clip file and on the binary ".clpc" file written beside it.
    for (const TSVGImage *doc :
         {static_cast<TSVGImage *>(&again), static_cast<TSVGImage *>(&binary)}) {
        EXPECT_EQ(doc->Width, 50);
        ASSERT_EQ(doc->Objects.size(), 3u);
        EXPECT_EQ(doc->ObjectAt(1)->Fill, "#ff0000");
        EXPECT_EQ(doc->ObjectAt(1)->ParentIndex, 0);
        EXPECT_EQ(doc->ObjectAt(2)->Id, "r");
    }
}

// Text the XML parser rejects makes SaveToFile throw EStitchSAX with neither file left behind. The
// cases are an unfinished "<g", an end tag with no group opened, and a raw "<" inside the extra
// attribute text.
TEST_F(SvgBuilderFiles, TextThatDoesNotParseWritesNothing) {
    for (const auto &broken : std::vector<std::function<void(TZuSVGBuilder &)>>{
             [](TZuSVGBuilder &b) { b.MakeDirect("<g"); },
             [](TZuSVGBuilder &b) { b.MakeGroupEnd(); },
             [](TZuSVGBuilder &b) { b.MakeRect(0, 0, 1, 1, "", "x=\"1\" <"); }}) {
        TZuSVGBuilder b;
        broken(b);
        EXPECT_THROW(b.SaveToFile(QStringLiteral("{home}/broken")), EStitchSAX);
        EXPECT_FALSE(QFile::exists(Path("home/broken.clp")));
        EXPECT_FALSE(QFile::exists(Path("home/broken.clpc")));
    }
}

TEST_F(SvgBuilderFiles, WritesOnlyIntoTheProjectWorkingAndTargetFolders) {
    // A link inside home points to outside, so paths through it leave the allowed folders even
    // though they start with "{home}".
    ASSERT_TRUE(QFile::link(Path("outside"), Path("home/link")));
    TZuScriptEngine engine;
    // The script is compiled once and executed per case; it saves to whatever path the property
    // "to" holds.
    engine.GetScriptLines() =
        QStringLiteral("var b: TZuSVGBuilder;\n"
                       "begin b := TZuSVGBuilder.Create; try b.SaveToFile(GetPropertyStr('to')); "
                       "finally b.Free; end; end.")
            .split(u'\n');
    ASSERT_TRUE(engine.Compile()) << engine.Messages.join(u'\n').toStdString();
    // "dst" names target/effect, and saving to exactly that path is accepted even though target is
    // not a registered folder.
    engine.Properties.SetValue(QStringLiteral("dst"), Path("target") + QStringLiteral("/effect"));
    struct Case {
        QString to;
        QString written; // empty: refused
    };
    const Case cases[] = {
        {QStringLiteral("{home}/a"), Path("home/a.clp")},
        {QStringLiteral("{wtmp}/sub/../b"), Path("wtmp/b.clp")},
        {Path("target") + QStringLiteral("/effect"), Path("target/effect.clp")},
        {Path("outside/c"), QString()},
        {QStringLiteral("{home}/link/d"), QString()},
        {QStringLiteral("{home}/link/../e"), QString()},
        {QStringLiteral("{home}/missing/../../outside/f"), QString()},
        {QStringLiteral("relative"), QString()},
    };
    // A refused path makes Execute fail with a message containing "scripts write only".
    // "{wtmp}/sub/../b" is accepted because it stays inside wtmp once ".." is resolved, while
    // "{home}/missing/../../outside/f" climbs out of home.
    for (const Case &c : cases) {
        engine.Properties.SetValue(QStringLiteral("to"), c.to);
        engine.Messages.clear();
        const bool ran = engine.Execute();
        EXPECT_EQ(ran, !c.written.isEmpty())
            << c.to.toStdString() << engine.Messages.join(u'\n').toStdString();
        if (ran)
            EXPECT_TRUE(QFile::exists(c.written)) << c.written.toStdString();
        else
            EXPECT_TRUE(engine.Messages.join(u'\n').contains(QStringLiteral("scripts write only")))
                << engine.Messages.join(u'\n').toStdString();
    }
    // Nothing reached outside. "{home}/link/../e", which through the link resolves to the
    // temporary folder itself, left no "e.clp" there either.
    EXPECT_TRUE(QDir(Path("outside")).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(Path("e.clp")));
}

// The DATA chunk is the payload of a WinZip AES entry: 7-Zip opens it with
// the library password, Python's zlib inflates it, and xmllint takes the
// text, which is the drawing as our writer puts it out.
TEST_F(SvgBuilderFiles, OutsideToolsReadWhatTheBuilderWrites) {
    // All three outside tools must be present for this test to run.
    VTEST_REQUIRE_TOOL("7z");
    VTEST_REQUIRE_TOOL("python3");
    VTEST_REQUIRE_TOOL("xmllint");
    // Three builders: an empty one, one with only a background, and one using styles, a group with
    // an id, each shape method and a direct text with non-ASCII letters and an entity.
    std::vector<TZuSVGBuilder> builders(3);
    builders[1].MakeBackground();
    TZuSVGBuilder &rich = builders[2];
    rich.SetSize(283.5f, 198.4f);
    rich.MakeStyle("band", "fill:none;stroke:#ff2a6f97;stroke-width:18.9;");
    rich.MakeStyle("gem", "fill:#fff3b0;");
    rich.MakeRect(7, 7, 269.5f, 184.4f, "band", "");
    rich.MakeGroup("", "id=\"corners\" transform=\"translate(1,1)\"");
    rich.MakeCircle(7, 7, 14, "gem", "");
    rich.MakeEllipse(141.75f, 7, 25.5f, 12.75f, "gem", "");
    rich.MakeGroupEnd();
    rich.MakePolygonDirect("0,0 10,10 0,20", "gem", "");
    rich.MakePathDirect("M 1 2 L 3 4", "", "stroke=\"#000000\"");
    rich.MakeLine(1, 2, 3, 4, "", "stroke-dasharray=\"4,3\"");
    rich.MakeDirect("<text x=\"5\" y=\"5\">Gr\u00fc\u00dfe &amp; \u05e9\u05dc\u05d5\u05dd</text>");

    for (size_t i = 0; i < builders.size(); ++i) {
        const QString base = QStringLiteral("{home}/b%1").arg(i);
        builders[i].SaveToFile(base);
        const QString file = ExpandPath(base);
        // The builder's own document text must already pass xmllint.
        const QByteArray raw = builders[i].DocumentText().toUtf8();
        const auto lintRaw = vtest::RunTool("xmllint", {"--noout", "-"}, raw);
        EXPECT_EQ(lintRaw.exitCode, 0) << lintRaw.err.constData();

        // The clip's payload is wrapped as a zip entry, extracted by 7z and inflated by zlib. It
        // must therefore be a valid encrypted, deflated stream.
        const QByteArray data = DataChunkOf(vtest::ReadFileBytes(file + ".clp"));
        const QString zip = file + ".zip";
        vtest::WriteFileBytes(zip, fixture::Ae2Zip("drawing.z", data, data.size() - 20));
        const auto unzipped = vtest::RunTool("7z", {"x", "-so", "-pwekf581tbyrgum", zip});
        ASSERT_EQ(unzipped.exitCode, 0) << unzipped.err.constData();
        const auto inflated = vtest::RunTool(
            "python3",
            {"-c",
             "import sys,zlib;sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))"},
            unzipped.out);
        ASSERT_EQ(inflated.exitCode, 0) << inflated.err.constData();

        // The expected text is the builder's text read and written again by the drawing reader and
        // writer. The clip holds that regenerated form, not the builder's lines byte for byte.
        TZuClipart parsed;
        QBuffer text;
        text.setData(raw);
        text.open(QIODevice::ReadOnly);
        parsed.LoadFromStream(text);
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        parsed.SaveToStream(expected);
        EXPECT_EQ(inflated.out, expected.data()) << i;
        // The text taken out of the clip must pass xmllint as well.
        const auto lint = vtest::RunTool("xmllint", {"--noout", "-"}, inflated.out);
        EXPECT_EQ(lint.exitCode, 0) << i << lint.err.constData();
    }
}

} // namespace
