// The start-up sequence end to end: the program (its test driver, which
// answers the message dialogs) runs as its own process in a prepared copy
// of the demo installation, with its own home and temporary folders.

#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "tests/support/gui_session.h"
#include "tests/support/silent_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

struct TRun {
    int exitCode = -1;
    QStringList lines; // what the driver reported, one step per line
    QString err;
};

class Startup : public vtest::TempDirTest {
protected:
    void SetUp() override {
        // The demo installation beside the driver, with a home of its own.
        vtest::TDemoInstallation demo(tmp_.path());
        ASSERT_TRUE(demo.Create(QCoreApplication::applicationDirPath() + QStringLiteral("/volumbra_startup_driver")))
            << demo.Error().toStdString();
        inst_ = demo.Folder() + QStringLiteral("/inst");
        // A screen of 1280 pixels passes the system check; the offscreen
        // platform's own screen is 800 pixels wide.
        vtest::WriteFileBytes(Path("screen.json"),
                              R"({"screens":[{"name":"wide","x":0,"y":0,"width":1280,"height":1024,)"
                              R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
        env_ = demo.Environment();
        SetScreenWidth(1280);
        env_.remove(QStringLiteral("VOLUMBRA_DRIVER_ANSWERS"));
    }

    QString Exe() const { return inst_ + QStringLiteral("/volumbra"); }
    QString UserIni() const { return Path("home/Documents/Volumbra/Program Data/volumbra.ini"); }
    QString WorkingFolder() const { return Path("tmp/volumbra"); }

    void SetScreenWidth(int width) {
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"),
                    width == 1280 ? QStringLiteral("offscreen:configfile=") + Path("screen.json")
                                  : QStringLiteral("offscreen"));
    }
    void SetDefaultSetting(const QString &section, const QString &key, const QString &value) {
        TZuMemIniFile ini(inst_ + QStringLiteral("/volumbra.ini"));
        ini.WriteString(section, key, value);
        ini.UpdateFile();
    }

    QProcess *Start(const QStringList &args, const QString &workingDir = {}) {
        auto *p = new QProcess();
        p->setProcessEnvironment(env_);
        if (!workingDir.isEmpty())
            p->setWorkingDirectory(workingDir);
        p->start(Exe(), args);
        return p;
    }
    static TRun Finish(QProcess *p) {
        std::unique_ptr<QProcess> owner(p);
        TRun r;
        if (!p->waitForFinished(120000)) {
            p->kill();
            p->waitForFinished();
        }
        r.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        r.lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        r.err = QString::fromLocal8Bit(p->readAllStandardError());
        return r;
    }
    TRun Run(const QStringList &args = {}, const QString &workingDir = {}) {
        return Finish(Start(args, workingDir));
    }
    // A started run that stays: what it wrote once it reached its first idle moment.
    static QByteArray WaitForIdle(QProcess *p) {
        QByteArray seen;
        while (!seen.contains("idle\tstart-assistant") && p->state() != QProcess::NotRunning)
            if (p->waitForReadyRead(60000))
                seen = p->peek(p->bytesAvailable());
            else
                break;
        return seen;
    }

    QString inst_;
    QProcessEnvironment env_;
};

std::string Show(const TRun &r) {
    return (QStringLiteral("exit %1\n").arg(r.exitCode) + r.lines.join(u'\n') + QStringLiteral("\n--- stderr\n") +
            r.err.right(3000))
        .toStdString();
}

// Every failure of the start-up table: its message, and its exit code.
TEST_F(Startup, EachFailureShowsItsMessageAndEndsWithItsCode) {
    const QString integrity =
        QStringLiteral("dialog\tError\tIntegrity error. Please reinstall the photobook software.\tltr");
    const QString settings = QStringLiteral(
        "dialog\tError\tThe program's settings could not be opened. Please reinstall the photobook software.\tltr");
    const struct {
        const char *name;
        std::function<void()> prepare;
        QString dialog;
        int exitCode;
    } cases[] = {
        {"license.dat missing", [&] { QFile::remove(inst_ + QStringLiteral("/data/license.dat")); }, integrity, 2},
        {"checksum differs",
         [&] { vtest::WriteFileBytes(inst_ + QStringLiteral("/data/splash.jpg"), "not the shipped picture"); },
         integrity, 2},
        {"no default user settings", [&] { QFile::remove(inst_ + QStringLiteral("/volumbra.ini")); }, settings, 3},
        {"no language offered",
         [&] {
             const QString lic = inst_ + QStringLiteral("/data/license.dat");
             QByteArray bytes = vtest::ReadFileBytes(lic);
             bytes.replace("languages=english;hebrew", "languages=");
             vtest::WriteFileBytes(lic, bytes);
         },
         settings, 3},
        {"no printer", [&] { env_.insert(QStringLiteral("VOLUMBRA_DRIVER_NO_PRINTER"), QStringLiteral("1")); },
         QStringLiteral("dialog\tError\tVolumbra needs a printer device at a supported resolution, and none could be "
                        "found.\tltr"),
         4},
        {"small screen declined", [&] { SetScreenWidth(800); },
         QStringLiteral("dialog\tWarning\tThis computer is below the recommended configuration (512 MB of memory, a "
                        "screen 1024 pixels wide, more than 1 GB free disk space).\\n\\nStart anyway?\tltr"),
         5},
    };
    bool fresh = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!fresh) { // a new installation and home for each case
            env_.remove(QStringLiteral("VOLUMBRA_DRIVER_NO_PRINTER"));
            tmp_.remove();
            ASSERT_TRUE(QDir().mkpath(tmp_.path()));
            SetUp();
        }
        fresh = false;
        c.prepare();
        const TRun r = Run();
        EXPECT_EQ(r.exitCode, c.exitCode) << Show(r);
        EXPECT_EQ(r.lines, QStringList{c.dialog}) << Show(r);
        // Nothing of this run stays behind in the temporary folder.
        EXPECT_FALSE(QFileInfo::exists(WorkingFolder())) << c.name;
    }
}

TEST_F(Startup, DemoEditionStartsInEnglishAndInHebrewMirrored) {
    TRun r = Run();
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    // A fresh user sees the creative-mode tip before the start assistant.
    EXPECT_EQ(r.lines, (QStringList{QStringLiteral("splash"),
                                    QStringLiteral("mainwindow\tVolumbra - photo books of the Lumen demo lab\tltr\t"
                                                   "&File"),
                                    QStringLiteral("tip\tCreative mode"), QStringLiteral("idle\tstart-assistant"),
                                    QStringLiteral("assistant\t0")}))
        << Show(r);
    // The settings were made from the default, the working folder is gone.
    EXPECT_EQ(TZuMemIniFile(UserIni()).ReadString(QStringLiteral("common"), QStringLiteral("language")),
              QStringLiteral("english"));
    EXPECT_FALSE(QFileInfo::exists(WorkingFolder()));

    {
        TZuMemIniFile user(UserIni());
        user.WriteString(QStringLiteral("common"), QStringLiteral("languageswap"), QStringLiteral("hebrew"));
        user.UpdateFile();
    }
    r = Run();
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    EXPECT_EQ(r.lines, (QStringList{QStringLiteral("splash"),
                                    QStringLiteral("mainwindow\tוולומברה - ספרי צילום של מעבדת לומן\trtl\t"
                                                   "קובץ"),
                                    QStringLiteral("idle\tstart-assistant"), QStringLiteral("assistant\t0")}))
        << Show(r);
    // A Hebrew dialog is translated and mirrored too.
    env_.insert(QStringLiteral("VOLUMBRA_DRIVER_NO_PRINTER"), QStringLiteral("1"));
    r = Run();
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.lines, QStringList{QStringLiteral("dialog\tשגיאה\tVolumbra זקוקה למדפסת ברזולוציה נתמכת, ולא "
                                                  "נמצאה אחת.\trtl")})
        << Show(r);
}

TEST_F(Startup, SystemWarningCanBeConfirmedAndSwitchedOff) {
    SetScreenWidth(800);
    env_.insert(QStringLiteral("VOLUMBRA_DRIVER_ANSWERS"), QStringLiteral("OK+check"));
    // An autostart file as the first argument leaves the splash out.
    vtest::WriteFileBytes(Path("auto.ini"), "[autostart]\r\nsplash=0\r\n");
    TRun r = Run({Path("auto.ini")});
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    ASSERT_EQ(r.lines.size(), 5) << Show(r);
    EXPECT_TRUE(r.lines[0].startsWith(QStringLiteral("dialog\tWarning\tThis computer is below"))) << Show(r);
    EXPECT_TRUE(r.lines[1].startsWith(QStringLiteral("mainwindow\t"))) << Show(r);
    EXPECT_EQ(TZuMemIniFile(UserIni()).ReadString(QStringLiteral("messages"), QStringLiteral("systemconfig")),
              QStringLiteral("0"));

    // Switched off: the same machine starts without the question.
    env_.remove(QStringLiteral("VOLUMBRA_DRIVER_ANSWERS"));
    r = Run({Path("auto.ini")});
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    EXPECT_EQ(r.lines.size(), 3) << Show(r);
    EXPECT_TRUE(r.lines.value(0).startsWith(QStringLiteral("mainwindow\t"))) << Show(r);
}

// A file that is no project is refused with the open error and leaves the
// workspace empty.
TEST_F(Startup, ProjectNamedOnTheCommandLineOpensAtTheFirstIdleMoment) {
    vtest::WriteFileBytes(Path("Trip.VBK"), "project");
    vtest::WriteFileBytes(Path("notes.txt"), "text");
    TRun r = Run({Path("Trip.VBK")});
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    EXPECT_EQ(r.lines.mid(2),
              (QStringList{QStringLiteral("idle\topen\t") + Path("Trip.VBK") + QStringLiteral("\t0"),
                           QStringLiteral("dialog\tError\t\u201CTrip.VBK\u201D is not a project file and cannot be "
                                          "opened.\tltr"),
                           QStringLiteral("opened\t") + Path("Trip.VBK") + QStringLiteral("\t0")}))
        << Show(r);
    r = Run({Path("notes.txt")});
    EXPECT_TRUE(r.lines.contains(QStringLiteral("idle\tstart-assistant"))) << Show(r);
    EXPECT_FALSE(r.lines.join(u'\n').contains(QStringLiteral("open"))) << Show(r);
}

// Two real processes: the second start hands its argument to the first and
// ends without a window; the first opens the project. A relative path is
// resolved where the second start was made, not where the first runs.
TEST_F(Startup, SecondStartHandsItsProjectToTheRunningInstance) {
    const QString name = QStringLiteral("Summer 2024 \u05E7\u05D9\u05E5.vbk");
    ASSERT_TRUE(QDir().mkpath(Path("projects")));
    const QString project = Path("projects/") + name;
    vtest::WriteFileBytes(project, "project");
    const struct {
        QString typed;
        QString workingDir;
        QString argument; // as the running instance receives it
    } cases[] = {
        {project, {}, project},
        {QString(), {}, QString()},
        {name, Path("projects"), project},
        {QStringLiteral("../projects/./") + name, Path("home"), project},
    };
    for (const auto &c : cases) {
        const QString &argument = c.argument;
        SCOPED_TRACE(c.typed.toStdString());
        env_.insert(QStringLiteral("VOLUMBRA_DRIVER_STAY"), QStringLiteral("1"));
        QProcess *first = Start({});
        const QByteArray seen = WaitForIdle(first);
        ASSERT_TRUE(seen.contains("idle\tstart-assistant")) << seen.toStdString();

        env_.remove(QStringLiteral("VOLUMBRA_DRIVER_STAY"));
        const TRun second = Run(c.typed.isEmpty() ? QStringList() : QStringList{c.typed}, c.workingDir);
        EXPECT_EQ(second.exitCode, 0) << Show(second);
        EXPECT_TRUE(second.lines.isEmpty()) << Show(second); // no dialog, no splash, no window

        const TRun r = Finish(first);
        EXPECT_EQ(r.exitCode, 0) << Show(r);
        // After the first idle moment: the open of the handed-over file
        // (which is no real project, so it fails), then the hand-over ends
        // the driver.
        QStringList after = r.lines.mid(r.lines.indexOf(QStringLiteral("assistant\t0")) + 1);
        after.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("dialog\t")); });
        QStringList expected = {QStringLiteral("handover\t") + argument};
        if (!argument.isEmpty())
            expected = QStringList{QStringLiteral("open\t") + argument + QStringLiteral("\t1"),
                                   QStringLiteral("opened\t") + argument + QStringLiteral("\t0")} + expected;
        EXPECT_EQ(after, expected) << Show(r);
    }
}

// The screen tests' driver starts the installation's program only after an
// earlier instance of it has ended: started meanwhile, the new run would be
// handed over to the one that is ending. One that does not end fails the
// start, named.
TEST_F(Startup, ScreenDriverStartsOnlyOnceTheEarlierInstanceEnded) {
    VTEST_REQUIRE_GUI();
    env_.insert(QStringLiteral("VOLUMBRA_DRIVER_STAY"), QStringLiteral("1"));
    QProcess *first = Start({});
    const QByteArray seen = WaitForIdle(first);
    ASSERT_TRUE(seen.contains("idle\tstart-assistant")) << seen.toStdString();
    // Stopped, it still takes connections on its socket, but answers none.
    const pid_t pid = static_cast<pid_t>(first->processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const vtest::TDemoInstallation demo(tmp_.path());
    EXPECT_EQ(vtest::RunningInstances(Exe(), Path("run")), QList<qint64>{pid});

    vtest::TGuiDriver held(Exe());
    demo.ApplyTo(held);
    held.WaitForPreviousInstance(200);
    EXPECT_FALSE(held.Start({}));
    EXPECT_TRUE(held.Transcript().contains(QStringLiteral("(process %1)").arg(pid))) << held.Transcript().toStdString();

    // The earlier instance goes on and is asked to end while the next start waits.
    std::thread ender([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::kill(pid, SIGCONT);
        ::kill(pid, SIGTERM);
    });
    vtest::TGuiDriver next(Exe());
    demo.ApplyTo(next);
    const bool started = next.Start({});
    ender.join();
    ASSERT_TRUE(started) << next.Transcript().toStdString();
    // The new run is the first instance: its own first idle moment.
    EXPECT_FALSE(next.WaitLine(QStringLiteral("idle"), 120000).isEmpty()) << next.Transcript().toStdString();
    EXPECT_EQ(next.Finish(), 0) << next.Transcript().toStdString();
    const TRun r = Finish(first);
    EXPECT_EQ(r.exitCode, 0) << Show(r);
    EXPECT_FALSE(r.lines.join(u'\n').contains(QStringLiteral("handover"))) << Show(r);
}

// Asked to stop from outside (kill, logout, Ctrl+C, a closed terminal), the
// program ends as if its window had been closed: what the run changed in the
// settings is written, the working folder and the instance socket go.
TEST_F(Startup, StopSignalsEndTheRunThroughTheNormalQuitPath) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        env_.insert(QStringLiteral("VOLUMBRA_DRIVER_STAY"), QStringLiteral("1"));
        env_.insert(QStringLiteral("VOLUMBRA_DRIVER_SETTING"), QStringLiteral("common/lastsignal=%1").arg(sig));
        QProcess *first = Start({});
        const QByteArray seen = WaitForIdle(first);
        ASSERT_TRUE(seen.contains("idle\tstart-assistant")) << seen.toStdString();
        ASSERT_TRUE(QFileInfo::exists(WorkingFolder()));
        ASSERT_FALSE(QDir(Path("run")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());

        ::kill(static_cast<pid_t>(first->processId()), sig);
        const TRun r = Finish(first);
        EXPECT_EQ(r.exitCode, 0) << Show(r);
        EXPECT_EQ(TZuMemIniFile(UserIni()).ReadString(QStringLiteral("common"), QStringLiteral("lastsignal")),
                  QString::number(sig));
        EXPECT_FALSE(QFileInfo::exists(WorkingFolder()));
        EXPECT_EQ(QDir(Path("run")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                  QStringList()) << "the instance socket stays behind";
    }
}

// A lab that takes the connection and never answers, asked at start-up for
// its newest version: the wait keeps the events running, so a stop signal
// ends the run at once through the normal quit path, where the check used
// to hold the start for libcurl's minute.
TEST_F(Startup, AStopSignalEndsTheWaitForASilentLabAtStartUp) {
    vtest::SilentServer lab;
    ASSERT_TRUE(lab.IsListening());
    {
        TZuMemIniFile product(inst_ + QStringLiteral("/data/license.dat"));
        const QString link = product.ReadString(QStringLiteral("update"), QStringLiteral("updatelink"));
        ASSERT_TRUE(link.contains(QLatin1String("/update?"))) << link.toStdString();
        product.WriteString(QStringLiteral("update"), QStringLiteral("updatelink"),
                            lab.Url(QStringLiteral("/update?")) + link.section(u'?', 1));
        product.UpdateFile();
    }
    QProcess *run = Start({});
    // Once the program has asked the lab.
    QElapsedTimer asked;
    asked.start();
    while (lab.Connections() == 0 && run->state() != QProcess::NotRunning && asked.elapsed() < vtest::ScaledWaitMs(30000))
        run->waitForFinished(50);
    ASSERT_EQ(lab.Connections(), 1) << Show(Finish(run));
    // The request ends with the signal (libcurl alone would keep it a minute).
    ::kill(static_cast<pid_t>(run->processId()), SIGTERM);
    QElapsedTimer clock;
    clock.start();
    const int limit = std::min(vtest::ScaledWaitMs(10000), 45000);
    while (lab.OpenConnections() > 0 && clock.elapsed() < limit)
        run->waitForFinished(50);
    EXPECT_EQ(lab.OpenConnections(), 0);
    const TRun r = Finish(run);
    EXPECT_EQ(r.exitCode, 0) << Show(r);
    EXPECT_FALSE(QFileInfo::exists(WorkingFolder()));
}

// A run that was killed outright leaves its working folder; the next start
// takes it over emptied, not with the dead run's files in it.
TEST_F(Startup, WorkingFolderOfAKilledRunIsEmptiedAtTheNextStart) {
    env_.insert(QStringLiteral("VOLUMBRA_DRIVER_STAY"), QStringLiteral("1"));
    for (int run = 0; run < 2; ++run) {
        QProcess *p = Start({});
        const QByteArray seen = WaitForIdle(p);
        ASSERT_TRUE(seen.contains("idle\tstart-assistant")) << seen.toStdString();
        if (run == 0) {
            vtest::WriteFileBytes(WorkingFolder() + QStringLiteral("/left-over.txt"), "from the killed run");
            p->kill();
            Finish(p);
            ASSERT_TRUE(QFileInfo::exists(WorkingFolder() + QStringLiteral("/left-over.txt")));
        } else {
            // The same folder, emptied, in use by the new run.
            EXPECT_TRUE(QFileInfo::exists(WorkingFolder() + QStringLiteral("/debug/debug.log")));
            EXPECT_FALSE(QFileInfo::exists(WorkingFolder() + QStringLiteral("/left-over.txt")));
            ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
            EXPECT_EQ(Finish(p).exitCode, 0);
        }
    }
}

} // namespace
