// The image editor's noise, despeckle and red-eye filters on the
// 24-megapixel photograph the imaging benchmarks use, so that later changes
// to the filters can be compared. Each run filters a fresh copy.

#include "editors/imagefilters/noise_filters.h"
#include "editors/imagefilters/red_eye.h"
#include "graphics/imaging/tests/photo_24mp.h"

#include <benchmark/benchmark.h>

namespace {

using imgbench::Photo24Mp;

// A fresh copy for every run, made outside the timing.
template <typename Filter>
void RunOnCopy(benchmark::State &state, Filter filter) {
    Bitmap32 bitmap;
    for (auto _ : state) {
        state.PauseTiming();
        bitmap.Assign(Photo24Mp());
        bitmap.Bits(); // the copy is shared until written: detach it here, untimed
        state.ResumeTiming();
        filter(bitmap);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    state.counters["megapixels"] = bitmap.Width() * double(bitmap.Height()) / 1e6;
}

void BM_NoiseFilter(benchmark::State &state) {
    const int radius = int(state.range(0));
    RunOnCopy(state, [radius](Bitmap32 &b) { NoiseFilter(b, radius, 0); });
}
BENCHMARK(BM_NoiseFilter)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_Despeckle(benchmark::State &state) {
    const int radius = int(state.range(0));
    RunOnCopy(state, [radius](Bitmap32 &b) { Despeckle(b, radius, -1, 256); });
}
BENCHMARK(BM_Despeckle)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond);

// Arguments: the rectangle's side (0: the whole picture). The small one lies
// where the photograph is reddest, so that the correction runs too.
void BM_RemoveRedEye(benchmark::State &state) {
    const int side = int(state.range(0));
    const TRect rect = side > 0 ? TRect{5400, 100, 5400 + side, 100 + side} : TRect{0, 0, 6000, 4000};
    RunOnCopy(state, [rect](Bitmap32 &b) { RemoveRedEye(b, rect); });
}
BENCHMARK(BM_RemoveRedEye)->Arg(400)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
