/*
 * Page backgrounds: a layout element that reads its settings from its ini record and hands the
 * drawing to a renderer chosen by the record's type. That renderer is a white fill, a solid
 * colour, a scaled picture, a tiled or placed picture, a vector drawing, or a picture with linked
 * layers. LoadFromIni reads colour, data, mirror flags and source type, builds the renderer and
 * calls its Prepare, which loads and shapes the picture. Paint then only draws what Prepare made,
 * and the topmost background also draws the grid. Photos pass through a per-element cache file and
 * the shared decoded-picture store, so rebuilding backgrounds for each shown spread does not
 * decode them again. On two-page backgrounds, colour, transparency, mirroring and reset are passed
 * on to the partner background on the spread's other page.
 */
#include "document/elements/background_object.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/util/colors.h"
#include "core/util/errors.h"
#include "document/editor/fb_edit.h"
#include "document/elements/clipart_object.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/decoded_pictures.h"
#include "graphics/imaging/image_tools.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Keys of the element's ini record; kWhite is the colour NormalizeIni and Reset write when none is
// stored.
const QString kType = QStringLiteral("type");
const QString kSourceType = QStringLiteral("sourcetype");
const QString kAlignment = QStringLiteral("alignment");
const QString kSplit = QStringLiteral("split");
const QString kSingle = QStringLiteral("single");
const QString kColor = QStringLiteral("color");
const QString kTransparency = QStringLiteral("transparency");
const QString kDouble = QStringLiteral("double");
const QString kClip = QStringLiteral("clip");
const QString kSource = QStringLiteral("source");
const QString kParams = QStringLiteral("params");
const QString kWhite = QStringLiteral("#FFFFFFFF");

// A load that failed without anything to tell.
class EBackgroundAbort : public EZuError {
public:
    EBackgroundAbort() : EZuError(QStringLiteral("background picture not loaded")) {}
};

int RoundPx(double v) { return static_cast<int>(std::nearbyint(v)); }


// Uses the page's view rectangle, rounded outward to whole pixels, or the element's own view rect
// when the page rect is empty. It is clipped to the buffer so that no fill reaches past it.
QRect PageRect(const TFBLayoutObject &Element, const Bitmap32 &Buffer) {
    const QRectF page = Element.PageViewRect();
    const QRect r = page.isEmpty() ? Element.GetViewRect(0, false) : page.toAlignedRect();
    return r.intersected(Buffer.BoundsRect());
}

// Data with its extension changed to ".image", only inside the program's
// folders; empty otherwise.
QString DataImageFile(const QString &Data) {
    if (Data.isEmpty())
        return {};
    // Only the last suffix is replaced, so "a/b.tar.jpg" becomes "a/b.tar.image", and a name
    // without a suffix just gets ".image" appended. The folder check is made on the expanded path.
    QString p = ExpandStoredPath(Data);
    const QFileInfo info(p);
    if (!info.suffix().isEmpty())
        p.chop(info.suffix().size() + 1);
    p += QStringLiteral(".image");
    return IsInsideProgramFolders(p) ? p : QString();
}

// Photo sources take the full-picture cache path in LoadPicture and are the only ones
// UpdateWarnings checks for resolution.
bool IsPictureSource(const QString &Type) {
    return Type == QLatin1String("image") || Type == QLatin1String("customimage");
}

} // namespace

// ---------------------------------------------------------------------------
// Renderers

TFBBackgroundRendererBase::TFBBackgroundRendererBase(TFBBackgroundObject &Background) : Background(Background) {}

// This is the renderer for an empty or unknown type: white over the element's whole view rect,
// clipped to the buffer.
void TFBBackgroundRendererBase::PaintBackground(Bitmap32 &Buffer) {
    Buffer.FillRect(Background.GetViewRect(0, false).intersected(Buffer.BoundsRect()), 0xFFFFFFFFu);
}

void TFBBackgroundRendererColor::PaintBackground(Bitmap32 &Buffer) {
    TColor32 colour = Background.Color;
    // A transparency below 255 blends the colour, with that value as its alpha, over opaque white,
    // so the page shows the colour lightened toward white. Negative values are clamped to alpha 0,
    // which leaves plain white; the result is then forced opaque.
    if (Background.Transparency < 255) {
        TColor32 white = 0xFFFFFFFFu;
        BlendOver((colour & 0x00FFFFFFu) | (static_cast<TColor32>(std::max(0, Background.Transparency)) << 24), white,
                  255);
        colour = white | 0xFF000000u;
    }
    Buffer.FillRect(PageRect(Background, Buffer), colour);
}

TFBBackgroundRendererBmp::TFBBackgroundRendererBmp(TFBBackgroundObject &Background)
    : TFBBackgroundRendererBase(Background), Cache(3, 90, QString()) {}

void TFBBackgroundRendererBmp::OpenCache(const QString &Params) {
    // Without an ini record or a home file there is no cache file to open, and the picture is
    // decoded without one.
    const QString file = Background.Ini ? Background.Ini->HomeFile(QStringLiteral(".cac")) : QString();
    if (file.isEmpty())
        return;
    // "clearcache" deletes the file before opening it and empties the cache afterwards, so the
    // photo is decoded again from its source.
    if (Params == QLatin1String("clearcache"))
        QFile::remove(file);
    Cache.OpenFile(file);
    if (Params == QLatin1String("clearcache"))
        Cache.Clear();
}

QString TFBBackgroundRendererBmp::PictureFile() const {
    const QString &type = Background.SourceType;
    // Library sources resolve their data through the image-data lookup. Every other source goes
    // through DataImageFile, which only accepts paths inside the program folders. Both add
    // ".image".
    if (type == QLatin1String("lib") || type == QLatin1String("customlib")) {
        const QString p = ResolveImageDataPath(Background.Data);
        return p.isEmpty() ? QString() : p + QStringLiteral(".image");
    }
    return DataImageFile(Background.Data);
}

void TFBBackgroundRendererBmp::LoadPicture(Bitmap32 &Target, int MaxWidth, int MaxHeight) {
    Target.SetEmpty();
    // Empty data leaves Target empty without throwing, so Prepare returns early and Paint draws
    // nothing. Data that resolves to no file throws instead.
    if (Background.Data.isEmpty())
        return;
    const QString file = PictureFile();
    if (file.isEmpty())
        throw EBackgroundAbort();
    // Each spread shown makes its backgrounds anew; the pictures they show
    // are decoded once while their files stay as they are.
    TDecodedPictures &decoded = TDecodedPictures::Shared();
    if (IsPictureSource(Background.SourceType)) {
        // A photo background draws from the cache's full picture, which is
        // made from the photo the first time; kept decoded while the cache
        // file stays as it is.
        const auto load = [&](Bitmap32 &Out) {
            // When the cache has no full picture for this Data, the photo file is decoded into
            // Cache.Full. Data is recorded as the cache info and the cache is written back; a
            // failed write is only logged.
            if (!Cache.LoadBitmap(QByteArrayLiteral("FULL"), Background.Data)) {
                if (!LoadImageToBitmap32(file, Cache.Full))
                    return false;
                Cache.Info = Background.Data;
                if (!Cache.FileName.isEmpty() && !Cache.Save())
                    DebugLog(QStringLiteral("Background: cannot write ") + Cache.FileName);
            }
            if (&Out != &Cache.Full)
                Out.Assign(Cache.Full);
            return true;
        };
        // The store is keyed by the cache file and "FULL;" plus Data, so backgrounds with
        // different data never share a decoded full picture.
        if (!decoded.Load(Cache.FileName, QStringLiteral("FULL;") + Background.Data, Cache.Full, load))
            throw EBackgroundAbort();
        Target.Assign(Cache.Full);
    } else if (!decoded.Load(file, QStringLiteral("%1x%2").arg(MaxWidth).arg(MaxHeight), Target,
                             [&](Bitmap32 &Out) { return LoadImageToBitmap32(file, Out, MaxWidth, MaxHeight); })) {
        throw EBackgroundAbort();
    }
    // This catches a load that reported success but produced no pixels.
    if (Target.Empty())
        throw EBackgroundAbort();
}

void TFBBackgroundRendererBmp::Finish() {
    // Bit 1 flips horizontally and bit 2 vertically, the same bits that ApplyMirror toggles and
    // stores under "alignment".
    FlipBitmap32(Picture, Background.MirrorFlags & 1, Background.MirrorFlags & 2);
    Picture.MasterAlpha = std::clamp(Background.Transparency, 0, 255);
    Picture.DrawMode = TDrawMode::dmOpaque;
}

void TFBBackgroundRendererBmp::Prepare(const QString &Params) {
    OpenCache(Params);
    const QRect view = Background.GetViewRect(0, false);
    // A view size of zero or less is passed as -1.
    LoadPicture(Picture, view.width() > 0 ? view.width() : -1, view.height() > 0 ? view.height() : -1);
    if (Picture.Empty())
        return;
    const int split = Background.Ini ? Background.Ini->ReadInteger(kSplit, 0) : 0;
    // Split 1 keeps the left part of the picture and split 3 the right part, each as wide as one
    // page at the picture's scale. For example, a picture 2000 px high, a page 210 wide and an
    // element 297 high give w = round(2000 × 210 / 297) = 1414 px.
    if ((split == 1 || split == 3) && Background.Height > 0) {
        const TFBBookPart *part = Background.PagePart();
        const float pageW = part ? part->Width : Background.Width;
        const int w = RoundPx(Picture.Height() * static_cast<double>(pageW) / Background.Height);
        CropBitmap32ToRect(Picture, split == 1 ? QRect(0, 0, w, Picture.Height())
                                               : QRect(Picture.Width() - w, 0, w, Picture.Height()));
    }
    Finish();
}

void TFBBackgroundRendererBmp::PaintBackground(Bitmap32 &Buffer) {
    if (Picture.Empty())
        return;
    const QRect page = PageRect(Background, Buffer);
    if (page.isEmpty())
        return;
    Picture.MasterAlpha = std::clamp(Background.Transparency, 0, 255);
    // Below 255 the page is filled with Color first and the picture is blended over it at
    // MasterAlpha, so the colour shows through. At 255 the picture is drawn opaque and hides the
    // colour.
    if (Background.Transparency <= 254) {
        Buffer.FillRect(page, Background.Color);
        Picture.DrawMode = TDrawMode::dmBlend;
    } else {
        Picture.DrawMode = TDrawMode::dmOpaque;
    }
    // Lanczos is used only for this draw when LayerMode is 3. The picture's own filter is restored
    // afterwards, so later draws are not changed.
    const TStretchFilter own = Picture.StretchFilter;
    if (Background.LayerMode == 3)
        Picture.StretchFilter = TStretchFilter::sfLanczos;
    // The whole picture is stretched onto view rect 1 and clipped to the page.
    Picture.DrawTo(Buffer, Background.GetViewRect(1, false), Picture.BoundsRect(), page);
    Picture.StretchFilter = own;
}

void TFBBackgroundRendererBmp::MirrorHorizontal() { FlipBitmap32(Picture, true, false); }

void TFBBackgroundRendererBmp::MirrorVertical() { FlipBitmap32(Picture, false, true); }

void TFBBackgroundRendererTile::Prepare(const QString &Params) {
    OpenCache(Params);
    Bitmap32 tile;
    LoadPicture(tile, -1, -1);
    const TFBBookPart *part = Background.PagePart();
    const float pageW = part ? part->Width : Background.Width, pageH = part ? part->Height : Background.Height;
    const int w = RoundPx(ViewPx(pageW)), h = RoundPx(ViewPx(pageH));
    // A page size of zero or less, more than 32768 px on a side, or a missing tile leaves Picture
    // empty, so nothing is painted.
    if (w <= 0 || h <= 0 || w > 32768 || h > 32768 || tile.Empty()) {
        Picture.SetEmpty();
        return;
    }
    Picture.SetSize(w, h);
    Picture.Clear(0);
    const int mode = Background.Ini ? Background.Ini->ReadInteger(kParams, 0) : 0;
    if (mode >= 0 && mode <= 2) {
        // Modes 0 to 2 tile from half a tile above and left of the page corner, and the mode is
        // passed on to TileBitmap32.
        TileBitmap32(Picture, tile, -(tile.Width() / 2), -(tile.Height() / 2), mode);
    } else if (mode >= 3 && mode <= 11) {
        // Modes 3 to 11 stretch the tile to a square as big as the page's longer side. The px and
        // py tables place it per axis at the start (0), centre (1) or end (2). Since s is at least
        // w and h, freeX and freeY are zero or negative and the page crops the overhang. For
        // example, w=800, h=600 and mode 10 give s=800, freeY=-200, x=0 and y=-100.
        const int s = std::max(w, h);
        const int freeX = w - s, freeY = h - s;
        static const int px[12] = {0, 0, 0, 0, 1, 2, 2, 2, 1, 0, 0, 1};
        static const int py[12] = {0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 1, 1};
        const int x = px[mode] == 0 ? 0 : px[mode] == 1 ? freeX / 2 : freeX;
        const int y = py[mode] == 0 ? 0 : py[mode] == 1 ? freeY / 2 : freeY;
        tile.StretchFilter = TStretchFilter::sfLanczos;
        tile.DrawMode = TDrawMode::dmOpaque;
        tile.DrawTo(Picture, QRect(x, y, s, s));
    }
    Finish();
}

QList<TFBObjectIni *> TFBBackgroundRendererLayer::Linked() const {
    QList<TFBObjectIni *> out;
    // Linked records are the other records on this page whose link id equals this background's id.
    const TFBObjectIni *own = Background.Ini;
    if (!own || !own->Page)
        return out;
    for (TFBObjectIni *r : own->Page->RecordList())
        if (r != own && r->GetLink() == own->Id)
            out << r;
    return out;
}

void TFBBackgroundRendererLayer::ReleaseLinked() {
    TFBObjectPage *page = Background.Ini ? Background.Ini->Page : nullptr;
    if (!page)
        return;
    TFBEdit *e = Background.Editor();
    for (TFBObjectIni *r : Linked()) {
        // The selection is cleared before its record is removed, so the editor never keeps a
        // selected layer whose record is gone.
        if (e && e->Selected && e->Selected == r->Layer.get())
            e->ClearSelection();
        page->RemoveRecord(r);
    }
}

void TFBBackgroundRendererLayer::MirrorHorizontal() {
    TFBBackgroundRendererBmp::MirrorHorizontal();
    // Linked layers mirror with kind 3 for a two-page background, 2 on a right page and 1 on a
    // left page; vertical mirroring passes 0.
    const quint8 kind = Background.IsDoublePage() ? 3 : Background.OnRightPage() ? 2 : 1;
    for (TFBObjectIni *r : Linked())
        if (r->Layer)
            r->Layer->Mirror(kind);
}

void TFBBackgroundRendererLayer::MirrorVertical() {
    TFBBackgroundRendererBmp::MirrorVertical();
    for (TFBObjectIni *r : Linked())
        if (r->Layer)
            r->Layer->Mirror(0);
}

TFBBackgroundRendererVector::TFBBackgroundRendererVector(TFBBackgroundObject &Background)
    : TFBBackgroundRendererBase(Background) {}

void TFBBackgroundRendererVector::Prepare(const QString &Params) {
    (void)Params;
    Drawing.Clear();
    const QString cache = Background.Ini ? Background.Ini->HomeFile(QStringLiteral(".cac")) : QString();
    if (cache.isEmpty() || Background.Data.isEmpty())
        return;
    // A cached binary drawing is used whenever it exists. Otherwise the source is loaded once and
    // saved as binary, so later loads skip the source file.
    if (QFile::exists(cache)) {
        Drawing.LoadBinaryFromFile(cache);
        return;
    }
    // Scripts of a drawing from anywhere else would run unchecked.
    const QString source = DataImageFile(Background.Data);
    if (source.isEmpty() || !QFile::exists(source))
        return;
    BindDrawingToEditor(Drawing, Background, true);
    Drawing.LoadFromFile(source);
    Drawing.SaveBinaryToFile(cache);
}

void TFBBackgroundRendererVector::PaintBackground(Bitmap32 &Buffer) {
    Drawing.PaintToBitmap32(Buffer, Background.GetViewRect(0, false), false);
}

// ---------------------------------------------------------------------------
// The element

TFBBackgroundObject::TFBBackgroundObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                                         TLayerCollection *Collection)
    : TFBLayoutObject(Edit, LayerMode, Ini, Collection) {
    WarningIconPlacement = 1;
    // The record is read and the renderer built as soon as the element exists.
    LoadFromIni(QString());
}

TFBBackgroundObject::~TFBBackgroundObject() = default;

bool TFBBackgroundObject::LoadFromIni(const QString &Params) {
    // While the base load runs, SetTransparency only stores its value, without invalidating or
    // reaching the partner.
    loading_ = true;
    const bool ok = TFBLayoutObject::LoadFromIni(Params);
    loading_ = false;
    if (!Ini)
        return ok;
    try {
        Color = HexToRgb(Ini->ReadString(kColor), 0x1FFFFFFF);
        Data = Ini->ReadString(objectkeys::Data);
        // Only the two mirror bits are kept.
        MirrorFlags = Ini->ReadInteger(kAlignment, 0) & 3;
        SourceType = Ini->ReadString(kSourceType);
        BackgroundType = Ini->ReadString(kType);
        if (Ini->Page)
            Ini->Page->SetBackgroundRef(Data);
        // Each load replaces the renderer. An empty or unknown type gets the base white renderer.
        if (BackgroundType == QLatin1String("solid"))
            Renderer = std::make_unique<TFBBackgroundRendererColor>(*this);
        else if (BackgroundType == QLatin1String("image"))
            Renderer = std::make_unique<TFBBackgroundRendererBmp>(*this);
        else if (BackgroundType == QLatin1String("tile"))
            Renderer = std::make_unique<TFBBackgroundRendererTile>(*this);
        else if (BackgroundType == QLatin1String("vector"))
            Renderer = std::make_unique<TFBBackgroundRendererVector>(*this);
        else if (BackgroundType == QLatin1String("layer"))
            Renderer = std::make_unique<TFBBackgroundRendererLayer>(*this);
        else
            Renderer = std::make_unique<TFBBackgroundRendererBase>(*this);
        // Anything Prepare throws, such as EBackgroundAbort, is logged below and makes the load
        // return false. The renderer keeps whatever Prepare had built by then.
        Renderer->Prepare(Params);
        UpdateWarnings();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Background: ") + QString::fromUtf8(e.what()));
        return false;
    }
    return ok;
}

void TFBBackgroundObject::NormalizeIni() {
    TFBLayoutObject::NormalizeIni();
    if (!Ini)
        return;
    // Missing keys get defaults. The split comes from the older "single" key: "0" gives 3 on a
    // right page and 1 on a left page, the halves Prepare crops to.
    if (Ini->Keys.IndexOf(kSplit) < 0) {
        int split = 0;
        if (Ini->ReadString(kSingle) == QLatin1String("0"))
            split = OnRightPage() ? 3 : 1;
        Ini->WriteValue(kSplit, split);
    }
    if (Ini->ReadString(kType).isEmpty())
        Ini->WriteValue(kType, QStringLiteral("solid"));
    if (Ini->ReadString(kSourceType).isEmpty())
        Ini->WriteValue(kSourceType, QStringLiteral("lib"));
    if (Ini->Keys.IndexOf(kAlignment) < 0)
        Ini->WriteValue(kAlignment, 0);
    if (Ini->ReadString(kColor).isEmpty())
        Ini->WriteValue(kColor, kWhite);
}

void TFBBackgroundObject::Paint(Bitmap32 &Buffer) {
    if (Buffer.Empty())
        return;
    if (Renderer)
        Renderer->PaintBackground(Buffer);
    const TFBEdit *e = Editor();
    // The grid is drawn only by a LayerMode 0 background that is on screen and has a grid layer,
    // while the editor has a grid.
    if (LayerMode == 0 && OnScreen() && GridLayer && e && e->Grid) {
        // The topmost background draws the grid for the whole spread: over
        // the trimmed area of both pages of a middle spread, whichever page
        // is under edit.
        TFBPageGeometry geometry;
        e->GetPageGeometry(geometry);
        if (geometry.Page) {
            e->Grid->SetClipRect(geometry.TrimRect);
            e->Grid->PaintClipped(Buffer);
        }
    }
    PaintWarningIcon(Buffer);
}

bool TFBBackgroundObject::DoHitTest(int X, int Y) {
    const QRectF r = GetAdjustedLocation();
    // The test is half-open: for a rect from 10 to 20, X=10 hits and X=20 misses.
    return r.left() <= X && X < r.right() && r.top() <= Y && Y < r.bottom();
}

void TFBBackgroundObject::SetTransparency(int Value) {
    if (loading_) {
        TFBLayoutObject::SetTransparency(Value);
        return;
    }
    // Returning on an equal value also ends the partner exchange, because the partner's call back
    // finds the value already set.
    if (Value == Transparency)
        return;
    TFBLayoutObject::SetTransparency(Value);
    Invalidate();
    if (TFBBackgroundObject *partner = GetPartner())
        partner->SetTransparency(Value);
}

bool TFBBackgroundObject::IsEmpty() const {
    const QString def = Ini && Ini->Page ? Ini->Page->GetDefaultBackground() : QString();
    const QString ref = Ini && Ini->Page ? Ini->Page->GetBackgroundRef() : Data;
    // The background counts as empty when the first ';'-separated part of its reference equals the
    // page's default, ignoring case, and it is fully opaque. For example, "Paper;x" matches a
    // default of "paper".
    return ref.section(u';', 0, 0).compare(def, Qt::CaseInsensitive) == 0 && Transparency == 255;
}

QString TFBBackgroundObject::GetStatusText() const { return QStringLiteral(" ; ; ;"); }

void TFBBackgroundObject::UpdateWarnings() {
    if (!Ini || LayerMode != 0 || !OnScreen())
        return;
    // Both resolution bits are cleared first, so a stale warning goes away when the source
    // changes.
    TFBWarningStates w = Ini->Warnings & ~(WarningBit(wlLowRes) | WarningBit(wlBadRes));
    if (IsPictureSource(SourceType) && !Data.isEmpty()) {
        float W = 0;
        if (Ini->Page) {
            const TFBSpreadPlace place = Ini->Page->GetSpread();
            // A two-page background measures against the spread's width; otherwise the page part's
            // width is used, and failing that the element's own Width.
            W = IsDoublePage() ? place.Width : 0;
            if (W <= 0)
                if (const TFBBookPart *p = PagePart())
                    W = p->Width;
        }
        if (W <= 0)
            W = Width;
        const float H = Height;
        int pw = -1, ph = -1;
        if (const QString file = DataImageFile(Data); !file.isEmpty())
            GetImageFileSizeEx(file, pw, ph);
        if (pw > 0 && ph > 0 && W > 0 && H > 0) {
            // Resolution is pixels per inch on each axis. For example, 2480 px over 210 mm gives
            // 2480 × 25.4 / 210 ≈ 300. Below BadResDpi on either axis sets the bad warning;
            // otherwise below MinResDpi sets the low one.
            const double dx = pw * 25.4 / W, dy = ph * 25.4 / H;
            const TFBEditSettings &s = EditSettings();
            if (dx < s.BadResDpi || dy < s.BadResDpi)
                w |= WarningBit(wlBadRes);
            else if (dx < s.MinResDpi || dy < s.MinResDpi)
                w |= WarningBit(wlLowRes);
        }
    }
    Ini->SetWarnings(w);
}

bool TFBBackgroundObject::AssignSource(const QString &Source) {
    if (!Ini)
        return false;
    Ini->WriteValue(objectkeys::Data, Source);
    // The load catches what its renderer raises; its result tells.
    return LoadFromIni(QString());
}

bool TFBBackgroundObject::IsDoublePage() const { return Ini && Ini->ReadString(kDouble) == QLatin1String("1"); }

TFBBackgroundObject *TFBBackgroundObject::GetPartner() const {
    if (!IsDoublePage() || !Ini->Page)
        return nullptr;
    const TFBSpreadPlace place = Ini->Page->GetSpread();
    // The other page is the spread's opposite half. The first background record found there is
    // used, and it yields null if its layer is not a background object.
    TFBObjectPage *other = Ini->Page == place.LeftPage ? place.RightPage : place.LeftPage;
    if (!other || other == Ini->Page)
        return nullptr;
    for (TFBObjectIni *r : other->RecordList())
        if (r->ObjectType == otBackground)
            return dynamic_cast<TFBBackgroundObject *>(r->Layer.get());
    return nullptr;
}

void TFBBackgroundObject::SetColor(QRgb Value) {
    if (Value == Color)
        return;
    Color = Value;
    // The colour is stored as opaque hex through the Windows colour form.
    if (Ini)
        Ini->WriteValue(kColor, RgbToHexOpaque(RgbToWinColor(Value)));
    if (TFBBackgroundObject *partner = GetPartner())
        partner->SetColor(Value);
}

void TFBBackgroundObject::ApplyMirror(int Flags) {
    if (!Ini || !Renderer)
        return;
    const bool twoPages = IsDoublePage();
    // On a two-page background, XOR with 2 swaps split 1 and 3, and the reload below crops the
    // other half. A single page flips its bitmap in place.
    if (Flags & 1) {
        if (twoPages)
            Ini->WriteValue(kSplit, Ini->ReadInteger(kSplit, 0) ^ 2);
        else
            Renderer->MirrorHorizontal();
        MirrorFlags ^= 1;
    }
    if (Flags & 2) {
        Renderer->MirrorVertical();
        MirrorFlags ^= 2;
    }
    Ini->WriteValue(kAlignment, MirrorFlags);
    // The reload makes Prepare crop to the new split and apply the stored flags from the start.
    if (twoPages && (Flags & 1))
        LoadFromIni(QString());
    Invalidate();
}

void TFBBackgroundObject::MirrorWithPartner(int Flags) {
    // The partner mirrors first; each side flips only its own picture and record.
    if (TFBBackgroundObject *partner = GetPartner())
        partner->ApplyMirror(Flags);
    ApplyMirror(Flags);
}

void TFBBackgroundObject::Reset() {
    if (!Ini)
        return;
    // The element's files are deleted before the record is reset to the defaults.
    Ini->DeleteFiles(0);
    Ini->WriteValue(kType, QStringLiteral("solid"));
    Ini->WriteValue(objectkeys::Data, Ini->Page ? Ini->Page->GetDefaultBackground() : QString());
    Ini->WriteValue(kSource, QString());
    Ini->WriteValue(kSourceType, QStringLiteral("lib"));
    Ini->WriteValue(kAlignment, 0);
    Ini->WriteValue(kSplit, 0);
    Ini->WriteValue(kColor, kWhite);
    Ini->WriteValue(kTransparency, 255);
    Ini->DeleteKey(kDouble);
    Ini->DeleteKey(kClip);
    // Linked layer records are removed before the reload, so the new renderer finds none.
    if (Renderer)
        Renderer->ReleaseLinked();
    LoadFromIni(QString());
}

void TFBBackgroundObject::ResetWithPartner() {
    if (TFBBackgroundObject *partner = GetPartner())
        partner->Reset();
    Reset();
}

void RegisterBackgroundObjectClass() {
    // The factory is registered under the class name, so records of that class make background
    // layers.
    SetObjectClassFactory(QStringLiteral("TFBBackgroundObject"), MakeElementLayer<TFBBackgroundObject>);
}
