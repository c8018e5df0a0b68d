/*
 * Holds the two in-memory INI files that settings are read from. One is the product configuration
 * {data}/license.dat, opened on the first read once {data} is registered. The other is the user
 * settings {_ini}, opened only by OpenUserSettings; until that call every user read gives an empty
 * string or 0 and every write is dropped. SelectLanguage picks the run's language from both files
 * and sets the ANSI code page, so it must follow OpenUserSettings.
 */
#include "core/environment/settings.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/i18n/language_file.h"
#include "core/i18n/language_source.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <memory>

namespace {

std::unique_ptr<TZuMemIniFile> g_product;
std::unique_ptr<TZuMemIniFile> g_user;
QString g_language;
QString g_mainLanguageFile;
// Set by SetCommandLineArguments; while it is unset, CommandLineArguments reads the application's
// own arguments.
std::optional<QStringList> g_args;

QString ProductFile() { return ExpandPath(QStringLiteral("{data}/license.dat")); }

// [Section] Key of an INI file read once; "" when it cannot be read.
QString ReadIniValue(const QString &file, const QString &section, const QString &key) {
    try {
        // A fresh engine is made per call, so the file is read again each time. Any standard
        // exception, an unreadable file included, reads as empty.
        return TZuMemIniFile(file).ReadString(section, key);
    } catch (const std::exception &) {
        return {};
    }
}

// Splits on ';' and trims each field: "english; hebrew" gives english and hebrew. An empty list
// gives one empty field, so value(0) is then empty.
QStringList Fields(const QString &list) {
    QStringList out;
    for (const QString &f : list.split(QLatin1Char(';')))
        out << f.trimmed();
    return out;
}

} // namespace

TZuMemIniFile *ProductConfig() {
    if (!g_product) {
        // Not before {data} is known: an empty configuration would stick.
        if (ProductFile().startsWith(QLatin1Char('{')))
            return nullptr;
        // A failed load is logged and not cached, so each later call tries the file again.
        try {
            g_product = std::make_unique<TZuMemIniFile>(ProductFile());
        } catch (const EZuError &e) {
            DebugLog(QStringLiteral("Product configuration: ") + e.Message());
            return nullptr;
        }
    }
    return g_product.get();
}

TZuMemIniFile *UserSettings() { return g_user.get(); }

void ReleaseSettings() {
    // Afterwards ProductConfig reloads the file on its next call, while the user settings stay
    // closed until OpenUserSettings runs again.
    g_user.reset();
    g_product.reset();
}

QString ReadProductSetting(const QString &key, const QString &section, const QString &def) {
    TZuMemIniFile *ini = ProductConfig();
    // An empty section means [settings]. A missing key and a key set to an empty value both give
    // Def.
    const QString v =
        ini ? ini->ReadString(section.isEmpty() ? QStringLiteral("settings") : section, key) : QString();
    return v.isEmpty() ? def : v;
}

void ReadProductList(const QString &section, QStringList &list) {
    list.clear();
    TZuMemIniFile *ini = ProductConfig();
    if (!ini)
        return;
    // Keys "0" up to count - 1 are read in order; a missing count reads as 0 and leaves the list
    // empty.
    const int count = ini->ReadInteger(section, QStringLiteral("count"), 0);
    for (int i = 0; i < count; ++i)
        list << ini->ReadString(section, QString::number(i));
}

QString GetApplicationName() {
    const QString v = ReadProductSetting(QStringLiteral("application"));
    // The product value wins; the user file's [common] entry is used only when the product gives
    // none.
    return v.isEmpty() ? UserIniReadString(QStringLiteral("common"), QStringLiteral("application")) : v;
}

QString GetVersion() {
    const QString v = ReadProductSetting(QStringLiteral("version"));
    return v.isEmpty() ? UserIniReadString(QStringLiteral("common"), QStringLiteral("version")) : v;
}

QString GetLicenseId() { return ReadProductSetting(QStringLiteral("licenseid")); }

std::optional<QVariant> GetItemObjectSafe(const QAbstractItemModel *Strings, int Index) {
    // A null model or an index out of range gives nullopt.
    if (!Strings || Index < 0 || Index >= Strings->rowCount())
        return std::nullopt;
    return Strings->index(Index, 0).data(Qt::UserRole);
}

QString UserIniReadString(const QString &section, const QString &key) {
    return g_user ? g_user->ReadString(section, key) : QString();
}

QString UserIniReadWideString(const QString &section, const QString &key) {
    // The engine decodes the file (UTF-8) already.
    return UserIniReadString(section, key);
}

int UserIniReadInteger(const QString &section, const QString &key) {
    return g_user ? g_user->ReadInteger(section, key, 0) : 0;
}

bool UserIniReadBool(const QString &section, const QString &key) {
    // Only the integer 1 is true, so 2 or -1 read false.
    return UserIniReadInteger(section, key) == 1;
}

double UserIniReadFloat(const QString &section, const QString &key) {
    const QByteArray text = UserIniReadString(section, key).trimmed().toLatin1();
    // The leading numeric part counts ("1.5mm" reads 1.5).
    double value = 0;
    // from_chars accepts a leading '-' but not '+', so a '+' is skipped first. It always parses
    // with '.' as the decimal mark, and text that does not start with a number gives 0.
    const char *begin = text.constData() + (text.startsWith('+') ? 1 : 0);
    const auto [p, ec] = std::from_chars(begin, text.constData() + text.size(), value);
    return ec == std::errc() ? value : 0.0;
}

void UserIniReadList(const QString &section, QStringList &strings) {
    // Appends to Strings without clearing it, unlike ReadProductList.
    const int count = UserIniReadInteger(section, QStringLiteral("count"));
    for (int i = 0; i < count; ++i)
        strings << UserIniReadString(section, QString::number(i));
}

void UserIniReadWideList(const QString &section, QStringList &strings) {
    UserIniReadList(section, strings);
}

void UserIniWriteValue(const QString &section, const QString &key, const QVariant &value,
                       bool flush) {
    if (!g_user)
        return;
    QString text;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        // An integer -1 is written as an empty value rather than "-1". Booleans become 1 or 0,
        // which is what UserIniReadBool expects.
        text = value.toLongLong() == -1 ? QString() : QString::number(value.toLongLong());
        break;
    case QMetaType::Bool: text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0"); break;
    case QMetaType::Double:
    case QMetaType::Float: text = FloatToStrDot(value.toDouble()); break;
    default: text = value.toString(); break;
    }
    // Write failures are only logged; with Flush set, the file is written out at once.
    try {
        g_user->WriteString(section, key, text);
        if (flush)
            g_user->UpdateFile();
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("User settings not written: ") + e.Message());
    }
}

void UserIniWriteList(const QString &section, const QStringList &list) {
    if (!g_user)
        return;
    // The section is erased first so that entries of a longer earlier list go: writing 2 items
    // over 5 leaves no keys 2 to 4. No UpdateFile call follows here.
    g_user->EraseSection(section);
    g_user->WriteInteger(section, QStringLiteral("count"), static_cast<int>(list.size()));
    for (int i = 0; i < list.size(); ++i)
        g_user->WriteString(section, QString::number(i), list[i]);
}

void UserIniWriteWideList(const QString &section, const QStringList &list) {
    UserIniWriteList(section, list);
}

void UserIniDeleteKey(const QString &section, const QString &key) {
    if (!g_user)
        return;
    try {
        // A deletion is always written out at once.
        g_user->DeleteKey(section, key);
        g_user->UpdateFile();
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("User settings not written: ") + e.Message());
    }
}

bool CopyDefaultUserIni() {
    const QString target = ExpandPath(QStringLiteral("{_ini}"));
    // {ini} is tried first, and {ini_} only when that copy fails.
    return CopyFileSet(ExpandPath(QStringLiteral("{ini}")), target, 0) ||
           CopyFileSet(ExpandPath(QStringLiteral("{ini_}")), target, 0);
}

bool OpenUserSettings() {
    try {
        const QString userIni = ExpandPath(QStringLiteral("{_ini}"));
        if (!QFileInfo::exists(userIni) && !CopyDefaultUserIni())
            return false;
        QFile f(userIni);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // Only the first two bytes are read, to spot a UTF-16 little-endian byte-order mark; a
        // file shorter than that is refused.
        const QByteArray head = f.read(2);
        f.close();
        if (head.size() < 2)
            return false;
        // The tag of the default that a renewal would copy ({ini}, else {ini_}):
        // comparing with a missing {ini} would renew the settings at every start.
        const QString commonIni = ExpandPath(QStringLiteral("{ini}"));
        const QString tag = ReadIniValue(QFileInfo::exists(commonIni) ? commonIni
                                                                      : ExpandPath(QStringLiteral("{ini_}")),
                                         "common", "tag");
        const QString userTag = ReadIniValue(userIni, "common", "tag");
        const bool utf16 = head == QByteArray("\xFF\xFE", 2);

        QList<std::pair<QString, QString>> keep; // "section;key" -> value
        // A UTF-16 file, or a tag that differs from the default's, replaces the user file with a
        // fresh copy of the default. The values to keep are read before the old file is removed.
        // Two missing tags compare equal, so nothing is renewed.
        if (utf16 || tag != userTag) {
            const TZuMemIniFile old(userIni);
            keep.append({QStringLiteral("common;lastproject"), old.ReadString("common", "lastproject")});
            // Only a UTF-16 file also carries its order details over.
            if (utf16) {
                for (const char *k : {"title", "company", "lastname", "firstname", "address", "zipcode",
                                      "city", "country", "state", "phone", "shop"})
                    keep.append({QStringLiteral("order;") + QLatin1String(k),
                                 old.ReadString("order", QLatin1String(k))});
            }
            QFile::remove(userIni);
            if (!CopyDefaultUserIni())
                return false;
        }
        g_user = std::make_unique<TZuMemIniFile>(userIni);
        g_user->SetAutoSave(true);
        // Kept values go back one by one, each written out at once. Empty ones are skipped and so
        // keep the default's value.
        for (const auto &[where, value] : keep)
            if (!value.isEmpty())
                UserIniWriteValue(where.section(';', 0, 0), where.section(';', 1), value, true);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString ReadAutostartValue(const QString &name) {
    const QStringList args = CommandLineArguments();
    if (args.isEmpty())
        return {};
    const QFileInfo fi(args.first());
    // The first argument is read only when it is an existing file with an .ini suffix in any case,
    // and only from its [autostart] section.
    if (!fi.isFile() || fi.suffix().compare(QLatin1String("ini"), Qt::CaseInsensitive) != 0)
        return {};
    return ReadIniValue(fi.filePath(), QStringLiteral("autostart"), name);
}

bool SelectLanguage() {
    g_mainLanguageFile = DefaultLanguageFileName();
    const QString swap = UserIniReadString(QStringLiteral("common"), QStringLiteral("languageswap"));
    // A pending swap becomes the language once and is then removed, the removal being written out
    // at once.
    if (!swap.isEmpty()) {
        UserIniWriteValue(QStringLiteral("common"), QStringLiteral("language"), swap, false);
        UserIniDeleteKey(QStringLiteral("common"), QStringLiteral("languageswap"));
    }
    // The stored name is lowered, so the comparison below and CurrentLanguage see lower case.
    g_language = UserIniReadString(QStringLiteral("common"), QStringLiteral("language")).toLower();
    const QStringList offered = Fields(ReadProductSetting(QStringLiteral("languages")));
    // Whole names: "eng" is not a language of "english;hebrew".
    if (g_language.isEmpty() || !offered.contains(g_language, Qt::CaseInsensitive)) {
        // An unknown or empty language becomes the first offered one and is written back. With no
        // offered languages it stays empty and false is returned.
        g_language = offered.value(0);
        UserIniWriteValue(QStringLiteral("common"), QStringLiteral("language"), g_language, true);
    }
    if (g_language.isEmpty())
        return false;
    // ANSI text of this run (file names in libraries, stored texts) is in the language's code page.
    SetAnsiCodePage(GetLanguageInfo(g_language).CodePage);
    return true;
}

int GetLanguageIndex() {
    const QStringList offered = Fields(ReadProductSetting(QStringLiteral("languages")));
    const QString user = UserIniReadString(QStringLiteral("common"), QStringLiteral("language"));
    for (int i = 0; i < offered.size(); ++i)
        if (offered[i].compare(user, Qt::CaseInsensitive) == 0)
            return i;
    // An unknown language gives 0, the same index as the first offered language.
    return 0;
}

QString GetLanguageDataFolder() {
    // Uses the stored name as written, not the lowered one held by CurrentLanguage.
    return ExpandPath(QStringLiteral("{data}/lang/") +
                      UserIniReadString(QStringLiteral("common"), QStringLiteral("language")) + '/');
}

QString GetLocalizedDataFile(const QString &name) {
    const QString local = GetLanguageDataFolder() + name;
    return QFileInfo::exists(local) ? local : ExpandPath(QStringLiteral("{data}/") + name);
}

bool RefreshPriceLists() {
    // Names are split on ';' and trimmed, and empty ones are skipped; the setting defaults to
    // prices.dat. The result is always true.
    for (const QString &name : ReadProductSetting(QStringLiteral("pricelist"), {},
                                                  QStringLiteral("prices.dat")).split(';'))
        if (!name.trimmed().isEmpty())
            RefreshPriceFile(name.trimmed());
    return true;
}

void RefreshPriceFile(const QString &name) {
    // A name from the configuration stays inside {_data}.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == "..")
        return;
    const QString file = ExpandPath(QStringLiteral("{_data}/") + name);
    if (!QFileInfo::exists(file))
        return;
    QString version;
    try {
        version = TZuMemIniFile(file).ReadString(QStringLiteral("common"), QStringLiteral("version"));
    } catch (const std::exception &) {
        // An unreadable price list is as stale as an old one.
    }
    // A list whose [common] version differs from the product's pricelistversion is deleted. A
    // missing version key or an unreadable file reads as empty, so that list is deleted too,
    // unless the product setting is empty as well.
    if (version != ReadProductSetting(QStringLiteral("pricelistversion")))
        QFile::remove(file);
}

QString CurrentLanguage() { return g_language; }

QString CurrentOrDefaultLanguage() {
    // Without a chosen language, this gives the first offered one, and failing that the first name
    // the main language file lists.
    if (!g_language.isEmpty())
        return g_language;
    const QString offered = Fields(ReadProductSetting(QStringLiteral("languages"))).value(0);
    if (!offered.isEmpty())
        return offered;
    const std::optional<QStringList> names = ReadLanguageNames(MainLanguageFile());
    return names ? names->value(0) : QString();
}
QString MainLanguageFile() {
    return g_mainLanguageFile.isEmpty() ? DefaultLanguageFileName() : g_mainLanguageFile;
}
void SetCurrentLanguage(const QString &language) { g_language = language; }

QStringList CommandLineArguments() {
    if (g_args)
        return *g_args;
    QStringList args = QCoreApplication::arguments();
    // Drops the program's own path, which Qt lists first.
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}
void SetCommandLineArguments(const QStringList &args) { g_args = args; }
