/*
 * Keeps the records whose data check waits for their files, and runs those checks later, all on
 * the main thread. PutOff adds a record and starts a 250 ms timer; Forget drops a record that goes
 * away. Each tick calls Run(false) while BusyState is zero, and the timer stops once the list is
 * empty. Run updates the warnings of each due record. For those whose warnings changed, it
 * invalidates the layer and repaints the navigator cells of the spreads that show the record's
 * page.
 */
#include "document/editor/deferred_data_checks.h"

#include "document/editor/fb_edit.h"
#include "document/editor/spread_navigator.h"
#include "document/model/object_ini.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {

bool OnMainThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application instance there is no main thread to compare with, so nothing is put
    // off.
    return app && QThread::currentThread() == app->thread();
}

} // namespace

TDeferredDataChecks::TDeferredDataChecks(TFBEdit &Edit) : edit_(Edit) {}

TDeferredDataChecks::~TDeferredDataChecks() = default;

bool TDeferredDataChecks::PutOff(TFBObjectIni &Record) {
    if (running_ || !OnMainThread() || !Record.DataFilesPending())
        return false;
    // A record that is already waiting is not added a second time.
    if (std::find(records_.begin(), records_.end(), &Record) == records_.end())
        records_.push_back(&Record);
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(250);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] {
            // The checks run only while BusyState is zero, but the timer stops only on an empty
            // list, so a busy editor keeps it ticking.
            if (edit_.BusyState() == 0)
                Run(false);
            if (records_.empty())
                timer_->stop();
        });
    }
    if (!timer_->isActive())
        timer_->start();
    return true;
}

void TDeferredDataChecks::Forget(const TFBObjectIni &Record) { std::erase(records_, &Record); }

bool TDeferredDataChecks::Run(bool Wait) {
    if (running_ || records_.empty())
        return false;
    std::vector<TFBObjectIni *> due;
    for (TFBObjectIni *r : records_)
        if (Wait || !r->DataFilesPending())
            due.push_back(r);
    // Due records leave the list before any check runs; while running_ is set, PutOff refuses, so
    // a check cannot add its own record back.
    std::erase_if(records_, [&](TFBObjectIni *r) { return std::find(due.begin(), due.end(), r) != due.end(); });
    std::vector<TFBObjectIni *> changed;
    running_ = true;
    for (TFBObjectIni *r : due) {
        const TFBWarningStates before = r->Warnings;
        r->UpdateDataWarnings();
        if (r->Warnings != before)
            changed.push_back(r);
    }
    running_ = false;
    for (TFBObjectIni *r : changed) {
        if (r->Layer)
            r->Layer->Invalidate();
        if (!edit_.Navigator || !r->Page)
            continue;
        // A changed record repaints each navigator cell whose spread shows its page on either
        // side. A record without a page, or an editor without a navigator, gets only the layer
        // invalidation.
        for (size_t i = 0; i < edit_.Spreads.size(); ++i) {
            const TFBSpreadPlace place = edit_.Spreads[i]->Place();
            if (place.LeftPage == r->Page || place.RightPage == r->Page)
                edit_.Navigator->RepaintCell(static_cast<int>(i));
        }
    }
    return !changed.empty();
}
