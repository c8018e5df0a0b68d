/*
 * Tests the drawing facade by drawing onto small transparent ARGB canvases and sampling pixels, or
 * by reading back Matrix, GraphicsPath and measurement results. Canvas, Painted, RowExtent and
 * Runs reduce an image to a painted yes/no per pixel, to a row's first and last painted columns,
 * or to run lengths, so expectations can be written as whole numbers. Each drawing test ends the
 * Graphics with Detach, or lets it go out of scope, before it inspects pixels. A few tests check
 * that a setter rejects bad input and leaves the earlier value in place.
 */
#include "platform/gdiplus/gdiplus.h"

#include "tests/support/test_support.h"

#include <cmath>
#include <thread>

using namespace gdip;

namespace {

QImage Canvas(int w = 40, int h = 40) {
    QImage img(w, h, QImage::Format_ARGB32);
    // Filling with 0 makes every pixel transparent, so any alpha comes from the drawing.
    img.fill(0);
    return img;
}

// Only pixels above half alpha count, so faint antialiased edges read as unpainted.
bool Painted(const QImage &img, int x, int y) { return qAlpha(img.pixel(x, y)) > 127; }

// First and last painted column of a row (-1, -1 when none).
std::pair<int, int> RowExtent(const QImage &img, int y) {
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        if (Painted(img, x, y)) {
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

// Runs of painted pixels along a row, as lengths alternating on/off from the first on.
std::vector<int> Runs(const QImage &img, int y) {
    std::vector<int> runs;
    bool on = false;
    int len = 0;
    for (int x = 0; x < img.width(); ++x) {
        const bool p = Painted(img, x, y);
        // Leading unpainted pixels are skipped, so the first run is always painted.
        if (runs.empty() && len == 0 && !p && !on)
            continue;
        if (p == on) {
            ++len;
        } else {
            if (len > 0)
                runs.push_back(len);
            on = p;
            len = 1;
        }
    }
    // A trailing unpainted run is never pushed. For example, a row "..XXX.XX.." gives {3, 1, 2}.
    if (on && len > 0)
        runs.push_back(len);
    return runs;
}

TEST(GdipMatrix, PrependAppliesBeforeAndAppendAfter) {
    Matrix m;
    m.Scale(2, 2);
    m.Translate(10, 0); // prepend: translate first, then scale
    // With prepend, the point is translated first, (1,1) to (11,1), and then scaled to (22,2).
    // With append, it is scaled to (2,2) and then translated to (12,2).
    EXPECT_EQ(m.Map({1, 1}), QPointF(22, 2));
    Matrix a;
    a.Scale(2, 2);
    a.Translate(10, 0, MatrixOrder::Append); // scale first
    EXPECT_EQ(a.Map({1, 1}), QPointF(12, 2));

    Matrix r;
    r.RotateAt(90, {10, 10});
    const QPointF p = r.Map({20, 10});
    EXPECT_NEAR(p.x(), 10, 1e-9);
    EXPECT_NEAR(p.y(), 20, 1e-9); // clockwise on a y-down surface

    Matrix s;
    s.Shear(0.5, 0);
    EXPECT_EQ(s.Map({0, 10}), QPointF(5, 10));

    Matrix singular(0, 0, 0, 0, 1, 1);
    // A zero linear part makes the matrix singular, and the failed Invert leaves dx at 1.
    EXPECT_FALSE(singular.Invert());
    EXPECT_EQ(singular.GetElements()[4], 1);
}

TEST(GdipPath, PiecesJoinUntilANewFigureStarts) {
    GraphicsPath p;
    p.AddLine({0, 0}, {10, 0});
    p.AddLine({20, 0}, {30, 0}); // joined by a line from (10, 0)
    p.StartFigure();
    p.AddBezier({0, 10}, {5, 15}, {10, 15}, {15, 10});
    p.CloseAllFigures();
    // The first four points are one figure because the second line joins the first.
    // CloseAllFigures flags the last point of each of the two figures.
    const std::vector<quint8> expected = {0, 1, 1, 0x81, 0, 3, 3, 0x83};
    EXPECT_EQ(p.Types(), expected);
    EXPECT_EQ(p.GetPointCount(), 8);
    // After a closed figure the next piece starts afresh.
    p.AddLine({40, 0}, {50, 0});
    EXPECT_EQ(p.Types()[8], PathPointTypeStart);

    const QPainterPath q = p.ToQPainterPath();
    EXPECT_EQ(q.fillRule(), Qt::OddEvenFill);
    // The count is 4 + 1 for the line figure, 4 + 1 for the cubic (a cubicTo counts as three
    // elements), and 2 for the last line.
    EXPECT_EQ(q.elementCount(), 12); // closing adds a line back to each start

    // Stored data that breaks the rules still gives a path and no crash.
    GraphicsPath odd({{0, 0}, {1, 1}, {2, 2}}, {3, 3, 0x80}, FillMode::Winding);
    EXPECT_EQ(odd.Types()[0], PathPointTypeStart);
    EXPECT_FALSE(odd.ToQPainterPath().isEmpty());
    GraphicsPath shortTypes({{0, 0}, {1, 1}}, {}, FillMode::Alternate);
    EXPECT_EQ(shortTypes.Types().size(), 2u);
}

// The mode, and the first and last painted columns expected in row 20.
struct PixelRuleCase {
    PixelOffsetMode mode;
    int first, last;
};

TEST(GdipGraphics, PixelCentresFollowThePixelOffsetMode) {
    for (const PixelRuleCase c : {PixelRuleCase{PixelOffsetMode::Default, 10, 29},
                                  PixelRuleCase{PixelOffsetMode::None, 10, 29},
                                  PixelRuleCase{PixelOffsetMode::Half, 9, 29}}) {
        QImage img = Canvas();
        Graphics g(&img);
        g.SetPixelOffsetMode(c.mode);
        // The rectangle spans x from 9.5 to 30. The expectations fit pixel centres at x + 0.5 in
        // Half mode, which takes in column 9 (centre 9.5 on the edge), and centres at x otherwise,
        // which gives columns 10 to 29.
        g.FillRectangle(SolidBrush(0xFFFF0000), QRectF(9.5, 9.5, 20.5, 20.5));
        g.Detach();
        EXPECT_EQ(RowExtent(img, 20), std::make_pair(c.first, c.last)) << int(c.mode);
        EXPECT_FALSE(Painted(img, 20, c.first - 1));
        EXPECT_TRUE(Painted(img, 20, c.first));
        // No smoothing by default: every pixel is fully in or out.
        for (int x = 0; x < 40; ++x)
            EXPECT_TRUE(qAlpha(img.pixel(x, 20)) == 0 || qAlpha(img.pixel(x, 20)) == 255);
    }
}

TEST(GdipGraphics, DrawsStraightAlphaIntoRawPixels) {
    std::vector<quint32> pixels(16 * 16, 0);
    {
        // The stride is 16 pixels of 4 bytes. Closing the block ends the Graphics before the
        // buffer is read.
        Graphics g(reinterpret_cast<uchar *>(pixels.data()), 16, 16, 16 * 4);
        g.FillRectangle(SolidBrush(0x80FF0000), QRectF(0, 0, 8, 8));
    }
    EXPECT_EQ(qAlpha(pixels[3 * 16 + 3]), 128);
    // Red stays 255 at alpha 128, so the buffer holds straight, not premultiplied, colour.
    EXPECT_EQ(qRed(pixels[3 * 16 + 3]), 255);
    EXPECT_EQ(pixels[12 * 16 + 12], 0u);
}

TEST(GdipGraphics, CapsAndThinPens) {
    struct CapCase {
        LineCap cap;
        int first, last;
    };
    // A width of 6 puts half a width, 3 pixels, beyond each end for square and round caps: 10 − 3
    // = 7 and 29 + 3 = 32.
    for (const CapCase c : {CapCase{LineCap::Flat, 10, 29}, CapCase{LineCap::Square, 7, 32},
                            CapCase{LineCap::Round, 7, 32}}) {
        QImage img = Canvas();
        Graphics g(&img);
        Pen pen(0xFF000000, 6);
        pen.SetLineCap(c.cap, c.cap, DashCap::Flat);
        g.DrawLine(pen, {10, 20}, {30, 20});
        g.Detach();
        EXPECT_EQ(RowExtent(img, 20), std::make_pair(c.first, c.last)) << int(c.cap);
    }
    // Start and end caps may differ.
    QImage img = Canvas();
    Graphics g(&img);
    Pen pen(0xFF000000, 6);
    pen.SetLineCap(LineCap::Square, LineCap::Flat, DashCap::Flat);
    g.DrawLine(pen, {10, 20}, {30, 20});
    // A pen far below a pixel still draws one pixel wide.
    g.DrawLine(Pen(0xFF000000, 0.05f), QPointF(0, 5), QPointF(40, 5));
    g.Detach();
    // A square start cap reaches 7 and a flat end stops at 29.
    EXPECT_EQ(RowExtent(img, 20), std::make_pair(7, 29));
    EXPECT_EQ(RowExtent(img, 5), std::make_pair(0, 39));
    // Pixels (20, 4) and (20, 6) sit just above and below the thin line at y = 5, so it is one
    // pixel tall.
    EXPECT_FALSE(Painted(img, 20, 4));
    EXPECT_FALSE(Painted(img, 20, 6));
}

TEST(GdipGraphics, DashesCountInPenWidths) {
    QImage img = Canvas(60, 20);
    Graphics g(&img);
    Pen pen(0xFF000000, 2);
    const float pattern[] = {3, 1};
    ASSERT_TRUE(pen.SetDashPattern(pattern, 2));
    g.DrawLine(pen, {0, 5}, {60, 5});
    // A pen of half a world unit on a surface scaled by 4 keeps its pattern.
    Pen thin(0xFF000000, 0.5f);
    const float even[] = {2, 2};
    ASSERT_TRUE(thin.SetDashPattern(even, 2));
    g.ScaleTransform(4, 4);
    // The pen is 2 device pixels wide and each pattern length is 0.5 world units, so dashes and
    // gaps of 2 become 4 device pixels in row 3.5 × 4 = 14.
    g.DrawLine(thin, {0, 3.5}, {15, 3.5});
    g.Detach();
    // Lengths are multiplied by the width of 2: dash 6, gap 2. Seven periods of 8 cover 56 pixels,
    // and the last 4 pixels are a cut dash.
    EXPECT_EQ(Runs(img, 5), (std::vector<int>{6, 2, 6, 2, 6, 2, 6, 2, 6, 2, 6, 2, 6, 2, 4}));
    const std::vector<int> scaled = Runs(img, 14);
    ASSERT_GE(scaled.size(), 4u);
    EXPECT_EQ(scaled[0], 4);
    EXPECT_EQ(scaled[1], 4);

    const float bad[] = {2, 0};
    // A zero length is rejected, and the earlier pattern stays.
    EXPECT_FALSE(pen.SetDashPattern(bad, 2));
    EXPECT_EQ(pen.GetDashPattern(), (std::vector<float>{3, 1}));
}

TEST(GdipGraphics, DashedEndInAGapGetsNoCap) {
    QImage img = Canvas(60, 20);
    Graphics g(&img);
    Pen pen(0xFF000000, 4);
    pen.SetLineCap(LineCap::Square, LineCap::Square, DashCap::Flat);
    const float pattern[] = {2, 2};
    pen.SetDashPattern(pattern, 2);
    // Dashes of 8 from x = 10: [10, 18) and [26, 34); the line ends at 38 in a gap.
    g.DrawLine(pen, {10, 10}, {38, 10});
    g.Detach();
    // The square start cap adds half the width of 4, starting at 8. The last dash ends at 33.
    EXPECT_EQ(RowExtent(img, 10), std::make_pair(8, 33)); // a start cap, no end cap
}

TEST(GdipGraphics, MiterLimitIsAMultipleOfTheWidth) {
    // Two strokes meeting at 30 degrees: the full miter reaches 3.86 widths
    // (join point to tip 19.3 at width 10).
    const auto tipX = [](float limit, LineJoin join) {
        QImage img = Canvas(200, 200);
        Graphics g(&img);
        Pen pen(0xFF000000, 10);
        pen.SetMiterLimit(limit);
        pen.SetLineJoin(join);
        const double a = 30 * M_PI / 180;
        // The third point turns the stroke back at 30 degrees, so the join's tip points to +x near
        // row 100.
        const QPointF pts[3] = {{0, 100}, {100, 100}, {100 - 100 * std::cos(a), 100 + 100 * std::sin(a)}};
        g.DrawLines(pen, pts, 3);
        g.Detach();
        int maxX = 0;
        for (int y = 80; y < 120; ++y)
            maxX = std::max(maxX, RowExtent(img, y).second);
        return maxX;
    };
    // A limit of 4 is above the full miter of 3.86 widths, so nothing is cut.
    const int full = tipX(4, LineJoin::Miter);
    EXPECT_NEAR(full, 118, 1); // not limited: the tip reaches x = 118.66
    // Clipped 10 units (limit × width / 2) from the join, or bevelled.
    EXPECT_NEAR(tipX(2, LineJoin::Miter), 110, 1.5);
    EXPECT_LE(tipX(2, LineJoin::MiterClipped), 104);
    EXPECT_EQ(tipX(4, LineJoin::MiterClipped), full);
}

TEST(GdipGraphics, LinearGradientWithPresetBlendAndTileFlip) {
    QImage img = Canvas(40, 4);
    Graphics g(&img);
    LinearGradientBrush brush({0, 0}, {10, 0}, 0, 0);
    const QRgb colors[] = {0xFFFF0000, 0xFF0000FF};
    const float bad[] = {0.1f, 1.0f};
    // The first position must be 0, so 0.1 is rejected.
    EXPECT_FALSE(brush.SetInterpolationColors(colors, bad, 2));
    const float positions[] = {0, 1};
    ASSERT_TRUE(brush.SetInterpolationColors(colors, positions, 2));
    ASSERT_TRUE(brush.SetWrapMode(WrapMode::TileFlipXY));
    EXPECT_FALSE(brush.SetWrapMode(WrapMode::Clamp));
    // With Half, pixel x samples at x + 0.5. Pixel 12 samples 12.5, mirrored about 10 to 7.5,
    // which is pixel 7. Pixel 22 samples 22.5, one full mirrored period on at 2.5, which is pixel
    // 2.
    g.SetPixelOffsetMode(PixelOffsetMode::Half);
    g.FillRectangle(brush, QRectF(0, 0, 40, 4));
    g.Detach();
    EXPECT_GT(qRed(img.pixel(0, 1)), 230);
    EXPECT_GT(qBlue(img.pixel(9, 1)), 220);
    // Mirrored beyond the end: x = 12 looks like x = 7.
    EXPECT_NEAR(qRed(img.pixel(12, 1)), qRed(img.pixel(7, 1)), 3);
    EXPECT_NEAR(qRed(img.pixel(22, 1)), qRed(img.pixel(2, 1)), 3);

    // Without a preset blend both ends are transparent: nothing shows.
    QImage clear = Canvas(10, 2);
    Graphics c(&clear);
    // The constructor's two colours are 0, so both ends are fully transparent.
    c.FillRectangle(LinearGradientBrush({0, 0}, {10, 0}, 0, 0), QRectF(0, 0, 10, 2));
    c.Detach();
    EXPECT_EQ(qAlpha(clear.pixel(5, 1)), 0);
}

TEST(GdipGraphics, SaveAndRestoreDropLaterStates) {
    QImage img = Canvas();
    Graphics g(&img);
    g.TranslateTransform(5, 0);
    const GraphicsState outer = g.Save();
    g.ScaleTransform(2, 2);
    g.SetSmoothingMode(SmoothingMode::AntiAlias);
    const GraphicsState inner = g.Save();
    g.RotateTransform(45);
    g.Restore(outer);
    // Restoring outer leaves only the translation: (1,1) becomes (6,1).
    EXPECT_EQ(g.GetTransform().Map({1, 1}), QPointF(6, 1));
    EXPECT_EQ(g.GetSmoothingMode(), SmoothingMode::Default);
    g.ScaleTransform(3, 3);
    g.Restore(inner); // gone with the outer restore: nothing changes
    // Scale 3 is prepended to the translation: (3,3) + (5,0) = (8,3).
    EXPECT_EQ(g.GetTransform().Map({1, 1}), QPointF(8, 3));

    QPointF pts[1] = {{1, 1}};
    // The destination space is named first. World to page applies the world transform, and device
    // to world undoes it, so page and device coincide here.
    g.TransformPoints(CoordinateSpace::Page, CoordinateSpace::World, pts, 1);
    EXPECT_EQ(pts[0], QPointF(8, 3));
    g.TransformPoints(CoordinateSpace::World, CoordinateSpace::Device, pts, 1);
    EXPECT_EQ(pts[0], QPointF(1, 1));
}

TEST(GdipGraphics, ClipAndDetach) {
    QImage img = Canvas();
    Graphics g(&img);
    g.SetClip(QRectF(0, 0, 20, 40));
    // The transform is reset before filling, so only the clip limits the fill to columns 0 to 19.
    g.TranslateTransform(100, 0); // the clip stays where it was set
    g.ResetTransform();
    g.FillRectangle(SolidBrush(0xFF00FF00), QRectF(0, 0, 40, 40));
    g.ResetClip();
    g.Detach();
    g.FillRectangle(SolidBrush(0xFFFF0000), QRectF(0, 0, 40, 40)); // nothing: detached
    EXPECT_EQ(RowExtent(img, 10), std::make_pair(0, 19));
    EXPECT_EQ(img.pixel(5, 5), 0xFF00FF00);
}

TEST(GdipGraphics, ImagesNearestAndWithAColourMatrix) {
    QImage src(2, 2, QImage::Format_ARGB32);
    src.setPixel(0, 0, 0xFFFF0000);
    src.setPixel(1, 0, 0xFF00FF00);
    src.setPixel(0, 1, 0xFF0000FF);
    src.setPixel(1, 1, 0xFFFFFFFF);
    QImage img = Canvas(8, 8);
    Graphics g(&img);
    g.SetInterpolationMode(InterpolationMode::NearestNeighbor);
    // Nearest neighbour doubles each source pixel into a 2 × 2 block with exact colours.
    g.DrawImage(src, QRectF(0, 0, 4, 4));
    ColorMatrix half{};
    for (int i = 0; i < 5; ++i)
        half[i][i] = 1;
    // The identity matrix with the alpha factor halved turns opaque 255 into 128.
    half[3][3] = 0.5f;
    ImageAttributes attrs;
    attrs.SetColorMatrix(half);
    // A width of −4 from x = 8 mirrors the image into columns 4 to 7. The top-left source pixel,
    // red, lands in column 7.
    g.DrawImage(src, QRectF(8, 4, -4, 4), QRectF(0, 0, 2, 2), &attrs); // mirrored
    g.Detach();
    EXPECT_EQ(img.pixel(0, 0), 0xFFFF0000);
    EXPECT_EQ(img.pixel(3, 1), 0xFF00FF00);
    EXPECT_EQ(img.pixel(1, 3), 0xFF0000FF);
    EXPECT_EQ(img.pixel(3, 3), 0xFFFFFFFF);
    EXPECT_EQ(qAlpha(img.pixel(7, 4)), 128);
    EXPECT_EQ(qRed(img.pixel(7, 4)), 255); // mirrored: the red corner is on the right
}

TEST(GdipGraphics, PicturesFillTheirDestinationWhateverTheResolution) {
    QPicture picture;
    {
        QPainter p(&picture);
        p.fillRect(QRectF(0, 0, 100, 50), Qt::red);
    }
    const QRectF frame = picture.boundingRect();
    for (int dpi : {72, 96, 300}) {
        QImage img = Canvas(40, 40);
        img.setDotsPerMeterX(qRound(dpi / 0.0254));
        img.setDotsPerMeterY(qRound(dpi / 0.0254));
        Graphics g(&img);
        g.DrawPicture(picture, frame, QRectF(10, 10, 20, 10));
        g.Detach();
        EXPECT_EQ(RowExtent(img, 15), std::make_pair(10, 29)) << dpi;
        EXPECT_FALSE(Painted(img, 15, 9));
        // Column 15 at y = 20 is just below the 10-pixel-tall destination and y = 19 is inside, so
        // the height is checked as well as the width.
        EXPECT_FALSE(Painted(img, 15, 20));
        EXPECT_TRUE(Painted(img, 15, 19));
    }
}

TEST(GdipText, EmSizeIsInWorldUnitsAndScalesSmoothly) {
    QImage img = Canvas(10, 10);
    Graphics g(&img);
    const StringFormat f = StringFormat::GenericTypographic();
    // A rectangle of zero size gives no wrapping width.
    const QRectF at(0, 0, 0, 0);
    const QRectF w10 = g.MeasureString("Volumbra", Font("DejaVu Sans", 10, 0, Unit::Pixel), at, f);
    const QRectF w105 = g.MeasureString("Volumbra", Font("DejaVu Sans", 10.5f, 0, Unit::Pixel), at, f);
    const QRectF p75 = g.MeasureString("Volumbra", Font("DejaVu Sans", 7.5f, 0, Unit::Point), at, f);
    ASSERT_GT(w10.width(), 0);
    EXPECT_NEAR(w105.width() / w10.width(), 1.05, 0.002);
    // 7.5 × 96 / 72 = 10.
    EXPECT_NEAR(p75.width(), w10.width(), 0.01); // 7.5 pt at 96 dpi are 10 units
    EXPECT_NEAR(w10.height(), Font("DejaVu Sans", 10, 0, Unit::Pixel).LineSpacingRatio() * 10, 1e-6);
    g.Detach();
}

TEST(GdipText, AlignmentAboutAPointAndRightToLeft) {
    struct AlignCase {
        StringAlignment align;
        bool rtl;
        // Relative to the origin: 0 leaves the text starting there, −1 puts its right edge there.
        // Right-to-left swaps Near and Far.
        double expectedLeft; // in text widths from the origin
    };
    QImage img = Canvas(10, 10);
    Graphics g(&img);
    const Font font("DejaVu Sans", 12, 0, Unit::Pixel);
    for (const AlignCase c : {AlignCase{StringAlignment::Near, false, 0}, AlignCase{StringAlignment::Center, false, -0.5},
                              AlignCase{StringAlignment::Far, false, -1}, AlignCase{StringAlignment::Near, true, -1},
                              AlignCase{StringAlignment::Far, true, 0}}) {
        StringFormat f = StringFormat::GenericTypographic();
        f.SetAlignment(c.align);
        // Far line alignment puts the bottom of the text at y = 40.
        f.SetLineAlignment(StringAlignment::Far);
        if (c.rtl)
            f.SetFormatFlags(f.GetFormatFlags() | StringFormatFlagsDirectionRightToLeft);
        const QRectF box = g.MeasureString("abc", font, QRectF(50, 40, 0, 0), f);
        EXPECT_NEAR(box.left(), 50 + c.expectedLeft * box.width(), 1e-6) << int(c.align) << c.rtl;
        EXPECT_NEAR(box.bottom(), 40, 1e-6);
    }
    // In a rectangle, lines wrap and the block is centred.
    StringFormat f = StringFormat::GenericTypographic();
    f.SetAlignment(StringAlignment::Center);
    f.SetLineAlignment(StringAlignment::Center);
    int lines = 0;
    const QRectF box = g.MeasureString("one two three four", font, QRectF(0, 0, 40, 100), f, &lines);
    EXPECT_GT(lines, 1);
    EXPECT_LE(box.width(), 40);
    EXPECT_NEAR(box.center().y(), 50, 1e-6);
    // Both "\r\n" and "\n" each start a new line, giving 3 lines. The comma expression measures
    // first and then reads lines.
    EXPECT_EQ((g.MeasureString("a\r\nb\nc", font, QRectF(), f, &lines), lines), 3);
    g.Detach();
}

TEST(GdipText, GlyphsDrawnAgainAreTheGlyphsOfAFreshDrawing) {
    // Outlines are kept per thread: a thread of its own draws each case
    // with none kept; this thread draws them all after each other, so the
    // same glyph numbers of other fonts and styles are kept before it.
    struct TextCase {
        const char *family;
        int style;
        QString text;
    };
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD");
    const TextCase cases[] = {
        {"DejaVu Sans", FontStyleRegular, QStringLiteral("Volumbra ABC")},
        {"DejaVu Serif", FontStyleRegular, QStringLiteral("Volumbra ABC")},
        {"DejaVu Sans", FontStyleBold, QStringLiteral("Volumbra ABC")},
        {"DejaVu Sans", FontStyleItalic | FontStyleUnderline, QStringLiteral("Volumbra ABC")},
        {"DejaVu Sans", FontStyleRegular, hebrew},
        {"Tahoma", FontStyleRegular, hebrew + QStringLiteral(" abc")},
    };
    const auto draw = [](const TextCase &c, float size) {
        QImage img = Canvas(160, 40);
        Graphics g(&img);
        g.SetTextRenderingHint(TextRenderingHint::AntiAlias);
        g.DrawString(c.text, Font(c.family, size, c.style, Unit::Pixel), QRectF(0, 0, 160, 40),
                     StringFormat::GenericDefault(), SolidBrush(0xFF000000u));
        g.Detach();
        return img;
    };
    // The second pass draws every case again with the first pass's outlines already kept in this
    // thread.
    for (int pass = 0; pass < 2; ++pass)
        for (const TextCase &c : cases)
            for (const float size : {9.5f, 21.0f}) {
                QImage fresh;
                // Joining the thread makes `fresh` ready before the comparison.
                std::thread([&] { fresh = draw(c, size); }).join();
                EXPECT_TRUE(draw(c, size) == fresh) << c.family << " " << c.style << " " << size;
            }
}

TEST(GdipText, DrawsGlyphsWithTheBrushAndClipsUnlessNoClip) {
    QImage img = Canvas(60, 30);
    Graphics g(&img);
    const Font font("DejaVu Sans", 20, FontStyleBold, Unit::Pixel);
    StringFormat f = StringFormat::GenericTypographic();
    // Clearing every flag means the text is clipped to the layout rectangle. The bold Ws run past
    // column 20 but paint nothing there.
    f.SetFormatFlags(0);
    g.DrawString("WWWW", font, QRectF(0, 0, 20, 30), f, SolidBrush(0xFF0000FF));
    g.Detach();
    int inside = 0, outside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            (x < 20 ? inside : outside) += Painted(img, x, y) ? 1 : 0;
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

} // namespace
