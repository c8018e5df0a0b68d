// A print file from a 24-megapixel JPEG: a 6000 × 4000 photograph placed
// 200 × 133 mm at 300 dpi (2362 × 1571 pixels), with and without colour
// adjustments in its filter file.

#include "core/util/ini_engine.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/order_export.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

struct PrintFixture {
    QTemporaryDir dir;
    QString photo;
    PrintFixture() {
        Bitmap32 b(6000, 4000);
        for (int y = 0; y < b.Height(); ++y) {
            TColor32 *row = b.ScanLine(y);
            for (int x = 0; x < b.Width(); ++x)
                row[x] = Color32(x * 255 / 5999, y * 255 / 3999,
                                 int(127.5 + 127.5 * std::sin(x * 0.05) * std::cos(y * 0.031)));
        }
        photo = dir.filePath(QStringLiteral("photo24mp.jpg"));
        SaveBitmapAsJpeg(b.Image(), photo, 90, false);
        QDir().mkpath(dir.filePath(QStringLiteral("order")));
    }
};

PrintFixture &Fixture() {
    static PrintFixture fixture;
    return fixture;
}

void BM_RenderOrderImage24Mp(benchmark::State &state) {
    PrintFixture &f = Fixture();
    const QString filter = f.dir.filePath(QStringLiteral("photo24mp.flt"));
    QFile::remove(filter);
    if (state.range(0) != 0) {
        TFBImageProperties props;
        props.ColourMode = cmAutoLevels;
        props.Sharpen = 3;
        props.Brightness = 10;
        props.Saturation = 20;
        props.Toning = tnSepia;
        SaveImageProperties(filter, props);
    }
    const auto ini = TZuMemIniFile::FromText(QStringLiteral("[img]\n"));
    for (auto _ : state) {
        if (!RenderOrderImage(*ini, QStringLiteral("img"), f.photo, f.dir.filePath(QStringLiteral("order")), 200,
                              133, 300, false)) {
            state.SkipWithError("no print file");
            return;
        }
    }
    state.SetLabel(state.range(0) ? "adjusted" : "plain");
}
BENCHMARK(BM_RenderOrderImage24Mp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
