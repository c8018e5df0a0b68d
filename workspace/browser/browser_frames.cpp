/*
 * Free functions that put the explorer frame and the image view frame into the main window's two
 * host widgets and later find them again by searching each host's children, so neither frame
 * pointer is stored. BrowserFramesCreate must run first; every other function looks the frames up
 * and does nothing when a host or frame is missing. Picture drags from the image view go to the
 * main window's drop handler, and the first BrowserFramesApplySwitches call installs a callback
 * through which the explorer's folder changes reach the image view.
 */
#include "workspace/browser/browser_frames.h"

#include "core/environment/settings.h"
#include "workspace/browser/fm_explorer.h"
#include "workspace/browser/fm_image_view.h"
#include "workspace/main/frm_main.h"
#include "workspace/main/page_drops.h"

#include <QPointer>
#include <QVBoxLayout>

// findChild searches recursively and returns the first match, so a second frame of the same type
// in a host would never be found.
TfmExplorer *ExplorerFrame(const TfrmMain &Main) {
    return Main.ExplorerHost() ? Main.ExplorerHost()->findChild<TfmExplorer *>() : nullptr;
}

TfmImageView *ImageViewFrame(const TfrmMain &Main) {
    return Main.ImagesHost() ? Main.ImagesHost()->findChild<TfmImageView *>() : nullptr;
}

void BrowserFramesCreate(TfrmMain &Main) {
    // Reuses the host's vertical layout when it has one; otherwise gives it one with no margins or
    // spacing, so the frame fills the host.
    auto host = [](QWidget *w) {
        auto *layout = qobject_cast<QVBoxLayout *>(w->layout());
        if (!layout) {
            layout = new QVBoxLayout(w);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        return layout;
    };
    auto *explorer = new TfmExplorer(Main.ExplorerHost());
    host(Main.ExplorerHost())->addWidget(explorer);
    auto *images = new TfmImageView(Main.ImagesHost());
    host(Main.ImagesHost())->addWidget(images);
    // The page view takes the browser's drags as its own lists' drags.
    images->OnPictureDrag = [&Main](const QStringList &Files, bool FromPreview) {
        TPageDrops *drops = Main.Drops();
        if (!drops)
            return;
        // An empty file list ends the current drag instead of starting one.
        if (Files.isEmpty()) {
            drops->LVEndDrag();
            return;
        }
        TDragItem item;
        item.Source = FromPreview ? TDragSource::PicturePreview : TDragSource::PictureList;
        item.Files = Files;
        drops->LVStartDrag(item);
    };
}

void BrowserFramesApplySwitches(TfrmMain &Main) {
    TfmExplorer *explorer = ExplorerFrame(Main);
    TfmImageView *images = ImageViewFrame(Main);
    if (!explorer || !images)
        return;
    // The "setUp" dynamic property is unset on the first call, so first is true only once:
    // settings load and the explorer callback is installed just that time, while later calls only
    // rerun the image view's Setup with first false.
    const bool first = !images->property("setUp").toBool();
    images->setProperty("setUp", true);
    QString formats = ReadProductSetting(QStringLiteral("imageformats"), QStringLiteral("settings"));
    // Fallback when the setting is empty: the JPEG extensions, each with its leading dot, run
    // together.
    if (formats.isEmpty())
        formats = QStringLiteral(".jpg.jpeg.jpe");
    images->Setup(Main.Editor(), formats, first);
    if (first) {
        // QPointer becomes null when the image view is destroyed, so the callback then does
        // nothing instead of using a deleted widget.
        QPointer<TfmImageView> target(images);
        explorer->Setup(
            [target](const QString &Folder) {
                // Skips reloading when the image view already shows that folder.
                if (target && Folder != target->Folder())
                    target->ShowFolder(Folder);
            },
            true);
    }
}

void BrowserFramesProjectChanged(TfrmMain &Main) {
    if (TfmImageView *images = ImageViewFrame(Main))
        images->ProjectChanged();
}

void BrowserFramesLanguageChanged(TfrmMain &Main) {
    if (TfmExplorer *explorer = ExplorerFrame(Main))
        explorer->LanguageChanged();
    if (TfmImageView *images = ImageViewFrame(Main))
        images->LanguageChanged();
}

void BrowserFramesSaveState(TfrmMain &Main) {
    if (TfmExplorer *explorer = ExplorerFrame(Main))
        explorer->SaveSettings();
    if (TfmImageView *images = ImageViewFrame(Main))
        images->SaveSettings();
}

void BrowserFramesRefreshUsed(TfrmMain &Main) {
    if (TfmImageView *images = ImageViewFrame(Main))
        images->RefreshUsedFlags(false);
}

QString BrowserFramesFolder(const TfrmMain &Main) {
    const TfmExplorer *explorer = ExplorerFrame(Main);
    return explorer ? explorer->CurrentFolder() : QString();
}
