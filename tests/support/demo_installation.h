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
    // The language the next start takes (through [common] languageswap);
    // for suites that link the INI engine.
    void SetLanguage(const QString &language) const {
        QDir().mkpath(QFileInfo(UserIni()).absolutePath());
        TZuMemIniFile ini(QFileInfo::exists(UserIni()) ? UserIni() : folder_ + QStringLiteral("/inst/volumbra.ini"));
        ini.WriteString(QStringLiteral("common"), QStringLiteral("languageswap"), language);
        ini.Rename(UserIni(), false);
        ini.UpdateFile();
    }
    // Environment for the program: home, XDG folders, temporary folder.
    void ApplyTo(TGuiDriver &driver) const;
    QProcessEnvironment Environment() const;
    QString Error() const { return error_; }

private:
    QString folder_;
    QString error_;
};

} // namespace vtest
