// A preview trimmed to the final size and the workspace overview of the
// demo book's first middle spread on screen (screenshots kept).

#include "tests/support/gui_session.h"

#include <QImage>

#include <cmath>

namespace {

// Starts the driver's "preview" scene with one argument (trimmed or overview), has it show spread
// 2 and checks the eight numbers of its "shown" line against the book's millimetre sizes converted
// to 72-per-inch units. A screenshot of the window is kept under a fixed name. The tests read
// fields 4 to 7 as width, height and the two bleeds in millimetres, and fields 0 to 3 as the shown
// size and offset.
class PreviewOnScreen : public vtest::DemoOnScreenTest {
protected:
    PreviewOnScreen() : DemoOnScreenTest(QStringLiteral("controls")) {}

    // The scene shown with spread 2; its "shown" fields as numbers.
    std::vector<double> Show(const QString &arg, const QString &shotName, QImage &shot) {
        app_ = Start({QStringLiteral("preview"), arg});
        window_ = app_->WaitWindow(QStringLiteral("preview"));
        EXPECT_FALSE(window_.isEmpty()) << app_->Transcript().toStdString();
        // With no window there are no numbers, so each test's size check of eight stops it.
        if (window_.isEmpty())
            return {};
        app_->Send({QStringLiteral("show"), QStringLiteral("2")});
        const QStringList line = app_->WaitLine(QStringLiteral("shown"));
        EXPECT_EQ(line.size(), 9) << app_->Transcript().toStdString();
        vtest::SyncDisplay();
        shot = vtest::Screenshot(window_, shotName);
        std::vector<double> out;
        // Field 0 is the word "shown", so nine fields give eight numbers.
        for (int i = 1; i < line.size(); ++i)
            out.push_back(line[i].toDouble());
        return out;
    }
    void TearDown() override {
        // The exit code is checked only when the window came up.
        if (app_ && !window_.isEmpty()) {
            EXPECT_EQ(app_->Finish(), 0) << app_->Transcript().toStdString();
        }
    }
    // Millimetres to units at 72 per inch, rounded: 210 mm gives 210 / 25.4 * 72 = 595.28, so 595.
    static int Px(double mm) { return static_cast<int>(std::lround(mm / 25.4 * 72)); }
    // Pixels of the photo's red quarter.
    static int RedPixels(const QImage &shot) {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Strong red with little green and blue counts, such as (200, 40, 40).
                n += c.red() > 150 && c.green() < 60 && c.blue() < 60;
            }
        return n;
    }

    std::unique_ptr<vtest::TGuiDriver> app_;
    QString window_;
};

} // namespace

TEST_F(PreviewOnScreen, TrimmedPreviewLeavesTheBleedOut) {
    QImage shot;
    const std::vector<double> f = Show(QStringLiteral("1"), QStringLiteral("preview-trimmed"), shot);
    ASSERT_EQ(f.size(), 8u);
    const double width = f[4], height = f[5], bx = f[6], by = f[7];
    ASSERT_GT(bx, 0);
    // The trimmed view is the page less a bleed on each side. With a width of 216 and a bleed of
    // 3, the expected width is Px(210) = 595 and the offset is -Px(3) = -9.
    EXPECT_EQ(f[0], Px(width - 2 * bx));
    EXPECT_EQ(f[1], Px(height - 2 * by));
    EXPECT_EQ(f[2], -Px(bx));
    EXPECT_EQ(f[3], -Px(by));
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(RedPixels(shot), 200) << "the photo shows";
}

TEST_F(PreviewOnScreen, OverviewShowsTheWholeSpread) {
    QImage shot;
    const std::vector<double> f = Show(QStringLiteral("overview"), QStringLiteral("workspace-overview"), shot);
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[0], Px(f[4]));
    EXPECT_EQ(f[1], Px(f[5]));
    // The whole spread is shown from its corner, with no shift.
    EXPECT_EQ(f[2], 0);
    EXPECT_EQ(f[3], 0);
    ASSERT_FALSE(shot.isNull());
}
