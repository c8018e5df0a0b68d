// The demo edition's generated content read as the program reads it: the
// clip-art library, the drawing a builder script made, the calendar page
// with its placeholders and element scripts, and the two frames. Pictures
// are compared with references that were checked by eye; set
// VOLUMBRA_UPDATE_REFERENCES=1 to write new ones after a deliberate change,
// and look at them before committing them.

#include "graphics/script/zu_svg.h"

#include "core/environment/placeholders.h"
#include "core/formats/library_io.h"
#include "graphics/imaging/zu_frame.h"
#include "graphics/script/script_engine.h"
#include "graphics/vector/tests/svg_test_support.h"
#include "platform/codecs/tests/image_fixtures.h"
#include "platform/graphics32/bitmap32.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QPainter>

namespace {

// The library root beside the built program.
QString Lib(const QString &relative) {
    return QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/")) + relative);
}

QString Fixture(const QString &name) {
    return vtest::SourcePath(QStringLiteral("graphics/script/tests/fixtures/")) + name;
}

// Compares with the reference picture of that name (written first when asked to).
void ExpectLikeReference(const Bitmap32 &Painted, const QString &Name, const QString &Scratch) {
    QImage onWhite(Painted.Width(), Painted.Height(), QImage::Format_ARGB32);
    onWhite.fill(0xFFFFFFFF);
    QPainter(&onWhite).drawImage(0, 0, Painted.Image());
    const QString reference = Fixture(Name);
    if (qEnvironmentVariableIntValue("VOLUMBRA_UPDATE_REFERENCES") == 1) {
        ASSERT_TRUE(onWhite.save(reference));
    }
    const QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << "no reference picture " << reference.toStdString();
    const QString actual = Scratch + u'/' + Name;
    onWhite.save(actual);
    // Glyph edges may differ a little between font library versions.
    EXPECT_GE(imgtest::Psnr(onWhite, expected), 30.0)
        << "painted picture: " << actual.toStdString();
}

class EditionContent : public vtest::TempDirTest {
protected:
    void SetUp() override {
        RegisterVirtualPath(QStringLiteral("data"), vtest::DataPath(QString()), 0);
        RegisterVirtualPath(QStringLiteral("home"), Path(QString()), 0);
        SetScriptWarningPresenter([this](const QString &t) { warnings << t; });
    }
    void TearDown() override {
        SetScriptWarningPresenter(nullptr);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    }
    QStringList warnings;
};

TEST_F(EditionContent, ClipArtLibraryEntriesHaveDrawingsAndThumbnails) {
    const QString lib = Lib(QStringLiteral("common/cliparts/cliparts.lib"));
    TZuLibReader reader(lib);
    QStringList names;
    ASSERT_TRUE(reader.ListEntries(names, QStringLiteral("c")));
    EXPECT_EQ(names, QStringList({"c|heart", "c|star", "c|sun", "c|flower", "c|card"}));
    for (const QString &entry : names) {
        const QString name = entry.section(u'|', 1);
        TZuClipart clip;
        clip.LoadFromLibrary(lib, name);
        EXPECT_FALSE(clip.IsEmpty()) << name.toStdString();
        ASSERT_NE(clip.Thumbnail(), nullptr) << name.toStdString();
        EXPECT_EQ(clip.Thumbnail()->Width(), 96);
        // The thumbnail shows something: not every pixel is transparent.
        const QImage &t = clip.Thumbnail()->Image();
        EXPECT_NE(t.pixel(48, 48) >> 24, 0u) << name.toStdString();
        EXPECT_NE(ReadClipartThumbnail(lib, name, false), nullptr);
    }
    // The style editor's example card, drawn by its builder script, opens the
    // editor on every page, the gradient of its two stops included.
    TZuClipart card;
    card.LoadFromLibrary(lib, QStringLiteral("card"));
    EXPECT_EQ(card.RootAttributes.GetValue(QStringLiteral("editmode")), QLatin1String("23"));
    for (const char *style : {"title", "col1", "col2", "gra0"})
        EXPECT_NE(card.FindStyleSheet(QLatin1String(style)), nullptr) << style;

    TZuClipart balloon;
    balloon.LoadFromFile(Lib(QStringLiteral("common/cliparts/balloon.clp")));
    TSVG_GDI binary;
    binary.LoadBinaryFromFile(Lib(QStringLiteral("common/cliparts/balloon.clpc")));
    EXPECT_EQ(balloon.Objects.size(), binary.Objects.size());
    EXPECT_EQ(balloon.Objects.size(), 4u);
}

// The builder script of the edition, run again here, makes the same drawing
// as the one in the edition, and it paints like its reference.
TEST_F(EditionContent, TheBuilderScriptsDrawingReloadsAndPaintsLikeItsReference) {
    TZuScriptEngine engine;
    engine.Properties.SetText(
        QStringLiteral("x1=0|y1=0|x2=283.465|y2=198.425|d1=14.173|color=#FF2A6F97"));
    engine.Properties.SetValue(QStringLiteral("dst"), QStringLiteral("{home}/border"));
    ASSERT_TRUE(engine.LoadFromFile(
        vtest::SourcePath(QStringLiteral("edition/content/scripts/border.scrp"))))
        << engine.Messages.join(u'\n').toStdString();
    ASSERT_TRUE(engine.Execute()) << engine.Messages.join(u'\n').toStdString();
    TZuClipart again, border;
    again.LoadFromFile(Path("border.clp"));
    border.LoadFromFile(Lib(QStringLiteral("common/cliparts/border.clp")));
    EXPECT_EQ(svgtest::Save(again), svgtest::Save(border));
    EXPECT_EQ(border.Objects.size(), 14u);
    EXPECT_NEAR(border.Width, 283.465, 0.001);
    Bitmap32 bmp(300, 220);
    border.PaintToBitmap32(bmp, bmp.BoundsRect(), true);
    ExpectLikeReference(bmp, QStringLiteral("border.png"), tmp_.path());
}

// The calendar page as the editor draws it: the style's calendar script in
// the engine, its routine CalendarInit run, then the drawing read.
TEST_F(EditionContent, TheCalendarPageFillsItsPlaceholdersAndScripts) {
    RegisterVirtualPath(QStringLiteral("styledir"), Lib(QStringLiteral("03/240/style")), 0);
    struct Case {
        QString options;
        QString title, hebrew, footer;
        const char *reference;
    };
    TZuScriptEngine engine;
    const Case cases[] = {
        {"cal_year=2024|cal_month=1|cal_language=409", "February 2024", "", "2024/25",
         "calendar_english.png"},
        {"cal_year=2024|cal_month=2|cal_language=40D", QString::fromUtf8("מרץ 2024"),
         engine.CalendarLibrary().GetHebrewMonth(3, 2024), "2024/25", "calendar_hebrew.png"},
    };
    for (const Case &c : cases) {
        TZuClipart page;
        page.SetScriptEngine(&engine);
        page.LoadScriptFile(ExpandPath(QStringLiteral("{styledir}/calendar.scrp")), true);
        engine.Properties.SetText(c.options + QStringLiteral("|doublepageindex=1"));
        QVariant unused;
        ASSERT_TRUE(engine.CallFunction(QStringLiteral("CalendarInit"), unused));
        page.LoadFromFile(ExpandPath(QStringLiteral("{styledir}/calendar.clp")));

        QStringList texts;
        for (const auto &obj : page.Objects)
            if (const auto *t = dynamic_cast<const TSVGObjectText *>(obj.get()))
                texts << t->Text;
        ASSERT_GE(texts.size(), 3);
        EXPECT_EQ(texts[0], c.title) << "from {pp:MonthTitle}";
        EXPECT_EQ(texts[1], c.hebrew) << "from the script attribute";
        EXPECT_EQ(texts.last(), c.footer) << "from the text in braces";
        EXPECT_TRUE(texts.contains(QStringLiteral("29"))) << "the grid of {pp:MonthGrid(...)}";

        Bitmap32 bmp(420, 297);
        page.PaintToBitmap32(bmp, bmp.BoundsRect(), true);
        ExpectLikeReference(bmp, QString::fromLatin1(c.reference), tmp_.path());
    }
}

// Both frames of the edition on a photo: the band in the frame colour,
// the picture inside, nothing outside.
TEST_F(EditionContent, TheFramesPutTheirBandOnAPhoto) {
    Bitmap32 photo(320, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            photo.SetPixel(x, y, Color32(60 + x / 2, 90 + y / 3, 200 - x / 4));
    struct Case {
        const char *name;
        bool stroke;
        QPoint band;
    };
    for (const Case &c : {Case{"roundframe", true, {160, 4}}, Case{"ovalframe", false, {160, 3}}}) {
        TZuFrame frame(Lib(QStringLiteral("effects/%1.image").arg(QLatin1String(c.name))));
        EXPECT_EQ(frame.StrokeMode, c.stroke) << c.name;
        EXPECT_TRUE(
            QFile::exists(Lib(QStringLiteral("effects/%1.data").arg(QLatin1String(c.name)))))
            << c.name;
        Bitmap32 picture = photo;
        frame.TargetRect = picture.BoundsRect();
        frame.FrameColor = 0xFF8A1020;
        frame.LineWidth = 6;
        frame.ApplyToBitmap(picture);
        EXPECT_EQ(picture.Pixel(160, 120), photo.Pixel(160, 120)) << c.name;
        EXPECT_EQ(picture.Pixel(c.band.x(), c.band.y()), 0xFF8A1020u) << c.name;
        EXPECT_EQ(picture.Pixel(0, 0), 0u) << c.name;
        ExpectLikeReference(picture, QStringLiteral("%1.png").arg(QLatin1String(c.name)),
                            tmp_.path());
    }
}

} // namespace
