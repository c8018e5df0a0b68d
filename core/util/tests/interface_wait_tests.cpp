// Requests to a lab that takes the connection and never answers, made on
// the interface thread: its events keep running, the wait window comes
// after a moment and not for a quick answer, its Cancel ends the request at
// once, and nothing is left behind (no worker thread, no partial file).

#include "core/util/errors.h"
#include "core/util/http.h"
#include "core/util/interface_wait.h"
#include "core/util/progress_window.h"

#include "tests/support/gui_session.h"
#include "tests/support/silent_server.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <functional>
#include <thread>

namespace {

// The progress host's wait window as the test sees it: when it was shown,
// and a Cancel some time after.
class WaitHost final : public TProgressWindowHost {
public:
    WaitHost() {
        SetProgressWindowHost(this);
        clock.start();
    }
    ~WaitHost() override { SetProgressWindowHost(nullptr); }
    void ShowProgressWindow(const QString &, const QString &, const QImage *, bool) override {}
    void SetPosition(int, int) override {}
    bool Cancelled() const override { return false; }
    void FreeProgressWindow() override {}
    bool HasProgressWindow() const override { return false; }
    std::unique_ptr<QObject> ShowLabWait(std::function<void()> OnCancel) override {
        ++shown;
        shownAt = clock.elapsed();
        auto window = std::make_unique<QObject>();
        QTimer::singleShot(cancelAfterMs, window.get(), [this, OnCancel = std::move(OnCancel)] {
            cancelledAt = clock.elapsed();
            OnCancel();
        });
        return window;
    }

    QElapsedTimer clock;
    int cancelAfterMs = 200;
    int shown = 0;
    qint64 shownAt = -1;
    qint64 cancelledAt = -1;
};

class InterfaceWait : public vtest::TempDirTest {
protected:
    // Runs Call on this (the interface) thread while a timer ticks; the
    // ticks seen during the call.
    int Ticking(const std::function<void()> &call) {
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start();
        call();
        return ticks;
    }
    WaitHost host;
};

// Each kind of request to the silent lab, cancelled from its wait window.
TEST_F(InterfaceWait, CancelEndsARequestToASilentLabAtOnce) {
    vtest::SilentServer lab;
    ASSERT_TRUE(lab.IsListening());
    const QString target = Path(QStringLiteral("down/info.zip"));
    vtest::WriteFileBytes(target, "previous");
    const struct {
        const char *name;
        std::function<bool(bool *)> request;
    } cases[] = {
        {"text", [&](bool *c) { QString t; return HttpGetText(lab.Url(QStringLiteral("/v?x=1")), t, true, c); }},
        {"file", [&](bool *c) { return HttpGetFile(lab.Url(QStringLiteral("/info.zip")), target, false, c); }},
        {"bytes", [&](bool *c) { QByteArray b; return HttpGetBytes(lab.Url(QStringLiteral("/p")), b, 100, false, c); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.shown = 0;
        host.clock.restart();
        bool cancelled = false;
        bool ok = true;
        qint64 returnedAt = -1;
        const int ticks = Ticking([&] {
            ok = c.request(&cancelled);
            returnedAt = host.clock.elapsed();
        });
        EXPECT_FALSE(ok);
        EXPECT_TRUE(cancelled);
        ASSERT_EQ(host.shown, 1);
        EXPECT_GE(host.shownAt, kWaitWindowDelayMs - 20);
        EXPECT_LE(host.shownAt, vtest::ScaledWaitMs(500));
        // The old fault held the thread until libcurl's minute was up.
        EXPECT_LE(returnedAt - host.cancelledAt, vtest::ScaledWaitMs(1000));
        EXPECT_GE(ticks, 10) << "the interface thread's events stood still";
        EXPECT_TRUE(vtest::NoThreadNamed(kWaitThreadName));
    }
    EXPECT_EQ(vtest::ReadFileBytes(target), "previous");
    EXPECT_EQ(QDir(Path(QStringLiteral("down"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("info.zip")});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A quick end shows no window; the work's result and exception reach the
// caller; off the interface thread the work runs in place, with no window.
TEST_F(InterfaceWait, QuickWorkShowsNothingAndWorkersRunInPlace) {
    std::thread::id ranOn;
    EXPECT_TRUE(RunAwayFromInterface([&](const TCancelFlag &) { ranOn = std::this_thread::get_id(); }));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_THROW(RunAwayFromInterface([](const TCancelFlag &) { throw EFCreateError(QStringLiteral("x")); }),
                 EFCreateError);
    EXPECT_EQ(host.shown, 0);

    bool inPlace = false;
    bool waited = false;
    std::thread worker([&] {
        const auto self = std::this_thread::get_id();
        waited = RunAwayFromInterface([&](const TCancelFlag &) { inPlace = std::this_thread::get_id() == self; });
    });
    worker.join();
    EXPECT_TRUE(inPlace);
    EXPECT_TRUE(waited);
    EXPECT_EQ(host.shown, 0);
    EXPECT_TRUE(vtest::NoThreadNamed(kWaitThreadName));
}

// Work that waits on its flag (the probe's pause between attempts) wakes
// at the Cancel, not at the end of its pause.
TEST_F(InterfaceWait, AWaitOnTheFlagEndsAtTheCancel) {
    host.cancelAfterMs = 50;
    bool woke = false;
    EXPECT_FALSE(RunAwayFromInterface([&](const TCancelFlag &cancel) { woke = cancel.Wait(600000); }));
    EXPECT_TRUE(woke);
    EXPECT_EQ(host.shown, 1);
}

} // namespace
