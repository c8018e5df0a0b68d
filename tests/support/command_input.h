#pragma once
// Command lines from standard input, read on the event loop: each line is
// split at tabs and handed over; the end of the input is reported once.
// The GUI driver programs and the program's test driver read their
// commands this way.

#include <QStringList>

#include <functional>

namespace vtest {

void ReadCommandLines(std::function<void(const QStringList &fields)> OnLine, std::function<void()> OnEnd);

} // namespace vtest
