// The template box on a category of 2,000 descriptors with 160 × 120 JPEG
// previews, and on one of 2,000 library entries. For each, with the pictures
// decoded on the pool (background) and on the user-interface thread:
//   ShowToFirstPaint   ShowCategory until the viewport has painted once
//   AllPicturesIn      ShowCategory until every picture is in; "threads" is
//                      the pool's size, "rss_MiB" resident memory afterwards
//   LoadingStall       the longest the user-interface thread did not run a
//                      1 ms timer while the pictures came in ("stall_ms")
//   ScrollStall        the same while the wheel scrolls to the end, right
//                      after the show
//   PaintViewport      one paint of a full viewport, every picture in
// Arguments: source (0 descriptors, 1 library entries), background (1 pool, 0 not).

#include "controls/templatebox/template_box.h"
#include "controls/templatebox/template_picture_queue.h"
#include "core/environment/placeholders.h"
#include "core/formats/tests/format_fixtures.h"
#include "platform/codecs/jpeg_codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

constexpr int kTemplates = 2000;

QByteArray Preview(int i) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 37 % 360, 160, 220));
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 3));
    p.drawEllipse(20 + i % 60, 10 + i % 40, 60, 60);
    p.drawText(image.rect(), Qt::AlignBottom | Qt::AlignRight, QString::number(i));
    p.end();
    QByteArray jpeg;
    EncodeJpeg(image, 85, false, jpeg);
    return jpeg;
}

bool Write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// One folder of descriptors and one library, made once.
struct TFixture {
    QTemporaryDir dir;
    bool ok = true;
    TFixture() {
        QByteArray entries;
        for (int i = 0; i < kTemplates; ++i) {
            const QString name = dir.filePath(QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0')));
            const QByteArray jpeg = Preview(i);
            ok = ok && Write(name + QStringLiteral(".data"), "[common]\r\ncategory=bench\r\ntemplate=layout\r\n") &&
                 Write(name + QStringLiteral(".thumb"), jpeg);
            // A THUM chunk holding an image record: master alpha, then the JPEG file.
            entries += fixture::Entry("CLP ", "e" + QByteArray::number(i),
                                      fixture::Chunk("THUM", QByteArray("\xFF\x00", 2) + jpeg));
        }
        ok = ok && Write(dir.filePath(QStringLiteral("bench.lib")), fixture::Library(2, entries));
        RegisterVirtualPath(QStringLiteral("bench"), dir.path(), 0);
    }
};

TFixture &Fixture() {
    static TFixture fixture;
    return fixture;
}

// A shown box of the size of a library panel column.
std::unique_ptr<TTemplateBox> MakeBox(const benchmark::State &state) {
    auto box = std::make_unique<TTemplateBox>();
    box->resize(180, 700);
    box->SetBackgroundLoading(state.range(1) != 0);
    if (state.range(0) == 0)
        box->LoadTemplateFolder(QStringLiteral("{bench}"), QStringLiteral("layout"), QString());
    else
        box->LoadClipartLibraries(QStringLiteral("{bench}/*.lib"), QStringLiteral("{bench}"));
    box->show();
    QCoreApplication::processEvents();
    return box;
}

// Sleeps in the event loop until the next event: the pool has the processors.
void WaitAll(TTemplateBox &box) {
    while (box.PendingPictures() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The longest gap between two ticks of a 1 ms timer, less the 1 ms.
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
    // Counts the time until now as a gap too (work that never let the timer run).
    double Worst() {
        worst_ = std::max(worst_, clock_.nsecsElapsed() / 1e6 - 1.0);
        return worst_;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double worst_ = 0;
};

bool Prepared(benchmark::State &state) {
    if (!Fixture().ok) {
        state.SkipWithError("the fixture could not be written");
        return false;
    }
    return true;
}

long ResidentMiB() {
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

void BM_ShowToFirstPaint(benchmark::State &state) {
    if (!Prepared(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        auto box = MakeBox(state);
        state.ResumeTiming();
        box->ShowCategory(0, false, QString());
        box->viewport()->repaint();
        state.PauseTiming();
        box.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_AllPicturesIn(benchmark::State &state) {
    if (!Prepared(state))
        return;
    long rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto box = MakeBox(state);
        state.ResumeTiming();
        box->ShowCategory(0, false, QString());
        WaitAll(*box);
        state.PauseTiming();
        rss = ResidentMiB();
        box.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["threads"] = state.range(1) ? TTemplatePictureQueue::Pool().maxThreadCount() : 1;
    state.counters["rss_MiB"] = double(rss);
}

void BM_LoadingStall(benchmark::State &state) {
    if (!Prepared(state))
        return;
    double worst = 0;
    for (auto _ : state) {
        auto box = MakeBox(state);
        TStallMeter meter;
        box->ShowCategory(0, false, QString());
        WaitAll(*box);
        worst = std::max(worst, meter.Worst());
    }
    state.counters["stall_ms"] = worst;
}

void BM_ScrollStall(benchmark::State &state) {
    if (!Prepared(state))
        return;
    double worst = 0;
    for (auto _ : state) {
        auto box = MakeBox(state);
        box->ShowCategory(0, false, QString());
        TStallMeter meter;
        QScrollBar *v = box->verticalScrollBar();
        const QPointF at(40, 40);
        while (v->value() < v->maximum()) {
            QWheelEvent wheel(at, box->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * 5), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(box->viewport(), &wheel);
            box->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        worst = std::max(worst, meter.Worst());
        WaitAll(*box);
    }
    state.counters["stall_ms"] = worst;
}

void BM_PaintViewport(benchmark::State &state) {
    if (!Prepared(state))
        return;
    auto box = MakeBox(state);
    box->ShowCategory(0, false, QString());
    WaitAll(*box);
    for (auto _ : state)
        box->viewport()->repaint();
}

void Arguments(benchmark::internal::Benchmark *b) {
    b->ArgNames({"library", "background"});
    for (int source : {0, 1})
        for (int background : {1, 0})
            b->Args({source, background});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ShowToFirstPaint)->Apply(Arguments)->Iterations(3);
BENCHMARK(BM_AllPicturesIn)->Apply(Arguments)->Iterations(3);
BENCHMARK(BM_LoadingStall)->Apply(Arguments)->Iterations(2);
BENCHMARK(BM_ScrollStall)->Apply(Arguments)->Iterations(2);
BENCHMARK(BM_PaintViewport)->Apply(Arguments);
