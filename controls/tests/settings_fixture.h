#pragma once
// A test with the run's user settings open in a private folder ({_ini},
// made from a default that holds Defaults) and {data} pointing at a folder
// of its own.

#include "core/environment/tests/settings_files_test.h"

namespace ctest {

class UserSettingsTest : public vtest::SettingsFilesTest {
protected:
    void SetUp() override { OpenSettings("[common]\r\ntag=1\r\n"); }

    void OpenSettings(const QByteArray &defaults) {
        UseSettingsFiles(defaults);
        QDir().mkpath(Path("data"));
        RegisterVirtualPath("data", Path("data"), 0);
        ASSERT_TRUE(OpenUserSettings());
    }
    QString UserIniPath() const { return Path("user/volumbra.ini"); }
};

} // namespace ctest
