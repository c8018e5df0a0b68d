#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/custom_strings.h"
#include "core/i18n/language_source.h"
#include "core/startup/environment.h"
#include "core/util/file_utils.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/printer_dc.h"
#include "core/util/units.h"
#include "document/editor/deferred_data_checks.h"
#include "document/editor/fb_script.h"
#include "document/editor/gui_layers.h"
#include "document/editor/reading_direction.h"
#include "document/editor/spread_navigator.h"
#include "document/editor/transformation_layer.h"
#include "document/elements/fb_objects.h"
#include "document/model/clipboard_manager.h"
#include "graphics/richtext/rtf_tools.h"
#include "graphics/views/tool_layers.h"
#include "platform/zip/zip_archive.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

TTipBarHost &TipBarHost() {
    static TTipBarHost host;
    return host;
}

TFBEditSettings &Settings() {
    static TFBEditSettings settings;
    return settings;
}

QString CustomText(const QString &key) { return GetCustomStringW(key); }

// Field Product + 1 of an [engine] ";"-list, or the default.
int ProductLimit(const QString &key, qint32 product, int def) {
    const QStringList fields = ReadProductSetting(key, QStringLiteral("engine")).split(u';');
    if (product < 0 || product >= fields.size())
        return def;
    qint32 v = 0;
    return ParseIntText(fields[product].trimmed(), v) ? v : def;
}

// The paint mode and painter of a workspace mode (its low 7 bits).
void ChoosePainter(quint8 Mode, quint8 &PaintMode, TFBPainter &Painter) {
    switch (Mode & 127) {
    case 1:
    case 3:
        PaintMode = 1;
        Painter = TFBPainter::SpreadWithShadows;
        break;
    case 4:
        PaintMode = 4;
        Painter = TFBPainter::Light;
        break;
    case 5:
        PaintMode = 0;
        Painter = TFBPainter::Plain;
        break;
    default:
        PaintMode = 1;
        Painter = TFBPainter::Spread;
        break;
    }
}

// The placeholders of empty elements and the page captions.
void ReadEditorTexts() {
    TFBEditSettings &s = Settings();
    s.TxtImageDragDrop = ObjectsText(QStringLiteral("TxtImageDragDrop"));
    s.TxtTextDbl = ObjectsText(QStringLiteral("TxtTextDbl"));
    s.TxtDynObj = CustomText(QStringLiteral("TxtDynObj"));
    s.TxtTextParams = CustomText(QStringLiteral("TxtTextParams"));
    s.Captions = ObjectsText(QStringLiteral("TxtCaptions")) + QLatin1Char(';') +
                 CustomText(QStringLiteral("CustomPageTitles"));
}

QString FloatText(float v) { return FloatToStrDot(v, 7); }

// "%x" of a layer's identity.
QString Identity(const void *p) { return QString::number(reinterpret_cast<quintptr>(p), 16); }

} // namespace

void SetTipBarHost(TTipBarHost Host) { TipBarHost() = std::move(Host); }

void ShowTipBar(const QString &Name, int ImageIndex) {
    if (TipBarHost())
        TipBarHost()(Name, ImageIndex);
}

const TFBEditSettings &EditSettings() { return Settings(); }

void TFBEdit::ClearEditorTexts() {
    TFBEditSettings &s = Settings();
    s.TxtImageDragDrop.clear();
    s.TxtTextDbl.clear();
    s.TxtDynObj.clear();
    s.TxtTextParams.clear();
    s.Captions.clear();
}

QString ObjectsText(const QString &key) {
    if (const TLanguageSource *source = ObjectsLanguageSource())
        return source->GetTextW(key);
    return GetLngTextW(MainLanguageFile(), CurrentOrDefaultLanguage(), QStringLiteral("FBOBJECTS"), key);
}

QString ObjectsTextFmt(const QString &Key, std::initializer_list<TFormatArg> Args) {
    const QString text = ObjectsText(Key);
    try {
        return FormatText(text, Args);
    } catch (const std::exception &e) {
        DebugLog(Key + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        return text;
    }
}

QString ImageUseHash(const QString &FileName) {
    return QString::fromLatin1(QCryptographicHash::hash(FileName.toLower().toUtf8(), QCryptographicHash::Md5).toHex());
}

QString PictureFileOf(const TFBObjectIni &Record) {
    const QString source = Record.ReadString(QStringLiteral("source"));
    if (source.isEmpty())
        return {};
    const QString expanded = ExpandStoredPath(source);
    // A file whose name holds "|" is stored whole.
    if (expanded.contains(u'|') && QFileInfo(expanded).isFile())
        return expanded;
    const QStringList f = expanded.split(u'|');
    return f.size() > 1 ? f[1] : f[0];
}

bool IsPlainStyleName(const QString &Name) {
    return !Name.trimmed().isEmpty() && !Name.contains(u'/') && !Name.contains(u'\\') &&
           !Name.contains(QLatin1String("..")) && !Name.contains(QChar(0));
}

// ---------------------------------------------------------------------------
// TFBViewLayerImage

void TFBViewLayerImage::BeginUpdate() {
    if (view_)
        view_->BeginUpdate();
}

void TFBViewLayerImage::EndUpdate() {
    if (view_)
        view_->EndUpdate();
}

TLayerCollection *TFBViewLayerImage::Layers(quint8 Mode) {
    return view_ && (Mode == 0 || Mode == 4 || (ShownMode != 0 && Mode == ShownMode)) ? &view_->Layers() : nullptr;
}

void TFBViewLayerImage::AdoptLayer(std::unique_ptr<TFBLayoutObject> Layer) {
    if (Layer)
        adopted_.push_back(std::move(Layer));
}

bool TFBViewLayerImage::FreeLayersOf(const TFBObjectIni &Record) {
    return std::erase_if(adopted_, [&](const std::unique_ptr<TFBLayoutObject> &l) { return l->Ini == &Record; }) > 0;
}

// ---------------------------------------------------------------------------
// Construction

TFBEdit::TFBEdit(TImage32 *View, TLayerCollection *LayerCollection)
    : TZuProject(View, LayerCollection), LayerImage(View) {
    ProductNumber = NoProduct;
    ClipboardManager = std::make_unique<TFBClipboardManager>(this);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        clipboardConnection_ = QObject::connect(app->clipboard(), &QClipboard::dataChanged, [this] {
            if (ClipboardMonitorEnabled)
                Changed(pcCommands, pcPages);
        });
    }
    DefaultImageProperties = DefaultPictureSettings();
    GuiLayers = std::make_unique<TFBGuiLayers>(this);
    ScriptEngine = std::make_unique<TFBScript>(this);

    SetScaled(true);
    SetWorkspaceSize(50, 60, 297, 420);

    // The text engine and its printer context are shared by every editor;
    // the last one to go frees them.
    AddRtfEngineUser();
    AddCachedPrinterDCUser();

    if (LayerCollection) {
        GridLayer = std::make_unique<TGridLayer>(LayerCollection);
        GridLayer->SetIndex(std::max(0, LayerCollection->Count() - 2));
        // The grid shows through the backgrounds that paint it on their page.
        GridLayer->SetVisible(false);
        GridLayer->SetSnapOptions(soSnapGrid);
        Grid->SetGridLayer(GridLayer.get());
    }
    RebuildToolLayer();
    InitMouseHandling();
    LayerInfo.Grid = GridLayer.get();
    LayerInfo.Project = this;
    if (View)
        View->OnPaintStage = [this](TImage32 &Image, Bitmap32 &Buffer, int Stage) { PaintStage(Image, Buffer, Stage); };
    // Until a workspace mode is chosen the view keeps the stages its owner gave it.
    WorkspaceMode = 5;
    ChoosePainter(WorkspaceMode, PaintMode, Painter);
    BindViewKeyEvents();
    dataChecks_ = std::make_unique<TDeferredDataChecks>(*this);
}

bool TFBEdit::PutOffDataCheck(TFBObjectIni &Record) { return dataChecks_ && dataChecks_->PutOff(Record); }

TFBEdit::~TFBEdit() {
    // The extraction writes into {home} no more.
    LateFiles.reset();
    dataChecks_.reset();
    // Previews let go of the spreads and the style before they go.
    EmptyPreviews();
    UnbindViewKeyEvents();
    // The view may outlive the editor: it paints nothing of it any more.
    if (View)
        View->OnPaintStage = nullptr;
    // The strip may be gone already; it has nothing to hear of now.
    Navigator = nullptr;
    ReleaseRtfEngineUser();
    ReleaseCachedPrinterDCUser();
    QObject::disconnect(clipboardConnection_);
    ScriptEngine.reset();
    StyleIni.reset();
    ReleaseMouseHandling();
    Grid->SetTransformationLayer(nullptr);
    Grid->SetGridLayer(nullptr);
    ToolLayer.reset();
    GridLayer.reset();
    Clear();
    ClipboardManager.reset();
    Selected = nullptr;
    Hover = {};
    // Off-screen layers only observe their records: they go first.
    LayerImage.Clear();
    // A spread leaves the list before it goes: its records may ask for the
    // project's records while they are freed.
    while (!Spreads.empty()) {
        std::unique_ptr<TFBSpread> last = std::move(Spreads.back());
        Spreads.pop_back();
    }
    LayerImage.Clear();
    GuiLayers.reset();
}

// ---------------------------------------------------------------------------
// TFBObjectHost

QList<TFBObjectIni *> TFBEdit::AllRecords() const {
    QList<TFBObjectIni *> out;
    for (TFBObjectPage *page : AllPages())
        out << page->RecordList();
    return out;
}

TFBWarningStates TFBEdit::IgnoredWarnings() const { return Settings().IgnoreWarnings; }

QString TFBEdit::GetProjectOption(const QString &Name) const { return Options.GetValue(Name); }

void TFBEdit::SetProjectOption(const QString &Name, const QString &Value) {
    if (Value.isEmpty())
        Options.Delete(Name);
    else
        Options.SetValue(Name, Value);
}

// ---------------------------------------------------------------------------
// Callbacks

void TFBEdit::SetCancel(bool Value) {
    TZuProject::SetCancel(Value);
    if (ZipCancel)
        ZipCancel(Value);
}

void TFBEdit::CallEditObject(TFBLayoutObject *Element) {
    if (!OnEditObject)
        return;
    struct Reset {
        TFBEdit *edit;
        ~Reset() { edit->busyState_ = bsIdle; }
    } reset{this};
    busyState_ = bsEditObject;
    OnEditObject(*this, Element ? Element : Selected, 0);
}

void TFBEdit::ZipProgress(int Kind, qint64 Value) {
    if (Cancel || !OnProgress)
        return;
    switch (Kind) {
    case zpTotalSize:
        ZipSize = Value;
        ZipDone = 0;
        OnProgress(*this, 0);
        break;
    case zpBytesDone: {
        ZipDone += Value;
        const double factor = busyState_ == bsLoading ? 80 : 100;
        // An empty archive has nothing to report.
        const int percent = ZipSize > 0 ? RoundHalfEvenInt(static_cast<double>(ZipDone) / ZipSize * factor) : 0;
        OnProgress(*this, percent);
        break;
    }
    case zpEnd:
        if (busyState_ == bsSaving)
            OnProgress(*this, 100);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Spreads, pages and elements

QList<TFBObjectPage *> TFBEdit::PagesOfSpread(const TFBSpread *Spread) const {
    QList<TFBObjectPage *> out;
    if (!Spread)
        return out;
    const TFBSpreadPlace place = Spread->Place();
    if (place.LeftPage)
        out << place.LeftPage;
    if (place.RightPage && place.RightPage != place.LeftPage)
        out << place.RightPage;
    return out;
}

QList<TFBObjectPage *> TFBEdit::AllPages() const {
    QList<TFBObjectPage *> out;
    for (const auto &spread : Spreads)
        out << PagesOfSpread(spread.get());
    return out;
}

TFBSpread *TFBEdit::GetCurrentDoublePage() const {
    if (Spreads.empty())
        return nullptr;
    if (CurrentSpread == -1)
        return Spreads.back().get();
    if (CurrentSpread < 0 || CurrentSpread >= static_cast<int>(Spreads.size()))
        return nullptr;
    return Spreads[static_cast<size_t>(CurrentSpread)].get();
}

int TFBEdit::GetPageCount() const {
    return PageCountOf(BookFormat.ProjectLayout, static_cast<int>(Spreads.size()));
}

TFBObjectPage *TFBEdit::GetPageBySlot(int Slot) const {
    if (Slot < 0 || Slot / 2 >= static_cast<int>(Spreads.size()))
        return nullptr;
    const TFBSpreadPlace place = Spreads[static_cast<size_t>(Slot / 2)]->Place();
    return Slot % 2 == 0 ? place.LeftPage : place.RightPage;
}

TFBObjectPage *TFBEdit::GetTargetPage(float &X, float Y, bool Centre) const {
    (void)Y;
    const TFBSpread *spread = GetCurrentDoublePage();
    if (!spread)
        return nullptr;
    const TFBSpreadPlace place = spread->Place();
    TFBObjectPage *page = place.LeftPage;
    if (!place.ShowsOnePage) {
        switch (place.Part) {
        case spFirst: page = place.RightPage; break;
        case spMiddle: {
            const TFBBookPart &middle = BookFormat.Parts[spMiddle];
            page = X <= middle.Width - middle.BleedX ? place.LeftPage : place.RightPage;
            break;
        }
        default: break; // cover and last: the left page
        }
    }
    if (Centre && X == -10000) {
        const bool spreadMiddle = place.Part == spCover || (place.Part == spMiddle && page == place.LeftPage);
        if (spreadMiddle || !page)
            X = place.Width / 2;
        else
            X = page->GetOffset() + BookFormat.Parts[std::clamp(place.Part, 0, 3)].Width / 2;
    }
    return page;
}

TFBObjectPage *TFBEdit::PageOfObject(const TFBLayoutObject *Element) const {
    return Element && Element->Ini ? Element->Ini->Page : nullptr;
}

TFBLayoutObject *TFBEdit::FindObjectOnSpread(const QString &Name) const {
    for (TFBObjectPage *page : PagesOfSpread(GetCurrentDoublePage()))
        for (TFBObjectIni *ini : page->RecordList())
            if (ini->Id == Name)
                return ini->Layer.get();
    return nullptr;
}

bool TFBEdit::FindObjectIni(const QString &Name, TFBObjectIni *&Ini) const {
    for (TFBObjectIni *ini : AllRecords()) {
        if (ini->Id == Name) {
            Ini = ini;
            return true;
        }
    }
    return false;
}

bool TFBEdit::CollectObjectNames(quint8 Kind, QString &Names) const {
    Names.clear();
    for (TFBObjectIni *ini : AllRecords())
        if (ini->ObjectType == Kind)
            Names += ini->Id + QLatin1Char(';');
    return !Names.isEmpty();
}

bool TFBEdit::CollectObjectInis(QList<TFBObjectIni *> &List, const QList<quint8> &Kinds) const {
    const qsizetype before = List.size();
    for (TFBObjectIni *ini : AllRecords())
        if (Kinds.contains(ini->ObjectType))
            List << ini;
    return List.size() > before;
}

bool TFBEdit::CollectLinkedInis(QList<TFBObjectIni *> &List, const QString &Id) const {
    for (TFBObjectIni *ini : AllRecords())
        if (ini->GetLink() == Id)
            List << ini;
    return false;
}

void TFBEdit::GetInisBounds(const QList<TFBObjectIni *> &List, TFloatRect &Rect) {
    Rect = TFloatRect();
    for (const TFBObjectIni *ini : List) {
        const QRectF b = ini->GetBounds();
        Rect.Left = std::min(Rect.Left, static_cast<float>(b.left()));
        Rect.Top = std::min(Rect.Top, static_cast<float>(b.top()));
        Rect.Right = std::max(Rect.Right, static_cast<float>(b.right()));
        Rect.Bottom = std::max(Rect.Bottom, static_cast<float>(b.bottom()));
    }
}

void TFBEdit::GetTopRecord(TFBObjectIni *&Record) const {
    int top = -1;
    for (TFBObjectPage *page : PagesOfSpread(GetCurrentDoublePage())) {
        for (TFBObjectIni *ini : page->RecordList()) {
            const int index = ini->ReadInteger(QStringLiteral("index"), -1);
            if (index > top) {
                top = index;
                Record = ini;
            }
        }
    }
}

std::unique_ptr<TFBLayoutObject> TFBEdit::CreateObjectLayer(const QString &Name) {
    TFBObjectIni *ini = nullptr;
    if (!FindObjectIni(Name, ini))
        return nullptr;
    try {
        TFBFreeLayerImage image;
        ini->CreateLayer(&image, 1);
        return image.Take();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("CreateObjectLayer: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

void TFBEdit::BuildImageList() {
    PicturesInUse.clear();
    try {
        for (TFBObjectIni *ini : AllRecords()) {
            if (ini->ObjectType != otBackground && ini->ObjectType != otImage)
                continue;
            const QString file = PictureFileOf(*ini);
            if (file.isEmpty())
                continue;
            const bool known = std::any_of(PicturesInUse.begin(), PicturesInUse.end(),
                                           [&](const TImageUseInfo &i) { return i.FileName == file; });
            if (known)
                continue;
            PicturesInUse << TImageUseInfo{file, ImageUseHash(file)};
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("BuildImageList: ") + QString::fromUtf8(e.what()));
    }
}

bool TFBEdit::WriteLayerInfo(const QString &FileName, TImage32 *View) const {
    QString text;
    if (View) {
        const TLayerCollection &layers = View->Layers();
        for (int i = 0; i < layers.Count(); ++i) {
            TCustomLayer *layer = layers.Items(i);
            QString line = QStringLiteral("-");
            if (auto *element = dynamic_cast<TFBLayoutObject *>(layer); element && element->Ini) {
                const TFBObjectIni &ini = *element->Ini;
                const QString source = ExpandStoredPath(ini.ReadString(QStringLiteral("source")));
                line = QStringList{ini.Prefix(), ini.Id,
                                   ini.ReadString(QStringLiteral("index")).rightJustified(2, u' '),
                                   Identity(layer), QFileInfo(source.section(u'|', -1)).fileName()}
                           .join(QLatin1String(" | "));
            } else if (dynamic_cast<TGridLayer *>(layer)) {
                line = QStringLiteral("Grid");
            } else if (dynamic_cast<TZuProject *>(layer)) {
                line = QStringLiteral("Project");
            } else if (layer == LayerInfo.DragDrop.Get()) {
                line = QStringLiteral("DragDrop");
            } else if (layer == ToolLayer.get()) {
                line = QStringLiteral("Tool");
            }
            text += line + QStringLiteral("\r\n");
        }
    }
    const TFBLayerInfo &l = LayerInfo;
    text += QStringLiteral("\r\nLayerInfo");
    const std::pair<const char *, const TLayerRef *> refs[] = {
        {"DragDrop", &l.DragDrop}, {"Grid", &l.Grid},
        {"Project", &l.Project},   {"Tool", &l.Tool},
        {"Spine", &l.Spine},       {"TopObject", &l.TopObject},
        {"TopArrangementObject", &l.TopArrangementObject}, {"Background", &l.Background},
    };
    for (const auto &[name, ref] : refs)
        text += QStringLiteral("\r\n") + QLatin1String(name) + QLatin1Char('\t') + Identity(ref->Get());
    text += QStringLiteral("\r\nWorkspaceLayerCount\t") + QString::number(l.WorkspaceLayerCount, 16);
    return WriteFileAtomically(FileName, text.toUtf8());
}

// ---------------------------------------------------------------------------
// Selection and view

void TFBEdit::SetSelectedObject(TFBLayoutObject *Element) {
    if (Element != Selected) {
        if (TFBTransformationLayer *frame = SelectionFrame())
            frame->SetObject(Element);
        Selected = Element;
    }
    if (OnChange && UpdateLock == 0) {
        OnChange(*this, pcStatus, 1);
        OnChange(*this, pcCommands | pcPages, 6);
    }
}

void TFBEdit::SetHoverObject(const TFBHover &Target) {
    if (Target == Hover)
        return;
    Hover = Target;
    RepaintView();
}

void TFBEdit::ClearSelection() {
    SetSelectedObject(nullptr);
    SetHoverObject({});
}

void TFBEdit::RememberSelection(int Flags) {
    if (Flags & 1) {
        SavedSelection = Selected && Selected->Ini ? Selected->Ini->Id : QString();
        SavedHover = Hover.IsElement() && Hover.Object->Ini ? Hover.Object->Ini->Id : QString();
    }
    if (Flags & 2)
        SavedSpread = CurrentSpread;
}

void TFBEdit::RestoreSelection() {
    if (SavedSpread >= 0 && SavedSpread != CurrentSpread)
        Navigate(SavedSpread);
    SetSelectedObject(SavedSelection.isEmpty() ? nullptr : FindObjectOnSpread(SavedSelection));
    TFBLayoutObject *hover = SavedHover.isEmpty() ? nullptr : FindObjectOnSpread(SavedHover);
    SetHoverObject(TFBHover{hover, TFBHover::None});
    SavedSelection.clear();
    SavedHover.clear();
}

void TFBEdit::SetCreativeMode(bool On) {
    if (CreativeMode == On)
        return;
    CreativeMode = On;
    RebuildToolLayer();
}

void TFBEdit::SetWorkspaceTool(quint8 Tool) {
    if (WorkspaceTool == Tool)
        return;
    WorkspaceTool = Tool;
    try {
        RebuildToolLayer();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("SetWorkspaceTool: ") + QString::fromUtf8(e.what()));
    }
    ArrangeLayers(1);
    TZuProject::SetModified(true, pcCommands | pcWorkspaceTools, 16);
}

void TFBEdit::RebuildToolLayer() {
    TLayerCollection *collection = LayerCollection();
    Grid->SetTransformationLayer(nullptr);
    LayerInfo.Tool = TLayerRef();
    // The new layer takes the old one's place among the workspace layers.
    const int place = collection && ToolLayer ? collection->IndexOf(ToolLayer.get()) : -1;
    ToolLayer.reset();
    if (!collection)
        return;
    if (WorkspaceTool == 2) {
        auto zoom = std::make_unique<TZoomLayer>(collection);
        if (View)
            zoom->SetZoom(View->ScaleX() * 100);
        zoom->OnChange = [this](TToolLayer &tool) { ApplyZoom(static_cast<TZoomLayer &>(tool)); };
        ToolLayer = std::move(zoom);
    } else if (WorkspaceTool == 1 && CreativeMode) {
        auto frame = std::make_unique<TFBTransformationLayer>(collection, this);
        frame->SetGridLayer(GridLayer.get());
        frame->SetObject(Selected);
        frame->OnContextMenu = [this](int X, int Y) { ShowContextMenu(X, Y); };
        Grid->SetTransformationLayer(frame.get());
        ToolLayer = std::move(frame);
    } else {
        ToolLayer = std::make_unique<TFBDummyLayer>(collection);
    }
    if (place >= 0)
        ToolLayer->SetIndex(place);
    LayerInfo.Tool = ToolLayer.get();
    RepaintView();
}

void TFBEdit::ApplyZoom(TZoomLayer &Zoom) {
    if (!View)
        return;
    View->BeginUpdate();
    View->SetScale(Zoom.Zoom() / 100);
    if (Zoom.ZoomCenterBitmap.x() != kUnsetCoordinate)
        View->ScrollToPoint(Zoom.ZoomCenterBitmap, Zoom.ZoomCenterControl);
    View->EndUpdate();
}

void TFBEdit::SetViewExtras(quint8 Flags) {
    if (ViewExtras == Flags)
        return;
    ViewExtras = Flags;
    Grid->SetVisible(Flags & 1);
    // Bit 2 draws the selection frame.
    if (TFBTransformationLayer *frame = SelectionFrame())
        frame->UpdateOptions();
    RepaintView();
}

void TFBEdit::SetViewOnly(bool On) { ViewOnly = On; }

void TFBEdit::SetWorkspaceMode(quint8 Mode) {
    WorkspaceMode = Mode;
    ChoosePainter(Mode, PaintMode, Painter);
    // The stage list follows the paint mode (and repaints the view).
    SetPaintMode(PaintMode);
}

void TFBEdit::SetWorkspaceSize(int MarginX, int MarginY, float Height, float Width) {
    if (Height == WorkspaceHeightMM && Width == WorkspaceWidthMM)
        return;
    WorkspaceHeightMM = Height;
    WorkspaceWidthMM = Width;
    WorkspaceWidthPx = static_cast<int>(MMToPixels(WorkingResolution, Width));
    WorkspaceHeightPx = static_cast<int>(MMToPixels(WorkingResolution, Height));
    AspectRatio = WorkspaceHeightPx > 0 ? static_cast<float>(WorkspaceWidthPx) / WorkspaceHeightPx : 0;
    if (View) {
        View->BeginUpdate();
        if (View->SetBitmapSize(std::max(WorkspaceWidthPx, 0), std::max(WorkspaceHeightPx, 0)))
            View->Bitmap().Clear(0xFFFFFFFF);
        const QSize viewport = View->ViewportSize();
        const double availW = viewport.width() - MarginX;
        const double availH = viewport.height() - MarginY;
        const double fitW = std::min(availW, availH * AspectRatio);
        if (WorkspaceWidthPx > 0 && fitW > 0)
            View->SetScale(fitW / WorkspaceWidthPx);
        View->EndUpdate();
    }
    SetLocation(QRectF(0, 0, WorkspaceWidthPx, WorkspaceHeightPx));
}

void TFBEdit::GetPageGeometry(TFBPageGeometry &Info) const {
    Info = TFBPageGeometry();
    const TFBSpread *spread = GetCurrentDoublePage();
    if (!spread)
        return;
    const TFBSpreadPlace place = spread->Place();
    const int part = std::clamp(place.Part, 0, 3);
    const float BX = BookFormat.Parts[part].BleedX, BY = BookFormat.Parts[part].BleedY;
    const float W = BookFormat.Parts[part].Width, H = BookFormat.Parts[part].Height;
    const bool rtl = RightToLeftLayout();
    Info.PageWidth = W;
    Info.PageHeight = H;
    // The edited area of one page, and of a whole two-page spread.
    const TFloatRect onePage{BX, BY, W - BX, H - BY};
    const TFloatRect rightPage{W - BX, BY, 2 * W - 3 * BX, H - BY};
    const QPointF corner(BX, BY);
    const auto G = [](const TFBObjectPage *p) { return p ? p->GetOffset() : 0.0f; };

    Info.Page = place.LeftPage;
    Info.GridOrigin = corner;
    Info.TrimRect = onePage;
    Info.PageCorner = corner;
    if (place.ShowsOnePage)
        return;
    switch (part) {
    case spCover:
        Info.PageCorner = QPointF(G(Info.Page) + BX, BY);
        break;
    case spFirst:
        Info.Page = place.RightPage;
        if (rtl) {
            Info.PageCorner = QPointF(G(Info.Page) + BX, BY);
        } else {
            Info.Offset = W;
            Info.GridOrigin = QPointF(W - BX, BY);
            Info.TrimRect = rightPage;
        }
        break;
    case spMiddle:
        if (Selected && Selected->Ini && Selected->Ini->Page == place.RightPage && place.RightPage)
            Info.Page = place.RightPage;
        Info.TrimRect = TFloatRect{BX, BY, 2 * W - 3 * BX, H - BY};
        break;
    case spLast:
        if (rtl) {
            Info.Offset = W;
            Info.GridOrigin = QPointF(W - BX, BY);
            Info.TrimRect = rightPage;
            Info.PageCorner = QPointF(G(Info.Page) + W - BX, BY);
        }
        break;
    }
}

// ---------------------------------------------------------------------------
// Settings and files

void TFBEdit::LoadSettings() {
    ReadEditorTexts();
    TFBEditSettings &s = Settings();
    s.BadResDpi = ProductLimit(QStringLiteral("badresdpi"), ProductNumber, 150);
    s.MinResDpi = ProductLimit(QStringLiteral("minresdpi"), ProductNumber, 250);
    s.PrintResDpi = ProductLimit(QStringLiteral("printresdpi"), ProductNumber, 300);
    qint32 ignore = 0;
    s.IgnoreWarnings = ParseIntText(ReadProductSetting(QStringLiteral("ignorewarnings"),
                                                       QStringLiteral("engine"), QStringLiteral("0"))
                                        .trimmed(),
                                    ignore)
                           ? static_cast<TFBWarningStates>(ignore)
                           : 0;
}

void TFBEdit::RegisterLibraryFolders() {
    const QString pf = GetProductCode() + QLatin1Char('/') + QString::number(FormatNumber);
    const QString base = ExpandPath(QStringLiteral("{libroot}/")) + pf;
    RegisterVirtualPath(QStringLiteral("lib"), base, 0);
    RegisterVirtualPath(QStringLiteral("cover"), base + QStringLiteral("/cover"), 0);
    RegisterVirtualPath(QStringLiteral("background"), base + QStringLiteral("/background"), 0);
    RegisterVirtualPath(QStringLiteral("layout"), base + QStringLiteral("/layout"), 0);
    RegisterVirtualPath(QStringLiteral("content"), base + QStringLiteral("/content"), 0);
    RegisterVirtualPath(QStringLiteral("styledir"), base + QStringLiteral("/style"), 0);
    // A style name that is not a plain name points at no file.
    const QString style = IsPlainStyleName(StyleName) ? StyleName : QString();
    RegisterVirtualPath(QStringLiteral("style"), base + QStringLiteral("/style/") + style + QStringLiteral(".data"), 0);

    const QString base2 = ExpandPath(QStringLiteral("{_libroot}/")) + pf;
    RegisterVirtualPath(QStringLiteral("_lib"), base2, 0);
    RegisterVirtualPath(QStringLiteral("_cover"), base2 + QStringLiteral("/cover"), 0);
    RegisterVirtualPath(QStringLiteral("_background"), base2 + QStringLiteral("/background"), 0);
    RegisterVirtualPath(QStringLiteral("_layout"), base2 + QStringLiteral("/layout"), 0);
    RegisterVirtualPath(QStringLiteral("_content"), base2 + QStringLiteral("/content"), 0);

    // The folder's name only: expanding the folder itself would wait for
    // every file still coming out of the project's archive.
    QString work = ExpandPath(QStringLiteral("{_tmp}/project.dat"));
    work.chop(QStringLiteral("/project.dat").size());
    RegisterVirtualPath(QStringLiteral("home"), work, 0);

    const QString base3 = ExpandPath(QStringLiteral("{home}/lib/")) + pf;
    RegisterVirtualPath(QStringLiteral("_tlib"), base3, 0);
    RegisterVirtualPath(QStringLiteral("_tcover"), base3 + QStringLiteral("/cover"), 0);
    RegisterVirtualPath(QStringLiteral("_tbackground"), base3 + QStringLiteral("/background"), 0);
    RegisterVirtualPath(QStringLiteral("_tlayout"), base3 + QStringLiteral("/layout"), 0);
}

void TFBEdit::ReadBookFormat() {
    const QString file = ExpandPath(QStringLiteral("{lib}/format.data"));
    try {
        ReadBookFormatFile(TZuMemIniFile(file), FormatNumber, BookFormat);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ReadBookFormat: ") + file + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        ReadBookFormatFile(TZuMemIniFile(), FormatNumber, BookFormat);
    }
}

void TFBEdit::LoadStyle(const QString &StyleName, int &PageCount) {
    // Previews share the style file that goes now.
    EmptyPreviews();
    StyleIni.reset();
    this->StyleName = StyleName;
    if (IsPlainStyleName(StyleName)) {
        const QString file = ExpandPath(QStringLiteral("{styledir}/")) + StyleName + QStringLiteral(".data");
        try {
            StyleIni = std::make_unique<TZuMemIniFile>(file);
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("LoadStyle: ") + file + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    } else if (!StyleName.isEmpty()) {
        DebugLog(QStringLiteral("LoadStyle: not a style name: ") + StyleName);
    }
    // Written values stay in memory: the style file itself never changes.
    if (!StyleIni)
        StyleIni = std::make_unique<TZuMemIniFile>();
    StyleIni->SetAutoSave(false);

    ReadStyleOptions(*StyleIni, BookFormat);
    AllowedPageCounts = ReadAllowedPageCounts(*StyleIni);
    ApplyControlOverrides(Controls, *StyleIni);
    if (PageCount == 0)
        PageCount = ReadDefaultPageCount(*StyleIni, AllowedPageCounts);
    ReadMaskFrameSetting(*StyleIni, QStringLiteral("imageobject"), QStringLiteral("frame"),
                         DefaultPictureSettings());
}

void TFBEdit::UpdateDynamicBleed(float SpineWidth) {
    BookFormat.Parts[spCover].DynamicBleed =
        StyleIni ? DynamicBleedOf(*StyleIni, BookFormat, AllowedPageCounts, GetPageCount(), SpineWidth) : 0;
}

bool TFBEdit::PrepareTextEngine(bool UseProjectDpi) {
    // A project without a stored resolution takes any.
    const bool wantProject = UseProjectDpi && PrinterDpi > 0;
    std::shared_ptr<const TPrinterDC> dc = CachedPrinterDC().lock();
    if (dc && (!wantProject || dc->Dpi() == PrinterDpi)) {
        if (RtfEngineReferenceDC().lock() != dc)
            InitRtfEngine(dc);
        return true;
    }
    // The context is owned by the one process-wide holder; the engine and
    // every text record only observe it.
    std::unique_ptr<TPrinterDC> made;
    QString name;
    int resolution = wantProject ? PrinterDpi : 0;
    if (GetPrinterDCForDpi(made, name, resolution) == 0 || !made) {
        LastError = ObjectsText(QStringLiteral("MsgTextEngine"));
        return false;
    }
    SetCachedPrinterDC(std::move(made));
    if (!InitRtfEngine(CachedPrinterDC())) {
        LastError = ObjectsText(QStringLiteral("MsgTextEngine"));
        return false;
    }
    return true;
}

void TFBEdit::RebuildTextParams() {
    TextParams.Clear();
    for (int i = 0; i < Options.Count(); ++i) {
        QString name, value;
        Options.GetPair(i, name, value);
        if (name.startsWith(QLatin1String("textp_")))
            TextParams.SetValue(name.mid(6), value);
    }
    if (NoProject || busyState_ != bsIdle)
        return;
    // A clip art's drawing may show a parameter.
    for (TFBObjectPage *page : PagesOfSpread(GetCurrentDoublePage()))
        for (TFBObjectIni *ini : page->RecordList())
            if (ini->ObjectType == otClipart && ini->Layer)
                ini->Layer->Reload();
    TZuProject::SetModified(true, 0xFFFFFFFFu, -1);
}

void TFBEdit::SetProjectDefaults() {
    const QString options = QStringLiteral("options");
    const QString engine = QStringLiteral("engine");
    const QString textDefault =
        QStringLiteral("Arial;") + ReadProductSetting(QStringLiteral("fonts"), QStringLiteral("defaultsize")) +
        QStringLiteral(";0;#000000;1");
    const auto styleValue = [&](const QString &key, const QString &def) {
        const QString v = StyleIni ? StyleIni->ReadString(options, key) : QString();
        return v.isEmpty() ? ReadProductSetting(key, engine, def) : v;
    };
    Options.SetValue(QStringLiteral("text_default"), styleValue(QStringLiteral("text_default"), textDefault));
    Options.SetValue(QStringLiteral("text_valignment"), styleValue(QStringLiteral("text_valignment"), QStringLiteral("1")));
    Options.SetValue(QStringLiteral("projectstarted"),
                     QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    Options.SetValue(kDirectionOption, ReadingDirection());
}

void TFBEdit::RunStyleScript() {
    ScriptEngine->ClearScript();
    const QString name = StyleIni ? StyleIni->ReadString(QStringLiteral("common"), QStringLiteral("script")).trimmed()
                                  : QString();
    if (name.isEmpty())
        return;
    if (!IsPlainStyleName(name)) {
        DebugLog(QStringLiteral("RunStyleScript: not a script name: ") + name);
        return;
    }
    try {
        const QString file = ChangeFileExt(ExpandPath(QStringLiteral("{styledir}/")) + name, QStringLiteral(".scrp"));
        if (!ScriptEngine->LoadFromFile(file)) {
            DebugLog(QStringLiteral("RunStyleScript: ") + ScriptEngine->Messages.join(u' '));
            return;
        }
        ScriptEngine->Properties.Assign(Options);
        TZuHashList &p = ScriptEngine->Properties;
        p.SetValue(QStringLiteral("pagecount"), QString::number(GetPageCount()));
        p.SetValue(QStringLiteral("cover_width"), FloatText(BookFormat.Parts[spCover].Width));
        p.SetValue(QStringLiteral("cover_height"), FloatText(BookFormat.Parts[spCover].Height));
        p.SetValue(QStringLiteral("page_width"), FloatText(BookFormat.Parts[spFirst].Width));
        p.SetValue(QStringLiteral("page_height"), FloatText(BookFormat.Parts[spFirst].Height));
        if (!ScriptEngine->Execute())
            DebugLog(QStringLiteral("RunStyleScript: ") + ScriptEngine->Messages.join(u' '));
    } catch (const std::exception &e) {
        // The project goes on without the script's effects.
        DebugLog(QStringLiteral("RunStyleScript: ") + QString::fromUtf8(e.what()));
    }
}

void TFBEdit::UpdateLanguage() {
    TZuProject::UpdateLanguage();
    ReadEditorTexts();
    GuiLayers->ReloadTexts();
    RepaintView();
}

void TFBEdit::EndUpdateAndRefresh(int Flags) {
    EndUpdate();
    if (UpdateLock != 0)
        return;
    if (Flags & 1)
        UpdateThumbnail();
    if ((Flags & 2) && Navigator) {
        Navigator->BeginUpdate();
        for (int i = 0; i < Navigator->CellCount(); ++i)
            Navigator->RefreshCell(i);
        Navigator->EndUpdate(false, true);
    }
}

void TFBEdit::SetAutoSaveInterval(int Minutes, bool Store) {
    AutoSaveInterval = std::max<qint64>(0, static_cast<qint64>(Minutes) * 60000);
    LastSaveTick = TickCount();
    if (Store)
        AutoSaveMinutes = Minutes;
}

bool TFBEdit::IsAutoSaveDue() const {
    return AutoSaveInterval != 0 && TickCount() - LastSaveTick > AutoSaveInterval;
}

qint64 TFBEdit::TickCount() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
