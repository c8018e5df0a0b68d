#include "controls/colors/color_grid.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/cryp_file.h"
#include "core/formats/zu_ini_file.h"
#include "core/util/errors.h"
#include "core/util/ini_engine.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// Colour-set file, plain form (an INI file):
//
//   [<section>]
//   count=N
//   0=<entry>
//   ...
//   N-1=<entry>
//
// "CRYP" form: the four bytes "CRYP" and the AES envelope (password of the
// encrypted INI files) of INI text. Its first two lines (the section header
// and the count) are skipped; every further line key=<entry> is one entry,
// the text after its first "=". The section name plays no part.
//
// Entry: fields separated by ";": the colour ("#RRGGBB", "$RRGGBB" or the
// six digits alone; empty: an empty swatch; not hexadecimal: black), then
// one name per language column.
//
// The grid writes the plain form, "#" and six upper-case digits per swatch
// and no names; an empty swatch is written as an empty value, so that it
// reads back empty.

namespace {

// True when FileName means the run's user settings, which the program keeps
// open and writes back at exit.
bool IsUserSettings(const QString &fileName) {
    TZuMemIniFile *user = UserSettings();
    if (!user)
        return false;
    if (fileName.compare(QLatin1String("{_ini}"), Qt::CaseInsensitive) == 0)
        return true;
    const QString expanded = ExpandPath(fileName);
    return !user->FileName().isEmpty() &&
           QFileInfo(expanded).absoluteFilePath() == QFileInfo(user->FileName()).absoluteFilePath();
}

bool IsCrypFile(const QString &fileName) {
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) && HasCrypMagic(f.read(4));
}

// The first Limit entries (a stored count is outside input: the swatches
// beyond the grid are never read).
QStringList ReadEntries(const QString &fileName, const QString &section, int limit) {
    QStringList entries;
    if (IsUserSettings(fileName)) {
        const int count = qMin(UserIniReadInteger(section, QStringLiteral("count")), limit);
        for (int i = 0; i < count; ++i)
            entries << UserIniReadString(section, QString::number(i));
        return entries;
    }
    const QString path = ExpandPath(fileName);
    if (!QFileInfo::exists(path))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\".").arg(path));
    if (IsCrypFile(path)) {
        QStringList lines = IniBytesToText(LoadCrypFileText(path)).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (qsizetype i = 2; i < lines.size() && entries.size() < limit; ++i) {
            const qsizetype eq = lines[i].indexOf(u'=');
            entries << (eq < 0 ? QString() : lines[i].mid(eq + 1));
        }
        return entries;
    }
    const TZuMemIniFile ini(path);
    const int count = qMin(ini.ReadInteger(section, QStringLiteral("count")), limit);
    for (int i = 0; i < count; ++i)
        entries << ini.ReadString(section, QString::number(i));
    return entries;
}

TColorValue ParseEntry(const QString &entry, int nameIndex) {
    const QStringList fields = entry.split(u';');
    TColorValue value;
    const QString colour = fields.value(0).trimmed();
    if (!colour.isEmpty())
        value.Color = HexToWinColor(colour, 0);
    value.Name = nameIndex < 0 ? colour : fields.value(nameIndex + 1);
    return value;
}

} // namespace

void TColorGrid::LoadFromIni(const QString &FileName, const QString &Section, int NameIndex) {
    if (FileName.isEmpty() || Section.isEmpty())
        return;
    const QStringList entries = ReadEntries(FileName, Section, Count());
    for (int i = 0; i < Count(); ++i)
        cells_[i] = i < entries.size() ? ParseEntry(entries[i], NameIndex) : TColorValue();
    update();
}

bool TColorGrid::SaveToIni(const QString &FileName, const QString &Section) {
    if (FileName.isEmpty() || Section.isEmpty())
        return false;
    QStringList list;
    for (const TColorValue &cell : cells_)
        list << (cell.IsEmpty() ? QString() : RgbToHex(ColorToRGB(cell.Color)));
    try {
        if (IsUserSettings(FileName)) {
            UserIniWriteList(Section, list);
            UserSettings()->UpdateFile();
            return true;
        }
        const QString path = ExpandPath(FileName);
        // The user settings' placeholder while no settings are open names no file.
        if (path.startsWith(u'{') && path == FileName) {
            DebugLog(QStringLiteral("Colours not saved: %1 names no file").arg(FileName));
            return false;
        }
        TZuIniFile ini(path);
        ini.EraseSection(Section);
        ini.WriteInteger(Section, QStringLiteral("count"), int(list.size()));
        for (int i = 0; i < list.size(); ++i)
            ini.WriteString(Section, QString::number(i), list[i]);
        ini.Save();
        return true;
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("Colours not saved to %1: %2").arg(FileName, e.Message()));
        return false;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Colours not saved to %1: %2").arg(FileName, QString::fromLocal8Bit(e.what())));
        return false;
    }
}
