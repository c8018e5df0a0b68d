#pragma once
// Helpers shared by every test executable.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace vtest {

// The sandbox folder the test main created for HOME and XDG_* (empty before main).
QString SandboxDir();

// When this test program's waits end: ctest ends a test at its TIMEOUT,
// which the build hands on as VOLUMBRA_TEST_TIMEOUT (seconds, counted from
// the program's start), and the waits end a sixth of it (at least a
// minute) earlier, so that a test that gets nowhere fails by itself with
// what it saw instead of being killed without a word. Forever without it.
QDeadlineTimer TestDeadline();
// Ms, or the time left until TestDeadline when that is less (0 once it
// has passed).
int WithinTestDeadline(int ms);
// Whether TestDeadline has passed; the first time in each test it also
// fails that test, saying so.
bool TimeIsUp();
// A test program that still runs just before its time-out (stuck outside
// any wait) says so, runs Report (on a thread of its own) and ends itself,
// failed, before ctest would kill it without a word.
void OnOverrun(std::function<void()> report);

// A fresh folder per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    QTemporaryDir tmp_;
    QString Path(const QString &name) const { return tmp_.filePath(name); }
};

// Source tree and build tree locations, for fixtures and the demo edition.
QString SourcePath(const QString &relative);
QString DataPath(const QString &relative);
QString BinaryPath(const QString &relative);

bool HaveTool(const QString &program);
// True when python3 is installed and imports Module.
bool HavePythonModule(const QString &module);

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool started = false;
};

// Runs an outside program with an argument list (no shell), optional stdin.
// Its time-out ends at TestDeadline; after that nothing is started.
ToolResult RunTool(const QString &program, const QStringList &args,
                   const QByteArray &input = {}, int timeoutMs = 120000,
                   const QString &workingDir = {});
// The same with an environment of its own.
ToolResult RunToolIn(const QProcessEnvironment &environment, const QString &program, const QStringList &args,
                     int timeoutMs = 120000);
// The same whatever TestDeadline says, for what a failure reports.
ToolResult RunToolRegardless(const QProcessEnvironment &environment, const QString &program,
                             const QStringList &args, int timeoutMs);

// A tool whose arguments hold raw bytes, such as a Windows-1252 password
// (QProcess would pass them as UTF-8); its output and error output together.
ToolResult RunToolWithBytes(const QList<QByteArray> &argv, const QByteArray &input = {},
                            const QString &workingDir = {});

// Runs Script under Python on the project archive Book, as an outside reader
// sees it: `z` the archive (zipfile), `pwd` its Password, `ini` its
// project.dat parsed by configparser (strict, keys as written), `entry(name)`
// an element's file by name from the book's side folder or the archive
// (None when neither has it), and `args` the Args.
ToolResult RunProjectScript(const QString &book, const QByteArray &password, const QString &script,
                            const QStringList &args = {});

// ImageMagick's PSNR of two picture files in dB ("compare -metric PSNR"),
// 1000 for identical pictures, -1 when it gives no figure.
double MagickPsnr(const QString &a, const QString &b);
// ImageMagick's normalized root mean square error of two pictures of one
// size ("compare -metric RMSE", 0 for identical), -1 when it gives none.
double MagickRmse(const QString &a, const QString &b);

QByteArray ReadFileBytes(const QString &path);

// Bytes of every file under Folder, hidden ones and subfolders included.
qint64 BytesIn(const QString &folder);

// Threads of this process alive now under Name (the kernel's 15 characters).
int ThreadsNamed(const QByteArray &name);
// True once no thread of that name is alive; a thread just joined may stay
// in the process's list a moment, so this waits up to a second for it.
bool NoThreadNamed(const QByteArray &name);
// The bytes of a ZIP archive with one byte of the stored data of the entry
// named Name (its first local header), At bytes into that data, changed: its
// checksum fails. Empty when there is no such entry or byte.
QByteArray WithEntryByteChanged(QByteArray zip, const QByteArray &name, qsizetype at);
// Copies of a ZIP archive's bytes broken off as a copy or a download may
// leave them, by a name that says where: its first 30 KiB ("cut30k"), half
// of it ("cuthalf"), all before its central directory ("nodirectory"), all
// but its last byte ("noend").
std::vector<std::pair<QString, QByteArray>> CutShortCopies(const QByteArray &zip);

// Numbers as the little-endian bytes of hand-made file records.
inline QByteArray LittleEndian16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray LittleEndian32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// By how much the process's peak resident memory rises above what is
// resident when Work starts, in bytes; -1 when it cannot be measured or
// Work threw. The peak is the kernel's high-water mark that getrusage
// reports as ru_maxrss, set back first (/proc/self/clear_refs) so that an
// earlier test's peak does not hide Work's. In an AddressSanitizer build it
// is the peak of the heap's live bytes while Work runs, whatever ran before.
qint64 PeakMemoryGrowth(const std::function<void()> &work);
void WriteFileBytes(const QString &path, const QByteArray &bytes);

// The process's umask set to Mask while the object lives.
class ScopedUmask {
public:
    explicit ScopedUmask(unsigned mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    unsigned old_;
};
// A file's permission bits (07777), its links not followed; -1 when it is missing.
int FileMode(const QString &path);

} // namespace vtest

// Skips the current test when an outside program is not installed.
#define VTEST_REQUIRE_TOOL(program)                                              \
    do {                                                                         \
        if (!::vtest::HaveTool(program))                                         \
            GTEST_SKIP() << "outside tool not installed: " << (program);         \
    } while (0)

// Skips the current test when python3 or one of its modules is missing.
#define VTEST_REQUIRE_PYTHON_MODULE(module)                                      \
    do {                                                                         \
        if (!::vtest::HavePythonModule(module))                                  \
            GTEST_SKIP() << "python3 module not installed: " << (module);        \
    } while (0)
