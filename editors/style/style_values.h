#pragma once
// How the style property tree reads, shows and writes the values of a
// drawing's style classes: the kind of a property by its name, the text of
// column 1, and the text an in-place editor writes back. Numbers are read
// and written with "." whatever the locale.

#include <QString>
#include <QStringList>

#include <optional>

namespace ZuStyleEditor {

enum class TPropertyKind {
    Text,        // shown as stored, not edited
    FontFamily,  // font combo box
    FontSize,    // size combo box, 1..256
    FontStyle,   // bold 1, italic 2, underline 4
    Anchor,      // "start", "middle", "end"
    Color,       // "#RRGGBB", with an opacity partner
    Opacity,     // 0..1
    Length,      // width, height, indent, stroke-width: millimetres
    Translate,   // translatex, translatey: millimetres
    Scale,
    Display,     // "inline" or "none"
};

TPropertyKind PropertyKindOf(const QString &Name);
// True for the kinds an in-place editor exists for.
bool IsEditableKind(TPropertyKind Kind);

// The property a first of a pair keeps hidden behind it ("fill" ->
// "fill-opacity", "stroke" -> "stroke-opacity", "text-anchor" ->
// "baseline-anchor"); empty for the others.
QString PairPartnerOf(const QString &Name);

// The number a value begins with (blanks before it allowed); nothing when
// it does not begin with one.
std::optional<double> LeadingNumber(const QString &Value);

// "start" 0, "middle" 1, "end" 2; -1 for anything else.
int AnchorIndex(const QString &Value);
QString AnchorValue(int Index);

// Millimetres shown in a measure as "%0.2f" and the unit ("px;mm;cm;'';pt")
// at the working resolution.
QString LengthText(double Millimetres, int Measure);
double MeasureToMillimetres(double Value, int Measure);
double MillimetresToMeasure(double Millimetres, int Measure);
QString MeasureUnitName(int Measure);

// Column 1's text of a property: lengths in the measure, scale "%0.3f",
// font-size "%0.1f", anything else (and what does not read as a number)
// as stored.
QString DisplayValue(const QString &Name, const QString &Value, int Measure);

// The values the editors write back.
QString LengthValue(double Millimetres);              // three decimals
QString ScaleValue(double Scale);                     // three decimals
QString OpacityValue(int GaugePosition);              // position / 100
// A typed font size ("," read as ".") limited to 1..256; nothing when the
// text holds no number.
std::optional<QString> FontSizeValue(const QString &Typed);
// Whether a character may be typed into the size box (digits, ",", ".",
// backspace).
bool IsFontSizeChar(QChar C);

// The colour of a stored value: "#RRGGBB" (or eight digits, alpha dropped)
// or "$" hexadecimal; nothing for "none", gradient references and other
// texts.
std::optional<unsigned> ColorOfValue(const QString &Value);
// "#RRGGBB" in upper case of an RGB value.
QString ColorValue(unsigned Rgb);
// 0..1 of an opacity value; 1 when it does not read.
double OpacityOf(const QString &Value);

} // namespace ZuStyleEditor
