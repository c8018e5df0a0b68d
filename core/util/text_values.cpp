/*
 * Converts values to and from their stored text forms. Reading goes through ReadNumberField, which
 * StrToFloatPair and StrToPosition call once per ";" field; writing always uses a dot and three
 * decimals whatever the locale. ParseTextDefault reads a font record field by field with fixed
 * defaults, and ReplaceBracedTokens expands "{...}" tokens in a single left-to-right pass. The
 * file size and date texts follow the user's locale instead.
 */
#include "core/util/text_values.h"

#include "core/util/colors.h"
#include "core/util/numbers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

QString FloatPairToStr(double A, double B) { return FormatWithDot(u"%0.3f;%0.3f", {A, B}); }

double ReadNumberField(const QString &Text, int Field, double Default) {
    // A field number past the last ";" gives an empty section and so Default.
    const QString field = Text.section(u';', Field - 1, Field - 1);
    QString cleaned;
    bool commaSeen = false;
    for (QChar c : field) {
        // Only the first comma is turned into a dot, and later commas are dropped below: "12,5,5"
        // becomes "12.55".
        if (c == u',' && !commaSeen) {
            commaSeen = true;
            c = u'.';
        }
        if (c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'))
            cleaned += c;
    }
    double v = Default;
    if (cleaned.isEmpty() || !ParseFloatDot(cleaned, v))
        return Default;
    return v;
}

void StrToFloatPair(const QString &Text, float &A, float &B) {
    A = static_cast<float>(ReadNumberField(Text, 1));
    B = static_cast<float>(ReadNumberField(Text, 2));
}

QString PositionToStr(float CX, float CY, float W, float H, float Angle) {
    // NoPosition is compared exactly and applies only to the centre coordinates. An empty field
    // reads back as 0, not as NoPosition.
    const auto centre = [](float v) { return v == NoPosition ? QString() : FloatToFixedDot(v, 3); };
    return centre(CX) + u';' + centre(CY) + u';' + FloatToFixedDot(W, 3) + u';' +
           FloatToFixedDot(H, 3) + u';' + FloatToFixedDot(Angle, 3);
}

void StrToPosition(const QString &Text, float &CX, float &CY, float &W, float &H, float &Angle) {
    CX = static_cast<float>(ReadNumberField(Text, 1));
    CY = static_cast<float>(ReadNumberField(Text, 2));
    W = static_cast<float>(ReadNumberField(Text, 3));
    H = static_cast<float>(ReadNumberField(Text, 4));
    Angle = static_cast<float>(ReadNumberField(Text, 5));
}

void ParseTextDefault(const QString &Text, TZuSimpleText &Format) {
    const auto intField = [&](int n, qint32 def) {
        qint32 v = def;
        // Fields that are missing or do not parse as integers keep def.
        return ParseIntText(Text.section(u';', n - 1, n - 1), v) ? v : def;
    };
    Format.FontName = Text.section(u';', 0, 0);
    Format.Size = intField(2, 12);
    Format.Style = intField(3, 0);
    // The fourth field; HexToRgb returns 0 for an empty or malformed colour.
    Format.Color = static_cast<qint32>(HexToRgb(Text.section(u';', 3, 3), 0));
    Format.Alignment = intField(5, 1);
}

QString ReplaceBracedTokens(const QString &Text, const QString &Replacement) {
    return ReplaceBracedTokens(Text, [&](QStringView) { return Replacement; });
}

QString ReplaceBracedTokens(const QString &Text, const std::function<QString(QStringView name)> &Replace) {
    QString out;
    qsizetype pos = 0;
    while (pos < Text.size()) {
        // The pair is the next "{" and the first "}" after it, so "{a{b}" passes "a{b" as the
        // name.
        const qsizetype open = Text.indexOf(u'{', pos);
        const qsizetype close = open < 0 ? -1 : Text.indexOf(u'}', open + 1);
        if (open < 0 || close < 0)
            break;
        out += QStringView(Text).mid(pos, open - pos);
        out += Replace(QStringView(Text).mid(open + 1, close - open - 1));
        // Scanning continues in Text, never in out, so replacement text is never searched for
        // tokens.
        pos = close + 1;
    }
    // Whatever follows the last complete token, including an unclosed "{", is copied unchanged.
    out += QStringView(Text).mid(pos);
    return out;
}

TZuStyleEditorModes StrToStyleEditorModes(const QString &Text) {
    qint32 v = semColorize;
    if (!ParseIntText(Text, v))
        v = semColorize;
    // Keeps only the five defined mode bits: 17 (0x11) stays semStyles plus semGradient, and
    // higher bits are cleared.
    return TZuStyleEditorModes::fromInt(v & 0x1F);
}

QString FileSizeText(const QString &FileName) {
    const QFileInfo info(FileName);
    const qint64 size = info.exists() && info.isFile() ? info.size() : 0;
    // Exactly 1048576 bytes (1 MiB) is the first size shown in MB; below that, the integer
    // division truncates, so 2047 bytes is "1 KB".
    if (size > 1048575) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(static_cast<double>(size) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    }
    return QString::number(size / 1024) + QStringLiteral(" KB");
}

QString FileDateText(const QString &FileName) {
    const QFileInfo info(FileName);
    if (!info.exists())
        return {};
    const QDateTime t = info.lastModified();
    const QLocale locale;
    return locale.toString(t.date(), QLocale::LongFormat) + QStringLiteral(", ") +
           locale.toString(t.time(), QLocale::LongFormat);
}

QString SingleLineValue(const QString &Text) {
    QString line;
    line.reserve(Text.size());
    for (const QChar c : Text) {
        // Each CR and each LF becomes its own blank, so "\r\n" gives two blanks before trimming.
        if (c == u'\r' || c == u'\n')
            line += u' ';
        else if (c != QChar(0))
            line += c;
    }
    return line.trimmed();
}
