// The order archive of the book of 100 spreads and 300 camera photographs:
// every element staged at the print resolution and packed, under the real
// progress window (off screen), from the opened book to the archive in place.
// "ms_per_photo" is the time over the 300 photographs, "start_MiB" the
// process's resident memory before a run, "peak_MiB" its peak during the
// runs, "pool_peak_MiB" the most the picture pool's jobs held of its budget
// ("budget_MiB") at once, "workers" the pool's threads, "process_cpu_s" the
// processor time of all the process's threads in a run, "minor_faults" the
// page faults the kernel met in a run (they do not depend on the load),
// "load" the machine's load average after the runs.

#include "orders/create/order_create.h"

#include "controls/progress/progress_window.h"
#include "core/environment/placeholders.h"
#include "document/files/tests/large_book.h"
#include "graphics/imaging/picture_pool.h"
#include "orders/tests/recording_host.h"
#include "platform/zip/zip_archive.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>

#include <benchmark/benchmark.h>

namespace {

void BM_CreateOrderArchive(benchmark::State &state) {
    static btest::Book book;
    if (!book.error.isEmpty()) {
        state.SkipWithError(book.error.toUtf8().constData());
        return;
    }
    InstallProgressWindowHost();
    RegisterVirtualPath(QStringLiteral("_orders"), book.dir.filePath(QStringLiteral("Orders")), vpCreate);
    otest::RecordingHost answers;
    Bitmap32 target(1200, 800);
    if (!book.OpenAndPaint(book.archive, target)) {
        state.SkipWithError("the book does not open");
        return;
    }
    const QString order = book.dir.filePath(QStringLiteral("Orders/Order - Book.zuo"));
    if (!book.edit->WaitForProjectFiles()) {
        state.SkipWithError("the book's files did not come out");
        return;
    }
    qint64 bytes = 0;
    btest::MemoryWatch memory;
    long peak = 0;
    double cpu = 0;
    double faults = 0;
    qint64 ns = 0, poolPeak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(order);
        memory.Begin();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (!CreateOrderArchive(*book.edit, order, QByteArrayLiteral("BENCHMARK"))) {
            state.SkipWithError("the order archive was not made");
            break;
        }
        ns += timer.nsecsElapsed();
        peak = std::max(peak, memory.Peak());
        cpu += memory.CpuSeconds();
        faults += double(memory.Faults());
        poolPeak = std::max(poolPeak, memory.PoolPeak());
        bytes = QFileInfo(order).size();
    }
    state.counters["archive_MiB"] = double(bytes) / (1024 * 1024);
    state.counters["entries"] = double(ZipArchive(order, ZipArchive::OpenMode::Read).Entries().size());
    state.counters["ms_per_photo"] = double(ns) / 1e6 / btest::kPhotos / double(std::max<qint64>(1, state.iterations()));
    state.counters["start_MiB"] = double(memory.start);
    state.counters["peak_MiB"] = double(peak);
    state.counters["pool_peak_MiB"] = double(poolPeak) / (1 << 20);
    state.counters["budget_MiB"] = double(TPicturePool::MemoryBudget()) / (1 << 20);
    state.counters["workers"] = double(TPicturePool::Threads().maxThreadCount());
    state.counters["process_cpu_s"] = cpu / double(std::max<qint64>(1, state.iterations()));
    state.counters["minor_faults"] = faults / double(std::max<qint64>(1, state.iterations()));
    state.counters["load"] = btest::LoadAverage();
    book.edit->Clear();
}

} // namespace

BENCHMARK(BM_CreateOrderArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
