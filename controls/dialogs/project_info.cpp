#include "controls/dialogs/project_info.h"

#include "core/util/day_number.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "document/model/product_names.h"

#include <QHash>

namespace {

const QString kDash = QStringLiteral("-");

// Renames a key at the start of a line (compared without regard to case).
void RenameKey(QString &line, QLatin1String from, QLatin1String to) {
    if (line.startsWith(from, Qt::CaseInsensitive))
        line = to + line.mid(from.size());
}

} // namespace

QStringList ProjectCommentLines(const QString &commentText) {
    std::unique_ptr<TZuMemIniFile> ini = TZuMemIniFile::FromText(commentText);
    QStringList lines = ini->ReadSectionValues(QStringLiteral("common"));
    if (!lines.isEmpty() && (lines.first() == QLatin1String("version=2") || lines.first() == QLatin1String("version=3"))) {
        for (QString &line : lines) {
            RenameKey(line, QLatin1String("product="), QLatin1String("productstr="));
            RenameKey(line, QLatin1String("format_details="), QLatin1String("formatstr="));
        }
    }
    return lines;
}

QString DayNumberText(const QString &value, const QLocale &locale) {
    QString text = value.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    double days = 0;
    QDateTime when;
    if (text.isEmpty() || !ParseFloatDot(text, days) || !DayNumberToDateTime(days, when))
        return kDash;
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), QLocale::ShortFormat);
}

QString FormatDescription(const QString &formatTitle, const TCustomStringLookup &customString) {
    QString name = formatTitle;
    name.remove(QLatin1Char(' '));
    const QString text = name.isEmpty() ? QString() : customString(name);
    return text.isEmpty() || text.startsWith(QLatin1Char('$')) ? formatTitle : text;
}

QString FillProjectInfo(const QString &infoTemplate, const QStringList &lines,
                        const TCustomStringLookup &customString, const QLocale &locale) {
    QHash<QString, QString> raw; // first line of each name
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).toLower();
        if (!raw.contains(name))
            raw.insert(name, line.mid(eq + 1));
    }
    // A custom string that is missing (it begins with "$") counts as empty.
    const auto custom = [&](const QString &name) {
        const QString text = customString(name);
        return text.startsWith(QLatin1Char('$')) ? QString() : text;
    };

    QHash<QString, QString> values;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        if (it.key() == QLatin1String("productstr")) {
            QString n = raw.value(QStringLiteral("formatstr"));
            n.remove(QLatin1Char(' '));
            if (customString(n).startsWith(QLatin1Char('$')))
                n = it.value();
            if (n.isEmpty())
                n = ProductNames().first();
            const QString text = custom(n);
            values.insert(it.key(), text.isEmpty() ? n : text);
        } else if (it.key() == QLatin1String("changed")) {
            values.insert(it.key(), DayNumberText(it.value(), locale));
        } else {
            values.insert(it.key(), it.value());
        }
    }
    return ReplaceBracedTokens(infoTemplate, [&](QStringView name) {
        return values.value(name.toString().toLower(), kDash);
    });
}

QString EmptyProjectInfo(const QString &infoTemplate) { return ReplaceBracedTokens(infoTemplate, kDash); }
