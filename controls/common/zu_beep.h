#pragma once
// The one warning sound of the controls: a refused key, a refused paste, a
// step on a read-only field. Tests count the beeps through the hook.

#include <functional>

// Rings the desktop's bell (QApplication::beep), or calls the hook when one
// is installed.
void ZuBeep();

// Installs a hook that replaces the bell (an empty function restores it);
// returns the previous hook.
std::function<void()> SetBeepHook(std::function<void()> hook);
