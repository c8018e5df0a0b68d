// EXIF values: the texts of each tag from hand-made values, and pictures
// whose tags exiv2 wrote, read back by exiftool before our rows are compared.

#include "editors/imageinfo/exif_values.h"

#include "tests/support/test_support.h"

#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Field 0 of each list stands for value 0. Exposure programs run from 0 to 8 and metering modes
// from 0 to 7, so the cases with 9 and 8 fall past the end of their lists.
const TExifTexts kTexts{QStringLiteral("s"),
                        QStringLiteral("Not defined;Manual;Normal;Aperture priority;Shutter priority;Creative;Action;"
                                       "Portrait;Landscape"),
                        QStringLiteral("EV"),
                        QStringLiteral("Unknown;Average;Centre-weighted;Spot;Multi-spot;Pattern;Partial;Other")};

// exif-format.h: 1 BYTE, 2 ASCII, 3 SHORT, 5 RATIONAL, 7 UNDEFINED, 10 SRATIONAL.
TExifItems Rational(int tag, qint64 n, qint64 d, int format = 5) {
    // Builds a map holding just this tag, so any other tag looked up in it counts as missing. The
    // format only matters where FormatExifValue tests it; the signed-tag cases pass 10.
    TExifItem item;
    item.Format = format;
    item.Rationals.emplace_back(n, d);
    return {{tag, item}};
}
// The format is always SHORT, since the formatters read Integers whatever the format says.
TExifItems Integer(int tag, qint64 v) {
    TExifItem item;
    item.Format = 3;
    item.Integers.push_back(v);
    return {{tag, item}};
}
// ASCII by default, which TextValue needs. The Motorola flag is read only for UNICODE user
// comments.
TExifItems Bytes(int tag, const QByteArray &bytes, int format = 2, bool motorola = false) {
    TExifItem item;
    item.Format = format;
    item.Bytes = bytes;
    item.Motorola = motorola;
    return {{tag, item}};
}

// Every test starts in US English, which gives '.' as the decimal point and AM/PM times. TearDown
// puts back the default that was in force before, even after a test changes it.
class ExifValues : public vtest::TempDirTest {
protected:
    void SetUp() override {
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(saved_); }

    // Writes a plain 64×48 JPEG into the temporary folder, which the untagged-file check expects
    // to hold no EXIF block. EXPECT rather than ASSERT, because gtest's ASSERT macros need a
    // function returning void.
    QString Picture(const QString &name) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(qRgb(90, 140, 200));
        const QString f = Path(name);
        EXPECT_TRUE(img.save(f, "JPEG", 90));
        return f;
    }

    QLocale saved_;
};

} // namespace

TEST_F(ExifValues, TagsShowAsTheWindowFormatsThem) {
    const QString utf16be = QStringLiteral("\u05e9\u05dc\u05d5\u05dd"); // a Hebrew word
    QByteArray be("UNICODE\0", 8), le("UNICODE\0", 8);
    // After the 8-byte code each UTF-16 unit is appended high byte first in be and low byte first
    // in le. Every character here needs one unit, so both decode to the same four characters.
    for (QChar c : utf16be) {
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
    }
    // An empty expected string marks a value the window must hide. The cases cover zero
    // denominators, list bounds, NUL cuts, control characters, the text cap, character codes and
    // non-text formats.
    const struct {
        const char *what;
        int tag;
        TExifItems items;
        QString shown;
    } cases[] = {
        {"APEX 7", 37377, Rational(37377, 7, 1, 10), QStringLiteral("1/128 s")},
        {"APEX 0 is one second", 37377, Rational(37377, 0, 1, 10), QStringLiteral("1 s")},
        {"APEX 1/2", 37377, Rational(37377, 1, 2, 10), QStringLiteral("0.71 s")},
        {"APEX -10/10", 37377, Rational(37377, -10, 10, 10), QStringLiteral("2 s")},
        {"APEX whole negative", 37377, Rational(37377, -1, 1, 10), QString()},
        {"APEX beyond any camera", 37377, Rational(37377, 2000000000, 1, 10), QString()},
        {"APEX zero denominator", 37377, Rational(37377, 7, 0, 10), QString()},
        {"exposure 1/250", 33434, Rational(33434, 1, 250), QStringLiteral("1/250 s")},
        {"exposure 2/1", 33434, Rational(33434, 2, 1), QStringLiteral("2 s")},
        {"exposure 5/2", 33434, Rational(33434, 5, 2), QStringLiteral("2.5 s")},
        {"exposure 0/0", 33434, Rational(33434, 0, 0), QString()},
        {"f-number 28/10", 33437, Rational(33437, 28, 10), QStringLiteral("F/2.8")},
        {"f-number 4/1", 33437, Rational(33437, 4, 1), QStringLiteral("F/4")},
        {"f-number 28/0", 33437, Rational(33437, 28, 0), QString()},
        {"aperture APEX 3", 37378, Rational(37378, 3, 1), QStringLiteral("F/2.8")},
        {"aperture APEX 6", 37378, Rational(37378, 6, 1), QStringLiteral("F/8.0")},
        {"dpi 720000/10000", 282, Rational(282, 720000, 10000), QStringLiteral("72 dpi")},
        {"dpi 300/1", 283, Rational(283, 300, 1), QStringLiteral("300 dpi")},
        {"dpi 72/0", 282, Rational(282, 72, 0), QString()},
        {"bias -2/3", 37380, Rational(37380, -2, 3, 10), QStringLiteral("-0.67 EV")},
        {"bias 1/1", 37380, Rational(37380, 1, 1, 10), QStringLiteral("1 EV")},
        {"bias 0/0", 37380, Rational(37380, 0, 0, 10), QString()},
        {"focal 47/10", 37386, Rational(37386, 47, 10), QStringLiteral("4.7 mm")},
        {"focal 35/1", 37386, Rational(37386, 35, 1), QStringLiteral("35 mm")},
        {"program 3", 34850, Integer(34850, 3), QStringLiteral("Aperture priority")},
        {"program 0", 34850, Integer(34850, 0), QStringLiteral("Not defined")},
        {"program past the list", 34850, Integer(34850, 9), QString()},
        {"metering 5", 37383, Integer(37383, 5), QStringLiteral("Pattern")},
        {"metering 255 is other", 37383, Integer(37383, 255), QStringLiteral("Other")},
        {"metering past the list", 37383, Integer(37383, 8), QString()},
        {"ISO", 34855, Integer(34855, 200), QStringLiteral("ISO-200")},
        {"sRGB", 40961, Integer(40961, 1), QStringLiteral("sRGB")},
        {"uncalibrated", 40961, Integer(40961, 65535), QStringLiteral("Adobe RGB")},
        {"width", 40962, Integer(40962, 640), QStringLiteral("640 px")},
        {"make stops at NUL", 271, Bytes(271, QByteArray("Lumen\0junk", 10)), QStringLiteral("Lumen")},
        {"controls dropped", 272, Bytes(272, "A\x01" "B\tC\x7f"), QStringLiteral("ABC")},
        {"UTF-8 text", 33432, Bytes(33432, "Caf\xc3\xa9"), QStringLiteral("Caf\u00e9")},
        {"text capped", 271, Bytes(271, QByteArray(500, 'x')), QString(kExifTextLimit, u'x')},
        {"numbers are no text", 271, Integer(271, 5), QString()},
        {"printable maker note", 37500, Bytes(37500, QByteArray("Plain note\0\0", 12), 7), QStringLiteral("Plain note")},
        {"binary maker note", 37500, Bytes(37500, QByteArray("Nikon\0\x02\x10\0\0", 10), 7), QString()},
        {"ASCII comment", 37510, Bytes(37510, QByteArray("ASCII\0\0\0Hello\0\0", 15), 7), QStringLiteral("Hello")},
        {"undefined comment", 37510, Bytes(37510, QByteArray(8, '\0') + "Hi", 7), QStringLiteral("Hi")},
        {"UNICODE comment, Motorola", 37510, Bytes(37510, be, 7, true), utf16be},
        {"UNICODE comment, Intel", 37510, Bytes(37510, le, 7, false), utf16be},
        {"JIS comment", 37510, Bytes(37510, QByteArray("JIS\0\0\0\0\0\x46\x7c\x4b\x5c", 12), 7),
         QStringLiteral("\u65e5\u672c")},
        {"unknown code", 37510, Bytes(37510, QByteArray("EBCDIC\0\0abc", 11), 7), QString()},
        {"comment without code", 37510, Bytes(37510, "ASC", 7), QString()},
        {"date not a date", 36868, Bytes(36868, "2024:13:01 10:00:00"), QString()},
        {"date garbage", 36868, Bytes(36868, "yesterday"), QString()},
        {"tag the window does not show", 41729, Integer(41729, 1), QString()},
        {"missing tag", 271, Integer(272, 1), QString()},
    };
    // SCOPED_TRACE names the failing case, and EXPECT keeps the loop running so every failure is
    // reported.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FormatExifValue(c.tag, c.items, kTexts), c.shown);
    }

    // The date half comes from the locale's short format, so it is built the same way here. The
    // time half follows the zone-free long format for US English.
    const QLocale locale;
    EXPECT_EQ(FormatExifValue(36868, Bytes(36868, "2024:06:21 18:45:10"), kTexts),
              locale.toString(QDate(2024, 6, 21), QLocale::ShortFormat) + QStringLiteral(" 6:45:10 PM"));
}

// The user's decimal separator.
TEST_F(ExifValues, DecimalsInTheUsersLocale) {
    // Set after SetUp, so TearDown still restores the original default. The decimal comma shows in
    // one- and two-decimal values and in AsString: 1/2 gives 2^-0.5 ≈ 0.707, shown as "0,71".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatExifValue(33434, Rational(33434, 5, 2), kTexts), QStringLiteral("2,5 s"));
    EXPECT_EQ(FormatExifValue(33437, Rational(33437, 28, 10), kTexts), QStringLiteral("F/2,8"));
    EXPECT_EQ(FormatExifValue(37380, Rational(37380, -2, 3, 10), kTexts), QStringLiteral("-0,67 EV"));
    EXPECT_EQ(TExifSignedFraction::Create(1, 2).AsString(), QStringLiteral("0,71"));
}

// 700/100 is APEX 7, which gives "1/128". -3 is not above 1, so AsString shows 2^3 = 8 as the
// whole number "8".
TEST_F(ExifValues, SignedFraction) {
    EXPECT_TRUE(TExifSignedFraction::Create(7, 0).IsEmpty());
    EXPECT_EQ(TExifSignedFraction::Create(7, 0).Value(), 0.0);
    EXPECT_EQ(TExifSignedFraction::Create(7, 0).AsString(), QString());
    EXPECT_DOUBLE_EQ(TExifSignedFraction::Create(-2, 3).Value(), -2.0 / 3.0);
    EXPECT_EQ(TExifSignedFraction::Create(700, 100).AsString(), QStringLiteral("1/128"));
    EXPECT_EQ(TExifSignedFraction::Create(-3, 1).AsString(), QStringLiteral("8"));
}

// Pictures tagged by exiv2 with exact rationals; exiftool reads each value
// back first, so that a fault of the fixture is not taken for ours.
TEST_F(ExifValues, ValuesWrittenByExiv2AndReadByExiftool) {
    // Both command-line tools are needed: exiv2 writes the tags and exiftool reads them back.
    VTEST_REQUIRE_TOOL("exiv2");
    VTEST_REQUIRE_TOOL("exiftool");
    // toolValue is exiftool's numeric reading with -n. For ApertureValue 3 that is the f-number √8
    // ≈ 2.83, and for ShutterSpeedValue 7 it is the exposure time 1/128.
    const struct {
        const char *key;   // exiv2's key
        const char *value; // as exiv2 sets it
        const char *tool;  // exiftool's tag name
        double toolValue;  // exiftool -n
        int tag;
        const char *shown;
    } cases[] = {
        {"Exif.Photo.FNumber", "28/10", "FNumber", 2.8, 33437, "F/2.8"},
        {"Exif.Photo.ExposureTime", "5/2", "ExposureTime", 2.5, 33434, "2.5 s"},
        {"Exif.Photo.ExposureTime", "2/1", "ExposureTime", 2.0, 33434, "2 s"},
        {"Exif.Photo.ExposureTime", "1/250", "ExposureTime", 0.004, 33434, "1/250 s"},
        {"Exif.Image.XResolution", "720000/10000", "XResolution", 72.0, 282, "72 dpi"},
        // exiftool gives the exposure time of the APEX value
        {"Exif.Photo.ShutterSpeedValue", "7/1", "ShutterSpeedValue", 1.0 / 128, 37377, "1/128 s"},
        {"Exif.Photo.ExposureBiasValue", "-2/3", "ExposureCompensation", -2.0 / 3, 37380, "-0.67 EV"},
        // and the f-number of the APEX aperture
        {"Exif.Photo.ApertureValue", "3/1", "ApertureValue", std::sqrt(8.0), 37378, "F/2.8"},
        {"Exif.Photo.FocalLength", "47/10", "FocalLength", 4.7, 37386, "4.7 mm"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key + std::string(" ") + c.value);
        // A fresh file for each case, so a tag set by one case never reaches the next; n numbers
        // the files.
        const QString f = Picture(QStringLiteral("tagged%1.jpg").arg(n++));
        const vtest::ToolResult set = vtest::RunTool(
            QStringLiteral("exiv2"), {QStringLiteral("-M"), QStringLiteral("set %1 %2").arg(c.key, c.value), f});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        const vtest::ToolResult got = vtest::RunTool(
            QStringLiteral("exiftool"), {QStringLiteral("-n"), QStringLiteral("-s3"), QLatin1Char('-') + c.tool, f});
        ASSERT_EQ(got.exitCode, 0);
        // Compared within 1e-6 because exiftool prints decimals. This check comes before ours, so
        // a fixture exiv2 wrote wrongly fails here first.
        EXPECT_NEAR(got.out.trimmed().toDouble(), c.toolValue, 1e-6) << got.out.toStdString();
        // The file goes through ReadExifItems, the path the window uses.
        EXPECT_EQ(FormatExifValue(c.tag, ReadExifItems(f), kTexts), QString::fromUtf8(c.shown));
    }
}

// Texts and numbers of one picture, as exiftool reads them; an untagged
// JPEG, a PNG and bytes that are no picture have no values and no rows
// invented for them.
TEST_F(ExifValues, TextsOfATaggedPictureAndUntaggedFiles) {
    VTEST_REQUIRE_TOOL("exiv2");
    VTEST_REQUIRE_TOOL("exiftool");
    const QString f = Picture(QStringLiteral("texts.jpg"));
    // Each -M command sets one tag. charset=Unicode stores the user comment with the UNICODE
    // character code, which exercises the UTF-16 branch on a real file.
    const vtest::ToolResult set = vtest::RunTool(
        QStringLiteral("exiv2"),
        {QStringLiteral("-M"), QStringLiteral("set Exif.Image.Make Lumen"), QStringLiteral("-M"),
         QStringLiteral("set Exif.Image.Model Demo Camera 2"), QStringLiteral("-M"),
         QStringLiteral("set Exif.Photo.UserComment charset=Unicode Harbour \u05e9\u05dc\u05d5\u05dd"),
         QStringLiteral("-M"), QStringLiteral("set Exif.Photo.DateTimeDigitized 2024:06:21 18:45:10"),
         QStringLiteral("-M"), QStringLiteral("set Exif.Photo.ISOSpeedRatings 200"), QStringLiteral("-M"),
         QStringLiteral("set Exif.Photo.MeteringMode 5"), f});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    const vtest::ToolResult got = vtest::RunTool(
        QStringLiteral("exiftool"), {QStringLiteral("-n"), QStringLiteral("-s3"), QStringLiteral("-Make"),
                                     QStringLiteral("-Model"), QStringLiteral("-UserComment"),
                                     QStringLiteral("-ISO"), QStringLiteral("-MeteringMode"), f});
    ASSERT_EQ(got.exitCode, 0);
    // With -s3, exiftool prints one bare value per line, in the order the tags were asked for, so
    // the five tags give five lines.
    const QStringList tool = QString::fromUtf8(got.out).trimmed().split(u'\n');
    ASSERT_EQ(tool.size(), 5) << got.out.toStdString();
    const TExifItems items = ReadExifItems(f);
    EXPECT_EQ(FormatExifValue(271, items, kTexts), tool[0]);
    EXPECT_EQ(FormatExifValue(272, items, kTexts), tool[1]);
    EXPECT_EQ(FormatExifValue(37510, items, kTexts), tool[2]);
    EXPECT_EQ(FormatExifValue(34855, items, kTexts), QStringLiteral("ISO-") + tool[3]);
    // exiftool's number for the metering mode selects the field of the list: 5 gives "Pattern".
    EXPECT_EQ(FormatExifValue(37383, items, kTexts), kTexts.MeteringModes.section(u';', tool[4].toInt(), tool[4].toInt()));
    // Only the tags the file has: no resolution or colour space made up.
    EXPECT_EQ(items.count(282), 0u);
    // 40961 is the colour space tag. Its absence shows the strict-specification option stayed off,
    // so no mandatory tag was added.
    EXPECT_EQ(items.count(40961), 0u);

    // A PNG has no EXIF block for libexif to find.
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(Path(QStringLiteral("plain.png")), "PNG"));
    // The JPEG that Picture writes carries no EXIF block, so its map is empty.
    EXPECT_TRUE(ReadExifItems(Picture(QStringLiteral("plain.jpg"))).empty());
    EXPECT_TRUE(ReadExifItems(Path(QStringLiteral("plain.png"))).empty());
    // The file-existence check makes this return empty before libexif is used.
    EXPECT_TRUE(ReadExifItems(Path(QStringLiteral("missing.jpg"))).empty());
    // A short byte string that must give no items, rather than partial or invented ones.
    EXPECT_TRUE(ReadExifItemsFromData(QByteArray("\xff\xd8\xff\xe1\x00\x10" "Exif\0\0MM\0\x2a", 16)).empty());
}
