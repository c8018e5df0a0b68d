// A page of 20 pictures from 24-megapixel photographs: reloading it from the
// elements' caches against rebuilding every rendering from the photographs.
// While the reload runs the photographs are moved away, so a reload that
// touched one would fail; "photo_loads" counts the full-size pictures the
// elements hold afterwards.

#include "document/elements/image_object.h"
#include "document/model/tests/fake_document.h"
#include "graphics/imaging/tests/photo_24mp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kPictures = 20;

struct PhotoPage {
    PhotoPage() : home(dir.filePath(QStringLiteral("home"))), spread(edit, 200) {
        RegisterImageObjectClass();
        side = dir.filePath(QStringLiteral("side"));
        QDir().mkpath(side);
        for (int i = 0; i < kPictures; ++i) {
            TFBObjectIni &r = spread.left.Add(otImage);
            // Four columns of five 45 × 55 mm boxes.
            r.WriteValue(QStringLiteral("position"), QStringLiteral("%1;%2;45;55;0").arg(30 + (i % 4) * 48).arg(35 + (i / 4) * 58));
            TFBImageObject picture(&edit, 0, &r);
            ok = picture.AssignSource(imgbench::Photo24MpJpeg()) && ok;
            records.push_back(&r);
        }
    }
    QString HomeFile(const TFBObjectIni &r) const {
        return dir.filePath(QStringLiteral("home/") + r.Id + QStringLiteral(".image"));
    }
    // The photographs out of {home} and back.
    void MovePhotos(bool away) {
        for (const TFBObjectIni *r : records) {
            const QString there = side + u'/' + r->Id;
            if (away)
                QFile::rename(HomeFile(*r), there);
            else
                QFile::rename(there, HomeFile(*r));
        }
    }

    QTemporaryDir dir;
    ftest::HomeFolder home;
    ftest::FakeEditor edit;
    ftest::FakeSpread spread;
    QString side;
    std::vector<TFBObjectIni *> records;
    bool ok = true;
};

PhotoPage &Page() {
    static PhotoPage page;
    return page;
}

void BM_ReloadPageFromCaches(benchmark::State &state) {
    PhotoPage &page = Page();
    if (!page.ok) {
        state.SkipWithError("the photographs could not be assigned");
        return;
    }
    page.MovePhotos(true);
    int loads = 0, empty = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<TFBImageObject>> layers;
        for (TFBObjectIni *r : page.records)
            layers.push_back(std::make_unique<TFBImageObject>(&page.edit, 0, r));
        for (const auto &l : layers) {
            loads += l->FRawBitmap ? 1 : 0;
            empty += l->IsEmpty() ? 1 : 0;
        }
    }
    page.MovePhotos(false);
    if (empty)
        state.SkipWithError("a picture did not load from its cache");
    state.counters["photo_loads"] = benchmark::Counter(loads, benchmark::Counter::kAvgIterations);
    state.counters["pictures"] = kPictures;
}
BENCHMARK(BM_ReloadPageFromCaches)->Unit(benchmark::kMillisecond);

void BM_RebuildPageFromPhotos(benchmark::State &state) {
    PhotoPage &page = Page();
    if (!page.ok) {
        state.SkipWithError("the photographs could not be assigned");
        return;
    }
    int loads = 0;
    for (auto _ : state) {
        for (TFBObjectIni *r : page.records) {
            // The layer as a reload makes it, then everything from the photograph.
            TFBImageObject l(&page.edit, 0, r);
            l.FreeCachedPicture();
            l.Rebuild(rbReload | rbFull | rbFilter | rbSaveCache | rbKeepInfo);
            loads += l.FRawBitmap ? 1 : 0;
        }
    }
    state.counters["photo_loads"] = benchmark::Counter(loads, benchmark::Counter::kAvgIterations);
    state.counters["pictures"] = kPictures;
}
BENCHMARK(BM_RebuildPageFromPhotos)->Unit(benchmark::kMillisecond);

} // namespace
