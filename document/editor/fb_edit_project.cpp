// The editor's spread list as a whole: new spreads and emptying the project.

#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "document/editor/spread_navigator.h"
#include "document/editor/fb_script.h"
#include "document/model/clipboard_manager.h"
#include "document/model/double_page.h"
#include "document/editor/spread_update.h"
#include "platform/zip/zip_archive.h"

#include <QFileInfo>

void TFBEdit::AddSpread(int Index, int Part) {
    if (ScriptEngine)
        ScriptEngine->Properties.SetValue(QStringLiteral("doublepageindex"), QString::number(Index));
    auto spread = std::make_unique<TFBDoublePage>(this);
    TFBDoublePage &ref = *spread;
    ref.Part = static_cast<quint8>(std::clamp(Part, 0, 3));
    Spreads.push_back(std::move(spread));
    ref.InitFromStyle(Part, StyleIni.get());
    if (Navigator)
        Navigator->AddSpread(&ref);
}

void TFBEdit::Clear() {
    // What the opened archive has not yet brought into {home} stays out:
    // the files of the records that go now are removed, not waited for.
    LateFiles.reset();
    // Previews show the spreads that go now.
    EmptyPreviews();
    try {
        // The editor's update ends first, then the view's.
        const TFBViewUpdate viewUpdate(View);
        const TFBEditorUpdate editorUpdate(*this);
        NoProject = true;
        DefaultImageProperties = DefaultPictureSettings();
        ClearSelection();
        Template.Clear();
        Controls.Clear();
        OpenProjectValues.Clear();
        LastSaveTick = TickCount();

        LayerImage.Clear();
        if (Navigator)
            Navigator->Clear();
        // A spread leaves the list before it goes: its records may ask for
        // the project's records while they are freed.
        while (!Spreads.empty()) {
            std::unique_ptr<TFBSpread> last = std::move(Spreads.back());
            Spreads.pop_back();
        }
        CurrentSpread = -1;
        // The steps of the project that goes cannot be undone in the next.
        UndoState = 0;
        // Elements of the project that goes are not pasted into the next.
        if (ClipboardManager)
            ClipboardManager->Clear();
        for (int target : {1, 2}) {
            const QString folder = QFileInfo(SnapshotFile(target)).path();
            if (!SharesWorkFolder && !folder.contains(u'{'))
                DeleteFolderTreeW(folder);
        }

        // Sub-folders too: the project archive packs the whole tree.
        const QString work = ExpandPath(QStringLiteral("{_tmp}"));
        if (!SharesWorkFolder && !work.contains(u'{'))
            DeleteFolderContents(work);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Clear: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        DebugLog(QStringLiteral("Clear: failed"));
    }
    RepaintView();
}
