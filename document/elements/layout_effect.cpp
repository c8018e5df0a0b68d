/*
 * Builds, stores and draws one layout effect of an element; Kind chooses its content and Slot
 * chooses where it is drawn. ParseParams splits the parameter text into fields, and ParamsText and
 * StoreEffect write it back. The content is copied or extracted from the library entry into files
 * named by BaseName, which comes from the element record's id and the slot. Rebuild turns those
 * files into drawable state: the inherited drawing for the drawing and script kinds, ShadowBitmap
 * for the picture and shadow kinds. Draw then places that state in the view by slot. BuiltWidth
 * and BuiltHeight keep the size a script or shadow was built for, so Rebuild can detect a resize.
 */
#include "document/elements/layout_effect.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/formats/library_io.h"
#include "core/util/colors.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/numbers.h"
#include "core/util/units.h"
#include "document/editor/fb_edit.h"
#include "document/editor/fb_script.h"
#include "document/elements/layout_object.h"
#include "document/elements/object_kinds.h"
#include "document/model/element_files.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/image_properties.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/imaging/pixel_blend.h"
#include "graphics/script/script_engine.h"
#include "graphics/vector/svg_style_sheet.h"
#include "platform/codecs/png_codec.h"
#include "platform/files/safe_path.h"
#include "platform/gdiplus/gdiplus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {

// Effect bitmaps never grow beyond this side, whatever a record says.
constexpr int kMaxEffectSide = 8192;
// Upper bounds that Number clamps parsed parameters to: the blur radius to 0..200 pixels, and the
// shadow offsets to ±1000 mm and the script distance to 0..1000 mm, so a malformed record cannot
// ask for huge bitmaps or shifts.
constexpr int kMaxRadius = 200;
constexpr double kMaxOffset = 1000; // mm

// The function-local static is built once on first call; ExtractFromLibrary unpacks entries into
// this subfolder of the expanded {wtmp} folder and empties it afterwards.
const QString &EffectFolderName() {
    static const QString name = QStringLiteral("effect");
    return name;
}

// The project suffix of the effect's own file, and its name in the entry.
QString ProjectSuffix(quint8 Kind) {
    switch (Kind) {
    case ekClipart: return QStringLiteral(".clp");
    case ekScript:
    case ekLibraryScript: return QStringLiteral(".scrp");
    case ekImage: return QStringLiteral(".image");
    default: return {};
    }
}

// Library entries hold pictures as ".jpg", while the project copy is named ".image". For example,
// entry "wave" of kind ekImage is read as "wave.jpg" and copied to "<base>.image". Unknown kinds
// give an empty suffix.
QString EntrySuffix(quint8 Kind) {
    switch (Kind) {
    case ekClipart: return QStringLiteral(".clp");
    case ekScript:
    case ekLibraryScript: return QStringLiteral(".scrp");
    case ekImage: return QStringLiteral(".jpg");
    default: return {};
    }
}

// An empty name is rejected without touching the file system, and a directory of that name does
// not count.
bool Exists(const QString &File) { return !File.isEmpty() && QFileInfo(File).isFile(); }

// False when the source file is missing or the destination is empty; otherwise the result of
// CopyFileSet.
bool CopyOver(const QString &Source, const QString &Dest) {
    if (!Exists(Source) || Dest.isEmpty())
        return false;
    return CopyFileSet(Source, Dest, 0);
}

// The hex text written into parameter texts and script properties; the colour goes through
// RgbToWinColor before it is formatted.
QString ColourText(QRgb Colour) { return RgbToHexOpaque(RgbToWinColor(Colour)); }

// A number of a parameter text; Default for an empty or malformed field.
double Number(const QString &Text, double Default, double Low, double High) {
    bool ok = false;
    const double v = Text.trimmed().toDouble(&ok);
    // NaN and infinity count as malformed. An in-range value passes through and others are
    // clamped: "1500" for an offset gives 1000, and "abc" gives Default.
    if (!ok || !std::isfinite(v))
        return Default;
    return std::clamp(v, Low, High);
}

// The millimetre length is rounded to whole view pixels. A result below 1 or above kMaxEffectSide
// gives 0, which callers take as "no bitmap".
int PixelsOf(double MM) {
    const double v = std::nearbyint(ViewPx(MM));
    return v >= 1 && v <= kMaxEffectSide ? static_cast<int>(v) : 0;
}

// Draws with the picture's alpha scaled by Alpha (0..255).
gdip::ImageAttributes AlphaAttributes(int Alpha) {
    // An identity colour matrix with only the alpha factor changed. For example, Alpha 128 scales
    // each pixel's alpha by about 0.502, and 255 leaves the picture as drawn.
    gdip::ColorMatrix m{};
    for (int i = 0; i < 5; ++i)
        m[i][i] = 1;
    m[3][3] = static_cast<float>(Alpha) / 255.0f;
    gdip::ImageAttributes attributes;
    attributes.SetColorMatrix(m);
    return attributes;
}

// True only for a four-character permutation of "0123": "3012" passes, while "0012" or "012" fail
// and ParseParams falls back to "0123".
bool ValidCornerOrder(const QString &Order) {
    if (Order.size() != 4)
        return false;
    for (QChar c : QStringLiteral("0123"))
        if (Order.count(c) != 1)
            return false;
    return true;
}

// Every pixel takes Colour's red, green and blue; alpha stays.
void Recolour(Bitmap32 &Bitmap, QRgb Colour) {
    // Only the red, green and blue bits of Colour are kept. Each pixel keeps its own alpha byte,
    // so 0x40123456 recoloured with 0x80FF0000 becomes 0x40FF0000.
    const TColor32 rgb = Colour & 0x00FFFFFF;
    for (int y = 0; y < Bitmap.Height(); ++y) {
        TColor32 *line = Bitmap.ScanLine(y);
        for (int x = 0; x < Bitmap.Width(); ++x)
            line[x] = (line[x] & 0xFF000000) | rgb;
    }
}

} // namespace

// Texts that are not four characters come back unchanged. Flag 1 swaps positions 1 and 3, and flag
// 2 swaps 0 and 2; both may apply. For example, "0123" with flags 1 gives "0321".
QString FlipCornerOrder(const QString &Order, int Flags) {
    QString o = Order;
    if (o.size() != 4)
        return o;
    if (Flags & 1)
        std::swap(o[1], o[3]);
    if (Flags & 2)
        std::swap(o[0], o[2]);
    return o;
}

// Rotates the text left by Turn characters: from "0123", turn 1 gives "1230", turn 2 "2301" and
// turn 3 "3012". Any other turn, or a text that is not four characters, is returned as is.
QString RotateCornerOrder(const QString &Order, int Turn) {
    if (Order.size() != 4)
        return Order;
    switch (Turn) {
    case 1: return Order.mid(1) + Order.left(1);
    case 2: return Order.mid(2) + Order.left(2);
    case 3: return Order.right(1) + Order.left(3);
    default: return Order;
    }
}

QPointF OrientedOffset(const QString &CornerOrder, float X, float Y) {
    int turns = 0, flips = 0;
    // LookupCornerOrder writes the quarter turns and flip flags that the order stands for into the
    // two locals.
    LookupCornerOrder(CornerOrder, turns, flips);
    double x = X, y = Y;
    // Each turn count maps (X, Y) to a rotated vector: 1 gives (Y, -X), 2 gives (-X, -Y), and 3
    // gives (-Y, X). For example, an offset of (2, 1) with one turn becomes (1, -2).
    switch (turns) {
    case 1:
        std::swap(x, y);
        y = -y;
        break;
    case 2:
        x = -x;
        y = -y;
        break;
    case 3:
        std::swap(x, y);
        x = -x;
        break;
    default: break;
    }
    // The flips apply after the rotation, mirroring the already turned vector along x for flag 1
    // and along y for flag 2.
    if (flips & 1)
        x = -x;
    if (flips & 2)
        y = -y;
    return {x, y};
}

TFBLayoutEffect::TFBLayoutEffect(TFBLayoutEffectManager *Manager, const QString &Params, quint8 Kind,
                                 const QString &EntryName, const QString &LibraryFile, quint8 Slot,
                                 TFBLayoutObject *Element)
    : Kind(Kind), Manager(Manager), Element(Element), LibraryFile(LibraryFile), EntryName(EntryName),
      Slot(Slot) {
    // The script engine is taken only when the element has an editor that holds one; without it
    // the effect is built without an engine set.
    if (Element)
        if (TFBEdit *e = Element->Editor(); e && e->ScriptEngine)
            SetScriptEngine(e->ScriptEngine.get());
    // Parsed last, so Kind is already set and Color is still 0, which lets each kind pick its
    // default colour.
    ParseParams(Params);
}

TFBLayoutEffect::~TFBLayoutEffect() = default;

std::unique_ptr<TFBLayoutEffect> TFBLayoutEffect::CreateFromFile(TFBLayoutEffectManager *Manager,
                                                                 const QString &Params, const QString &FileName,
                                                                 const QString &EntryName,
                                                                 const QString &LibraryFile, quint8 Kind,
                                                                 quint8 Slot, TFBLayoutObject *Element) {
    // The copy in CopySource is skipped when the element has no record id or home folder, since
    // BaseName is then empty.
    auto effect = std::make_unique<TFBLayoutEffect>(Manager, Params, Kind, EntryName, LibraryFile, Slot, Element);
    effect->CopySource(FileName);
    return effect;
}

void TFBLayoutEffect::Reassign(quint8 NewKind, const QString &NewLibraryFile, const QString &Params,
                               const QString &FileName, const QString &NewEntryName) {
    // Clear with flags 0 drops bitmaps, mask, preview and drawing but keeps the record keys; the
    // old files are deleted just below instead.
    Clear(0);
    // The old effect's files would stand for the new one.
    const QString base = BaseName();
    if (!base.isEmpty())
        DeleteElementFiles(QFileInfo(base).path(), QFileInfo(base).fileName());
    Kind = NewKind;
    LibraryFile = NewLibraryFile;
    EntryName = NewEntryName;
    // Zeroing the built size and Color makes the next Rebuild treat the new content as unbuilt,
    // and lets ParseParams choose the new kind's default colour instead of keeping the old one.
    BuiltWidth = BuiltHeight = 0;
    Color = 0;
    ParseParams(Params);
    CopySource(FileName);
}

void TFBLayoutEffect::CopySource(const QString &FileName) {
    const QString base = BaseName();
    if (base.isEmpty())
        return;
    // Drawing and script kinds remove the stale ".clpc" binary cache, so the next load or Rebuild
    // reads the new ".clp" or reruns the script. A picture is copied as it is. A shadow has no
    // file and is rendered at once. ekLibraryScript copies nothing here: RunScript extracts it
    // when needed.
    switch (Kind) {
    case ekClipart:
        CopyOver(ChangeFileExt(FileName, QStringLiteral(".clp")), base + QStringLiteral(".clp"));
        QFile::remove(base + QStringLiteral(".clpc"));
        break;
    case ekScript:
        CopyOver(ChangeFileExt(FileName, QStringLiteral(".scrp")), base + QStringLiteral(".scrp"));
        QFile::remove(base + QStringLiteral(".clpc"));
        break;
    case ekImage: CopyOver(FileName, base + QStringLiteral(".image")); break;
    case ekShadow: BuildShadowBitmap(); break;
    default: break;
    }
}

QString TFBLayoutEffect::BaseName() const {
    if (!Element || !Element->Ini || Element->Ini->Id.isEmpty())
        return {};
    // For example, record id "img7" in slot 2 gives "img7.e2", placed in the folder
    // ElementHomeFolderFor returns for that name.
    const QString base = Element->Ini->Id + QStringLiteral(".e") + QString::number(Slot);
    const QString home = ElementHomeFolderFor(base);
    if (home.isEmpty())
        return {};
    return home + u'/' + base;
}

// Without an element the size is empty, and PixelsOf then gives 0, so no bitmap is made.
QSizeF TFBLayoutEffect::ElementSize() const { return Element ? Element->EffectBoxSize() : QSizeF(); }

void TFBLayoutEffect::ParseParams(const QString &Params) {
    const QStringList f = Params.split(u';');
    // Fields are numbered from 1. A field past the end of the text is empty, and Number or
    // HexToRgb then fall back to their defaults.
    const auto field = [&](int n) { return n <= f.size() ? f[n - 1].trimmed() : QString(); };
    const QString order = field(1);
    CornerOrder = ValidCornerOrder(order) ? order : QStringLiteral("0123");
    Transparency = static_cast<int>(Number(field(2), 255, 0, 255));
    const QString colour = field(3);
    switch (Kind) {
    case ekScript:
    case ekLibraryScript:
        // The distance keeps its current value (5 mm at first) when field 4 is missing or
        // malformed.
        Distance = static_cast<float>(Number(field(4), Distance, 0, kMaxOffset));
        Color = HexToRgb(colour, Color ? Color : 0xFFFFFFFF);
        break;
    case ekShadow:
        OffsetX = static_cast<float>(Number(field(4), 0, -kMaxOffset, kMaxOffset));
        OffsetY = static_cast<float>(Number(field(5), 0, -kMaxOffset, kMaxOffset));
        Radius = static_cast<int>(Number(field(6), 0, 0, kMaxRadius));
        // A colour set earlier is kept as the fallback. Otherwise the fallback depends on whether
        // both offsets are zero, so the offsets must be parsed before this line.
        Color = HexToRgb(colour, Color ? Color : (OffsetX == 0 && OffsetY == 0 ? 0xFFFF0000 : 0xFF000000));
        break;
    default: Color = HexToRgb(colour, Color); break;
    }
    // QuarterTurns and FlipFlags are derived from CornerOrder, which may just have changed.
    LookupCornerOrder(CornerOrder, QuarterTurns, FlipFlags);
}

QString TFBLayoutEffect::ParamsText() const {
    const QString colour = ColourText(Color);
    switch (Kind) {
    case ekScript:
    case ekLibraryScript:
        // The field order matches ParseParams, so the text parses back. For a shadow, corner order
        // "0123", transparency 255, offsets 1.5 and -2 and radius 4 give
        // "0123;255;<hex>;1.500;-2.000;4".
        return FormatWithDot(u"%s;%d;%s;%.3f", {CornerOrder, Transparency, colour, double(Distance)});
    case ekShadow:
        return FormatWithDot(u"%s;%d;%s;%.3f;%.3f;%d",
                             {CornerOrder, Transparency, colour, double(OffsetX), double(OffsetY), Radius});
    default: return CornerOrder + u';' + QString::number(Transparency) + u';' + colour;
    }
}

void TFBLayoutEffect::StoreEffect() {
    // Without a record nothing is written and the derived orientation is not refreshed.
    if (!Element || !Element->Ini)
        return;
    Element->Ini->WriteValue(objectkeys::Effect(Slot),
                             LibraryFile + u';' + EntryName + u';' + QString::number(Kind));
    Element->Ini->WriteValue(objectkeys::EffectParams(Slot), ParamsText());
    LookupCornerOrder(CornerOrder, QuarterTurns, FlipFlags);
}

bool TFBLayoutEffect::ExtractFromLibrary() {
    const QString base = BaseName();
    const QString wtmp = ExpandPath(QStringLiteral("{wtmp}"));
    // Refused when there is no base name, for shadows (which have no file), when {wtmp} did not
    // expand (its text still holds a brace), or when the entry name is not already in its
    // SafeBaseName form.
    if (base.isEmpty() || Kind == ekShadow || wtmp.contains(u'{') || SafeBaseName(EntryName) != EntryName)
        return false;
    const QString folder = wtmp + u'/' + EffectFolderName();
    if (!QDir().mkpath(folder))
        return false;
    bool copied = false;
    try {
        TZuLibReader reader(ExpandStoredPath(LibraryFile));
        // Only entries tagged "EFF " are extracted. The copy picks the library suffix and renames
        // it to the project suffix of the same kind.
        if (reader.ExtractEntryFiles(EntryName, QByteArrayLiteral("EFF "), nullptr, folder))
            copied = CopyOver(folder + u'/' + EntryName + EntrySuffix(Kind), base + ProjectSuffix(Kind));
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Effect library: ") + QString::fromUtf8(e.what()));
    }
    // The work folder is emptied even after a failed or throwing extraction, and library errors
    // are logged rather than passed on.
    EmptyFolder(folder);
    return copied;
}

void TFBLayoutEffect::TakeMask(TSVGObject *Object) {
    // Reset first, so a missing object or an empty outline leaves no mask behind.
    MaskPath.reset();
    if (!Object)
        return;
    auto path = std::make_unique<gdip::GraphicsPath>();
    Object->AddToPath(*path);
    if (path->IsEmpty())
        return;
    path->Transform(Object->Transform);
    MaskPath = std::move(path);
}

void TFBLayoutEffect::LoadDrawing(bool Force) {
    const QString base = BaseName();
    const QString clp = base + QStringLiteral(".clp"), clpc = base + QStringLiteral(".clpc");
    // The binary cache is preferred unless Force is set; a forced load rereads ".clp" and rewrites
    // the cache.
    if (!Force && Exists(clpc)) {
        LoadBinaryFromFile(clpc);
        return;
    }
    if (!Exists(clp))
        ExtractFromLibrary();
    if (!Exists(clp)) {
        // The base-class Clear is called explicitly: this class's Clear would also drop the
        // bitmaps and preview.
        TZuClipart::Clear();
        return;
    }
    LoadFromFile(clp);
    SaveBinaryToFile(clpc);
}

void TFBLayoutEffect::RunScript() {
    const QString base = BaseName();
    const QString script = base + QStringLiteral(".scrp");
    if (!Exists(script))
        ExtractFromLibrary();
    if (!Exists(script))
        return;
    // An engine of its own: the editor's holds the style script, which
    // elements and pages still call.
    TZuScriptEngine engine;
    // Load and execution failures throw, so the caller of Rebuild or SetParams sees the engine's
    // messages.
    if (!engine.LoadFromFile(script))
        throw EZuSvgScriptError(QStringLiteral("Effect script: ") + engine.Messages.join(u' '));
    const QSizeF size = ElementSize();
    const auto points = [](double mm) { return FormatWithDot(u"%.3f", {MMToPoints(mm)}); };
    TZuHashList &p = engine.Properties;
    // The box runs from (0, 0) to the element size in points, and d1 is the distance in points.
    // Rebuild afterwards looks for "<base>.clpc" or "<base>.clp".
    p.SetValue(QStringLiteral("x1"), QStringLiteral("0"));
    p.SetValue(QStringLiteral("y1"), QStringLiteral("0"));
    p.SetValue(QStringLiteral("x2"), points(size.width()));
    p.SetValue(QStringLiteral("y2"), points(size.height()));
    p.SetValue(QStringLiteral("d1"), points(Distance));
    p.SetValue(QStringLiteral("color"), ColourText(Color));
    // The builder writes only into the target's folder (and the project's
    // and working folders).
    p.SetValue(QStringLiteral("dst"), base);
    if (!engine.Execute())
        throw EZuSvgScriptError(QStringLiteral("Effect script: ") + engine.Messages.join(u' '));
}

void TFBLayoutEffect::ElementChanged() {
    if (Element)
        Element->Rendered = false;
}

// A missing base name makes this a no-op, so an element without a record or home folder never
// builds effects.
void TFBLayoutEffect::Rebuild(bool Force) {
    const QString base = BaseName();
    if (base.isEmpty())
        return;
    const QSizeF size = ElementSize();
    switch (Kind) {
    case ekClipart:
        // The drawing is reloaded only when forced or empty; the mask and draw flags are worked
        // out again on each call.
        if (Force || IsEmpty())
            LoadDrawing(Force);
        TakeMask(FindObjectById(QStringLiteral("mask")));
        // Bit 8 of the root's editmode makes the drawing take its colour from the "col1" fill,
        // forced fully opaque.
        if (RootAttributes.GetValue(QStringLiteral("editmode")).toInt() & 8) {
            DrawFlags = 2;
            if (const TSVGStyleSheet *s = FindStyleSheet(QStringLiteral("col1")))
                Color = s->GetColor(QStringLiteral("fill")) | 0xFF000000;
        } else {
            DrawFlags = 20;
        }
        SetOpacity(Transparency);
        break;
    case ekScript:
    case ekLibraryScript: {
        // A resize counts only after a first build has recorded a size. The first build after
        // loading therefore uses a cached ".clpc" instead of running the script. For example,
        // built at 40×30 and now 45×30, the script runs again.
        const bool resized = BuiltWidth != 0 && BuiltHeight != 0 &&
                             (size.width() != BuiltWidth || size.height() != BuiltHeight);
        if (Force || resized || IsEmpty()) {
            const QString clp = base + QStringLiteral(".clp"), clpc = base + QStringLiteral(".clpc");
            if (Force || resized || !Exists(clpc))
                RunScript();
            if (Exists(clpc)) {
                LoadBinaryFromFile(clpc);
            } else if (Exists(clp)) {
                LoadFromFile(clp);
                SaveBinaryToFile(clpc);
            }
            TakeMask(ObjectAt(0));
            BuiltWidth = static_cast<float>(size.width());
            BuiltHeight = static_cast<float>(size.height());
            LookupCornerOrder(CornerOrder, QuarterTurns, FlipFlags);
            SetOpacity(Transparency);
        }
        DrawFlags = 3;
        break;
    }
    case ekImage:
        if (Force || !ShadowBitmap) {
            const QString image = base + QStringLiteral(".image");
            if (!Exists(image))
                ExtractFromLibrary();
            auto picture = std::make_unique<Bitmap32>();
            // Loading is capped at kMaxEffectSide per side. A missing, unreadable or empty picture
            // resets ShadowBitmap, and Draw then paints nothing.
            if (!Exists(image) || !LoadImageToBitmap32(image, *picture, kMaxEffectSide, kMaxEffectSide) ||
                picture->Empty() || picture->Width() > kMaxEffectSide || picture->Height() > kMaxEffectSide) {
                ShadowBitmap.reset();
                break;
            }
            ApplyCornerOrder(*picture, CornerOrder);
            // A copy is drawn over the picture through the custom combine callback, so each pixel
            // is rewritten from its own value.
            Bitmap32 source;
            source.Assign(*picture);
            source.DrawMode = TDrawMode::dmCustom;
            source.OnPixelCombine = AlphaFromBlueCombine;
            source.DrawTo(*picture, 0, 0);
            ShadowBitmap = std::move(picture);
            ElementChanged();
        }
        DrawFlags = 16;
        break;
    case ekShadow:
        // The shadow follows the element's outline, so any size change rebuilds it.
        if (Force || !ShadowBitmap || size.width() != BuiltWidth || size.height() != BuiltHeight) {
            BuildShadowBitmap();
            BuiltWidth = static_cast<float>(size.width());
            BuiltHeight = static_cast<float>(size.height());
        }
        DrawFlags = 18;
        break;
    default: break;
    }
}

void TFBLayoutEffect::PaintInto(Bitmap32 &Bitmap, bool FirstShown) {
    if (Kind == ekImage) {
        if (ShadowBitmap && !ShadowBitmap->Empty()) {
            // GDI+ draws straight into the bitmap's memory with a stride of four bytes per pixel,
            // stretching the picture over the whole bitmap.
            gdip::Graphics g(reinterpret_cast<uchar *>(Bitmap.Bits()), Bitmap.Width(), Bitmap.Height(),
                             static_cast<qsizetype>(Bitmap.Width()) * 4);
            g.SetInterpolationMode(gdip::InterpolationMode::HighQualityBilinear);
            g.DrawImage(ShadowBitmap->Image(), QRectF(Bitmap.BoundsRect()));
        }
        return;
    }
    if (IsEmpty())
        return;
    // The first object's Displayed flag is forced on only while painting and then restored, so the
    // drawing's own state is unchanged.
    TSVGObject *first = FirstShown ? ObjectAt(0) : nullptr;
    const bool shown = first && first->Displayed;
    if (first)
        first->Displayed = true;
    PaintToBitmap32(Bitmap, Bitmap.BoundsRect(), false);
    if (first)
        first->Displayed = shown;
}

void TFBLayoutEffect::RenderShape(Bitmap32 &Bitmap) {
    if (Bitmap.Empty() || !Manager || !Element)
        return;
    TFBLayoutEffect *background = Manager->Effect(letBackground);
    TFBLayoutEffect *deco = Manager->Effect(letDecoration);
    // With a background the shape comes from the effects: the decoration with its first object
    // shown, or else the background. Without one, the element paints its own shape and the
    // decoration goes on top.
    if (background) {
        if (deco)
            deco->PaintInto(Bitmap, true);
        else
            background->PaintInto(Bitmap, false);
    } else {
        Element->PaintShape(Bitmap);
        if (deco)
            deco->PaintInto(Bitmap, false);
    }
    // Either way only the alpha of the shape survives as an outline, in the effect's colour.
    if (Radius > 0)
        MakeBlurredShadow(Bitmap, Color, Radius);
    else
        Recolour(Bitmap, Color); // the blur would leave the element's own colours
    // Draw reads MasterAlpha back as the shadow's opacity.
    Bitmap.MasterAlpha = Transparency;
}

void TFBLayoutEffect::BuildShadowBitmap() {
    const QSizeF size = ElementSize();
    const int w = PixelsOf(size.width()), h = PixelsOf(size.height());
    if (w == 0 || h == 0 || !Element) {
        ShadowBitmap.reset();
        return;
    }
    // Starts fully transparent at the element's pixel size; a zero size or a missing element
    // leaves no shadow.
    auto bitmap = std::make_unique<Bitmap32>(w, h);
    bitmap->Clear(0);
    RenderShape(*bitmap);
    // An offset moves the shadow out of the box as far again.
    const QPointF offset = OrientedOffset(CornerOrder, OffsetX, OffsetY);
    const int shift = static_cast<int>(std::ceil(ViewPx(std::max(std::fabs(offset.x()), std::fabs(offset.y())))));
    // The margin is 4 pixels, plus whatever RenderShape grew the bitmap by, plus the offset in
    // pixels. A bitmap grown from 100 to 120 pixels wide with a shift of 12 gives 36.
    Element->RepaintMargin = 4 + std::max(bitmap->Width() - w, bitmap->Height() - h) + shift;
    ShadowBitmap = std::move(bitmap);
    ElementChanged();
}

bool TFBLayoutEffect::SaveAsJpeg(const QString &FileName) {
    const QSizeF size = ElementSize();
    const int w = PixelsOf(size.width()), h = PixelsOf(size.height());
    if (w == 0 || h == 0)
        return false;
    Bitmap32 bitmap(w, h);
    bitmap.Clear(0);
    RenderShape(bitmap);
    try {
        // JPEG at quality 90; a failed save is logged and returns false before any alpha file is
        // written.
        SaveBitmapAsJpeg(bitmap.Image(), FileName, 90, false);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Shadow: ") + QString::fromUtf8(e.what()));
        return false;
    }
    QImage alpha(bitmap.Width(), bitmap.Height(), QImage::Format_Grayscale8);
    bool transparent = false;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const TColor32 *line = bitmap.ScanLine(y);
        // Stored bottom line first.
        uchar *out = alpha.scanLine(bitmap.Height() - 1 - y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            out[x] = static_cast<uchar>(AlphaComponent(line[x]));
            transparent = transparent || out[x] != 255;
        }
    }
    // A fully opaque shadow writes no ".ach" file and still counts as saved.
    if (!transparent)
        return true;
    QByteArray png;
    return EncodePng(alpha, png) && WriteFileAtomically(ChangeFileExt(FileName, QStringLiteral(".ach")), png);
}

void TFBLayoutEffect::SetParams(const QString &Params) {
    switch (Kind) {
    case ekClipart: {
        if (IsEmpty())
            break;
        // A style text: each class given replaces the items it names.
        for (const QString &line : Params.split(u'\n', Qt::SkipEmptyParts)) {
            const QString text = line.trimmed();
            if (!text.startsWith(u'.'))
                continue;
            TSVGStyleSheet given(this, text);
            if (TSVGStyleSheet *own = FindStyleSheet(given.Name)) {
                own->MergeFrom(given);
                own->Apply();
            } else {
                StyleSheets.push_back(std::make_unique<TSVGStyleSheet>(this, text));
                StyleSheets.back()->Apply();
            }
        }
        if (const TSVGStyleSheet *s = FindStyleSheet(QStringLiteral("col1")))
            Color = s->GetColor(QStringLiteral("fill")) | 0xFF000000;
        const QString base = BaseName();
        if (!base.isEmpty()) {
            try {
                SaveToFile(base + QStringLiteral(".clp"));
                SaveBinaryToFile(base + QStringLiteral(".clpc"));
            } catch (const std::exception &e) {
                DebugLog(QStringLiteral("Effect: ") + QString::fromUtf8(e.what()));
            }
        }
        break;
    }
    case ekScript:
    case ekLibraryScript: {
        // The text is "colour;distance"; a bad distance keeps the current one, and the script is
        // rebuilt at once.
        const QString colour = Params.section(u';', 0, 0).trimmed();
        Color = HexToRgb(colour, Color);
        Distance = static_cast<float>(Number(Params.section(u';', 1, 1), Distance, 0, kMaxOffset));
        Rebuild(true);
        break;
    }
    case ekShadow:
        // The whole text is the colour, with a fixed fallback when it is not valid hex.
        Color = HexToRgb(Params.trimmed(), 0x1FFFFFFF);
        Rebuild(true);
        break;
    default: break;
    }
    // Each kind, even one whose switch case did nothing, gets a new preview and an invalidated
    // element.
    BuildPreview();
    if (Element)
        Element->Invalidate();
}

void TFBLayoutEffect::BuildPreview() {
    if (Kind == ekLibraryScript || Kind == ekImage || Kind == ekShadow) {
        // The preview is reset first, so a library error leaves no preview rather than an old one.
        Preview.reset();
        try {
            TZuLibReader reader(ExpandStoredPath(LibraryFile));
            Preview = reader.ReadThumbnail(EntryName, QByteArrayLiteral("EFF "));
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Effect preview: ") + QString::fromUtf8(e.what()));
        }
        return;
    }
    // Other kinds render a 24×24 sample over a checkerboard, with the "mask" object shown only
    // while painting.
    auto preview = std::make_unique<Bitmap32>(24, 24);
    CheckerboardFill(*preview, 0xFFFFFFFF, 0xFFCCCCCC, 2);
    TSVGObject *mask = FindObjectById(QStringLiteral("mask"));
    const bool shown = mask && mask->Displayed;
    if (mask)
        mask->Displayed = true;
    PaintToBitmap32(*preview, preview->BoundsRect(), true);
    if (mask)
        mask->Displayed = shown;
    Preview = std::move(preview);
}

void TFBLayoutEffect::Clear(quint8 Flags) {
    ShadowBitmap.reset();
    MaskPath.reset();
    Preview.reset();
    TZuClipart::Clear();
    BuiltWidth = BuiltHeight = 0;
    ElementChanged();
    // The shadow slot's margin returns to the 4-pixel base that BuildShadowBitmap adds to.
    if (Slot == letShadow && Element)
        Element->RepaintMargin = 4;
    // Only kEffectDeleteFiles removes the record keys and the files; without it the effect can be
    // rebuilt from them.
    if ((Flags & kEffectDeleteFiles) && Element && Element->Ini) {
        Element->Ini->DeleteKey(objectkeys::Effect(Slot));
        Element->Ini->DeleteKey(objectkeys::EffectParams(Slot));
        const QString base = BaseName();
        if (!base.isEmpty())
            DeleteElementFiles(QFileInfo(base).path(), QFileInfo(base).fileName());
    }
}

void TFBLayoutEffect::Draw(Bitmap32 &Buffer, gdip::Graphics &Graphics) {
    if (!Element || Buffer.Empty())
        return;
    const QSizeF drawn = ElementSize();
    const float w = float(drawn.width()), h = float(drawn.height());
    if (!(w > 0) || !(h > 0))
        return;
    const QTransform box = Element->EffectBoxToView();
    // The slot chooses how to draw and the kind chooses what to draw, so a picture can serve as a
    // background or a decoration.
    switch (Slot) {
    case letShadow: {
        if (!ShadowBitmap || ShadowBitmap->Empty())
            return;
        const QPointF offset = OrientedOffset(CornerOrder, OffsetX, OffsetY);
        // The bitmap's pixels are converted to mm at WorkingResolution dots per inch; for example,
        // 300 pixels at 300 dpi are 25.4 mm wide.
        const double bw = ShadowBitmap->Width() * 25.4 / WorkingResolution;
        const double bh = ShadowBitmap->Height() * 25.4 / WorkingResolution;
        // The shadow is centred on the box centre moved by the offset, after the corner order has
        // turned and mirrored it.
        const QPointF centre(w / 2.0 + offset.x(), h / 2.0 + offset.y());
        Graphics.SetTransform(gdip::Matrix(box));
        Graphics.SetInterpolationMode(gdip::InterpolationMode::HighQualityBilinear);
        const gdip::ImageAttributes attributes = AlphaAttributes(ShadowBitmap->MasterAlpha);
        const QRectF source(QPointF(0, 0), QSizeF(ShadowBitmap->Width(), ShadowBitmap->Height()));
        Graphics.DrawImage(ShadowBitmap->Image(), QRectF(centre.x() - bw / 2, centre.y() - bh / 2, bw, bh), source,
                           &attributes);
        return;
    }
    case letBackground:
    case letDecoration: {
        const bool background = Slot == letBackground;
        Graphics.SetTransform(gdip::Matrix(box));
        if (background) {
            Graphics.SetClip(QRectF(0, 0, w, h), gdip::CombineMode::Intersect);
            if (Manager)
                Manager->ClipToDeco(Graphics, 0, w, h);
        }
        // A background fills a square of the longer side, centred and clipped to the box. A 40×30
        // box therefore gets a 40×40 square that reaches 5 mm past the top and bottom.
        const double side = std::max(w, h);
        const double dw = background ? side : w, dh = background ? side : h;
        if (Kind == ekImage) {
            if (!ShadowBitmap || ShadowBitmap->Empty())
                return;
            Graphics.SetInterpolationMode(gdip::InterpolationMode::HighQualityBilinear);
            const QRectF source(QPointF(0, 0), QSizeF(ShadowBitmap->Width(), ShadowBitmap->Height()));
            const gdip::ImageAttributes attributes = AlphaAttributes(Transparency);
            Graphics.DrawImage(ShadowBitmap->Image(), QRectF(w / 2.0 - dw / 2, h / 2.0 - dh / 2, dw, dh), source,
                               &attributes);
            return;
        }
        if (IsEmpty())
            return;
        // The drawing places itself after the transform: it gets the box in
        // control pixels.
        const QPointF origin = box.map(QPointF(0, 0));
        const QPointF centre = box.map(QPointF(w / 2.0, h / 2.0));
        // The lengths of the mapped unit vectors give pixels per mm on each axis. For example, at
        // 4 pixels per mm a 40 mm side is passed as 160 pixels.
        const double sx = QLineF(origin, box.map(QPointF(1, 0))).length();
        const double sy = QLineF(origin, box.map(QPointF(0, 1))).length();
        Graphics.ResetTransform();
        PaintTo(Graphics, false, centre.x(), centre.y(), Element->Angle, dw * sx, dh * sy);
        return;
    }
    default: return; // the mask slot draws nothing
    }
}
