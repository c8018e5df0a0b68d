// Loading a 24-megapixel photograph as a thumbnail of at most 1024 pixels,
// and Lanczos resampling of a 6000 × 4000 bitmap. Kept so that later changes
// to the decoders and resamplers can be compared.

#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/image_tools.h"
#include "platform/codecs/jpeg_codec.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A 6000 × 4000 picture with smooth gradients and fine detail, so the
// decoders and filters have real work.
const Bitmap32 &Photo24Mp() {
    static const Bitmap32 photo = [] {
        Bitmap32 b(6000, 4000);
        for (int y = 0; y < b.Height(); ++y) {
            TColor32 *row = b.ScanLine(y);
            for (int x = 0; x < b.Width(); ++x)
                row[x] = Color32(x * 255 / 5999, y * 255 / 3999,
                                 int(127.5 + 127.5 * std::sin(x * 0.05) * std::cos(y * 0.031)));
        }
        return b;
    }();
    return photo;
}

const QString &Photo24MpJpeg() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("photo24mp.jpg"));
        SaveBitmapAsJpeg(Photo24Mp().Image(), p, 90, false);
        return p;
    }();
    return path;
}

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
