// Outside judges: unrtf and LibreOffice read what our writer writes, our
// reader reads what LibreOffice writes, and fontconfig agrees with the glyph
// test.

#include "graphics/richtext/rtf_io.h"
#include "graphics/richtext/rtf_tools.h"

#include "core/util/codepage.h"
#include "core/util/printer_dc.h"
#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Checks the RTF code against outside programs. Documents the program writes are given to unrtf
// and LibreOffice, and their plain-text output must match what our own reader makes of the same
// bytes. HTML that LibreOffice turns into RTF must come back through ReadRtf with its text,
// alignment, character formats and reading direction. PlainText is the shared yardstick: it reads
// RTF with ReadRtf and joins the blocks with '\n', also turning line separators into '\n'. A last
// test compares FontHasAllGlyphs with fc-list, character by character.
QString PlainText(const QByteArray &rtf) {
    QTextDocument doc;
    ReadRtf(rtf, doc);
    QStringList paragraphs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        paragraphs << b.text().replace(QChar::LineSeparator, QLatin1Char('\n'));
    return paragraphs.join(QLatin1Char('\n'));
}

// unrtf's text mode knows neither \u (it prints the "?" fallback) nor the
// Windows-only characters of code page 1252: the text is compared on ASCII
// and the accented Latin letters.
QString LatinLetters(const QString &text) {
    QString out;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // Only printable ASCII other than '?' and U+00C0..U+00FF are kept. 'é' (0xE9) stays, while
        // spaces, the '?' fallback and a character such as U+20AC are dropped, so both sides
        // reduce to the same letters.
        if ((u > 0x20 && u < 0x7F && u != '?') || (u >= 0xC0 && u <= 0xFF))
            out += ch;
    }
    return out;
}

// Runs LibreOffice once over a batch of files.
vtest::ToolResult Soffice(const QString &dir, const QStringList &args) {
    // The profile directory lies inside the test's directory and is passed as a file URL, so the
    // run uses its own profile instead of the user's. --norestore keeps it from offering to
    // recover earlier documents.
    QStringList all{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                    QStringLiteral("-env:UserInstallation=") +
                        QUrl::fromLocalFile(dir + QStringLiteral("/profile")).toString()};
    // Every converted file lands in dir/out, named after its input with the new extension; the
    // tests read them from there.
    all << args << QStringLiteral("--outdir") << dir + QStringLiteral("/out");
    return vtest::RunTool(QStringLiteral("soffice"), all, {}, 180000, dir);
}

// Each test gets its own temporary directory from TempDirTest, and Path builds file names inside
// it.
class RtfOutsideTest : public vtest::TempDirTest {
protected:
    void SetUp() override { ASSERT_TRUE(InitRtfEngine(dc_)); }

    // Documents as the program writes them: through the engine and the writer.
    std::vector<std::pair<QByteArray, int>> OurRtf() {
        // Each pair holds the RTF bytes and the code page its text is in. UnrtfReadsOurText uses
        // the code page to choose how it compares.
        std::vector<std::pair<QByteArray, int>> out;
        const QByteArray sources[] = {
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}{\\f1 DejaVu Sans;}}{\\colortbl ;\\red200\\green0\\blue0;}"
            "\\pard\\qc\\f0\\fs32 Caf\\'e9 \\b bold\\b0  and \\i italic\\i0\\par"
            "\\pard\\qr\\cf1 Right {x} side\\par\\pard\\qj\\f1 tab\\tab after\\line next line\\par"
            "\\pard non\\~breaking \\{braces\\} back\\\\slash \\emdash  \\ldblquote q\\rdblquote\\par}",
            "{\\rtf1\\ansi\\ansicpg1255{\\fonttbl{\\f0\\fcharset177 David CLM;}}\\pard\\rtlpar\\qr\\f0 "
            "\\'f9\\'ec\\'e5\\'ed \\'f2\\'e5\\'ec\\'ed\\par\\pard\\ltrpar mixed \\'e0 abc\\par}",
            "{\\rtf1\\uc1 Unicode \\u8364? \\u1078? \\u-10179?\\u-8704? end}",
        };
        for (const QByteArray &s : sources) {
            TZuRtfData d;
            d.Text = QString::fromLatin1(s);
            TextRecordToRtf(d);
            out.emplace_back(d.Rtf, 1252);
        }
        QByteArray rtf;
        // A plain two-line text through the simple-text writer; its \r\n must come out as a second
        // line in every reader.
        SimpleTextToRtf(QStringLiteral("Simple text\r\nsecond line"), QStringLiteral("Liberation Sans"), 14,
                        rtf, false, 1, 0x0000FF, 1);
        out.emplace_back(rtf, 1252);
        QTextDocument hebrew;
        // out[1] is the Hebrew source after TextRecordToRtf. Reading it back and writing it with
        // code page 1255 gives a document whose text bytes are in that code page, which is why
        // this pair carries 1255.
        ReadRtf(out[1].first, hebrew);
        out.emplace_back(WriteRtf(hebrew, 1255), 1255);
        return out;
    }

    // The fixture holds this pointer, so the device stays alive while the engine set up in SetUp
    // uses it.
    std::shared_ptr<TPrinterDC> dc_ = std::make_shared<TPrinterDC>(QStringLiteral("reference"), 300);
};

TEST_F(RtfOutsideTest, UnrtfReadsOurText) {
    VTEST_REQUIRE_TOOL("unrtf");
    int i = 0;
    for (const auto &[rtf, cp] : OurRtf()) {
        SCOPED_TRACE(rtf.toStdString());
        // Files are numbered in OurRtf's order, so a failure's trace and the file on disk match.
        const QString file = Path(QStringLiteral("ours%1.rtf").arg(i++));
        vtest::WriteFileBytes(file, rtf);
        const vtest::ToolResult r = vtest::RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), file});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // The text follows unrtf's header and its line of dashes, in bytes of
        // the document's code page; unrtf knows no \u and shows the fallback.
        const qsizetype dashes = r.out.indexOf("-----------------\n");
        ASSERT_GE(dashes, 0) << r.out.constData();
        const QByteArray body = r.out.mid(r.out.indexOf('\n', dashes) + 1);
        // Bytes 0xC0..0xFF mean the same letters in Latin-1 and code page 1252, so only the 1252
        // documents can be compared letter by letter after LatinLetters.
        if (cp == 1252)
            EXPECT_EQ(LatinLetters(QString::fromLatin1(body)), LatinLetters(PlainText(rtf)));
        else // unrtf maps no code page but its own: the Latin part must be there
            EXPECT_TRUE(body.contains("mixed")) << body.constData();
    }
}

TEST_F(RtfOutsideTest, LibreOfficeReadsOurText) {
    VTEST_REQUIRE_TOOL("soffice");
    const auto docs = OurRtf();
    // One soffice run converts every file, instead of starting LibreOffice once per document; the
    // filter writes UTF-8 text.
    QStringList args{QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8")};
    for (size_t i = 0; i < docs.size(); ++i) {
        const QString file = Path(QStringLiteral("ours%1.rtf").arg(i));
        vtest::WriteFileBytes(file, docs[i].first);
        args << file;
    }
    const vtest::ToolResult r = Soffice(tmp_.path(), args);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    for (size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(docs[i].first.toStdString());
        QByteArray txt = vtest::ReadFileBytes(Path(QStringLiteral("out/ours%1.txt").arg(i)));
        ASSERT_FALSE(txt.isEmpty());
        // The text may start with a UTF-8 byte-order mark. It is removed, along with CR LF line
        // ends and trailing newlines, so that only the text itself is compared.
        if (txt.startsWith("\xEF\xBB\xBF"))
            txt.remove(0, 3);
        QString got = QString::fromUtf8(txt);
        got.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        while (got.endsWith(QLatin1Char('\n')))
            got.chop(1);
        // Paragraphs and line breaks both appear as '\n' on each side, since PlainText turns line
        // separators into '\n'.
        EXPECT_EQ(got, PlainText(docs[i].first));
    }
}

TEST_F(RtfOutsideTest, ReadsWhatLibreOfficeWrites) {
    VTEST_REQUIRE_TOOL("soffice");
    // Each page is a body fragment. The loop wraps it in a UTF-8 HTML document, and the HTML
    // import filter is named explicitly so soffice imports the files as text documents before
    // writing RTF.
    const char *pages[] = {
        "<p align=\"center\"><b>Bold</b> and <i>italic</i> <font color=\"#ff0000\">red</font></p>"
        "<p align=\"right\">Right side</p><p align=\"justify\">Justified words</p>"
        "<p>Caf\u00e9 d\u00e9j\u00e0 vu \u2013 \u201cquotes\u201d <span style=\"color:#0000ff\">blue</span> "
        "<span style=\"font-size:20pt\">big</span></p>",
        "<p dir=\"rtl\">\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd</p><p>second<br>line</p>",
    };
    QStringList args{QStringLiteral("--infilter=HTML (StarWriter)"), QStringLiteral("--convert-to"),
                     QStringLiteral("rtf:Rich Text Format")};
    for (size_t i = 0; i < std::size(pages); ++i) {
        const QString file = Path(QStringLiteral("lo%1.html").arg(i));
        vtest::WriteFileBytes(file, QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") +
                                        pages[i] + "</body></html>");
        args << file;
    }
    const vtest::ToolResult r = Soffice(tmp_.path(), args);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();

    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(vtest::ReadFileBytes(Path(QStringLiteral("out/lo0.rtf"))), doc));
    // The first page has four paragraphs. Checking the count first keeps the alignment loop below
    // from reading past the end of want[].
    ASSERT_EQ(doc.blockCount(), 4) << doc.toPlainText().toStdString();
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("Bold and italic red\nRight side\nJustified words\n"
                                                   "Caf\u00e9 d\u00e9j\u00e0 vu \u2013 \u201cquotes\u201d blue big"));
    // Only the horizontal side is compared, so any other flag a block's alignment carries does not
    // matter. The paragraph without an align attribute must read as left.
    const Qt::Alignment sides = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify;
    const Qt::Alignment want[] = {Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify, Qt::AlignLeft};
    int i = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next(), ++i)
        EXPECT_EQ(b.blockFormat().alignment() & sides, want[i]) << i;
    // Each probe word occurs once in the text, so the first match doc.find returns is the
    // formatted span itself.
    const auto formatAt = [&](const QString &word) {
        const QTextCursor c = doc.find(word);
        EXPECT_FALSE(c.isNull()) << word.toStdString();
        return c.charFormat();
    };
    EXPECT_EQ(formatAt("Bold").fontWeight(), QFont::Bold);
    EXPECT_FALSE(formatAt("and").fontWeight() == QFont::Bold);
    EXPECT_TRUE(formatAt("italic").fontItalic());
    EXPECT_FALSE(formatAt("Bold").fontItalic());
    EXPECT_EQ(formatAt("red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt("blue").foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatAt("big").fontPointSize(), 20);

    // doc still holds the first file here. The expected text holds only the second document, so
    // ReadRtf must replace the old contents.
    ASSERT_TRUE(ReadRtf(vtest::ReadFileBytes(Path(QStringLiteral("out/lo1.rtf"))), doc));
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd\nsecond\nline"));
    // The first block is the dir="rtl" paragraph; the second must stay left-to-right.
    EXPECT_EQ(doc.begin().blockFormat().layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(doc.begin().next().blockFormat().layoutDirection(), Qt::LeftToRight);
}

// The complex-script weight and posture of each text span of a flat ODF
// document, by the span's text: "bold", "italic", "bold italic" or "".
QHash<QString, QString> ComplexFormatsOfSpans(const QByteArray &fodt) {
    // Walks the XML once. A style:style element sets the current style name, and its
    // style:text-properties records the complex-script bold and italic under that name. Each
    // text:span maps its trimmed text to its style's entry. A span whose style has not been seen
    // yet maps to "", so styles must come before the spans that use them. When span texts repeat,
    // the last one wins.
    QHash<QString, QString> styles, spans;
    QXmlStreamReader xml(fodt);
    QString style;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.qualifiedName() == QLatin1String("style:style")) {
            style = a.value(QLatin1String("style:name")).toString();
        } else if (xml.qualifiedName() == QLatin1String("style:text-properties") && !style.isEmpty()) {
            QStringList kinds;
            if (a.value(QLatin1String("style:font-weight-complex")) == QLatin1String("bold"))
                kinds << QStringLiteral("bold");
            if (a.value(QLatin1String("style:font-style-complex")) == QLatin1String("italic"))
                kinds << QStringLiteral("italic");
            styles.insert(style, kinds.join(u' '));
        } else if (xml.qualifiedName() == QLatin1String("text:span")) {
            const QString name = a.value(QLatin1String("text:style-name")).toString();
            // IncludeChildElements also gathers the text of nested elements. Because the call
            // consumes the span, spans nested inside it are not visited on their own.
            spans.insert(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed(), styles.value(name));
        }
    }
    return spans;
}

// Hebrew bold and italic as LibreOffice writes them (\ab, \ai in a \rtlch
// run) come back formatted, and our RTF of them keeps the formatting when
// LibreOffice opens it.
TEST_F(RtfOutsideTest, HebrewBoldAndItalicBothWays) {
    VTEST_REQUIRE_TOOL("soffice");
    const QString plain = QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd");
    const QString bold = QString::fromUtf8("\u05de\u05d5\u05d3\u05d2\u05e9");
    const QString italic = QString::fromUtf8("\u05e0\u05d8\u05d5\u05d9");
    const QString both = QString::fromUtf8("\u05e9\u05e0\u05d9\u05d4\u05dd");
    vtest::WriteFileBytes(Path("hebrew.html"),
                          ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p dir=\"rtl\">" + plain +
                           " <b>" + bold + "</b> <i>" + italic + "</i> <b><i>" + both + "</i></b> end</p></body></html>")
                              .toUtf8());
    // LibreOffice writes the RTF of this page. The check after it makes sure the file holds \ab,
    // so a change in LibreOffice's output shows up as that message rather than as a row of
    // formatting failures.
    vtest::ToolResult r = Soffice(tmp_.path(), {QStringLiteral("--infilter=HTML (StarWriter)"),
                                                QStringLiteral("--convert-to"), QStringLiteral("rtf:Rich Text Format"),
                                                Path("hebrew.html")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QByteArray theirs = vtest::ReadFileBytes(Path("out/hebrew.rtf"));
    ASSERT_TRUE(theirs.contains("\\ab")) << "LibreOffice no longer writes \\ab";

    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(theirs, doc));
    const auto formatAt = [&](const QString &word) {
        const QTextCursor c = doc.find(word);
        EXPECT_FALSE(c.isNull()) << word.toStdString();
        return c.charFormat();
    };
    // Each word with the bold and italic it was given in the HTML. "end" is the Latin word after
    // the formatted ones and must be plain.
    const struct {
        QString word;
        bool bold, italic;
    } words[] = {{plain, false, false}, {bold, true, false}, {italic, false, true}, {both, true, true},
                 {QStringLiteral("end"), false, false}};
    for (const auto &w : words) {
        SCOPED_TRACE(w.word.toStdString());
        EXPECT_EQ(formatAt(w.word).fontWeight() == QFont::Bold, w.bold);
        EXPECT_EQ(formatAt(w.word).fontItalic(), w.italic);
    }

    // Ours, opened by LibreOffice: the same words carry the same formatting.
    vtest::WriteFileBytes(Path("ours.rtf"), WriteRtf(doc, 1255));
    // Our RTF of the read document, in code page 1255, is converted to flat ODF: a single XML file
    // that ComplexFormatsOfSpans can scan.
    r = Soffice(tmp_.path(), {QStringLiteral("--convert-to"), QStringLiteral("fodt"), Path("ours.rtf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QHash<QString, QString> spans = ComplexFormatsOfSpans(vtest::ReadFileBytes(Path("out/ours.fodt")));
    EXPECT_EQ(spans.value(bold), QStringLiteral("bold"));
    EXPECT_EQ(spans.value(italic), QStringLiteral("italic"));
    EXPECT_EQ(spans.value(both), QStringLiteral("bold italic"));
    // The plain word may sit outside any span, or in a span with no complex bold or italic; both
    // give the empty string.
    EXPECT_EQ(spans.value(plain, QString()), QString());
}

// A font that fc-list does not list is skipped, so only installed fonts are judged. checked makes
// the test fail when none of them is installed.
TEST(FontGlyphs, AgreesWithFontconfig) {
    VTEST_REQUIRE_TOOL("fc-list");
    const char *fonts[] = {"DejaVu Sans", "Liberation Serif", "David CLM", "Liberation Mono"};
    const char32_t chars[] = {U'A', U'\u00e9', U'\u05d0', U'\u0416', U'\u4e2d', U'\u20aa'};
    int checked = 0;
    for (const char *font : fonts) {
        const vtest::ToolResult all = vtest::RunTool(QStringLiteral("fc-list"),
                                                     {QStringLiteral(":family=%1").arg(font), "family"});
        if (all.out.trimmed().isEmpty())
            continue; // not installed here
        for (char32_t ch : chars) {
            const QString text = QString::fromUcs4(&ch, 1);
            const vtest::ToolResult r = vtest::RunTool(
                QStringLiteral("fc-list"),
                {QStringLiteral(":family=%1:charset=%2").arg(font).arg(static_cast<uint>(ch), 0, 16), "family"});
            const bool fcHas = !r.out.trimmed().isEmpty();
            EXPECT_EQ(FontHasAllGlyphs(text, QString::fromLatin1(font)), fcHas)
                << font << " U+" << std::hex << static_cast<uint>(ch);
            ++checked;
        }
        // Each installed font must lack at least one of these two characters, which shows the
        // check asks for all glyphs, not any.
        EXPECT_FALSE(FontHasAllGlyphs(QStringLiteral("A\u4e2d"), QString::fromLatin1(font)));
    }
    EXPECT_GT(checked, 0);
    // CR, LF and tab are control characters, not glyphs, and must not make a font fail the check.
    EXPECT_TRUE(FontHasAllGlyphs(QStringLiteral("line\r\nbreak\ttab"), QStringLiteral("DejaVu Sans")));
}

} // namespace
