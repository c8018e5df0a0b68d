// The browser window: which navigations become links for the caller, and
// the window itself on pages of a local HTTP server. The web engine runs in
// a child run of this executable, so that an engine that cannot start here
// skips those tests instead of taking the whole suite down.

#include "orders/browser/frm_browser.h"

#include "controls/imagelist/zu_image_list.h"
#include "controls/toolbar/zu_toolbar.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/startup/environment.h"
#include "tests/support/gui_session.h"
#include "tests/support/test_support.h"
#include "tests/support/url_catcher.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// ---------------------------------------------------------------- rules

TEST(BrowserLinks, KindIsJudgedLowerCasedAndTrimmed) {
    // Each target with the kind it must give after trimming and lower-casing.
    const struct {
        const char *target;
        TBrowserLinkKind kind;
    } cases[] = {
        {"zuopen:Name", TBrowserLinkKind::blkOpen},
        {"ZUOPEN:Name", TBrowserLinkKind::blkOpen},
        {"  ZuOpen:x  ", TBrowserLinkKind::blkOpen},
        {"zudownload:pack.zip", TBrowserLinkKind::blkDownload},
        {"\tZUDOWNLOAD:Pack", TBrowserLinkKind::blkDownload},
        {"zuopen", TBrowserLinkKind::blkNone},
        {"zudownloads", TBrowserLinkKind::blkNone},
        {"http://lab/zuopen:x", TBrowserLinkKind::blkNone},
        {"x zuopen:y", TBrowserLinkKind::blkNone},
        {"", TBrowserLinkKind::blkNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BrowserLinkKind(QString::fromUtf8(c.target)), c.kind) << c.target;
}

TEST(BrowserLinks, NavigationRules) {
    using N = TBrowserNavigation;
    // Start host lab.example on port 8080; the port is ignored, so the https page on the default
    // port still counts as the same host.
    const QUrl start(QStringLiteral("http://lab.example:8080/start.html"));
    const struct {
        const char *target;
        const char *current;
        bool mainFrame;
        N expected;
    } cases[] = {
        // Links of the two schemes from the start URL's host.
        {"zuopen:Name", "http://lab.example:8080/list.html", true, N::bnLinkAndClose},
        {"ZUOPEN:Name", "http://LAB.example:8080/list.html", true, N::bnLinkAndClose},
        {"zudownload:pack", "https://lab.example/other.html", true, N::bnLink},
        // ... but never from another site, a sub-frame or before any page.
        {"zuopen:Name", "http://evil.example/page.html", true, N::bnRefuse},
        {"zudownload:pack", "http://lab.example:8080/list.html", false, N::bnRefuse},
        {"zuopen:Name", "", true, N::bnRefuse},
        {"zuopen:Name", "file:///lab.example/list.html", true, N::bnRefuse},
        // Plain navigation: http and https only, to any host.
        {"http://lab.example:8080/next.html", "http://lab.example:8080/", true, N::bnNavigate},
        {"https://elsewhere.example/", "http://lab.example:8080/", true, N::bnNavigate},
        {"http://lab.example/frame.html", "http://lab.example/", false, N::bnNavigate},
        {"file:///etc/passwd", "http://lab.example:8080/", true, N::bnRefuse},
        {"javascript:alert(1)", "http://lab.example:8080/", true, N::bnRefuse},
        {"ftp://lab.example/x", "http://lab.example:8080/", true, N::bnRefuse},
        {"data:text/html,hi", "http://lab.example:8080/", true, N::bnRefuse},
    };
    // Targets and current pages go through QUrl directly, so an empty current page is an invalid
    // URL and is refused.
    for (const auto &c : cases) {
        EXPECT_EQ(BrowserNavigationFor(QUrl(QString::fromUtf8(c.target)), QUrl(QString::fromUtf8(c.current)), start,
                                       c.mainFrame),
                  c.expected)
            << c.target << " from " << c.current;
    }
    // A start URL without a host trusts no page.
    EXPECT_EQ(BrowserNavigationFor(QUrl(QStringLiteral("zuopen:x")), QUrl(QStringLiteral("http://lab.example/")),
                                   QUrl(QStringLiteral("about:blank")), true),
              N::bnRefuse);
}

// ---------------------------------------------------------------- window

constexpr char kChildVariable[] = "VOLUMBRA_BROWSER_CHILD";
constexpr char kEngineReady[] = "BROWSER-ENGINE-READY";

// The variable is set only in the child process started by BrowserWindowInChild.
bool InChild() { return qEnvironmentVariableIsSet(kChildVariable); }

// Serves fixed pages on a free loopback port and remembers the paths asked for.
class PageServer : public QObject {
public:
    PageServer() {
        // Port 0 lets the system pick a free loopback port, which Url reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection; each socket answers once its request head is
            // complete.
            while (QTcpSocket *socket = server_.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
        });
    }
    QString Url(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    QHash<QString, QByteArray> pages;
    QStringList requested;

private:
    void Answer(QTcpSocket *socket) {
        // A request can arrive in pieces, so bytes are gathered per socket until the blank line
        // that ends the head.
        QByteArray &buffer = buffers_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // "GET /next.html HTTP/1.1" splits on spaces, and the second field is the path.
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffers_.remove(socket);
        const QString path = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
        // Every path is recorded, misses included, so a test can prove that a page was never
        // fetched.
        requested << path;
        const bool found = pages.contains(path);
        // Unknown paths get a 404 with a short body.
        const QByteArray body = found ? pages.value(path) : QByteArray("not found");
        socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                      QByteArray("Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: ") +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // After the reply the socket closes and deletes itself once it is disconnected.
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> buffers_;
};

QByteArray Page(const QByteArray &body) {
    return "<!DOCTYPE html><html><head><title>t</title></head><body>" + body + "</body></html>";
}

// Runs the event loop until Done holds or Ms pass.
bool WaitFor(const std::function<bool()> &done, int ms = 30000) {
    QElapsedTimer timer;
    timer.start();
    // Each turn processes events for up to 20 ms, so timers and engine signals keep flowing while
    // the condition is polled.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class BrowserWindow : public vtest::TempDirTest {
protected:
    void SetUp() override {
        if (!InChild())
            GTEST_SKIP() << "runs in the child started by BrowserWindowInChild";
        // Links sit 50 px apart starting at 10 px, which lets Click hit them by coordinates; the
        // script's alert must stay silent.
        server.pages[QStringLiteral("/start.html")] =
            Page("<style>body{margin:0} a{position:absolute;left:0;width:300px;height:40px;display:block}</style>"
                 "<a id='upper' style='top:10px' href='ZUOPEN:Album Name'>open</a>"
                 "<a id='lower' style='top:60px' href='zudownload:pack.zip'>get</a>"
                 "<a id='popup' style='top:110px' href='/popup.html' target='_blank'>pop</a>"
                 "<a id='next' style='top:160px' href='/next.html'>next</a>"
                 "<a id='file' style='top:210px' href='file:///etc/hostname'>file</a>"
                 "<script>alert('quiet');</script>");
        server.pages[QStringLiteral("/next.html")] = Page("<p>next</p>");
        server.pages[QStringLiteral("/popup.html")] = Page("<p>popup</p>");
    }
    // Loads the start page into Form and waits for it.
    void Load(TfrmBrowser &form) {
        form.SetStartUrl(server.Url(QStringLiteral("/start.html")));
        form.resize(640, 480);
        form.show();
        bool loaded = false;
        const auto connection = QObject::connect(form.Browser()->page(), &QWebEnginePage::loadFinished, &form,
                                                 [&loaded](bool ok) { loaded = loaded || ok; });
        form.Navigate(server.Url(QStringLiteral("/start.html")));
        const bool done = WaitFor([&] { return loaded; }, 60000);
        // Disconnected so later loads in the test do not write to the finished local.
        QObject::disconnect(connection);
        ASSERT_TRUE(done) << "the start page did not load";
        // Half a second of idle time lets the layout settle before any click.
        WaitFor([] { return false; }, 500);
        // This marker tells the parent that the engine started, so a later failure counts as a
        // failure and not a skip.
        std::fputs("\n" + QByteArray(kEngineReady) + "\n", stdout);
        std::fflush(stdout);
    }
    // A mouse click on a link of the start page (the engine follows custom
    // schemes only on a user's gesture).
    static void Click(TfrmBrowser &form, const char *id) {
        static const QHash<QByteArray, int> top{
            {"upper", 10}, {"lower", 60}, {"popup", 110}, {"next", 160}, {"file", 210}};
        // Events go to the view's focus proxy when it has one, since that widget receives the
        // input.
        QWidget *target = form.Browser()->focusProxy() ? form.Browser()->focusProxy() : form.Browser();
        // x is 20 and y is the link's top plus 20, inside its 40 px height; "lower" is clicked at
        // (20, 80).
        const QPointF pos(20, top.value(id) + 20);
        QMouseEvent press(QEvent::MouseButtonPress, pos, target->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, target->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // Both press and release are sent, so the engine sees a complete click.
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
    }
    // Clicks until Done holds: a click can land before a busy engine has laid
    // the page out.
    static bool ClickUntil(TfrmBrowser &form, const char *id, const std::function<bool()> &done) {
        // Up to ten clicks with 3 s of waiting after each, about 30 s in all.
        for (int i = 0; i < 10; ++i) {
            Click(form, id);
            if (WaitFor(done, 3000))
                return true;
        }
        return false;
    }
    static void Key(QWidget *target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }
    PageServer server;
};

TEST_F(BrowserWindow, LinksReachTheHandlerAsWrittenAndOpenCloses) {
    TfrmBrowser form;
    QStringList links;
    // Only download links report success, so LinkSucceeded can be checked separately from the open
    // link.
    form.SetOnLink([&links](TfrmBrowser *, const QString &link, bool &result) {
        links << link;
        result = link.startsWith(QLatin1String("zudownload:"));
    });
    Load(form);
    if (HasFatalFailure())
        return;
    // The first page has no history, so both arrows are off.
    EXPECT_FALSE(form.tbNavigatePrev()->isEnabled());
    EXPECT_FALSE(form.tbNavigateNext()->isEnabled());

    const QString download = QStringLiteral("zudownload:pack.zip");
    ASSERT_TRUE(ClickUntil(form, "lower", [&] { return links.contains(download); }));
    EXPECT_TRUE(form.LinkSucceeded());
    EXPECT_TRUE(form.isVisible()) << "a download link keeps the window";
    // The download link did not navigate away from the start page.
    EXPECT_EQ(form.Browser()->url().path(), QStringLiteral("/start.html"));

    // A pop-up opens nothing and fetches nothing; neither do other schemes.
    Click(form, "popup");
    Click(form, "file");
    // Waits 1.5 s, long enough for a wrongly allowed fetch to appear in server.requested.
    WaitFor([] { return false; }, 1500);
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/popup.html")));
    EXPECT_EQ(form.Browser()->url().path(), QStringLiteral("/start.html"));
    // Every recorded link is the download link, so neither click reached the handler.
    EXPECT_EQ(links.count(download), links.size());

    // The upper-case open link: the name as written, the window closes with OK.
    ASSERT_TRUE(ClickUntil(form, "upper", [&] { return !form.isVisible(); }));
    // The scheme arrives lower-cased because QUrl normalises it, while the name keeps its case and
    // its space.
    EXPECT_EQ(links.last(), QStringLiteral("zuopen:Album Name"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(BrowserWindow, HistoryEnablesBackAndForward) {
    TfrmBrowser form;
    Load(form);
    if (HasFatalFailure())
        return;
    // The back button can come on a moment before the new address is committed.
    ASSERT_TRUE(ClickUntil(form, "next", [&] {
        return form.tbNavigatePrev()->isEnabled() && form.Browser()->url().path() == QLatin1String("/next.html");
    }));
    // A new navigation leaves nothing to go forward to.
    EXPECT_FALSE(form.tbNavigateNext()->isEnabled());
    form.tbNavigatePrev()->Click();
    ASSERT_TRUE(WaitFor([&] { return form.tbNavigateNext()->isEnabled(); }));
    // Back at the start page, so there is no earlier entry.
    EXPECT_FALSE(form.tbNavigatePrev()->isEnabled());
    form.tbNavigateNext()->Click();
    ASSERT_TRUE(WaitFor([&] { return form.Browser()->url().path() == QLatin1String("/next.html"); }));
    // Home loads startUrl_ again.
    form.tbNavigateHome()->Click();
    ASSERT_TRUE(WaitFor([&] { return form.Browser()->url().path() == QLatin1String("/start.html"); }));
}

// Stop is there while a page loads, and greyed once it is in.
TEST_F(BrowserWindow, StopIsOnWhileAPageLoads) {
    TfrmBrowser form;
    // Stop is off before any load.
    EXPECT_FALSE(form.tbNavigateStop()->isEnabled());
    bool stopWhileLoading = false;
    QObject::connect(form.Browser()->page(), &QWebEnginePage::loadStarted, &form,
                     [&] { stopWhileLoading = form.tbNavigateStop()->isEnabled(); });
    Load(form);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(stopWhileLoading);
    // loadFinished has turned Stop off again.
    EXPECT_FALSE(form.tbNavigateStop()->isEnabled());
}

// Right to left the bar starts at the right with Back, and the pictures are
// mirrored, so that Back points right.
TEST_F(BrowserWindow, RightToLeftTheBarRunsFromTheRight) {
    QImage back;
    {
        TfrmBrowser form;
        // Picture 0 (Back) as loaded for left to right, taken from a window built before the
        // layout switch.
        back = form.ToolBar()->Images()->GetBitmap(0);
    }
    // The layout is read only in the constructor, so switching it back right away still leaves
    // this window mirrored.
    SetRightToLeftLayout(true);
    TfrmBrowser form;
    SetRightToLeftLayout(false);
    form.resize(640, 480);
    form.show();
    QCoreApplication::processEvents();
    const TZuToolbarButton *order[] = {form.tbNavigatePrev(), form.tbNavigateNext(), form.tbNavigateStop(),
                                       form.tbNavigateRefresh(), form.tbNavigateHome()};
    // Back's right edge must be within 8 px of the bar's right edge.
    EXPECT_GT(order[0]->geometry().right(), form.ToolBar()->width() - 8);
    for (int i = 1; i < 5; ++i)
        EXPECT_LE(order[i]->geometry().right(), order[i - 1]->geometry().left()) << i;
    // Back's picture is the left-to-right one flipped horizontally.
    EXPECT_EQ(form.ToolBar()->Images()->GetBitmap(0), back.mirrored(true, false));
}

TEST_F(BrowserWindow, EscReturnsTrueCancelFalseUnlessALinkSucceeded) {
    const struct {
        const char *name;
        int key;        // 0: the Cancel button
        bool download;  // a successful download link first
        bool expected;
    } cases[] = {
        {"Esc", Qt::Key_Escape, false, true},
        {"Cancel", 0, false, false},
        {"Cancel after a download", 0, true, true},
    };
    for (const auto &c : cases) {
        // The result starts as the opposite of the expected value, so a call that never sets it
        // fails.
        bool result = !c.expected;
        bool handled = false;
        // ShowBrowser blocks in exec, so the actions run from a zero-delay timer inside its event
        // loop.
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TfrmBrowser *>(QApplication::activeModalWidget());
            if (!form) {
                // Waits for the modal dialog in case it is not shown yet.
                WaitFor([&] { return (form = qobject_cast<TfrmBrowser *>(QApplication::activeModalWidget())); });
            }
            ASSERT_NE(form, nullptr);
            // Waits until the page has loaded and has a valid URL, then 300 ms more for layout.
            WaitFor([&] { return !form->Browser()->page()->isLoading() && form->Browser()->url().isValid(); });
            WaitFor([] { return false; }, 300);
            // A successful download before Cancel must turn the result into true.
            if (c.download)
                ClickUntil(*form, "lower", [&] { return form->LinkSucceeded(); });
            // A key of 0 stands for pressing the Cancel button.
            if (c.key)
                Key(form, c.key);
            else
                form->btCancel()->click();
            handled = true;
        });
        result = ShowBrowser(QStringLiteral("Lab"), QStringLiteral("browser"), server.Url(QStringLiteral("/start.html")),
                             true, [](TfrmBrowser *, const QString &, bool &ok) { ok = true; }, 400, 500);
        EXPECT_TRUE(handled) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

TEST_F(BrowserWindow, HelpOpensTheTopicAndToolBarCanBeHidden) {
    // Settings are released before the test and again after it, so the data written into the
    // temporary folder is what gets read and is not kept for other tests.
    ReleaseSettings();
    QDir().mkpath(Path(QStringLiteral("data")));
    // Registers the temporary folder under the virtual path "data".
    RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), 0);
    // The help index URL already has a query, so the topic must be appended with &.
    vtest::WriteFileBytes(Path(QStringLiteral("data/license.dat")),
                          "[settings]\r\ntitle=Volumbra\r\n[help]\r\nindex=https://lab.example/help?x=1\r\n");
    // The catcher records the opened URLs instead of launching anything.
    vtest::TUrlCatcher catcher;
    {
        TfrmBrowser form;
        form.SetHelpTopic(QStringLiteral("browser"));
        form.SetShowToolBar(false);
        EXPECT_TRUE(form.ToolBar()->isHidden());
        form.btHelp()->click();
        // The button and F1 each open help once, even with the toolbar hidden.
        Key(&form, Qt::Key_F1);
    }
    ReleaseSettings();
    // Two identical URLs, one for each trigger, each ending in &topic=browser.
    EXPECT_EQ(catcher.Texts(), QStringList(2, QStringLiteral("https://lab.example/help?x=1&topic=browser")));
}

// Runs the window's tests above in a child run of this executable with the
// engine's sandbox off; skips when the engine cannot start here.
TEST(BrowserWindowInChild, Runs) {
    // The child skips this test so that it does not start children of its own.
    if (InChild())
        GTEST_SKIP() << "this is the child";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    // The engine's sandbox is turned off for the child, and the flags below add GPU and
    // shared-memory settings.
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
               QStringLiteral("--no-sandbox --disable-gpu --disable-dev-shm-usage"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    vtest::PrepareForWebPages(env);
    // One retry: a loaded machine can starve the engine's processes.
    QByteArray out;
    bool ready = false;
    bool passed = false;
    // At most two runs, stopping after the first run that passes.
    for (int run = 0; run < 2 && !passed; ++run) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The child runs only the BrowserWindow tests.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=BrowserWindow.*")});
        ASSERT_TRUE(child.waitForStarted());
        // Each run gets four minutes; a hung child is killed and its output is still read.
        if (!child.waitForFinished(240000)) {
            child.kill();
            child.waitForFinished();
        }
        out = child.readAll();
        // Readiness in either run proves the engine can start on this machine.
        ready = ready || out.contains(kEngineReady);
        passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }
    // The test skips only when the engine never became ready; once it has, a failing child fails
    // this test.
    if (!passed && !ready)
        GTEST_SKIP() << "the web engine could not start here; its output:\n" << out.right(4000).toStdString();
    // Only the tail of the child's output is shown.
    EXPECT_TRUE(passed) << out.right(12000).toStdString();
}

} // namespace
