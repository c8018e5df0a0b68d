#include "core/i18n/language_file.h"

#include "core/util/codepage.h"

#include <QFile>
#include <QHash>

#include <array>

namespace {

const std::array<TLanguageInfo, 15> kLanguages = {{
    {QStringLiteral("GERMAN"), 1252, 0, 1031, 1031, false},
    {QStringLiteral("ENGLISH"), 1252, 0, 1031, 1033, false},
    {QStringLiteral("SPANISH"), 1252, 0, 1031, 1034, false},
    {QStringLiteral("FRENCH"), 1252, 0, 1031, 1036, false},
    {QStringLiteral("ITALIAN"), 1252, 0, 1031, 1040, false},
    {QStringLiteral("DUTCH"), 1252, 0, 1031, 1043, false},
    {QStringLiteral("RUSSIAN"), 1251, 204, 1049, 1049, false},
    {QStringLiteral("HEBREW"), 1255, 177, 1037, 1037, true},
    {QStringLiteral("ARABIC"), 1256, 178, 3073, 1025, true},
    {QStringLiteral("THAI"), 874, 222, 1054, 1054, false},
    {QStringLiteral("SIMPCHINESE"), 936, 134, 2052, 4100, false},
    {QStringLiteral("TRADCHINESE"), 950, 136, 2052, 1028, false},
    {QStringLiteral("PORTUGUESE"), 1252, 0, 1031, 2070, false},
    {QStringLiteral("GREEK"), 1253, 161, 1032, 1032, false},
    {QStringLiteral("TURKISH"), 1254, 162, 1055, 1055, false},
}};

// Language names per file, kept for the run (the file does not change
// while the program runs).
QHash<QString, QStringList> &NamesCache() {
    static QHash<QString, QStringList> cache;
    return cache;
}

// The file's lines without line ends and trailing blanks.
std::optional<QList<QByteArray>> ReadLines(const QString &fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<QByteArray> lines = f.readAll().split('\n');
    for (QByteArray &l : lines) {
        qsizetype n = l.size();
        while (n > 0 && (l[n - 1] == '\r' || l[n - 1] == ' ' || l[n - 1] == '\t'))
            --n;
        l.truncate(n);
    }
    return lines;
}

QByteArray ReplaceBreaks(QByteArray v) {
    v.replace("#13", "\r\n");
    v.replace("#9", "\t");
    return v;
}

} // namespace

TLanguageInfo GetLanguageInfo(const QString &name) {
    for (const TLanguageInfo &info : kLanguages)
        if (info.Name.compare(name, Qt::CaseInsensitive) == 0)
            return info;
    return kLanguages[0];
}

bool IsKnownLanguage(const QString &name) {
    for (const TLanguageInfo &info : kLanguages)
        if (info.Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<QStringList> ReadLanguageNames(const QString &fileName) {
    auto it = NamesCache().constFind(fileName);
    if (it != NamesCache().constEnd())
        return *it;
    const auto lines = ReadLines(fileName);
    if (!lines)
        return std::nullopt;
    QStringList names;
    for (const QByteArray &l : *lines)
        if (l.startsWith('$'))
            names << QString::fromLatin1(l.mid(1)).toUpper();
    NamesCache().insert(fileName, names);
    return names;
}

std::optional<TLanguageItems> ReadLanguageSection(const QString &fileName, const QString &language,
                                                  const QString &section) {
    if (fileName.isEmpty() || language.isEmpty())
        return std::nullopt;
    const auto lines = ReadLines(fileName);
    if (!lines)
        return std::nullopt;
    const QByteArray block = "$" + language.toLatin1();
    const QByteArray header = "[" + section.toUpper().toLatin1() + "]";

    qsizetype i = 0;
    while (i < lines->size() && qstricmp((*lines)[i].constData(), block.constData()) != 0)
        ++i;
    if (i >= lines->size())
        return std::nullopt;
    // The code page follows the block the search is in.
    int codePage = GetLanguageInfo(language).CodePage;
    for (++i; i < lines->size(); ++i) {
        const QByteArray &l = (*lines)[i];
        if (l.startsWith('$'))
            codePage = GetLanguageInfo(QString::fromLatin1(l.mid(1))).CodePage;
        else if (qstricmp(l.constData(), header.constData()) == 0)
            break;
    }
    if (i >= lines->size())
        return std::nullopt;
    TLanguageItems items;
    for (++i; i < lines->size(); ++i) {
        const QByteArray &l = (*lines)[i];
        if (l.startsWith('[') || l.startsWith('$'))
            break;
        if (!l.isEmpty())
            items.append({l, codePage});
    }
    return items;
}

std::optional<QByteArray> ItemKey(const QByteArray &line) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return line.left(eq);
}

QByteArray ItemValueBytes(const QByteArray &line) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return {};
    // The value's first and last characters are its quotes, whatever they are.
    QByteArray v = line.mid(eq + 2);
    v.chop(1);
    return ReplaceBreaks(v);
}

QString ItemValueText(const TLanguageItem &item) {
    const qsizetype eq = item.Line.indexOf('=');
    if (eq < 0)
        return {};
    // Decoded before cutting, so that a multi-byte last character of a
    // code page is dropped whole.
    QString v = CodePageToWide(item.Line.mid(eq + 1), item.CodePage);
    v = v.mid(1);
    v.chop(1);
    return ExpandLineBreaks(v);
}

QString ExpandLineBreaks(QString text) {
    text.replace(QLatin1String("#13"), QLatin1String("\r\n"));
    text.replace(QLatin1String("#9"), QLatin1String("\t"));
    return text;
}

void ClearLanguageListCache() { NamesCache().clear(); }
