/*
 * Tests the RTF engine. InitRtfEngine registers the reference device that layout and rendering
 * measure against. TextRecordToRtf and SimpleTextToRtf turn simple text and format settings into
 * RTF, and RenderTextMetafile lays a record out into a picture, reporting its used size and
 * overflow. ParseRtfText and CleanRtf judge and clean RTF that comes from elsewhere. Most tests
 * read the produced RTF back with ReadRtf and check the Qt formats; the fixture sets up the engine
 * with its own 300 dpi device before each test.
 */
#include "graphics/richtext/rtf_tools.h"

#include "core/util/printer_dc.h"
#include "graphics/richtext/rtf_io.h"
#include "core/util/tests/qt_print.h"
#include "graphics/richtext/zu_rtf_parser.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <limits>

#include <gtest/gtest.h>

namespace {

// Reduces an alignment to its horizontal side, so any other flag in a block format does not change
// a comparison.
const Qt::Alignment kSides = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify;

class RtfEngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitRtfEngine(dc_)); }

    // The box is 50 by 10 mm and the font is 36 pt, so three lines overflow it while one line fits
    // a 20 mm box. The device is the engine's, which SetUp has just set.
    TZuRtfData Simple(const QString &text, int alignment = 0, bool rtl = false) {
        TZuRtfData d;
        d.Kind = QStringLiteral("simple");
        d.Text = text;
        d.Width = 50;
        d.Height = 10;
        d.Format.FontName = QStringLiteral("Liberation Sans");
        d.Format.Size = 36;
        d.Format.Alignment = alignment;
        d.RightToLeft = rtl;
        d.ReferenceDC = RtfEngineReferenceDC();
        return d;
    }

    // Alignment of the first paragraph only; callers mask it with kSides.
    static Qt::Alignment FirstAlignment(const QByteArray &rtf) {
        QTextDocument doc;
        ReadRtf(rtf, doc);
        return doc.begin().blockFormat().alignment();
    }

    std::shared_ptr<TPrinterDC> dc_ = std::make_shared<TPrinterDC>(QStringLiteral("reference"), 300);
};

TEST_F(RtfEngineTest, InitCountsAndReplacesTheDevice) {
    // The tag grows by one with each successful InitRtfEngine, and a null device is refused.
    const int before = RtfEngineTag();
    auto other = std::make_shared<TPrinterDC>(QStringLiteral("other"), 600);
    ASSERT_TRUE(InitRtfEngine(other));
    EXPECT_EQ(RtfEngineTag(), before + 1);
    EXPECT_EQ(RtfEngineReferenceDC().lock(), other);
    EXPECT_FALSE(InitRtfEngine({}));
}

// The engine and the records only observe the context: once its owner freed
// it (the last editor went), rendering fails instead of reaching a dead device.
TEST_F(RtfEngineTest, ContextFreedByItsOwnerIsNeverReached) {
    // The cache owns this device and counts its users. One user is registered, so releasing it
    // brings the count to 0.
    SetCachedPrinterDC(std::make_unique<TPrinterDC>(QStringLiteral("cached"), 300));
    AddCachedPrinterDCUser();
    ASSERT_TRUE(InitRtfEngine(CachedPrinterDC()));
    TZuRtfData d = Simple(QStringLiteral("text"));
    ASSERT_TRUE(RenderTextMetafile(d));
    EXPECT_EQ(ReleaseCachedPrinterDCUser(), 0);
    // With the last user gone, the engine's reference has expired. An existing record and a new
    // one both fail to render, and the old record loses its picture.
    EXPECT_TRUE(RtfEngineReferenceDC().expired());
    EXPECT_FALSE(RenderTextMetafile(d));
    EXPECT_FALSE(d.Metafile);
    TZuRtfData later = Simple(QStringLiteral("later"));
    EXPECT_FALSE(RenderTextMetafile(later));
    // Clears the cache, so later tests start without a cached device.
    FreeCachedPrinterDC();
}

TEST_F(RtfEngineTest, ThreeLinesOverflowASmallBox) {
    TZuRtfData d = Simple(QStringLiteral("one\r\ntwo\r\nthree"));
    ASSERT_TRUE(RenderTextMetafile(d));
    EXPECT_TRUE(d.Overflow);
    // Three lines of 36 pt: each about 1.15 em high.
    EXPECT_NEAR(d.UsedHeight, 3 * 36 * 1.15 * 25.4 / 72, 2.0);
    EXPECT_NEAR(d.UsedWidth, 50.0, 0.02);
    ASSERT_TRUE(d.Metafile);
    const int logical = d.Metafile->logicalDpiY();
    // The picture's box is the used size converted at the picture's logical resolution, while
    // Dpi() reports the device's 300.
    EXPECT_EQ(d.Metafile->boundingRect().height(), std::lround(d.UsedHeight / 25.4 * logical));
    EXPECT_EQ(d.Metafile->boundingRect().width(), std::lround(50 / 25.4 * logical));
    EXPECT_EQ(d.Metafile->Dpi(), 300);
    EXPECT_TRUE(d.Rtf.startsWith("{\\rtf1")) << d.Rtf.constData();
    TZuRtfData one = Simple(QStringLiteral("one"));
    one.Height = 20;
    ASSERT_TRUE(RenderTextMetafile(one));
    EXPECT_FALSE(one.Overflow);
    // One line alone is a third of the three-line height, so the lines are evenly spaced.
    EXPECT_NEAR(one.UsedHeight * 3, d.UsedHeight, 0.1);
    // ReleaseTextMetafile drops the record's picture.
    ReleaseTextMetafile(one);
    EXPECT_FALSE(one.Metafile);
}

TEST_F(RtfEngineTest, OverflowRoundsTheUsedHeightToATenth) {
    // Overflow compares the used height rounded to a tenth of a millimetre: 20.04 rounds to 20.0
    // and fits, while 20.06 rounds to 20.1 and overflows.
    EXPECT_FALSE(IsTextOverflow(20.04f, 20.0f));
    EXPECT_TRUE(IsTextOverflow(20.06f, 20.0f));
    EXPECT_FALSE(IsTextOverflow(30.04f, 30.0f));
    EXPECT_TRUE(IsTextOverflow(30.06f, 30.0f));
    // The same through the layout: an exact line height of 1136 twips is
    // 20.037 mm, of 1137 twips 20.054 mm.
    const struct {
        int twips;
        bool overflow;
    } cases[] = {{1136, false}, {1137, true}};
    for (const auto &c : cases) {
        TZuRtfData d;
        // A negative \sl with \slmult0 fixes the line height whatever the font, so the used height
        // is exactly that value.
        d.Text = QStringLiteral("{\\rtf1\\pard\\sl-%1\\slmult0\\fs20 x\\par}").arg(c.twips);
        d.Width = 40;
        d.Height = 20;
        d.ReferenceDC = dc_;
        ASSERT_TRUE(RenderTextMetafile(d));
        EXPECT_NEAR(d.UsedHeight, TwipsToMM(c.twips), 0.01) << c.twips;
        EXPECT_EQ(d.Overflow, c.overflow) << c.twips << " " << d.UsedHeight;
    }
}

TEST_F(RtfEngineTest, TallTextIsMeasuredUpTo540mm) {
    // 60 lines of 72 pt at about 1.15 em come to some 1750 mm. The measured height stops at 540
    // mm, and the check above 500 shows it was measured that far.
    TZuRtfData d = Simple(QString(QStringLiteral("line\n")).repeated(60).chopped(1));
    d.Format.Size = 72;
    d.Height = 1000;
    ASSERT_TRUE(RenderTextMetafile(d));
    EXPECT_LE(d.UsedHeight, 540.0f);
    EXPECT_GT(d.UsedHeight, 500.0f);
}

TEST_F(RtfEngineTest, SimpleAlignmentFollowsTheReadingOrder) {
    const struct {
        int alignment;
        bool rtl;
        Qt::Alignment want;
    } cases[] = {
        {0, false, Qt::AlignLeft}, {1, false, Qt::AlignHCenter}, {2, false, Qt::AlignRight},
        {0, true, Qt::AlignRight}, {1, true, Qt::AlignHCenter}, {2, true, Qt::AlignLeft},
    };
    // Codes 0, 1 and 2 are left, centre and right for left-to-right text. With RightToLeft set,
    // TextRecordToRtf swaps 0 and 2, and centre stays.
    for (const auto &c : cases) {
        TZuRtfData d = Simple(QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd"), c.alignment, c.rtl);
        TextRecordToRtf(d);
        EXPECT_EQ(FirstAlignment(d.Rtf) & kSides, c.want) << c.alignment << c.rtl;
        QTextDocument doc;
        ReadRtf(d.Rtf, doc);
        EXPECT_EQ(doc.begin().blockFormat().layoutDirection(),
                  c.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    }
    // SimpleTextToRtf: the code is the side, whatever the reading order.
    for (bool rtl : {false, true}) {
        QByteArray rtf;
        // Style 1 | 8 gives bold and strike-out. Colour 0x0000FF reads back as (255, 0, 0), so the
        // low byte is red.
        SimpleTextToRtf(QStringLiteral("x"), QStringLiteral("Arial"), 12, rtf, rtl, 2, 0x0000FF, 1 | 8);
        EXPECT_EQ(FirstAlignment(rtf) & kSides, Qt::AlignRight);
        QTextDocument doc;
        ReadRtf(rtf, doc);
        const QTextCharFormat f = doc.begin().begin().fragment().charFormat();
        EXPECT_EQ(f.fontWeight(), QFont::Bold);
        EXPECT_TRUE(f.fontStrikeOut());
        EXPECT_EQ(f.foreground().color(), QColor(255, 0, 0));
        EXPECT_EQ(f.fontPointSize(), 12);
        EXPECT_EQ(f.fontFamilies().toStringList().value(0), "Arial");
    }
}

// Elements keep a simple text's format as "font;size;style;#colour;alignment";
// the record read from it is the one the engine renders.
TEST_F(RtfEngineTest, StoredFormatTextRendersAsSimpleText) {
    TZuRtfData d = Simple(QStringLiteral("word"));
    // Style 3 reads back as bold and italic, and alignment 2 as right.
    ParseTextDefault(QStringLiteral("Liberation Serif;20;3;#000000;2"), d.Format);
    TextRecordToRtf(d);
    QTextDocument doc;
    ReadRtf(d.Rtf, doc);
    const QTextCharFormat f = doc.begin().begin().fragment().charFormat();
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), "Liberation Serif");
    EXPECT_EQ(f.fontPointSize(), 20);
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_TRUE(f.fontItalic());
    EXPECT_EQ(doc.begin().blockFormat().alignment() & kSides, Qt::AlignRight);
}

TEST_F(RtfEngineTest, PlainTextSummary) {
    const struct {
        QByteArray rtf;
        bool shorten;
        QString want;
    } cases[] = {
        {"{\\rtf1 Hello}", true, "Hello..."},
        {"{\\rtf1 First line\\par Second}", true, "First line"},
        {"{\\rtf1 abcdefghijklmnopqrstuvwxyz0123456789}", true, "abcdefghijklmnopqrstuvwxyz012..."},
        {"{\\rtf1 First line\\par Second}", false, "First line\nSecond"},
    };
    // When shortening, only the first paragraph is kept, cut to 29 characters followed by "..."
    // (36 characters give 29 + 3), and the one-line "Hello" also gains "...". Without shortening,
    // paragraphs are joined by '\n'.
    for (const auto &c : cases) {
        QString text;
        RtfToPlainText(c.rtf, c.shorten, text);
        EXPECT_EQ(text, c.want);
    }
}

TEST_F(RtfEngineTest, CleansForeignRtf) {
    QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Comic Sans MS;}}\\f1\\uldb x\\f0\\li-360 y}";
    quint8 flags = 0;
    // ParseRtfText returns false for both foreign documents here and sets flags to the bits of
    // what it changed. The second call leaves 2, so it overwrites flags rather than adding to it.
    EXPECT_FALSE(ParseRtfText({"Arial"}, rtf, flags));
    EXPECT_EQ(flags, TZuRtfParser::FlagFontReplaced | TZuRtfParser::FlagUnderlineRemoved |
                         TZuRtfParser::FlagIndentCleared);
    EXPECT_FALSE(rtf.contains("Comic"));
    EXPECT_FALSE(rtf.contains("uldb"));
    QTextDocument doc;
    ReadRtf(rtf, doc);
    EXPECT_EQ(doc.toPlainText(), "xy");

    QByteArray ours = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 z}";
    // RTF that only uses allowed fonts passes CleanRtf.
    EXPECT_TRUE(CleanRtf(ours, {"Arial"})) << ours.constData();

    QByteArray star = "{\\rtf1{\\*\\comment StarWriter}\\f0 \\'e4a\\par b\\line c}";
    EXPECT_FALSE(ParseRtfText({"Arial"}, star, flags));
    EXPECT_EQ(flags, 2);
    // The StarWriter document comes back as UTF-8 plain text: \'e4 is decoded, and \par and \line
    // both become CR LF.
    EXPECT_EQ(star, QString::fromUtf8("\u00e4a\r\nb\r\nc").toUtf8());
}

TEST_F(RtfEngineTest, LineBreaksDoNotDependOnTheResolution) {
    const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Liberation Serif;}{\\f1 DejaVu Sans;}}\\f0\\fs22 "
                           "The quick brown fox jumps over the lazy dog, \\f1\\b then naps in the "
                           "warm afternoon sun\\b0  while the farmer counts his sheep twice.\\par}";
    // Each run lays the text out on a device of the given resolution in a box 40 mm wide. The line
    // texts and the height in inches must match the 300 dpi run.
    const auto lines = [&](int dpi) {
        TPrinterDC dc(QStringLiteral("p"), dpi);
        QTextDocument doc;
        ReadRtf(rtf, doc);
        SetReferenceLayout(doc, &dc);
        doc.setTextWidth(40 / 25.4 * dpi); // a 40 mm box
        QStringList out;
        const QTextLayout *layout = doc.begin().layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            out << doc.begin().text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
        return std::pair{out, doc.size().height() / dpi};
    };
    const auto [at300, height300] = lines(300);
    // More than three lines, so the comparison covers several breaks.
    EXPECT_GT(at300.size(), 3);
    for (int dpi : {360, 600, 1200}) {
        const auto [other, height] = lines(dpi);
        EXPECT_EQ(other, at300) << dpi;
        EXPECT_NEAR(height, height300, 0.02) << dpi; // inches
    }
}

TEST_F(RtfEngineTest, RenderFailsCleanlyWithoutADevice) {
    TZuRtfData d = Simple(QStringLiteral("x"));
    d.ReferenceDC.reset();
    // Without a device, rendering fails and leaves no picture.
    EXPECT_FALSE(RenderTextMetafile(d));
    EXPECT_FALSE(d.Metafile);
    // Absurd boxes are cut, not overflowed.
    for (float width : {-5.0f, 1e12f, std::numeric_limits<float>::infinity()}) {
        TZuRtfData e = Simple(QStringLiteral("x"));
        e.Width = width;
        EXPECT_TRUE(RenderTextMetafile(e));
        EXPECT_GE(e.UsedWidth, 0.0f);
        EXPECT_LE(e.UsedWidth, 10000.01f);
    }
}

} // namespace
