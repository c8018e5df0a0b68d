#pragma once
// TFBEdit: the open project and the only way in which panels and dialogs
// change the document. The main window makes one on its page view for the
// whole run; previews and the temporary editor make their own.
//
// This unit holds the editor's state and construction, its callbacks and
// busy states, the current spread, selection and hover, the settings of the
// product configuration, the library folders, the book format and the
// style, the view modes, the page geometry, the workspace size, the text
// engine's printer context and the finders over spreads.
//
// The document links no widgets: the main window binds the callbacks
// (OnChange, OnProgress, OnEditObject, OnNavigate, OnPaint, OnObjectPicked)
// and installs the tip-bar host at start-up; PopupMenu is only handed on.

#include "document/editor/book_format.h"
#include "document/editor/project_class.h"
#include "document/elements/layout_object.h"
#include "document/model/object_ini.h"
#include "core/util/numbers.h"
#include "graphics/imaging/image_properties.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QSizeF>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class IFBSpreadNavigator;
class TDeferredDataChecks;
class TFBClipboardManager;
class TFBDoublePage;
class TFBEdit;
class TFBGuiLayers;
class TFBScript;
class TFBSinglePage;
class TFBTransformationLayer;
class TZuMemIniFile;
class TZoomLayer;
class FilesToCome;
struct TZuNewData;
struct TSaveData;
struct TZuAutoFillData;

// A spread as the editor holds it (cover, first, middle or last, with its
// two pages); the spread unit's class derives from it.
class TFBSpread {
public:
    virtual ~TFBSpread() = default;
    virtual TFBSpreadPlace Place() const = 0;
};

// Where the editor's tip bar entries go: the main window's message bar.
// Without a host no tip shows.
using TTipBarHost = std::function<void(const QString &Name, int ImageIndex)>;
void SetTipBarHost(TTipBarHost Host);
void ShowTipBar(const QString &Name, int ImageIndex);

// What LoadSettings reads, shared by every editor of the run.
struct TFBEditSettings {
    int BadResDpi = 150;
    int MinResDpi = 250;
    int PrintResDpi = 300;
    TFBWarningStates IgnoreWarnings = 0;
    QString TxtImageDragDrop; // placeholder of an empty picture
    QString TxtTextDbl;       // placeholder of an empty text
    QString TxtDynObj;
    QString TxtTextParams;
    QString Captions;         // page captions, ";"-separated
};
const TFBEditSettings &EditSettings();
// A message of the document model (language section "FBOBJECTS").
QString ObjectsText(const QString &Key);
// The same with its arguments filled in; a translation that does not fit
// them shows as it is.
QString ObjectsTextFmt(const QString &Key, std::initializer_list<TFormatArg> Args);

// The mouse target: an element, or one of the two pseudo-targets.
struct TFBHover {
    enum : quint8 { None = 0, Element = 0, WholeSpread = 1, PageArea = 2 };
    TFBLayoutObject *Object = nullptr;
    quint8 Pseudo = None;
    bool IsElement() const { return Object && Pseudo == None; }
    bool IsEmpty() const { return !Object && Pseudo == None; }
    friend bool operator==(const TFBHover &, const TFBHover &) = default;
};

// The page under edit and where it lies (Offset, PageCorner, GridOrigin and
// TrimRect in spread millimetres).
struct TFBPageGeometry {
    TFBObjectPage *Page = nullptr;
    float Offset = 0;
    float Reserved = 0;
    float PageWidth = 0;
    float PageHeight = 0;
    QPointF PageCorner;
    QPointF GridOrigin;
    TFloatRect TrimRect;
};

// One picture file in use and the MD5 of its lower-cased name.
struct TImageUseInfo {
    QString FileName;
    QString Hash;
};
using TImageUseInfoArray = QList<TImageUseInfo>;
// The hash a picture file is known by in the list of pictures in use.
QString ImageUseHash(const QString &FileName);
// The picture file of a picture or background record (placeholders
// expanded); empty when it has none.
QString PictureFileOf(const TFBObjectIni &Record);

// The layers of the workspace that the editor tracks.
struct TFBLayerInfo {
    TLayerRef DragDrop, Grid, Project, Tool, Spine, TopObject, TopArrangementObject, Background;
    int WorkspaceLayerCount = 4;
};

// The editor's view as the records make layers on it: off-screen layers
// belong to it until the editor goes.
class TFBViewLayerImage : public TFBLayerImage {
public:
    explicit TFBViewLayerImage(TImage32 *View) : view_(View) {}
    void BeginUpdate() override;
    void EndUpdate() override;
    void AdoptLayer(std::unique_ptr<TFBLayoutObject> Layer) override;
    // Only workspace layers join the view; the off-screen ones stay free.
    TLayerCollection *Layers(quint8 Mode) override;
    void Clear() { adopted_.clear(); }
    // Frees the layers that show Record; false when there were none.
    bool FreeLayersOf(const TFBObjectIni &Record);
    // A further layer mode whose layers join the view (a preview's).
    quint8 ShownMode = 0;

private:
    TImage32 *view_;
    std::vector<std::unique_ptr<TFBLayoutObject>> adopted_;
};

// Makes one off-screen layer for a caller, who takes it over.
class TFBFreeLayerImage : public TFBLayerImage {
public:
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void AdoptLayer(std::unique_ptr<TFBLayoutObject> Layer) override { layer_ = std::move(Layer); }
    std::unique_ptr<TFBLayoutObject> Take() { return std::move(layer_); }

private:
    std::unique_ptr<TFBLayoutObject> layer_;
};

// The empty tool layer: no tool, or selection outside creative mode.
class TFBDummyLayer : public TPositionedLayer {
public:
    explicit TFBDummyLayer(TLayerCollection *Collection) : TPositionedLayer(Collection) {}
};

// BusyState values.
enum : quint8 {
    bsIdle = 0,
    bsNewProject = 1,
    bsLoading = 3,
    bsSaving = 4,
    bsAutoFill = 5,
    bsBatch = 6,
    bsEditObject = 7,
};

// Workspace painters chosen by SetWorkspaceMode.
enum class TFBPainter { Plain, Spread, SpreadWithShadows, Light };

// Archive progress kinds.
enum : int { zpBytesDone = 1, zpEnd = 2, zpTotalSize = 4 };

// The style and script names a project or the start assistant gives are
// plain names inside {styledir}: not empty, no separator, no "..".
bool IsPlainStyleName(const QString &Name);

class TFBEdit : public TZuProject, public TFBObjectHost {
public:
    using TEditObjectEvent = std::function<void(TFBEdit &, TFBLayoutObject *, int Tab)>;
    using TNotifyEvent = std::function<void(TFBEdit &)>;
    using TPaintEvent = std::function<void(TFBEdit &, Bitmap32 &)>;
    using TObjectPickedEvent = std::function<void(TFBEdit &, TFBLayoutObject *, int Param)>;

    TFBEdit(TImage32 *View, TLayerCollection *LayerCollection);
    ~TFBEdit() override;

    // --- TFBObjectHost ------------------------------------------------------
    QList<TFBObjectIni *> AllRecords() const override;
    int BusyState() const override { return busyState_; }
    // The view's off-screen layers and the previews' of the record go
    // (preview_edit.cpp).
    void RecordGoing(const TFBObjectIni &Record) override;
    // A record's data check waits while its files come out of the archive.
    bool PutOffDataCheck(TFBObjectIni &Record) override;
    TFBWarningStates IgnoredWarnings() const override;
    QString GetProjectOption(const QString &Name) const override;
    void SetProjectOption(const QString &Name, const QString &Value) override;
    using TZuProject::SetModified;
    void SetModified() override { TZuProject::SetModified(true, 0xFFFFFFFFu, -1); }

    void SetBusyState(quint8 Value) { busyState_ = Value; }

    // --- Callbacks ----------------------------------------------------------
    void SetCancel(bool Value) override;
    void CallEditObject(TFBLayoutObject *Element);
    void ZipProgress(int Kind, qint64 Value);

    // --- Spreads, pages and elements ----------------------------------------
    TFBSpread *GetCurrentDoublePage() const;
    int GetPageCount() const;
    TFBObjectPage *GetPageBySlot(int Slot) const;
    TFBObjectPage *GetTargetPage(float &X, float Y, bool Centre) const;
    TFBObjectPage *PageOfObject(const TFBLayoutObject *Element) const;
    TFBLayoutObject *FindObjectOnSpread(const QString &Name) const;
    bool FindObjectIni(const QString &Name, TFBObjectIni *&Ini) const;
    bool CollectObjectNames(quint8 Kind, QString &Names) const;
    bool CollectObjectInis(QList<TFBObjectIni *> &List, const QList<quint8> &Kinds) const;
    bool CollectLinkedInis(QList<TFBObjectIni *> &List, const QString &Id) const;
    static void GetInisBounds(const QList<TFBObjectIni *> &List, TFloatRect &Rect);
    void GetTopRecord(TFBObjectIni *&Record) const;
    // An off-screen layer of the named element for the caller to keep and
    // free; null when there is none.
    std::unique_ptr<TFBLayoutObject> CreateObjectLayer(const QString &Name);
    void BuildImageList();
    // False when the file cannot be written.
    bool WriteLayerInfo(const QString &FileName, TImage32 *View) const;

    // --- Selection and view -------------------------------------------------
    void SetSelectedObject(TFBLayoutObject *Element);
    void SetHoverObject(const TFBHover &Target);
    void ClearSelection();
    void RememberSelection(int Flags);
    void RestoreSelection();
    void SetCreativeMode(bool On);
    void SetWorkspaceTool(quint8 Tool);
    void SetViewExtras(quint8 Flags);
    void SetViewOnly(bool On);
    void SetWorkspaceMode(quint8 Mode);
    void SetWorkspaceSize(int MarginX, int MarginY, float Height, float Width);
    void GetPageGeometry(TFBPageGeometry &Info) const;
    // The z-order of the view's layers: mode 0 by the records' "index",
    // mode 1 keeping the present order; the spine and page numbers under
    // the workspace layers, linked elements beside their element. View:
    // none for the editor's own.
    virtual void ArrangeLayers(int Mode, TImage32 *View = nullptr);
    // Shows spread Index (nothing outside the list); Select: the navigator
    // strip selects its cell. OnNavigate hears of it while the editor is idle.
    virtual void Navigate(int Index, bool Select = true);

    // --- Settings and files -------------------------------------------------
    void LoadSettings();
    void RegisterLibraryFolders();
    void ReadBookFormat();
    void LoadStyle(const QString &StyleName, int &PageCount);
    void UpdateDynamicBleed(float SpineWidth);
    bool PrepareTextEngine(bool UseProjectDpi);
    void RebuildTextParams();
    void SetProjectDefaults();
    void RunStyleScript();
    // --- Project files (document/files) -------------------------------------
    // A new project's calendar dates table in {home}: with UseDates a copy of
    // the user's table (made when missing), otherwise an empty one.
    void PrepareDatesTable(bool UseDates);
    // A style script adds an element (States: element state bits).
    virtual void ObjectAddFromScript(quint8 Type, const QString &FileName, float X, float Y,
                                     float W, float H, float Rotate, quint32 States);
    void UpdateLanguage() override;
    void EndUpdateAndRefresh(int Flags);
    // A new spread of a part at Index, filled from the style and appended.
    void AddSpread(int Index, int Part);
    // Empties the project: no spreads, no selection, {_tmp} emptied (unless
    // the editor shares another's folder). Never raises.
    void Clear() override;
    // Rebuilds the stage list of View (none: the editor's own) for mode
    // 0 plain, 1 editing workspace, 2 off-screen export, 3 none, 4 light.
    void SetPaintMode(quint8 Mode, TImage32 *OtherView = nullptr);
    // Renders the current spread's thumbnail from the view.
    void UpdateThumbnail();

    // --- Workspace painting (workspace_paint.cpp) ---------------------------
    // Custom paint stage StageIndex of the view (bound as its OnPaintStage),
    // drawn as the workspace mode's painter draws it. A stage that fails
    // re-arranges the layers (mode 1) and draws no more.
    void PaintStage(TImage32 &Image, Bitmap32 &Buffer, int StageIndex);
    void SetAutoSaveInterval(int Minutes, bool Store);
    bool IsAutoSaveDue() const;
    // The monotonic clock of LastSaveTick, in milliseconds.
    static qint64 TickCount();

    // --- Spread and page operations ----------------------------------------
    void FirstSpread();
    void LastSpread();
    void PreviousSpread();
    void NextSpread();
    // Shows the next spread after the current one with a picture of the file.
    bool GoToNextImageUse(const QString &FileName);
    bool IsImageUsed(const QString &FileName) const;
    // A new spread at Index (0..count; count appends); null outside. Render
    // false: a blank thumbnail, for a caller that loads the spread and then
    // renders it.
    TFBDoublePage *InsertSpread(int Index, int Part, bool Render = true);
    // The spread goes with its elements and their files.
    void DeleteSpread(int Index);
    // Moves a spread as one undo step; the parts stay with the positions.
    void MoveSpread(int FromIndex, int ToIndex);
    void RenumberSpreadParts();
    void AddPages();
    void DeletePages(bool Confirm);
    // Scope: 0 both pages, 1 the left, 2 the right page of the current spread.
    void ClearPages(int Scope);
    int GetCurrentPageNumber(int Side) const;
    int SpreadIndexOfPage(int PageNumber) const;
    // -1 when the style does not allow the count.
    int IndexOfPageCount(int Pages) const;
    // X = -10000: the drop target's page, on a middle spread the page of the
    // selected element, else the spread's default page, with X and Y at
    // its centre.
    TFBObjectPage *ResolveTargetPage(float &X, float &Y);
    void SetPageCount(int Pages);
    // A record from a snapshot section "page;prefix;id" on its page.
    TFBObjectIni *AddObjectFromIni(const TZuMemIniFile &IniFile, const QString &Section);

    // --- Whole project: new, open, save (document/files) ------------------
    // False on failure; LastError then holds a message when one applies.
    bool NewProject(const TZuNewData &Data);
    // Opens a project; a file CheckProjectFile refuses leaves the open
    // project as it was. GivingUp runs once the file has passed, just
    // before the open project goes.
    bool LoadProject(const TZuNewData &Data, const std::function<void()> &GivingUp = {});
    // File read whole as LoadProject would take it, writing nothing: its
    // kind, every entry against its checksum and the extraction's rules,
    // the project index and its [common] part, the split form's side
    // folder. False, with LastError, when the open would fail on it.
    bool CheckProjectFile(const QString &File);
    // Options: ";"-separated; "ver2a" (or "ver3a") the single archive,
    // otherwise the split form; "export" writes without adopting the file.
    bool Save(const QString &FileName, const QString &Options, const QString &Comment) override;
    // The split form's files: project.dat into {wtmp}, the side folder's
    // tree into {_tmp}, its large files after it returns (LateFiles).
    // IndexFile: the index to read.
    bool LoadFromVersion2(const QString &File, QString &IndexFile);
    // The single archive's tree into {_tmp}: the large pictures after it
    // returns (LateFiles), the rest before.
    bool LoadFromArchive(const QString &File, QString &IndexFile);
    // Waits until every file of the opened archive is in {home}; false,
    // with LastError, when one of them could not be extracted.
    bool WaitForProjectFiles();
    // True when a "\{name\}" reference to a text parameter was replaced.
    bool ReplaceTextParams(QString &Text) const;
    // A project opened as a template: each text's references to text
    // parameters filled in, the filled text in the record's own file.
    void FillTemplateTexts();
    void ReadProjectCommon(const TZuMemIniFile &Index, const TZuNewData &Data);
    // Versions 2 and 3: effects converted; false (with LastError) when not.
    bool ConvertOldProject(const QString &IndexFile);
    QString PrinterName;

    // --- Project archive (document/files/project_archive.h) ------------------
    // Writes project.dat: Mode 0 packs the split-form archive (index and
    // thumbnails) at Target, 1 copies the index to Target, 2 to
    // {home}/project.dat. Spreads: the indices to write, in that order,
    // numbered from 0; null for all. Comment (mode 0): the archive's
    // comment text, scrambled into the same write and read back before
    // Target is replaced. False when nothing was written.
    bool WriteProjectDat(const QString &Target, int Mode, const QList<int> *Spreads = nullptr,
                         const QString *Comment = nullptr);
    // The scrambled comment of Version written to ZipFile (empty: Data's
    // file), read back and compared.
    bool WriteArchiveComment(int Version, const QString &ZipFile, const TSaveData &Data);
    bool SaveAsSplitArchive(const TSaveData &Data);
    bool SaveAsSingleArchive(const TSaveData &Data);

    // --- Element commands ---------------------------------------------------
    // Each works on the given element or the hovered one of its kind, as one
    // undo step; the action ends and the view refreshes also when the
    // element's operation raises, whose error then reaches the caller.
    void BackgroundCommand(quint8 Command, const QString &Arg, class TFBBackgroundObject *Background);
    void ImageCommand(quint8 Command, const QString &Arg, class TFBImageObject *Image);
    void TextCommand(quint8 Command, const QString &Arg, class TFBTextObject *Text);
    void SpineCommand(quint8 Command, const QString &Arg, class TFBSpineObject *Spine);
    // A new element on the current spread; X = -10000 centres it on the
    // drop target's or the spread's default page. Null, and nothing left
    // behind, when its layer cannot be made or its file not assigned.
    TFBLayoutObject *ObjectAdd(quint8 ObjectType, const QString &FileName, float X, float Y, float W, float H,
                               float Rotate, quint32 States);
    // Whether Count more elements may join Page's spread (SpreadHasRoom);
    // when not, LastError says why.
    bool RoomForElements(const TFBObjectPage &Page, int Count = 1);

    // --- Page content and adding to many pages (page_content.cpp) ----------
    // The element on every inner page of the book (X and Y on each page,
    // no angle) under the progress window, as one undo step.
    void ObjectAddInAllPages(quint8 ObjectType, const QString &FileName, float X, float Y, float W, float H,
                             float Rotate, quint32 States);
    // The content of the current spread's left (Side 0) or right page (1),
    // without the background for Sides 2 and 3, as a content file with its
    // preview (Thumbnail, or the program's own picture without one) and,
    // with a Category, its description file beside it. False, with
    // LastError, when the file could not be written.
    bool SavePageContent(const QString &FileName, int Side, const Bitmap32 *Thumbnail, const QString &Category);
    // The elements of a content file dropped at (X, Y) of the current spread
    // with ids of their own, as one undo step. False, with LastError and the
    // spread unchanged, when the file cannot be read.
    bool InsertContent(const QString &FileName, float X, float Y);
    // Empty picture and text boxes where another project has them (pages 2
    // and on), scaled; each as ObjectAdd adds it. False when that project's
    // index cannot be read.
    bool ImportObjectFrames(const QString &ProjectFile, float ScaleX, float ScaleY);
    // Every distinct "file|name" of the layout effects of a slot (0..3).
    void CollectUsedEffects(int Slot, QStringList &List) const;

    // Clip art, layout effects, page numbers and calendars (the element: nil
    // for the hovered one).
    void ClipartCommand(quint8 Command, const QString &Arg, TFBLayoutObject *Element);
    // Codes 0 to 8 except 4, which takes its list through the overload.
    void ObjectCommand(quint8 Command, const QString &Arg, TFBLayoutObject *Element);
    // Object command 4: the effect lines of the list are applied.
    void ObjectCommand(const QStringList &EffectList, TFBLayoutObject *Element);
    // "file|library|entry" or "object|slots|element id".
    void ApplyEffect(const QString &Command, TFBLayoutObject *Element);
    // With an element (and Command not 3) only that page number, without
    // an undo step; otherwise all of them as one batch and one undo step.
    void PageNumberCommand(quint8 Command, const QString &Arg, TFBLayoutObject *Element);
    // Command 0: new calendar options (the list's text form); 1: a new
    // source for every calendar.
    void CalendarCommand(quint8 Command, const QString &Arg, TFBLayoutObject *Element);
    // Proc on every element of the ";" list, each looked up afresh on its
    // spread, under the progress window (Caption, Status). Proc: a
    // TFBElementProc of document/elements/element_commands.
    void RunBatch(const QString &Names, bool (*Proc)(TFBLayoutObject *, quint8, const QByteArray &),
                  const QString &Status, const QString &Caption, const QByteArray &Arg, quint8 Command);

    // --- Element management and the element clipboard ----------------------
    // Obj: the element, nil for the selected one. Each change is one undo
    // step; errors of the clipboard files reach the caller.
    // Confirm: ask first. Kinds that delete all (page numbers) go together.
    void DeleteObject(bool Confirm, TFBLayoutObject *Obj = nullptr);
    // Order: 0 to front, 1 to back, 2 one forward, 3 one backward, within
    // the background below and the top arrangement layer above.
    void ArrangeObject(int Order, TFBLayoutObject *Obj = nullptr);
    void SetObjectLocked(bool On, TFBLayoutObject *Obj = nullptr);
    void SetFixedAspectRatio(bool On, TFBLayoutObject *Obj = nullptr);
    // To the element clipboard (files included) before the element goes.
    void CutObject(TFBLayoutObject *Obj = nullptr);
    void CopyObject(TFBLayoutObject *Obj = nullptr);
    // Select: the last pasted element becomes the selection.
    void PasteObject(bool Select);
    // The element's content to and from the system clipboard.
    void CopyObjectContent(TFBLayoutObject *Obj = nullptr);
    void PasteObjectContent(TFBLayoutObject *Obj = nullptr);
    bool HasObjectsOfType(quint8 Type) const;
    // Editors that show another's project leave its working folders alone.
    bool SharesWorkFolders() const { return SharesWorkFolder; }
    std::unique_ptr<TFBClipboardManager> ClipboardManager;

    // --- Selection frame (document/editor/transformation_layer.cpp) ---------
    // The tool layer when it is the selection frame (tool 1 in creative
    // mode), else none.
    TFBTransformationLayer *SelectionFrame() const;
    // The frame bound to the selected element again, with its geometry and
    // states taken afresh.
    void UpdateSelectionFrame();

    // --- Template application (template_apply.cpp) ------------------------
    // Each is one undo step of the spread it changes. A template ".data"
    // file is first brought to the present version. A template that is
    // missing, unreadable or of another kind, or a picture that does not
    // load, raises EZuError before anything changes; a page that cannot
    // take the template raises after the step ended (undo gives it back).
    // Page: null lets the hover, the selection or the current spread choose;
    // a given page's own spread is the one applied to.
    // Template: a cover ".data" file, or "file|source type".
    void ApplyCoverTemplate(const QString &Template, TFBObjectPage *Page = nullptr);
    // Background: "file|source type", a background template or "picture|image".
    void ApplyBackground(const QString &Background, TFBObjectPage *Page = nullptr);
    void ApplyBackgroundToObjectPage(const QString &Background, TFBLayoutObject *Element);
    void ApplyLayout(const QString &Layout, TFBObjectPage *Page = nullptr);
    // The picture boxes ApplyLayout (Layout, Page) would leave, read from
    // the template without applying it: for each page it changes (Page, or
    // both pages of a layout of the whole spread), the boxes' widths and
    // heights in mm in the order of the page's records, none where that
    // cannot be told (the page holds pictures that boxes would take along).
    // False when it cannot be told for Page, or the template does not read.
    using TLaidOutBoxes = std::pair<const TFBSinglePage *, std::optional<QList<QSizeF>>>;
    bool LayoutPictureBoxes(const QString &Layout, TFBSinglePage &Page, std::vector<TLaidOutBoxes> &Boxes);

    // --- Auto-fill and snapshots (auto_fill.cpp, snapshots.cpp) -------------
    // Random backgrounds and layouts and the pictures of Data on pages
    // FirstPage to LastPage under the progress window, as one undo step when
    // Data asks for it; the pictures placed leave Data.Pictures. The fill
    // ends after the page on which the pictures ran out. Errors reach the
    // caller after the fill has ended. Always true.
    bool AutoFill(TZuAutoFillData &Data);
    // The seed of the fill's random choices; 0 draws a fresh one each time.
    quint32 AutoFillSeed = 0;
    // Every spread (or those of Subset, in its order) as Folder/snapshot<n>.jpg,
    // n counted from 0, Width wide for the cover and scaled by part, trimmed
    // to the final size. Flags (ExportSnapshotFlags): 1 no joined
    // first-and-last picture (layout 1), 2 no scaling by part, 4 the whole
    // spread with its bleed. False on an error; files written before it stay.
    enum ExportSnapshotFlags : quint32 { esNoJoin = 1, esNoScaling = 2, esWithBleed = 4 };
    bool ExportSnapshots(const QString &Folder, int Width, quint32 Flags, const QList<int> *Subset, int Quality);

    // --- Undo and redo ------------------------------------------------------
    // Opens an action; false when one is open already. Always paired with
    // EndAction: use TFBAction.
    bool BeginAction(int Code);
    // Target 1: the undo file, 2: the redo file.
    void RecordUndo(int Target, int Kind, const QString &Data);
    void EndAction(quint32 Flags = 0);
    // Which 1: the undo file, otherwise the redo file.
    void ApplySnapshot(int Which);
    void Undo() override;
    void Redo() override;
    // The snapshot files ({wtmp}/undo/undo.data, {wtmp}/redo/redo.data).
    static QString SnapshotFile(int Target);
    int ActionLevel() const { return actionLevel_; }

    // --- Command enablement and warnings (command_enable.cpp) ---------------
    // Whether element command Code (0..25) applies to Obj (nil: the
    // selection). False when the command needs an element and there is
    // none, for an unknown code and whenever the test raises.
    bool CanExecute(int Code, TFBLayoutObject *Obj = nullptr) const;
    // Whether spread command Code (0..7) applies to the current spread;
    // never while no project is open.
    bool CanExecutePageCommand(int Code) const;
    // Some element of some spread has one of the first eleven warnings that
    // Ignored does not hold (16: empty boxes ignored; 48: empty spines too).
    bool HasWarnings(TFBWarningStates Ignored) const;
    // The five texts of the editors (placeholders, captions, the automatic
    // text and the text-parameter defaults) emptied; the document model's
    // unit end calls it.
    static void ClearEditorTexts();

    // --- Tool modes, drop targets, arrow keys (editor_tools.cpp) -----------
    // Mode 0 also clears the hover.
    void SetToolMode(quint8 Mode, qint32 Param);
    // While a panel's drag moves over the view (view pixels): the element or
    // pseudo-target that would take the drop becomes the hover. Flags bit 2:
    // in creative mode the page area is the target. True when one was found.
    bool UpdateDropTarget(int X, int Y, int Flags);
    // Page millimetres; refused for an element with a fixed position. The
    // caller records the undo step.
    void MoveSelectedObject(bool Relative, float X, float Y);
    // The view's key handlers: in creative mode the arrows move the selected
    // element by 1 mm, one undo step from the first key down to the key up.
    void ViewKeyDown(int &Key, TShiftState Shift);
    void ViewKeyUp(int &Key, TShiftState Shift);
    // Ends an arrow-key move whose action is open: the moved elements go to
    // the page under their centre, the thumbnail is renewed and the action
    // ends. The key-up handler calls it, and so does the view when it loses
    // the focus or the mouse, as the key-up may then never come. Nothing
    // open: nothing happens. (The selection frame opens and ends the action
    // of a drag itself.)
    void EndInteraction();
    // The view lost the keyboard focus or the mouse: no press goes on, the
    // mouse capture is let go (a frame that held it ends its drag) and an
    // open key move ends.
    void ViewInputLost();
    // The view's key, focus and capture-loss handlers (the constructor
    // binds them, the destructor lets them go).
    void BindViewKeyEvents();
    void UnbindViewKeyEvents();

    // --- State --------------------------------------------------------------
    float AspectRatio = 0;
    qint64 AutoSaveInterval = 0;
    int AutoSaveMinutes = 0;
    qint64 LastSaveTick = 0;
    TFBBookFormat BookFormat;
    bool ClipboardMonitorEnabled = true;
    QString CoverTemplate;
    bool CreativeMode = false;
    std::vector<std::unique_ptr<TFBSpread>> Spreads;
    quint8 ToolMode = 0;
    qint32 ToolParam = 0;
    QString LastError;
    TFBImageProperties DefaultImageProperties;
    std::unique_ptr<TGridLayer> GridLayer;
    std::unique_ptr<TFBGuiLayers> GuiLayers;
    int WorkspaceHeightPx = 0;
    float WorkspaceHeightMM = 0;
    TFBHover Hover;
    TImageUseInfoArray PicturesInUse;
    bool KeyMoving = false;
    TFBLayerInfo LayerInfo;
    bool Pressing = false;
    int PressX = 0, PressY = 0;
    int CurrentSpread = -1;
    QStringList AllowedPageCounts;
    quint8 PreviewKind = 0;
    qint32 PrinterDpi = 0;
    bool ViewOnly = false;
    std::unique_ptr<TFBScript> ScriptEngine;
    TFBLayoutObject *Selected = nullptr;
    QString StyleName;
    std::unique_ptr<TZuMemIniFile> StyleIni;
    TZuHashList TextParams;
    std::unique_ptr<TCustomLayer> ToolLayer;
    quint8 WorkspaceTool = 0;
    int WorkspaceWidthPx = 0;
    float WorkspaceWidthMM = 0;
    quint8 ViewExtras = 0;
    QString SavedSelection, SavedHover;
    int SavedSpread = -1;
    quint8 WorkspaceMode = 0;
    quint8 PaintMode = 0;
    TFBPainter Painter = TFBPainter::Plain;
    qint64 ZipSize = 0, ZipDone = 0;
    // The cancel of the archive being loaded or saved (none outside).
    std::function<void(bool)> ZipCancel;
    // The opened archive's pictures still being extracted into {home}
    // (a reader waits for its file); stopped by Clear.
    std::unique_ptr<FilesToCome> LateFiles;
    TFBViewLayerImage LayerImage;
    // The strip below the page view; not owned, none in previews.
    IFBSpreadNavigator *Navigator = nullptr;

    TEditObjectEvent OnEditObject;
    TNotifyEvent OnNavigate;
    TPaintEvent OnPaint;
    TObjectPickedEvent OnObjectPicked;

    // --- Workspace mouse: the editor layer, the view's events and the
    // element drag (editor_mouse.cpp, drag_drop_layer.h) --------------------
    using TContextMenuEvent = std::function<void(TFBEdit &, TFBLayoutObject *, const QPoint &ViewPoint)>;
    // The main window shows its element pop-up at the view point.
    TContextMenuEvent OnContextMenu;
    // The drag-drop layer (a TFBDragDropLayer), top of the workspace layers.
    std::unique_ptr<TCustomLayer> DragDropLayer;
    class TFBDragDropLayer *DragDrop() const;
    // Asks for the pop-up when a project is open and an element selected.
    void ShowContextMenu(int X, int Y);
    // The topmost visible element at the control point whose layer hit test
    // (and with Content its content test) succeeds.
    TFBLayoutObject *ObjectAtPos(int X, int Y, bool Content) const;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The drop of the drag-drop layer: the selected picture swaps with the
    // target.
    void DragDropEvent(class TFBDragDropLayer &Sender);

    // --- Previews of this editor's spreads (preview_edit.cpp) --------------
    // The previews showing this editor's spreads (not owned). Each is
    // emptied before the spread list or the style changes under it: when
    // the project is cleared, a style loaded or a spread deleted; and each
    // lets go of a record's layers whenever a record goes.
    std::vector<class TFBPreview *> Previews;
    void EmptyPreviews();
    // --- end of previews ---------------------------------------------------

    // The data checks put off while their files come out of the archive.
    TDeferredDataChecks *DataChecks() const { return dataChecks_.get(); }

private:
    // The drag-drop layer, the editor layer's mouse and the view's mouse
    // down and leave; released before the editor goes.
    void InitMouseHandling();
    void ReleaseMouseHandling();
    void PaintBleedLines(Bitmap32 &Buffer);
    void PaintSelectionAids(Bitmap32 &Buffer);
    bool inMouseDown_ = false;
    // --- end of workspace mouse ---------------------------------------------

protected:
    void Paint(Bitmap32 &Buffer) override;
    // Set by editors that show another's project: Clear leaves {_tmp}.
    bool SharesWorkFolder = false;

private:
    void RebuildToolLayer();
    void ApplyZoom(TZoomLayer &Zoom);
    QList<TFBObjectPage *> PagesOfSpread(const TFBSpread *Spread) const;
    QList<TFBObjectPage *> AllPages() const;
    // Whether an element of one of the spreads First..Last has its layer in
    // the editor's view.
    bool ShowsSpread(int First, int Last) const;
    // Brings the current spread into the view when the view shows another
    // spread's elements, or none of the current one's.
    void ShowCurrentSpread();
    TFBDoublePage *SpreadAt(int Index) const;
    void MoveSpreadInList(int FromIndex, int ToIndex);
    void UpdateSpineBleed();
    int StyleStep() const;
    bool StyleFlyerSupport() const;
    QString AddDelConfirm() const;
    void WriteSnapshot(TZuMemIniFile &File, const QString &Folder, int Kind, const QString &Data);
    void ApplySnapshotFile(const TZuMemIniFile &File, const QString &Folder, int Which);
    void UndoRedoStep(int Which);

    quint8 busyState_ = bsIdle;
    int actionLevel_ = 0;
    // Gone first when the editor goes: the records going after it find none.
    std::unique_ptr<TDeferredDataChecks> dataChecks_;
    QMetaObject::Connection clipboardConnection_;
};

// An action of the editor for the scope of the object: BeginAction on
// construction, EndAction on destruction (also when an exception leaves).
class TFBAction {
public:
    TFBAction(TFBEdit &Edit, int Code) : edit_(Edit), opened_(Edit.BeginAction(Code)) {}
    ~TFBAction() { edit_.EndAction(); }
    TFBAction(const TFBAction &) = delete;
    TFBAction &operator=(const TFBAction &) = delete;
    // False inside another action: the outer one keeps its snapshot.
    bool Opened() const { return opened_; }

private:
    TFBEdit &edit_;
    bool opened_;
};
