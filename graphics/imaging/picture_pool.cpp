#include "graphics/imaging/picture_pool.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The process-wide budget of pixels in flight.
std::mutex g_budgetMutex;
std::condition_variable g_budgetFreed;
qint64 g_budget = 512LL * 1024 * 1024;
qint64 g_inFlight = 0;
qint64 g_peak = 0;

} // namespace

QThreadPool &TPicturePool::Threads() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // never freed: jobs may still end at exit
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

qint64 TPicturePool::MemoryBudget() {
    std::lock_guard lock(g_budgetMutex);
    return g_budget;
}

void TPicturePool::SetMemoryBudget(qint64 bytes) {
    {
        std::lock_guard lock(g_budgetMutex);
        g_budget = std::max<qint64>(1, bytes);
    }
    g_budgetFreed.notify_all();
}

qint64 TPicturePool::PeakInFlight() {
    std::lock_guard lock(g_budgetMutex);
    return g_peak;
}

void TPicturePool::ResetPeakInFlight() {
    std::lock_guard lock(g_budgetMutex);
    g_peak = g_inFlight;
}

bool TPicturePool::Acquire(qint64 bytes, const std::function<bool()> &stop) {
    std::unique_lock lock(g_budgetMutex);
    while (g_inFlight > 0 && g_inFlight + bytes > g_budget) {
        // Stop is asked again now and then (whoever sets it does not know
        // of this wait), never with the budget locked: it takes locks of
        // its own, which others hold while they give bytes back.
        if (stop) {
            lock.unlock();
            const bool stopped = stop();
            lock.lock();
            if (stopped)
                return false;
            if (g_inFlight == 0 || g_inFlight + bytes <= g_budget)
                break;
        }
        g_budgetFreed.wait_for(lock, std::chrono::milliseconds(50));
    }
    g_inFlight += bytes;
    g_peak = std::max(g_peak, g_inFlight);
    // Kept buffers take only the room left; those that go stay the kernel's
    // to take back, up to a budget of them.
    const qint64 room = std::max<qint64>(0, g_budget - g_inFlight), budget = g_budget;
    lock.unlock();
    if (KeptPixelBytes() > room)
        ReleaseKeptPixelBuffers(room, budget);
    return true;
}

void TPicturePool::Release(qint64 bytes) {
    if (bytes == 0)
        return;
    {
        std::lock_guard lock(g_budgetMutex);
        g_inFlight -= bytes;
    }
    g_budgetFreed.notify_all();
}

// ---------------------------------------------------------------------------
// Jobs of one piece of work

struct TPictureJobs::TShared {
    // Acquiring: a worker claimed it and waits for its bytes; the taking
    // thread may still run it itself, and the worker then lets it be.
    enum class TState { Waiting, Acquiring, Running, Done, Gone };
    struct TJob {
        qint64 rank = 0;
        qint64 bytes = 0;
        std::function<void()> work;
        TState state = TState::Waiting;
        bool held = false;    // its bytes are held
        bool wanted = true;   // neither taken nor dropped
        bool keeps = true;    // its result holds its bytes until taken
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TJob> jobs;
    int ahead = 1;
    int open = 0;    // claimed, still wanted
    int workers = 0; // started on the pool and not ended
    // Workers that may hold bytes no job records: from a claim until the
    // bytes are the job's or given back.
    int unsettled = 0;
    bool stopping = false;

    // The waiting job of the lowest rank, when one may begin; -1 else.
    int Next() const {
        if (stopping || open >= ahead)
            return -1;
        int best = -1;
        for (size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].state == TState::Waiting && (best < 0 || jobs[i].rank < jobs[size_t(best)].rank))
                best = int(i);
        return best;
    }

    // Lets go of a job that is neither running nor wanted (the lock held);
    // the bytes it held, to be given back once the lock is not.
    qint64 Settle(TJob &job) {
        const qint64 held = job.held ? job.bytes : 0;
        job.held = false;
        job.work = nullptr;
        job.state = TState::Gone;
        return held;
    }

    // Gives back what a worker held (the lock not held), then says so.
    void GiveBack(qint64 bytes) {
        TPicturePool::Release(bytes);
        std::lock_guard lock(mutex);
        --unsettled;
        changed.notify_all();
    }

    // Runs job Number, set Running by the caller.
    void Run(int number) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex);
            TJob &job = jobs[size_t(number)];
            if (job.wanted)
                work = std::move(job.work);
        }
        try {
            if (work)
                work();
        } catch (...) {
            // A job keeps its own failure in its result.
        }
        work = nullptr;
        qint64 unheld = 0;
        {
            std::lock_guard lock(mutex);
            TJob &job = jobs[size_t(number)];
            job.state = TState::Done;
            if (!job.wanted) {
                unheld = Settle(job);
            } else if (!job.keeps && job.held) {
                unheld = job.bytes;
                job.held = false;
            }
            ++unsettled;
            changed.notify_all();
        }
        GiveBack(unheld);
    }

    void Work() {
        // The user-interface thread, which takes the results, goes first.
        const int priority = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), std::max(priority, 10));
        struct TRestore {
            int priority;
            ~TRestore() { ::setpriority(PRIO_PROCESS, id_t(::gettid()), priority); }
        } restore{priority};
        for (;;) {
            int number = -1;
            qint64 bytes = 0;
            {
                std::lock_guard lock(mutex);
                number = Next();
                if (number < 0) {
                    --workers;
                    changed.notify_all();
                    return;
                }
                jobs[size_t(number)].state = TState::Acquiring;
                bytes = jobs[size_t(number)].bytes;
                ++open;
                ++unsettled;
            }
            // While it waits for its bytes (held by results not yet taken),
            // the taking thread may run the job itself.
            const bool held = TPicturePool::Acquire(bytes, [this, number] {
                std::lock_guard lock(mutex);
                const TJob &job = jobs[size_t(number)];
                return stopping || !job.wanted || job.state != TState::Acquiring;
            });
            bool mine = false;
            qint64 unheld = 0;
            {
                std::lock_guard lock(mutex);
                TJob &job = jobs[size_t(number)];
                if (held && job.state == TState::Acquiring && job.wanted && !stopping) {
                    job.state = TState::Running;
                    job.held = true;
                    --unsettled;
                    mine = true;
                } else {
                    unheld = held ? bytes : 0;
                    // Dropped, or the queue ends: it does not run.
                    if (job.state == TState::Acquiring) {
                        if (job.wanted)
                            --open;
                        unheld += Settle(job);
                        changed.notify_all();
                    }
                }
            }
            if (mine)
                Run(number);
            else
                GiveBack(unheld);
        }
    }
};

TPictureJobs::TPictureJobs(int ahead) : shared_(std::make_shared<TShared>()) {
    shared_->ahead = std::max(1, ahead);
}

TPictureJobs::~TPictureJobs() {
    TShared &s = *shared_;
    std::unique_lock lock(s.mutex);
    s.stopping = true;
    for (TShared::TJob &j : s.jobs)
        j.wanted = false;
    s.changed.notify_all();
    // Workers not yet started find nothing to do; a job running, or
    // waiting for its bytes, is waited for: it works on its caller's data.
    s.changed.wait(lock, [&] {
        return s.unsettled == 0 && std::none_of(s.jobs.begin(), s.jobs.end(), [](const TShared::TJob &j) {
                   return j.state == TShared::TState::Running || j.state == TShared::TState::Acquiring;
               });
    });
    qint64 unheld = 0;
    for (TShared::TJob &j : s.jobs)
        if (j.state != TShared::TState::Gone)
            unheld += s.Settle(j);
    lock.unlock();
    TPicturePool::Release(unheld);
}

int TPictureJobs::Add(qint64 rank, qint64 bytes, std::function<void()> work, bool resultHoldsBytes) {
    int number = 0;
    {
        std::lock_guard lock(shared_->mutex);
        TShared::TJob job;
        job.rank = rank;
        job.bytes = std::max<qint64>(0, bytes);
        job.work = std::move(work);
        job.keeps = resultHoldsBytes;
        shared_->jobs.push_back(std::move(job));
        number = int(shared_->jobs.size()) - 1;
    }
    Wake();
    return number;
}

void TPictureJobs::Take(int number, const std::function<void()> &whileWaiting) {
    TShared &s = *shared_;
    std::unique_lock lock(s.mutex);
    if (number < 0 || number >= int(s.jobs.size()) || !s.jobs[size_t(number)].wanted)
        return;
    TShared::TJob &job = s.jobs[size_t(number)];
    if (job.state == TShared::TState::Waiting || job.state == TShared::TState::Acquiring) {
        // Not running on any worker: it runs here, outside the budget, as
        // it would without them.
        if (job.state == TShared::TState::Waiting)
            ++s.open;
        job.state = TShared::TState::Running;
        lock.unlock();
        s.Run(number);
        lock.lock();
    }
    while (s.jobs[size_t(number)].state == TShared::TState::Running) {
        if (!whileWaiting) {
            s.changed.wait(lock);
            continue;
        }
        s.changed.wait_for(lock, std::chrono::milliseconds(20));
        if (s.jobs[size_t(number)].state != TShared::TState::Running)
            break;
        lock.unlock();
        whileWaiting();
        lock.lock();
    }
    TShared::TJob &done = s.jobs[size_t(number)];
    qint64 unheld = 0;
    if (done.wanted) {
        done.wanted = false;
        --s.open;
        unheld = s.Settle(done);
    }
    lock.unlock();
    TPicturePool::Release(unheld);
    s.changed.notify_all();
    Wake();
}

void TPictureJobs::Drop(int number) {
    TShared &s = *shared_;
    qint64 unheld = 0;
    {
        std::lock_guard lock(s.mutex);
        if (number < 0 || number >= int(s.jobs.size()) || !s.jobs[size_t(number)].wanted)
            return;
        TShared::TJob &job = s.jobs[size_t(number)];
        job.wanted = false;
        if (job.state != TShared::TState::Waiting)
            --s.open;
        // A job running lets go when it ends; one waiting for its bytes
        // when its worker sees it is not wanted.
        if (job.state == TShared::TState::Waiting || job.state == TShared::TState::Done)
            unheld = s.Settle(job);
    }
    TPicturePool::Release(unheld);
    s.changed.notify_all();
    Wake();
}

void TPictureJobs::Wake() {
    QThreadPool &pool = TPicturePool::Threads();
    int start = 0;
    {
        std::lock_guard lock(shared_->mutex);
        int waiting = 0;
        for (const TShared::TJob &j : shared_->jobs)
            waiting += j.state == TShared::TState::Waiting;
        const int may = std::min(waiting, shared_->ahead - shared_->open);
        start = std::max(0, std::min(may, pool.maxThreadCount()) - shared_->workers);
        shared_->workers += start;
    }
    for (int i = 0; i < start; ++i)
        pool.start([s = shared_] { s->Work(); });
}
