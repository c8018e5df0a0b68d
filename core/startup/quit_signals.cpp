/*
 * Routes quit signals through a self-pipe whose state (pipe ends, callback, notifier) is shared by
 * the handler, the reader, and install and remove. InstallQuitSignals needs a QCoreApplication,
 * which becomes the notifier's parent.
 */
#include "core/startup/quit_signals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};
std::function<void(int)> g_onQuit;
QPointer<QSocketNotifier> g_notifier;

// The byte is the signal number. When the pipe is full, the non-blocking write fails and that
// request is lost.
void OnQuitSignal(int sig) {
    // Async-signal-safe only: one byte into the pipe.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void ReadRequests() {
    unsigned char bytes[16];
    ssize_t n;
    // Reads until the non-blocking pipe is empty, calling OnQuit once for each byte.
    while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            if (g_onQuit)
                g_onQuit(bytes[i]);
}

} // namespace

bool InstallQuitSignals(std::function<void(int signal)> OnQuit) {
    g_onQuit = std::move(OnQuit);
    // The pipe is made only once; later calls just replace the callback and install the handlers
    // again.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    if (!g_notifier) {
        g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(g_notifier.data(), &QSocketNotifier::activated, g_notifier.data(), &ReadRequests);
    }
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    // SA_RESTART makes system calls interrupted by one of these signals resume instead of failing.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int sig : kQuitSignals)
        ::sigaction(sig, &sa, nullptr);
    return true;
}

void RemoveQuitSignals() {
    // The handlers are reset first, so no signal writes into the pipe after it is closed.
    for (int sig : kQuitSignals)
        std::signal(sig, SIG_DFL);
    if (g_notifier) {
        g_notifier->setEnabled(false);
        g_notifier->deleteLater();
        g_notifier = nullptr;
    }
    g_onQuit = nullptr;
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
