#include "workspace/splash/splash.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/settings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TfrmSplash::TfrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    picture_.load(GetLocalizedDataFile(QStringLiteral("splash.jpg")), "JPEG");
    resize(picture_.isNull() ? QSize(500, 300) : picture_.size());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmSplash::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (picture_.isNull())
        p.fillRect(rect(), palette().window());
    else
        p.drawPixmap(0, 0, picture_);
}

TfrmSplash *ShowSplash() {
    try {
        auto *splash = new TfrmSplash();
        splash->show();
        QCoreApplication::processEvents();
        return splash;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Splash: ") + QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
}
