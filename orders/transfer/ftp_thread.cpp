#include "orders/transfer/ftp_thread.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/settings.h"
#include "core/util/errors.h"
#include "core/util/http.h"
#include "core/util/ini_engine.h"
#include "core/util/file_utils.h"
#include "platform/files/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <mutex>
#include <vector>

namespace {

bool HasControlCharacters(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// The kernel's view of what the peer of an open connection has taken.
struct TSendState {
    int unacknowledged = -1; // bytes sent or queued, not yet acknowledged; -1: not open
    qint64 acknowledged = 0; // bytes the peer has acknowledged
    qint64 window = -1;      // the receive window the peer advertised last; -1: not told
};

TSendState SendState(int fd) {
    constexpr int kEstablished = 1; // the kernel's TCP_ESTABLISHED
    TSendState s;
    tcp_info info{};
    socklen_t size = sizeof info;
    int queued = 0;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state != kEstablished ||
        ::ioctl(fd, SIOCOUTQ, &queued) != 0)
        return s;
    s.unacknowledged = queued;
    // Older kernels end the record earlier.
    if (size >= offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        s.acknowledged = qint64(info.tcpi_bytes_acked);
    if (size >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd)
        s.window = info.tcpi_snd_wnd;
    return s;
}

// A host text that can only name a host and port.
bool IsPlainHost(const QString &host) {
    if (host.isEmpty() || HasControlCharacters(host))
        return false;
    for (const QChar c : host)
        if (c.isSpace() || QStringLiteral("/\\@?#%").contains(c))
            return false;
    return true;
}

// One libcurl handle set up for the server: credentials as options, the
// time-outs, passive or active mode, the proxy, and the progress callback
// that ends the transfer when the thread is asked to stop.
class CurlFtp {
public:
    CurlFtp(const TFtpServer &server, const TFtpClientOptions &options, int timeout, QThread *thread,
            std::function<void(qint64, qint64)> progress)
        : thread_(thread), progress_(std::move(progress)), timeout_(timeout) {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        curl_ = curl_easy_init();
        if (!curl_)
            throw EZuError(QStringLiteral("libcurl could not start"));
        host_ = server.Host.trimmed();
        user_ = server.User.toUtf8();
        password_ = server.Password.toUtf8();
        ApplyProxy(options.ProxySettings);
        if (!IsPlainHost(host_) || HasControlCharacters(server.User) || HasControlCharacters(server.Password))
            throw EZuError(QStringLiteral("The server settings are not usable"));
        curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl_, CURLOPT_USERNAME, user_.constData());
        curl_easy_setopt(curl_, CURLOPT_PASSWORD, password_.constData());
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, long(timeout));
        curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(timeout));
        curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, long(timeout));
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
        if (!options.Passive)
            curl_easy_setopt(curl_, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlFtp::OnProgress);
        curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
        // libcurl's default sink is stdout, and a SIZE request hands its
        // "Content-Length:" lines to it as data; only a download keeps bytes.
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlFtp::Discard);
        curl_easy_setopt(curl_, CURLOPT_OPENSOCKETFUNCTION, &CurlFtp::OpenSocket);
        curl_easy_setopt(curl_, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETFUNCTION, &CurlFtp::CloseSocket);
        curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETDATA, this);
    }
    ~CurlFtp() {
        // After a cancel libcurl still says QUIT and waits up to the
        // response time-out for a server that may be stalled; shutting the
        // sockets first makes that wait end at once.
        if (thread_->isInterruptionRequested())
            for (const TPeerIntake &socket : sockets_)
                ::shutdown(socket.Socket(), SHUT_RDWR);
        curl_easy_cleanup(curl_);
    }
    CurlFtp(const CurlFtp &) = delete;
    CurlFtp &operator=(const CurlFtp &) = delete;

    CURL *Handle() const { return curl_; }

    // From now on a connection opened later (the upload's data connection)
    // that closes first waits until the server has taken what it was sent
    // (TPeerIntake::WaitUntilTaken); those open now (the control connection)
    // do not.
    void WaitForTakenData() {
        waitOnClose_ = true;
        for (const TPeerIntake &socket : sockets_)
            unwaited_.push_back(socket.Socket());
    }

    // The address of Name in Folder; names that would change the FTP
    // commands (control characters, separators in a file name) are refused.
    QByteArray Url(const QString &folder, const QString &name) {
        if (name.isEmpty() || HasControlCharacters(name) || HasControlCharacters(folder) ||
            name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
            name == QLatin1String("."))
            throw EZuError(QStringLiteral("Refused remote name"));
        QByteArray url = "ftp://" + host_.toUtf8() + '/';
        if (folder.startsWith(QLatin1Char('/')))
            url += "%2F";
        for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (part == QLatin1String(".."))
                throw EZuError(QStringLiteral("Refused remote folder"));
            url += QUrl::toPercentEncoding(part) + '/';
        }
        url_ = url + QUrl::toPercentEncoding(name);
        curl_easy_setopt(curl_, CURLOPT_URL, url_.constData());
        return url_;
    }

    // Performs the request; raises with libcurl's reason on failure.
    void Perform(const char *what) {
        error_[0] = '\0';
        const CURLcode rc = curl_easy_perform(curl_);
        if (rc != CURLE_OK)
            Fail(what, rc);
    }
    CURLcode TryPerform() {
        error_[0] = '\0';
        return curl_easy_perform(curl_);
    }
    [[noreturn]] void Fail(const char *what, CURLcode rc) const {
        throw EZuError(QStringLiteral("%1 failed: %2")
                           .arg(QLatin1String(what), QString::fromUtf8(error_[0] ? error_ : curl_easy_strerror(rc))));
    }

private:
    // The proxy methods libcurl can express; the others are refused rather
    // than connecting directly.
    void ApplyProxy(const TFtpProxySettings &proxy) {
        const QString proxyHost = proxy.Port > 0 ? QStringLiteral("%1:%2").arg(proxy.Host).arg(proxy.Port) : proxy.Host;
        switch (proxy.ProxyType) {
        case TFtpProxyType::fpcmNone:
            // Not even a proxy from the environment.
            curl_easy_setopt(curl_, CURLOPT_PROXY, "");
            return;
        case TFtpProxyType::fpcmHttpProxyWithFtp:
            if (!IsPlainHost(proxyHost))
                break;
            proxy_ = proxyHost.toUtf8();
            proxyUser_ = proxy.UserName.toUtf8();
            proxyPassword_ = proxy.Password.toUtf8();
            curl_easy_setopt(curl_, CURLOPT_PROXY, proxy_.constData());
            curl_easy_setopt(curl_, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
            curl_easy_setopt(curl_, CURLOPT_HTTPPROXYTUNNEL, 1L);
            if (!proxyUser_.isEmpty()) {
                curl_easy_setopt(curl_, CURLOPT_PROXYUSERNAME, proxyUser_.constData());
                curl_easy_setopt(curl_, CURLOPT_PROXYPASSWORD, proxyPassword_.constData());
            }
            return;
        case TFtpProxyType::fpcmUserSite:
        case TFtpProxyType::fpcmUserPass:
            // The login names the site: USER user@site (and @proxyuser).
            if (!IsPlainHost(proxyHost))
                break;
            curl_easy_setopt(curl_, CURLOPT_PROXY, "");
            if (proxy.ProxyType == TFtpProxyType::fpcmUserPass) {
                user_ += '@' + proxy.UserName.toUtf8();
                password_ += '@' + proxy.Password.toUtf8();
            }
            user_ += '@' + host_.toUtf8();
            host_ = proxyHost;
            return;
        default:
            break;
        }
        DebugLog(QStringLiteral("FTP: proxy method %1 is not supported; no connection made")
                     .arg(int(proxy.ProxyType)));
        throw EZuError(QStringLiteral("Unsupported FTP proxy method"));
    }

    static size_t Discard(char *, size_t size, size_t count, void *) { return size * count; }

    // Sockets are tracked from open to close, so a shutdown never reaches a
    // descriptor number that something else has reused.
    static curl_socket_t OpenSocket(void *self, curlsocktype, curl_sockaddr *address) {
        auto *c = static_cast<CurlFtp *>(self);
        const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd != CURL_SOCKET_BAD)
            c->sockets_.emplace_back(fd);
        return fd;
    }
    // An upload's last bytes may wait in the kernels' buffers long after
    // libcurl wrote them, while a slow lab reads on; libcurl's wait for the
    // lab's answer starts when the data connection closes. So the close
    // waits as long as the lab takes data. (libcurl closes the connection
    // of an active-mode transfer, which it accepted, without asking here.)
    static int CloseSocket(void *self, curl_socket_t fd) {
        auto *c = static_cast<CurlFtp *>(self);
        auto &sockets = c->sockets_;
        const auto socket = std::find_if(sockets.begin(), sockets.end(),
                                         [fd](const TPeerIntake &s) { return s.Socket() == fd; });
        if (socket != sockets.end()) {
            if (c->waitOnClose_ && std::find(c->unwaited_.begin(), c->unwaited_.end(), fd) == c->unwaited_.end())
                socket->WaitUntilTaken(c->timeout_ * 1000, [c] { return c->thread_->isInterruptionRequested(); });
            sockets.erase(socket);
        }
        c->unwaited_.erase(std::remove(c->unwaited_.begin(), c->unwaited_.end(), fd), c->unwaited_.end());
        return ::close(fd);
    }

    static int OnProgress(void *self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
        auto *c = static_cast<CurlFtp *>(self);
        if (c->thread_->isInterruptionRequested())
            return 1;
        for (TPeerIntake &socket : c->sockets_)
            socket.Sample();
        Q_UNUSED(dltotal);
        Q_UNUSED(ultotal);
        if (c->progress_)
            c->progress_(dlnow, ulnow);
        return 0;
    }

    CURL *curl_ = nullptr;
    QThread *thread_;
    std::function<void(qint64, qint64)> progress_;
    QString host_;
    QByteArray user_, password_, proxy_, proxyUser_, proxyPassword_, url_;
    char error_[CURL_ERROR_SIZE] = {};
    std::vector<TPeerIntake> sockets_;
    std::vector<curl_socket_t> unwaited_;
    int timeout_;
    bool waitOnClose_ = false;
};

// The size the server reports for the address set last; -1 when the file
// does not exist or the server gives none.
qint64 AskSize(CurlFtp &c) {
    curl_easy_setopt(c.Handle(), CURLOPT_NOBODY, 1L);
    const CURLcode rc = c.TryPerform();
    curl_easy_setopt(c.Handle(), CURLOPT_NOBODY, 0L);
    if (rc == CURLE_REMOTE_FILE_NOT_FOUND || rc == CURLE_FTP_COULDNT_RETR_FILE)
        return -1;
    if (rc != CURLE_OK)
        c.Fail("SIZE", rc);
    curl_off_t size = -1;
    if (curl_easy_getinfo(c.Handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK)
        return -1;
    return size < 0 ? -1 : qint64(size);
}

size_t ReadFromFile(char *buffer, size_t size, size_t count, void *file) {
    const qint64 n = static_cast<QFile *>(file)->read(buffer, qint64(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

struct DownloadSink {
    QFile *file;
    qint64 room; // bytes the announced size still allows
};

size_t WriteToFile(char *data, size_t size, size_t count, void *user) {
    auto *sink = static_cast<DownloadSink *>(user);
    const qint64 n = qint64(size * count);
    // More than the server announced: stop rather than fill the disk.
    if (n > sink->room || sink->file->write(data, n) != n)
        return 0;
    sink->room -= n;
    return size_t(n);
}

// The remote size a partial download was started for; -1 when unknown.
qint64 ReadPartSize(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 v = f.read(32).trimmed().toLongLong(&ok);
    return ok && v >= 0 ? v : -1;
}

} // namespace

TFtpServer TFtpServer::FromSection(const QString &section) {
    TFtpServer s;
    if (TZuMemIniFile *ini = ProductConfig()) {
        s.Host = ini->ReadString(section, QStringLiteral("server"));
        s.User = ini->ReadString(section, QStringLiteral("user"));
        s.Password = ini->ReadString(section, QStringLiteral("password"));
        s.RemoteDir = ini->ReadString(section, QStringLiteral("remotedir"));
    }
    return s;
}

// --- TPeerIntake ------------------------------------------------------------

void TPeerIntake::Sample() {
    if (!since_.isValid())
        since_.start();
    widest_ = std::max(widest_, SendState(fd_).window);
}

bool TPeerIntake::WaitUntilTaken(int timeoutMs, const std::function<bool()> &stop) {
    // What still waits here to be sent or acknowledged: the peer takes
    // data as long as its acknowledgements come.
    TSendState last = SendState(fd_);
    QElapsedTimer still;
    still.start();
    while (last.unacknowledged != 0) {
        if (last.unacknowledged < 0 || (stop && stop()))
            return false;
        QThread::msleep(50);
        const TSendState now = SendState(fd_);
        if (now.unacknowledged >= 0 && now.unacknowledged < last.unacknowledged) {
            still.restart();
        } else if (still.elapsed() >= timeoutMs) {
            DebugLog(QStringLiteral("FTP: the server took no data for %1 s").arg(timeoutMs / 1000));
            return false;
        }
        last = now;
    }
    // What it has acknowledged but may not have read yet, which nothing
    // here can see: at most about two of its widest windows. It gets the
    // time its pace so far needs for that, ten time-outs at most, and the
    // time-out on top; it has read everything once it closes its side
    // after this side's end.
    const qint64 holds = std::min(2 * widest_, last.acknowledged);
    const qint64 read = last.acknowledged - holds;
    const qint64 elapsed = since_.isValid() ? since_.elapsed() : 0;
    qint64 allowedMs = timeoutMs;
    if (read > 0 && elapsed > 0)
        allowedMs += std::min<qint64>(holds * elapsed / read, qint64(timeoutMs) * 10);
    ::shutdown(fd_, SHUT_WR);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        pollfd p{fd_, POLLIN | POLLRDHUP, 0};
        if (::poll(&p, 1, 50) > 0) {
            char byte;
            const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
            if (n == 0)
                return true;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
        }
        if (stop && stop())
            return false;
        if (waited.elapsed() >= allowedMs) {
            DebugLog(QStringLiteral("FTP: the server did not end the transfer in %1 s").arg(allowedMs / 1000));
            return false;
        }
    }
}

// --- TFtpThread -------------------------------------------------------------

TFtpThread::TFtpThread(const TFtpServer &server, const TFtpClientOptions &options)
    : server_(server), options_(options) {}

TFtpThread::~TFtpThread() {
    requestInterruption();
    wait();
}

void TFtpThread::Cancel() {
    RequestCancel();
    wait();
}

void TFtpThread::RequestCancel() {
    requestInterruption();
    int running = kFtpRunning;
    status_.compare_exchange_strong(running, kFtpCancelled);
}

void TFtpThread::run() {
    if (isInterruptionRequested())
        return;
    started_.start();
    try {
        Execute();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("FTP: %1").arg(QString::fromUtf8(e.what())));
        int running = kFtpRunning;
        status_.compare_exchange_strong(running, kFtpError);
    }
}

void TFtpThread::Report(qint64 done, qint64 total, qint64 count) {
    if (count <= 0 || total <= 0)
        return;
    const int percent = int(std::lround(double(done) / double(total) * 100));
    const int seconds = int(std::lround(double(Elapsed()) * double(total - done) / double(count) / 1000));
    if (percent == lastPercent_ && seconds == lastSeconds_)
        return;
    lastPercent_ = percent;
    lastSeconds_ = seconds;
    emit sync_.Progress(percent, seconds);
}

// --- upload -----------------------------------------------------------------

TFtpUploadThread::TFtpUploadThread(const TFtpServer &server, const TFtpClientOptions &options,
                                   const QString &localFile, const QString &remoteName, bool append,
                                   const QString &notifyUrl)
    : TFtpThread(server, options), localFile_(localFile), remoteName_(remoteName), append_(append),
      notifyUrl_(notifyUrl) {}

void TFtpUploadThread::Execute() {
    QFile file(localFile_);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open the file to upload"));
    const qint64 local = file.size();
    CurlFtp c(server_, options_, Timeout(), this, [this, local](qint64, qint64 sent) {
        Report(offset_.load() + sent, local, sent);
    });
    c.Url(server_.RemoteDir, remoteName_);
    const qint64 remote = AskSize(c);
    if (remote > local)
        throw EZuError(QStringLiteral("The server's copy is larger than the file"));
    if (remote < local) {
        // The server's copy is the start of ours: send only the rest.
        const qint64 offset = qMax<qint64>(remote, 0);
        offset_ = offset;
        if (!file.seek(offset))
            throw EReadError(QStringLiteral("Cannot read the file to upload"));
        CURL *h = c.Handle();
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_APPEND, (offset > 0 || append_) ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadFromFile);
        curl_easy_setopt(h, CURLOPT_READDATA, &file);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(local - offset));
        c.WaitForTakenData();
        c.Perform("Upload");
    }
    // A Cancel gives the notification up at once; an "ok" that came first
    // stands, whatever was pressed since: the lab has the order.
    if (status_.load() == kFtpRunning &&
        NotifyTransfer(notifyUrl_, 500, [this] { return isInterruptionRequested(); }))
        status_.store(kFtpDone);
}

bool NotifyTransfer(const QString &url, int waitMs, const std::function<bool()> &aborted) {
    const auto gone = [&] { return aborted && aborted(); };
    for (int attempt = 0; attempt < 5; ++attempt) {
        QString answer;
        if (gone() || !HttpGetText(url, answer, aborted))
            return false;
        if (answer.trimmed() == QLatin1String("ok"))
            return true;
        for (int waited = 0; waited < waitMs && !gone(); waited += 20)
            QThread::msleep(std::min(20, waitMs - waited));
    }
    return false;
}

// --- download ---------------------------------------------------------------

TFtpDownloadThread::TFtpDownloadThread(const TFtpServer &server, const TFtpClientOptions &options,
                                       const QString &remoteFile, const QString &localFile)
    : TFtpThread(server, options), remoteFile_(remoteFile), localFile_(localFile) {}

void TFtpDownloadThread::Execute() {
    const QString part = PartFile(localFile_);
    const QString sizeFile = PartSizeFile(localFile_);
    std::atomic<qint64> resumed{0};
    qint64 remote = -1;
    CurlFtp c(server_, options_, Timeout(), this, [&](qint64 received, qint64) {
        Report(resumed.load() + received, remote, received);
    });
    c.Url(server_.RemoteDir, remoteFile_);
    remote = AskSize(c);
    if (remote < 0)
        throw EZuError(QStringLiteral("The remote file does not exist"));
    // A part is continued only when it was started for a file of this size.
    qint64 have = 0;
    if (QFile::exists(part) && ReadPartSize(sizeFile) == remote) {
        have = QFileInfo(part).size();
        if (have > remote)
            have = 0;
    }
    QFile file(part);
    if (have == 0) {
        if (!WriteFileAtomically(sizeFile, QByteArray::number(remote)))
            throw EFCreateError(QStringLiteral("Cannot write beside the download"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EFCreateError(QStringLiteral("Cannot create the download's part file"));
    } else if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw EFCreateError(QStringLiteral("Cannot open the download's part file"));
    }
    resumed = have;
    if (have < remote) {
        DownloadSink sink{&file, remote - have};
        CURL *h = c.Handle();
        curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, curl_off_t(have));
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteToFile);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
        const CURLcode rc = c.TryPerform();
        file.close();
        if (rc != CURLE_OK)
            c.Fail("Download", rc);
    }
    file.close();
    if (QFileInfo(part).size() != remote)
        throw EZuError(QStringLiteral("The download is incomplete"));
    // Replaced in one step, never a partial target.
    QString error;
    if (!MoveIntoPlace(part, localFile_, &error))
        throw EFCreateError(QStringLiteral("Cannot put the download in place: ") + error);
    QFile::remove(sizeFile);
    if (status_.load() == kFtpRunning && QFile::exists(localFile_)) {
        QThread::msleep(1000);
        int running = kFtpRunning;
        status_.compare_exchange_strong(running, kFtpDone);
    }
}
