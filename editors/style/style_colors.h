#pragma once
// The colour work of the style editor on a drawing's classes: the fill
// colours one by one, every colour at once by hue, saturation and
// lightness, and the two-colour gradients with their list entries.
//
// A value set in a class goes into every item of that name and, when only
// items merged in from another class hold it, into an item of the class's
// own, so that it is written with the drawing.

#include "graphics/vector/svg_style_sheet.h"

#include <QRgb>
#include <QString>

#include <vector>

class TSVGImage;

namespace ZuStyleEditor {

// Sets Name in the class as above and applies the class.
void SetClassValue(TSVGStyleSheet &Sheet, const QString &Name, const QString &Value);

// One entry of the colour list: a class's fill (the value that applies) as
// text, for every class whose fill is a colour (not "none", not a gradient
// or a script value).
struct TColorEntry {
    QString Text;
    TSVGStyleSheet *Sheet = nullptr;
};
std::vector<TColorEntry> CollectFillColors(const TSVGImage &Svg);

// The three values of the colorize page: hue in degrees, saturation and
// lightness in per cent. Adjust shifts hue by H and changes saturation and
// lightness by S and L per cent (hue -180..180, the others -100..100);
// colorize gives every colour hue H (0..360) and saturation S (0..100) and
// keeps its lightness, moved by L steps of 255 (-100..100).
struct THSLValues {
    int Hue = 0;
    int Saturation = 0;
    int Lightness = 0;
    bool operator==(const THSLValues &) const = default;
};
THSLValues DefaultHSLValues(bool Colorize);
// The ranges of the three values: minimum and maximum of each.
struct THSLRanges {
    int HueMin, HueMax, SaturationMin, SaturationMax, LightnessMin, LightnessMax;
};
THSLRanges HSLRanges(bool Colorize);
QRgb ColorizeColor(QRgb Color, bool Colorize, const THSLValues &Values);

// The items of every class and the stop colours of every gradient, to start
// the colour changes from.
struct TColorSnapshot {
    std::vector<TSVGStyleSheetItems> Classes;
    std::vector<std::vector<QRgb>> Stops;
};
TColorSnapshot SnapshotColors(const TSVGImage &Svg);
// Every class and gradient back to the snapshot (those it lacks stay).
void RestoreColors(TSVGImage &Svg, const TColorSnapshot &Base);
// Everything from the snapshot, then every colour the drawing paints with
// mapped: each fill, stroke and stop colour of a class, and each gradient
// stop that no class colours; "none" and other values stay. Adjusting by
// nothing maps nothing.
void ColorizeColors(TSVGImage &Svg, const TColorSnapshot &Base, bool Colorize, const THSLValues &Values);

// Gradient list entries: "0;#RRGGBB;1;#RRGGBB"; a header has no ";".
QString GradientEntry(QRgb Color1, QRgb Color2);
bool IsGradientEntry(const QString &Entry);
// The second and fourth fields as colours; false when either is none.
bool GradientEntryColors(const QString &Entry, QRgb &Color1, QRgb &Color2);
// The colour of column X of a gradient drawn Width wide (weight X * 256 /
// Width of the second colour).
QRgb GradientColumnColor(QRgb Color1, QRgb Color2, int X, int Width);

} // namespace ZuStyleEditor
