#pragma once
// What every FTP transfer applies before it connects: passive mode and the
// FTP proxy the user chose in the settings ([settings] ftp_proxy_*).

#include <QString>

// The proxy methods of the FTP client, in the order of the settings dialog's
// list after "none": the stored list index + 1 is the method.
enum class TFtpProxyType {
    fpcmNone,
    fpcmUserSite,         // USER user@site
    fpcmSite,             // SITE site
    fpcmOpen,             // OPEN site
    fpcmUserPass,         // USER user@proxyuser@site
    fpcmTransparent,      // the proxy passes the login through
    fpcmHttpProxyWithFtp, // an HTTP proxy that speaks FTP
    fpcmCustomProxy,
};

struct TFtpProxySettings {
    TFtpProxyType ProxyType = TFtpProxyType::fpcmNone;
    QString Host;
    int Port = 0;
    QString UserName;
    // In clear only while the transfer is set up: never logged or shown.
    QString Password;
};

// The connection options of one FTP client.
struct TFtpClientOptions {
    bool Passive = false;
    TFtpProxySettings ProxySettings;
};

// Passive mode on; with [settings] ftp_proxy_use = 1 the proxy's host, port,
// user name, deciphered password and method. A stored method outside the
// list gives the first method, as a missing one does.
void ApplyFtpProxySettings(TFtpClientOptions &client);
