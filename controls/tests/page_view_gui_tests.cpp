// The editor on a real page view: the workspace fitted to the window with
// the grid as lines and as dots (screenshots kept), and clicks of the zoom
// tool changing the view's scale through the editor.

#include "tests/support/gui_session.h"

#include <QImage>

namespace {

struct Workspace {
    int width = 0, height = 0;
    double scale = 0;
};

class PageViewOnScreen : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        VTEST_REQUIRE_GUI();
        ASSERT_TRUE(app_.Start({QStringLiteral("page_view"), QLatin1String(GetParam())}));
        window_ = app_.WaitWindow(QStringLiteral("page_view"));
        ASSERT_FALSE(window_.isEmpty()) << app_.Transcript().toStdString();
        app_.Send({QStringLiteral("size")});
        const QStringList w = app_.WaitLine(QStringLiteral("workspace"));
        ASSERT_EQ(w.size(), 4) << app_.Transcript().toStdString();
        ws_ = Workspace{w[1].toInt(), w[2].toInt(), w[3].toDouble()};
    }
    void TearDown() override {
        if (!window_.isEmpty()) {
            EXPECT_EQ(app_.Finish(), 0) << app_.Transcript().toStdString();
        }
    }

    vtest::TGuiDriver app_{vtest::GuiDriverPath(QStringLiteral("controls"))};
    QString window_;
    Workspace ws_;
};

} // namespace

TEST_P(PageViewOnScreen, WorkspaceAtItsSizeWithTheGrid) {
    // 606 x 306 mm at 72 dpi, fitted into the viewport less 50 by 60 pixels.
    EXPECT_EQ(ws_.width, 1718);
    EXPECT_EQ(ws_.height, 867);
    EXPECT_GT(ws_.scale, 0.3);
    EXPECT_LT(ws_.scale, 0.6);
    const QImage shot = vtest::Screenshot(window_, QStringLiteral("page-view-grid-") + QLatin1String(GetParam()));
    ASSERT_FALSE(shot.isNull());
    // The grid's colour shows on the page and nowhere on the grey around it.
    int gridPixels = 0, outside = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const bool grid = c.blue() > c.red() + 40 && c.blue() < 200;
            const bool grey = qAbs(c.red() - 0x8A) < 6 && qAbs(c.blue() - 0x99) < 6;
            gridPixels += grid;
            outside += grey;
        }
    EXPECT_GT(gridPixels, 500) << "the grid shows";
    EXPECT_GT(outside, 1000) << "the workspace is fitted with a margin";
}

TEST_P(PageViewOnScreen, ZoomToolClicksChangeTheScale) {
    app_.Send({QStringLiteral("tool"), QStringLiteral("2")});
    ASSERT_EQ(app_.WaitLine(QStringLiteral("tool")).value(1), QLatin1String("zoom"));
    app_.Send({QStringLiteral("geometry")});
    const QStringList g = app_.WaitLine(QStringLiteral("viewport"));
    ASSERT_EQ(g.size(), 5);
    const QPoint at(g[1].toInt() + g[3].toInt(), g[2].toInt() + g[4].toInt());
    // The view may tell the same scale again while its scroll bars settle.
    const auto waitScale = [&](const char *expected) {
        QString last;
        for (int i = 0; i < 8 && last != QLatin1String(expected); ++i)
            last = app_.WaitLine(QStringLiteral("scale"), 10000).value(1);
        return last;
    };
    ASSERT_TRUE(vtest::Click(window_, at.x(), at.y()));
    EXPECT_EQ(waitScale("0.5000"), QLatin1String("0.5000")) << app_.Transcript().toStdString();
    ASSERT_TRUE(vtest::Click(window_, at.x(), at.y()));
    EXPECT_EQ(waitScale("1.0000"), QLatin1String("1.0000")) << app_.Transcript().toStdString();
    vtest::Screenshot(window_, QStringLiteral("page-view-zoomed-") + QLatin1String(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Grid, PageViewOnScreen, ::testing::Values("lines", "dots"));
