#pragma once
// The hebcal program as the judge of the calendar: one run per span of years,
// and iconv for our code-page-1255 texts.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

struct THebcalLine {
    QDate date;
    QString text; // the rest of the line after the ISO date
};

// hebcal with ISO dates over `years` years from `firstYear`; an empty list
// (and a test failure) when it does not run.
QList<THebcalLine> RunHebcal(QStringList args, int firstYear, int years);

// hebcal's Hebrew as our texts write it: points removed, geresh and
// gershayim as the ASCII ' and ".
QString NormalizeHebrew(const QString &text);

// Our texts through `iconv -f CP1255`, in one run; empty on failure.
QStringList FromCp1255(const QList<QByteArray> &texts);
