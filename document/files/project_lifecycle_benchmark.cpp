// Opening a demo photo book of 100 spreads with 300 photographs (camera
// JPEG files of 12 MP with grain, 2-3 MB, each its own copy) from its single
// archive, up to the first spread painted into the view (the other
// photographs still coming out of the archive); BM_UnzipSameArchive
// extracts the same archive with Info-ZIP's unzip, for comparison. "rss_MiB" is the resident memory after the open,
// "peak_MiB" the process's peak so far (making the book included),
// "archive_MiB" the archive's size. BM_OpenInOwnProcess opens the same
// archive in a new process that does nothing else: "child_peak_MiB" is the
// memory the open needs, "child_start_peak_MiB" that process's peak before.

#include "document/files/tests/large_book.h"
#include "core/environment/placeholders.h"
#include "core/formats/archive_inspection.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/elements/image_object.h"
#include "document/files/project_lifecycle.h"
#include "document/model/double_page.h"
#include "graphics/imaging/image_probe.h"
#include "platform/graphics32/bitmap32.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace btest;

Book &TheBook() { return SharedBook(); }


void BM_OpenToFirstPaintedSpread(benchmark::State &state) {
    Book &b = TheBook();
    if (!b.error.isEmpty()) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    Bitmap32 target(1200, 800);
    for (auto _ : state) {
        if (!b.OpenAndPaint(b.archive, target)) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(target.ScanLine(0));
    }
    state.counters["spreads"] = double(b.edit->Spreads.size());
    state.counters["rss_MiB"] = double(StatusMiB("VmRSS:"));
    state.counters["peak_MiB"] = double(StatusMiB("VmHWM:"));
    state.counters["archive_MiB"] = double(QFileInfo(b.archive).size() >> 20);
}
BENCHMARK(BM_OpenToFirstPaintedSpread)->Unit(benchmark::kMillisecond)->Iterations(3);

// The check an open makes of the whole archive before the open book goes
// (every entry through its checksum, the index read), part of the open
// above: "MiB_per_s" of archive, and "peak_growth_MiB" by which it raises
// the process's peak memory.
void BM_CheckBeforeTheOpen(benchmark::State &state) {
    Book &b = TheBook();
    if (!b.error.isEmpty()) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    // No extraction of an earlier open runs meanwhile.
    if (b.edit->LateFiles)
        b.edit->WaitForProjectFiles();
    ResetPeakMemory();
    const long before = StatusMiB("VmRSS:");
    for (auto _ : state) {
        if (!b.edit->CheckProjectFile(b.archive)) {
            state.SkipWithError(b.edit->LastError.toStdString().c_str());
            return;
        }
    }
    const double mib = double(QFileInfo(b.archive).size()) / (1 << 20);
    state.counters["archive_MiB"] = mib;
    state.counters["MiB_per_s"] = benchmark::Counter(mib * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_growth_MiB"] = double(StatusMiB("VmHWM:") - before);
}
BENCHMARK(BM_CheckBeforeTheOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same book in the split form, up to its first spread painted, beside
// the single archive's open of the same book in the same rounds
// ("single_ms", each round opens both): "x_single" is the split form's time
// over the single archive's. "load" is the machine's load average at the end.
void BM_OpenSplitToFirstPaintedSpread(benchmark::State &state) {
    Book &b = TheBook();
    const QString split = b.SplitArchive();
    if (!b.error.isEmpty() || split.isEmpty()) {
        state.SkipWithError(b.error.isEmpty() ? "the split form was not made" : b.error.toStdString().c_str());
        return;
    }
    Bitmap32 target(1200, 800);
    qint64 splitNs = 0, singleNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!b.OpenAndPaint(split, target)) {
            state.SkipWithError("the split form did not open");
            return;
        }
        const qint64 ns = timer.nsecsElapsed();
        splitNs += ns;
        state.SetIterationTime(double(ns) / 1e9);
        benchmark::DoNotOptimize(target.ScanLine(0));
        timer.start();
        if (!b.OpenAndPaint(b.archive, target)) {
            state.SkipWithError("the single archive did not open");
            return;
        }
        singleNs += timer.nsecsElapsed();
    }
    const double rounds = double(std::max<qint64>(1, state.iterations()));
    state.counters["single_ms"] = double(singleNs) / 1e6 / rounds;
    state.counters["x_single"] = singleNs > 0 ? double(splitNs) / double(singleNs) : 0;
    state.counters["load"] = btest::LoadAverage();
    b.edit->WaitForProjectFiles();
}
BENCHMARK(BM_OpenSplitToFirstPaintedSpread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The split form up to every file in the working folder.
void BM_OpenSplitUntilEveryFileIsOut(benchmark::State &state) {
    Book &b = TheBook();
    const QString split = b.SplitArchive();
    if (!b.error.isEmpty() || split.isEmpty()) {
        state.SkipWithError("the split form was not made");
        return;
    }
    Bitmap32 target(1200, 800);
    for (auto _ : state) {
        if (!b.OpenAndPaint(split, target) || !b.edit->WaitForProjectFiles()) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(target.ScanLine(0));
    }
}
BENCHMARK(BM_OpenSplitUntilEveryFileIsOut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same, up to every photograph out of the archive (what a save or an
// order waits for; the pictures after the first spread's come out while it
// is painted).
void BM_OpenUntilEveryFileIsOut(benchmark::State &state) {
    Book &b = TheBook();
    if (!b.error.isEmpty()) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    Bitmap32 target(1200, 800);
    for (auto _ : state) {
        if (!b.OpenAndPaint(b.archive, target) || !b.edit->WaitForProjectFiles()) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(target.ScanLine(0));
    }
}
BENCHMARK(BM_OpenUntilEveryFileIsOut)->Unit(benchmark::kMillisecond)->Iterations(3);

// The open alone, in a process of its own that does nothing else: this
// program started again with kOpenOnly naming the archive. It writes the
// open's time, its memory before and the peak after to kOpenReport.
constexpr const char *kOpenOnly = "VOLUMBRA_BENCH_OPEN_ONLY";
constexpr const char *kOpenReport = "VOLUMBRA_BENCH_OPEN_REPORT";

void BM_OpenOnlyChild(benchmark::State &state) {
    const QString archive = qEnvironmentVariable(kOpenOnly);
    const long before = StatusMiB("VmHWM:");
    Workspace w;
    Bitmap32 target(1200, 800);
    QElapsedTimer timer;
    bool opened = false;
    for (auto _ : state) {
        timer.start();
        opened = w.error.isEmpty() && w.OpenAndPaint(archive, target);
    }
    const qint64 ms = timer.elapsed();
    QFile report(qEnvironmentVariable(kOpenReport));
    if (!opened || !report.open(QIODevice::WriteOnly)) {
        state.SkipWithError("open failed");
        return;
    }
    report.write(QStringLiteral("%1 %2 %3 %4")
                     .arg(ms)
                     .arg(before)
                     .arg(StatusMiB("VmHWM:"))
                     .arg(w.edit->Spreads.size())
                     .toUtf8());
}
// Registered only in the child.
const bool kChildRegistered = qEnvironmentVariableIsSet(kOpenOnly) &&
                              benchmark::RegisterBenchmark("BM_OpenOnlyChild", BM_OpenOnlyChild)->Iterations(1);

void BM_OpenInOwnProcess(benchmark::State &state) {
    if (qEnvironmentVariableIsSet(kOpenOnly))
        return;
    Book &b = TheBook();
    if (!b.error.isEmpty()) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    const QString reportFile = b.dir.filePath(QStringLiteral("open-report.txt"));
    QStringList fields;
    for (auto _ : state) {
        QFile::remove(reportFile);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kOpenOnly), b.archive);
        env.insert(QLatin1String(kOpenReport), reportFile);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=^BM_OpenOnlyChild/")});
        QFile report(reportFile);
        if (!child.waitForFinished(600000) || child.exitCode() != 0 || !report.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the child did not open the project");
            return;
        }
        fields = QString::fromUtf8(report.readAll()).split(QLatin1Char(' '));
        if (fields.size() != 4) {
            state.SkipWithError("the child's report is unreadable");
            return;
        }
        state.SetIterationTime(fields[0].toDouble() / 1000.0);
    }
    state.counters["spreads"] = fields[3].toDouble();
    state.counters["child_start_peak_MiB"] = fields[1].toDouble();
    state.counters["child_peak_MiB"] = fields[2].toDouble();
}
BENCHMARK(BM_OpenInOwnProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// unzip of the same archive into an empty folder (the password as its bytes,
// which a command line of text cannot carry: the program is started here).
void BM_UnzipSameArchive(benchmark::State &state) {
    if (qEnvironmentVariableIsSet(kOpenOnly))
        return;
    Book &b = TheBook();
    if (!b.error.isEmpty()) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    const QByteArray archive = QFile::encodeName(b.archive);
    const QByteArray dest = QFile::encodeName(b.dir.filePath(QStringLiteral("unzipped")));
    QByteArray password = ProjectArchivePassword();
    std::vector<char *> argv = {const_cast<char *>("unzip"), const_cast<char *>("-qq"), const_cast<char *>("-o"),
                                const_cast<char *>("-P"), password.data(), const_cast<char *>(archive.constData()),
                                const_cast<char *>("-d"), const_cast<char *>(dest.constData()), nullptr};
    for (auto _ : state) {
        state.PauseTiming();
        QDir(QString::fromLocal8Bit(dest)).removeRecursively();
        state.ResumeTiming();
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "unzip", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("unzip failed");
            break;
        }
    }
    QDir(QString::fromLocal8Bit(dest)).removeRecursively();
    state.counters["archive_MiB"] = double(QFileInfo(b.archive).size() >> 20);
}
BENCHMARK(BM_UnzipSameArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Showing the next spread of the open book and painting it into the view,
// every photograph out of the archive: what a click on the navigation's
// next spread costs the editor. Wall time, and the CPU time of this thread.
void BM_ShowNextSpread(benchmark::State &state) {
    Book &b = TheBook();
    if (!b.error.isEmpty()) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    Bitmap32 target(1200, 800);
    if (!b.OpenAndPaint(b.archive, target) || !b.edit->WaitForProjectFiles()) {
        state.SkipWithError("load failed");
        return;
    }
    const int spreads = int(b.edit->Spreads.size());
    int next = 0;
    for (auto _ : state) {
        next = next + 1 < spreads ? next + 1 : 0;
        b.edit->Navigate(next, true);
        b.image.PaintTo(target, QRect(0, 0, target.Width(), target.Height()));
        benchmark::DoNotOptimize(target.ScanLine(0));
    }
}
BENCHMARK(BM_ShowNextSpread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace
