// The translated message dialog as a real window on the test display:
// keys through the window manager, mirrored in Hebrew.

#include "core/util/ini_engine.h"
#include "tests/support/gui_session.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

class MessageDialogOnScreen : public vtest::DemoOnScreenTest {
protected:
    MessageDialogOnScreen() : DemoOnScreenTest(QStringLiteral("controls")) {}
};

TEST_F(MessageDialogOnScreen, KeysAnswerItInEnglishAndHebrew) {
    const struct {
        const char *language, *key;
        int result;
    } cases[] = {
        {"english", "Escape", 2},
        {"english", "Return", 1},
        {"hebrew", "Escape", 2},
        // The window manager's close is the title bar's close box: Cancel.
        {"hebrew", "alt+F4", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.key);
        SetLanguage(QLatin1String(c.language));
        auto app = Start(
            {QStringLiteral("message"), QStringLiteral("Save the changes to the photo book?")});
        const QString window = app->WaitWindow(QStringLiteral("message"));
        ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
        const QImage shot =
            vtest::Screenshot(window, QStringLiteral("message-%1").arg(QLatin1String(c.language)));
        ASSERT_FALSE(shot.isNull());
        // Painted: the text and the buttons give more than a few colours.
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 8);
        ASSERT_TRUE(vtest::Key(window, QLatin1String(c.key)));
        EXPECT_EQ(app->WaitLine(QStringLiteral("result")),
                  (QStringList{"result", QString::number(c.result)}))
            << app->Transcript().toStdString();
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

} // namespace
