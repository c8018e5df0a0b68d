// Loading a 24-megapixel photograph as a thumbnail of at most 1024 pixels,
// and Lanczos resampling of a 6000 × 4000 bitmap. Kept so that later changes
// to the decoders and resamplers can be compared.

#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/imaging/tests/photo_24mp.h"
#include "platform/codecs/jpeg_codec.h"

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

void BM_JpegFullDecode24Mp(benchmark::State &state) {
    const QString file = Photo24MpJpeg();
    for (auto _ : state) {
        Bitmap32 bitmap;
        LoadImageToBitmap32(file, bitmap);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}
BENCHMARK(BM_JpegFullDecode24Mp)->Unit(benchmark::kMillisecond);

void BM_Lanczos6000x4000(benchmark::State &state) {
    const Bitmap32 &photo = Photo24Mp();
    const int w = int(state.range(0)), h = int(state.range(1));
    for (auto _ : state) {
        Bitmap32 out;
        photo.Resampled(w, h, TStretchFilter::sfLanczos, out);
        benchmark::DoNotOptimize(out.Bits());
    }
}
BENCHMARK(BM_Lanczos6000x4000)->Args({3000, 2000})->Args({1024, 683})->Unit(benchmark::kMillisecond);

} // namespace
