#pragma once
// The program of a journey on the test display: a demo installation with a
// fresh home and XDG folders, the program's test driver with its real
// dialogs, and the steps a user takes (menus, buttons, messages), each kept
// as a screenshot named <journey>-<step>-<language>.

#include "tests/support/gui_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace vjourney {

class JourneyOnScreen : public vtest::TempDirTest, public ::testing::WithParamInterface<const char *> {
protected:
    explicit JourneyOnScreen(QString journey) : journey_(std::move(journey)) {}
    void SetUp() override {
        VTEST_REQUIRE_GUI();
        ASSERT_TRUE(inst_.Create(QCoreApplication::applicationDirPath() + QStringLiteral("/volumbra_startup_driver")))
            << inst_.Error().toStdString();
        // The creative-mode tip has tests of its own.
        inst_.SetUserSetting(QStringLiteral("messages"), QStringLiteral("creativemode"), QStringLiteral("0"));
        inst_.SetUserSetting(QStringLiteral("dialogs"), QStringLiteral("creative_mode"), QStringLiteral("1"));
        if (Hebrew())
            inst_.SetLanguage(QStringLiteral("hebrew"));
    }
    void TearDown() override {
        if (app_)
            app_->Finish(10000);
    }

    QString Lang() const { return QLatin1String(GetParam()); }
    bool Hebrew() const { return Lang() == u"he"; }

    // The program with Arguments and Environment ("NAME=value"); its main
    // window.
    QString Start(const QStringList &arguments, const QStringList &environment = {}) {
        app_ = std::make_unique<vtest::TGuiDriver>(inst_.Exe());
        inst_.ApplyTo(*app_);
        app_->SetEnv(QStringLiteral("VOLUMBRA_DRIVER_DIALOGS"), QStringLiteral("real"));
        for (const QString &entry : environment)
            app_->SetEnv(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        if (!app_->Start(arguments))
            return {};
        main_ = app_->WaitWindow(QStringLiteral("main"), 240000);
        return main_;
    }
    QString Transcript() const { return app_ ? app_->Transcript() : QString(); }

    void Shot(const QString &window, const QString &step) {
        vtest::SyncDisplay();
        vtest::Screenshot(window, journey_ + u'-' + step + u'-' + Lang());
    }
    QStringList Ask(const QStringList &command, const QString &answer, int timeoutMs = 30000) {
        app_->Send(command);
        return app_->WaitLine(answer, timeoutMs);
    }
    QStringList State() { return Ask({QStringLiteral("state")}, QStringLiteral("state")); }
    // Once no dialog, pop-up or task of the program is open.
    bool Ready(int timeoutMs = 120000) {
        return !Ask({QStringLiteral("ready")}, QStringLiteral("ready"), timeoutMs).isEmpty();
    }
    // The open modal window once it is one of Names: {name, X id}, empty
    // after the time-out.
    QStringList WaitModal(const QStringList &names, int timeoutMs = 60000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < vtest::ScaledWaitMs(timeoutMs)) {
            const QStringList m = Ask({QStringLiteral("modal")}, QStringLiteral("modal"));
            if (m.size() == 3 && names.contains(m[1]))
                return m.mid(1);
            QThread::msleep(250);
        }
        return {};
    }
    QString WaitModal(const QString &name, int timeoutMs = 60000) {
        return WaitModal(QStringList{name}, timeoutMs).value(1);
    }
    // Clicks the named control of the modal window shown in Window (of the
    // main window without one): its middle, or near its far end.
    void Press(const QString &window, const QString &name, bool end = false) {
        const QStringList g = Ask({QStringLiteral("geometry"), name}, QStringLiteral("geometry"));
        ASSERT_EQ(g.size(), 7) << name.toStdString() << "\n" << Transcript().toStdString();
        const int x = end ? g[2].toInt() + g[4].toInt() - 8 : g[2].toInt() + g[4].toInt() / 2;
        vtest::Click(window, x, g[3].toInt() + g[5].toInt() / 2);
    }
    // Ticks the named check box of the modal window shown in Window: a
    // click on its box, on the leading side (the right in Hebrew).
    void Tick(const QString &window, const QString &name) {
        const QStringList g = Ask({QStringLiteral("geometry"), name}, QStringLiteral("geometry"));
        ASSERT_EQ(g.size(), 7) << name.toStdString() << "\n" << Transcript().toStdString();
        const int x = Hebrew() ? g[2].toInt() + g[4].toInt() - 8 : g[2].toInt() + 8;
        vtest::Click(window, x, g[3].toInt() + g[5].toInt() / 2);
    }
    // Opens Menu's Item with clicks, as a user does.
    void FromMenu(const QString &menu, const QString &item) {
        const QStringList bar = Ask({QStringLiteral("menuitem"), menu}, QStringLiteral("menuitem"));
        ASSERT_EQ(bar.size(), 7) << Transcript().toStdString();
        vtest::Click(main_, bar[2].toInt() + bar[4].toInt() / 2, bar[3].toInt() + bar[5].toInt() / 2);
        // A menu opened before is reported as a window only the first time.
        ASSERT_FALSE(WaitModal(menu, 20000).isEmpty()) << Transcript().toStdString();
        const QStringList at = Ask({QStringLiteral("menuitem"), item}, QStringLiteral("menuitem"));
        ASSERT_EQ(at.size(), 7) << item.toStdString() << "\n" << Transcript().toStdString();
        vtest::Click(at[6], at[2].toInt() + at[4].toInt() / 2, at[3].toInt() + at[5].toInt() / 2);
    }
    // A message of the program: kept as a screenshot, answered with Return.
    void AnswerMessage(const QString &step) {
        const QString w = WaitModal(QStringLiteral("MessageForm"), 120000);
        ASSERT_FALSE(w.isEmpty()) << step.toStdString() << "\n" << Transcript().toStdString();
        Shot(w, step);
        vtest::Key(w, QStringLiteral("Return"));
    }

    vtest::TDemoInstallation inst_{Path(QStringLiteral("demo"))};
    std::unique_ptr<vtest::TGuiDriver> app_;
    QString main_;

private:
    QString journey_;
};

} // namespace vjourney
