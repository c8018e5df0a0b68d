// The browser window on a page of the test's HTTP server, in the demo
// installation; each link the window hands over is reported.

#include "controls/tests/edition_gui_driver.h"
#include "orders/browser/frm_browser.h"
#include "tests/support/gui_driver.h"

#include <QCoreApplication>

// args: start URL. Reports "link <text>" for each link, then "result 0|1".
VGUI_SCENE(browser) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    vgui::ReportNextModal(QStringLiteral("browser"));
    const bool ok = ShowBrowser(QStringLiteral("Lumen"), QStringLiteral("browser"), args.value(0), true,
                                [](TfrmBrowser *, const QString &link, bool &result) {
                                    vgui::Report({QStringLiteral("link"), link});
                                    result = true;
                                },
                                520, 640);
    vgui::Report({QStringLiteral("result"), QString::number(ok)});
    QCoreApplication::quit();
}
