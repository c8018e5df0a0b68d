#pragma once
// The language the demo installation's next start takes: the "languageswap"
// key of its user settings, which start-up applies.

#include "core/util/ini_engine.h"
#include "tests/support/gui_session.h"

#include <QDir>
#include <QFileInfo>

inline void SetDemoLanguage(const vtest::TDemoInstallation &inst, const QString &language) {
    QDir().mkpath(QFileInfo(inst.UserIni()).absolutePath());
    TZuMemIniFile ini(QFileInfo::exists(inst.UserIni()) ? inst.UserIni()
                                                         : inst.Folder() + QStringLiteral("/inst/volumbra.ini"));
    ini.WriteString(QStringLiteral("common"), QStringLiteral("languageswap"), language);
    ini.Rename(inst.UserIni(), false);
    ini.UpdateFile();
}
