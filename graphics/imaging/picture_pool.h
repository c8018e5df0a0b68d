#pragma once
// The one pool of threads that work on pictures off the user-interface
// thread: the thumbnails of picture lists, template pictures, the
// photographs of an auto-fill and the print files of an order. One worker
// per processor the program may run on. The pixels its jobs decode are
// held against one budget that all of them share: a job asks for its bytes
// before it decodes and waits while others hold too much (a job larger
// than the whole budget runs alone).

#include "platform/graphics32/pixel_buffers.h"

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThreadPool;

class TPicturePool {
public:
    static QThreadPool &Threads();

    // Bytes of decoded pixels all jobs may hold at once (512 MiB); buffers
    // kept for their next pictures (pixel_buffers.h) take only the room
    // that the jobs leave.
    static qint64 MemoryBudget();
    static void SetMemoryBudget(qint64 bytes);
    // The most that was held at once since the last reset.
    static qint64 PeakInFlight();
    static void ResetPeakInFlight();

    // Waits until Bytes fit the budget (or nothing else is held) and holds
    // them; false, holding nothing, when Stop said so while waiting.
    static bool Acquire(qint64 bytes, const std::function<bool()> &stop);
    static void Release(qint64 bytes);
};

// Jobs on the picture pool for one piece of work on the user-interface
// thread, which takes their results as it needs them: the photographs of an
// auto-fill, the print files of an order. Workers begin the waiting job of
// the lowest rank first (the order they will be needed in), at most Ahead
// of them begun and neither taken nor dropped, each holding its bytes of
// the budget from its beginning until it is taken or dropped (or ends,
// when its result holds none of them). A job not
// running on a worker when it is taken (none began it, or its worker still
// waits for bytes that results not yet taken hold) runs on the taking
// thread, outside the budget, as it would without the pool. Ending the
// queue drops the jobs not begun and waits for those running. While it
// lives, the big buffers of its jobs are kept for its next jobs.
class TPictureJobs {
public:
    explicit TPictureJobs(int ahead);
    ~TPictureJobs();
    TPictureJobs(const TPictureJobs &) = delete;
    TPictureJobs &operator=(const TPictureJobs &) = delete;

    // Work runs once at most, on a worker or on the taking thread, and
    // keeps its result itself; it must not throw. Returns the job's number.
    // A job whose result holds none of its bytes (a file it wrote) gives
    // them back as soon as it ends, not when it is taken.
    int Add(qint64 rank, qint64 bytes, std::function<void()> work, bool resultHoldsBytes = true);
    // Waits until job Number has run; While is called now and then during
    // the wait (the progress window). A job taken or dropped already is not
    // waited for.
    void Take(int number, const std::function<void()> &whileWaiting = {});
    // Job Number is not needed: it does not begin any more, and a running
    // one lets go of its bytes when it ends.
    void Drop(int number);

private:
    struct TShared;
    void Wake();
    TPixelBufferKeeper keeper_;
    std::shared_ptr<TShared> shared_;
};
