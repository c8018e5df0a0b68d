// Saving the book of 100 spreads and 300 camera photographs
// (document/files/tests/large_book.h: real JPEG files of 12 MP, each with its
// filter file and image cache, the spreads' thumbnails; about 680 MiB in
// 1,000 files), opened from its archive and left two seconds, as in a
// session, in both archive forms. Each round of a save also times its
// reference, so that both meet the machine in the same state:
// - BM_SaveSingleArchive: "cp_sync_ms" is cp of exactly the files the
//   archive holds into an empty folder, then sync; "x_cp" the save's time
//   over it.
// - BM_SaveSplitArchiveOneChanged: a re-save after one photograph changed;
//   "cp_changed_ms" is cp of what it has to write (that photograph and the
//   index archive), then sync.
// "load" is the machine's load average at the end of the benchmark.

#include "core/environment/placeholders.h"
#include "document/files/project_archive.h"
#include "document/files/tests/large_book.h"
#include "platform/zip/zip_archive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using btest::Book;


// The book opened, every file out of its archive and settled: a save checks
// again only the files written in the last two seconds.
Book *OpenedBook(benchmark::State &state) {
    Book &b = btest::SharedBook();
    Bitmap32 target(1200, 800);
    if (!b.error.isEmpty() || !b.OpenAndPaint(b.archive, target) || !b.edit->WaitForProjectFiles()) {
        state.SkipWithError(b.error.isEmpty() ? "the book does not open" : b.error.toStdString().c_str());
        return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    return &b;
}

TSaveData Data(const Book &b, const QString &name) { return {b.dir.filePath(name), QString(), QStringLiteral("bench")}; }

void Remove(const Book &b, const QString &name) {
    QFile::remove(b.dir.filePath(name));
    QDir(SideFolderOf(b.dir.filePath(name))).removeRecursively();
}

// Runs Program with Arguments in Folder; false unless it ends well.
bool Run(const QString &program, const QStringList &arguments, const QString &folder = QString()) {
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, arguments);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The reference of a save: cp of Files (with Arguments before them) into
// the empty folder Copy, run in Folder, then sync of Copy; its time in
// nanoseconds, -1 when it failed.
qint64 CopyAndSync(const QStringList &arguments, const QStringList &files, const QString &copy,
                   const QString &folder = QString()) {
    QDir(copy).removeRecursively();
    QDir().mkpath(copy);
    QElapsedTimer timer;
    timer.start();
    if (!Run(QStringLiteral("cp"), arguments + files, folder) ||
        !Run(QStringLiteral("sync"), {QStringLiteral("-f"), copy}))
        return -1;
    return timer.nsecsElapsed();
}

void BM_SaveSingleArchive(benchmark::State &state) {
    Book *b = OpenedBook(state);
    if (!b)
        return;
    const QString home = ExpandPath(QStringLiteral("{_tmp}"));
    const QString archive = b->dir.filePath(QStringLiteral("single.vbk"));
    const QString copy = b->dir.filePath(QStringLiteral("copy"));
    QStringList names; // what the archive holds, relative to the home folder
    qint64 saveNs = 0, copyNs = 0, bytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!b->edit->SaveAsSingleArchive(Data(*b, QStringLiteral("single.vbk")))) {
            state.SkipWithError("save failed");
            return;
        }
        const qint64 saved = timer.nsecsElapsed();
        saveNs += saved;
        state.SetIterationTime(double(saved) / 1e9);
        if (names.isEmpty()) {
            for (const ZipEntry &e : ZipArchive(archive, ZipArchive::OpenMode::Read).Entries())
                if (!e.isFolder) {
                    names << e.name;
                    bytes += e.size;
                }
        }
        const qint64 ns = CopyAndSync({QStringLiteral("--parents"), QStringLiteral("-t"), copy}, names, copy, home);
        if (ns < 0) {
            state.SkipWithError("cp failed");
            return;
        }
        copyNs += ns;
    }
    QDir(copy).removeRecursively();
    Remove(*b, QStringLiteral("single.vbk"));
    const double rounds = double(std::max<qint64>(1, state.iterations()));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["files"] = double(names.size());
    state.counters["cp_sync_ms"] = double(copyNs) / 1e6 / rounds;
    state.counters["x_cp"] = copyNs > 0 ? double(saveNs) / double(copyNs) : 0;
    state.counters["load"] = btest::LoadAverage();
}

void BM_SaveSplitArchiveFirst(benchmark::State &state) {
    Book *b = OpenedBook(state);
    if (!b)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        Remove(*b, QStringLiteral("split.vbk"));
        state.ResumeTiming();
        if (!b->edit->SaveAsSplitArchive(Data(*b, QStringLiteral("split.vbk"))))
            state.SkipWithError("save failed");
    }
    Remove(*b, QStringLiteral("split.vbk"));
    state.counters["load"] = btest::LoadAverage();
}

void BM_SaveSplitArchiveOneChanged(benchmark::State &state) {
    Book *b = OpenedBook(state);
    if (!b)
        return;
    Remove(*b, QStringLiteral("resave.vbk"));
    if (!b->edit->SaveAsSplitArchive(Data(*b, QStringLiteral("resave.vbk")))) {
        state.SkipWithError("first save failed");
        return;
    }
    // The photograph that changes: the first picture element's, in turn
    // the book's photograph and the same picture coded a little smaller.
    const QString home = ExpandPath(QStringLiteral("{_tmp}"));
    const QStringList images = QDir(home).entryList({QStringLiteral("*.image")}, QDir::Files, QDir::Name);
    if (images.isEmpty()) {
        state.SkipWithError("the book holds no photograph");
        return;
    }
    const QString changed = home + u'/' + images.first();
    const QString photo = b->dir.filePath(QStringLiteral("photo.jpg"));
    const QString other = b->dir.filePath(QStringLiteral("photo-other.jpg"));
    if (!QFileInfo::exists(other) && !QImage(photo).save(other, "JPEG", 85)) {
        state.SkipWithError("the other photograph was not made");
        return;
    }
    // The earlier save a while ago, as in a session.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const QString copy = b->dir.filePath(QStringLiteral("changed-copy"));
    qint64 copyNs = 0;
    int round = 0;
    for (auto _ : state) {
        QFile::remove(changed);
        if (!QFile::copy(++round % 2 ? other : photo, changed)) {
            state.SkipWithError("the photograph was not changed");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        if (!b->edit->SaveAsSplitArchive(Data(*b, QStringLiteral("resave.vbk")))) {
            state.SkipWithError("save failed");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        const qint64 ns = CopyAndSync({}, {changed, b->dir.filePath(QStringLiteral("resave.vbk")), copy}, copy);
        if (ns < 0) {
            state.SkipWithError("cp failed");
            return;
        }
        copyNs += ns;
    }
    QDir(copy).removeRecursively();
    Remove(*b, QStringLiteral("resave.vbk"));
    state.counters["cp_changed_ms"] = double(copyNs) / 1e6 / double(std::max<qint64>(1, state.iterations()));
    state.counters["load"] = btest::LoadAverage();
}

} // namespace

BENCHMARK(BM_SaveSingleArchive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SaveSplitArchiveFirst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveSplitArchiveOneChanged)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
