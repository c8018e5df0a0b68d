#pragma once
// Acting on a modal window once it shows: a window that opens after a
// transfer or a reading shows when the machine gets there, so a test waits
// for it rather than for a fixed time (on a loaded machine the time ran out
// first and the window stayed open for good).

#include <QApplication>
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

} // namespace vtest
