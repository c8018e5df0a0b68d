#pragma once
// Requests from outside to end the run (SIGTERM, also sent at logout; SIGINT;
// SIGHUP) take the program's normal quit path instead of killing it on the
// spot, so that settings are written back and the working folders go. The
// handler only writes the signal's number into a pipe; the event loop reads
// it there and calls OnQuit, where anything may be done.

#include <functional>

// Installs the handlers for the process; a later call replaces OnQuit.
// False when the pipe could not be made (the default actions stay).
bool InstallQuitSignals(std::function<void(int signal)> OnQuit);
// The default actions again; pending requests are dropped.
void RemoveQuitSignals();
