/*
 * Rounds with halves to even, turns doubles into "." text in general, fixed and scientific form,
 * parses decimal floats and decimal or hexadecimal integers, and implements a printf-like
 * formatter. Every float path first takes a value apart with ToDecimalDigits or std::to_chars in
 * Fixed, then General, Fixed or ScientificText builds ASCII text, and Latin turns it into a
 * QString. FormatText walks its format once, with one running argument index that "index:" and "*"
 * move. Parsers fill their out-values only on success.
 */
#include "core/util/numbers.h"

#include "core/util/errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

double RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which we never change from
    // round-to-nearest-even.
    return std::nearbyint(value);
}

// NaN has no integer value, so it gives 0; the upper bound compares against 2^63 as a double,
// since casting anything at or beyond it would be undefined.
qint64 RoundHalfEvenInt64(double value) {
    if (std::isnan(value))
        return 0;
    const double r = std::nearbyint(value);
    if (r >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(r);
}

// Saturates the 64-bit result to 32 bits: 3e9 gives 2147483647, 2.5 gives 2.
qint32 RoundHalfEvenInt(double value) {
    const qint64 r = RoundHalfEvenInt64(value);
    if (r > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (r < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(r);
}

// Scientific output with precision-1 fraction digits has precision significant digits: 1234.5 at 3
// is "1.23e+03", giving digits "123" and exponent 3; 1.5 at 15 becomes "15" once trailing zeros
// go. The sign is left to the caller.
DecimalDigits ToDecimalDigits(double value, int precision) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                             precision - 1);
    const std::string text(buf, res.ptr);
    DecimalDigits d;
    const auto e = text.find('e');
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            d.digits += text[i];
    d.exponent = std::stoi(text.substr(e + 1));
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

QString NonFiniteText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Digits "15" with exponent 20 give "1.5E20"; with minExpDigits 3 and forceSign, "1.5E+020". A
// single digit gets no decimal point.
std::string ScientificText(const DecimalDigits &d, int minExpDigits, bool forceSign) {
    std::string out(1, d.digits[0]);
    if (d.digits.size() > 1)
        out += '.' + d.digits.substr(1);
    out += 'E';
    if (d.exponent < 0)
        out += '-';
    else if (forceSign)
        out += '+';
    std::string exp = std::to_string(std::abs(d.exponent));
    if (static_cast<int>(exp.size()) < minExpDigits)
        exp.insert(0, static_cast<size_t>(minExpDigits) - exp.size(), '0');
    return out + exp;
}

namespace {

// Both zeros return "0". Traced examples: 0.000012345 has exponent -5, so it stays fixed as "0."
// plus four zeros plus "12345"; 1e-6 has exponent -6 and becomes "1E-6"; digits "15" with exponent
// 3 give "1500"; digits "12345" with exponent 3 give "1234.5".
std::string General(double value, int precision) {
    if (precision < 1)
        precision = 1;
    if (precision > 17)
        precision = 17;
    if (value == 0)
        return "0";
    const DecimalDigits d = ToDecimalDigits(value, precision);
    std::string out = value < 0 ? "-" : "";
    if (d.exponent < -5 || d.exponent >= precision)
        return out + ScientificText(d, 0, false);
    if (d.exponent < 0)
        return out + "0." + std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    const size_t intDigits = static_cast<size_t>(d.exponent) + 1;
    if (d.digits.size() <= intDigits)
        return out + d.digits + std::string(intDigits - d.digits.size(), '0');
    return out + d.digits.substr(0, intDigits) + '.' + d.digits.substr(intDigits);
}

// The 400-byte buffer holds the widest double, about 309 integer digits plus 18 decimals. A result
// made only of "-", "0" and "." loses its minus sign: -0.0001 at 2 decimals gives "0.00".
std::string Fixed(double value, int decimals) {
    decimals = std::clamp(decimals, 0, 18);
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string out(buf, res.ptr);
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

QString Latin(const std::string &s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

QString FloatToStrDot(double value, int precision) {
    if (!std::isfinite(value))
        return NonFiniteText(value);
    return Latin(General(value, precision));
}

QString FloatToFixedDot(double value, int decimals) {
    if (!std::isfinite(value))
        return NonFiniteText(value);
    return Latin(Fixed(value, decimals));
}

// Only blanks and tabs are skipped in front; anything after the number, including trailing blanks,
// makes the text invalid.
bool ParseFloatDot(QStringView text, double &value) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    std::string s;
    s.reserve(static_cast<size_t>(text.size() - i));
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Only the characters of a plain decimal number; this also keeps out
        // "inf" and "nan", which from_chars would take.
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-'))
            return false;
        s += static_cast<char>(c);
    }
    size_t start = 0;
    bool negative = false;
    // The sign is handled here because std::from_chars does not accept a leading "+".
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        start = 1;
    }
    // After the sign there must be a digit or ".", which rejects "e5", "--1" and a lone sign.
    if (start >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[start])) || s[start] == '.'))
        return false;
    double v = 0;
    auto res = std::from_chars(s.data() + start, s.data() + s.size(), v, std::chars_format::general);
    // Out-of-range text such as "1e999" fails here, as does any text that from_chars does not
    // consume to the end.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return false;
    value = negative ? -v : v;
    return true;
}

int HexDigitValue(QChar ch) {
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The result is built in a local struct and copied out only on success. "0x" needs a following
// character, so "0" alone stays decimal; text that ends after the sign or prefix, such as "$" or
// "-", fails.
bool SplitIntegerText(QStringView text, bool bareX, IntegerText &parts) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    IntegerText p;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        p.negative = text[i++] == u'-';
    if (i < text.size() && (text[i] == u'$' || (bareX && (text[i] == u'x' || text[i] == u'X')))) {
        p.base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        p.base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    const auto base = static_cast<quint64>(p.base);
    for (; i < text.size(); ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0 || digit >= p.base)
            return false;
        // magnitude*base+digit stays within 64 bits exactly when magnitude <= (max-digit)/base,
        // checked before multiplying.
        if (p.magnitude > (std::numeric_limits<quint64>::max() - static_cast<quint64>(digit)) / base)
            return false;
        p.magnitude = p.magnitude * base + static_cast<quint64>(digit);
    }
    parts = p;
    return true;
}

bool ParseIntText(QStringView text, qint32 &value) {
    IntegerText p;
    // Anything beyond 32 bits is rejected before the base-specific handling.
    if (!SplitIntegerText(text, false, p) || p.magnitude > 0xFFFFFFFFull)
        return false;
    qint64 v;
    if (p.base == 16) {
        // "$FFFFFFFF" is -1, as a 32-bit hexadecimal constant reads.
        v = static_cast<qint32>(static_cast<quint32>(p.magnitude));
        if (p.negative)
            v = -v;
    } else {
        // Decimal text must fit the signed range: "-2147483648" passes, "2147483648" fails.
        v = p.negative ? -static_cast<qint64>(p.magnitude) : static_cast<qint64>(p.magnitude);
        if (v > std::numeric_limits<qint32>::max() || v < std::numeric_limits<qint32>::min())
            return false;
    }
    value = static_cast<qint32>(v);
    return true;
}

namespace {

[[noreturn]] void BadFormat(QStringView format) {
    throw EZuError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

// Commas go in every three digits leftwards from the decimal point, leaving the sign alone:
// "-1234567.50" becomes "-1,234,567.50". Inserting at the rightmost position first keeps the
// positions to its left valid.
std::string GroupThousands(const std::string &fixed) {
    size_t begin = fixed[0] == '-' ? 1 : 0;
    size_t end = fixed.find('.');
    if (end == std::string::npos)
        end = fixed.size();
    std::string out = fixed;
    for (size_t pos = end; pos > begin + 3;) {
        pos -= 3;
        out.insert(pos, 1, ',');
    }
    return out;
}

} // namespace

QString FormatText(QStringView format, std::initializer_list<TFormatArg> args) {
    const TFormatArg *argv = args.begin();
    const qsizetype argc = static_cast<qsizetype>(args.size());
    // The running argument index, used by each conversion and by every "*".
    qsizetype next = 0;
    QString out;
    out.reserve(format.size() + 16);

    // A "*" must take a signed integer argument; anything else or a missing argument throws.
    const auto takeInt = [&](qsizetype index) -> qint64 {
        if (index >= argc || argv[index].kind() != TFormatArg::Kind::Signed)
            BadFormat(format);
        return argv[index].AsSigned();
    };

    qsizetype i = 0;
    const qsizetype n = format.size();
    while (i < n) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        if (++i >= n)
            BadFormat(format);
        if (format[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // Number or "*" that may be an index, a width or a precision.
        const auto readNumber = [&](qint64 &value) -> bool {
            if (i < n && format[i] == u'*') {
                ++i;
                value = takeInt(next++);
                return true;
            }
            bool any = false;
            value = 0;
            while (i < n && format[i] >= u'0' && format[i] <= u'9') {
                value = value * 10 + (format[i].unicode() - u'0');
                // Caps a written number at 100000, so a huge width cannot make an enormous padding
                // string.
                if (value > 100000)
                    BadFormat(format);
                any = true;
                ++i;
            }
            return any;
        };
        qint64 number = 0;
        bool left = false;
        qint64 width = -1;
        qint64 precision = -1;
        bool have = readNumber(number);
        // A number followed by ":" is an argument index that resets the running index, so "%1:s
        // %0:s" prints its two arguments swapped.
        if (have && i < n && format[i] == u':') {
            next = number;
            ++i;
            have = false;
        }
        // "-" is accepted only before any width, so "%-5d" works while "%5-d" reaches "-" as the
        // type and throws.
        if (!have && i < n && format[i] == u'-') {
            left = true;
            ++i;
        }
        if (!have)
            have = readNumber(number);
        if (have)
            width = number;
        // A "." with no digits after it means precision 0.
        if (i < n && format[i] == u'.') {
            ++i;
            if (!readNumber(precision))
                precision = 0;
        }
        // A negative index can come only from a "*" argument used as an index.
        if (i >= n || next >= argc || next < 0)
            BadFormat(format);
        const QChar type = format[i++].toLower();
        const TFormatArg &arg = argv[next++];
        using K = TFormatArg::Kind;
        std::string piece;
        QString text;
        bool isText = false;
        switch (type.unicode()) {
        case u'd':
        case u'u': {
            if (arg.kind() == K::Float || arg.kind() == K::Text)
                BadFormat(format);
            bool negative = false;
            quint64 magnitude;
            // "u" of a signed argument takes its low 32 bits, so -1 prints as 4294967295.
            if (type == u'u' && arg.kind() == K::Signed) {
                magnitude = static_cast<quint32>(arg.AsSigned());
            } else if (arg.kind() == K::Signed) {
                negative = arg.AsSigned() < 0;
                // Negating in unsigned arithmetic keeps the most negative 64-bit value from
                // overflowing.
                magnitude = negative ? 0 - static_cast<quint64>(arg.AsSigned())
                                     : static_cast<quint64>(arg.AsSigned());
            } else {
                magnitude = arg.AsUnsigned();
            }
            piece = std::to_string(magnitude);
            // Precision pads only the digits, and the sign goes in front afterwards: "%.4d" of -5
            // gives "-0005".
            if (precision > static_cast<qint64>(piece.size()))
                piece.insert(0, static_cast<size_t>(precision) - piece.size(), '0');
            if (negative)
                piece.insert(0, 1, '-');
            break;
        }
        case u'x': {
            if (arg.kind() == K::Float || arg.kind() == K::Text)
                BadFormat(format);
            // A negative 32-bit value shows as its two's complement.
            quint64 v = arg.kind() == K::Signed
                            ? (arg.AsSigned() >= std::numeric_limits<qint32>::min() && arg.AsSigned() < 0
                                   ? static_cast<quint32>(arg.AsSigned())
                                   : static_cast<quint64>(arg.AsSigned()))
                            : arg.AsUnsigned();
            char buf[32];
            auto res = std::to_chars(buf, buf + sizeof buf, v, 16);
            piece.assign(buf, res.ptr);
            for (char &ch : piece)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (precision > static_cast<qint64>(piece.size()))
                piece.insert(0, static_cast<size_t>(precision) - piece.size(), '0');
            break;
        }
        case u'f':
        case u'n':
        case u'e':
        case u'g': {
            double v;
            if (arg.kind() == K::Float)
                v = arg.AsFloat();
            else
                BadFormat(format);
            // Infinity and NaN become text, so width padding still applies to them.
            if (!std::isfinite(v)) {
                text = NonFiniteText(v);
                isText = true;
                break;
            }
            if (type == u'f')
                piece = Fixed(v, precision < 0 ? 2 : static_cast<int>(precision));
            else if (type == u'n')
                piece = GroupThousands(Fixed(v, precision < 0 ? 2 : static_cast<int>(precision)));
            else if (type == u'g')
                piece = General(v, precision < 0 ? 15 : static_cast<int>(precision));
            else {
                // Precision counts all significant digits here; the resize puts back the zeros
                // ToDecimalDigits stripped, so "%.4e" of 1.5 gives "1.500E+000".
                const int digits = std::clamp(precision < 0 ? 15 : static_cast<int>(precision), 1, 17);
                DecimalDigits d = ToDecimalDigits(v, digits);
                d.digits.resize(static_cast<size_t>(digits), '0');
                piece = (v < 0 ? "-" : "") + ScientificText(d, 3, true);
            }
            break;
        }
        case u's':
            if (arg.kind() != K::Text)
                BadFormat(format);
            text = arg.AsText();
            if (precision >= 0 && precision < text.size())
                text.truncate(static_cast<qsizetype>(precision));
            isText = true;
            break;
        default:
            BadFormat(format);
        }
        if (!isText)
            text = Latin(piece);
        // A negative width, possible through "*", adds no padding.
        if (width > text.size()) {
            const QString pad(static_cast<qsizetype>(width) - text.size(), u' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

QString FormatWithDot(QStringView format, std::initializer_list<TFormatArg> args) {
    QString s = FormatText(format, args);
    // Runs over the whole result, so commas from "n" grouping also become dots.
    s.replace(u',', u'.');
    return s;
}
