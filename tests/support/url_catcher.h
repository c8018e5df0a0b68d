#pragma once
// Catches the addresses that the code under test opens (QDesktopServices),
// so that no browser, mail program or file manager starts during tests.

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace vtest {

class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // file, http, https, mailto, ftp and javascript addresses, until destroyed.
    TUrlCatcher();
    ~TUrlCatcher() override;

    QList<QUrl> opened;
    // The opened addresses: local files as paths, others fully encoded.
    QStringList Texts() const;

public slots:
    void Open(const QUrl &url);
};

} // namespace vtest
