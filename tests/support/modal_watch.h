#pragma once
// Acting on a modal window once it shows: a window that opens after a
// transfer or a reading shows when the machine gets there, so a test waits
// for it rather than for a fixed time (on a loaded machine the time ran out
// first and the window stayed open for good). EscapeWhenShown answers it
// with Esc and tells how long the call took to end after that.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace vtest {

// Act runs once, from the event loop, with the first modal window that
// shows while the watch lives (the first that is a T for Of<T>); a watch
// that never saw one fails the test when it ends.
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget *)> act, std::function<bool(QWidget *)> wanted = {})
        : act_(std::move(act)), wanted_(std::move(wanted)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || done_ || (wanted_ && !wanted_(w)))
                return;
            done_ = true;
            timer_.stop();
            act_(w);
        });
        timer_.start(20);
    }
    ~ModalWatch() {
        if (!done_)
            ADD_FAILURE() << "no modal window showed";
    }
    ModalWatch(const ModalWatch &) = delete;
    ModalWatch &operator=(const ModalWatch &) = delete;

    template <class T>
    static std::function<bool(QWidget *)> Of() {
        return [](QWidget *w) { return qobject_cast<T *>(w) != nullptr; };
    }

private:
    std::function<void(QWidget *)> act_;
    std::function<bool(QWidget *)> wanted_;
    QTimer timer_;
    bool done_ = false;
};

// Runs Call while the first modal window that Wanted accepts gets Esc,
// AfterMs after it showed (a wait well under way); the milliseconds from
// that Esc to the end of Call, -1 when no such window showed.
inline qint64 EscapeWhenShown(const std::function<bool(QWidget *)> &wanted, const std::function<void()> &call,
                              int afterMs = 0) {
    QElapsedTimer clock;
    clock.start();
    qint64 escapeAt = -1;
    {
        ModalWatch watch(
            [&](QWidget *w) {
                QTimer::singleShot(afterMs, w, [&, w] {
                    escapeAt = clock.elapsed();
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(w, &escape);
                });
            },
            wanted);
        call();
    }
    return escapeAt < 0 ? -1 : clock.elapsed() - escapeAt;
}

} // namespace vtest
