// The image information window headless, with the demo edition's texts:
// the file data, the thumbnail, the EXIF rows (compared with exiftool), the
// Explorer button, the keys; and a picture element from a photograph with
// red eyes and specks, cleaned by the filters and then shown.

#include "editors/imageinfo/frm_image_info.h"

#include "controls/i18n/form_language.h"
#include "controls/views/img_view32.h"
#include "core/i18n/language_file.h"
#include "core/i18n/language_source.h"
#include "core/util/geometry.h"
#include "core/util/ini_engine.h"
#include "core/util/text_values.h"
#include "document/elements/image_object.h"
#include "document/elements/tests/element_fixture.h"
#include "document/model/tests/fake_document.h"
#include "editors/imagefilters/noise_filters.h"
#include "editors/imagefilters/red_eye.h"
#include "editors/imageinfo/tests/red_eye_photograph.h"
#include "graphics/imaging/image_tools.h"
#include "tests/support/test_support.h"
#include "tests/support/url_catcher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Returns everything after the first bar; a missing caption gives "<no row>", which fails any
// comparison against an empty value.
QString Value(const QStringList &rows, const QString &caption) {
    for (const QString &r : rows)
        if (r.section(u'|', 0, 0) == caption)
            return r.section(u'|', 1);
    return QStringLiteral("<no row>");
}

class ImageInfoWindow : public vtest::TempDirTest {
protected:
    // Each test copies the language file into its temp folder and selects English in a user ini. A
    // US English locale makes the dates and numbers predictable.
    void SetUp() override {
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(QFile::exists(vtest::DataPath(QStringLiteral("../volumbra.lng"))));
        SetDefaultLanguageFileName(Path(QStringLiteral("volumbra.lng")));
        // QFile::copy does not overwrite, so any leftover file is removed first.
        QFile::remove(DefaultLanguageFileName());
        ASSERT_TRUE(QFile::copy(vtest::DataPath(QStringLiteral("../volumbra.lng")), DefaultLanguageFileName()));
        SetLanguageIniFile(Path(QStringLiteral("user.ini")));
        SetLanguage("english");
        InstallWidgetLanguageSupport();
    }
    void TearDown() override {
        // Undoes SetUp and clears the language caches so later tests read fresh files.
        SetLanguageApplier(nullptr);
        SetLanguageIniFile({});
        QFile::remove(DefaultLanguageFileName());
        SetDefaultLanguageFileName({});
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
        QLocale::setDefault(saved_);
    }
    // Writes the language to the user ini and clears the caches, so the next window built reads
    // it.
    void SetLanguage(const char *language) {
        TZuMemIniFile ini(Path(QStringLiteral("user.ini")));
        ini.WriteString(QStringLiteral("common"), QStringLiteral("language"), QLatin1String(language));
        ini.UpdateFile();
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
    }
    // A face-coloured picture with two red eyes and white specks, tagged by
    // exiv2 like a camera's photograph.
    QString Photograph(const QString &name) {
        // Twelve specks with x from 60 in steps of 23 and y cycling 230, 245, 260; i = 4 gives
        // (152, 245).
        QList<QPoint> specks;
        for (int i = 0; i < 12; ++i)
            specks << QPoint(60 + i * 23, 230 + (i % 3) * 15);
        const QString f = Path(name);
        // The 4000 pixel dimension tag disagrees with the 400 x 300 picture on purpose.
        EXPECT_EQ(imginfo::WriteRedEyePhotograph(
                      f, QSize(400, 300), {QPoint(140, 120), QPoint(260, 120)}, 12, specks,
                      {"Exif.Image.Make Lumen", "Exif.Image.Model Test Camera", "Exif.Image.XResolution 720000/10000",
                       "Exif.Photo.ExposureTime 1/250", "Exif.Photo.FNumber 28/10", "Exif.Photo.ShutterSpeedValue 7/1",
                       "Exif.Photo.ExposureBiasValue -2/3", "Exif.Photo.ExposureProgram 2",
                       "Exif.Photo.ISOSpeedRatings 400", "Exif.Photo.DateTimeDigitized 2023:12:24 09:30:05",
                       "Exif.Photo.PixelXDimension 4000"}),
                  0);
        return f;
    }
    // exiftool's values of the photograph (-n), by tag name.
    static QMap<QString, QString> ToolValues(const QString &file) {
        // -n gives numbers instead of words and -s short tag names, so each line reads "Name :
        // value".
        const vtest::ToolResult got = vtest::RunTool(
            QStringLiteral("exiftool"),
            {QStringLiteral("-n"), QStringLiteral("-s"), QStringLiteral("-Make"),
             QStringLiteral("-Model"), QStringLiteral("-XResolution"), QStringLiteral("-ExposureTime"),
             QStringLiteral("-FNumber"), QStringLiteral("-ShutterSpeedValue"), QStringLiteral("-ExposureCompensation"),
             QStringLiteral("-ExposureProgram"), QStringLiteral("-ISO"), QStringLiteral("-CreateDate"), file});
        QMap<QString, QString> values;
        for (const QString &line : QString::fromUtf8(got.out).split(u'\n', Qt::SkipEmptyParts))
            values[line.section(u':', 0, 0).trimmed()] = line.section(u':', 1).trimmed();
        return values;
    }
    // The rows the values of exiftool make, in the edition's English words.
    static void ExpectRowsMatchExiftool(const QStringList &rows, const QMap<QString, QString> &tool) {
        // Ten tags are asked for, so all ten must come back.
        ASSERT_EQ(tool.size(), 10) << QStringList(tool.keys()).join(u',').toStdString();
        EXPECT_EQ(Value(rows, QStringLiteral("Make")), tool[QStringLiteral("Make")]);
        EXPECT_EQ(Value(rows, QStringLiteral("Model")), tool[QStringLiteral("Model")]);
        EXPECT_EQ(Value(rows, QStringLiteral("Horizontal resolution")), tool[QStringLiteral("XResolution")] + " dpi");
        // 1/250 s is 0.004.
        EXPECT_EQ(tool[QStringLiteral("ExposureTime")].toDouble(), 0.004);
        EXPECT_EQ(Value(rows, QStringLiteral("Exposure time")), QStringLiteral("1/250 s"));
        EXPECT_EQ(Value(rows, QStringLiteral("F-number")), QStringLiteral("F/") + tool[QStringLiteral("FNumber")]);
        EXPECT_EQ(Value(rows, QStringLiteral("Shutter speed")),
                  QStringLiteral("1/%1 s").arg(qRound(1 / tool[QStringLiteral("ShutterSpeedValue")].toDouble())));
        EXPECT_NEAR(tool[QStringLiteral("ExposureCompensation")].toDouble(), -2.0 / 3, 1e-4);
        // -2/3 shown with two decimals is -0.67.
        EXPECT_EQ(Value(rows, QStringLiteral("Exposure bias")), QStringLiteral("-0.67 EV"));
        EXPECT_EQ(tool[QStringLiteral("ExposureProgram")], QStringLiteral("2"));
        EXPECT_EQ(Value(rows, QStringLiteral("Exposure program")), QStringLiteral("Normal program"));
        EXPECT_EQ(Value(rows, QStringLiteral("ISO speed")), QStringLiteral("ISO-") + tool[QStringLiteral("ISO")]);
        EXPECT_EQ(tool[QStringLiteral("CreateDate")], QStringLiteral("2023:12:24 09:30:05"));
        EXPECT_EQ(Value(rows, QStringLiteral("Date taken")),
                  QLocale().toString(QDate(2023, 12, 24), QLocale::ShortFormat) + QStringLiteral(" 9:30:05 AM"));
        // Tags the picture lacks stay empty.
        EXPECT_EQ(Value(rows, QStringLiteral("Focal length")), QString());
        EXPECT_EQ(Value(rows, QStringLiteral("Colour space")), QString());
    }

    QLocale saved_;
};

} // namespace

TEST_F(ImageInfoWindow, ShowsTheFileDataThumbnailAndExifRows) {
    VTEST_REQUIRE_TOOL("exiv2");
    VTEST_REQUIRE_TOOL("exiftool");
    const QString photo = Photograph(QStringLiteral("face.jpg"));
    QDir().mkpath(Path(QStringLiteral("home")));
    // The stored copy carries the ".image" extension the window reads.
    const QString stored = Path(QStringLiteral("home/abc.image"));
    ASSERT_TRUE(QFile::copy(photo, stored));

    TfrmImageInfo form;
    form.FillInfoFromFiles(stored, photo);
    form.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Image information"));
    EXPECT_EQ(form.PageControl()->tabText(1), QStringLiteral("EXIF"));
    const QStringList lines = form.labInfo2()->text().split(u'\n');
    ASSERT_EQ(lines.size(), 7) << form.labInfo2()->text().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("face.jpg"));
    // Depending on the tab's width the folder is whole or shortened with an ellipsis, so either
    // form passes.
    EXPECT_TRUE(lines[1] == QDir::toNativeSeparators(QFileInfo(photo).absolutePath()) || lines[1].contains(u'\u2026') ||
                lines[1].contains(QStringLiteral("...")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("400 px"));
    EXPECT_EQ(lines[4], QStringLiteral("300 px"));
    EXPECT_EQ(lines[5], FileDateText(stored));
    EXPECT_EQ(lines[6], FileSizeText(stored));
    // Six breaks are seven captions, one per info line.
    EXPECT_EQ(form.labInfo1()->text().count(u'\n'), 6);
    EXPECT_TRUE(form.btExplorer()->isVisible());
    EXPECT_FALSE(form.labNotFound()->isVisible());

    // 400 x 300 in the 240 x 180 box, framed in black, centred in the tab.
    const Bitmap32 &thumb = form.Image()->Image().Bitmap();
    EXPECT_EQ(QSize(thumb.Width(), thumb.Height()), FitSizeInBox(400, 300, 240, 180));
    // Corner and right edge are the black frame; near the bottom middle the face's colour still
    // shows.
    EXPECT_EQ(thumb.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(thumb.Pixel(thumb.Width() - 1, thumb.Height() / 2), 0xFF000000u);
    EXPECT_GT(qRed(thumb.Pixel(thumb.Width() / 2, thumb.Height() - 10)), 180);
    const int left = form.Image()->mapTo(form.PageControl()->widget(0), QPoint(0, 0)).x();
    // The thumbnail is centred in the first tab to within one pixel.
    EXPECT_NEAR(left + form.Image()->width() / 2, form.PageControl()->widget(0)->width() / 2, 1);

    const QStringList rows = form.Rows();
    // The English TxtEXIF has twenty rows.
    EXPECT_EQ(rows.size(), 20);
    EXPECT_EQ(Value(rows, QStringLiteral("Width")), QStringLiteral("400 px")); // the picture's, not the tag's 4000
    EXPECT_EQ(Value(rows, QStringLiteral("Height")), QStringLiteral("300 px"));
    ExpectRowsMatchExiftool(rows, ToolValues(stored));

    // The Explorer button opens the source's folder.
    vtest::TUrlCatcher urls;
    form.btExplorer()->click();
    EXPECT_EQ(urls.Texts(), QStringList{QFileInfo(photo).absolutePath()});
}

// A stored PNG has no EXIF block: every row empty, the sizes from the file.
// A missing source hides the button; a stored file that cannot be read
// shows no thumbnail and no sizes, and nothing fails.
TEST_F(ImageInfoWindow, PngMissingSourceAndUnreadablePicture) {
    // 90 x 200 fits the 240 x 180 box by height, hence 180 below.
    QImage img(90, 200, QImage::Format_ARGB32);
    img.fill(qRgb(10, 120, 60));
    const QString png = Path(QStringLiteral("abc.image"));
    ASSERT_TRUE(img.save(png, "PNG"));
    TfrmImageInfo form;
    // The source lies in a folder that does not exist.
    form.FillInfoFromFiles(png, Path(QStringLiteral("gone/photo.png")));
    for (const QString &row : form.Rows()) {
        const QString caption = row.section(u'|', 0, 0);
        if (caption == QLatin1String("Width"))
            EXPECT_EQ(row.section(u'|', 1), QStringLiteral("90 px"));
        else if (caption == QLatin1String("Height"))
            EXPECT_EQ(row.section(u'|', 1), QStringLiteral("200 px"));
        else
            EXPECT_EQ(row.section(u'|', 1), QString()) << row.toStdString();
    }
    EXPECT_EQ(form.Image()->Image().Bitmap().Height(), 180);
    EXPECT_TRUE(form.btExplorer()->isHidden());
    EXPECT_FALSE(form.labNotFound()->isHidden());

    // Text bytes that no loader reads as a picture.
    const QString bad = Path(QStringLiteral("bad.image"));
    vtest::WriteFileBytes(bad, "not a picture at all");
    TfrmImageInfo broken;
    broken.FillInfoFromFiles(bad, QString());
    EXPECT_TRUE(broken.Image()->Image().Bitmap().Empty());
    EXPECT_EQ(broken.labInfo2()->text().split(u'\n').value(3), QString());
    EXPECT_EQ(Value(broken.Rows(), QStringLiteral("Width")), QString());
}

TEST_F(ImageInfoWindow, EscapeCancelsAndF1AsksForHelp) {
    TfrmImageInfo form;
    int helps = 0;
    // Counts clicks on btHelp, whichever way they come.
    QObject::connect(form.btHelp(), &QPushButton::clicked, [&helps] { ++helps; });
    // Clicking help opens the help; the catcher keeps the browser away.
    vtest::TUrlCatcher urls;
    form.show();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // Sent to the list, a child, so the keys must work from inside the dialog.
    QApplication::sendEvent(form.lbInfo(), &f1);
    EXPECT_EQ(helps, 1);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form.lbInfo(), &escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
}

// Hebrew: the texts of the edition, the window mirrored, the rows drawn from
// the right.
TEST_F(ImageInfoWindow, HebrewIsMirrored) {
    // Chosen before the form is built, since the language is read in its constructor.
    SetLanguage("hebrew");
    TfrmImageInfo form;
    EXPECT_EQ(form.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(form.lbInfo()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("\u05de\u05d9\u05d3\u05e2 \u05e2\u05dc \u05d4\u05ea\u05de\u05d5\u05e0\u05d4"));
    ASSERT_EQ(form.Rows().size(), 20);
    form.resize(500, 440);
    // The EXIF tab, whose list viewport is grabbed below.
    form.PageControl()->setCurrentIndex(1);
    form.show();
    QCoreApplication::processEvents();
    const QImage shot = form.lbInfo()->viewport()->grab().toImage();
    // Captions are drawn near the right edge, nothing near the left one.
    const auto inked = [&shot](int x0, int x1) {
        for (int y = 0; y < 16; ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(shot.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    // Ink in the right 56 pixels and none in the left 40.
    EXPECT_TRUE(inked(shot.width() - 60, shot.width() - 4));
    EXPECT_FALSE(inked(0, 40));
}

// End to end: a picture element from a photograph with red eyes, specks and
// EXIF tags is cleaned by the filters; the window shows its thumbnail, file
// data and EXIF rows as exiftool reads them.
TEST_F(ImageInfoWindow, CleanedPictureElementShownByShowImageInfo) {
    VTEST_REQUIRE_TOOL("exiv2");
    VTEST_REQUIRE_TOOL("exiftool");
    RegisterImageObjectClass();
    ftest::HomeFolder home(Path(QStringLiteral("home")));
    eltest::ElementDocument doc;
    const QString photo = Photograph(QStringLiteral("family.jpg"));
    TFBObjectIni &record = doc.Record(otImage, QStringLiteral("100;150;80;60;0"));
    TFBImageObject picture(doc.view.edit.get(), 0, &record, doc.Layers());
    ASSERT_TRUE(picture.AssignSource(photo));

    Bitmap32 bitmap;
    ASSERT_TRUE(picture.LoadRawBitmap(&bitmap));
    // A 30 x 30 rectangle around each eye, centred on (140, 120) and (260, 120).
    RemoveRedEye(bitmap, TRect{125, 105, 155, 135});
    RemoveRedEye(bitmap, TRect{245, 105, 275, 135});
    Despeckle(bitmap, 1, -1, 256);
    NoiseFilter(bitmap, 8, 0);
    TFBImageProperties props = picture.Properties;
    props.EditedFlag = true;
    // The edit is written to the ".imagex" file checked below, while the window reads the ".image"
    // file.
    picture.ApplyImageEdit(bitmap, props, false);

    // The edited picture: eyes no longer red, specks gone.
    const QString id = record.Id;
    Bitmap32 edited;
    ASSERT_TRUE(LoadImageToBitmap32(Path(QStringLiteral("home/") + id + QStringLiteral(".imagex")), edited));
    // The first eye's centre and the first speck.
    const QRgb eye = edited.Pixel(140, 120), speck = edited.Pixel(60, 230);
    EXPECT_LT(qRed(eye), 60) << qRed(eye);
    EXPECT_LT(qGray(speck), 215) << qGray(speck);

    QStringList rows, info;
    QSize thumb;
    bool shown = false;
    // Runs inside the modal loop of ShowImageInfo, reads what the window shows, then closes it.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TfrmImageInfo *>(QApplication::activeModalWidget());
        if (!w)
            return;
        shown = true;
        rows = w->Rows();
        info = w->labInfo2()->text().split(u'\n');
        thumb = QSize(w->Image()->Image().Bitmap().Width(), w->Image()->Image().Bitmap().Height());
        w->btClose()->click();
    });
    ShowImageInfo(picture);
    ASSERT_TRUE(shown);
    const QString stored = Path(QStringLiteral("home/") + id + QStringLiteral(".image"));
    // The same fit as the 400 x 300 photograph in the first test.
    EXPECT_EQ(thumb, FitSizeInBox(400, 300, 240, 180));
    ASSERT_EQ(info.size(), 7);
    EXPECT_EQ(info[0], QStringLiteral("family.jpg"));
    EXPECT_EQ(info[3], QStringLiteral("400 px"));
    EXPECT_EQ(info[5], FileDateText(stored));
    EXPECT_EQ(info[6], FileSizeText(stored));
    ExpectRowsMatchExiftool(rows, ToolValues(stored));
}
