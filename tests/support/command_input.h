#pragma once
// Command lines from standard input, read on the event loop: each line is
// split at tabs and handed over; the end of the input is reported once.
// The GUI driver programs and the program's test driver read their
// commands this way.
//
// One command is answered here for all of them: "sync <token>" prints
// "synced <token>" once the input the display sent before the command has
// been handled and what it changed is drawn (or, where it opened a modal
// dialog, once the dialog waits for the user); a program that answers it
// says "syncable" first. Tests wait on that instead of a fixed time.

#include <QStringList>

#include <functional>

namespace vtest {

void ReadCommandLines(std::function<void(const QStringList &fields)> OnLine, std::function<void()> OnEnd);

} // namespace vtest
