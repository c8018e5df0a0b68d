#pragma once
// A copy of the demo installation in a folder of its own, for runs of the
// program's test drivers and of the benchmarks: data/, help/, lib/, the
// language files, the default settings and a driver hard-linked as
// "volumbra", so that the program's folder rules find them; home, XDG and
// temporary folders of its own.

#include "core/util/ini_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>

namespace vtest {

class TGuiDriver;

class TDemoInstallation {
public:
    explicit TDemoInstallation(const QString &folder);
    // False (with the reason in Error) when the edition could not be copied.
    bool Create(const QString &driverProgram);
    QString Folder() const { return folder_; }
    QString Exe() const { return folder_ + QStringLiteral("/inst/volumbra"); }
    // The user settings file the program keeps under the private home.
    QString UserIni() const;
    // A user setting for the next start (the defaults of the installation
    // for the rest); for suites that link the INI engine.
    void SetUserSetting(const QString &section, const QString &key, const QString &value) const {
        QDir().mkpath(QFileInfo(UserIni()).absolutePath());
        TZuMemIniFile ini(QFileInfo::exists(UserIni()) ? UserIni() : folder_ + QStringLiteral("/inst/volumbra.ini"));
        ini.WriteString(section, key, value);
        ini.Rename(UserIni(), false);
        ini.UpdateFile();
    }
    // The language the next start takes (through [common] languageswap).
    void SetLanguage(const QString &language) const {
        SetUserSetting(QStringLiteral("common"), QStringLiteral("languageswap"), language);
    }
    // Environment for the program: home, XDG folders, temporary folder; its
    // starts wait for an earlier instance in this installation to end.
    void ApplyTo(TGuiDriver &driver) const;
    QProcessEnvironment Environment() const;
    QString Error() const { return error_; }

private:
    QString folder_;
    QString error_;
};

} // namespace vtest
