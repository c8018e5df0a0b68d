#pragma once
// Language files: the program's texts per language, and the table of the
// languages the program knows.
//
// A language file is ANSI text (CR LF or LF). "$NAME" opens the block of a
// language; "[SECTION]" (exactly, upper case) opens a section inside it;
// every other non-empty line up to the next "[" or "$" line is an item
// Key="Value" or Component-Property="Value". Values are bytes in the code
// page of the language whose block holds them; "#13" stands for a line
// break (CR LF), "#9" for a tab.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TLanguageInfo {
    QString Name;
    int CodePage = 1252;
    int Charset = 0;
    int LocaleId1 = 1031;
    int LocaleId2 = 1031;
    bool RightToLeft = false;
};

// The row of Name (without regard to case); the GERMAN row when unknown.
TLanguageInfo GetLanguageInfo(const QString &name);
// True when Name is a row of the table.
bool IsKnownLanguage(const QString &name);

// One item line with the code page of the block it was read from.
struct TLanguageItem {
    QByteArray Line;
    int CodePage = 1252;
};
using TLanguageItems = QList<TLanguageItem>;

// The language names ("$" lines, upper-cased) of a file, cached for the
// run per file name. Empty optional when the file is missing or unreadable.
std::optional<QStringList> ReadLanguageNames(const QString &fileName);

// The items of Section for Language. The search for the section goes on
// past the language's own block (a section missing there is taken from the
// first later block that has it, decoded with that block's code page).
// Empty optional when the file, the language or the section is missing.
std::optional<TLanguageItems> ReadLanguageSection(const QString &fileName, const QString &language,
                                                  const QString &section);

// Key of a Key="Value" item and its value, cut and expanded (#13, #9).
// The key is the text before the first '='; empty optional for a line
// without '='.
std::optional<QByteArray> ItemKey(const QByteArray &line);
QByteArray ItemValueBytes(const QByteArray &line);
QString ItemValueText(const TLanguageItem &item);

// "#13" -> CR LF and "#9" -> tab, in wide text.
QString ExpandLineBreaks(QString text);

// Drops the cached language lists and sections (tests; a changed file).
void ClearLanguageListCache();
