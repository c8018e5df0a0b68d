// Scenes of the order upload dialog, the two transfer windows, the disc
// writer, the share assistant and the support transfer, in the demo installation, against a lab
// the test started.

#include "controls/tests/edition_gui_driver.h"
#include "core/environment/settings.h"
#include "core/util/ini_engine.h"
#include "controls/views/img_view32.h"
#include "core/environment/placeholders.h"
#include "document/editor/fb_edit.h"
#include "document/editor/gui_layers.h"
#include "document/elements/fb_objects.h"
#include "orders/cdburn/frm_cd_burn.h"
#include "orders/share/frm_share_assistant.h"
#include "orders/support/frm_emergency.h"
#include "orders/transfer/frm_ftp_transfer.h"
#include "orders/transfer/frm_ftp_upload.h"
#include "orders/upload/frm_upload.h"
#include "tests/support/gui_driver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// args: ftp host, password, http port. The run's configuration (in memory
// only) points the upload and update sections at the test's lab.
void UseLab(const QStringList &args) {
    TZuMemIniFile *ini = ProductConfig();
    for (const QString &section : {QStringLiteral("upload"), QStringLiteral("update")}) {
        ini->WriteString(section, QStringLiteral("server"), args.value(0));
        ini->WriteString(section, QStringLiteral("user"), QStringLiteral("lab"));
        ini->WriteString(section, QStringLiteral("password"), args.value(1));
        ini->WriteString(section, QStringLiteral("remotedir"), {});
    }
    ini->WriteString(QStringLiteral("upload"), QStringLiteral("transferlink"),
                     QStringLiteral("http://127.0.0.1:%1/transfer?zuo={zuo}&zuosize={zuosize}").arg(args.value(2)));
}

// "progress <percent> <seconds>" shows a report in the open transfer window.
void AcceptProgressCommands() {
    vgui::OnCommand([](const QStringList &fields) {
        auto *form = qobject_cast<TFtpForm *>(QApplication::activeModalWidget());
        if (fields.value(0) == QLatin1String("progress") && form && form->Thread())
            emit form->Thread()->Sync()->Progress(fields.value(1).toInt(), fields.value(2).toInt());
    });
}

// Every modal window that opens over the scene's first one (only those of
// the object name Only, when given) is reported as "message<n>", n counted
// from 1.
void ReportMessages(const QString &only = {}) {
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [seen = QList<QPointer<QWidget>>(), only]() mutable {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || (!only.isEmpty() && w->objectName() != only))
            return;
        for (const QPointer<QWidget> &s : seen)
            if (s == w)
                return;
        seen << w;
        const qsizetype n = only.isEmpty() ? seen.size() - 1 : seen.size();
        if (n > 0)
            vgui::ReportWhenShown(w, QStringLiteral("message%1").arg(n));
    });
    timer->start(20);
}

// "burn 1" once the disc writer's Write button comes on.
void ReportBurnReady() {
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        QWidget *w = QApplication::activeModalWidget();
        auto *burn = w ? w->findChild<QPushButton *>(QStringLiteral("btBurn")) : nullptr;
        if (burn && burn->isEnabled()) {
            timer->stop();
            vgui::Report({QStringLiteral("burn"), QStringLiteral("1")});
        }
    });
    timer->start(20);
}

} // namespace

// UploadOrder(args[0]); an empty name offers the chooser.
VGUI_SCENE(upload) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    vgui::ReportNextModal(QStringLiteral("upload"));
    const bool ok = UploadOrder(args.value(0));
    vgui::Report({QStringLiteral("result"), QString::number(ok)});
    QCoreApplication::quit();
}

// UploadFileFtp of args[3] to the lab of args[0..2].
VGUI_SCENE(ftpupload) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    UseLab(args);
    AcceptProgressCommands();
    vgui::ReportNextModal(QStringLiteral("ftpupload"));
    QString remote;
    const int status = UploadFileFtp(args.value(3), false, remote, {}, QStringLiteral("upload"));
    vgui::Report({QStringLiteral("result"), QString::number(status)});
    QCoreApplication::quit();
}

// DownloadFileFtp of args[3] from the lab of args[0..2] into args[4].
VGUI_SCENE(ftpdownload) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    UseLab(args);
    AcceptProgressCommands();
    vgui::ReportNextModal(QStringLiteral("ftpdownload"));
    const int status = DownloadFileFtp(QStringLiteral("update"), args.value(3), args.value(4));
    vgui::Report({QStringLiteral("result"), QString::number(status)});
    QCoreApplication::quit();
}

// BurnOrderToCd(args[0]): the disc writer's window; "burn 1" once its
// drive has answered that a blank disc is in (the same for the next scene);
// its message windows are reported.
VGUI_SCENE(cdburn) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    vgui::ReportNextModal(QStringLiteral("cdburn"));
    ReportBurnReady();
    ReportMessages(QStringLiteral("MessageForm"));
    const bool ok = BurnOrderToCd(args.value(0));
    vgui::Report({QStringLiteral("result"), QString::number(ok)});
    QCoreApplication::quit();
}

// The disc writer's window on a disc of 1 MB free for args[0]; its
// messages are reported.
VGUI_SCENE(cdburnsmall) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    struct SmallDisc : TfrmCDBurn {
        using TfrmCDBurn::TfrmCDBurn;
        qint64 DiscSpace() override { return 1 << 20; }
    };
    vgui::ReportNextModal(QStringLiteral("cdburnsmall"));
    ReportBurnReady();
    ReportMessages();
    SmallDisc form(QApplication::activeWindow());
    const bool ok = form.Init(args.value(0)) && form.exec() == QDialog::Accepted;
    vgui::Report({QStringLiteral("result"), QString::number(ok)});
    QCoreApplication::quit();
}

// ShowEmergencyTransfer: the support transfer's window.
VGUI_SCENE(support) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    vgui::ReportNextModal(QStringLiteral("support"));
    const bool ok = ShowEmergencyTransfer();
    vgui::Report({QStringLiteral("result"), QString::number(ok)});
    QCoreApplication::quit();
}

// ShowShareAssistant on a new demo book of six pages; with "messages" the
// message windows over it are reported too.
VGUI_SCENE(share) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    InitFBObjectsUnit();
    static QTemporaryDir home;
    RegisterVirtualPath(QStringLiteral("home"), home.path(), 0);
    QWidget *window = nullptr;
    TImgView32 *view = PageViewWindow(QStringLiteral("Book"), window);
    TFBEdit *edit = DemoBookEditor(*view, *window, {spCover, spFirst, spMiddle, spLast});
    edit->GuiLayers->Load(*edit->StyleIni);
    edit->NoProject = false;
    edit->Navigate(0);
    vgui::ReportNextModal(QStringLiteral("share"));
    if (args.value(0) == QLatin1String("messages"))
        ReportMessages();
    const bool ok = ShowShareAssistant(*edit);
    vgui::Report({QStringLiteral("result"), QString::number(ok)});
    QCoreApplication::quit();
}
