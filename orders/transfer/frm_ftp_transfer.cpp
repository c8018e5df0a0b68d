/*
 * Runs a modal download window: the constructor hooks the shared progress widgets, Setup builds
 * the download thread from the section's server settings and the FTP proxy settings, and
 * DownloadFileFtp shows the window and returns the thread's final status.
 */
#include "orders/transfer/frm_ftp_transfer.h"

#include "core/environment/ftp_proxy.h"

#include "ui_frm_ftp_transfer.h"

#include <QApplication>

TfrmFtpTransfer::TfrmFtpTransfer(QWidget *parent)
    : TFtpForm(parent), ui_(std::make_unique<Ui::TfrmFtpTransfer>()) {
    ui_->setupUi(this);
    Bind(ui_->AnimatedImage, ui_->labStatus, ui_->ProgressBar, ui_->btCancel, QStringLiteral("PB_FTPDOWNLOAD"), 150);
}

TfrmFtpTransfer::~TfrmFtpTransfer() = default;

void TfrmFtpTransfer::Setup(const QString &Section, const QString &RemoteFile, const QString &LocalFile) {
    TFtpClientOptions options;
    ApplyFtpProxySettings(options);
    SetThread(std::make_unique<TFtpDownloadThread>(TFtpServer::FromSection(Section), options, RemoteFile, LocalFile));
}

int DownloadFileFtp(const QString &Section, const QString &RemoteFile, const QString &LocalFile) {
    int status;
    {
        // The inner scope destroys the form, whose destructor stops a still-running thread, before
        // the pending events are processed.
        TfrmFtpTransfer form(QApplication::activeWindow());
        form.Setup(Section, RemoteFile, LocalFile);
        form.exec();
        // Read while the form and its thread still exist.
        status = form.Status();
    }
    QApplication::processEvents();
    return status;
}
