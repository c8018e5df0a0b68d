#pragma once
// A demo photo book of 100 spreads with 300 photographs (camera JPEG files
// of 12 MP with grain, each its own copy in the archive), saved as a single
// archive, for the benchmarks of opening and saving it: in the editor, and
// in the whole program. Opened, its working folder holds what a day of
// editing leaves there: every photograph with its filter file and image
// cache, the spreads' thumbnails and the index (about 680 MiB in 1,000
// files).

#include "core/environment/placeholders.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/elements/image_object.h"
#include "document/files/project_lifecycle.h"
#include "document/model/double_page.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/picture_pool.h"
#include "platform/graphics32/bitmap32.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <sys/resource.h>
#include <memory>

namespace btest {

constexpr int kSpreads = 100;
constexpr int kPhotos = 300;

inline long StatusMiB(const char *key) {
    long kib = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0)
                kib = std::atol(line + n);
        std::fclose(f);
    }
    return kib / 1024;
}

// Starts the process's peak resident memory (VmHWM) again from what it
// holds now, after the memory freed earlier went back to the system.
inline void ResetPeakMemory() {
    malloc_trim(0);
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// The process's resident memory before a piece of work, and its peak and
// the picture pool's (what its jobs held of the budget at once) during it;
// the processor time of all its threads since the beginning, and the page
// faults the kernel met in them (which, unlike the time, do not depend on
// what else the machine runs).
struct MemoryWatch {
    long start = 0;
    double cpuStart = 0;
    long faultsStart = 0;
    void Begin() {
        start = StatusMiB("VmRSS:");
        ResetPeakMemory();
        TPicturePool::ResetPeakInFlight();
        cpuStart = ProcessSeconds();
        faultsStart = MinorFaults();
    }
    static long Peak() { return StatusMiB("VmHWM:"); }
    static qint64 PoolPeak() { return TPicturePool::PeakInFlight(); }
    double CpuSeconds() const { return ProcessSeconds() - cpuStart; }
    long Faults() const { return MinorFaults() - faultsStart; }
    static double ProcessSeconds() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    static long MinorFaults() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_minflt;
    }
};

// The machine's load average over the last minute; -1 when unknown.
inline double LoadAverage() {
    double load = -1;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

// Pages of a project of kSpreads spreads in a layout.
inline int PagesFor(int layout) {
    switch (layout) {
    case 0: return 2 * (kSpreads - 3) + 2;
    case 1: return 2 * (kSpreads - 1);
    case 2: return kSpreads - 1;
    default: return kSpreads;
    }
}

// What opening needs around the editor: the demo edition's library, the
// user folders and a view to paint into.
struct Workspace {
    QTemporaryDir dir;
    TImage32 image;
    std::unique_ptr<TFBEdit> edit;
    QString error;

    Workspace() {
        const QString lib = QCoreApplication::applicationDirPath() + QStringLiteral("/lib");
        if (!QFileInfo(lib + QStringLiteral("/00/210/format.data")).isFile()) {
            error = QStringLiteral("the demo edition is not built");
            return;
        }
        InitFBObjectsUnit();
        RegisterVirtualPath(QStringLiteral("libroot"), lib, 0);
        RegisterVirtualPath(QStringLiteral("_libroot"), dir.filePath(QStringLiteral("user/lib")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_tmp"), dir.filePath(QStringLiteral("user/tmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_data"), dir.filePath(QStringLiteral("user/data")), vpCreate);
        RegisterVirtualPath(QStringLiteral("wtmp"), dir.filePath(QStringLiteral("wtmp")), vpCreate);
        image.SetViewportSize(QSize(1200, 800));
        edit = std::make_unique<TFBEdit>(&image, &image.Layers());
    }

    // Opens Archive and paints its first spread into Target.
    bool OpenAndPaint(const QString &archive, Bitmap32 &target) {
        TZuNewData d;
        d.FileName = archive;
        if (!edit->LoadProject(d))
            return false;
        image.PaintTo(target, QRect(0, 0, target.Width(), target.Height()));
        return true;
    }
};

struct Book : Workspace {
    QString archive;

    Book() {
        if (!error.isEmpty())
            return;
        TZuNewData d;
        d.ProductCode = QStringLiteral("00");
        d.Format = 210;
        d.Style = QStringLiteral("default");
        d.Pages = 24;
        if (!edit->NewProject(d)) {
            error = QStringLiteral("new project: ") + edit->LastError;
            return;
        }
        d.Pages = PagesFor(edit->BookFormat.ProjectLayout);
        if (!edit->NewProject(d) || edit->Spreads.size() != kSpreads) {
            error = QStringLiteral("new project of %1 spreads").arg(kSpreads);
            return;
        }
        const QString photo = MakePhoto();
        int placed = 0;
        for (TFBObjectIni *r : edit->AllRecords()) {
            if (r->ObjectType != otImage || placed == kPhotos)
                continue;
            if (!r->Layer)
                r->CreateLayer(&edit->LayerImage, 0);
            if (auto *p = dynamic_cast<TFBImageObject *>(r->Layer.get()); p && p->AssignSource(photo))
                ++placed;
        }
        // Pictures beyond the style's picture boxes go onto the middle spreads,
        // one each round.
        const size_t middle = edit->Spreads.size() - 2;
        for (size_t k = 0; placed < kPhotos && middle > 0 && k < size_t(kPhotos); ++k) {
            auto &s = static_cast<TFBDoublePage &>(*edit->Spreads[1 + k % middle]);
            auto r = std::make_unique<TFBObjectIni>(edit.get(), QString(), otImage, -1, s.Left.get());
            TFBObjectIni &ref = *r;
            ref.WriteValue(QStringLiteral("position"), QStringLiteral("60;60;80;60;0"));
            s.Left->AddRecord(std::move(r));
            ref.CreateLayer(&edit->LayerImage, 0);
            if (auto *p = dynamic_cast<TFBImageObject *>(ref.Layer.get()); p && p->AssignSource(photo))
                ++placed;
        }
        if (placed != kPhotos) {
            error = QStringLiteral("%1 photos placed").arg(placed);
            return;
        }
        archive = dir.filePath(QStringLiteral("Book.vbk"));
        WriteArchive();
        if (error.isEmpty())
            edit->Clear();
    }

    // A 4000 x 3000 photograph with grain, as large as a camera's.
    QString MakePhoto() {
        QImage img(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator grain(7);
        for (int y = 0; y < img.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int g = int(grain.bounded(16u)) - 8;
                const int b = int(127.5 + 120 * std::sin(x * 0.013) * std::cos(y * 0.021));
                row[x] = qRgb(std::clamp(x * 255 / 3999 + g, 0, 255), std::clamp(y * 255 / 2999 + g, 0, 255),
                              std::clamp(b + g, 0, 255));
            }
        }
        const QString file = dir.filePath(QStringLiteral("photo.jpg"));
        SaveBitmapAsJpeg(img, file, 88, false);
        return file;
    }

    void WriteArchive() {
        if (!edit->Save(archive, QStringLiteral("ver2a"), QStringLiteral("bench")))
            error = QStringLiteral("save failed");
    }

    // The same book in the split form beside (Split.vbk and its side
    // folder), saved from the single archive when first asked for; empty
    // when it could not be made.
    QString SplitArchive() {
        if (split.isEmpty() && error.isEmpty()) {
            Bitmap32 target(1200, 800);
            const QString file = dir.filePath(QStringLiteral("Split.vbk"));
            if (OpenAndPaint(archive, target) && edit->WaitForProjectFiles() &&
                edit->Save(file, QString(), QStringLiteral("bench")))
                split = file;
            edit->Clear();
        }
        return split;
    }

private:
    QString split;
};

// One book for all the benchmarks of a program: making it takes half a minute.
inline Book &SharedBook() {
    static Book book;
    return book;
}

} // namespace btest
