#pragma once
// The number behind every numeric field with spin buttons (TZuSpinEdit,
// TJvxSliderSpinEdit): which characters may be typed, how the text is read
// back into a value, how a value is limited and written, and how a step
// moves it. Pure functions, so the rules can be tested without a widget.
//
// Decimal separators follow the locale passed in (the user's by default);
// equal limits mean the value is not limited.

#include <QChar>
#include <QLocale>
#include <QString>

enum TValueType { vtInteger, vtFloat, vtHex };

struct TSpinValueFormat {
    TValueType ValueType = vtInteger;
    int Decimal = 2;         // digits after the separator for vtFloat
    QString ValueAdd;        // unit written after the number (" mm")
    double MinValue = 0;
    double MaxValue = 0;
};

// The locale's decimal separator as one character.
QChar SpinDecimalSeparator(const QLocale &locale = QLocale());

// True when C may be typed into Text: control characters, "+", "-" and the
// digits always; for vtFloat the separator while Text holds none and "E"/"e"
// while Text holds no "E"; for vtHex "A".."F" in either case.
bool IsValidSpinChar(QChar c, TValueType type, const QString &text,
                     const QLocale &locale = QLocale());

// The part of the text that holds the number: with a unit, the unit itself
// (with or without its leading blank, in any case) is cut off the end, and
// only the characters a number of the type can hold are kept ("$", "+", ",",
// "-", ".", the digits, and "A".."F" for vtHex or "E" for vtFloat).
QString SpinNumberText(const QString &text, TValueType type, const QString &valueAdd);

// The value of a field's text; MinValue when it cannot be read (truncated
// toward zero for vtInteger and vtHex).
double ReadSpinValue(const QString &text, const TSpinValueFormat &format,
                     const QLocale &locale = QLocale());

// Value limited to MinValue..MaxValue unless both are equal.
double ClampSpinValue(double value, double minValue, double maxValue);

// The number alone: vtFloat fixed with Decimal digits (15 significant digits
// at most), vtHex the rounded value in upper-case hexadecimal, vtInteger the
// rounded value. Halves round to the even neighbour.
QString FormatSpinNumber(double value, const TSpinValueFormat &format,
                         const QLocale &locale = QLocale());

// What a field shows for Value: limited, formatted, followed by ValueAdd.
QString SpinValueText(double value, const TSpinValueFormat &format,
                      const QLocale &locale = QLocale());

// The step of whole-number types is a whole number, never 0.
double NormalizeSpinIncrement(double increment, TValueType type);

// One step of a spin edit: the value plus or minus the increment, limited.
double StepSpinValue(double value, double increment, bool up, double minValue, double maxValue);

// One step of a slider spin edit, which snaps to a limit once the value is
// within one increment of it (in both directions); without limits it is a
// plain step.
double StepSliderSpinValue(double value, double increment, bool up, double minValue,
                           double maxValue);
