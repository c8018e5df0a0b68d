// A drawing with every element kind painted into a 32-bit bitmap, compared
// with a reference picture that was checked by eye. Set
// VOLUMBRA_UPDATE_REFERENCES=1 to write a new reference after a deliberate
// change, and look at it before committing it.

#include "graphics/vector/tests/svg_table_support.h"

#include "core/util/printer_dc.h"
#include "graphics/richtext/rtf_tools.h"
#include "platform/graphics32/bitmap32.h"
#include "tests/support/test_support.h"

#include <QFile>

#include <cmath>

using namespace svgtest;

namespace {

// Peak signal to noise ratio over the colour channels of two pictures of one
// size, drawn over white; 1000 for identical pictures.
double Psnr(const QImage &a, const QImage &b) {
    const auto onWhite = [](QRgb c, int channel) {
        const int v = channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
        return (v * qAlpha(c) + 255 * (255 - qAlpha(c))) / 255.0;
    };
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const double d = onWhite(a.pixel(x, y), ch) - onWhite(b.pixel(x, y), ch);
                sum += d * d;
            }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 1000 : 10 * std::log10(255.0 * 255.0 / mse);
}

class SvgReference : public vtest::TempDirTest {};

TEST_F(SvgReference, EveryKindPaintsLikeTheReferencePicture) {
    static const auto dc = std::make_shared<TPrinterDC>(QStringLiteral("reference"), 300);
    ASSERT_TRUE(InitRtfEngine(dc));
    const QString fixtures = vtest::SourcePath(QStringLiteral("graphics/vector/tests/fixtures"));
    ASSERT_TRUE(QFile::copy(fixtures + "/every_kind.svg", Path("every_kind.svg")));
    WriteTextTable(Path("every_kind.dbf"),
                   {{"greeting", "Hello from the table", ""},
                    {"rich", "Rich text from the table, laid out by the text engine", ""}});

    TSVG_GDI doc;
    doc.LoadFromFile(Path("every_kind.svg"));
    ASSERT_EQ(doc.Objects.size(), 24u);
    Bitmap32 bmp(400, 300);
    bmp.Clear(0xFFFFFFFF);
    doc.PaintToBitmap32(bmp);

    const QString reference = fixtures + "/every_kind.png";
    if (qEnvironmentVariableIntValue("VOLUMBRA_UPDATE_REFERENCES") == 1) {
        ASSERT_TRUE(bmp.Image().save(reference));
    }
    const QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << "no reference picture " << reference.toStdString();
    ASSERT_EQ(expected.size(), QSize(400, 300));
    const QString actual = Path("every_kind-actual.png");
    bmp.Image().save(actual);
    // Glyph edges may differ a little between font library versions.
    EXPECT_GE(Psnr(bmp.Image(), expected.convertToFormat(QImage::Format_ARGB32)), 32.0)
        << "painted picture: " << actual.toStdString();
}

} // namespace
