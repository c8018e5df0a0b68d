#include "document/editor/deferred_data_checks.h"

#include "document/editor/fb_edit.h"
#include "document/editor/spread_navigator.h"
#include "core/environment/unawaited_paths.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "platform/files/pending_files.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

struct TPutOff {
    TFBEdit *Edit;
    std::vector<TFBObjectIni *> Records;
};

std::vector<TPutOff> g_putOff;
bool g_running = false; // a check being run is never put off again
QPointer<QTimer> g_timer;

TPutOff *PutOffOf(const TFBObjectHost &Host) {
    for (TPutOff &p : g_putOff)
        if (static_cast<const TFBObjectHost *>(p.Edit) == &Host)
            return &p;
    return nullptr;
}

bool OnMainThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// While checks are put off, the idle editors' are looked at four times a
// second.
void StartTimer() {
    if (!g_timer) {
        g_timer = new QTimer(QCoreApplication::instance());
        g_timer->setInterval(250);
        QObject::connect(g_timer.data(), &QTimer::timeout, [] {
            std::vector<TFBEdit *> edits;
            for (const TPutOff &p : g_putOff)
                edits.push_back(p.Edit);
            for (TFBEdit *e : edits)
                if (PutOffOf(*e) && e->BusyState() == 0)
                    RunPutOffDataChecks(*e, false);
            if (g_putOff.empty() && g_timer)
                g_timer->stop();
        });
    }
    if (!g_timer->isActive())
        g_timer->start();
}

} // namespace

bool DataFilesPending(const TFBObjectIni &Record) {
    const QString stored = Record.ReadString(objectkeys::Data);
    return !stored.isEmpty() && IsPendingPath(ReplaceVirtualPathsUnawaited(stored));
}

bool PutOffDataCheck(TFBObjectIni &Record) {
    if (g_running || !Record.Edit || !OnMainThread())
        return false;
    auto *edit = dynamic_cast<TFBEdit *>(Record.Edit);
    if (!edit)
        return false;
    TPutOff *p = PutOffOf(*edit);
    if (!p) {
        g_putOff.push_back({edit, {}});
        p = &g_putOff.back();
    }
    if (std::find(p->Records.begin(), p->Records.end(), &Record) == p->Records.end())
        p->Records.push_back(&Record);
    StartTimer();
    return true;
}

void ForgetPutOffDataCheck(const TFBObjectIni &Record) {
    if (g_putOff.empty())
        return;
    for (TPutOff &p : g_putOff)
        std::erase(p.Records, &Record);
    std::erase_if(g_putOff, [](const TPutOff &p) { return p.Records.empty(); });
}

void ForgetPutOffDataChecks(const TFBObjectHost &Host) {
    std::erase_if(g_putOff, [&](const TPutOff &p) { return static_cast<const TFBObjectHost *>(p.Edit) == &Host; });
}

std::size_t PutOffDataChecks(const TFBObjectHost &Host) {
    const TPutOff *p = PutOffOf(Host);
    return p ? p->Records.size() : 0;
}

bool RunPutOffDataChecks(TFBEdit &Edit, bool Wait) {
    TPutOff *p = PutOffOf(Edit);
    if (g_running || !p)
        return false;
    std::vector<TFBObjectIni *> due;
    for (TFBObjectIni *r : p->Records)
        if (Wait || !DataFilesPending(*r))
            due.push_back(r);
    std::erase_if(p->Records, [&](TFBObjectIni *r) { return std::find(due.begin(), due.end(), r) != due.end(); });
    if (p->Records.empty())
        ForgetPutOffDataChecks(Edit);
    std::vector<TFBObjectIni *> changed;
    g_running = true;
    for (TFBObjectIni *r : due) {
        const TFBWarningStates before = r->Warnings;
        r->UpdateDataWarnings();
        if (r->Warnings != before)
            changed.push_back(r);
    }
    g_running = false;
    for (TFBObjectIni *r : changed) {
        if (r->Layer)
            r->Layer->Invalidate();
        if (!Edit.Navigator || !r->Page)
            continue;
        for (size_t i = 0; i < Edit.Spreads.size(); ++i) {
            const TFBSpreadPlace place = Edit.Spreads[i]->Place();
            if (place.LeftPage == r->Page || place.RightPage == r->Page)
                Edit.Navigator->RepaintCell(static_cast<int>(i));
        }
    }
    return !changed.empty();
}
