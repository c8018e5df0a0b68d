#pragma once
// The image editor's rules that need no window: the size check of Apply,
// the crop fields and the crop frame's limits, the resample presets and
// targets, the aspect-ratio selection and the status texts. Sizes "as
// shown" are those of the picture after its corner order (the oriented
// size); the working bitmap keeps the stored orientation.

#include "graphics/imaging/image_properties.h"

#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

// The product setting "imageresample" as a whole number: the longest side
// a picture may keep; empty or not a number gives 0 (no limit).
int ImageResampleLimit();
// Apply's size check: no limit passes; a positive limit N passes while both
// sides stay below N + N × 5 div 100; a negative limit never passes.
bool PassesResampleLimit(int width, int height, int limit);

// The crop of the four fields (pixels as shown) on a W × H picture: a field
// beyond the picture is brought back to it, so that the crop always holds
// at least one pixel; a width or height that reaches past the edge ends at it.
TRect32 CropFromFields(double left, double top, double width, double height, int W, int H);

// The drag kinds of the crop and red-eye frames.
enum TFrameDrag { fdOther = 0, fdMove = 1, fdTopLeft = 6, fdTopRight = 7, fdBottomLeft = 8, fdBottomRight = 9 };
// A frame dragged from Old to Now on a W × H picture, kept on it: a frame
// moved past an edge stops there with its size; a corner dragged past an
// edge stops at it, and with the aspect ratio locked the adjacent edge
// follows so that the ratio of Old stays. Edges come out in whole pixels.
QRectF ClampFrameDrag(const QRectF &old, const QRectF &now, int drag, bool locked, int W, int H);

// The smallest side a frame may be dragged to on a picture of Side pixels:
// Wanted, or the whole side on a smaller picture.
int FrameMinimum(int wanted, int side);

// The largest crop of the element's proportions (millimetres, each × 100
// and rounded) on a W × H picture, centred.
TRect32 AspectRatioCrop(double elementWidthMM, double elementHeightMM, int W, int H);

// One line of the resample list: a caption with its size in millimetres, or
// a separator "-".
struct TResampleEntry {
    QString Caption;
    int WidthMM = 0;
    int HeightMM = 0;
    bool IsSeparator() const { return Caption == QLatin1String("-"); }
    // (height shl 16) + width, as the list keeps it.
    int Data() const { return (HeightMM << 16) + WidthMM; }
};

// What the list shows of the book: the spread's part (0 cover, 1 first,
// 2 middle, 3 last), the page size and the cover size in millimetres.
struct TResampleBook {
    int Part = 2;
    double PageWidth = 0, PageHeight = 0;
    double CoverWidth = 0, CoverHeight = 0;
};

// The entries: the element's size (field 1), the cover (field 2) or the
// page (field 3) and on a middle spread the double page (field 4), four
// photo sizes (fields 5 to 8) and the free size (field 9, 0 × 0), with
// separators between the groups. Fields are the ";"-separated parts of the
// translated text; "{unit}" becomes Unit and its two "%d" (or "%s") the
// width and height in Measure at 300 dpi.
QList<TResampleEntry> ResampleEntries(const QStringList &fields, int measure, const QString &unit,
                                      double elementWidthMM, double elementHeightMM, const TResampleBook &book);

// The pixel box of a preset at 300 dpi, and the size fields it gives: the
// smallest size of the picture's proportions (as shown) that covers it.
QSize PresetBox(int widthMM, int heightMM);
QSize PresetFieldSize(const QSize &shown, int widthMM, int heightMM);
// The target of a resample for the stored picture: the fields hold the size
// as shown, so a quarter-turned picture takes them turned back.
QSize ResampleTarget(const QSize &fields, bool quarterTurned);
// The other size field, kept in the proportions of the picture as shown.
int CoupledHeight(int width, const QSize &shown);
int CoupledWidth(int height, const QSize &shown);

// The target size of the optimisation after a scan: the cover of the box of
// the first preset (element size at 300 dpi, each side × 1.25).
QSize ScanOptimizeTarget(const QSize &picture, double elementWidthMM, double elementHeightMM);

// Status texts: the crop rectangle "(l, t) - (r − 1, b − 1) = (w, h)"
// limited to the picture; the red-eye frame; the guide point; the size
// "w x h px  =  W x H unit" at Resolution; the preview's scale "s %".
QString CropStatusText(const TRect32 &crop, int W, int H);
QString RedEyeStatusText(const QRect &frame);
QString PointStatusText(const QPoint &point);
QString SizeStatusText(int width, int height, int measure, int resolution, const QString &unit);
QString ScaleStatusText(int viewWidth, int pictureWidth);
