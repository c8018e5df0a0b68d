// Variant conversions and operators, following the Delphi rules in the
// cases scripts meet: strings convert to numbers when a number is wanted,
// Unassigned reads as 0 or '', Null does not convert.

#include "graphics/script/pascal/runtime_library.h"

#include <cmath>

namespace pascal {

// Names a variant's run-time kind as it appears in conversion messages; a Char reports as String,
// and aggregates, sets, objects and refs as Unknown.
QString VariantTypeName(const Value &v) {
    switch (v.kind) {
    case VKind::Empty:
        return QStringLiteral("Empty");
    case VKind::Null:
        return QStringLiteral("Null");
    case VKind::Bool:
        return QStringLiteral("Boolean");
    case VKind::Int:
        return QStringLiteral("Int64");
    case VKind::Char:
    case VKind::Str:
        return QStringLiteral("String");
    case VKind::Float:
        return QStringLiteral("Double");
    default:
        return QStringLiteral("Unknown");
    }
}

namespace {

// Raises EVariantError, for example "Could not convert variant of type (String) into type
// (Boolean)".
[[noreturn]] void CannotConvert(const Value &v, const QString &to) {
    Raise(QStringLiteral("EVariantError"),
          QStringLiteral("Could not convert variant of type (%1) into type (%2)")
              .arg(VariantTypeName(v), to));
}

// Numbers in call texts and templates are written with a full stop; the
// locale's separator is accepted too.
bool TextNumber(const QString &s, double *out) {
    // Tries the full stop first, then the locale's separator, so "2.5" reads the same under any
    // locale.
    return TextToFloat(s, out, u'.') || TextToFloat(s, out, DecimalSeparator());
}

// Empty reads as 0 and True as -1.
int64_t ToInt(const Value &v, const QString &to) {
    switch (v.kind) {
    case VKind::Empty:
        return 0;
    case VKind::Bool:
        return v.i ? -1 : 0;
    case VKind::Int:
        return v.i;
    case VKind::Float:
        // Floats round to the nearest integer; values that are not finite or whose size is at
        // least 9.2e18 are refused, which keeps the result inside the Int64 range.
        if (!std::isfinite(v.f) || std::fabs(v.f) >= 9.2e18)
            CannotConvert(v, to);
        return int64_t(std::nearbyint(v.f));
    case VKind::Char:
    case VKind::Str: {
        const QString s = v.Text();
        int64_t i;
        // Integer text is tried first so large values keep full precision; other numeric text such
        // as "3.7" falls back to the float reading and rounds to 4.
        if (TextToInt(s, &i, true))
            return i;
        double d;
        if (TextNumber(s, &d) && std::isfinite(d) && std::fabs(d) < 9.2e18)
            return int64_t(std::nearbyint(d));
        CannotConvert(v, to);
    }
    default:
        CannotConvert(v, to);
    }
}

// Operands of the variant operators compute in Int64.
int64_t ToInt64(const Value &v) {
    return ToInt(v, QStringLiteral("Int64"));
}

double ToFloatValue(const Value &v) {
    switch (v.kind) {
    case VKind::Empty:
        return 0;
    case VKind::Bool:
        // True is -1.0 here too, matching ToInt.
        return v.i ? -1 : 0;
    case VKind::Int:
        return double(v.i);
    case VKind::Float:
        return v.f;
    case VKind::Char:
    case VKind::Str: {
        double d;
        // Text that is not a number raises instead of reading as 0.
        if (TextNumber(v.Text(), &d))
            return d;
        CannotConvert(v, QStringLiteral("Double"));
    }
    default:
        CannotConvert(v, QStringLiteral("Double"));
    }
}

QString ToText(const Value &v) {
    switch (v.kind) {
    case VKind::Empty:
        return QString();
    case VKind::Bool:
        return v.i ? QStringLiteral("True") : QStringLiteral("False");
    case VKind::Int:
        return QString::number(v.i);
    case VKind::Float:
        // Floats are written in the locale's format.
        return FloatToStrLocale(v.f);
    case VKind::Char:
    case VKind::Str:
        return v.Text();
    default:
        CannotConvert(v, QStringLiteral("String"));
    }
}

bool ToBool(const Value &v) {
    switch (v.kind) {
    case VKind::Empty:
        return false;
    case VKind::Bool:
    case VKind::Int:
        return v.i != 0;
    case VKind::Float:
        return v.f != 0;
    case VKind::Char:
    case VKind::Str: {
        // Accepts "true" or "false" in any case with surrounding spaces, otherwise any number with
        // non-zero meaning true, so " 0.0 " is False.
        const QString s = v.Text().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d;
        if (TextNumber(s, &d))
            return d != 0;
        CannotConvert(v, QStringLiteral("Boolean"));
    }
    default:
        CannotConvert(v, QStringLiteral("Boolean"));
    }
}

bool IsText(const Value &v) {
    return v.kind == VKind::Str || v.kind == VKind::Char;
}
bool IsIntLike(const Value &v) {
    // Empty counts as an integer since it reads as 0.
    return v.kind == VKind::Int || v.kind == VKind::Bool || v.kind == VKind::Empty;
}

// A string operand in arithmetic: an integer when it reads as one.
Value Numeric(const Value &v) {
    // A text operand becomes Int when it parses as an integer and Float otherwise; text that is
    // neither raises in ToFloatValue.
    if (!IsText(v))
        return v;
    int64_t i;
    if (TextToInt(v.Text(), &i, true))
        return Value::Int(i);
    return Value::Float(ToFloatValue(v));
}

} // namespace

Value VariantTo(const Value &v, const Type *t) {
    // Null converts only to Variant; any other target raises.
    if (v.kind == VKind::Null && t->kind != TypeKind::Variant)
        CannotConvert(v, TypeName(t));
    switch (t->kind) {
    case TypeKind::Int:
    case TypeKind::Enum:
        // Integer and enumeration targets take the Int64 reading passed through WrapTo with the
        // target type.
        return Value::Int(WrapTo(ToInt(v, TypeName(t)), t));
    case TypeKind::Bool:
        return Value::Bool(ToBool(v));
    case TypeKind::Char: {
        if (v.kind == VKind::Char)
            return v;
        if (v.kind == VKind::Empty)
            return Value::Char(0);
        const QString s = ToText(v);
        // Only a one-character text converts, so "ab" or "" raises.
        if (s.size() != 1)
            CannotConvert(v, QStringLiteral("Char"));
        return Value::Char(s[0].unicode());
    }
    case TypeKind::Float: {
        const double d = ToFloatValue(v);
        // Targets stored as Single are narrowed through ToSingle.
        return Value::Float(t->single ? ToSingle(d) : d);
    }
    case TypeKind::String:
        return Value::Str(ToText(v));
    case TypeKind::Variant:
        return v;
    default:
        CannotConvert(v, TypeName(t));
    }
}

Value VariantUnary(ast::Op op, const Value &v) {
    // Null passes through unary operators unchanged.
    if (v.kind == VKind::Null)
        return v;
    if (op == ast::Op::Not) {
        // not on a Boolean is logical; on anything else it is the bitwise complement of the Int64
        // value, so not 5 gives -6.
        if (v.kind == VKind::Bool)
            return Value::Bool(v.i == 0);
        return Value::Int(~ToInt64(v));
    }
    const Value n = Numeric(v);
    if (n.kind == VKind::Float)
        return Value::Float(-n.f);
    // Negates through unsigned subtraction, so the Int64 minimum wraps to itself instead of
    // overflowing.
    return Value::Int(int64_t(0 - uint64_t(ToInt64(n))));
}

Value VariantArithmetic(ast::Op op, const Value &l, const Value &r) {
    // Null on either side makes the result Null.
    if (l.kind == VKind::Null || r.kind == VKind::Null)
        return Value::Null();
    using ast::Op;
    // Two texts under + concatenate, checked against the string limit; a text with a number goes
    // on to arithmetic, so '2' + 3 gives 5.
    if (op == Op::Add && IsText(l) && IsText(r)) {
        CheckStringLength(int64_t(l.Text().size()) + r.Text().size());
        return Value::Str(l.Text() + r.Text());
    }
    // and, or and xor are logical for two Booleans and bitwise on Int64 otherwise, so True and 6
    // gives -1 and 6, which is 6.
    if (op == Op::And || op == Op::Or || op == Op::Xor) {
        if (l.kind == VKind::Bool && r.kind == VKind::Bool) {
            const bool a = l.i, b = r.i;
            return Value::Bool(op == Op::And ? a && b : op == Op::Or ? a || b : a != b);
        }
        const int64_t a = ToInt64(l), b = ToInt64(r);
        return Value::Int(op == Op::And ? a & b : op == Op::Or ? a | b : a ^ b);
    }
    const Value a = Numeric(l), b = Numeric(r);
    if (op == Op::IDiv || op == Op::Mod || op == Op::Shl || op == Op::Shr) {
        const int64_t x = ToInt64(a), y = ToInt64(b);
        // A zero divisor raises before any division is tried.
        if ((op == Op::IDiv || op == Op::Mod) && y == 0)
            Raise(QStringLiteral("EDivByZero"), QStringLiteral("Division by zero"));
        switch (op) {
        case Op::IDiv:
            // A divisor of -1 is handled by negation, which avoids the trap of dividing the Int64
            // minimum by -1; its remainder is always 0.
            return Value::Int(y == -1 ? int64_t(0 - uint64_t(x)) : x / y);
        case Op::Mod:
            return Value::Int(y == -1 ? 0 : x % y);
        case Op::Shl:
            // Shift counts are taken modulo 64, so shl 65 shifts by 1; shr is logical and fills
            // with zeros.
            return Value::Int(int64_t(uint64_t(x) << (uint64_t(y) & 63)));
        default:
            return Value::Int(int64_t(uint64_t(x) >> (uint64_t(y) & 63)));
        }
    }
    // Add, Sub and Mul on integer-like operands compute in unsigned arithmetic and wrap on
    // overflow; /, any Float operand and other operators go to CheckedFloat.
    if (op != Op::FDiv && IsIntLike(a) && IsIntLike(b)) {
        const uint64_t x = uint64_t(ToInt64(a)), y = uint64_t(ToInt64(b));
        switch (op) {
        case Op::Add:
            return Value::Int(int64_t(x + y));
        case Op::Sub:
            return Value::Int(int64_t(x - y));
        case Op::Mul:
            return Value::Int(int64_t(x * y));
        default:
            break;
        }
    }
    return CheckedFloat(op, ToFloatValue(a), ToFloatValue(b), {});
}

Value VariantCompareOp(ast::Op op, const Value &l, const Value &r) {
    using ast::Op;
    int c;
    // Null equals only Null, and ordering comparisons involving Null are False.
    if (l.kind == VKind::Null || r.kind == VKind::Null) {
        const bool same = l.kind == r.kind;
        return Value::Bool(op == Op::Eq ? same : op == Op::NotEq ? !same : false);
    }
    if (IsText(l) && IsText(r)) {
        // Two texts compare by QString::compare, case-sensitively by UTF-16 code units.
        c = QString::compare(l.Text(), r.Text());
    } else if (l.kind == VKind::Bool && r.kind == VKind::Bool) {
        // Booleans order False before True.
        c = int(l.i) - int(r.i);
    } else {
        // Mixed operands compare numerically, so '10' > 9 is True; integer-like pairs compare
        // exactly, and anything with a Float compares as double.
        const Value a = Numeric(l), b = Numeric(r);
        if (IsIntLike(a) && IsIntLike(b)) {
            const int64_t x = ToInt64(a), y = ToInt64(b);
            c = ThreeWay(x, y);
        } else {
            const double x = ToFloatValue(a), y = ToFloatValue(b);
            c = ThreeWay(x, y);
        }
    }
    return Value::Bool(CompareResult(op, c));
}

} // namespace pascal
