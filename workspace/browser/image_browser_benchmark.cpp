// The image browser on a folder of 300 camera-size JPEGs (4000 × 3000,
// 4:2:0, quality 90, each different), made once by ImageMagick and kept in
// the system's temporary folder between runs:
//   FirstScreen     folder chosen until the first screen of medium cells has
//                   its thumbnails
//   AllThumbnails   folder chosen until all 300 are in; "stall_ms" is the
//                   longest the user-interface thread did not run a 1 ms
//                   timer, "peak_MiB" the most decoded pixels in flight,
//                   "cpu_s" the process's processor time
//   ScrollStall     the longest stall while the wheel scrolls to the end
//                   as the thumbnails come in
// Arguments: workers (0: one per processor), DCT scaling (1 on, 0 off),
// cache (1: the second visit, from the disk cache).

#include "controls/templatebox/template_picture_queue.h"
#include "controls/thumbnails/image_list_model.h"
#include "controls/thumbnails/thumbnail_loader.h"
#include "core/environment/placeholders.h"
#include "workspace/browser/fm_image_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QFileInfo>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

constexpr int kPictures = 300;

QString FixtureFolder() {
    static const QString folder = [] {
        const QString dir = QDir::tempPath() + QStringLiteral("/volumbra-bench-camera300");
        if (QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files).size() == kPictures)
            return dir;
        QDir().mkpath(dir);
        for (int i = 0; i < kPictures; ++i) {
            const QString name = dir + QStringLiteral("/img%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
            if (QFileInfo::exists(name))
                continue;
            // Noise keeps the files camera-like in size; the seed makes each different.
            const int rc = QProcess::execute(
                QStringLiteral("convert"),
                {QStringLiteral("-seed"), QString::number(i + 1), QStringLiteral("-size"), QStringLiteral("4000x3000"),
                 QStringLiteral("plasma:fractal"), QStringLiteral("-sampling-factor"), QStringLiteral("4:2:0"),
                 QStringLiteral("-quality"), QStringLiteral("90"), name});
            if (rc != 0)
                return QString();
        }
        return dir;
    }();
    return folder;
}

class TStallMeter {
public:
    TStallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            worst_ = std::max(worst_, clock_.nsecsElapsed() / 1e6 - 1.0);
            clock_.restart();
        });
        clock_.start();
        timer_.start();
    }
    double Worst() { return std::max(worst_, clock_.nsecsElapsed() / 1e6 - 1.0); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double worst_ = 0;
};

double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

struct TRun {
    TfmImageView view;
    QTemporaryDir cache;
    explicit TRun(benchmark::State &state) {
        const int workers = int(state.range(0));
        TTemplatePictureQueue::Pool().setMaxThreadCount(workers > 0 ? workers : QThread::idealThreadCount());
        RegisterVirtualPath(QStringLiteral("_cache"), cache.path(), 0);
        view.resize(260, 600);
        view.show();
        view.SetThumbSize(1);
        QApplication::processEvents();
    }
    // Lists the folder until Done; false after two minutes.
    bool Visit(const std::function<bool()> &done) {
        view.ShowFolder(QString());
        view.ShowFolder(FixtureFolder());
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    bool FirstScreenIn() {
        if (view.Listing() || view.Model()->Count() == 0)
            return false;
        QListView *lv = view.List();
        for (int row = 0; row < view.Model()->Count(); ++row) {
            const QRect r = lv->visualRect(view.Model()->index(row));
            if (r.top() > lv->viewport()->height())
                break;
            if (!view.Model()->Item(row).ThumbDone)
                return false;
        }
        return true;
    }
    bool AllIn() { return !view.Listing() && view.Model()->Count() == kPictures && view.PendingThumbnails() == 0; }
};

bool Prepared(benchmark::State &state) {
    if (FixtureFolder().isEmpty()) {
        state.SkipWithError("ImageMagick could not make the pictures");
        return false;
    }
    return true;
}

void Configure(TRun &run, benchmark::State &state) {
    // The DCT switch is the loader's; the view's loader is its only one.
    for (TThumbnailLoader *l : run.view.findChildren<TThumbnailLoader *>())
        l->SetDctScaling(state.range(1) != 0);
    if (state.range(2) != 0) // warm the disk cache
        run.Visit([&] { return run.AllIn(); });
}

void BM_FirstScreen(benchmark::State &state) {
    if (!Prepared(state))
        return;
    TRun run(state);
    Configure(run, state);
    for (auto _ : state)
        if (!run.Visit([&] { return run.FirstScreenIn(); }))
            state.SkipWithError("time-out");
}

void BM_AllThumbnails(benchmark::State &state) {
    if (!Prepared(state))
        return;
    TRun run(state);
    Configure(run, state);
    double stall = 0, cpu = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        TThumbnailLoader::ResetPeakInFlight();
        const double c0 = CpuSeconds();
        TStallMeter meter;
        if (!run.Visit([&] { return run.AllIn(); }))
            state.SkipWithError("time-out");
        stall = std::max(stall, meter.Worst());
        cpu += CpuSeconds() - c0;
        peak = std::max(peak, TThumbnailLoader::PeakInFlight());
    }
    state.counters["stall_ms"] = stall;
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["peak_MiB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["workers"] = double(TTemplatePictureQueue::Pool().maxThreadCount());
}

void BM_ScrollStall(benchmark::State &state) {
    if (!Prepared(state))
        return;
    TRun run(state);
    Configure(run, state);
    double stall = 0;
    for (auto _ : state) {
        TStallMeter meter;
        run.Visit([&] { return !run.view.Listing(); });
        QListView *lv = run.view.List();
        while (lv->verticalScrollBar()->value() < lv->verticalScrollBar()->maximum()) {
            QWheelEvent wheel(QPointF(50, 50), lv->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(lv->viewport(), &wheel);
            QApplication::processEvents(QEventLoop::AllEvents, 16);
        }
        run.Visit([&] { return run.AllIn(); });
        stall = std::max(stall, meter.Worst());
    }
    state.counters["stall_ms"] = stall;
}

// workers, DCT scaling, cache
void Args(benchmark::internal::Benchmark *b) {
    b->Args({0, 1, 0})->Args({1, 1, 0})->Args({0, 0, 0})->Args({0, 1, 1});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

} // namespace

BENCHMARK(BM_FirstScreen)->Apply(Args);
BENCHMARK(BM_AllThumbnails)->Apply(Args);
BENCHMARK(BM_ScrollStall)->Args({0, 1, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
