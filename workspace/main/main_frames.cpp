// What the main window asks of the workspace's frames: the explorer and the
// picture list (left), the tools panel and the library (right), the
// workspace tools above the page and the navigation strip below it. Each
// frame is created in its host by CreateFrames; until a frame is part of
// the program its host shows only the panel's header, the calls below write
// one line to the debug log, and the commands that need it stay disabled.

#include "workspace/main/frm_main.h"

#include "ui_frm_main.h"

#include "controls/imagelist/zu_image_list.h"
#include "controls/toolbar/zu_toolbar.h"
#include "controls/views/double_page_preview.h"
#include "controls/views/img_view32.h"
#include "core/diagnostics/debug_log.h"
#include "core/startup/environment.h"
#include "document/editor/fb_edit.h"
#include "document/elements/image_object.h"
#include "document/elements/spine_object.h"
#include "document/elements/text_object.h"
#include "workspace/main/main_entries.h"
#include "workspace/main/page_drops.h"
#include "workspace/panels/fm_navigation.h"
#include "workspace/panels/fm_workspace_tools.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QVBoxLayout>

void TfrmMain::CreateFrames() {
    drops_ = new TPageDrops(*this);
    auto *layout = new QVBoxLayout(NavigationHost());
    layout->setContentsMargins(0, 0, 0, 0);
    navigation_ = new TfmNavigation(NavigationHost());
    layout->addWidget(navigation_);
    navigation_->OnEditCommand = [this](int Code) { NavigationCommand(Code); };
    navigation_->OnShowPage = [this] { PageView()->setFocus(); };
    navigation_->OnCheckSpread = [this] {
        if (EntryAvailable(MainEntries().ShowProjectCheck, "ShowProjectCheck"))
            MainEntries().ShowProjectCheck(3, nullptr);
    };
    // The strip is the editor's navigator from the start.
    navigation_->BindToEditor(editor_.get(), false);
    navigator_ = navigation_->Navigator();
    auto *tools = new QVBoxLayout(WorkspaceToolsHost());
    tools->setContentsMargins(0, 0, 0, 0);
    workspaceTools_ = new TfmWorkspaceTools(WorkspaceToolsHost());
    tools->addWidget(workspaceTools_);
}

void TfrmMain::FramesApplySwitches() {
    LogMissingEntry(false, "Explorer, picture list, tools panel and library frames");
    navigation_->BindToEditor(editor_.get(), true);
    workspaceTools_->BindToEditor(editor_.get());
    WorkspaceToolsHost()->hide();
}

void TfrmMain::FramesBindToProject() {
    navigation_->BindToProject();
    if (navigator_)
        navigator_->UpdateHints();
    workspaceTools_->Refresh();
    // The Edit menu offers what the strip shows.
    const bool strip = !navigation_->isHidden();
    ui_->mnuEditNavigate->menuAction()->setVisible(strip);
    if (!strip || navigation_->Button("tbMoveLeft")->isHidden())
        ui_->mnuEditMove->menuAction()->setVisible(false);
    ui_->mnuEditPages->menuAction()->setVisible(strip && !navigation_->PageCountBox()->isHidden());
}

void TfrmMain::FramesLanguageChanged() { navigation_->UpdateLanguage(); }

void TfrmMain::FramesSaveState() { navigation_->SaveState(); }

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

void TfrmMain::ImagesRefreshUsed() {}

void TfrmMain::LibraryRefresh() {}

void TfrmMain::WorkspaceToolsRefresh() { workspaceTools_->Refresh(); }

bool TfrmMain::NavigationButtonEnabled(int Code) {
    if (!editor_ || editor_->NoProject || Code < 0 || Code > 15)
        return false;
    navigation_->UpdateButtons();
    return (navigation_->EnabledSet() >> Code) & 1;
}

bool TfrmMain::NavigationSetPageCountAvailable() const { return navigation_->PageCountBox()->count() > 0; }

void TfrmMain::NavigationSetPageCount(int Index) { navigation_->SetPageCountByIndex(Index); }

QString TfrmMain::NavigationPageCountText() const {
    return editor_ && !editor_->NoProject ? QString::number(editor_->GetPageCount()) : QString();
}

QString TfrmMain::ExplorerFolder() const { return {}; }
