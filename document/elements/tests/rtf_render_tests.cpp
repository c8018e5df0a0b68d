// Text values in side files and the rendering of element texts: used sizes,
// the 0.1 mm cut test, the 540 mm limit, reading order and missing glyphs.

#include "document/elements/rtf_render.h"

#include "core/util/errors.h"
#include "core/startup/environment.h"
#include "core/util/printer_dc.h"
#include "core/util/tests/qt_print.h"
#include "document/model/tests/fake_document.h"
#include "graphics/richtext/rtf_io.h"
#include "tests/support/test_support.h"

#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// UTF-16LE with its byte-order mark, as iconv writes it.
QByteArray Utf16File(const QString &text) {
    // Writes the byte-order mark FF FE, then each UTF-16 code unit low byte first; a character
    // outside the basic plane is two QChar units, so it becomes four bytes.
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// Each test gets a temporary folder with a "home" folder inside it, which the "{home}\\" prefix of
// text values resolves to.
class TextValues : public vtest::TempDirTest {
protected:
    void SetUp() override { home_ = std::make_unique<ftest::HomeFolder>(Path(QStringLiteral("home"))); }
    std::unique_ptr<ftest::HomeFolder> home_;
};

// A value is either literal text or a "{folder}\\name" reference to a ".text" side file whose
// contents replace it.
TEST_F(TextValues, ResolveTextValue) {
    // Mixes characters of several scripts, a CR LF pair and a character needing a surrogate pair,
    // so the round trip covers more than Latin-1.
    const QString text = QStringLiteral("Sch\u00F6ne Gr\u00FC\u00DFe \u05E9\u05DC\u05D5\u05DD\r\n\U0001F600");
    vtest::WriteFileBytes(Path(QStringLiteral("home/abc.text")), Utf16File(text));
    // A file holding only the byte-order mark reads as an empty string.
    vtest::WriteFileBytes(Path(QStringLiteral("home/two.text")), "\xFF\xFE");
    // Five bytes: the mark, one code unit for 'h' and a lone trailing byte; the unpaired byte is
    // dropped, so the result is "h".
    vtest::WriteFileBytes(Path(QStringLiteral("home/odd.text")), QByteArray("\xFF\xFEh\0i", 5));
    // Lies beside "home", not in it; the ".." case below must not reach it.
    vtest::WriteFileBytes(Path(QStringLiteral("outside.text")), Utf16File(QStringLiteral("secret")));
    struct Case {
        const char *value;
        QString expected;
    } cases[] = {
        {"plain text", QStringLiteral("plain text")},
        {"", QString()},
        {"{home}\\abc", text},
        {"{home}\\abc.data", text}, // the extension becomes ".text"
        {"{home}\\two", QString()},
        {"{home}\\odd", QStringLiteral("h")},
    };
    // The output starts as "old", so an empty expected value proves the call overwrites it rather
    // than leaving it.
    for (const Case &c : cases) {
        QString out = QStringLiteral("old");
        ResolveTextValue(QLatin1String(c.value), out);
        EXPECT_EQ(out, c.expected) << c.value;
    }
    // A missing file, a path climbing out of home with "..", and an unknown folder name all throw
    // EFOpenError instead of yielding text.
    for (const char *bad : {"{home}\\missing", "{home}\\..\\outside", "{nosuchfolder}\\abc"}) {
        QString out;
        EXPECT_THROW(ResolveTextValue(QLatin1String(bad), out), EFOpenError) << bad;
    }
}

// Files made by iconv read back through ResolveTextValue.
TEST_F(TextValues, SideFilesFromIconv) {
    // Skipped, not failed, on a machine without these tools.
    VTEST_REQUIRE_TOOL("iconv");
    VTEST_REQUIRE_TOOL("file");
    const QString text = QStringLiteral("Gr\u00FC\u00DFe \u05E9\u05DC\u05D5\u05DD \u20AC");
    // iconv with "-t UTF-16LE" writes no byte-order mark, so the mark is prepended by hand below.
    const auto r = vtest::RunTool(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                            QStringLiteral("-t"), QStringLiteral("UTF-16LE")},
                                  text.toUtf8());
    ASSERT_EQ(r.exitCode, 0);
    const QString file = Path(QStringLiteral("home/fromiconv.text"));
    vtest::WriteFileBytes(file, QByteArray("\xFF\xFE", 2) + r.out);
    // Compares iconv's bytes with the helper's, showing Utf16File writes what iconv writes.
    EXPECT_EQ(vtest::ReadFileBytes(file), Utf16File(text));
    const auto kind = vtest::RunTool(QStringLiteral("file"), {QStringLiteral("-b"), file});
    EXPECT_TRUE(kind.out.contains("UTF-16, little-endian")) << kind.out.toStdString();
    QString out;
    ResolveTextValue(QStringLiteral("{home}\\fromiconv"), out);
    EXPECT_EQ(out, text);
}

class RenderTest : public ::testing::Test {
protected:
    // Every render test needs the engine bound to the reference printer context; a failed init
    // stops the test.
    void SetUp() override { ASSERT_TRUE(InitRtfEngine(dc_)); }

    // Builds a simple-kind text in a fixed font, 50 by 10 by default; the cut and limit tests vary
    // these sizes.
    static TRTFData Simple(const QString &text, float width = 50, float height = 10) {
        TRTFData d;
        d.Kind = QStringLiteral("simple");
        d.Text = text;
        d.Width = width;
        d.Height = height;
        d.Format.FontName = QStringLiteral("Liberation Sans");
        d.Format.Size = 24;
        return d;
    }
    // Reads the first paragraph's alignment back through the RTF reader, keeping only the
    // horizontal bits so vertical flags cannot spoil the comparison.
    static Qt::Alignment Alignment(const QByteArray &rtf) {
        QTextDocument doc;
        ReadRtf(rtf, doc);
        return doc.begin().blockFormat().alignment() &
               (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter);
    }

    std::shared_ptr<TPrinterDC> dc_ = std::make_shared<TPrinterDC>(QStringLiteral("reference"), 300);
};

TEST_F(RenderTest, SimpleTextRecordToRtf) {
    TZuSimpleText format;
    format.FontName = QStringLiteral("Liberation Serif");
    format.Size = 14;
    // All four style bits are set, yet the test below expects no strike-out.
    format.Style = 1 | 2 | 4 | 8;
    format.Alignment = 2;
    format.Color = 0x0000FF; // $00BBGGRR: red
    QString rtf;
    SimpleTextRecordToRtf(QStringLiteral("Hello"), format, rtf);
    QTextDocument doc;
    ReadRtf(rtf.toLatin1(), doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Hello"));
    const QTextCharFormat f = doc.begin().begin().fragment().charFormat();
    EXPECT_TRUE(f.fontWeight() >= QFont::Bold);
    EXPECT_TRUE(f.fontItalic());
    EXPECT_TRUE(f.fontUnderline());
    EXPECT_FALSE(f.fontStrikeOut()); // only bold, italic and underline
    EXPECT_EQ(f.foreground().color(), QColor(Qt::red));
    EXPECT_DOUBLE_EQ(f.fontPointSize(), 14);
    // Format alignment 2 comes back as right alignment in the written RTF.
    EXPECT_EQ(Alignment(rtf.toLatin1()), Qt::AlignRight);
}

TEST_F(RenderTest, PrepareFillsRtfAndGlyphCheck) {
    TRTFData d = Simple(QStringLiteral("Hello"));
    PrepareRtfData(d);
    EXPECT_TRUE(d.Rtf.startsWith("{\\rtf"));
    EXPECT_FALSE(d.InvalidChars);
    // Preparing the same data again re-runs the glyph check, which now finds a character no font
    // covers.
    d.Text = QStringLiteral("Hello \uE000"); // a private-use character no font has
    PrepareRtfData(d);
    EXPECT_TRUE(d.InvalidChars);

    TRTFData rich;
    rich.Kind = QStringLiteral("rtf");
    // The spaces around the group show surrounding whitespace is tolerated; \qc asks for centred
    // text.
    rich.Text = QStringLiteral("  {\\rtf1\\ansi\\qc Middle\\par}  ");
    // Set beforehand so the test can show that preparing a rich text leaves the flag alone.
    rich.InvalidChars = true;
    PrepareRtfData(rich);
    EXPECT_EQ(Alignment(rich.Rtf), Qt::AlignHCenter);
    EXPECT_TRUE(rich.InvalidChars); // only simple texts are checked
}

// Simple texts follow the program's reading direction: in a right-to-left
// layout left and right alignment change places, centred stays centred.
TEST_F(RenderTest, AlignmentFollowsTheLayoutDirection) {
    struct Case {
        bool rtl;
        int alignment;
        Qt::Alignment expected;
    } cases[] = {
        {false, 0, Qt::AlignLeft}, {false, 1, Qt::AlignHCenter}, {false, 2, Qt::AlignRight},
        {true, 0, Qt::AlignRight}, {true, 1, Qt::AlignHCenter},  {true, 2, Qt::AlignLeft},
    };
    for (const Case &c : cases) {
        // The layout direction is process-wide state; it is reset after the loop so later tests
        // start left-to-right.
        SetRightToLeftLayout(c.rtl);
        TRTFData d = Simple(QStringLiteral("\u05E9\u05DC\u05D5\u05DD abc"));
        d.Format.Alignment = c.alignment;
        PrepareRtfData(d);
        EXPECT_EQ(Alignment(d.Rtf), c.expected) << c.rtl << c.alignment;
        // Emptied so the check after RenderRtfData proves rendering builds the RTF itself, with
        // the same alignment.
        d.Rtf.clear();
        ASSERT_TRUE(RenderRtfData(d));
        EXPECT_EQ(Alignment(d.Rtf), c.expected) << c.rtl << c.alignment;
    }
    SetRightToLeftLayout(false);
}

TEST_F(RenderTest, UsedSizeAndTheCutTest) {
    TRTFData d = Simple(QStringLiteral("One\nTwo\nThree"), 60, 100);
    ASSERT_TRUE(RenderRtfData(d));
    ASSERT_TRUE(d.Metafile);
    EXPECT_EQ(d.ReferenceDC.lock(), dc_);
    // The used width is the box width, 60, not the width of the longest line.
    EXPECT_NEAR(d.UsedWidth, 60, 0.01);
    const float used = d.UsedHeight;
    EXPECT_GT(used, 10);
    EXPECT_LT(used, 100);
    EXPECT_FALSE(d.Overflow);

    // The used height counts to 0.1 mm: a box as high as the rounded height
    // holds the text even when the text is a few hundredths taller.
    const float rounded = static_cast<float>(std::nearbyint(used * 10) / 10);
    struct Case {
        float height;
        bool cut;
    } cases[] = {{rounded, false}, {rounded - 0.1f, true}, {used + 0.04f, false}, {rounded + 0.1f, false}};
    for (const Case &c : cases) {
        d.Height = c.height;
        ASSERT_TRUE(RenderRtfData(d));
        // The used height depends on the text and width, not on the box height.
        EXPECT_FLOAT_EQ(d.UsedHeight, used);
        EXPECT_EQ(d.Overflow, c.cut) << c.height << " used " << used;
    }
    // Releasing the picture leaves Metafile empty.
    ReleaseRtfDataPicture(d);
    EXPECT_FALSE(d.Metafile);
}

TEST_F(RenderTest, TallTextStopsAt540mm) {
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    // Four hundred lines run far past 540 mm, so the used height stops just below the limit and
    // the text counts as cut.
    TRTFData d = Simple(lines.join(u'\n'), 40, 100);
    ASSERT_TRUE(RenderRtfData(d));
    EXPECT_LE(d.UsedHeight, 540.0f);
    EXPECT_GT(d.UsedHeight, 500.0f);
    EXPECT_TRUE(d.Overflow);
}

} // namespace
