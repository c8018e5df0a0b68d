// The transfer engine against the demo lab on loopback: resumed uploads
// with their notification, downloads that never leave a partial target,
// cancelling, and names and answers that must not get through.

#include "orders/transfer/ftp_thread.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "orders/tests/demo_lab.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using otest::DemoLab;

QByteArray RandomBytes(int n) {
    QByteArray b(n, Qt::Uninitialized);
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

class FtpTransfer : public vtest::TempDirTest {
protected:
    TFtpServer Server() const { return {lab.Host(), QStringLiteral("lab"), lab.Password(), {}}; }
    static TFtpClientOptions Options() {
        TFtpClientOptions o;
        o.Passive = true;
        return o;
    }
    int Upload(const QString &local, const QString &remote, const QString &notifyUrl = {}) {
        TFtpUploadThread t(Server(), Options(), local, remote, false,
                           notifyUrl.isEmpty() ? lab.NotifyUrl(remote, QFileInfo(local).size()) : notifyUrl);
        t.SetTimeout(10);
        t.start();
        t.wait();
        return t.Status();
    }
    int Download(const QString &remote, const QString &local, TFtpServer server = {}) {
        if (server.Host.isEmpty())
            server = Server();
        TFtpDownloadThread t(server, Options(), remote, local);
        t.SetTimeout(10);
        t.start();
        t.wait();
        return t.Status();
    }
    QStringList LogOf(const QString &command) const {
        return lab.Log().filter(QRegularExpression(QStringLiteral("^%1\\b").arg(command)));
    }
    // The REST commands that resume (libcurl also sends "REST 0").
    QStringList Resumes() const {
        return LogOf(QStringLiteral("REST")).filter(QRegularExpression(QStringLiteral("^REST [1-9]")));
    }
    DemoLab lab;
};

// Cut off at 0 bytes, 1 byte, mid-file and after the last byte (before the
// reply): the try fails, the next one resumes at the server's size and the
// lab is told once.
TEST_F(FtpTransfer, CutUploadsResumeFromTheServersSize) {
    constexpr int kSize = 300000;
    for (const int cut : {0, 1, kSize / 2, kSize}) {
        SCOPED_TRACE(cut);
        OTEST_START_LAB(lab, {QStringLiteral("--drop-after"), QString::number(cut)});
        const QString local = Path(QStringLiteral("order%1.zuo").arg(cut));
        vtest::WriteFileBytes(local, RandomBytes(kSize));
        const QString remote = QStringLiteral("cut%1.zuo").arg(cut);
        EXPECT_EQ(Upload(local, remote), kFtpError);
        EXPECT_EQ(QFileInfo(lab.RootFile(remote)).size(), cut);
        EXPECT_EQ(Upload(local, remote), kFtpDone);
        const QStringList log = lab.Log();
        qsizetype second = log.size() - 1;
        while (second >= 0 && !log.at(second).startsWith(QLatin1String("SIZE ")))
            --second;
        ASSERT_GT(second, 0) << log.join('\n').toStdString();
        const QStringList resent = log.mid(second).filter(QRegularExpression(QStringLiteral("^(APPE|STOR) ")));
        if (cut > 0 && cut < kSize) {
            EXPECT_EQ(resent, QStringList{QStringLiteral("APPE ") + remote});
        } else if (cut == kSize) {
            EXPECT_TRUE(resent.isEmpty());
        }
        EXPECT_EQ(LogOf(QStringLiteral("NOTIFY")).filter(QStringLiteral(" ok")).size(), 1);
        VTEST_REQUIRE_TOOL("sha256sum");
        const auto sum = [](const QString &f) {
            return vtest::RunTool(QStringLiteral("sha256sum"), {f}).out.left(64);
        };
        EXPECT_EQ(sum(local), sum(lab.RootFile(remote)));
    }
}

// A slow lab still reads the upload from the kernels' buffers long after
// the client wrote its last byte: the client waits for its answer as long
// as the lab takes data. Here the lab needs about 12 s for what the client
// hands over at once, three times the answer time-out of 4 s, and takes
// the next 100 KB every 2 s.
TEST_F(FtpTransfer, ASlowLabGetsTheWholeUpload) {
    OTEST_START_LAB(lab, {QStringLiteral("--throttle"), QStringLiteral("60000")});
    constexpr int kSize = 900000;
    const QString local = Path(QStringLiteral("order.zuo"));
    vtest::WriteFileBytes(local, RandomBytes(kSize));
    TFtpUploadThread t(Server(), Options(), local, QStringLiteral("slow.zuo"), false,
                       lab.NotifyUrl(QStringLiteral("slow.zuo"), kSize));
    t.SetTimeout(4);
    t.start();
    t.wait();
    EXPECT_EQ(t.Status(), kFtpDone);
    EXPECT_EQ(vtest::ReadFileBytes(lab.RootFile(QStringLiteral("slow.zuo"))), vtest::ReadFileBytes(local));
    EXPECT_EQ(LogOf(QStringLiteral("NOTIFY")).filter(QStringLiteral(" ok")).size(), 1);
}

// A lab that stops taking data is given up after the time-out, not waited
// for without end.
TEST_F(FtpTransfer, ALabThatStopsTakingDataIsGivenUp) {
    OTEST_START_LAB(lab, {QStringLiteral("--stall"), QStringLiteral("60")});
    const QString local = Path(QStringLiteral("order.zuo"));
    vtest::WriteFileBytes(local, RandomBytes(300000));
    TFtpUploadThread t(Server(), Options(), local, QStringLiteral("a.zuo"), false,
                       lab.NotifyUrl(QStringLiteral("a.zuo"), 300000));
    t.SetTimeout(2);
    QElapsedTimer clock;
    clock.start();
    t.start();
    t.wait();
    EXPECT_EQ(t.Status(), kFtpError);
    EXPECT_LT(clock.elapsed(), 30000);
}

// A loopback connection whose receiving end reads Chunk bytes every
// PauseMs, as a lab with a slow disk does: to the end, where it closes its
// side as an FTP server does, or up to Limit bytes, after which it reads no
// more.
class SlowReader {
public:
    SlowReader(int chunk, int pauseMs, qint64 limit = -1) {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), size);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
        client_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(client_, reinterpret_cast<sockaddr *>(&address), size);
        server_ = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(listener);
        reader_ = std::thread([this, limit, chunk, pauseMs] {
            std::vector<char> buffer(size_t(chunk), 0);
            qint64 read = 0;
            while (!stop_) {
                if (limit >= 0 && read >= limit) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
                const ssize_t n = ::recv(server_, buffer.data(), buffer.size(), 0);
                if (n == 0)
                    ::shutdown(server_, SHUT_WR);
                if (n <= 0)
                    return;
                read += n;
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        });
    }
    ~SlowReader() {
        stop_ = true;
        ::shutdown(server_, SHUT_RDWR);
        reader_.join();
        ::close(client_);
        ::close(server_);
    }
    int Client() const { return client_; }
    // Bytes that have reached the receiving end and wait to be read.
    int Unread() const {
        int n = -1;
        ::ioctl(server_, FIONREAD, &n);
        return n;
    }

private:
    int client_ = -1;
    int server_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

// Bytes a lab has acknowledged but not read yet are data it is still
// taking: the wait ends once it has read the last of them and closed its
// side, and gives up a time-out after it stopped taking data.
TEST(PeerIntake, WaitsUntilThePeerHasReadWhatItAcknowledged) {
    constexpr qint64 kSize = 1024 * 1024;
    constexpr int kTimeoutMs = 2000;
    const struct {
        const char *reader;
        qint64 limit;
        bool taken;
    } cases[] = {{"reads to the end", -1, true}, {"stops halfway", kSize / 2, false}, {"reads nothing", 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reader);
        SlowReader peer(64 * 1024, 250, c.limit);
        TPeerIntake intake(peer.Client());
        intake.Sample();
        // As the transfer engine's progress reports do; a peer that stops
        // taking data leaves the rest unsent.
        const timeval patience{2, 0};
        ::setsockopt(peer.Client(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        const QByteArray data = RandomBytes(int(kSize));
        qint64 sent = 0;
        while (sent < kSize) {
            const ssize_t n = ::send(peer.Client(), data.constData() + sent,
                                     size_t(std::min<qint64>(64 * 1024, kSize - sent)), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
            intake.Sample();
        }
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(intake.WaitUntilTaken(kTimeoutMs), c.taken);
        if (c.taken) {
            EXPECT_EQ(sent, kSize);
            EXPECT_EQ(peer.Unread(), 0) << "the wait ended before the peer had read everything";
        } else {
            EXPECT_LT(clock.elapsed(), 4 * kTimeoutMs) << "a peer that takes nothing is given up";
        }
    }
}

TEST_F(FtpTransfer, AnUploadedArchiveSentAgainSendsNothingMore) {
    OTEST_START_LAB(lab);
    const QString local = Path(QStringLiteral("order.zuo"));
    vtest::WriteFileBytes(local, RandomBytes(5000));
    EXPECT_EQ(Upload(local, QStringLiteral("a.zuo")), kFtpDone);
    EXPECT_EQ(Upload(local, QStringLiteral("a.zuo")), kFtpDone);
    EXPECT_EQ(LogOf(QStringLiteral("STOR")).size(), 1);
    EXPECT_TRUE(LogOf(QStringLiteral("APPE")).isEmpty());
    EXPECT_EQ(LogOf(QStringLiteral("NOTIFY")).size(), 2);
}

// The size requests of both directions leave the program's output alone.
TEST_F(FtpTransfer, TransfersWriteNothingToStdout) {
    OTEST_START_LAB(lab);
    const QString local = Path(QStringLiteral("order.zuo"));
    vtest::WriteFileBytes(local, RandomBytes(5000));
    testing::internal::CaptureStdout();
    const int up = Upload(local, QStringLiteral("a.zuo"));
    const int down = Download(QStringLiteral("a.zuo"), Path(QStringLiteral("back.zuo")));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(up, kFtpDone);
    EXPECT_EQ(down, kFtpDone);
    EXPECT_EQ(out, "");
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("back.zuo"))), vtest::ReadFileBytes(local));
}

TEST_F(FtpTransfer, AServerCopyLargerThanTheFileIsAnError) {
    OTEST_START_LAB(lab, {QStringLiteral("--size-offset"), QStringLiteral("100000")});
    const QString local = Path(QStringLiteral("order.zuo"));
    vtest::WriteFileBytes(local, RandomBytes(5000));
    vtest::WriteFileBytes(lab.RootFile(QStringLiteral("a.zuo")), "abc");
    EXPECT_EQ(Upload(local, QStringLiteral("a.zuo")), kFtpError);
    EXPECT_TRUE(LogOf(QStringLiteral("APPE")).isEmpty());
    EXPECT_TRUE(LogOf(QStringLiteral("NOTIFY")).isEmpty());
    EXPECT_EQ(vtest::ReadFileBytes(lab.RootFile(QStringLiteral("a.zuo"))), QByteArray("abc"));
}

// Only "ok" (blanks around it allowed) counts; a failed notification leaves
// the status at 0.
TEST_F(FtpTransfer, TheNotificationMustAnswerOk) {
    const struct {
        const char *answer;
        int status;
    } cases[] = {{" ok ", kFtpDone}, {"OK", kFtpRunning}, {"okay", kFtpRunning}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        DemoLab own;
        if (!own.Start({QStringLiteral("--notify-answer"), QString::fromLatin1(c.answer)}))
            GTEST_SKIP() << "the demo lab needs python3 with pyftpdlib";
        const QString local = Path(QStringLiteral("order.zuo"));
        vtest::WriteFileBytes(local, "order bytes");
        TFtpUploadThread t({own.Host(), QStringLiteral("lab"), own.Password(), {}}, Options(), local,
                           QStringLiteral("n.zuo"), false, own.NotifyUrl(QStringLiteral("n.zuo"), 11));
        t.start();
        t.wait();
        EXPECT_EQ(t.Status(), c.status);
    }
    EXPECT_TRUE(NotifyTransfer(QStringLiteral("http://127.0.0.1:1/none"), 1) == false);
}

TEST_F(FtpTransfer, CancelStopsAStalledTransferAndTheNextCallContinues) {
    OTEST_START_LAB(lab, {QStringLiteral("--stall"), QStringLiteral("20"), QStringLiteral("--drop-after"),
                          QStringLiteral("40000")});
    const QByteArray data = RandomBytes(100000);
    vtest::WriteFileBytes(lab.RootFile(QStringLiteral("setup.bin")), data);
    const QString target = Path(QStringLiteral("setup.bin"));
    // The first transfer is cut after 40000 bytes, the second stalls.
    EXPECT_EQ(Download(QStringLiteral("setup.bin"), target), kFtpError);
    EXPECT_EQ(QFileInfo(TFtpDownloadThread::PartFile(target)).size(), 40000);
    TFtpDownloadThread t(Server(), Options(), QStringLiteral("setup.bin"), target);
    t.start();
    QThread::msleep(1500);
    QElapsedTimer clock;
    clock.start();
    t.Cancel();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(t.Status(), kFtpCancelled);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QFile::exists(TFtpDownloadThread::PartFile(target)));
}

// A stalled server holds its control connection too; the cancel must not
// wait for its answer to QUIT.
TEST_F(FtpTransfer, CancelEndsAStalledUploadAtOnce) {
    OTEST_START_LAB(lab, {QStringLiteral("--stall"), QStringLiteral("60")});
    const QString local = Path(QStringLiteral("order.zuo"));
    vtest::WriteFileBytes(local, RandomBytes(300000));
    TFtpUploadThread t(Server(), Options(), local, QStringLiteral("a.zuo"), false,
                       lab.NotifyUrl(QStringLiteral("a.zuo"), 300000));
    t.SetTimeout(30);
    t.start();
    QThread::msleep(2500);
    QElapsedTimer clock;
    clock.start();
    t.Cancel();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(t.Status(), kFtpCancelled);
}

TEST_F(FtpTransfer, DownloadsResumeAndNeverReplaceAGoodFileWithAPart) {
    OTEST_START_LAB(lab, {QStringLiteral("--drop-after"), QStringLiteral("70000")});
    const QByteArray data = RandomBytes(200000);
    vtest::WriteFileBytes(lab.RootFile(QStringLiteral("setup.bin")), data);
    const QString target = Path(QStringLiteral("setup.bin"));
    vtest::WriteFileBytes(target, "the old good installer");
    EXPECT_EQ(Download(QStringLiteral("setup.bin"), target), kFtpError);
    EXPECT_EQ(vtest::ReadFileBytes(target), QByteArray("the old good installer"));
    EXPECT_EQ(Download(QStringLiteral("setup.bin"), target), kFtpDone);
    EXPECT_EQ(vtest::ReadFileBytes(target), data);
    EXPECT_FALSE(QFile::exists(TFtpDownloadThread::PartFile(target)));
    EXPECT_FALSE(QFile::exists(TFtpDownloadThread::PartSizeFile(target)));
    EXPECT_EQ(Resumes(), QStringList{QStringLiteral("REST 70000")});

    // A part started for another remote size starts afresh.
    vtest::WriteFileBytes(TFtpDownloadThread::PartFile(target), QByteArray(50, 'x'));
    vtest::WriteFileBytes(TFtpDownloadThread::PartSizeFile(target), "123");
    EXPECT_EQ(Download(QStringLiteral("setup.bin"), target), kFtpDone);
    EXPECT_EQ(vtest::ReadFileBytes(target), data);
    EXPECT_EQ(Resumes().size(), 1);
}

TEST_F(FtpTransfer, MissingFilesHostileNamesAndUnsupportedProxiesFail) {
    OTEST_START_LAB(lab);
    vtest::WriteFileBytes(lab.RootFile(QStringLiteral("x")), "secret");
    const QString sandbox = Path(QStringLiteral("in"));
    QDir().mkpath(sandbox);
    EXPECT_EQ(Download(QStringLiteral("missing.bin"), sandbox + QStringLiteral("/m.bin")), kFtpError);
    for (const QString &name : {QStringLiteral("../x"), QStringLiteral("a\r\nDELE x"), QStringLiteral("/x"),
                                QStringLiteral("..")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Download(name, sandbox + QStringLiteral("/n.bin")), kFtpError);
        vtest::WriteFileBytes(Path(QStringLiteral("up")), "data");
        EXPECT_EQ(Upload(Path(QStringLiteral("up")), name), kFtpError);
    }
    TFtpServer badDir = Server();
    badDir.RemoteDir = QStringLiteral("a\nDELE x");
    EXPECT_EQ(Download(QStringLiteral("x"), sandbox + QStringLiteral("/d.bin"), badDir), kFtpError);
    EXPECT_EQ(vtest::ReadFileBytes(lab.RootFile(QStringLiteral("x"))), QByteArray("secret"));
    EXPECT_EQ(QDir(sandbox).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    EXPECT_TRUE(LogOf(QStringLiteral("RETR")).isEmpty()) << lab.Log().join('\n').toStdString();

    // A proxy method libcurl cannot express never connects directly.
    const qsizetype logged = lab.Log().size();
    TFtpClientOptions viaSite = Options();
    viaSite.ProxySettings.ProxyType = TFtpProxyType::fpcmSite;
    viaSite.ProxySettings.Host = QStringLiteral("127.0.0.1");
    TFtpDownloadThread t(Server(), viaSite, QStringLiteral("x"), sandbox + QStringLiteral("/p.bin"));
    t.start();
    t.wait();
    EXPECT_EQ(t.Status(), kFtpError);
    EXPECT_EQ(lab.Log().size(), logged);
}

// A refused login and a good one: the debug log says why the first failed
// and holds neither password.
TEST_F(FtpTransfer, PasswordsReachNoLog) {
    RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), vpCreate);
    InitDebugLog();
    OTEST_START_LAB(lab);
    vtest::WriteFileBytes(lab.RootFile(QStringLiteral("x")), "data");
    TFtpServer wrong = Server();
    wrong.Password = QStringLiteral("not-the-%1").arg(lab.Password());
    EXPECT_EQ(Download(QStringLiteral("x"), Path(QStringLiteral("x"))), kFtpDone);
    EXPECT_EQ(Download(QStringLiteral("x"), Path(QStringLiteral("y")), wrong), kFtpError);
    const QByteArray labErr = lab.Stderr();
    const QByteArray debug = vtest::ReadFileBytes(DebugLogFile()->LogFile());
    ReleaseDebugLog();
    EXPECT_TRUE(debug.contains("FTP: ")) << debug.toStdString();
    EXPECT_FALSE(debug.contains(lab.Password().toUtf8()));
    EXPECT_FALSE(labErr.contains(lab.Password().toUtf8()));
    EXPECT_FALSE(lab.Log().join('\n').contains(lab.Password()));
}

} // namespace
