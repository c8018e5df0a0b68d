/*
 * The picture element keeps a copied photograph in its home folder, where an edited copy is
 * preferred when one exists. Its settings are stored in a ".flt" file, and two renderings are
 * stored in a JPEG cache file. FULL is the oriented crop scaled for the box; FILT is FULL with the
 * colour filters applied. LoadFromIni either builds these renderings for a new assignment or reads
 * them from the cache. Rebuild is the single path that decodes the picture, draws FULL, filters
 * FILT, places the picture and saves ".flt" and the cache. A TPreparedPicture can do the same work
 * ahead, and Rebuild takes it over when it still matches.
 */
#include "document/elements/image_object.h"

#include "core/diagnostics/crash_handler.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/settings.h"
#include "core/formats/image_cache_io.h"
#include "core/i18n/language_source.h"
#include "core/util/colors.h"
#include "core/util/errors.h"
#include "core/util/files_ext.h"
#include "core/util/geometry.h"
#include "core/util/numbers.h"
#include "core/util/units.h"
#include "core/util/unique_id.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/elements/object_kinds.h"
#include "document/model/element_files.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "graphics/imaging/image_orientation.h"
#include "graphics/imaging/image_tools.h"

#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <optional>
#include <utility>

namespace {

// Record keys and file extensions; HomeFile joins each extension to the record's file base name
// inside the home folder.
const QString kSource = QStringLiteral("source");
const QString kType = QStringLiteral("type");
const QString kCache = QStringLiteral("cache");
const QString kCacheHash = QStringLiteral("cachehash");
const QString kImage = QStringLiteral(".image");
const QString kImageX = QStringLiteral(".imagex");
const QString kFlt = QStringLiteral(".flt");
const QString kCac = QStringLiteral(".cac");

// Edited pictures and the cache are written as JPEG at this quality; prepared encodings are reused
// only when the element's cache has the same format and quality.
constexpr int kJpegQuality = 90;
constexpr quint8 kCacheFormat = 3; // JPEG
constexpr TColor32 kDefaultImageColour = 0x80ADCAFF;

// Factory registered under "TFBImageObject"; the layer collection is taken from Image for Mode, or
// is null when there is no image.
std::unique_ptr<TFBLayoutObject> MakeImageObject(TFBObjectHost *Edit, quint8 Mode, TFBLayerImage *Image,
                                                 TFBObjectIni *Ini) {
    return std::make_unique<TFBImageObject>(Edit, Mode, Ini, Image ? Image->Layers(Mode) : nullptr);
}

// Right and bottom are written one past the last pixel; for example QRect(0, 0, 10, 5) gives "(0,
// 0, 10, 5)".
QString RectText(const QRect &R) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(R.left()).arg(R.top()).arg(R.right() + 1).arg(R.bottom() + 1);
}

// Crops keep right and bottom past the last pixel, so any crop less than one pixel wide or high,
// including the default {}, counts as no crop.
bool EmptyCrop(const TRect32 &R) { return R.Right - R.Left < 1 || R.Bottom - R.Top < 1; }

// A quarter turn puts the stored picture's width across the box's height.
bool QuarterTurned(const QString &CornerOrder) { return IsQuarterTurned(CornerOrder); }

} // namespace

void RegisterImageObjectClass() { SetObjectClassFactory(QStringLiteral("TFBImageObject"), MakeImageObject); }

// Properties start from the defaults, so a record without ".flt" keeps them. The cache has no file
// until LoadFromIni opens the ".cac" file.
TFBImageObject::TFBImageObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                               TLayerCollection *Collection)
    : TFBLayoutObject(Edit, LayerMode, Ini, Collection),
      ImageCache(std::make_unique<TZuImageCache>(kCacheFormat, kJpegQuality, QString())) {
    Properties = DefaultProperties();
    LoadFromIni(QString());
}

TFBImageObject::~TFBImageObject() = default;

// The editor's picture defaults when the element has an editor, otherwise the program-wide picture
// settings.
const TFBImageProperties &TFBImageObject::DefaultProperties() const {
    if (const TFBEdit *e = Editor())
        return e->DefaultImageProperties;
    return DefaultPictureSettings();
}

// Returns empty unless the base name is a valid id and a home folder exists for that file.
QString TFBImageObject::HomeFile(const QString &Ext) const {
    const QString base = Ini ? Ini->FileBaseName() : QString();
    const QString home = ElementHomeFolderFor(base + Ext);
    if (!IsValidObjectId(base) || home.isEmpty())
        return {};
    return home + u'/' + base + Ext;
}

// ---------------------------------------------------------------------------
// Record

bool TFBImageObject::LoadFromIni(const QString &Params) {
    // Params is separated by ";". "assign" anywhere means a picture was just copied in; then field
    // 1 "1" asks for fit and field 2 gives quarter turns. "clearcache" drops both cached
    // renderings. Returns whether a picture is held.
    if (!TFBLayoutObject::LoadFromIni(Params))
        return false;
    const QStringList fields = Params.split(u';');
    const bool assign = fields.contains(QLatin1String("assign"));
    // A masked-image record is locked against copy and paste, delete and arrange; these bits are
    // only ever set here, never cleared.
    if (Ini->ReadString(kType) == QLatin1String("maskedimage"))
        States |= StateBit(losNoCopyPaste) | StateBit(losNoDelete) | StateBit(losNoArrange);
    try {
        // The cache is reopened on every load, so it follows the record's current file base name.
        ImageCache->OpenFile(HomeFile(kCac));
        if (fields.contains(QLatin1String("clearcache"))) {
            ImageCache->Clear();
            Rendered = false;
        }
        // No data means no picture; the cache is emptied so that stale renderings cannot be
        // painted.
        if (Ini->ReadString(objectkeys::Data).isEmpty()) {
            ImageCache->Clear();
            Empty = true;
        } else {
            // Every exception from here on is caught below: the element turns empty, gets the
            // wlEmpty warning and is logged, and nothing propagates to the caller.
            if (HomeFile(kFlt).isEmpty())
                throw EZuError(QStringLiteral("no safe file name"));
            LoadImageProperties(HomeFile(kFlt), Properties);
            if (assign) {
                // A new picture loses the old crop and takes fit from field 1. Default effects are
                // added only when the record has none.
                Properties = NewPictureProperties(fields.value(1) == QLatin1String("1"));
                if (!Ini->HasEffects()) {
                    Ini->ApplyDefaultEffects();
                    EffectManager->LoadFromIni(15);
                }
                // Without rbKeepInfo, the new FULL and FILT are saved under a fresh cache stamp.
                Rebuild(rbReload | rbFull | rbFilter | rbSaveCache);
                // A photograph taken with the camera turned shows upright:
                // its record takes the orientation, its file stays as it is.
                const int orientation = PictureOrientation(HomeFile(kImage));
                bool ok = false;
                const int turns = fields.value(2).toInt(&ok);
                if (orientation != 1 || (ok && turns != 0)) {
                    OrientImageProperties(Properties, orientation);
                    if (ok)
                        TurnImageProperties(Properties, turns);
                    Rebuild(rbEffects | rbFull | rbFilter);
                    Invalidate();
                }
            } else {
                // A spread shows the filtered picture: the unfiltered one
                // is read when an edit needs it (one held is kept current).
                const QString info = Ini->ReadString(kCache);
                // FULL is read from the cache only when one is already held. When FILT is missing,
                // FULL is taken from the cache or the photograph and then filtered again.
                // rbKeepInfo saves under the stamp the record already has.
                if (!ImageCache->Full.Empty() && !ImageCache->LoadBitmap("FULL", info))
                    Rebuild(rbReload | rbFull | rbKeepInfo);
                if (!ImageCache->LoadBitmap("FILT", info)) {
                    if (ImageCache->Full.Empty() && !ImageCache->LoadBitmap("FULL", info))
                        Rebuild(rbReload | rbFull | rbKeepInfo);
                    Rebuild(rbFilter | rbKeepInfo);
                }
            }
            // rbPlacementOnly never decodes: it only recomputes the placement and rewrites ".flt".
            // Empty then depends only on whether either rendering exists.
            Rebuild(rbPlacementOnly);
            Empty = ImageCache->Full.Empty() && ImageCache->Filtered.Empty();
        }
        // On assignment, effects were loaded above, and only when defaults were applied.
        if (!assign)
            EffectManager->LoadFromIni(15);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Picture: ") + QString::fromUtf8(e.what()));
        ImageCache->Clear();
        Ini->SetWarnings(WarningBit(wlEmpty));
        Empty = true;
    }
    return !Empty;
}

// An empty element leaves no cache stamp in its record.
void TFBImageObject::SaveToIni() {
    TFBLayoutObject::SaveToIni();
    if (Ini && Empty)
        Ini->DeleteKey(kCache);
}

// A record whose data is a path outside the home folder is rewritten to point into the home folder
// under its id. For example, data "pics/a.jpg" for id X becomes data "{home}\X", source
// "pics/a.jpg" and cache "X". Empty data, or data already starting with "{home}", is left
// unchanged.
void TFBImageObject::NormalizeIni() {
    TFBLayoutObject::NormalizeIni();
    if (!Ini)
        return;
    const QString data = Ini->ReadString(objectkeys::Data);
    if (data.isEmpty() || data.startsWith(QLatin1String("{home}"), Qt::CaseInsensitive))
        return;
    Ini->WriteValue(objectkeys::Data, QStringLiteral("{home}\\") + Ini->Id);
    Ini->WriteValue(kSource, data);
    Ini->WriteValue(kCache, Ini->Id);
}

// Only the four picture files are deleted, and the decoded picture is dropped; other files of the
// element stay.
void TFBImageObject::DeletePictureFiles() {
    FRawBitmap.reset();
    for (const QString &ext : {kCac, kImage, kImageX, kFlt}) {
        const QString f = HomeFile(ext);
        if (!f.isEmpty())
            QFile::remove(f);
    }
    if (Ini) {
        Ini->WriteValue(objectkeys::Data, QString());
        Ini->WriteValue(kSource, QString());
    }
}

namespace {

// AssignSource's argument: the file, and the fit and turn fields.
QStringList SourceFields(const QString &Source) {
    // For example, "a.jpg|1|2" gives file "a.jpg", fit "1" and turn "2". With "a.jpg" alone,
    // value(1) and value(2) are empty.
    QStringList f = Source.split(u'|');
    // A file whose name holds "|" arrives whole, without the extra fields.
    if (f.size() > 1 && QFileInfo(Source).isFile())
        f = QStringList{Source};
    return f;
}

} // namespace

// The old picture files are deleted before the copy, so a failed copy leaves the element without a
// picture and returns false. Otherwise the element loads with "assign;fit;turn".
bool TFBImageObject::AssignSource(const QString &Source) {
    // What was worked out ahead for this source serves this assignment
    // only.
    const std::shared_ptr<TPreparedPicture> prepared = std::exchange(offered_, nullptr);
    if (Source.isEmpty() || !Ini)
        return false;
    const QStringList f = SourceFields(Source);
    const QString file = f.value(0);
    DeletePictureFiles();
    const QString target = HomeFile(kImage);
    if (target.isEmpty() || !CopyFileSet(file, target, cfsClearAttributes)) {
        DebugLog(QStringLiteral("Picture not copied: ") + file);
        return false;
    }
    Ini->WriteValue(objectkeys::Data, QStringLiteral("{home}\\") + Ini->FileBaseName());
    Ini->WriteValue(kSource, file);
    // Prepared work is passed on only when it was made for this exact source string. The guard
    // clears adopting_ when LoadFromIni returns, and Rebuild clears it on its first call.
    adopting_ = prepared && prepared->source_ == Source ? prepared.get() : nullptr;
    const auto done = qScopeGuard([this] { adopting_ = nullptr; });
    return LoadFromIni(QStringLiteral("assign;") + f.value(1) + u';' + f.value(2));
}

namespace {

// No crop counts as the whole picture (EmptyCrop), so a new picture shows in full with the default
// filters.
TFBImageProperties NewPicture(const TFBImageProperties &Defaults, bool FitToSize) {
    TFBImageProperties p = Defaults;
    p.CropRect = {};
    p.FitToSize = FitToSize;
    return p;
}

} // namespace

TFBImageProperties TFBImageObject::NewPictureProperties(bool FitToSize) const {
    return NewPicture(DefaultProperties(), FitToSize);
}

// Computed from the given defaults just as LoadFromIni's assign branch computes it, so work
// prepared with it can meet Holds' comparison of start properties.
TFBImageProperties TFBImageObject::AssignedProperties(const TFBImageProperties &Defaults, const QString &Source) {
    return NewPicture(Defaults, SourceFields(Source).value(1) == QLatin1String("1"));
}

// Unlike DeletePictureFiles, this removes the element's files through DeleteElementFiles. It also
// removes all effects, resets the properties to the program-wide settings and sets wlEmpty.
void TFBImageObject::ClearImage(bool Reload) {
    FreeCachedPicture();
    if (Ini) {
        const QString base = Ini->FileBaseName();
        const QString home = ElementHomeFolderFor(base);
        if (IsValidObjectId(base) && !home.isEmpty())
            DeleteElementFiles(home, base);
        Ini->WriteValue(objectkeys::Data, QString());
        Ini->WriteValue(kSource, QString());
        Ini->SetWarnings(WarningBit(wlEmpty));
    }
    EffectManager->RemoveAll();
    Properties = DefaultPictureSettings();
    Empty = true;
    if (Reload)
        this->Reload();
}

// Rendered false makes the next paint rebuild DrawImage from the cache.
void TFBImageObject::FreeCachedPicture() {
    FRawBitmap.reset();
    DrawImage = QImage();
    MaskedBitmap.SetEmpty();
    ImageCache->Clear();
    Rendered = false;
}

// ---------------------------------------------------------------------------
// Building the renderings

namespace {

// The picture file of an element: the edited one when there is one.
QString PictureFile(const QString &Edited, const QString &Original) {
    // The edited copy is used only when its name is non-empty and the file exists.
    return !Edited.isEmpty() && QFile::exists(Edited) ? Edited : Original;
}

void LogNoPicture(const QString &File) {
    DebugLog(QStringLiteral("LoadRawBitmap: FRawBitmap = nil; File: %1, Exists: %2, GBmp: %3")
                 .arg(File, QFile::exists(File) ? QStringLiteral("True") : QStringLiteral("False"),
                      QStringLiteral("nil")));
}

} // namespace

// Decodes the whole picture when none is held or the held one is reduced (RawScale below 1), so
// PictureSize equals the decoded size. The result is copied out into Bitmap when one is given.
bool TFBImageObject::LoadRawBitmap(Bitmap32 *Bitmap) {
    if (!FRawBitmap || RawScale != 1) {
        const QString file = PictureFile(HomeFile(kImageX), HomeFile(kImage));
        auto raw = std::make_unique<Bitmap32>();
        if (file.isEmpty() || !LoadImageToBitmap32(file, *raw) || raw->Empty()) {
            LogNoPicture(file);
            return false;
        }
        PictureSize = raw->BoundsRect().size();
        FRawBitmap = std::move(raw);
        RawScale = 1;
    }
    if (Bitmap)
        Bitmap->Assign(*FRawBitmap);
    return true;
}

namespace {

// The oriented crop of a picture of PictureWidth × PictureHeight in its
// pixels; an empty crop becomes the whole picture.
QRect OrientedClipOf(TFBImageProperties &P, int PictureWidth, int PictureHeight) {
    // The whole-source crop is written back into P, so the caller's properties change. For
    // example, source 4000 x 3000 with crop {} becomes {0, 0, 4000, 3000}, which is then clipped
    // to the picture's pixels.
    if (EmptyCrop(P.CropRect))
        P.CropRect = {0, 0, P.SourceWidth, P.SourceHeight};
    return GetOrientedCropRect(P).ToQRect().intersected(QRect(0, 0, PictureWidth, PictureHeight));
}

// FULL's size for the oriented crop Clip of the photograph in a box of
// Width × Height mm.
QSize CacheSizeOf(const QRect &Clip, float Width, float Height, const TFBImageProperties &P) {
    // One side is 1.5 times that side of the box in view pixels, kept within 400 to 1024; the
    // other side follows the crop's aspect. A fitted picture is sized by the side that limits the
    // fit, a filled one by the box's longer side. For example, a 600 x 400 box and a 4000 x 3000
    // crop: fitted, 1.5 > 1.33, so by height, giving 800 x 600; filled, by width, giving 900 x
    // 675.
    if (Clip.isEmpty())
        return {};
    double vw = std::max(1.0, ViewPx(Width)), vh = std::max(1.0, ViewPx(Height));
    if (QuarterTurned(P.CornerOrder))
        std::swap(vw, vh);
    const double c = double(Clip.width()) / Clip.height();
    const double d = vw / vh;
    const double a = 1.5 * vw, b = 1.5 * vh;
    double w, h;
    const bool byWidth = P.FitToSize ? d <= c : d > 1;
    if (byWidth) {
        w = std::max(400.0, std::min(1024.0, a));
        h = w / c;
    } else {
        h = std::max(400.0, std::min(1024.0, b));
        w = h * c;
    }
    return {std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h)))};
}

// What FULL needs of the photograph File in a box of Width × Height mm: its
// size by its header (-1 when unknown), the scale of it (1 at most) and the
// size asked of the decoder for that (-1: the whole picture).
struct TWorkingNeed {
    int PictureWidth = -1, PictureHeight = -1;
    double Scale = 1;
    int AskWidth = -1, AskHeight = -1;
};

// When the properties have no source size, they take it from the header. Scale is the larger of
// the two cache-to-clip ratios, capped at 1. For example, a clip of 4000 x 3000 and a cache of 900
// x 675 give 0.225, so the decoder is asked for 900 x 675. When the header size is unknown, the
// scale stays 1 and the whole picture is asked for.
TWorkingNeed WorkingNeedOf(const QString &File, TFBImageProperties &P, float Width, float Height) {
    TWorkingNeed n;
    int &pw = n.PictureWidth, &ph = n.PictureHeight;
    if (!File.isEmpty())
        GetImageFileSizeEx(File, pw, ph);
    // The scale FULL needs of the photograph: its size over the crop's.
    if (pw > 0 && ph > 0) {
        if (P.SourceWidth == 0 && P.SourceHeight == 0) {
            P.SourceWidth = pw;
            P.SourceHeight = ph;
        }
        const QRect clip = OrientedClipOf(P, pw, ph);
        const QSize cache = CacheSizeOf(clip, Width, Height, P);
        if (!cache.isEmpty())
            n.Scale = std::min(1.0, std::max(double(cache.width()) / clip.width(),
                                             double(cache.height()) / clip.height()));
    }
    // The decoder gives at least the size asked for, a power of two smaller.
    n.AskWidth = n.Scale < 1 && pw > 0 ? int(std::ceil(pw * n.Scale)) : -1;
    n.AskHeight = n.Scale < 1 && ph > 0 ? int(std::ceil(ph * n.Scale)) : -1;
    return n;
}

enum class TDecoded { Failed, Done, WholeNeeded };

// File decoded as Need asks: Raw, with PictureSize the photograph's own size
// and RawScale the part of it Raw holds. WholeNeeded: the header told
// another size than the picture has, so the whole picture is to be read.
TDecoded DecodeWorking(const QString &File, const TWorkingNeed &Need, std::unique_ptr<Bitmap32> &Raw, double &RawScale,
                       QSize &PictureSize) {
    // A reduced decode smaller than asked, or larger than the header size, shows that the header
    // was wrong. A decode smaller than the picture is reduced: for example, 1000 x 750 of a 4000 x
    // 3000 picture gives RawScale 0.25.
    auto raw = std::make_unique<Bitmap32>();
    if (File.isEmpty() || !LoadImageToBitmap32(File, *raw, Need.AskWidth, Need.AskHeight) || raw->Empty())
        return TDecoded::Failed;
    const int pw = Need.PictureWidth, ph = Need.PictureHeight, askW = Need.AskWidth, askH = Need.AskHeight;
    if (askW > 0 && (raw->Width() < askW || raw->Height() < askH || raw->Width() > pw || raw->Height() > ph))
        return TDecoded::WholeNeeded;
    if (askW > 0 && (raw->Width() < pw || raw->Height() < ph)) {
        PictureSize = QSize(pw, ph);
        RawScale = std::min(double(raw->Width()) / pw, double(raw->Height()) / ph);
    } else {
        PictureSize = raw->BoundsRect().size();
        RawScale = 1;
    }
    Raw = std::move(raw);
    return TDecoded::Done;
}

// FULL from the picture as loaded (Raw, holding RawScale of the photograph
// of PictureSize): the oriented crop stretched to its cache size for a box
// of Width × Height mm, its outer pixels transparent, in its corner order.
// False, with Full empty and Cache the size it had, when it cannot be made.
bool DrawFull(Bitmap32 &Raw, double RawScale, const QSize &PictureSize, TFBImageProperties &P, float Width,
              float Height, Bitmap32 &Full, QRect &Cache) {
    // The crop in the photograph's pixels, and where it lies in the picture
    // as loaded.
    const QRect whole = OrientedClipOf(P, PictureSize.width(), PictureSize.height());
    // With a reduced decode, the crop is scaled into Raw's pixels, rounding outward so that no
    // crop pixel is lost. For example, columns 1000 to 1999 at sx 0.25 become 250 to 499.
    const double sx = double(Raw.Width()) / std::max(1, PictureSize.width());
    const double sy = double(Raw.Height()) / std::max(1, PictureSize.height());
    const QRect clip =
        RawScale == 1 ? whole
                      : QRect(QPoint(int(std::floor(whole.left() * sx)), int(std::floor(whole.top() * sy))),
                              QPoint(int(std::ceil((whole.right() + 1) * sx)) - 1,
                                     int(std::ceil((whole.bottom() + 1) * sy)) - 1))
                            .intersected(Raw.BoundsRect());
    Cache = QRect();
    bool ok = !clip.isEmpty();
    if (ok) {
        Cache = QRect(QPoint(0, 0), CacheSizeOf(whole, Width, Height, P));
        // A sliver of a crop would ask for an endless bitmap.
        ok = !Cache.isEmpty() && Cache.width() <= 16384 && Cache.height() <= 16384 &&
             Full.SetSize(Cache.width(), Cache.height());
    }
    if (!ok) {
        Full.SetEmpty();
        return false;
    }
    Full.Clear(0);
    // Caches under 512 pixels on either side stretch with nearest-neighbour, larger ones with
    // linear filtering; opaque mode replaces the cleared pixels.
    Raw.StretchFilter =
        Cache.width() < 512 || Cache.height() < 512 ? TStretchFilter::sfNearest : TStretchFilter::sfLinear;
    Raw.DrawMode = TDrawMode::dmOpaque;
    Raw.DrawTo(Full, Cache, clip);
    // The alpha of a one-pixel frame is cleared while the colour is kept: all of the first and
    // last rows, and the first and last pixel of each row between them.
    const int w = Full.Width(), h = Full.Height();
    for (int y = 0; y < h; ++y) {
        TColor32 *line = Full.ScanLine(y);
        if (y == 0 || y == h - 1) {
            for (int x = 0; x < w; ++x)
                line[x] &= 0x00FFFFFF;
        } else {
            line[0] &= 0x00FFFFFF;
            line[w - 1] &= 0x00FFFFFF;
        }
    }
    Full.DrawMode = TDrawMode::dmBlend;
    // The corner order is applied last, to the FULL that is already cropped and scaled.
    ApplyCornerOrder(Full, P.CornerOrder);
    return true;
}

// The picture's properties once it is loaded at PictureSize.
void TakePictureSize(TFBImageProperties &P, const QSize &PictureSize) {
    // Width and Height take the photograph's own size, even from a reduced decode; the source size
    // is set only when both parts are still 0.
    P.Width = PictureSize.width();
    P.Height = PictureSize.height();
    if (P.SourceWidth == 0 && P.SourceHeight == 0) {
        P.SourceWidth = P.Width;
        P.SourceHeight = P.Height;
    }
}

// Orientation is left out because FULL already has the corner order applied.
constexpr int kFilterFlags = ipNoMaskFrame | ipNoOrientation;

} // namespace

QRect TFBImageObject::OrientedClip(int PictureWidth, int PictureHeight) {
    return OrientedClipOf(Properties, PictureWidth, PictureHeight);
}

QSize TFBImageObject::CacheSize(const QRect &Clip) const { return CacheSizeOf(Clip, Width, Height, Properties); }

// The held decode is kept when its scale already covers what is needed, so a box made smaller
// needs no new decode. Otherwise the picture is decoded at the reduction now needed.
bool TFBImageObject::LoadWorkingBitmap() {
    const QString file = PictureFile(HomeFile(kImageX), HomeFile(kImage));
    const TWorkingNeed need = WorkingNeedOf(file, Properties, Width, Height);
    if (FRawBitmap && RawScale >= need.Scale)
        return true;
    std::unique_ptr<Bitmap32> raw;
    double scale = 1;
    QSize size;
    switch (DecodeWorking(file, need, raw, scale, size)) {
    case TDecoded::Failed:
        LogNoPicture(file);
        return false;
    case TDecoded::WholeNeeded:
        // A header that told another size than the picture has: the whole
        // picture, as it decodes.
        FRawBitmap.reset();
        RawScale = 1;
        return LoadRawBitmap();
    case TDecoded::Done:
        break;
    }
    PictureSize = size;
    RawScale = scale;
    FRawBitmap = std::move(raw);
    return true;
}

namespace {

// Counts how often Rebuild took over prepared work; Taken reads it.
std::atomic<qint64> g_taken{0};

} // namespace

qint64 TPreparedPicture::Taken() { return g_taken; }

// Follows the element's own path on a copy of the start properties: decode, DrawFull, filter, then
// encode both renderings. Results are kept only when the file's identity is the same before and
// after. Any failure or exception leaves ok_ false, and Rebuild then does the work itself.
void TPreparedPicture::Run() {
    ok_ = false;
    try {
        TFileIdentity before;
        if (!FileIdentityOf(file_, before))
            return;
        TFBImageProperties p = start_;
        const TWorkingNeed need = WorkingNeedOf(file_, p, width_, height_);
        std::unique_ptr<Bitmap32> raw;
        double scale = 1;
        QSize size;
        // Anything but the plain way is left to the assignment.
        if (DecodeWorking(file_, need, raw, scale, size) != TDecoded::Done)
            return;
        TakePictureSize(p, size);
        Bitmap32 full;
        QRect cache;
        if (!DrawFull(*raw, scale, size, p, width_, height_, full, cache))
            return;
        afterFull_ = p;
        Bitmap32 filtered;
        filtered.Assign(full);
        ApplyImageProperties(filtered, p, kFilterFlags);
        afterFilter_ = p;
        encoded_ = TZuImageCache::EncodeBitmaps(full, filtered, kCacheFormat, kJpegQuality);
        // A file that changed while it was read: which of its states the
        // pixels show is unknown.
        TFileIdentity after;
        if (!FileIdentityOf(file_, after) || after != before)
            return;
        identity_ = before;
        raw_ = std::move(raw);
        rawScale_ = scale;
        pictureSize_ = size;
        full_ = std::move(full);
        filtered_ = std::move(filtered);
        ok_ = true;
    } catch (...) {
        ok_ = false;
    }
}

std::shared_ptr<TPreparedPicture> TPreparedPicture::Make(const QString &Source, const TFBImageProperties &Properties,
                                                         float Width, float Height) {
    const QString file = SourceFields(Source).value(0);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return nullptr;
    std::shared_ptr<TPreparedPicture> p(new TPreparedPicture);
    p->file_ = file;
    p->source_ = Source;
    p->start_ = Properties;
    p->width_ = Width;
    p->height_ = Height;
    // What the work holds at most: the picture as decoded (twice while it
    // is converted), FULL and FILT.
    TFBImageProperties t = Properties;
    const TWorkingNeed need = WorkingNeedOf(file, t, Width, Height);
    // bytes_ estimates the peak memory. The decode is counted at the largest reduction among 8, 4
    // and 2 that still covers the ask, held twice, plus FULL and FILT at 4 bytes per pixel. For
    // example, 4000 x 3000 asked at 900 x 675 uses 4, which gives 1000 x 750 = 3 000 000 bytes, so
    // 2 x 3 000 000 + 2 x 2 430 000 = 10 860 000.
    if (need.PictureWidth > 0 && need.PictureHeight > 0) {
        int d = 1;
        for (int scale : {8, 4, 2})
            if (need.AskWidth > 0 && (need.PictureWidth + scale - 1) / scale >= need.AskWidth &&
                (need.PictureHeight + scale - 1) / scale >= need.AskHeight) {
                d = scale;
                break;
            }
        const qint64 decoded = qint64((need.PictureWidth + d - 1) / d) * ((need.PictureHeight + d - 1) / d) * 4;
        const QRect clip = OrientedClipOf(t, need.PictureWidth, need.PictureHeight);
        const QSize cache = CacheSizeOf(clip, Width, Height, t);
        p->bytes_ = 2 * decoded + 2 * qint64(cache.width()) * cache.height() * 4;
    }
    return p;
}

// Matches only when Run succeeded, File is the element's ".image", the properties and box are
// unchanged since Make, and the source still has the identity read during Run, with the same size
// as the copy.
bool TFBImageObject::Holds(const TPreparedPicture &Prepared, const QString &File) const {
    TFileIdentity now;
    // The assignment's copy of the file, and the file as it was read.
    return Prepared.ok_ && File == HomeFile(kImage) && Properties == Prepared.start_ && Width == Prepared.width_ &&
           Height == Prepared.height_ && FileIdentityOf(Prepared.file_, now) && now == Prepared.identity_ &&
           QFileInfo(File).size() == now.size;
}

// The flags grow as the method goes. Filtering with only FILT held adds rbFull; rbFull without a
// decode adds rbReload; a reload adds rbFull; rbFull and rbFilter add rbSaveCache. A picture that
// cannot be decoded throws EReadError.
void TFBImageObject::Rebuild(int Flags) {
    // The unfiltered picture not read (see LoadFromIni) is made again.
    if ((Flags & rbFilter) && ImageCache->Full.Empty() && !ImageCache->Filtered.Empty())
        Flags |= rbFull;
    if ((Flags & rbFull) && !FRawBitmap)
        Flags |= rbReload;
    const bool reload = !(Flags & rbPlacementOnly) && (!FRawBitmap || (Flags & rbReload));
    // A new picture worked out ahead is taken as it was made: the same work
    // on the same file and box.
    const TPreparedPicture *made = std::exchange(adopting_, nullptr);
    // Prepared work is used only in a reload that also filters, so FULL and FILT both come from
    // it. In every other case it is dropped, and adopting_ is cleared either way.
    if (made && !(reload && (Flags & rbFilter) && Holds(*made, PictureFile(HomeFile(kImageX), HomeFile(kImage)))))
        made = nullptr;
    if (reload) {
        FRawBitmap.reset();
        if (made) {
            ++g_taken;
            FRawBitmap = std::make_unique<Bitmap32>();
            FRawBitmap->Assign(*made->raw_);
            RawScale = made->rawScale_;
            PictureSize = made->pictureSize_;
        } else if (!LoadWorkingBitmap()) {
            throw EReadError(QStringLiteral("The picture could not be loaded."));
        }
        // The properties take the photograph's full size, even when the decode is reduced.
        TakePictureSize(Properties, PictureSize);
        Flags |= rbFull;
    } else if ((Flags & rbFull) && RawScale != 1 && !LoadWorkingBitmap()) {
        // A larger box or a smaller crop may need more of the photograph.
        throw EReadError(QStringLiteral("The picture could not be loaded."));
    }
    if (Flags & rbFull) {
        if (made) {
            Properties = made->afterFull_;
            // FULL, and the properties as DrawFull left them (source size and crop), come from the
            // prepared work in place of BuildCachedBitmap.
            ImageCache->Full.Assign(made->full_.Image());
            ImageCache->Full.DrawMode = made->full_.DrawMode;
            Rendered = false;
            UpdateWarnings();
        } else {
            BuildCachedBitmap();
        }
        Flags |= rbSaveCache;
    }
    if (Flags & rbFilter) {
        // FILT starts as a copy of FULL and is then either replaced by the prepared FILT or
        // filtered in place.
        ImageCache->Filtered.Assign(ImageCache->Full);
        if (made) {
            ImageCache->Filtered.Assign(made->filtered_.Image());
            ImageCache->Filtered.DrawMode = made->filtered_.DrawMode;
            Properties = made->afterFilter_;
            // The prepared encoding is taken only when the format, quality and both master alphas
            // match those it was encoded with.
            if (ImageCache->Format == kCacheFormat && ImageCache->Quality == kJpegQuality &&
                ImageCache->Full.MasterAlpha == made->full_.MasterAlpha &&
                ImageCache->Filtered.MasterAlpha == made->filtered_.MasterAlpha)
                ImageCache->TakeEncoded(made->encoded_);
        } else {
            ApplyImageProperties(ImageCache->Filtered, Properties, kFilterFlags);
        }
        Rendered = false;
        Flags |= rbSaveCache | rbRendered;
    }
    // Placement runs on every call. Its source rect becomes the mask rect saved in ".flt", and the
    // record keeps that file's MD5 as "cachehash".
    GetPlacement(Placement);
    Properties.MaskRect = Placement.SourceRect;
    const QString flt = HomeFile(kFlt);
    if (!flt.isEmpty() && Ini) {
        if (SaveImageProperties(flt, Properties))
            Ini->WriteValue(kCacheHash, FileMd5Hex(flt));
    }
    if ((Flags & rbSaveCache) && Ini) {
        // A new stamp is made from the tick count unless rbKeepInfo is set; the record takes the
        // stamp only after the cache has saved.
        const QString info = (Flags & rbKeepInfo) ? Ini->ReadString(kCache)
                                                  : UniqueIdOf(static_cast<qint32>(TFBEdit::TickCount()));
        ImageCache->Info = info;
        if (!ImageCache->FileName.isEmpty() && ImageCache->Save())
            Ini->WriteValue(kCache, info);
    }
}

// On failure, FULL is empty. The picture, cache and crop rects are logged, ".image" and ".flt" are
// copied to the debug folder, and a general error is reported.
void TFBImageObject::BuildCachedBitmap() {
    if (!FRawBitmap)
        return;
    QRect cache;
    if (!DrawFull(*FRawBitmap, RawScale, PictureSize, Properties, Width, Height, ImageCache->Full, cache)) {
        DebugLog(QStringLiteral("CreateCachedBitmap-StretchError: Bitmap %1; Cache: %2; Clip: %3")
                     .arg(RectText(QRect(0, 0, FRawBitmap->Width(), FRawBitmap->Height())), RectText(cache),
                          RectText(GetOrientedCropRect(Properties).ToQRect())));
        CopyToDebugFolder(HomeFile(kImage), QStringLiteral("image.jpg"));
        CopyToDebugFolder(HomeFile(kFlt), QStringLiteral("image.flt"));
        ReportGeneralError(QStringLiteral("General Error"));
    }
    Rendered = false;
    UpdateWarnings();
}

// A fitted picture uses the whole crop in a box shrunk to the crop's aspect. A filled picture
// keeps the box and uses the centred band of the crop that has the box's aspect. For example, a
// crop of 4000 x 3000 in a 60 x 30 mm box: 2 > 1.33, so the band is 2000 rows, from 500 to 2500.
// When the crop or the box is degenerate, the box is kept and the whole crop is used.
void TFBImageObject::GetPlacement(TImagePlacement &P) const {
    const TFBImageProperties &p = Properties;
    TRect32 crop = p.CropRect;
    if (EmptyCrop(crop))
        crop = {0, 0, p.SourceWidth, p.SourceHeight};
    P.CropRect = crop;
    const double cw = crop.Right - crop.Left, ch = crop.Bottom - crop.Top;
    if (cw < 1 || ch < 1 || !(Width > 0) || !(Height > 0)) {
        P.Width = Width;
        P.Height = Height;
        P.SourceRect = crop;
    } else if (p.FitToSize) {
        const QSizeF s = FitSizeInBoxF(float(cw), float(ch), Width, Height);
        P.Width = float(s.width());
        P.Height = float(s.height());
        P.SourceRect = crop;
    } else {
        P.Width = Width;
        P.Height = Height;
        const double va = double(Width) / Height;
        TRect32 s = crop;
        if (va > cw / ch) {
            const double band = cw / va;
            s.Top = crop.Top + qint32(std::lround((ch - band) / 2));
            s.Bottom = s.Top + qint32(std::lround(band));
        } else {
            const double band = ch * va;
            s.Left = crop.Left + qint32(std::lround((cw - band) / 2));
            s.Right = s.Left + qint32(std::lround(band));
        }
        // Right and bottom lie past the last pixel, as in the crop.
        const qint32 maxX = std::max(0, p.SourceWidth), maxY = std::max(0, p.SourceHeight);
        s.Left = std::clamp(s.Left, 0, maxX);
        s.Right = std::clamp(s.Right, 0, maxX);
        s.Top = std::clamp(s.Top, 0, maxY);
        s.Bottom = std::clamp(s.Bottom, 0, maxY);
        P.SourceRect = s;
    }
    P.PixelWidth = int(MMToPixels(WorkingResolution, P.Width));
    P.PixelHeight = int(MMToPixels(WorkingResolution, P.Height));
}

// Only layer mode 0 of an element that is on screen is checked. The resolution is source pixels
// per inch of placed size: for example, 2000 pixels over 60 mm gives about 847 dpi. Below
// BadResDpi sets the bad-resolution warning; below MinResDpi sets the low-resolution one.
void TFBImageObject::UpdateWarnings() {
    if (!Ini || LayerMode != 0 || !OnScreen())
        return;
    GetPlacement(Placement);
    TFBWarningStates w =
        Ini->Warnings & ~(WarningBit(wlLowRes) | WarningBit(wlBadRes) | WarningBit(wlOverlapsBleed));
    const TRect32 &s = Placement.SourceRect;
    if (!Empty || FRawBitmap || !ImageCache->Full.Empty()) {
        if (Placement.Width > 0 && Placement.Height > 0 && Properties.SourceWidth > 0) {
            const double dx = (s.Right - s.Left) * 25.4 / Placement.Width;
            const double dy = (s.Bottom - s.Top) * 25.4 / Placement.Height;
            const TFBEditSettings &lim = EditSettings();
            if (dx < lim.BadResDpi || dy < lim.BadResDpi)
                w |= WarningBit(wlBadRes);
            else if (dx < lim.MinResDpi || dy < lim.MinResDpi)
                w |= WarningBit(wlLowRes);
        }
    }
    // The base warnings run with the bleed bit cleared, and the bit is cleared again after them,
    // so this method always leaves wlOverlapsBleed unset.
    Ini->SetWarnings(w);
    TFBLayoutObject::UpdateWarnings();
    Ini->SetWarnings(Ini->Warnings & ~WarningBit(wlOverlapsBleed));
}

// The translated pattern is filled with the box size in mm, the crop in pixels and the box in
// pixels at 300 and 150 dpi; for example, 60 mm at 300 dpi gives 709.
QString TFBImageObject::GetHintText() const {
    const TLanguageSource *lng = ObjectsLanguageSource();
    const QString pattern = lng ? lng->GetTextW(QStringLiteral("TxtImageHint")) : QString();
    TImagePlacement p;
    GetPlacement(p);
    const auto px = [](float mm, int dpi) { return qint64(std::lround(mm / 25.4 * dpi)); };
    try {
        return FormatText(pattern, {Width, Height, qint64(p.CropRect.Right - p.CropRect.Left),
                                    qint64(p.CropRect.Bottom - p.CropRect.Top), px(Width, 300), px(Height, 300),
                                    px(Width, 150), px(Height, 150)});
    } catch (const std::exception &) {
        // A translation with a broken pattern shows as it stands.
        return pattern;
    }
}

// Below 255, a colour matrix scales alpha by Value / 255 (128 gives about 0.5) when DrawImage
// draws. At 255 or above, the attributes are dropped.
void TFBImageObject::SetTransparency(int Value) {
    TFBLayoutObject::SetTransparency(Value);
    if (Value < 255) {
        gdip::ColorMatrix m{};
        for (int i = 0; i < 5; ++i)
            m[i][i] = 1;
        m[3][3] = std::clamp(Value, 0, 255) / 255.0f;
        ImageAttributes = std::make_unique<gdip::ImageAttributes>();
        ImageAttributes->SetColorMatrix(m);
    } else {
        ImageAttributes.reset();
    }
    Invalidate();
}

// ---------------------------------------------------------------------------
// Painting

QRectF TFBImageObject::FullSourceRect(float &W, float &H) const {
    // The filtered picture has the unfiltered one's size.
    const Bitmap32 &full = ImageCache->Full.Empty() ? ImageCache->Filtered : ImageCache->Full;
    W = Width;
    H = Height;
    if (full.Empty() || !(Width > 0) || !(Height > 0))
        return {};
    // A fitted picture shrinks W or H to FULL's aspect and uses all of FULL. A filled picture
    // keeps the box and takes the centred part of FULL that has the box's aspect. For example,
    // FULL at 900 x 675 in a 60 x 30 mm box gives 900 x 450 from y 112.5.
    const double fw = full.Width(), fh = full.Height();
    const double aspect = fw / fh, view = double(Width) / Height;
    if (Properties.FitToSize) {
        if (aspect > view)
            H = float(Width / aspect);
        else
            W = float(aspect * Height);
        return QRectF(0, 0, fw, fh);
    }
    if (aspect > view) {
        const double sw = fh * view;
        return QRectF((fw - sw) / 2, 0, sw, fh);
    }
    const double sh = fw / view;
    return QRectF(0, (fh - sh) / 2, fw, sh);
}

void TFBImageObject::GetDrawnSize(float &W, float &H) const { FullSourceRect(W, H); }

QSizeF TFBImageObject::EffectBoxSize() const {
    float w = 0, h = 0;
    GetDrawnSize(w, h);
    return {w, h};
}

// Only fitted pictures change Rect: it shrinks about its centre to FULL's aspect.
void TFBImageObject::FitRectToImage(QRectF &Rect) const {
    const Bitmap32 &full = ImageCache->Full.Empty() ? ImageCache->Filtered : ImageCache->Full;
    if (!Properties.FitToSize || full.Empty() || Rect.isEmpty())
        return;
    const double aspect = double(full.Width()) / full.Height();
    if (aspect > Rect.width() / Rect.height()) {
        const double h = Rect.width() / aspect;
        Rect = QRectF(Rect.left(), Rect.center().y() - h / 2, Rect.width(), h);
    } else {
        const double w = Rect.height() * aspect;
        Rect = QRectF(Rect.center().x() - w / 2, Rect.top(), w, Rect.height());
    }
}

// DrawImage is reused until a rebuild clears Rendered. With a mask effect, the filtered picture is
// copied and masked inside SourceRect.
void TFBImageObject::PrepareDrawImage(const QRect &SourceRect) {
    if (Rendered && !DrawImage.isNull())
        return;
    if (EffectManager->Effect(letMask)) {
        MaskedBitmap.Assign(ImageCache->Filtered);
        EffectManager->DrawMask(MaskedBitmap, SourceRect);
        // A soft transparent margin keeps the mask's edge from showing the
        // picture's last pixels when the box is drawn scaled.
        QRect r = SourceRect.intersected(MaskedBitmap.BoundsRect());
        // Up to six rings are cleared, each one pixel further in, stopping early when the rect is
        // used up.
        for (int n = 0; n < 6 && r.width() > 0 && r.height() > 0; ++n) {
            for (int x = r.left(); x <= r.right(); ++x) {
                MaskedBitmap.ScanLine(r.top())[x] &= 0x00FFFFFF;
                MaskedBitmap.ScanLine(r.bottom())[x] &= 0x00FFFFFF;
            }
            for (int y = r.top(); y <= r.bottom(); ++y) {
                MaskedBitmap.ScanLine(y)[r.left()] &= 0x00FFFFFF;
                MaskedBitmap.ScanLine(y)[r.right()] &= 0x00FFFFFF;
            }
            r.adjust(1, 1, -1, -1);
        }
        DrawImage = MaskedBitmap.Image();
    } else {
        MaskedBitmap.SetEmpty();
        DrawImage = ImageCache->Filtered.Image();
    }
    Rendered = !DrawImage.isNull();
}

// Paint order: shadow and background effects, then the picture or the empty frame, then decoration
// and the warning icon. Layer mode 3 shows only the empty frame; an empty element in mode 2 shows
// none.
void TFBImageObject::Paint(Bitmap32 &Buffer) {
    UpdateTransformation(false);
    if (Buffer.Empty())
        return;
    if (LayerMode != 3) {
        EffectManager->Prepare();
        EffectManager->PaintSlot(letShadow, Buffer);
        EffectManager->PaintSlot(letBackground, Buffer);
    }
    if (Empty || LayerMode == 3) {
        if (LayerMode != 2)
            PaintEmptyFrame(Buffer, EditSettings().TxtImageDragDrop,
                            HexToRgb(ReadProductSetting(QStringLiteral("color_image"), QStringLiteral("gui")),
                                     kDefaultImageColour));
    } else if (Width > 0 && Height > 0) {
        UpdateWarnings();
        float w = 0, h = 0;
        const QRectF src = FullSourceRect(w, h);
        PrepareDrawImage(src.toAlignedRect());
        if (!DrawImage.isNull() && !src.isEmpty()) {
            gdip::Graphics g(reinterpret_cast<uchar *>(Buffer.Bits()), Buffer.Width(), Buffer.Height(),
                             static_cast<qsizetype>(Buffer.Width()) * 4);
            g.SetInterpolationMode(gdip::InterpolationMode::Bilinear);
            // Spreads that clip to the page set that clip in view coordinates, before the box
            // transform.
            if (Ini && Ini->Page && Ini->Page->GetSpread().ClipsToPage()) {
                const QRectF page = PageViewRect();
                if (!page.isEmpty())
                    g.SetClip(page);
            }
            // The drawn box centred in the element's box.
            g.SetTransform(gdip::Matrix(QTransform::fromTranslate((Width - w) / 2.0, (Height - h) / 2.0) *
                                        BoxToView()));
            g.SetClip(QRectF(0, 0, w, h), gdip::CombineMode::Intersect);
            EffectManager->ClipToDeco(g, 0, w, h);
            g.DrawImage(DrawImage, QRectF(0, 0, w, h),
                        QRectF(src.x(), src.y(), src.width() - 1, src.height() - 1), ImageAttributes.get());
        }
    }
    if (LayerMode != 3)
        EffectManager->PaintSlot(letDecoration, Buffer);
    if (!Frame)
        PaintWarningIcon(Buffer);
}

// Without a mask or decoration, the shape is the whole box in opaque black; otherwise the buffer
// is left unchanged.
void TFBImageObject::PaintShape(Bitmap32 &Buffer) {
    if (!EffectManager->Effect(letMask) && !EffectManager->Effect(letDecoration))
        Buffer.Clear(0xFF000000u);
}

// ---------------------------------------------------------------------------
// Commands

void TFBImageObject::SetColourMode(quint8 Mode) {
    Properties.ColourMode = Mode;
    Rebuild(rbFilter);
    Invalidate();
}

// The clamped value is stored, so 150 becomes 100. Filter settings need only FILT rebuilt.
void TFBImageObject::SetBrightness(int Value) {
    Properties.Brightness = std::clamp(Value, -100, 100);
    Rebuild(rbFilter);
    Invalidate();
}

void TFBImageObject::SetSharpen(int Value) {
    Properties.Sharpen = std::clamp(Value, 0, 10);
    Rebuild(rbFilter);
    Invalidate();
}

// Fit changes FULL's size (CacheSizeOf), so FULL and FILT are rebuilt and the effects are prepared
// again for the new drawn box.
void TFBImageObject::SetFitToSize(bool Fit) {
    Properties.FitToSize = Fit;
    Rebuild(rbFull | rbFilter);
    EffectManager->Prepare();
    Invalidate();
}

// Mirroring changes the corner order, so the effects, FULL and FILT are rebuilt.
void TFBImageObject::MirrorImage(int Flags) {
    MirrorImageProperties(Properties, Flags);
    Rebuild(rbEffects | rbFull | rbFilter);
    Invalidate();
}

void TFBImageObject::RotateImage(int Kind) {
    TurnImageProperties(Properties, Kind);
    Rebuild(rbEffects | rbFull | rbFilter);
    Invalidate();
}

// The effect files of one slot are named after the element's id; when two
// elements exchange ids, they exchange these files so that each box keeps
// its own effects.
static void SwapEffectFiles(const QString &Id1, const QString &Id2) {
    // Without a home folder, nothing moves.
    const QString home = ElementHomeFolder();
    if (home.isEmpty())
        return;
    // Moves every file whose name starts with From to the same name starting with To instead; an
    // existing target is removed first.
    const auto move = [&](const QString &From, const QString &To) {
        for (const QString &f : ElementFiles(home, From)) {
            const QString target = home + u'/' + To + QFileInfo(f).fileName().mid(From.size());
            QFile::remove(target);
            QFile::rename(f, target);
        }
    };
    // Three moves per slot, through a parked name, so that neither set overwrites the other.
    for (int n = 0; n < 4; ++n) {
        const QString slot = QStringLiteral(".e") + QString::number(n);
        const QString parked = Id1 + slot + QStringLiteral("swap");
        move(Id1 + slot, parked);
        move(Id2 + slot, Id1 + slot);
        move(parked, Id2 + slot);
    }
}

// Swaps which picture each box shows by exchanging ids and data, since the files are named after
// ids. Both reload with "assign;clearcache": field 1 is not "1", so each picture is unfitted,
// uncropped and unturned. The wait cursor is set only in a GUI application.
void TFBImageObject::SwapWith(TFBImageObject &Other) {
    if (&Other == this || !Ini || !Other.Ini)
        return;
    const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const QString id1 = Ini->Id, id2 = Other.Ini->Id;
    const QString source1 = Ini->ReadString(kSource), source2 = Other.Ini->ReadString(kSource);
    const QString data1 = Ini->ReadString(objectkeys::Data), data2 = Other.Ini->ReadString(objectkeys::Data);
    FreeCachedPicture();
    Other.FreeCachedPicture();
    // The files stay with the ids, so each record takes the other's id and
    // the other's "data" (the same as its own with the id replaced, and
    // right too when one of them has no picture).
    SwapEffectFiles(id1, id2);
    Ini->Id = id2;
    Ini->WriteValue(objectkeys::Data, data2);
    Ini->WriteValue(kSource, source2);
    Other.Ini->Id = id1;
    Other.Ini->WriteValue(objectkeys::Data, data1);
    Other.Ini->WriteValue(kSource, source1);
    LoadFromIni(QStringLiteral("assign;clearcache"));
    Other.LoadFromIni(QStringLiteral("assign;clearcache"));
    Invalidate();
    Other.Invalidate();
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
}

// When EditedFlag is set, the bitmap is saved as JPEG: as ".image" when the element had no picture
// (the record then points to it), otherwise as ".imagex", which is preferred over ".image". A
// failed save throws std::bad_alloc before the properties change.
void TFBImageObject::ApplyImageEdit(const Bitmap32 &Bitmap, const TFBImageProperties &Props, bool RecordUndo) {
    // The edit is one undo step of its own; inside another action the outer
    // one keeps its snapshot.
    std::optional<TFBAction> action;
    if (TFBEdit *e = RecordUndo && Ini ? Editor() : nullptr) {
        action.emplace(*e, 17);
        if (action->Opened())
            e->RecordUndo(1, 2, Ini->Id);
    }
    int flags = rbFull | rbFilter;
    TFBImageProperties props = Props;
    if (props.EditedFlag) {
        const bool wasEmpty = Empty || !Ini || Ini->ReadString(objectkeys::Data).isEmpty();
        const QString file = HomeFile(wasEmpty ? kImage : kImageX);
        if (file.isEmpty() || !SaveGPBitmap(Bitmap.Image(), file, kJpegQuality, QStringLiteral("jpg")))
            throw std::bad_alloc();
        if (wasEmpty)
            Ini->WriteValue(objectkeys::Data, QStringLiteral("{home}\\") + Ini->FileBaseName());
        props.EditedFlag = false;
        Empty = false;
        flags |= rbReload;
    }
    Properties = props;
    Rebuild(flags);
    Invalidate();
}

// After the box changes, FULL is rebuilt for the new size; errors are logged, not thrown.
void TFBImageObject::AfterTransform() {
    if (Empty)
        return;
    try {
        Rebuild(rbFull | rbFilter | rbSaveCache);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Picture: ") + QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Clipboard

QImage TFBImageObject::ClipboardPicture() {
    // LoadRawBitmap gives the whole picture at full resolution, not the reduced working decode.
    Bitmap32 bmp;
    if (Empty || !LoadRawBitmap(&bmp))
        return {};
    GetPlacement(Placement);
    TFBImageProperties p = Properties;
    // The shown source rect is mapped back through the corner order to the stored picture's
    // pixels.
    const TRect32 stored = TransformRectByCornerOrder(p, Placement.SourceRect);
    return ShownPicture(bmp, stored.ToQRect(), p);
}

// The clipboard is set only in a GUI application, and errors go only to the log.
void TFBImageObject::CopyToClipboard() {
    try {
        const QImage picture = ClipboardPicture();
        if (picture.isNull())
            return;
        if (QClipboard *c = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()
                                : nullptr)
            c->setImage(picture);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Picture copy: ") + QString::fromUtf8(e.what()));
    }
}

// The image goes through a temporary JPEG, so it is assigned like any other file. The temporary
// file is removed whether or not the assignment succeeds.
void TFBImageObject::PasteBitmap(const QImage &Picture) {
    if (Picture.isNull())
        return;
    QString name;
    MakeUniqueTempName(QStringLiteral("paste_from_clipboard"), name);
    if (name.isEmpty())
        return;
    if (SaveGPBitmap(Picture, name, kJpegQuality, QStringLiteral("jpg")))
        AssignSource(name);
    QFile::remove(name);
}

void TFBImageObject::PasteFromClipboard() {
    try {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        PasteBitmap(QGuiApplication::clipboard()->image());
    } catch (const std::exception &e) {
        // A paste that fails changes nothing and says nothing.
        DebugLog(QStringLiteral("Picture paste: ") + QString::fromUtf8(e.what()));
    }
}
