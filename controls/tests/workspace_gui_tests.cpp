// The editor's workspace in a real window, driven by xdotool: the selection
// frame's drags in whole millimetres, rotation snapping and fixed
// proportions, arrow keys and a drag cut short by the focus going elsewhere
// as one undo step each, what a click may select, and the picture drag's
// threshold. Screenshots of a middle spread in every workspace mode, with
// each view extra off, and with the style's overlays and page captions, in
// English and Hebrew (also written to VOLUMBRA_SCREENSHOT_DIR when set).

#include "tests/support/gui_session.h"

#include <QDir>
#include <QImage>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QThread>

#include <cmath>

namespace {

struct Geometry {
    double x = 0, y = 0, w = 0, h = 0, angle = 0;
};

class WorkspaceOnScreen : public vtest::DemoOnScreenTest {
protected:
    WorkspaceOnScreen() : DemoOnScreenTest(QStringLiteral("controls")) {}
    void Open(const QString &language) {
        SetLanguage(language);
        app_ = Start({QStringLiteral("workspace")});
        window_ = app_->WaitWindow(QStringLiteral("workspace"));
        ASSERT_FALSE(window_.isEmpty()) << app_->Transcript().toStdString();
        app_->Send({QStringLiteral("other")});
        other_ = app_->WaitWindow(QStringLiteral("other"));
        ASSERT_FALSE(other_.isEmpty()) << app_->Transcript().toStdString();
        ASSERT_TRUE(vtest::Activate(window_));
        vtest::SyncDisplay();
    }
    void TearDown() override {
        if (app_ && !window_.isEmpty()) {
            EXPECT_EQ(app_->Finish(), 0) << app_->Transcript().toStdString();
        }
    }
    // One command and its answer.
    QStringList Ask(const QStringList &command, const QString &answer) {
        app_->Send(command);
        const QStringList line = app_->WaitLine(answer);
        EXPECT_FALSE(line.isEmpty()) << command.join(u' ').toStdString() << "\n" << app_->Transcript().toStdString();
        return line;
    }
    QString Add(const char *kind, double x, double y, double w, double h) {
        const QString id = Ask({QStringLiteral("add"), QLatin1String(kind), QString::number(x), QString::number(y),
                                QString::number(w), QString::number(h)},
                               QStringLiteral("added"))
                               .value(1);
        EXPECT_FALSE(id.isEmpty());
        return id;
    }
    static QPoint ToPoint(const QStringList &line) { return QPoint(line.value(1).toInt(), line.value(2).toInt()); }
    // A spread point in millimetres, as a point of the window.
    QPoint At(double x, double y) {
        return ToPoint(Ask({QStringLiteral("point"), QString::number(x), QString::number(y)}, QStringLiteral("point")));
    }
    QPoint CentreOf(const QString &id) { return ToPoint(Ask({QStringLiteral("centre"), id}, QStringLiteral("point"))); }
    Geometry State(const QString &id) {
        const QStringList s = Ask({QStringLiteral("state"), id}, QStringLiteral("state"));
        return Geometry{s.value(2).toDouble(), s.value(3).toDouble(), s.value(4).toDouble(), s.value(5).toDouble(),
                        s.value(6).toDouble()};
    }
    QString Selected() { return Ask({QStringLiteral("selected")}, QStringLiteral("selected")).value(1); }
    void Select(const QString &id) { Ask({QStringLiteral("select"), id}, QStringLiteral("selected")); }
    // Action level, key moving, drag action, pressing, drag-drop layer active.
    QStringList Status() { return Ask({QStringLiteral("status")}, QStringLiteral("status")).mid(1); }
    void Undo() { Ask({QStringLiteral("undo")}, QStringLiteral("undone")); }
    void Creative(bool on) {
        Ask({QStringLiteral("creative"), on ? QStringLiteral("1") : QStringLiteral("0")}, QStringLiteral("creative"));
    }
    void Scale(double s) { Ask({QStringLiteral("scale"), QString::number(s)}, QStringLiteral("scale")); }

    // Real pointer input: press at From, through Steps points, release at To.
    void Drag(QPoint from, QPoint to, int steps = 5) {
        ASSERT_TRUE(vtest::MouseMove(window_, from.x(), from.y()));
        ASSERT_TRUE(vtest::MouseDown());
        for (int i = 1; i <= steps; ++i) {
            const QPoint p = from + (to - from) * i / steps;
            ASSERT_TRUE(vtest::MouseMove(window_, p.x(), p.y()));
        }
        ASSERT_TRUE(vtest::MouseUp());
    }
    void Click(QPoint at) { ASSERT_TRUE(vtest::Click(window_, at.x(), at.y())); }

    std::unique_ptr<vtest::TGuiDriver> app_;
    QString window_, other_;
};

// The screenshot, also kept under VOLUMBRA_SCREENSHOT_DIR when that is set.
QImage Shot(const QString &window, const QString &name) {
    const QImage shot = vtest::Screenshot(window, name);
    const QString dir = qEnvironmentVariable("VOLUMBRA_SCREENSHOT_DIR");
    if (!dir.isEmpty() && !shot.isNull())
        shot.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    return shot;
}

// The share of pixels that differ between two screenshots.
double Difference(const QImage &a, const QImage &b) {
    if (a.size() != b.size() || a.isNull())
        return 1;
    qint64 n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return double(n) / (qint64(a.width()) * a.height());
}

} // namespace

// Creative mode at zoom 2: the selection frame moves, turns and resizes.
TEST_F(WorkspaceOnScreen, FrameMovesInWholeMillimetresTurnsInGridStepsAndKeepsProportions) {
    Open(QStringLiteral("english"));
    Creative(true);
    Scale(2);

    // A drag whose frame ends 12.4 mm from the spread's left edge.
    const QString a = Add("image", 60, 40, 40, 30);
    Select(a);
    const QPoint centre = CentreOf(a);
    const QPoint target = At(12.4, 40);
    Drag(centre, target);
    Geometry g = State(a);
    EXPECT_DOUBLE_EQ(g.x, 12) << app_->Transcript().toStdString();
    EXPECT_DOUBLE_EQ(g.y, 40);
    EXPECT_EQ(Status().value(0), QLatin1String("0")) << "the drag's action ended";
    Undo();
    EXPECT_DOUBLE_EQ(State(a).x, 60) << "one undo step takes the whole drag back";

    // Turning with the grid on: whole steps of 15 degrees.
    Ask({QStringLiteral("grid"), QStringLiteral("1"), QStringLiteral("15")}, QStringLiteral("grid"));
    const QString r = Add("image", 150, 40, 40, 30);
    Select(r);
    const QPoint handle = ToPoint(Ask({QStringLiteral("rotatepoint")}, QStringLiteral("point")));
    ASSERT_GE(handle.x(), 0) << "no rotation zone beyond the corner";
    const QPoint c = CentreOf(r);
    // About a third of a right angle round (33 degrees).
    const QPoint v = handle - c;
    const QPoint end = c + QPoint(int(v.x() * 0.84 - v.y() * 0.54), int(v.x() * 0.54 + v.y() * 0.84));
    Drag(handle, end, 8);
    g = State(r);
    EXPECT_NE(g.angle, 0) << app_->Transcript().toStdString();
    EXPECT_DOUBLE_EQ(std::remainder(g.angle, 15.0), 0.0) << g.angle;
    EXPECT_DOUBLE_EQ(g.x, 150) << "turning leaves the centre";
    Ask({QStringLiteral("grid"), QStringLiteral("0"), QStringLiteral("15")}, QStringLiteral("grid"));

    // A corner of an element with a fixed aspect ratio resizes proportionally.
    const QString f = Add("image", 60, 80, 40, 24);
    Ask({QStringLiteral("states"), f, QStringLiteral("+8")}, QStringLiteral("states"));
    Select(f);
    Drag(At(80, 92), At(98, 101.5));
    g = State(f);
    EXPECT_GT(g.w, 40);
    EXPECT_NEAR(g.w / g.h, 40.0 / 24.0, 1e-3) << g.w << " x " << g.h;
    Undo();
    EXPECT_DOUBLE_EQ(State(f).w, 40);
}

// Five presses of an arrow key before its release move by 5 mm as one undo
// step; a drag cut short by the focus going to another window is one too.
TEST_F(WorkspaceOnScreen, ArrowKeysAndADragThatLosesTheFocusAreOneUndoStepEach) {
    Open(QStringLiteral("english"));
    Creative(true);
    Scale(2);
    const QString a = Add("image", 100, 80, 40, 30);
    Select(a);

    // The key held down until the display's auto-repeat pressed it five
    // times. The test display repeats only after a minute (a late release on
    // a busy machine repeats nothing): here it repeats as a desktop's does.
    QProcessEnvironment display = QProcessEnvironment::systemEnvironment();
    vtest::AddDisplayEnvironment(display);
    const auto repeatAfter = [&display](int ms) {
        return vtest::RunToolIn(display, QStringLiteral("xset"),
                                {QStringLiteral("r"), QStringLiteral("rate"), QString::number(ms), QStringLiteral("25")})
            .exitCode;
    };
    ASSERT_EQ(repeatAfter(250), 0);
    auto restore = qScopeGuard([&repeatAfter] { repeatAfter(60000); });
    ASSERT_TRUE(vtest::Activate(window_));
    ASSERT_EQ(vtest::XDoTool({QStringLiteral("keydown"), QStringLiteral("Left")}).exitCode, 0);
    double x = 100;
    for (QDeadlineTimer until(vtest::ScaledWaitMs(5000)); !until.hasExpired() && x > 95; QThread::msleep(20))
        x = State(a).x;
    EXPECT_EQ(Status().value(1), QLatin1String("1")) << "the key is still down";
    ASSERT_EQ(vtest::XDoTool({QStringLiteral("keyup"), QStringLiteral("Left")}).exitCode, 0);
    restore.dismiss();
    EXPECT_EQ(repeatAfter(60000), 0);
    vtest::SyncDisplay();
    // The view holds a release back for 30 ms, in case it is half of a repeat.
    QString action;
    for (QDeadlineTimer until(vtest::ScaledWaitMs(5000)); !until.hasExpired(); QThread::msleep(20))
        if ((action = Status().value(0)) == QLatin1String("0"))
            break;
    x = State(a).x;
    EXPECT_LE(x, 95);
    EXPECT_EQ(action, QLatin1String("0"));
    Undo();
    EXPECT_DOUBLE_EQ(State(a).x, 100) << "one undo step takes all the presses back";
    EXPECT_EQ(Selected(), a) << "the undo keeps the selection";

    // Button down on the element, a drag under way, then the focus goes.
    const QPoint from = CentreOf(a);
    ASSERT_TRUE(vtest::MouseMove(window_, from.x(), from.y()));
    ASSERT_TRUE(vtest::MouseDown());
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(vtest::MouseMove(window_, from.x() + 20 * i, from.y()));
    EXPECT_EQ(Status().value(0), QLatin1String("1")) << "the drag holds its action";
    const double moved = State(a).x;
    EXPECT_GT(moved, 100);
    ASSERT_EQ(vtest::XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), other_}).exitCode, 0);
    vtest::SyncDisplay();
    const QStringList after = Status();
    EXPECT_EQ(after.value(0), QLatin1String("0")) << "the action ended with the focus";
    EXPECT_EQ(after.value(3), QLatin1String("0"));
    // The button comes up later, somewhere else: nothing more happens.
    ASSERT_TRUE(vtest::MouseMove(window_, from.x() + 120, from.y() + 40));
    ASSERT_TRUE(vtest::MouseUp());
    EXPECT_DOUBLE_EQ(State(a).x, moved);
    Undo();
    EXPECT_DOUBLE_EQ(State(a).x, 100) << "one undo step takes the cut-short drag back";
}

// A click inside the selected element's frame reaches an element only above
// it; a page that refuses selection leaves its background unselected.
TEST_F(WorkspaceOnScreen, ClicksSelectOnlyWhatMayBeSelected) {
    Open(QStringLiteral("english"));
    Creative(true);
    Scale(2);
    const QString lower = Add("image", 60, 60, 40, 30);
    const QString upper = Add("image", 75, 60, 40, 30);
    const QPoint overlap = At(70, 60), lowerAlone = At(45, 60);

    Select(lower);
    Click(overlap);
    EXPECT_EQ(Selected(), upper) << "the element above takes the click through the frame";
    Click(overlap);
    EXPECT_EQ(Selected(), upper) << "the element below does not";
    Click(lowerAlone);
    EXPECT_EQ(Selected(), lower);
    EXPECT_DOUBLE_EQ(State(lower).x, 60) << "clicks move nothing";
    EXPECT_DOUBLE_EQ(State(upper).x, 75);

    Creative(false);
    Ask({QStringLiteral("scale"), QStringLiteral("0.5")}, QStringLiteral("scale"));
    const QString background = Ask({QStringLiteral("background"), QStringLiteral("right")}, QStringLiteral("background")).value(1);
    ASSERT_FALSE(background.isEmpty());
    const QPoint free = ToPoint(Ask({QStringLiteral("freepoint"), QStringLiteral("right")}, QStringLiteral("point")));
    ASSERT_GE(free.x(), 0);
    Click(free);
    EXPECT_EQ(Selected(), background);
    Click(At(45, 60));
    EXPECT_EQ(Selected(), lower);
    Ask({QStringLiteral("pageoption"), QStringLiteral("right"), QStringLiteral("+5")}, QStringLiteral("pageoption"));
    Click(free);
    EXPECT_EQ(Selected(), QLatin1String("none")) << "a page without selection keeps its background unselected";
}

// Outside creative mode a held button on a picture starts the swap drag
// only beyond 4 pixels.
TEST_F(WorkspaceOnScreen, PictureDragStartsAtFivePixels) {
    Open(QStringLiteral("english"));
    Scale(1);
    const QString a = Add("image", 100, 100, 60, 45);
    const QPoint c = CentreOf(a);
    Click(c);
    ASSERT_EQ(Selected(), a);
    ASSERT_TRUE(vtest::MouseMove(window_, c.x(), c.y()));
    ASSERT_TRUE(vtest::MouseDown());
    ASSERT_TRUE(vtest::MouseMove(window_, c.x() + 4, c.y()));
    EXPECT_EQ(Status().value(4), QLatin1String("0")) << "4 pixels do not start it";
    ASSERT_TRUE(vtest::MouseMove(window_, c.x() + 4, c.y() - 4));
    EXPECT_EQ(Status().value(4), QLatin1String("0"));
    ASSERT_TRUE(vtest::MouseMove(window_, c.x() + 5, c.y()));
    EXPECT_EQ(Status().value(4), QLatin1String("1")) << "5 pixels do";
    ASSERT_TRUE(vtest::MouseUp());
    // Dropped on itself: nothing swapped, the drag is over.
    const QStringList s = Status();
    EXPECT_EQ(s.value(4), QLatin1String("0"));
    EXPECT_EQ(s.value(3), QLatin1String("0"));
    EXPECT_EQ(s.value(0), QLatin1String("0"));
    EXPECT_EQ(Selected(), a);
}

class WorkspaceScreenshots : public WorkspaceOnScreen, public ::testing::WithParamInterface<const char *> {};

// Every workspace mode with every extra on, each extra off in mode 0 (and
// all of them), and the overlays with their captions.
TEST_P(WorkspaceScreenshots, ModesExtrasAndOverlays) {
    const QString language = QLatin1String(GetParam());
    Open(language);
    Ask({QStringLiteral("fit")}, QStringLiteral("scale"));
    Creative(true);
    const QString a = Add("image", 90, 110, 110, 80);
    Add("image", 420, 200, 90, 70);
    Add("empty", 200, 230, 70, 50);
    Select(a);
    vtest::MouseMove(other_, 5, 5);

    std::vector<QImage> modes;
    for (int mode = 0; mode <= 5; ++mode) {
        Ask({QStringLiteral("paint"), QString::number(mode), QStringLiteral("31")}, QStringLiteral("painted"));
        modes.push_back(Shot(window_, QStringLiteral("workspace-mode%1-%2").arg(mode).arg(language)));
        ASSERT_FALSE(modes.back().isNull());
    }
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            EXPECT_GT(Difference(modes[i], modes[j]), 0.0005) << "modes " << i << " and " << j << " look alike";

    const struct {
        int extras;
        const char *name;
    } extras[] = {{31 & ~1, "no-grid"},       {31 & ~2, "no-frame"},    {31 & ~4, "no-outlines"},
                  {31 & ~8, "no-bleed-lines"}, {31 & ~16, "no-warnings"}, {0, "none"}};
    for (const auto &e : extras) {
        SCOPED_TRACE(e.name);
        Ask({QStringLiteral("paint"), QStringLiteral("0"), QString::number(e.extras)}, QStringLiteral("painted"));
        const QImage shot = Shot(window_, QStringLiteral("workspace-extras-%1-%2").arg(QLatin1String(e.name), language));
        EXPECT_GT(Difference(shot, modes[0]), 0.0) << "the extra changes nothing";
    }

    Ask({QStringLiteral("paint"), QStringLiteral("0"), QStringLiteral("31")}, QStringLiteral("painted"));
    EXPECT_EQ(Ask({QStringLiteral("overlays")}, QStringLiteral("overlays")).value(1), QLatin1String("6"));
    const QImage overlays = Shot(window_, QStringLiteral("workspace-overlays-") + language);
    EXPECT_GT(Difference(overlays, modes[0]), 0.01);

    // The first spread has one page: its caption stands over the right page,
    // over the left one in right-to-left layout.
    Ask({QStringLiteral("spread"), QStringLiteral("1")}, QStringLiteral("spread"));
    Ask({QStringLiteral("fit")}, QStringLiteral("scale"));
    const QImage first = Shot(window_, QStringLiteral("workspace-overlays-first-") + language);
    const QPoint top = At(0, 0);
    qint64 sum = 0, n = 0;
    for (int y = std::max(0, top.y() - 24); y < top.y(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QColor c = first.pixelColor(x, y);
            if (c.blue() > 160 && c.red() < 100) {
                sum += x;
                ++n;
            }
        }
    ASSERT_GT(n, 10) << "no caption above the spread";
    const bool onRight = sum / n > first.width() / 2;
    EXPECT_EQ(onRight, language == u"english") << sum / n;
}

INSTANTIATE_TEST_SUITE_P(Languages, WorkspaceScreenshots, ::testing::Values("english", "hebrew"));
