/*
 * Turns drags and double-clicks from the window's own lists, and files dropped from other
 * programs, into edits of the book shown in the page view. A drag begins either through
 * LVStartDrag or in DragEnter; both store a TDragItem in drag_ and put the editor into the tool
 * mode that DragModeOf derives from the item. DragMove and Drop ask the editor for a drop target
 * at the pointer. ImageDragDrop then chooses a TDropAction with ChooseDropAction and carries it
 * out later in Run. Double-clicks build a TDblClickCase from the selected element and the spread's
 * options and go through ChooseDblClickAction to the same Run. endsHere_ records whether this
 * class, rather than the list, must end the drag.
 */
#include "workspace/main/page_drops.h"

#include "controls/templatebox/template_box.h"
#include "controls/views/img_view32.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/i18n/message_dlg.h"
#include "core/util/geometry.h"
#include "core/util/numbers.h"
#include "document/editor/fb_edit.h"
#include "document/elements/image_object.h"
#include "document/elements/object_kinds.h"
#include "document/model/double_page.h"
#include "document/model/single_page.h"
#include "graphics/imaging/image_orientation.h"
#include "graphics/imaging/image_tools.h"
#include "platform/graphics32/layers.h"
#include "workspace/main/frm_main.h"
#include "workspace/main/main_entries.h"
#include "workspace/main/picture_import.h"
#include "workspace/browser/browser_frames.h"
#include "workspace/browser/fm_image_view.h"
#include "workspace/panels/library/fm_library.h"
#include "workspace/tools/fm_effect.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>

#include <exception>

namespace {

// Size sentinel: given as width or height, it makes PlaceImageFile work out the size from the
// picture file itself.
constexpr float kOwnSize = -9999;
// Passed as both coordinates when no point on the view is known, as for double-clicks and for a
// picture set into an existing box.
constexpr float kCentred = -10000;

// A list item, or a preview item unless the preview shows tab 1, counts as a photo; tab 1 items
// are handled like clipart by the rules below.
bool PictureSource(const TDragItem &I) {
    return I.Source == TDragSource::PictureList || (I.Source == TDragSource::PicturePreview && I.PictureTab != 1);
}
bool ListOrPreview(const TDragItem &I) {
    return I.Source == TDragSource::PictureList || I.Source == TDragSource::PicturePreview;
}
bool SpreadOrBackground(TTargetKind K) { return K == TTargetKind::WholeSpread || K == TTargetKind::Background; }

} // namespace

// The mode depends only on the source and the item. Examples: one file from outside gives {6, 0}
// and two give {7, 0}; an effect entry " 12 " gives {10, 12}, "abc" gives {10, -1}. A box without
// a template or library item gives the empty TDragMode.
TDragMode DragModeOf(const TDragItem &I) {
    switch (I.Source) {
    case TDragSource::PicturePreview:
        return {quint8(I.PictureTab == 1 ? 8 : 6), 0};
    case TDragSource::PictureList:
    case TDragSource::Outside:
        return {quint8(I.Files.size() == 1 ? 6 : 7), 0};
    case TDragSource::CoverBox:
        return {1, 0};
    case TDragSource::BackgroundBox:
        return I.HasTemplate() ? TDragMode{quint8(I.Single ? 2 : 3), 0} : TDragMode{};
    case TDragSource::LayoutBox:
        return I.HasTemplate() ? TDragMode{quint8(I.Single ? 4 : 5), 0} : TDragMode{};
    case TDragSource::ContentBox:
        return I.HasTemplate() ? TDragMode{9, 0} : TDragMode{};
    case TDragSource::EffectBox: {
        if (!I.HasLibraryItem())
            return {};
        bool ok = false;
        const int number = I.Entry.trimmed().toInt(&ok);
        return {10, ok ? number : -1};
    }
    case TDragSource::ClipartBox:
        return I.HasLibraryItem() ? TDragMode{8, 0} : TDragMode{};
    case TDragSource::EffectRow:
        return {11, I.EffectSlots};
    case TDragSource::None:
        break;
    }
    return {};
}

// The first matching rule wins, so their order matters. Outside drops depend only on the file
// count and the target: one file on the whole spread while the cover is shown gives PictureCover.
TDropAction ChooseDropAction(const TDragItem &I, const TDropCase &C) {
    using A = TDropAction;
    if (I.Source == TDragSource::Outside) {
        if (I.Files.size() != 1)
            return I.Files.isEmpty() ? A::Nothing : A::InsertPictures;
        if (C.Target == TTargetKind::Picture)
            return A::SetPicture;
        if (SpreadOrBackground(C.Target))
            return C.CoverSpread ? A::PictureCover : A::PictureBackground;
        return A::Nothing;
    }
    const bool picture = I.HasPicture();
    // Replacing a box's picture is checked before the several-files rule, so a list picture on a
    // picture box always replaces it.
    if (PictureSource(I) && C.Target == TTargetKind::Picture && picture)
        return A::SetPicture;
    // Mode 7, several files, inserts them all whatever lies under the pointer.
    if (C.DragMode == 7)
        return I.Files.isEmpty() ? A::Nothing : A::InsertPictures;
    if (ListOrPreview(I) && C.Target == TTargetKind::PageArea && picture)
        return A::AddPicture;
    if (PictureSource(I) && SpreadOrBackground(C.Target) && picture)
        return C.CoverSpread ? A::PictureCover : A::PictureBackground;
    // A cover template counts only when dropped on the background element, not on the whole
    // spread.
    if (C.DragMode == 1 && I.HasTemplate() && C.Target == TTargetKind::Background)
        return A::CoverTemplate;
    if ((C.DragMode == 2 || C.DragMode == 3) && I.HasTemplate() && SpreadOrBackground(C.Target))
        return A::BackgroundTemplate;
    if ((C.DragMode == 4 || C.DragMode == 5) && I.HasTemplate() && SpreadOrBackground(C.Target))
        return A::Layout;
    if (C.DragMode == 9 && I.HasTemplate())
        return A::Content;
    if (C.DragMode == 10 && I.HasLibraryItem())
        return C.Target == TTargetKind::None ? A::Nothing : A::LibraryEffect;
    // A row effect also needs the element id that OwnDragItem fills in; without it nothing
    // happens.
    if (C.DragMode == 11)
        return C.Target == TTargetKind::None || I.EffectElement.isEmpty() ? A::Nothing : A::RowEffect;
    // Preview items of tab 1 add clipart whatever the tool mode, provided they name a library
    // item.
    if ((C.DragMode == 8 || (I.Source == TDragSource::PicturePreview && I.PictureTab == 1)) && I.HasLibraryItem())
        return A::AddClipart;
    return A::Nothing;
}

// A double-click has no point, so the choice rests on the selected element and the page's bans.
// Picture items from the list or preview (not tab 1) replace a selected picture, add a new one
// only with nothing selected in creative mode, or set the background; with other selections they
// fall through to the switch.
TDropAction ChooseDblClickAction(const TDragItem &I, const TDblClickCase &C) {
    using A = TDropAction;
    const bool picture = I.HasPicture();
    if (ListOrPreview(I) && I.PictureTab != 1) {
        if (C.Selected == TTargetKind::Picture)
            return picture ? A::SetPicture : A::Nothing;
        if (C.Selected == TTargetKind::None)
            return picture && C.CreativeMode && !C.NoCreativeMode && !C.NoCustomImage ? A::AddPicture : A::Nothing;
        if (SpreadOrBackground(C.Selected)) {
            if (picture && !C.NoBackgroundEdit && !C.NoCreativeMode)
                return C.CoverSpread ? A::PictureCover : A::PictureBackground;
            return A::Nothing;
        }
    }
    // A single-page template needs the background element selected; a double one needs a middle
    // spread. A single layout with a text selected therefore gives Nothing.
    const bool fits = (I.Single && C.Selected == TTargetKind::Background) || (!I.Single && C.MiddleSpread);
    switch (I.Source) {
    case TDragSource::CoverBox:
        return I.HasTemplate() ? A::CoverTemplate : A::Nothing;
    case TDragSource::BackgroundBox:
        return I.HasTemplate() && fits && !C.NoBackgroundEdit && !C.NoCreativeMode ? A::BackgroundTemplate : A::Nothing;
    case TDragSource::LayoutBox:
        return I.HasTemplate() && fits ? A::Layout : A::Nothing;
    case TDragSource::ContentBox:
        return I.HasTemplate() ? A::Content : A::Nothing;
    case TDragSource::EffectBox:
        return I.HasLibraryItem() && (C.Selected == TTargetKind::Picture || C.Selected == TTargetKind::Text ||
                                      C.Selected == TTargetKind::Clipart)
                   ? A::LibraryEffect
                   : A::Nothing;
    case TDragSource::ClipartBox:
    case TDragSource::PicturePreview:
        return I.HasLibraryItem() && C.CreativeMode && !C.NoCreativeMode ? A::AddClipart : A::Nothing;
    default:
        return A::Nothing;
    }
}

// Only local URLs naming an existing file that passes both image checks are kept; remote URLs and
// folders are dropped without notice, and data without URLs gives an empty list.
QStringList ReadDroppedFiles(const QDropEvent &Event) {
    QStringList files;
    const QMimeData *data = Event.mimeData();
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString file = url.toLocalFile();
        if (QFileInfo(file).isFile() && IsImageFileReadable(file) && IsOriginalFormatAllowed(file))
            files << file;
    }
    return files;
}

// ---------------------------------------------------------------------------

TPageDrops::TPageDrops(TfrmMain &Main) : QObject(&Main), main_(Main) {
    // The filter routes the viewport's drag events to DragEnter, DragMove and Drop.
    QWidget *viewport = main_.PageView()->viewport();
    viewport->setAcceptDrops(true);
    viewport->installEventFilter(this);
}

TPageDrops::~TPageDrops() = default;

TFBEdit *TPageDrops::Editor() const { return main_.Editor(); }

// Every entry point checks this first: an editor must exist and hold a project.
bool TPageDrops::Open() const { return Editor() && !Editor()->NoProject; }

// The editor's pseudo targets, whole spread and page area, take precedence over any element; an
// element without its record counts as no target.
TTargetKind TPageDrops::KindOf(const TFBLayoutObject *Element, quint8 Pseudo) const {
    if (Pseudo == TFBHover::WholeSpread)
        return TTargetKind::WholeSpread;
    if (Pseudo == TFBHover::PageArea)
        return TTargetKind::PageArea;
    if (!Element || !Element->Ini)
        return TTargetKind::None;
    switch (Element->Ini->ObjectType) {
    case otBackground: return TTargetKind::Background;
    case otImage: return TTargetKind::Picture;
    case otText: return TTargetKind::Text;
    case otClipart: return TTargetKind::Clipart;
    default: return TTargetKind::Other;
    }
}

bool TPageDrops::CoverShown() const {
    const TFBSpread *spread = Open() ? Editor()->GetCurrentDoublePage() : nullptr;
    return spread && spread->Place().Part == spCover;
}

// Converts view pixels to bitmap pixels, then to millimetres by the workspace ratio. Example: 420
// mm over 1680 px gives 0.25, so pixel (800, 400) becomes (200, 100) mm. A zero pixel width gives
// scale 0 and maps every point to the origin.
QPointF TPageDrops::SpreadMM(const QPoint &ViewPoint) const {
    const TFBEdit &e = *Editor();
    const QPointF px = main_.PageView()->Image().ControlToBitmap(QPointF(ViewPoint));
    const double scale = e.WorkspaceWidthPx > 0 ? double(e.WorkspaceWidthMM) / e.WorkspaceWidthPx : 0;
    return px * scale;
}

// The item is stored even without a project, so a later DragEnter sees the drag as announced;
// endsHere_ is false because the list ends its drag through LVEndDrag. Exceptions are logged, not
// passed on.
void TPageDrops::LVStartDrag(const TDragItem &Item) {
    try {
        drag_ = Item;
        endsHere_ = false;
        if (!Open())
            return;
        const TDragMode m = DragModeOf(Item);
        Editor()->SetToolMode(m.Mode, m.Param);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("LVStartDrag: ") + QString::fromLocal8Bit(e.what()));
    }
}

void TPageDrops::LVEndDrag() { EndDrag(); }

// Tool mode 0 is what ImageDragOver reads as no drag in progress.
void TPageDrops::EndDrag() {
    drag_ = TDragItem();
    endsHere_ = false;
    if (Editor())
        Editor()->SetToolMode(0, 0);
}

// Without a project or with tool mode 0 nothing is a target; otherwise the editor decides, given
// the shift state from the modifiers.
bool TPageDrops::ImageDragOver(const QPoint &ViewPoint, Qt::KeyboardModifiers Modifiers) {
    if (!Open() || Editor()->ToolMode == 0)
        return false;
    return Editor()->UpdateDropTarget(ViewPoint.x(), ViewPoint.y(),
                                      static_cast<int>(TImgView32::ShiftOf(Modifiers, Qt::NoButton)));
}

void TPageDrops::ImageDragDrop(const QPoint &ViewPoint) {
    if (!Open())
        return;
    TFBEdit &e = *Editor();
    // Copied now because the drag's end resets the editor's hover target before the queued call
    // runs.
    const TFBHover target = e.Hover;
    const TDropCase c{e.ToolMode, KindOf(target.Object, target.Pseudo), CoverShown()};
    const TDropAction action = ChooseDropAction(drag_, c);
    // A copy, since EndDrag clears drag_ before the queued call runs.
    const TDragItem item = drag_;
    // After the drag has ended for the other side: a message shown now
    // would keep another program's drag waiting for our answer.
    QMetaObject::invokeMethod(
        this,
        [this, action, item, ViewPoint, target] {
            TFBEdit *edit = Editor();
            // The project may have been closed between the drop and this call.
            if (!Open())
                return;
            // The target must still be on the view.
            if (target.Object) {
                TLayerCollection *layers = edit->LayerCollection();
                // The hovered element may have been removed meanwhile; the action is then dropped.
                if (!layers || layers->IndexOf(target.Object) < 0)
                    return;
            }
            // The drag's end has cleared the editor's target; what applies
            // to the hovered page or spread reads it from there.
            edit->SetHoverObject(target);
            // ViewPoint is held by value in the lambda; passing its address makes Run place at the
            // drop point.
            Run(action, item, &ViewPoint, target.Object);
            if (Open())
                Editor()->SetHoverObject(TFBHover());
        },
        Qt::QueuedConnection);
}

// Only a double page supplies options; on other spreads the case keeps its defaults. The selection
// is the target and no point is passed.
void TPageDrops::LVDblClick(const TDragItem &Item) {
    if (!Open())
        return;
    TFBEdit &e = *Editor();
    TDblClickCase c;
    c.Selected = KindOf(e.Selected, TFBHover::None);
    c.CreativeMode = e.CreativeMode;
    if (const auto *spread = dynamic_cast<const TFBDoublePage *>(e.GetCurrentDoublePage())) {
        const TFBPageOptions options = spread->GetPageOptions();
        c.NoCustomImage = options & poNoCustomImage;
        c.NoBackgroundEdit = options & poNoBackgroundEdit;
        c.NoCreativeMode = options & poNoCreativeMode;
        c.CoverSpread = spread->Place().Part == spCover;
        c.MiddleSpread = spread->Place().Part == spMiddle;
    }
    Run(ChooseDblClickAction(Item, c), Item, nullptr, e.Selected);
}

// Items of the picture browser are treated as list items, whatever source the caller set.
void TPageDrops::LVDblClick2(const TDragItem &Item) {
    TDragItem fromList = Item;
    fromList.Source = TDragSource::PictureList;
    LVDblClick(fromList);
}

// Shared by drops and double-clicks; ViewPoint is null for double-clicks. Files.value(0) yields an
// empty name when there is no file. Errors are logged and shown; the commands are refreshed after
// any action except Nothing or a closed project.
void TPageDrops::Run(TDropAction Action, const TDragItem &Item, const QPoint *ViewPoint, TFBLayoutObject *Target) {
    using A = TDropAction;
    if (Action == A::Nothing || !Open())
        return;
    TFBEdit &e = *Editor();
    const QPointF at = ViewPoint ? SpreadMM(*ViewPoint) : QPointF(kCentred, kCentred);
    const QString picture = Item.Files.value(0);
    const QString libraryItem = Item.Library + QLatin1Char('|') + Item.Entry;
    const QString templateFile = ExpandPath(Item.TemplateFile);
    try {
        switch (Action) {
        case A::SetPicture:
            PlaceImageFile(picture, dynamic_cast<TFBImageObject *>(Target), 1, kOwnSize, kOwnSize, kCentred,
                           kCentred);
            break;
        case A::InsertPictures:
            if (EntryAvailable(MainEntries().InsertImageFiles, "InsertImageFiles"))
                MainEntries().InsertImageFiles(Item.Files);
            break;
        case A::AddPicture:
            PlaceImageFile(picture, nullptr, 1, kOwnSize, kOwnSize, float(at.x()), float(at.y()));
            break;
        case A::PictureBackground:
        case A::PictureCover: {
            QString file = picture;
            // A refused import ends the action before anything changes.
            if (!CheckImageImport(file, &e))
                break;
            const QString source = file + QStringLiteral("|image");
            // A drop applies to the page the editor's hover names, set by ImageDragDrop; a
            // double-click applies to the page of the selected element.
            if (Action == A::PictureCover)
                e.ApplyCoverTemplate(source);
            else if (ViewPoint)
                e.ApplyBackground(source);
            else
                e.ApplyBackgroundToObjectPage(source, Target);
            break;
        }
        case A::CoverTemplate:
            e.ApplyCoverTemplate(templateFile);
            break;
        case A::BackgroundTemplate:
            if (ViewPoint)
                e.ApplyBackground(templateFile);
            else
                e.ApplyBackgroundToObjectPage(templateFile, Target);
            break;
        case A::Layout:
            e.ApplyLayout(templateFile);
            break;
        case A::Content: {
            QPointF point = at;
            // A double-click puts content at the page centre: a 210 x 297 page gives (105, 148.5).
            if (!ViewPoint) {
                TFBPageGeometry g;
                e.GetPageGeometry(g);
                point = QPointF(g.PageWidth / 2, g.PageHeight / 2);
            }
            // A message appears only when the insert fails and the editor left error text.
            if (!e.InsertContent(templateFile, float(point.x()), float(point.y())) && !e.LastError.isEmpty())
                LngMessageDlg(e.LastError, mtError, MsgButtons({mbOK}), 0);
            break;
        }
        case A::LibraryEffect:
            e.ApplyEffect(QStringLiteral("file|") + libraryItem, Target);
            break;
        case A::RowEffect:
            // Built from the slot mask and element id, e.g. mask 4 and id "T7" give "object|4|T7".
            e.ApplyEffect(QStringLiteral("object|%1|%2").arg(Item.EffectSlots).arg(Item.EffectElement), Target);
            break;
        case A::AddClipart:
            // Clipart is added at the drop point with zero width and height, selected.
            e.ObjectAdd(otClipart, libraryItem, float(at.x()), float(at.y()), 0, 0, 0, StateBit(losSelected));
            break;
        case A::Nothing:
            break;
        }
    } catch (const std::exception &ex) {
        DebugLog(QStringLiteral("Page drop: ") + QString::fromLocal8Bit(ex.what()));
        LngMessageDlg(QString::fromLocal8Bit(ex.what()), mtError, MsgButtons({mbOK}), 0);
    }
    main_.UpdateCommands(63);
}

// The auto-save check runs on every exit, early returns included. With a target the file goes into
// that box; otherwise a new picture is placed at X, Y.
void TPageDrops::PlaceImageFile(QString FileName, TFBImageObject *Target, quint32 States, float Width, float Height,
                                float X, float Y) {
    const auto autoSave = qScopeGuard([this] { main_.AutoSaveCheck(); });
    if (!Open())
        return;
    TFBEdit &e = *Editor();
    if (!CheckImageImport(FileName, &e))
        return;
    // Set only after the import check, and the guard restores it on every exit, exceptions
    // included.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        if (Target) {
            e.ImageCommand(0, FileName, Target);
        } else {
            if (Width == kOwnSize || Height == kOwnSize) {
                // Its size at 300 pixels per inch, fitted into 100 x 100 mm:
                // the aspect of its pixels.
                int w = -1, h = -1;
                GetImageFileSizeEx(FileName, w, h);
                // A photograph taken with the camera turned is placed upright.
                if (OrientationTurnsQuarter(PictureOrientation(FileName)))
                    std::swap(w, h);
                const QSize fitted = FitSizeInBox(w, h, 100, 100);
                Width = float(fitted.width());
                Height = float(fitted.height());
            }
            e.ResolveTargetPage(X, Y);
            e.ImageCommand(1,
                           FormatWithDot(u"%s|%0.3f|%0.3f|%0.3f|%0.3f|%d",
                                         {FileName, double(X), double(Y), double(Width), double(Height),
                                          qint64(States)}),
                           nullptr);
        }
        // Without a target, the element selected after the add receives the follow-up command; a
        // selection that is no picture gets none.
        auto *warned = Target ? Target : dynamic_cast<TFBImageObject *>(e.Selected);
        if (warned)
            e.ImageCommand(8, QString(), warned);
    } catch (const std::exception &ex) {
        DebugLog(QStringLiteral("PlaceImageFile: ") + QString::fromLocal8Bit(ex.what()));
        LngMessageDlg(QString::fromLocal8Bit(ex.what()), mtError, MsgButtons({mbOK}), 0);
    }
}

// ---------------------------------------------------------------------------
// The window's own lists

TDragSource TPageDrops::OwnSourceOf(const QObject *Source) const {
    // Walks up from the source through its parents, so a drag started in a list's child still
    // finds the list.
    const TfmLibrary *library = main_.Library();
    const TfmImageView *images = ImageViewFrame(main_);
    // Indexed by the library's box number t, the same order as in BindLists.
    static constexpr TDragSource kLibrarySources[ltCount] = {TDragSource::CoverBox, TDragSource::BackgroundBox,
                                                            TDragSource::LayoutBox, TDragSource::EffectBox,
                                                            TDragSource::ContentBox};
    // A drag's source may be a list's own child (its viewport).
    for (const QObject *o = Source; o; o = o->parent()) {
        if (library)
            for (int t = 0; t < ltCount; ++t)
                if (o == library->Box(t))
                    return kLibrarySources[t];
        if (images && o == images->ClipartBox())
            return TDragSource::ClipartBox;
        // Any effect frame among the ancestors counts as the effect row.
        if (qobject_cast<const TfmEffect *>(o))
            return TDragSource::EffectRow;
    }
    return TDragSource::None;
}

// Only an effect row gets more than its source here: the slot is the editor's tool parameter 0 to
// 3 as one bit, so parameter 2 gives mask 4. Template details of other sources come later from the
// drag data in DragEnter.
TDragItem TPageDrops::OwnDragItem(const QObject *Source) const {
    TDragItem item;
    item.Source = OwnSourceOf(Source);
    switch (item.Source) {
    case TDragSource::EffectRow: {
        const TFBEdit *e = Editor();
        if (e && e->ToolMode == 11 && e->Selected && e->Selected->Ini && e->ToolParam >= 0 && e->ToolParam < 4) {
            item.EffectSlots = 1 << e->ToolParam;
            item.EffectElement = e->Selected->Ini->Id;
        }
        break;
    }
    default:
        break;
    }
    return item;
}

// Reads the focused thumb. Library templates give file and entry; others give the template file
// and single flag. With nothing focused only the source is set, and the double-click rules then
// choose Nothing.
TDragItem TPageDrops::BoxItem(const TTemplateBox &Box, TDragSource Source) {
    TDragItem item;
    item.Source = Source;
    const TTemplateThumb *cell = const_cast<TTemplateBox &>(Box).Selection().Focused();
    const TZuTemplate *t = cell ? cell->Template() : nullptr;
    if (!t)
        return item;
    if (t->SourceKind == kTemplateFromLibrary) {
        item.Library = t->FileName;
        item.Entry = t->BaseName;
    } else {
        item.TemplateFile = t->FileName;
        item.Single = t->Single;
    }
    return item;
}

// Hooks the lists' double-clicks; a missing library or image view is skipped, so this must run
// after they exist.
void TPageDrops::BindLists() {
    if (TfmLibrary *library = main_.Library()) {
        static constexpr TDragSource kSources[ltCount] = {TDragSource::CoverBox, TDragSource::BackgroundBox,
                                                         TDragSource::LayoutBox, TDragSource::EffectBox,
                                                         TDragSource::ContentBox};
        for (int t = 0; t < ltCount; ++t)
            if (TTemplateBox *box = library->Box(t))
                box->OnDblClick = [this, source = kSources[t]](TTemplateBox *Box) {
                    LVDblClick(BoxItem(*Box, source));
                };
    }
    TfmImageView *images = ImageViewFrame(main_);
    if (!images)
        return;
    if (TTemplateBox *box = images->ClipartBox())
        box->OnDblClick = [this](TTemplateBox *Box) { LVDblClick(BoxItem(*Box, TDragSource::ClipartBox)); };
    // Browser items go through LVDblClick2, previews through LVDblClick as preview items.
    images->OnItemDblClick = [this](const QString &FileName) {
        TDragItem item;
        item.Files = {FileName};
        LVDblClick2(item);
    };
    images->OnPreviewDblClick = [this](const QString &FileName) {
        TDragItem item;
        item.Source = TDragSource::PicturePreview;
        item.Files = {FileName};
        LVDblClick(item);
    };
}

// ---------------------------------------------------------------------------
// The page view's drop target

void TPageDrops::DragEnter(QDropEvent &Event) {
    const QMimeData *data = Event.mimeData();
    if (!Open() || !data) {
        Event.ignore();
        return;
    }
    // A drag from one of our lists that never called LVStartDrag.
    if (Event.source() && drag_.Source == TDragSource::None) {
        // One of our lists whose drag was not announced: take it up here.
        TDragItem item = OwnDragItem(Event.source());
        if (item.Source == TDragSource::None) {
            Event.ignore();
            return;
        }
        drag_ = item;
        // Drop or DragLeave must end this drag, since no list will.
        endsHere_ = true;
        if (item.Source == TDragSource::EffectRow) {
            // The row has put the editor into its mode already.
            Event.acceptProposedAction();
            return;
        }
    }
    // Template drags fill in their item from the data; the source must already be known.
    if (Event.source() && data->hasFormat(QLatin1String(kTemplateMimeType))) {
        // The box said what it is when the drag began; the data names the item.
        const auto items = ReadTemplateDragData(data->data(QLatin1String(kTemplateMimeType)));
        if (drag_.Source == TDragSource::None || items.empty()) {
            DebugLog(QStringLiteral("Page drop: a template drag without its start"));
            Event.ignore();
            return;
        }
        const TDraggedTemplate &t = items.front();
        if (t.Library) {
            drag_.Library = t.FileName;
            drag_.Entry = t.EntryName;
        } else {
            drag_.TemplateFile = t.FileName;
            drag_.Single = t.Single;
        }
        const TDragMode m = DragModeOf(drag_);
        Editor()->SetToolMode(m.Mode, m.Param);
    } else if (!Event.source()) {
        const QStringList files = ReadDroppedFiles(Event);
        if (files.isEmpty()) {
            Event.ignore();
            return;
        }
        drag_ = TDragItem();
        drag_.Source = TDragSource::Outside;
        drag_.Files = files;
        endsHere_ = true;
        const TDragMode m = DragModeOf(drag_);
        Editor()->SetToolMode(m.Mode, m.Param);
    } else if (drag_.Source == TDragSource::None) {
        Event.ignore();
        return;
    }
    Event.acceptProposedAction();
}

// Copy is offered only where the editor reports a target.
void TPageDrops::DragMove(QDropEvent &Event) {
    const QPoint at = Event.position().toPoint();
    if (drag_.Source != TDragSource::None && ImageDragOver(at, Event.modifiers())) {
        Event.setDropAction(Qt::CopyAction);
        Event.accept();
    } else {
        Event.ignore();
    }
}

void TPageDrops::Drop(QDropEvent &Event) {
    const QPoint at = Event.position().toPoint();
    // Ends the drag on every path out of Drop when this class started it.
    const auto end = qScopeGuard([this] {
        // Our own lists end their drag themselves once exec returns.
        if (endsHere_)
            EndDrag();
    });
    // The target is checked again at the drop point itself.
    if (drag_.Source == TDragSource::None || !ImageDragOver(at, Event.modifiers())) {
        Event.ignore();
        return;
    }
    Event.setDropAction(Qt::CopyAction);
    Event.accept();
    ImageDragDrop(at);
}

bool TPageDrops::eventFilter(QObject *Watched, QEvent *Event) {
    switch (Event->type()) {
    case QEvent::DragEnter:
        DragEnter(*static_cast<QDragEnterEvent *>(Event));
        return true;
    case QEvent::DragMove:
        DragMove(*static_cast<QDragMoveEvent *>(Event));
        return true;
    case QEvent::DragLeave:
        // Drags taken up here end; announced ones only lose the hover, as the list ends them.
        if (endsHere_)
            EndDrag();
        else if (Editor() && !Editor()->NoProject)
            Editor()->SetHoverObject(TFBHover());
        return true;
    case QEvent::Drop:
        Drop(*static_cast<QDropEvent *>(Event));
        return true;
    default:
        return QObject::eventFilter(Watched, Event);
    }
}

void TfrmMain::PlaceImageFile(const QString &FileName, TFBImageObject *Target, quint32 States, float Width,
                              float Height, float X, float Y) {
    // Does nothing when the drop handler is absent.
    if (drops_)
        drops_->PlaceImageFile(FileName, Target, States, Width, Height, X, Y);
}
