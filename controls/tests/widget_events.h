#pragma once
// Synthesised keyboard and mouse input for headless widget tests, and a
// counter of the controls' beeps.

#include "controls/common/zu_beep.h"
#include "controls/menus/zu_menu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ctest {

inline void Key(QWidget *w, int key, const QString &text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(w, &release);
}

// Types each character as its own key press.
inline void Type(QWidget *w, const QString &text) {
    for (const QChar c : text) {
        int key = c.toUpper().unicode();
        if (c == u'\b')
            key = Qt::Key_Backspace;
        Key(w, key, QString(c));
    }
}

inline void Mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::MouseButtons held = Qt::NoButton) {
    const QPointF global = w->mapToGlobal(QPointF(pos));
    if (type == QEvent::MouseButtonPress)
        held |= button;
    QMouseEvent e(type, QPointF(pos), global, type == QEvent::MouseMove ? Qt::NoButton : button, held,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

inline void Click(QWidget *w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(w, QEvent::MouseButtonPress, pos, button);
    Mouse(w, QEvent::MouseButtonRelease, pos, button);
}

inline void FocusIn(QWidget *w) {
    QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &e);
}
inline void FocusOut(QWidget *w) {
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &e);
}

// Runs the steps one after another from whatever event loop runs then (the
// loop of a pop-up or modal dialog the test opens next), one per turn.
// Steps left when their test has ended are dropped: they would reach into
// the ended test's objects.
class Steps : public QObject {
public:
    explicit Steps(std::vector<std::function<void()>> steps)
        : QObject(qApp), steps_(std::move(steps)), test_(::testing::UnitTest::GetInstance()->current_test_info()) {}
    void Next() {
        if (index_ >= steps_.size() || ::testing::UnitTest::GetInstance()->current_test_info() != test_) {
            deleteLater();
            return;
        }
        steps_[index_++]();
        QTimer::singleShot(0, this, &Steps::Next);
    }

private:
    std::vector<std::function<void()>> steps_;
    const ::testing::TestInfo *test_;
    size_t index_ = 0;
};

inline void Later(std::vector<std::function<void()>> steps) {
    auto *s = new Steps(std::move(steps));
    QTimer::singleShot(0, s, &Steps::Next);
}

// Presses a tool button where its menu opens (the arrow of a split button,
// anywhere on another) and gives Shown the pop-up that opened, which is
// then closed; false when none opened.
inline bool PressMenuArrow(QToolButton *Button, const std::function<void(QMenu *)> &Shown) {
    QStyleOptionToolButton option;
    option.initFrom(Button);
    option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
    option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
    const QRect arrow = Button->popupMode() == QToolButton::MenuButtonPopup
                            ? Button->style()->subControlRect(QStyle::CC_ToolButton, &option,
                                                              QStyle::SC_ToolButtonMenu, Button)
                            : Button->rect();
    bool opened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            watch.stop();
            opened = true;
            Shown(menu);
            menu->close();
        }
    });
    watch.start(5);
    Mouse(Button, QEvent::MouseButtonPress, arrow.center());
    Mouse(Button, QEvent::MouseButtonRelease, arrow.center());
    return opened;
}

// The Tags of the items (not separators) the menu that a press on the
// button's arrow opens shows; empty when none opened.
inline QList<int> MenuArrowTags(QToolButton *Button) {
    QList<int> shown;
    PressMenuArrow(Button, [&](QMenu *menu) {
        for (const QAction *a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                shown << MenuTag(a);
    });
    return shown;
}

// Counts the emissions of one signal.
class SignalCount {
public:
    template <class Obj, class Signal>
    SignalCount(Obj *sender, Signal signal) {
        QObject::connect(sender, signal, &context_, [this] { ++count_; });
    }
    int count() const { return count_; }

private:
    QObject context_;
    int count_ = 0;
};

// Counts ZuBeep calls while it lives.
class BeepCounter {
public:
    BeepCounter() { previous_ = SetBeepHook([this] { ++count_; }); }
    ~BeepCounter() { SetBeepHook(previous_); }
    int Count() const { return count_; }
    int Take() { return std::exchange(count_, 0); }

private:
    int count_ = 0;
    std::function<void()> previous_;
};

} // namespace ctest
