/*
 * Routes addresses of six schemes opened through QDesktopServices to Open while the catcher lives,
 * recording each in opened and passing it to OnOpen.
 */
#include "tests/support/url_catcher.h"

#include <QDesktopServices>

namespace vtest {
namespace {
const char *const kSchemes[] = {"file", "http", "https", "mailto", "ftp", "javascript"};
}

TUrlCatcher::TUrlCatcher(QObject *parent) : QObject(parent) {
    for (const char *scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
}

TUrlCatcher::~TUrlCatcher() {
    for (const char *scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

QStringList TUrlCatcher::Texts() const {
    QStringList texts;
    for (const QUrl &url : opened)
        texts << (url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded));
    return texts;
}

void TUrlCatcher::Open(const QUrl &url) {
    opened << url;
    if (OnOpen)
        OnOpen(url);
}

} // namespace vtest
