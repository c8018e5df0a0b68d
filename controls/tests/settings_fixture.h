#pragma once
// A test with the run's user settings open in a private folder ({_ini},
// made from a default that holds Defaults) and {data} pointing at a folder
// of its own.

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "tests/support/test_support.h"

#include <QDir>

namespace ctest {

class UserSettingsTest : public vtest::TempDirTest {
protected:
    void SetUp() override { OpenSettings("[common]\r\ntag=1\r\n"); }
    void TearDown() override { ReleaseSettings(); }

    void OpenSettings(const QByteArray &defaults) {
        ReleaseSettings();
        QDir().mkpath(Path("bin"));
        QDir().mkpath(Path("data"));
        RegisterVirtualPath("ini", Path("common/volumbra.ini"), 0);
        RegisterVirtualPath("ini_", Path("bin/volumbra.ini"), 0);
        RegisterVirtualPath("_ini", Path("user/volumbra.ini"), 0);
        RegisterVirtualPath("data", Path("data"), 0);
        vtest::WriteFileBytes(Path("bin/volumbra.ini"), defaults);
        ASSERT_TRUE(OpenUserSettings());
    }
    QString UserIniPath() const { return Path("user/volumbra.ini"); }
};

} // namespace ctest
