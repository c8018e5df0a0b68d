// Saves of the three kinds that keep the user's work (settings, an exported
// container, an archive) watched by strace: each flushes its temporary file,
// renames it over the target, then flushes the folder, in that order.

#include "core/formats/container_io.h"
#include "core/util/ini_engine.h"
#include "platform/graphics32/bitmap32.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr char kSaveFolder[] = "VOLUMBRA_STRACE_SAVES";

void SaveOneOfEach(const QString &folder) {
    TZuMemIniFile ini(folder + QStringLiteral("/settings.ini"));
    ini.WriteString(QStringLiteral("settings"), QStringLiteral("measure"), QStringLiteral("1"));
    ini.UpdateFile();
    {
        TZuContainerWriter writer(folder + QStringLiteral("/export.cnt"), QStringLiteral("demo"));
        Bitmap32 thumb(2, 2);
        writer.AddImage(thumb, "THUM");
    }
    ZipArchive zip(folder + QStringLiteral("/project.zip"), ZipArchive::OpenMode::Create);
    zip.AddData("[common]", QStringLiteral("project.dat"), {});
    zip.Commit();
}

TEST(AtomicWrites, FlushRenameAndFolderFlushInThatOrder) {
    if (qEnvironmentVariableIsSet(kSaveFolder)) { // the run under strace
        SaveOneOfEach(qEnvironmentVariable(kSaveFolder));
        return;
    }
    VTEST_REQUIRE_TOOL("strace");
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString trace = folder + QStringLiteral("/trace.txt");
    qputenv(kSaveFolder, folder.toLocal8Bit());
    // The leak checker cannot run under ptrace.
    const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asanOptions + (asanOptions.isEmpty() ? "" : ":") + "detect_leaks=0");
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("strace"),
        {"-f", "-y", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", trace,
         QCoreApplication::applicationFilePath(), "--gtest_filter=AtomicWrites.FlushRenameAndFolderFlushInThatOrder"});
    qunsetenv(kSaveFolder);
    qputenv("ASAN_OPTIONS", asanOptions);
    if (r.exitCode != 0 && r.err.contains("ptrace"))
        GTEST_SKIP() << "strace cannot trace here: " << r.err.constData();
    ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();

    // "pid  call(args) = 0", file descriptors shown with their paths (-y).
    QStringList calls;
    for (const QString &line : QString::fromLocal8Bit(vtest::ReadFileBytes(trace)).split(u'\n'))
        if (line.contains(folder) && line.contains(QStringLiteral(" = 0")))
            calls << line.mid(line.indexOf(u' ')).trimmed();
    for (const char *name : {"settings.ini", "export.cnt", "project.zip"}) {
        const QString target = folder + u'/' + QLatin1String(name);
        const qsizetype rename = calls.indexOf(QRegularExpression(
            QStringLiteral("rename(at2?)?\\(.*\"%1/\\.%2\\.[0-9]+-[0-9a-f]{8}\\.vtmp\".*\"%3\".*")
                .arg(QRegularExpression::escape(folder), QRegularExpression::escape(QLatin1String(name)),
                     QRegularExpression::escape(target))));
        ASSERT_GE(rename, 0) << name << "\n" << calls.join(u'\n').toStdString();
        const QString temp = calls[rename].section(u'"', 1, 1);
        const QStringList before = calls.mid(0, rename);
        const QStringList after = calls.mid(rename + 1);
        EXPECT_TRUE(before.filter(QRegularExpression(QStringLiteral("^f(data)?sync\\(\\d+<%1>\\)")
                                                         .arg(QRegularExpression::escape(temp))))
                        .size() > 0)
            << name << ": no flush of " << temp.toStdString();
        const QStringList syncs = after.filter(QRegularExpression(QStringLiteral("^f(data)?sync\\(")));
        ASSERT_FALSE(syncs.isEmpty()) << name << ": nothing flushed after the rename";
        EXPECT_TRUE(syncs.first().startsWith(QStringLiteral("fsync(")) &&
                    syncs.first().contains(u'<' + folder + QStringLiteral(">)")))
            << name << ": the flush after the rename is " << syncs.first().toStdString();
    }
}

} // namespace
