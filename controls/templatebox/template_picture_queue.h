#pragma once
// Template pictures decoded off the user-interface thread. A box hands its
// pending cells' requests to its queue; the workers of one shared pool take
// them in order, decode, and send each result back to the box by a queued
// call tagged with the box's show generation and the cell's id. Workers
// hold nothing of the box: a later show, a removed cell or the box's end
// only makes the box drop what arrives (or the queue stop sending).

#include "controls/templatebox/template_files_io.h"

#include <QMutex>
#include <QSet>

#include <deque>
#include <memory>
#include <vector>

class QThreadPool;
class TTemplateBox;

struct TTemplatePictureJob {
    quint64 Generation = 0;
    quint64 CellId = 0;
    TTemplatePictureRequest Request;
};

class TTemplatePictureQueue : public std::enable_shared_from_this<TTemplatePictureQueue> {
public:
    explicit TTemplatePictureQueue(TTemplateBox *receiver);

    // The pool every box shares: the picture pool.
    static QThreadPool &Pool();

    // Appends the jobs and wakes enough workers.
    void Post(std::vector<TTemplatePictureJob> jobs);
    // Moves the waiting jobs of these cells to the front, in their order.
    void Prioritise(const QSet<quint64> &cellIds);
    // Forgets one cell's waiting job.
    void Drop(quint64 cellId);
    // Forgets every waiting job; results of older generations are not sent.
    void Restart(quint64 generation);
    // The box is going: nothing more is sent to it.
    void Detach();
    int Waiting() const;

private:
    void Work();

    mutable QMutex mutex_;
    std::deque<TTemplatePictureJob> jobs_;
    TTemplateBox *receiver_;
    quint64 generation_ = 0;
    int workers_ = 0;
};
