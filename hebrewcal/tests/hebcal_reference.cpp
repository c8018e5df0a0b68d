/*
 * Runs the two external tools the calendar tests treat as reference. RunHebcal parses hebcal's
 * output into one date and text per line. NormalizeHebrew turns hebcal's pointed Hebrew into our
 * spelling. FromCp1255 converts a batch of our byte texts in a single iconv run. When a tool
 * fails, the test fails and the function returns an empty list.
 */
#include "hebrewcal/tests/hebcal_reference.h"

#include "tests/support/test_support.h"

QList<THebcalLine> RunHebcal(QStringList args, int firstYear, int years) {
    // -g asks for ISO dates; the first year is appended last, after the count of years.
    args << QStringLiteral("-g") << QStringLiteral("--years") << QString::number(years)
         << QString::number(firstYear);
    const vtest::ToolResult r = vtest::RunTool(QStringLiteral("hebcal"), args);
    QList<THebcalLine> lines;
    if (r.exitCode != 0) {
        ADD_FAILURE() << "hebcal failed: " << r.err.toStdString();
        return lines;
    }
    for (const QString &line : QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts)) {
        const QDate date = QDate::fromString(line.left(10), Qt::ISODate);
        // A line needs at least 12 characters: ten for the date, one separator and at least one of
        // text, which mid(11) then keeps.
        if (!date.isValid() || line.size() < 12) {
            ADD_FAILURE() << "unexpected hebcal line: " << line.toStdString();
            return {};
        }
        lines.append({date, line.mid(11)});
    }
    return lines;
}

QString NormalizeHebrew(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x0591 && c.unicode() <= 0x05C7)
            continue;
        if (c.unicode() == 0x05F3)
            out += u'\'';
        else if (c.unicode() == 0x05F4)
            out += u'"';
        else
            out += c;
    }
    return out;
}

QStringList FromCp1255(const QList<QByteArray> &texts) {
    QByteArray joined;
    for (const QByteArray &t : texts)
        joined += t + '\n';
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1255"),
                                  QStringLiteral("-t"), QStringLiteral("UTF-8")},
        joined);
    if (r.exitCode != 0) {
        ADD_FAILURE() << "iconv failed: " << r.err.toStdString();
        return {};
    }
    QStringList out = QString::fromUtf8(r.out).split(u'\n');
    // Every text was followed by '\n', so split leaves one empty trailing entry; dropping it keeps
    // exactly one output per input text, in order.
    out.removeLast(); // after the final line break
    return out;
}
