// What the main window asks of the workspace's frames: the explorer and the
// picture list (left), the tools panel and the library (right), the
// workspace tools above the page and the navigation strip below it. Each
// frame is created in its host by CreateFrames; until a frame is part of
// the program its host shows only the panel's header, the calls below write
// one line to the debug log, and the commands that need it stay disabled.

#include "workspace/main/frm_main.h"

#include "controls/views/double_page_preview.h"
#include "controls/views/img_view32.h"
#include "core/diagnostics/debug_log.h"
#include "core/startup/environment.h"
#include "document/editor/fb_edit.h"
#include "document/elements/image_object.h"
#include "document/elements/spine_object.h"
#include "document/elements/text_object.h"
#include "workspace/browser/browser_frames.h"
#include "workspace/main/main_entries.h"

#include <QScopeGuard>
#include <QVBoxLayout>

void TfrmMain::CreateFrames() {
    // The spread thumbnails below the page view, until the navigation frame
    // with its buttons holds them.
    auto *layout = new QVBoxLayout(NavigationHost());
    layout->setContentsMargins(0, 0, 0, 0);
    navigator_ = new TFBDoublePagePreview(NavigationHost());
    navigator_->setObjectName(QStringLiteral("Navigator"));
    layout->addWidget(navigator_);
    navigator_->OnSelect = [this](TFBDoublePagePreview &Strip) {
        if (editor_ && !editor_->NoProject && editor_->BusyState() == bsIdle)
            editor_->Navigate(Strip.SelectedIndex(), false);
    };
    navigator_->OnDblClick = [this](TFBDoublePageThumb &Cell) {
        if (editor_ && !editor_->NoProject && editor_->BusyState() == bsIdle) {
            editor_->Navigate(Cell.GetIndex(), false);
            PageView()->setFocus();
        }
    };
    navigator_->OnMoveSpread = [this](int From, int To) {
        if (editor_ && !editor_->NoProject)
            editor_->MoveSpread(From, To);
    };
    editor_->Navigator = navigator_;
    BrowserFramesCreate(*this);
}

void TfrmMain::FramesApplySwitches() {
    BrowserFramesApplySwitches(*this);
    LogMissingEntry(false, "Explorer, picture list, tools panel, library and workspace tools frames");
}

void TfrmMain::FramesBindToProject() {
    BrowserFramesProjectChanged(*this);
    if (navigator_)
        navigator_->UpdateHints();
}

void TfrmMain::FramesLanguageChanged() {
    BrowserFramesLanguageChanged(*this);
    if (navigator_)
        navigator_->UpdateHints();
}

void TfrmMain::FramesSaveState() { BrowserFramesSaveState(*this); }

void TfrmMain::ToolsRefresh() {}

void TfrmMain::ToolsRefreshPosition() {}

// Until the tools panel opens the editors of every element kind, the window
// opens the picture and text editors itself, as the panel's edit buttons do.
bool TfrmMain::ToolsEditElement(TFBLayoutObject *Obj, int) {
    TMainEntries &entries = MainEntries();
    QWidget *view = PageView();
    view->setEnabled(false);
    const auto enableView = qScopeGuard([view] { view->setEnabled(true); });
    if (auto *image = dynamic_cast<TFBImageObject *>(Obj)) {
        if (!EntryAvailable(entries.EditImageObject, "Image editor") || !entries.EditImageObject(*image, this))
            return false;
        editor_->ImageCommand(3, QString(), image);
        return true;
    }
    if (auto *spine = dynamic_cast<TFBSpineObject *>(Obj))
        return EntryAvailable(entries.EditSpineText, "Text editor") && entries.EditSpineText(*editor_, spine, this);
    if (auto *text = dynamic_cast<TFBTextObject *>(Obj))
        return EntryAvailable(entries.EditTextObject, "Text editor") && entries.EditTextObject(*editor_, text, this);
    return LogMissingEntry(false, "Tools panel: element editors");
}

void TfrmMain::ToolsObjectPicked(TFBLayoutObject *, int) { LogMissingEntry(false, "Tools panel: picked element"); }

bool TfrmMain::ToolsHandleBackspace() { return LogMissingEntry(false, "Tools panel: Backspace"); }

bool TfrmMain::ToolsEffectItemAvailable() { return false; }

void TfrmMain::ToolsClickEffectItem(int) { LogMissingEntry(false, "Tools panel: effect menu"); }

void TfrmMain::ToolsDeleteEffect() { LogMissingEntry(false, "Tools panel: effect menu"); }

void TfrmMain::ImagesRefreshUsed() { BrowserFramesRefreshUsed(*this); }

void TfrmMain::LibraryRefresh() {}

void TfrmMain::WorkspaceToolsRefresh() {}

bool TfrmMain::NavigationButtonEnabled(int Code) {
    if (!editor_ || editor_->NoProject)
        return false;
    const TFBEdit &e = *editor_;
    const int current = e.CurrentSpread;
    const int last = static_cast<int>(e.Spreads.size()) - 1;
    // Right to left the first button goes to the last spread, and the
    // buttons that move go the other way.
    if (RightToLeftLayout() && Code >= 4 && Code <= 9) {
        static const int swapped[] = {7, 6, 5, 4, 9, 8};
        Code = swapped[Code - 4];
    }
    switch (Code) {
    case 4:
    case 5:
        return current > 0;
    case 6:
    case 7:
        return current >= 0 && current < last;
    case 8:
        return e.CanExecutePageCommand(4);
    case 9:
        return e.CanExecutePageCommand(5);
    case 10:
        return e.CanExecutePageCommand(7);
    case 11:
        return e.CanExecutePageCommand(6);
    default:
        return false;
    }
}

bool TfrmMain::NavigationSetPageCountAvailable() const { return false; }

void TfrmMain::NavigationSetPageCount(int) { LogMissingEntry(false, "Navigation strip: page count"); }

QString TfrmMain::NavigationPageCountText() const {
    return editor_ && !editor_->NoProject ? QString::number(editor_->GetPageCount()) : QString();
}

QString TfrmMain::ExplorerFolder() const { return BrowserFramesFolder(*this); }
