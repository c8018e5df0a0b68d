// The rendered picture shows the text as the document lays it out: same
// font, size, colour and alignment as a direct rendering at the device.

#include "graphics/richtext/rtf_tools.h"

#include "core/util/printer_dc.h"
#include "graphics/richtext/rtf_io.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Compares a rendered text picture with a direct QTextDocument rendering of the same RTF on a 300
// dpi reference device. RenderTextMetafile fills the record's picture, Rtf and used size. Play
// replays the picture onto a white image sized from the used size, and Direct lays the RTF out
// itself on the device and paints it into an image of the same size. Measure and Difference then
// compare the two by ink and by grey level. Save writes the images only when
// VOLUMBRA_SCREENSHOT_DIR is set.
constexpr int kDpi = 300;

QImage Blank(QSize size) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    // Both images carry the device resolution: 300 / 0.0254 ≈ 11811 dots per metre.
    img.setDotsPerMeterX(std::lround(kDpi / 0.0254));
    img.setDotsPerMeterY(std::lround(kDpi / 0.0254));
    return img;
}

// The picture at the device resolution, as large as the text needs.
QImage Play(const TZuRtfData &d) {
    const TTextPicture &pic = *d.Metafile;
    // Used sizes are in millimetres, so a 60 mm width gives 60 / 25.4 × 300 ≈ 709 pixels.
    QImage img = Blank(QSize(std::lround(d.UsedWidth / 25.4 * kDpi), std::lround(d.UsedHeight / 25.4 * kDpi)));
    QPainter p(&img);
    p.drawPicture(0, 0, pic);
    return img;
}

QImage Direct(const QByteArray &rtf, const TPrinterDC &dc, QSize size) {
    QTextDocument doc;
    ReadRtf(rtf, doc);
    // SetReferenceLayout ties the layout to the device, and the text width is the image width in
    // pixels, so the lines break where the picture's do.
    SetReferenceLayout(doc, &dc);
    doc.setTextWidth(size.width());
    QImage img = Blank(size);
    QPainter p(&img);
    QAbstractTextDocumentLayout::PaintContext ctx;
    // The text colour is black, so text without \cf paints as it does in the picture.
    ctx.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&p, ctx);
    return img;
}

struct Ink {
    int pixels = 0, red = 0;
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
};

Ink Measure(const QImage &img) {
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Pixels lighter than 200 count as paper. A dark pixel counts as red when red is above
            // 150 and green and blue are below 100, which the colour table's 220,0,0 passes.
            // Without any ink, the bounds stay at INT_MAX and -1.
            if (c.lightness() > 200)
                continue;
            ++ink.pixels;
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
                ++ink.red;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

double Difference(const QImage &a, const QImage &b) {
    // Images of different sizes count as entirely different. Otherwise the result is the share of
    // pixels whose grey levels differ by more than 96 of 255, so small shading differences are not
    // counted.
    if (a.size() != b.size())
        return 1.0;
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96)
                ++differing;
    return static_cast<double>(differing) / (a.width() * a.height());
}

void Save(const QImage &img, const char *name) {
    const QString dir = qEnvironmentVariable("VOLUMBRA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        img.save(QDir(dir).filePath(QString::fromLatin1(name)));
}

TEST(RtfRender, PictureShowsTheTextAsTheDocumentLaysItOut) {
    const auto dc = std::make_shared<TPrinterDC>(QStringLiteral("reference"), kDpi);
    ASSERT_TRUE(InitRtfEngine(dc));
    const struct {
        const char *name;
        QByteArray align;
        double centre; // where the ink's middle lies, as a share of the width
    } cases[] = {{"left", "\\ql", 0.25}, {"centre", "\\qc", 0.5}, {"right", "\\qr", 0.75}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TZuRtfData d;
        d.Text = QString::fromLatin1(
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}{\\f1 DejaVu Sans;}}"
            "{\\colortbl ;\\red220\\green0\\blue0;}\\pard" + c.align +
            "\\f0\\fs48 Volumbra\\par\\pard" + c.align + "\\f1\\fs28\\cf1\\b Rich text\\par}");
        d.Width = 60;
        d.Height = 30;
        d.ReferenceDC = dc;
        ASSERT_TRUE(RenderTextMetafile(d));
        const QImage played = Play(d);
        const QImage direct = Direct(d.Rtf, *dc, played.size());
        Save(played, (std::string("rtf-render-") + c.name + ".png").c_str());
        Save(direct, (std::string("rtf-direct-") + c.name + ".png").c_str());
        // Fewer than 1 % of the pixels may differ between the picture and the direct rendering.
        EXPECT_LT(Difference(played, direct), 0.01);

        const Ink ink = Measure(played);
        const Ink want = Measure(direct);
        ASSERT_GT(ink.pixels, 1000);
        EXPECT_NEAR(ink.pixels, want.pixels, want.pixels * 0.05);
        EXPECT_NEAR(ink.red, want.red, want.red * 0.05 + 10);
        // The red bold line must make up at least a tenth of the ink.
        EXPECT_GT(ink.red, ink.pixels / 10); // the second line is red
        EXPECT_NEAR((ink.left + ink.right) / 2.0 / played.width(), c.centre, 0.2);
        // 24 pt and 14 pt lines: the picture is as tall as they need.
        EXPECT_NEAR(d.UsedHeight, (24 + 14) * 1.15 * 25.4 / 72, 2.5);
        EXPECT_LE(ink.bottom, played.height());
    }
    // A different font gives a different picture: the font reached the page.
    TZuRtfData serif, sans;
    // The same word in a serif and a monospaced font; their ink widths must differ by more than 20
    // pixels.
    for (auto [d, font] : {std::pair{&serif, "Liberation Serif"}, std::pair{&sans, "DejaVu Sans Mono"}}) {
        d->Text = QString::fromLatin1("{\\rtf1{\\fonttbl{\\f0 %1;}}\\f0\\fs48 Volumbra}").arg(QLatin1String(font));
        d->Width = 60;
        d->ReferenceDC = dc;
        ASSERT_TRUE(RenderTextMetafile(*d));
    }
    const Ink a = Measure(Play(serif)), b = Measure(Play(sans));
    EXPECT_GT(std::abs((b.right - b.left) - (a.right - a.left)), 20);
}

TEST(RtfRender, ScaledPlaybackKeepsTheLayout) {
    // Painted at another resolution (the page view), the text keeps its
    // line breaks and proportions.
    const auto dc = std::make_shared<TPrinterDC>(QStringLiteral("reference"), kDpi);
    TZuRtfData d;
    d.Kind = QStringLiteral("simple");
    d.Text = QStringLiteral("The quick brown fox jumps over the lazy dog");
    d.Format.FontName = QStringLiteral("Liberation Sans");
    d.Format.Size = 20;
    // Alignment 1 centres the text.
    d.Format.Alignment = 1;
    d.Width = 50;
    d.Height = 40;
    d.ReferenceDC = dc;
    ASSERT_TRUE(RenderTextMetafile(d));
    const QImage full = Play(d);
    // The same picture on a device of a third of the resolution.
    QImage small(full.size() / 3, QImage::Format_ARGB32);
    small.fill(Qt::white);
    small.setDotsPerMeterX(std::lround(kDpi / 3 / 0.0254));
    small.setDotsPerMeterY(std::lround(kDpi / 3 / 0.0254));
    {
        QPainter p(&small);
        p.drawPicture(0, 0, *d.Metafile);
    }
    Save(small, "rtf-render-scaled.png");
    const Ink big = Measure(full), little = Measure(small);
    EXPECT_NEAR(little.left * 3, big.left, 12);
    EXPECT_NEAR(little.right * 3, big.right, 12);
    EXPECT_NEAR(little.bottom * 3, big.bottom, 12);
}

} // namespace
