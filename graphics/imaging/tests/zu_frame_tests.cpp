// Picture frames: the frame file, the two drawing modes, and the
// recolouring of a picture.

#include "graphics/imaging/zu_frame.h"

#include "core/formats/pc1.h"
#include "core/formats/tests/format_fixtures.h"
#include "core/util/secrets.h"
#include "graphics/vector/tests/svg_test_support.h"
#include "tests/support/test_support.h"

#include <QPainter>

#include <cmath>

namespace {

using fixture::Chunk;
using fixture::Int32;

// kRed and kGreen are the two signal colours the frame draws in. kBlue matches neither, so a band
// pixel that took the frame colour can be told apart from a signal pixel left behind.
constexpr TColor32 kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF2040C0;

// An octagon of radius R about the origin, as polygon points.
QString Octagon(double r, double sx = 1, double sy = 1, double dx = 0, double dy = 0) {
    QStringList pts;
    for (int i = 0; i < 8; ++i) {
        // Starting at π/8 and stepping by π/4 puts a flat side across each axis rather than a
        // corner. For R 100 the sides cross the axes at 100·cos(π/8) ≈ 92.4, and for R 70 at ≈
        // 64.7. SX and SY scale the points before DX and DY shift them, and each coordinate is
        // written with three decimals.
        const double a = M_PI / 8 + i * M_PI / 4;
        pts << QStringLiteral("%1,%2")
                   .arg(r * std::cos(a) * sx + dx, 0, 'f', 3)
                   .arg(r * std::sin(a) * sy + dy, 0, 'f', 3);
    }
    return pts.join(u' ');
}

// A 200 by 200 stroke frame. Polygon "1" (radius 100) is the band that AdjustPaint paints red, and
// polygon "2" (radius 70) is the inside it paints green. The smoothing attribute is accepted and
// has no effect.
QByteArray StrokeFrame() {
    return ("<?xml version=\"1.0\"?><svg width=\"200\" height=\"200\"><rendering width=\"200\" "
            "height=\"200\" "
            "mode=\"stroke\" smoothing=\"2\"/><polygon id=\"1\" points=\"" +
            Octagon(100) + "\"/><polygon id=\"2\" points=\"" + Octagon(70) + "\"/></svg>")
        .toUtf8();
}

// A 200 by 100 fill frame whose ellipse about the origin has radii of half the extent, so once
// scaled it exactly spans the target.
QByteArray FillFrame() {
    return "<?xml version=\"1.0\"?><svg width=\"200\" height=\"100\"><rendering width=\"200\" "
           "height=\"100\" "
           "mode=\"fill\"/><ellipse cx=\"0\" cy=\"0\" rx=\"100\" ry=\"50\"/></svg>";
}

// Gives each test its own temporary directory, reached through Path.
class ZuFrameFiles : public vtest::TempDirTest {};

TEST_F(ZuFrameFiles, ReadsTheScrambledShapeOfAFrameFile) {
    // WriteFrameFile puts the 10-byte header first, so the DATA chunk tag lands at offset 10 and
    // the XML appears nowhere in plain text.
    WriteFrameFile(Path("oval.image"), FillFrame());
    const QByteArray file = vtest::ReadFileBytes(Path("oval.image"));
    EXPECT_EQ(file.left(4), "FRAM");
    EXPECT_EQ(file.mid(10, 4), "DATA");
    EXPECT_FALSE(file.contains("ellipse")) << "the shape is scrambled";

    TZuFrame frame(Path("oval.image"));
    EXPECT_FALSE(frame.StrokeMode);
    EXPECT_EQ(frame.GetBounds(), QRect(0, 0, 200, 100));
    // Only the ellipse becomes an object.
    ASSERT_EQ(frame.Objects.size(), 1u) << "the rendering element draws nothing";

    // Other chunks before the shape are skipped.
    const QByteArray data = Pc1EncryptBytes(StrokeFrame(), SecretBytes(TSecret::Pc1FrameKey));
    // The six header bytes after the tag are left zero because the reader skips them. The INFO
    // chunk must be stepped over before DATA is found.
    vtest::WriteFileBytes(Path("two.image"), "FRAM" + QByteArray(6, '\0') + Chunk("INFO", "abc") +
                                                 Chunk("DATA", data));
    TZuFrame two(Path("two.image"));
    EXPECT_TRUE(two.StrokeMode);
    EXPECT_EQ(two.Objects.size(), 2u);

    struct Bad {
        const char *name;
        QByteArray bytes;
    };
    // Chopping one byte makes the DATA length claim more bytes than the file holds, which the walk
    // treats as no DATA chunk at all. "FRA" is too short to hold the tag.
    const Bad aborts[] = {
        {"no tag", "FRAX" + QByteArray(6, '\0') + Chunk("DATA", data)},
        {"no shape", "FRAM" + QByteArray(6, '\0') + Chunk("INFO", "abc")},
        {"a shape past the end", "FRAM" + QByteArray(6, '\0') + Chunk("DATA", data).chopped(1)},
        {"too short", "FRA"},
    };
    for (const Bad &b : aborts) {
        vtest::WriteFileBytes(Path("bad.image"), b.bytes);
        EXPECT_THROW(TZuFrame(Path("bad.image")), EFrameAbort) << b.name;
    }
    // A file that cannot be opened raises EFOpenError, not EFrameAbort, so callers can tell the
    // two apart.
    EXPECT_THROW(TZuFrame(Path("missing.image")), EFOpenError);
}

TEST(ZuFrame, TheRenderingElementConfiguresTheFrame) {
    struct Case {
        const char *attributes;
        int width, height;
        bool stroke;
    };
    // Text that does not parse as an integer ("12.5", "abc") becomes 0, while "$10" is read as 16
    // and "-3" is kept. The mode comparison is case-sensitive, so "Stroke" means fill. Without a
    // mode attribute StrokeMode keeps its default of true.
    const Case cases[] = {
        {"width=\"120\" height=\"80\" mode=\"stroke\"", 120, 80, true},
        {"width=\"120\" height=\"80\" mode=\"fill\"", 120, 80, false},
        {"width=\"12.5\" height=\"abc\" mode=\"Stroke\"", 0, 0, false},
        {"width=\"$10\" height=\"-3\"", 16, -3, true},
    };
    for (const Case &c : cases) {
        TZuFrame frame;
        svgtest::Load(frame, QByteArray("<svg width=\"1\" height=\"1\"><rendering ") +
                                 c.attributes + "/></svg>");
        EXPECT_EQ(frame.RenderingWidth, c.width) << c.attributes;
        EXPECT_EQ(frame.RenderingHeight, c.height) << c.attributes;
        EXPECT_EQ(frame.StrokeMode, c.stroke) << c.attributes;
        // The rendering element configures the frame but adds no object.
        EXPECT_TRUE(frame.IsEmpty());
    }
}

TEST(ZuFrame, SignalColoursDecideEveryPixel) {
    struct Case {
        TColor32 drawn, picture, expected;
    };
    // Only exactly 0 clears a pixel and only exactly opaque 0xFFFF0000 takes the frame colour.
    // Every other drawn value, including an almost-opaque red and a fully transparent red, leaves
    // the picture pixel as it was.
    const Case cases[] = {
        {0x00000000, 0xFF808080, 0},          // nothing drawn: transparent
        {kRed, 0xFF808080, kBlue},            // the band: the frame colour
        {kGreen, 0xFF808080, 0xFF808080},     // the inside keeps the picture
        {0xFF807F00, 0xFF808080, 0xFF808080}, // an edge mixture keeps it too
        {0xFEFF0000, 0xFF808080, 0xFF808080}, // red that is not quite opaque
        {0x00FF0000, 0xFF808080, 0xFF808080}, // transparent, but not black
    };
    TZuFrame frame;
    frame.FrameColor = kBlue;
    const int n = int(std::size(cases));
    Bitmap32 picture(n, 1), drawn(n, 1);
    for (int i = 0; i < n; ++i) {
        picture.SetPixel(i, 0, cases[i].picture);
        drawn.SetPixel(i, 0, cases[i].drawn);
    }
    frame.ReplaceSignalColours(picture, drawn);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(picture.Pixel(i, 0), cases[i].expected) << i;
    // A 2 by 2 drawing against an n by 1 picture must throw before any pixel is touched.
    Bitmap32 other(2, 2);
    EXPECT_THROW(frame.ReplaceSignalColours(picture, other), EZuError);
}

// A picture of many colours, none of them transparent.
Bitmap32 Photo(int w, int h) {
    // Each pixel's colour follows its x and y, so a pixel that was moved, cleared or recoloured
    // differs from the original at that spot.
    Bitmap32 bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.SetPixel(x, y, Color32(x * 255 / w, y * 255 / h, 128));
    return bmp;
}

TEST(ZuFrame, StrokeFramesPaintTheBandInTheFrameColourAndClearTheOutside) {
    TZuFrame frame;
    svgtest::Load(frame, StrokeFrame());
    const Bitmap32 photo = Photo(240, 200);
    // With line width 0 the scale is 200/200.5 ≈ 0.9975. The outer octagon's top then lies at 100
    // − 92.4·0.9975 ≈ 7.8 and the inner one's at 100 − 64.7·0.9975 ≈ 35.5. With width 8 the scale
    // is 192/200.5 ≈ 0.958 and the inner top moves down to ≈ 38.1.
    for (float lw : {0.f, 8.f}) {
        Bitmap32 picture = photo;
        frame.FrameColor = kBlue;
        frame.LineWidth = lw;
        // The target's centre is (120, 100), which is where the shape's origin is drawn.
        frame.TargetRect = QRect(20, 0, 200, 200);
        frame.ApplyToBitmap(picture);
        EXPECT_EQ(picture.Pixel(5, 100), 0u) << "beside the target";
        EXPECT_EQ(picture.Pixel(30, 8), 0u) << "outside the octagon's corner";
        EXPECT_EQ(picture.Pixel(120, 100), photo.Pixel(120, 100)) << "inside";
        // y 12 lies between the outer top (≈ 7.8) and the inner top at both widths, so it is
        // always band.
        EXPECT_EQ(picture.Pixel(120, 12), kBlue) << "in the band";
        // Without a line the band ends where the window begins.
        EXPECT_EQ(picture.Pixel(120, 37), lw == 0 ? photo.Pixel(120, 37) : kBlue) << lw;
        // Graphics must be null again once ApplyToBitmap returns.
        EXPECT_EQ(frame.Graphics, nullptr) << "the graphics died with the paint";
    }
}

TEST(ZuFrame, FillFramesAreDrawnAtTheTargetsCentre) {
    TZuFrame frame;
    svgtest::Load(frame, FillFrame());
    const Bitmap32 photo = Photo(240, 180);
    Bitmap32 picture = photo;
    frame.FrameColor = kBlue;
    frame.LineWidth = 6;
    // Pass 0 scales by 160/200 = 80/100 = 0.8, giving radii 80 by 40 (x 60 to 220, y 50 to 130).
    // Pass 1 insets by 2·6 = 12, giving 148/200 = 0.74 and 68/100 = 0.68, so radii 74 by 34 (x 66
    // to 214, y 56 to 124). That leaves a ring 6 pixels wide on each side.
    frame.TargetRect = QRect(60, 50, 160, 80); // centre (140, 90)
    frame.ApplyToBitmap(picture);
    EXPECT_EQ(picture.Pixel(140, 90), photo.Pixel(140, 90));
    // The point (80, 40) would lie inside the ellipse only if the shape were centred at half the
    // target's size from the bitmap's corner. It is above the ellipse's top at y 50.
    EXPECT_EQ(picture.Pixel(80, 40), 0u)
        << "half the target's size from the bitmap's corner is outside";
    EXPECT_EQ(picture.Pixel(62, 90), kBlue) << "left end of the ring";
    EXPECT_EQ(picture.Pixel(217, 90), kBlue) << "right end of the ring";
    EXPECT_EQ(picture.Pixel(140, 52), kBlue) << "top of the ring";
    EXPECT_EQ(picture.Pixel(140, 60), photo.Pixel(140, 60)) << "below the ring";
    EXPECT_EQ(picture.Pixel(230, 90), 0u);

    // Without an extent the drawing cannot be scaled.
    TZuFrame flat;
    svgtest::Load(
        flat, "<svg width=\"1\" height=\"1\"><rendering width=\"0\" height=\"50\" mode=\"fill\"/>"
              "<ellipse cx=\"0\" cy=\"0\" rx=\"10\" ry=\"10\"/></svg>");
    flat.TargetRect = QRect(0, 0, 20, 20);
    Bitmap32 small = Photo(20, 20);
    EXPECT_THROW(flat.ApplyToBitmap(small), EZuError);
    EXPECT_EQ(small.Pixel(10, 10), Photo(20, 20).Pixel(10, 10)) << "the picture is left as it was";
}

// ---- against rsvg-convert -----------------------------------------------------

// The signal drawing over white, as a picture file.
void SaveDrawnOnWhite(TZuFrame &Frame, int W, int H, const QString &File) {
    // The frame is painted into a separate bitmap of the given size, not onto a picture, so only
    // the signal colours and the untouched transparent pixels end up in it.
    Bitmap32 drawn;
    drawn.SetSize(W, H);
    Frame.PaintToBitmap32At(drawn, 0, 0);
    // Compositing over white matches rsvg-convert's "-b white", so the parts where nothing was
    // drawn compare as white in both images.
    QImage out(W, H, QImage::Format_ARGB32);
    out.fill(0xFFFFFFFF);
    QPainter(&out).drawImage(0, 0, drawn.Image());
    ASSERT_TRUE(out.save(File));
}

class ZuFrameOutside : public vtest::TempDirTest {};

// The same shapes in plain SVG, with the scale and placement written out and
// drawn without smoothing as the frames are; shifted by half a pixel because
// the frame's pixel centres lie on whole coordinates.
TEST_F(ZuFrameOutside, BandAndInsideMatchRsvgInBothModes) {
    VTEST_REQUIRE_TOOL("rsvg-convert");
    VTEST_REQUIRE_TOOL("compare");
    // Stroke mode scales by (300 − 10)/200.5 ≈ 1.446 and (220 − 10)/200.5 ≈ 1.047 about the centre
    // (150, 110). Fill mode draws radii 150 by 110 in red, then 140 by 100 in green.
    const int W = 300, H = 220;
    const double lw = 10;
    const auto svg = [&](const QString &body) {
        return QStringLiteral(
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                   "shape-rendering=\"crispEdges\"><g "
                   "transform=\"translate(0.5,0.5)\">%3</g></svg>")
            .arg(W)
            .arg(H)
            .arg(body)
            .toUtf8();
    };
    // Stroke mode: the points are scaled, the pen (3/4 of the line width) is not.
    const double sx = (W - lw) / 200.5, sy = (H - lw) / 200.5;
    // A line width of 10 gives a red pen 7.5 wide on both polygons. This matches AdjustPaint,
    // which strokes every object in red.
    const QString pen = QStringLiteral(" stroke=\"#ff0000\" stroke-width=\"%1\"").arg(0.75 * lw);
    const QByteArray strokeSvg =
        svg(QStringLiteral("<polygon points=\"%1\" fill=\"#ff0000\"%3/><polygon points=\"%2\" "
                           "fill=\"#00ff00\"%3/>")
                .arg(Octagon(100, sx, sy, W / 2.0, H / 2.0), Octagon(70, sx, sy, W / 2.0, H / 2.0),
                     pen));
    // Fill mode: the ellipse twice, the second smaller by the line width on every side.
    const QByteArray fillSvg =
        svg(QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" fill=\"#ff0000\"/>"
                           "<ellipse cx=\"%1\" cy=\"%2\" rx=\"%5\" ry=\"%6\" fill=\"#00ff00\"/>")
                .arg(W / 2.0)
                .arg(H / 2.0)
                .arg(W / 2.0)
                .arg(H / 2.0)
                .arg((W - 2 * lw) / 2)
                .arg((H - 2 * lw) / 2));
    struct Case {
        const char *name;
        QByteArray frame, reference;
    };
    // Only the rendering element's extent matters here. The svg element's own size of 1 by 1 does
    // not affect the scale.
    const QByteArray fillFrame =
        "<svg width=\"1\" height=\"1\"><rendering width=\"200\" height=\"100\" mode=\"fill\"/>"
        "<ellipse cx=\"0\" cy=\"0\" rx=\"100\" ry=\"50\"/></svg>";
    for (const Case &c :
         {Case{"stroke", StrokeFrame(), strokeSvg}, Case{"fill", fillFrame, fillSvg}}) {
        TZuFrame frame;
        svgtest::Load(frame, c.frame);
        frame.LineWidth = float(lw);
        frame.TargetRect = QRect(0, 0, W, H);
        // Each mode writes its own three files. The failure message prints the directory so the
        // two PNGs can be inspected.
        const QString base = Path(QString::fromLatin1(c.name));
        SaveDrawnOnWhite(frame, W, H, base + "-ours.png");
        vtest::WriteFileBytes(base + ".svg", c.reference);
        const auto r = vtest::RunTool("rsvg-convert",
                                      {"-b", "white", "-o", base + "-rsvg.png", base + ".svg"});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // A PSNR of 32 dB or more counts as a match. This allows for the edge pixels where the two
        // renderers differ.
        const double psnr = vtest::MagickPsnr(base + "-ours.png", base + "-rsvg.png");
        EXPECT_GE(psnr, 32.0) << c.name << ": PSNR " << psnr << " dB in "
                              << tmp_.path().toStdString();
    }
}

} // namespace
