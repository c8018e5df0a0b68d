#pragma once
// The one FTP transfer engine of the program: libcurl on a worker thread,
// one thread per transfer. The thread reports progress through queued
// signals (TFtpSync) and its status through an atomic byte; Cancel aborts a
// running transfer through libcurl's progress callback and waits.
//
// Resuming: an upload asks the server's size (SIZE) and appends the rest
// (APPE); a download goes to "<file>.part", continues it (REST) only when
// the remote size is the one the part was started for, and renames it onto
// the target only when it is complete, so a good file is never replaced by a
// partial one.

#include "core/environment/ftp_proxy.h"
#include "core/util/file_utils.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// Thread status as its callers read it.
enum : int {
    kFtpRunning = 0,   // also: a finished upload whose notification failed
    kFtpCancelled = 1,
    kFtpError = 2,
    kFtpDone = 3,
};

// One server of the product configuration: a section with "server" (host,
// optionally ":port"), "user", "password" and "remotedir".
struct TFtpServer {
    QString Host;
    QString User;
    QString Password; // handed to libcurl only, never logged
    QString RemoteDir;
    static TFtpServer FromSection(const QString &section);
};

// What the peer of a connection (a lab taking an upload) has taken of what
// was sent to it. The kernel tells the bytes it has not acknowledged yet;
// those it has acknowledged but not read yet, which a slow lab may still be
// reading long after, it does not tell.
class TPeerIntake {
public:
    explicit TPeerIntake(int fd) : fd_(fd) {}
    int Socket() const { return fd_; }
    // Notes the peer's receive window (the widest tells how much it can
    // hold unread); the first call starts the clock of its pace.
    void Sample();
    // Waits until the peer has read all that was sent and closed its side
    // after this side's end (shut here once everything is acknowledged).
    // While its acknowledgements come it is taking data; then it gets the
    // time its pace so far needs for what it may hold unread. False when no
    // acknowledgement came for TimeoutMs, the peer did not close in that
    // time on top of the allowance, Stop says so or the connection is gone.
    bool WaitUntilTaken(int timeoutMs, const std::function<bool()> &stop = {});

private:
    int fd_;
    qint64 widest_ = 0;
    QElapsedTimer since_;
};

// Carries a progress report to the user-interface thread.
class TFtpSync : public QObject {
    Q_OBJECT
signals:
    void Progress(int percent, int secondsLeft);
};

class TFtpThread : public QThread {
    Q_OBJECT
public:
    ~TFtpThread() override;

    int Status() const { return status_.load(); }
    // Stops the transfer: status 1, the transfer aborted, the thread waited for.
    void Cancel();
    // The same without the wait: the transfer and a notification under way
    // end soon after, and the thread's end says when. A lab that has
    // already confirmed the arrival keeps the status done.
    void RequestCancel();
    TFtpSync *Sync() { return &sync_; }

    // Read and connect time-outs in seconds (30; tests shorten them).
    void SetTimeout(int seconds) { timeout_ = seconds; }

protected:
    TFtpThread(const TFtpServer &server, const TFtpClientOptions &options);
    void run() final;
    // The transfer; raises EZuError on failure.
    virtual void Execute() = 0;

    // Elapsed milliseconds since the transfer started.
    qint64 Elapsed() const { return started_.elapsed(); }
    // A progress report of Done of Total bytes, Count of them moved by this
    // run; only changes reach the form.
    void Report(qint64 done, qint64 total, qint64 count);
    int Timeout() const { return timeout_; }

    TFtpServer server_;
    TFtpClientOptions options_;
    std::atomic<int> status_{kFtpRunning};

private:
    TFtpSync sync_;
    QElapsedTimer started_;
    int timeout_ = 30;
    int lastPercent_ = -1;
    int lastSeconds_ = -1;
};

// Uploads a local file under a remote name, appending to the server's copy,
// then reports the arrival through NotifyUrl ("ok" expected).
class TFtpUploadThread : public TFtpThread {
    Q_OBJECT
public:
    TFtpUploadThread(const TFtpServer &server, const TFtpClientOptions &options, const QString &localFile,
                     const QString &remoteName, bool append, const QString &notifyUrl);
    qint64 ResumeOffset() const { return offset_.load(); }

protected:
    void Execute() override;

private:
    bool NotifyServer();

    QString localFile_;
    QString remoteName_;
    bool append_;
    QString notifyUrl_;
    std::atomic<qint64> offset_{0};
};

// Downloads a remote file (in the server's remote folder) into a local file.
class TFtpDownloadThread : public TFtpThread {
    Q_OBJECT
public:
    TFtpDownloadThread(const TFtpServer &server, const TFtpClientOptions &options, const QString &remoteFile,
                       const QString &localFile);
    // Where the partial copy and its remote size are kept.
    static QString PartFile(const QString &localFile) { return PartialDownloadName(localFile); }
    static QString PartSizeFile(const QString &localFile) { return PartialDownloadSizeName(localFile); }

protected:
    void Execute() override;

private:
    QString remoteFile_;
    QString localFile_;
};

// Notifies the lab: up to 5 GETs of Url, true as soon as the trimmed answer
// is exactly "ok"; Wait ms after every other answer; a failed request ends
// the attempts. Aborted (when set) gives up a request or a wait under way.
bool NotifyTransfer(const QString &url, int waitMs = 500, const std::function<bool()> &aborted = {});
