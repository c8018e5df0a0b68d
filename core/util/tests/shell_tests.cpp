#include "core/environment/placeholders.h"
#include "core/util/shell.h"
#include "core/util/system_check.h"

#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"
#include "tests/support/url_catcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <sys/stat.h>

namespace {

class Shell : public vtest::TempDirTest {
protected:
    QString Script(const QString &name, const QByteArray &body) {
        const QString path = Path(name);
        vtest::WriteFileBytes(path, "#!/bin/sh\n" + body);
        ::chmod(QFile::encodeName(path).constData(), 0755);
        return path;
    }
    bool WaitForFile(const QString &path) {
        for (int i = 0; i < 200 && !QFileInfo::exists(path); ++i)
            DelayProcessingMessages(50);
        DelayProcessingMessages(50);
        return QFileInfo::exists(path);
    }
};

TEST(ShellFolders, MapToXdg) {
    EXPECT_EQ(GetShellFolderPath(CSIDL_PERSONAL), QDir::homePath() + QStringLiteral("/Documents"));
    EXPECT_EQ(GetShellFolderPath(CSIDL_PERSONAL | 0x8000), GetShellFolderPath(CSIDL_PERSONAL));
    EXPECT_EQ(GetShellFolderPath(CSIDL_APPDATA), QDir::homePath() + QStringLiteral("/.local/share"));
    EXPECT_EQ(GetShellFolderPath(CSIDL_COMMON_APPDATA), GetShellFolderPath(CSIDL_APPDATA));
    EXPECT_EQ(GetShellFolderPath(CSIDL_PROFILE), QDir::homePath());
    EXPECT_EQ(GetShellFolderPath(CSIDL_WINDOWS), QString());
    EXPECT_EQ(GetShellFolderPath(0x7F), QString());
}

TEST_F(Shell, OpenUrlOrFileAllowsWebMailAndLocalOnly) {
    vtest::TUrlCatcher catcher;
    vtest::WriteFileBytes(Path(QStringLiteral("page.html")), "<p>");
    const struct { QString address; bool ok; QString url; } cases[] = {
        {Path(QStringLiteral("page.html")), true, QStringLiteral("file://") + Path(QStringLiteral("page.html"))},
        {Path(QString()), true, QUrl::fromLocalFile(Path(QString())).toString()},
        {QStringLiteral("https://example.com/a?b=c"), true, QStringLiteral("https://example.com/a?b=c")},
        {QStringLiteral("mailto:lab@example.com"), true, QStringLiteral("mailto:lab@example.com")},
        {QStringLiteral("www.example.com"), true, QStringLiteral("http://www.example.com")},
        {QStringLiteral("javascript:alert(1)"), false, {}},
        {QStringLiteral("ftp://example.com/x"), false, {}},
        {QStringLiteral("file:///no/such/file"), false, {}},
        {QStringLiteral("/no/such/file"), false, {}},
        {QString(), false, {}},
    };
    for (const auto &c : cases) {
        catcher.opened.clear();
        EXPECT_EQ(OpenUrlOrFile(c.address, true), c.ok) << c.address.toStdString();
        if (c.ok) {
            ASSERT_EQ(catcher.opened.size(), 1) << c.address.toStdString();
            EXPECT_EQ(catcher.opened[0].toString(), c.url);
        } else {
            EXPECT_TRUE(catcher.opened.isEmpty()) << c.address.toStdString();
        }
    }
    // A local file opens as "file:///" followed by the path.
    catcher.opened.clear();
    OpenUrlOrFile(Path(QStringLiteral("page.html")), false);
    EXPECT_TRUE(catcher.opened.value(0).toString().startsWith(QStringLiteral("file:///")));
}

TEST_F(Shell, ExecuteStartsProgramsWithoutAShell) {
    const QString out = Path(QStringLiteral("args.txt"));
    Script(QStringLiteral("tool.sh"), "printf '%s\\n' \"$@\" > \"" + QFile::encodeName(out) + ".tmp\"; mv \"" +
                                          QFile::encodeName(out) + ".tmp\" \"" + QFile::encodeName(out) + "\"\n");
    ::setenv("VOLUMBRA_SHELL_TEST_DIR", QFile::encodeName(tmp_.path()).constData(), 1);
    EXPECT_TRUE(RunShellExecuteEx(QStringLiteral("${VOLUMBRA_SHELL_TEST_DIR}/tool.sh"),
                                  QStringLiteral("one \"two words\" $HOME;touch_x `id`"), QString(), 1));
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(vtest::ReadFileBytes(out), "one\ntwo words\n$HOME;touch_x\n`id`\n");

    vtest::TUrlCatcher catcher;
    vtest::WriteFileBytes(Path(QStringLiteral("doc.txt")), "text");
    EXPECT_TRUE(RunShellExecuteW(nullptr, QStringLiteral("open"), Path(QStringLiteral("doc.txt")), QString(),
                                 QString(), 1));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(Path(QStringLiteral("doc.txt"))));
    EXPECT_FALSE(RunShellExecuteEx(Path(QStringLiteral("doc.txt")), QString(), QStringLiteral("print"), 1));
    EXPECT_FALSE(RunShellExecuteEx(Path(QStringLiteral("missing")), QString(), QString(), 1));
    EXPECT_FALSE(RunShellExecuteEx(QStringLiteral("javascript:alert(1)"), QString(), QString(), 1));
    EXPECT_EQ(catcher.opened.size(), 1);
}

TEST_F(Shell, RunAndWaitKeepsEventsFlowing) {
    const QString script = Script(QStringLiteral("sub/slow.sh"), "sleep 0.5\npwd > cwd.txt\n");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    EXPECT_TRUE(RunShellAndWait(script, QString(), QString(), 1));
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("sub/cwd.txt"))).trimmed(), QFile::encodeName(Path(QStringLiteral("sub"))));
    vtest::WriteFileBytes(Path(QStringLiteral("plain.txt")), "x");
    EXPECT_FALSE(RunShellAndWait(Path(QStringLiteral("plain.txt")), QString(), QString(), 1));
    EXPECT_FALSE(RunShellAndWait(Path(QStringLiteral("missing")), QString(), QString(), 1));
}

// Arguments reach the program whole (blanks, quotes, a leading dash), and
// the exit code comes back; a crash is -1.
TEST_F(Shell, ProgramArgumentsStayWholeAndTheExitCodeComesBack) {
    const QString script =
        Script(QStringLiteral("args.sh"), "printf '%s\\n' \"$#\" \"$@\" > args.txt\n[ \"$1\" = crash ] && kill -SEGV $$\nexit 7\n");
    int code = 0;
    const QString odd = QStringLiteral("/tmp/My \"Orders\"/Tessarine 1 'x'");
    ASSERT_TRUE(RunProgramAndWait(script, {odd}, &code));
    EXPECT_EQ(code, 7);
    EXPECT_EQ(QString::fromUtf8(vtest::ReadFileBytes(Path(QStringLiteral("args.txt")))), QStringLiteral("1\n") + odd + u'\n');
    ASSERT_TRUE(RunProgramAndWait(script, {QStringLiteral("crash")}, &code));
    EXPECT_EQ(code, -1);
    EXPECT_FALSE(RunProgramAndWait(Path(QStringLiteral("missing")), {}, &code));
    EXPECT_EQ(code, -1);
}

TEST(SystemCheck, Limits) {
    constexpr qint64 GiB = 1073741824;
    const struct { TSystemFigures f; bool pass; } cases[] = {
        {{4 * GiB, 1920, 2 * GiB}, true},
        {{4 * GiB, 1920, GiB}, false},      // exactly 1 GiB free is not enough
        {{4 * GiB, 1920, GiB + 1}, true},
        {{GiB / 2, 1024, 2 * GiB}, true},   // the minimums themselves pass
        {{GiB / 2 - 1, 1920, 2 * GiB}, false},
        {{4 * GiB, 1023, 2 * GiB}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SystemFiguresPass(c.f, GiB / 2, 1024, GiB), c.pass)
            << c.f.PhysicalMemory << " " << c.f.ScreenWidth << " " << c.f.FreeSpace;
}

TEST(SystemCheck, ReadsThisMachine) {
    QTemporaryDir personal;
    RegisterVirtualPath(QStringLiteral("personal"), personal.path(), 0);
    const TSystemFigures f = ReadSystemFigures();
    EXPECT_GT(f.PhysicalMemory, 0);
    EXPECT_GT(f.ScreenWidth, 0);
    EXPECT_GT(f.FreeSpace, 0);
    EXPECT_EQ(CheckSystemConfiguration(0, 0, 0), f.FreeSpace > 0);
}

TEST(SystemCheck, DelayProcessesEvents) {
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    DelayProcessingMessages(100);
    EXPECT_TRUE(fired);
    // 0 still runs what is queued, exactly once.
    int runs = 0;
    QMetaObject::invokeMethod(qApp, [&] { ++runs; }, Qt::QueuedConnection);
    DelayProcessingMessages(0);
    EXPECT_EQ(runs, 1);
    DelayProcessingMessages(0);
    EXPECT_EQ(runs, 1);
}

} // namespace

