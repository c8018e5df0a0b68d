#include "app/startup_services.h"

#include "controls/i18n/form_language.h"
#include "core/i18n/message_dlg.h"
#include "graphics/script/script_engine.h"
#include "orders/update/update_check.h"
#include "workspace/main/frm_main.h"
#include "workspace/splash/splash.h"

#include <QApplication>
#include <QStyleFactory>

TStartupServices DesktopStartupServices() {
    TStartupServices services;
    services.CreateApplication = [](int &c, char **v) -> std::unique_ptr<QCoreApplication> {
        auto app = std::make_unique<QApplication>(c, v);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        return app;
    };
    services.InstallUserInterface = [] {
        InstallWidgetLanguageSupport();
        SetScriptWarningPresenter(
            [](const QString &text) { LngMessageDlg(text, mtWarning, MsgButtons({mbOK}), 0); });
    };
    services.CheckForUpdate = [](int mode) { return CheckForUpdate(mode); };
    services.ShowSplash = []() -> QObject * { return ShowSplash(); };
    services.CreateMainForm = []() -> std::unique_ptr<QObject> { return TfrmMain::Create(); };
    return services;
}
