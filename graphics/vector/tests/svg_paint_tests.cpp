// Drawing: brushes and pens as the elements build them, each kind's painting
// rules, text formats, hovering, painting into 32-bit bitmaps, and the
// plain-SVG subset judged against rsvg-convert.

#include "graphics/vector/tests/svg_test_support.h"

#include "graphics/richtext/text_picture.h"
#include "platform/graphics32/bitmap32.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace svgtest;

namespace {

// A pixel counts as painted when its alpha is above half, 127.
bool Painted(const Bitmap32 &b, int x, int y) { return AlphaComponent(b.Pixel(x, y)) > 127; }

// Scans row `fixed` along x when `row` is true, otherwise column `fixed` along y. It returns the
// first and last painted index, or (-1, -1) when nothing is painted.
std::pair<int, int> Extent(const Bitmap32 &b, int fixed, bool row) {
    int first = -1, last = -1;
    const int n = row ? b.Width() : b.Height();
    for (int i = 0; i < n; ++i)
        if (row ? Painted(b, i, fixed) : Painted(b, fixed, i)) {
            if (first < 0)
                first = i;
            last = i;
        }
    return {first, last};
}

// The unsmoothed path paints through PaintToBitmap32. The smooth path wraps the bitmap's own
// pixels in an antialiasing Graphics, with a stride of w × 4 bytes for 32-bit pixels, so the
// drawing lands directly in bmp.
Bitmap32 PaintDoc(TSVG_GDI &doc, int w, int h, bool smooth = false) {
    Bitmap32 bmp(w, h);
    if (!smooth) {
        doc.PaintToBitmap32(bmp);
        return bmp;
    }
    gdip::Graphics g(reinterpret_cast<uchar *>(bmp.Bits()), w, h, qsizetype(w) * 4);
    g.SetSmoothingMode(gdip::SmoothingMode::AntiAlias);
    doc.Paint(g);
    return bmp;
}

// A default stroke of 1 gives a pen 0.75 wide. Dash values are scaled by 0.75 too: 5,3 becomes
// 3.75,2.25. A zero stroke width gives no pen, and fill "none" gives no brush. A url() to a radial
// gradient or to a missing id gives no brush.
TEST(SvgPaint, PensAndBrushesAsTheElementsBuildThem) {
    TSVG_GDI doc;
    Load(doc, Svg("<rect stroke=\"#000000\" stroke-dasharray=\"5,3\" style=\"stroke-linecap:round;"
                  "stroke-linejoin:bevel;stroke-miterlimit:3\"/>"
                  "<rect stroke=\"#000000\" stroke-dasharray=\"5,0\"/>"
                  "<rect fill=\"none\" stroke=\"#000000\" stroke-width=\"0\"/>"
                  "<radialGradient id=\"r\"><stop offset=\"0\" stop-color=\"#ff0000\"/></radialGradient>"
                  "<rect fill=\"url(#r)\"/><rect fill=\"URL(#missing)\"/>"
                  "<rect fill=\"#ff0000\" fill-opacity=\"0.5\"/>"));
    const gdip::Pen *pen = doc.ObjectAt(0)->Pen.get();
    ASSERT_NE(pen, nullptr);
    EXPECT_FLOAT_EQ(pen->GetWidth(), 0.75f); // one point on a 96 dpi reference
    // GDI+ reads a dash pattern in multiples of the pen width, so these values are lengths in pen
    // widths.
    EXPECT_EQ(pen->GetDashPattern(), (std::vector<float>{3.75f, 2.25f}));
    EXPECT_EQ(pen->GetStartCap(), gdip::LineCap::Round);
    EXPECT_EQ(pen->GetDashCap(), gdip::DashCap::Flat);
    EXPECT_EQ(pen->GetLineJoin(), gdip::LineJoin::Bevel);
    EXPECT_EQ(pen->GetMiterLimit(), 3.0f);
    EXPECT_EQ(doc.ObjectAt(1)->Pen->GetDashStyle(), gdip::DashStyle::Solid); // a zero length is refused
    EXPECT_FALSE(doc.ObjectAt(2)->Pen);
    EXPECT_FALSE(doc.ObjectAt(2)->Brush);
    EXPECT_FALSE(doc.ObjectAt(4)->Brush); // radial gradients fill nothing
    EXPECT_FALSE(doc.ObjectAt(5)->Brush);
    auto *solid = dynamic_cast<const gdip::SolidBrush *>(doc.ObjectAt(6)->Brush.get());
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->GetColor(), 0x80FF0000u);
    // SetOpacity rebuilds the brushes with the document opacity multiplied in: 0x80 at 128/255
    // comes to 0x40.
    doc.SetOpacity(128);
    EXPECT_EQ(dynamic_cast<const gdip::SolidBrush *>(doc.ObjectAt(6)->Brush.get())->GetColor(), 0x40FF0000u);
}

// A rect from 10 to 30 covers pixels 10..29, 20 in all, under the half-pixel rule. Every pixel on
// row 20 is either fully clear or fully opaque, even with antialiasing on.
TEST(SvgPaint, RectanglesKeepTheHalfPixelRuleAndStayCrisp) {
    TSVG_GDI doc;
    Load(doc, Svg("<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"#0000ff\"/>"));
    const Bitmap32 bmp = PaintDoc(doc, 40, 40, true);
    EXPECT_EQ(Extent(bmp, 20, true), std::make_pair(10, 29));
    EXPECT_EQ(Extent(bmp, 20, false), std::make_pair(10, 29));
    for (int x = 0; x < 40; ++x)
        EXPECT_TRUE(AlphaComponent(bmp.Pixel(x, 20)) == 0 || AlphaComponent(bmp.Pixel(x, 20)) == 255);
}

// After painting into a bitmap the document keeps the graphics of that paint
// for its transform, but the bitmap's pixels are out of its reach.
TEST(SvgPaint, TheKeptGraphicsKnowsItsTransformButDrawsNothingMore) {
    // PaintToBitmap32At leaves Graphics set, with the given offset in its transform. Painting
    // through it again after the bitmap is cleared must leave every pixel at 0.
    TSVG_GDI doc;
    Load(doc, Svg("<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"#0000ff\"/>"));
    Bitmap32 bmp(40, 40);
    doc.PaintToBitmap32At(bmp, 3, 4);
    ASSERT_NE(doc.Graphics, nullptr);
    EXPECT_DOUBLE_EQ(doc.Graphics->GetTransform().OffsetX(), 3);
    EXPECT_DOUBLE_EQ(doc.Graphics->GetTransform().OffsetY(), 4);
    bmp.Clear(0);
    doc.Paint(*doc.Graphics);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(bmp.Pixel(x, y), 0u) << x << "," << y;
}

// The group's translate moves the rect's corner from (40,50) to (50,50), and the rotation turns
// the rect about that corner.
TEST(SvgPaint, RotationTurnsRectanglesAboutTheirCornerOnly) {
    TSVG_GDI doc;
    Load(doc, Svg("<g transform=\"translate(10,0)\"><rect x=\"40\" y=\"50\" width=\"40\" height=\"10\" "
                  "rotate=\"90\" fill=\"#000000\"/></g>"
                  "<ellipse cx=\"150\" cy=\"20\" rx=\"30\" ry=\"5\" rotate=\"90\" fill=\"#000000\"/>"));
    const Bitmap32 bmp = PaintDoc(doc, 200, 100);
    // Turned about its transformed corner (50, 50): now x 40..50, y 50..90.
    EXPECT_TRUE(Painted(bmp, 45, 70));
    // (70,55) lies inside the unturned rect, x 50..90 and y 50..60, so it must now be empty.
    EXPECT_FALSE(Painted(bmp, 70, 55));
    // The ellipse stays lying.
    EXPECT_TRUE(Painted(bmp, 175, 20));
    // (150,40) would be inside the ellipse if it were turned, so rotate has no effect on ellipses.
    EXPECT_FALSE(Painted(bmp, 150, 40));
}

// A 100-high image paints rows 0..98, which is 99 rows, while its 2×2 picture is stretched over
// the box.
TEST(SvgPaint, ImagesAreOneUnitShort) {
    TSVG_GDI doc;
    Load(doc, Svg("<image x=\"0\" y=\"0\" width=\"10\" height=\"100\"/>"));
    auto *im = As<TSVGObjectImage>(doc, 0);
    im->Picture = QImage(2, 2, QImage::Format_ARGB32);
    im->Picture.fill(0xFF00FF00);
    const Bitmap32 bmp = PaintDoc(doc, 20, 120);
    EXPECT_EQ(Extent(bmp, 5, false), std::make_pair(0, 98));
}

// The gradient runs red to blue over x 0..50. At 60 it mirrors the colour at 40, and near 100 it
// is red again. The fill stays opaque throughout.
TEST(SvgPaint, LinearGradientFillMirrorsBeyondItsEnds) {
    TSVG_GDI doc;
    Load(doc, Svg("<linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"50\" y2=\"0\">"
                  "<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" stop-color=\"#0000ff\"/>"
                  "</linearGradient><rect x=\"0\" y=\"0\" width=\"150\" height=\"10\" fill=\"url(#g)\"/>"));
    const Bitmap32 bmp = PaintDoc(doc, 150, 10);
    EXPECT_GT(RedComponent(bmp.Pixel(1, 5)), 240);
    EXPECT_GT(BlueComponent(bmp.Pixel(49, 5)), 240);
    EXPECT_NEAR(RedComponent(bmp.Pixel(60, 5)), RedComponent(bmp.Pixel(40, 5)), 8);
    EXPECT_GT(RedComponent(bmp.Pixel(99, 5)), 240);
    EXPECT_EQ(AlphaComponent(bmp.Pixel(75, 5)), 255);
}

// In right-to-left text, "start" flips to Far and "end" to Near, while "middle" stays Center. An
// unknown anchor acts like "start". baseline-anchor "end" sets the line alignment to Far.
TEST(SvgPaint, TextFormatsFollowTheAnchorsAndTheDirection) {
    struct Case {
        const char *anchor;
        bool rtl;
        gdip::StringAlignment expected;
    };
    for (const Case c : {Case{"start", false, gdip::StringAlignment::Near},
                         Case{"start", true, gdip::StringAlignment::Far},
                         Case{"end", true, gdip::StringAlignment::Near},
                         Case{"middle", true, gdip::StringAlignment::Center},
                         Case{"other", true, gdip::StringAlignment::Far}}) {
        TSVG_GDI doc;
        doc.RightToLeft = c.rtl;
        Load(doc, Svg(QByteArray("<text text-anchor=\"") + c.anchor + "\" baseline-anchor=\"end\">A</text>"));
        auto *t = As<TSVGObjectText>(doc, 0);
        ASSERT_TRUE(t->StringFormat);
        EXPECT_EQ(t->StringFormat->GetAlignment(), c.expected) << c.anchor << c.rtl;
        EXPECT_EQ(t->StringFormat->GetLineAlignment(), gdip::StringAlignment::Far);
        EXPECT_EQ(bool(t->StringFormat->GetFormatFlags() & gdip::StringFormatFlagsDirectionRightToLeft), c.rtl);
        EXPECT_FLOAT_EQ(t->Font->GetSize(), 6.0f); // 8 × 0.75
        EXPECT_LT(t->BaselineOffset, 0);
    }
}

// The words must wrap within the box's 60 width (x 10..70). They must also be centred on the box's
// middle height, which is y 50 for a box from 10 to 90.
TEST(SvgPaint, TextRectanglesWrapInsideTheirBox) {
    TSVG_GDI doc;
    Load(doc, Svg("<textrect x=\"10\" y=\"10\" width=\"60\" height=\"80\" font-family=\"DejaVu Sans\" "
                  "font-size=\"16\" fill=\"#000000\">one two three four</textrect>"));
    const Bitmap32 bmp = PaintDoc(doc, 100, 100, true);
    int left = 100, right = -1, top = 100, bottom = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (AlphaComponent(bmp.Pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(left, 10);
    EXPECT_LE(right, 70);
    EXPECT_GT(bottom - top, 30); // several lines
    EXPECT_NEAR((top + bottom) / 2.0, 50, 6); // centred both ways
}

TEST(SvgPaint, HoverPicksTheLaterTextEdit) {
    TSVG_GDI doc;
    Load(doc, Svg("<textedit x=\"0\" y=\"0\" width=\"50\" height=\"50\"/>"
                  "<textedit x=\"25\" y=\"25\" width=\"50\" height=\"50\"/>"));
    // A Graphics with no target image is used here only for its transform.
    gdip::Graphics g(static_cast<QImage *>(nullptr));
    g.ScaleTransform(2, 2);
    // HoverAt maps page points through the scale of 2, so (60,60) becomes (30,30). It returns true
    // only when the hovered element changes: (70,70) is still the same element, so that call
    // returns false. A point outside both boxes clears HoveredObject once.
    EXPECT_TRUE(doc.HoverAt(60, 60, &g)); // page coordinates: both boxes are there
    EXPECT_EQ(doc.HoveredObject, doc.ObjectAt(1));
    EXPECT_FALSE(doc.HoverAt(70, 70, &g));
    EXPECT_TRUE(doc.HoverAt(190, 10, &g));
    EXPECT_EQ(doc.HoveredObject, nullptr);
    EXPECT_FALSE(doc.HoverAt(190, 10, &g));
    EXPECT_TRUE(doc.HoverAt(10, 10, &g));
    EXPECT_EQ(doc.HoveredObject, doc.ObjectAt(0));

    QRect r;
    // The box (25,25,50,50) scaled by 2 gives the page rect (50,50,100,100).
    doc.ObjectAt(1)->GetPageRect(&g, r);
    EXPECT_EQ(r, QRect(50, 50, 100, 100));
    EXPECT_FALSE(doc.ObjectAt(1)->HitTest(150, 100, &g)); // right edge is outside
    // GetBounds reports the box one unit up and to the left of its x and y.
    doc.ObjectAt(1)->GetBounds(r);
    EXPECT_EQ(r, QRect(24, 24, 50, 50));
}

TEST(SvgPaint, RichTextEditsAreCentredByTheirBaselineAnchor) {
    TSVG_GDI doc;
    Load(doc, Svg("<textedit x=\"0\" y=\"0\" width=\"100\" height=\"50\" baseline-anchor=\"middle\"/>"));
    auto *e = As<TSVGObjectTextEdit>(doc, 0);
    // A recorded text half as high as the box (in its own units).
    e->TextRecord.Text = QStringLiteral("{\\rtf1 x}");
    // The black block is 200×50 in the picture's own units. Fitted to the box width of 100, it
    // becomes 25 high, and centred in 50 rows it starts at 12.5. With the half-alpha threshold
    // that covers rows 12..36.
    e->TextRecord.Metafile = std::make_unique<TTextPicture>(300);
    {
        QPainter p(e->TextRecord.Metafile.get());
        p.fillRect(QRectF(0, 0, 200, 50), Qt::black);
    }
    const Bitmap32 bmp = PaintDoc(doc, 100, 60);
    EXPECT_EQ(Extent(bmp, 50, false), std::make_pair(12, 36)); // 25 rows from y = 12.5
    EXPECT_EQ(Extent(bmp, 25, true), std::make_pair(0, 99));
}

// Half-opaque red over opaque blue blends to about 128 red and 127 blue and stays opaque. The
// 10×10 square moves to 15..25, so (10,10) keeps the background colour.
TEST(SvgPaint, PaintToBitmapBlendsAtAnOffset) {
    TSVG_GDI doc;
    Load(doc, Svg("<polygon points=\"0,0 10,0 10,10 0,10\" fill=\"#ff0000\" fill-opacity=\"0.5\"/>"));
    Bitmap32 bmp(30, 30);
    bmp.Clear(Color32(0, 0, 255));
    doc.PaintToBitmap32At(bmp, 15, 15);
    const TColor32 inside = bmp.Pixel(20, 20);
    EXPECT_EQ(AlphaComponent(inside), 255);
    EXPECT_NEAR(RedComponent(inside), 128, 2);
    EXPECT_NEAR(BlueComponent(inside), 127, 2);
    EXPECT_EQ(bmp.Pixel(10, 10), Color32(0, 0, 255));
    // The graphics is kept for its transform but draws nothing more.
    ASSERT_NE(doc.Graphics, nullptr);
    EXPECT_TRUE(doc.Graphics->IsDetached());
    EXPECT_EQ(doc.Graphics->GetTransform().Map({0, 0}), QPointF(15, 15));
}

// AddToPath contributes two points for a line and four for a rect, and the rect's are shifted by
// half a pixel, so (10,10) becomes (9.5,9.5). The path's points are transformed, so (5,5) with
// translate(1,1) becomes (6,6). The circle contributes nothing, for 2 + 4 + 2 points in all.
TEST(SvgPaint, AddToPathCollectsLinesRectanglesAndPaths) {
    TSVG_GDI doc;
    Load(doc, Svg("<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/><rect x=\"10\" y=\"10\" width=\"5\" height=\"5\"/>"
                  "<path d=\"M0 0 L5 5\" transform=\"translate(1,1)\"/><circle r=\"5\"/>"));
    gdip::GraphicsPath path;
    for (const auto &obj : doc.Objects)
        obj->AddToPath(path);
    EXPECT_EQ(path.GetPointCount(), 2 + 4 + 2);
    EXPECT_EQ(path.Points()[2], QPointF(9.5, 9.5));
    EXPECT_EQ(path.Points()[7], QPointF(6, 6));
}

// ---- against rsvg-convert ---------------------------------------------------------

struct RsvgCase {
    // The case name goes into messages and, with spaces turned to underscores, into the picture
    // file names.
    const char *name;
    // The drawing in this program's dialect, loaded into TSVG_GDI. It is also the reference when
    // `svg` is empty.
    QByteArray ours;
    QByteArray svg;  // the same drawing in plain SVG; empty when identical
    bool halfPixel;  // shapes other than rectangles are placed with pixel edges on whole units
};

// Plain SVG that both renderers draw alike. Where the dialect differs on
// purpose, the reference is written to match it or the case is left out:
// - pen widths are 0.75 of the stroke width (points on a 96 dpi reference),
//   and dash lengths count in those pen widths: the reference states them;
// - dashes have flat ends whatever the line cap;
// - "rotate" turns a rectangle about its corner, "skewX" takes a factor,
//   and a transform list applies only its first function: not compared;
// - rectangles are drawn unsmoothed with GDI+'s half-pixel rule: compared
//   on whole coordinates with pixel centres on whole units;
// - polygons and paths fill with the even-odd rule: only simple shapes;
// - gradients are in user space and mirror beyond their ends: the
//   reference says gradientUnits="userSpaceOnUse" spreadMethod="reflect";
// - texts: fonts and layout differ, not compared.
std::vector<RsvgCase> RsvgCases() {
    // Wraps a body in a 200×150 SVG root, the same size as the bitmap painted for comparison.
    const auto svg = [](const QByteArray &body) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"150\">" + body + "</svg>";
    };
    // Reference widths are 0.75 of the dialect's: 4 becomes 3, and 2 becomes 1.5. For a dash of 6
    // at stroke 4, the pen is 3 wide and the dash is 6 × 0.75 = 4.5 pen widths, which comes to
    // 13.5 units. A gap of 3 likewise becomes 6.75.
    return {
        {"rectangles",
         svg("<rect x=\"10\" y=\"10\" width=\"80\" height=\"50\" fill=\"#c03030\"/>"
             "<rect x=\"60\" y=\"40\" width=\"100\" height=\"90\" fill=\"#3050c0\" fill-opacity=\"0.6\"/>"
             "<rect transform=\"translate(120,5)\" x=\"0\" y=\"0\" width=\"70\" height=\"30\" fill=\"#20a020\"/>"),
         {}, false},
        {"ellipses",
         svg("<circle cx=\"60\" cy=\"70\" r=\"45\" fill=\"#e0a020\" stroke=\"#402000\" stroke-width=\"4\"/>"
             "<ellipse cx=\"140\" cy=\"80\" rx=\"50\" ry=\"25\" fill=\"#2080c0\" fill-opacity=\"0.7\"/>"),
         svg("<circle cx=\"60\" cy=\"70\" r=\"45\" fill=\"#e0a020\" stroke=\"#402000\" stroke-width=\"3\"/>"
             "<ellipse cx=\"140\" cy=\"80\" rx=\"50\" ry=\"25\" fill=\"#2080c0\" fill-opacity=\"0.7\"/>"),
         true},
        {"polygon",
         svg("<polygon points=\"100,10 180,60 150,140 50,140 20,60\" fill=\"#8040a0\" stroke=\"#000000\" "
             "stroke-width=\"2\" style=\"stroke-linejoin:round\"/>"),
         svg("<polygon points=\"100,10 180,60 150,140 50,140 20,60\" fill=\"#8040a0\" stroke=\"#000000\" "
             "stroke-width=\"1.5\" stroke-linejoin=\"round\"/>"),
         true},
        {"paths",
         svg("<path d=\"M 20 130 C 40 20 160 20 180 130 L 140 130 C 130 80 70 80 60 130 Z\" fill=\"#208060\"/>"
             "<path d=\"M 10 20 L 190 20\" stroke=\"#c02020\" stroke-width=\"4\" fill=\"none\"/>"),
         svg("<path d=\"M 20 130 C 40 20 160 20 180 130 L 140 130 C 130 80 70 80 60 130 Z\" fill=\"#208060\"/>"
             "<path d=\"M 10 20 L 190 20\" stroke=\"#c02020\" stroke-width=\"3\" fill=\"none\"/>"),
         true},
        {"dashed lines",
         svg("<line x1=\"10\" y1=\"30\" x2=\"190\" y2=\"30\" stroke=\"#000000\" stroke-width=\"4\" "
             "stroke-dasharray=\"6,3\"/>"
             "<line x1=\"10\" y1=\"80\" x2=\"190\" y2=\"120\" stroke=\"#2040c0\" stroke-width=\"8\" "
             "style=\"stroke-linecap:round\"/>"),
         svg("<line x1=\"10\" y1=\"30\" x2=\"190\" y2=\"30\" stroke=\"#000000\" stroke-width=\"3\" "
             "stroke-dasharray=\"13.5,6.75\"/>"
             "<line x1=\"10\" y1=\"80\" x2=\"190\" y2=\"120\" stroke=\"#2040c0\" stroke-width=\"6\" "
             "stroke-linecap=\"round\"/>"),
         true},
        {"gradient",
         svg("<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" spreadMethod=\"reflect\" x1=\"0\" "
             "y1=\"0\" x2=\"80\" y2=\"40\"><stop offset=\"0\" stop-color=\"#ff8000\"/>"
             "<stop offset=\"0.5\" stop-color=\"#ffffff\"/><stop offset=\"1\" stop-color=\"#0040c0\"/>"
             "</linearGradient><rect x=\"0\" y=\"0\" width=\"200\" height=\"150\" fill=\"url(#g)\"/>"),
         {}, false},
        {"transforms",
         svg("<g transform=\"translate(100,75)\"><circle cx=\"0\" cy=\"0\" r=\"20\" fill=\"#c02060\" "
             "transform=\"scale(2,1)\"/><polygon points=\"-10,-10 10,-10 0,10\" fill=\"#ffffff\" "
             "transform=\"matrix(1 0 0.5 1 0 0)\"/></g>"
             "<polygon points=\"0,0 30,0 30,30 0,30\" fill=\"#406020\" transform=\"matrix(0.7 0.7 -0.7 0.7 30 90)\"/>"),
         {}, true},
    };
}

// The test needs rsvg-convert to render the reference and the compare tool for the PSNR. Both
// pictures sit on white. The Graphics lives in its own block, so it is gone before the bitmap's
// image is saved. A case passes at 35 dB or more.
TEST(SvgPaint, PlainSvgMatchesRsvg) {
    VTEST_REQUIRE_TOOL("rsvg-convert");
    VTEST_REQUIRE_TOOL("compare");
    QTemporaryDir dir;
    for (const RsvgCase &c : RsvgCases()) {
        const QString base = dir.filePath(QString::fromUtf8(c.name).replace(' ', '_'));
        const QByteArray reference = c.svg.isEmpty() ? c.ours : c.svg;
        vtest::WriteFileBytes(base + ".svg", reference);
        const vtest::ToolResult r =
            vtest::RunTool("rsvg-convert", {"-b", "white", "-o", base + "-rsvg.png", base + ".svg"});
        ASSERT_EQ(r.exitCode, 0) << c.name << r.err.constData();

        TSVG_GDI doc;
        Load(doc, c.ours);
        Bitmap32 bmp(200, 150);
        bmp.Clear(0xFFFFFFFF);
        {
            gdip::Graphics g(reinterpret_cast<uchar *>(bmp.Bits()), 200, 150, 200 * 4);
            g.SetSmoothingMode(gdip::SmoothingMode::AntiAlias);
            if (c.halfPixel)
                g.SetPixelOffsetMode(gdip::PixelOffsetMode::Half);
            doc.Paint(g);
        }
        ASSERT_TRUE(bmp.Image().save(base + "-ours.png"));
        const double psnr = vtest::MagickPsnr(base + "-ours.png", base + "-rsvg.png");
        EXPECT_GE(psnr, 35.0) << c.name << ": PSNR " << psnr << " dB, pictures in " << base.toStdString();
    }
}

// A drawing of one text element holding Chars characters: words on one
// line for "text", wrapped in a box for "textrect".
QByteArray LongTextDrawing(const char *kind, int chars) {
    // Builds "wordN " with N running 0..999 and repeating, until there are at least `chars` bytes.
    // It then cuts to exactly `chars`. Only "textrect" gets a 380×280 box, inside the 400×300
    // bitmap.
    QByteArray words;
    words.reserve(chars + 16);
    for (int i = 0; words.size() < chars; ++i)
        words += "word" + QByteArray::number(i % 1000) + ' ';
    words.truncate(chars);
    const QByteArray box = QByteArray(kind) == "textrect" ? " width=\"380\" height=\"280\"" : "";
    return Svg("<" + QByteArray(kind) + " x=\"10\" y=\"20\" font-size=\"12\"" + box + ">" + words + "</" + kind + ">");
}

// 300000 characters are painted into a 400×300 bitmap. The peak memory growth while painting must
// stay under 300 MiB (300 << 20 bytes). The painting lambda throws when fewer than 200 pixels are
// painted.
TEST(SvgPaint, LongTextsPaintOnlyWhatCanBeSeen) {
    for (const char *kind : {"text", "textrect"}) {
        TSVG_GDI doc;
        Load(doc, LongTextDrawing(kind, 300000));
        const qint64 growth = vtest::PeakMemoryGrowth([&] {
            const Bitmap32 bmp = PaintDoc(doc, 400, 300);
            int painted = 0;
            for (int y = 0; y < bmp.Height(); ++y)
                for (int x = 0; x < bmp.Width(); ++x)
                    painted += Painted(bmp, x, y) ? 1 : 0;
            if (painted < 200)
                throw std::runtime_error("no text painted");
        });
        EXPECT_GE(growth, 0) << kind << ": nothing painted";
        EXPECT_LT(growth, qint64(300) << 20) << kind;
    }

    // Past the cap, a text lays out as the cut text.
    QImage img(10, 10, QImage::Format_ARGB32);
    gdip::Graphics g(&img);
    const gdip::Font font("DejaVu Sans", 10, 0, gdip::Unit::Pixel);
    gdip::StringFormat f = gdip::StringFormat::GenericTypographic();
    f.SetFormatFlags(f.GetFormatFlags() | gdip::StringFormatFlagsNoWrap);
    const QRectF capped = g.MeasureString(QString(gdip::kMaxLayoutChars, 'a'), font, QRectF(), f);
    EXPECT_EQ(g.MeasureString(QString(gdip::kMaxLayoutChars + 5000, 'a'), font, QRectF(), f), capped);
    // Lines below a box's bottom are not laid out.
    int lines = 0;
    // A box 2.5 line spacings high lays out 3 lines, the partly visible third line included. The
    // lines below it are skipped.
    g.MeasureString(QString("a\nb\nc\nd\ne"), font, QRectF(0, 0, 100, 2.5 * font.LineSpacingRatio() * 10), f, &lines);
    EXPECT_EQ(lines, 3);
    // However tall the box, no more lines than the text has.
    for (const double height : {1e30, std::numeric_limits<double>::max()}) {
        g.MeasureString(QString("a\nb"), font, QRectF(0, 0, 100, height), f, &lines);
        EXPECT_EQ(lines, 2) << height;
    }
    g.Detach();
}

} // namespace
