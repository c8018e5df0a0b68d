#include "controls/tests/edition_gui_driver.h"

#include "controls/i18n/form_language.h"
#include "controls/progress/progress_window.h"
#include "controls/views/img_view32.h"
#include "core/startup/environment.h"
#include "tests/support/gui_driver.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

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

TImgView32 *PageViewWindow(const QString &Title, QWidget *&Window) {
    Window = new QWidget;
    Window->setWindowTitle(Title);
    Window->setLayoutDirection(RightToLeftLayout() ? Qt::RightToLeft : Qt::LeftToRight);
    auto *layout = new QVBoxLayout(Window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new TImgView32(Window);
    layout->addWidget(view);
    Window->resize(1100, 640);
    TImage32 &image = view->Image();
    image.Color = 0xFF8A9199;
    image.PaintStages().Clear();
    image.PaintStages().Add(PST_CLEAR_BUFFER);
    image.PaintStages().Add(PST_DRAW_BITMAP);
    image.PaintStages().Add(PST_DRAW_LAYERS, LOB_VISIBLE);
    image.StagesChanged();
    return view;
}
