#pragma once
// The main window: the one project editor (TFBEdit) on the page view for the
// whole run, the menus, the tool bar, the message bar, the status bar, the
// side panels that the frames of the workspace fill, and the project and
// menu commands. Frames and dialogs reach the document through Instance()
// and Editor().
//
// frm_main.cpp builds the window and keeps its commands and status in step
// with the editor; project_commands.cpp holds new, open, save, backup,
// restore and auto-save; menu_commands.cpp the menu handlers and the element
// pop-up; main_frames.cpp what the window asks of the workspace's frames.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class TFBEdit;
class TFBDoublePagePreview;
class TfmLibrary;
class TFBLayoutObject;
class TImgView32;
class TLanguageSource;
class TStatusPanel;
class TZuImageList;
class TZuMenu;
class TZuMessageBar;
class TZuMessageBarContainer;
class TZuOpenDialog;
class TPageDrops;
class TfmNavigation;
class TfmWorkspaceTools;
class TFBImageObject;
class TZuPanel;
class TZuPopupMenu;
class TZuSaveDialog;
class TZuToolBar;
class TZuToolbarButton;
class TSplitterEx;
class TfrmMagnifier;
struct TZuAutoFillData;
struct TZuNewData;
namespace Ui {
class TfrmMain;
}

// SaveProject results.
enum : int { spDone = 1, spCancelled = 2, spFailed = 3, spDeclined = 7 };

// An entry of the plug-in hook: kind 0 after the switches are applied, 2
// after the status is shown, 1 called by name.
struct TMainPlugIn {
    int Kind = 0;
    QString Name;
    std::function<bool()> Callback;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Builds the main window; on failure reports MsgIntegrityError and
    // returns null.
    static std::unique_ptr<TfrmMain> Create();
    // The one main window while it exists.
    static TfrmMain *Instance();

    TLanguageSource *LanguageSource() const { return lngSource_; }
    QString Text(const QString &Key) const;
    // The open project's editor, for the whole life of the window.
    TFBEdit *Editor() const { return editor_.get(); }
    TImgView32 *PageView() const;
    TZuMessageBarContainer *MessageBar() const;
    TZuToolBar *ToolBar() const;
    TZuPopupMenu *ObjectPopup() const { return objectPopup_; }
    QMenu *PagesMenu() const;
    // The hosts the workspace's frames fill.
    QWidget *ExplorerHost() const;
    QWidget *ImagesHost() const;
    QWidget *ToolsHost() const;
    QWidget *LibraryHost() const;
    QWidget *WorkspaceToolsHost() const;
    QWidget *NavigationHost() const;
    TFBDoublePagePreview *Navigator() const { return navigator_; }
    TfmLibrary *Library() const { return library_; }
    // The page view's drops and the lists' drag and double-click entries.
    TPageDrops *Drops() const { return drops_; }
    TfmNavigation *Navigation() const { return navigation_; }
    TfmWorkspaceTools *WorkspaceTools() const { return workspaceTools_; }
    TStatusPanel *StatusPanel(int Index) const;
    const QStringList &UndoNames() const { return undoNames_; }
    bool FirstIdleDone() const { return firstIdleDone_; }
    bool IsDestroying() const { return destroying_; }
    static std::vector<TMainPlugIn> &PlugIns();

    // --- Window (frm_main.cpp) ---------------------------------------------
    void ApplySettings(bool Initial);
    void ApplyGuiSwitches();
    void BuildObjectPopup();
    void RebuildMenus();
    // Flags: 1 File, 2 Edit, 4 Object, 8 Order, 16 View, 32 Window; 63 all.
    void UpdateCommands(int Flags);
    // Flags: 1 the selection's panels, 8 and 16 together caption and format.
    void UpdateStatus(int Flags);
    void UpdatePageSelection();
    void ApplyViewExtras(bool Force);
    void SetCreativeMode(bool On, bool Hidden);
    void ShowTipBar(const QString &Name, int ImageIndex);
    void MessageBarClick(TZuMessageBar *Bar);
    void SaveGuiState();
    // Kind 0 and 2: the entries of the kind until one answers true; kind 1
    // the first entry of that name. Whether one answered true.
    bool RunPlugInHook(int Kind, const QString &Name = {});
    void ImageResize();

    // --- Project commands (project_commands.cpp) ----------------------------
    bool NewProject(TZuNewData &Data);
    bool OpenProject(TZuNewData &Data, bool AskSave);
    // Mode 0 ask when modified, 1 save as, 2 save; spDone, spCancelled,
    // spFailed or spDeclined.
    int SaveProject(int Mode);
    void BackupProject();
    void RestoreProject();
    void AutoSaveCheck();
    void RunStartAssistant(int Mode);
    bool RunQuickAssistant();
    void ShowCreativeModeTip();
    void ShowSettingsDialog();

    // --- Menu commands (menu_commands.cpp) ----------------------------------
    void EditObject(TFBLayoutObject *Obj, int Mode);
    void OrderProject();
    // A button of the navigation strip (codes of the Edit handler; 13 none).
    void NavigationCommand(int Code);

    // --- Drops (page_drops.cpp) ---------------------------------------------
    // A picture file for Target, or a new picture element (sizes -9999: its
    // own; X -10000: centred), after the import checks.
    void PlaceImageFile(const QString &FileName, TFBImageObject *Target, quint32 States, float Width, float Height,
                        float X, float Y);

public slots:
    void mnuFileClick(QObject *Sender);
    void mnuEditClick(QObject *Sender);
    void mnuObjectClick(QObject *Sender);
    void mnuExtrasClick(QObject *Sender);
    void mnuOrderClick(QObject *Sender);
    void mnuViewClick(QObject *Sender);
    void mnuWindowClick(QObject *Sender);
    void mnuHelpClick(QObject *Sender);
    // An item of the element pop-up, or the pop-up itself as it opens.
    void ObjectPopupClick(QObject *Sender);
    // A second start handed over its argument.
    void WMCopyData(const QString &Argument);
    // The first idle moment once maximised: the command-line project, else
    // the start assistant.
    void FirstIdle();
    // Asked to end from outside: the normal close once nothing is busy.
    void RequestQuit();

signals:
    // Observers of the run (the program's test driver): a project is about
    // to be opened; the start assistant is about to be asked.
    void ProjectOpenRequested(const QString &FileName, bool AskSave);
    void StartAssistantRequested(int Mode);
    // OpenProject has ended; Ok: the project is open.
    void ProjectOpened(const QString &FileName, bool Ok);
    // The page view was painted with a project shown.
    void PageViewPainted();
    // A project was made or opened and its menus built.
    void ProjectShown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // frm_main.cpp
    void FormCreate();
    void SetupWorkspace();
    void BindEditor();
    void UnbindEditor();
    void ConnectCommands();
    void EditorChanged(quint32 Flags, qint32 Arg);
    void EditorEditObject(TFBLayoutObject *Obj, int Mode);
    void EditorProjectChanged();
    void EditorProgress(int Percent);
    void EditorContextMenu(TFBLayoutObject *Obj, const QPoint &ViewPoint);
    void MagnifierChanged();
    void PanelHeaderDraw(TZuPanel *Header, QPainter &Canvas);
    void StatusDrawPanel(TStatusPanel &Panel, QPainter &Canvas, const QRect &Rect);
    void FillPagesMenu();
    void ApplyStyleSwitches();
    void UpdateHelpCaptions();
    void UpdateDialogFilters();
    void WhenIdle(std::function<void()> Work);
    bool IsBusy() const;
    void SetWaitCursor(bool On);
    // No project: the editor emptied, the view blank, the commands and
    // status to match.
    void ShowEmptyWorkspace();
    // The stored layout of the side panels, once the window has its size.
    void PlaceSplitters();

    // project_commands.cpp
    bool RunProjectTask(const QString &Caption, const QString &Status, const std::function<int(int Step)> &Step);
    bool SaveWithData(const QString &FileName, const QString &Options, const QString &Comment);
    void ShowEditorError(const QString &FallbackKey);
    // The editor's reason a file did not open; GaveUp: the open book had
    // gone for it, and the empty workspace shows.
    void ShowOpenError(bool GaveUp);
    // LoadProject, with the page view blank from the moment the open book
    // goes (GaveUp then set).
    bool LoadInto(const TZuNewData &Data, bool &GaveUp);
    bool ChooseSaveFile(QString &FileName, QString &Options, QString &Comment);
    bool RunAutoFill(TZuAutoFillData &Data);

    // menu_commands.cpp
    void ExportSnapshots(int Kind);
    void ImportProject();
    void ImportLayout();
    void OpenProductLink(const QString &Key, const QString &Section, const QStringList &Pairs = {});
    std::vector<int> PopupStates(TFBLayoutObject *Obj, std::vector<int> &Tags);
    void EditCommand(QObject *Sender, int Code);

    // main_frames.cpp: what the window asks of the workspace's frames.
    void CreateFrames();
    void FramesApplySwitches();
    void FramesBindToProject();
    // The strip after the project went: no page count, nothing to go to.
    void FramesProjectClosed();
    void FramesLanguageChanged();
    void FramesSaveState();
    void ToolsRefresh();
    void ToolsRefreshPosition();
    bool ToolsEditElement(TFBLayoutObject *Obj, int Mode);
    void ToolsObjectPicked(TFBLayoutObject *Obj, int Param);
    bool ToolsHandleBackspace();
    bool ToolsEffectItemAvailable();
    void ToolsClickEffectItem(int Tag);
    void ToolsDeleteEffect();
    void ImagesRefreshUsed();
    void LibraryRefresh();
    void WorkspaceToolsRefresh();
    // The state of a button of the navigation strip (the Edit handler's
    // codes 4 to 11), refreshed first.
    bool NavigationButtonEnabled(int Code);
    QString NavigationPageCountText() const;
    // Whether the strip can set the page count, and setting it to allowed
    // count Index after its confirmation.
    bool NavigationSetPageCountAvailable() const;
    void NavigationSetPageCount(int Index);
    QString ExplorerFolder() const;

    std::unique_ptr<Ui::TfrmMain> ui_;
    TLanguageSource *lngSource_ = nullptr;
    std::unique_ptr<TFBEdit> editor_;
    TZuImageList *menuImages_ = nullptr;
    TZuImageList *menuImagesDisabled_ = nullptr;
    TZuImageList *toolBarImages_ = nullptr;
    TZuImageList *toolBarImagesDisabled_ = nullptr;
    TZuMenu *xpMenu_ = nullptr;
    TZuPopupMenu *objectPopup_ = nullptr;
    QMenu *pmnuObjects_ = nullptr;
    TZuOpenDialog *openDialog_ = nullptr;
    TZuSaveDialog *saveDialog_ = nullptr;
    TFBDoublePagePreview *navigator_ = nullptr;
    TfmLibrary *library_ = nullptr;
    TPageDrops *drops_ = nullptr;
    TfmNavigation *navigation_ = nullptr;
    TfmWorkspaceTools *workspaceTools_ = nullptr;
    std::vector<TStatusPanel *> statusPanels_;
    QStringList panelCaptions_;
    QStringList undoNames_;
    int updatingCount_ = 0;
    bool firstShown_ = false;
    bool firstIdleDone_ = false;
    bool destroying_ = false;
    bool quitPending_ = false;
    bool quitRequested_ = false;
    bool waitCursor_ = false;
    bool hintsShown_ = true;
    QPointer<TfrmMagnifier> magnifier_;
    QTimer *idleTimer_ = nullptr;
    struct {
        bool Pending = false;
        int LeftWidth = 0;
        bool ExLeftMaximized = false;
        bool ExRightMaximized = false;
    } layout_;
    std::vector<std::function<void()>> idleWork_;
};
