// Numbers as text, the way the Delphi run-time library writes and reads
// them: FloatToStr, StrToInt, StrToFloat and Format.

#include "graphics/script/pascal/runtime_library.h"

#include "core/util/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace pascal {

// Takes the first UTF-16 unit of the default QLocale's decimal point and falls back to '.' when
// the locale gives an empty string. It is read again on every call, so FormatText follows whatever
// locale is default at that moment.
QChar DecimalSeparator() {
    const QString d = QLocale().decimalPoint();
    return d.isEmpty() ? QChar(u'.') : d[0];
}

// Follows the same scheme as DecimalSeparator for the group separator, falling back to ','; in
// this file FormatText's 'n' conversion hands it to FormatFixed.
QChar ThousandSeparator() {
    const QString g = QLocale().groupSeparator();
    return g.isEmpty() ? QChar(u',') : g[0];
}

namespace {

// Keeps `keep` leading digits, rounding half away from zero.
void RoundDigits(DecimalDigits &d, int keep) {
    // If the digit string is no longer than keep, there is nothing to drop.
    if (keep >= int(d.digits.size()))
        return;
    // A negative keep means the value lies below the last kept place. For example, 0.0004 with two
    // decimals has digits "4" and exponent -4, so FormatFixed asks for -4+1+2 = -1 digits and the
    // result is zero.
    if (keep < 0) {
        d.digits = "0";
        d.exponent = 0;
        return;
    }
    // Only the first dropped digit decides, so ties go away from zero on the magnitude: "125" kept
    // to 2 digits becomes "13".
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    // Carry moves leftward: trailing 9s become 0 and the first non-9 digit goes up. When every
    // kept digit was 9, a leading 1 is inserted and the exponent rises, so 9.95 ("995", exponent
    // 0) kept to 2 digits becomes "100", exponent 1, which is trimmed to "1", i.e. 10.
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        // This branch also handles keep 0 with a rounding-up digit. For example, 0.005 with two
        // decimals (exponent -3, keep 0) becomes "1" with exponent -2, i.e. 0.01.
        if (i < 0) {
            d.digits.insert(0, 1, '1');
            ++d.exponent;
        } else {
            ++d.digits[size_t(i)];
        }
    }
    // An empty string is left only when keep was 0 and the dropped digit was below 5; the value is
    // then zero with exponent 0.
    if (d.digits.empty()) {
        d.digits = "0";
        d.exponent = 0;
    }
    // Trailing zeros are trimmed so AllZero can compare against "0"; callers pad the digits back
    // to the width they need.
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
}

// Recognises zero only in the single-digit form "0", which RoundDigits leaves when a value rounds
// to zero.
bool AllZero(const DecimalDigits &d) {
    return d.digits == "0";
}

// A null separator turns grouping off. Otherwise a separator goes before each digit that has a
// nonzero multiple of three digits to its right, so "1234567" becomes "1,234,567". The sign is
// kept out of intPart by FormatFixed.
QString GroupThousands(const QString &intPart, QChar sep) {
    if (sep.isNull())
        return intPart;
    QString out;
    const int n = int(intPart.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += intPart[i];
    }
    return out;
}

} // namespace

// Formats with '.' through FloatToStrDot, then replaces every '.' with the requested separator.
QString FloatToText(double v, int precision, QChar decimal) {
    QString s = FloatToStrDot(v, precision);
    if (decimal != u'.')
        s.replace(u'.', decimal);
    return s;
}

QString FloatToStrLocale(double v) {
    return FloatToText(v, 15, DecimalSeparator());
}

QString FormatFixed(double v, int decimals, QChar decimal, QChar thousands) {
    // NaN and the infinities skip rounding and go straight to NonFiniteText.
    if (!std::isfinite(v))
        return NonFiniteText(v);
    // First takes 15 significant digits, then keeps digits up to the last requested decimal. For
    // example, 1234.5678 (digits "12345678", exponent 3) with 2 decimals keeps 3+1+2 = 6 digits,
    // giving "123457", then "1234" and "57".
    DecimalDigits d = ToDecimalDigits(v, 15);
    RoundDigits(d, d.exponent + 1 + decimals);
    const QString digits = QString::fromStdString(d.digits);
    QString intPart, frac;
    if (AllZero(d)) {
        intPart = QStringLiteral("0");
    } else if (d.exponent >= 0) {
        // When the exponent reaches past the stored digits, the integer part is padded with zeros:
        // "12" with exponent 3 gives "1200".
        intPart = digits.left(d.exponent + 1).leftJustified(d.exponent + 1, u'0');
        frac = digits.mid(d.exponent + 1);
    } else {
        intPart = QStringLiteral("0");
        // With a negative exponent, zeros sit between the point and the first digit: "5" with
        // exponent -3 gives frac "005", i.e. 0.005.
        frac = QString(-d.exponent - 1, u'0') + digits;
    }
    frac = frac.left(decimals).leftJustified(decimals, u'0');
    // The minus sign is dropped once the rounded value is zero, so -0.001 with two decimals prints
    // "0.00".
    QString out = std::signbit(v) && !AllZero(d) ? QStringLiteral("-") : QString();
    out += GroupThousands(intPart, thousands);
    if (decimals > 0)
        out += decimal + frac;
    return out;
}

QString FormatScientific(double v, int precision, int minExpDigits, QChar decimal) {
    if (!std::isfinite(v))
        return NonFiniteText(v);
    // Precision is clamped to 2..17 significant digits. Because the digits come from a 15-digit
    // conversion, any digits past the fifteenth are padding zeros.
    precision = std::clamp(precision, 2, 17);
    DecimalDigits d = ToDecimalDigits(v, 15);
    RoundDigits(d, precision);
    const bool zero = AllZero(d);
    // A value that rounds to zero prints with exponent 0, whatever exponent the conversion
    // reported.
    if (zero)
        d.exponent = 0;
    // Padding back to precision digits undoes RoundDigits' zero trimming: 1.5 at precision 4 goes
    // to ScientificText as "1500".
    d.digits.resize(size_t(precision), '0');
    QString out = std::signbit(v) && !zero ? QStringLiteral("-") : QString();
    out += QString::fromStdString(ScientificText(d, minExpDigits, true)).replace(u'.', decimal);
    return out;
}

// Val-like: leading blanks, a sign, decimal digits or hexadecimal after $, x
// or 0x, nothing after.
bool TextToInt(const QString &text, int64_t *out, bool allow64) {
    IntegerText parts;
    // Every path that returns false leaves *out unwritten.
    if (!SplitIntegerText(text, true, parts))
        return false;
    const uint64_t v = parts.magnitude;
    const bool neg = parts.negative;
    // The negative side allows one more than this limit, so "-2147483648" fits 32 bits and
    // "2147483648" does not.
    const uint64_t limit =
        allow64 ? uint64_t(std::numeric_limits<int64_t>::max()) : uint64_t(INT32_MAX);
    // Unsigned hexadecimal is read as a bit pattern. In 32-bit mode, anything up to $FFFFFFFF is
    // reinterpreted, so "$FFFFFFFF" gives -1. In 64-bit mode, any magnitude is reinterpreted as
    // int64. A minus sign sends hexadecimal to the ordinary range check below.
    if (parts.base == 16 && !neg) {
        // Hexadecimal may spell the bit pattern of a negative number.
        if (!allow64 && v <= 0xFFFFFFFFull) {
            *out = int64_t(int32_t(uint32_t(v)));
            return true;
        }
        if (allow64) {
            *out = int64_t(v);
            return true;
        }
        return false;
    }
    // limit + 1 is computed in uint64, so the 64-bit case (2^63) does not overflow.
    if (v > limit + (neg ? 1 : 0))
        return false;
    *out = neg ? int64_t(0 - v) : int64_t(v);
    return true;
}

bool TextToFloat(const QString &text, double *out, QChar decimal) {
    // Surrounding white space is trimmed; empty text is rejected.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    std::string s;
    s.reserve(size_t(t.size()));
    bool sawSep = false;
    // Only digits, signs, e/E and a single decimal separator pass, and the separator is rewritten
    // as '.'. With ',' as the separator, "1,5" parses and "1.5" is rejected.
    for (QChar c : t) {
        if (c == decimal) {
            if (sawSep)
                return false;
            sawSep = true;
            s += '.';
        } else if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'e' || c == u'E') {
            s += char(c.unicode());
        } else {
            return false;
        }
    }
    const char *b = s.data();
    // std::from_chars does not take a leading '+', so one is skipped here; signs in any other
    // place must be valid exponent signs, as in "+1e+5".
    if (*b == '+')
        ++b;
    double v = 0;
    const auto r = std::from_chars(b, s.data() + s.size(), v);
    // The whole string must be consumed; an out-of-range value makes from_chars report an error,
    // which also returns false.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    *out = v;
    return true;
}

// Format: "%" [index ":"] ["-"] [width] ["." precision] type
QString FormatText(const QString &format, const std::vector<Value> &args) {
    // Every failure goes through Raise with the same EConvertError that quotes the whole format
    // string.
    const auto bad = [&]() -> void {
        Raise(QStringLiteral("EConvertError"),
              QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
    };
    QString out;
    // next is the index of the argument the next specifier reads; an "n:" prefix moves it, so
    // "%1:s %s" reads arguments 1 and then 2.
    size_t next = 0;
    qsizetype i = 0;
    const qsizetype n = format.size();
    while (i < n) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < n && format[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // A '*' takes its value from the next argument, which must be an Int, and consumes it.
        // Otherwise decimal digits are read, capped at 2^20 at each step so a long digit run
        // cannot overflow. Returns false, leaving 0, when neither is present.
        const auto number = [&](int64_t *v) -> bool {
            if (i < n && format[i] == u'*') {
                ++i;
                if (next >= args.size() || args[next].kind != VKind::Int)
                    bad();
                *v = args[next++].i;
                return true;
            }
            bool any = false;
            int64_t x = 0;
            while (i < n && format[i] >= u'0' && format[i] <= u'9') {
                x = std::min<int64_t>(x * 10 + (format[i].unicode() - u'0'), 1 << 20);
                ++i;
                any = true;
            }
            *v = x;
            return any;
        };
        int64_t first = 0;
        // The first number is an argument index if ':' follows it, otherwise the width.
        bool hasFirst = number(&first);
        if (hasFirst && i < n && format[i] == u':') {
            ++i;
            next = size_t(first);
            hasFirst = false;
        }
        bool left = false;
        if (i < n && format[i] == u'-') {
            left = true;
            ++i;
        }
        int64_t width = 0;
        // Without '-', a number already read is the width. After '-' or an index, the width is
        // read anew, as in "%1:8s" or "%-8s".
        if (hasFirst && !left)
            width = first;
        else
            number(&width);
        int64_t prec = -1;
        // A '.' with no digits gives precision 0; without a '.', precision stays -1, meaning "not
        // given".
        if (i < n && format[i] == u'.') {
            ++i;
            if (!number(&prec))
                prec = 0;
        }
        if (i >= n)
            bad();
        // The conversion letter is case-insensitive, and each specifier consumes exactly one
        // argument.
        const QChar type = format[i++].toLower();
        if (next >= args.size())
            bad();
        const Value &a = args[next++];
        QString text;
        switch (type.unicode()) {
        case u'd':
        case u'u':
        case u'x': {
            if (a.kind != VKind::Int)
                bad();
            int64_t v = a.i;
            bool neg = false;
            // The magnitude is taken in unsigned arithmetic so INT64_MIN negates without overflow.
            // The sign goes on after zero padding, so -5 with "%.3d" gives "-005".
            if (type == u'd') {
                neg = v < 0;
                text = QString::number(neg ? 0 - uint64_t(v) : uint64_t(v));
            } else {
                uint64_t u = uint64_t(v);
                // Negatives within the 32-bit range show as their 32-bit pattern, so -1 gives
                // "FFFFFFFF" for 'x' and "4294967295" for 'u'; lower values show as their 64-bit
                // pattern.
                if (v < 0 && v >= INT32_MIN)
                    u = uint32_t(v);
                text = type == u'x' ? QString::number(u, 16).toUpper() : QString::number(u);
            }
            if (prec > text.size())
                text = text.rightJustified(qsizetype(std::min<int64_t>(prec, 1 << 16)), u'0');
            if (neg)
                text.prepend(u'-');
            break;
        }
        case u'f':
        case u'n':
        case u'e':
        case u'g': {
            if (a.kind != VKind::Float)
                bad();
            // Precision is capped at 60 here. Defaults are 2 decimals for 'f' and 'n' and 15
            // digits for 'e'. 'g' uses 15 when precision is absent or 0 and never more than 15.
            const int p = int(std::min<int64_t>(prec, 60));
            if (type == u'f')
                text = FormatFixed(a.f, p < 0 ? 2 : p, DecimalSeparator());
            else if (type == u'n')
                text = FormatFixed(a.f, p < 0 ? 2 : p, DecimalSeparator(), ThousandSeparator());
            else if (type == u'e')
                text = FormatScientific(a.f, p < 0 ? 15 : p, 3, DecimalSeparator());
            else
                text = FloatToText(a.f, p <= 0 ? 15 : std::min(p, 15), DecimalSeparator());
            break;
        }
        case u's':
            if (a.kind != VKind::Str && a.kind != VKind::Char)
                bad();
            text = a.Text();
            // For 's', precision is the maximum number of characters kept.
            if (prec >= 0 && prec < text.size())
                text.truncate(qsizetype(prec));
            break;
        default:
            bad();
        }
        // Width only pads, never cuts. The requested width goes through CheckStringLength before
        // the padded text is built, and the output length goes through it after each specifier.
        if (width > text.size()) {
            CheckStringLength(width);
            text = left ? text.leftJustified(qsizetype(width), u' ')
                        : text.rightJustified(qsizetype(width), u' ');
        }
        out += text;
        CheckStringLength(out.size());
    }
    return out;
}

} // namespace pascal
