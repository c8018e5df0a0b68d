#pragma once
// Format templates of the text editor: named character and paragraph
// formats kept in the user settings, added from and applied to the editor.

#include "core/util/colors.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <vector>

class QTextEdit;

inline constexpr int kDefaultTemplateSize = 12;

struct TFormatTemplate {
    QString Name;
    QString Font;
    int Size = kDefaultTemplateSize;
    int Style = 0;       // 1 bold, 2 italic, 4 underline
    QRgb Color = 0;      // RGB; the alpha is not stored
    int Alignment = 0;   // 0 left, 1 centre, 2 right, 3 justified
};

// Reading and writing entries (format_templates_io.cpp).
TFormatTemplate ParseFormatTemplate(const QString &entry);
// The entry the dialog writes: the six fields without the editor's prefix;
// a name that would read as that prefix ("0", "1") keeps its prefix.
QString FormatTemplateEntry(const TFormatTemplate &t);
// Names must not hold ";" (it would shift the fields).
bool IsValidTemplateName(const QString &name);
// "#" and six hexadecimal digits, red first.
QString TemplateColorText(QRgb color);
// The user settings' [texteditor] list, as stored (with any prefixes).
QStringList ReadFormatTemplateEntries();
std::vector<TFormatTemplate> LoadFormatTemplates();
// Rewrites the list's count and numbered keys only, leaving the section's
// other keys (the editor's splitters) alone. False, nothing written, when
// there are no user settings or the file cannot be written.
bool SaveFormatTemplates(const std::vector<TFormatTemplate> &templates, QString *error = nullptr);
// Appends an entry under the key count (and raises count).
bool AppendFormatTemplateEntry(const QString &entry, QString *error = nullptr);

// The editor side (format_templates.cpp).
// Alignment codes (0 left, 1 centre, 2 right, 3 justified) are the sides of
// the page, whatever the paragraph's reading order.
Qt::Alignment TemplateAlignmentFlags(int code);
int TemplateAlignmentCode(Qt::Alignment alignment, Qt::LayoutDirection direction);
// Style bits of a character format.
int TemplateStyleBits(bool bold, bool italic, bool underline);
// "font;size;style;#colour;alignment" of the format at the editor's caret.
QString CurrentFormatText(const QTextEdit *editor);
// The first entry that ends with Format; -1 when none.
int MatchingFormatTemplate(const QStringList &entries, const QString &format);
// Sets font, size, colour, the three styles and the paragraph alignment on
// the selection, or on the text typed next when nothing is selected.
void ApplyFormatTemplate(QTextEdit *editor, const TFormatTemplate &t);
// The editor's add: "0;" + name + the current format, appended to the user
// settings. False when the format has no font or size.
bool AddFormatTemplate(const QTextEdit *editor, const QString &name, QString *error = nullptr);
