// Scenes of the message dialog family.

#include "controls/tests/edition_gui_driver.h"
#include "core/i18n/message_dlg.h"
#include "tests/support/gui_driver.h"

#include <QCoreApplication>

// A translated confirmation with OK and Cancel; reports its modal result.
VGUI_SCENE(message) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    vgui::ReportNextModal(QStringLiteral("message"));
    const int result = LngMessageDlg(args.value(0), mtConfirmation, MsgButtons({mbOK, mbCancel}), 0);
    vgui::Report({QStringLiteral("result"), QString::number(result)});
    QCoreApplication::quit();
}
