// The order archive of the book of 100 spreads and 300 camera photographs:
// every element staged at the print resolution and packed, under the real
// progress window (off screen), from the opened book to the archive in place.

#include "orders/create/order_create.h"

#include "controls/progress/progress_window.h"
#include "core/environment/placeholders.h"
#include "document/files/tests/large_book.h"
#include "orders/tests/recording_host.h"
#include "platform/zip/zip_archive.h"

#include <QFile>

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
    qint64 bytes = 0;
    for (auto _ : state) {
        QFile::remove(order);
        if (!CreateOrderArchive(*book.edit, order, QByteArrayLiteral("BENCHMARK"))) {
            state.SkipWithError("the order archive was not made");
            break;
        }
        bytes = QFileInfo(order).size();
    }
    state.counters["archive_MiB"] = double(bytes) / (1024 * 1024);
    state.counters["entries"] = double(ZipArchive(order, ZipArchive::OpenMode::Read).Entries().size());
    book.edit->Clear();
}

} // namespace

BENCHMARK(BM_CreateOrderArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
