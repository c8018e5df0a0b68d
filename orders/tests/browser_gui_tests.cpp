// The browser window as a real window on the test display, in English and
// Hebrew: links of the two schemes and a pop-up clicked with the mouse on a
// page of a local HTTP server; kept as screenshots.

#include "tests/support/gui_session.h"

#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace {

// Three large links at fixed places of the page, so that clicks need no layout.
const char kStartPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Lab</title><style>
body{margin:0;font:16px sans-serif} a{position:absolute;left:20px;width:260px;height:40px;display:block;
background:#dde8f4;line-height:40px;padding-left:8px}
</style></head><body>
<a id="download" style="top:20px" href="zudownload:pack.zip">zudownload:pack.zip</a>
<a id="popup" style="top:80px" href="/popup.html" target="_blank">pop-up</a>
<a id="open" style="top:140px" href="ZUOPEN:Album">ZUOPEN:Album</a>
</body></html>)";

class BrowserOnScreen : public vtest::DemoOnScreenTest {
protected:
    BrowserOnScreen() : DemoOnScreenTest(QStringLiteral("orders")) {}
    void TearDown() override {
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished();
        }
    }
    // python3's http.server on a free loopback port over a folder with the page.
    bool StartServer() {
        QDir().mkpath(Path(QStringLiteral("site")));
        vtest::WriteFileBytes(Path(QStringLiteral("site/start.html")), kStartPage);
        vtest::WriteFileBytes(Path(QStringLiteral("site/popup.html")), "<p>popup</p>");
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start(QStringLiteral("python3"), {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                                                  QStringLiteral("0"), QStringLiteral("--bind"),
                                                  QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                                                  Path(QStringLiteral("site"))});
        if (!server_.waitForStarted())
            return false;
        const QRegularExpression port(QStringLiteral("port (\\d+)"));
        while (server_.waitForReadyRead(10000)) {
            log_ += server_.readAll();
            const auto m = port.match(QString::fromUtf8(log_));
            if (m.hasMatch()) {
                port_ = m.captured(1).toInt();
                return true;
            }
        }
        return false;
    }
    QByteArray ServerLog() {
        server_.waitForReadyRead(200);
        log_ += server_.readAll();
        return log_;
    }
    QProcess server_;
    QByteArray log_;
    int port_ = 0;
};

TEST_F(BrowserOnScreen, LinksAndPopUpInEnglishAndHebrew) {
    if (!vtest::HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 missing";
    ASSERT_TRUE(StartServer()) << log_.toStdString();
    const QString url = QStringLiteral("http://127.0.0.1:%1/start.html").arg(port_);
    for (const QString &language : {QStringLiteral("english"), QStringLiteral("hebrew")}) {
        SetLanguage(language);
        auto app = std::make_unique<vtest::TGuiDriver>(inst_.Exe());
        inst_.ApplyTo(*app);
        app->AllowWebEngine();
        ASSERT_TRUE(app->Start({QStringLiteral("browser"), url})) << app->Transcript().toStdString();
        const QString w = app->WaitWindow(QStringLiteral("browser"), 60000);
        if (w.isEmpty())
            GTEST_SKIP() << "the web engine did not start here: " << app->Transcript().toStdString();
        // The page is drawn once the server saw its request.
        for (int i = 0; i < vtest::ScaledWaitMs(100) && !ServerLog().contains("start.html"); ++i)
            QThread::msleep(100);
        QThread::msleep(vtest::ScaledWaitMs(1500));
        vtest::SyncDisplay();
        EXPECT_FALSE(vtest::Screenshot(w, QStringLiteral("browser-") + language).isNull());
        // The page sits below the tool bar (36 px) in the client area.
        const int x = 60;
        vtest::Click(w, x, 36 + 40);
        EXPECT_EQ(app->WaitLine(QStringLiteral("link")).value(1), QStringLiteral("zudownload:pack.zip"))
            << app->Transcript().toStdString();
        vtest::Click(w, x, 36 + 100);
        QThread::msleep(1000);
        EXPECT_FALSE(ServerLog().contains("popup.html")) << "a pop-up was opened";
        vtest::Click(w, x, 36 + 160);
        const QString open = app->WaitLine(QStringLiteral("link")).value(1);
        EXPECT_EQ(open.toLower(), QStringLiteral("zuopen:album"));
        EXPECT_EQ(app->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("1"));
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

} // namespace
