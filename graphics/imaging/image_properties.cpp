/*
 * Applies a picture-properties record to a 32-bit bitmap in a fixed order. The corner order comes
 * first, as a turn and flip taken from a table. Then come sharpening, the automatic colour modes,
 * brightness and contrast, channel levels, hue, saturation and lightness, and toning. Last comes a
 * mask or frame effect loaded by name from the effects folder. ApplyImageProperties runs these
 * steps, turns errors into a false result and records in the record whether the result has
 * translucent pixels. Alongside are rotation with bilinear sampling, the enlargement that fills
 * the frame after rotation, copying records through a write and read-back, reading the mask and
 * frame setting from an ini file, and mapping a crop rectangle through the corner order.
 */
#include "graphics/imaging/image_properties.h"

#include "core/environment/placeholders.h"
#include "core/util/colors.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "graphics/imaging/adjust_filters.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/colour_corrections.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/imaging/imaging_log.h"
#include "graphics/imaging/pixel_blend.h"
#include "graphics/imaging/zu_frame.h"
#include "platform/codecs/image_limits.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

namespace {

QString Tr(const char *text) {
    return QCoreApplication::translate("ImageProperties", text);
}

// Coordinates are clamped to ±2^28 in ToQRect, so Right − Left always fits an int.
constexpr qint32 kRectLimit = 1 << 28;
// The widest mask border in pixels: about 70 cm at 300 dpi.
constexpr int kMaxBorderPixels = 8192;

struct TCornerOrder {
    const char *text;
    int turns, flips;
};
// Each corner order with the quarter turns and flips that produce it; ApplyCornerOrder turns first
// and flips afterwards. An order not in the table means no change.
constexpr TCornerOrder kCornerOrders[] = {
    {"0123", 0, 0}, {"3012", 1, 0}, {"2301", 2, 0}, {"1230", 3, 0},
    {"0321", 0, 1}, {"3210", 1, 1}, {"2103", 0, 2}, {"1032", 3, 1},
};

// "{libroot}/effects/" + Name + Extension, the name looked up without regard to case.
QString EffectFile(const QString &name, const QString &extension) {
    // The name is checked before any path is built, so separators and ".." never reach the lookup.
    if (!IsPlainEffectName(name))
        throw EZuError(Tr("The effect name \"%1\" is not a plain name.").arg(name));
    return FindFileNoCase(ExpandPath(QStringLiteral("{libroot}/effects")), name + extension);
}

void SetAlpha(Bitmap32 &bitmap, int alpha) {
    // Alpha goes in the top byte; the colour bytes are kept.
    const TColor32 a = TColor32(alpha) << 24;
    for (int y = 0; y < bitmap.Height(); ++y) {
        TColor32 *p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            p[x] = (p[x] & 0x00FFFFFFu) | a;
    }
}

// Inside MaskRect white in the mask shows the picture and black hides it
// (or, with a border, shows the colour); outside the picture is transparent.
void ApplyMaskEffect(Bitmap32 &bitmap, const TFBImageProperties &props) {
    const TMaskFrameData &mf = props.MaskFrame;
    if (mf.Name.isEmpty())
        return;
    const QString file = EffectFile(mf.Name, QStringLiteral(".image"));
    QImage picture;
    if (!LoadGPImageFile(file, picture))
        throw EFOpenError(Tr("The mask picture %1 cannot be read.").arg(file));
    Bitmap32 mask;
    CopyGPBitmapToBitmap32(picture, mask);
    picture = QImage();
    const QRect target = props.MaskRect.ToQRect();
    // The whole bitmap starts transparent, so only what the mask draws inside the target rectangle
    // becomes visible.
    SetAlpha(bitmap, 0);
    if (!mf.WithBorder) {
        // Without a border, the mask is stretched over the target with nearest-neighbour sampling
        // and combined by AlphaFromBlueCombine.
        mask.DrawMode = TDrawMode::dmCustom;
        mask.OnPixelCombine = AlphaFromBlueCombine;
        mask.StretchFilter = TStretchFilter::sfNearest;
        mask.DrawTo(bitmap, target);
        bitmap.Changed();
        return;
    }
    // Size is divided by 25.4 and multiplied by the resolution and the scale. Size 5, scale 1 and
    // resolution 300 give about 59.06, rounded to 59 pixels per side.
    const double width = double(mf.Size) * double(mf.Scale) / 25.4 * double(mf.Resolution);
    if (!std::isfinite(width) || width < 0 || width > kMaxBorderPixels)
        throw EZuError(Tr("The mask border is too wide."));
    const int w = RoundHalfEvenInt(width);
    QString error;
    // The enlarged size is checked before anything is allocated.
    if (!CheckImageSize(qint64(mask.Width()) + 2 * w, qint64(mask.Height()) + 2 * w, &error))
        throw EZuError(error);
    Bitmap32 bordered;
    if (!bordered.SetSize(mask.Width() + 2 * w, mask.Height() + 2 * w))
        throw std::bad_alloc();
    // The border area keeps the colour with its own alpha. Inside, each pixel takes the colour's
    // RGB and 255 minus the mask's blue as alpha: black mask pixels give solid colour, white ones
    // nothing.
    bordered.Clear(mf.Colour);
    const TColor32 rgb = mf.Colour & 0x00FFFFFFu;
    for (int y = 0; y < mask.Height(); ++y) {
        const TColor32 *m = std::as_const(mask).ScanLine(y);
        TColor32 *b = bordered.ScanLine(y + w) + w;
        for (int x = 0; x < mask.Width(); ++x)
            b[x] = rgb | (TColor32(255 - BlueComponent(m[x])) << 24);
    }
    bordered.DrawMode = TDrawMode::dmCustom;
    bordered.OnPixelCombine = BlendOpaqueCombine;
    bordered.StretchFilter = TStretchFilter::sfNearest;
    bordered.DrawTo(bitmap, target);
    bitmap.Changed();
}

void ApplyFrameEffect(Bitmap32 &bitmap, const TFBImageProperties &props) {
    const TMaskFrameData &mf = props.MaskFrame;
    if (mf.Name.isEmpty())
        return;
    // The same size-to-pixels conversion as the mask border; only the magnitude is checked against
    // the limit.
    const double lineWidth = double(mf.Size) / 25.4 * double(mf.Resolution) * double(mf.Scale);
    if (!std::isfinite(lineWidth) || std::fabs(lineWidth) > kMaxBorderPixels)
        throw EZuError(Tr("The frame line is too wide."));
    TZuFrame frame(EffectFile(mf.Name, QStringLiteral(".image")));
    frame.TargetRect = props.MaskRect.ToQRect();
    frame.FrameColor = mf.Colour;
    frame.LineWidth = float(lineWidth);
    frame.ApplyToBitmap(bitmap);
}

// Bilinear sample of straight ARGB at (U, V) in pixel-centre coordinates;
// taps outside the picture are transparent.
TColor32 SampleLinear(const Bitmap32 &src, double u, double v) {
    // floor handles negative coordinates. u −0.3 gives x0 −1 and ax 0.7, so the tap at x −1
    // (weight 0.3) is dropped and x 0 takes 0.7.
    const double fx = std::floor(u), fy = std::floor(v);
    const int x0 = int(fx), y0 = int(fy);
    const double ax = u - fx, ay = v - fy;
    double a = 0, r = 0, g = 0, b = 0;
    const auto tap = [&](int x, int y, double w) {
        if (w <= 0 || x < 0 || y < 0 || x >= src.Width() || y >= src.Height())
            return;
        const TColor32 c = src.Pixel(x, y);
        // Colours are summed weighted by their alpha and divided by the total alpha at the end, so
        // transparent taps do not darken edges.
        const double wa = w * AlphaComponent(c);
        a += wa;
        r += wa * RedComponent(c);
        g += wa * GreenComponent(c);
        b += wa * BlueComponent(c);
    };
    tap(x0, y0, (1 - ax) * (1 - ay));
    tap(x0 + 1, y0, ax * (1 - ay));
    tap(x0, y0 + 1, (1 - ax) * ay);
    tap(x0 + 1, y0 + 1, ax * ay);
    // When every tap is transparent or outside, the result is fully transparent.
    if (a <= 0)
        return 0;
    const auto channel = [a](double v) { return std::clamp(int(std::nearbyint(v / a)), 0, 255); };
    // Alpha is the weighted alpha sum; the weights add up to 1 only when all four taps are inside.
    return Color32(channel(r), channel(g), channel(b), std::clamp(int(std::nearbyint(a)), 0, 255));
}

// Right and bottom exclusive, so a width is Right − Left.
TRect32 MakeRect(qint32 l, qint32 t, qint32 r, qint32 b) { return TRect32{l, t, r, b}; }

} // namespace

QRect TRect32::ToQRect() const {
    const auto lim = [](qint32 v) { return std::clamp(v, -kRectLimit, kRectLimit); };
    const int l = lim(Left), t = lim(Top), r = lim(Right), b = lim(Bottom);
    // An inverted or empty rectangle gives zero size at the clamped top-left corner.
    if (r <= l || b <= t)
        return QRect(l, t, 0, 0);
    return QRect(l, t, r - l, b - t);
}

TFBImageProperties &DefaultPictureSettings() {
    // One shared, modifiable record for the whole program, created on first use.
    static TFBImageProperties defaults;
    return defaults;
}

void LookupCornerOrder(const QString &cornerOrder, int &quarterTurns, int &flips) {
    quarterTurns = flips = 0;
    for (const TCornerOrder &c : kCornerOrders)
        if (cornerOrder == QLatin1String(c.text)) {
            quarterTurns = c.turns;
            flips = c.flips;
            return;
        }
}

bool ApplyCornerOrder(Bitmap32 &bitmap, const QString &cornerOrder) {
    int turns = 0, flips = 0;
    LookupCornerOrder(cornerOrder, turns, flips);
    // The identity order, an unknown order or an empty bitmap needs no work and counts as success.
    if ((turns == 0 && flips == 0) || bitmap.Empty())
        return true;
    const int w = bitmap.Width(), h = bitmap.Height();
    // Odd turn counts swap width and height.
    const int nw = turns % 2 ? h : w, nh = turns % 2 ? w : h;
    QImage turned(nw, nh, QImage::Format_ARGB32);
    // An allocation failure returns false; ApplyImageProperties turns that into bad_alloc.
    if (turned.isNull())
        return false;
    for (int y = 0; y < h; ++y) {
        const TColor32 *src = std::as_const(bitmap).ScanLine(y);
        for (int x = 0; x < w; ++x) {
            int dx, dy;
            switch (turns) {
            // One turn sends the top-left pixel to the top-right corner (in 4×2, (0,0) goes to
            // (1,0)): a clockwise quarter turn on screen.
            case 1: dx = h - 1 - y; dy = x; break;
            case 2: dx = w - 1 - x; dy = h - 1 - y; break;
            case 3: dx = y; dy = w - 1 - x; break;
            default: dx = x; dy = y; break;
            }
            // Flips are applied in the turned frame, after the turn.
            if (flips & 1)
                dx = nw - 1 - dx;
            if (flips & 2)
                dy = nh - 1 - dy;
            reinterpret_cast<TColor32 *>(turned.scanLine(dy))[dx] = src[x];
        }
    }
    bitmap.Assign(turned);
    bitmap.Changed();
    return true;
}

double FillFrameScale(int width, int height, double angle) {
    // Half a turn gives the same frame.
    const double a = std::fmod(std::fabs(angle), 180.0);
    // The sign of the angle is ignored. Angle 0 gives d equal to the long side and a scale of 1.
    // At 90° on 400×300, d is 300, so the scale is 400/300 ≈ 1.33.
    const double longSide = std::max(width, height), shortSide = std::min(width, height);
    if (longSide <= 0 || shortSide <= 0)
        return 1;
    const double rad = std::numbers::pi / 180;
    const double tanBeta = shortSide / longSide;
    double d;
    if (a < 90) {
        d = RoundHalfEven(shortSide / std::cos(a * rad) / (tanBeta + std::tan(a * rad)));
    } else {
        const double d1 = RoundHalfEven(shortSide / std::cos((a - 90) * rad) / (tanBeta + std::tan((a - 90) * rad)));
        d = RoundHalfEven(tanBeta * d1);
    }
    // A d below 1 returns the long side itself as the scale.
    return d >= 1 ? longSide / d : longSide;
}

bool RotateBitmap32(Bitmap32 &bitmap, bool fillFrame, bool finalPass, float angle) {
    // An empty bitmap gives false; a non-finite angle leaves the picture unchanged and returns
    // true.
    if (bitmap.Empty() || !std::isfinite(angle))
        return !bitmap.Empty();
    const int w = bitmap.Width(), h = bitmap.Height();
    const double rad = double(angle) * std::numbers::pi / 180;
    const double c = std::cos(rad), s = std::sin(rad);
    double scale;
    if (fillFrame) {
        scale = FillFrameScale(w, h, angle);
    } else {
        // Without fill, the rotated picture's bounding box is shrunk to fit. 400×300 at 90° gives
        // bw 300 and bh 400, so the scale is min(0.75, 1.33) = 0.75.
        const double bw = w * std::fabs(c) + h * std::fabs(s), bh = w * std::fabs(s) + h * std::fabs(c);
        scale = std::min(h / bh, w / bw);
    }
    Bitmap32 dest;
    if (!dest.SetSize(w, h))
        return false;
    // The destination starts transparent white, so uncovered corners stay transparent.
    dest.Clear(0x00FFFFFF);
    // Destination point p' = scale · R · (p − centre) + centre, with R turning
    // counter-clockwise on the screen (y down); each destination pixel centre
    // is mapped back into the picture.
    const double cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y) {
        TColor32 *d = dest.ScanLine(y);
        // Inverse mapping: each destination centre is divided by the scale, then rotated back into
        // source coordinates.
        const double qy = (y + 0.5 - cy) / scale;
        for (int x = 0; x < w; ++x) {
            const double qx = (x + 0.5 - cx) / scale;
            const double u = qx * c - qy * s + cx, v = qx * s + qy * c + cy;
            // Subtracting 0.5 turns continuous coordinates back into the pixel-index positions
            // SampleLinear uses.
            const TColor32 sample = SampleLinear(bitmap, u - 0.5, v - 0.5);
            // Fully transparent samples are skipped; every other sample is blended onto the
            // destination pixel.
            if (sample != 0)
                BlendOver(sample, d[x], 255);
        }
    }
    // The final pass draws the result back through a Lanczos stretch onto a target one pixel
    // larger in each direction.
    if (finalPass) {
        dest.StretchFilter = TStretchFilter::sfLanczos;
        dest.DrawMode = TDrawMode::dmOpaque;
        dest.DrawTo(bitmap, QRect(0, 0, w + 1, h + 1));
    } else {
        bitmap.Assign(dest.Image());
    }
    bitmap.Changed();
    return true;
}

void CopyImageProperties(TFBImageProperties &dest, const TFBImageProperties &source) {
    // The copy is a write into a memory buffer followed by a read-back, so only the fields the
    // record format stores travel; a failed read is only logged.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    WriteImageProperties(buffer, source);
    buffer.seek(0);
    if (!ReadImageProperties(buffer, dest))
        qCWarning(lcImaging) << "CopyImageProperties: the record does not read back";
}

bool SameImageProperties(const TFBImageProperties &a, const TFBImageProperties &b) {
    // Compares the adjustment and effect fields only. Crop, sizes, HasAlpha, the mask rectangle
    // and the frame's scale and resolution are not compared.
    return a.CornerOrder == b.CornerOrder && a.Brightness == b.Brightness && a.Contrast == b.Contrast &&
           a.Gamma == b.Gamma && a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue &&
           a.Hue == b.Hue && a.Saturation == b.Saturation && a.Lightness == b.Lightness &&
           a.ColourMode == b.ColourMode && a.Toning == b.Toning && a.MaskFrame.Kind == b.MaskFrame.Kind &&
           a.MaskFrame.Name == b.MaskFrame.Name && a.MaskFrame.WithBorder == b.MaskFrame.WithBorder &&
           a.MaskFrame.Size == b.MaskFrame.Size && a.MaskFrame.Colour == b.MaskFrame.Colour &&
           a.Sharpen == b.Sharpen;
}

void ApplyImageAdjustments(Bitmap32 &bitmap, const TFBImageProperties &props) {
    const auto percent = [](qint32 v) { return std::clamp(v, -100, 100); };
    if (props.Sharpen > 0) {
        // Sharpening reads from a copy of the unchanged picture, with the strength capped at 10.
        const Bitmap32 source = bitmap;
        SharpenBitmap32(bitmap, source, float(std::min(props.Sharpen, 10)));
        bitmap.Changed();
    }
    switch (props.ColourMode) {
    case cmAutoLevels: AutoLevelsBitmap32(bitmap); break;
    case cmWhitePoint: WhitePointStretch(bitmap); break;
    case cmEqualise: EqualiseBitmap32(bitmap); break;
    case cmRangeStretch: RangeStretch(bitmap); break;
    default: break;
    }
    // Percent values are clamped to ±100 and scaled to ±255 with integer division: 50 gives 127.
    if (props.Brightness != 0 || props.Contrast != 0)
        BrightnessContrastBitmap32(bitmap, percent(props.Brightness) * 255 / 100,
                                   percent(props.Contrast) * 255 / 100);
    if (props.Red != 0 || props.Green != 0 || props.Blue != 0)
        ChannelLevelsBitmap32(bitmap, percent(props.Red) * 255 / 100, percent(props.Green) * 255 / 100,
                              percent(props.Blue) * 255 / 100);
    if (props.Hue != 0 || props.Saturation != 0 || props.Lightness != 0)
        HueSaturationLightnessBitmap32(bitmap, std::clamp(props.Hue, -180, 180), percent(props.Saturation),
                                       percent(props.Lightness));
    // Toning values from tnGrey to tnCold index this table directly, so its positions must follow
    // those enum values.
    static constexpr int kToningEffects[5] = {-1, 0, 5, 6, 7};
    if (props.Toning >= tnGrey && props.Toning <= tnCold)
        ApplyPhotoEffect(bitmap, kToningEffects[props.Toning]);
}

bool ApplyImageProperties(Bitmap32 &bitmap, TFBImageProperties &props, int flags) {
    try {
        // The corner order comes first, so every later step works on the turned picture.
        if (!(flags & ipNoOrientation) && !ApplyCornerOrder(bitmap, props.CornerOrder))
            throw std::bad_alloc();
        // Stopping here leaves HasAlpha and DrawMode as they were.
        if (flags & ipOrientationOnly)
            return true;
        ApplyImageAdjustments(bitmap, props);
        if (!(flags & ipNoMaskFrame)) {
            if (props.MaskFrame.Kind == mfSquareMask || props.MaskFrame.Kind == mfRoundMask)
                ApplyMaskEffect(bitmap, props);
            else if (props.MaskFrame.Kind == mfFrame)
                ApplyFrameEffect(bitmap, props);
        }
        // props is written here, which is why it is not const.
        props.HasAlpha = HasTranslucentPixel(bitmap.Image());
        bitmap.DrawMode = props.HasAlpha ? TDrawMode::dmBlend : TDrawMode::dmOpaque;
        return true;
    } catch (const EZuError &e) {
        qCWarning(lcImaging) << "ApplyImageProperties:" << e.Message();
    } catch (const std::exception &e) {
        qCWarning(lcImaging) << "ApplyImageProperties:" << e.what();
    }
    return false;
}

// props is taken by value because ApplyImageProperties writes HasAlpha; the caller's record stays
// unchanged.
QImage ShownPicture(const Bitmap32 &source, const QRect &part, TFBImageProperties props) {
    const QRect shown = part.intersected(source.BoundsRect());
    if (shown.isEmpty())
        return {};
    // Only the visible part is copied, and the corner order and adjustments apply to that part
    // alone.
    Bitmap32 result(source.Image().copy(shown));
    if (result.Empty() || !ApplyImageProperties(result, props, ipNoMaskFrame))
        return {};
    // Translucency is flattened onto white, then the image is converted to opaque RGB32.
    FlattenOntoWhite(result);
    return result.Image().convertToFormat(QImage::Format_RGB32);
}

bool IsPlainEffectName(const QString &name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

quint8 GetEffectKind(const QString &name) {
    // A bad name or a missing data file gives mfNone; only EZuError is caught while reading the
    // ini.
    try {
        if (!IsPlainEffectName(name))
            return mfNone;
        const QString file = EffectFile(name, QStringLiteral(".data"));
        if (!QFileInfo(file).isFile())
            return mfNone;
        const TZuMemIniFile ini(file);
        const QString type = ini.ReadString(QStringLiteral("common"), QStringLiteral("type"));
        const QString subtype = ini.ReadString(QStringLiteral("common"), QStringLiteral("subtype"));
        // A mask needs the subtype square or round; any other subtype, or an unknown type, gives
        // mfNone.
        if (type == QLatin1String("mask")) {
            if (subtype == QLatin1String("square"))
                return mfSquareMask;
            if (subtype == QLatin1String("round"))
                return mfRoundMask;
            return mfNone;
        }
        if (type == QLatin1String("frame"))
            return mfFrame;
        if (type == QLatin1String("decor"))
            return mfDecoration;
    } catch (const EZuError &e) {
        qCDebug(lcImaging) << "GetEffectKind:" << name << e.Message();
    }
    return mfNone;
}

void ReadMaskFrameSetting(const TZuMemIniFile &ini, const QString &section, const QString &key,
                          TFBImageProperties &props) {
    const QString value = ini.ReadString(section, key);
    if (value.isEmpty())
        return;
    // The format is "name;colour;size", and missing fields read as empty. "oval; FF0000; 3,5"
    // gives name "oval" and size 3.5.
    const QStringList fields = value.split(QLatin1Char(';'));
    const QString name = fields.value(0).trimmed();
    // An empty name is accepted and clears the effect; GetEffectKind then gives mfNone.
    if (!name.isEmpty() && !IsPlainEffectName(name)) {
        qCWarning(lcImaging) << "ReadMaskFrameSetting: not a plain effect name:" << name;
        return;
    }
    double size = 0;
    QString sizeText = fields.value(2).trimmed();
    sizeText.replace(QLatin1Char(','), QLatin1Char('.'));
    if (!ParseFloatDot(sizeText, size) || !std::isfinite(size))
        size = 0;
    props.MaskFrame.Name = name;
    // 0x1FFFFFFF is the fallback value passed to HexToRgb.
    props.MaskFrame.Colour = HexToRgb(fields.value(1).trimmed(), 0x1FFFFFFF);
    props.MaskFrame.Size = float(size);
    props.MaskFrame.Kind = GetEffectKind(name);
}

void ReadMaskFrameSetting(const QString &iniFileName, const QString &section, const QString &key,
                          TFBImageProperties &props) {
    const TZuMemIniFile ini(iniFileName);
    ReadMaskFrameSetting(ini, section, key, props);
}

TRect32 TransformRectByCornerOrder(const TFBImageProperties &props, const TRect32 &rect) {
    int turns = 0, flips = 0;
    LookupCornerOrder(props.CornerOrder, turns, flips);
    // 64-bit on the way: stored values may be anything.
    const qint64 sw = props.SourceWidth, sh = props.SourceHeight;
    qint64 l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom;
    // Flips are applied before the turn, measured against the stored width and height.
    if (flips & 1)
        std::tie(l, r) = std::pair(sw - r, sw - l);
    if (flips & 2)
        std::tie(t, b) = std::pair(sh - b, sh - t);
    switch (turns) {
    // The same rectangle formulas TurnImageProperties uses for each kind: one turn takes Left from
    // Top and Top from sw − Right.
    case 1: std::tie(l, t, r, b) = std::tuple(t, sw - r, b, sw - l); break;
    case 2: std::tie(l, t, r, b) = std::tuple(sw - r, sh - b, sw - l, sh - t); break;
    case 3: std::tie(l, t, r, b) = std::tuple(sh - b, l, sh - t, r); break;
    default: break;
    }
    // Results outside the 32-bit range are clamped instead of wrapping.
    const auto narrow = [](qint64 v) {
        return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    };
    return MakeRect(narrow(l), narrow(t), narrow(r), narrow(b));
}

TRect32 GetOrientedCropRect(const TFBImageProperties &props) {
    // The crop rectangle mapped through the record's own corner order.
    return TransformRectByCornerOrder(props, props.CropRect);
}
