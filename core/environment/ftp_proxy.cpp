/*
 * Fills an FTP client's options from the user settings: passive mode is always set, and the proxy
 * fields only when [settings] ftp_proxy_use reads exactly 1.
 */
#include "core/environment/ftp_proxy.h"

#include "core/environment/settings.h"
#include "core/formats/pc1.h"
#include "core/util/codepage.h"
#include "core/util/secrets.h"

void ApplyFtpProxySettings(TFtpClientOptions &client) {
    client.Passive = true;
    const QString section = QStringLiteral("settings");
    if (!UserIniReadBool(section, QStringLiteral("ftp_proxy_use")))
        return;
    TFtpProxySettings &proxy = client.ProxySettings;
    proxy.Host = UserIniReadString(section, QStringLiteral("ftp_proxy_host"));
    proxy.Port = UserIniReadInteger(section, QStringLiteral("ftp_proxy_port"));
    proxy.UserName = UserIniReadString(section, QStringLiteral("ftp_proxy_username"));
    // The settings dialog stores the password enciphered, as ANSI letters.
    const QByteArray stored = UserIniReadString(section, QStringLiteral("ftp_proxy_password")).toLatin1();
    proxy.Password = AnsiToWide(Pc1DecryptText(stored, SecretBytes(TSecret::Pc1SettingsKey)));
    // The dialog stores a zero-based list index: 0 gives 1, fpcmUserSite, and 6 gives 7,
    // fpcmCustomProxy. A missing key reads 0 and so gives fpcmUserSite; -1 gives fpcmNone, which
    // falls outside the range and also becomes fpcmUserSite.
    const int method = UserIniReadInteger(section, QStringLiteral("ftp_proxy_type")) + 1;
    const bool known = method >= int(TFtpProxyType::fpcmUserSite) && method <= int(TFtpProxyType::fpcmCustomProxy);
    proxy.ProxyType = known ? TFtpProxyType(method) : TFtpProxyType::fpcmUserSite;
}
