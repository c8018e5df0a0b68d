// Scenes of the message dialog family.

#include "controls/tests/edition_gui_driver.h"
#include "core/i18n/message_dlg.h"
#include "tests/support/gui_driver.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

// Reports the next modal window under Name once it is on screen.
void ReportNextModal(const QString &name) {
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->deleteLater();
            vgui::ReportWhenShown(w, name);
        }
    });
    timer->start(20);
}

} // namespace

// A translated confirmation with OK and Cancel; reports its modal result.
VGUI_SCENE(message) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    ReportNextModal(QStringLiteral("message"));
    const int result = LngMessageDlg(args.value(0), mtConfirmation, MsgButtons({mbOK, mbCancel}), 0);
    vgui::Report({QStringLiteral("result"), QString::number(result)});
    QCoreApplication::quit();
}
