/*
 * Builds and runs the application's main window: it lays out the generated form, creates the
 * single TFBEdit on the page view and routes the editor's callbacks to UpdateCommands,
 * UpdateStatus and UpdatePageSelection, which bring menus, tool bar and status panels in line with
 * the project. User settings and product switches decide which commands exist; the window's layout
 * is written back to the "dialogs" section and read again at start. FormCreate's order matters:
 * the editor must exist before ApplySettings, and the add menu before ApplyGuiSwitches. A
 * file-wide pointer names the live window, a timer queue runs work once nothing is busy, and
 * closing goes through saving the project and the layout.
 */
#include "workspace/main/frm_main.h"

#include "controls/dialogs/frm_tips.h"
#include "controls/dialogs/project_info.h"
#include "controls/dialogs/zu_dialogs.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/layout/control_layout.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/misc/zu_paint_panel.h"
#include "controls/panels/zu_panel.h"
#include "controls/progress/progress_window.h"
#include "controls/splitter/splitter_ex.h"
#include "controls/toolbar/zu_toolbar.h"
#include "controls/views/double_page_preview.h"
#include "controls/views/img_view32.h"
#include "core/diagnostics/crash_handler.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/custom_strings.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "core/startup/program_main.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/single_instance.h"
#include "core/util/units.h"
#include "document/editor/fb_edit.h"
#include "document/model/double_page.h"
#include "document/files/project_lifecycle.h"
#include "editors/magnifier/frm_magnifier.h"
#include "workspace/main/main_entries.h"
#include "workspace/main/main_rules.h"
#include "workspace/main/status_panels.h"

#include "ui_frm_main.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QGridLayout>
#include <QWidgetAction>

#include <algorithm>
#include <utility>

namespace {

// Set by FormCreate and cleared by the destructor only when it still points at that window;
// Instance() returns it.
TfrmMain *g_main = nullptr;

// The action that stands for a menu item or a sub-menu.
QAction *ItemOf(QObject *Item) {
    // A sub-menu is handled through its entry in the parent menu, so hiding or disabling it acts
    // on that entry.
    if (auto *menu = qobject_cast<QMenu *>(Item))
        return menu->menuAction();
    return qobject_cast<QAction *>(Item);
}

// Acts on the action when there is one, else on the widget; any other object, null included, is
// left alone.
void Enable(QObject *Item, bool On) {
    if (QAction *a = ItemOf(Item))
        a->setEnabled(On);
    else if (auto *w = qobject_cast<QWidget *>(Item))
        w->setEnabled(On);
}

void Show(QObject *Item, bool On) {
    if (QAction *a = ItemOf(Item))
        a->setVisible(On);
    else if (auto *w = qobject_cast<QWidget *>(Item))
        w->setVisible(On);
}

// For widgets isHidden() is used, so a widget inside a window that is not shown yet still counts
// as visible unless it was hidden itself.
bool Visible(QObject *Item) {
    if (QAction *a = ItemOf(Item))
        return a->isVisible();
    auto *w = qobject_cast<QWidget *>(Item);
    return w && !w->isHidden();
}

// A small filled circle: the kind items of View > Extras show it while the
// extras are hidden, so that the hidden choice stays visible.
QIcon BulletIcon() {
    // 16x16 and transparent, with a dark dot of radius 3 at its centre.
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawEllipse(QPointF(8, 8), 3, 3);
    return QIcon(QPixmap::fromImage(img));
}

// Starting widths of status panels 0 to 4; panels 0 and 1 may be widened in SetupWorkspace.
constexpr int kStatusWidths[5] = {150, 150, 70, 24, 200};

} // namespace

// ---------------------------------------------------------------------------
// Creation and destruction

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent), ui_(std::make_unique<Ui::TfrmMain>()) { FormCreate(); }

TfrmMain::~TfrmMain() {
    // Set first, so UpdateCommands, UpdateStatus, UpdatePageSelection and EditorChanged do nothing
    // during teardown.
    destroying_ = true;
    if (g_main == this)
        g_main = nullptr;
    qApp->removeEventFilter(this);
    SetWaitCursor(false);
    // A QPointer yields null once its object is gone, so an already closed magnifier makes this a
    // no-op.
    delete magnifier_.data();
    // The editor's hooks go before the editor does.
    UnbindEditor();
    // The navigator's callbacks capture this window and are cleared before the window goes.
    if (navigator_)
        navigator_->OnSelect = nullptr, navigator_->OnDblClick = nullptr, navigator_->OnMoveSpread = nullptr;
    // The popup goes before the editor, after UnbindEditor has cleared the editor's PopupMenu
    // pointer to it.
    delete objectPopup_;
    objectPopup_ = nullptr;
    editor_.reset();
    const QString tmp = ExpandPath(QStringLiteral("{_tmp}"));
    // The temporary folder is deleted only when its name was expanded, not left starting with a
    // placeholder brace.
    if (!tmp.startsWith(QLatin1Char('{')))
        DeleteFolderTreeW(tmp);
}

TfrmMain *TfrmMain::Instance() { return g_main; }

std::vector<TMainPlugIn> &TfrmMain::PlugIns() {
    // One list for the whole run, created on first use; RunPlugInHook walks it in insertion order.
    static std::vector<TMainPlugIn> entries;
    return entries;
}

std::unique_ptr<TfrmMain> TfrmMain::Create() {
    try {
        return std::make_unique<TfrmMain>();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Main window: ") + QString::fromLocal8Bit(e.what()));
        // The window's own language source cannot be used here, so the text is read straight from
        // the main language file; the caller gets null.
        LngMessageDlg(GetLngTextW(MainLanguageFile(), CurrentOrDefaultLanguage(), QStringLiteral("frmMain"),
                                  QStringLiteral("MsgIntegrityError")),
                      mtError, MsgButtons({mbOK}), 0);
        return nullptr;
    }
}

QString TfrmMain::Text(const QString &Key) const { return lngSource_->GetTextW(Key); }
TImgView32 *TfrmMain::PageView() const { return ui_->Image; }
TZuMessageBarContainer *TfrmMain::MessageBar() const { return ui_->MessageBar; }
TZuToolBar *TfrmMain::ToolBar() const { return ui_->ToolBar; }
QMenu *TfrmMain::PagesMenu() const { return ui_->mnuEditPages; }
QWidget *TfrmMain::ExplorerHost() const { return ui_->Explorer; }
QWidget *TfrmMain::ImagesHost() const { return ui_->Images; }
QWidget *TfrmMain::ToolsHost() const { return ui_->Tools; }
QWidget *TfrmMain::LibraryHost() const { return ui_->Lib; }
QWidget *TfrmMain::WorkspaceToolsHost() const { return ui_->WorkspaceTools; }
QWidget *TfrmMain::NavigationHost() const { return ui_->Navigation; }
TStatusPanel *TfrmMain::StatusPanel(int Index) const {
    // Null for any index outside the created panels.
    return Index >= 0 && Index < static_cast<int>(statusPanels_.size()) ? statusPanels_[static_cast<size_t>(Index)]
                                                                         : nullptr;
}

void TfrmMain::FormCreate() {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QCoreApplication::applicationName());
    QToolTip::setFont(QFont(QStringLiteral("Tahoma")));
    ui_->sepOrderPrice->setSeparator(true);
    // Set early, so Instance() already returns this window while the steps below run.
    g_main = this;

    menuImages_ = new TZuImageList(16, 16, this);
    menuImagesDisabled_ = new TZuImageList(16, 16, this);
    toolBarImages_ = new TZuImageList(24, 24, this);
    toolBarImagesDisabled_ = new TZuImageList(24, 24, this);

    // The status bar's five panels.
    for (int i = 0; i < 5; ++i) {
        // Panels 1 and 2 are centred; 0 to 2 are drawn by StatusDrawPanel with an icon.
        const Qt::Alignment align = i == 1 || i == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        auto *panel = new TStatusPanel(i, kStatusWidths[i], align, ui_->Status);
        // The last one reaches the bar's end (its width is the least), as a
        // status bar's last part does: the format's name stands whole.
        if (i == 4)
            panel->setMaximumWidth(QWIDGETSIZE_MAX);
        panel->SetOwnerDraw(i < 3);
        panel->OnDraw = [this](TStatusPanel &p, QPainter &c, const QRect &r) { StatusDrawPanel(p, c, r); };
        // Only the last panel takes stretch 1 and so takes up the spare width.
        ui_->Status->addWidget(panel, i == 4 ? 1 : 0);
        statusPanels_.push_back(panel);
    }
    ui_->Status->setSizeGripEnabled(true);

    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    // The language is loaded before the captions are stored, so BaseCaption holds the translated
    // text that UpdateCommands and UndoCaption build from.
    lngSource_->Loaded();
    // The captions as translated, before the window adds to them.
    for (QAction *a : findChildren<QAction *>())
        a->setProperty("BaseCaption", a->text());

    openDialog_ = new TZuOpenDialog(this);
    openDialog_->setObjectName(QStringLiteral("OpenDialog"));
    saveDialog_ = new TZuSaveDialog(this);
    saveDialog_->setObjectName(QStringLiteral("SaveDialog"));
    saveDialog_->SetOptions(saveDialog_->Options() | ofOverwritePrompt);

    xpMenu_ = new TZuMenu(this);
    xpMenu_->setObjectName(QStringLiteral("XPMenu"));
    xpMenu_->Loaded();

    // SetupWorkspace creates editor_, which ApplySettings and later steps dereference;
    // ConnectCommands creates the add menu whose QR item ApplyGuiSwitches looks up.
    SetupWorkspace();
    ConnectCommands();
    CreateFrames();
    ApplySettings(true);
    ApplyGuiSwitches();
    BuildObjectPopup();
    LibraryRefresh();

    // Arguments sent by a second start of the program arrive here and go to WMCopyData.
    if (TSingleInstanceGuard *guard = NamedMutex())
        connect(guard, &TSingleInstanceGuard::ArgumentReceived, this, &TfrmMain::WMCopyData);
    // Application-wide: eventFilter needs tool tips of every widget and the show and hide of
    // progress windows.
    qApp->installEventFilter(this);
}

void TfrmMain::SetupWorkspace() {
    // Drops onto the page view.
    ui_->Image->setAcceptDrops(true);

    LoadImageListPair(toolBarImages_, toolBarImagesDisabled_, QStringLiteral("ZU_IL_TOOLBAR"));
    ui_->ToolBar->SetImages(toolBarImages_);
    ui_->ToolBar->SetDisabledImages(toolBarImagesDisabled_);
    ui_->ToolBar->SetButtonWidth(33);
    ui_->ToolBar->SetButtonHeight(32);
    ScaleStatusPanels(ui_->Status);
    // The position and size panels take their widest value whole: four
    // places (pixels, or a cover's millimetres) and a sign, after the picture.
    for (const auto &[index, widest] : {std::pair{0, "-0000.00 / -0000.00 mm"}, std::pair{1, "0000.00 x 0000.00 mm"}}) {
        TStatusPanel *panel = statusPanels_[static_cast<size_t>(index)];
        // 20 px leaves room for the icon, matching the text offset in StatusDrawPanel, plus 4 px
        // and both frames. A sample 150 px wide with a 1 px frame needs 176 px; a wider panel is
        // never shrunk.
        const int needed = 20 + panel->fontMetrics().horizontalAdvance(QLatin1String(widest)) + 4 +
                           2 * panel->frameWidth();
        if (panel->width() < needed)
            panel->setFixedWidth(needed);
    }

    // The three strips are appended to one pair of lists; StatusDrawPanel draws icons 14 to 17
    // from the combined list.
    for (const char *name : {"ZU_IL_STANDARD", "ZU_IL_EXTRA", "ZU_IL_NAVI"})
        LoadImageListPair(menuImages_, menuImagesDisabled_, QLatin1String(name));
    ui_->MessageBar->ImageList = menuImages_;
    ui_->MessageBar->OnClick = [this](TZuMessageBar *bar) { MessageBarClick(bar); };

    // PanelHeaderDraw draws the panel headers with this picture when it exists.
    RegisterNamedImage(QStringLiteral("caption"), ExpandPath(QStringLiteral("{data}/caption.png")));
    for (TZuPanel *header : {ui_->ppanBrowser, ui_->ppanImages, ui_->ppanToolbox, ui_->ppanLayouts})
        header->OnDraw = [this](TZuPanel *sender, QPainter &canvas) { PanelHeaderDraw(sender, canvas); };

    const QString logo = ExpandPath(QStringLiteral("{data}/logo.png"));
    QImage picture;
    // A missing or unreadable logo is hidden; it is clickable only when the product names a help
    // support entry.
    if (QFileInfo(logo).isFile() && picture.load(logo)) {
        ui_->imgLogo->SetPicture(picture);
        ui_->imgLogo->setFixedWidth(picture.width());
        if (!ReadProductSetting(QStringLiteral("support"), QStringLiteral("help")).isEmpty()) {
            ui_->imgLogo->setCursor(Qt::PointingHandCursor);
            connect(ui_->imgLogo, &TZuToolBarImage::clicked, this, [this] { mnuHelpClick(ui_->imgLogo); });
        }
    } else {
        ui_->imgLogo->hide();
    }
    ui_->imgLogo->SetAlignRight(true);
    ui_->tbFacebook->SetAlignRight(true);
    ui_->tbTwitter->SetAlignRight(true);

    // The splitters: the left panel, the page, the right panel.
    ui_->splMain->setStretchFactor(0, 0);
    ui_->splMain->setStretchFactor(1, 1);
    ui_->splMain->setStretchFactor(2, 0);
    // Starting sizes only: with the stretch factors above just the page column follows a resize,
    // and PlaceSplitters later puts the stored left width in place.
    ui_->splMain->setSizes({260, 700, 280});
    const bool rtl = RightToLeftLayout();
    if (TSplitterEx *left = ui_->splMain->SplitterHandle(1)) {
        left->setObjectName(QStringLiteral("SplitterLeft"));
        left->SetAlign(rtl ? saRight : saLeft);
        // The same 190 to 400 px range PlaceSplitters clamps the stored width to.
        left->MinDragSize = 190;
        left->MaxDragSize = 400;
        // Maximize and restore of both handles go to mnuWindowClick with the handle as sender.
        connect(left, &TSplitterEx::OnMaximize, this, [this, left] { mnuWindowClick(left); });
        connect(left, &TSplitterEx::OnRestore, this, [this, left] { mnuWindowClick(left); });
    }
    if (TSplitterEx *right = ui_->splMain->SplitterHandle(2)) {
        right->setObjectName(QStringLiteral("SplitterRight"));
        right->SetAlign(rtl ? saLeft : saRight);
        // The right panel's width cannot be dragged, only maximized or restored.
        right->SetAllowDrag(false);
        connect(right, &TSplitterEx::OnMaximize, this, [this, right] { mnuWindowClick(right); });
        connect(right, &TSplitterEx::OnRestore, this, [this, right] { mnuWindowClick(right); });
    }
    if (TSplitterEx *h = ui_->splLeft->SplitterHandle(1)) {
        h->setObjectName(QStringLiteral("SplitterExLeft"));
        h->SetAlign(saTop);
    }
    if (TSplitterEx *h = ui_->splRight->SplitterHandle(1)) {
        h->setObjectName(QStringLiteral("SplitterExRight"));
        h->SetAlign(saBottom);
    }

    // The one editor of the run, on the page view.
    TImage32 &image = ui_->Image->Image();
    // The editor draws on the view's image and its layers; BindEditor right after ensures its
    // first callbacks reach the window.
    editor_ = std::make_unique<TFBEdit>(&image, &image.Layers());
    BindEditor();
    // No project yet: the plain workspace, with its paint stages.
    editor_->SetWorkspaceMode(5);
}

// Every callback captures this window; UnbindEditor clears each one again.
void TfrmMain::BindEditor() {
    TFBEdit &e = *editor_;
    e.OnChange = [this](TZuProject &, quint32 Parts, qint32 Detail) { EditorChanged(Parts, Detail); };
    e.OnEditObject = [this](TFBEdit &, TFBLayoutObject *Obj, int Tab) { EditorEditObject(Obj, Tab); };
    e.OnNavigate = [this](TFBEdit &) { EditorProjectChanged(); };
    e.OnContextMenu = [this](TFBEdit &, TFBLayoutObject *Obj, const QPoint &P) { EditorContextMenu(Obj, P); };
    e.OnObjectPicked = [this](TFBEdit &, TFBLayoutObject *Obj, int Param) { ToolsObjectPicked(Obj, Param); };
    e.OnPaint = nullptr;
    ui_->Image->Image().OnResize = [this](TImage32 &) { ImageResize(); };
    // Gives eventFilter the paints of the page view.
    ui_->Image->viewport()->installEventFilter(this);
    SetTipBarHost([this](const QString &Name, int ImageIndex) { ShowTipBar(Name, ImageIndex); });
    TCrashEditorHooks hooks;
    // The crash hooks write layer and project data only while the editor exists, the latter only
    // with a project open.
    hooks.WriteLayerInfo = [this](const QString &FileName) {
        if (editor_)
            editor_->WriteLayerInfo(FileName, &ui_->Image->Image());
    };
    hooks.WriteProjectDat = [this](const QString &FileName) {
        if (editor_ && !editor_->NoProject)
            editor_->WriteProjectDat(FileName, 1);
    };
    SetCrashEditorHooks(std::move(hooks));
    // Without a project both codes are empty strings.
    SetProjectIdHooks(
        [this] { return editor_ && !editor_->NoProject ? editor_->GetProductCode() : QString(); },
        [this] { return editor_ && !editor_->NoProject ? editor_->GetFormatCode() : QString(); });
}

void TfrmMain::UnbindEditor() {
    // The process-wide hooks are cleared even when no editor exists.
    SetTipBarHost(nullptr);
    SetCrashEditorHooks({});
    SetProjectIdHooks(nullptr, nullptr);
    ui_->Image->Image().OnResize = nullptr;
    if (!editor_)
        return;
    editor_->OnChange = nullptr;
    editor_->OnEditObject = nullptr;
    editor_->OnNavigate = nullptr;
    editor_->OnContextMenu = nullptr;
    editor_->OnObjectPicked = nullptr;
    editor_->OnPaint = nullptr;
    editor_->OnProgress = nullptr;
    // PopupMenu and Navigator point at objects that the destructor removes after this.
    editor_->PopupMenu = nullptr;
    editor_->Navigator = nullptr;
}

void TfrmMain::ConnectCommands() {
    // Connects by the sender's type and passes it on, so one handler serves a menu item and its
    // button; other types stay unconnected.
    const auto bind = [this](QObject *item, void (TfrmMain::*handler)(QObject *)) {
        if (auto *a = qobject_cast<QAction *>(item))
            connect(a, &QAction::triggered, this, [this, a, handler] { (this->*handler)(a); });
        else if (auto *b = qobject_cast<TZuToolbarButton *>(item))
            connect(b, &TZuToolbarButton::clicked, this, [this, b, handler] { (this->*handler)(b); });
        else if (auto *d = qobject_cast<TZuToolbarDropDownButton *>(item))
            connect(d, &TZuToolbarDropDownButton::clicked, this, [this, d, handler] { (this->*handler)(d); });
    };
    const struct {
        const char *prefix;
        void (TfrmMain::*handler)(QObject *);
    } menus[] = {
        {"mnuFile", &TfrmMain::mnuFileClick},     {"mnuEdit", &TfrmMain::mnuEditClick},
        {"mnuObject", &TfrmMain::mnuObjectClick}, {"mnuExtra", &TfrmMain::mnuExtrasClick},
        {"mnuOrder", &TfrmMain::mnuOrderClick},   {"mnuView", &TfrmMain::mnuViewClick},
        {"mnuWindow", &TfrmMain::mnuWindowClick}, {"mnuHelp", &TfrmMain::mnuHelpClick},
    };
    // Separators and sub-menu entries get no handler; every other action goes to the first handler
    // whose prefix starts its name.
    for (QAction *a : findChildren<QAction *>()) {
        if (a->isSeparator() || a->menu())
            continue;
        for (const auto &m : menus)
            if (a->objectName().startsWith(QLatin1String(m.prefix))) {
                bind(a, m.handler);
                break;
            }
    }
    const struct {
        QObject *item;
        void (TfrmMain::*handler)(QObject *);
    } buttons[] = {
        {ui_->tbNew, &TfrmMain::mnuFileClick},          {ui_->tbNewFromTemplate, &TfrmMain::mnuFileClick},
        {ui_->tbOpen, &TfrmMain::mnuFileClick},         {ui_->tbSave, &TfrmMain::mnuFileClick},
        {ui_->tbUndo, &TfrmMain::mnuEditClick},         {ui_->tbRedo, &TfrmMain::mnuEditClick},
        {ui_->tbQuickAssistant, &TfrmMain::mnuEditClick}, {ui_->tbShare, &TfrmMain::mnuEditClick},
        {ui_->tbObjectDelete, &TfrmMain::mnuObjectClick}, {ui_->tbObjectPaste, &TfrmMain::mnuObjectClick},
        {ui_->tbObjectCopy, &TfrmMain::mnuObjectClick}, {ui_->tbObjectCut, &TfrmMain::mnuObjectClick},
        {ui_->tbOrder, &TfrmMain::mnuOrderClick},       {ui_->tbPreview, &TfrmMain::mnuViewClick},
        {ui_->tbHelp, &TfrmMain::mnuHelpClick},         {ui_->tbTwitter, &TfrmMain::mnuHelpClick},
        {ui_->tbFacebook, &TfrmMain::mnuHelpClick},     {ui_->tbObject, &TfrmMain::mnuObjectClick},
    };
    // Buttons reach the same handlers as the menu items, with the button itself as sender.
    for (const auto &b : buttons)
        bind(b.item, b.handler);

    // Tool bar pictures and dividers.
    const struct {
        TZuToolbarButton *button;
        int image;
    } glyphs[] = {
        {ui_->tbNew, 0},           {ui_->tbNewFromTemplate, 19}, {ui_->tbOpen, 1},        {ui_->tbSave, 2},
        {ui_->tbUndo, 10},         {ui_->tbRedo, 11},            {ui_->tbQuickAssistant, 18}, {ui_->tbShare, 20},
        {ui_->tbObjectDelete, 17}, {ui_->tbObjectPaste, 16},     {ui_->tbObjectCopy, 15},  {ui_->tbObjectCut, 14},
        {ui_->tbOrder, 4},         {ui_->tbPreview, 3},          {ui_->tbHelp, 9},         {ui_->tbTwitter, 22},
        {ui_->tbFacebook, 21},
    };
    // Indexes into the 24x24 tool bar strip loaded in SetupWorkspace.
    for (const auto &g : glyphs)
        g.button->SetImageIndex(g.image);
    for (TZuToolbarButton *sep : {ui_->tbSep1, ui_->tbSep2, ui_->tbSep3, ui_->tbSep4, ui_->tbSep5, ui_->tbSep6,
                                  ui_->tbSep7})
        sep->SetStyle(patbsDivider);
    ui_->tbObject->SetImageIndex(12);
    // Stays disabled until UpdateCommands finds an open project that allows creative mode.
    ui_->tbObject->setEnabled(false);

    // The drop-down menu of the add button.
    pmnuObjects_ = new TZuPopupMenu(this);
    pmnuObjects_->setObjectName(QStringLiteral("pmnuObjects"));
    // The items start without text; ApplyTexts runs after every item named here exists.
    for (const char *name : {"pmnuObjectImage", "pmnuObjectText", "pmnuObjectPageNumbers", "pmnuObjectQRCode"}) {
        auto *a = pmnuObjects_->addAction(QString());
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, a] { mnuObjectClick(a); });
    }
    ui_->tbObject->SetDropDownMenu(pmnuObjects_);
    lngSource_->ApplyTexts();
}

// ---------------------------------------------------------------------------
// Settings and switches

void TfrmMain::ApplySettings(bool Initial) {
    // Reads the user's settings into the editor and the window; Initial is true only from
    // FormCreate.
    TFBEdit &e = *editor_;
    // eventFilter drops tool tips in this window while this is false.
    hintsShown_ = UserIniReadBool(QStringLiteral("settings"), QStringLiteral("tooltips"));
    e.UpdateLanguage();

    // While languageswap holds any value the language is not changed here; a later call only tells
    // the user to restart.
    if (!UserIniReadString(QStringLiteral("common"), QStringLiteral("languageswap")).isEmpty()) {
        if (!Initial)
            LngMessageDlg(Text(QStringLiteral("MsgLanguageRestart")), mtInformation, MsgButtons({mbOK}), 0);
    } else {
        const QString language = UserIniReadString(QStringLiteral("common"), QStringLiteral("language"));
        // Compared without case, so stored "DE" and loaded "de" count as the same and nothing
        // reloads.
        if (!language.isEmpty() && language.compare(lngSource_->Language(), Qt::CaseInsensitive) != 0) {
            SetCurrentLanguage(language.toLower());
            lngSource_->ReloadLanguage(true);
            // The reload replaced the captions, so the stored base captions are taken again.
            for (QAction *a : findChildren<QAction *>())
                a->setProperty("BaseCaption", a->text());
            FramesLanguageChanged();
            BuildObjectPopup();
            // Page-count items get their text anew from the count stored on each.
            for (QAction *a : ui_->mnuEditPages->actions())
                if (MenuTag(a) == 256)
                    a->setText(FillTextArgs(Text(QStringLiteral("TxtPages")), {a->property("Pages").toString()}));
        }
    }

    // The grid, in the workspace's millimetres.
    e.BeginUpdate();
    {
        const int measure = UserIniReadInteger(QStringLiteral("settings"), QStringLiteral("measure"));
        const int style = UserIniReadInteger(QStringLiteral("settings"), QStringLiteral("grid_style"));
        // Clamped to fit quint8: a stored 300 becomes 255 and -1 becomes 0.
        e.Grid->SetStyle(static_cast<quint8>(std::clamp(style, 0, 255)));
        const double size =
            MeasureToMM(measure, WorkingResolution, UserIniReadFloat(QStringLiteral("settings"), QStringLiteral("grid_size")));
        // A size of zero, below zero or not finite leaves the grid size as it was.
        if (size > 0 && std::isfinite(size))
            e.Grid->SetSize(static_cast<float>(size));
        if (!e.NoProject) {
            TFBPageGeometry geometry;
            e.GetPageGeometry(geometry);
            e.Grid->SetOrigin(geometry.GridOrigin);
        }
        const double snap = UserIniReadFloat(QStringLiteral("settings"), QStringLiteral("grid_rotationsnap"));
        // Only 0 up to below 360 is taken; 360 or a negative value keeps the old snap.
        if (snap >= 0 && snap < 360)
            e.Grid->SetRotationSnap(static_cast<float>(snap));
        e.Grid->SetColor(GridColorOf(UserIniReadString(QStringLiteral("settings"), QStringLiteral("grid_color")), style));
    }
    e.EndUpdate();
    if (e.Navigator)
        e.Navigator->RefreshChanged();

    e.SetAutoSaveInterval(AutoSaveMinutesOf(UserIniReadInteger(QStringLiteral("settings"), QStringLiteral("autosave"))),
                          true);

    const int measure = UserIniReadInteger(QStringLiteral("settings"), QStringLiteral("measure"));
    CurrentMeasure = std::clamp(measure, 0, 4);
    // Clamped index into the unit list: measure 2 gives "cm", a stored 7 becomes 4 and gives "pt".
    CurrentMeasureUnit = QStringLiteral("px;mm;cm;'';pt").section(QLatin1Char(';'), CurrentMeasure, CurrentMeasure);

    panelCaptions_ = Text(QStringLiteral("TxtPanelCaptions")).split(QLatin1Char(';'));
    ui_->MessageBar->ButtonHint = Text(QStringLiteral("TxtMsgBarClose"));
    // Accepts every line-ending style, so one undo name per line whatever the file uses.
    undoNames_ = Text(QStringLiteral("TxtUndoRedo")).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    UpdateHelpCaptions();
    UpdateDialogFilters();

    // Without a project the plain workspace's mode 5 stays.
    if (!e.NoProject)
        e.SetWorkspaceMode(static_cast<quint8>(
            std::clamp(UserIniReadInteger(QStringLiteral("settings"), QStringLiteral("workspace")), 0, 4)));
    if (Initial)
        SetCreativeMode(UserIniReadBool(QStringLiteral("dialogs"), QStringLiteral("creative_mode")), false);

    for (TZuPanel *header : {ui_->ppanBrowser, ui_->ppanImages, ui_->ppanToolbox, ui_->ppanLayouts})
        header->update();
    // 25 is 1 + 8 + 16: the selection panels, and the title and format panel, which need 8 and 16
    // together.
    UpdateStatus(25);
}

void TfrmMain::UpdateHelpCaptions() {
    const QString title = QCoreApplication::applicationName();
    // Each caption is read under its item's name plus "-Caption", with the application name filled
    // in.
    for (QAction *a : {ui_->mnuHelpUpdate, ui_->mnuHelpWebsite, ui_->mnuHelpFacebook, ui_->mnuHelpTwitter})
        a->setText(FillTextArgs(Text(a->objectName() + QStringLiteral("-Caption")), {title}));
}

void TfrmMain::UpdateDialogFilters() {
    const QString ext = ProjectExtension();
    // For an extension ".xyz" the arguments are the product title, "*.XYZ" and "*.xyz", and the
    // default extension becomes "xyz".
    const QStringList args = {ReadProductSetting(QStringLiteral("title")), QLatin1Char('*') + ext.toUpper(),
                              QLatin1Char('*') + ext.toLower()};
    openDialog_->SetFilter(FillTextArgs(Text(QStringLiteral("OpenDialog-Filter")), args));
    saveDialog_->SetFilter(FillTextArgs(Text(QStringLiteral("SaveDialog-Filter")), args));
    QString bare = ext.toLower();
    if (bare.startsWith(QLatin1Char('.')))
        bare.remove(0, 1);
    openDialog_->SetDefaultExt(bare);
    saveDialog_->SetDefaultExt(bare);
}

void TfrmMain::ApplyGuiSwitches() {
    // Raised while the switches change menus; the counter is lowered after the catch, so an
    // exception cannot leave it raised.
    ++updatingCount_;
    try {
        xpMenu_->SetActive(true);
        xpMenu_->ActivateComponents(this, true);
        AdjustChineseFonts(CurrentLanguage(), {ui_->MessageBar}, 0);

        if (RightToLeftLayout()) {
            // In right-to-left layouts first/last and previous/next trade captions, and their base
            // captions follow.
            SwapHintOrCaption(ui_->mnuEditNaviFirst, ui_->mnuEditNaviLast);
            SwapHintOrCaption(ui_->mnuEditNaviPrev, ui_->mnuEditNaviNext);
            for (QAction *a : {ui_->mnuEditNaviFirst, ui_->mnuEditNaviLast, ui_->mnuEditNaviPrev, ui_->mnuEditNaviNext})
                a->setProperty("BaseCaption", a->text());
        }

        const auto gui = [](const char *key) {
            return GuiSwitchOn(ReadProductSetting(QLatin1String(key), QStringLiteral("gui")));
        };
        // A switch that is off hides an item; one that is on does not show it again here.
        if (!gui("button_add"))
            Show(ui_->mnuEditPagesInsert, false);
        if (!gui("button_del"))
            Show(ui_->mnuEditPagesDelete, false);
        if (!gui("button_price")) {
            Show(ui_->mnuOrderPrice, false);
            Show(ui_->sepOrderPrice, false);
        }
        if (!gui("button_share")) {
            Show(ui_->tbShare, false);
            Show(ui_->tbSep2, false);
            Show(ui_->mnuEditShare, false);
        }
        const TMainEntries &entries = MainEntries();
        // The CD item needs both the switch and a writer found by the optional callback.
        Show(ui_->mnuOrderCDBurn, gui("button_cdburn") && entries.HasCdWriter && entries.HasCdWriter());
        if (!gui("button_upload"))
            Show(ui_->mnuOrderUpload, false);

        // The Extras menu exists only when exclusivemode is exactly 1.
        Show(ui_->mnuExtras, UserIniReadInteger(QStringLiteral("common"), QStringLiteral("exclusivemode")) == 1);
        const bool qr = ReadProductSetting(QStringLiteral("qrcode"), QStringLiteral("engine")) == QLatin1String("1");
        Show(ui_->mnuObjectAddQRCode, qr);
        Show(pmnuObjects_->findChild<QAction *>(QStringLiteral("pmnuObjectQRCode")), qr);
        // The tool bar button is always hidden; UpdateCommands still sets its enabled state.
        Show(ui_->tbQuickAssistant, false);
        // The Edit menu is where the quick fill is reached.
        Show(ui_->mnuEditQuickAssistant, static_cast<bool>(entries.ShowQuickAssistant));
        const bool facebook = !ReadProductSetting(QStringLiteral("facebook"), QStringLiteral("help")).isEmpty();
        const bool twitter = !ReadProductSetting(QStringLiteral("twitter"), QStringLiteral("help")).isEmpty();
        Show(ui_->tbFacebook, facebook);
        Show(ui_->mnuHelpFacebook, facebook);
        Show(ui_->tbTwitter, twitter);
        Show(ui_->mnuHelpTwitter, twitter);
        // The bottom bevel shows only when the current style has a name.
        ui_->BevelBottom->setVisible(QApplication::style() && !QApplication::style()->name().isEmpty());

        // The saved layout.
        const auto dialogs = [](const char *key) { return UserIniReadString(QStringLiteral("dialogs"), QLatin1String(key)); };
        const QString splitter1 = dialogs("splitter1");
        // "splitter1" holds "shown;width": an empty value means a first run, and the explorer is
        // shown.
        ui_->mnuWindowExplorer->setChecked(splitter1.isEmpty() || StoredField(splitter1, 0) == QLatin1String("1"));
        bool ok = false;
        const int width = StoredField(splitter1, 1).toInt(&ok);
        // "1;250" gives a width of 250; an unreadable or non-positive width gives 0, which
        // PlaceSplitters takes as "keep the default".
        layout_.LeftWidth = ok && width > 0 ? width : 0;
        const QString splitter2 = dialogs("splitter2");
        ui_->mnuWindowToolsLib->setChecked(splitter2.isEmpty() || StoredField(splitter2, 0) == QLatin1String("1"));
        const QString extras = dialogs("extras");
        // Six fields: show/hide, then the five kinds. "1;0;1" turns the grid off and leaves the
        // rest on, as missing fields count as on.
        QObject *kinds[] = {ui_->mnuViewExtrasShowHide, ui_->mnuViewExtrasGrid,    ui_->mnuViewExtrasSelection,
                            ui_->mnuViewExtrasObjects,  ui_->mnuViewExtrasBleed, ui_->mnuViewExtrasWarnings};
        for (int i = 0; i < 6; ++i) {
            const QString field = StoredField(extras, i);
            // A fresh user sees every extra.
            qobject_cast<QAction *>(kinds[i])->setChecked(field.isEmpty() || field == QLatin1String("1"));
        }
        // Run after the check states are set, so bullets and bits reflect the stored ones.
        ApplyViewExtras(false);
        ui_->mnuViewGridAlign->setChecked(dialogs("align") == QLatin1String("1"));
        editor_->Grid->SetAlign(ui_->mnuViewGridAlign->isChecked());
        layout_.ExLeftMaximized = dialogs("splitter3") == QLatin1String("1");
        layout_.ExRightMaximized = dialogs("splitter4") == QLatin1String("1");
        // PlaceSplitters returns at once while the window is hidden; showEvent calls it again once
        // it is shown.
        layout_.Pending = true;
        PlaceSplitters();

        FramesApplySwitches();
        // Kind-0 plug-in hooks run until one reports true.
        RunPlugInHook(0);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ApplyGuiSwitches: ") + QString::fromLocal8Bit(e.what()));
    }
    --updatingCount_;
    // 63 sets all six command groups of UpdateCommands.
    UpdateCommands(63);
    UpdateStatus(25);
    UpdatePageSelection();
}

// ---------------------------------------------------------------------------
// After a project was created or opened

void TfrmMain::RebuildMenus() {
    // Brings the window in line with a project just created or opened; ProjectShown is emitted
    // after all updates.
    ++updatingCount_;
    TFBEdit &e = *editor_;
    try {
        e.PopupMenu = objectPopup_;
        e.SetPaintMode(1);
        // The stored mode is clamped to 0..4, as in ApplySettings.
        e.SetWorkspaceMode(static_cast<quint8>(
            std::clamp(UserIniReadInteger(QStringLiteral("settings"), QStringLiteral("workspace")), 0, 4)));
        ui_->MessageBar->Clear();

        const TFBBookFormat &f = e.BookFormat;
        // A tip appears when Parts[0] and Parts[2] together have horizontal bleed.
        if (f.Parts[0].BleedX + f.Parts[2].BleedX > 0)
            ShowTipBar(QStringLiteral("bleed"), 20);
        // Any element flagged empty, or an empty spine, brings up the warnings tip.
        if (e.HasWarnings(WarningBit(wlEmpty) | WarningBit(wlEmptySpine)))
            ShowTipBar(QStringLiteral("warnings"), 21);

        ApplyStyleSwitches();
        FillPagesMenu();
        FramesBindToProject();
    } catch (const std::exception &ex) {
        DebugLog(QStringLiteral("RebuildMenus: ") + QString::fromLocal8Bit(ex.what()));
    }
    --updatingCount_;
    UpdateCommands(63);
    UpdatePageSelection();
    UpdateStatus(25);
    emit ProjectShown();
}

void TfrmMain::ApplyStyleSwitches() {
    TFBEdit &e = *editor_;
    const auto style = [&e](const char *section, const char *key) {
        // A missing style file or any value other than "1" leaves the control as it is.
        return e.StyleIni && e.StyleIni->ReadString(QLatin1String(section), QLatin1String(key)).trimmed() ==
                                 QLatin1String("1");
    };
    const bool gui_add = GuiSwitchOn(ReadProductSetting(QStringLiteral("button_add"), QStringLiteral("gui")));
    const bool gui_del = GuiSwitchOn(ReadProductSetting(QStringLiteral("button_del"), QStringLiteral("gui")));
    Show(ui_->mnuEditMove, !style("controls", "hidemove"));
    Show(ui_->mnuEditPagesInsert, gui_add && !style("controls", "hideadd"));
    Show(ui_->mnuEditPagesDelete, gui_del && !style("controls", "hidedel"));
    // nocreativemode turns the mode off and hides its menu item without changing the item's check,
    // so the user's choice stays stored.
    if (style("options", "nocreativemode"))
        SetCreativeMode(false, true);
    else
        SetCreativeMode(ui_->mnuViewCreativeMode->isChecked(), false);
    const QList<QAction *> items = ui_->mnuEditPages->actions();
    // The third item of the pages menu, its separator, shows only while insert or delete does.
    if (items.size() > 2)
        items[2]->setVisible(Visible(ui_->mnuEditPagesInsert) || Visible(ui_->mnuEditPagesDelete));
}

void TfrmMain::FillPagesMenu() {
    // Run for each project, as the allowed page counts differ between formats.
    QMenu *menu = ui_->mnuEditPages;
    // Insert, Delete and the separator stay; the counts and their columns go.
    for (QAction *a : menu->findChildren<QAction *>(Qt::FindDirectChildrenOnly))
        if (MenuTag(a) == 256 || qobject_cast<QWidgetAction *>(a)) {
            menu->removeAction(a);
            delete a;
        }
    // The group is kept from the previous run and, being exclusive, makes the counts behave as
    // radio items.
    auto *group = menu->findChild<QActionGroup *>(QStringLiteral("grpPages"), Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QActionGroup(menu);
        group->setObjectName(QStringLiteral("grpPages"));
    }
    const QStringList counts = editor_->AllowedPageCounts;
    std::vector<QAction *> pages;
    for (int i = 0; i < counts.size(); ++i) {
        auto *a = new QAction(FillTextArgs(Text(QStringLiteral("TxtPages")), {counts[i]}), menu);
        a->setObjectName(QStringLiteral("mnuEditPages%1").arg(i));
        a->setCheckable(true);
        a->setProperty("Pages", counts[i]);
        // UpdatePageSelection checks the item whose index matches the editor's current count.
        a->setProperty("PageCountIndex", i);
        // Tag 256 marks the count items for removal, renaming and enabling elsewhere.
        SetMenuTag(a, 256);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { mnuEditClick(a); });
        pages.push_back(a);
    }
    const QList<int> starts = PagesMenuColumnStarts(static_cast<int>(counts.size()));
    // Without column starts the counts go straight into the menu.
    if (starts.isEmpty()) {
        for (QAction *a : pages)
            menu->addAction(a);
    } else {
        // A menu has no column breaks of its own: the counts are laid out as
        // columns of buttons that trigger their items.
        auto *columns = new QWidget(menu);
        columns->setObjectName(QStringLiteral("PagesColumns"));
        auto *grid = new QGridLayout(columns);
        grid->setContentsMargins(4, 2, 4, 2);
        grid->setSpacing(0);
        int column = 0, row = 0;
        for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
            // A start index begins a new column: starts {8, 16} with 20 counts give columns of 8,
            // 8 and 4.
            if (i > 0 && starts.contains(i)) {
                ++column;
                row = 0;
            }
            auto *button = new QToolButton(columns);
            button->setDefaultAction(pages[static_cast<size_t>(i)]);
            button->setAutoRaise(true);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setObjectName(QStringLiteral("PagesColumn%1").arg(column));
            // A click inside an embedded widget does not close a menu as an item click does, so it
            // is closed here.
            connect(button, &QToolButton::triggered, menu, &QMenu::close);
            grid->addWidget(button, row++, column);
        }
        auto *holder = new QWidgetAction(menu);
        holder->setDefaultWidget(columns);
        menu->addAction(holder);
    }
    // Styles the rebuilt menu like the others.
    if (xpMenu_)
        xpMenu_->InitMenu(menu);
}

// ---------------------------------------------------------------------------
// Commands and status in step with the editor

void TfrmMain::UpdateCommands(int Flags) {
    // Flags picks the groups to refresh: 1 file, 2 edit and navigation, 4 object, 8 order, 16
    // view, 32 magnifier; 63 is all. The help and content-save items follow every call.
    if (!editor_ || destroying_)
        return;
    try {
        TFBEdit &e = *editor_;
        const TMainEntries &entries = MainEntries();
        const bool open = !e.NoProject;
        TFBLayoutObject *sel = open ? e.Selected : nullptr;
        const int kind = sel && sel->Ini ? sel->Ini->ObjectType : -1;
        const auto *spread = open ? dynamic_cast<const TFBDoublePage *>(e.GetCurrentDoublePage()) : nullptr;
        const TFBPageOptions options = spread ? spread->GetPageOptions() : 0;
        const bool creativeAllowed = !(options & poNoCreativeMode);
        // X: an element is selected, is not the background or spine, and the spread allows
        // creative mode.
        const bool X = sel && kind != otBackground && kind != otSpine && creativeAllowed;
        // Y: the selection is an image, a text or the spine; ImageInfo's check of sel->IsEmpty()
        // relies on Y having a selection.
        const bool Y = sel && (kind == otImage || kind == otText || kind == otSpine);
        const auto can = [&e](int action) { return e.CanExecute(action); };
        const auto page = [&e](int command) { return e.CanExecutePageCommand(command); };

        if (Flags & 1) {
            Enable(ui_->mnuFileSave, open && e.Modified);
            Enable(ui_->tbSave, open && e.Modified);
            Enable(ui_->mnuFileSaveAs, open);
            Enable(ui_->mnuFileBackup, open);
            const bool start = static_cast<bool>(entries.ShowStartAssistant);
            for (QObject *item : {static_cast<QObject *>(ui_->mnuFileNew), static_cast<QObject *>(ui_->tbNew),
                                  static_cast<QObject *>(ui_->mnuFileNewFromTemplate),
                                  static_cast<QObject *>(ui_->tbNewFromTemplate)})
                Enable(item, start);
            Enable(ui_->mnuFileSettings, static_cast<bool>(entries.ShowSettings));
        }
        if (Flags & 2) {
            // UndoState 1 allows undo and 2 redo; 0 allows neither.
            Enable(ui_->mnuEditUndo, open && e.UndoState == 1);
            Enable(ui_->tbUndo, open && e.UndoState == 1);
            Enable(ui_->mnuEditRedo, open && e.UndoState == 2);
            Enable(ui_->tbRedo, open && e.UndoState == 2);
            // The last action names a step only while there is one: a project
            // opened or restored since has none.
            const int action = open && e.UndoState != 0 ? e.CurrentAction : 0;
            for (QAction *a : {ui_->mnuEditUndo, ui_->mnuEditRedo})
                a->setText(UndoCaption(a->property("BaseCaption").toString(), undoNames_, action));
            ui_->tbUndo->SetHint(WithoutAccelerator(ui_->mnuEditUndo->text()));
            ui_->tbRedo->SetHint(WithoutAccelerator(ui_->mnuEditRedo->text()));

            Show(ui_->mnuEditEmptyPage, open && page(0));
            // The empty sub-menu shows only when both pages can be emptied and at least one single
            // side can.
            Show(ui_->mnuEditEmpty, open && page(1) && (page(2) || page(3)));
            Enable(ui_->mnuEditEmptyBoth, open && page(1));
            Enable(ui_->mnuEditEmptyLeft, open && page(2));
            Enable(ui_->mnuEditEmptyRight, open && page(3));

            const struct {
                QAction *item;
                int code;
            } navigation[] = {
                {ui_->mnuEditNaviFirst, 4},  {ui_->mnuEditNaviPrev, 5},     {ui_->mnuEditNaviNext, 6},
                {ui_->mnuEditNaviLast, 7},   {ui_->mnuEditMoveLeft, 8},     {ui_->mnuEditMoveRight, 9},
                {ui_->mnuEditPagesInsert, 10}, {ui_->mnuEditPagesDelete, 11},
            };
            for (const auto &n : navigation)
                n.item->setEnabled(open && NavigationButtonEnabled(n.code));
            Enable(ui_->mnuEditPages, open);
            for (QAction *a : ui_->mnuEditPages->findChildren<QAction *>(Qt::FindDirectChildrenOnly))
                if (MenuTag(a) == 256)
                    a->setEnabled(open && NavigationSetPageCountAvailable());
            Enable(ui_->mnuEditNavigate, open);
            Enable(ui_->mnuEditMove, open && (ui_->mnuEditMoveLeft->isEnabled() || ui_->mnuEditMoveRight->isEnabled()));
            Enable(ui_->mnuEditQuickAssistant, open && entries.ShowQuickAssistant);
            Enable(ui_->tbQuickAssistant, open && entries.ShowQuickAssistant);
            Enable(ui_->mnuEditShare, open && entries.ShowShareAssistant);
            Enable(ui_->tbShare, open && entries.ShowShareAssistant);
        }
        if (Flags & 4) {
            const bool add = open && creativeAllowed;
            Enable(ui_->mnuObjectAdd, add);
            Enable(ui_->tbObject, add);
            const bool numbers = add && can(24);
            Show(ui_->mnuObjectAddPageNumbers, numbers);
            Show(pmnuObjects_->findChild<QAction *>(QStringLiteral("pmnuObjectPageNumbers")), numbers);
            const bool qr = add && entries.ShowQRCode && entries.PlaceImageFile;
            Enable(ui_->mnuObjectAddQRCode, qr);
            Enable(pmnuObjects_->findChild<QAction *>(QStringLiteral("pmnuObjectQRCode")), qr);

            Enable(ui_->mnuObjectCut, X && can(2));
            Enable(ui_->tbObjectCut, X && can(2));
            Enable(ui_->mnuObjectCopy, X && can(1));
            Enable(ui_->tbObjectCopy, X && can(1));
            Enable(ui_->mnuObjectPaste, open && can(3));
            Enable(ui_->tbObjectPaste, open && can(3));
            Enable(ui_->mnuObjectDelete, X && can(4));
            Enable(ui_->tbObjectDelete, X && can(4));
            Enable(ui_->mnuObjectEdit, X && can(0));
            Show(ui_->mnuObjectEdit, X && can(25));

            const bool effects = ToolsEffectItemAvailable();
            Show(ui_->mnuObjectEffect, X && can(22));
            Enable(ui_->mnuObjectEffectPickUp, effects);
            Enable(ui_->mnuObjectEffectAssign, effects && can(23));
            Enable(ui_->mnuObjectEffectRemove, effects);

            Enable(ui_->mnuObjectContentCopy, Y && can(5));
            Enable(ui_->mnuObjectContentPaste, Y && can(6));
            Enable(ui_->mnuObjectLock, X && can(14));
            // The checks follow the editor's answers even with nothing selected.
            ui_->mnuObjectLock->setChecked(can(12));
            Enable(ui_->mnuObjectAspectRatio, X && can(15));
            ui_->mnuObjectAspectRatio->setChecked(can(13));
            Enable(ui_->mnuObjectArrange, X);
            Enable(ui_->mnuObjectArrangeToFront, X && can(11));
            Enable(ui_->mnuObjectArrangeToBack, X && can(8));
            Enable(ui_->mnuObjectArrangeUp, X && can(10));
            Enable(ui_->mnuObjectArrangeDown, X && can(9));
            Enable(ui_->mnuObjectImageInfo, Y && !sel->IsEmpty());
            Show(ui_->mnuObjectImageInfo, Y && can(21));
        }
        if (Flags & 8) {
            Enable(ui_->mnuOrderOrder, open && entries.RunOrderFlow);
            Enable(ui_->tbOrder, open && entries.RunOrderFlow);
            Enable(ui_->mnuOrderCheck, open && entries.ShowProjectCheck);
            Enable(ui_->mnuOrderCDBurn, static_cast<bool>(entries.BurnOrderToCd));
            Enable(ui_->mnuOrderUpload, static_cast<bool>(entries.UploadOrder));
        }
        if (Flags & 16) {
            const QAction *kinds[] = {ui_->mnuViewExtrasGrid, ui_->mnuViewExtrasSelection, ui_->mnuViewExtrasObjects,
                                      ui_->mnuViewExtrasBleed, ui_->mnuViewExtrasWarnings};
            int checked = 0;
            for (const QAction *k : kinds)
                checked += k->isChecked() ? 1 : 0;
            for (QObject *item : {static_cast<QObject *>(ui_->mnuViewExtrasShowHide),
                                  static_cast<QObject *>(ui_->mnuViewExtras),
                                  static_cast<QObject *>(ui_->mnuViewExtrasGrid),
                                  static_cast<QObject *>(ui_->mnuViewExtrasSelection),
                                  static_cast<QObject *>(ui_->mnuViewExtrasObjects),
                                  static_cast<QObject *>(ui_->mnuViewExtrasBleed),
                                  static_cast<QObject *>(ui_->mnuViewExtrasWarnings),
                                  static_cast<QObject *>(ui_->mnuViewGridAlign)})
                Enable(item, open);
            Enable(ui_->mnuViewExtrasNone, open && checked > 0);
            // All stays available after None.
            Enable(ui_->mnuViewExtrasAll, open && checked < 5);
            Enable(ui_->mnuViewPreview, open && entries.ShowPreview);
            Enable(ui_->tbPreview, open && entries.ShowPreview);
        }
        if (Flags & 32)
            ui_->mnuWindowMagnifier->setChecked(magnifier_ && magnifier_->isVisible());

        // These follow their callbacks whatever Flags holds.
        Enable(ui_->mnuHelpEmergency, static_cast<bool>(entries.ShowEmergencyTransfer));
        Enable(ui_->mnuHelpUpdate, static_cast<bool>(entries.CheckForUpdate));
        Enable(ui_->mnuExtrasSaveAsContent, open && entries.ShowContentSave);
    } catch (const std::exception &ex) {
        // An error leaves the items as they were and is only logged.
        DebugLog(QStringLiteral("UpdateCommands: ") + QString::fromLocal8Bit(ex.what()));
    }
}

void TfrmMain::UpdateStatus(int Flags) {
    if (destroying_)
        return;
    const TFBEdit *e = editor_.get();
    if (!e || e->NoProject) {
        for (TStatusPanel *p : statusPanels_)
            p->SetText(QString());
        // No warning icon is drawn without a project.
        statusPanels_[3]->SetOwnerDraw(false);
        // The caption the window has before any project.
        const QString caption = Text(objectName() + QStringLiteral("-Caption"));
        // A caption the language file lacks falls back to the application name.
        setWindowTitle(IsMissingText(caption) ? QCoreApplication::applicationName() : caption);
    } else {
        if (Flags & 1) {
            const TFBLayoutObject *sel = e->Selected;
            if (sel) {
                // The selection's status text is "position;size;third", split into panels 0 to 2
                // and adjusted for the layout direction.
                const QStringList fields = sel->GetStatusText().split(QLatin1Char(';'));
                for (int i = 0; i < 3; ++i)
                    statusPanels_[static_cast<size_t>(i)]->SetText(
                        LeftToRightValue(fields.value(i), RightToLeftLayout()));
                const TFBWarningStates ignored =
                    WarningBit(wlEmpty) | WarningBit(wlEmptySpine) | WarningBit(wlEmptyButEffects);
                // The warning icon shows for any warning other than the three empty kinds.
                statusPanels_[3]->SetOwnerDraw(sel->Ini && (sel->Ini->Warnings & ~ignored) != 0);
                ToolsRefreshPosition();
            } else {
                for (int i = 0; i < 4; ++i)
                    statusPanels_[static_cast<size_t>(i)]->SetText(QString());
                statusPanels_[3]->SetOwnerDraw(false);
            }
        }
        // Both bits are needed: 25 and 24 renew title and format, 8 alone does not.
        if ((Flags & 24) == 24) {
            // An unsaved project shows TxtUnknown in the title.
            const QString name = e->FileName.isEmpty() ? Text(QStringLiteral("TxtUnknown"))
                                                       : QFileInfo(e->FileName).fileName();
            setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - ") + name);
            // The stored title names the format in the language the book
            // was made in; the edition's custom strings name it in ours.
            statusPanels_[4]->SetText(
                e->FormatTitle.isEmpty()
                    ? e->FormatDetails
                    : FormatDescription(e->FormatTitle, [](const QString &Name) { return GetCustomStringW(Name); }));
        }
    }
    // Kind-2 hooks run after every status update, with or without a project.
    RunPlugInHook(2);
}

void TfrmMain::UpdatePageSelection() {
    if (!editor_ || destroying_)
        return;
    try {
        ToolsRefresh();
        // The strip follows the editor without telling it: a notified
        // selection would show the spread again (or, while the editor still
        // leaves one spread for another, the one it leaves).
        if (navigator_ && editor_->CurrentSpread >= 0 && editor_->CurrentSpread < navigator_->CellCount() &&
            navigator_->SelectedIndex() != editor_->CurrentSpread)
            navigator_->Select(editor_->CurrentSpread);
        // The count's item is checked only for a positive count that the allowed list contains;
        // otherwise the checks stay.
        const int index = editor_->IndexOfPageCount(editor_->GetPageCount());
        if (editor_->GetPageCount() > 0 && index >= 0)
            for (QAction *a : ui_->mnuEditPages->findChildren<QAction *>(Qt::FindDirectChildrenOnly))
                if (MenuTag(a) == 256)
                    a->setChecked(a->property("PageCountIndex").toInt() == index);
    } catch (const std::exception &ex) {
        DebugLog(QStringLiteral("UpdatePageSelection: ") + QString::fromLocal8Bit(ex.what()));
    }
}

void TfrmMain::ApplyViewExtras(bool Force) {
    QAction *kinds[] = {ui_->mnuViewExtrasGrid, ui_->mnuViewExtrasSelection, ui_->mnuViewExtrasObjects,
                        ui_->mnuViewExtrasBleed, ui_->mnuViewExtrasWarnings};
    quint8 bits = 0;
    // With extras shown (or Force) the bits are built; otherwise each checked kind gets a bullet
    // and the editor gets 0.
    if (ui_->mnuViewExtrasShowHide->isChecked() || Force) {
        for (QAction *k : kinds) {
            if (!Force) {
                k->setProperty("RadioBullet", false);
                k->setIcon(QIcon());
            }
            // Tag n sets bit n-1: Tag 1 gives 0x01, Tag 5 gives 0x10. Hidden kinds add nothing, so
            // outside creative mode grid and selection are off.
            if (k->isChecked() && k->isVisible())
                bits |= static_cast<quint8>(1u << (k->property("Tag").toInt() - 1));
        }
    } else {
        for (QAction *k : kinds) {
            k->setProperty("RadioBullet", k->isChecked());
            k->setIcon(k->isChecked() ? BulletIcon() : QIcon());
        }
    }
    if (editor_)
        editor_->SetViewExtras(bits);
}

void TfrmMain::SetCreativeMode(bool On, bool Hidden) {
    // Hidden hides the menu item and leaves its check as it is.
    editor_->SetCreativeMode(On);
    if (!Hidden) {
        ui_->mnuViewCreativeMode->setChecked(On);
        ui_->mnuViewCreativeMode->setVisible(true);
    } else {
        ui_->mnuViewCreativeMode->setVisible(false);
    }
    Show(ui_->mnuObject, On);
    ui_->mnuViewExtrasGrid->setVisible(On);
    ui_->mnuViewExtrasSelection->setVisible(On);
    ui_->mnuViewGridAlign->setVisible(On);
    // Alignment needs the item both visible and checked, so leaving creative mode turns it off in
    // the editor.
    editor_->Grid->SetAlign(ui_->mnuViewGridAlign->isVisible() && ui_->mnuViewGridAlign->isChecked());
    for (QWidget *w : {static_cast<QWidget *>(ui_->tbSep3), static_cast<QWidget *>(ui_->tbSep4),
                       static_cast<QWidget *>(ui_->tbObject), static_cast<QWidget *>(ui_->tbObjectCut),
                       static_cast<QWidget *>(ui_->tbObjectCopy), static_cast<QWidget *>(ui_->tbObjectPaste),
                       static_cast<QWidget *>(ui_->tbObjectDelete)})
        w->setVisible(On);
    // Grid and selection may have become visible or hidden, which changes the bits.
    ApplyViewExtras(false);
}

void TfrmMain::ShowEmptyWorkspace() {
    editor_->Clear();
    editor_->FileName.clear();
    editor_->Modified = false;
    // Mode 5 is the no-project workspace, as set up in SetupWorkspace.
    editor_->SetWorkspaceMode(5);
    ui_->MessageBar->Clear();
    FramesProjectClosed();
    UpdateCommands(63);
    UpdateStatus(25);
    UpdatePageSelection();
}

// ---------------------------------------------------------------------------
// The editor's events

void TfrmMain::EditorChanged(quint32 Flags, qint32 Arg) {
    // Flags says what changed; Arg is passed as the flag set of UpdateCommands and UpdateStatus.
    if (!editor_ || destroying_)
        return;
    if (Flags & pcCommands)
        UpdateCommands(Arg);
    if (Flags & pcStatus)
        UpdateStatus(Arg);
    if (Flags & pcPages)
        UpdatePageSelection();
    if (Flags & pcPicturesInUse)
        ImagesRefreshUsed();
    if (Flags & pcLibrary)
        LibraryRefresh();
    if (Flags & pcWorkspaceTools)
        WorkspaceToolsRefresh();
}

void TfrmMain::EditorEditObject(TFBLayoutObject *Obj, int Mode) { EditObject(Obj, Mode); }

void TfrmMain::EditorProjectChanged() {
    UpdateCommands(63);
    UpdateStatus(25);
    UpdatePageSelection();
    LibraryRefresh();
}

void TfrmMain::EditorProgress(int Percent) {
    if (!editor_)
        return;
    int position = -1;
    switch (editor_->BusyState()) {
    case bsNewProject:
        // New projects and loading use 0 to 90 of the bar: 50 % reported shows 45.
        position = Percent * 90 / 100;
        break;
    case bsLoading:
        // The file's check and the open after it each report from 0: the
        // bar does not go back between them.
        position = Percent * 90 / 100;
        // The second phase restarts at 0: 10 % would show 9, but a bar already at 90 stays at 90.
        if (ProgressWindow)
            position = std::max(position, ProgressWindow->Position());
        break;
    case bsSaving:
    case bsAutoFill:
        // Saving and auto fill use the whole range; other states leave the bar alone.
        position = Percent;
        break;
    default:
        break;
    }
    if (position >= 0 && ProgressWindow)
        ProgressWindow->SetPosition(position, -1);
    // Lets the progress window repaint and take its input during the work.
    QCoreApplication::processEvents();
}

void TfrmMain::EditorContextMenu(TFBLayoutObject *Obj, const QPoint &ViewPoint) {
    if (!objectPopup_ || !Obj)
        return;
    // Called with the popup as sender so its items are updated before it opens at the point under
    // the cursor.
    ObjectPopupClick(objectPopup_);
    PopupMenuFor(objectPopup_, ui_->Image, ui_->Image->viewport()->mapToGlobal(ViewPoint));
}

void TfrmMain::MagnifierChanged() { UpdateCommands(32); }

// ---------------------------------------------------------------------------
// Message bar

void TfrmMain::ShowTipBar(const QString &Name, int ImageIndex) {
    // 29 px at 96 dpi, scaled with the bar's dpi: at 144 dpi 29 * 144 / 96 gives 43.
    const int height = ui_->MessageBar->logicalDpiY() > 0 ? 29 * ui_->MessageBar->logicalDpiY() / 96 : 29;
    // Each tip has its own text, named after the tip.
    ui_->MessageBar->AddMessage(Text(QStringLiteral("TxtMsgBar") + Name), QStringLiteral("messages"), Name,
                                QStringLiteral("tip_") + Name, height, ImageIndex);
    // The view repaints, as the bar changes the space it has.
    ui_->Image->viewport()->update();
}

void TfrmMain::MessageBarClick(TZuMessageBar *Bar) {
    if (!Bar)
        return;
    bool checked = false;
    const QPointer<TZuMessageBar> bar(Bar);
    // Copied before the dialog, while the bar object may be destroyed meanwhile; the QPointer
    // tells whether it still exists.
    const QString section = Bar->Section, key = Bar->Key;
    // Tips are added with image 20 or 21, so the tip number passed here is 2 or 3.
    if (!ShowTipChecked(Bar->ImageIndex - 18, Bar->Id, checked))
        return;
    // The stored value is the opposite of the box; a checked box also closes the bar.
    UserIniWriteValue(section, key, !checked, true);
    if (checked && bar)
        CloseMessageBar(bar);
}

// ---------------------------------------------------------------------------
// Layout of the window

void TfrmMain::SaveGuiState() {
    // Nothing is stored unless savedialogs is set.
    if (!UserIniReadBool(QStringLiteral("settings"), QStringLiteral("savedialogs")))
        return;
    const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    const QString dialogs = QStringLiteral("dialogs");
    UserIniWriteValue(dialogs, QStringLiteral("creative_mode"), ui_->mnuViewCreativeMode->isChecked(), false);
    QStringList extras;
    for (const QAction *a : {ui_->mnuViewExtrasShowHide, ui_->mnuViewExtrasGrid, ui_->mnuViewExtrasSelection,
                             ui_->mnuViewExtrasObjects, ui_->mnuViewExtrasBleed, ui_->mnuViewExtrasWarnings})
        extras << b(a->isChecked());
    UserIniWriteValue(dialogs, QStringLiteral("extras"), extras.join(QLatin1Char(';')), false);
    UserIniWriteValue(dialogs, QStringLiteral("align"), b(ui_->mnuViewGridAlign->isChecked()), false);
    const TSplitterEx *left = ui_->splMain->SplitterHandle(1);
    // While the left panel is maximized its visible width is not the user's, so the width
    // remembered before is stored.
    const int leftWidth = left && left->Maximized() && left->RememberedSize() > 0 ? left->RememberedSize()
                                                                                   : ui_->panLeft->width();
    UserIniWriteValue(dialogs, QStringLiteral("splitter1"),
                      b(ui_->mnuWindowExplorer->isChecked()) + QLatin1Char(';') + QString::number(leftWidth), false);
    UserIniWriteValue(dialogs, QStringLiteral("splitter2"),
                      b(ui_->mnuWindowToolsLib->isChecked()) + QLatin1Char(';') + QString::number(ui_->panRight->width()),
                      false);
    const TSplitterEx *exLeft = ui_->splLeft->SplitterHandle(1);
    const TSplitterEx *exRight = ui_->splRight->SplitterHandle(1);
    // The last write passes true, the ones before false.
    UserIniWriteValue(dialogs, QStringLiteral("splitter3"), exLeft && exLeft->Maximized(), false);
    UserIniWriteValue(dialogs, QStringLiteral("splitter4"), exRight && exRight->Maximized(), true);
    FramesSaveState();
}

bool TfrmMain::RunPlugInHook(int Kind, const QString &Name) {
    // Kind 1 runs only the hook with that name and returns its result; other kinds stop at the
    // first hook that reports true; false if none does.
    for (const TMainPlugIn &entry : PlugIns()) {
        if (entry.Kind != Kind || !entry.Callback)
            continue;
        if (Kind == 1) {
            if (entry.Name == Name)
                return entry.Callback();
            continue;
        }
        if (entry.Callback())
            return true;
    }
    return false;
}

void TfrmMain::ImageResize() {
    if (!editor_)
        return;
    const QSize viewport = ui_->Image->Image().ViewportSize();
    // The scale changes only when FitViewScale yields a value.
    if (const auto scale =
            FitViewScale(viewport.width(), viewport.height(), editor_->WorkspaceWidthPx, editor_->WorkspaceHeightPx))
        ui_->Image->Image().SetScale(*scale);
}

void TfrmMain::PanelHeaderDraw(TZuPanel *Header, QPainter &Canvas) {
    // Browser is 0, images 1, toolbox 2, layouts 3, the position in TxtPanelCaptions; a missing
    // caption draws nothing.
    int index = 0;
    if (Header == ui_->ppanImages)
        index = 1;
    else if (Header == ui_->ppanToolbox)
        index = 2;
    else if (Header == ui_->ppanLayouts)
        index = 3;
    const QRect r = Header->rect();
    QColor text = Header->palette().color(QPalette::HighlightedText);
    if (FindNamedImage(QStringLiteral("caption"))) {
        DrawNamedImage(QStringLiteral("caption"), Canvas, 0, 0, r.width(), r.height(), true);
        // Text over the caption picture is white; without it the palette's highlight colours are
        // used.
        text = Qt::white;
    } else {
        Canvas.fillRect(r.adjusted(0, 2, 0, 0), Header->palette().color(QPalette::Highlight));
    }
    Canvas.setPen(text);
    Canvas.drawText(r.adjusted(0, 1, 0, 1), Qt::AlignCenter | Qt::TextSingleLine, panelCaptions_.value(index));
}

void TfrmMain::StatusDrawPanel(TStatusPanel &Panel, QPainter &Canvas, const QRect &Rect) {
    const int index = Panel.Index();
    if (index <= 2) {
        if (!Panel.Text().isEmpty())
            menuImages_->Draw(Canvas, Rect.left(), Rect.top() + (Rect.height() - 16) / 2, 14 + index);
        Canvas.setPen(Panel.palette().color(QPalette::WindowText));
        Canvas.drawText(Rect.adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, Panel.Text());
    } else if (index == 3) {
        // Panel 3 is drawn only while owner-drawn, so its icon 17 shows just for warned
        // selections.
        menuImages_->Draw(Canvas, Rect.left() + (Rect.width() - 16) / 2, Rect.top() + (Rect.height() - 16) / 2, 17);
    }
}

// ---------------------------------------------------------------------------
// Start, hand-over and end

void TfrmMain::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Only the first show: both run from the event loop, once the window has its size.
    if (!firstShown_) {
        firstShown_ = true;
        QTimer::singleShot(0, this, &TfrmMain::PlaceSplitters);
        QTimer::singleShot(0, this, &TfrmMain::FirstIdle);
    }
}

void TfrmMain::PlaceSplitters() {
    // The stored widths mean something only once the window has its size.
    if (!layout_.Pending || !isVisible() || ui_->splMain->width() <= 0)
        return;
    // Cleared first, so only one call places the stored sizes.
    layout_.Pending = false;
    ++updatingCount_;
    TSplitterEx *left = ui_->splMain->SplitterHandle(1);
    TSplitterEx *right = ui_->splMain->SplitterHandle(2);
    QList<int> sizes = ui_->splMain->sizes();
    if (layout_.LeftWidth > 0 && sizes.size() == 3) {
        const int total = sizes[0] + sizes[1] + sizes[2];
        sizes[0] = std::clamp(layout_.LeftWidth, 190, 400);
        // The middle column takes what is left: a total of 1240, a stored 300 and 280 on the right
        // leave 660.
        sizes[1] = std::max(0, total - sizes[0] - sizes[2]);
        ui_->splMain->setSizes(sizes);
        if (left)
            left->SetRememberedSize(sizes[0]);
    }
    // An unchecked window item shows its panel maximized.
    if (left)
        left->SetMaximized(!ui_->mnuWindowExplorer->isChecked());
    if (right)
        right->SetMaximized(!ui_->mnuWindowToolsLib->isChecked());
    if (TSplitterEx *h = ui_->splLeft->SplitterHandle(1))
        h->SetMaximized(layout_.ExLeftMaximized);
    if (TSplitterEx *h = ui_->splRight->SplitterHandle(1))
        h->SetMaximized(layout_.ExRightMaximized);
    --updatingCount_;
}

void TfrmMain::FirstIdle() {
    if (firstIdleDone_)
        return;
    QCoreApplication::processEvents();
    // Window managers maximise asynchronously: wait until it happened.
    if (!isMaximized() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // Tried again every 50 ms until maximized; the offscreen platform never maximizes and goes
        // on at once.
        QTimer::singleShot(50, this, &TfrmMain::FirstIdle);
        return;
    }
    // Set only once maximized, so a retry cannot run the start twice.
    firstIdleDone_ = true;
    const QString first = CommandLineArguments().value(0);
    // A project file as the first argument is opened; otherwise the start assistant runs.
    if (IsHandOverProjectFile(first)) {
        TZuNewData data;
        data.FileName = first;
        OpenProject(data, false);
    } else {
        ShowCreativeModeTip();
        RunStartAssistant(0);
    }
}

bool TfrmMain::IsBusy() const {
    // Any editor task, modal dialog, open popup or progress window counts as busy.
    return (editor_ && editor_->BusyState() != bsIdle) || QApplication::activeModalWidget() ||
           QApplication::activePopupWidget() || ProgressWindow;
}

void TfrmMain::WhenIdle(std::function<void()> Work) {
    idleWork_.push_back(std::move(Work));
    // One timer for the whole queue, created on first use.
    if (!idleTimer_) {
        idleTimer_ = new QTimer(this);
        idleTimer_->setInterval(100);
        connect(idleTimer_, &QTimer::timeout, this, [this] {
            if (IsBusy())
                return;
            // Stopped and emptied before the work runs, so work that queues more restarts the
            // timer through WhenIdle and runs in a later round.
            idleTimer_->stop();
            std::vector<std::function<void()>> work;
            work.swap(idleWork_);
            for (auto &w : work)
                w();
        });
    }
    idleTimer_->start();
}

void TfrmMain::WMCopyData(const QString &Argument) {
    // A hand-over that comes while the editor works or a dialog is open
    // waits until both have ended.
    if (IsBusy()) {
        // Comes back in here later, so the busy check is made again each time.
        WhenIdle([this, Argument] { WMCopyData(Argument); });
        return;
    }
    if (isMinimized())
        showMaximized();
    raise();
    activateWindow();
    if (IsHandOverProjectFile(Argument)) {
        TZuNewData data;
        data.FileName = Argument;
        // Opened like the start argument, but with true as second argument.
        OpenProject(data, true);
    } else if (!Argument.isEmpty()) {
        // Only the log records any other argument.
        DebugLog(QStringLiteral("Hand-over ignored: ") + Argument);
    }
}

void TfrmMain::RequestQuit() {
    if (IsBusy()) {
        // A dialog waiting for the user ends as if cancelled, so a stop asked
        // from outside (the session ending) is not held up by it; a running
        // task is left to finish. Asked again until nothing is open, as a
        // closed dialog can be followed by the next.
        const bool working = (editor_ && editor_->BusyState() != bsIdle && editor_->BusyState() != bsEditObject) ||
                             ProgressWindow;
        // Editing an object counts as a dialog: its window is closed; a running task is left
        // alone.
        if (!working) {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            else if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        }
        // At most one retry is pending; each retry clears the flag before asking again.
        if (!quitPending_) {
            quitPending_ = true;
            QTimer::singleShot(100, this, [this] {
                quitPending_ = false;
                RequestQuit();
            });
        }
        return;
    }
    quitRequested_ = true;
    // Close may be refused, for instance by cancelling the save question; then no quit follows.
    if (!close())
        quitRequested_ = false;
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    // Nothing closes under a running task or an open dialog.
    if (editor_ && editor_->BusyState() != bsIdle) {
        event->ignore();
        return;
    }
    // An error from SaveProject leaves spDone, so the window still closes.
    int result = spDone;
    try {
        result = SaveProject(0);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("FormCloseQuery: ") + QString::fromLocal8Bit(e.what()));
    }
    // Cancelled or failed saving keeps the window open.
    if (result == spCancelled || result == spFailed) {
        event->ignore();
        return;
    }
    try {
        SaveGuiState();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("SaveGuiState: ") + QString::fromLocal8Bit(e.what()));
    }
    // A tool window left open would keep the run going.
    delete magnifier_.data();
    event->accept();
    // Only a RequestQuit ends the application from here.
    if (quitRequested_)
        QCoreApplication::quit();
}

void TfrmMain::keyPressEvent(QKeyEvent *event) {
    QWidget *focus = QApplication::focusWidget();
    const bool editing = qobject_cast<QLineEdit *>(focus) || qobject_cast<QComboBox *>(focus);
    // Outside creative mode, during editor work or in a text field the keys go their usual way.
    if (editor_ && editor_->CreativeMode && editor_->BusyState() == bsIdle && !editing) {
        if (event->key() == Qt::Key_Delete) {
            // Delete is consumed even when the command is disabled.
            if (ui_->mnuObjectDelete->isEnabled())
                mnuObjectClick(ui_->mnuObjectDelete);
            event->accept();
            return;
        }
        // Backspace is consumed only when the tools handle it.
        if (event->key() == Qt::Key_Backspace && ToolsHandleBackspace()) {
            event->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmMain::SetWaitCursor(bool On) {
    // Repeated calls with the same state do nothing.
    if (On == waitCursor_)
        return;
    waitCursor_ = On;
    // Only this window: the progress window keeps its arrow for Cancel.
    if (On) {
        setCursor(Qt::WaitCursor);
        ui_->Image->viewport()->setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
        // The image is asked to pick its own cursor for the current tool again.
        ui_->Image->Image().CursorChanged();
    }
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    // Queued, so PageViewPainted runs after the paint has finished.
    case QEvent::Paint:
        // Told once the view's paint has ended.
        if (watched == ui_->Image->viewport() && editor_ && !editor_->NoProject)
            QMetaObject::invokeMethod(this, &TfrmMain::PageViewPainted, Qt::QueuedConnection);
        break;
    case QEvent::ToolTip:
        // [settings] tooltips off: no hints in the main window.
        if (!hintsShown_) {
            auto *w = qobject_cast<QWidget *>(watched);
            // Only widgets of this window lose their tips; other windows keep theirs.
            if (w && w->window() == this)
                return true;
        }
        break;
    case QEvent::Show:
    // The state is read on the next pass of the event loop, once the window's ProgressWindow has
    // settled.
    case QEvent::Hide:
        // The hourglass while a progress window is up.
        if (qobject_cast<TProgressWindow *>(watched) && editor_)
            QTimer::singleShot(0, this, [this] { SetWaitCursor(static_cast<bool>(ProgressWindow)); });
        break;
    default:
        break;
    }
    // Every event goes on to the base class unless a tool tip was dropped above.
    return QMainWindow::eventFilter(watched, event);
}
