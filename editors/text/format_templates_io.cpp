// Format templates in the user settings.
//
//   [texteditor]
//   count=<n>
//   0=<entry> ... <n-1>=<entry>          values UTF-8
//   splitter1=..., splitter2=...          the text editor's own keys, kept
//
// entry = ["0;" | "1;"] name ";" font ";" size ";" style ";" colour ";" alignment
//
// | field     | content                                        | unreadable gives |
// |-----------|------------------------------------------------|------------------|
// | name      | any text without ";"                           |                  |
// | font      | family name                                    |                  |
// | size      | points, 1..256                                 | 12               |
// | style     | bits 1 bold, 2 italic, 4 underline             | 0                |
// | colour    | "#" + six hexadecimal digits, red first        | black            |
// | alignment | 0 left, 1 centre, 2 right, 3 justified         | 0                |
//
// The editor writes its entries with the prefix "0;", the dialog without;
// readers drop a leading "0;" or "1;". A template named "0" or "1" is
// therefore written with the prefix, so that reading it back keeps its name.

#include "editors/text/format_templates.h"

#include "core/environment/settings.h"
#include "core/util/errors.h"
#include "core/util/ini_engine.h"
#include "core/util/ini_helpers.h"

namespace {

const QString kSection = QStringLiteral("texteditor");
// Upper bound for a size read from an entry; larger values fall back to the default.
constexpr int kMaxTemplateSize = 256;
// Cap on the count key: it bounds how many stale keys a save deletes and how many entries an
// append allows.
constexpr int kMaxTemplates = 10000;

int IntField(const QStringList &fields, int index, int def, int low, int high) {
    if (index >= fields.size())
        return def;
    bool ok = false;
    const int v = fields[index].trimmed().toInt(&ok);
    return ok && v >= low && v <= high ? v : def;
}

// Drops only one leading prefix, so "0;1;Serif;..." becomes "1;Serif;..." and the name is "1".
// "1st;..." keeps its text because the check needs the ";".
QString WithoutPrefix(const QString &entry) {
    if (entry.startsWith(QLatin1String("0;")) || entry.startsWith(QLatin1String("1;")))
        return entry.mid(2);
    return entry;
}

} // namespace

TFormatTemplate ParseFormatTemplate(const QString &entry) {
    // No field can hold ";" because the entry is split on it. Fields past the sixth are ignored,
    // and missing ones read as empty text or defaults.
    const QStringList fields = WithoutPrefix(entry).split(QLatin1Char(';'));
    TFormatTemplate t;
    t.Name = fields.value(0);
    t.Font = fields.value(1);
    t.Size = IntField(fields, 2, kDefaultTemplateSize, 1, kMaxTemplateSize);
    t.Style = IntField(fields, 3, 0, 0, 7);
    // The mask keeps the low 24 bits, so Color never exceeds 0xFFFFFF.
    t.Color = HexToRgb(fields.value(4).trimmed(), 0) & 0xFFFFFF;
    t.Alignment = IntField(fields, 5, 0, 0, 3);
    return t;
}

// Only ";" is refused, since it is the field separator; an empty name passes.
bool IsValidTemplateName(const QString &name) { return !name.contains(QLatin1Char(';')); }

QString TemplateColorText(QRgb color) { return RgbToHex(RgbToWinColor(color)); }

QString FormatTemplateEntry(const TFormatTemplate &t) {
    // Semicolons are removed from the name and font rather than refused, so the entry always
    // splits back into six fields; "a;b" is written as "ab".
    QString name = t.Name;
    name.remove(QLatin1Char(';'));
    const QString entry = name + QLatin1Char(';') + QString(t.Font).remove(QLatin1Char(';')) + QLatin1Char(';') +
                          QString::number(t.Size) + QLatin1Char(';') + QString::number(t.Style) +
                          QLatin1Char(';') + TemplateColorText(t.Color) + QLatin1Char(';') +
                          QString::number(t.Alignment);
    // The check uses the cleaned name, so "0;" becomes "0" and also gets the prefix; without it, a
    // reader would drop "0;" and read the font as the name.
    if (name == QLatin1String("0") || name == QLatin1String("1"))
        return QStringLiteral("0;") + entry;
    return entry;
}

QStringList ReadFormatTemplateEntries() {
    QStringList entries;
    // Without user settings the result is an empty list.
    if (const TZuMemIniFile *ini = UserSettings())
        ReadIniStringList(*ini, kSection, entries);
    return entries;
}

std::vector<TFormatTemplate> LoadFormatTemplates() {
    std::vector<TFormatTemplate> templates;
    for (const QString &entry : ReadFormatTemplateEntries())
        templates.push_back(ParseFormatTemplate(entry));
    return templates;
}

bool SaveFormatTemplates(const std::vector<TFormatTemplate> &templates, QString *error) {
    TZuMemIniFile *ini = UserSettings();
    if (!ini) {
        if (error)
            *error = QStringLiteral("no user settings");
        return false;
    }
    // The stored count is clamped to 0..kMaxTemplates so that a damaged value cannot drive the
    // delete loop.
    const int oldCount = qBound(0, ini->ReadInteger(kSection, QStringLiteral("count"), 0), kMaxTemplates);
    try {
        // Keys from the new size up to the old count are removed first; going from 3 to 2 deletes
        // key "2". Other keys in the section, such as the splitters, are not touched.
        for (int i = static_cast<int>(templates.size()); i < oldCount; ++i)
            ini->DeleteKey(kSection, QString::number(i));
        ini->WriteInteger(kSection, QStringLiteral("count"), static_cast<int>(templates.size()));
        for (size_t i = 0; i < templates.size(); ++i)
            ini->WriteString(kSection, QString::number(i), FormatTemplateEntry(templates[i]));
        // Nothing reaches the file until UpdateFile; an EZuError from any step ends the save with
        // false and its message.
        ini->UpdateFile();
    } catch (const EZuError &e) {
        if (error)
            *error = e.Message();
        return false;
    }
    return true;
}

bool AppendFormatTemplateEntry(const QString &entry, QString *error) {
    TZuMemIniFile *ini = UserSettings();
    if (!ini) {
        if (error)
            *error = QStringLiteral("no user settings");
        return false;
    }
    // A negative count counts as zero, so the first entry goes to key "0".
    const int count = qMax(0, ini->ReadInteger(kSection, QStringLiteral("count"), 0));
    if (count >= kMaxTemplates) {
        if (error)
            *error = QStringLiteral("too many format templates");
        return false;
    }
    try {
        // The entry is stored exactly as given; the caller supplies any prefix.
        ini->WriteInteger(kSection, QStringLiteral("count"), count + 1);
        ini->WriteString(kSection, QString::number(count), entry);
        ini->UpdateFile();
    } catch (const EZuError &e) {
        if (error)
            *error = e.Message();
        return false;
    }
    return true;
}
