#pragma once
// Work that waits on another machine (a lab that takes the connection and
// never answers) never holds up the interface thread. Called there,
// RunAwayFromInterface runs the work on a worker thread and keeps the
// thread's events going meanwhile: windows paint and timers tick. Input
// waits for the first moments (kWaitWindowDelayMs); then the progress host's
// wait window with Cancel (also Esc) takes it, application-modal, so that no
// other command starts under the wait. Cancel sets the work's flag; the call
// returns only once the work has ended, so nothing of it runs on afterwards.
// Anywhere else (a worker thread, a program without an event loop) the work
// simply runs in place.

#include <condition_variable>
#include <functional>
#include <mutex>

// Set once, from any thread; the work polls it or waits on it.
class TCancelFlag {
public:
    bool IsSet() const;
    void Set();
    // Waits Ms milliseconds, less when the flag is set meanwhile; true when set.
    bool Wait(int Ms) const;
    // The flag as the poll the network routines take.
    std::function<bool()> Poll() const {
        return [this] { return IsSet(); };
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
};

// How long the work runs before the wait window shows.
constexpr int kWaitWindowDelayMs = 300;
// The name of the worker threads.
constexpr const char *kWaitThreadName = "volumbra-wait";

// True on the thread that runs the application's events.
bool OnInterfaceThread();

// Runs Work as above. False when the user cancelled the wait (the work saw
// its flag and has ended). An exception of the work is raised here.
bool RunAwayFromInterface(const std::function<void(const TCancelFlag &Cancel)> &Work);
