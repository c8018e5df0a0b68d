#pragma once
// Units, colours and the tokenizer of the vector dialect.
//
// Lengths are user units of 1/72 inch. A length written with "%" is kept as
// the number plus 2^20 and resolved against the document size when used;
// "mm" converts to points; any other unit is ignored. Colours are "#" and
// hexadecimal digits (only the low six count: transparency comes from the
// opacities), an integer, or "none".

#include <QRgb>
#include <QString>

inline constexpr double kSVGPercentFlag = 1048576.0;

// The longest leading decimal number of Text (0 when there is none), with
// the "%" flag or the "mm" conversion applied.
double ParseLength(const QString &Text);

// "none" gives 0; otherwise alpha (Opacity × DocumentOpacity / 255) over
// the low 24 bits of the number ("#" hexadecimal, "$" hexadecimal, or
// decimal; unreadable text counts as 0, black).
QRgb ParseColor(const QString &Text, int Opacity, int DocumentOpacity);

// round(ParseLength × 255), halves to even; kept within 0..255.
int ParseOpacity(const QString &Text);

// Pen widths, dash lengths and font sizes in user units are multiplied by
// this on their way to the drawing facade: 72 / the reference resolution.
float PointsToPixels();

// A cursor over a copy of a text that hands out words and numbers.
class TSVGTokenizer {
public:
    explicit TSVGTokenizer(const QString &Text) : text_(Text) {}

    // Skips control characters and blanks, then takes everything up to CR,
    // LF, blank, "+", "-" or a digit.
    bool NextWord(QString &S);
    // Skips NUL, tab, CR, LF, blank and ","; then takes "%", ".", digits and a
    // leading sign. No exponents.
    bool NextNumberText(QString &S);
    bool NextNumber(double &D);
    bool NextInteger(int &I);
    bool NextPair(double &A, double &B);
    bool NextTextPair(QString &S1, QString &S2);

    int Position() const { return pos_; }

private:
    QString text_;
    int pos_ = 0;
};
