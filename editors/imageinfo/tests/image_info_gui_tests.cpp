// The image information window as a real window on the demo installation,
// in English and Hebrew: a cleaned picture element's data and EXIF rows
// (checked against exiftool), both tabs photographed, Escape closing it.

#include "editors/imageinfo/tests/red_eye_photograph.h"
#include "tests/support/gui_session.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Ten specks 31 px apart along y 250 (x 80 to 359) stay single white pixels on the 480×320
// photograph, while the two eyes at (170,130) and (310,130) get a 14 px radius; the tag lines
// reach exiv2 as "-M set ..." and exit status 0 means every tag was written, -1 that the JPEG was
// not saved.
class ImageInfoOnScreen : public vtest::DemoOnScreenTest {
protected:
    ImageInfoOnScreen() : DemoOnScreenTest(QStringLiteral("editors")) {}

    // A face with red eyes and specks, tagged by exiv2.
    QString Photograph() {
        QList<QPoint> specks;
        for (int i = 0; i < 10; ++i)
            specks << QPoint(80 + i * 31, 250);
        const QString f = Path(QStringLiteral("portrait.jpg"));
        EXPECT_EQ(imginfo::WriteRedEyePhotograph(
                      f, QSize(480, 320), {QPoint(170, 130), QPoint(310, 130)}, 14, specks,
                      {"Exif.Image.Make Lumen", "Exif.Image.Model Portrait Camera", "Exif.Photo.ExposureTime 1/250",
                       "Exif.Photo.FNumber 28/10", "Exif.Photo.ShutterSpeedValue 7/1", "Exif.Photo.MeteringMode 2",
                       "Exif.Photo.UserComment charset=Ascii Grandma's birthday"}),
                  0);
        return f;
    }
};

} // namespace

TEST_F(ImageInfoOnScreen, CleanedPictureInEnglishAndHebrew) {
    VTEST_REQUIRE_TOOL("exiv2");
    VTEST_REQUIRE_TOOL("exiftool");
    const QString photo = Photograph();
    // With -s3 exiftool prints only the values, one per line in the order the tags are asked, and
    // -n prints them unconverted, so values holds make, model, F-number and user comment in that
    // order.
    const vtest::ToolResult tool = vtest::RunTool(
        QStringLiteral("exiftool"), {QStringLiteral("-n"), QStringLiteral("-s3"), QStringLiteral("-Make"),
                                     QStringLiteral("-Model"), QStringLiteral("-FNumber"),
                                     QStringLiteral("-UserComment"), photo});
    const QStringList values = QString::fromUtf8(tool.out).trimmed().split(u'\n');
    // One line per requested tag; a tag exiv2 failed to write would leave fewer lines.
    ASSERT_EQ(values.size(), 4) << tool.out.toStdString();

    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        const bool hebrew = QLatin1String(language) == QLatin1String("hebrew");
        SetLanguage(QLatin1String(language));
        // Each rectangle is the eye's centre ±16 px, e.g. 170−16=154 and 130+16=146, a 32 px
        // square reaching 2 px past the 14 px radius painted by Photograph.
        auto app = Start({QStringLiteral("imageinfo"), photo, QStringLiteral("154,114,186,146"),
                          QStringLiteral("294,114,326,146")});
        const QString w = app->WaitWindow(QStringLiteral("imageinfo"));
        ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
        vtest::SyncDisplay();
        const QImage common = vtest::Screenshot(w, QStringLiteral("image-info-common-%1").arg(QLatin1String(language)));
        ASSERT_FALSE(common.isNull());

        app->Send({QStringLiteral("info")});
        const QStringList info = app->WaitLine(QStringLiteral("info"));
        // "info" plus seven label lines; the file name is the first line, and width and height are
        // the fourth and fifth.
        ASSERT_EQ(info.size(), 8) << info.join(u'|').toStdString();
        EXPECT_EQ(info[1], QStringLiteral("portrait.jpg"));
        EXPECT_EQ(info[4], QStringLiteral("480 px"));
        EXPECT_EQ(info[5], QStringLiteral("320 px"));

        app->Send({QStringLiteral("tab"), QStringLiteral("1")});
        // Waiting for the reply makes sure the EXIF page is current before the display is synced
        // and photographed.
        app->WaitLine(QStringLiteral("tab"));
        vtest::SyncDisplay();
        const QImage exif = vtest::Screenshot(w, QStringLiteral("image-info-exif-%1").arg(QLatin1String(language)));
        ASSERT_FALSE(exif.isNull());
        // The rows run from the right in Hebrew: nothing drawn in the list's
        // left quarter, where the English captions are.
        int ink = 0;
        // Counts dark pixels (grey below 100) between 1/8 and 3/4 of the height and 1/20 to 1/4 of
        // the width; on a 400 px wide shot that is columns 20 to 99.
        for (int y = exif.height() / 8; y < exif.height() * 3 / 4; ++y)
            for (int x = exif.width() / 20; x < exif.width() / 4; ++x)
                ink += qGray(exif.pixel(x, y)) < 100;
        EXPECT_EQ(ink > 0, !hebrew) << ink;

        app->Send({QStringLiteral("rows")});
        // The "rows" count is reported after every "row" line, so once it arrives the transcript
        // already holds all twenty rows.
        ASSERT_EQ(app->WaitLine(QStringLiteral("rows")).value(1), QStringLiteral("20")) << app->Transcript().toStdString();
        QStringList shown;
        for (const QString &line : app->Transcript().split(u'\n'))
            if (line.startsWith(QLatin1String("row\t")))
                shown << line.section(u'\t', 2);
        ASSERT_EQ(shown.size(), 20);
        // The table's order: make, model, ..., F-number (7th), metering (14th), comment (17th).
        EXPECT_EQ(shown[0], values[0]);
        EXPECT_EQ(shown[1], values[1]);
        // FNumber 28/10 reads back from exiftool -n as 2.8, which the window shows as F/2.8.
        EXPECT_EQ(shown[6], QStringLiteral("F/") + values[2]);
        EXPECT_EQ(shown[16], values[3]);
        // ShutterSpeedValue 7/1 is an APEX value, 2^7 = 128, so the row starts "1/128 ".
        EXPECT_TRUE(shown[10].startsWith(QStringLiteral("1/128 "))) << shown[10].toStdString();
        // EXIF metering mode 2 is centre-weighted average; the Hebrew run expects its translation.
        EXPECT_EQ(shown[13], hebrew ? QStringLiteral("\u05de\u05de\u05d5\u05e6\u05e2 \u05de\u05e8\u05db\u05d6\u05d9")
                                    : QStringLiteral("Centre-weighted average"));
        EXPECT_EQ(shown[18], QStringLiteral("480 px"));

        vtest::Key(w, QStringLiteral("Escape"));
        // "closed" is reported only after ShowImageInfo returns, that is after Escape dismissed
        // the modal window.
        EXPECT_FALSE(app->WaitLine(QStringLiteral("closed")).isEmpty()) << app->Transcript().toStdString();
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}
