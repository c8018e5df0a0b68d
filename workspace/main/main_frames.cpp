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
#include "workspace/main/main_entries.h"
#include "workspace/tools/fm_tools.h"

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

    // The tools panel fills its host; the host gives up its name to it.
    QWidget *toolsHost = ToolsHost();
    toolsHost->setObjectName(QStringLiteral("ToolsHost"));
    auto *toolsLayout = new QVBoxLayout(toolsHost);
    toolsLayout->setContentsMargins(0, 0, 0, 0);
    toolsLayout->addWidget(new TfmTools(toolsHost));
}

void TfrmMain::FramesApplySwitches() {
    if (TfmTools *tools = ToolsPanel(*this))
        tools->UpdateTexts();
    LogMissingEntry(false, "Explorer, picture list, tools panel, library and workspace tools frames");
}

void TfrmMain::FramesBindToProject() {
    if (TfmTools *tools = ToolsPanel(*this))
        tools->AttachEditor(editor_.get());
    if (navigator_)
        navigator_->UpdateHints();
}

void TfrmMain::FramesLanguageChanged() {
    if (TfmTools *tools = ToolsPanel(*this))
        tools->LanguageChanged();
    if (navigator_)
        navigator_->UpdateHints();
}

void TfrmMain::FramesSaveState() {}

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

void TfrmMain::ImagesRefreshUsed() {}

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

QString TfrmMain::ExplorerFolder() const { return {}; }
