/*
 * Checks the HTTP helpers against a python3 http.server that each test starts on a free loopback
 * port, serving files the fixture writes into the temporary folder. SetUp must learn the port from
 * the server's output before any request is made, and TearDown kills the server. The tests check
 * the returned flag, the text or file obtained, what a failure leaves behind, and that no override
 * cursor remains afterwards.
 */
#include "core/util/errors.h"
#include "core/util/http.h"

#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

namespace {

// A python3 http.server on a free loopback port, serving the test's folder.
class Http : public vtest::TempDirTest {
protected:
    void SetUp() override {
        if (!vtest::HaveTool(QStringLiteral("python3")))
            GTEST_SKIP() << "outside tool not installed: python3";
        vtest::WriteFileBytes(Path(QStringLiteral("www/answer.txt")), "2.0.1;update.exe;Grüße");
        vtest::WriteFileBytes(Path(QStringLiteral("www/empty.txt")), "");
        vtest::WriteFileBytes(Path(QStringLiteral("www/big.bin")), QByteArray(300000, 'z'));
        server_.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 lets the system pick a free port; -u keeps the output unbuffered, so the line
        // naming the port arrives at once.
        server_.start(QStringLiteral("python3"),
                      {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                       QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                       Path(QStringLiteral("www"))});
        ASSERT_TRUE(server_.waitForStarted());
        const QRegularExpression portRe(QStringLiteral("port (\\d+)"));
        QByteArray out;
        // Reads until the port line appears or ten seconds pass with no output.
        while (!portRe.match(QString::fromLatin1(out)).hasMatch() && server_.waitForReadyRead(10000))
            out += server_.readAll();
        const auto m = portRe.match(QString::fromLatin1(out));
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        base_ = QStringLiteral("http://127.0.0.1:%1/").arg(m.captured(1));
    }
    void TearDown() override {
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished();
        }
    }
    // A loopback port that nobody listens on.
    static QString DeadUrl() {
        // Listens on a system-chosen port and closes it at once, so the URL names a port with no
        // listener.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        const quint16 port = s.serverPort();
        s.close();
        return QStringLiteral("http://127.0.0.1:%1/x").arg(port);
    }
    QProcess server_;
    QString base_;
};

TEST_F(Http, GetText) {
    QString text = QStringLiteral("untouched");
    // The body is decoded as UTF-8, which the umlaut in the expected text checks.
    EXPECT_TRUE(HttpGetText(base_ + QStringLiteral("answer.txt"), text, true));
    EXPECT_EQ(text, QStringLiteral("2.0.1;update.exe;Grüße"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // An empty body and a 404 both give false.
    EXPECT_FALSE(HttpGetText(base_ + QStringLiteral("empty.txt"), text, false));
    EXPECT_FALSE(HttpGetText(base_ + QStringLiteral("missing.txt"), text, false)); // 404
}

TEST_F(Http, FailuresGiveFalseAndTheDefaultCursor) {
    QString text;
    // A closed port, a file URL, an unknown scheme and text that is no URL at all.
    for (const QString &url : {DeadUrl(), QStringLiteral("file:///etc/passwd"), QStringLiteral("gopher://127.0.0.1/"),
                               QStringLiteral("not a url")}) {
        EXPECT_FALSE(HttpGetText(url, text, true)) << url.toStdString();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(Http, GetFile) {
    const QString target = Path(QStringLiteral("down/big.bin"));
    vtest::WriteFileBytes(target, "previous");
    EXPECT_TRUE(HttpGetFile(base_ + QStringLiteral("big.bin"), target, true));
    EXPECT_EQ(vtest::ReadFileBytes(target), QByteArray(300000, 'z'));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A failed request leaves the file as it was.
    vtest::WriteFileBytes(target, "previous");
    EXPECT_FALSE(HttpGetFile(base_ + QStringLiteral("missing.bin"), target, false));
    EXPECT_EQ(vtest::ReadFileBytes(target), "previous");
    EXPECT_FALSE(HttpGetFile(DeadUrl(), target, false));
    EXPECT_EQ(vtest::ReadFileBytes(target), "previous");

    // An empty answer empties the file and reports false.
    EXPECT_FALSE(HttpGetFile(base_ + QStringLiteral("empty.txt"), target, false));
    // The empty answer replaced "previous" with an empty file.
    EXPECT_EQ(vtest::ReadFileBytes(target), QByteArray());

    // The target lies below a regular file, so creating it raises EFCreateError.
    EXPECT_THROW(HttpGetFile(base_ + QStringLiteral("big.bin"), Path(QStringLiteral("down/big.bin/x")), false),
                 EFCreateError);
}

} // namespace
