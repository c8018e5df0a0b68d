#pragma once
// The standard routines of the language (strings, numbers, conversions,
// dates) and the Variant rules, as the Delphi run-time library defines them.

#include "graphics/script/pascal/ast.h"
#include "graphics/script/pascal/ir.h"
#include "graphics/script/pascal/runtime.h"

#include <QLocale>

#include <vector>

namespace pascal {

struct LibraryEntry {
    const char *declaration;
    NativeFn fn;
    bool pure = false;   // no side effects: folded when its arguments are constant
    bool hidden = false; // reached through an intrinsic, not by name
};

std::vector<LibraryEntry> StandardLibrary();
std::vector<LibraryEntry> DateLibrary();

// Variants.
Value VariantTo(const Value &v, const Type *t);
Value VariantUnary(ast::Op op, const Value &v);
Value VariantArithmetic(ast::Op op, const Value &l, const Value &r);
Value VariantCompareOp(ast::Op op, const Value &l, const Value &r);
QString VariantTypeName(const Value &v);

// Numbers as text. The decimal separator is the default locale's, as the
// Windows regional settings give it to Delphi programs.
QChar DecimalSeparator();
QChar ThousandSeparator();
// FloatToStr: the shortest general form with up to Precision significant digits.
QString FloatToText(double v, int precision, QChar decimal);
QString FloatToStrLocale(double v);
// Decimal digits of v rounded to 15 significant digits, then half away from
// zero at the requested place, as FloatToText does.
QString FormatFixed(double v, int decimals, QChar decimal, QChar thousands = QChar());
QString FormatScientific(double v, int precision, int minExpDigits, QChar decimal);
bool TextToInt(const QString &s, int64_t *out, bool allow64);
bool TextToFloat(const QString &s, double *out, QChar decimal);
// Format(): throws a ScriptError of class EConvertError for a bad format.
QString FormatText(const QString &format, const std::vector<Value> &args);

// Dates: TDateTime counts days since 30 December 1899.
bool TryEncodeDate(int y, int m, int d, double *out);
bool TryEncodeTime(int h, int n, int s, int ms, double *out);
void DecodeDateTime(double dt, int *y, int *m, int *d, int *h, int *n, int *s, int *ms);
QString FormatDateTimeText(const QString &format, double dt);

} // namespace pascal
