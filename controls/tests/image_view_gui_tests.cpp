// The image view as a real window on the test display: xdotool clicks and
// drags reach its layers and its zoom tool; what it shows equals the
// off-screen rendering of the same stages. Screenshots are kept.

#include "tests/support/gui_session.h"

#include <QImage>
#include <QSet>
#include <QThread>

namespace {

class ImageViewOnScreen : public vtest::TempDirTest {
protected:
    void SetUp() override {
        VTEST_REQUIRE_GUI();
        ASSERT_TRUE(app_.Start({QStringLiteral("image_view")}));
        window_ = app_.WaitWindow(QStringLiteral("image_view"));
        ASSERT_FALSE(window_.isEmpty()) << app_.Transcript().toStdString();
        app_.Send({QStringLiteral("geometry")});
        const QStringList v = app_.WaitLine(QStringLiteral("viewport"));
        ASSERT_EQ(v.size(), 5) << app_.Transcript().toStdString();
        viewport_ = QRect(v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toInt());
        ASSERT_EQ(viewport_.size(), QSize(420, 320)) << "no scroll bars while the bitmap fits";
    }
    void TearDown() override {
        if (!window_.isEmpty()) {
            EXPECT_EQ(app_.Finish(), 0) << app_.Transcript().toStdString();
        }
    }
    // Window coordinates of a viewport point.
    QPoint At(int x, int y) const { return viewport_.topLeft() + QPoint(x, y); }
    void Click(int x, int y) { ASSERT_TRUE(vtest::Click(window_, At(x, y).x(), At(x, y).y())); }
    void Drag(QPoint from, QList<QPoint> through) {
        ASSERT_TRUE(
            vtest::MouseMove(window_, At(from.x(), from.y()).x(), At(from.x(), from.y()).y()));
        ASSERT_TRUE(vtest::MouseDown());
        for (const QPoint p : through)
            ASSERT_TRUE(vtest::MouseMove(window_, At(p.x(), p.y()).x(), At(p.x(), p.y()).y()));
    }
    QStringList Line(const char *first) { return app_.WaitLine(QLatin1String(first)); }

    vtest::TGuiDriver app_{vtest::GuiDriverPath(QStringLiteral("controls"))};
    QString window_;
    QRect viewport_;
};

// The 200 × 150 bitmap at scale 2 sits at (10, 10) of the 420 × 320
// viewport; "lower" covers (50, 50)-(250, 210), "upper" (170, 130)-(330, 250).
TEST_F(ImageViewOnScreen, ClicksReachTheTopmostLayerAndCaptureFollowsTheDrag) {
    Click(200, 150);
    EXPECT_EQ(Line("down"), QStringList({"down", "upper", "200", "150"}))
        << app_.Transcript().toStdString();
    Click(100, 100);
    EXPECT_EQ(Line("down"), QStringList({"down", "lower", "100", "100"}));
    Click(400, 20);
    EXPECT_EQ(Line("down"), QStringList({"down", "none", "400", "20"}));

    Drag(QPoint(300, 240), {QPoint(350, 280), QPoint(405, 300)});
    ASSERT_TRUE(vtest::MouseUp());
    EXPECT_EQ(Line("down"), QStringList({"down", "upper", "300", "240"}));
    EXPECT_EQ(Line("up"), QStringList({"up", "upper", "405", "300"}))
        << "the layer kept the mouse outside itself";
    EXPECT_TRUE(app_.Transcript().contains(QStringLiteral("move\tupper\t405\t300")));
    // The capture ended with the button: the next click goes by position.
    Click(100, 100);
    EXPECT_EQ(Line("down"), QStringList({"down", "lower", "100", "100"}));
}

TEST_F(ImageViewOnScreen, ScreenEqualsTheOffScreenRendering) {
    const QString file = Path(QStringLiteral("render.png"));
    app_.Send({QStringLiteral("render"), file});
    ASSERT_EQ(Line("rendered").value(1), file);
    const QImage off = QImage(file).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(off.size(), viewport_.size());
    // The screen may lag the first paint by a moment.
    int differing = -1;
    QImage shown;
    for (int attempt = 0; attempt < 40 && differing != 0; ++attempt) {
        if (attempt > 0)
            QThread::msleep(50);
        vtest::SyncDisplay();
        shown = vtest::Screenshot(window_, QStringLiteral("image-view-layers")).copy(viewport_);
        shown = shown.convertToFormat(QImage::Format_RGB32);
        differing = 0;
        for (int y = 0; y < off.height(); ++y)
            for (int x = 0; x < off.width(); ++x)
                differing += (off.pixel(x, y) & 0xFFFFFF) != (shown.pixel(x, y) & 0xFFFFFF);
    }
    EXPECT_EQ(differing, 0);
    // Picture, grid and the two translucent layers: many colours.
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            colours.insert(shown.pixel(x, y));
    EXPECT_GT(colours.size(), 100);
}

TEST_F(ImageViewOnScreen, ZoomToolStepsAndZoomsToTheBand) {
    app_.Send({QStringLiteral("zoomtool")});
    EXPECT_EQ(Line("zoom"), QStringList({"zoom", "200", "4"}));
    Click(200, 150);
    EXPECT_EQ(Line("zoom"), QStringList({"zoom", "300", "5"})) << app_.Transcript().toStdString();
    ASSERT_TRUE(vtest::XDoTool({QStringLiteral("keydown"), QStringLiteral("ctrl")}).started);
    Click(200, 150);
    ASSERT_TRUE(vtest::XDoTool({QStringLiteral("keyup"), QStringLiteral("ctrl")}).started);
    EXPECT_EQ(Line("zoom"), QStringList({"zoom", "200", "4"})) << "Ctrl+click steps out";

    // 5 sideways and 50 down stays a click: one step in.
    Drag(QPoint(100, 100), {QPoint(102, 120), QPoint(105, 150)});
    ASSERT_TRUE(vtest::MouseUp());
    EXPECT_EQ(Line("zoom"), QStringList({"zoom", "300", "5"}));
    ASSERT_TRUE(vtest::XDoTool({QStringLiteral("keydown"), QStringLiteral("ctrl")}).started);
    Click(100, 100);
    ASSERT_TRUE(vtest::XDoTool({QStringLiteral("keyup"), QStringLiteral("ctrl")}).started);
    EXPECT_EQ(Line("zoom"), QStringList({"zoom", "200", "4"}));

    // 320 × 200 control pixels at 200 % are 160 × 100 bitmap pixels: the
    // width decides, 420 / 160 = 262.5 %.
    Drag(QPoint(60, 60), {QPoint(120, 100), QPoint(250, 200), QPoint(380, 260)});
    // Wait until the band to the last point is on screen.
    for (QStringList painted = Line("painted");
         painted != QStringList({"painted", "band", "185", "125"}); painted = Line("painted"))
        ASSERT_FALSE(painted.isEmpty()) << app_.Transcript().toStdString();
    // The stippled band's top edge: black and white pixels along row 60
    // (the screen may lag the paint by a moment).
    const auto bandShown = [this](const QImage &shot) {
        const QImage shown = shot.copy(viewport_);
        int black = 0, white = 0;
        for (int x = 62; x < 378; ++x) {
            const QRgb c = shown.pixel(x, 60) & 0xFFFFFF;
            black += c == 0x000000;
            white += c == 0xFFFFFF;
        }
        return black > 100 && white > 100;
    };
    bool shown = false;
    for (int attempt = 0; attempt < 40 && !shown; ++attempt) {
        vtest::SyncDisplay();
        shown = bandShown(vtest::Screenshot(window_, QStringLiteral("image-view-zoom-band")));
        if (!shown)
            QThread::msleep(50);
    }
    EXPECT_TRUE(shown);
    ASSERT_TRUE(vtest::MouseUp());
    EXPECT_EQ(Line("zoom"), QStringList({"zoom", "262.5", "4.5"}))
        << app_.Transcript().toStdString();
    vtest::Screenshot(window_, QStringLiteral("image-view-zoomed"));
}

class ThumbnailsOnScreen : public vtest::TempDirTest {};

TEST_F(ThumbnailsOnScreen, CellsShowTheirOverlaysInEnglishAndHebrew) {
    VTEST_REQUIRE_GUI();
    for (const char *language : {"en", "he"}) {
        SCOPED_TRACE(language);
        vtest::TGuiDriver app(vtest::GuiDriverPath(QStringLiteral("controls")));
        ASSERT_TRUE(app.Start({QStringLiteral("thumbnails"), QLatin1String(language)}));
        const QString window = app.WaitWindow(QStringLiteral("thumbnails"));
        ASSERT_FALSE(window.isEmpty()) << app.Transcript().toStdString();
        vtest::SyncDisplay();
        const QImage shot =
            vtest::Screenshot(window, QStringLiteral("thumbnails-%1").arg(QLatin1String(language)));
        ASSERT_FALSE(shot.isNull());
        // The tick's green, the hot button's blue and the faded cell's pale red are there.
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                colours.insert(shot.pixel(x, y) & 0xFFFFFF);
        EXPECT_TRUE(colours.contains(0x28AA28)) << "tick";
        EXPECT_TRUE(colours.contains(0xCCE4FF)) << "hot turn button";
        EXPECT_TRUE(colours.contains(0xECECEC)) << "turn button";
        EXPECT_FALSE(colours.contains(0x808000)) << "olive is never shown";
        EXPECT_EQ(app.Finish(), 0) << app.Transcript().toStdString();
    }
}

} // namespace
