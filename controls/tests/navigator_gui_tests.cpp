// The navigator strip in a real window, left to right (English) and right
// to left (Hebrew): xdotool drags middle spreads onto other cells; the
// spread moves, but not onto a neighbour within one cell width, not within
// 200 ms, and never the cover, first or last spread. Screenshots kept.

#include "tests/support/gui_session.h"

#include <QImage>
#include <QThread>

namespace {

class NavigatorOnScreen : public vtest::DemoOnScreenTest, public ::testing::WithParamInterface<const char *> {
protected:
    NavigatorOnScreen() : DemoOnScreenTest(QStringLiteral("controls")) {}
    void SetUp() override {
        DemoOnScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetLanguage(QLatin1String(GetParam()));
        app_ = Start({QStringLiteral("navigator")});
        window_ = app_->WaitWindow(QStringLiteral("navigator"));
        ASSERT_FALSE(window_.isEmpty()) << app_->Transcript().toStdString();
        vtest::SyncDisplay();
        ReadCells();
    }
    void TearDown() override {
        if (app_ && !window_.isEmpty()) {
            EXPECT_EQ(app_->Finish(), 0) << app_->Transcript().toStdString();
        }
    }
    bool Rtl() const { return QLatin1String(GetParam()) == QLatin1String("hebrew"); }
    void ReadCells() {
        app_->Send({QStringLiteral("cells")});
        centres_.clear();
        for (int i = 0; i < 7; ++i) {
            const QStringList f = app_->WaitLine(QStringLiteral("cell"));
            ASSERT_EQ(f.size(), 5) << app_->Transcript().toStdString();
            centres_.push_back(QPoint(f[3].toInt(), f[4].toInt()));
        }
    }
    QString Order() {
        app_->Send({QStringLiteral("order")});
        return app_->WaitLine(QStringLiteral("order")).mid(1).join(u',');
    }
    // A point of cell I, Dx pixels right of its centre.
    QPoint At(int i, int dx) const { return centres_[static_cast<size_t>(i)] + QPoint(dx, 0); }
    // Press, a first step to start the drag, the target, a pause past the
    // 200 ms guard, release.
    void Drag(QPoint from, QPoint to) {
        ASSERT_TRUE(vtest::MouseMove(window_, from.x(), from.y()));
        ASSERT_TRUE(vtest::MouseDown());
        const QPoint step = from + QPoint(to.x() > from.x() ? 20 : -20, 0);
        ASSERT_TRUE(vtest::MouseMove(window_, step.x(), step.y()));
        ASSERT_TRUE(vtest::MouseMove(window_, to.x(), to.y()));
        QThread::msleep(250);
        ASSERT_TRUE(vtest::MouseUp());
    }

    std::unique_ptr<vtest::TGuiDriver> app_;
    QString window_;
    std::vector<QPoint> centres_;
};

} // namespace

TEST_P(NavigatorOnScreen, DragsMoveMiddleSpreadsOnly) {
    const int d = Rtl() ? -1 : 1; // reading direction on screen
    // The cover stands first in reading order.
    EXPECT_EQ(centres_[0].x() < centres_[6].x(), !Rtl());
    EXPECT_EQ(std::abs(centres_[1].x() - centres_[0].x()), 110);
    vtest::Screenshot(window_, QStringLiteral("navigator-") + QLatin1String(GetParam()));
    ASSERT_EQ(Order(), QStringLiteral("0,1,2,3,4,5,6"));

    // Spread 2 onto the far half of spread 4: after it.
    Drag(At(2, 0), At(4, d * 30));
    EXPECT_EQ(app_->WaitLine(QStringLiteral("moved")), QStringList({"moved", "2", "4"})) << app_->Transcript().toStdString();
    EXPECT_EQ(Order(), QStringLiteral("0,1,3,4,2,5,6"));
    ReadCells();
    vtest::Screenshot(window_, QStringLiteral("navigator-moved-") + QLatin1String(GetParam()));

    // Refused: a neighbour within one cell width of the dragged cell's
    // centre, the cover, first and last spread as targets or as dragged.
    Drag(At(3, 0), At(4, -d * 30));
    Drag(At(3, 0), At(6, 0));
    Drag(At(3, 0), At(1, 0));
    Drag(At(3, 0), At(0, 0));
    Drag(At(6, 0), At(3, 0));
    Drag(At(1, 0), At(4, 0));
    EXPECT_EQ(Order(), QStringLiteral("0,1,3,4,2,5,6"));

    // A drop within 200 ms of the drag's start: one quick xdotool run.
    const QPoint from = At(2, 0), mid = At(2, d * 20), to = At(5, d * 30);
    const auto n = [](int v) { return QString::number(v); };
    ASSERT_EQ(vtest::XDoTool({"mousemove", "--window", window_, n(from.x()), n(from.y()), "mousedown", "1", "mousemove",
                              "--window", window_, n(mid.x()), n(mid.y()), "mousemove", "--window", window_, n(to.x()),
                              n(to.y()), "mouseup", "1"})
                  .exitCode,
              0);
    vtest::SyncDisplay();
    EXPECT_EQ(Order(), QStringLiteral("0,1,3,4,2,5,6"));

    // The neighbour once the cursor is past its centre.
    Drag(At(3, 0), At(4, d * 30));
    EXPECT_EQ(app_->WaitLine(QStringLiteral("moved")), QStringList({"moved", "3", "4"}));
    EXPECT_EQ(Order(), QStringLiteral("0,1,3,2,4,5,6"));
    EXPECT_EQ(app_->Transcript().count(QStringLiteral("moved\t")), 2) << app_->Transcript().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, NavigatorOnScreen, ::testing::Values("english", "hebrew"));
