// Scenes of the splash and the about box.

#include "controls/tests/edition_gui_driver.h"
#include "tests/support/gui_driver.h"
#include "workspace/splash/splash.h"

#include <QCoreApplication>

// The about box; reports "closed" once it is gone.
VGUI_SCENE(about) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    vgui::RecordOpenedUrls();
    vgui::ReportNextModal(QStringLiteral("about"));
    ShowAbout();
    vgui::Report({QStringLiteral("closed")});
    QCoreApplication::quit();
}

// The splash of start-up; "state" reports whether it is still shown.
VGUI_SCENE(splash) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    vgui::RecordOpenedUrls();
    TfrmSplash *splash = ShowSplash();
    if (!splash)
        return QCoreApplication::exit(1);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [splash] { delete splash; });
    vgui::ReportWhenShown(splash, QStringLiteral("splash"));
    vgui::OnCommand([splash](const QStringList &fields) {
        if (fields.value(0) == QLatin1String("state"))
            vgui::Report({QStringLiteral("state"), QString::number(splash->isVisible())});
    });
}
