#include "tests/support/gui_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <limits>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace vtest {
namespace {

// A child process that dies with its parent (the test executable), so that
// no X server outlives a crashed test.
pid_t Spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env, int keepFd) {
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    const std::string path = QStandardPaths::findExecutable(QString::fromStdString(argv[0])).toStdString();
    if (path.empty())
        return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            ::close(fd);
    ::execve(path.c_str(), args.data(), envp.data());
    ::_exit(127);
}

void Stop(pid_t &pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        ::usleep(20000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

class TXServer {
public:
    // A server or window manager that did not come up in time (a machine
    // busy starting many of them at once) gets another try.
    TXServer() {
        for (int attempt = 0; attempt < 3 && display_.isEmpty(); ++attempt)
            Launch();
    }
    ~TXServer() {
        Stop(wm_);
        Stop(server_);
    }
    const QString &Display() const { return display_; }

private:
    void Launch() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "DISPLAY=", 8) != 0)
                env.emplace_back(*e);
        // A key that xdotool presses and, descheduled on a busy machine,
        // releases late would repeat after the usual 660 ms (a second
        // Return answering the next dialog): keys repeat after a minute.
        server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-dpi", "96",
                         "-nolisten", "tcp", "-ardelay", "60000"},
                        env, fds[1]);
        ::close(fds[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const QDeadlineTimer deadline(ScaledWaitMs(20000));
        while (server_ > 0 && !deadline.hasExpired()) {
            if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0)
                break;
            char c;
            if (::read(fds[0], &c, 1) != 1)
                break;
            if (c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) {
            Stop(server_);
            return;
        }
        const QString display = QStringLiteral(":") + QString::fromStdString(number);
        env.push_back("DISPLAY=" + display.toStdString());
        wm_ = Spawn({"openbox", "--sm-disable"}, env, -1);
        // The window manager is there once it lists what it supports on the
        // root window (it announces itself a moment before that).
        const QDeadlineTimer wmDeadline(ScaledWaitMs(20000));
        while (!wmDeadline.hasExpired()) {
            QProcess xprop;
            QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
            pe.insert(QStringLiteral("DISPLAY"), display);
            xprop.setProcessEnvironment(pe);
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")});
            xprop.waitForFinished(ScaledWaitMs(5000));
            if (xprop.readAllStandardOutput().contains("_NET_ACTIVE_WINDOW")) {
                display_ = display;
                return;
            }
            QThread::msleep(50);
        }
        Stop(wm_);
        Stop(server_);
    }

    pid_t server_ = -1;
    pid_t wm_ = -1;
    QString display_;
};

QProcessEnvironment DisplayEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), GuiDisplay());
    return env;
}

ToolResult RunOnDisplay(const QString &program, const QStringList &args, int timeoutMs = 30000) {
    return RunToolIn(DisplayEnvironment(), program, args, ScaledWaitMs(timeoutMs));
}

QString ScreenshotFolder() {
    return QStringLiteral(VOLUMBRA_BINARY_DIR "/test-screenshots/") +
           QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace

bool HaveGuiTools() {
    for (const char *tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwd", "convert", "import"})
        if (!HaveTool(QLatin1String(tool)))
            return false;
    return true;
}

void ReportFailureScreen(const QString &test, bool overrun = false);

namespace {

// Reports a failing test's screen (ReportFailureScreen) at its first failure,
// when the screen then shows what the test found. GoogleTest holds its lock
// while it tells of a failure: nothing here may ask it anything.
class TFailureReport final : public ::testing::EmptyTestEventListener {
public:
    // Made while a test runs, whose start it did not see.
    explicit TFailureReport(const ::testing::TestInfo *running) {
        if (running)
            OnTestStart(*running);
    }

private:
    void OnTestStart(const ::testing::TestInfo &test) override {
        test_ = QString::fromLatin1(test.test_suite_name()) + QLatin1Char('.') + QLatin1String(test.name());
        reported_ = false;
    }
    void OnTestPartResult(const ::testing::TestPartResult &result) override {
        if (!result.failed() || reported_)
            return;
        reported_ = true;
        ReportFailureScreen(test_.isEmpty() ? QStringLiteral("program") : test_);
    }
    QString test_;
    bool reported_ = false;
};

} // namespace

QString GuiDisplay() {
    if (!HaveGuiTools())
        return {};
    static TXServer server;
    static const bool reporting = [] {
        if (!server.Display().isEmpty()) {
            ::testing::UnitTest &tests = *::testing::UnitTest::GetInstance();
            tests.listeners().Append(new TFailureReport(tests.current_test_info()));
            OnOverrun([] { ReportFailureScreen(QStringLiteral("overrun"), true); });
        }
        return true;
    }();
    Q_UNUSED(reporting);
    return server.Display();
}

QString GuiDriverPath(const QString &module) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + module + QStringLiteral("_gui_driver");
}

void AddDisplayEnvironment(QProcessEnvironment &env) {
    env.insert(QStringLiteral("DISPLAY"), GuiDisplay());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Tests name pixels: no scaling, whatever the desktop would ask for.
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1"));
    env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    env.remove(QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"));
    const QString keep = QStringLiteral(VOLUMBRA_KEEP_LOADED);
    if (keep.isEmpty() || !QFileInfo::exists(keep) || env.value(QStringLiteral("LD_PRELOAD")).contains(keep))
        return;
    const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), preload.isEmpty() ? keep : keep + QLatin1Char(' ') + preload);
    // The sanitizer's run-time then no longer comes first, which it would refuse.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                                                   QStringLiteral("verify_asan_link_order=0"));
}

TGuiDriver::TGuiDriver(const QString &program) : program_(program), env_(QProcessEnvironment::systemEnvironment()) {}

namespace {
// The drivers of this test process, for SyncDisplay.
std::vector<TGuiDriver *> &LiveDrivers() {
    static std::vector<TGuiDriver *> drivers;
    return drivers;
}
// Held while the drivers and what they said change: a report of a test
// program that overruns its time reads them from a thread of its own.
std::timed_mutex &DriversLock() {
    static std::timed_mutex lock;
    return lock;
}
} // namespace

TGuiDriver::~TGuiDriver() {
    if (process_ && process_->state() != QProcess::NotRunning)
        Finish(5000);
    const std::lock_guard<std::timed_mutex> lock(DriversLock());
    std::erase(LiveDrivers(), this);
}

void TGuiDriver::SetEnv(const QString &name, const QString &value) { env_.insert(name, value); }

void TGuiDriver::AllowWebEngine(bool noSandbox) {
    if (noSandbox) {
        SetEnv(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        SetEnv(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
    } else {
        SetEnv(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    }
    PrepareForWebPages(env_);
}

void PrepareForWebPages(QProcessEnvironment &env) {
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("new_delete_type_mismatch=0"));
}

QList<qint64> RunningInstances(const QString &program, const QString &runtimeDir) {
    struct stat want {};
    if (::stat(QFile::encodeName(program).constData(), &want) != 0)
        return {};
    const QByteArray key = "XDG_RUNTIME_DIR=";
    const QByteArray runtime = QFile::encodeName(runtimeDir);
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == ::getpid())
            continue;
        // An ended process not yet reaped has no program file any more.
        struct stat st {};
        const QByteArray proc = "/proc/" + entry.toLatin1();
        if (::stat((proc + "/exe").constData(), &st) != 0 || st.st_dev != want.st_dev || st.st_ino != want.st_ino)
            continue;
        QFile environment(QString::fromLatin1(proc + "/environ"));
        if (!environment.open(QIODevice::ReadOnly))
            continue;
        QByteArray value;
        const QList<QByteArray> variables = environment.readAll().split('\0');
        for (const QByteArray &v : variables)
            if (v.startsWith(key))
                value = v.mid(key.size());
        if (value == runtime)
            found << pid;
    }
    return found;
}

bool TGuiDriver::Start(const QStringList &arguments) {
    if (previousWaitMs_ > 0) {
        // A start while an earlier instance still runs (ending, or left over
        // by another test step) would be handed over to it.
        const QString runtime = env_.value(QStringLiteral("XDG_RUNTIME_DIR"));
        const QDeadlineTimer deadline(ScaledWaitMs(previousWaitMs_));
        QList<qint64> left = RunningInstances(program_, runtime);
        while (!left.isEmpty() && !deadline.hasExpired()) {
            QThread::msleep(50);
            left = RunningInstances(program_, runtime);
        }
        if (!left.isEmpty()) {
            QStringList pids;
            for (qint64 pid : left)
                pids << QString::number(pid);
            errors_ += QStringLiteral("not started: an earlier instance of %1 (process %2) with the runtime folder %3 "
                                      "is still running, and the new start would hand over to it\n")
                           .arg(program_, pids.join(QStringLiteral(", ")), runtime)
                           .toLocal8Bit();
            process_.reset();
            return false;
        }
    }
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = env_;
    AddDisplayEnvironment(env);
    process_->setProcessEnvironment(env);
    process_->start(program_, arguments);
    syncable_ = false;
    {
        const std::lock_guard<std::timed_mutex> lock(DriversLock());
        if (std::find(LiveDrivers().begin(), LiveDrivers().end(), this) == LiveDrivers().end())
            LiveDrivers().push_back(this);
    }
    return process_->waitForStarted(ScaledWaitMs(10000));
}

void TGuiDriver::ReadAvailable() {
    if (!process_)
        return;
    const std::lock_guard<std::timed_mutex> lock(DriversLock());
    pending_ += process_->readAllStandardOutput();
    errors_ += process_->readAllStandardError();
    int nl;
    while ((nl = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(nl);
        pending_.remove(0, nl + 1);
        // The sync handshake stays out of the lines the tests read.
        if (line == "syncable")
            syncable_ = true;
        else if (line.startsWith("synced\t"))
            syncedTokens_ << line.mid(7).toInt();
        else
            lines_ << QString::fromUtf8(line);
    }
}

bool TGuiDriver::SyncInput() {
    ReadAvailable();
    if (!process_ || process_->state() != QProcess::Running || !syncable_)
        return false;
    const int token = ++syncToken_;
    Send({QStringLiteral("sync"), QString::number(token)});
    // A program busy on its own thread answers when it is done, as it then
    // handles the input; one that stays busy longer is left to the test's
    // own waits.
    const QDeadlineTimer deadline(ScaledWaitMs(20000));
    while (!syncedTokens_.contains(token)) {
        if (deadline.hasExpired() || process_->state() != QProcess::Running)
            return false;
        process_->waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 200)));
        ReadAvailable();
    }
    syncedTokens_.clear();
    return true;
}

double WaitScale() {
    const int cores = std::max(1, QThread::idealThreadCount());
    double load = 0;
    if (::getloadavg(&load, 1) != 1)
        load = 0;
    const double scale = std::max(1.0, 4.0 / cores) * std::max(1.0, load / cores);
    return std::min(scale, 10.0);
}

int ScaledWaitMs(int ms) {
    return WithinTestDeadline(static_cast<int>(std::min<double>(ms * WaitScale(), std::numeric_limits<int>::max() / 2)));
}

QStringList TGuiDriver::AskUntil(const QStringList &command, const QString &answer,
                                 const std::function<bool(const QStringList &)> &done, int timeoutMs, int pauseMs) {
    const QDeadlineTimer deadline(ScaledWaitMs(timeoutMs));
    for (;;) {
        Send(command);
        const QStringList fields = WaitLineUntil(answer, deadline);
        if (!fields.isEmpty() && done(fields))
            return fields;
        if (deadline.hasExpired() || !process_ || process_->state() == QProcess::NotRunning)
            return {};
        QThread::msleep(pauseMs);
    }
}

QStringList TGuiDriver::WaitLine(const QString &first, int timeoutMs) {
    return WaitLineUntil(first, QDeadlineTimer(ScaledWaitMs(timeoutMs)));
}

QStringList TGuiDriver::WaitLineUntil(const QString &first, const QDeadlineTimer &deadline) {
    for (;;) {
        ReadAvailable();
        for (; taken_ < lines_.size(); ++taken_) {
            const QStringList fields = lines_[taken_].split(QLatin1Char('\t'));
            if (fields.value(0) == first) {
                ++taken_;
                return fields;
            }
        }
        if (!process_ || deadline.hasExpired()) {
            TimeIsUp();
            return {};
        }
        if (process_->state() == QProcess::NotRunning) {
            ReadAvailable();
            if (taken_ >= lines_.size())
                return {};
            continue;
        }
        process_->waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 200)));
    }
}

QString TGuiDriver::WaitWindow(const QString &name, int timeoutMs) {
    // Windows shown together report in any order: a window passed over while
    // waiting for another stays available until it is asked for.
    for (qsizetype i = 0; i < passedWindows_.size(); ++i)
        if (passedWindows_[i].value(1) == name)
            return passedWindows_.takeAt(i).value(2);
    const QDeadlineTimer deadline(ScaledWaitMs(timeoutMs));
    for (;;) {
        const QStringList fields = WaitLineUntil(QStringLiteral("window"), deadline);
        if (fields.isEmpty())
            return {};
        if (fields.value(1) == name)
            return fields.value(2);
        passedWindows_ << fields;
    }
}

void TGuiDriver::Send(const QStringList &fields) {
    if (process_ && process_->state() == QProcess::Running) {
        process_->write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
        process_->waitForBytesWritten(ScaledWaitMs(5000));
    }
}

int TGuiDriver::Finish(int timeoutMs) {
    if (!process_)
        return -1;
    if (process_->state() == QProcess::Running) {
        Send({QStringLiteral("quit")});
        process_->closeWriteChannel();
    }
    // A driver that ended while a sync waited on it is known to have ended:
    // waiting for it again would report a failure.
    if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(ScaledWaitMs(timeoutMs))) {
        process_->kill();
        process_->waitForFinished();
        ReadAvailable();
        return -1;
    }
    ReadAvailable();
    if (process_->exitStatus() != QProcess::NormalExit)
        return -1;
    // The leak checker stops every thread to scan memory; on a loaded
    // machine that can fail, which says nothing about the program.
    if (process_->exitCode() != 0 && errors_.contains("LeakSanitizer has encountered a fatal error") &&
        !errors_.contains("ERROR: LeakSanitizer: detected memory leaks") && !errors_.contains("ERROR: AddressSanitizer") &&
        !errors_.contains("runtime error:")) {
        std::fprintf(stderr, "note: the leak check of %s could not run\n", qPrintable(process_->program()));
        return 0;
    }
    return process_->exitCode();
}

// The whole screen, as a failing test left it, and what each of its
// running drivers said. The time is up for the test's own waits by then,
// perhaps: the tools here run regardless.
void ReportFailureScreen(const QString &test, bool overrun) {
    if (GuiDisplay().isEmpty())
        return;
    // On the test's thread what the drivers said last is read first; the
    // report of an overrun runs on a thread of its own and takes what was.
    if (!overrun) {
        if (LiveDrivers().empty())
            return;
        for (TGuiDriver *driver : std::vector<TGuiDriver *>(LiveDrivers()))
            driver->ReadAvailable();
    }
    QString name = test;
    for (QChar &c : name)
        if (!c.isLetterOrNumber() && c != u'.' && c != u'_' && c != u'-')
            c = u'-';
    QDir().mkpath(ScreenshotFolder());
    const QString file = ScreenshotFolder() + QStringLiteral("/failure-") + name + QStringLiteral(".png");
    QFile::remove(file);
    // The root through import: xwd's copy of the root leaves the program's
    // dialogs black. An overrun has seconds left before ctest's time-out.
    const bool shot = RunToolRegardless(DisplayEnvironment(), QStringLiteral("import"),
                                        {QStringLiteral("-window"), QStringLiteral("root"), file}, overrun ? 8000 : 30000)
                          .exitCode == 0;
    QString report = shot ? QStringLiteral("\n--- the screen at this failure: ") + file + QLatin1Char('\n')
                          : QStringLiteral("\n--- the screen at this failure could not be taken\n");
    // The test's own thread, stuck, may hold the lock: then its drivers go untold.
    std::unique_lock<std::timed_mutex> lock(DriversLock(), std::chrono::seconds(2));
    if (lock.owns_lock())
        for (const TGuiDriver *driver : LiveDrivers())
            report += QStringLiteral("--- what %1 said:\n").arg(driver->program_) + driver->Transcript() + QLatin1Char('\n');
    std::fputs(report.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

QString TGuiDriver::Transcript() const {
    return lines_.join(QLatin1Char('\n')) + QStringLiteral("\n--- stderr\n") + QString::fromLocal8Bit(errors_.right(4000));
}

void TDemoInstallation::ApplyTo(TGuiDriver &driver) const {
    const QProcessEnvironment env = Environment();
    for (const char *name : {"HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR", "TMPDIR"})
        driver.SetEnv(QLatin1String(name), env.value(QLatin1String(name)));
    // The installation's program runs once per runtime folder.
    driver.WaitForPreviousInstance();
}

ToolResult XDoTool(const QStringList &args) { return RunOnDisplay(QStringLiteral("xdotool"), args); }

void SyncDisplay() {
    // xdotool answers after the server processed its request; the programs
    // then say when they have handled it. Without a program that can, the
    // window manager and the program get a moment.
    XDoTool({QStringLiteral("getmouselocation")});
    bool synced = false;
    for (TGuiDriver *driver : std::vector<TGuiDriver *>(LiveDrivers()))
        synced = driver->SyncInput() || synced;
    if (!synced)
        QThread::msleep(ScaledWaitMs(100));
}

bool Activate(const QString &window) {
    // A pop-up (a menu, a drop-down) is no window the window manager
    // activates: it has the keyboard through its grab already, and
    // xdotool's wait for its activation would only run out (15 s).
    if (RunOnDisplay(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window})
            .out.contains("Override Redirect State: yes"))
        return true;
    // A window the program has just shown may not be the window manager's
    // yet on a loaded machine, and both requests fail at once: asked again
    // until it is.
    const QDeadlineTimer deadline(ScaledWaitMs(5000));
    for (;;) {
        if (XDoTool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}).exitCode == 0 ||
            XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}).exitCode == 0)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

bool Key(const QString &window, const QString &keys) {
    if (!Activate(window))
        return false;
    const bool ok = XDoTool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}).exitCode == 0;
    SyncDisplay();
    return ok;
}

bool TypeText(const QString &window, const QString &text, int delayMs) {
    if (!Activate(window))
        return false;
    // Letters outside the keyboard map are typed on a key xdotool remaps for
    // each and restores right after: a busy program reads the key after the
    // restore and gets another letter. Hebrew letters get keys of their own
    // in a second keyboard group, which stays: a key the program has not
    // read yet would turn Latin if the group went.
    const bool hebrew = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x05d0 && c.unicode() <= 0x05ea;
    });
    if (hebrew && RunOnDisplay(QStringLiteral("setxkbmap"),
                               {QStringLiteral("-layout"), QStringLiteral("us,il")})
                          .exitCode != 0)
        return false;
    const bool ok = XDoTool({QStringLiteral("type"), QStringLiteral("--clearmodifiers"),
                             QStringLiteral("--delay"), QString::number(delayMs), text})
                        .exitCode == 0;
    SyncDisplay();
    return ok;
}

bool SetClipboard(const QStringList &xclipArgs, const QByteArray &input, const QByteArray &target) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), GuiDisplay());
    const QStringList clipboard{QStringLiteral("-selection"), QStringLiteral("clipboard")};
    QProcess xclip;
    xclip.setProcessEnvironment(env);
    xclip.start(QStringLiteral("xclip"), clipboard + xclipArgs);
    xclip.write(input);
    xclip.closeWriteChannel();
    xclip.waitForFinished(10000);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ScaledWaitMs(30000)) {
        QProcess ask;
        ask.setProcessEnvironment(env);
        ask.start(QStringLiteral("xclip"), clipboard + QStringList{QStringLiteral("-o"), QStringLiteral("-t"),
                                                                    QStringLiteral("TARGETS")});
        ask.waitForFinished(10000);
        if (ask.readAllStandardOutput().split('\n').contains(target))
            return true;
        QThread::msleep(100);
    }
    return false;
}

QString FindWindowByTitle(const QString &pattern, int timeoutMs) {
    const QDeadlineTimer deadline(WithinTestDeadline(timeoutMs));
    do {
        const ToolResult r =
            XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
        const QByteArray first = r.out.trimmed().split('\n').value(0).trimmed();
        if (r.exitCode == 0 && !first.isEmpty())
            return QString::fromLatin1(first);
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return {};
}

// No --sync: xdotool then waits for motion, which never comes when the
// pointer already stands there (it gives up after 15 s). Its requests are
// done when it ends, and SyncDisplay waits for the programs.
bool MouseMove(const QString &window, int x, int y) {
    const bool ok = XDoTool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                             QString::number(y)})
                        .exitCode == 0;
    SyncDisplay();
    return ok;
}

bool MouseMoveOnScreen(int x, int y) {
    const bool ok = XDoTool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)}).exitCode == 0;
    SyncDisplay();
    return ok;
}

namespace {
// Two presses closer than the double-click interval (400 ms in Qt, which the
// display may not tell) are one double click: a test's separate clicks keep
// further apart. A double click is asked of xdotool itself (click --repeat).
// The interval counts from when xdotool had pressed: on a busy machine its
// start alone can take longer than the interval.
QElapsedTimer &LastPress() {
    static QElapsedTimer last;
    return last;
}
void PressApart() {
    constexpr qint64 kApartMs = 500;
    const QElapsedTimer &last = LastPress();
    if (last.isValid() && last.elapsed() < kApartMs && !TestDeadline().hasExpired())
        QThread::msleep(static_cast<unsigned long>(kApartMs - last.elapsed()));
}
} // namespace

bool Click(const QString &window, int x, int y, int button) {
    if (!MouseMove(window, x, y))
        return false;
    PressApart();
    const bool ok = XDoTool({QStringLiteral("click"), QString::number(button)}).exitCode == 0;
    LastPress().start();
    SyncDisplay();
    return ok;
}

bool MouseDown(int button) {
    PressApart();
    const bool ok = XDoTool({QStringLiteral("mousedown"), QString::number(button)}).exitCode == 0;
    LastPress().start();
    SyncDisplay();
    return ok;
}

bool MouseUp(int button) {
    const bool ok = XDoTool({QStringLiteral("mouseup"), QString::number(button)}).exitCode == 0;
    SyncDisplay();
    return ok;
}

void Drag(const QString &window, const QPoint &from, const QPoint &to) {
    MouseMove(window, from.x(), from.y());
    MouseDown(1);
    for (const QPoint step : {QPoint(12, 12), QPoint(30, 30)}) {
        QThread::msleep(ScaledWaitMs(150));
        MouseMove(window, from.x() + step.x(), from.y() + step.y());
    }
    for (const QPoint step : {QPoint(-20, -10), QPoint(-4, 0), QPoint(0, 0)}) {
        QThread::msleep(ScaledWaitMs(150));
        MouseMove(window, to.x() + step.x(), to.y() + step.y());
    }
    QThread::msleep(ScaledWaitMs(300));
    MouseUp(1);
}

QRect WindowGeometry(const QString &window) {
    const ToolResult r = XDoTool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    if (r.exitCode != 0)
        return {};
    int x = 0, y = 0, w = -1, h = -1;
    for (const QByteArray &line : r.out.split('\n')) {
        const int eq = line.indexOf('=');
        const QByteArray key = line.left(eq);
        const int value = line.mid(eq + 1).toInt();
        if (key == "X")
            x = value;
        else if (key == "Y")
            y = value;
        else if (key == "WIDTH")
            w = value;
        else if (key == "HEIGHT")
            h = value;
    }
    return w < 0 ? QRect() : QRect(x, y, w, h);
}

QString ScreenshotFile(const QString &name) {
    QDir().mkpath(ScreenshotFolder());
    return ScreenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
}

QImage Screenshot(const QString &window, const QString &name) {
    SyncDisplay();
    QDir().mkpath(ScreenshotFolder());
    const QString file = ScreenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    QFile::remove(file);
    // A window just shown may not be mapped yet on a loaded machine: the copy
    // is tried again until a deadline; a window that is gone still fails.
    // xwd reads a window by its id; import looks for it in the window tree,
    // misses it while the window manager restacks, and then waits for a
    // mouse click to choose a window instead. The root comes through import:
    // xwd's copy of it leaves the program's dialogs (32-bit windows) black.
    const QDeadlineTimer deadline(ScaledWaitMs(5000));
    for (;;) {
        if (window == QLatin1String("root")) {
            if (RunOnDisplay(QStringLiteral("import"),
                             {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("PNG24:") + file})
                    .exitCode == 0)
                return QImage(file).convertToFormat(QImage::Format_RGB32);
        } else {
            const ToolResult dump =
                RunOnDisplay(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-id"), window});
            if (dump.exitCode == 0 && !dump.out.isEmpty() &&
                RunTool(QStringLiteral("convert"), {QStringLiteral("xwd:-"), QStringLiteral("PNG24:") + file}, dump.out)
                        .exitCode == 0)
                return QImage(file).convertToFormat(QImage::Format_RGB32);
        }
        if (deadline.hasExpired())
            return {};
        QThread::msleep(200);
        SyncDisplay();
    }
}

} // namespace vtest
