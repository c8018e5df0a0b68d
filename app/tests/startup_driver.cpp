// The desktop program for the start-up tests: the same start-up services,
// but every message dialog is built, reported and answered without a user,
// and each step that shows something is written to standard output as one
// tab-separated line:
//   dialog <title> <message> <ltr|rtl>     a message dialog (line breaks as \n)
//   splash                                  the splash was shown
//   mainwindow <title> <ltr|rtl> <welcome>  the main window was created
//   idle start-assistant                    the first idle moment, no project
//   idle open <file> <askSave>              the first idle moment opens a project
//   handover <argument>                     a second start handed over
//   open <file> <askSave>                   ... and its project is opened
// Environment:
//   VOLUMBRA_DRIVER_ANSWERS      ","-separated answers in order: a button name
//                                ("OK", "Cancel"), "+check" ticks the first check
//                                box; empty or missing: Esc
//   VOLUMBRA_DRIVER_NO_PRINTER   "1": no printer can be found
//   VOLUMBRA_DRIVER_STAY         "1": after the first idle moment, wait for one
//                                hand-over before ending
//   VOLUMBRA_DRIVER_SETTING      "section/key=value": a user setting changed at
//                                the first idle moment (not written to disk)

#include "app/startup_services.h"
#include "controls/dialogs/lng_message_form.h"
#include "core/environment/settings.h"
#include "core/util/printer_dc.h"
#include "core/util/single_instance.h"
#include "workspace/main/frm_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void Print(const QStringList &fields) {
    QString line = fields.join(QLatin1Char('\t'));
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString Direction(Qt::LayoutDirection d) {
    return d == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

class TAnsweringHost final : public TMessageDialogHost {
public:
    TAnsweringHost() {
        const QString answers = qEnvironmentVariable("VOLUMBRA_DRIVER_ANSWERS");
        if (!answers.isEmpty())
            answers_ = answers.split(QLatin1Char(','));
    }

    TMessageDialogResult Run(const TMessageDialogRequest &request) override {
        std::unique_ptr<TMessageForm> form = CreateLngMessageDialog(request);
        Print({QStringLiteral("dialog"), form->windowTitle(), form->MessageLabel()->text(),
               Direction(form->layoutDirection())});
        QString answer = answers_.isEmpty() ? QString() : answers_.takeFirst();
        if (answer.endsWith(QLatin1String("+check"))) {
            answer.chop(6);
            if (!form->CheckBoxes().isEmpty())
                form->CheckBoxes().first()->setChecked(true);
        }
        QPushButton *button = answer.isEmpty() ? nullptr : form->findChild<QPushButton *>(answer);
        if (button && button->isEnabled())
            button->click();
        else
            form->reject();
        return form->Result();
    }

private:
    QStringList answers_;
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariable("VOLUMBRA_DRIVER_NO_PRINTER") == QLatin1String("1"))
        SetLocalPrinters({});
    const bool stay = qEnvironmentVariable("VOLUMBRA_DRIVER_STAY") == QLatin1String("1");

    TStartupServices services = DesktopStartupServices();
    const auto installUi = services.InstallUserInterface;
    services.InstallUserInterface = [installUi] {
        installUi();
        static TAnsweringHost host;
        SetMessageDialogHost(&host);
    };
    const auto showSplash = services.ShowSplash;
    services.ShowSplash = [showSplash]() -> QObject * {
        QObject *splash = showSplash();
        if (splash)
            Print({QStringLiteral("splash")});
        return splash;
    };
    const auto createMain = services.CreateMainForm;
    services.CreateMainForm = [createMain, stay]() -> std::unique_ptr<QObject> {
        std::unique_ptr<QObject> form = createMain();
        auto *main = qobject_cast<TfrmMain *>(form.get());
        if (!main)
            return form;
        const QLabel *welcome = main->findChild<QLabel *>(QStringLiteral("labWelcome"));
        Print({QStringLiteral("mainwindow"), main->windowTitle(), Direction(main->layoutDirection()),
               welcome ? welcome->text() : QString()});
        // The first request comes from the first idle moment, later ones from hand-overs.
        auto idle = std::make_shared<bool>(false);
        QObject::connect(main, &TfrmMain::StartAssistantRequested, main, [stay, idle] {
            const QString setting = qEnvironmentVariable("VOLUMBRA_DRIVER_SETTING");
            if (!setting.isEmpty())
                UserIniWriteValue(setting.section(u'/', 0, 0), setting.section(u'/', 1).section(u'=', 0, 0),
                                  setting.section(u'=', 1), false);
            Print({QStringLiteral("idle"), QStringLiteral("start-assistant")});
            *idle = true;
            if (!stay)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
        QObject::connect(main, &TfrmMain::ProjectOpenRequested, main,
                         [stay, idle](const QString &file, bool askSave) {
                             Print({*idle ? QStringLiteral("open") : QStringLiteral("idle\topen"), file,
                                    askSave ? QStringLiteral("1") : QStringLiteral("0")});
                             *idle = true;
                             if (!stay)
                                 QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                         });
        if (TSingleInstanceGuard *guard = NamedMutex())
            QObject::connect(guard, &TSingleInstanceGuard::ArgumentReceived, main, [](const QString &argument) {
                Print({QStringLiteral("handover"), argument});
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            });
        // A test that waits for a hand-over never hangs.
        QTimer::singleShot(60000, main, [] { QCoreApplication::exit(99); });
        return form;
    };
    return ProgramMain(argc, argv, services);
}
