// The explorer panel and the image browser as real windows of the demo
// installation: the sample folder chosen in the explorer fills the
// browser with thumbnails (cached on disk), the pictures are auto-filled
// into the demo book and get their ticks; favourites are added twice and
// one is deleted with the Delete key, in English and in Hebrew.

#include "tests/support/gui_session.h"

#include <QDir>

namespace {

class BrowserOnScreen : public vtest::DemoOnScreenTest {
protected:
    BrowserOnScreen() : DemoOnScreenTest(QStringLiteral("workspace")) {}

    void Run(const QString &language, const QString &shot) {
        SetLanguage(language);
        const auto app = Start({QStringLiteral("browser")});
        const QString window = app->WaitWindow(QStringLiteral("browser"));
        ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
        app->Send({QStringLiteral("sample")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("listed")).value(1), QLatin1String("12"))
            << app->Transcript().toStdString();
        const QStringList thumbs = app->WaitLine(QStringLiteral("thumbs"));
        EXPECT_EQ(thumbs.value(1), QLatin1String("12")) << app->Transcript().toStdString();
        EXPECT_EQ(thumbs.value(2), QLatin1String("1")); // the album is on disk

        // Favourites: the same folder twice gives two files, 1 and 2.
        app->Send({QStringLiteral("favorite")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("favorites")).mid(1), QStringList({"1", "1"}));
        app->Send({QStringLiteral("favorite")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("favorites")).mid(1), QStringList({"2", "2"}));

        app->Send({QStringLiteral("insert")});
        const QStringList inserted = app->WaitLine(QStringLiteral("inserted"), 90000);
        EXPECT_EQ(inserted.value(1), QLatin1String("1")) << app->Transcript().toStdString();
        EXPECT_GT(inserted.value(2).toInt(), 0) << app->Transcript().toStdString();
        app->Send({QStringLiteral("select"), QStringLiteral("0")});
        EXPECT_FALSE(app->WaitLine(QStringLiteral("selected")).value(1).isEmpty());
        vtest::Screenshot(window, shot);

        // The Delete key on a favourite removes its file only.
        app->Send({QStringLiteral("focusfavorite")});
        const QString folder = app->WaitLine(QStringLiteral("focused")).value(1);
        EXPECT_TRUE(folder.endsWith(QLatin1String("photos"))) << folder.toStdString();
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("Delete")));
        app->Send({QStringLiteral("count")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("favorites")).mid(1), QStringList({"1", "1"}));
        EXPECT_TRUE(QDir(folder).exists());
        app->Send({QStringLiteral("quit")});
        app->Finish();
    }
};

TEST_F(BrowserOnScreen, SampleFolderFillsTheBrowserInEnglish) { Run(QStringLiteral("english"), QStringLiteral("browser-en")); }

TEST_F(BrowserOnScreen, SampleFolderFillsTheBrowserInHebrew) { Run(QStringLiteral("hebrew"), QStringLiteral("browser-he")); }

} // namespace
