// A print file from a 24-megapixel JPEG: a 6000 × 4000 photograph placed
// 200 × 133 mm at 300 dpi (2362 × 1571 pixels), with and without colour
// adjustments in its filter file.

#include "core/util/file_utils.h"
#include "core/util/ini_engine.h"
#include "graphics/imaging/order_export.h"
#include "graphics/imaging/tests/photo_24mp.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Argument 0 renders with no filter file and argument 1 with five adjustments, so the two timings
// differ by the adjustment work. A filter file left by an earlier run is removed first so that the
// plain case stays plain.
void BM_RenderOrderImage24Mp(benchmark::State &state) {
    const QString photo = imgbench::Photo24MpJpeg();
    const QString filter = ChangeFileExt(photo, QStringLiteral(".flt"));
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
    QTemporaryDir order;
    // A section without "effect2" names no overlay, so no overlay or alpha file is made.
    const auto ini = TZuMemIniFile::FromText(QStringLiteral("[img]\n"));
    for (auto _ : state) {
        if (!RenderOrderImage(*ini, QStringLiteral("img"), photo, order.path(), 200, 133, 300, false)) {
            state.SkipWithError("no print file");
            return;
        }
    }
    // The filter file is removed again so the shared photograph has none afterwards.
    QFile::remove(filter);
    state.SetLabel(state.range(0) ? "adjusted" : "plain");
}
BENCHMARK(BM_RenderOrderImage24Mp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
