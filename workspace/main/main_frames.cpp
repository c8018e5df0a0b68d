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
#include "workspace/browser/browser_frames.h"
#include "workspace/main/main_entries.h"
#include "workspace/main/page_drops.h"
#include "workspace/panels/fm_navigation.h"
#include "workspace/panels/fm_workspace_tools.h"
#include "workspace/panels/library/fm_library.h"
#include "workspace/tools/fm_tools.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

TfmTools *ToolsPanel(const TfrmMain &Main) {
    QWidget *host = Main.ToolsHost();
    return host ? host->findChild<TfmTools *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void TfrmMain::CreateFrames() {
    drops_ = new TPageDrops(*this);
    auto *layout = new QVBoxLayout(NavigationHost());
    layout->setContentsMargins(0, 0, 0, 0);
    // The host is as high as the strip makes itself, with or without thumbnails.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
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
    auto *workspaceToolsLayout = new QVBoxLayout(WorkspaceToolsHost());
    workspaceToolsLayout->setContentsMargins(0, 0, 0, 0);
    workspaceTools_ = new TfmWorkspaceTools(WorkspaceToolsHost());
    workspaceToolsLayout->addWidget(workspaceTools_);
    BrowserFramesCreate(*this);

    // The tools panel fills its host; the host gives up its name to it.
    QWidget *toolsHost = ToolsHost();
    toolsHost->setObjectName(QStringLiteral("ToolsHost"));
    auto *toolsLayout = new QVBoxLayout(toolsHost);
    toolsLayout->setContentsMargins(0, 0, 0, 0);
    toolsLayout->addWidget(new TfmTools(toolsHost));

    auto *libraryLayout = new QVBoxLayout(LibraryHost());
    libraryLayout->setContentsMargins(0, 0, 0, 0);
    library_ = new TfmLibrary(LibraryHost());
    library_->SetEditor(editor_.get());
    libraryLayout->addWidget(library_);
    drops_->BindLists();
}

void TfrmMain::FramesApplySwitches() {
    BrowserFramesApplySwitches(*this);
    navigation_->BindToEditor(editor_.get(), true);
    workspaceTools_->BindToEditor(editor_.get());
    WorkspaceToolsHost()->hide();
    if (TfmTools *tools = ToolsPanel(*this))
        tools->UpdateTexts();
    if (library_)
        library_->ApplySwitches();
}

void TfrmMain::FramesBindToProject() {
    BrowserFramesProjectChanged(*this);
    if (TfmTools *tools = ToolsPanel(*this))
        tools->AttachEditor(editor_.get());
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
    if (library_)
        library_->ProjectChanged();
}

void TfrmMain::FramesProjectClosed() {
    navigation_->BindToProject();
    // No tab or template of the closed book stays in the library.
    if (library_)
        library_->ProjectChanged();
}

void TfrmMain::FramesLanguageChanged() {
    BrowserFramesLanguageChanged(*this);
    if (TfmTools *tools = ToolsPanel(*this))
        tools->LanguageChanged();
    navigation_->UpdateLanguage();
    if (navigator_)
        navigator_->UpdateHints();
    if (library_)
        library_->LanguageChanged();
}

void TfrmMain::FramesSaveState() {
    BrowserFramesSaveState(*this);
    navigation_->SaveState();
}

void TfrmMain::ToolsRefresh() {
    if (TfmTools *tools = ToolsPanel(*this))
        tools->UpdateFromSelection();
}

void TfrmMain::ToolsRefreshPosition() {
    if (TfmTools *tools = ToolsPanel(*this))
        tools->UpdatePosition();
}

// The tools panel opens the editor that fits the element, with the page
// view off meanwhile.
bool TfrmMain::ToolsEditElement(TFBLayoutObject *Obj, int Mode) {
    TfmTools *tools = ToolsPanel(*this);
    if (!tools)
        return LogMissingEntry(false, "Tools panel: element editors");
    QWidget *view = PageView();
    view->setEnabled(false);
    const auto enableView = qScopeGuard([view] { view->setEnabled(true); });
    return tools->EditSelectedElement(Mode != 0, Obj);
}

void TfrmMain::ToolsObjectPicked(TFBLayoutObject *Obj, int Param) {
    if (TfmTools *tools = ToolsPanel(*this))
        tools->ObjectPicked(Obj, Param);
}

bool TfrmMain::ToolsHandleBackspace() {
    TfmTools *tools = ToolsPanel(*this);
    return tools && tools->HandleBackspace(Qt::Key_Backspace, QGuiApplication::keyboardModifiers());
}

bool TfrmMain::ToolsEffectItemAvailable() {
    TfmTools *tools = ToolsPanel(*this);
    return tools && tools->EffectMenu();
}

void TfrmMain::ToolsClickEffectItem(int Tag) {
    if (TfmTools *tools = ToolsPanel(*this))
        tools->ClickEffectMenuItem(Tag);
}

void TfrmMain::ToolsDeleteEffect() {
    if (TfmTools *tools = ToolsPanel(*this))
        tools->DeleteEffects();
}

void TfrmMain::ImagesRefreshUsed() { BrowserFramesRefreshUsed(*this); }

void TfrmMain::LibraryRefresh() {
    if (library_)
        library_->UpdateTabs();
}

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

QString TfrmMain::ExplorerFolder() const { return BrowserFramesFolder(*this); }
