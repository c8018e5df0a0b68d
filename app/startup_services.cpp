#include "app/startup_services.h"

#include "controls/common/program_style.h"
#include "controls/i18n/form_language.h"
#include "controls/progress/progress_window.h"
#include "core/i18n/message_dlg.h"
#include "document/elements/fb_objects.h"
#include "graphics/script/script_engine.h"
#include "orders/update/update_check.h"
#include "workspace/main/frm_main.h"
#include "workspace/splash/splash.h"

#include <QApplication>
#include <QIcon>

#include <unistd.h>

TStartupServices DesktopStartupServices() {
    TStartupServices services;
    services.CreateApplication = [](int &c, char **v) -> std::unique_ptr<QCoreApplication> {
        // The web engine refuses its sandbox to the administrator and ends
        // the whole program on the first lab page; run as root, the pages
        // open without it.
        if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        auto app = std::make_unique<QApplication>(c, v);
        QApplication::setStyle(CreateProgramStyle());
        // The installed icon, in every size it is drawn at; the desktop entry
        // names the same one.
        // The icons live in this static library: their resource must be
        // brought in by name, or the linker leaves it out.
        Q_INIT_RESOURCE(volumbra_icons);
        QIcon icon;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
            icon.addFile(QStringLiteral(":/icons/volumbra-%1.png").arg(size), QSize(size, size));
        QApplication::setWindowIcon(icon);
        QGuiApplication::setDesktopFileName(QStringLiteral("volumbra"));
        return app;
    };
    services.InstallUserInterface = [] {
        InstallWidgetLanguageSupport();
        InstallProgressWindowHost();
        SetScriptWarningPresenter(
            [](const QString &text) { LngMessageDlg(text, mtWarning, MsgButtons({mbOK}), 0); });
    };
    services.CheckForUpdate = [](int mode) { return CheckForUpdate(mode); };
    services.ShowSplash = []() -> QObject * { return ShowSplash(); };
    services.CreateMainForm = []() -> std::unique_ptr<QObject> {
        // The document model starts before the main window makes its editor,
        // once the settings name the language its own texts are read in.
        InitFBObjectsUnit();
        return TfrmMain::Create();
    };
    return services;
}
