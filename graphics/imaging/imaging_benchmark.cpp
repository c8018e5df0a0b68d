// Loading a 24-megapixel photograph as a thumbnail of at most 1024 pixels,
// and Lanczos resampling of a 6000 × 4000 bitmap. Kept so that later changes
// to the decoders and resamplers can be compared.

#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/imaging/tests/photo_24mp.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/graphics32/resample.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using imgbench::Photo24Mp;
using imgbench::Photo24MpJpeg;

void BM_JpegToThumbnail1024(benchmark::State &state) {
    const QString file = Photo24MpJpeg();
    for (auto _ : state) {
        Bitmap32 bitmap;
        if (!LoadImageToBitmap32(file, bitmap, 1024, 1024)) {
            state.SkipWithError("the JPEG did not load");
            return;
        }
        int w = 0, h = 0;
        FitSize(bitmap.Width(), bitmap.Height(), 1024, 1024, w, h);
        ResampleBitmap32Checked(bitmap, w, h, TStretchFilter::sfLanczos);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}
BENCHMARK(BM_JpegToThumbnail1024)->Unit(benchmark::kMillisecond);

// The route the program takes for a picture that is too large: the size is
// probed first and the JPEG decoded at the scale that the fitted size
// allows (1/4 here, where the square box above allows only 1/2).
void BM_JpegToFittedThumbnail1024(benchmark::State &state) {
    const QString file = Photo24MpJpeg();
    for (auto _ : state) {
        int w = -1, h = -1, tw = -1, th = -1;
        GetImageFileSizeEx(file, w, h);
        FitSize(w, h, 1024, 1024, tw, th);
        Bitmap32 bitmap;
        if (!LoadImageToBitmap32(file, bitmap, tw, th) ||
            !ResampleBitmap32Checked(bitmap, tw, th, TStretchFilter::sfLanczos)) {
            state.SkipWithError("the JPEG did not load");
            return;
        }
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}
BENCHMARK(BM_JpegToFittedThumbnail1024)->Unit(benchmark::kMillisecond);

void BM_JpegFullDecode24Mp(benchmark::State &state) {
    const QString file = Photo24MpJpeg();
    for (auto _ : state) {
        Bitmap32 bitmap;
        LoadImageToBitmap32(file, bitmap);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}
BENCHMARK(BM_JpegFullDecode24Mp)->Unit(benchmark::kMillisecond);

// Third argument: the threads (0: all the machine's cores), so that one
// thread and all stand side by side.
void BM_Lanczos6000x4000(benchmark::State &state) {
    const Bitmap32 &photo = Photo24Mp();
    const int w = int(state.range(0)), h = int(state.range(1));
    SetResampleThreadCount(int(state.range(2)));
    for (auto _ : state) {
        Bitmap32 out;
        photo.Resampled(w, h, TStretchFilter::sfLanczos, out);
        benchmark::DoNotOptimize(out.Bits());
    }
    state.counters["threads"] = ResampleThreadCount();
    SetResampleThreadCount(0);
}
BENCHMARK(BM_Lanczos6000x4000)
    ->ArgNames({"w", "h", "threads"})
    ->Args({3000, 2000, 1})->Args({3000, 2000, 0})
    ->Args({1500, 1000, 1})->Args({1500, 1000, 0})
    ->Args({1024, 683, 1})->Args({1024, 683, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
