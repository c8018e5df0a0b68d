// Colours, measure units, positions and fitting.
#include "core/util/colors.h"
#include "core/util/geometry.h"
#include "core/util/tests/german_locale.h"
#include "core/util/text_values.h"
#include "core/util/units.h"

#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>

#include <cmath>

namespace {

// TColor keeps red in the low byte and blue in the third, here 0x1000FF; the hex texts print red
// first, as "FF0010".
constexpr TColor kRed255Green0Blue16 = 0xFF | (0x00 << 8) | (0x10 << 16);

TEST(Colors, HexTexts) {
    // Alpha leads the text: 128 is "80".
    EXPECT_EQ(AlphaRgbToHex(128, kRed255Green0Blue16), QStringLiteral("#80FF0010"));
    EXPECT_EQ(RgbToHexOpaque(kRed255Green0Blue16), QStringLiteral("#FFFF0010"));
    EXPECT_EQ(RgbToHex(kRed255Green0Blue16), QStringLiteral("#FF0010"));
}

// Eight digits read as AARRGGBB, and six digits give alpha 0. Malformed text gives 0, not the
// default; only the empty text returns the default 0xDEADBEEF.
TEST(Colors, HexToRgb) {
    const struct { const char *text; QRgb expected; } cases[] = {
        {"#FF102030", qRgba(16, 32, 48, 255)},
        {"102030", qRgba(16, 32, 48, 0)},
        {"$ff", 255},
        {"#80ff0010", 0x80FF0010},
        {"xyz", 0},
        {"#", 0},
        {"#123456789", 0},
        {"12 34", 0},
        {"", 0xDEADBEEF}, // the default
    };
    for (const auto &c : cases)
        EXPECT_EQ(HexToRgb(QString::fromLatin1(c.text), 0xDEADBEEF), c.expected) << c.text;
    // The result puts red in the low byte: red 0x10, green 0x20 and blue 0x30 become 0x302010, and
    // the alpha is dropped.
    EXPECT_EQ(HexToWinColor(QStringLiteral("#FF102030"), 0), 0x302010);
    // Round trip: what AlphaRgbToHex writes, HexToRgb reads back.
    EXPECT_EQ(HexToRgb(AlphaRgbToHex(0x80, kRed255Green0Blue16), 0), 0x80FF0010u);
}

TEST(Colors, PaletteRgbResolvesSystemColours) {
    // A plain colour gets 0x02 in its top byte. The value 0xFF000005 is resolved through the
    // application palette's Base colour, then packed the same way.
    EXPECT_EQ(ColorToPaletteRgb(0x00123456), 0x02123456);
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    const qint32 clWindow = static_cast<qint32>(0xFF000005u);
    EXPECT_EQ(ColorToPaletteRgb(clWindow), (base.red() | (base.green() << 8) | (base.blue() << 16)) | 0x02000000);
    EXPECT_EQ(ColorToRGB(0x02123456), 0x123456);
    EXPECT_EQ(WinColorToRgb(clWindow), base.rgb());
    // Byte order swaps both ways: 0x00102030 becomes opaque QRgb 0xFF302010, and RgbToWinColor
    // drops the alpha of 0x80302010 to give 0x102030.
    EXPECT_EQ(WinColorToRgb(0x00102030), 0xFF302010u);
    EXPECT_EQ(RgbToWinColor(0x80302010u), 0x102030);
}

TEST(Units, Conversions) {
    // 25.4 mm at 300 dpi is one inch, so 300 pixels. With pixels as the unit the value is only
    // rounded half to even: 2.5 gives 2 and 3.5 gives 4. The unknown code 99 is treated as pixels,
    // so 7.2 gives 7.
    EXPECT_EQ(MeasureToPixels(mcMillimetre, 300, 25.4), 300);
    EXPECT_EQ(MeasureToPixels(mcPoint, 72, 10), 10);
    EXPECT_EQ(MeasureToPixels(mcCentimetre, 300, 2.54), 300);
    EXPECT_EQ(MeasureToPixels(mcInch, 300, 1.5), 450);
    EXPECT_EQ(MeasureToPixels(mcPixel, 0, 2.5), 2);
    EXPECT_EQ(MeasureToPixels(mcPixel, 0, 3.5), 4);
    EXPECT_EQ(MeasureToPixels(99, 300, 7.2), 7);
    // 100 px at 300 dpi is 0.3333 in, which is 8.4667 mm; this is rounded to hundredths as 8.47.
    // Inches alone are not rounded.
    EXPECT_DOUBLE_EQ(PixelsToMeasure(mcMillimetre, 300, 100), 8.47);
    EXPECT_DOUBLE_EQ(PixelsToMeasure(mcCentimetre, 300, 100), 0.85);
    EXPECT_DOUBLE_EQ(PixelsToMeasure(mcInch, 300, 100), 100.0 / 300);
    EXPECT_DOUBLE_EQ(PixelsToMeasure(mcPoint, 300, 100), 24);
    // 0.254 mm at 300 dpi is exactly 3 pixels.
    EXPECT_EQ(MMToPixelsInt(300, 0.254), 3);
    EXPECT_DOUBLE_EQ(MMToPixels(300, 25.4), 300);
    EXPECT_DOUBLE_EQ(MMToPixelsExact(300, 1), 300 / 25.4);
    // 300 px at 300 dpi is 25.4 mm, rounded to the whole 25.
    EXPECT_DOUBLE_EQ(PixelsToWholeMM(300, 300), 25);
    EXPECT_DOUBLE_EQ(MeasureToMM(mcInch, 0, 2), 50.8);
    EXPECT_DOUBLE_EQ(MeasureToMM(mcCentimetre, 0, 2), 20);
    EXPECT_DOUBLE_EQ(MeasureToPoints(mcInch, 0, 2), 144);
    EXPECT_DOUBLE_EQ(MMToMeasure(mcPixel, 300, 25.4), 300);
    EXPECT_DOUBLE_EQ(MMToMeasure(mcCentimetre, 300, 25), 2.5);
    EXPECT_DOUBLE_EQ(PointsToMeasure(mcPixel, 300, 72), 300);
    EXPECT_DOUBLE_EQ(PointsToMeasure(mcInch, 300, 36), 0.5);
    EXPECT_DOUBLE_EQ(PointsToMM(MMToPoints(12.5)), 12.5);
}

TEST(Units, ZeroResolutionNeverCrashes) {
    // 0 stands for the screen; the MMToPixels family has no screen fallback
    // and simply multiplies by zero.
    EXPECT_GT(MeasureToPixels(mcInch, 0, 1), 0);
    EXPECT_TRUE(std::isfinite(PixelsToMeasure(mcMillimetre, 0, 100)));
    EXPECT_TRUE(std::isfinite(MeasureToMM(mcPixel, 0, 100)));
    EXPECT_TRUE(std::isfinite(PixelsToWholeMM(0, 100)));
    // This family has no screen fallback, so zero resolution yields 0 pixels.
    EXPECT_EQ(MMToPixelsInt(0, 100), 0);
}

TEST(Units, MeasureTextUsesTheUsersSeparator) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QString text;
    // 15 mm is 1.5 cm, printed with the two decimals asked for.
    MMToMeasureText(mcCentimetre, 300, 2, text, 15);
    EXPECT_EQ(text, QStringLiteral("1.50"));
    // Decimals -1 prints a whole value without decimals ("15") and any other value with two
    // ("15.50").
    MMToMeasureText(mcMillimetre, 300, -1, text, 15);
    EXPECT_EQ(text, QStringLiteral("15"));
    MMToMeasureText(mcMillimetre, 300, -1, text, 15.5);
    EXPECT_EQ(text, QStringLiteral("15.50"));
    GermanLocale german;
    // 12345 mm is 1234.5 cm; under German the separator is a comma and there is no group
    // separator.
    MMToMeasureText(mcCentimetre, 300, 2, text, 12345);
    EXPECT_EQ(text, QStringLiteral("1234,50"));
}

TEST(Positions, WrittenWithDotUnderEveryLocale) {
    // The second pass runs under GermanLocale, and the output must still use dots.
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<GermanLocale> german;
        if (pass == 1)
            german = std::make_unique<GermanLocale>();
        // NoPosition centres become empty fields; every other field gets three decimals.
        EXPECT_EQ(PositionToStr(NoPosition, NoPosition, 10, 20.5f, 0), QStringLiteral(";;10.000;20.500;0.000"));
        EXPECT_EQ(PositionToStr(1.5f, -2.25f, 3, 4, 90), QStringLiteral("1.500;-2.250;3.000;4.000;90.000"));
        // 0.0005 rounds up to "0.001" at three decimals.
        EXPECT_EQ(FloatPairToStr(0.0005, 2), QStringLiteral("0.001;2.000"));
    }
}

TEST(Positions, Reading) {
    // A comma is read as a decimal point, and letters and blanks are dropped ("1.5mm" gives 1.5).
    // A field with nothing left, such as "x", or one that will not parse, such as "1.2.3", gives
    // 0. In "12,5,5" only the first comma becomes a dot, so it reads as 12.55.
    const struct { const char *text; float v[5]; } cases[] = {
        {"1,5;2;3;4;5", {1.5f, 2, 3, 4, 5}},
        {"", {0, 0, 0, 0, 0}},
        {";;10.000;20.500;0.000", {0, 0, 10, 20.5f, 0}},
        {"1.5mm;-2 ;x;1.2.3;7", {1.5f, -2, 0, 0, 7}},
        {"12,5,5;3", {12.55f, 3, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        // Starting at 9 shows that every field is written, including those missing from the text.
        float v[5] = {9, 9, 9, 9, 9};
        StrToPosition(QString::fromLatin1(c.text), v[0], v[1], v[2], v[3], v[4]);
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(v[i], c.v[i]) << c.text << " field " << i + 1;
    }
    float a = 9, b = 9;
    StrToFloatPair(QStringLiteral("0.25;-7"), a, b);
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, -7);
}

TEST(TextValues, ParseTextDefault) {
    TZuSimpleText f;
    ParseTextDefault(QStringLiteral("Arial;14;3;#FF102030;2"), f);
    EXPECT_EQ(f.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(f.Size, 14);
    EXPECT_EQ(f.Style, 3);
    EXPECT_EQ(static_cast<quint32>(f.Color), 0xFF102030u);
    EXPECT_EQ(f.Alignment, 2);
    // "big" is not a number, so Size falls back to 12; the missing fields take 0 for style and
    // colour and 1 for alignment.
    ParseTextDefault(QStringLiteral("DejaVu Sans;big"), f);
    EXPECT_EQ(f.FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(f.Size, 12);
    EXPECT_EQ(f.Style, 0);
    EXPECT_EQ(f.Color, 0);
    EXPECT_EQ(f.Alignment, 1);
}

TEST(TextValues, ReplaceBracedTokens) {
    // An unclosed "{" stops replacing and is kept as is, and a stray "}" before any "{" is copied
    // unchanged.
    const struct { const char *text; const char *result; } cases[] = {
        {"a{x}b{yy}c", "a-b-c"}, {"a{b", "a{b"}, {"{}", "-"}, {"{a}{b", "-{b"},
        {"x}{y}", "x}-"},        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplaceBracedTokens(QString::fromLatin1(c.text), QStringLiteral("-")), QString::fromLatin1(c.result));
    // The inserted text is not scanned again.
    EXPECT_EQ(ReplaceBracedTokens(QStringLiteral("{a}"), QStringLiteral("{b}")), QStringLiteral("{b}"));
}

TEST(TextValues, SingleLineValueKeepsOneLine) {
    const struct {
        QString text, line;
    } cases[] = {
        {QStringLiteral("Summer 2010"), QStringLiteral("Summer 2010")},
        {QStringLiteral("a\r\nstatus=ok"), QStringLiteral("a  status=ok")},
        {QStringLiteral("x\ny\rz"), QStringLiteral("x y z")},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral("led"), QStringLiteral("nulled")},
        {QStringLiteral("  \n padded \r "), QStringLiteral("padded")},
        {QStringLiteral("\u05e9\u05dc\u05d5\u05dd"), QStringLiteral("\u05e9\u05dc\u05d5\u05dd")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SingleLineValue(c.text), c.line) << c.text.toStdString();
}

TEST(TextValues, StyleEditorModes) {
    EXPECT_EQ(StrToStyleEditorModes(QStringLiteral("x")), TZuStyleEditorModes(semColorize));
    // 17 is 0x11, semStyles plus semGradient; a non-number gives semColorize, and 0 gives no
    // modes.
    EXPECT_EQ(StrToStyleEditorModes(QStringLiteral("17")), TZuStyleEditorModes(semStyles | semGradient));
    EXPECT_EQ(StrToStyleEditorModes(QStringLiteral("0")), TZuStyleEditorModes());
}

class FileTexts : public vtest::TempDirTest {};

TEST_F(FileTexts, SizeText) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // 1048576 bytes is just over the MB threshold. 2047 bytes gives 2047/1024, truncated to 1 KB.
    vtest::WriteFileBytes(Path(QStringLiteral("mb")), QByteArray(1048576, 'x'));
    vtest::WriteFileBytes(Path(QStringLiteral("kb")), QByteArray(2047, 'x'));
    EXPECT_EQ(FileSizeText(Path(QStringLiteral("mb"))), QStringLiteral("1.0 MB"));
    EXPECT_EQ(FileSizeText(Path(QStringLiteral("kb"))), QStringLiteral("1 KB"));
    EXPECT_EQ(FileSizeText(Path(QStringLiteral("missing"))), QStringLiteral("0 KB"));
    GermanLocale german;
    EXPECT_EQ(FileSizeText(Path(QStringLiteral("mb"))), QStringLiteral("1,0 MB"));
}

TEST_F(FileTexts, DateText) {
    vtest::WriteFileBytes(Path(QStringLiteral("f")), "x");
    QFile f(Path(QStringLiteral("f")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    // A default QLocale follows whatever default locale is in force, the same one FileDateText
    // uses.
    const QLocale c;
    EXPECT_EQ(FileDateText(Path(QStringLiteral("f"))),
              c.toString(when.date(), QLocale::LongFormat) + QStringLiteral(", ") + c.toString(when.time(), QLocale::LongFormat));
    EXPECT_TRUE(FileDateText(Path(QStringLiteral("missing"))).isEmpty());
}

TEST(Geometry, Fitting) {
    // 400x300 scaled into 100x100 gives 100x75. A zero or negative source dimension gives (-1,
    // -1).
    EXPECT_EQ(FitSizeInBox(400, 300, 100, 100), QSize(100, 75));
    EXPECT_EQ(FitSizeInBox(300, 400, 100, 100), QSize(75, 100));
    EXPECT_EQ(FitSizeInBox(0, 300, 100, 100), QSize(-1, -1));
    EXPECT_EQ(FitSizeInBox(300, -1, 100, 100), QSize(-1, -1));
    EXPECT_EQ(FitSizeInBoxF(400, 300, 100, 100), QSizeF(100, 75));
    EXPECT_EQ(FitSizeInBoxF(3, 2, 5, 5), QSizeF(5, 3)); // 3.33 rounds to 3
    // Cover fills the box: 400x300 scaled to height 100 gives width 133.
    EXPECT_EQ(CoverSizeForBox(400, 300, 100, 100), QSize(133, 100));
    EXPECT_EQ(CoverSizeForBox(300, 400, 100, 100), QSize(100, 133));
    // Fitting 400x300 into 100x100 gives 100x75, and (100-75)/2 = 12.5 becomes a top of 12. The
    // text form gives right and bottom edges, not a size: 12 + 75 = 87.
    EXPECT_EQ(CenterFitRect(100, 100, 400, 300), QRect(0, 12, 100, 75));
    EXPECT_EQ(CenterFitRectText(100, 100, 400, 300), QStringLiteral("0;12;100;87"));
    EXPECT_EQ(CenterFitRectText(100, 100, 300, 400), QStringLiteral("12;0;87;100"));
}

// The calls cast to void only have to return without crashing.
TEST(Geometry, DegenerateSizesDoNotCrash) {
    EXPECT_EQ(FitSizeInBox(400, 300, 100, 0).height(), 0);
    EXPECT_EQ(CoverSizeForBox(400, 0, 100, 100), QSize(100, 100));
    (void)CoverSizeForBox(400, 300, 0, 0);
    EXPECT_TRUE(CenterFitRect(100, 100, 400, 0).isEmpty());
    (void)CenterFitRect(0, 0, 400, 300);
    (void)FitSizeInBoxF(1, 1, 0, 0);
}

TEST(Geometry, RotatedRectBounds) {
    // Turning 10x20 by 90 degrees around (0, 0) gives a box 20 wide and 10 high. Turning a 2x2
    // square by 45 degrees reaches sqrt(2) from its centre (10, 20).
    const QRectF r = RotatedRectBounds(90, 10, 20, 0, 0);
    EXPECT_NEAR(r.left(), -10, 1e-5);
    EXPECT_NEAR(r.top(), -5, 1e-5);
    EXPECT_NEAR(r.right(), 10, 1e-5);
    EXPECT_NEAR(r.bottom(), 5, 1e-5);
    const QRectF d = RotatedRectBounds(45, 2, 2, 10, 20);
    EXPECT_NEAR(d.left(), 10 - std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(d.bottom(), 20 + std::sqrt(2.0), 1e-5);
}

} // namespace
