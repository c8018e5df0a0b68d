// One frame of the page view: a middle spread of the demo photo book with
// 100 pictures, the selected one in its frame, every view extra on, in the
// editing workspace's stages, painted whole into a 1200 x 800 view at zoom
// 100 % and 300 %. Scrolling and dragging repaint like this, so a frame at
// 100 % should stay under 16 ms.

#include "core/environment/placeholders.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/elements/image_object.h"
#include "graphics/imaging/image_probe.h"
#include "platform/graphics32/image32.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// This is the number of pictures placed; if fewer are placed, setup counts it as a failure and
// each run skips instead of timing a partial spread.
constexpr int kElements = 100;

// The fixture is built once for the process: temporary user folders, the view image and the editor
// layer painting into it. A non-empty error makes every run skip.
struct Spread {
    QTemporaryDir dir;
    TImage32 image;
    std::unique_ptr<TFBEdit> edit;
    QString error;

    Spread() {
        const QString lib = QCoreApplication::applicationDirPath() + QStringLiteral("/lib");
        // Without the demo format data the editor has no format to read, so setup stops here with
        // error set.
        if (!QFileInfo(lib + QStringLiteral("/00/210/format.data")).isFile()) {
            error = QStringLiteral("the demo edition is not built");
            return;
        }
        InitFBObjectsUnit();
        // libroot points at the built library. The other paths lie under the temporary folder,
        // with vpCreate, so a run writes nothing outside it.
        RegisterVirtualPath(QStringLiteral("libroot"), lib, 0);
        RegisterVirtualPath(QStringLiteral("_libroot"), dir.filePath(QStringLiteral("user/lib")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_tmp"), dir.filePath(QStringLiteral("user/tmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("wtmp"), dir.filePath(QStringLiteral("wtmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("home"), dir.filePath(QStringLiteral("home")), vpCreate);
        image.SetViewportSize(QSize(1200, 800));
        // The editor layer joins the image's own layer collection, so updating the image's buffer
        // paints it.
        edit = std::make_unique<TFBEdit>(&image, &image.Layers());
        TFBEdit &e = *edit;
        e.ProductNumber = 0;
        e.FormatNumber = 210;
        e.StyleName = QStringLiteral("default");
        e.RegisterLibraryFolders();
        e.ReadBookFormat();
        int pages = 0;
        e.LoadStyle(e.StyleName, pages);
        e.SetProjectDefaults();
        // The spreads are added in order cover, first, middle, last; Navigate(2) then opens the
        // third one added, the middle spread.
        for (const int part : {spCover, spFirst, spMiddle, spLast})
            e.AddSpread(static_cast<int>(e.Spreads.size()), part);
        e.NoProject = false;
        e.Navigate(2);
        e.SetWorkspaceTool(1);
        e.SetCreativeMode(true);
        e.Grid->SetSize(10);
        e.Grid->SetColor(0x801D3557);
        // The workspace mode picks the painter, and SetPaintMode rebuilds the stage list that the
        // benchmark checks before timing.
        e.SetWorkspaceMode(1);
        e.SetPaintMode(e.PaintMode);
        e.SetViewExtras(31);

        // Ten rows of ten 50 x 25 mm pictures over both pages.
        const QString photo = MakePhoto();
        TFBLayoutObject *first = nullptr;
        int added = 0;
        for (int i = 0; i < kElements; ++i) {
            // Positions are in millimetres: i=0 sits at (35, 20) and i=99 at (35 + 9 × 59, 20 + 9
            // × 29) = (566, 281). That leaves 9 mm between columns and 4 mm between rows.
            const float x = 35 + (i % 10) * 59.0f, y = 20 + (i / 10) * 29.0f;
            if (TFBLayoutObject *p = e.ObjectAdd(otImage, photo, x, y, 50, 25, 0, 0)) {
                ++added;
                // The first picture placed becomes the selection.
                first = first ? first : p;
            }
        }
        if (added != kElements) {
            error = QStringLiteral("%1 pictures placed").arg(added);
            return;
        }
        e.SetSelectedObject(first);
    }

    // A 1600 x 1200 photograph-like picture.
    QString MakePhoto() {
        // Red rises across x, with x=1599 giving 255, and green rises down y. Blue is a ripple
        // around 127.5 that stays within 0 to 255, giving the JPEG fine detail.
        QImage img(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                row[x] = qRgb(x * 255 / 1599, y * 255 / 1199, int(127.5 + 127.5 * std::sin(x * 0.05) * std::cos(y * 0.031)));
        }
        const QString file = dir.filePath(QStringLiteral("photo.jpg"));
        SaveBitmapAsJpeg(img, file, 90, false);
        return file;
    }
};

// Because the fixture is a function-local static, the costly setup runs on first use and is shared
// by both zoom arguments.
Spread &TheSpread() {
    static Spread s;
    return s;
}

void BM_PaintSpreadFrame(benchmark::State &state) {
    Spread &s = TheSpread();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    // The argument is the zoom in percent: 100 gives a scale of 1.0 and 300 gives 3.0.
    s.image.SetScale(state.range(0) / 100.0);
    s.image.SetScrollPos(QPoint(0, 0));
    // One paint before timing checks that the buffer has the 1200-pixel viewport width and that at
    // least 8 stages exist.
    s.image.UpdateBuffer();
    if (s.image.Buffer().Width() != 1200 || s.image.PaintStages().Count() < 8) {
        state.SkipWithError("the view did not paint the workspace's stages");
        return;
    }
    for (auto _ : state) {
        // Each iteration marks the image changed and rebuilds its buffer, the repaint that
        // scrolling and dragging cause.
        s.image.Changed();
        s.image.UpdateBuffer();
        // DoNotOptimize keeps the compiler from dropping the paint as unused work.
        benchmark::DoNotOptimize(s.image.Buffer().ScanLine(0));
    }
    state.counters["layers"] = double(s.image.Layers().Count());
    state.counters["stages"] = double(s.image.PaintStages().Count());
    // kIsRate divides the iteration count by elapsed time, giving frames per second.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// UseRealTime measures wall-clock time per frame rather than CPU time.
BENCHMARK(BM_PaintSpreadFrame)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
