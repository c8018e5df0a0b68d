#include "workspace/panels/library/fm_library.h"

#include "controls/imagelist/zu_image_list.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/progress/progress_window.h"
#include "controls/templatebox/template_box.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/formats/library_io.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "document/editor/auto_fill.h"
#include "document/editor/book_format.h"
#include "document/editor/fb_edit.h"
#include "document/model/double_page.h"
#include "document/model/single_page.h"
#include "orders/browser/frm_browser.h"
#include "workspace/main/main_entries.h"
#include "ui_fm_library.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolBar>

namespace {

constexpr int kCalendarProduct = 3;

// Menu tags: insert, delete, manage, download.
enum : int { kMenuInsert = 256, kMenuDelete = 257, kMenuManage = 258, kMenuDownload = 259 };

bool On(const QString &Value) { return Value.trimmed() == QLatin1String("1"); }

} // namespace

int LibraryVisibleTabs(const TLibraryTabState &State) {
    int shown = 0;
    const auto show = [&shown](int Tab, bool On) {
        if (On)
            shown |= 1 << Tab;
    };
    if (State.ProjectOpen) {
        if (State.CoverSpread) {
            show(ltCover, !State.HideCover);
        } else {
            show(ltBackground, !State.HideBackground);
            show(ltLayout, !State.HideLayout);
        }
        show(ltEffect, State.EffectEnabled);
    }
    show(ltContent, State.ContentEnabled);
    return shown & ~State.EmptyTabs;
}

bool LibraryShowsNoLibraryPanel(int VisibleTabs) {
    return (VisibleTabs & ((1 << ltCover) | (1 << ltBackground) | (1 << ltLayout) | (1 << ltEffect))) == 0;
}

bool LibraryBoxHasTemplates(const TTemplateBox &Box) {
    for (const auto &[caption, category] : Box.CategoryList())
        for (int i = 0; i < category->Count(); ++i)
            if (category->Items(i)->Enabled)
                return true;
    return false;
}

TLibraryButtons LibraryButtons(const TLibraryButtonState &State) {
    TLibraryButtons b;
    b.GroupButtonsVisible = State.Tab == ltCover || State.Tab == ltBackground || State.Tab == ltLayout;
    b.Insert = State.Ready && State.Selected;
    b.Save = State.Ready && !State.NoTemplateSaving;
    b.Delete = State.Ready && State.Selected && !State.SelectedBuiltIn;
    b.Manage = State.Ready && b.GroupButtonsVisible;
    b.Download = State.Ready;
    return b;
}

bool TemplateFolderRegistered(const QString &Folder) {
    return !Folder.isEmpty() && !ExpandPath(Folder).contains(u'{');
}

QString ProbeEffectKind(const QString &LibraryFile, const QString &EntryName) {
    QString folder;
    if (EntryName.isEmpty() || !CreateUniqueTempFolder(QStringLiteral("effect"), folder))
        return {};
    const auto cleanUp = qScopeGuard([&folder] { DeleteFolderTreeW(folder); });
    try {
        TZuLibReader reader(LibraryFile);
        if (!reader.ReadLibHeader())
            return {};
        QStringList files;
        if (!reader.ExtractEntryFiles(EntryName, QByteArrayLiteral("EFF "), &files, folder))
            return {};
        // Only the descriptor named after the entry, inside the folder.
        const QString descriptor = folder + u'/' + QFileInfo(EntryName).fileName() + QStringLiteral(".data");
        if (!QFileInfo(descriptor).isFile())
            return {};
        return TZuMemIniFile(descriptor).ReadString(QStringLiteral("common"), QStringLiteral("type")).trimmed();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Effect kind of ") + EntryName + QStringLiteral(": ") +
                 QString::fromLocal8Bit(e.what()));
        return {};
    }
}

TfmLibrary::TfmLibrary(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TfmLibrary>()) {
    ui_->setupUi(this);
    const struct {
        const char *name;
        QWidget *sheet;
        QComboBox *combo;
        TTemplateBox *box;
        bool menu;
    } rows[ltCount] = {
        {"cover", ui_->tsCover, ui_->cbCover, ui_->LVC, true},
        {"background", ui_->tsBackground, ui_->cbBackground, ui_->LVB, true},
        {"layout", ui_->tsLayout, ui_->cbLayout, ui_->LVL, true},
        {"effect", ui_->tsEffect, ui_->cbEffect, ui_->LVE, false},
        {"content", ui_->tsContent, ui_->cbContent, ui_->LVO, false},
    };
    for (int i = 0; i < ltCount; ++i) {
        TTabData &t = tabs_[size_t(i)];
        t.Name = QLatin1String(rows[i].name);
        t.LibraryFolder = u'{' + t.Name + u'}';
        t.UserFolder = QStringLiteral("{_") + t.Name + u'}';
        t.DownloadFolder = QStringLiteral("{_t") + t.Name + u'}';
        t.Sheet = rows[i].sheet;
        t.Combo = rows[i].combo;
        t.Box = rows[i].box;
        t.HasMenu = rows[i].menu;
        t.Box->SetThumbSize(64, 64);
        t.Box->SetCanDrag(true);
        t.Box->SetMultiSelect(false);
        t.Box->SetCaptionVisible(i == ltCover || i == ltBackground);
        connect(t.Combo, &QComboBox::activated, this, [this, i] { ComboChange(i); });
        t.Box->OnSelectTemplate = [this, i](TTemplateBox *) { BoxSelect(i); };
    }
    tabs_[ltEffect].Enabled = !On(ReadProductSetting(QStringLiteral("noeffects"), QStringLiteral("engine"))) &&
                              !On(ReadProductSetting(QStringLiteral("simpleeffects"), QStringLiteral("engine")));
    tabs_[ltContent].Enabled = !On(ReadProductSetting(QStringLiteral("nocontent"), QStringLiteral("engine")));
    for (const TTabData &t : tabs_)
        if (!t.Enabled)
            SetTabShown(int(&t - tabs_.data()), false);

    images_ = new TZuImageList(16, 16, this);
    disabledImages_ = new TZuImageList(16, 16, this);
    LoadImageListPair(images_, disabledImages_, QStringLiteral("ZU_IL_LIBRARY"));
    if (RightToLeftLayout())
        for (int i = 0; i < images_->Count(); ++i)
            MirrorImageListPair(images_, disabledImages_, i);

    toolBar_ = new QToolBar(ui_->panToolBar);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    // Unlike the window's tool bar, the panel's buttons start at the right
    // in a right-to-left layout.
    toolBar_->setProperty("mirrorRightToLeft", true);
    toolBar_->setIconSize(QSize(16, 16));
    ui_->panToolBar->layout()->addWidget(toolBar_);
    const auto button = [this](const char *Name, int Image, void (TfmLibrary::*Slot)()) {
        QAction *a = toolBar_->addAction(QString());
        a->setObjectName(QLatin1String(Name));
        QIcon icon(QPixmap::fromImage(images_->GetBitmap(Image)));
        if (disabledImages_->Count() > Image)
            icon.addPixmap(QPixmap::fromImage(disabledImages_->GetBitmap(Image)), QIcon::Disabled);
        a->setIcon(icon);
        connect(a, &QAction::triggered, this, Slot);
    };
    const auto separator = [this](const char *Name) { toolBar_->addSeparator()->setObjectName(QLatin1String(Name)); };
    button("tbInsert", 0, &TfmLibrary::tbInsertClick);
    separator("tbSep1");
    button("tbSave", 1, &TfmLibrary::tbSaveClick);
    button("tbDelete", 2, &TfmLibrary::tbDeleteClick);
    button("tbManage", 3, &TfmLibrary::tbManageClick);
    separator("tbSep2");
    button("tbDownload", 4, &TfmLibrary::tbDownloadClick);

    menu_ = new TZuPopupMenu(this);
    menu_->setObjectName(QStringLiteral("Menu"));
    menu_->SetImages(images_);
    connect(ui_->PageControl, &QTabWidget::currentChanged, this, [this] { UpdateButtons(); });

    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(CurrentLanguage().compare(QLatin1String("chinese"), Qt::CaseInsensitive) == 0 ? 8 : 7);
    ui_->NoLibraryPanel->setFont(font);
    ui_->NoLibraryPanel->setAutoFillBackground(true);
    UpdateTabs();
}

TfmLibrary::~TfmLibrary() {
    // The boxes let go of the menu before it goes.
    for (TTabData &t : tabs_)
        t.Box->SetPopupMenu(nullptr);
}

QString TfmLibrary::Text(const QString &Key) const {
    const QString text = lng_->GetTextW(Key);
    return IsMissingText(text) ? QString() : text;
}

TTemplateBox *TfmLibrary::Box(int Tab) const { return Tab >= 0 && Tab < ltCount ? tabs_[size_t(Tab)].Box : nullptr; }

QComboBox *TfmLibrary::Combo(int Tab) const {
    return Tab >= 0 && Tab < ltCount ? tabs_[size_t(Tab)].Combo : nullptr;
}

int TfmLibrary::ActiveTab() const {
    const QWidget *page = ui_->PageControl->currentWidget();
    for (int i = 0; i < ltCount; ++i)
        if (tabs_[size_t(i)].Sheet == page && TabShown(i))
            return i;
    return -1;
}

void TfmLibrary::SelectTab(int Tab) {
    if (TabShown(Tab))
        ui_->PageControl->setCurrentWidget(tabs_[size_t(Tab)].Sheet);
}

bool TfmLibrary::TabShown(int Tab) const {
    return Tab >= 0 && Tab < ltCount && ui_->PageControl->isTabVisible(ui_->PageControl->indexOf(tabs_[size_t(Tab)].Sheet));
}

void TfmLibrary::SetTabShown(int Tab, bool Shown) {
    ui_->PageControl->setTabVisible(ui_->PageControl->indexOf(tabs_[size_t(Tab)].Sheet), Shown);
}

QWidget *TfmLibrary::NoLibraryPanel() const { return ui_->NoLibraryPanel; }

QAction *TfmLibrary::Button(const char *Name) const {
    for (QAction *a : toolBar_->actions())
        if (a->objectName() == QLatin1String(Name))
            return a;
    return nullptr;
}

bool TfmLibrary::ProjectOpen() const { return edit_ && !edit_->NoProject; }

QString TfmLibrary::ProjectSetting(const char *Section, const char *Key) const {
    return edit_ && edit_->StyleIni ? edit_->StyleIni->ReadString(QLatin1String(Section), QLatin1String(Key)) : QString();
}

void TfmLibrary::BuildMenu() {
    menu_->clear();
    // One group: the items' tags count up from 256 (separators take none).
    static const std::vector<TZuPopupItemInfo> rows = {
        {256, 0, 0, 0}, {256, kPopupSeparator, -1, 0}, {256, 0, 2, 0},
        {256, 0, 3, 0}, {256, kPopupSeparator, -1, 0}, {256, 0, 4, 0},
    };
    BuildPopupMenu(menu_, rows, Text(QStringLiteral("TxtPopup")), [this](QAction *Sender) {
        MenuClick(Sender ? MenuTag(Sender) : 0);
    });
}

void TfmLibrary::MenuClick(int Tag) {
    switch (Tag) {
    case kMenuInsert: tbInsertClick(); break;
    case kMenuDelete: tbDeleteClick(); break;
    case kMenuManage: tbManageClick(); break;
    case kMenuDownload: tbDownloadClick(); break;
    default: break;
    }
}

void TfmLibrary::ApplySwitches() {
    BuildMenu();
    ui_->NoLibraryPanel->setText(Text(QStringLiteral("TxtNoLibrary")));
    const int titles = ReadProductSetting(QStringLiteral("thumbtitle"), QStringLiteral("library")).toInt();
    for (int i = 0; i < ltCount; ++i) {
        TTabData &t = tabs_[size_t(i)];
        if (titles > 0) {
            t.Box->SetCaptionVisible((titles >> i) & 1);
            t.Box->SetCaptionHeight(14);
        }
    }
    const QStringList cover = Text(QStringLiteral("TxtCover")).split(u';');
    const bool calendar = edit_ && edit_->ProductNumber == kCalendarProduct;
    ui_->PageControl->setTabText(ui_->PageControl->indexOf(ui_->tsCover),
                                 calendar && cover.size() > 1 ? cover[1] : cover.value(0));
    for (int i = ltBackground; i < ltCount; ++i) {
        const QString caption = Text(tabs_[size_t(i)].Sheet->objectName() + QStringLiteral("-Caption"));
        if (!caption.isEmpty())
            ui_->PageControl->setTabText(ui_->PageControl->indexOf(tabs_[size_t(i)].Sheet), caption);
    }
    ui_->panToolBar->setVisible(On(ReadProductSetting(QStringLiteral("toolbar"), QStringLiteral("library"))));
    const bool download = On(ReadProductSetting(QStringLiteral("download"), QStringLiteral("library")));
    Button("tbDownload")->setVisible(download);
    Button("tbSep2")->setVisible(download);
    UpdateButtons();
}

void TfmLibrary::ProjectChanged() {
    if (edit_) {
        const TFBBookPart &page = edit_->BookFormat.Parts[spMiddle];
        for (TTabData &t : tabs_) {
            t.Box->SetTemplateWidthMM(edit_->BookFormat.SinglePageLayout ? page.Width : page.Width / 2);
            t.Box->SetTemplateHeightMM(page.Height);
        }
    }
    ApplySwitches();
    Reload(false);
}

void TfmLibrary::LanguageChanged() {
    lng_->ReloadLanguage(true);
    ApplySwitches();
    Reload(true);
    UpdateButtons();
}

void TfmLibrary::Reload(bool KeepCategory) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    for (TTabData &t : tabs_) {
        if (!t.Enabled)
            continue;
        const QString kept = t.Combo->currentText();
        TTemplateBox &box = *t.Box;
        box.ClearThumbs();
        box.ClearCategories();
        box.SetLanguageIndex(GetLanguageIndex());
        if (ProjectOpen()) {
            if (TemplateFolderRegistered(t.LibraryFolder))
                box.LoadFromList(t.LibraryFolder, ExpandPath(QStringLiteral("{style}")), QString(), t.Name, t.Name);
            // Download and user folders add to the library's categories.
            for (const QString &folder : {t.DownloadFolder, t.UserFolder})
                if (TemplateFolderRegistered(folder))
                    box.LoadFolder(folder, t.Name, QString(), true);
            if (TemplateFolderRegistered(t.UserFolder))
                box.LoadCustomisation(t.UserFolder + u'/' + edit_->StyleName + QStringLiteral(".data"));
        }
        {
            const QSignalBlocker quiet(t.Combo);
            box.FillCategoryList(t.Combo, true);
            const int keptIndex = KeepCategory ? t.Combo->findText(kept) : -1;
            t.Combo->setCurrentIndex(keptIndex >= 0 ? keptIndex : (t.Combo->count() > 0 ? 0 : -1));
        }
        ComboChange(int(&t - tabs_.data()));
        QCoreApplication::processEvents();
    }
    // A tab that lost or gained its last template.
    UpdateTabs();
}

void TfmLibrary::ComboChange(int Tab) {
    TTabData &t = tabs_[size_t(Tab)];
    const int index = t.Combo->currentIndex();
    const auto list = t.Box->CategoryList();
    if (index >= 0 && index < int(list.size()) && list[size_t(index)].second)
        t.Box->ShowCategoryByKey(list[size_t(index)].second->Key, false, QString());
    else
        t.Box->ClearThumbs();
    t.Box->verticalScrollBar()->setValue(0);
    UpdateButtons();
}

void TfmLibrary::BoxSelect(int Tab) {
    if (Tab == ltEffect) {
        TTemplateThumb *cell = SelectedCell(tabs_[ltEffect].Box);
        TZuTemplate *record = cell ? cell->Template() : nullptr;
        if (record && record->SourceKind == 1) {
            const QString kind = ProbeEffectKind(ExpandPath(record->FileName), record->BaseName);
            if (!kind.isEmpty())
                record->TemplateType = kind;
        }
    }
    UpdateButtons();
}

void TfmLibrary::UpdateTabs() {
    updating_ = true;
    ui_->PageControl->setUpdatesEnabled(false);
    TLibraryTabState s;
    s.ProjectOpen = ProjectOpen();
    if (s.ProjectOpen) {
        const auto *spread = dynamic_cast<const TFBDoublePage *>(edit_->GetCurrentDoublePage());
        s.CoverSpread = spread && spread->Part == spCover;
        s.HideCover = On(ProjectSetting("cover", "hidelib"));
        s.HideBackground = On(ProjectSetting("background", "hidelib"));
        s.HideLayout = On(ProjectSetting("layout", "hidelib"));
    }
    s.EffectEnabled = tabs_[ltEffect].Enabled;
    s.ContentEnabled = tabs_[ltContent].Enabled;
    for (int i = 0; i < ltCount; ++i)
        if (!LibraryBoxHasTemplates(*tabs_[size_t(i)].Box))
            s.EmptyTabs |= 1 << i;
    const int shown = LibraryVisibleTabs(s);
    for (int i = 0; i < ltCount; ++i)
        SetTabShown(i, (shown >> i) & 1);
    const bool none = LibraryShowsNoLibraryPanel(shown);
    ui_->NoLibraryPanel->setVisible(none);
    ui_->PageControl->setVisible(!none);
    if (s.ProjectOpen && edit_->StyleIni) {
        ui_->panToolBar->setVisible(On(ReadProductSetting(QStringLiteral("toolbar"), QStringLiteral("library"))) &&
                                    !On(ProjectSetting("controls", "hidelibrarytoolbar")));
    }
    ui_->PageControl->setUpdatesEnabled(true);
    updating_ = false;
    UpdateButtons();
}

void TfmLibrary::UpdateButtons() {
    if (updating_)
        return;
    const int tab = ActiveTab();
    TTemplateBox *box = Box(tab);
    TLibraryButtonState s;
    s.Tab = tab;
    s.Ready = box && ProjectOpen() && !ui_->panToolBar->isHidden();
    TTemplateThumb *cell = SelectedCell(box);
    s.Selected = cell != nullptr;
    s.SelectedBuiltIn = cell && cell->IsBuiltIn();
    if (ProjectOpen())
        if (const auto *spread = dynamic_cast<const TFBDoublePage *>(edit_->GetCurrentDoublePage()))
            s.NoTemplateSaving = spread->GetPageOptions() & poNoTemplateSaving;
    const TLibraryButtons b = LibraryButtons(s);
    Button("tbInsert")->setEnabled(b.Insert);
    Button("tbSave")->setEnabled(b.Save);
    Button("tbDelete")->setEnabled(b.Delete);
    Button("tbManage")->setEnabled(b.Manage);
    Button("tbDownload")->setEnabled(b.Download);
    for (const char *name : {"tbSave", "tbDelete", "tbManage", "tbSep1"})
        Button(name)->setVisible(b.GroupButtonsVisible);
    // The boxes of the group tabs get the menu while the tool bar shows.
    for (TTabData &t : tabs_)
        t.Box->SetPopupMenu(t.HasMenu && !ui_->panToolBar->isHidden() ? menu_ : nullptr);
    const auto state = [&s](bool Enabled, bool Visible = true) {
        return (Enabled ? 0 : 32) | (s.Ready && Visible ? 0 : 64);
    };
    ApplyPopupItemStates(menu_, {kMenuInsert, kMenuDelete, kMenuManage, kMenuDownload},
                         {state(b.Insert), state(b.Delete), state(b.Manage),
                          state(b.Download, Button("tbDownload")->isVisible())});
}

TTemplateThumb *TfmLibrary::SelectedCell(TTemplateBox *Box) const {
    if (!Box)
        return nullptr;
    TTemplateThumb *cell = Box->Selection().Focused();
    if (cell && Box->Selection().Contains(cell))
        return cell;
    return Box->Selection().Count() > 0 ? Box->Selection().Items(0) : nullptr;
}

void TfmLibrary::tbInsertClick() {
    const int tab = ActiveTab();
    TTemplateBox *box = Box(tab);
    TTemplateThumb *cell = SelectedCell(box);
    if (!ProjectOpen() || !cell || !cell->Template())
        return;
    const TZuTemplate &t = *cell->Template();
    TFBEdit &e = *edit_;
    if (tab == ltCover) {
        e.ApplyCoverTemplate(ExpandPath(t.FileName));
        return;
    }
    if (tab != ltBackground && tab != ltLayout)
        return;
    TMainEntries &entries = MainEntries();
    if (!EntryAvailable(entries.AskTemplateInsert, "AskTemplateInsert"))
        return;
    TZuAutoFillData data;
    const auto release = qScopeGuard([&data, &e] {
        e.OnProgress = nullptr;
        FreeAutoFillData(data);
    });
    if (!entries.AskTemplateInsert(Text(tab == ltBackground ? QStringLiteral("TxtBackground") : QStringLiteral("TxtLayout")),
                                   t, data))
        return;
    data.UndoFirst = e.SpreadIndexOfPage(data.FirstPage);
    data.UndoLast = e.SpreadIndexOfPage(data.LastPage);
    bool filled = false;
    e.OnProgress = [](TZuProject &, int Percent) {
        if (ProgressWindow)
            ProgressWindow->SetPosition(Percent, 0);
    };
    const TProgressWorker worker = [&](TProgressWindow *, void *, int &, int &, int &, quint8 &Done) {
        try {
            filled = e.AutoFill(data);
        } catch (const std::exception &ex) {
            DebugLog(QStringLiteral("Library insert: ") + QString::fromLocal8Bit(ex.what()));
            filled = false;
        }
        Done = filled ? 2 : 1;
    };
    ProgressExecuteLoop(Text(QStringLiteral("TxtAutoFill")), Text(QStringLiteral("TxtAutoFill2")), nullptr, false,
                        nullptr, worker, nullptr);
    if (!filled)
        LngMessageDlg(Text(QStringLiteral("MsgAutoFillError")), mtError, MsgButtons({mbOK}), 0);
}

void TfmLibrary::tbDeleteClick() {
    TTemplateBox *box = Box(ActiveTab());
    TTemplateThumb *cell = SelectedCell(box);
    if (!cell || cell->IsBuiltIn())
        return;
    if (LngMessageDlg(Text(QStringLiteral("MsgDeleteTemplate")), mtWarning, MsgButtons({mbYes, mbNo}), 0) != mrYes)
        return;
    box->DeleteTemplate(cell);
    UpdateTabs();
}

void TfmLibrary::tbSaveClick() {
    const int tab = ActiveTab();
    if (!ProjectOpen() || tab < ltCover || tab > ltLayout)
        return;
    TMainEntries &entries = MainEntries();
    if (EntryAvailable(entries.ShowTemplateSave, "ShowTemplateSave") && entries.ShowTemplateSave(tab, *Box(tab)))
        Reload(true);
}

void TfmLibrary::tbManageClick() {
    const int tab = ActiveTab();
    if (!ProjectOpen() || tab < ltCover || tab > ltLayout)
        return;
    TMainEntries &entries = MainEntries();
    if (!EntryAvailable(entries.ShowTemplateManager, "ShowTemplateManager"))
        return;
    entries.ShowTemplateManager(tab);
    Reload(true);
}

void TfmLibrary::tbDownloadClick() {
    const int tab = ActiveTab();
    if (tab < 0)
        return;
    const QString url = ExpandUrlPlaceholders(ReadProductSetting(QStringLiteral("url"), QStringLiteral("libdownload")),
                                              {QStringLiteral("library;") + tabs_[size_t(tab)].Name});
    const int width = ReadProductSetting(QStringLiteral("width"), QStringLiteral("libdownload"), QStringLiteral("700")).toInt();
    const int height =
        ReadProductSetting(QStringLiteral("height"), QStringLiteral("libdownload"), QStringLiteral("500")).toInt();
    if (ShowBrowser(Text(QStringLiteral("TxtDownload")), QStringLiteral("libdownload"), url,
                    On(ReadProductSetting(QStringLiteral("navigation"), QStringLiteral("libdownload"))), nullptr,
                    height > 0 ? height : 500, width > 0 ? width : 700))
        Reload(true);
}
