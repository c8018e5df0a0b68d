/*
 * Tests ReadRtf and WriteRtf through a QTextDocument. Describe flattens a document to one line per
 * block so that a parameterised table can compare what reading gives for each input: formatting,
 * code pages, Unicode escapes, direction, skipped groups and fields. Further tests feed malformed
 * input, check that writing and rereading keeps formats and that writing is stable, build bullet
 * lists with a cursor, and check that the chosen code page decides which characters get a byte
 * fallback.
 */
#include "graphics/richtext/rtf_io.h"
#include "graphics/richtext/rtf_parser.h"

#include "core/util/codepage.h"
#include "core/util/tests/qt_print.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

// One line per paragraph: alignment and direction, then each run as
// [text|family|size|bius|colour].
QString Describe(const QTextDocument &doc) {
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        QString line;
        const Qt::Alignment a = bf.alignment();
        // J, C, R, then L only with AlignAbsolute, so a plain AlignLeft or no alignment shows "-".
        line += a.testFlag(Qt::AlignJustify) ? "J" : a.testFlag(Qt::AlignHCenter) ? "C"
                : a.testFlag(Qt::AlignRight) ? "R" : a.testFlag(Qt::AlignAbsolute) ? "L" : "-";
        line += bf.layoutDirection() == Qt::RightToLeft ? "<" : ">";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QString bius;
            // Any weight from DemiBold up counts as bold.
            if (f.fontWeight() >= QFont::DemiBold) bius += 'b';
            if (f.fontItalic()) bius += 'i';
            if (f.fontUnderline()) bius += 'u';
            if (f.fontStrikeOut()) bius += 's';
            // Only the first family is shown; the size prints 0 when unset, and the colour is
            // empty when the run has no foreground brush.
            const QStringList fam = f.fontFamilies().toStringList();
            line += QStringLiteral("[%1|%2|%3|%4|%5]")
                        .arg(it.fragment().text(), fam.value(0))
                        .arg(f.fontPointSize())
                        .arg(bius, f.foreground().style() == Qt::NoBrush ? QString()
                                                                         : f.foreground().color().name());
        }
        lines << line;
    }
    return lines.join('\n');
}

QString Read(const QByteArray &rtf) {
    QTextDocument doc;
    // Every table case must read successfully, whatever its description says.
    EXPECT_TRUE(ReadRtf(rtf, doc));
    return Describe(doc);
}

struct ReadCase {
    const char *name;
    QByteArray rtf;
    QString want;
};

class RtfReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RtfReadTest, Reads) { EXPECT_EQ(Read(GetParam().rtf), GetParam().want); }

// Fonts 0 to 2 carry charsets 0, 177 and 204, so the same \'hh escape decodes differently per
// font; the colour table's first entry is empty, making \cf1 red, \cf2 blue and \cf0 the automatic
// colour that Describe shows empty.
const QByteArray kHead = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                         "{\\f1\\froman\\fcharset177 David CLM;}{\\f2\\fnil\\fcharset204 Times;}}"
                         "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfReadTest,
    ::testing::Values(
        ReadCase{"Formatting",
                 kHead + "\\pard\\qc\\f0\\fs20 a\\b b\\b0\\i\\cf1 c\\i0\\cf0\\ul d\\ulnone\\strike e}",
                 "C>[a|Arial|10||][b|Arial|10|b|][c|Arial|10|i|#ff0000][d|Arial|10|u|][e|Arial|10|s|]"},
        ReadCase{"ParagraphsAndAlignment",
                 kHead + "\\pard\\ql x\\par\\pard\\qr y\\par\\pard\\qj z\\par\\par}",
                 "L>[x|Arial|12||]\nR>[y|Arial|12||]\nJ>[z|Arial|12||]\nJ>"},
        ReadCase{"GroupsRestoreFormat", kHead + "{\\b x{\\i y}z}w}",
                 "->[x|Arial|12|b|][y|Arial|12|bi|][z|Arial|12|b|][w|Arial|12||]"},
        ReadCase{"CodePagesByFontCharset",
                 kHead + "\\f0 \\'e9\\f1 \\'f9\\'ec\\'e5\\'ed\\f2 \\'c4\\'e0}",
                 "->[\u00e9|Arial|12||][\u05e9\u05dc\u05d5\u05dd|David CLM|12||][\u0414\u0430|Times|12||]"},
        ReadCase{"UnicodeWithSkip",
                 kHead + "\\uc1\\u1488?\\u-3913?{\\uc2\\u1489\\'e1\\'e1}\\uc0\\u1490 x}",
                 "->[\u05d0\uf0b7\u05d1\u05d2x|Arial|12||]"},
        ReadCase{"SurrogatePair", kHead + "\\u-10179?\\u-8704?}",
                 "->[\U0001F600|Arial|12||]"},
        ReadCase{"RightToLeft", kHead + "\\pard\\rtlpar\\qr\\rtlch\\f1 \\'f9\\par\\pard\\ltrpar a}",
                 "R<[\u05e9|David CLM|12||]\n->[a|David CLM|12||]"},
        // Associated properties: LibreOffice's \ab in a \rtlch run; Word's
        // complex-script set for Hebrew letters in a \ltrch run; \hich naming
        // the font; our older writer's \b before \rtlch.
        ReadCase{"AssociatedBoldInRtlRun", kHead + "\\pard\\rtlpar{\\ltrch \\rtlch\\ab\\af1\\afs28 \\'f9\\'ec}}",
                 "-<[\u05e9\u05dc|David CLM|14|b|]"},
        ReadCase{"ComplexScriptLettersInLtrRun",
                 kHead + "\\pard{\\rtlch\\af1\\afs28\\ab \\ltrch\\f0\\fs24 abc \\u1513?}}",
                 "->[abc |Arial|12||][\u05e9|David CLM|14|b|]"},
        ReadCase{"HichChoosesTheFont", kHead + "\\pard\\hich\\af2\\loch\\f0 a{\\hich b}}",
                 "->[a|Arial|12||][b|Times|12||]"},
        ReadCase{"OlderBoldBeforeRtlch", kHead + "\\pard\\plain\\f1\\b\\rtlch \\'f9}",
                 "->[\u05e9|David CLM|12|b|]"},
        ReadCase{"BreaksTabsSpecials",
                 kHead + "a\\line b\\tab c\\~d\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote "
                         "\\bullet\\{\\}\\\\}",
                 "->[a\u2028b\tc\u00a0d\u2014\u2013\u2018\u2019\u201c\u201d\u2022{}\\|Arial|12||]"},
        ReadCase{"SkipsDestinationsPicturesObjects",
                 kHead + "{\\*\\generator X;}{\\info{\\title T}}{\\*\\unknown zz}a"
                         "{\\pict\\pngblip 89504e47}{\\*\\shppict{\\pict\\bin3 {}}}}b"
                         "{\\object\\objemb{\\*\\objdata 0102}{\\result c}}{\\header h}d}",
                 "->[abcd|Arial|12||]"},
        ReadCase{"HyperlinkField",
                 kHead + "{\\field{\\*\\fldinst{HYPERLINK \"http://x.y/\"}}{\\fldrslt{\\ul Link}}} t}",
                 "->[Link|Arial|12|u|][ t|Arial|12||]"},
        ReadCase{"HiddenAndListText",
                 kHead + "{\\listtext \\'95\\tab}x{\\v hidden}y}",
                 "->[\u2022\txy|Arial|12||]"},
        ReadCase{"NotRtfIsPlainText", "plain {text}", "->[plain {text}||0||]"}),
    [](const auto &info) { return std::string(info.param.name); });

// Only the deep nesting must report false; the other inputs only have to return, and their
// contents are not checked.
TEST(RtfRead, HostileInputEndsCleanly) {
    QTextDocument doc;
    // Nesting beyond the limit is given up, not followed.
    EXPECT_FALSE(ReadRtf("{\\rtf1 a" + QByteArray(100000, '{') + "b", doc));
    // Text read before the nesting limit stays in the document.
    EXPECT_TRUE(doc.toPlainText().startsWith('a'));
    // Unbalanced closing braces, huge and negative parameters, a \bin that
    // runs past the end, a lone backslash at the end.
    const QByteArray hostile[] = {
        "{\\rtf1 a}}}}}b",
        "{\\rtf1\\fs999999999 \\li-2147483648 \\u99999999 \\uc2147483647 x\\sl-99999999999 y}",
        "{\\rtf1 {\\pict\\bin2147483647 abc",
        "{\\rtf1 x\\",
        "{\\rtf1{\\fonttbl{\\f0\\fcharset128 \\'82",
        "{\\rtf1{\\colortbl" + QByteArray(20000, ';') + "}\\cf19999 q}",
    };
    for (const QByteArray &rtf : hostile) {
        // Each call overwrites doc; SUCCEED just records that ReadRtf came back.
        ReadRtf(rtf, doc);
        SUCCEED();
    }
    // Surplus closing braces do not end reading: text after them still arrives, giving "ab".
    ReadRtf("{\\rtf1 a}}}}}b", doc);
    EXPECT_EQ(doc.toPlainText(), "ab");
}

TEST(RtfWrite, RoundTripsThroughTheReader) {
    // The source covers indents, spacing, tabs, three code pages, a surrogate pair, escaped braces
    // and backslash, an empty sized paragraph and a hyperlink, so each writer path feeds the
    // reread.
    const QByteArray source =
        kHead + "\\pard\\qc\\li360\\ri120\\fi-180\\sb60\\sa120\\sl360\\slmult1\\tqr\\tx2880\\f0\\fs28 "
                "Caf\\'e9 \\b bold\\b0\\i\\cf2 blue\\i0\\cf0  \\ul u\\ulnone\\par"
                "\\pard\\rtlpar\\qr\\rtlch\\f1\\fs24 \\'f9\\'ec\\'e5\\'ed\\par"
                "\\pard\\qj\\f2 \\'c4\\u8364?\\u-10179?\\u-8704? \\{x\\} \\\\ a\\tab b\\line c\\par"
                "\\pard\\fs40\\par"
                "{\\field{\\*\\fldinst HYPERLINK \"http://e.x/a\"}{\\fldrslt link}}}";
    QTextDocument a;
    ASSERT_TRUE(ReadRtf(source, a));
    const QByteArray written = WriteRtf(a);
    QTextDocument b;
    ASSERT_TRUE(ReadRtf(written, b));
    // The second read is compared with the first, not with the source, so only what the writer
    // loses shows up.
    EXPECT_EQ(Describe(b), Describe(a)) << written.constData();
    EXPECT_EQ(b.toPlainText(), a.toPlainText());
    // The loop stops at the shorter document; a differing block count is already caught by the
    // plain-text check.
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid() && y.isValid(); x = x.next(), y = y.next()) {
        EXPECT_EQ(x.blockFormat(), y.blockFormat()) << x.text().toStdString();
        EXPECT_EQ(x.charFormat().fontPointSize(), y.charFormat().fontPointSize());
    }
    // The hyperlink must land on the first fragment of the last block.
    EXPECT_EQ(b.lastBlock().begin().fragment().charFormat().anchorHref(), "http://e.x/a");
    // Our writer's own output is a fixed point of the token writer.
    EXPECT_EQ(TRtfWriter(written).Output, TRtfWriter(TRtfWriter(written).Output).Output);
    // And writing the read-back document gives the same RTF again.
    EXPECT_EQ(WriteRtf(b), written);
}

// Bullets: consecutive items make one list, a plain paragraph ends it, and
// the marker's fallback text never becomes text of ours.
TEST(RtfWrite, BulletListsRoundTrip) {
    QTextDocument a;
    QTextCursor c(&a);
    c.insertText(QStringLiteral("first"));
    QTextListFormat list;
    list.setStyle(QTextListFormat::ListDisc);
    // createList makes the current block the list's first item; blocks inserted after it join the
    // same list.
    c.createList(list);
    c.insertBlock();
    c.insertText(QStringLiteral("second"));
    c.insertBlock();
    // Taking the third block out of the list and zeroing its indent makes it a plain paragraph
    // that ends the first list.
    c.currentList()->remove(c.block());
    QTextBlockFormat plain;
    plain.setIndent(0);
    c.setBlockFormat(plain);
    c.insertText(QStringLiteral("after"));
    c.insertBlock();
    // A second, separate list, which the reader must keep apart from the first.
    c.createList(list);
    c.insertText(QStringLiteral("again"));
    const QByteArray written = WriteRtf(a);
    // One \pnlvlblt per bullet paragraph: three items across two lists.
    EXPECT_EQ(written.count("\\pnlvlblt"), 3) << written.constData();
    QTextDocument b;
    ASSERT_TRUE(ReadRtf(written, b));
    EXPECT_EQ(b.toPlainText(), QStringLiteral("first\nsecond\nafter\nagain"));
    std::vector<QTextList *> lists;
    for (QTextBlock x = b.begin(); x.isValid(); x = x.next())
        lists.push_back(x.textList());
    // One entry per block, null for the plain paragraph.
    ASSERT_EQ(lists.size(), 4u);
    ASSERT_TRUE(lists[0]);
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_EQ(lists[0]->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(lists[2], nullptr);
    ASSERT_TRUE(lists[3]);
    EXPECT_NE(lists[3], lists[0]);
    // Writing the reread document reproduces the same bytes.
    EXPECT_EQ(WriteRtf(b), written);
    // Word's form: the marker text before the list group.
    EXPECT_EQ(Read(kHead + "{\\pntext\\f0\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb\\'b7}}item\\par}"),
              QStringLiteral("->[item|Arial|12||]"));
}

TEST(RtfWrite, EncodesInTheChosenCodePage) {
    QTextDocument doc;
    QTextCursor(&doc).insertText(QString::fromUtf8("a\u05e9\u00e9"));
    const QByteArray hebrew = WriteRtf(doc, 1255);
    EXPECT_TRUE(hebrew.contains("\\ansicpg1255")) << hebrew.constData();
    EXPECT_TRUE(hebrew.contains("\\fcharset177"));
    EXPECT_TRUE(hebrew.contains("a\\u1513\\'f9\\u233?"));
    const QByteArray western = WriteRtf(doc, 1252);
    // With 1252 the fallbacks swap: the é gets the byte and the other character gets "?".
    EXPECT_TRUE(western.contains("a\\u1513?\\u233\\'e9"));
    QTextDocument back;
    ReadRtf(hebrew, back);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
}

} // namespace
