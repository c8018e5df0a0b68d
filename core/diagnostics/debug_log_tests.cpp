/*
 * Checks that InitDebugLog writes each Qt log message to debug.log as a "[category] text" line and
 * still passes it to the handler installed before the log started. It also checks that
 * filtered-out messages, and messages sent after ReleaseDebugLog, stay out of the file. Each test
 * installs Capture as that earlier handler, registers a fresh {wtmp} and starts the log, then
 * reads debug.log back split on CR LF.
 */
#include "core/diagnostics/debug_log.h"

#include "core/environment/placeholders.h"
#include "core/util/ini_helpers.h"
#include "tests/support/test_support.h"

#include <QLoggingCategory>
#include <QMutex>

#include <thread>

namespace {

Q_LOGGING_CATEGORY(lcLogTest, "volumbra.logtest")

QMutex g_seenLock;
QStringList g_seen;

// The lock is needed because one test logs from a worker thread while the main thread may also
// append.
void Capture(QtMsgType, const QMessageLogContext &, const QString &message) {
    QMutexLocker lock(&g_seenLock);
    g_seen << message;
}

class DebugLogForwarding : public vtest::TempDirTest {
protected:
    void SetUp() override {
        // Releases any log still running, so Capture goes in over the default handler and not over
        // an earlier forwarding.
        ReleaseDebugLog();
        g_seen.clear();
        // Stands for whatever handler was there before the log started.
        previous_ = qInstallMessageHandler(Capture);
        RegisterVirtualPath(QStringLiteral("wtmp"), Path("wtmp"), vpCreate);
        // Must come after qInstallMessageHandler, so Capture becomes the handler the log passes
        // messages on to.
        InitDebugLog();
    }
    void TearDown() override {
        ReleaseDebugLog();
        qInstallMessageHandler(previous_);
    }
    QStringList LogLines() const {
        return QString::fromUtf8(vtest::ReadFileBytes(DebugFolder() + QStringLiteral("debug.log")))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    QtMessageHandler previous_ = nullptr;
};

TEST_F(DebugLogForwarding, QtLogMessagesReachTheDebugLogAndTheHandlerBefore) {
    DebugLog(QStringLiteral("direct"));
    // A damaged encrypted INI file is reported by the INI engine's category.
    vtest::WriteFileBytes(Path("damaged.ini"), QByteArray("CRYP") + QByteArray(40, '\x17'));
    EXPECT_EQ(ReadIniString(Path("damaged.ini"), QStringLiteral("s"), QStringLiteral("k")), QString());
    qCDebug(lcLogTest, "%s", "text with %s and %n stays as it is");
    qDebug("plain");
    std::thread([] { qCInfo(lcLogTest) << "from a worker"; }).join();

    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("direct"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[volumbra.ini] warning: "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("damaged.ini")));
    EXPECT_EQ(lines[2], QStringLiteral("[volumbra.logtest] text with %s and %n stays as it is"));
    EXPECT_EQ(lines[3], QStringLiteral("[default] plain"));
    EXPECT_EQ(lines[4], QStringLiteral("[volumbra.logtest] info: from a worker"));
    QMutexLocker lock(&g_seenLock);
    // Four, not five: the direct DebugLog line goes only to the file, never through the message
    // handlers.
    EXPECT_EQ(g_seen.size(), 4) << "every message also goes on to the handler before";
}

TEST_F(DebugLogForwarding, DisabledCategoriesAndMessagesAfterReleaseStayOut) {
    QLoggingCategory::setFilterRules(QStringLiteral("volumbra.logtest.debug=false"));
    // With debug output off for this category, the message is dropped before any handler, so
    // neither the log nor Capture sees it.
    qCDebug(lcLogTest) << "switched off";
    QLoggingCategory::setFilterRules(QString());
    qCDebug(lcLogTest) << "on again";
    const QString log = DebugFolder() + QStringLiteral("debug.log");
    ReleaseDebugLog();
    qCDebug(lcLogTest) << "after release";
    // After release only Capture is left in the chain, so "after release" reaches g_seen but not
    // the file.
    EXPECT_EQ(QString::fromUtf8(vtest::ReadFileBytes(log)), QStringLiteral("[volumbra.logtest] on again\r\n"));
    QMutexLocker lock(&g_seenLock);
    EXPECT_EQ(g_seen, QStringList({QStringLiteral("on again"), QStringLiteral("after release")}));
}

} // namespace
