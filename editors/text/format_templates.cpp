/*
 * Converts between the text editor's formats and template fields. CurrentFormatText turns the
 * character format at the caret and its paragraph's alignment into the text
 * "font;size;style;#colour;alignment", and MatchingFormatTemplate finds the stored entry that ends
 * with that text. ApplyFormatTemplate goes the other way, merging a template into the selection
 * and its paragraphs. AddFormatTemplate stores the current format under a new name through the
 * settings functions.
 */
#include "editors/text/format_templates.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

namespace {

QString FontFamily(const QTextCharFormat &f) {
    const QStringList families = f.fontFamilies().toStringList();
    // The first listed family wins; a format without a family list falls back to its font's
    // family.
    return families.isEmpty() ? f.font().family() : families.first();
}

} // namespace

Qt::Alignment TemplateAlignmentFlags(int code) {
    // Absolute: Qt reads plain left and right as leading and trailing.
    switch (code) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight | Qt::AlignAbsolute;
    case 3: return Qt::AlignJustify;
    default: return Qt::AlignLeft | Qt::AlignAbsolute;
    }
}

// Worked cases: AlignRight in a right-to-left paragraph without AlignAbsolute is mirrored and
// gives 0; AlignLeft there gives 2; either flag with AlignAbsolute keeps its own side.
int TemplateAlignmentCode(Qt::Alignment a, Qt::LayoutDirection direction) {
    // Justify is tested first, then centre; only left and right depend on the direction.
    if (a & Qt::AlignJustify)
        return 3;
    if (a & Qt::AlignHCenter)
        return 1;
    const bool mirrored = direction == Qt::RightToLeft && !(a & Qt::AlignAbsolute);
    // Without a horizontal flag a paragraph takes its leading side.
    const bool right = (a & Qt::AlignRight) ? !mirrored : mirrored;
    return right ? 2 : 0;
}

int TemplateStyleBits(bool bold, bool italic, bool underline) {
    // E.g. bold with underline gives 1 + 4 = 5.
    return (underline ? 4 : 0) + (italic ? 2 : 0) + (bold ? 1 : 0);
}

QString CurrentFormatText(const QTextEdit *editor) {
    const QTextCharFormat f = editor->currentCharFormat();
    // A format without its own point size reports 0, so the font's size is used; fractional sizes
    // round half away from zero, e.g. 10.5 becomes 11.
    const int size = static_cast<int>(std::lround(f.fontPointSize() > 0 ? f.fontPointSize() : f.font().pointSizeF()));
    // Only weights from Bold upwards count as bold; a semi-bold weight gives no bold bit.
    const int style = TemplateStyleBits(f.fontWeight() >= QFont::Bold, f.fontItalic(), f.fontUnderline());
    // Text without its own colour counts as the editor palette's text colour, so it can still
    // match a template with that colour.
    const QRgb color = f.foreground().style() == Qt::NoBrush ? editor->palette().text().color().rgb()
                                                             : f.foreground().color().rgb();
    const QTextBlock block = editor->textCursor().block();
    // The alignment is taken from the caret's paragraph; an invalid block counts as left.
    const int alignment =
        block.isValid() ? TemplateAlignmentCode(block.blockFormat().alignment(), block.textDirection()) : 0;
    return FontFamily(f) + QLatin1Char(';') + QString::number(size) + QLatin1Char(';') + QString::number(style) +
           QLatin1Char(';') + TemplateColorText(color) + QLatin1Char(';') + QString::number(alignment);
}

// The character before the matched suffix has to be a ";" so whole fields match: format
// "Sans;12;0;#000000;0" does not match an entry whose font is "DejaVu Sans", where the character
// before is a space.
int MatchingFormatTemplate(const QStringList &entries, const QString &format) {
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].endsWith(format) &&
            (entries[i].size() == format.size() || entries[i].at(entries[i].size() - format.size() - 1) == QLatin1Char(';')))
            return i;
    return -1;
}

// Merging keeps the format's other properties; mergeCurrentCharFormat applies to the selection, or
// to the text typed next when there is none.
void ApplyFormatTemplate(QTextEdit *editor, const TFormatTemplate &t) {
    QTextCharFormat f;
    if (!t.Font.isEmpty())
        f.setFontFamilies({t.Font});
    f.setFontPointSize(t.Size);
    f.setForeground(QColor::fromRgb(t.Color | 0xFF000000u));
    f.setFontWeight((t.Style & 1) ? QFont::Bold : QFont::Normal);
    f.setFontItalic(t.Style & 2);
    f.setFontUnderline(t.Style & 4);
    editor->mergeCurrentCharFormat(f);
    // The alignment is merged through a cursor so that each paragraph the selection touches gets
    // it.
    QTextCursor c = editor->textCursor();
    QTextBlockFormat b;
    b.setAlignment(TemplateAlignmentFlags(t.Alignment));
    c.mergeBlockFormat(b);
    editor->setTextCursor(c);
}

bool AddFormatTemplate(const QTextEdit *editor, const QString &name, QString *error) {
    const QString format = CurrentFormatText(editor);
    // The format is parsed as an entry with the prefix "0" and an empty name, so its fields are
    // read as a stored entry's would be; an empty font or a name that fails IsValidTemplateName
    // rejects it.
    if (ParseFormatTemplate(QStringLiteral("0;;") + format).Font.isEmpty() || !IsValidTemplateName(name)) {
        if (error)
            *error = QStringLiteral("no font, or a name with \";\"");
        return false;
    }
    // Stored as "0;" + name + ";" + the format text.
    return AppendFormatTemplateEntry(QStringLiteral("0;") + name + QLatin1Char(';') + format, error);
}
