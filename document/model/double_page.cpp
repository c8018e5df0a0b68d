/*
 * Represents one spread of an editor as a left and a right single page, sizing both from the book
 * format part it belongs to and deciding whether the spread is used as two pages, one page or a
 * cover. SetPart must run before pages are filled from the style (InitFromStyle) or read from a
 * project file (LoadFromFile, LoadWithFiles), because sizes and spread kind come from it. Pages
 * are stored in ini sections numbered from the spread's position in the editor: index n writes the
 * left page as 2n and the right as 2n+1. Thumbnails, JPEG pictures and the element layers all go
 * through CreateLayers and an off-screen render at double size. Each fill or load ends by storing
 * a layout signature, so later edits can be detected.
 */
#include "document/model/double_page.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/resources.h"
#include "core/startup/environment.h"
#include "core/util/files_ext.h"
#include "core/util/geometry.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "core/util/units.h"
#include "document/editor/fb_script.h"
#include "document/elements/layout_object.h"
#include "document/model/element_files.h"
#include "document/model/object_ini_keys.h"
#include "document/model/template_paths.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_tools.h"
#include "platform/codecs/bmp_codec.h"
#include "platform/files/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The box thumbnails are fitted into; a stored thumbnail file larger than twice this box on either
// side is not used.
constexpr float kThumbWidth = 100, kThumbHeight = 71;

// Field k (from 1) of a ";" list.
QString CaptionField(const QString &Captions, int k) { return Captions.section(u';', k - 1, k - 1); }

// The month field for a month count from the calendar's first month.
int MonthField(int Months, int FirstMonth) {
    // The remainder in C++ keeps the sign of the dividend, hence the correction below; for example
    // Months -3 with FirstMonth 1 gives -3, then 9, and the result is field 21. Months 0 with
    // FirstMonth 1 gives field 12, so results always fall in 12..23.
    int m = (Months + FirstMonth - 1) % 12;
    if (m < 0)
        m += 12;
    return m + 12;
}

// A view of its own for renderings of a spread off the screen: the layers
// made on it belong to it and go before the image.
class TSpreadRenderImage : public TFBLayerImage {
public:
    // Renders at a scale of 1 into a bitmap exactly the viewport's size, so layer coordinates map
    // one to one onto the target pixels.
    TSpreadRenderImage(int Width, int Height) {
        image.SetViewportSize(QSize(Width, Height));
        image.SetBitmapSize(Width, Height);
        image.SetScale(1);
    }
    // Clearing in the destructor body destroys the adopted layers while the image they were added
    // to still exists.
    ~TSpreadRenderImage() override { layers.clear(); }
    void BeginUpdate() override { image.BeginUpdate(); }
    void EndUpdate() override { image.EndUpdate(); }
    // Null layers are ignored, so only real objects are kept alive for the duration of the render.
    void AdoptLayer(std::unique_ptr<TFBLayoutObject> Layer) override {
        if (Layer)
            layers.push_back(std::move(Layer));
    }
    // The mode argument is ignored: every layer goes into the one collection of this image.
    TLayerCollection *Layers(quint8) override { return &image.Layers(); }

    TImage32 image;
    std::vector<std::unique_ptr<TFBLayoutObject>> layers;
};

} // namespace

// Both indexes are clamped into 0..3, so a project layout of 7 reads row 3 and a negative part
// reads column 0, never outside the table.
quint8 SpreadKindOf(int ProjectLayout, int Part) {
    static const quint8 table[4][4] = {{0, 0, 0, 0}, {2, 1, 0, 1}, {1, 1, 1, 1}, {2, 1, 1, 1}};
    return table[std::clamp(ProjectLayout, 0, 3)][std::clamp(Part, 0, 3)];
}

// Each page is told its side and gets this spread as its owner, so pages can reach their sibling
// through it.
TFBDoublePage::TFBDoublePage(TFBEdit *Edit)
    : Edit(Edit), Left(std::make_unique<TFBSinglePage>(Edit, psLeft, this)),
      Right(std::make_unique<TFBSinglePage>(Edit, psRight, this)) {}

TFBDoublePage::~TFBDoublePage() {
    // Records may look at both pages while they go.
    Left->Clear(pcfFreeList);
    // Both clears run here, before the unique_ptr members are destroyed, so both pages still exist
    // during each clear.
    Right->Clear(pcfFreeList);
}

TFBSpreadPlace TFBDoublePage::Place() const {
    // The fourth field is true for every spread kind other than two pages.
    return {Left.get(), Right.get(), Part, SpreadKind != skTwoPages, Width};
}

// Linear search of the editor's spread list; -1 when there is no editor or this spread is not in
// the list. The result is used for section and file numbers, so it changes when spreads are
// reordered.
int TFBDoublePage::GetIndex() const {
    if (!Edit)
        return -1;
    for (size_t i = 0; i < Edit->Spreads.size(); ++i)
        if (Edit->Spreads[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

// Millimetres at the working resolution, truncated toward zero.
int TFBDoublePage::WidthPx() const { return static_cast<int>(MMToPixels(WorkingResolution, Width)); }
int TFBDoublePage::HeightPx() const { return static_cast<int>(MMToPixels(WorkingResolution, Height)); }

// The union of the option bits of both pages.
TFBPageOptions TFBDoublePage::GetPageOptions() const { return Left->EffectiveOptions | Right->EffectiveOptions; }

// When both backgrounds are selected, the left page wins.
TFBSinglePage *TFBDoublePage::GetPageWithSelectedBackground() const {
    if (Left->IsBackgroundSelected())
        return Left.get();
    if (Right->IsBackgroundSelected())
        return Right.get();
    return nullptr;
}

int TFBDoublePage::CountObjectsOfType(quint8 Type) const { return Left->CountOfType(Type) + Right->CountOfType(Type); }

// Mode 1 treats Found as an input list to exclude: it is replaced by this spread's records not
// already in it. With Found holding records A and B, and the pages holding A and C, Found becomes
// just C. Any other mode overwrites Found with all records, left page first.
void TFBDoublePage::GetRecords(QList<TFBObjectIni *> &Found, int Mode) const {
    const QList<TFBObjectIni *> all = Left->RecordList() + Right->RecordList();
    if (Mode != 1) {
        Found = all;
        return;
    }
    QList<TFBObjectIni *> missing;
    for (TFBObjectIni *r : all)
        if (!Found.contains(r))
            missing << r;
    Found = missing;
}

bool TFBDoublePage::HasWarnings(TFBWarningStates Ignore) const {
    return Left->HasWarnings(Ignore) || Right->HasWarnings(Ignore);
}

void TFBDoublePage::Clear(quint8 Flags) {
    Left->Clear(Flags);
    Right->Clear(Flags);
}

// Concatenated left then right, so a change on either page changes the result.
void TFBDoublePage::GetLayoutSignature(QString &Text) const {
    QString left, right;
    Left->GetLayoutSignature(left);
    Right->GetLayoutSignature(right);
    Text = left + right;
}

// InitFromStyle and the load methods call this last, so IsLayoutModified reports false right after
// a fill or load.
void TFBDoublePage::StoreLayoutSignature(bool ClearIt) {
    if (ClearIt)
        LayoutSignature.clear();
    else
        GetLayoutSignature(LayoutSignature);
}

bool TFBDoublePage::IsLayoutModified() const {
    QString now;
    GetLayoutSignature(now);
    return now != LayoutSignature;
}

// Only the cover reads display options from the style; every other part, and a missing editor or
// style, leaves 0.
void TFBDoublePage::UpdateDisplayOptions() {
    DisplayOptions = 0;
    if (Part == spCover && Edit && Edit->StyleIni)
        DisplayOptions = Edit->StyleIni->ReadInteger(QStringLiteral("cover"), QStringLiteral("displayoptions"), 0);
}

// Mode 0 or 4 frees the element layers of every spread in the editor; other modes keep them.
void TFBDoublePage::CreateLayers(TFBEdit *Editor, TFBLayerImage *Image, quint8 Mode) {
    if (!Image)
        return;
    // The guard below ends the update on every exit, including an exception from a page's
    // CreateLayers.
    Image->BeginUpdate();
    struct EndUpdate {
        TFBLayerImage *image;
        ~EndUpdate() { image->EndUpdate(); }
    } end{Image};
    // Without an explicit editor the owning editor is used; only when the target is that editor's
    // own LayerImage is the view cleared and arranged by the editor.
    TFBEdit *editor = Editor ? Editor : Edit;
    const bool ownView = editor && Image == &editor->LayerImage;
    if (ownView) {
        // The element layers of whatever spread the view showed go. Only an
        // editing view's layers are the records' own: a preview shows
        // another editor's records, whose layers stay.
        if (Mode == 0 || Mode == 4)
            for (const auto &spread : editor->Spreads)
                if (auto *d = dynamic_cast<TFBDoublePage *>(spread.get()))
                    for (TFBObjectIni *r : d->Left->RecordList() + d->Right->RecordList())
                        r->FreeLayer();
        editor->LayerImage.Clear();
    }
    // The right page gets layers only in two-page spreads; in other kinds it is left out of the
    // picture.
    Left->CreateLayers(Image, Mode);
    if (SpreadKind == skTwoPages)
        Right->CreateLayers(Image, Mode);
    if (ownView) {
        editor->ArrangeLayers(0);
        return;
    }
    // An off-screen view: element layers by their "index".
    if (TLayerCollection *layers = Image->Layers(Mode)) {
        // Only layout objects that have a record are ordered; other layers keep their places.
        std::vector<TFBLayoutObject *> elements;
        for (int i = 0; i < layers->Count(); ++i)
            if (auto *e = dynamic_cast<TFBLayoutObject *>(layers->Items(i)); e && e->Ini)
                elements.push_back(e);
        // A stable sort keeps the creation order for records that compare equal, and the loop
        // below renumbers them 0, 1, 2 and so on.
        std::stable_sort(elements.begin(), elements.end(), [](const TFBLayoutObject *a, const TFBLayoutObject *b) {
            return CompareByIndex(a->Ini, b->Ini);
        });
        for (size_t i = 0; i < elements.size(); ++i)
            elements[i]->SetIndex(static_cast<int>(i));
    }
}

// In a two-page first spread the right page, and in a two-page last spread the left page, supplies
// the rect unless it is solo. Otherwise, for two-page and one-page kinds, the rect is the bitmap
// rect of the view owning the layer's collection; in other cases Rect is left as passed in.
void TFBDoublePage::GetViewRect(const TFBLayoutObject *Layer, QRect &Rect) const {
    if (SpreadKind == skTwoPages) {
        if (Part == spFirst && !Right->Solo) {
            Right->GetViewRect(Layer, Rect);
            return;
        }
        if (Part == spLast && !Left->Solo) {
            Left->GetViewRect(Layer, Rect);
            return;
        }
    }
    if (SpreadKind == skTwoPages || SpreadKind == skOnePage) {
        const TLayerCollection *layers = Layer ? Layer->LayerCollection() : nullptr;
        if (layers && layers->Owner())
            Rect = layers->Owner()->GetBitmapRect();
    }
}

// Offset from the bitmap's top-left corner, divided by the view scale and the working resolution,
// times 25.4 mm per inch. At 100 px per inch and scale 2, a point 200 px right of the bitmap edge
// gives 200 * 25.4 / 100 / 2 = 25.4 mm. Without a view, or with a non-positive scale, the scale
// counts as 1 and the origin as 0, 0.
void TFBDoublePage::ScreenToMM(const QPoint &Point, float &X, float &Y) const {
    const TImage32 *view = Edit ? Edit->View : nullptr;
    const QRect r = view ? view->GetBitmapRect() : QRect();
    const double scale = view && view->ScaleX() > 0 ? view->ScaleX() : 1;
    X = static_cast<float>((Point.x() - r.left()) * 25.4 / WorkingResolution / scale);
    Y = static_cast<float>((Point.y() - r.top()) * 25.4 / WorkingResolution / scale);
}

// For middle spreads the number depends on the project layout: layout 0 gives 2n-2 for the left
// page of index n (index 3 gives 4 and 5), layout 1 gives 2n (index 3 gives 6 and 7), any other
// layout gives n. Last spreads report the editor's page count.
int TFBDoublePage::GetPageNumber(bool RightPage) const {
    const int n = GetIndex();
    switch (Part) {
    case spCover: return 0;
    case spFirst: return 1;
    case spMiddle:
        switch (Edit ? Edit->BookFormat.ProjectLayout : 0) {
        case 0: return 2 * n - 2 + (RightPage ? 1 : 0);
        case 1: return 2 * n + (RightPage ? 1 : 0);
        default: return n;
        }
    default: return Edit ? Edit->GetPageCount() : 0;
    }
}

// Captions is a ";" separated list read by field number from 1. In layout 0 a middle spread at
// index 3 shows pages 4+5 after field 10, or "5+4" followed by field 10 in right-to-left order.
// Layout 2 chooses by the spread Type instead of the part.
QString SpreadCaption(const QString &Captions, const TCaptionPlace &P) {
    const auto f = [&](int k) { return CaptionField(Captions, k); };
    const int n = P.Index;
    const bool rtl = P.RightToLeft;
    const QString N = QString::number(n);
    switch (P.ProjectLayout) {
    case 0:
        switch (P.Part) {
        case spCover: return f(9);
        case spFirst: return rtl ? QStringLiteral("1 ") + f(10) : f(10) + QStringLiteral(" 1");
        case spMiddle: {
            const QString a = QString::number(2 * n - 2), b = QString::number(2 * n - 1);
            return rtl ? b + u'+' + a + u' ' + f(10) : f(10) + u' ' + a + u'+' + b;
        }
        default: {
            const QString count = QString::number(P.PageCount);
            return rtl ? count + u' ' + f(10) : f(10) + u' ' + count;
        }
        }
    case 1:
        switch (P.Part) {
        case spCover: return {};
        case spFirst: return f(3);
        case spMiddle: {
            const QString a = QString::number(2 * n), b = QString::number(2 * n + 1);
            return rtl ? a + u'+' + b + u' ' + f(10) : f(10) + u' ' + a + u'+' + b;
        }
        default: return f(4);
        }
    case 2:
        switch (P.Type) {
        case 0: return f(9);
        case 1: return f(11);
        case 2: return f(10) + u' ' + N;
        case 3: return f(MonthField(n, P.FirstMonth));
        case 5: return f(25);
        case 6:
            return P.Part == spFirst    ? f(26)
                   : P.Part == spMiddle ? f(27) + u' ' + N
                   : P.Part == spLast   ? f(28) + u' ' + N
                                        : QString();
        // Two spreads share a month here: index 1 and 2 count as month 1, 3 and 4 as month 2,
        // while index 0 and below pass through unchanged.
        case 7: return f(MonthField(n >= 1 ? (n + 1) / 2 : n, P.FirstMonth));
        default: return {};
        }
    default:
        // Layout 3 and any other value end up here.
        return P.Type == 8 ? f(24) : P.Part == spLast ? f(4) : f(3);
    }
}

void TFBDoublePage::GetCaption(QString &Caption) const {
    TCaptionPlace p;
    p.ProjectLayout = Edit ? Edit->BookFormat.ProjectLayout : 0;
    p.Part = Part;
    p.Type = Type;
    p.Index = GetIndex();
    p.PageCount = Edit ? Edit->GetPageCount() : 0;
    bool ok = false;
    // Without the project option, or when it is not an integer, the calendar starts at month 0.
    const int month = Edit ? Edit->GetProjectOption(QStringLiteral("cal_month")).toInt(&ok) : 0;
    p.FirstMonth = ok ? month : 0;
    p.RightToLeft = RightToLeftLayout();
    Caption = SpreadCaption(EditSettings().Captions, p);
}

// ---------------------------------------------------------------------------
// Filling, loading and saving

void TFBDoublePage::SetPart(int NewPart) {
    // Out-of-range parts are clamped to 0..3, so the Parts array is always indexed inside its
    // bounds.
    Part = static_cast<quint8>(std::clamp(NewPart, 0, 3));
    // Without an editor a default book format is used, so sizes and kind still get values.
    const TFBBookFormat format = Edit ? Edit->BookFormat : TFBBookFormat();
    const TFBBookPart &p = format.Parts[Part];
    SpreadKind = SpreadKindOf(format.ProjectLayout, Part);
    for (TFBSinglePage *page : {Left.get(), Right.get()}) {
        page->Width = p.Width;
        page->Height = p.Height;
    }
    Height = p.Height;
    // A two-page spread is narrower than two full pages by twice the horizontal bleed: page width
    // 216 with bleed 3 gives 2 * 216 - 6 = 426 mm. The cover and every single-page kind use the
    // part's own width.
    Width = Part == spCover || SpreadKind != skTwoPages ? p.Width : 2 * p.Width - 2 * p.BleedX;
    const TZuMemIniFile *style = Edit ? Edit->StyleIni.get() : nullptr;
    Type = static_cast<quint8>(
        style ? style->ReadInteger(Part == spCover ? QStringLiteral("cover") : QStringLiteral("pages"), QStringLiteral("title"), 0)
              : 0);
}

// A value holding "{script:Name}" is replaced by what the script function Name returns, after the
// doublepagepart property is set to "1" for the right page and "0" for the left. A failed call or
// an empty name leaves the value empty, and any text before the marker is dropped. A name without
// a slash or backslash is placed under Folder: "blue" with folder "{background}" becomes
// "{background}\blue".
QString TFBDoublePage::ResolveStyleDefault(const TZuMemIniFile &Style, const QString &Folder, const QString &Section,
                                           const QString &Key, bool RightPage) const {
    QString v = Style.ReadString(Section, Key);
    const qsizetype at = v.indexOf(QLatin1String("{script:"));
    if (at >= 0 && Edit && Edit->ScriptEngine) {
        // 8 is the length of "{script:"; without a closing brace the rest of the value is used as
        // the function name.
        const qsizetype end = v.indexOf(u'}', at + 8);
        const QString call = v.mid(at + 8, end < 0 ? -1 : end - at - 8).trimmed();
        Edit->ScriptEngine->Properties.SetValue(QStringLiteral("doublepagepart"),
                                                RightPage ? QStringLiteral("1") : QStringLiteral("0"));
        QVariant result;
        v.clear();
        if (!call.isEmpty() && Edit->ScriptEngine->CallFunction(call, result))
            v = result.toString();
    }
    if (v.isEmpty())
        return {};
    if (!v.contains(u'\\') && !v.contains(u'/'))
        v = Folder + u'\\' + v;
    return v;
}

// The background file is the stored form of the template name without its extension plus ".data".
// A layout that fails to load is logged and skipped, and the page still gets its options updated
// and the template options applied.
void TFBDoublePage::FillPage(TFBSinglePage &Page, const TZuMemIniFile &Style, const QString &Key) {
    const bool right = &Page == Right.get();
    Page.TemplateName = ResolveStyleDefault(Style, QStringLiteral("{background}"), QStringLiteral("background"), Key, right);
    if (!Page.TemplateName.isEmpty())
        Page.AssignBackground(StoredWithoutExt(Page.TemplateName) + QStringLiteral(".data"), 1);
    const QString layout = ResolveStyleDefault(Style, QStringLiteral("{layout}"), QStringLiteral("layout"), Key, right);
    if (!layout.isEmpty()) {
        try {
            Page.AssignLayout(layout, true);
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("InitFromStyle: ") + layout + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    }
    Page.UpdatePageOptions();
    Page.ApplyTemplateOptions(Page.TemplateName);
}

namespace {

// The "defaultreset" key is preferred over "default"; a plain name is placed under the "{cover}"
// folder.
QString CoverTemplateName(const TZuMemIniFile &Style) {
    QString name = Style.ReadString(QStringLiteral("cover"), QStringLiteral("defaultreset"));
    if (name.isEmpty())
        name = Style.ReadString(QStringLiteral("cover"), QStringLiteral("default"));
    if (name.isEmpty())
        return {};
    return name.contains(u'\\') || name.contains(u'/') ? name : QStringLiteral("{cover}\\") + name;
}

// Cover and middle parts both use the middle key.
QString PartKey(int Part) {
    switch (Part) {
    case spFirst: return QStringLiteral("default_first");
    case spLast: return QStringLiteral("default_last");
    default: return QStringLiteral("default_middle");
    }
}

} // namespace

// Without a style file, one is opened from the style folder for the editor's style name; a name
// that is not plain, or a file that cannot be opened, gives an empty style, so the spread is
// filled with no defaults instead of failing. The opened file lives only until this call returns.
void TFBDoublePage::InitFromStyle(int NewPart, const TZuMemIniFile *StyleFile, bool MakeThumbnail) {
    std::unique_ptr<TZuMemIniFile> opened;
    if (!StyleFile) {
        const QString name = Edit && IsPlainStyleName(Edit->StyleName) ? Edit->StyleName : QString();
        try {
            opened = std::make_unique<TZuMemIniFile>(
                name.isEmpty() ? QString() : ExpandPath(QStringLiteral("{styledir}/")) + name + QStringLiteral(".data"));
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("InitFromStyle: ") + QString::fromUtf8(e.what()));
            opened = std::make_unique<TZuMemIniFile>();
        }
        StyleFile = opened.get();
    }
    const TZuMemIniFile &style = *StyleFile;
    // Must come before the switch: SpreadKind and the page sizes tested there are set by SetPart.
    SetPart(NewPart);
    switch (Part) {
    case spCover:
        Left->TemplateName = CoverTemplateName(style);
        if (!Left->TemplateName.isEmpty())
            Left->AssignCover(StoredWithoutExt(Left->TemplateName) + QStringLiteral(".data"), true, false, false);
        Left->UpdatePageOptions();
        Left->ApplyTemplateOptions(Edit ? Edit->CoverTemplate : QString());
        Right->Clear(pcfDeleteFiles);
        Right->UpdatePageOptions();
        break;
    // In a two-page first spread the content is on the right page and the left is emptied, with
    // its files deleted.
    case spFirst:
        if (SpreadKind != skTwoPages) {
            Left->Solo = 1;
            FillPage(*Left, style, PartKey(Part));
            Right->Clear(pcfDeleteFiles);
        } else {
            Left->Clear(pcfDeleteFiles);
            FillPage(*Right, style, PartKey(Part));
        }
        break;
    case spMiddle:
        if (SpreadKind != skTwoPages) {
            Left->Solo = 1;
            FillPage(*Left, style, PartKey(Part));
        } else {
            FillPage(*Left, style, PartKey(Part));
            FillPage(*Right, style, PartKey(Part));
        }
        break;
    // Last spreads fill only the left page.
    default:
        FillPage(*Left, style, PartKey(Part));
        Right->Clear(pcfDeleteFiles);
        break;
    }
    // Runs after the pages are filled, so the AddContent script sees their content and knows the
    // part from the doublepagetype property.
    if (Edit && Edit->ScriptEngine) {
        TFBScript &script = *Edit->ScriptEngine;
        script.Properties.SetValue(QStringLiteral("doublepagetype"), QString::number(Part));
        if (!script.IsScriptEmpty() && script.HasFunction(QStringLiteral("AddContent"))) {
            QVariant result;
            script.CallFunction(QStringLiteral("AddContent"), result);
        }
    }
    UpdateDisplayOptions();
    if (MakeThumbnail)
        GetThumbnail(false);
    // Stored last, after script content and the thumbnail, so the freshly filled spread counts as
    // unmodified.
    StoreLayoutSignature(false);
}

// Only the template name comes from the style here; the page content is read from File under its
// section number, for example "7" for the right page of index 3.
void TFBDoublePage::LoadPage(TFBSinglePage &Page, const TZuMemIniFile &Style, const TZuMemIniFile &File,
                             const QString &Key) {
    const bool right = &Page == Right.get();
    Page.TemplateName = ResolveStyleDefault(Style, QStringLiteral("{background}"), QStringLiteral("background"), Key, right);
    const int n = GetIndex();
    Page.LoadFromFile(File, QString::number(n * 2 + (right ? 1 : 0)));
    Page.UpdatePageOptions();
    Page.ApplyTemplateOptions(Page.TemplateName);
}

// The current part is kept, but SetPart runs again to refresh the sizes and kind from the editor's
// present format. Unlike InitFromStyle, pages that the part does not use are not cleared here.
void TFBDoublePage::LoadFromFile(const TZuMemIniFile &File, bool Refresh) {
    TZuMemIniFile empty;
    // Without an editor style an empty ini stands in, so the style reads return empty values.
    const TZuMemIniFile &style = Edit && Edit->StyleIni ? *Edit->StyleIni : empty;
    const int part = Part;
    SetPart(part);
    switch (Part) {
    case spCover:
        Left->TemplateName = CoverTemplateName(style);
        Left->LoadFromFile(File, QString::number(GetIndex() * 2));
        Left->UpdatePageOptions();
        Left->ApplyTemplateOptions(Edit ? Edit->CoverTemplate : QString());
        Right->UpdatePageOptions();
        break;
    case spFirst:
        if (SpreadKind != skTwoPages) {
            Left->Solo = 1;
            LoadPage(*Left, style, File, PartKey(Part));
        } else {
            LoadPage(*Right, style, File, PartKey(Part));
        }
        break;
    case spMiddle:
        if (SpreadKind != skTwoPages) {
            Left->Solo = 1;
            LoadPage(*Left, style, File, PartKey(Part));
        } else {
            LoadPage(*Left, style, File, PartKey(Part));
            LoadPage(*Right, style, File, PartKey(Part));
        }
        break;
    default:
        LoadPage(*Left, style, File, PartKey(Part));
        break;
    }
    UpdateDisplayOptions();
    GetThumbnail(Refresh);
    StoreLayoutSignature(false);
}

// The records are always written; the result reflects only the thumbnail save.
bool TFBDoublePage::SaveToFile(TZuMemIniFile &File, int Number, AtomicFileBatch *Thumbnails) {
    SaveRecordsTo(File, Number);
    return SaveThumbnail(Number, Thumbnails);
}

// Number -1 means the spread's current index; both pages are written, including one that the
// spread kind does not use.
void TFBDoublePage::SaveRecordsTo(TZuMemIniFile &File, int Number) {
    const int n = Number == -1 ? GetIndex() : Number;
    Left->SaveRecords(File, QString::number(n * 2));
    Right->SaveRecords(File, QString::number(n * 2 + 1));
}

// Returns true when there is nothing to write: no home folder, a negative number or no thumbnail.
// A pending thumbnail is rendered first so the file shows the spread as it is now.
bool TFBDoublePage::SaveThumbnail(int Number, AtomicFileBatch *Thumbnails) {
    const int n = Number == -1 ? GetIndex() : Number;
    const QString home = ElementHomeFolder();
    if (home.isEmpty() || n < 0)
        return true;
    if (ThumbnailPending)
        GetThumbnail(false);
    if (Thumbnail.isNull())
        return true;
    const QString file = home + u'/' + QString::number(n) + QStringLiteral(".bmp");
    if (!Thumbnails)
        return SaveGPBitmap(Thumbnail, file, 100, QStringLiteral("bmp"));
    // With a batch, writing is skipped when the image, the path and the file's identity all match
    // the last confirmed save; Keep tells the batch the existing file stays.
    TFileIdentity now;
    const bool stated = FileIdentityOf(file, now);
    if (stated && savedThumbnail_.key == Thumbnail.cacheKey() && savedThumbnail_.file == file &&
        savedThumbnail_.identity == now) {
        Thumbnails->Keep(file);
        return true;
    }
    // Reset before writing, so a failed write never leaves a stale match behind.
    savedThumbnail_ = {};
    QByteArray bytes;
    QString error;
    bool unchanged = false;
    if (EncodeBmp(Thumbnail, bytes, &error) && Thumbnails->AddUnlessSame(file, bytes, &error, &unchanged)) {
        // A file just written is known by the next save, once in place.
        if (unchanged && stated)
            savedThumbnail_ = {Thumbnail.cacheKey(), file, now};
        return true;
    }
    DebugLog(QStringLiteral("Thumbnail %1: %2").arg(file, error));
    return false;
}

// The right page is written only for two-page spreads.
void TFBDoublePage::SaveWithFiles(TZuMemIniFile &File, const QString &TargetFolder) {
    const int n = GetIndex();
    Left->SaveWithFiles(File, TargetFolder, QString::number(n * 2));
    if (SpreadKind == skTwoPages)
        Right->SaveWithFiles(File, TargetFolder, QString::number(n * 2 + 1));
}

// Pages are read from their section numbers, 2n and 2n+1; pages the part does not use are cleared
// with their files deleted.
void TFBDoublePage::LoadWithFiles(const TZuMemIniFile &File, const QString &SourceFolder) {
    const int n = GetIndex();
    const auto load = [&](TFBSinglePage &page) {
        page.LoadWithFiles(File, SourceFolder, QString(), pcfDeleteFiles,
                           QString::number(n * 2 + (page.IsRightPage() ? 1 : 0)));
        page.UpdatePageOptions();
    };
    const auto clear = [](TFBSinglePage &page) {
        page.Clear(pcfDeleteFiles);
        page.UpdatePageOptions();
    };
    // The cover is tested first; the part checks after the single-page branch therefore only see
    // two-page spreads.
    if (Part == spCover) {
        Left->LoadWithFiles(File, SourceFolder, QString(), pcfDeleteFiles, QString::number(n * 2));
        // Read before ApplyTemplateOptions below, which uses the editor's cover template.
        if (Edit)
            Edit->CoverTemplate = File.ReadString(QStringLiteral("common"), QStringLiteral("cover"));
        Left->UpdatePageOptions();
        Left->ApplyTemplateOptions(Edit ? Edit->CoverTemplate : QString());
        Right->Clear(pcfDeleteFiles);
    } else if (SpreadKind != skTwoPages) {
        load(*Left);
        clear(*Right);
    } else if (Part == spFirst) {
        clear(*Left);
        load(*Right);
    } else if (Part == spMiddle) {
        load(*Left);
        load(*Right);
    } else {
        load(*Left);
        clear(*Right);
    }
    // A pending thumbnail is left for the strip's idle render.
    if (!ThumbnailPending)
        GetThumbnail(false);
}

// ---------------------------------------------------------------------------
// Pictures of the spread

QSize TFBDoublePage::ThumbnailSize() const {
    // One-page kinds picture a single page, so the thumbnail takes that page's proportions instead
    // of the spread's.
    const bool onePage = SpreadKind == skOnePage || SpreadKind == skOnePageCover;
    const float w = onePage ? Left->Width : Width;
    const float h = onePage ? Left->Height : Height;
    const QSizeF s = FitSizeInBoxF(w, h, kThumbWidth, kThumbHeight);
    // A degenerate fit falls back to the full box; otherwise each side is rounded and kept at
    // least 1 pixel.
    if (s.width() <= 0 || s.height() <= 0)
        return QSize(static_cast<int>(kThumbWidth), static_cast<int>(kThumbHeight));
    return QSize(std::max(1, static_cast<int>(std::lround(s.width()))), std::max(1, static_cast<int>(std::lround(s.height()))));
}

namespace {
// Counts spread renders that passed the size checks; atomic so SpreadRenderCount reads a whole
// value from any thread.
std::atomic<int> spreadRenders{0};
} // namespace

int SpreadRenderCount() { return spreadRenders.load(); }

// The part index is capped at 3; the horizontal bleed includes the dynamic bleed, and negative
// totals count as 0.
QPointF TFBDoublePage::TrimmedBleed() const {
    if (!Edit)
        return {};
    const TFBBookPart &part = Edit->BookFormat.Parts[std::min<size_t>(Part, 3)];
    return {std::max(0.0f, part.BleedX + part.DynamicBleed), std::max(0.0f, part.BleedY)};
}

// Returns false for empty sizes, a missing editor, or a target over 64 Mi pixels: 8192 x 8192 =
// 67,108,864 passes, 8193 x 8192 does not.
bool TFBDoublePage::RenderSpread(Bitmap32 &Target, int TargetWidth, int TargetHeight, quint8 LayerMode,
                                 bool Trimmed) {
    if (TargetWidth <= 0 || TargetHeight <= 0 || WidthPx() <= 0 || HeightPx() <= 0 || !Edit)
        return false;
    // Never more than a few times the spread's own pixels.
    if (static_cast<qint64>(TargetWidth) * TargetHeight > qint64(64) << 20)
        return false;
    // Trimmed renders drop the bleed on both sides of each axis from the bitmap size.
    const QPointF bleed = Trimmed ? TrimmedBleed() : QPointF();
    const int width = static_cast<int>(MMToPixels(WorkingResolution, Width - 2 * bleed.x()));
    const int height = static_cast<int>(MMToPixels(WorkingResolution, Height - 2 * bleed.y()));
    if (width <= 0 || height <= 0)
        return false;
    ++spreadRenders;
    try {
        TSpreadRenderImage render(width, height);
        // Trimmed: the bleed lies outside the bitmap, as in the trimmed preview.
        if (Trimmed)
            render.image.Layers().SetShift(QPointF(-MMToPixels(WorkingResolution, bleed.x()),
                                                   -MMToPixels(WorkingResolution, bleed.y())));
        // The render image gets the export stages; the editor's own view and
        // mode stay as they are.
        Edit->SetPaintMode(2, &render.image);
        // The paint mode is set on the render image before the layers are created on it.
        CreateLayers(Edit, &render, LayerMode);
        // The tag carries the spread index during the paint and is set back to -1 afterward; an
        // exception skips that reset, but the render image goes away with the scope anyway.
        render.image.Tag = GetIndex();
        // Thumbnails and pictures show the paper white under the spread.
        const bool painted = PaintReducedOffscreen(render.image, Target, TargetWidth, TargetHeight);
        render.image.Tag = -1;
        return painted;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("RenderSpread: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// Paints at twice the requested size onto opaque white, then reduces with a Lanczos filter: a 100
// x 71 target is painted at 200 x 142. Target is assigned only on success. The guard clears
// LOB_OFFSCREEN only on the layers that lacked it, on every exit including a failed resample, so
// layers that already had the flag keep it.
bool PaintReducedOffscreen(TImage32 &Image, Bitmap32 &Target, int Width, int Height) {
    Bitmap32 work;
    if (Width <= 0 || Height <= 0 || !work.SetSize(2 * Width, 2 * Height))
        return false;
    work.Clear(0xFFFFFFFFu);
    struct Flags {
        std::vector<TCustomLayer *> set;
        ~Flags() {
            for (TCustomLayer *l : set)
                l->SetLayerOptions(l->LayerOptions() & ~LOB_OFFSCREEN);
        }
    } flags;
    TLayerCollection &layers = Image.Layers();
    for (int i = 0; i < layers.Count(); ++i) {
        TCustomLayer *l = layers.Items(i);
        if (!(l->LayerOptions() & LOB_OFFSCREEN)) {
            l->SetLayerOptions(l->LayerOptions() | LOB_OFFSCREEN);
            flags.set.push_back(l);
        }
    }
    Image.PaintTo(work, QRect(0, 0, work.Width(), work.Height()));
    if (!ResampleBitmap32Checked(work, Width, Height, TStretchFilter::sfLanczos))
        return false;
    Target.Assign(work);
    return true;
}

// Only first and last spreads are hatched: the left half for a first spread and the right for a
// last, swapped in right-to-left layouts. With an odd width such as 101, the left half covers x
// 0..49 and the right 50..100.
void HatchEmptyHalf(QImage &Thumbnail, int Part, bool RightToLeft) {
    if (Thumbnail.isNull() || (Part != spFirst && Part != spLast))
        return;
    bool left = Part == spFirst;
    if (RightToLeft)
        left = !left;
    const int half = Thumbnail.width() / 2;
    const int from = left ? 0 : half, to = left ? half : Thumbnail.width();
    const QVector<QVector<QRgb>> &rows = HatchRows();
    for (int y = 0; y < Thumbnail.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(Thumbnail.scanLine(y));
        // The screen-wide rows are used only when there are exactly eight, picked by y modulo 8;
        // columns past a row's length fall back to the computed pattern.
        const QVector<QRgb> *row = rows.size() == 8 ? &rows[y % 8] : nullptr;
        for (int x = from; x < to; ++x) {
            if (row && x < row->size())
                line[x] = (*row)[x];
            else // without the screen-wide rows: the same 8 x 8 tile
                line[x] = ((x + y) % 8 < 4) ? 0xFFFFFFFFu : 0xFFC0C0C0u;
        }
    }
}

// Hatching applies only to two-page spreads and is skipped when the style sets "nodefault" to 1 in
// its layers section. The frame is drawn on the outermost pixels in the palette's highlight
// colour.
void FinishThumbnail(QImage &Thumbnail, const TFBDoublePage &Spread) {
    const TZuMemIniFile *style = Spread.Edit ? Spread.Edit->StyleIni.get() : nullptr;
    const bool noDefault = style && style->ReadInteger(QStringLiteral("layers"), QStringLiteral("nodefault"), 0) == 1;
    if (Spread.SpreadKind == skTwoPages && !noDefault)
        HatchEmptyHalf(Thumbnail, Spread.Part, RightToLeftLayout());
    QPainter p(&Thumbnail);
    p.setPen(QGuiApplication::palette().color(QPalette::Highlight));
    p.drawRect(0, 0, Thumbnail.width() - 1, Thumbnail.height() - 1);
}

// Returns the cached image unless a refresh is asked for or the thumbnail is pending. Otherwise it
// first tries the stored BMP for the spread's index, then renders with layer mode 1, and finally
// falls back to a white image, so the result is never null.
const QImage &TFBDoublePage::GetThumbnail(bool Refresh) {
    // Neither the old image nor the stored file shows the spread now.
    if (ThumbnailPending)
        Refresh = true;
    if (!Refresh && !Thumbnail.isNull())
        return Thumbnail;
    const int n = GetIndex();
    const QString home = ElementHomeFolderFor(QString::number(n) + QStringLiteral(".bmp"));
    if (!Refresh && !home.isEmpty() && n >= 0) {
        const QString file = home + u'/' + QString::number(n) + QStringLiteral(".bmp");
        QImage stored;
        // A stored file larger than twice the thumbnail box on either side is ignored and a new
        // one is rendered.
        if (QFileInfo(file).isFile() && stored.load(file, "BMP") && stored.width() <= 2 * kThumbWidth &&
            stored.height() <= 2 * kThumbHeight) {
            Thumbnail = stored.convertToFormat(QImage::Format_RGB32);
            return Thumbnail;
        }
    }
    const QSize size = ThumbnailSize();
    Bitmap32 bitmap;
    QImage thumb;
    if (RenderSpread(bitmap, size.width(), size.height(), 1))
        thumb = bitmap.Image().convertToFormat(QImage::Format_RGB32);
    if (thumb.isNull()) {
        thumb = QImage(size, QImage::Format_RGB32);
        thumb.fill(Qt::white);
    }
    FinishThumbnail(thumb, *this);
    Thumbnail = thumb;
    ThumbnailPending = false;
    return Thumbnail;
}

// FileName stays empty on every failure. On success the caller gets a temporary JPEG file readable
// and writable by its owner only.
void TFBDoublePage::RenderToJpeg(int TargetWidth, int Quality, QString &FileName, bool Trimmed) {
    FileName.clear();
    // Changed is reset to 0 on every exit, including the early returns.
    struct ResetChanged {
        quint8 &changed;
        ~ResetChanged() { changed = 0; }
    } reset{Changed};
    const QPointF bleed = Trimmed ? TrimmedBleed() : QPointF();
    const int width = static_cast<int>(MMToPixels(WorkingResolution, Width - 2 * bleed.x()));
    const int height = static_cast<int>(MMToPixels(WorkingResolution, Height - 2 * bleed.y()));
    if (TargetWidth <= 0 || width <= 0 || height <= 0)
        return;
    // The height keeps the rendered proportions: a 4000 x 2835 px spread at target width 1000
    // gives 1000 / (4000 / 2835) = 708.75, rounded to 709.
    const int H = static_cast<int>(std::lround(TargetWidth / (static_cast<double>(width) / height)));
    Bitmap32 bitmap;
    if (H <= 0 || !RenderSpread(bitmap, TargetWidth, H, 2, Trimmed))
        return;
    QString name;
    MakeUniqueTempName(QStringLiteral("Tessarine"), name);
    if (name.isEmpty())
        return;
    // A file that could not be written or restricted is deleted, so no partial file is left
    // behind.
    if (SaveBitmap32ViaGdiPlus(bitmap, name, std::clamp(Quality, 1, 100), QStringLiteral("jpg")) &&
        QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner))
        FileName = name;
    else
        DeleteFileWide(name);
}

// ---------------------------------------------------------------------------
// Layouts across the spread

std::unique_ptr<TZuMemIniFile> TFBDoublePage::SpreadLayoutPart(const QString &Name, const TFBSinglePage &Page) const {
    // Works on an in-memory copy without autosave, so the template data file itself is never
    // changed. The middle part's bleed sets the margin around the fold.
    const float B = Edit ? Edit->BookFormat.Parts[spMiddle].BleedX : 0;
    auto ini = std::make_unique<TZuMemIniFile>(TemplateDataFile(Name));
    ini->SetAutoSave(false);
    const float offset = Page.GetOffset();
    for (const QString &section : ini->ReadSections()) {
        // Sections with an empty second ";" field are left unchanged.
        if (section.section(u';', 1, 1).isEmpty())
            continue;
        const QString position = ini->ReadString(section, objectkeys::Position);
        const float x = static_cast<float>(ReadNumberField(position, 1, NoPosition));
        bool keep;
        // The left page keeps elements whose x is at most its width minus the bleed. The right
        // page keeps those past its offset plus the bleed and moves them into its own coordinates:
        // with offset 213, bleed 3 and x 300, the element stays and its x becomes 87.
        if (&Page == Left.get()) {
            keep = Left->Width - B >= x;
        } else {
            keep = x > offset + B;
            if (keep) {
                float cx, cy, w, h, a;
                StrToPosition(position, cx, cy, w, h, a);
                ini->WriteString(section, objectkeys::Position, PositionToStr(x - offset, cy, w, h, a));
            }
        }
        if (!keep)
            ini->EraseSection(section);
    }
    return ini;
}

// Only middle spreads are split; each page applies its own filtered copy, which is destroyed right
// after use.
void TFBDoublePage::ApplySpreadLayout(const QString &Name) {
    if (Part != spMiddle)
        return;
    for (TFBSinglePage *page : {Left.get(), Right.get()})
        page->ApplyLayoutFile(*SpreadLayoutPart(Name, *page), false);
}

// Only two-page middle spreads are redistributed. An element goes to the right page when its x on
// the spread, page offset plus layer x, lies past half the spread width, and to the left page when
// it is at or before half. Records without a layer, or flagged to stay on their page, are not
// moved.
void TFBDoublePage::RedistributeByPosition() {
    if (Part != spMiddle || SpreadKind != skTwoPages)
        return;
    // A failure is logged or swallowed; records moved before it stay on their new page.
    try {
        const auto spreadX = [](const TFBObjectIni *r) { return r->Page->GetOffset() + r->Layer->X; };
        for (TFBObjectIni *r : Left->RecordList())
            if (r->Layer && !(r->GetKindFlags() & okfStaysOnPage) && spreadX(r) > Width / 2)
                MoveRecordToPage(*r, *Left, *Right);
        for (TFBObjectIni *r : Right->RecordList())
            if (r->Layer && !(r->GetKindFlags() & okfStaysOnPage) && spreadX(r) <= Width / 2)
                MoveRecordToPage(*r, *Right, *Left);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("RedistributeByPosition: ") + QString::fromUtf8(e.what()));
    } catch (...) {
    }
}
