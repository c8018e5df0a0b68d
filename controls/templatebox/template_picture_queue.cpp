/*
 * Decodes template pictures on the shared picture pool's threads. Post appends jobs and starts
 * just enough workers, and each worker loops in Work, taking jobs from the front until none remain
 * or the box has detached, and queues each result to the box. One mutex guards the job deque, the
 * receiver, the current generation and the worker count, and Prioritise, Drop, Restart and Detach
 * only reorder or empty the waiting jobs under it. Each started task holds a shared pointer to the
 * queue, so the queue lives until its last worker returns.
 */
#include "controls/templatebox/template_picture_queue.h"

#include "controls/templatebox/template_box.h"
#include "graphics/imaging/picture_pool.h"

#include <QThreadPool>

#include <algorithm>

TTemplatePictureQueue::TTemplatePictureQueue(TTemplateBox *receiver) : receiver_(receiver) {}

QThreadPool &TTemplatePictureQueue::Pool() { return TPicturePool::Threads(); }

void TTemplatePictureQueue::Post(std::vector<TTemplatePictureJob> jobs) {
    if (jobs.empty())
        return;
    int wake = 0;
    {
        QMutexLocker lock(&mutex_);
        if (!receiver_)
            return;
        for (auto &job : jobs)
            jobs_.push_back(std::move(job));
        // Only the missing workers are started. With 5 jobs queued, a pool of 4 threads and 1
        // worker running, min(5, 4) − 1 = 3 start. A negative result starts none and leaves
        // workers_ unchanged.
        wake = std::min<int>(int(jobs_.size()), Pool().maxThreadCount()) - workers_;
        workers_ += std::max(0, wake);
    }
    // Tasks are started after the lock is released; workers_ already counts them, so a concurrent
    // Post does not start them twice.
    for (int i = 0; i < wake; ++i)
        Pool().start([self = shared_from_this()] { self->Work(); });
}

void TTemplatePictureQueue::Prioritise(const QSet<quint64> &cellIds) {
    QMutexLocker lock(&mutex_);
    std::stable_partition(jobs_.begin(), jobs_.end(),
                          [&](const TTemplatePictureJob &job) { return cellIds.contains(job.CellId); });
}

void TTemplatePictureQueue::Drop(quint64 cellId) {
    QMutexLocker lock(&mutex_);
    jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                               [cellId](const TTemplatePictureJob &job) { return job.CellId == cellId; }),
                jobs_.end());
}

void TTemplatePictureQueue::Restart(quint64 generation) {
    QMutexLocker lock(&mutex_);
    jobs_.clear();
    generation_ = generation;
}

void TTemplatePictureQueue::Detach() {
    QMutexLocker lock(&mutex_);
    jobs_.clear();
    receiver_ = nullptr;
}

int TTemplatePictureQueue::Waiting() const {
    QMutexLocker lock(&mutex_);
    return int(jobs_.size());
}

void TTemplatePictureQueue::Work() {
    for (;;) {
        TTemplatePictureJob job;
        {
            QMutexLocker lock(&mutex_);
            if (!receiver_ || jobs_.empty()) {
                --workers_;
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        TTemplatePicture picture = LoadTemplatePicture(job.Request);
        // Sent while the lock is held: Detach, which the box calls before it
        // goes, cannot pass in between, and calls already posted die with it.
        QMutexLocker lock(&mutex_);
        // A result decoded for a generation older than the last Restart is dropped here, after the
        // decoding has already been done.
        if (receiver_ && job.Generation == generation_) {
            TTemplateBox *box = receiver_;
            QMetaObject::invokeMethod(
                box,
                [box, generation = job.Generation, id = job.CellId, picture = std::move(picture)] {
                    box->PictureArrived(generation, id, picture);
                },
                Qt::QueuedConnection);
        }
    }
}
