// The text database's tables (dBase IV with a .dbt memo file).
//
// Shipped texts: textdb.dbf, inside the container {common}/textdb.lib
//   | field   | type | length | content                                  |
//   |---------|------|--------|------------------------------------------|
//   | CAT     | N    | 3      | category: line of [categories_textdb]    |
//   | SECTION | C    | 100    | group within the category, UTF-8         |
//   | TEXT    | M    |        | the text, RTF                            |
//
// Own texts: {_data}/mytext.dbf
//   | SECTION | C    | 100    | the title, UTF-8 (cut at a character)    |
//   | TEXT    | M    |        | the text, RTF                            |
//
// Deleted own texts stay in the table marked deleted: the tree's nodes hold
// record numbers, so the table is never packed while it is open.
//
// Captions of shipped texts, by category:
//   0      the RTF source after the first "fs20" up to the first "\line"
//          after it, trimmed, its first 20 characters and "..."; no "\line":
//          just "..."
//   1      the RTF source between the first "fs32" and the first "\b0\fs20"
//   other  the plain text shortened (first line, or 29 characters and "...")
// The cut RTF source is decoded (escapes, code page) before it is shown.

#include "editors/text/text_database.h"

#include "graphics/richtext/rtf_tools.h"

#include <QRegularExpression>

namespace {

// RTF source cut out of a text, read as RTF in the text's code page.
QString DecodeRtfFragment(const QByteArray &rtf, const QByteArray &fragment) {
    static const QRegularExpression codePage(QStringLiteral("\\\\ansicpg(\\d+)"));
    const QRegularExpressionMatch m = codePage.match(QString::fromLatin1(rtf.left(512)));
    QByteArray doc = "{\\rtf1\\ansi";
    if (m.hasMatch())
        doc += "\\ansicpg" + m.captured(1).toLatin1();
    doc += ' ' + fragment + '}';
    QString text;
    RtfToPlainText(doc, false, text);
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
}

} // namespace

QString TextDatabaseCaption(int category, const QByteArray &rtf) {
    if (category == 0) {
        const int fs = rtf.indexOf("fs20");
        const int from = fs < 0 ? 0 : fs + 4;
        const int line = rtf.indexOf("\\line", from);
        if (line < 0)
            return QStringLiteral("...");
        return DecodeRtfFragment(rtf, rtf.mid(from, line - from)).left(20) + QStringLiteral("...");
    }
    if (category == 1) {
        const int fs = rtf.indexOf("fs32");
        const int from = fs < 0 ? 0 : fs + 4;
        const int end = rtf.indexOf("\\b0\\fs20", from);
        return DecodeRtfFragment(rtf, end < 0 ? rtf.mid(from) : rtf.mid(from, end - from));
    }
    QString text;
    RtfToPlainText(rtf, true, text);
    return text;
}

QByteArray TitleFieldBytes(const QString &title, int bytes) {
    QByteArray utf8 = title.toUtf8();
    if (utf8.size() <= bytes)
        return utf8;
    int cut = bytes;
    // Step back over continuation bytes to the start of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(utf8.at(cut)) & 0xC0) == 0x80)
        --cut;
    return utf8.left(cut);
}

std::vector<TDbfFieldDef> OwnTextsFields() {
    return {{QStringLiteral("SECTION"), TDbfFieldType::Character, 100, 0},
            {QStringLiteral("TEXT"), TDbfFieldType::Memo, 0, 0}};
}

std::vector<TDbfFieldDef> ShippedTextsFields() {
    return {{QStringLiteral("CAT"), TDbfFieldType::Numeric, 3, 0},
            {QStringLiteral("SECTION"), TDbfFieldType::Character, 100, 0},
            {QStringLiteral("TEXT"), TDbfFieldType::Memo, 0, 0}};
}
