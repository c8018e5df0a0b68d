/*
 * Keeps one process-wide beep hook in a function-local static; ZuBeep calls it when it is set, and
 * SetBeepHook swaps it and returns the old one.
 */
#include "controls/common/zu_beep.h"

#include <QApplication>

namespace {

std::function<void()> &Hook() {
    static std::function<void()> hook;
    return hook;
}

} // namespace

void ZuBeep() {
    if (Hook())
        Hook()();
    else
        QApplication::beep();
}

std::function<void()> SetBeepHook(std::function<void()> hook) {
    std::function<void()> previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}
