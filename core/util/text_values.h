#pragma once
// Values in their stored text forms: positions "x;y;w;h;angle" and pairs
// "a;b" with three decimals and "." whatever the locale, the plain-text format
// record, braced tokens, style-editor modes, and file size and date texts.

#include <QFlags>
#include <QRgb>
#include <QString>

#include <functional>

// Format of a plain text (the text engine renders simple texts in it).
// Defaults are those ParseTextDefault gives for missing fields.
struct TZuSimpleText {
    QString FontName;
    qint32 Size = 12;  // points
    qint32 Style = 0;  // bits: 1 bold, 2 italic, 4 underline
    qint32 Alignment = 1;
    qint32 Color = 0;
};

enum TZuStyleEditorMode {
    semStyles = 0x01,
    semColors = 0x02,
    semColorize = 0x04,
    semSingleColor = 0x08,
    semGradient = 0x10,
};
Q_DECLARE_FLAGS(TZuStyleEditorModes, TZuStyleEditorMode)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZuStyleEditorModes)

// A centre coordinate of -9999 means "not placed" and is written as an empty field.
inline constexpr float NoPosition = -9999.0f;

QString FloatPairToStr(double A, double B);
void StrToFloatPair(const QString &Text, float &A, float &B);
QString PositionToStr(float CX, float CY, float W, float H, float Angle);
void StrToPosition(const QString &Text, float &CX, float &CY, float &W, float &H, float &Angle);

// The n-th (1-based) ";"-field read as a number: the first "," becomes ".",
// every character but "-", "." and the digits is dropped; empty or malformed
// fields give Default.
double ReadNumberField(const QString &Text, int Field, double Default = 0);

// "font;size;style;#colour;alignment" with defaults 12, 0, 0 and 1.
void ParseTextDefault(const QString &Text, TZuSimpleText &Format);

// Every "{...}" token replaced by Replacement, left to right; an unclosed "{"
// ends the replacement.
QString ReplaceBracedTokens(const QString &Text, const QString &Replacement);
// The same in one pass with a replacement per token: Replace gets the text
// between the braces. Replacements are never searched for tokens again.
QString ReplaceBracedTokens(const QString &Text, const std::function<QString(QStringView name)> &Replace);

// The integer value of Text as mode bits; semColorize alone when not a number.
TZuStyleEditorModes StrToStyleEditorModes(const QString &Text);

// "1.5 MB" above 1,048,575 bytes (one decimal, the user's separator), else
// whole kilobytes "12 KB"; a missing file gives "0 KB".
QString FileSizeText(const QString &FileName);
// The file's modification time as the user's long date, ", ", long time;
// empty for a missing file.
QString FileDateText(const QString &FileName);

// A value for one "key=value" line of a file that another program reads:
// line breaks (CR, LF) become blanks and NUL characters go, so that no
// value can end its line and add a line of its own; the ends are trimmed,
// as a reader of the line would.
QString SingleLineValue(const QString &Text);
