// Writing a file to an image-file drive of libburn ("stdio:"), judged by
// xorriso; the comparison read back from the disc; drives that refuse.

#include "platform/cdburn/cd_burner.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <sys/stat.h>

namespace {

// Threads of libburn still alive, by the name they are started under.
int BurnThreads() { return vtest::ThreadsNamed("volumbra-burn"); }

class CdBurner : public vtest::TempDirTest {
protected:
    // Writes File as Name onto a new image-file disc; true when it went well.
    bool Burn(TCdBurner &burner, const QString &disc, const QString &file, const QString &name,
              std::vector<int> *seen = nullptr) {
        if (!burner.Open(QStringLiteral("stdio:") + disc) || !burner.IsBlankDiscLoaded())
            return false;
        if (!burner.StartWrite(file, name, QStringLiteral("Volumbra")))
            return false;
        QElapsedTimer timer;
        timer.start();
        int percent = 0;
        TCdBurner::TWriteState state;
        while ((state = burner.PollWrite(percent)) == TCdBurner::TWriteState::Writing && timer.elapsed() < 60000) {
            if (seen)
                seen->push_back(percent);
            writerThreads = std::max(writerThreads, BurnThreads());
            QThread::msleep(5);
        }
        if (seen)
            seen->push_back(percent);
        return state == TCdBurner::TWriteState::Done;
    }
    int writerThreads = 0;
    QString Payload(const QString &name, int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator rng(7);
        for (char &c : bytes)
            c = char(rng.generate() & 0xFF);
        vtest::WriteFileBytes(Path(name), bytes);
        return Path(name);
    }
};

TEST_F(CdBurner, WritesOneFileThatXorrisoReadsBack) {
    VTEST_REQUIRE_TOOL("xorriso");
    TCdBurner burner;
    ASSERT_TRUE(burner.Initialize()) << burner.LastError().toStdString();
    const QString order = Payload(QStringLiteral("Trip \u05d8\u05d9\u05d5\u05dc.zuo"), 3 * 1024 * 1024 + 123);
    const QString disc = Path(QStringLiteral("disc.iso"));
    std::vector<int> seen;
    ASSERT_TRUE(Burn(burner, disc, order, QStringLiteral("order.zuo"), &seen)) << burner.LastError().toStdString();
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(writerThreads, 1) << "the write runs on a thread the burner can wait for";

    // The disc is read back by the drive itself, then by xorriso.
    EXPECT_TRUE(burner.VerifyFile(order, QStringLiteral("order.zuo")));
    vtest::WriteFileBytes(Path(QStringLiteral("other.zuo")), vtest::ReadFileBytes(order).replace(1000, 1, "\x01"));
    EXPECT_FALSE(burner.VerifyFile(Path(QStringLiteral("other.zuo")), QStringLiteral("order.zuo")));
    EXPECT_FALSE(burner.VerifyFile(order, QStringLiteral("missing.zuo")));
    int calls = 0;
    EXPECT_FALSE(burner.VerifyFile(order, QStringLiteral("order.zuo"), [&calls](int) { return ++calls < 2; }))
        << "a stopped comparison is no success";
    burner.Close();

    const vtest::ToolResult listed = vtest::RunTool("xorriso", {"-indev", disc, "-ls", "/"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.constData();
    EXPECT_TRUE(listed.out.contains("'order.zuo'")) << listed.out.constData();
    const QString out = Path(QStringLiteral("extracted.zuo"));
    const vtest::ToolResult extracted =
        vtest::RunTool("xorriso", {"-osirrox", "on", "-indev", disc, "-extract", "/order.zuo", out});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err.constData();
    EXPECT_EQ(vtest::ReadFileBytes(out), vtest::ReadFileBytes(order));
}

// What a disc needs and has, as the image file drive's file system and the
// written image tell: the image's size before anything is written, and the
// free space df reports for the drive's folder.
TEST_F(CdBurner, ImageSizeAndFreeSpaceBeforeWriting) {
    VTEST_REQUIRE_TOOL("df");
    TCdBurner burner;
    ASSERT_TRUE(burner.Initialize());
    const QString order = Payload(QStringLiteral("a.zuo"), 700000);
    EXPECT_EQ(burner.AvailableSpace(), -1) << "no drive taken";
    const qint64 size = burner.ImageSize(order, QStringLiteral("a.zuo"), QStringLiteral("Volumbra"));
    EXPECT_GE(size, 700000);
    EXPECT_EQ(size % 2048, 0);
    EXPECT_EQ(burner.ImageSize(Path(QStringLiteral("missing.zuo")), QStringLiteral("m.zuo"), QStringLiteral("V")), -1);

    const QString disc = Path(QStringLiteral("disc.iso"));
    ASSERT_TRUE(burner.Open(QStringLiteral("stdio:") + disc));
    const qint64 space = burner.AvailableSpace();
    const vtest::ToolResult df = vtest::RunTool(QStringLiteral("df"), {QStringLiteral("--output=avail"),
                                                                       QStringLiteral("-B1"), Path(QString())});
    ASSERT_EQ(df.exitCode, 0);
    const qint64 avail = df.out.split('\n').value(1).trimmed().toLongLong();
    ASSERT_GT(avail, 0) << df.out.constData();
    // Other programs write on this file system meanwhile.
    EXPECT_NEAR(double(space), double(avail), std::max(double(avail) * 0.01, 64.0 * 1024 * 1024));
    // Nothing was written by asking.
    EXPECT_FALSE(QFileInfo::exists(disc) && QFileInfo(disc).size() > 0);

    // The written image is the size asked before.
    burner.Close();
    ASSERT_TRUE(Burn(burner, disc, order, QStringLiteral("a.zuo"))) << burner.LastError().toStdString();
    burner.Close();
    EXPECT_EQ(QFileInfo(disc).size(), size);
}

// An image-file drive writes only into a regular file or a new name in an
// existing folder, judged after its links are resolved.
TEST_F(CdBurner, AnImageFileDriveIsARegularFileOrANewOne) {
    const QString folder = QFileInfo(Path(QStringLiteral("."))).canonicalFilePath();
    vtest::WriteFileBytes(Path(QStringLiteral("old.iso")), "x");
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("folder.iso"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), Path(QStringLiteral("null.iso"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev"), Path(QStringLiteral("dev"))));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("old.iso")), Path(QStringLiteral("linked.iso"))));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("gone.iso")), Path(QStringLiteral("dangling.iso"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("pipe.iso"))).constData(), 0600), 0);
    // A block device where the machine has one (never opened here).
    QString block;
    for (const QFileInfo &f : QDir(QStringLiteral("/dev")).entryInfoList(QDir::System | QDir::Files)) {
        struct stat st {};
        if (::stat(QFile::encodeName(f.filePath()).constData(), &st) == 0 && S_ISBLK(st.st_mode)) {
            block = f.filePath();
            break;
        }
    }
    // What is written, where it is accepted: the path with its links resolved.
    const QString old = folder + QStringLiteral("/old.iso"), fresh = folder + QStringLiteral("/new.iso");
    const struct {
        QString path, written;
    } cases[] = {
        {Path(QStringLiteral("old.iso")), old},
        {Path(QStringLiteral("new.iso")), fresh},
        {Path(QStringLiteral("x/../new.iso")), fresh},
        {Path(QStringLiteral("linked.iso")), old},
        {Path(QStringLiteral("missing/new.iso")), {}},
        {QStringLiteral("/dev/null"), {}},
        {QStringLiteral("/dev/zero"), {}},
        {block, {}},
        {Path(QStringLiteral("null.iso")), {}},
        {Path(QStringLiteral("dev/null")), {}},
        {Path(QStringLiteral("dangling.iso")), {}},
        {Path(QStringLiteral("folder.iso")), {}},
        {Path(QStringLiteral("pipe.iso")), {}},
        {Path(QStringLiteral("old.iso/disc.iso")), {}},
        {QStringLiteral("disc.iso"), {}},
        {Path(QStringLiteral("new.iso/")), {}},
        {QString(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString why;
        const QString written = TCdBurner::ImageFileOf(c.path, &why);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(why.isEmpty(), !c.written.isEmpty()) << why.toStdString();
    }

    // Open takes no drive the check refuses, and says why.
    TCdBurner burner;
    ASSERT_TRUE(burner.Initialize());
    for (const QString &path : {QStringLiteral("/dev/null"), Path(QStringLiteral("null.iso")),
                                Path(QStringLiteral("pipe.iso")), Path(QStringLiteral("missing/new.iso"))}) {
        EXPECT_FALSE(burner.Open(QStringLiteral("stdio:") + path)) << path.toStdString();
        EXPECT_FALSE(burner.IsOpen());
        EXPECT_TRUE(burner.LastError().contains(path)) << burner.LastError().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("missing")))) << "a folder was made";
}

TEST_F(CdBurner, DrivesThatCannotBeTakenRefuse) {
    TCdBurner burner;
    ASSERT_TRUE(burner.Initialize());
    const QString order = Payload(QStringLiteral("a.zuo"), 5000);
    const QString disc = Path(QStringLiteral("disc.iso"));
    ASSERT_TRUE(Burn(burner, disc, order, QStringLiteral("a.zuo")));
    // The written disc reads back as the file.
    EXPECT_TRUE(burner.VerifyFile(order, QStringLiteral("a.zuo")));
    burner.Close();

    EXPECT_FALSE(burner.Open(QStringLiteral("stdio:") + Path(QStringLiteral("no/such/folder/disc.iso"))));
    EXPECT_FALSE(burner.Open(QString()));
    EXPECT_FALSE(burner.IsOpen());
    EXPECT_FALSE(burner.StartWrite(order, QStringLiteral("a.zuo"), QStringLiteral("V")));
    int percent = 0;
    EXPECT_EQ(burner.PollWrite(percent), TCdBurner::TWriteState::Failed);
    // A machine without writers lists none (a build machine has no drive).
    for (const TCdDevice &d : burner.ScanWriters())
        EXPECT_FALSE(d.Address.isEmpty());
}

// The program's crash handler keeps its signals once the burning libraries
// have started and written a disc.
void SentinelHandler(int) {}

TEST_F(CdBurner, TheCrashHandlerKeepsItsSignals) {
    struct sigaction ours {}, before {}, now {};
    ours.sa_handler = SentinelHandler;
    sigemptyset(&ours.sa_mask);
    ASSERT_EQ(sigaction(SIGSEGV, &ours, &before), 0);
    {
        TCdBurner burner;
        ASSERT_TRUE(burner.Initialize());
        burner.ScanWriters();
        const QString order = Payload(QStringLiteral("s.zuo"), 3000);
        EXPECT_TRUE(Burn(burner, Path(QStringLiteral("s.iso")), order, QStringLiteral("s.zuo")));
        ASSERT_EQ(sigaction(SIGSEGV, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, &SentinelHandler);
        // The drive is freed only once the write's own threads have ended.
        burner.Close();
        EXPECT_EQ(BurnThreads(), 0);
    }
    ASSERT_EQ(sigaction(SIGSEGV, &before, nullptr), 0);
}

} // namespace
