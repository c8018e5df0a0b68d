// The editor's page against the text engine: the same RTF breaks into the
// same lines at any zoom and needs the same height; zoom, form size and
// ruler rules.

#include "editors/text/rs_ruler.h"
#include "editors/text/text_editor.h"
#include "editors/text/text_editor_view.h"

#include "core/util/printer_dc.h"
#include "graphics/richtext/rtf_io.h"
#include "graphics/richtext/rtf_tools.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The rows expect the zoom to be the whole per cent of available/box, kept between 10 and 100, and
// the format width to be box × zoom / 100 without fractions. For 100 mm at 96 dpi the box is
// 377.95 → 378 pixels. With 265 available, 265/378 gives 70 %, and 378 × 0.70 = 264.6 gives 264.
// With 20 available, 5 % is raised to 10 %, and 37.8 gives 37.
TEST(TextZoom, FitsTheBoxIntoTheEditor) {
    const struct {
        double mm;
        int available;
        int box, zoom, format;
    } cases[] = {
        {100, 500, 378, 100, 378},  // fits: printed size
        {100, 378, 378, 100, 378},  // just fits
        {100, 265, 378, 70, 264},   // 70 %
        {100, 171, 378, 45, 170},   // 45 %
        {100, 20, 378, 10, 37},     // never below a tenth
        {100, -40, 378, 10, 37},    // no room at all
        {303, 900, 1145, 78, 893},  // a spine of a large book
        {0, 300, 0, 100, 0},
    };
    for (const auto &c : cases) {
        // Names the failing row in the test output, since the loop shares one set of assertions.
        SCOPED_TRACE(testing::Message() << c.mm << " mm in " << c.available);
        const TTextZoom z = ComputeTextZoom(c.mm, 96, c.available);
        EXPECT_EQ(z.BoxPixels, c.box);
        EXPECT_EQ(z.Zoom, c.zoom);
        EXPECT_EQ(z.FormatWidth, c.format);
    }
    // The engine's width: whole twips of the hundredths, at the device.
    EXPECT_EQ(BoxWidthTwips(50), 2835);
    // 50 mm is 5000 hundredths, and 5000 × 1440 / 2540 ≈ 2834.6 rounds to 2835 twips. At 300 dpi
    // that is 590.625 pixels, deliberately not a whole number.
    EXPECT_DOUBLE_EQ(BoxLayoutWidth(50, 300), 2835 / 1440.0 * 300);
    // A width that is not a number gives no width, not garbage.
    EXPECT_EQ(BoxWidthTwips(std::nan("")), 0);
}

// Every row expects a form inside the screen and centred horizontally on it. Where the screen
// allows, the height is about two thirds of the width: 669 of 1004, 682 of 1024.
TEST(TextZoom, FormSizeStaysOnTheScreen) {
    const struct {
        int bar, box;
        QRect screen;
        QSize form;
        int notebook;
    } cases[] = {
        // A 80 mm text box on a large screen: room for the panel.
        {700, 302, QRect(0, 0, 1280, 1024), QSize(1004, 669), 236},
        // The box decides the width.
        {400, 600, QRect(0, 0, 1920, 1080), QSize(892, 594), 236},
        // A 303 mm spine on a 1024 pixel screen: no panel, capped, centred.
        {700, 1145, QRect(0, 0, 1024, 740), QSize(1024, 682), 0},
        // Too small for the two thirds: the screen's height.
        {700, 1145, QRect(0, 0, 1024, 500), QSize(1024, 500), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " in " << c.screen.width());
        const TTextEditorGeometry g = TextEditorFormGeometry(c.bar, c.box, 20, c.screen);
        EXPECT_EQ(g.Form.size(), c.form);
        EXPECT_EQ(g.Notebook, c.notebook);
        // Together with the next check, this holds for every row, including the capped and the
        // height-limited ones.
        EXPECT_TRUE(c.screen.contains(g.Form));
        EXPECT_EQ(g.Form.center().x(), c.screen.center().x());
    }
}

// Font size text: empty, non-numeric or overflowing text gives 24, spaces are trimmed, and values
// are kept between 1 and 256. Measure codes other than 2 and 3 fall back to millimetres.
TEST(TextZoom, FontSizeTextAndRulerUnits) {
    const std::pair<const char *, int> sizes[] = {{"", 24}, {"abc", 24}, {"12", 12}, {" 14 ", 14},
                                                  {"0", 1},  {"300", 256}, {"256", 256}, {"99999999999", 24}};
    for (const auto &[text, size] : sizes)
        EXPECT_EQ(TextEditorFontSize(QLatin1String(text)), size) << text;
    // Stored measure codes: 1 mm, 2 cm, 3 inch; points and pixels show millimetres.
    const std::pair<int, TRulerUnit> units[] = {{0, ruMillimetres}, {1, ruMillimetres}, {2, ruCentimetres},
                                                {3, ruInches},      {4, ruMillimetres}, {17, ruMillimetres}};
    for (const auto &[measure, unit] : units)
        EXPECT_EQ(RulerUnitForMeasure(measure), unit) << measure;
}

// ---------------------------------------------------------------------------

// Rows of ink: one band per line of text, with the ink's left and right.
struct Band {
    int top = 0, bottom = 0, left = 0, right = 0;
};

// Splits an image into horizontal bands of rows that contain ink, meaning a pixel with grey below
// 128. One band is expected per printed line. A blank row ends a band, and each band's left and
// right are the widest across its rows. An empty or blank image gives no bands.
std::vector<Band> InkBands(const QImage &image) {
    std::vector<Band> bands;
    bool open = false;
    for (int y = 0; y < image.height(); ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (left < 0)
                    left = x;
                right = x;
            }
        if (left < 0) {
            open = false;
            continue;
        }
        // The first inked row after a blank one opens a new band; later inked rows only widen it.
        if (!open) {
            bands.push_back({y, y, left, right});
            open = true;
        }
        Band &b = bands.back();
        b.bottom = y;
        b.left = std::min(b.left, left);
        b.right = std::max(b.right, right);
    }
    return bands;
}

// A white canvas whose resolution is set in dots per metre: 300 dpi gives 300 / 0.0254 ≈ 11811.
// Point sizes painted on it are then scaled to that resolution.
QImage Canvas(int width, int height, int dpi) {
    QImage img(width, height, QImage::Format_ARGB32);
    img.fill(Qt::white);
    img.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    return img;
}

// Round-trips the RTF through a document to justify every paragraph. mergeBlockFormat changes only
// the alignment and keeps the rest of each block's format.
QByteArray Justified(const QByteArray &rtf) {
    QTextDocument doc;
    ReadRtf(rtf, doc);
    QTextCursor c(&doc);
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(Qt::AlignJustify);
    c.mergeBlockFormat(f);
    return WriteRtf(doc);
}

class EditorAgainstEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // A 300 dpi reference device. The engine must accept it before any test body runs, or the
        // test stops.
        dc_ = std::make_shared<TPrinterDC>(QStringLiteral("test"), 300);
        ASSERT_TRUE(InitRtfEngine(dc_));
    }
    std::shared_ptr<TPrinterDC> dc_;
};

// The line-break check: English, Hebrew, mixed, justified and 36 points in
// a 50 mm box, each at zoom 100, 70 and 45 %.
TEST_F(EditorAgainstEngine, LinesBreakAsTheEngineBreaksThemAtEveryZoom) {
    const QString hebrew = QStringLiteral(
        "\u05D1\u05E8\u05D0\u05E9\u05D9\u05EA \u05D4\u05D9\u05D4 \u05D4\u05E7\u05D9\u05E5 \u05D4\u05D0\u05E8\u05D5\u05DA "
        "\u05D1\u05D9\u05D5\u05EA\u05E8 \u05E9\u05D4\u05D9\u05D4 \u05DC\u05E0\u05D5 \u05E2\u05DC \u05E9\u05E4\u05EA "
        "\u05D4\u05D9\u05DD \u05D4\u05DB\u05D7\u05D5\u05DC\u05D4 \u05D5\u05D4\u05E9\u05E7\u05D8\u05D4");
    const QString english = QStringLiteral(
        "A summer by the sea: long days, warm evenings, the sound of the waves and sand in every bag we carried home.");
    // Wraps SimpleTextToRtf, passing the right-to-left flag and the alignment; the two trailing
    // zeros are passed as they stand.
    const auto simple = [](const QString &text, const char *font, int size, bool rtl, int alignment) {
        QByteArray rtf;
        SimpleTextToRtf(text, QLatin1String(font), size, rtf, rtl, alignment, 0, 0);
        return rtf;
    };
    const struct {
        const char *name;
        QByteArray rtf;
        double width;
    } cases[] = {
        {"english", simple(english, "DejaVu Serif", 14, false, 0), 60},
        {"hebrew", simple(hebrew, "David CLM", 16, true, 2), 60},
        {"mixed", simple(english.left(40) + u' ' + hebrew.left(30) + QStringLiteral(" 2024, ") + english.mid(40),
                         "DejaVu Sans", 12, false, 1), 50},
        {"justified", Justified(simple(english + u' ' + english, "Liberation Serif", 12, false, 0)), 45},
        {"36 points", simple(QStringLiteral("The quick brown fox jumps over the lazy dog"), "DejaVu Sans", 36, false, 0), 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The engine's input: the RTF bytes mapped one to one into a string, and the box width in
        // millimetres, the same unit BoxLayoutWidth takes below.
        TZuRtfData data;
        data.Kind = QStringLiteral("rtf");
        data.Text = QString::fromLatin1(c.rtf);
        data.Width = static_cast<float>(c.width);
        data.Height = 500;
        data.ReferenceDC = dc_;
        ASSERT_TRUE(RenderTextMetafile(data));
        // The canvas is the layout width in 300 dpi pixels, rounded up, plus a margin. For 60 mm:
        // 3402 twips gives 708.75, then 709 + 2 = 711 pixels. The height is UsedHeight, taken in
        // millimetres, converted the same way.
        const int width = static_cast<int>(std::ceil(BoxLayoutWidth(c.width, 300))) + 2;
        const int height = static_cast<int>(std::ceil(data.UsedHeight / 25.4 * 300)) + 4;
        QImage engine = Canvas(width, height, 300);
        {
            QPainter p(&engine);
            p.drawPicture(0, 0, *data.Metafile);
        }
        const std::vector<Band> expected = InkBands(engine);
        // At least two lines are needed so that there is a line break to compare.
        ASSERT_GE(expected.size(), 2u) << "the text should take several lines";

        QStringList firstLines;
        for (int zoom : {100, 70, 45}) {
            SCOPED_TRACE(zoom);
            // A fresh view for each zoom, so no layout state carries over from the previous zoom.
            TTextEditorView view;
            view.SetDevice(dc_);
            view.SetScreenDpi(96);
            view.SetBoxWidth(c.width);
            view.SetZoom(zoom);
            view.resize(700, 400);
            view.show();
            QTextDocument *doc = view.Editor()->document();
            // The RTF is loaded after the device, width and zoom are set, so the document is laid
            // out with the reference settings.
            ASSERT_TRUE(ReadRtf(c.rtf, *doc));
            // Lets pending show, resize and layout events run before the checks.
            QApplication::processEvents();
            // The scale is screen pixels per device pixel: at 70 %, 0.70 × 96 / 300 = 0.224.
            EXPECT_NEAR(view.Scale(), zoom / 100.0 * 96 / 300, 1e-9);

            // The edit's document layout is drawn on its own, not the widget, at 300 dpi. Its line
            // breaks are compared with the engine's independently of the zoom. The text colour is
            // set to black so that it passes the grey threshold.
            QImage edited = Canvas(width, height, 300);
            {
                QPainter p(&edited);
                QAbstractTextDocumentLayout::PaintContext ctx;
                ctx.palette.setColor(QPalette::Text, Qt::black);
                doc->documentLayout()->draw(&p, ctx);
            }
            const std::vector<Band> bands = InkBands(edited);
            ASSERT_EQ(bands.size(), expected.size());
            for (size_t i = 0; i < bands.size(); ++i) {
                SCOPED_TRACE(i);
                // Tolerances in 300 dpi pixels: 3 pixels is about 0.25 mm, 4 is about 0.34 mm.
                EXPECT_NEAR(bands[i].top, expected[i].top, 3);
                EXPECT_NEAR(bands[i].left, expected[i].left, 4);
                EXPECT_NEAR(bands[i].right, expected[i].right, 4);
            }
            // Its height is the engine's used height, to the twip.
            const double twips = doc->documentLayout()->documentSize().height() * 1440.0 / 300;
            EXPECT_NEAR(twips, data.UsedHeight / 25.4 * 1440, 1.0);

            // Gathers the text of each laid-out line in every block, in order.
            QStringList lines;
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
                for (int i = 0; i < b.layout()->lineCount(); ++i) {
                    const QTextLine l = b.layout()->lineAt(i);
                    lines << b.text().mid(l.textStart(), l.textLength());
                }
            // The first zoom's lines become the reference, so the 70 % and 45 % layouts must break
            // at exactly the same characters.
            if (firstLines.isEmpty())
                firstLines = lines;
            EXPECT_EQ(lines, firstLines);
        }
    }
}

// The page shows the box at the zoom: its width on the screen, a caret and
// an input-method rectangle that follow the scale, whatever the reading order.
TEST_F(EditorAgainstEngine, PageShowsTheBoxAtTheZoom) {
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction);
        TTextEditorView view;
        view.setLayoutDirection(direction);
        view.SetDevice(dc_);
        view.SetScreenDpi(96);
        view.SetBoxWidth(100);
        view.SetZoom(70);
        view.resize(400, 300);
        view.show();
        QApplication::processEvents();
        const QRectF box = view.BoxRect();
        // 100 mm at 96 dpi and 70 % is 100 / 25.4 × 96 × 0.70 ≈ 264.6 pixels.
        EXPECT_NEAR(box.width(), 100 / 25.4 * 96 * 0.70, 0.5);
        // Maps both viewport edges into the view's coordinates. The box is inset from the leading
        // edge: the left edge in left-to-right order, the right edge in right-to-left order.
        const int viewportRight = view.View()->viewport()->mapTo(&view, QPoint(view.View()->viewport()->width(), 0)).x();
        const int viewportLeft = view.View()->viewport()->mapTo(&view, QPoint(0, 0)).x();
        if (direction == Qt::LeftToRight)
            EXPECT_NEAR(box.left(), viewportLeft + kTextBoxInset, 0.5);
        else
            EXPECT_NEAR(box.right(), viewportRight - kTextBoxInset, 0.5);
        // The caret stays visible on the screen: at least a pixel wide.
        EXPECT_GE(view.Editor()->cursorWidth() * view.Scale(), 0.9);
        // The input method learns where the caret is on the screen.
        view.FocusEditor();
        // The editor has focus before the text and caret are set, so the input-method query
        // reflects its caret.
        view.Editor()->setPlainText(QStringLiteral("Hello"));
        view.Editor()->moveCursor(QTextCursor::End);
        // The caret rectangle is in the edit's own unscaled coordinates. The graphics view's
        // answer must be that height times the scale, within 1.5 pixels.
        const QRectF caret = view.Editor()->cursorRect();
        const QRectF im = view.View()->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        EXPECT_NEAR(im.height(), caret.height() * view.Scale(), 1.5);
    }
}

// The edit keeps the engine's options and exact width whatever changes on it.
TEST_F(EditorAgainstEngine, EditKeepsTheReferenceLayout) {
    TTextEditorView view;
    view.SetDevice(dc_);
    view.SetBoxWidth(50);
    view.resize(300, 200);
    view.show();
    TRichEdit *edit = view.Editor();
    // 590.625 pixels for 50 mm on the 300 dpi device.
    const qreal exact = BoxLayoutWidth(50, 300);
    // A fractional width makes sure the width is kept exactly, not rounded to whole pixels.
    ASSERT_NE(exact, std::floor(exact)); // a width with fractions
    const auto check = [&] {
        QTextDocument *doc = edit->document();
        // Exact equality: the width must be the reference width itself, not one recomputed by
        // QTextEdit.
        EXPECT_EQ(doc->textWidth(), exact);
        EXPECT_EQ(doc->documentLayout()->paintDevice(), dc_.get());
        EXPECT_EQ(doc->documentMargin(), 0);
        EXPECT_EQ(doc->defaultTextOption().wrapMode(), edit->ReferenceOption().wrapMode());
        EXPECT_EQ(doc->defaultTextOption().textDirection(), edit->ReferenceOption().textDirection());
        EXPECT_TRUE(doc->defaultTextOption().useDesignMetrics());
    };
    check();
    // A direction change, a font change, a wrap-mode change and a resize are the changes after
    // which the check runs again.
    edit->setLayoutDirection(Qt::RightToLeft);
    edit->setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    edit->setWordWrapMode(QTextOption::WrapAnywhere);
    view.resize(500, 260);
    QApplication::processEvents();
    check();
    // Ctrl with the wheel scrolls; it never zooms the fonts.
    const qreal size = edit->document()->defaultFont().pointSizeF();
    // One wheel notch (120) with Ctrl held, sent to the graphics view's viewport, which is where
    // real wheel events arrive.
    QWheelEvent wheel(QPointF(20, 20), view.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.View()->viewport(), &wheel);
    EXPECT_EQ(edit->document()->defaultFont().pointSizeF(), size);
}

// At 96 dpi and 70 %, a millimetre is 96 / 25.4 × 0.7 ≈ 2.646 pixels, so 100 mm is at 7 + 264.6 ≈
// 271.6. In right-to-left order the same distances are measured from the right edge, 600 − 7 =
// 593.
TEST(RsRuler, MarksAtTheZoomFromTheLeadingEdge) {
    TRsRuler ruler;
    ruler.resize(600, 24);
    ruler.SetDpi(96);
    ruler.SetZeroPosition(7);
    ruler.SetScale(70);
    EXPECT_NEAR(ruler.PixelsPerMM(), 96 / 25.4 * 0.7, 1e-9);
    EXPECT_NEAR(ruler.PositionOf(100), 7 + 100 * 96 / 25.4 * 0.7, 1e-9);
    ruler.setLayoutDirection(Qt::RightToLeft);
    EXPECT_NEAR(ruler.PositionOf(0), 600 - 7, 1e-9);
    EXPECT_NEAR(ruler.PositionOf(100), 600 - 7 - 100 * 96 / 25.4 * 0.7, 1e-9);
    // It paints in any unit without trouble.
    for (TRulerUnit u : {ruMillimetres, ruCentimetres, ruInches}) {
        ruler.SetUnit(u);
        QImage img(ruler.size(), QImage::Format_ARGB32);
        ruler.render(&img);
        EXPECT_FALSE(img.isNull());
    }
}

} // namespace
