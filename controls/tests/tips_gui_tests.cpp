// The tip window as a real window on the test display, in the demo
// installation: its setting written through the run's user settings and read
// back by crudini, Escape leaving the file alone, links reaching the opener,
// the Hebrew window mirrored; and the hover speed button's events.

#include "tests/support/gui_session.h"

#include <QFileInfo>

namespace {

class TipsOnScreen : public vtest::DemoOnScreenTest {
protected:
    TipsOnScreen() : DemoOnScreenTest(QStringLiteral("controls")) {}

    struct Shown {
        QString window;
        QMap<QString, QRect> widgets;
    };
    // Waits for the tip window and the places the driver reports.
    static Shown WaitTip(vtest::TGuiDriver &app) {
        Shown s;
        s.window = app.WaitWindow(QStringLiteral("tip"));
        const QStringList f = app.WaitLine(QStringLiteral("layout"));
        for (int i = 1; i + 4 < f.size(); i += 5)
            s.widgets[f[i]] =
                QRect(f[i + 1].toInt(), f[i + 2].toInt(), f[i + 3].toInt(), f[i + 4].toInt());
        return s;
    }
    static void ClickAt(const QString &window, const QRect &r) {
        ASSERT_FALSE(r.isEmpty());
        ASSERT_TRUE(vtest::Click(window, r.x() + qMin(4, r.width() / 2), r.center().y()));
    }
    QString CrudiniGet(const QString &section, const QString &key) {
        const vtest::ToolResult r =
            vtest::RunTool(QStringLiteral("crudini"), {"--get", inst_.UserIni(), section, key});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QString::fromUtf8(r.out).trimmed();
    }
    // One run of the tip of the save reminder; Act drives the shown window.
    QStringList RunReminder(const std::function<void(vtest::TGuiDriver &, const Shown &)> &act) {
        const auto app = Start({"tip", "5", "tip_zuoreminder", "messages", "zuoreminder"});
        const Shown shown = WaitTip(*app);
        EXPECT_FALSE(shown.window.isEmpty()) << app->Transcript().toStdString();
        if (shown.window.isEmpty())
            return {};
        act(*app, shown);
        const QStringList result = app->WaitLine(QStringLiteral("result"));
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
        return result;
    }
};

TEST_F(TipsOnScreen, CloseStoresTheSettingThatCrudiniReadsAndEscapeChangesNothing) {
    VTEST_REQUIRE_TOOL("crudini");
    // Close with the box clear: the tip stays on.
    EXPECT_EQ(RunReminder([](vtest::TGuiDriver &, const Shown &s) {
                  ClickAt(s.window, s.widgets["btClose"]);
              }),
              (QStringList{"result", "1"}));
    EXPECT_EQ(CrudiniGet("messages", "zuoreminder"), "1");

    // Escape closes with OK and leaves the file as it was, byte for byte.
    const QByteArray before = vtest::ReadFileBytes(inst_.UserIni());
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(
        RunReminder([](vtest::TGuiDriver &, const Shown &s) { vtest::Key(s.window, "Escape"); }),
        (QStringList{"result", "1"}));
    EXPECT_EQ(vtest::ReadFileBytes(inst_.UserIni()), before);

    // The box ticked, then Close: switched off for good.
    EXPECT_EQ(RunReminder([](vtest::TGuiDriver &, const Shown &s) {
                  ClickAt(s.window, s.widgets["chkbCheck"]);
                  ClickAt(s.window, s.widgets["btClose"]);
              }),
              (QStringList{"result", "1"}));
    EXPECT_EQ(CrudiniGet("messages", "zuoreminder"), "0");

    // Now the tip is not shown at all.
    const auto app = Start({"tip", "5", "tip_zuoreminder", "messages", "zuoreminder"});
    EXPECT_EQ(app->WaitLine(QStringLiteral("result")), (QStringList{"result", "0"}))
        << app->Transcript().toStdString();
    EXPECT_EQ(app->Finish(), 0);
}

TEST_F(TipsOnScreen, CreativeModeTipInEnglishAndHebrewWithItsLink) {
    const struct {
        const char *language;
        bool mirrored;
    } cases[] = {{"english", false}, {"hebrew", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        SetLanguage(QLatin1String(c.language));
        const auto app = Start({"tipchecked", "1", "tip_creativemode", "0"});
        const Shown s = WaitTip(*app);
        ASSERT_FALSE(s.window.isEmpty()) << app->Transcript().toStdString();
        const QImage shot = vtest::Screenshot(
            s.window, QStringLiteral("tip-creativemode-%1").arg(QLatin1String(c.language)));
        ASSERT_FALSE(shot.isNull());
        // Mirrored: the Close button stands at the left, the box at the right.
        const QRect close = s.widgets["btClose"], check = s.widgets["chkbCheck"];
        EXPECT_EQ(close.x() < check.x(), c.mirrored) << close.x() << " " << check.x();

        // The link goes to the opener, not into the viewer.
        ClickAt(s.window, s.widgets["link"]);
        const QStringList opened = app->WaitLine(QStringLiteral("open"));
        EXPECT_EQ(opened.value(1),
                  QStringLiteral("http://127.0.0.1:8731/help?topic=creativemode&lng=%1")
                      .arg(QLatin1String(c.language)))
            << app->Transcript().toStdString();

        // Ticked, then Escape: shown, and the box comes back ticked.
        ClickAt(s.window, check);
        ASSERT_TRUE(vtest::Key(s.window, "Escape"));
        EXPECT_EQ(app->WaitLine(QStringLiteral("result")), (QStringList{"result", "1", "1"}))
            << app->Transcript().toStdString();
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

TEST_F(TipsOnScreen, SpeedButtonTellsWhenTheMouseComesAndGoes) {
    const auto app = Start({"speedbutton"});
    const QString window = app->WaitWindow(QStringLiteral("speedbutton"));
    ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
    ASSERT_TRUE(vtest::MouseMove(window, 5, 5));
    ASSERT_TRUE(vtest::MouseMove(window, 100, 60));
    // Each names the button, which by then counts the mouse as over it or not.
    EXPECT_EQ(app->WaitLine(QStringLiteral("enter")), (QStringList{"enter", "btHover", "1"}));
    ASSERT_TRUE(vtest::MouseMove(window, 5, 5));
    EXPECT_EQ(app->WaitLine(QStringLiteral("exit")), (QStringList{"exit", "btHover", "0"}));
    EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
}

} // namespace
