// Text edits fed from the document's dBase table, and where such a table
// may be opened from.

#include "graphics/vector/tests/svg_table_support.h"

#include "core/environment/placeholders.h"
#include "core/util/errors.h"
#include "core/util/printer_dc.h"
#include "graphics/richtext/rtf_tools.h"
#include "platform/graphics32/bitmap32.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

using namespace svgtest;

namespace {

// WriteDoc puts the bytes in a real file under the test folder and returns its path. Drawings
// loaded with LoadFromFile then have a folder of their own, which the table lookups below rely on.
class SvgTable : public vtest::TempDirTest {
protected:
    QString WriteDoc(const QString &name, const QByteArray &xml) {
        const QString path = Path(name);
        vtest::WriteFileBytes(path, xml);
        return path;
    }
};

TEST_F(SvgTable, SimpleTextsComeFromTheRecordOfTheirKey) {
    WriteTextTable(Path("texts.dbf"), {{"Hello", QString::fromUtf8("Grüße"), "DejaVu Sans;12;1;#FF102030;2"},
                                       {"other", "x", ""}});
    // The document names texts.xyz, but only texts.dbf exists. The table still opens while
    // DatabaseName keeps the name as written, so the extension in the attribute is not the one
    // used on disk.
    const QString doc = WriteDoc("a.svg", "<svg width=\"100\" height=\"50\" database=\"texts.xyz\">"
                                          "<textedit type=\"simple\" database=\"hello\"/>"
                                          "<textedit type=\"simple\" database=\"other\"/>"
                                          "<textedit type=\"simple\" database=\"missing\"/></svg>");
    TSVG_GDI svg;
    svg.LoadFromFile(doc);
    ASSERT_TRUE(svg.Table);
    EXPECT_EQ(svg.DatabaseName, "texts.xyz");
    // The element asks for "hello" and gets the record stored under "Hello", so keys match without
    // regard to case. The style field "DejaVu Sans;12;1;#FF102030;2" is read in the order font,
    // size, style, colour, alignment.
    auto *a = As<TSVGObjectTextEdit>(svg, 0);
    EXPECT_EQ(a->TextRecord.Text, QString::fromUtf8("Grüße"));
    EXPECT_EQ(a->TextRecord.Format.FontName, "DejaVu Sans");
    EXPECT_EQ(a->TextRecord.Format.Size, 12);
    EXPECT_EQ(a->TextRecord.Format.Style, 1);
    EXPECT_EQ(a->TextRecord.Format.Color, 0xFF102030u);
    EXPECT_EQ(a->TextRecord.Format.Alignment, 2);
    // The record "other" has an empty style, so its format takes the defaults Arial, size 8,
    // alignment 1.
    auto *b = As<TSVGObjectTextEdit>(svg, 1);
    EXPECT_EQ(b->TextRecord.Format.FontName, "Arial");
    EXPECT_EQ(b->TextRecord.Format.Size, 8);
    EXPECT_EQ(b->TextRecord.Format.Alignment, 1);
    auto *c = As<TSVGObjectTextEdit>(svg, 2);
    // Setting the text first makes it visible that Refresh leaves it alone when the key "missing"
    // has no record.
    c->TextRecord.Text = "kept";
    c->Refresh(false);
    EXPECT_EQ(c->TextRecord.Text, "kept"); // a key not in the table keeps the text

    // The database attribute is written back, and the table reopens from it.
    svg.SaveToFile(Path("b.svg"));
    TSVG_GDI again;
    again.LoadFromFile(Path("b.svg"));
    EXPECT_TRUE(again.Table);
    // A copy reads the table beside the original, wherever the copy lives.
    TSVG_GDI copy;
    // The copy is held in memory only, yet it opens the table and reads the same record, so
    // AssignFrom carries over where the original's table was found.
    copy.AssignFrom(svg);
    EXPECT_TRUE(copy.Table);
    EXPECT_EQ(As<TSVGObjectTextEdit>(copy, 0)->TextRecord.Text, QString::fromUtf8("Grüße"));

    // A missing file leaves the open table alone, and so does a damaged one,
    // which the load reports.
    svg.OpenDatabase("nothing");
    EXPECT_TRUE(svg.Table);
    EXPECT_EQ(svg.DatabaseName, "texts.xyz");
    vtest::WriteFileBytes(Path("damaged.dbf"), "not a table");
    EXPECT_THROW(svg.OpenDatabase("damaged"), EFOpenError);
    EXPECT_EQ(svg.DatabaseName, "texts.xyz");
    ASSERT_TRUE(svg.Table);
    EXPECT_EQ(svg.Table->RecordCount(), 2);
    // With no earlier table to fall back on, the damaged table makes the whole load throw
    // EFOpenError.
    TSVG_GDI damaged;
    EXPECT_THROW(damaged.LoadFromFile(WriteDoc("e.svg", "<svg width=\"1\" height=\"1\" database=\"damaged\"/>")),
                 EFOpenError);
}

// Each case loads the same one-element drawing from the test folder. The table must open exactly
// when the case says so, and the text edit's text must be filled exactly then. Paths that leave
// the test folder are refused: an absolute one, one that climbs out with "..", and a link pointing
// outside. A subfolder written with a backslash and a registered placeholder are accepted.
TEST_F(SvgTable, TablesOutsideTheProgramFoldersAreNotOpened) {
    QTemporaryDir elsewhere;
    WriteTextTable(elsewhere.filePath("secret.dbf"), {{"k", "secret", ""}});
    WriteTextTable(Path("sub/inside.dbf"), {{"k", "inside", ""}});
    ASSERT_TRUE(QFile::link(elsewhere.filePath("secret.dbf"), Path("link.dbf")));
    struct Case {
        QString database;
        bool opens;
    };
    const QString registered = QDir(elsewhere.path()).filePath("reg");
    QDir().mkpath(registered);
    WriteTextTable(registered + "/dates.dbf", {{"k", "dates", ""}});
    // Once registered, the placeholder opens even when written as {_VectorTest}, so placeholder
    // names are matched without regard to case. Climbing out of that folder with ".." is still
    // refused.
    RegisterVirtualPath("_vectortest", registered, 0);
    for (const Case &c : {Case{elsewhere.filePath("secret"), false}, Case{"../" + QFileInfo(elsewhere.path()).fileName() + "/secret", false},
                          Case{"link", false}, Case{"sub\\inside", true}, Case{"{_VectorTest}\\dates", true},
                          Case{"{_vectortest}/../secret", false}}) {
        QByteArray xml = "<svg width=\"1\" height=\"1\" database=\"" + c.database.toUtf8() +
                         "\"><textedit type=\"simple\" database=\"k\"/></svg>";
        TSVG_GDI svg;
        svg.LoadFromFile(WriteDoc("c.svg", xml));
        EXPECT_EQ(bool(svg.Table), c.opens) << c.database.toStdString();
        EXPECT_EQ(As<TSVGObjectTextEdit>(svg, 0)->TextRecord.Text.isEmpty(), !c.opens);
    }
    // Read from a stream, a drawing has no folder of its own.
    TSVG_GDI svg;
    // The same relative path that opens from a file on disk finds nothing here.
    Load(svg, "<svg width=\"1\" height=\"1\" database=\"sub/inside\"/>");
    EXPECT_FALSE(svg.Table);
}

TEST_F(SvgTable, RichTextEditsAreRenderedThroughTheTextEngine) {
    // The engine keeps observing its reference device after the test.
    static const auto dc = std::make_shared<TPrinterDC>(QStringLiteral("reference"), 300);
    ASSERT_TRUE(InitRtfEngine(dc));
    // The record key is "k" while the element asks for "K", so case is ignored here too.
    WriteTextTable(Path("rich.dbf"), {{"k", "Volumbra", ""}});
    TSVG_GDI svg;
    // RightToLeft is set before the load and shows up in the text record, so it is copied when the
    // record is built.
    svg.RightToLeft = true;
    svg.LoadFromFile(WriteDoc("d.svg", "<svg width=\"200\" height=\"100\" database=\"rich\">"
                                       "<textedit x=\"10\" y=\"10\" width=\"180\" height=\"80\" indent=\"5\" "
                                       "database=\"K\" font-family=\"DejaVu Sans\" font-size=\"20\" "
                                       "fill=\"#0000ff\" baseline-anchor=\"middle\"/></svg>"));
    auto *e = As<TSVGObjectTextEdit>(svg, 0);
    ASSERT_TRUE(e->TextRecord.Metafile);
    EXPECT_TRUE(e->TextRecord.Text.startsWith("{\\rtf"));
    // The width of 170 is the box width of 180 less 5 of indent on each side. It is then scaled by
    // 25.4 / 72: 170 × 25.4 / 72 ≈ 59.97.
    EXPECT_NEAR(e->TextRecord.Width, 170 * 25.4 / 72, 1e-3);
    EXPECT_TRUE(e->TextRecord.RightToLeft);

    Bitmap32 bmp(200, 100);
    svg.PaintToBitmap32(bmp);
    // A pixel counts when both its blue and its alpha exceed 128. top and bottom track the first
    // and last rows holding such pixels.
    int blue = 0, top = 100, bottom = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (BlueComponent(bmp.Pixel(x, y)) > 128 && AlphaComponent(bmp.Pixel(x, y)) > 128) {
                ++blue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(blue, 50);
    // The box spans y 10 to 90, so its middle is 50. An allowance of 8 pixels leaves room for
    // differences in glyph shapes.
    EXPECT_NEAR((top + bottom) / 2.0, 50, 8); // the text sits in the middle of the box
}

} // namespace
