// JPEG snapshots of the spreads: each spread as Folder/snapshot<n>.jpg,
// trimmed to the final size or whole with its bleed, its width the cover's
// scaled by the part's width against the cover; in a book without a cover
// (layout 1) the last and the first page are joined into snapshot0.jpg as
// the closed book's outside.

#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "core/util/files_ext.h"
#include "core/util/numbers.h"
#include "core/util/progress_window.h"
#include "document/model/double_page.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/image_tools.h"
#include "platform/files/atomic_file.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <exception>

namespace {

// Wider snapshots are no snapshots: a format whose sizes give more is broken.
constexpr int kMaxSnapshotWidth = 16384;

// The spread's width against the cover's; 0 when the format gives none.
double WidthFactor(const TFBBookFormat &Format, int Part, quint32 Flags) {
    if (Flags & TFBEdit::esNoScaling)
        return 1;
    const TFBBookPart &cover = Format.Parts[spCover];
    const TFBBookPart &page = Format.Parts[static_cast<size_t>(std::clamp(Part, 0, 3))];
    switch (Format.ProjectLayout) {
    case 0:
    case 1:
        if (Part == spCover)
            return 1;
        if (cover.Width <= 0)
            return 0;
        if (Format.ProjectLayout == 1 && (Part == spFirst || Part == spLast))
            return static_cast<double>(page.Width) / cover.Width;
        return (2.0 * page.Width - 2.0 * page.BleedX) / cover.Width;
    case 2:
        return cover.Height > 0 ? static_cast<double>(cover.Width) / cover.Height : 0;
    default:
        return 1;
    }
}

// The last page's picture with the first page's beside it, overlapping by
// the bleed, as one JPEG.
bool JoinFirstAndLast(const QString &FirstFile, const QString &LastFile, int Bleed, int Quality,
                      const QString &Target) {
    QImage firstImage, lastImage;
    if (!LoadGPImage(LastFile, lastImage) || !LoadGPImage(FirstFile, firstImage))
        return false;
    Bitmap32 last(lastImage), first(firstImage);
    const int width = 2 * last.Width() - 2 * Bleed;
    const int height = last.Height();
    if (width <= 0 || height <= 0 || first.Height() <= 0 || width > 2 * kMaxSnapshotWidth)
        return false;
    // Both pages are meant to be equally high; a first page that is not is
    // brought to the last one's height.
    if (first.Height() != height)
        ResampleBitmap32(first, std::max(1, RoundHalfEvenInt(static_cast<double>(first.Width()) * height / first.Height())),
                         height, TStretchFilter::sfLanczos);
    Bitmap32 joined(width, height);
    joined.Clear(0xFFFFFFFF);
    last.DrawTo(joined, 0, 0);
    first.DrawTo(joined, last.Width() - Bleed, 0);
    SaveBitmapAsJpeg(joined.Image(), Target, Quality, false);
    return true;
}

} // namespace

bool TFBEdit::ExportSnapshots(const QString &Folder, int Width, quint32 Flags, const QList<int> *Subset, int Quality) {
    try {
        const int count = static_cast<int>(Spreads.size());
        QList<int> order;
        if (Subset && !Subset->isEmpty()) {
            for (int i : *Subset)
                if (i >= 0 && i < count)
                    order << i;
        } else {
            for (int i = 0; i < count; ++i)
                order << i;
        }
        const QDir folder(Folder);
        const int quality = std::clamp(Quality, 1, 100);
        QString firstFile, lastFile;
        for (int n = 0; n < order.size(); ++n) {
            TFBDoublePage *spread = SpreadAt(order[n]);
            if (!spread)
                continue;
            const double factor = WidthFactor(BookFormat, spread->Part, Flags);
            const double width = Width * factor;
            if (!(width >= 1 && width <= kMaxSnapshotWidth)) {
                DebugLog(QStringLiteral("ExportSnapshots: no width for spread %1").arg(order[n]));
                return false;
            }
            QString file;
            spread->RenderToJpeg(RoundHalfEvenInt(width), quality, file, !(Flags & esWithBleed));
            if (!file.isEmpty()) {
                const QString target = folder.filePath(QStringLiteral("snapshot%1.jpg").arg(n));
                // The picture was rendered into a private temporary file: in
                // place it gets the mode of the program's other files.
                QString error;
                if (!MoveIntoPlace(file, target, &error)) {
                    DeleteFileWide(file);
                    DebugLog(QStringLiteral("ExportSnapshots: ") + error);
                    return false;
                }
                if (spread->Part == spFirst)
                    firstFile = target;
                else if (spread->Part == spLast)
                    lastFile = target;
            }
            if (HasProgressWindow())
                ProgressWindowSetPosition(RoundHalfEvenInt((n + 1) * 100.0 / order.size()), -1);
            QCoreApplication::processEvents();
        }
        if (BookFormat.ProjectLayout == 1 && !(Flags & esNoJoin) && !firstFile.isEmpty() && !lastFile.isEmpty() &&
            firstFile != lastFile) {
            const float coverWidth = BookFormat.Parts[spCover].Width;
            if (coverWidth <= 0)
                return false;
            // Whole pages overlap by their bleed at the spine; trimmed ones meet.
            const int bleed =
                Flags & esWithBleed
                    ? RoundHalfEvenInt(static_cast<double>(Width) * BookFormat.Parts[spFirst].BleedX / coverWidth)
                    : 0;
            if (!JoinFirstAndLast(firstFile, lastFile, bleed, quality, folder.filePath(QStringLiteral("snapshot0.jpg"))))
                return false;
            if (lastFile != folder.filePath(QStringLiteral("snapshot0.jpg")))
                DeleteFileWide(lastFile);
        }
        return true;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ExportSnapshots: ") + QString::fromUtf8(e.what()));
        return false;
    }
}
