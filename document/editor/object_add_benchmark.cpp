// Placing camera photographs: 300 JPEG files of 12 megapixels (4000 x 3000,
// with grain like a camera's, about 4 MB each) dropped onto the 100 spreads
// of the demo photo book with ObjectAdd, three a spread. "ms_per_photo" is
// what one drop costs, from the file to its picture built, cached and the
// spread's thumbnail refreshed; "decode_ms" is the decoder alone reading the
// same files at the size a drop asks of it, the floor of a drop. Six
// different photographs take turns, so making them stays short; each drop
// copies and decodes its file anew.
// "BM_AutoFillCameraPhotos" fills the same book with them in one quick fill;
// "start_MiB" is the process's resident memory before the fill, "peak_MiB"
// its peak during the fill, "pool_peak_MiB" the most the picture pool's
// jobs held of its budget ("budget_MiB") at once, "workers" the pool's
// threads, "process_cpu_s" the processor time of all the process's threads
// during the fill, "load" the machine's load average after it.

#include "core/environment/placeholders.h"
#include "document/editor/auto_fill.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/files/project_lifecycle.h"
#include "document/files/tests/large_book.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/imaging/picture_pool.h"
#include "platform/graphics32/bitmap32.h"
#include "platform/graphics32/image32.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kSpreads = 100;
constexpr int kPhotos = 300;
constexpr int kDistinct = 6;

// A 4000 x 3000 photograph: gradients, a pattern and per-pixel grain, so
// that its JPEG is as large and as slow to decode as a camera's.
QString MakeCameraPhoto(const QString &folder, int n) {
    QImage img(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator grain(quint32(1000 + n));
    for (int y = 0; y < img.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int g = int(grain.bounded(24u)) - 12;
            const int r = (x * 255 / 3999 + n * 40) % 256, gr = y * 255 / 2999;
            const int b = int(127.5 + 120 * std::sin(x * 0.013 * (n + 1)) * std::cos(y * 0.021));
            row[x] = qRgb(std::clamp(r + g, 0, 255), std::clamp(gr + g, 0, 255), std::clamp(b + g, 0, 255));
        }
    }
    const QString file = folder + QStringLiteral("/camera%1.jpg").arg(n);
    SaveBitmapAsJpeg(img, file, 92, false);
    return file;
}

struct PhotoBook {
    btest::Workspace ws;
    QTemporaryDir &dir = ws.dir;
    TFBEdit *edit = ws.edit.get();
    QStringList photos;
    QString &error = ws.error;

    PhotoBook() {
        if (!error.isEmpty())
            return;
        QDir().mkpath(dir.filePath(QStringLiteral("photos")));
        for (int n = 0; n < kDistinct; ++n)
            photos << MakeCameraPhoto(dir.filePath(QStringLiteral("photos")), n);
    }

    // A new book of kSpreads spreads in the default style.
    bool NewBook() {
        TZuNewData d;
        d.ProductCode = QStringLiteral("00");
        d.Format = 210;
        d.Style = QStringLiteral("default");
        d.Pages = 2 * (kSpreads - 3) + 2;
        return edit->NewProject(d) && edit->Spreads.size() == kSpreads;
    }
};

PhotoBook &TheBook() {
    static PhotoBook book;
    return book;
}

void BM_ObjectAddCameraPhotos(benchmark::State &state) {
    PhotoBook &b = TheBook();
    if (!b.error.isEmpty()) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    int placed = 0;
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!b.NewBook()) {
            state.SkipWithError("the book could not be made");
            return;
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        placed = 0;
        for (int i = 0; i < kPhotos; ++i) {
            const int spread = i / 3;
            if (b.edit->CurrentSpread != spread)
                b.edit->Navigate(spread);
            // Three 90 x 60 mm boxes across the left page.
            const float x = 60.0f + 100.0f * float(i % 3 == 1), y = 60.0f + 90.0f * float(i % 3 == 2);
            if (b.edit->ObjectAdd(otImage, b.photos[i % kDistinct], x, y, 90, 60, 0, 0))
                ++placed;
        }
        ns += timer.nsecsElapsed();
    }
    if (placed != kPhotos) {
        state.SkipWithError("not every photograph was placed");
        return;
    }
    // The decoder alone, at the eighth a 90 x 60 mm box asks of these.
    QElapsedTimer decodeTimer;
    decodeTimer.start();
    for (int i = 0; i < kPhotos; ++i) {
        Bitmap32 decoded;
        if (!LoadImageToBitmap32(b.photos[i % kDistinct], decoded, 500, 375) || decoded.Width() != 500) {
            state.SkipWithError("a photograph did not decode at an eighth");
            return;
        }
    }
    state.counters["decode_ms"] = double(decodeTimer.nsecsElapsed()) / 1e6 / kPhotos;
    state.counters["ms_per_photo"] = double(ns) / 1e6 / double(kPhotos * std::max<qint64>(1, state.iterations()));
    state.counters["photo_MB"] = double(QFileInfo(b.photos.first()).size()) / 1e6;
}
BENCHMARK(BM_ObjectAddCameraPhotos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The quick fill of the whole new book with the 300 photographs: a layout
// drawn for every page, the pictures into its boxes in order, one undo step
// for the book, as the quick assistant asks for it.
void BM_AutoFillCameraPhotos(benchmark::State &state) {
    PhotoBook &b = TheBook();
    if (!b.error.isEmpty()) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    qsizetype placed = 0;
    qint64 ns = 0;
    btest::MemoryWatch memory;
    long peak = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!b.NewBook()) {
            state.SkipWithError("the book could not be made");
            return;
        }
        TZuAutoFillData data;
        for (int i = 0; i < kPhotos; ++i)
            data.Pictures << b.photos[i % kDistinct];
        data.Layouts = {QStringLiteral("{layout}\\one_page.data"), QStringLiteral("{layout}\\two_page.data"),
                        QStringLiteral("{layout}\\collage_four.data")};
        data.FirstPage = 1;
        data.LastPage = b.edit->GetPageCount();
        data.PageCount = data.LastPage;
        data.RecordUndo = true;
        data.UndoFirst = 0;
        data.UndoLast = int(b.edit->Spreads.size()) - 1;
        b.edit->AutoFillSeed = 2026;
        memory.Begin();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (!b.edit->AutoFill(data)) {
            state.SkipWithError("the fill failed");
            return;
        }
        ns += timer.nsecsElapsed();
        peak = std::max(peak, memory.Peak());
        cpu += memory.CpuSeconds();
        placed = kPhotos - data.Pictures.size();
    }
    if (placed < kPhotos / 2)
        state.SkipWithError("the fill placed fewer than half the photographs");
    state.counters["placed"] = double(placed);
    state.counters["ms_per_photo"] = double(ns) / 1e6 / double(std::max<qsizetype>(1, placed) * std::max<qint64>(1, state.iterations()));
    state.counters["start_MiB"] = double(memory.start);
    state.counters["peak_MiB"] = double(peak);
    state.counters["pool_peak_MiB"] = double(memory.PoolPeak()) / (1 << 20);
    state.counters["budget_MiB"] = double(TPicturePool::MemoryBudget()) / (1 << 20);
    state.counters["workers"] = double(TPicturePool::Threads().maxThreadCount());
    state.counters["taken"] = double(TPreparedPicture::Taken());
    state.counters["process_cpu_s"] = cpu / double(std::max<qint64>(1, state.iterations()));
    state.counters["load"] = btest::LoadAverage();
}
BENCHMARK(BM_AutoFillCameraPhotos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
