#pragma once
// The project information the open dialog shows for a project archive: the
// [common] lines of the archive comment filled into the edition's
// information template ("{productstr}", "{formatstr}", "{pages}",
// "{changed}", "{comment}", ...).

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

// The "name=value" lines of the comment's [common] section. Comments of
// versions 2 and 3 (the first line "version=2" or "version=3") call two keys
// differently: "product" becomes "productstr" and "format_details"
// "formatstr" (names only, never values).
QStringList ProjectCommentLines(const QString &commentText);

// A day number ("." or "," as the decimal mark) as the locale's short date
// and short time; "-" when it is not one.
QString DayNumberText(const QString &value, const QLocale &locale = QLocale());

// A custom string by name; missing ones begin with "$".
using TCustomStringLookup = std::function<QString(const QString &name)>;

// A format title as a project stores it (in the language it was made in)
// shown in the lookup's language: the custom string named by the title
// without its blanks, or the title itself when there is none.
QString FormatDescription(const QString &formatTitle, const TCustomStringLookup &customString);

// The template with every "{name}" of a comment line replaced by its value,
// in one pass, and every other token by "-". "{productstr}" shows the
// custom string of the format title (blanks removed) or of the product key
// (the photo book's when empty), or the key itself when there is none;
// "{changed}" is a day number shown as a date and a time. Values are plain
// text; a value that holds "{x}" shows it as it stands.
QString FillProjectInfo(const QString &infoTemplate, const QStringList &lines,
                        const TCustomStringLookup &customString, const QLocale &locale = QLocale());

// The template with every token replaced by "-" (no project selected).
QString EmptyProjectInfo(const QString &infoTemplate);
