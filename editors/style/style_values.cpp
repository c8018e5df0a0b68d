/*
 * Classifies style properties by name and converts their values between stored text and what the
 * editor shows or writes. PropertyKindOf picks the kind that drives display and editing.
 * DisplayValue uses LeadingNumber to read the number at the start of a value and formats lengths,
 * scale and font size; lengths are stored in millimetres and shown in the chosen measure. The
 * writer functions return text with a dot as decimal separator, and ColorOfValue accepts only '#'
 * or '$' followed by six or eight hex digits.
 */
#include "editors/style/style_values.h"

#include "core/util/colors.h"
#include "core/util/numbers.h"
#include "core/util/units.h"

#include <algorithm>
#include <cmath>

namespace ZuStyleEditor {

namespace {

// Indexed by the measure 0..4; MeasureUnitName returns an empty string outside that range.
const char *const kUnitNames[] = {"px", "mm", "cm", "''", "pt"};

bool NameIs(const QString &name, const char *what) { return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0; }

} // namespace

// The order of the tests matters: any name containing "anchor", such as "baseline-anchor", is
// Anchor. Names are compared without case and without trimming.
TPropertyKind PropertyKindOf(const QString &Name) {
    if (NameIs(Name, "font-family"))
        return TPropertyKind::FontFamily;
    if (NameIs(Name, "font-size"))
        return TPropertyKind::FontSize;
    if (NameIs(Name, "font-styleex"))
        return TPropertyKind::FontStyle;
    if (Name.contains(QLatin1String("anchor"), Qt::CaseInsensitive))
        return TPropertyKind::Anchor;
    if (NameIs(Name, "fill") || NameIs(Name, "stroke"))
        return TPropertyKind::Color;
    if (NameIs(Name, "fill-opacity") || NameIs(Name, "stroke-opacity"))
        return TPropertyKind::Opacity;
    if (NameIs(Name, "width") || NameIs(Name, "height") || NameIs(Name, "indent") || NameIs(Name, "stroke-width"))
        return TPropertyKind::Length;
    if (NameIs(Name, "translatex") || NameIs(Name, "translatey"))
        return TPropertyKind::Translate;
    if (NameIs(Name, "scale"))
        return TPropertyKind::Scale;
    if (NameIs(Name, "display"))
        return TPropertyKind::Display;
    return TPropertyKind::Text;
}

bool IsEditableKind(TPropertyKind Kind) { return Kind != TPropertyKind::Text && Kind != TPropertyKind::Opacity; }

QString PairPartnerOf(const QString &Name) {
    if (NameIs(Name, "fill"))
        return QStringLiteral("fill-opacity");
    if (NameIs(Name, "stroke"))
        return QStringLiteral("stroke-opacity");
    if (NameIs(Name, "text-anchor"))
        return QStringLiteral("baseline-anchor");
    return {};
}

// Skips leading white space, then reads an optional sign, ASCII digits and at most one dot, and
// stops at the first other character. For example, " 12.5mm" gives 12.5 and "1e3" gives 1. A lone
// "-" or "." has no digits and gives nullopt, as does a non-finite result.
std::optional<double> LeadingNumber(const QString &Value) {
    qsizetype i = 0;
    while (i < Value.size() && Value[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < Value.size() && (Value[i] == u'-' || Value[i] == u'+'))
        ++i;
    bool digits = false, dot = false;
    for (; i < Value.size(); ++i) {
        const QChar c = Value[i];
        // The check below 128 excludes digits of other scripts that isDigit accepts.
        if (c.isDigit() && c.unicode() < 128)
            digits = true;
        else if (c == u'.' && !dot)
            dot = true;
        else
            break;
    }
    double v = 0;
    if (!digits || !ParseFloatDot(QStringView(Value).mid(start, i - start), v) || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// An unknown text gives -1, while AnchorValue maps any index other than 1 or 2 back to "start".
int AnchorIndex(const QString &Value) {
    const QString v = Value.trimmed();
    if (NameIs(v, "start"))
        return 0;
    if (NameIs(v, "middle"))
        return 1;
    if (NameIs(v, "end"))
        return 2;
    return -1;
}

QString AnchorValue(int Index) {
    switch (Index) {
    case 1: return QStringLiteral("middle");
    case 2: return QStringLiteral("end");
    default: return QStringLiteral("start");
    }
}

QString MeasureUnitName(int Measure) {
    return Measure >= 0 && Measure <= 4 ? QLatin1String(kUnitNames[Measure]) : QString();
}

double MillimetresToMeasure(double Millimetres, int Measure) {
    return MMToMeasure(Measure, WorkingResolution, Millimetres);
}

double MeasureToMillimetres(double Value, int Measure) { return MeasureToMM(Measure, WorkingResolution, Value); }

QString LengthText(double Millimetres, int Measure) {
    return FloatToFixedDot(MillimetresToMeasure(Millimetres, Measure), 2) + u' ' + MeasureUnitName(Measure);
}

// Text that does not start with a number is shown unchanged. For example, a scale of "2" shows
// with three decimals and a font-size of "12px" shows as a number with one decimal and no unit.
QString DisplayValue(const QString &Name, const QString &Value, int Measure) {
    const TPropertyKind kind = PropertyKindOf(Name);
    if (kind != TPropertyKind::Length && kind != TPropertyKind::Translate && kind != TPropertyKind::Scale &&
        kind != TPropertyKind::FontSize)
        return Value;
    const std::optional<double> v = LeadingNumber(Value);
    if (!v)
        return Value;
    switch (kind) {
    case TPropertyKind::Scale: return FloatToFixedDot(*v, 3);
    case TPropertyKind::FontSize: return FloatToFixedDot(*v, 1);
    default: return LengthText(*v, Measure);
    }
}

// Lengths are stored as plain millimetres with three decimals and no unit.
QString LengthValue(double Millimetres) { return FloatToFixedDot(Millimetres, 3); }

QString ScaleValue(double Scale) { return FloatToFixedDot(Scale, 3); }

// The gauge position is clamped to 0..100, so 150 gives 1 and 45 gives 0.45.
QString OpacityValue(int GaugePosition) { return FloatToStrDot(std::clamp(GaugePosition, 0, 100) / 100.0); }

// A comma counts as the decimal separator and the size is clamped to 1..256: "300" gives "256" and
// "abc" gives nullopt.
std::optional<QString> FontSizeValue(const QString &Typed) {
    QString text = Typed.trimmed();
    text.replace(u',', u'.');
    const std::optional<double> v = LeadingNumber(text);
    if (!v)
        return std::nullopt;
    return FloatToStrDot(std::clamp(*v, 1.0, 256.0));
}

bool IsFontSizeChar(QChar C) { return C.unicode() == 8 || C == u',' || C == u'.' || (C >= u'0' && C <= u'9'); }

std::optional<unsigned> ColorOfValue(const QString &Value) {
    QStringView digits = QStringView(Value).trimmed();
    // The value is validated before HexToRgb, so only well-formed text is converted, and the
    // result keeps just the low 24 bits.
    if (digits.isEmpty() || (digits.front() != u'#' && digits.front() != u'$'))
        return std::nullopt;
    digits = digits.mid(1);
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    for (const QChar c : digits)
        if (HexDigitValue(c) < 0)
            return std::nullopt;
    return HexToRgb(Value.trimmed(), 0) & 0xFFFFFFu;
}

QString ColorValue(unsigned Rgb) { return RgbToHex(RgbToWinColor(QRgb(Rgb) | 0xFF000000u)); }

// A missing or non-numeric opacity counts as 1.0; "1.5" is clamped to 1.
double OpacityOf(const QString &Value) {
    const std::optional<double> v = LeadingNumber(Value);
    return v ? std::clamp(*v, 0.0, 1.0) : 1.0;
}

} // namespace ZuStyleEditor
