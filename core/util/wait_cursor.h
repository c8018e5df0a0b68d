#pragma once
// The hourglass for the lifetime of the object, when asked for and a GUI
// application runs.

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

class WaitCursor {
public:
    explicit WaitCursor(bool on = true)
        : on_(on && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (on_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() { Restore(); }
    // Ends the hourglass before the object goes (before a dialog, say).
    void Restore() {
        if (on_)
            QGuiApplication::restoreOverrideCursor();
        on_ = false;
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool on_;
};
