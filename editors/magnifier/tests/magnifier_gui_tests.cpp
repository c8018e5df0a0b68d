// The magnifier on the test display: what it shows around the pointer
// equals the screen enlarged by ImageMagick, at the centre and at two
// corners of a pattern window (one of them the screen's corner); its menu
// and title in English and Hebrew, with screenshots.

#include "tests/support/gui_session.h"

#include <QFile>
#include <QImage>

namespace {

class MagnifierOnScreen : public vtest::DemoOnScreenTest {
protected:
    MagnifierOnScreen() : DemoOnScreenTest(QStringLiteral("editors")) {}
};

// Four report fields from first on, read as x, y, width and height; missing or unreadable fields
// read 0.
QRect Fields(const QStringList &f, int first) {
    return QRect(f.value(first).toInt(), f.value(first + 1).toInt(), f.value(first + 2).toInt(),
                 f.value(first + 3).toInt());
}

TEST_F(MagnifierOnScreen, ShowsTheScreenEnlargedAroundThePointer) {
    SetLanguage(QStringLiteral("english"));
    auto app = Start({QStringLiteral("magnifier")});
    const QString pattern = app->WaitWindow(QStringLiteral("pattern"));
    const QString w = app->WaitWindow(QStringLiteral("magnifier"));
    ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
    const QRect area = vtest::WindowGeometry(pattern);
    // The driver fixes the pattern window at 400×300.
    ASSERT_EQ(area.size(), QSize(400, 300));

    // Two corners test the square held at an edge; the driver places the pattern at the screen's
    // origin, so top-left is also the screen's corner.
    const struct {
        const char *name;
        QPoint at;
        int factor;
    } spots[] = {
        {"centre", {200, 150}, 4},
        {"top-left", {0, 0}, 4},
        {"bottom-right", {399, 299}, 3},
        {"centre", {200, 150}, 2},
    };
    for (const auto &spot : spots) {
        SCOPED_TRACE(testing::Message() << spot.name << " x" << spot.factor);
        app->Send({QStringLiteral("zoom"), QString::number(spot.factor)});
        // The reply is sent after the menu item was triggered, so it confirms the factor now in
        // use.
        ASSERT_EQ(app->WaitLine(QStringLiteral("zoom")).value(1).toInt(), spot.factor);
        vtest::MouseMove(pattern, spot.at.x(), spot.at.y());
        // The pointer move must reach the display before the frame is drawn and the screen is cut.
        vtest::SyncDisplay();
        const QString drawn = Path(QStringLiteral("magnifier.png"));
        app->Send({QStringLiteral("draw"), drawn});
        const QStringList f = app->WaitLine(QStringLiteral("drawn"));
        // "drawn", the square's four values, the pointer's two and the cursor box's four.
        ASSERT_EQ(f.size(), 11) << app->Transcript().toStdString();
        const QRect source = Fields(f, 1);
        const QPoint pointer(f.value(5).toInt(), f.value(6).toInt());
        const QRect cursorBox = Fields(f, 7);
        EXPECT_EQ(pointer, area.topLeft() + spot.at);
        // The magnifier's bitmap is 192 px wide, so the square is 48, 64 or 96 px at 4×, 3× and
        // 2×.
        EXPECT_EQ(source.width(), 192 / spot.factor);
        if (area.topLeft() + spot.at == QPoint(0, 0)) {
            EXPECT_EQ(source.topLeft(), QPoint(0, 0)); // held at the screen's corner
        }

        // The screen itself, cut by import and enlarged by whole pixels by convert.
        const QString expectedFile = Path(QStringLiteral("expected.png"));
        const QString cropFile = Path(QStringLiteral("crop.png"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), vtest::GuiDisplay());
        // import cuts the square out of the root window with a WxH+X+Y geometry; PNG24 keeps plain
        // 8-bit RGB.
        vtest::ToolResult r = vtest::RunToolIn(
            env, QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
             QStringLiteral("%1x%2+%3+%4").arg(source.width()).arg(source.height()).arg(source.x()).arg(source.y()),
             QStringLiteral("PNG24:") + cropFile});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // +repage drops the crop's page offset and -sample repeats whole pixels without
        // interpolation, e.g. 300% turns 64 px into 192.
        r = vtest::RunTool(QStringLiteral("convert"),
                           {cropFile, QStringLiteral("+repage"), QStringLiteral("-sample"),
                            QStringLiteral("%1%").arg(spot.factor * 100), QStringLiteral("PNG24:") + expectedFile});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QImage expected = QImage(expectedFile).convertToFormat(QImage::Format_RGB32);
        const QImage got = QImage(drawn).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), QSize(192, 192));
        ASSERT_EQ(expected.size(), QSize(192, 192));
        // Pixels under the drawn cursor are counted apart, since the cursor covers the screen
        // there.
        int differing = 0, inBox = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 192; ++x) {
                if (cursorBox.contains(x, y))
                    inBox += got.pixel(x, y) != expected.pixel(x, y);
                else
                    differing += got.pixel(x, y) != expected.pixel(x, y);
            }
        // Everywhere outside the cursor box the frame must match the screen exactly.
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inBox, 0); // the cursor is drawn where the pointer is
        // File names carry the factor, so the two centre runs keep separate copies.
        QFile::copy(drawn, Path(QStringLiteral("kept-%1-%2.png").arg(QLatin1String(spot.name)).arg(spot.factor)));
    }
    // Closing emits OnHide from hideEvent and frees the window; "freed" carries 1 when
    // frmMagnifier was already cleared.
    app->Send({QStringLiteral("close")});
    EXPECT_FALSE(app->WaitLine(QStringLiteral("hidden")).isEmpty());
    EXPECT_EQ(app->WaitLine(QStringLiteral("freed")).value(1), QStringLiteral("1"));
    EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
}

// Title and radio items translated; the menu opened with the right button.
TEST_F(MagnifierOnScreen, MenuInEnglishAndHebrew) {
    // After "zoom 4" only the 4× item reads checked (=1); the items' texts come before the "=".
    const struct {
        const char *language;
        QStringList texts;
    } languages[] = {
        {"english", {"texts", "Magnifier", "Zoom 2\u00d7=0", "Zoom 3\u00d7=0", "Zoom 4\u00d7=1"}},
        {"hebrew", {"texts", "\u05d6\u05db\u05d5\u05db\u05d9\u05ea \u05de\u05d2\u05d3\u05dc\u05ea",
                    "\u05d4\u05d2\u05d3\u05dc\u05d4 \u05e4\u05d9 2=0", "\u05d4\u05d2\u05d3\u05dc\u05d4 \u05e4\u05d9 3=0",
                    "\u05d4\u05d2\u05d3\u05dc\u05d4 \u05e4\u05d9 4=1"}},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        SetLanguage(QLatin1String(l.language));
        auto app = Start({QStringLiteral("magnifier")});
        const QString pattern = app->WaitWindow(QStringLiteral("pattern"));
        const QString w = app->WaitWindow(QStringLiteral("magnifier"));
        ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
        app->Send({QStringLiteral("zoom"), QStringLiteral("4")});
        app->WaitLine(QStringLiteral("zoom"));
        app->Send({QStringLiteral("texts")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("texts")), l.texts);
        vtest::MouseMove(pattern, 120, 80);
        vtest::SyncDisplay();
        ASSERT_FALSE(vtest::Screenshot(w, QStringLiteral("magnifier-%1").arg(QLatin1String(l.language))).isNull());
        // A right-button click (button 3) opens the popup menu through contextMenuEvent.
        vtest::Click(w, 150, 150, 3);
        vtest::MouseMove(pattern, 120, 80); // the menu stays, the magnifier follows
        vtest::SyncDisplay();
        // The popup is a window of its own, so the whole root window is photographed.
        ASSERT_FALSE(
            vtest::Screenshot(QStringLiteral("root"), QStringLiteral("magnifier-menu-%1").arg(QLatin1String(l.language)))
                .isNull());
        // Escape dismisses the popup before the window is closed.
        vtest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
        app->Send({QStringLiteral("close")});
        EXPECT_EQ(app->WaitLine(QStringLiteral("freed")).value(1), QStringLiteral("1"));
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

} // namespace
