// Saving a project of 100 spreads and 300 photographs (1 MiB each: a
// JPEG's header, then data that does not compress) in both archive forms,
// against copying the same files with cp (with and without flushing them
// to disk, which our writes do). The split form is measured for a first
// save (every file copied) and for a re-save after one photograph changed
// (only that one copied), against cp of what that re-save writes.

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "document/editor/tests/editor_fixture.h"
#include "document/files/project_archive.h"
#include "document/model/double_page.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr int kSpreads = 100;
constexpr int kPhotosPerSpread = 3;
constexpr qsizetype kPhotoBytes = qsizetype(1) << 20;

// The start of a camera's JPEG up to its scan: what a save's check of the
// picture reads.
QByteArray CameraJpegHead() {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage(64, 48, QImage::Format_RGB32).save(&buffer, "JPEG", 90);
    for (qsizetype at = 2; at + 4 <= jpeg.size();) {
        const quint8 marker = quint8(jpeg[at + 1]);
        const qsizetype length = (quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]);
        if (marker == 0xC0 && at + 9 <= jpeg.size()) { // 4000 x 3000
            jpeg[at + 5] = char(3000 >> 8), jpeg[at + 6] = char(3000 & 0xFF);
            jpeg[at + 7] = char(4000 >> 8), jpeg[at + 8] = char(4000 & 0xFF);
        }
        if (marker == 0xDA)
            return jpeg.left(at + 2 + length);
        at += 2 + length;
    }
    return {};
}

// Photograph-like bytes: a JPEG's header and scan data that does not
// compress (no markers in it), then its end.
QByteArray PhotoBytes(quint32 seed, qsizetype size) {
    static const QByteArray head = CameraJpegHead();
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(b.data()), size / 4);
    for (qsizetype i = 0; i < size; ++i)
        if (b[i] == char(0xFF))
            b[i] = char(0xFE);
    std::memcpy(b.data(), head.constData(), size_t(std::min(head.size(), size)));
    b[size - 2] = char(0xFF), b[size - 1] = char(0xD9);
    return b;
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

struct Project {
    Project() {
        home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        RegisterVirtualPath(QStringLiteral("home"), home, 0);
        RegisterVirtualPath(QStringLiteral("_tmp"), home, 0);
        view = std::make_unique<etest::EditorView>();
        TFBEdit &e = *view->edit;
        TFBBookFormat &f = e.BookFormat;
        f.ProjectLayout = 0;
        for (int p = 0; p < 4; ++p)
            f.Parts[size_t(p)] = TFBBookPart{p == 0 ? 420.f : 210.f, 297, 3, 3, 0, 0};
        e.FormatNumber = 210;
        e.FormatTitle = QStringLiteral("21 x 29.7 cm");
        e.StyleName = QStringLiteral("default");
        for (int i = 0; i < kSpreads; ++i) {
            e.Spreads.push_back(std::make_unique<TFBDoublePage>(&e));
            auto &s = static_cast<TFBDoublePage &>(*e.Spreads.back());
            s.SetPart(i == 0 ? spCover : i == 1 ? spFirst : i == kSpreads - 1 ? spLast : spMiddle);
            TFBSinglePage &page = i == 1 ? *s.Right : *s.Left;
            for (int k = 0; k < kPhotosPerSpread; ++k) {
                page.AddRecord(std::make_unique<TFBObjectIni>(&e, QString(), otImage, -1, &page));
                TFBObjectIni &r = *page.Records.back();
                r.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\") + r.Id);
                r.WriteValue(QStringLiteral("position"), QStringLiteral("%1;100;60;80;0").arg(40 + 65 * k));
                const QString file = home + u'/' + r.Id + QStringLiteral(".image");
                WriteBytes(file, PhotoBytes(quint32(i * kPhotosPerSpread + k), kPhotoBytes));
                photos << file;
            }
            s.Thumbnail = QImage(100, 71, QImage::Format_RGB32);
            s.Thumbnail.fill(Qt::white);
        }
        // Placed a while before the save, as in a session: a save checks
        // again only the pictures written since (a file changed in the last
        // two seconds could change again within its time stamp's tick).
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    }
    ~Project() {
        view.reset();
        RegisterVirtualPath(QStringLiteral("home"), QStringLiteral("{home}"), 0);
        RegisterVirtualPath(QStringLiteral("_tmp"), QStringLiteral("{_tmp}"), 0);
    }
    TFBEdit &Edit() { return *view->edit; }
    TSaveData Data(const QString &name) const { return {dir.filePath(name), QString(), QStringLiteral("bench")}; }
    void Remove(const QString &name) const {
        QFile::remove(dir.filePath(name));
        QDir(SideFolderOf(dir.filePath(name))).removeRecursively();
    }

    QTemporaryDir dir;
    QString home;
    QStringList photos;
    std::unique_ptr<etest::EditorView> view;
};

Project &TheProject() {
    static Project project;
    return project;
}

void BM_SaveSingleArchive(benchmark::State &state) {
    Project &p = TheProject();
    for (auto _ : state) {
        if (!p.Edit().SaveAsSingleArchive(p.Data(QStringLiteral("single.vbk"))))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * qint64(p.photos.size()) * kPhotoBytes);
    p.Remove(QStringLiteral("single.vbk"));
}

void BM_SaveSplitArchiveFirst(benchmark::State &state) {
    Project &p = TheProject();
    for (auto _ : state) {
        state.PauseTiming();
        p.Remove(QStringLiteral("split.vbk"));
        state.ResumeTiming();
        if (!p.Edit().SaveAsSplitArchive(p.Data(QStringLiteral("split.vbk"))))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * qint64(p.photos.size()) * kPhotoBytes);
    p.Remove(QStringLiteral("split.vbk"));
}

void BM_SaveSplitArchiveOneChanged(benchmark::State &state) {
    Project &p = TheProject();
    p.Remove(QStringLiteral("resave.vbk"));
    if (!p.Edit().SaveAsSplitArchive(p.Data(QStringLiteral("resave.vbk"))))
        state.SkipWithError("first save failed");
    // The earlier save a while ago, as in a session (see Project).
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Another size each time, so the mirror sees the change.
        ++round;
        WriteBytes(p.photos.first(), PhotoBytes(quint32(1000 + round), kPhotoBytes + (round % 2) * 4096));
        state.ResumeTiming();
        if (!p.Edit().SaveAsSplitArchive(p.Data(QStringLiteral("resave.vbk"))))
            state.SkipWithError("save failed");
    }
    p.Remove(QStringLiteral("resave.vbk"));
}

// The reference: cp -r of the same folder, then optionally flushed.
void BM_CopyWithCp(benchmark::State &state) {
    Project &p = TheProject();
    const QString dest = p.dir.filePath(QStringLiteral("copy"));
    const bool flush = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(dest).removeRecursively();
        state.ResumeTiming();
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), p.home, dest}) != 0)
            state.SkipWithError("cp failed");
        if (flush && QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-f"), dest}) != 0)
            state.SkipWithError("sync failed");
    }
    state.SetBytesProcessed(state.iterations() * qint64(p.photos.size()) * kPhotoBytes);
    QDir(dest).removeRecursively();
}

// The reference of a re-save: cp of what it has to write (the changed
// photograph and the split form's index archive), then flushed.
void BM_CopyChangedWithCp(benchmark::State &state) {
    Project &p = TheProject();
    p.Remove(QStringLiteral("changed.vbk"));
    if (!p.Edit().SaveAsSplitArchive(p.Data(QStringLiteral("changed.vbk"))))
        state.SkipWithError("save failed");
    const QString dest = p.dir.filePath(QStringLiteral("changed-copy"));
    for (auto _ : state) {
        state.PauseTiming();
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        state.ResumeTiming();
        if (QProcess::execute(QStringLiteral("cp"), {p.photos.first(), p.dir.filePath(QStringLiteral("changed.vbk")),
                                                      dest}) != 0 ||
            QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-f"), dest}) != 0)
            state.SkipWithError("cp failed");
    }
    QDir(dest).removeRecursively();
    p.Remove(QStringLiteral("changed.vbk"));
}

} // namespace

BENCHMARK(BM_SaveSingleArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveSplitArchiveFirst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveSplitArchiveOneChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_CopyWithCp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopyChangedWithCp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
