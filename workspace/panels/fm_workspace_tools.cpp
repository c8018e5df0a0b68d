#include "workspace/panels/fm_workspace_tools.h"

#include "ui_fm_workspace_tools.h"

#include "controls/imagelist/zu_image_list.h"
#include "controls/toolbar/zu_toolbar.h"
#include "core/i18n/language_source.h"
#include "document/editor/fb_edit.h"

TfmWorkspaceTools::TfmWorkspaceTools(QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TfmWorkspaceTools>()) {
    ui_->setupUi(this);
    images_ = new TZuImageList(16, 16, this);
    disabledImages_ = new TZuImageList(16, 16, this);
    LoadImageListPair(images_, disabledImages_, QStringLiteral("ZU_IL_WORKSPACE"));
    TZuToolBar *bar = ui_->ToolBar;
    bar->SetImages(images_);
    bar->SetDisabledImages(disabledImages_);
    const struct {
        const char *name;
        int image;
        TZuToolbarButtonStyle style;
        int group;
    } buttons[] = {
        {"tbSelect", 0, patbsCheck, 1},    {"tbFreeZoom", 1, patbsCheck, 1}, {"tbSep1", -1, patbsSeparator, 0},
        {"tbZoomFit", 2, patbsButton, 0},  {"tbZoomLeft", 3, patbsButton, 0}, {"tbZoomRight", 4, patbsButton, 0},
        {"tbOptions", 5, patbsButton, 0},
    };
    for (const auto &b : buttons) {
        auto *button = new TZuToolbarButton(bar);
        button->setObjectName(QLatin1String(b.name));
        button->SetStyle(b.style);
        button->SetImageIndex(b.image);
        if (b.group)
            button->SetGroupIndex(b.group);
        connect(button, &TZuToolbarButton::clicked, this, [this, button] { ButtonClick(button); });
    }
    Button("tbOptions")->SetAlignRight(true);
    bar->ArrangeButtons();
    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();
}

TfmWorkspaceTools::~TfmWorkspaceTools() = default;

TZuToolbarButton *TfmWorkspaceTools::Button(const char *Name) const {
    return ui_->ToolBar->findChild<TZuToolbarButton *>(QLatin1String(Name));
}

void TfmWorkspaceTools::ButtonClick(QObject *Sender) {
    if (!edit_ || !Sender)
        return;
    if (Sender == Button("tbSelect"))
        edit_->SetWorkspaceTool(1);
    else if (Sender == Button("tbFreeZoom"))
        edit_->SetWorkspaceTool(2);
    Refresh();
}

void TfmWorkspaceTools::BindToEditor(TFBEdit *Edit) {
    edit_ = Edit;
    hide();
}

void TfmWorkspaceTools::Refresh() {
    const quint8 tool = edit_ ? edit_->WorkspaceTool : 0;
    Button("tbSelect")->SetDown(tool == 1);
    Button("tbFreeZoom")->SetDown(tool == 2);
}
