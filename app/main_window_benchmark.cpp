// The program as a whole process on a copied demo installation, started
// with a book of 100 spreads and 300 photographs as its argument (the
// program's test driver, which says when the page view has painted the
// first spread). BM_StartToFirstSpread: start to the first painted spread,
// the file cache warm (one untimed start first); "peak_MiB" is the
// process's peak resident memory then. BM_NextSpread: a click on the
// navigation strip's next spread to the painted spread, measured inside the
// process; "cpu_ms" is the processor time the program's thread spent on it.

#include "document/files/tests/large_book.h"
#include "tests/support/demo_installation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

struct Program {
    QTemporaryDir dir;
    vtest::TDemoInstallation inst{dir.filePath(QStringLiteral("demo"))};
    QString book;
    QString screen;
    QString error;

    Program() {
        btest::Book &b = TheBook();
        if (!b.error.isEmpty()) {
            error = b.error;
            return;
        }
        if (!inst.Create(QCoreApplication::applicationDirPath() + QStringLiteral("/volumbra_startup_driver"))) {
            error = inst.Error();
            return;
        }
        // No question of the system check stands before the window: the
        // screen of a run without display is small.
        inst.SetUserSetting(QStringLiteral("messages"), QStringLiteral("systemconfig"), QStringLiteral("0"));
        // Without a display the window gets a screen of 1920 x 1080.
        screen = dir.filePath(QStringLiteral("screen.json"));
        QFile json(screen);
        if (!json.open(QIODevice::WriteOnly) ||
            json.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                       R"( "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})") < 0) {
            error = QStringLiteral("cannot write ") + screen;
            return;
        }
        json.close();
        book = dir.filePath(QStringLiteral("Book.vbk"));
        if (!QFile::copy(b.archive, book))
            error = QStringLiteral("cannot copy the book");
    }
    static btest::Book &TheBook() {
        static btest::Book book;
        return book;
    }
};

Program &TheProgram() {
    static Program program;
    return program;
}

// One run of the program on the book, talking to it line by line.
class Run {
public:
    explicit Run(Program &P) {
        QProcessEnvironment env = P.inst.Environment();
        env.insert(QStringLiteral("VOLUMBRA_DRIVER_DIALOGS"), QStringLiteral("real"));
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + P.screen);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        clock_.start();
        process_.start(P.inst.Exe(), {P.book});
    }
    ~Run() {
        process_.write("quit\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(30000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    // The next line that begins with First; its fields (empty on time-out).
    QStringList Wait(const QString &First, int TimeoutMs = 120000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < TimeoutMs) {
            while (process_.canReadLine()) {
                const QStringList fields = QString::fromUtf8(process_.readLine()).trimmed().split(QLatin1Char('\t'));
                if (fields.value(0) == First)
                    return fields;
            }
            if (process_.state() == QProcess::NotRunning)
                return {};
            process_.waitForReadyRead(100);
        }
        return {};
    }
    void Send(const QByteArray &Line) { process_.write(Line + '\n'); }
    qint64 Elapsed() const { return clock_.elapsed(); }

private:
    QProcess process_;
    QElapsedTimer clock_;
};

void BM_StartToFirstSpread(benchmark::State &state) {
    Program &p = TheProgram();
    if (!p.error.isEmpty()) {
        state.SkipWithError(p.error.toStdString().c_str());
        return;
    }
    {
        Run warm(p);
        if (warm.Wait(QStringLiteral("pageview")).isEmpty()) {
            state.SkipWithError("the program did not show the book");
            return;
        }
    }
    double peak = 0;
    for (auto _ : state) {
        Run run(p);
        if (run.Wait(QStringLiteral("pageview")).isEmpty()) {
            state.SkipWithError("the program did not show the book");
            return;
        }
        state.SetIterationTime(run.Elapsed() / 1000.0);
        run.Send("memory");
        peak = run.Wait(QStringLiteral("memory")).value(1).toDouble();
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_StartToFirstSpread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_NextSpread(benchmark::State &state) {
    Program &p = TheProgram();
    if (!p.error.isEmpty()) {
        state.SkipWithError(p.error.toStdString().c_str());
        return;
    }
    Run run(p);
    if (run.Wait(QStringLiteral("pageview")).isEmpty()) {
        state.SkipWithError("the program did not show the book");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        run.Send("next");
        const QStringList shown = run.Wait(QStringLiteral("spread"));
        if (shown.size() != 4) {
            state.SkipWithError("no spread was painted");
            return;
        }
        state.SetIterationTime(shown[2].toDouble() / 1000.0);
        cpu += shown[3].toDouble();
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NextSpread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
