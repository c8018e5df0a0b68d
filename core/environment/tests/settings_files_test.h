#pragma once
// A fixture whose run keeps its settings files in the test's private folder:
// the common, the program's default and the user's volumbra.ini.

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "tests/support/test_support.h"

#include <QDir>

namespace vtest {

class SettingsFilesTest : public TempDirTest {
protected:
    // Points {ini}, {ini_} and {_ini} here and writes the program's defaults;
    // the user's file stays missing until something writes it.
    void UseSettingsFiles(const QByteArray &defaults) {
        ReleaseSettings();
        QDir().mkpath(Path(QStringLiteral("bin")));
        RegisterVirtualPath(QStringLiteral("ini"), Path(QStringLiteral("common/volumbra.ini")), 0);
        RegisterVirtualPath(QStringLiteral("ini_"), Path(QStringLiteral("bin/volumbra.ini")), 0);
        RegisterVirtualPath(QStringLiteral("_ini"), Path(QStringLiteral("user/volumbra.ini")), 0);
        WriteFileBytes(Path(QStringLiteral("bin/volumbra.ini")), defaults);
    }
    void TearDown() override { ReleaseSettings(); }
};

} // namespace vtest
