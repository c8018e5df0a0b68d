#pragma once
// Catches the addresses that the code under test opens (QDesktopServices),
// so that no browser, mail program or file manager starts during tests.

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace vtest {

class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // file, http, https, mailto, ftp and javascript addresses, until destroyed.
    explicit TUrlCatcher(QObject *parent = nullptr);
    ~TUrlCatcher() override;

    QList<QUrl> opened;
    // Told of each address as it is opened.
    std::function<void(const QUrl &)> OnOpen;
    // The opened addresses: local files as paths, others fully encoded.
    QStringList Texts() const;

public slots:
    void Open(const QUrl &url);
};

} // namespace vtest
