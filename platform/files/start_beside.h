#pragma once
// File work started on a thread of its own beside the caller. When no
// thread can be had it is left to the caller's own, run when its answer is
// asked for. The future's end waits for work under way (declare it after
// what the work writes to); work not begun does not begin there.

#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

template <typename F>
std::future<std::invoke_result_t<std::decay_t<F>>> StartBeside(F &&work) {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error &) {
        return std::async(std::launch::deferred, std::forward<F>(work));
    }
}
