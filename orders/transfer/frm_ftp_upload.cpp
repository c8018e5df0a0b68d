/*
 * Prepares and runs a resumable upload. It first probes the lab's transfer link on a worker, away
 * from the interface. It then names the remote file by hashing the file's size and modification
 * time. Last it builds the upload thread, which calls the same link with that name and size filled
 * in. UploadFileFtp turns a failed or cancelled preparation into an error or cancel status without
 * showing the window; otherwise it runs the window and returns the thread's final status.
 */
#include "orders/transfer/frm_ftp_upload.h"

#include "core/environment/ftp_proxy.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/util/http.h"
#include "core/util/interface_wait.h"
#include "core/util/wait_cursor.h"

#include "ui_frm_ftp_upload.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>

QString ZuoRemoteName(const QString &FileName) {
    const QFileInfo info(FileName);
    // A directory or a missing path gives an empty name, which Prepare treats as failure.
    if (!info.isFile())
        return {};
    // The real modification time: equal-sized archives must not collide.
    const QString text = QString::number(info.size()) +
                         info.lastModified().toString(QStringLiteral("ddMMyyHHmmss"));
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

TfrmFtpUpload::TfrmFtpUpload(QWidget *parent) : TFtpForm(parent), ui_(std::make_unique<Ui::TfrmFtpUpload>()) {
    ui_->setupUi(this);
    Bind(ui_->AnimatedImage, ui_->labStatus, ui_->ProgressBar, ui_->btCancel, QStringLiteral("PB_FTPUPLOAD"), 150);
}

TfrmFtpUpload::~TfrmFtpUpload() = default;

bool TfrmFtpUpload::Prepare(const QString &FileName, bool Append, const QString &Caption, const QString &Section,
                            QString &RemoteName, bool &Cancelled) {
    if (!Caption.isEmpty())
        setWindowTitle(Caption);
    WaitCursor cursor;

    // The lab is alive when it refuses an empty report with "error". The
    // probe waits away from the interface thread: a lab that takes the
    // connection and never answers leaves the windows painting and Cancel
    // to the user.
    const QString link = ReadProductSetting(QStringLiteral("transferlink"), Section);
    // The probe fills both placeholders with nothing after their names. The notification below
    // appends the remote name and the byte size.
    const QString probe =
        ExpandUrlPlaceholders(link, {QStringLiteral("zuo;"), QStringLiteral("zuosize;")});
    bool alive = false;
    // RunAwayFromInterface gives false when the user cancelled the wait, so Cancelled is its
    // negation.
    Cancelled = !RunAwayFromInterface([&](const TCancelFlag &cancel) {
        QString answer;
        // Up to five tries, 100 ms apart. A failed request ends the probe at once with alive still
        // false; any answer other than "error" is retried.
        for (int attempt = 0; attempt < 5 && !cancel.IsSet(); ++attempt) {
            if (!HttpGetText(probe, answer, cancel.Poll()))
                return;
            if (answer == QLatin1String("error")) {
                alive = true;
                return;
            }
            cancel.Wait(100);
        }
    });
    if (!alive || Cancelled)
        return false;

    RemoteName = ZuoRemoteName(FileName);
    if (RemoteName.isEmpty())
        return false;
    // ZuoRemoteName has already checked that the file exists, so this size matches the one in the
    // name.
    const qint64 size = QFileInfo(FileName).size();
    TFtpClientOptions options;
    ApplyFtpProxySettings(options);
    const QString notify = ExpandUrlPlaceholders(
        link, {QStringLiteral("zuo;") + RemoteName, QStringLiteral("zuosize;") + QString::number(size)});
    SetThread(std::make_unique<TFtpUploadThread>(TFtpServer::FromSection(Section), options, FileName, RemoteName,
                                                 Append, notify));
    return true;
}

int UploadFileFtp(const QString &FileName, bool Append, QString &RemoteName, const QString &Caption,
                  const QString &Section) {
    TfrmFtpUpload form(QApplication::activeWindow());
    bool cancelled = false;
    // Cancelled tells a user cancel apart from a dead lab or a missing file, which both give
    // kFtpError.
    if (!form.Prepare(FileName, Append, Caption, Section, RemoteName, cancelled))
        return cancelled ? kFtpCancelled : kFtpError;
    form.exec();
    return form.Status();
}
