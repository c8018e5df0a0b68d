// Previews of the open project's spreads, the workspace overview and the
// temporary editor.

#include "document/editor/preview_edit.h"

#include "core/diagnostics/debug_log.h"
#include "core/util/errors.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/units.h"
#include "document/editor/deferred_data_checks.h"
#include "document/editor/gui_layers.h"
#include "document/editor/spread_navigator.h"
#include "document/model/double_page.h"
#include "document/model/object_ini_keys.h"
#include "document/editor/spread_update.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The tag that marks a view as a preview's.
constexpr qintptr kPreviewView = 1;

// Set by the TFBTempEdit constructor and cleared by its destructor; Current returns it.
// g_tempFolders allows one TFBTempFolders at a time.
TFBTempEdit *g_tempEdit = nullptr;
bool g_tempFolders = false;

// Millimetres to pixels at WorkingResolution.
double ViewPixels(float MM) { return MMToPixels(WorkingResolution, MM); }

// The spread's height: its own, else its part's.
float SpreadHeight(const TFBSpread &Spread, const TFBBookFormat &Format) {
    if (const auto *d = dynamic_cast<const TFBDoublePage *>(&Spread))
        return d->Height;
    // The part index is clamped to 0..3, so an out-of-range part takes the height of the first or
    // last of the four parts.
    return Format.Parts[std::clamp(Spread.Place().Part, 0, 3)].Height;
}

} // namespace

// ---------------------------------------------------------------------------
// The open editor's side

void TFBEdit::EmptyPreviews() {
    // Previews are emptied from the back; each preview's Empty erases itself from this list.
    while (!Previews.empty()) {
        TFBPreview *preview = Previews.back();
        preview->Empty();
        // Empty takes it off the list; never loop on one that did not.
        if (!Previews.empty() && Previews.back() == preview)
            Previews.pop_back();
    }
}

// When a record goes away, the data checks, the editor's layer image and every preview drop what
// refers to it.
void TFBEdit::RecordGoing(const TFBObjectIni &Record) {
    if (dataChecks_)
        dataChecks_->Forget(Record);
    LayerImage.FreeLayersOf(Record);
    for (TFBPreview *preview : Previews)
        preview->ForgetRecord(Record);
}

// ---------------------------------------------------------------------------
// TFBPreview

TFBPreview::TFBPreview(TFBEdit &Edit, quint8 Mode, TImage32 *View) : TFBPreview(Edit, Mode, View, 2) {}

// The three-argument constructor passes layer mode 2. A preview is an editor that borrows the open
// editor's spreads and style and never frees them.
TFBPreview::TFBPreview(TFBEdit &Edit, quint8 Mode, TImage32 *View, quint8 LayerMode)
    : TFBEdit(View, View ? &View->Layers() : nullptr), Edit(&Edit), Mode(Mode) {
    PreviewKind = LayerMode;
    LayerImage.ShownMode = LayerMode;
    // The overlay entries and the canvas corners tell a preview by the tag.
    if (View)
        View->Tag = kPreviewView;
    SharesWorkFolder = true;
    BookFormat = Edit.BookFormat;
    StyleName = Edit.StyleName;
    SetViewOnly(true);
    Spreads.reserve(Edit.Spreads.size());
    // Registered with the editor so that RecordGoing and EmptyPreviews reach it.
    Edit.Previews.push_back(this);
    // From here on nothing raises: what is shared is dropped again only by
    // Empty.
    GuiLayers->ShareFrom(*Edit.GuiLayers);
    GuiLayers->Annotation = Edit.GuiLayers->Annotation;
    // The style object stays the open editor's; Empty releases the pointer without deleting it.
    StyleIni.reset(Edit.StyleIni.get());
    for (const auto &spread : Edit.Spreads)
        Spreads.emplace_back(spread.get());
    NoProject = Edit.NoProject;
}

TFBPreview::~TFBPreview() { Empty(); }

void TFBPreview::Empty() {
    // Edit is null after the first Empty, so a second one, from Clear and then the destructor,
    // leaves the editor's list alone.
    if (Edit) {
        std::erase(Edit->Previews, this);
        Edit = nullptr;
    }
    Selected = nullptr;
    Hover = {};
    // The element layers on the view observe the shown records: they go
    // while the records live.
    LayerImage.Clear();
    // release, not reset: the spreads belong to the open editor.
    for (auto &spread : Spreads)
        (void)spread.release();
    Spreads.clear();
    CurrentSpread = -1;
    (void)StyleIni.release();
    GuiLayers->Clear(2);
    NoProject = true;
    RepaintView();
}

void TFBPreview::ForgetRecord(const TFBObjectIni &Record) {
    if (Selected && Selected->Ini == &Record)
        Selected = nullptr;
    if (Hover.Object && Hover.Object->Ini == &Record)
        Hover = {};
    if (LayerImage.FreeLayersOf(Record))
        RepaintView();
}

void TFBPreview::Clear() {
    Empty();
    // Empty runs first, so TFBEdit::Clear finds no borrowed spreads or style to free.
    TFBEdit::Clear();
}

// New order from the bottom: the other layers in their present order, then the element layers by
// their Index key, falling back to their collection position, with stable_sort keeping ties in
// collection order, then whichever top layers are in the collection. E.g. [bg, e(2), this, e(1)]
// becomes [bg, e(1), e(2), this].
void TFBPreview::ArrangeLayers(int Mode, TImage32 *OtherView) {
    (void)Mode;
    TImage32 *view = OtherView ? OtherView : View;
    TLayerCollection *layers = OtherView ? &OtherView->Layers() : LayerCollection();
    if (!layers)
        return;
    const TFBViewUpdate update(view);

    const TCustomLayer *top[] = {this, ToolLayer.get(), GridLayer.get(), DragDropLayer.get()};
    const auto isTop = [&](const TCustomLayer *l) { return std::find(std::begin(top), std::end(top), l) != std::end(top); };
    std::vector<TCustomLayer *> others;
    std::vector<std::pair<int, TCustomLayer *>> elements;
    for (int i = 0; i < layers->Count(); ++i) {
        TCustomLayer *l = layers->Items(i);
        if (isTop(l))
            continue;
        if (auto *e = dynamic_cast<TFBLayoutObject *>(l); e && e->Ini)
            elements.emplace_back(e->Ini->ReadInteger(objectkeys::Index, i), l);
        else
            others.push_back(l);
    }
    std::stable_sort(elements.begin(), elements.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<TCustomLayer *> order = others;
    for (const auto &e : elements)
        order.push_back(e.second);
    for (const TCustomLayer *l : top)
        if (l && layers->IndexOf(l) >= 0)
            order.push_back(const_cast<TCustomLayer *>(l));
    // Each layer is moved to position i in turn, and only if it is not already there, which builds
    // the order from the bottom up.
    for (int i = 0; i < static_cast<int>(order.size()); ++i)
        if (layers->IndexOf(order[static_cast<size_t>(i)]) != i)
            layers->Move(order[static_cast<size_t>(i)], i);
    // The layer info is reset and pointed at this preview and its own tool, grid and drag-drop
    // layers.
    LayerInfo = TFBLayerInfo();
    LayerInfo.Project = this;
    LayerInfo.Tool = ToolLayer.get();
    LayerInfo.Grid = GridLayer.get();
    LayerInfo.DragDrop = DragDropLayer.get();
}

// An out-of-range index returns at once, without calling OnNavigate.
void TFBPreview::Navigate(int Index, bool Select) {
    if (Index < 0 || Index >= static_cast<int>(Spreads.size()))
        return;
    try {
        CurrentSpread = Index;
        const TFBSpread &shown = *Spreads[static_cast<size_t>(Index)];
        const TFBSpreadPlace place = shown.Place();
        const TFBBookPart &part = BookFormat.Parts[static_cast<size_t>(std::clamp(place.Part, 0, 3))];
        // Trimmed: the bleed lies outside the view's bitmap.
        const float bx = Mode == 1 ? part.BleedX + part.DynamicBleed : 0;
        const float by = Mode == 1 ? part.BleedY : 0;
        // Margins of 16, and 32 vertically when the low seven bits of WorkspaceMode equal 3 (e.g.
        // 131).
        SetWorkspaceSize(16, (WorkspaceMode & 127) == 3 ? 32 : 16, SpreadHeight(shown, BookFormat) - 2 * by,
                         place.Width - 2 * bx);
        if (Select && Navigator)
            Navigator->SelectIndex(Index, false);
        if (Mode == 1)
            if (TLayerCollection *layers = LayerCollection())
                layers->SetShift(QPointF(-ViewPixels(bx), -ViewPixels(by)));
        if (auto *spread = dynamic_cast<TFBDoublePage *>(Spreads[static_cast<size_t>(Index)].get()))
            spread->CreateLayers(this, &LayerImage, PreviewKind);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Preview Navigate: ") + QString::fromUtf8(e.what()));
    }
    // OnNavigate runs only when the navigator was not asked to select.
    if (!Select && OnNavigate)
        OnNavigate(*this);
}

// ---------------------------------------------------------------------------
// TFBWorkspaceOverview

TFBWorkspaceOverview::TFBWorkspaceOverview(TFBEdit &Edit, TImage32 *View) : TFBPreview(Edit, 0, View, 3) {}

// The overview shows the untrimmed spread with margins 50 and 60, and calls OnNavigate whatever
// Select is.
void TFBWorkspaceOverview::Navigate(int Index, bool Select) {
    (void)Select;
    if (Index < 0 || Index >= static_cast<int>(Spreads.size()))
        return;
    try {
        CurrentSpread = Index;
        const TFBSpread &shown = *Spreads[static_cast<size_t>(Index)];
        SetWorkspaceSize(50, 60, SpreadHeight(shown, BookFormat), shown.Place().Width);
        if (auto *spread = dynamic_cast<TFBDoublePage *>(Spreads[static_cast<size_t>(Index)].get()))
            spread->CreateLayers(this, &LayerImage, PreviewKind);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Overview Navigate: ") + QString::fromUtf8(e.what()));
    }
    if (OnNavigate)
        OnNavigate(*this);
}

// ---------------------------------------------------------------------------
// TFBTempFolders and TFBTempEdit

TFBTempFolders::TFBTempFolders() {
    if (g_tempFolders)
        throw EZuError(QStringLiteral("TFBTempEdit: a temporary editor lives already"));
    const QString wtmp = ExpandPath(QStringLiteral("{wtmp}"));
    // {wtmp} must expand to a non-empty path; a remaining brace means it was not expanded.
    if (wtmp.isEmpty() || wtmp.contains(u'{'))
        throw EZuError(QStringLiteral("TFBTempEdit: no working folder"));
    // Restored by the destructor.
    savedPaths_ = VirtualPaths();
    PreviousTmp_ = ExpandPath(QStringLiteral("{_tmp}"));
    // The open editor's undo and redo steps and its element clipboard live
    // in {wtmp}, where this editor's would replace them.
    for (const char *name : {"undo", "redo", "clipboard"}) {
        // A stale set-aside copy is deleted first. A missing folder is recorded with an empty
        // aside, so PutBack only deletes what the temporary editor left there. If a rename fails,
        // the folders moved so far are put back before the throw, since no destructor runs then
        // and g_tempFolders stays false.
        const QString folder = wtmp + u'/' + QLatin1String(name);
        const QString aside = wtmp + QStringLiteral("/tempproject.") + QLatin1String(name);
        if (QFileInfo(aside).exists())
            DeleteFolderTreeW(aside);
        if (!QFileInfo(folder).isDir()) {
            setAside_.append({folder, QString()});
            continue;
        }
        if (!QDir().rename(folder, aside)) {
            PutBack();
            throw EZuError(QStringLiteral("TFBTempEdit: cannot set aside ") + folder);
        }
        setAside_.append({folder, aside});
    }
    // The temporary editor's {_tmp} becomes {wtmp}/tempproject.
    RegisterVirtualPath(QStringLiteral("_tmp"), wtmp + QStringLiteral("/tempproject"), vpCreate);
    g_tempFolders = true;
}

// The paths are restored before the folders are put back.
TFBTempFolders::~TFBTempFolders() {
    // {home}, the library folders and {_tmp} as the open project has them.
    RestoreVirtualPaths(savedPaths_);
    PutBack();
    g_tempFolders = false;
}

void TFBTempFolders::PutBack() {
    // Whatever the temporary editor left at a folder is deleted, and the set-aside one is renamed
    // back; a failed rename is only logged.
    for (const auto &[folder, aside] : std::as_const(setAside_)) {
        if (QFileInfo(folder).exists())
            DeleteFolderTreeW(folder);
        if (!aside.isEmpty() && !QDir().rename(aside, folder))
            DebugLog(QStringLiteral("TFBTempEdit: not put back: ") + folder);
    }
    setAside_.clear();
}

// If the folders cannot be set aside, TFBTempFolders throws EZuError and no temporary editor is
// made.
TFBTempEdit::TFBTempEdit(TImage32 *View, TLayerCollection *LayerCollection)
    : TFBTempFolders(), TFBEdit(View, LayerCollection) {
    SetViewExtras(4);
    PreviewKind = 0;
    g_tempEdit = this;
}

// After this body, the TFBTempFolders base destructor restores the paths and the set-aside
// folders.
TFBTempEdit::~TFBTempEdit() { g_tempEdit = nullptr; }

TFBTempEdit *TFBTempEdit::Current() { return g_tempEdit; }
