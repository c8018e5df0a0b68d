#include "platform/files/atomic_file.h"

#include "platform/zip/zip_archive.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

constexpr char kNextRunFolder[] = "VOLUMBRA_NEXT_RUN_FOLDER";

class AtomicFileTest : public vtest::TempDirTest {
protected:
    QStringList Names() const {
        QStringList names = QDir(tmp_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    }
    // Sets a file's times well before this process started (no test runs
    // for two hours).
    static void MakeOld(const QString &file) {
        const time_t old = ::time(nullptr) - 7200;
        const struct utimbuf times = {old, old};
        ASSERT_EQ(::utime(QFile::encodeName(file).constData(), &times), 0) << file.toStdString();
    }
    // The id of a process that has ended.
    static pid_t EndedPid() {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(0);
        waitpid(pid, nullptr, 0);
        return pid;
    }
};

TEST_F(AtomicFileTest, ReplacesWholeFilesKeepsPermissionsAndFollowsTheTargetLink) {
    const QString file = Path("a.txt");
    vtest::WriteFileBytes(file, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    {
        AtomicFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new content");
        EXPECT_EQ(vtest::ReadFileBytes(file), QByteArray("old")); // not before the commit
        EXPECT_TRUE(f.commit());
    }
    EXPECT_EQ(vtest::ReadFileBytes(file), QByteArray("new content"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A cancelled or abandoned write leaves the old content and no temporary file.
    {
        AtomicFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
        f.cancelWriting();
        EXPECT_FALSE(f.commit());
    }
    {
        AtomicFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("abandoned");
    }
    EXPECT_EQ(vtest::ReadFileBytes(file), QByteArray("new content"));
    EXPECT_EQ(Names(), QStringList({"a.txt"}));

    // A target that is a link is written through, the link stays.
    ASSERT_TRUE(QFile::link(file, Path("link.txt")));
    AtomicFile through(Path("link.txt"));
    ASSERT_TRUE(through.open(QIODevice::WriteOnly));
    through.write("via link");
    ASSERT_TRUE(through.commit());
    EXPECT_TRUE(QFileInfo(Path("link.txt")).isSymLink());
    EXPECT_EQ(vtest::ReadFileBytes(file), QByteArray("via link"));

    // Nothing replaces a folder, nor lands in a missing one.
    QDir().mkpath(Path("dir"));
    AtomicFile folder(Path("dir"));
    EXPECT_FALSE(folder.open(QIODevice::WriteOnly));
    AtomicFile missing(Path("no/such/file"));
    EXPECT_FALSE(missing.open(QIODevice::WriteOnly));
}

// What the program writes gets the mode the umask gives: a new file, and a
// private temporary file brought into place (renamed, or copied in from
// another file system); a file that is there keeps its own mode, so that a
// private one stays private.
TEST_F(AtomicFileTest, NewFilesTakeTheUmasksModeAndOldOnesKeepTheirs) {
    // Another file system for the temporary files, where the machine has one.
    QTemporaryDir shm(QStringLiteral("/dev/shm/atomic-XXXXXX"));
    struct stat here {}, there {};
    const bool apart = shm.isValid() && ::stat(QFile::encodeName(tmp_.path()).constData(), &here) == 0 &&
                       ::stat(QFile::encodeName(shm.path()).constData(), &there) == 0 && here.st_dev != there.st_dev;
    const auto privateFile = [](const QString &file, const QByteArray &bytes) {
        vtest::WriteFileBytes(file, bytes);
        ::chmod(QFile::encodeName(file).constData(), 0600);
        return file;
    };
    for (const unsigned mask : {022u, 027u}) {
        SCOPED_TRACE(mask);
        const vtest::ScopedUmask umask(mask);
        const int mode = int(0666 & ~mask);
        const QString folder = Path(QString::number(mask));
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            AtomicFile f(folder + QStringLiteral("/new.txt"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("new");
            ASSERT_TRUE(f.commit());
        }
        EXPECT_EQ(vtest::FileMode(folder + QStringLiteral("/new.txt")), mode);
        QStringList froms{folder};
        if (apart)
            froms << shm.path();
        for (const QString &from : froms) {
            SCOPED_TRACE(from.toStdString());
            const QString temp = privateFile(from + QStringLiteral("/temp.jpg"), "picture");
            const QString placed = folder + QStringLiteral("/placed.jpg");
            QString error;
            ASSERT_TRUE(MoveIntoPlace(temp, placed, &error)) << error.toStdString();
            EXPECT_EQ(vtest::FileMode(placed), mode);
            EXPECT_EQ(vtest::ReadFileBytes(placed), QByteArray("picture"));
            EXPECT_FALSE(QFileInfo::exists(temp));
            // Over a private file: it stays private.
            const QString secret = privateFile(folder + QStringLiteral("/secret.ini"), "old");
            ASSERT_TRUE(MoveIntoPlace(privateFile(from + QStringLiteral("/temp.ini"), "new"), secret, &error));
            EXPECT_EQ(vtest::FileMode(secret), 0600);
            EXPECT_EQ(vtest::ReadFileBytes(secret), QByteArray("new"));
            QFile::remove(placed);
            QFile::remove(secret);
        }
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QStringList{QStringLiteral("new.txt")}) << left.join(u' ').toStdString();
    }

    // A move that cannot be made leaves the source where it was.
    const QString temp = privateFile(Path(QStringLiteral("temp.jpg")), "picture");
    QString error;
    EXPECT_FALSE(MoveIntoPlace(temp, Path(QStringLiteral("no/such/placed.jpg")), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("folder.jpg"))));
    EXPECT_FALSE(MoveIntoPlace(temp, Path(QStringLiteral("folder.jpg")), &error));
    EXPECT_EQ(vtest::ReadFileBytes(temp), QByteArray("picture"));
}

TEST_F(AtomicFileTest, FilesFinishedTogetherAppearOnlyAtTheirCommonCommit) {
    const QString a = Path("a.txt"), b = Path("sub/b.txt");
    vtest::WriteFileBytes(a, "old");
    QDir().mkpath(Path("sub"));
    AtomicFile first(a), second(b), again(a);
    for (auto [file, text] : {std::pair{&first, "first"}, {&second, "b"}, {&again, "a again"}}) {
        ASSERT_TRUE(file->open(QIODevice::WriteOnly));
        file->write(text);
        ASSERT_TRUE(file->finishWriting());
    }
    // Finished is not committed: the targets are as they were.
    EXPECT_EQ(vtest::ReadFileBytes(a), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(b));

    // One still being written stops the commit before anything moves.
    AtomicFile open(Path("c.txt"));
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    QStringList committed;
    QString error;
    EXPECT_FALSE(CommitAtomicFiles({&first, &open}, &committed, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(committed.isEmpty());
    EXPECT_EQ(vtest::ReadFileBytes(a), QByteArray("old"));

    ASSERT_TRUE(CommitAtomicFiles({&first, &second, &again}, &committed, &error)) << error.toStdString();
    EXPECT_EQ(committed, QStringList({a, b, a}));
    EXPECT_EQ(vtest::ReadFileBytes(a), QByteArray("a again")); // the later one of a target wins
    EXPECT_EQ(vtest::ReadFileBytes(b), QByteArray("b"));

    // A finished file abandoned, and one committed on its own.
    {
        AtomicFile dropped(a);
        ASSERT_TRUE(dropped.open(QIODevice::WriteOnly));
        dropped.write("dropped");
        ASSERT_TRUE(dropped.finishWriting());
    }
    EXPECT_EQ(vtest::ReadFileBytes(a), QByteArray("a again"));
    AtomicFile single(a);
    ASSERT_TRUE(single.open(QIODevice::WriteOnly));
    single.write("single");
    ASSERT_TRUE(single.finishWriting());
    EXPECT_TRUE(single.commit());
    EXPECT_EQ(vtest::ReadFileBytes(a), QByteArray("single"));
    open.cancelWriting();
    EXPECT_FALSE(open.commit());
    EXPECT_EQ(Names(), QStringList({"a.txt"}));
    EXPECT_EQ(QDir(Path("sub")).entryList(QDir::Files | QDir::Hidden), QStringList({"b.txt"}));
}

TEST_F(AtomicFileTest, ABatchChangesNoTargetBeforeItsCommitAndLeavesNothingWhenDropped) {
    vtest::WriteFileBytes(Path("0.bmp"), "old");
    QString error;
    {
        AtomicFileBatch dropped;
        ASSERT_TRUE(dropped.Add(Path("0.bmp"), "new", &error)) << error.toStdString();
        ASSERT_TRUE(dropped.Add(Path("1.bmp"), "one", &error)) << error.toStdString();
        EXPECT_FALSE(dropped.Add(Path("no/such/2.bmp"), "two", &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(QDir(tmp_.path()).entryList(QDir::Files), QStringList({"0.bmp"})) << "no new name before the commit";
        EXPECT_EQ(vtest::ReadFileBytes(Path("0.bmp")), QByteArray("old"));
    }
    EXPECT_EQ(Names(), QStringList({"0.bmp"})) << "no temporary file left";

    // More files than are flushed one by one: one flush for them all.
    AtomicFileBatch batch;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(batch.Add(Path(QString::number(i) + QStringLiteral(".bmp")), QByteArray::number(i * 11), &error));
    EXPECT_EQ(vtest::ReadFileBytes(Path("0.bmp")), QByteArray("old"));
    ASSERT_TRUE(batch.Commit(&error)) << error.toStdString();
    EXPECT_TRUE(batch.Empty());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(vtest::ReadFileBytes(Path(QString::number(i) + QStringLiteral(".bmp"))), QByteArray::number(i * 11));
    EXPECT_EQ(Names().size(), 6);

    // A target that holds the bytes already stays as it is, time and all.
    MakeOld(Path("1.bmp"));
    MakeOld(Path("2.bmp"));
    const QDateTime old = QFileInfo(Path("1.bmp")).lastModified();
    AtomicFileBatch again;
    bool unchanged[3] = {false, true, true};
    ASSERT_TRUE(again.AddUnlessSame(Path("1.bmp"), "11", &error, &unchanged[0]));
    ASSERT_TRUE(again.AddUnlessSame(Path("2.bmp"), "23", &error, &unchanged[1])); // same size, other bytes
    ASSERT_TRUE(again.AddUnlessSame(Path("7.bmp"), "77", &error, &unchanged[2]));
    EXPECT_TRUE(unchanged[0]);
    EXPECT_FALSE(unchanged[1]);
    EXPECT_FALSE(unchanged[2]);
    // One known to hold its bytes is named with the others and not read.
    again.Keep(Path("0.bmp"));
    EXPECT_EQ(again.Targets(), QStringList({Path("1.bmp"), Path("2.bmp"), Path("7.bmp"), Path("0.bmp")}));
    ASSERT_TRUE(again.Commit(&error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(Path("1.bmp")).lastModified(), old);
    EXPECT_NE(QFileInfo(Path("2.bmp")).lastModified(), old);
    EXPECT_EQ(vtest::ReadFileBytes(Path("2.bmp")), QByteArray("23"));
    EXPECT_EQ(vtest::ReadFileBytes(Path("7.bmp")), QByteArray("77"));
    EXPECT_EQ(Names().size(), 7);
}

TEST_F(AtomicFileTest, ALargeFileRenamedOverIsFreedAfterwardsAndAFailedRenameKeepsIt) {
    const QString target = Path("big.vbk"), temp = Path("new.part");
    const QByteArray old(16 << 20, 'o');
    vtest::WriteFileBytes(target, old);
    QString error;
    EXPECT_FALSE(RenameOverReleasingLater(Path("missing.part"), target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Names(), QStringList({"big.vbk"})) << "no second name left";
    EXPECT_EQ(vtest::ReadFileBytes(target), old);

    // Renamed over, or committed over (the atomic write's last step).
    for (const bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "committed" : "renamed");
        vtest::WriteFileBytes(target, old);
        const QByteArray bytes = committed ? "committed" : "new";
        if (committed) {
            AtomicFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
            ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        } else {
            vtest::WriteFileBytes(temp, bytes);
            ASSERT_TRUE(RenameOverReleasingLater(temp, target, &error)) << error.toStdString();
        }
        EXPECT_EQ(vtest::ReadFileBytes(target), bytes);
        // The old content's second name goes on another thread.
        for (int i = 0; i < 500 && Names().size() > 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(Names(), QStringList({"big.vbk"}));
    }
}

TEST_F(AtomicFileTest, LeftoversOfKilledSavesGoAtTheNextSaveInTheirFolder) {
    const pid_t ended = EndedPid();
    const QString stale = Path(QStringLiteral(".a.txt.%1-0000abcd.vtmp").arg(ended));
    const QString recent = Path(QStringLiteral(".b.txt.%1-0000abcd.vtmp").arg(ended));
    const QString writing = Path(QStringLiteral(".c.txt.%1-0000abcd.vtmp").arg(getppid()));
    const QString foreign = Path("notes.vtmp");
    for (const QString &f : {stale, recent, writing, foreign})
        vtest::WriteFileBytes(f, "x");
    for (const QString &f : {stale, writing, foreign})
        MakeOld(f);

    AtomicFile save(Path("a.txt"));
    ASSERT_TRUE(save.open(QIODevice::WriteOnly));
    ASSERT_TRUE(save.commit());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(recent));  // newer than this process: maybe a save of now
    EXPECT_TRUE(QFileInfo::exists(writing)); // its writer still runs
    EXPECT_TRUE(QFileInfo::exists(foreign)); // not one of ours
}

TEST_F(AtomicFileTest, AKilledZipSaveLeavesTheArchiveAndOnlyATemporaryFileThatTheNextSaveRemoves) {
    const QString archive = Path("project.zip");
    {
        ZipArchive zip(archive, ZipArchive::OpenMode::Create);
        zip.AddData("old", "project.dat", {});
        zip.Commit();
    }
    const QByteArray before = vtest::ReadFileBytes(archive);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Commit a large archive; the parent kills this process while it writes.
        close(ready[0]);
        ZipArchive zip(archive, ZipArchive::OpenMode::Create);
        QByteArray big(200 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < big.size(); i += 4096)
            big[i] = char(i * 31);
        zip.AddData(big, "big.bin", {}, ZipMethod::Deflate);
        (void)!write(ready[1], "go", 2);
        zip.Commit();
        _exit(0);
    }
    close(ready[1]);
    char go[2];
    ASSERT_EQ(read(ready[0], go, 2), 2);
    close(ready[0]);
    // Kill it as soon as its temporary file is there.
    QStringList temps;
    for (int i = 0; i < 2000 && temps.isEmpty(); ++i) {
        temps = QDir(tmp_.path()).entryList({QStringLiteral(".project.zip.*.vtmp")}, QDir::Files | QDir::Hidden);
        if (temps.isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_EQ(temps.size(), 1) << "the save never began";
    EXPECT_EQ(vtest::ReadFileBytes(archive), before);
    EXPECT_EQ(Names(), QStringList({temps[0], "project.zip"})); // nothing else left behind

    // The next run's first save in that folder removes it.
    MakeOld(Path(temps[0]));
    qputenv(kNextRunFolder, tmp_.path().toLocal8Bit());
    const vtest::ToolResult next = vtest::RunTool(QCoreApplication::applicationFilePath(),
                                                  {"--gtest_filter=AtomicFileTest.NextRunSavesAnArchive"});
    qunsetenv(kNextRunFolder);
    EXPECT_EQ(next.exitCode, 0) << next.out.constData();
    EXPECT_EQ(Names(), QStringList({"other.zip", "project.zip"}));
}

// Run by the test above as a process of its own.
TEST_F(AtomicFileTest, NextRunSavesAnArchive) {
    if (!qEnvironmentVariableIsSet(kNextRunFolder))
        return;
    ZipArchive zip(qEnvironmentVariable(kNextRunFolder) + QStringLiteral("/other.zip"), ZipArchive::OpenMode::Create);
    zip.AddData("x", "x.txt", {});
    zip.Commit();
}

} // namespace
