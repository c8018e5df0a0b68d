// Reading large INI files: the same lines with CR LF and with LF, at one
// and four times the size. Splitting lines is one pass over the text, so
// four times the input takes about four times as long for either.

#include "core/util/ini_engine.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString IniFile(qint64 megabytes, bool crlf) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index-%1-%2.ini").arg(megabytes).arg(crlf ? "crlf" : "lf"));
    if (QFile::exists(path))
        return path;
    const QByteArray end = crlf ? "\r\n" : "\n";
    QByteArray out;
    out.reserve(megabytes << 20);
    for (int section = 0; out.size() < (megabytes << 20); ++section) {
        out += "[page" + QByteArray::number(section) + "]" + end;
        for (int key = 0; key < 1000; ++key)
            out += "object" + QByteArray::number(key) + "=12.500;34.750;100.000;80.000;0" + end;
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(out);
    return path;
}

void BM_ReadIni(benchmark::State &state) {
    const QString file = IniFile(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        TZuMemIniFile ini(file);
        benchmark::DoNotOptimize(ini.ReadSections().size());
    }
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

// Sizes in MiB (1x and 4x), then 1 for CR LF and 0 for LF.
BENCHMARK(BM_ReadIni)->Args({8, 1})->Args({32, 1})->Args({8, 0})->Args({32, 0})->Unit(benchmark::kMillisecond);

} // namespace
