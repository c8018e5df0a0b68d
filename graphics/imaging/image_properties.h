#pragma once
// A picture's adjustments (TFBImageProperties): orientation, crop, colour
// corrections, toning, sharpening and a mask or frame effect; their "FLTR"
// filter file (image_properties_io.cpp); applying them to a bitmap; the mask
// and frame effects from the effect library "{libroot}/effects"; free
// rotation; and rectangles mapped through an orientation.
//
// An orientation is a corner order: the picture's four corners, numbered 0
// to 3, in their new places. The eight valid ones:
//   "0123" as stored     "3012" 1 quarter turn    "2301" 2 turns   "1230" 3 turns
//   "0321" mirrored      "3210" 1 turn, mirrored  "2103" flipped   "1032" 3 turns, mirrored
// (mirrored: left-right after the turns; flipped: top-bottom). Any other
// text leaves the picture as it is.

#include "platform/graphics32/bitmap32.h"

#include <QIODevice>
#include <QRect>
#include <QString>

class TZuMemIniFile;

// A rectangle as the stored forms keep it: right and bottom exclusive.
struct TRect32 {
    qint32 Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect32 &) const = default;
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // The same area as a QRect; coordinates are limited to ±2^28 first.
    QRect ToQRect() const;
};

// Kinds of mask and frame effects.
enum : quint8 { mfNone = 0, mfSquareMask = 1, mfRoundMask = 2, mfFrame = 3, mfDecoration = 4 };

struct TMaskFrameData {
    // Pixels per inch of the target and a factor on Size, both set by the caller.
    qint32 Resolution = 0;
    float Scale = 0;
    quint8 Kind = mfNone;
    // A plain name in the effect library (no folder, no "..").
    QString Name;
    // A mask drawn with a coloured border.
    bool WithBorder = false;
    // Border or frame line width in millimetres.
    float Size = 5;
    TColor32 Colour = 0xFFFFFFFF;
    bool operator==(const TMaskFrameData &) const = default;
};

// Colour modes and toning values.
enum : quint8 { cmNone = 0, cmAutoLevels = 1, cmWhitePoint = 2, cmEqualise = 3, cmRangeStretch = 4 };
enum : quint8 { tnNone = 0, tnGrey = 1, tnSepia = 2, tnBrown = 3, tnCold = 4 };

// A default-constructed record holds the built-in defaults: corner order
// "0123", gamma 100, a 5 mm opaque white mask border or frame, 0 elsewhere.
struct TFBImageProperties {
    // The stored picture's size in pixels.
    qint32 Width = 0, Height = 0;
    // The size as shown, after the corner order: the extents of CropRect.
    qint32 SourceWidth = 0, SourceHeight = 0;
    float ExtraValue = 0;
    QString CornerOrder = QStringLiteral("0123");
    // Order pictures: the whole picture fitted instead of cropped to the page.
    bool FitToSize = false;
    // Crop in pixels of the picture as shown.
    TRect32 CropRect;
    // Where the mask or frame effect is drawn, in pixels.
    TRect32 MaskRect;
    TRect32 ThirdRect;
    // −100..100.
    qint32 Brightness = 0, Contrast = 0;
    // Gamma × 100: stored and compared, not applied.
    qint32 Gamma = 100;
    // −100..100.
    qint32 Red = 0, Green = 0, Blue = 0;
    // Hue in degrees −180..180, saturation and lightness −100..100.
    qint32 Hue = 0, Saturation = 0, Lightness = 0;
    quint8 ColourMode = cmNone;
    quint8 Toning = tnNone;
    TMaskFrameData MaskFrame;
    // 0..10.
    qint32 Sharpen = 0;
    // The image editor's last despeckle and noise sizes (not in the filter file).
    qint32 DespeckleSize = 0, NoiseSize = 0;
    bool ExtraFlag = false;
    // Set by the image editor (not in the filter file).
    bool EditedFlag = false;
    // Set by ApplyImageProperties: the result has translucent pixels.
    bool HasAlpha = false;
    bool operator==(const TFBImageProperties &) const = default;
};

// The process-wide default record that new records start from; the style's
// picture-frame setting is read into it. User-interface thread only.
TFBImageProperties &DefaultPictureSettings();

// Quarter turns 0..3 and flips (bit 0 left-right, bit 1 top-bottom); (0, 0)
// for a text outside the table.
void LookupCornerOrder(const QString &cornerOrder, int &quarterTurns, int &flips);
// Turns clockwise by the quarter turns (pixel (x, y) of a W × H picture goes
// to (H − 1 − y, x) for one turn), then mirrors. False when memory is short.
bool ApplyCornerOrder(Bitmap32 &bitmap, const QString &cornerOrder);

// Turns the picture by Angle degrees (positive: counter-clockwise) about its
// centre, scaled so that the whole picture stays visible, or with
// FillFrame so that no empty corner shows. FinalPass smooths the result
// with a Lanczos pass. The size stays; uncovered parts are transparent
// white. False when memory is short.
bool RotateBitmap32(Bitmap32 &bitmap, bool fillFrame, bool finalPass, float angle);
// The scale RotateBitmap32 uses with FillFrame for a W × H picture.
double FillFrameScale(int width, int height, double angle);

// The filter file. Reading changes only the fields the file holds, and only
// when all of it was read: a stream without the "FLTR" tag, a truncated one
// or one naming an effect that is not a plain name leaves the record as it
// was and gives False.
bool ReadImageProperties(QIODevice &stream, TFBImageProperties &props);
// Raises EWriteError.
void WriteImageProperties(QIODevice &stream, const TFBImageProperties &props);
// False when the file does not exist or does not read; EFOpenError when it
// exists but cannot be opened.
bool LoadImageProperties(const QString &fileName, TFBImageProperties &props);
// Replaces the file with a complete one; tries 5 times 100 ms apart, then
// logs the failure and gives False.
bool SaveImageProperties(const QString &fileName, const TFBImageProperties &props);
// The source's filter-file fields into Dest; its other fields stay.
void CopyImageProperties(TFBImageProperties &dest, const TFBImageProperties &source);
// The same orientation, corrections, toning, sharpening and mask or frame.
bool SameImageProperties(const TFBImageProperties &a, const TFBImageProperties &b);

// ApplyImageProperties flags.
enum : int { ipNoMaskFrame = 1, ipNoOrientation = 2, ipOrientationOnly = 4 };
// Orientation, sharpening, colour mode, brightness and contrast, channels,
// hue-saturation-lightness, toning, then the mask or frame effect into
// MaskRect; sets HasAlpha and the bitmap's draw mode (blending when it has
// translucent pixels). Any error gives False, the bitmap then holding what
// the steps done so far made of it.
bool ApplyImageProperties(Bitmap32 &bitmap, TFBImageProperties &props, int flags);
// Part of Source with the properties applied as the page shows the picture
// and the lab prints it (without the mask or frame, which the page draws as
// layout effects), over white; null when Part is empty or a step failed.
QImage ShownPicture(const Bitmap32 &source, const QRect &part, TFBImageProperties props);
// The colour steps alone: sharpening to toning.
void ApplyImageAdjustments(Bitmap32 &bitmap, const TFBImageProperties &props);

// A name that stays inside the effect library: not empty, no separator, no "..".
bool IsPlainEffectName(const QString &name);
// The kind that the effect's ".data" file gives: [common] type "mask" with
// subtype "square" 1 or "round" 2, "frame" 3, "decor" 4; 0 otherwise or
// when there is no such file.
quint8 GetEffectKind(const QString &name);
// A value "name;colour;size" (colour text with 0x1FFFFFFF as default, size
// in millimetres with a full stop or comma) sets the record's mask or frame
// with its kind from the effect library. An empty value, or a name that is
// not plain, leaves the record as it was.
void ReadMaskFrameSetting(const TZuMemIniFile &ini, const QString &section, const QString &key,
                          TFBImageProperties &props);
void ReadMaskFrameSetting(const QString &iniFileName, const QString &section, const QString &key,
                          TFBImageProperties &props);

// A rectangle in pixels of the picture as shown (SourceWidth × SourceHeight)
// mapped back into pixels of the stored picture.
TRect32 TransformRectByCornerOrder(const TFBImageProperties &props, const TRect32 &rect);
// CropRect in pixels of the stored picture.
TRect32 GetOrientedCropRect(const TFBImageProperties &props);
