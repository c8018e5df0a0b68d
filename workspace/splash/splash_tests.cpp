/*
 * Tests the splash from its parsers up to the whole form. The link and text parsers are checked
 * against tables of strings. Text placement is checked by finding which columns of a white image
 * received dark pixels. SplashTest builds a temporary data folder, user settings and a licence
 * file holding the version, licence id and home page, and Configure appends extra settings for
 * each test. Click sends a synthetic press and release straight to a widget, and TUrlCatcher
 * collects the addresses the areas try to open.
 */
#include "workspace/splash/splash.h"

#include "controls/edits/x_shape.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"
#include "tests/support/test_support.h"
#include "tests/support/url_catcher.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// Each row pairs a setting value with the expected area; both forms of the same rectangle must
// give equal results, and SCOPED_TRACE names the failing row.
TEST(SplashLink, BothFormsGiveTheSameArea) {
    const struct {
        const char *value;
        std::optional<QRect> area;
    } cases[] = {
        {"10;20;100;30", QRect(10, 20, 100, 30)},
        {"10,20,110,50", QRect(10, 20, 100, 30)},
        {" 10 , 20 , 110 , 50 ", QRect(10, 20, 100, 30)},
        {"10;20;100;30;7", QRect(10, 20, 100, 30)},
        {"-5;0;20;20", QRect(-5, 0, 20, 20)},
        // Fewer than four numbers, or no area: the area stays off.
        {"", std::nullopt},
        {"10;20;100", std::nullopt},
        {"10,20,110", std::nullopt},
        {"10;20;;30", std::nullopt},
        {"a;b;c;d", std::nullopt},
        {"10,20,5,50", std::nullopt},
        {"10;20;0;30", std::nullopt},
        {"10;20;100;-30", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ParseSplashLink(QLatin1String(c.value)), c.area);
    }
}

TEST(SplashText, FieldsAndTheirDefaults) {
    // Six empty fields select every default, and the seventh field is the text. Y is 300-16=284.
    TSplashText t = ParseSplashText(";;;;;;Version 1", 300);
    EXPECT_EQ(t.X, 8);
    EXPECT_EQ(t.Y, 284);
    EXPECT_TRUE(t.FontName.isEmpty());
    EXPECT_EQ(t.Size, 8);
    EXPECT_EQ(t.Color, 0x1FFFFFFFu);
    EXPECT_EQ(t.Align, 1);
    EXPECT_EQ(t.Text, "Version 1");

    // "#102030" is read as the colour 0x102030, and the three parts after the sixth separator
    // rejoin into one text.
    t = ParseSplashText("480;12;DejaVu Sans;10;#102030;2;a;b; c", 200);
    EXPECT_EQ(t.X, 480);
    EXPECT_EQ(t.Y, 12);
    EXPECT_EQ(t.FontName, "DejaVu Sans");
    EXPECT_EQ(t.Size, 10);
    EXPECT_EQ(t.Color, 0x102030u);
    EXPECT_EQ(t.Align, 2);
    EXPECT_EQ(t.Text, "a;b; c"); // the text keeps its semicolons

    // "x" and "y" are not numbers, so X stays 8 and Y becomes 100-16=84. Size -3 and align 7 are
    // out of range and take 8 and 1. With only six fields, the text is empty.
    t = ParseSplashText("x;y;;-3;;7", 100);
    EXPECT_EQ(t.X, 8);
    EXPECT_EQ(t.Y, 84);
    EXPECT_EQ(t.Size, 8);
    EXPECT_EQ(t.Align, 1);
    EXPECT_TRUE(t.Text.isEmpty());
}

// The columns the text's ink covers on a white picture.
std::pair<int, int> InkColumns(const QImage &img) {
    // left starts at the width and right at -1, so an image without ink returns right -1, which
    // the tests assert against. The gray threshold of 160 counts black glyphs and their darker
    // antialiased edges.
    int left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
    return {left, right};
}

TEST(SplashText, AlignmentPlacesTheTextAtX) {
    // Right at 480, left at 20, centred at 250; the 4-pixel tolerances below allow for glyph side
    // bearings.
    const struct { int x, align; } cases[] = {{480, 2}, {20, 0}, {250, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.align);
        QImage img(500, 60, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        const QRect line = DrawSplashText(
            p, ParseSplashText(QStringLiteral("%1;10;DejaVu Sans;12;#000000;%2;Version 0.1.0")
                                   .arg(c.x)
                                   .arg(c.align),
                               60));
        p.end();
        const auto [left, right] = InkColumns(img);
        ASSERT_GE(right, 0);
        EXPECT_EQ(line.top(), 10);
        if (c.align == 2) {
            EXPECT_LE(right, c.x);
            EXPECT_GE(right, c.x - 4);
        } else if (c.align == 0) {
            EXPECT_GE(left, c.x);
            EXPECT_LE(left, c.x + 4);
        } else {
            EXPECT_NEAR((left + right) / 2.0, c.x, 4);
        }
    }
}

class SplashTest : public vtest::SettingsFilesTest {
protected:
    void SetUp() override {
        // Registers the folder as the virtual "data" path and makes english the user's language,
        // so localized lookups look in data/lang/english.
        QDir().mkpath(Path("data/lang/english"));
        RegisterVirtualPath("data", Path("data"), 0);
        UseSettingsFiles("[common]\r\ntag=1\r\nlanguage=english\r\n");
        ASSERT_TRUE(OpenUserSettings());
        Configure("");
    }
    void Configure(const QByteArray &settings) {
        // Each call rewrites the licence file with the fixed settings plus the given lines.
        vtest::WriteFileBytes(Path("data/license.dat"),
                              "[settings]\r\nlicenseid=VLB-T\r\nversion=2.5.1\r\n"
                              "homepage=https://lab.example/home?l=%s&v=%s&lang=%s\r\n" +
                                  settings);
        // The product configuration is read once per run: start a new one.
        ReleaseSettings();
        ASSERT_TRUE(OpenUserSettings());
    }
    static void WriteJpeg(const QString &path, QSize size, QColor colour) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(path, "JPEG"));
    }
    static void Click(QWidget *w, QPoint at) {
        // The press holds the left button and the release has none left. sendEvent delivers both
        // directly, without window focus.
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
};

TEST_F(SplashTest, PictureOfTheLanguageFolderFirstAndItsSize) {
    // First only the general picture exists. The inner scope destroys that form before the English
    // picture is added, which must then win.
    WriteJpeg(Path("data/splash.jpg"), {320, 200}, Qt::red);
    {
        TfrmSplash splash;
        EXPECT_EQ(splash.size(), QSize(320, 200));
        EXPECT_EQ(splash.imgSplash()->geometry(), QRect(0, 0, 320, 200));
        // JPEG is lossy, so only a strong red channel is checked, not an exact colour.
        EXPECT_GT(qRed(splash.Picture().pixel(5, 5)), 200);
    }
    WriteJpeg(Path("data/lang/english/splash.jpg"), {400, 250}, Qt::blue);
    TfrmSplash splash;
    EXPECT_EQ(splash.size(), QSize(400, 250));
    EXPECT_GT(qBlue(splash.Picture().pixel(5, 5)), 200);
}

// A missing or broken picture leaves the designed size, with the texts.
TEST_F(SplashTest, WithoutAPictureAPlainSplashWithItsTexts) {
    Configure("splashversion=490;;DejaVu Sans;12;#000000;2;Version {version}\r\n"
              "splashcopyright=10;10;DejaVu Sans;12;#000000;0;(c) {application}\r\n");
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray("not a picture"), QByteArray("\xFF\xD8\xFF\xE0", 4)}) {
        SCOPED_TRACE(bytes.size());
        if (bytes.isNull())
            QFile::remove(Path("data/splash.jpg"));
        else
            vtest::WriteFileBytes(Path("data/splash.jpg"), bytes);
        TfrmSplash splash;
        EXPECT_EQ(splash.size(), QSize(500, 300));
        const QImage &pic = splash.Picture();
        // The version ends at 490 on the default line (300 - 16), the
        // copyright begins at 10, 10.
        const auto [left, right] = InkColumns(pic.copy(0, 284, 500, 16));
        EXPECT_LE(right, 490);
        EXPECT_GE(right, 486);
        EXPECT_GE(InkColumns(pic.copy(0, 10, 500, 16)).first, 10);
        EXPECT_LE(InkColumns(pic.copy(0, 10, 500, 16)).first, 14);
    }
}

TEST_F(SplashTest, AreasArePlacedAndOnlyTheAboutBoxEnablesThem) {
    // splashlink1 uses the width form, and splashlink2 uses the right-bottom form, giving 120×40.
    Configure("splashlink1=10;20;100;30\r\nsplashlink2=300,200,420,240\r\n");
    TfrmSplash splash;
    EXPECT_EQ(splash.XShape1()->geometry(), QRect(10, 20, 100, 30));
    EXPECT_EQ(splash.XShape1()->Shape(), stEllipse);
    EXPECT_EQ(splash.XShape()->geometry(), QRect(300, 200, 120, 40));
    EXPECT_EQ(splash.XShape()->Shape(), stRectangle);
    for (QWidget *w : {splash.imgSplash(), static_cast<QWidget *>(splash.XShape()),
                       static_cast<QWidget *>(splash.XShape1())})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // At start nothing reacts.
    vtest::TUrlCatcher catcher;
    // The disabled widgets ignore these events, so nothing opens and the dialog result stays 0.
    Click(splash.XShape(), {5, 5});
    Click(splash.imgSplash(), {200, 100});
    EXPECT_TRUE(catcher.opened.isEmpty());
    EXPECT_EQ(splash.result(), 0);

    splash.EnableAbout();
    for (QWidget *w : {splash.imgSplash(), static_cast<QWidget *>(splash.XShape()),
                       static_cast<QWidget *>(splash.XShape1())})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    // A link of fewer than four numbers leaves its area off, in the about box too.
    Configure("splashlink1=10;20;100\r\nsplashlink2=1,2\r\n");
    TfrmSplash about;
    about.EnableAbout();
    EXPECT_FALSE(about.XShape()->isEnabled());
    EXPECT_FALSE(about.XShape1()->isEnabled());
    EXPECT_FALSE(about.XShape()->isVisibleTo(&about));
    EXPECT_TRUE(about.imgSplash()->isEnabled());
}

TEST_F(SplashTest, AreasOpenTheLanguagePageAndTheHomePage) {
    Configure("languagepage=https://lab.example/"
              "languages\r\nsplashlink1=10;20;100;30\r\nsplashlink2=300;200;100;40\r\n");
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        // The user's language is written before each form is built. The home page fills its three
        // %s with the licence id, version and language.
        UserIniWriteValue("common", "language", QLatin1String(language), false);
        TfrmSplash about;
        about.EnableAbout();
        vtest::TUrlCatcher catcher;
        Click(about.XShape(), {5, 5});
        Click(about.XShape1(), {50, 15});
        EXPECT_EQ(
            catcher.Texts(),
            (QStringList{
                QStringLiteral("https://lab.example/languages?lng=%1").arg(QLatin1String(language)),
                QStringLiteral("https://lab.example/home?l=VLB-T&v=2.5.1&lang=%1")
                    .arg(QLatin1String(language))}));
    }
    // An address with a query of its own gets the language appended to it;
    // what the settings hold goes in encoded.
    Configure(
        "languagepage=https://lab.example/lang?from=splash\r\nsplashlink2=300;200;100;40\r\n");
    // A space and an ampersand show that the language is percent-encoded.
    UserIniWriteValue("common", "language", "a b&c", false);
    TfrmSplash about;
    about.EnableAbout();
    vtest::TUrlCatcher catcher;
    Click(about.XShape(), {5, 5});
    EXPECT_EQ(catcher.Texts(), QStringList{"https://lab.example/lang?from=splash&lng=a%20b%26c"});
}

TEST_F(SplashTest, AboutBoxClosesOnAClickOnThePicture) {
    bool closed = false;
    // ShowAbout blocks in exec, so the zero timer runs inside its loop, finds the modal form and
    // clicks the picture. If the form did not close, reject keeps the test from hanging.
    QTimer::singleShot(0, [&] {
        auto *about = qobject_cast<TfrmSplash *>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        Click(about->imgSplash(), {200, 100});
        closed = !about->isVisible();
        if (!closed)
            about->reject();
    });
    ShowAbout();
    EXPECT_TRUE(closed);
}

} // namespace
