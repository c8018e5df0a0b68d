#pragma once
// The demo lab (edition/lab/lab.py) started for one test: FTP and HTTP on
// free loopback ports, a private root, its own random password and the
// fault switches the test asks for. Stopped when the fixture goes.

#include "tests/support/test_support.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace otest {

class DemoLab {
public:
    // True when python3 with pyftpdlib is there and the lab answered. A
    // running lab is stopped first; the root stays, the log starts empty.
    bool Start(const QStringList &faults = {});
    void Stop();
    ~DemoLab() { Stop(); }

    QString Root() const { return root_.path(); }
    QString RootFile(const QString &name) const { return root_.filePath(name); }
    int FtpPort() const { return ftpPort_; }
    int HttpPort() const { return httpPort_; }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(ftpPort_); }
    QString Password() const { return password_; }
    QString NotifyUrl(const QString &name, qint64 size) const;
    // The lab's page (imagedownload, libdownload, ...) as the product
    // configuration names it, with the program's placeholders.
    QString DownloadPageUrl(const QString &page) const {
        return QStringLiteral("http://127.0.0.1:%1/%2?library={library}&language={language}").arg(httpPort_).arg(page);
    }
    // The demo template package, offered in the lab's "templates" folder;
    // the path of the lab's copy, empty when the build made no package.
    QString OfferDemoTemplate() const;
    // The server's log lines (SIZE, REST, STOR, APPE, RETR, DROP, NOTIFY).
    QStringList Log() const;
    QByteArray Stderr();

private:
    QTemporaryDir root_;
    QTemporaryDir work_;
    QProcess process_;
    QString password_;
    int ftpPort_ = 0;
    int httpPort_ = 0;
};

} // namespace otest

// Skips the test when the lab cannot run here.
#define OTEST_START_LAB(lab, ...)                                                      \
    do {                                                                               \
        if (!(lab).Start(__VA_ARGS__))                                                 \
            GTEST_SKIP() << "the demo lab needs python3 with pyftpdlib";               \
    } while (0)
