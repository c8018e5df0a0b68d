/*
 * Checks archive inspection against files built in each test's temporary folder. MakeHome writes a
 * small project folder with an index, two element files and a thumbnail, and Pack zips it with a
 * chosen password. The tests cover archive kinds with and without a comment, reading the index,
 * matching entries, verifying good, damaged and mismatched archives, and reading comments and
 * thumbnails. The two tests that use the zip tool, and the thumbnail test that uses python3, show
 * that archives made outside this code are handled too. They are skipped when those tools are
 * absent.
 */
#include "core/formats/archive_inspection.h"

#include "core/environment/placeholders.h"
#include "core/formats/pc1.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "core/util/secrets.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

namespace {

// Path(name) gives a location under the fixture's temporary folder.
class ArchiveInspectionTest : public vtest::TempDirTest {
protected:
    // A working folder with an index listing two element files and a background.
    QString MakeHome() {
        // Index sections: "bgd" is skipped as an unknown kind. The "img" position
        // "10;20;30.5;40,25;0" gives width 30.5 and height 40.25. "TXT" is read as text, and its
        // "x" and empty fields give 0 for both sizes.
        const QString home = Path("home");
        vtest::WriteFileBytes(home + "/project.dat",
                              "[common]\r\nversion=4\r\n\r\n"
                              "[0;bgd;b1]\r\ndata={home}\\b1\r\n\r\n"
                              "[2;img;e1]\r\ndata={home}\\e1\r\nposition=10;20;30.5;40,25;0\r\n\r\n"
                              "[3;TXT;t1]\r\ndata={home}\\t1\r\nposition=1;2;x;;0\r\n");
        // A fixed formula gives 700 repeatable bytes that do not compress well. The verify tests
        // rely on that exact size.
        QByteArray noise(700, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + (i >> 3) * 104729) % 251);
        vtest::WriteFileBytes(home + "/e1.image", noise);
        vtest::WriteFileBytes(home + "/t1.text", "{\\rtf1 text}");
        vtest::WriteFileBytes(home + "/0.bmp", QByteArray(100, 'b'));
        return home;
    }
    // The whole home folder, including project.dat and 0.bmp, goes into the archive under the
    // given password.
    QString Pack(const QString &home, const QString &name, const QByteArray &password) {
        const QString file = Path(name);
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddFolder(home, password, {".jpg", ".jpeg"});
        zip.Commit();
        return file;
    }
};

TEST_F(ArchiveInspectionTest, PasswordIsTheWindows1252Bytes) {
    const QByteArray pw = ProjectArchivePassword();
    // Each non-ASCII letter becomes one Windows-1252 byte, so the password is 22 bytes long rather
    // than its longer UTF-8 form. The three checked positions are those single-byte letters.
    EXPECT_EQ(pw.size(), 22);
    EXPECT_EQ(pw, WideToCodePage(QString::fromUtf8("mv406\u00e41,.hux5ta8612j\u00f6\u00fc"), 1252));
    EXPECT_EQ(quint8(pw[5]), 0xE4);
    EXPECT_EQ(quint8(pw[20]), 0xF6);
    EXPECT_EQ(quint8(pw[21]), 0xFC);
}

// A one-byte file, a text file and a missing file all fail BeginsWithPk and give 0. A comment-less
// ZIP gives 1 only when it contains project.dat, matched case-insensitively ("Project.DAT" here).
// Otherwise it gives 0.
TEST_F(ArchiveInspectionTest, KindsWithoutComment) {
    vtest::WriteFileBytes(Path("one.vbk"), "P");
    vtest::WriteFileBytes(Path("text.vbk"), "just some text");
    {
        ZipArchive zip(Path("v1.vbk"), ZipArchive::OpenMode::Create);
        zip.AddData("[common]", "Project.DAT", ProjectArchivePassword());
        zip.Commit();
    }
    {
        ZipArchive zip(Path("other.zip"), ZipArchive::OpenMode::Create);
        zip.AddData("x", "readme.txt", {});
        zip.Commit();
    }
    const struct {
        const char *file;
        int kind;
    } cases[] = {{"one.vbk", 0}, {"text.vbk", 0}, {"missing.vbk", 0}, {"v1.vbk", 1}, {"other.zip", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(GetArchiveVersion(Path(c.file)), c.kind) << c.file;

    // Begins with "PK" but has no ZIP directory, so the zip error surfaces as EFormatError.
    vtest::WriteFileBytes(Path("broken.vbk"), "PK\x03\x04 and then nothing of a zip");
    EXPECT_THROW(GetArchiveVersion(Path("broken.vbk")), EFormatError);
}

TEST_F(ArchiveInspectionTest, ReadArchiveIndexListsElementFiles) {
    const QString home = MakeHome();
    vtest::WriteFileBytes(home + "/project.dat",
                          vtest::ReadFileBytes(home + "/project.dat") +
                              "\r\n[4;img;empty]\r\ndata=\r\n"
                              "[5;spi;gone]\r\ndata=x\r\n"
                              "[6;img;../home/e1]\r\ndata=x\r\n"
                              "[7]\r\ndata=x\r\n"
                              "[8;img;e1]\r\ndata={ArchiveTestNothing}\r\n");
    // "data" counts after its placeholders are expanded.
    RegisterVirtualPath(QStringLiteral("archivetestnothing"), QString(), 0);
    // The placeholder entry shows that earlier contents are discarded.
    TZuOFileArray files;
    files.push_back({});
    ReadArchiveIndex(home + "/project.dat", home, files);
    // Four records remain: e1, t1, the missing spine "gone", and "../home/e1". The empty data, the
    // kindless [7] and the data that expands to nothing are dropped.
    ASSERT_EQ(files.size(), 4u);

    EXPECT_EQ(files[0].FileName, home + "/e1.image");
    EXPECT_EQ(files[0].Kind, 0);
    EXPECT_FALSE(files[0].Missing);
    EXPECT_EQ(files[0].Size, 700);
    EXPECT_FLOAT_EQ(files[0].Width, 30.5f);
    EXPECT_FLOAT_EQ(files[0].Height, 40.25f);

    EXPECT_EQ(files[1].FileName, home + "/t1.text");
    EXPECT_EQ(files[1].Kind, 1);
    // "{\rtf1 text}" is 12 bytes. Its position fields "x" and "" both give 0.
    EXPECT_EQ(files[1].Size, 12);
    EXPECT_FLOAT_EQ(files[1].Width, 0);
    EXPECT_FLOAT_EQ(files[1].Height, 0);

    EXPECT_EQ(files[2].Kind, 2);
    EXPECT_TRUE(files[2].Missing);
    EXPECT_LT(files[2].Size, 0);

    // An id that is no plain name never reaches the file system.
    EXPECT_TRUE(files[3].Missing);

    ReadArchiveIndex(Path("no-index.dat"), home, files);
    EXPECT_TRUE(files.empty());
}

// Matching is exact in name, including case, and in size, and a file marked missing fails on its
// own.
TEST_F(ArchiveInspectionTest, CheckArchiveEntriesTable) {
    const QList<ZipEntry> entries = {{"e1.image", 700}, {"t1.text", 12}};
    auto file = [](const char *name, qint64 size, bool missing = false) {
        TZuOFile f;
        f.FileName = name;
        f.Size = size;
        f.Missing = missing;
        return f;
    };
    EXPECT_TRUE(CheckArchiveEntries(entries, {}));
    EXPECT_TRUE(CheckArchiveEntries(entries, {file("e1.image", 700), file("t1.text", 12)}));
    EXPECT_FALSE(CheckArchiveEntries(entries, {file("e1.image", 700, true)}));
    EXPECT_FALSE(CheckArchiveEntries(entries, {file("E1.image", 700)}));
    EXPECT_FALSE(CheckArchiveEntries(entries, {file("e1.image", 701)}));
    // Fails because of the negative size, even though an entry with the same name and size exists.
    EXPECT_FALSE(CheckArchiveEntries({{"neg", -1}}, {file("neg", -1)}));
    EXPECT_FALSE(CheckArchiveEntries({}, {file("e1.image", 700)}));
}

TEST_F(ArchiveInspectionTest, VerifyProjectArchive) {
    const QString home = MakeHome();
    const QString good = Pack(home, "good.vbk", ProjectArchivePassword());
    EXPECT_TRUE(VerifyProjectArchive(home, good));
    // A trailing slash on the folder still gives relative names such as "e1.image".
    EXPECT_TRUE(VerifyProjectArchive(home + "/", good));

    // Another password.
    const QByteArray utf8 = QString::fromLatin1(ProjectArchivePassword()).toUtf8();
    EXPECT_FALSE(VerifyProjectArchive(home, Pack(home, "utf8.vbk", utf8)));
    EXPECT_FALSE(VerifyProjectArchive(home, Path("missing.vbk")));

    // A damaged entry fails the test extraction.
    QByteArray bytes = vtest::ReadFileBytes(good);
    // 8 skips the name "e1.image", and the byte flipped lies 312 bytes further on, inside that
    // entry's stored data. XOR with 0x55 always changes it.
    const int data = bytes.indexOf("e1.image") + 8 + 12 + 300;
    bytes[data] = char(bytes[data] ^ 0x55);
    vtest::WriteFileBytes(Path("damaged.vbk"), bytes);
    EXPECT_FALSE(VerifyProjectArchive(home, Path("damaged.vbk")));

    // An element file that the archive lacks, or holds with another size.
    vtest::WriteFileBytes(home + "/e1.image", QByteArray(701, 'i'));
    EXPECT_FALSE(VerifyProjectArchive(home, good));
    QFile::remove(home + "/e1.image");
    EXPECT_FALSE(VerifyProjectArchive(home, good));
}

// Without a comment, an archive from the zip tool is kind 1 because it holds project.dat. Since
// zip runs inside home with ".", its entry names are relative and pass verification.
TEST_F(ArchiveInspectionTest, ArchivesOfDebianZipAreRecognisedAndVerified) {
    VTEST_REQUIRE_TOOL("zip");
    VTEST_REQUIRE_TOOL("python3");
    const QString home = MakeHome();
    // zip gets the password as raw bytes through Python (QProcess would send UTF-8).
    const QString script = QStringLiteral(
        "import subprocess, sys\n"
        "pw = bytes.fromhex(sys.argv[1])\n"
        "sys.exit(subprocess.run(['zip', '-q', '-r', '-P', pw, sys.argv[2], '.']).returncode)\n");
    // The password is passed as hex and turned back into bytes inside Python, so no text encoding
    // stands between it and zip.
    const vtest::ToolResult made = vtest::RunTool(
        "python3", {"-c", script, QString::fromLatin1(ProjectArchivePassword().toHex()), Path("zip.vbk")},
        {}, 60000, home);
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    EXPECT_EQ(GetArchiveVersion(Path("zip.vbk")), kArchiveV1);
    EXPECT_TRUE(VerifyProjectArchive(home, Path("zip.vbk")));
}

// A CR LF is inserted into the middle of each comment's letters. Each text still gives its kind,
// which shows the line breaks are removed before deciphering.
TEST_F(ArchiveInspectionTest, KindsFromTheScrambledComment) {
    const struct {
        QString text;
        int kind;
    } cases[] = {
        {"[common]\r\nversion=5\r\nlicenseid=QJ", 5},
        {"[common]\r\nversion=4\r\nprojectfiles=x", 4},
        {"[common]\r\nversion=3", 3},
        {"[common]\r\nversion=21", 2}, // a substring search
        {"[order]\r\nversion=3\r\ntitle=\u05e9", 102},
        {"[order]\r\nversion=2", 101},
        {"[order]\nversion=3", 100},
        {"anything else", 100},
    };
    const QByteArray key = SecretBytes(TSecret::Pc1ArchiveKey);
    int i = 0;
    for (const auto &c : cases) {
        // Only this ciphering is under test; every archive also holds project.dat.
        QByteArray letters = Pc1EncryptWide(c.text, key);
        // Writers may break the comment into lines; readers drop every CR LF.
        letters.insert(letters.size() / 2, "\r\n");
        const QString file = Path(QString("k%1.vbk").arg(i++));
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData("[common]", "project.dat", ProjectArchivePassword());
        zip.SetComment(letters);
        zip.Commit();
        EXPECT_EQ(GetArchiveVersion(file), c.kind) << c.text.toStdString();
    }
}

// zip's -z option reads the comment from standard input, here the ciphered letters followed by a
// line feed. The result must still be recognised as kind 5.
TEST_F(ArchiveInspectionTest, DebianZipWithScrambledCommentIsKindFiveAndVerified) {
    VTEST_REQUIRE_TOOL("zip");
    VTEST_REQUIRE_TOOL("python3");
    const QString home = MakeHome();
    const QByteArray comment =
        Pc1EncryptWide("[common]\r\nversion=5\r\ncomment=", SecretBytes(TSecret::Pc1ArchiveKey));
    const QString script = QStringLiteral(
        "import subprocess, sys\n"
        "pw = bytes.fromhex(sys.argv[1])\n"
        "r = subprocess.run(['zip', '-q', '-r', '-P', pw, '-z', sys.argv[2], '.'],\n"
        "                   input=sys.stdin.buffer.read())\n"
        "sys.exit(r.returncode)\n");
    const vtest::ToolResult made = vtest::RunTool(
        "python3", {"-c", script, QString::fromLatin1(ProjectArchivePassword().toHex()), Path("z5.vbk")},
        comment + "\n", 60000, home);
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    EXPECT_EQ(GetArchiveVersion(Path("z5.vbk")), kArchiveProjectV5);
    EXPECT_TRUE(VerifyProjectArchive(home, Path("z5.vbk")));
}

// The comment holds a non-ASCII letter, and CR LF is inserted at offset 10. The read text must
// come back exactly as written.
TEST_F(ArchiveInspectionTest, CommentTextOfAnArchive) {
    const QString file = Path("c.vbk");
    {
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData("[common]", "project.dat", ProjectArchivePassword());
        QByteArray letters = Pc1EncryptWide("[common]\r\nversion=5\r\ncomment=\u05e9", SecretBytes(TSecret::Pc1ArchiveKey));
        letters.insert(10, "\r\n");
        zip.SetComment(letters);
        zip.Commit();
    }
    EXPECT_EQ(ReadArchiveComment(file), QString("[common]\r\nversion=5\r\ncomment=\u05e9"));
    // Missing, not a ZIP, a ZIP without comment: nothing, and no exception.
    EXPECT_EQ(ReadArchiveComment(Path("none.vbk")), QString());
    vtest::WriteFileBytes(Path("pk.vbk"), "PK\x03\x04 broken");
    // A file that starts with "PK" but is broken gives empty here, while GetArchiveVersion would
    // raise.
    EXPECT_EQ(ReadArchiveComment(Path("pk.vbk")), QString());
    {
        ZipArchive zip(Path("plain.vbk"), ZipArchive::OpenMode::Create);
        zip.AddData("x", "project.dat", {});
        zip.Commit();
    }
    EXPECT_EQ(ReadArchiveComment(Path("plain.vbk")), QString());
}

// Thumbnails from hostile archives land in the folder under their base
// names only; links, folders, other names and unreadable entries stay out.
TEST_F(ArchiveInspectionTest, ThumbnailsStayInTheirFolder) {
    VTEST_REQUIRE_TOOL("python3");
    // Base names: "../0.bmp", "/abs/1.bmp", "sub\2.bmp" and "pages/3.BMP" give 0.bmp, 1.bmp, 2.bmp
    // and 3.BMP, and "12.bmp" is taken as well. "x.bmp" and "4.bmp.txt" fail the digits pattern,
    // the symbolic link "5.bmp" is skipped, and so is the folder "6.bmp/".
    const QString script = QStringLiteral(
        "import zipfile, sys\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "for name in ['../0.bmp', '/abs/1.bmp', 'sub\\\\2.bmp', 'pages/3.BMP', 'x.bmp', '4.bmp.txt', '12.bmp']:\n"
        "    z.writestr(zipfile.ZipInfo(name), b'BM' + name.encode())\n"
        "link = zipfile.ZipInfo('5.bmp')\n"
        "link.create_system = 3\n"
        "link.external_attr = (0o120777 << 16)\n"
        "z.writestr(link, '../../outside.bmp')\n"
        "z.writestr(zipfile.ZipInfo('6.bmp/'), b'')\n"
        "z.close()\n");
    const QString archive = Path("hostile.vbk");
    const vtest::ToolResult made = vtest::RunTool("python3", {"-c", script, archive});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    const QString folder = Path("thumbs/inner");
    QDir().mkpath(folder);
    QStringList written = ExtractArchiveThumbnails(archive, folder);
    for (QString &w : written)
        w = QFileInfo(w).fileName();
    written.sort();
    EXPECT_EQ(written, (QStringList{"0.bmp", "1.bmp", "12.bmp", "2.bmp", "3.BMP"}));
    // The stored bytes are "BM" followed by the entry's full stored name, which shows which entry
    // produced the file.
    EXPECT_EQ(vtest::ReadFileBytes(folder + "/0.bmp"), QByteArray("BM../0.bmp"));
    QStringList everything;
    // Lists everything below "thumbs", including hidden entries, so any file written outside
    // "inner" would show up.
    QDirIterator it(Path("thumbs"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        everything << QDir(Path("thumbs")).relativeFilePath(it.next());
    everything.sort();
    EXPECT_EQ(everything, (QStringList{"inner", "inner/0.bmp", "inner/1.bmp", "inner/12.bmp", "inner/2.bmp", "inner/3.BMP"}));
    EXPECT_FALSE(QFileInfo::exists(Path("0.bmp")));
    EXPECT_FALSE(QFileInfo::exists(Path("outside.bmp")));
    // Not an archive: nothing.
    EXPECT_TRUE(ExtractArchiveThumbnails(Path("missing.vbk"), folder).isEmpty());
}

// An archive holding more thumbnails than allowed gives the first ones; an
// entry above the size limit is left out.
TEST_F(ArchiveInspectionTest, ThumbnailCountAndSizeAreLimited) {
    const QString archive = Path("many.vbk");
    {
        ZipArchive zip(archive, ZipArchive::OpenMode::Create);
        // One byte over the size limit, so it is skipped and takes no place in the count.
        zip.AddData(QByteArray(kMaxArchiveThumbnailSize + 1, '\0'), "0.bmp", ProjectArchivePassword());
        // Bytes that do not shrink, so the ZIP layer's ratio guard stays out of it.
        QByteArray full(kMaxArchiveThumbnailSize, Qt::Uninitialized);
        QRandomGenerator random(31);
        random.fillRange(reinterpret_cast<quint32 *>(full.data()), full.size() / 4);
        // Exactly at the limit and stored without compression, so it is taken and counts as the
        // first of the 1000.
        zip.AddData(full, "1.bmp", ProjectArchivePassword(), ZipMethod::Store);
        for (int i = 2; i < kMaxArchiveThumbnails + 5; ++i)
            zip.AddData("BM", QString("%1.bmp").arg(i), ProjectArchivePassword(), ZipMethod::Store);
        zip.Commit();
    }
    QDir().mkpath(Path("many"));
    // 1.bmp through 1000.bmp fill the limit, so 1001.bmp through 1004.bmp are left out.
    EXPECT_EQ(ExtractArchiveThumbnails(archive, Path("many")).size(), kMaxArchiveThumbnails);
    EXPECT_FALSE(QFileInfo::exists(Path("many/0.bmp")));
    EXPECT_EQ(QFileInfo(Path("many/1.bmp")).size(), kMaxArchiveThumbnailSize);
    EXPECT_TRUE(QFileInfo::exists(Path("many/1000.bmp")));
    EXPECT_FALSE(QFileInfo::exists(Path("many/1001.bmp")));
}

} // namespace
