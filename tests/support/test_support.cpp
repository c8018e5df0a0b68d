/*
 * Shared helpers for the test executables: a time budget taken from VOLUMBRA_TEST_TIMEOUT, runners
 * for outside programs, ImageMagick comparisons, ZIP byte changes, thread and file inspection, and
 * peak-memory measurement. Two static initializers run at load. One sets the deadline that waits
 * and Run consult through WithinTestDeadline and TimeIsUp. The other starts a detached watchdog
 * thread that ends the process shortly before ctest would, first running the report that OnOverrun
 * stored under g_overrunLock. Run is the single process runner behind RunTool, RunToolIn and
 * RunToolRegardless, and the Python-based helpers build on RunTool.
 */
#include "tests/support/test_support.h"

#include "tests/support/image_compare.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (GCC installs no header of it).
extern "C" {
size_t __sanitizer_get_allocated_size(const volatile void *p);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                              void (*free_hook)(const volatile void *));
}
#endif

namespace vtest {

QString SandboxDir() { return qEnvironmentVariable("VOLUMBRA_TEST_SANDBOX"); }

namespace {

// An unset variable or one that is not a number gives 0, which both initializers read as no
// time-out.
qint64 TestTimeoutSeconds() {
    const char *timeout = std::getenv("VOLUMBRA_TEST_TIMEOUT");
    return timeout ? std::atoll(timeout) : 0;
}

std::mutex g_overrunLock;
std::function<void()> g_overrunReport;

// Started when the program is loaded, which is when ctest starts its clock.
[[maybe_unused]] const bool g_overrunWatch = [] {
    const qint64 seconds = TestTimeoutSeconds();
    if (seconds <= 0)
        return false;
    // The watchdog wakes 15 s or a thirtieth of the time-out before it, whichever is more: 600 s
    // wakes at 580 s, 300 s at 285 s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds - std::max<qint64>(15, seconds / 30));
    std::thread([end, seconds] {
        std::this_thread::sleep_until(end);
        std::fprintf(stdout, "\n*** the test program still runs close to its time-out of %lld s: it ends here\n",
                     static_cast<long long>(seconds));
        // The callback is copied under the lock and run outside it, so a report that itself calls
        // OnOverrun does not lock the mutex twice.
        std::function<void()> report;
        {
            const std::lock_guard<std::mutex> lock(g_overrunLock);
            report = g_overrunReport;
        }
        if (report)
            report();
        std::fflush(stdout);
        std::fflush(stderr);
        // The sandbox the test main made would outlive the program.
        const QString sandbox = SandboxDir();
        if (!sandbox.isEmpty())
            QDir(sandbox).removeRecursively();
        // _Exit runs no static destructors or atexit handlers, and may not flush streams, hence
        // the flushes above; status 1 marks the program failed.
        std::_Exit(1);
    }).detach();
    return true;
}();

// Set when the program is loaded, which is when ctest starts its clock.
const QDeadlineTimer g_testDeadline = [] {
    const qint64 seconds = TestTimeoutSeconds();
    if (seconds <= 0)
        return QDeadlineTimer(QDeadlineTimer::Forever);
    // What a failure then still needs: the report with its screenshot, the
    // test's remaining steps (which no longer wait), ending the programs
    // it started and the leak check at exit.
    const qint64 reserve = std::max<qint64>(60, seconds / 6);
    // With 600 s the reserve is max(60, 100) = 100 s, so waits end 500 s after load; a time-out
    // shorter than its reserve gives 0, a deadline already passed.
    return QDeadlineTimer(std::max<qint64>(0, seconds - reserve) * 1000);
}();

} // namespace

QDeadlineTimer TestDeadline() { return g_testDeadline; }

void OnOverrun(std::function<void()> report) {
    const std::lock_guard<std::mutex> lock(g_overrunLock);
    g_overrunReport = std::move(report);
}

int WithinTestDeadline(int ms) {
    if (g_testDeadline.isForever())
        return ms;
    // With 3000 ms asked and 1200 ms left this gives 1200; with a deadline set, a negative ms
    // becomes 0.
    return static_cast<int>(std::clamp<qint64>(g_testDeadline.remainingTime(), 0, std::max(ms, 0)));
}

bool TimeIsUp() {
    if (!g_testDeadline.hasExpired())
        return false;
    // Static across all tests, so each test gets a single failure however many waits check after
    // the deadline.
    static const ::testing::TestInfo *told = nullptr;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test && test != told) {
        told = test;
        ADD_FAILURE() << "the test program's time is up (" << TestTimeoutSeconds()
                      << " s less what a failure needs): its waits end at once from now on";
    }
    return true;
}

QString SourcePath(const QString &relative) {
    return QDir(QStringLiteral(VOLUMBRA_SOURCE_DIR)).filePath(relative);
}

QString DataPath(const QString &relative) {
    return QDir(QStringLiteral(VOLUMBRA_DATA_DIR)).filePath(relative);
}

QString BinaryPath(const QString &relative) {
    return QDir(QStringLiteral(VOLUMBRA_BINARY_DIR)).filePath(relative);
}

bool HaveTool(const QString &program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// A run that never started leaves exitCode at -1, so it counts as missing just like a failed
// import.
bool HavePythonModule(const QString &module) {
    return HaveTool(QStringLiteral("python3")) &&
           RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import ") + module}).exitCode == 0;
}

namespace {

// Unless Regardless, nothing starts once TimeIsUp (started stays false, exitCode -1) and the
// timeout shrinks to what is left before the deadline. Stdin is closed even without input, so a
// tool reading it sees end-of-input at once. On timeout the process is killed and reaped, and
// whatever it printed is still returned.
ToolResult Run(const QProcessEnvironment *environment, const QString &program, const QStringList &args,
               const QByteArray &input, int timeoutMs, const QString &workingDir, bool regardless = false) {
    ToolResult r;
    if (!regardless) {
        if (TimeIsUp())
            return r;
        timeoutMs = WithinTestDeadline(timeoutMs);
    }
    QProcess p;
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    if (environment)
        p.setProcessEnvironment(*environment);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return r;
    r.started = true;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    // A crash or a kill, including the timeout above, reports -1 rather than an exit code.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

} // namespace

ToolResult RunTool(const QString &program, const QStringList &args, const QByteArray &input, int timeoutMs,
                   const QString &workingDir) {
    return Run(nullptr, program, args, input, timeoutMs, workingDir);
}

ToolResult RunToolIn(const QProcessEnvironment &environment, const QString &program, const QStringList &args,
                     int timeoutMs) {
    return Run(&environment, program, args, {}, timeoutMs, {});
}

ToolResult RunToolRegardless(const QProcessEnvironment &environment, const QString &program,
                             const QStringList &args, int timeoutMs) {
    return Run(&environment, program, args, {}, timeoutMs, {}, true);
}

// The script sees the archive path, the password as hex so any bytes survive the command line,
// then the caller's args. project.dat is decoded as UTF-16 when it starts with a byte-order mark,
// else as UTF-8. entry() searches the '<book without extension> Files' folder before the archive,
// where it matches by last path part with backslashes counted as separators.
ToolResult RunProjectScript(const QString &book, const QByteArray &password, const QString &script,
                            const QStringList &args) {
    const QString preamble = QStringLiteral(
        "import configparser, hashlib, os, re, sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "pwd = bytes.fromhex(sys.argv[2])\n"
        "args = sys.argv[3:]\n"
        "raw = z.read('project.dat', pwd=pwd)\n"
        "text = raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else raw.decode('utf-8-sig')\n"
        "ini = configparser.ConfigParser(interpolation=None, strict=True)\n"
        "ini.optionxform = str\n"
        "ini.read_string(text)\n"
        "side = os.path.splitext(sys.argv[1])[0] + ' Files'\n"
        "def entry(name):\n"
        "    for root, dirs, files in os.walk(side):\n"
        "        if name in files:\n"
        "            return open(os.path.join(root, name), 'rb').read()\n"
        "    for n in z.namelist():\n"
        "        if n.replace('\\\\', '/').split('/')[-1] == name:\n"
        "            return z.read(n, pwd=pwd)\n"
        "    return None\n");
    return RunTool(QStringLiteral("python3"),
                   QStringList{QStringLiteral("-c"), preamble + script, book, QString::fromLatin1(password.toHex())} +
                       args);
}

// Python's subprocess passes the hex-decoded arguments as raw bytes; stdout and stderr come back
// joined in r.out with the inner exit code, under a fixed 120 s timeout.
ToolResult RunToolWithBytes(const QList<QByteArray> &argv, const QByteArray &input, const QString &workingDir) {
    QStringList hex;
    for (const QByteArray &a : argv)
        hex << QString::fromLatin1(a.toHex());
    const QString script = QStringLiteral(
        "import subprocess, sys\n"
        "args = [bytes.fromhex(a) for a in sys.argv[1:]]\n"
        "r = subprocess.run(args, input=sys.stdin.buffer.read(), capture_output=True)\n"
        "sys.stdout.buffer.write(r.stdout + r.stderr)\n"
        "sys.exit(r.returncode)\n");
    return RunTool(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + hex, input, 120000, workingDir);
}

double MagickRmse(const QString &a, const QString &b) {
    const ToolResult r = RunTool(QStringLiteral("compare"), {"-metric", "RMSE", a, b, "null:"});
    // "<absolute> (<normalized>)"
    const QString out = QString::fromUtf8(r.err);
    // Only the figure inside the parentheses on stderr is used; compare's exit code is not looked
    // at.
    const qsizetype open = out.indexOf(u'('), close = out.indexOf(u')', open + 1);
    bool ok = false;
    const double v = open >= 0 && close > open ? out.mid(open + 1, close - open - 1).toDouble(&ok) : 0;
    return ok ? v : -1;
}

double MagickPsnr(const QString &a, const QString &b) {
    const ToolResult r = RunTool(QStringLiteral("compare"), {"-metric", "PSNR", a, b, "null:"});
    const QString out = QString::fromUtf8(r.err).trimmed();
    if (out.startsWith(QLatin1String("inf")))
        return 1000;
    bool ok = false;
    const double v = out.section(u' ', 0, 0).toDouble(&ok);
    return ok ? v : -1;
}

qint64 MagickAe(const QString &a, const QString &b, const QString &fuzz) {
    QStringList args{QStringLiteral("-metric"), QStringLiteral("AE")};
    if (!fuzz.isEmpty())
        args << QStringLiteral("-fuzz") << fuzz;
    const ToolResult r = RunTool(QStringLiteral("compare"), args + QStringList{a, b, QStringLiteral("null:")});
    bool ok = false;
    const double v = QString::fromUtf8(r.err).trimmed().section(u' ', 0, 0).toDouble(&ok);
    // compare exits 0 for alike and 1 for different, so both pass; a higher code or an unparsable
    // count gives -1.
    return ok && r.exitCode <= 1 ? qint64(v) : -1;
}

QByteArray ReadFileBytes(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

int ThreadsNamed(const QByteArray &name) {
    int n = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // The wanted name is cut to 15 characters like the kernel's; a task that exits mid-scan
        // fails to open and is not counted.
        n += comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.left(15);
    }
    return n;
}

bool NoThreadNamed(const QByteArray &name) {
    for (int i = 0; i < 50; ++i) {
        if (ThreadsNamed(name) == 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

QByteArray WithEntryByteChanged(QByteArray zip, const QByteArray &name, qsizetype at) {
    // A local header is 30 bytes, then the name and the extra field.
    const qsizetype local = zip.indexOf(name) - 30;
    if (local < 0 || !zip.mid(local, 4).startsWith("PK\x03\x04"))
        return {};
    // Offsets 26 and 28 hold the name and extra-field lengths: a 9-byte name with no extra field
    // at offset 0 puts the data at 39.
    const qsizetype data = local + 30 + qFromLittleEndian<quint16>(zip.constData() + local + 26) +
                           qFromLittleEndian<quint16>(zip.constData() + local + 28);
    if (at < 0 || data + at >= zip.size())
        return {};
    // Flipping bit 4 changes the byte whatever its value, so the stored CRC no longer matches.
    zip[data + at] = char(zip[data + at] ^ 0x10);
    return zip;
}

// Each copy is a prefix: for 100 KiB, 30 KiB, 50 KiB, all before the first central header, and 100
// KiB less one byte. Without a central header "nodirectory" is empty; under 30 KiB "cut30k" is the
// whole archive.
std::vector<std::pair<QString, QByteArray>> CutShortCopies(const QByteArray &zip) {
    // The first central directory header.
    const qsizetype directory = zip.indexOf("PK\x01\x02");
    return {{QStringLiteral("cut30k"), zip.left(30 * 1024)},
            {QStringLiteral("cuthalf"), zip.left(zip.size() / 2)},
            {QStringLiteral("nodirectory"), directory > 0 ? zip.left(directory) : QByteArray()},
            {QStringLiteral("noend"), zip.left(zip.size() - 1)}};
}

qint64 BytesIn(const QString &folder) {
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

void WriteFileBytes(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_* here ends only this helper, not the calling test; callers that go on must check
    // HasFatalFailure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer freed blocks wait in a quarantine and every heap
// page has shadow pages: resident memory then says more about the tests run
// before than about Work. The allocator's hooks count the live heap instead.
std::atomic<bool> g_counting{false};
// Frees subtract even for blocks allocated before counting began, so this can dip below 0; only
// g_peak is reported.
std::atomic<qint64> g_live{0};
std::atomic<qint64> g_peak{0};

void CountMalloc(const volatile void *, size_t size) {
    if (!g_counting.load(std::memory_order_relaxed))
        return;
    // A failed exchange reloads peak; the loop stops once the stored peak is at least now,
    // whichever thread set it.
    const qint64 now = g_live.fetch_add(qint64(size)) + qint64(size);
    qint64 peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void CountFree(const volatile void *p) {
    if (p && g_counting.load(std::memory_order_relaxed))
        g_live.fetch_sub(qint64(__sanitizer_get_allocated_size(p)));
}

qint64 MeasuredGrowth(const std::function<void()> &work) {
    // Installed once per process on the first call; if the runtime refuses the hooks, every call
    // gives -1.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree) != 0;
    if (!installed)
        return -1;
    g_live = 0;
    g_peak = 0;
    g_counting = true;
    bool threw = false;
    try {
        work();
    } catch (...) {
        threw = true;
    }
    g_counting = false;
    return threw ? -1 : g_peak.load();
}
#else
// A "Vm...:   123 kB" line of /proc/self/status, in bytes; -1 when missing.
qint64 ProcStatusBytes(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The first matching line's first number, in kB: "VmRSS:   123 kB" gives 125952.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// If the peak cannot be reset, an earlier peak could hide Work's, so -1 is returned instead of a
// figure.
qint64 MeasuredGrowth(const std::function<void()> &work) {
    // Writing 5 to clear_refs sets the peak back to what is resident now.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return -1;
    reset.close();
    const qint64 before = ProcStatusBytes("VmRSS:");
    try {
        work();
    } catch (...) {
        return -1;
    }
    const qint64 peak = ProcStatusBytes("VmHWM:");
    if (before < 0 || peak < 0)
        return -1;
    return std::max<qint64>(0, peak - before);
}
#endif

} // namespace

qint64 PeakMemoryGrowth(const std::function<void()> &work) {
    const qint64 growth = MeasuredGrowth(work);
    if (qEnvironmentVariableIsSet("VTEST_SHOW_GROWTH"))
        std::fprintf(stderr, "peak memory growth: %lld bytes\n", static_cast<long long>(growth));
    return growth;
}

ScopedUmask::ScopedUmask(unsigned mask) : old_(::umask(mode_t(mask))) {}
ScopedUmask::~ScopedUmask() { ::umask(mode_t(old_)); }

int FileMode(const QString &path) {
    struct stat st {};
    // Masking drops the file-type bits: a regular file with st_mode 0100644 gives 0644.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace vtest
