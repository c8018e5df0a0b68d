/*
 * Tests how ApplyFtpProxySettings turns the ftp_proxy_* keys of the user settings' [settings]
 * section into the FTP client's options. Each test writes a defaults file holding only a [common]
 * section and opens the user settings. It then writes keys through Set and calls
 * ApplyFtpProxySettings on a fresh or reused client. The tests cover the on/off switch, the
 * deciphered password and how a stored list index picks the proxy method.
 */
#include "core/environment/ftp_proxy.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"
#include "core/formats/pc1.h"
#include "core/util/codepage.h"
#include "core/util/secrets.h"
#include "tests/support/test_support.h"

#include <QDir>

namespace {

class FtpProxy : public vtest::SettingsFilesTest {
protected:
    void SetUp() override {
        // OpenUserSettings needs the program's defaults file, which UseSettingsFiles writes first.
        UseSettingsFiles("[common]\r\ntag=1\r\n");
        // ASSERT_TRUE ends the test at once if the user settings did not open, because every later
        // Set and ApplyFtpProxySettings call works on them.
        ASSERT_TRUE(OpenUserSettings());
    }
    // Writes with flush false; the values are read back within the same run through the open user
    // settings.
    static void Set(const char *key, const QVariant &value) { UserIniWriteValue("settings", key, value, false); }
};

TEST_F(FtpProxy, SwitchedOffOnlyPassiveModeIsSet) {
    Set("ftp_proxy_host", QStringLiteral("proxy.example"));
    Set("ftp_proxy_port", 2121);
    // Empty, "0" and "yes" all count as switched off, even with host and port stored: passive mode
    // is still set, while type, host and port keep their empty values.
    for (const char *use : {"", "0", "yes"}) {
        Set("ftp_proxy_use", QString::fromLatin1(use));
        TFtpClientOptions client;
        ApplyFtpProxySettings(client);
        EXPECT_TRUE(client.Passive) << use;
        EXPECT_EQ(client.ProxySettings.ProxyType, TFtpProxyType::fpcmNone) << use;
        EXPECT_TRUE(client.ProxySettings.Host.isEmpty()) << use;
        EXPECT_EQ(client.ProxySettings.Port, 0) << use;
    }
}

TEST_F(FtpProxy, StoredProxyReachesTheClientWithItsPasswordDeciphered) {
    const QString password = QStringLiteral("p\u00E4ss wort");
    // true is written as "1" (see UserIniWriteValue), which switches the proxy on.
    Set("ftp_proxy_use", true);
    Set("ftp_proxy_host", QStringLiteral("proxy.example"));
    Set("ftp_proxy_port", 2121);
    Set("ftp_proxy_username", QStringLiteral("anna"));
    // Stores the password the way the key expects: converted to the ANSI code page, enciphered
    // with the settings key, and kept as Latin-1 text so each byte is one character; the a-umlaut
    // checks that non-ASCII letters survive the round trip.
    Set("ftp_proxy_password",
        QString::fromLatin1(Pc1EncryptText(WideToAnsi(password), SecretBytes(TSecret::Pc1SettingsKey))));
    TFtpClientOptions client;
    ApplyFtpProxySettings(client);
    EXPECT_TRUE(client.Passive);
    EXPECT_EQ(client.ProxySettings.Host, QStringLiteral("proxy.example"));
    EXPECT_EQ(client.ProxySettings.Port, 2121);
    EXPECT_EQ(client.ProxySettings.UserName, QStringLiteral("anna"));
    EXPECT_EQ(client.ProxySettings.Password, password);

    // Letters the settings dialog wrote for "x" with the proxy-password key.
    Set("ftp_proxy_password", QStringLiteral("gk"));
    // Reuses the same client: the second call overwrites the earlier password rather than keeping
    // it.
    ApplyFtpProxySettings(client);
    EXPECT_EQ(client.ProxySettings.Password, QStringLiteral("x"));
}

// The stored index counts from the first method after "none".
TEST_F(FtpProxy, StoredListIndexSelectsTheMethod) {
    Set("ftp_proxy_use", true);
    // nullptr stands for a deleted key; a missing key and the out-of-range values 7, -1 and -5 all
    // fall back to the first method, user-site, while 6 is the highest index still accepted.
    const struct {
        const char *stored;
        TFtpProxyType method;
    } cases[] = {
        {nullptr, TFtpProxyType::fpcmUserSite}, {"0", TFtpProxyType::fpcmUserSite},
        {"1", TFtpProxyType::fpcmSite},         {"5", TFtpProxyType::fpcmHttpProxyWithFtp},
        {"6", TFtpProxyType::fpcmCustomProxy},  {"7", TFtpProxyType::fpcmUserSite},
        {"-1", TFtpProxyType::fpcmUserSite},    {"-5", TFtpProxyType::fpcmUserSite},
    };
    for (const auto &c : cases) {
        // The missing case deletes the key rather than writing an empty value, so the absent key
        // is tested on its own.
        if (c.stored)
            Set("ftp_proxy_type", QString::fromLatin1(c.stored));
        else
            UserIniDeleteKey("settings", "ftp_proxy_type");
        TFtpClientOptions client;
        ApplyFtpProxySettings(client);
        EXPECT_EQ(client.ProxySettings.ProxyType, c.method) << (c.stored ? c.stored : "missing");
    }
}

} // namespace
