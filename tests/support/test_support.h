#pragma once
// Helpers shared by every test executable.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vtest {

// The sandbox folder the test main created for HOME and XDG_* (empty before main).
QString SandboxDir();

// A fresh folder per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    QTemporaryDir tmp_;
    QString Path(const QString &name) const { return tmp_.filePath(name); }
};

// Source tree and build tree locations, for fixtures and the demo edition.
QString SourcePath(const QString &relative);
QString DataPath(const QString &relative);

bool HaveTool(const QString &program);

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool started = false;
};

// Runs an outside program with an argument list (no shell), optional stdin.
ToolResult RunTool(const QString &program, const QStringList &args,
                   const QByteArray &input = {}, int timeoutMs = 120000,
                   const QString &workingDir = {});
// The same with an environment of its own.
ToolResult RunToolIn(const QProcessEnvironment &environment, const QString &program, const QStringList &args,
                     int timeoutMs = 120000);

// ImageMagick's PSNR of two picture files in dB ("compare -metric PSNR"),
// 1000 for identical pictures, -1 when it gives no figure.
double MagickPsnr(const QString &a, const QString &b);

QByteArray ReadFileBytes(const QString &path);
void WriteFileBytes(const QString &path, const QByteArray &bytes);

} // namespace vtest

// Skips the current test when an outside program is not installed.
#define VTEST_REQUIRE_TOOL(program)                                              \
    do {                                                                         \
        if (!::vtest::HaveTool(program))                                         \
            GTEST_SKIP() << "outside tool not installed: " << (program);         \
    } while (0)
