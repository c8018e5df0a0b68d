// The standard routines declared by their Pascal headers, as a host would
// declare its own.

#include "graphics/script/pascal/runtime_library.h"

#include <cmath>

namespace pascal {

namespace {

// The length check runs before wrapping, for results whose size the script controls.
Value Str(QString s) {
    CheckStringLength(s.size());
    return Value::Str(std::move(s));
}

double Checked(double r, double x) {
    // Raises only when the result became NaN or infinite from an input that was not. Sqrt(-1)
    // gives EInvalidOp and Exp(1000) gives EOverflow, while a NaN input passes through unchanged.
    if (std::isnan(r) && !std::isnan(x))
        Raise(QStringLiteral("EInvalidOp"), QStringLiteral("Invalid floating point operation"));
    if (std::isinf(r) && std::isfinite(x))
        Raise(QStringLiteral("EOverflow"), QStringLiteral("Floating point overflow"));
    return r;
}

int64_t ToInt64(double v) {
    // Both bounds are exactly 2^63 as doubles. A value of 2^63 or more would overflow the cast,
    // while -2^63 itself still fits.
    if (!std::isfinite(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0)
        Raise(QStringLiteral("EInvalidOp"), QStringLiteral("Invalid floating point operation"));
    return int64_t(v);
}

// Delphi's Trim family removes every character up to the blank.
QString TrimText(const QString &s, bool left, bool right) {
    // Code points up to 32 include tab, CR and LF, so "\t a \r\n" trims to "a".
    qsizetype b = 0, e = s.size();
    if (left)
        while (b < e && s[b].unicode() <= 32)
            ++b;
    if (right)
        while (e > b && s[e - 1].unicode() <= 32)
            --e;
    return s.mid(b, e - b);
}

// Only ASCII letters change, so upper-casing "Ärger" gives "ÄRGER". The Ansi variants below use
// QString's full Unicode mapping instead.
QString AsciiCase(QString s, bool upper) {
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        if (upper && u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - 32));
        else if (!upper && u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + 32));
    }
    return s;
}

QString CopyText(const QString &s, int64_t index, int64_t count) {
    // Index is 1-based, and an index below 1 counts as 1. So ("abcdef", 0, 3) gives "abc", and
    // ("abc", 2, 99) gives "bc" because mid stops at the end.
    if (index < 1)
        index = 1;
    if (index > s.size() || count <= 0)
        return QString();
    return s.mid(qsizetype(index - 1), qsizetype(std::min<int64_t>(count, s.size())));
}

[[noreturn]] void NotInteger(const QString &s) {
    Raise(QStringLiteral("EConvertError"),
          QStringLiteral("'%1' is not a valid integer value").arg(s));
}

} // namespace

std::vector<LibraryEntry> StandardLibrary() {
    std::vector<LibraryEntry> lib;
    // Entries default to pure and visible. Delete, Insert and Randomize pass false for pure, and
    // CopyString is added hidden.
    const auto add = [&](const char *decl, NativeFn fn, bool pure = true, bool hidden = false) {
        lib.push_back({decl, std::move(fn), pure, hidden});
    };

    // Strings.
    add("function IntToStr(Value: Int64): string;",
        [](NativeCall &c) { return Value::Str(QString::number(c.Int(0))); });
    add("function StrToInt(const S: string): Integer;", [](NativeCall &c) {
        int64_t v;
        if (!TextToInt(c.Str(0), &v, false))
            NotInteger(c.Str(0));
        return Value::Int(v);
    });
    add("function StrToIntDef(const S: string; Default: Integer): Integer;", [](NativeCall &c) {
        int64_t v;
        return Value::Int(TextToInt(c.Str(0), &v, false) ? v : c.Int(1));
    });
    add("function StrToInt64(const S: string): Int64;", [](NativeCall &c) {
        int64_t v;
        if (!TextToInt(c.Str(0), &v, true))
            NotInteger(c.Str(0));
        return Value::Int(v);
    });
    add("function StrToInt64Def(const S: string; Default: Int64): Int64;", [](NativeCall &c) {
        int64_t v;
        return Value::Int(TextToInt(c.Str(0), &v, true) ? v : c.Int(1));
    });
    add("function IntToHex(Value: Int64; Digits: Integer): string;", [](NativeCall &c) {
        const int64_t v = c.Int(0);
        // A negative Integer shows its 32-bit pattern, as the Integer overload does.
        const uint64_t u = v < 0 && v >= INT32_MIN ? uint64_t(uint32_t(v)) : uint64_t(v);
        // For example, IntToHex(-1, 4) gives "FFFFFFFF", and IntToHex(255, 4) gives "00FF".
        // rightJustified pads but never truncates, and a value below INT32_MIN shows all 16
        // digits.
        const int digits = int(std::clamp<int64_t>(c.Int(1), 0, 32));
        return Value::Str(QString::number(u, 16).toUpper().rightJustified(digits, u'0'));
    });
    add("function FloatToStr(Value: Extended): string;",
        [](NativeCall &c) { return Value::Str(FloatToStrLocale(c.Float(0))); });
    add("function StrToFloat(const S: string): Extended;", [](NativeCall &c) {
        double v;
        // The text is parsed with the separator that DecimalSeparator() returns, the same call the
        // Def variant uses.
        if (!TextToFloat(c.Str(0), &v, DecimalSeparator()))
            Raise(QStringLiteral("EConvertError"),
                  QStringLiteral("'%1' is not a valid floating point value").arg(c.Str(0)));
        return Value::Float(v);
    });
    add("function StrToFloatDef(const S: string; Default: Extended): Extended;", [](NativeCall &c) {
        double v;
        return Value::Float(TextToFloat(c.Str(0), &v, DecimalSeparator()) ? v : c.Float(1));
    });
    add("function Format(const Fmt: string; const Args: array of const): string;",
        [](NativeCall &c) { return Value::Str(FormatText(c.Str(0), c.Items(1))); });
    add("function UpperCase(const S: string): string;",
        [](NativeCall &c) { return Value::Str(AsciiCase(c.Str(0), true)); });
    add("function LowerCase(const S: string): string;",
        [](NativeCall &c) { return Value::Str(AsciiCase(c.Str(0), false)); });
    add("function AnsiUpperCase(const S: string): string;",
        [](NativeCall &c) { return Value::Str(c.Str(0).toUpper()); });
    add("function AnsiLowerCase(const S: string): string;",
        [](NativeCall &c) { return Value::Str(c.Str(0).toLower()); });
    add("function Trim(const S: string): string;",
        [](NativeCall &c) { return Value::Str(TrimText(c.Str(0), true, true)); });
    add("function TrimLeft(const S: string): string;",
        [](NativeCall &c) { return Value::Str(TrimText(c.Str(0), true, false)); });
    add("function TrimRight(const S: string): string;",
        [](NativeCall &c) { return Value::Str(TrimText(c.Str(0), false, true)); });
    add("function Pos(const SubStr, S: string): Integer;", [](NativeCall &c) {
        const QString sub = c.Str(0);
        // A missing substring gives indexOf -1, so the result is 0. An empty substring also gives
        // 0, and Pos('c', 'abc') gives 3.
        return Value::Int(sub.isEmpty() ? 0 : c.Str(1).indexOf(sub) + 1);
    });
    add(
        "function CopyString(const S: string; Index, Count: Integer): string;",
        [](NativeCall &c) { return Value::Str(CopyText(c.Str(0), c.Int(1), c.Int(2))); }, true,
        true);
    add(
        "procedure Delete(var S: string; Index, Count: Integer);",
        [](NativeCall &c) {
            QString s = c.Str(0);
            const int64_t index = c.Int(1), count = c.Int(2);
            // An index outside 1..Length or a non-positive count leaves S untouched, without
            // writing it back. Delete('abcdef', 5, 10) leaves "abcd".
            if (index < 1 || index > s.size() || count <= 0)
                return Value();
            s.remove(qsizetype(index - 1), qsizetype(std::min<int64_t>(count, s.size())));
            c.Set(0, Value::Str(s));
            return Value();
        },
        false);
    add(
        "procedure Insert(const Source: string; var S: string; Index: Integer);",
        [](NativeCall &c) {
            QString s = c.Str(1);
            // The index is clamped, so 0 inserts at the front and any index past the end appends.
            // The combined length is checked before the insert.
            const int64_t index = std::clamp<int64_t>(c.Int(2), 1, s.size() + 1);
            CheckStringLength(int64_t(s.size()) + c.Str(0).size());
            s.insert(qsizetype(index - 1), c.Str(0));
            c.Set(1, Value::Str(s));
            return Value();
        },
        false);
    add("function Chr(X: Integer): Char;",
        [](NativeCall &c) { return Value::Char(char16_t(c.Int(0))); });
    add("function StringOfChar(Ch: Char; Count: Integer): string;", [](NativeCall &c) {
        // A negative count gives an empty string.
        const int64_t n = std::max<int64_t>(c.Int(1), 0);
        CheckStringLength(n);
        return Value::Str(QString(qsizetype(n), QChar(c.Char(0))));
    });
    add("function CompareStr(const S1, S2: string): Integer;",
        [](NativeCall &c) { return Value::Int(QString::compare(c.Str(0), c.Str(1))); });
    add("function CompareText(const S1, S2: string): Integer;", [](NativeCall &c) {
        return Value::Int(QString::compare(AsciiCase(c.Str(0), false), AsciiCase(c.Str(1), false)));
    });
    add("function SameText(const S1, S2: string): Boolean;", [](NativeCall &c) {
        return Value::Bool(AsciiCase(c.Str(0), false) == AsciiCase(c.Str(1), false));
    });
    add("function StringReplace(const S, OldPattern, NewPattern: string; Flags: TReplaceFlags): "
        "string;",
        [](NativeCall &c) {
            const QString s = c.Str(0), old = c.Str(1), rep = c.Str(2);
            const Value flags = c.Arg(3);
            // Member 0 of the flag set selects replacing every occurrence, and member 1 selects
            // matching without regard to case.
            const bool all = SetOf(flags).Has(0);
            const Qt::CaseSensitivity cs =
                SetOf(flags).Has(1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // An empty pattern returns S as it is; indexOf would otherwise find it at every
            // position.
            if (old.isEmpty())
                return Value::Str(s);
            QString out;
            qsizetype from = 0;
            for (;;) {
                const qsizetype at = s.indexOf(old, from, cs);
                if (at < 0)
                    break;
                out += s.mid(from, at - from) + rep;
                // The length is checked after each piece, so runaway growth stops early. Replacing
                // "a" with "bb" everywhere in "aaa" gives "bbbbbb".
                CheckStringLength(out.size());
                // The search resumes after the match, so inserted text is never searched again.
                from = at + old.size();
                if (!all)
                    break;
            }
            return Str(out + s.mid(from));
        });
    add("function VarToStr(const V: Variant): string;", [](NativeCall &c) {
        const Value v = c.Arg(0);
        // Null becomes an empty string; any other value is converted to the routine's declared
        // result type.
        if (v.kind == VKind::Null)
            return Value::Str(QString());
        return VariantTo(v, c.Callee().result);
    });

    // Numbers.
    add("function Sqrt(X: Extended): Extended;",
        [](NativeCall &c) { return Value::Float(Checked(std::sqrt(c.Float(0)), c.Float(0))); });
    add("function Sin(X: Extended): Extended;",
        [](NativeCall &c) { return Value::Float(Checked(std::sin(c.Float(0)), c.Float(0))); });
    add("function Cos(X: Extended): Extended;",
        [](NativeCall &c) { return Value::Float(Checked(std::cos(c.Float(0)), c.Float(0))); });
    // No check is needed here, since atan is finite for every input that is not NaN.
    add("function ArcTan(X: Extended): Extended;",
        [](NativeCall &c) { return Value::Float(std::atan(c.Float(0))); });
    add("function Exp(X: Extended): Extended;",
        [](NativeCall &c) { return Value::Float(Checked(std::exp(c.Float(0)), c.Float(0))); });
    add("function Ln(X: Extended): Extended;", [](NativeCall &c) {
        const double x = c.Float(0);
        // Zero is rejected too, so Ln(0) raises instead of returning minus infinity.
        if (x <= 0)
            Raise(QStringLiteral("EInvalidOp"), QStringLiteral("Invalid floating point operation"));
        return Value::Float(std::log(x));
    });
    add("function Pi: Extended;", [](NativeCall &) { return Value::Float(M_PI); });
    // nearbyint follows the current rounding mode, which by default rounds halves to even:
    // Round(2.5) gives 2 and Round(3.5) gives 4.
    add("function Round(X: Extended): Int64;",
        [](NativeCall &c) { return Value::Int(ToInt64(std::nearbyint(c.Float(0)))); });
    add("function Trunc(X: Extended): Int64;",
        [](NativeCall &c) { return Value::Int(ToInt64(std::trunc(c.Float(0)))); });
    add("function Frac(X: Extended): Extended;", [](NativeCall &c) {
        const double x = c.Float(0);
        // A non-finite input raises EInvalidOp through Checked, because the NaN result comes from
        // the non-NaN 0 passed with it.
        return Value::Float(std::isfinite(x) ? x - std::trunc(x) : Checked(NAN, 0));
    });
    add("function Int(X: Extended): Extended;",
        [](NativeCall &c) { return Value::Float(std::trunc(c.Float(0))); });
    add(
        "procedure Randomize;",
        [](NativeCall &) {
            // The generator comes from the static Runtime::Rng(), not from the current run's
            // Runtime.
            Runtime::Rng().seed(std::random_device{}());
            return Value();
        },
        false);

    // The date routines are appended after the string and number routines.
    for (LibraryEntry &e : DateLibrary())
        lib.push_back(std::move(e));
    return lib;
}

} // namespace pascal
