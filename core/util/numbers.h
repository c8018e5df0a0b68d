#pragma once
// Numbers as the program writes and reads them: rounding with halves to the
// even neighbour, float text with "." whatever the locale, and the one
// printf-like formatter. Qt's application object calls setlocale(), so the C
// library's printf family would write "1,5" under a German locale; everything
// here goes through std::to_chars / std::from_chars instead.

#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);
// The same as an integer; NaN gives 0 and values beyond the range saturate.
qint32 RoundHalfEvenInt(double value);
qint64 RoundHalfEvenInt64(double value);

// General form with `precision` significant digits: fixed notation
// when -5 <= decimal exponent < precision, otherwise scientific ("1E-6",
// "1.5E20"); trailing zeros dropped; "NAN", "INF", "-INF" for the specials.
QString FloatToStrDot(double value, int precision = 15);
// Fixed notation with `decimals` decimals ("%0.3f"); a value that rounds to
// zero is written without a minus sign.
QString FloatToFixedDot(double value, int decimals);

// The pieces every float formatter builds on, for formatters with rules of
// their own (the script interpreter's locale-aware FloatToStr and Format).
// Significant digits of a finite |value| rounded to `precision` (1..17)
// digits, trailing zeros dropped, and the decimal exponent of the first
// digit (value = d.ddd x 10^exponent); zero is "0" with exponent 0.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};
DecimalDigits ToDecimalDigits(double value, int precision);
// "d.ddd" + "E" + exponent: the exponent's "+" only when `forceSign`, and at
// least `minExpDigits` digits.
std::string ScientificText(const DecimalDigits &d, int minExpDigits, bool forceSign);
// "NAN", "INF" or "-INF".
QString NonFiniteText(double value);

// Strict decimal number with "." (leading blanks and a sign allowed, an
// exponent allowed, nothing after the number). False leaves value unchanged.
bool ParseFloatDot(QStringView text, double &value);
// 0..15 for an ASCII hexadecimal digit, -1 for anything else.
int HexDigitValue(QChar c);
// An integer's text taken apart: leading blanks, a sign, "$" or "0x" (and a
// bare "x" when `bareX`) for hexadecimal, then digits of that base up to the
// end. False for anything else or a magnitude beyond 64 bits.
struct IntegerText {
    bool negative = false;
    int base = 10;
    quint64 magnitude = 0;
};
bool SplitIntegerText(QStringView text, bool bareX, IntegerText &parts);
// Integer as the settings files write it: leading blanks, a sign, decimal
// digits, or hexadecimal after "$" or "0x"; nothing after. Must fit 32 bits.
bool ParseIntText(QStringView text, qint32 &value);

// One argument of FormatText / FormatWithDot.
class TFormatArg {
public:
    enum class Kind { Signed, Unsigned, Float, Text };

    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t>)
    TFormatArg(T v) {
        if constexpr (std::signed_integral<T>) {
            kind_ = Kind::Signed;
            i_ = static_cast<qint64>(v);
        } else {
            kind_ = Kind::Unsigned;
            u_ = static_cast<quint64>(v);
        }
    }
    TFormatArg(double v) : kind_(Kind::Float), f_(v) {}
    TFormatArg(float v) : kind_(Kind::Float), f_(static_cast<double>(v)) {}
    TFormatArg(const QString &v) : kind_(Kind::Text), s_(v) {}
    TFormatArg(QStringView v) : kind_(Kind::Text), s_(v.toString()) {}
    TFormatArg(const char *utf8) : kind_(Kind::Text), s_(QString::fromUtf8(utf8)) {}

    Kind kind() const { return kind_; }
    qint64 AsSigned() const { return i_; }
    quint64 AsUnsigned() const { return u_; }
    double AsFloat() const { return f_; }
    const QString &AsText() const { return s_; }

private:
    Kind kind_;
    qint64 i_ = 0;
    quint64 u_ = 0;
    double f_ = 0;
    QString s_;
};

// Format: "%" [index ":"] ["-"] [width] ["." precision] type, with
// "*" for width or precision taken from the arguments, "%%" for a percent sign.
// Types: d (precision = minimum digits), u, x (upper-case hexadecimal), f
// (precision = decimals, default 2), n (f with thousands separators), e
// (d.ddd..E+ddd, precision = digits, default 15), g (general, default 15), s.
// Always "." as decimal separator. A malformed format or a missing or
// mismatched argument throws EZuError; the format must be a literal of ours,
// never text read from a file.
QString FormatText(QStringView format, std::initializer_list<TFormatArg> args);

// FormatText, then every "," of the result replaced by "." (including commas
// of the format itself and of text arguments).
QString FormatWithDot(QStringView format, std::initializer_list<TFormatArg> args);
