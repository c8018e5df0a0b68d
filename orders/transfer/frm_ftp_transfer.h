#pragma once
// The FTP download with resume, and its window.

#include "orders/transfer/ftp_form.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmFtpTransfer;
}

class TfrmFtpTransfer : public TFtpForm {
    Q_OBJECT
public:
    explicit TfrmFtpTransfer(QWidget *parent = nullptr);
    ~TfrmFtpTransfer() override;

    // Makes the thread for RemoteFile (in the section's remote folder).
    void Setup(const QString &Section, const QString &RemoteFile, const QString &LocalFile);

private:
    std::unique_ptr<Ui::TfrmFtpTransfer> ui_;
};

// Downloads RemoteFile of Section's server into LocalFile; the thread's
// final status.
int DownloadFileFtp(const QString &Section, const QString &RemoteFile, const QString &LocalFile);
