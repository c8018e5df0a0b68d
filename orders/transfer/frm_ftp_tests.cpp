// The upload and download windows over the demo lab: the probe, the remote
// name, a cut upload completed by the next call, Esc, and the download.

#include "orders/transfer/frm_ftp_transfer.h"
#include "orders/transfer/frm_ftp_upload.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/util/ini_engine.h"
#include "controls/progress/progress_window.h"
#include "core/util/interface_wait.h"
#include "orders/tests/demo_lab.h"
#include "tests/support/gui_session.h"
#include "tests/support/modal_watch.h"
#include "tests/support/silent_server.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QDir>
#include <QThread>
#include <QPushButton>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <functional>

#include <gtest/gtest.h>

namespace {

using otest::DemoLab;

class FtpWindows : public vtest::TempDirTest {
protected:
    void SetUp() override {
        ReleaseSettings();
        RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), vpCreate);
    }
    void TearDown() override { ReleaseSettings(); }
    // The lab as the sections "upload" and "update" of the configuration.
    void UseLab(const DemoLab &lab, int httpPort = 0) {
        TZuMemIniFile *ini = ProductConfig();
        ASSERT_NE(ini, nullptr);
        for (const QString &section : {QStringLiteral("upload"), QStringLiteral("update")}) {
            ini->WriteString(section, QStringLiteral("server"), lab.Host());
            ini->WriteString(section, QStringLiteral("user"), QStringLiteral("lab"));
            ini->WriteString(section, QStringLiteral("password"), lab.Password());
        }
        ini->WriteString(QStringLiteral("upload"), QStringLiteral("transferlink"),
                         QStringLiteral("http://127.0.0.1:%1/transfer?zuo={zuo}&zuosize={zuosize}")
                             .arg(httpPort ? httpPort : lab.HttpPort()));
    }
    QString Order(int size) {
        const QString file = Path(QStringLiteral("order.zuo"));
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + i / 251);
        vtest::WriteFileBytes(file, bytes);
        return file;
    }
};

TEST_F(FtpWindows, RemoteNameIsTheMd5OfSizeAndModificationTime) {
    const QString a = Path(QStringLiteral("a.zuo")), b = Path(QStringLiteral("b.zuo"));
    vtest::WriteFileBytes(a, "12345");
    vtest::WriteFileBytes(b, "54321");
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadWrite) && fa.setFileTime(when, QFileDevice::FileModificationTime));
    ASSERT_TRUE(fb.open(QIODevice::ReadWrite) && fb.setFileTime(when.addSecs(1), QFileDevice::FileModificationTime));
    fa.close();
    fb.close();
    VTEST_REQUIRE_TOOL("md5sum");
    const vtest::ToolResult md5 = vtest::RunTool(QStringLiteral("md5sum"), {}, "5040326050607");
    EXPECT_EQ(ZuoRemoteName(a).toLatin1(), md5.out.left(32));
    // Equal sizes, another time: another name.
    EXPECT_NE(ZuoRemoteName(a), ZuoRemoteName(b));
    EXPECT_TRUE(ZuoRemoteName(Path(QStringLiteral("missing.zuo"))).isEmpty());
}

TEST_F(FtpWindows, ACutUploadCompletesOnTheNextCallWithOneNotification) {
    DemoLab lab;
    OTEST_START_LAB(lab, {QStringLiteral("--drop-after"), QStringLiteral("100000")});
    UseLab(lab);
    const QString order = Order(250000);
    QString remote;
    EXPECT_EQ(UploadFileFtp(order, false, remote, QStringLiteral("Upload"), QStringLiteral("upload")), kFtpError);
    EXPECT_EQ(remote, ZuoRemoteName(order));
    QString again;
    EXPECT_EQ(UploadFileFtp(order, false, again, QStringLiteral("Upload"), QStringLiteral("upload")), kFtpDone);
    EXPECT_EQ(again, remote);
    EXPECT_EQ(vtest::ReadFileBytes(lab.RootFile(remote)), vtest::ReadFileBytes(order));
    EXPECT_EQ(lab.Log().filter(QRegularExpression(QStringLiteral("^NOTIFY \\S+ \\d+ ok"))).size(), 1);
    EXPECT_TRUE(lab.Log().contains(QStringLiteral("APPE ") + remote));
}

// The lab keeps its "ok" back while the user presses Cancel: the window
// gives the notification up at once instead of freezing until the answer,
// and reports the cancel the lab never contradicted.
TEST_F(FtpWindows, CancelDuringTheLabsAnswerEndsAtOnce) {
    DemoLab lab;
    OTEST_START_LAB(lab, {QStringLiteral("--notify-delay"), QStringLiteral("12")});
    UseLab(lab);
    const QString order = Order(20000);
    qint64 clickTook = -1, clickedAt = -1;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *w = qobject_cast<TfrmFtpUpload *>(QApplication::activeModalWidget());
        if (!w || clickedAt >= 0 || lab.Log().filter(QStringLiteral("NOTIFY")).isEmpty())
            return;
        // The notification is under way: the lab sits on its answer.
        QThread::msleep(300);
        clickedAt = clock.elapsed();
        QElapsedTimer click;
        click.start();
        w->findChild<QPushButton *>(QStringLiteral("btCancel"))->click();
        clickTook = click.elapsed();
    });
    poll.start();
    QString remote;
    const int status = UploadFileFtp(order, false, remote, QStringLiteral("Upload"), QStringLiteral("upload"));
    const qint64 endedAfter = clock.elapsed() - clickedAt;
    poll.stop();
    ASSERT_GE(clickedAt, 0) << lab.Log().join(u'\n').toStdString();
    EXPECT_EQ(status, kFtpCancelled);
    // Far below the lab's 12 s: the window neither froze nor waited.
    EXPECT_LT(clickTook, 2000);
    EXPECT_LT(endedAfter, 6000);
}

// Each section changes into its own remote folder only: the share section
// (none set) uploads into the server's root although the order's has one.
TEST_F(FtpWindows, OnlyASectionThatNamesARemoteFolderChangesIntoIt) {
    DemoLab lab;
    OTEST_START_LAB(lab);
    UseLab(lab);
    TZuMemIniFile *ini = ProductConfig();
    ASSERT_TRUE(QDir().mkpath(lab.RootFile(QStringLiteral("orders"))));
    ini->WriteString(QStringLiteral("upload"), QStringLiteral("remotedir"), QStringLiteral("orders"));
    for (const char *key : {"server", "user", "password", "transferlink"})
        ini->WriteString(QStringLiteral("share"), QLatin1String(key),
                         ini->ReadString(QStringLiteral("upload"), QLatin1String(key)));
    EXPECT_EQ(TFtpServer::FromSection(QStringLiteral("share")).RemoteDir, QString());
    // The notification names the file at the root; the order's section
    // checks its own folder, so only the share's upload is confirmed there.
    const QString order = Order(3000);
    QString remote;
    EXPECT_EQ(UploadFileFtp(order, false, remote, {}, QStringLiteral("share")), kFtpDone);
    EXPECT_TRUE(QFile::exists(lab.RootFile(remote)));
    EXPECT_FALSE(QFile::exists(lab.RootFile(QStringLiteral("orders/") + remote)));
    QFile::remove(lab.RootFile(remote));
    UploadFileFtp(order, false, remote, {}, QStringLiteral("upload"));
    EXPECT_TRUE(QFile::exists(lab.RootFile(QStringLiteral("orders/") + remote)));
    EXPECT_FALSE(QFile::exists(lab.RootFile(remote)));
}

TEST_F(FtpWindows, NoTransferWithoutTheProbesError) {
    DemoLab lab;
    OTEST_START_LAB(lab);
    // Nothing listens on port 1.
    UseLab(lab, 1);
    QString remote;
    EXPECT_EQ(UploadFileFtp(Order(100), false, remote, {}, QStringLiteral("upload")), kFtpError);
    EXPECT_TRUE(lab.Log().isEmpty());
}

TEST_F(FtpWindows, EscCancelsAndTheDownloadWindowFetches) {
    DemoLab lab;
    OTEST_START_LAB(lab, {QStringLiteral("--stall"), QStringLiteral("20")});
    UseLab(lab);
    const QByteArray data(120000, 'd');
    vtest::WriteFileBytes(lab.RootFile(QStringLiteral("setup.bin")), data);
    const QString target = Path(QStringLiteral("setup.bin"));
    // Esc once the stalled transfer runs; Alt+F4 before it is ignored.
    QTimer::singleShot(1200, [] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        w->close();
        EXPECT_TRUE(w->isVisible());
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
    });
    EXPECT_EQ(DownloadFileFtp(QStringLiteral("update"), QStringLiteral("setup.bin"), target), kFtpCancelled);
    EXPECT_FALSE(QFile::exists(target));
    // The stall was the first transfer's: this one completes.
    EXPECT_EQ(DownloadFileFtp(QStringLiteral("update"), QStringLiteral("setup.bin"), target), kFtpDone);
    EXPECT_EQ(vtest::ReadFileBytes(target), data);
}

// The lab takes the connections and never answers. Its web server: the
// probe's wait window shows while the events run on, its Esc ends the
// upload at once as cancelled, and no transfer starts. Its FTP server: the
// download window's Esc ends the download as soon.
TEST_F(FtpWindows, EscEndsTheWaitForASilentLabAtOnce) {
    vtest::SilentServer silent;
    ASSERT_TRUE(silent.IsListening());
    TZuMemIniFile *ini = ProductConfig();
    for (const QString &section : {QStringLiteral("upload"), QStringLiteral("update")})
        ini->WriteString(section, QStringLiteral("server"), silent.Host());
    ini->WriteString(QStringLiteral("upload"), QStringLiteral("transferlink"),
                     silent.Url(QStringLiteral("/transfer?zuo={zuo}&zuosize={zuosize}")));
    InstallProgressWindowHost();
    const auto noHost = qScopeGuard([] { SetProgressWindowHost(nullptr); });
    const QString order = Order(1000);
    const QString target = Path(QStringLiteral("setup.bin"));
    const struct {
        const char *name;
        std::function<bool(QWidget *)> window;
        std::function<int()> transfer;
    } cases[] = {
        {"probe", vtest::ModalWatch::Of<TProgressWindow>(),
         [&] {
             QString remote;
             return UploadFileFtp(order, false, remote, {}, QStringLiteral("upload"));
         }},
        {"download", vtest::ModalWatch::Of<TfrmFtpTransfer>(),
         [&] { return DownloadFileFtp(QStringLiteral("update"), QStringLiteral("setup.bin"), target); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(10);
        int status = -1;
        // Once the wait is well under way.
        const qint64 took = vtest::EscapeWhenShown(c.window, [&] { status = c.transfer(); }, 700);
        EXPECT_EQ(status, kFtpCancelled);
        ASSERT_GE(took, 0);
        // libcurl's own time-outs are 30 and 60 s.
        EXPECT_LE(took, vtest::ScaledWaitMs(1000));
        EXPECT_GE(ticks, 50) << "the events stood still";
    }
    EXPECT_EQ(QDir(Path(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("order.zuo")});
    EXPECT_TRUE(vtest::NoThreadNamed(kWaitThreadName));
}

} // namespace
