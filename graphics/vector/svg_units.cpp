/*
 * Reads lengths, colours and opacities from attribute text and splits path and list text into
 * words and numbers. ParseLength and the tokenizer's number reads share the dot-decimal parser. A
 * length marks percentages by adding kSVGPercentFlag and turns millimetres into points. The
 * tokenizer keeps one read position, which each call moves past what it read, even when the read
 * then fails.
 */
#include "graphics/vector/svg_units.h"

#include "core/util/colors.h"
#include "core/util/numbers.h"
#include "core/util/units.h"
#include "platform/gdiplus/font.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Length of the longest leading decimal number of Text from From (sign,
// digits, one point, an exponent with digits); 0 when none.
qsizetype LeadingNumberLength(const QString &text, qsizetype from) {
    qsizetype i = from;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        qsizetype j = i + 1;
        qsizetype fraction = 0;
        while (j < n && IsDigit(text[j])) {
            ++j;
            ++fraction;
        }
        // A point needs a digit on at least one side: "5." and ".5" each take 2 characters, while
        // "." alone gives 0.
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0;
    // An exponent counts only with digits: "1e5" takes 3 characters, "1e" and "1e+" only 1, and
    // "-12.5e3px" takes 8.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (j < n && IsDigit(text[j]))
            ++j;
        if (j > expStart)
            i = j;
    }
    return i - from;
}

} // namespace

double ParseLength(const QString &Text) {
    qsizetype start = 0;
    while (start < Text.size() && Text[start].unicode() <= 32)
        ++start;
    // Leading spaces and control characters are skipped; text without a number gives 0.
    const qsizetype len = LeadingNumberLength(Text, start);
    double value = 0;
    if (len > 0 && (!ParseFloatDot(QStringView(Text).mid(start, len), value) || !std::isfinite(value)))
        value = 0;
    // Both suffix checks look at the whole text, and percent comes first: "50%" gives 50 plus the
    // flag, "3mm" is converted, and "abc" gives 0.
    if (Text.contains(u'%'))
        return value + kSVGPercentFlag;
    if (Text.contains(QLatin1String("mm")))
        return MMToPoints(value);
    return value;
}

QRgb ParseColor(const QString &Text, int Opacity, int DocumentOpacity) {
    if (Text == QLatin1String("none"))
        return 0;
    quint32 number = 0;
    if (Text.startsWith(u'#') || Text.startsWith(u'$')) {
        number = HexToRgb(Text, 0);
    } else {
        qint32 v = 0;
        if (ParseIntText(Text, v))
            number = static_cast<quint32>(v);
    }
    // Opacities outside 0..255 (from a damaged file) would spill out of the
    // alpha byte.
    const int alpha = std::clamp(Opacity, 0, 255) * std::clamp(DocumentOpacity, 0, 255) / 255;
    // Only the low 24 bits of the number are kept, and the two opacities set the alpha: 128 with
    // 128 gives 64, since 16384 / 255 rounds down. Text that holds no number gives black.
    return (static_cast<quint32>(alpha) << 24) | (number & 0xFFFFFFu);
}

int ParseOpacity(const QString &Text) {
    // "0.5" scales to 127.5, and half-even rounding makes that 128.
    return std::clamp(RoundHalfEvenInt(ParseLength(Text) * 255.0), 0, 255);
}

float PointsToPixels() { return 72.0f / gdip::kReferenceDpi; }

bool TSVGTokenizer::NextWord(QString &S) {
    const int n = static_cast<int>(text_.size());
    while (pos_ < n && text_[pos_].unicode() <= 32)
        ++pos_;
    const int start = pos_;
    while (pos_ < n) {
        const QChar c = text_[pos_];
        // A word ends at a space, a line break, a sign or a digit, so "M10,20" gives "M". It reads
        // nothing when the next character is a digit.
        if (c == u'\r' || c == u'\n' || c == u' ' || c == u'+' || c == u'-' || IsDigit(c))
            break;
        ++pos_;
    }
    S = text_.mid(start, pos_ - start);
    return !S.isEmpty();
}

bool TSVGTokenizer::NextNumberText(QString &S) {
    const int n = static_cast<int>(text_.size());
    while (pos_ < n) {
        const QChar c = text_[pos_];
        if (c == u'\0' || c == u'\t' || c == u'\r' || c == u'\n' || c == u' ' || c == u',')
            ++pos_;
        else
            break;
    }
    const int start = pos_;
    while (pos_ < n) {
        const QChar c = text_[pos_];
        // A sign counts only as the first character, so "10-5" reads as "10" and then "-5". An
        // exponent letter ends the number.
        if (IsDigit(c) || c == u'%' || c == u'.' || ((c == u'+' || c == u'-') && pos_ == start))
            ++pos_;
        else
            break;
    }
    S = text_.mid(start, pos_ - start);
    return !S.isEmpty();
}

bool TSVGTokenizer::NextNumber(double &D) {
    QString s;
    double v = 0;
    // On failure D is left as it was, but the position has moved on.
    if (!NextNumberText(s) || !ParseFloatDot(s, v) || !std::isfinite(v))
        return false;
    D = v;
    return true;
}

bool TSVGTokenizer::NextInteger(int &I) {
    QString s;
    bool ok = false;
    if (!NextNumberText(s))
        return false;
    // toInt refuses text such as "1.5" or "50%", which NextNumberText accepts.
    const int v = s.toInt(&ok);
    if (ok)
        I = v;
    return ok;
}

// B is not read when A fails.
bool TSVGTokenizer::NextPair(double &A, double &B) { return NextNumber(A) && NextNumber(B); }

bool TSVGTokenizer::NextTextPair(QString &S1, QString &S2) {
    return NextNumberText(S1) && NextNumberText(S2);
}
