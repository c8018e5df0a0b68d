#pragma once
// The product configuration ({data}/license.dat, read only) and the user
// settings ({_ini}, kept open for the run), their typed accessors, the
// creation and renewal of the user settings, the language choice at start
// and the removal of stale price lists.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QAbstractItemModel;
class TZuMemIniFile;

// The product configuration, opened on first use; null when it cannot be read.
TZuMemIniFile *ProductConfig();
// The user settings (null before OpenUserSettings).
TZuMemIniFile *UserSettings();
// Frees both (the user settings write back unsaved changes).
void ReleaseSettings();

QString ReadProductSetting(const QString &key, const QString &section = {}, const QString &def = {});
void ReadProductList(const QString &section, QStringList &list);
QString GetApplicationName();
QString GetVersion();
QString GetLicenseId();
// The data stored with item Index of a list (the model of a combo box or a
// list widget, role Qt::UserRole); nullopt when there is no such item.
std::optional<QVariant> GetItemObjectSafe(const QAbstractItemModel *Strings, int Index);

QString UserIniReadString(const QString &section, const QString &key);
QString UserIniReadWideString(const QString &section, const QString &key);
int UserIniReadInteger(const QString &section, const QString &key);
bool UserIniReadBool(const QString &section, const QString &key);
double UserIniReadFloat(const QString &section, const QString &key);
void UserIniReadList(const QString &section, QStringList &strings);
void UserIniReadWideList(const QString &section, QStringList &strings);
// int -1 is written empty, bool "1"/"0", double with ".", text as it is.
void UserIniWriteValue(const QString &section, const QString &key, const QVariant &value,
                       bool flush);
void UserIniWriteList(const QString &section, const QStringList &list);
void UserIniWriteWideList(const QString &section, const QStringList &list);
void UserIniDeleteKey(const QString &section, const QString &key);

bool CopyDefaultUserIni();
bool OpenUserSettings();
// [autostart] Name of the ".ini" file named as the first argument, else "".
QString ReadAutostartValue(const QString &name);
bool SelectLanguage();
int GetLanguageIndex();
QString GetLanguageDataFolder();
QString GetLocalizedDataFile(const QString &name);
bool RefreshPriceLists();
void RefreshPriceFile(const QString &name);

// The chosen language (as the settings name it) and the main language file.
QString CurrentLanguage();
// The chosen language; before one is chosen (a start-up failure) the first
// the product offers, else the first of the main language file, so that
// early messages are translated too.
QString CurrentOrDefaultLanguage();
QString MainLanguageFile();
void SetCurrentLanguage(const QString &language); // tests and the settings dialog

// The program's command-line arguments after the program name.
QStringList CommandLineArguments();
void SetCommandLineArguments(const QStringList &args);
