#pragma once
// The resumable FTP upload with its notification to the lab, and its window.

#include "orders/transfer/ftp_form.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmFtpUpload;
}

// The remote name of a file: the MD5 (lower-case hex) of its size in bytes
// and its modification time as "ddmmyyhhnnss". Empty when the file is missing.
QString ZuoRemoteName(const QString &FileName);

class TfrmFtpUpload : public TFtpForm {
    Q_OBJECT
public:
    explicit TfrmFtpUpload(QWidget *parent = nullptr);
    ~TfrmFtpUpload() override;

    // Probes the section's notification address, names the remote file and
    // makes the thread; false when the lab does not answer as expected, or
    // when the user cancelled the wait for its answer (Cancelled then set).
    bool Prepare(const QString &FileName, bool Append, const QString &Caption, const QString &Section,
                 QString &RemoteName, bool &Cancelled);

private:
    std::unique_ptr<Ui::TfrmFtpUpload> ui_;
};

// Uploads FileName with the server settings of Section; the thread's final
// status, 2 when the preparation failed, 1 when the user cancelled it.
int UploadFileFtp(const QString &FileName, bool Append, QString &RemoteName, const QString &Caption,
                  const QString &Section);
