#include "controls/tests/edition_gui_driver.h"

#include "controls/i18n/form_language.h"
#include "controls/progress/progress_window.h"
#include "core/startup/environment.h"
#include "tests/support/gui_driver.h"

#include <QCoreApplication>

bool StartEdition() {
    if (!InitEnvironment(true) || !InitEnvironment(false)) {
        vgui::Report({QStringLiteral("error"), QStringLiteral("environment")});
        return false;
    }
    InstallWidgetLanguageSupport();
    InstallProgressWindowHost();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { ReleaseEnvironment(); });
    return true;
}
