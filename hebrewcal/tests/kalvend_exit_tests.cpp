// A shared library must never crash its host: processes that load Kalvend
// end cleanly whether or not they unload it first.

#include "tests/support/test_support.h"

#include <QFileInfo>

namespace {

// One host process: a label for the trace, the executable, and its arguments, which are the
// library path and optionally "dlclose".
struct THostRun {
    const char *what;
    QString program;
    QStringList args;
};

// Builds a path under KALVEND_EXIT_DIR/<variant>/; for example, ("asan", "libKalvend.so") gives
// .../asan/libKalvend.so.
QString ExitFixture(const char *variant, const char *file) {
    return QStringLiteral(KALVEND_EXIT_DIR "/%1/%2").arg(QLatin1String(variant), QLatin1String(file));
}

// Six runs in all. The plain and asan builds each get a matching host and library, run with and
// without dlclose. Then the library the program itself opens runs under the host that shares its
// sanitizer setting.
std::vector<THostRun> HostRuns() {
    std::vector<THostRun> runs;
    for (const char *variant : {"plain", "asan"}) {
        const QString host = ExitFixture(variant, "kalvend_exit_host_") + QLatin1String(variant);
        const QString lib = ExitFixture(variant, "libKalvend.so");
        runs.push_back({variant, host, {lib}});
        runs.push_back({variant, host, {lib, QStringLiteral("dlclose")}});
    }
    // The library the program opens, with the host built like it.
    const char *same = KALVEND_SANITIZED ? "asan" : "plain";
    const QString host = ExitFixture(same, "kalvend_exit_host_") + QLatin1String(same);
    runs.push_back({"program's", host, {QStringLiteral(KALVEND_LIBRARY_PATH)}});
    runs.push_back({"program's", host, {QStringLiteral(KALVEND_LIBRARY_PATH), QStringLiteral("dlclose")}});
    return runs;
}

} // namespace

TEST(KalvendExit, HostsEndCleanlyWithAndWithoutUnloading) {
    for (const THostRun &run : HostRuns()) {
        SCOPED_TRACE(std::string(run.what) + " " + run.args.join(u' ').toStdString());
        ASSERT_TRUE(QFileInfo::exists(run.program));
        const vtest::ToolResult r = vtest::RunTool(run.program, run.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        // A holiday, a title, the answer and the counter: every export ran.
        EXPECT_EQ(r.out, "1 1 42 0\n") << r.err.constData();
        // Any mention of "free" on stderr fails the run, which catches reports of bad frees during
        // teardown even when the exit code is 0.
        EXPECT_FALSE(r.err.contains("free")) << r.err.constData();
    }
}

TEST(KalvendExit, PythonCtypesHostEndsCleanly) {
    VTEST_REQUIRE_TOOL("python3");
    const char *script =
        "import ctypes, sys\n"
        "lib = ctypes.CDLL(sys.argv[1])\n"
        "text, name, kind = (ctypes.create_string_buffer(50) for _ in range(3))\n"
        "holiday = lib.GetHebrewDate(20, 4, 2010, text, name, kind)\n"
        "title = lib.GetMonthTitle(9, 2008, text)\n"
        "print(holiday, int(title > 0), lib.fnKalvend(), ctypes.c_int32.in_dll(lib, 'nKalvend').value)\n";
    // Loads the plain build through ctypes, which never unloads it, so the library's teardown runs
    // during the interpreter's exit.
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(script), ExitFixture("plain", "libKalvend.so")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "1 1 42 0\n") << r.err.constData();
}
