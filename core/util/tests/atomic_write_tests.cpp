// Saves of the three kinds that keep the user's work (settings, an exported
// container, an archive) watched by strace: each flushes its temporary file,
// renames it over the target, then flushes the folder, in that order. The
// same writes into a working folder flush nothing, and a file moved out of
// one is flushed before it takes its new name.

#include "core/environment/placeholders.h"
#include "core/formats/container_io.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "platform/files/atomic_file.h"
#include "platform/graphics32/bitmap32.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Set only for the child process that strace runs; its value is the folder the child saves into.
constexpr char kSaveFolder[] = "VOLUMBRA_STRACE_SAVES";

// Writes one file of each kind straight into folder, then the same kinds into a registered working
// folder, where the checks expect no flushes.
void SaveOneOfEach(const QString &folder) {
    TZuMemIniFile ini(folder + QStringLiteral("/settings.ini"));
    ini.WriteString(QStringLiteral("settings"), QStringLiteral("measure"), QStringLiteral("1"));
    ini.UpdateFile();
    {
        // The block ends the writer's lifetime before the archive is created, so anything it
        // writes on destruction appears in the trace ahead of the archive's calls.
        TZuContainerWriter writer(folder + QStringLiteral("/export.cnt"), QStringLiteral("demo"));
        Bitmap32 thumb(2, 2);
        writer.AddImage(thumb, "THUM");
    }
    ZipArchive zip(folder + QStringLiteral("/project.zip"), ZipArchive::OpenMode::Create);
    zip.AddData("[common]", QStringLiteral("project.dat"), {});
    zip.Commit();

    // The same into the working folder, and a file taken out of it.
    const QString work = folder + QStringLiteral("/work");
    QDir().mkpath(work);
    // The checks below expect nothing saved under this registered folder to be flushed.
    RegisterVirtualPath(QStringLiteral("wtmp"), work, 0);
    TZuMemIniFile undo(work + QStringLiteral("/undo.ini"));
    undo.WriteString(QStringLiteral("undo"), QStringLiteral("count"), QStringLiteral("1"));
    undo.UpdateFile();
    ZipArchive packed(work + QStringLiteral("/packed.zip"), ZipArchive::OpenMode::Create);
    packed.AddData("[common]", QStringLiteral("project.dat"), "password");
    packed.Commit();
    WriteFileAtomically(work + QStringLiteral("/snapshot.jpg"), "jpeg");
    // The one file the checks expect flushed inside the working folder, and only before this
    // rename.
    MoveIntoPlace(work + QStringLiteral("/snapshot.jpg"), folder + QStringLiteral("/snapshot.jpg"));
}

TEST(AtomicWrites, FlushRenameAndFolderFlushInThatOrder) {
    // In the traced child only the saves run; returning here lets the child pass without starting
    // strace again.
    if (qEnvironmentVariableIsSet(kSaveFolder)) { // the run under strace
        SaveOneOfEach(qEnvironmentVariable(kSaveFolder));
        return;
    }
    VTEST_REQUIRE_TOOL("strace");
    QTemporaryDir dir;
    // Canonical, so the folder's spelling matches the resolved paths strace prints for file
    // descriptors.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString trace = folder + QStringLiteral("/trace.txt");
    // The child inherits this and takes the save branch above.
    qputenv(kSaveFolder, folder.toLocal8Bit());
    // The leak checker cannot run under ptrace.
    const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
    // Keeps any existing options and appends detect_leaks=0 after a colon.
    qputenv("ASAN_OPTIONS", asanOptions + (asanOptions.isEmpty() ? "" : ":") + "detect_leaks=0");
    // Runs this same binary, filtered to this one test, under strace: -f follows child processes,
    // -y prints each descriptor with its path, -e limits the trace to flushes and renames, -o
    // writes the trace file.
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("strace"),
        {"-f", "-y", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", trace,
         QCoreApplication::applicationFilePath(), "--gtest_filter=AtomicWrites.FlushRenameAndFolderFlushInThatOrder"});
    // Both variables are restored so later tests see the environment as before.
    qunsetenv(kSaveFolder);
    qputenv("ASAN_OPTIONS", asanOptions);
    // A failure that mentions ptrace means tracing is not allowed here, which is not a fault of
    // the saves.
    if (r.exitCode != 0 && r.err.contains("ptrace"))
        GTEST_SKIP() << "strace cannot trace here: " << r.err.constData();
    ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();

    // "pid  call(args) = 0", file descriptors shown with their paths (-y).
    QStringList calls;
    // Keeps successful calls that touch the folder and drops the leading pid: "812 fsync(5</t/.a>)
    // = 0" becomes "fsync(5</t/.a>) = 0".
    for (const QString &line : QString::fromLocal8Bit(vtest::ReadFileBytes(trace)).split(u'\n'))
        if (line.contains(folder) && line.contains(QStringLiteral(" = 0")))
            calls << line.mid(line.indexOf(u' ')).trimmed();
    for (const char *name : {"settings.ini", "export.cnt", "project.zip"}) {
        const QString target = folder + u'/' + QLatin1String(name);
        // The rename's source must be a hidden temporary beside the target, e.g.
        // ".settings.ini.4711-0a1b2c3d.vtmp", and its destination the target itself.
        const qsizetype rename = calls.indexOf(QRegularExpression(
            QStringLiteral("rename(at2?)?\\(.*\"%1/\\.%2\\.[0-9]+-[0-9a-f]{8}\\.vtmp\".*\"%3\".*")
                .arg(QRegularExpression::escape(folder), QRegularExpression::escape(QLatin1String(name)),
                     QRegularExpression::escape(target))));
        ASSERT_GE(rename, 0) << name << "\n" << calls.join(u'\n').toStdString();
        // The text between the first two quotes is the rename's source, the temporary file.
        const QString temp = calls[rename].section(u'"', 1, 1);
        const QStringList before = calls.mid(0, rename);
        const QStringList after = calls.mid(rename + 1);
        // Some fsync or fdatasync on a descriptor showing the temporary path must come before the
        // rename.
        EXPECT_TRUE(before.filter(QRegularExpression(QStringLiteral("^f(data)?sync\\(\\d+<%1>\\)")
                                                         .arg(QRegularExpression::escape(temp))))
                        .size() > 0)
            << name << ": no flush of " << temp.toStdString();
        const QStringList syncs = after.filter(QRegularExpression(QStringLiteral("^f(data)?sync\\(")));
        ASSERT_FALSE(syncs.isEmpty()) << name << ": nothing flushed after the rename";
        // The first flush after the rename must be an fsync of the folder itself, its path closing
        // the descriptor's angle brackets.
        EXPECT_TRUE(syncs.first().startsWith(QStringLiteral("fsync(")) &&
                    syncs.first().contains(u'<' + folder + QStringLiteral(">)")))
            << name << ": the flush after the rename is " << syncs.first().toStdString();
    }

    // Nothing of the working folder is flushed but the file that left it,
    // before its rename.
    const QString work = folder + QStringLiteral("/work");
    // Both saves must exist, so the missing flushes below cannot come from saves that failed.
    ASSERT_TRUE(QFileInfo::exists(work + QStringLiteral("/undo.ini")) &&
                QFileInfo::exists(work + QStringLiteral("/packed.zip")));
    // Matches flushes of the working folder itself (ending ">") or of anything inside it ("/").
    const QStringList workSyncs = calls.filter(QRegularExpression(
        QStringLiteral("^f(data)?sync\\(\\d+<%1[/>]").arg(QRegularExpression::escape(work))));
    EXPECT_EQ(workSyncs.size(), 1) << workSyncs.join(u'\n').toStdString();
    const qsizetype moved = calls.indexOf(QRegularExpression(
        QStringLiteral("rename(at2?)?\\(.*\"%1/snapshot\\.jpg\".*\"%2/snapshot\\.jpg\".*")
            .arg(QRegularExpression::escape(work), QRegularExpression::escape(folder))));
    ASSERT_GE(moved, 0) << calls.join(u'\n').toStdString();
    ASSERT_FALSE(workSyncs.isEmpty());
    EXPECT_TRUE(workSyncs.first().contains(QStringLiteral("/snapshot.jpg>")));
    // The snapshot's flush precedes the rename that moves it out.
    EXPECT_LT(calls.indexOf(workSyncs.first()), moved);
}

} // namespace
