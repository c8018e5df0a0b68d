#include "core/util/interface_wait.h"

#include "core/util/progress_window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include <pthread.h>

bool TCancelFlag::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

void TCancelFlag::Set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

bool TCancelFlag::Wait(int Ms) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(qMax(0, Ms)), [this] { return set_; });
}

bool OnInterfaceThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool RunAwayFromInterface(const std::function<void(const TCancelFlag &Cancel)> &Work) {
    TCancelFlag cancel;
    if (!OnInterfaceThread()) {
        Work(cancel);
        return true;
    }
    QEventLoop loop;
    // Lives on this thread: the worker's end reaches the loop through it.
    QObject waker;
    std::atomic<bool> ended{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        // Named, so that a look at the process finds any left behind.
        pthread_setname_np(pthread_self(), kWaitThreadName);
        try {
            Work(cancel);
        } catch (...) {
            failure = std::current_exception();
        }
        ended.store(true);
        QMetaObject::invokeMethod(&waker, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // Whatever happens here, the worker, which uses what lives here, ends
    // before it goes.
    const auto stopped = qScopeGuard([&] {
        if (worker.joinable()) {
            cancel.Set();
            worker.join();
        }
    });

    // A quick answer shows nothing; until the wait window is there, input
    // stays queued, so that no other command starts under the wait.
    if (!ended.load()) {
        QTimer delay;
        delay.setSingleShot(true);
        QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);
        delay.start(kWaitWindowDelayMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    std::unique_ptr<QObject> window;
    if (!ended.load()) {
        if (TProgressWindowHost *host = ProgressWindowHost())
            window = host->ShowLabWait([&cancel] { cancel.Set(); });
        // Returns at once when the application is quitting. Without a wait
        // window nothing is modal: input stays queued until the end.
        if (!ended.load())
            loop.exec(window ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    // Quitting (or a loop ended otherwise): the work is told to stop, and
    // ends soon after.
    if (!ended.load())
        cancel.Set();
    worker.join();
    window.reset();
    if (failure)
        std::rethrow_exception(failure);
    return !cancel.IsSet();
}
