// The splash and the about box as real windows of the demo installation:
// the about box opens the lab's language page from its rectangle (the opener
// replaced by a recorder) and closes on a click on the picture, in English
// and in Hebrew; the splash of start-up ignores clicks.

#include "tests/support/gui_session.h"

#include <QSet>
#include <QThread>

namespace {

// The demo edition's areas (license.dat): splashlink2 16;240;120;28 is the
// language rectangle, splashlink1 the home-page ellipse at the top right.
constexpr QPoint kLanguageArea(76, 254);
constexpr QPoint kPicture(250, 120);

class SplashOnScreen : public vtest::DemoOnScreenTest {
protected:
    SplashOnScreen() : DemoOnScreenTest(QStringLiteral("workspace")) {}
};

TEST_F(SplashOnScreen, AboutBoxOpensTheLanguagePageAndClosesOnThePicture) {
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        SetLanguage(QLatin1String(language));
        const auto app = Start({QStringLiteral("about")});
        const QString window = app->WaitWindow(QStringLiteral("about"));
        ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
        EXPECT_EQ(vtest::WindowGeometry(window).size(), QSize(500, 300));
        const QImage shot =
            vtest::Screenshot(window, QStringLiteral("about-%1").arg(QLatin1String(language)));
        ASSERT_FALSE(shot.isNull());
        // The picture with its texts: many colours, not a blank window.
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 50);

        ASSERT_TRUE(vtest::Click(window, kLanguageArea.x(), kLanguageArea.y()));
        EXPECT_EQ(app->WaitLine(QStringLiteral("open")),
                  (QStringList{"open", QStringLiteral("http://127.0.0.1:8731/languages?lng=%1")
                                           .arg(QLatin1String(language))}))
            << app->Transcript().toStdString();
        ASSERT_TRUE(vtest::Click(window, kPicture.x(), kPicture.y()));
        EXPECT_EQ(app->WaitLine(QStringLiteral("closed")), QStringList{"closed"})
            << app->Transcript().toStdString();
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

TEST_F(SplashOnScreen, SplashOfStartUpIgnoresClicks) {
    const auto app = Start({QStringLiteral("splash")});
    const QString window = app->WaitWindow(QStringLiteral("splash"));
    ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
    vtest::Screenshot(window, QStringLiteral("splash-en"));
    ASSERT_TRUE(vtest::Click(window, kLanguageArea.x(), kLanguageArea.y()));
    ASSERT_TRUE(vtest::Click(window, kPicture.x(), kPicture.y()));
    vtest::SyncDisplay();
    QThread::msleep(vtest::ScaledWaitMs(300));
    app->Send({QStringLiteral("state")});
    EXPECT_EQ(app->WaitLine(QStringLiteral("state")), (QStringList{"state", "1"}))
        << app->Transcript().toStdString();
    EXPECT_FALSE(app->Transcript().contains(QLatin1String("open\t")))
        << app->Transcript().toStdString();
    EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
}

} // namespace
