// Print files of an order, judged by identify, jpeginfo, pngcheck and
// ImageMagick's own Lanczos; and the plain cropped copy.

#include "graphics/imaging/order_export.h"

#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/image_properties.h"
#include "graphics/imaging/image_tools.h"
#include "platform/graphics32/pixel_buffers.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/tests/image_fixtures.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Fixture for the order-export tests: Path names files inside the test's folder, and each test
// gets an empty order folder plus an in-memory ini whose img section RenderOrderImage reads
// (effect keys) and writes (fitsize).
class OrderExport : public vtest::TempDirTest {
protected:
    void SetUp() override {
        // Print files and cropped copies go into this folder, and RenderOrderImage fails when the
        // output folder does not exist, so it must be made first.
        QDir().mkpath(Path("order"));
        // The section starts empty, so no effects, overlays or fit size leak into a test unless
        // the test writes them.
        ini_ = TZuMemIniFile::FromText(QStringLiteral("[img]\n"));
    }
    // A W × H photograph whose outer sixths are red (left) and blue (right).
    QString MakePicture(const QString &name, int w, int h) {
        // The outer sixths use integer division: for 3000 wide, x < 500 is red, x ≥ 2500 is blue
        // and the middle 2000 columns are green; for 300 wide, the limits are 50 and 250.
        Bitmap32 b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.SetPixel(x, y, x < w / 6 ? Color32(220, 20, 20) : x >= w - w / 6 ? Color32(20, 20, 220)
                                                                                   : Color32(20, 180, 20));
        const QString file = Path(name);
        SaveBitmapAsJpeg(b.Image(), file, 95, false);
        return file;
    }
    QString Identify(const QString &file, const char *format = "%w %h %Q %[colorspace]") {
        const vtest::ToolResult r = vtest::RunTool(QStringLiteral("identify"), {"-format", format, file});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QString::fromUtf8(r.out).trimmed();
    }
    Bitmap32 Load(const QString &file) {
        Bitmap32 b;
        // EXPECT rather than ASSERT, so a failed load returns an empty bitmap and the test goes on
        // to report the other checks.
        EXPECT_TRUE(LoadImageToBitmap32(file, b)) << file.toStdString();
        return b;
    }
    std::unique_ptr<TZuMemIniFile> ini_;
};

// A 3000 × 2000 picture on a 100 × 100 mm page at 300 dpi: cropped to the
// centred square, or fitted whole. No filter file (an empty crop: the whole
// picture) and a filter file whose crop is the whole picture give the same.
TEST_F(OrderExport, PrintSizesQualityAndColourSpace) {
    VTEST_REQUIRE_TOOL("identify");
    VTEST_REQUIRE_TOOL("jpeginfo");
    // identify is the expected "width height quality colourspace" of the print file; fitsize is
    // the expected ini value in millimetres, empty when the picture is cropped to the page.
    struct Case {
        const char *what;
        bool filterFile, fit, grey;
        const char *identify, *fitsize;
    } cases[] = {
        {"no filter file", false, false, false, "1181 1181 90 sRGB", ""},
        {"whole-picture crop", true, false, false, "1181 1181 90 sRGB", ""},
        {"fitted", true, true, false, "1181 787 90 sRGB", "100.000;66.667"},
        {"grey", false, false, true, "1181 1181 90 Gray", ""},
    };
    // 100 mm at 300 dpi is 100 / 25.4 × 300 = 1181.1, so 1181 pixels; fitting the 3:2 picture
    // gives 1181 / 1.5 = 787.3, so 787 rows, and 100 × 2/3 = 66.667 mm of height.
    const QString picture = MakePicture(QStringLiteral("Photo.JPG"), 3000, 2000);
    for (const Case &c : cases) {
        // The filter file is named after the picture with .flt in place of its extension; removing
        // it makes the no-filter cases see none, whatever the previous case wrote.
        QFile::remove(Path("Photo.flt"));
        if (c.filterFile) {
            TFBImageProperties props;
            props.CropRect = {0, 0, 3000, 2000};
            props.FitToSize = c.fit;
            ASSERT_TRUE(SaveImageProperties(Path("Photo.flt"), props));
        }
        // Without this, a fitsize left by the fitted case would make a later cropped case read a
        // non-empty value.
        ini_->DeleteKey(QStringLiteral("img"), QStringLiteral("fitsize"));
        ASSERT_TRUE(RenderOrderImage(*ini_, QStringLiteral("img"), picture, Path("order"), 100, 100, 300, c.grey))
            << c.what;
        // The print file's name is the picture's base name in lower case with .image: Photo.JPG
        // becomes photo.image.
        const QString out = Path("order/photo.image");
        EXPECT_EQ(Identify(out), QLatin1String(c.identify)) << c.what;
        // jpeginfo -c decodes the whole file and ends its line with OK only if the data is intact.
        const vtest::ToolResult check = vtest::RunTool(QStringLiteral("jpeginfo"), {"-c", out});
        EXPECT_EQ(check.exitCode, 0) << c.what << check.out.toStdString();
        EXPECT_TRUE(check.out.trimmed().endsWith("OK")) << c.what << check.out.toStdString();
        EXPECT_EQ(ini_->ReadString(QStringLiteral("img"), QStringLiteral("fitsize")), QLatin1String(c.fitsize))
            << c.what;
        // The alpha file is written only when some pixel is translucent; a JPEG source has none.
        EXPECT_FALSE(QFileInfo::exists(Path("order/photo.ach"))) << c.what << ": no translucent pixels";
        const Bitmap32 print = Load(out);
        if (c.fit) {
            // Fitted, the whole width is shown: the red sixth spans columns 0 to about 197 of
            // 1181, so column 5 is red.
            EXPECT_GT(RedComponent(print.Pixel(5, 400)), 150) << "the red left sixth stays";
            EXPECT_GT(BlueComponent(print.Pixel(1175, 400)), 150);
        } else if (!c.grey) {
            // The centred 2000 × 2000 square runs from x = 500 to x = 2500, exactly the green
            // part, so both outer columns of the print are green.
            EXPECT_GT(GreenComponent(print.Pixel(3, 600)), 150) << c.what << ": only the centre";
            EXPECT_GT(GreenComponent(print.Pixel(1177, 600)), 150) << c.what;
        }
    }
}

// The print file is resampled straight from the part of the decoded picture
// it shows: byte for byte the file of that part copied out first and then
// resampled. The picture is noise to its edges, so a filter that read one
// pixel past the part would change the file.
TEST_F(OrderExport, PrintFilesAreThoseOfTheCroppedCopyResampled) {
    // Noise up to every edge makes any pixel read from outside the crop change the resampled
    // result.
    const QString picture = Path("noise.jpg");
    SaveBitmapAsJpeg(imgtest::Noise(640, 480, 12345), picture, 95, false);
    struct Case {
        const char *what;
        TRect32 crop;
        const char *cornerOrder;
        bool fit;
        float widthMm, heightMm; // at 254 dpi: a pixel a tenth of a millimetre
    } cases[] = {
        {"whole picture, the page's aspect, smaller", {}, "0123", false, 40, 20},
        {"crop, then the page's aspect, larger", {37, 21, 517, 381}, "0123", false, 70, 70},
        {"crop fitted, smaller", {101, 3, 598, 477}, "0123", true, 20, 20},
        {"turned a quarter, cropped", {5, 60, 475, 630}, "3012", false, 33, 17},
        {"mirrored, cropped to the page's size", {10, 20, 310, 220}, "1032", false, 30, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFBImageProperties props;
        props.CropRect = c.crop;
        props.CornerOrder = QLatin1String(c.cornerOrder);
        props.FitToSize = c.fit;
        ASSERT_TRUE(SaveImageProperties(Path("noise.flt"), props));
        ASSERT_TRUE(RenderOrderImage(*ini_, "img", picture, Path("order"), c.widthMm, c.heightMm, 254, false));

        // The copy first, then the resampling.
        Bitmap32 b = Load(picture);
        // The corner order is applied before the crop, so crop rectangles are in the turned
        // picture's coordinates; the turned case's crop reaches y = 630, which fits only the 480 ×
        // 640 turned picture.
        ASSERT_TRUE(ApplyCornerOrder(b, props.CornerOrder));
        if (!c.crop.IsEmpty())
            CropBitmap32ToRect(b, c.crop.ToQRect());
        // At 254 dpi, pixels are millimetres × 10: 40 × 20 mm gives 400 × 200.
        const int pageWidth = RoundHalfEvenInt(c.widthMm * 10), pageHeight = RoundHalfEvenInt(c.heightMm * 10);
        int width = pageWidth, height = pageHeight;
        const int w = b.Width(), h = b.Height();
        if (c.fit) {
            // Fitting keeps the crop's aspect and shrinks one page side: a 200 × 200 page with a
            // wider crop keeps width 200 and sets height to round(200 / aspect).
            if (double(pageWidth) / pageHeight > double(w) / h)
                width = RoundHalfEvenInt(pageHeight * double(w) / h);
            else
                height = RoundHalfEvenInt(pageWidth / (double(w) / h));
        } else if (double(pageWidth) / pageHeight >= double(w) / h) {
            // Page wider than the crop: keep the full width and take a centred band of height w /
            // page aspect. Whole picture 640 × 480 on 400 × 200 gives ch = 320, starting at row
            // 240 − 160 = 80.
            const int ch = RoundHalfEvenInt(w / (double(pageWidth) / pageHeight));
            CropBitmap32(b, 0, h / 2 - ch / 2, w, ch);
        } else {
            const int cw = RoundHalfEvenInt(double(pageWidth) / pageHeight * h);
            // With equal aspects the branch above is taken; for the mirrored case, 300 × 200 on a
            // 300 × 200 page gives ch = 200 at row 0, so nothing is cut.
            CropBitmap32(b, w / 2 - cw / 2, 0, cw, h);
        }
        ASSERT_TRUE(ResampleBitmap32Checked(b, width, height, TStretchFilter::sfLanczos));
        // Quality 90, matching the quality identify reports for print files in the first test.
        ASSERT_TRUE(SaveBitmap32ViaGdiPlus(b, Path("expected.image"), 90));
        const QByteArray printed = vtest::ReadFileBytes(Path("order/noise.image"));
        EXPECT_EQ(Load(Path("order/noise.image")).Image().size(), QSize(width, height));
        // Compares the encoded bytes, so the print file must take the same decode, crop, resample
        // and encode steps in the same order.
        EXPECT_TRUE(printed == vtest::ReadFileBytes(Path("expected.image")));
    }
}

// While an order's jobs keep the buffers of big pictures, a photograph
// decoded into the buffer that another one left prints byte for byte as
// one decoded into a fresh buffer.
TEST_F(OrderExport, PrintFilesFromAKeptBufferAreThoseFromAFreshOne) {
    // 2048 × 1100 × 4 = 9,011,200 bytes; the static_assert keeps the picture at or above the size
    // whose buffers are kept.
    constexpr int kW = 2048, kH = 1100;
    static_assert(qint64(kW) * kH * 4 >= kKeptPixelBufferMin);
    const QString photo = Path("noise.jpg");
    SaveBitmapAsJpeg(imgtest::Noise(kW, kH, 777), photo, 92, false);
    const QString earlier = MakePicture(QStringLiteral("earlier.jpg"), kW, kH);
    // Renders, then reads the file at the path OrderImageOutput gives for the same request, so the
    // test does not repeat the output naming rule.
    const auto print = [&](const QString &file) {
        EXPECT_TRUE(RenderOrderImage(*ini_, "img", file, Path("order"), 80, 60, 300, false));
        return vtest::ReadFileBytes(OrderImageOutput(OrderImageRequest(*ini_, "img", file, Path("order"), 80, 60,
                                                                       300, false)));
    };
    // Made before any keeper exists, so this decode gets a fresh buffer.
    const QByteArray fresh = print(photo);
    ASSERT_FALSE(fresh.isEmpty());
    // Buffers are kept only while the keeper lives.
    TPixelBufferKeeper keeper;
    // The earlier picture has the same size and different pixels, so the next decode reuses a
    // buffer that is full of old data, not empty.
    print(earlier);
    EXPECT_GE(KeptPixelBytes(), kKeptPixelBufferMin) << "the earlier photograph's buffer is kept";
    EXPECT_TRUE(print(photo) == fresh);
}

// Each bad input returns false without leaving a print file; the last call shows that the same
// picture succeeds once the inputs are valid.
TEST_F(OrderExport, FailedStepsGiveFalseAndNoFile) {
    const QString picture = MakePicture(QStringLiteral("p.jpg"), 300, 200);
    const QString out = Path("order/p.image");
    EXPECT_FALSE(RenderOrderImage(*ini_, "img", Path("missing.jpg"), Path("order"), 50, 50, 300, false));
    TFBImageProperties props;
    // The picture is 300 wide, so a right edge of 350 lies outside it.
    props.CropRect = {250, 0, 350, 200}; // past the right edge
    ASSERT_TRUE(SaveImageProperties(Path("p.flt"), props));
    EXPECT_FALSE(RenderOrderImage(*ini_, "img", picture, Path("order"), 50, 50, 300, false));
    EXPECT_FALSE(QFileInfo::exists(out));
    // An unreadable filter file counts as an error, while a missing one means no crop, as the call
    // after its removal shows.
    vtest::WriteFileBytes(Path("p.flt"), "FLTR\x01");
    EXPECT_FALSE(RenderOrderImage(*ini_, "img", picture, Path("order"), 50, 50, 300, false))
        << "a damaged filter file would print without the crop";
    QFile::remove(Path("p.flt"));
    EXPECT_FALSE(RenderOrderImage(*ini_, "img", picture, Path("order"), 0, 50, 300, false)) << "no print size";
    // 50 mm at 1e9 dpi is about 1.97e9 pixels per side, too large to print.
    EXPECT_FALSE(RenderOrderImage(*ini_, "img", picture, Path("order"), 50, 50, 1e9, false)) << "too big to print";
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_FALSE(RenderOrderImage(*ini_, "img", picture, Path("no/such/folder"), 50, 50, 300, false));
    EXPECT_TRUE(RenderOrderImage(*ini_, "img", picture, Path("order"), 50, 50, 300, false));
}

// Orientation and crop from the filter file, then the adjustments.
TEST_F(OrderExport, OrientedCroppedAndAdjusted) {
    // Turned a quarter, the 300 × 200 picture becomes 200 × 300, and its red sixth becomes the top
    // 50 rows.
    const QString picture = MakePicture(QStringLiteral("turn.jpg"), 300, 200);
    TFBImageProperties props;
    props.CornerOrder = QStringLiteral("3012"); // a quarter turn clockwise: red on top
    // 200 × 150 at 254 dpi is 20 × 15 mm, the same aspect, so fitting keeps it pixel for pixel.
    props.CropRect = {0, 0, 200, 150};          // the top half, as shown
    props.FitToSize = true;
    props.Toning = tnGrey;
    ASSERT_TRUE(SaveImageProperties(Path("turn.flt"), props));
    // One pixel a tenth of a millimetre.
    ASSERT_TRUE(RenderOrderImage(*ini_, "img", picture, Path("order"), 20, 15, 254, false));
    const Bitmap32 print = Load(Path("order/turn.image"));
    EXPECT_EQ(print.Width(), 200);
    EXPECT_EQ(print.Height(), 150);
    // Row 10 lies in the red band and row 100 in the green one.
    const TColor32 top = print.Pixel(100, 10), middle = print.Pixel(100, 100);
    EXPECT_NEAR(RedComponent(top), BlueComponent(top), 3) << "grey toning";
    // After grey toning, the red band's grey comes out darker than the green band's.
    EXPECT_LT(RedComponent(top), RedComponent(middle)) << "the red sixth is darker grey than green";
}

// The overlay's blue becomes the alpha; the alpha goes to an 8-bit PNG with
// a 256-entry grey palette beside the print file.
TEST_F(OrderExport, OverlayAndAlphaFile) {
    VTEST_REQUIRE_TOOL("pngcheck");
    const QString picture = MakePicture(QStringLiteral("over.jpg"), 300, 200);
    // White left half and black right half: through the overlay's blue channel, alpha is 255 on
    // the left and 0 on the right.
    Bitmap32 overlay(30, 20);
    overlay.Clear(Color32(0, 0, 0));
    overlay.FillRect(QRect(0, 0, 15, 20), Color32(255, 255, 255));
    QByteArray png;
    ASSERT_TRUE(EncodePng(overlay.Image(), png));
    // The overlay file is the picture's base name plus .e2.image, matching the effect2 keys.
    vtest::WriteFileBytes(Path("over.e2.image"), png);
    ini_->WriteString("img", "effect2", "vignette");
    for (const char *order : {"", "2301;1"}) {
        // An empty effectp2 leaves the overlay as it is; an order starting with '2' is expected to
        // swap its left and right halves.
        ini_->WriteString("img", "effectp2", QLatin1String(order));
        QFile::remove(Path("order/over.ach"));
        // 76.2 × 50.8 mm is 3 × 2 inches; at 100 dpi that is 300 × 200, the size the 30 × 20
        // overlay is scaled to.
        ASSERT_TRUE(RenderOrderImage(*ini_, "img", picture, Path("order"), 76.2f, 50.8f, 100, false)) << order;
        const QString ach = Path("order/over.ach");
        const vtest::ToolResult check = vtest::RunTool(QStringLiteral("pngcheck"), {"-v", ach});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        EXPECT_TRUE(check.out.contains("8-bit palette")) << check.out.toStdString();
        // 768 bytes of palette is 256 entries of three bytes each.
        EXPECT_TRUE(check.out.contains("length 768: 256 palette entries")) << check.out.toStdString();
        const QImage alpha = imgtest::MagickPixels(ach);
        ASSERT_EQ(alpha.size(), QSize(300, 200));
        const bool turned = order[0] == '2';
        EXPECT_EQ(qRed(alpha.pixel(10, 100)), turned ? 0 : 255) << order;
        EXPECT_EQ(qRed(alpha.pixel(290, 100)), turned ? 255 : 0) << order;
        EXPECT_EQ(Load(Path("order/over.image")).Width(), 300);
    }
    // A missing overlay is skipped: the print file is still written, opaque.
    QFile::remove(Path("over.e2.image"));
    // Removed first, so its absence afterwards shows that this render wrote no alpha file.
    QFile::remove(Path("order/over.ach"));
    EXPECT_TRUE(RenderOrderImage(*ini_, "img", picture, Path("order"), 76.2f, 50.8f, 100, false));
    EXPECT_FALSE(QFileInfo::exists(Path("order/over.ach")));
}

// 900 × 600 down to 300 × 200 is an exact third, so ImageMagick's Lanczos gives a reference that
// needs no cropping.
TEST_F(OrderExport, LanczosStepAgreesWithImageMagick) {
    VTEST_REQUIRE_TOOL("convert");
    QStringList photo = imgtest::PhotoArgs(900, 600);
    photo << "-depth" << "8" << Path("plasma.png");
    ASSERT_TRUE(imgtest::Convert(photo));
    ASSERT_TRUE(imgtest::Convert({Path("plasma.png"), "-filter", "Lanczos", "-resize", "300x200!", Path("ref.png")}));
    // 3 × 2 inches at 100 dpi.
    ASSERT_TRUE(RenderOrderImage(*ini_, "img", Path("plasma.png"), Path("order"), 76.2f, 50.8f, 100, false));
    // What JPEG quality 90 with halved chroma alone costs the reference.
    ASSERT_TRUE(imgtest::Convert({Path("ref.png"), "-quality", "90", "-sampling-factor", "2x2", Path("ref.jpg")}));
    // The PSNR that JPEG encoding alone costs the reference sets the floor the print file is held
    // to.
    const double jpegOnly = vtest::MagickPsnr(Path("ref.jpg"), Path("ref.png"));
    const double psnr = vtest::MagickPsnr(Path("order/plasma.image"), Path("ref.png"));
    EXPECT_GE(psnr, 30.0);
    EXPECT_GE(psnr, jpegOnly - 0.5) << "the resampling adds next to nothing to the JPEG's loss";
}

TEST_F(OrderExport, CroppedCopies) {
    VTEST_REQUIRE_TOOL("identify");
    // A 40 × 30 blue picture whose left 10 columns are red but fully transparent.
    Bitmap32 rgba(40, 30);
    rgba.Clear(Color32(0, 0, 255));
    rgba.FillRect(QRect(0, 0, 10, 30), Color32(255, 0, 0, 0));
    QByteArray png;
    ASSERT_TRUE(EncodePng(rgba.Image(), png));
    vtest::WriteFileBytes(Path("Shape.PNG"), png);

    // A crop from 5 to 25 by 0 to 20 gives 20 × 20; the copy keeps the extension but lower-cases
    // the name: Shape.PNG becomes shape.png.
    ASSERT_TRUE(ExportCroppedImage(Path("Shape.PNG"), Path("order"), {5, 0, 25, 20}, false));
    const QString out = Path("order/shape.png");
    EXPECT_EQ(vtest::ReadFileBytes(out).left(4), QByteArray("\x89PNG")) << "written as PNG";
    const Bitmap32 copy = Load(out);
    ASSERT_EQ(copy.Width(), 20);
    ASSERT_EQ(copy.Height(), 20);
    // Copy pixel (0, 0) is source x = 5, inside the transparent columns, so it comes out white;
    // copy x = 10 is source x = 15, which is blue.
    EXPECT_EQ(copy.Pixel(0, 0), Color32(255, 255, 255)) << "transparent parts on white";
    EXPECT_EQ(copy.Pixel(10, 10), Color32(0, 0, 255));

    ASSERT_TRUE(ExportCroppedImage(Path("Shape.PNG"), Path("order"), {0, 0, 40, 30}, true));
    EXPECT_EQ(Identify(out, "%m %w %h %[colorspace]"), QStringLiteral("JPEG 40 30 Gray"))
        << "grey copies are JPEG whatever the name";
    // Right edge 50 on a 40-wide picture.
    EXPECT_FALSE(ExportCroppedImage(Path("Shape.PNG"), Path("order"), {30, 0, 50, 30}, false)) << "past the edge";
    EXPECT_FALSE(ExportCroppedImage(Path("none.png"), Path("order"), {0, 0, 1, 1}, false));
}

// A background without a crop stores -1 in each field: an empty crop is the
// whole picture for the copy and for the print file alike.
TEST_F(OrderExport, EmptyCropsMeanTheWholePicture) {
    const QString picture = MakePicture(QStringLiteral("bg.jpg"), 60, 40);
    // All -1, the default, right left of left, and zero height: each is treated as no crop.
    const TRect32 crops[] = {{-1, -1, -1, -1}, {}, {10, 10, 5, 30}, {10, 10, 30, 10}};
    for (const TRect32 &crop : crops) {
        const QString what = QStringLiteral("%1 %2 %3 %4").arg(crop.Left).arg(crop.Top).arg(crop.Right).arg(crop.Bottom);
        // Removed first, so a copy left by the previous crop cannot pass for this one.
        QFile::remove(Path("order/bg.jpg"));
        ASSERT_TRUE(ExportCroppedImage(picture, Path("order"), crop, false)) << what.toStdString();
        const Bitmap32 copy = Load(Path("order/bg.jpg"));
        EXPECT_EQ(copy.Image().size(), QSize(60, 40)) << what.toStdString();
        EXPECT_GT(RedComponent(copy.Pixel(2, 20)), 150) << what.toStdString() << ": the red left edge stays";
        EXPECT_GT(BlueComponent(copy.Pixel(57, 20)), 150) << what.toStdString();

        TFBImageProperties props;
        props.CropRect = crop;
        props.FitToSize = true;
        ASSERT_TRUE(SaveImageProperties(Path("bg.flt"), props));
        // 60 × 40 mm at 254 dpi is 600 × 400, the picture's own 3:2 aspect, so fitting scales it
        // by exactly 10.
        ASSERT_TRUE(RenderOrderImage(*ini_, "img", picture, Path("order"), 60, 40, 254, false)) << what.toStdString();
        const Bitmap32 print = Load(Path("order/bg.image"));
        EXPECT_EQ(print.Image().size(), QSize(600, 400)) << what.toStdString();
        // Print column 20 is source column 2, inside the 10-pixel red sixth; column 580 is source
        // column 58, inside the blue one.
        EXPECT_GT(RedComponent(print.Pixel(20, 200)), 150) << what.toStdString();
        EXPECT_GT(BlueComponent(print.Pixel(580, 200)), 150) << what.toStdString();
    }
}

} // namespace
