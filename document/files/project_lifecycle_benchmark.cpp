// Opening a demo photo book of 100 spreads with 300 photographs (camera
// JPEG files of 12 MP with grain, 2-3 MB, each its own copy) from its single
// archive, up to the first spread painted into the view; BM_UnzipSameArchive
// extracts the same archive with Info-ZIP's unzip, for comparison. "rss_MiB" is the resident memory after the open,
// "peak_MiB" the process's peak so far (making the book included),
// "archive_MiB" the archive's size. BM_OpenInOwnProcess opens the same
// archive in a new process that does nothing else: "child_peak_MiB" is the
// memory the open needs, "child_start_peak_MiB" that process's peak before.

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

constexpr int kSpreads = 100;
constexpr int kPhotos = 300;

long StatusMiB(const char *key) {
    long kib = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0)
                kib = std::atol(line + n);
        std::fclose(f);
    }
    return kib / 1024;
}

// Pages of a project of kSpreads spreads in a layout.
int PagesFor(int layout) {
    switch (layout) {
    case 0: return 2 * (kSpreads - 3) + 2;
    case 1: return 2 * (kSpreads - 1);
    case 2: return kSpreads - 1;
    default: return kSpreads;
    }
}

// What opening needs around the editor: the demo edition's library, the
// user folders and a view to paint into.
struct Workspace {
    QTemporaryDir dir;
    TImage32 image;
    std::unique_ptr<TFBEdit> edit;
    QString error;

    Workspace() {
        const QString lib = QCoreApplication::applicationDirPath() + QStringLiteral("/lib");
        if (!QFileInfo(lib + QStringLiteral("/00/210/format.data")).isFile()) {
            error = QStringLiteral("the demo edition is not built");
            return;
        }
        InitFBObjectsUnit();
        RegisterVirtualPath(QStringLiteral("libroot"), lib, 0);
        RegisterVirtualPath(QStringLiteral("_libroot"), dir.filePath(QStringLiteral("user/lib")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_tmp"), dir.filePath(QStringLiteral("user/tmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_data"), dir.filePath(QStringLiteral("user/data")), vpCreate);
        RegisterVirtualPath(QStringLiteral("wtmp"), dir.filePath(QStringLiteral("wtmp")), vpCreate);
        image.SetViewportSize(QSize(1200, 800));
        edit = std::make_unique<TFBEdit>(&image, &image.Layers());
    }

    // Opens Archive and paints its first spread into Target.
    bool OpenAndPaint(const QString &archive, Bitmap32 &target) {
        TZuNewData d;
        d.FileName = archive;
        if (!edit->LoadProject(d))
            return false;
        image.PaintTo(target, QRect(0, 0, target.Width(), target.Height()));
        return true;
    }
};

struct Book : Workspace {
    QString archive;

    Book() {
        if (!error.isEmpty())
            return;
        TZuNewData d;
        d.ProductCode = QStringLiteral("00");
        d.Format = 210;
        d.Style = QStringLiteral("default");
        d.Pages = 24;
        if (!edit->NewProject(d)) {
            error = QStringLiteral("new project: ") + edit->LastError;
            return;
        }
        d.Pages = PagesFor(edit->BookFormat.ProjectLayout);
        if (!edit->NewProject(d) || edit->Spreads.size() != kSpreads) {
            error = QStringLiteral("new project of %1 spreads").arg(kSpreads);
            return;
        }
        const QString photo = MakePhoto();
        int placed = 0;
        for (TFBObjectIni *r : edit->AllRecords()) {
            if (r->ObjectType != otImage || placed == kPhotos)
                continue;
            if (!r->Layer)
                r->CreateLayer(&edit->LayerImage, 0);
            if (auto *p = dynamic_cast<TFBImageObject *>(r->Layer.get()); p && p->AssignSource(photo))
                ++placed;
        }
        // Pictures beyond the style's picture boxes go onto the middle spreads,
        // one each round.
        const size_t middle = edit->Spreads.size() - 2;
        for (size_t k = 0; placed < kPhotos && middle > 0 && k < size_t(kPhotos); ++k) {
            auto &s = static_cast<TFBDoublePage &>(*edit->Spreads[1 + k % middle]);
            auto r = std::make_unique<TFBObjectIni>(edit.get(), QString(), otImage, -1, s.Left.get());
            TFBObjectIni &ref = *r;
            ref.WriteValue(QStringLiteral("position"), QStringLiteral("60;60;80;60;0"));
            s.Left->AddRecord(std::move(r));
            ref.CreateLayer(&edit->LayerImage, 0);
            if (auto *p = dynamic_cast<TFBImageObject *>(ref.Layer.get()); p && p->AssignSource(photo))
                ++placed;
        }
        if (placed != kPhotos) {
            error = QStringLiteral("%1 photos placed").arg(placed);
            return;
        }
        archive = dir.filePath(QStringLiteral("Book.vbk"));
        WriteArchive();
        if (error.isEmpty())
            edit->Clear();
    }

    // A 4000 x 3000 photograph with grain, as large as a camera's.
    QString MakePhoto() {
        QImage img(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator grain(7);
        for (int y = 0; y < img.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int g = int(grain.bounded(16u)) - 8;
                const int b = int(127.5 + 120 * std::sin(x * 0.013) * std::cos(y * 0.021));
                row[x] = qRgb(std::clamp(x * 255 / 3999 + g, 0, 255), std::clamp(y * 255 / 2999 + g, 0, 255),
                              std::clamp(b + g, 0, 255));
            }
        }
        const QString file = dir.filePath(QStringLiteral("photo.jpg"));
        SaveBitmapAsJpeg(img, file, 88, false);
        return file;
    }

    void WriteArchive() {
        if (!edit->Save(archive, QStringLiteral("ver2a"), QStringLiteral("bench")))
            error = QStringLiteral("save failed");
    }
};

Book &TheBook() {
    static Book book;
    return book;
}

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

} // namespace
