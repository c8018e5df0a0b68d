/*
 * Holds the number rules shared by the spin fields as plain functions: which typed characters
 * pass, how text becomes a value, and how a value is limited, written and stepped. Reading runs
 * through SpinNumberText, which cuts the unit and filters characters, then through a parser for
 * the type; any failure falls back to MinValue. Writing runs the other way: SpinValueText limits,
 * FormatSpinNumber writes, and ValueAdd is appended. Both directions take the separator from
 * SpinDecimalSeparator, so a float text written in one locale reads back in that same locale.
 */
#include "controls/edits/spin_value.h"

#include "core/util/numbers.h"

#include <cmath>
#include <limits>

namespace {

bool IsHexLetter(QChar c) {
    return (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool KeptInNumber(QChar c, TValueType type) {
    // Only ASCII digits are kept; digits of other scripts are dropped.
    if (c.isDigit() && c.unicode() < 128)
        return true;
    switch (c.unicode()) {
    case u'$':
    case u'+':
    case u',':
    case u'-':
    case u'.': return true;
    default: break;
    }
    if (type == vtHex)
        return IsHexLetter(c);
    if (type == vtFloat)
        return c == u'E' || c == u'e';
    return false;
}

// Hexadecimal digits as a 32-bit integer ("FFFFFFFF" is -1), at most eight.
bool ParseHex32(const QString &digits, qint32 &value) {
    // Eight hex digits fill exactly 32 bits, so the shifts never lose bits; "123456789" is refused
    // and reads as MinValue.
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    quint32 v = 0;
    for (const QChar c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return false;
        // Each digit shifts in four bits: "FF" gives 0xF, then 0xFF = 255.
        v = (v << 4) | quint32(d);
    }
    // The bits are reinterpreted as signed, so "FFFFFFFF" reads as -1, and FormatSpinNumber writes
    // -1 back as the same text.
    value = static_cast<qint32>(v);
    return true;
}

bool ParseLocaleFloat(const QString &text, const QLocale &locale, double &value) {
    QString t = text.trimmed();
    const QChar sep = SpinDecimalSeparator(locale);
    if (sep != u'.') {
        // The other mark is the locale's group separator, which is not read.
        if (t.contains(u'.'))
            return false;
        t.replace(sep, u'.');
    }
    double v = 0;
    // Infinite or NaN results count as unreadable, so they also fall back to MinValue.
    if (!ParseFloatDot(t, v) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

QChar SpinDecimalSeparator(const QLocale &locale) {
    const QString sep = locale.decimalPoint();
    // An empty decimalPoint falls back to '.'.
    return sep.isEmpty() ? QChar(u'.') : sep.at(0);
}

bool IsValidSpinChar(QChar c, TValueType type, const QString &text, const QLocale &locale) {
    // Control characters such as backspace always pass, so editing keys are never refused here.
    if (c.unicode() < 32)
        return true;
    if (c == u'+' || c == u'-' || (c >= u'0' && c <= u'9'))
        return true;
    if (type == vtFloat) {
        const QChar sep = SpinDecimalSeparator(locale);
        if (c == sep)
            return !text.contains(sep);
        if (c == u'E' || c == u'e')
            return !text.contains(u'E', Qt::CaseInsensitive);
    }
    if (type == vtHex)
        return IsHexLetter(c);
    // Everything else is refused, including a blank, and '.' for the whole-number types.
    return false;
}

QString SpinNumberText(const QString &text, TValueType type, const QString &valueAdd) {
    // Without a unit the text is returned as it is, neither trimmed nor filtered.
    if (valueAdd.isEmpty())
        return text;
    QString t = text.trimmed();
    const QString unit = valueAdd.trimmed();
    // The unit is cut before filtering, so "1E3 mm" keeps its 'E' and becomes "1E3"; the trimmed
    // unit also matches "12.5mm".
    if (!unit.isEmpty() && t.endsWith(unit, Qt::CaseInsensitive))
        t.chop(unit.size());
    QString kept;
    kept.reserve(t.size());
    for (const QChar c : std::as_const(t))
        if (KeptInNumber(c, type))
            kept += c;
    return kept;
}

double ReadSpinValue(const QString &text, const TSpinValueFormat &format, const QLocale &locale) {
    const QString number = SpinNumberText(text, format.ValueType, format.ValueAdd);
    switch (format.ValueType) {
    case vtFloat: {
        double v = 0;
        if (ParseLocaleFloat(number, locale, v))
            return v;
        return format.MinValue;
    }
    case vtHex: {
        qint32 v = 0;
        if (ParseHex32(number.trimmed(), v))
            return v;
        // Whole-number types truncate the fallback toward zero: 1.75 gives 1, and -2.9 gives -2.
        return std::trunc(format.MinValue);
    }
    case vtInteger:
    default: {
        qint32 v = 0;
        if (ParseIntText(number.trimmed(), v))
            return v;
        return std::trunc(format.MinValue);
    }
    }
}

double ClampSpinValue(double value, double minValue, double maxValue) {
    if (minValue == maxValue)
        return value;
    if (value < minValue)
        return minValue;
    if (value > maxValue)
        return maxValue;
    return value;
}

QString FormatSpinNumber(double value, const TSpinValueFormat &format, const QLocale &locale) {
    switch (format.ValueType) {
    case vtFloat: {
        if (!std::isfinite(value))
            return NonFiniteText(value);
        QString text;
        // At 1e15 and above, the fifteen-digit text is used as it is, so 1e20 is written "1E20"
        // with no fixed decimals.
        if (std::fabs(value) >= 1e15) {
            text = FloatToStrDot(value, 15);
        } else {
            // Fifteen significant digits, then the fixed decimals.
            double v = value;
            // The detour through fifteen significant digits drops binary noise: 0.1 + 0.2 becomes
            // 0.3, which is then written "0.300000" with six decimals.
            ParseFloatDot(FloatToStrDot(value, 15), v);
            text = FloatToFixedDot(v, format.Decimal);
        }
        const QChar sep = SpinDecimalSeparator(locale);
        if (sep != u'.')
            text.replace(u'.', sep);
        return text;
    }
    case vtHex: {
        // The value is rounded and clamped to qint32 min through quint32 max, then its low 32 bits
        // are written: -1 gives "FFFFFFFF", and 255 gives "FF".
        const qint64 r = RoundHalfEvenInt64(value);
        // Whole numbers are 32-bit, as ReadSpinValue reads them back.
        const quint32 bits = static_cast<quint32>(static_cast<qint32>(
            std::clamp<qint64>(r, std::numeric_limits<qint32>::min(), std::numeric_limits<quint32>::max())));
        return QString::number(bits, 16).toUpper();
    }
    case vtInteger:
    // Halves round to the even neighbour: 2.5 gives "2", and 3.5 gives "4".
    default: return QString::number(RoundHalfEvenInt64(value));
    }
}

QString SpinValueText(double value, const TSpinValueFormat &format, const QLocale &locale) {
    return FormatSpinNumber(ClampSpinValue(value, format.MinValue, format.MaxValue), format, locale) +
           format.ValueAdd;
}

double NormalizeSpinIncrement(double increment, TValueType type) {
    if (type == vtFloat)
        return increment;
    // 0.4 rounds to 0 and becomes 1; 2.6 becomes 3.
    const double r = RoundHalfEven(increment);
    return r == 0 ? 1 : r;
}

double StepSpinValue(double value, double increment, bool up, double minValue, double maxValue) {
    return ClampSpinValue(up ? value + increment : value - increment, minValue, maxValue);
}

double StepSliderSpinValue(double value, double increment, bool up, double minValue,
                           double maxValue) {
    if (minValue == maxValue)
        return up ? value + increment : value - increment;
    // Up snaps to the top once within one increment of it: with 0..255 and step 1, 254 gives 255,
    // and 254.5 gives 255, while 253 gives 254.
    if (up)
        return value >= maxValue - increment ? maxValue : ClampSpinValue(value + increment, minValue, maxValue);
    // A value above the top, such as 300, steps to 299 and is then limited to 255.
    return value <= minValue + increment ? minValue : ClampSpinValue(value - increment, minValue, maxValue);
}
