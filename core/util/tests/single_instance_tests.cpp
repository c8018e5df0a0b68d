/*
 * Tests a guard that lets one process own a title and folder and receive the arguments of later
 * processes. The second instance must be a separate process, so RunSecondInstance starts this test
 * binary again with only SingleInstanceChild.HandsOverItsArgument selected and passes folder,
 * title and argument through an environment variable. The parent's event loop runs until the child
 * has exited and the first guard has delivered something. The other tests cover reusing a name,
 * the process-wide guard, a leftover socket file and malformed messages.
 */
#include "core/util/single_instance.h"

#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The second instance runs in a child process: this test binary again, with
// only the child test selected and its instructions in the environment.
constexpr char kChildEnv[] = "VOLUMBRA_SINGLE_INSTANCE_CHILD";

// Outcome of the child run; exitCode stays -1 unless the child exited normally, and output holds
// its merged stdout and stderr.
struct ChildResult {
    int exitCode = -1;
    QString output;
};

// Arguments the first guard delivered, appended by the slot in SecondProcessHandsOverToTheFirst;
// RunSecondInstance waits for it to grow past its size at start.
QStringList g_received;

ChildResult RunSecondInstance(TSingleInstanceGuard &first, const QString &folder, const QString &title,
                              const QString &argument) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Three newline-separated parts: folder, title, argument. An empty argument leaves a trailing
    // newline, so "/tmp/x\nT\n" still splits into three parts with an empty last one.
    env.insert(QString::fromLatin1(kChildEnv), folder + u'\n' + title + u'\n' + argument);
    child.setProcessEnvironment(env);
    // Merged channels put gtest's summary into one stream, which the caller searches for the
    // PASSED line.
    child.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    bool finished = false;
    const qsizetype before = g_received.size();
    // The child may exit before or after the argument arrives, so both handlers call this and it
    // quits only once both have happened.
    const auto check = [&] {
        if (finished && g_received.size() > before)
            loop.quit();
    };
    QObject::connect(&child, &QProcess::finished, &loop, [&] {
        finished = true;
        check();
        if (child.exitCode() != 0) // a failed child sends nothing
            loop.quit();
        // After a clean exit the argument may still be queued, so the loop gets up to 5 seconds
        // more before giving up.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    });
    // Queued, so check runs after the directly connected slot has already appended to g_received.
    QObject::connect(&first, &TSingleInstanceGuard::ArgumentReceived, &loop, check, Qt::QueuedConnection);
    // Upper bound for the whole run, in case the child never finishes.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SingleInstanceChild.HandsOverItsArgument")});
    loop.exec();
    // A crash or kill counts as exit code -1 whatever exitCode() reports.
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
            QString::fromLocal8Bit(child.readAll())};
}

// Does the second instance's work only when started by RunSecondInstance; in an ordinary run the
// variable is unset and the test is skipped. parts[0] is the folder and parts[1] the title, and
// the constructor takes them in the order title, folder.
TEST(SingleInstanceChild, HandsOverItsArgument) {
    const QString orders = qEnvironmentVariable(kChildEnv);
    if (orders.isEmpty())
        GTEST_SKIP() << "runs only as the second instance of SingleInstance tests";
    const QStringList parts = orders.split(u'\n');
    ASSERT_EQ(parts.size(), 3);
    TSingleInstanceGuard second(parts[1], parts[0]);
    ASSERT_FALSE(second.IsFirstInstance());
    EXPECT_TRUE(second.HandOver(parts[2]));
}

class SingleInstance : public vtest::TempDirTest {};

TEST_F(SingleInstance, SecondProcessHandsOverToTheFirst) {
    // The process id in the title keeps concurrent runs of this binary from meeting each other's
    // guard.
    const QString title = QStringLiteral("Volumbra Test/%1").arg(QCoreApplication::applicationPid());
    TSingleInstanceGuard first(title, tmp_.path());
    ASSERT_TRUE(first.IsFirstInstance());
    QObject::connect(&first, &TSingleInstanceGuard::ArgumentReceived,
                     [](const QString &a) { g_received << a; });
    // A non-ASCII path with a space, then an empty argument, which must still arrive as exactly
    // one empty entry.
    for (const QString &argument : {QStringLiteral("/home/user/Fotobücher/Urlaub 2023.vbk"), QString()}) {
        g_received.clear();
        const ChildResult r = RunSecondInstance(first, tmp_.path(), title, argument);
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << r.output.toStdString();
        EXPECT_EQ(g_received, QStringList{argument});
    }
}

// Destroying a guard must free its name, and a different title in the same folder is a separate
// name.
TEST_F(SingleInstance, NameIsFreeAgainAfterTheFirstEnds) {
    const QString title = QStringLiteral("Volumbra reuse");
    {
        TSingleInstanceGuard first(title, tmp_.path());
        EXPECT_TRUE(first.IsFirstInstance());
    }
    TSingleInstanceGuard again(title, tmp_.path());
    EXPECT_TRUE(again.IsFirstInstance());
    TSingleInstanceGuard other(QStringLiteral("Another product"), tmp_.path());
    EXPECT_TRUE(other.IsFirstInstance());
}

// Creating the named guard twice keeps the first one, which is parented to the application object;
// a fresh guard with the same title then finds it taken.
TEST(SingleInstanceNamedMutex, OneGuardPerProcess) {
    CreateNamedMutex(QStringLiteral("Volumbra named mutex test"));
    TSingleInstanceGuard *guard = NamedMutex();
    ASSERT_NE(guard, nullptr);
    EXPECT_TRUE(guard->IsFirstInstance());
    EXPECT_EQ(guard->parent(), QCoreApplication::instance());
    CreateNamedMutex(QStringLiteral("Volumbra named mutex test"));
    EXPECT_EQ(NamedMutex(), guard);
    TSingleInstanceGuard second(QStringLiteral("Volumbra named mutex test"));
    EXPECT_FALSE(second.IsFirstInstance());
}

TEST_F(SingleInstance, StaleSocketOfADeadInstanceIsTakenOver) {
    const QString title = QStringLiteral("Volumbra crashed");
    QString path;
    {
        // A short-lived guard only supplies the socket path for this title and folder.
        TSingleInstanceGuard probe(title, tmp_.path());
        path = probe.SocketPath();
    }
    // A socket file nobody listens on, as a crashed instance leaves it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // addr is zero-filled, so keeping the path shorter than sun_path leaves its terminating zero
    // in place.
    ASSERT_LT(static_cast<size_t>(native.size()), sizeof addr.sun_path);
    memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
    // The unbound leftover file must not make the new guard think another instance is running.
    TSingleInstanceGuard next(title, tmp_.path());
    EXPECT_TRUE(next.IsFirstInstance());
}

TEST_F(SingleInstance, MalformedMessagesAreDropped) {
    const QString title = QStringLiteral("Volumbra garbage");
    TSingleInstanceGuard first(title, tmp_.path());
    ASSERT_TRUE(first.IsFirstInstance());
    int received = 0;
    QObject::connect(&first, &TSingleInstanceGuard::ArgumentReceived, [&] { ++received; });
    const QByteArray bad[] = {
        QByteArray("XXXX\x01\x00\x00\x00" "a", 9),          // wrong magic
        QByteArray("VLMB\xFF\xFF\xFF\x7F", 8),               // far too long
        QByteArray("VLMB\x02\x00\x00\x00\xC3\x28", 10),      // not UTF-8
    };
    // Each message goes over its own connection, and the guard must close it without answering
    // "K".
    for (const QByteArray &message : bad) {
        QLocalSocket s;
        s.connectToServer(first.SocketPath());
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(message);
        s.flush();
        // The guard lives in this thread, so events must be processed for it to read and
        // disconnect; at most 20 rounds of about 30 ms each.
        for (int i = 0; i < 20 && s.state() == QLocalSocket::ConnectedState; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            s.waitForDisconnected(10);
        }
        EXPECT_EQ(s.state(), QLocalSocket::UnconnectedState);
        EXPECT_NE(s.readAll(), "K") << message.toHex().toStdString();
    }
    EXPECT_EQ(received, 0);
}

} // namespace
