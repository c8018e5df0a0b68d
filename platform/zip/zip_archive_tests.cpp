/*
 * Tests ZipArchive end to end: it writes archives with passwords, stored and deflated entries and
 * comments, then reads, tests and extracts them, and cross-checks the results with unzip, zipinfo,
 * 7z, Python's zipfile and Debian's zip where these tools are present. Small builders assemble raw
 * local headers, directory records and end records by hand, so hostile archives can be fed to the
 * reader: overlapping data, inflation bombs, patched sizes and damaged bytes. The later tests
 * cover progress reports and cancelling, the check run by a commit, extraction spread over
 * threads, late extraction through pending files, and reuse of entries already stored in an
 * earlier archive.
 */
#include "platform/zip/zip_archive.h"

#include "platform/files/pending_files.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The project-archive password as the labs' tools expect it: Windows-1252 bytes.
const QByteArray kPassword("mv406\xe4"
                           "1,.hux5ta8612j\xf6\xfc");

using vtest::RunToolWithBytes;

// Raw ZIP records, for archives no honest writer makes.
using vtest::LittleEndian16;
using vtest::LittleEndian32;
// Two-byte little-endian field as ZIP records store it; the short name keeps the record builders
// below readable.
QByteArray U16(quint16 v) { return LittleEndian16(v); }
// Four-byte little-endian field, used for signatures, checksums, sizes and offsets.
QByteArray U32(quint32 v) { return LittleEndian32(v); }

// One entry as it will be laid out in a hand-made archive; its fields feed both the local header
// and the directory record, so both agree unless a test patches them afterwards.
struct RawEntry {
    QByteArray name;
    QByteArray data; // as stored
    // ZIP method number: 0 for stored, 8 for deflated.
    quint16 method = 0;
    // CRC-32 of the uncompressed content, as zlib's crc32 computes it from a start value of 0.
    quint32 crc = 0;
    quint32 size = 0; // uncompressed
};

// A stored entry: the data is the content itself, and the checksum and size are taken from it.
RawEntry Stored(const QByteArray &name, const QByteArray &content) {
    return {name, content, 0, quint32(crc32(0, reinterpret_cast<const Bytef *>(content.constData()), uInt(content.size()))),
            quint32(content.size())};
}

// A deflated entry. windowBits of -15 makes zlib write raw deflate with no zlib header or trailer,
// which is what ZIP method 8 holds. deflateBound sizes the buffer so that a single deflate call
// with Z_FINISH finishes the stream.
RawEntry Deflated(const QByteArray &name, const QByteArray &content) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&zs, uLong(content.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.constData()));
    zs.avail_in = uInt(content.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // total_out is the length of the finished stream; the spare space left over from deflateBound
    // is cut off.
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    // The checksum and size come from the uncompressed content, through Stored; only the data and
    // the method are then replaced by the deflated form.
    RawEntry e = Stored(name, content);
    e.data = out;
    e.method = 8;
    return e;
}

// A 30-byte local file header, then the name: signature, version needed 20, flags 0 (no
// encryption, no data descriptor), method, time and date, checksum, stored and uncompressed sizes,
// name length and no extra field. Tests that find an entry's data at 30 plus the name length rely
// on this layout.
QByteArray LocalHeader(const RawEntry &e) {
    return U32(0x04034b50) + U16(20) + U16(0) + U16(e.method) + U16(0) + U16(0x21) + U32(e.crc) +
           U32(quint32(e.data.size())) + U32(e.size) + U16(quint16(e.name.size())) + U16(0) + e.name;
}

// A directory record pointing at the local header at Offset. Version-made-by 0x031E has the Unix
// high byte 3, so the external attributes' upper half reads as a Unix mode, here a regular file
// 0644. Its checksum and sizes repeat the local header's values.
QByteArray CentralHeader(const RawEntry &e, quint32 offset) {
    return U32(0x02014b50) + U16(0x031E) + U16(20) + U16(0) + U16(e.method) + U16(0) + U16(0x21) +
           U32(e.crc) + U32(quint32(e.data.size())) + U32(e.size) + U16(quint16(e.name.size())) + U16(0) +
           U16(0) + U16(0) + U16(0) + U32(0100644u << 16) + U32(offset) + e.name;
}

// The end-of-central-directory record: disk numbers 0, the entry count for this disk and in all,
// the directory's size and offset, and no comment. The counts are cut to 16 bits and the sizes to
// 32 bits, which these small archives never exceed.
QByteArray EndRecord(int entries, qsizetype dirSize, qsizetype dirOffset) {
    return U32(0x06054b50) + U16(0) + U16(0) + U16(quint16(entries)) + U16(quint16(entries)) +
           U32(quint32(dirSize)) + U32(quint32(dirOffset)) + U16(0);
}

using vtest::BytesIn;

// Bytes that do not compress. Each call seeds a new generator with 7, so every call returns the
// same sequence and calls of different sizes share their prefix; tests that need distinct contents
// add something of their own in front.
QByteArray Noise(int size) {
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &c : b)
        c = char(generator.generate());
    return b;
}

// Fixture whose Path() names files under the test's temporary folder (tmp_), so every test starts
// from an empty folder.
class ZipArchiveTest : public vtest::TempDirTest {
protected:
    // A standard archive with two entries: 5004 deflated bytes and a stored fake picture, both
    // under Password, and a comment holding CR LF. Several tests reopen it by the name made.zip.
    QString MakeArchive(const QByteArray &password) {
        const QString file = Path("made.zip");
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData(QByteArray(5000, 'a') + "tail", "project.dat", password);
        zip.AddData(QByteArray("\xff\xd8\xff\xe0 not really a jpeg"), "pics/photo.jpg", password,
                    ZipMethod::Store);
        // The comment's CR LF has to come back unchanged, since comments are kept as raw bytes.
        zip.SetComment("[scrambled]\r\nletters");
        zip.Commit();
        return file;
    }
    // Patches the uncompressed size of the first entry in the local header
    // and the central directory.
    static void PatchFirstSize(QByteArray &bytes, quint32 size) {
        // The first local header signature belongs to the first entry. The first directory
        // signature is that entry's directory record, because the directory is written after all
        // local data.
        const int local = bytes.indexOf("PK\x03\x04");
        const int central = bytes.indexOf("PK\x01\x02");
        ASSERT_GE(local, 0);
        ASSERT_GE(central, 0);
        for (int i = 0; i < 4; ++i) {
            // The uncompressed size sits 22 bytes into a local header and 24 bytes into a
            // directory record; both are patched so the reader's consistency check still sees them
            // agree.
            bytes[local + 22 + i] = char((size >> (8 * i)) & 0xFF);
            bytes[central + 24 + i] = char((size >> (8 * i)) & 0xFF);
        }
    }
};

TEST_F(ZipArchiveTest, WritesEncryptedStoredAndDeflatedEntriesWithComment) {
    const QString file = MakeArchive(kPassword);
    ZipArchive zip(file, ZipArchive::OpenMode::Read);
    EXPECT_EQ(zip.Comment(), QByteArray("[scrambled]\r\nletters"));
    const QList<ZipEntry> entries = zip.Entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, "project.dat");
    // 5000 'a' bytes plus the four of "tail".
    EXPECT_EQ(entries[0].size, 5004);
    EXPECT_TRUE(entries[0].encrypted);
    EXPECT_FALSE(entries[0].stored);
    EXPECT_EQ(entries[1].name, "pics/photo.jpg");
    EXPECT_TRUE(entries[1].stored);
    // FindEntry ignores case unless it is asked not to.
    EXPECT_EQ(zip.FindEntry("PROJECT.DAT"), 0);
    EXPECT_EQ(zip.FindEntry("PROJECT.DAT", Qt::CaseSensitive), -1);
    EXPECT_EQ(zip.FindEntry("missing"), -1);
    EXPECT_EQ(zip.ReadEntry(0, kPassword), QByteArray(5000, 'a') + "tail");
    EXPECT_NO_THROW(zip.Test(kPassword));
    // A shortened password must fail Test, as must the UTF-8 form and an empty password below.
    EXPECT_THROW(zip.Test(kPassword.left(21)), EZipError);
    // The UTF-8 form of the same text is another password.
    EXPECT_THROW(zip.Test(QString::fromLatin1(kPassword).toUtf8()), EZipError);
    EXPECT_THROW(zip.Test({}), EZipError);
}

// unzip and zipinfo must accept what this layer writes: the right password passes, the UTF-8 form
// of it fails, and the comment and both methods show without an AES field.
TEST_F(ZipArchiveTest, OutsideToolsReadWhatWeWrite) {
    VTEST_REQUIRE_TOOL("unzip");
    VTEST_REQUIRE_TOOL("zipinfo");
    VTEST_REQUIRE_TOOL("python3");
    const QString file = MakeArchive(kPassword);
    const QByteArray name = QFile::encodeName(file);

    // The password is passed to the tool as bytes, so its non-ASCII bytes arrive as they are and
    // are not re-encoded.
    const vtest::ToolResult test = RunToolWithBytes({"unzip", "-t", "-P", kPassword, name});
    EXPECT_EQ(test.exitCode, 0) << test.out.constData();
    EXPECT_TRUE(test.out.contains("No errors detected")) << test.out.constData();

    const vtest::ToolResult wrong =
        RunToolWithBytes({"unzip", "-t", "-P", QString::fromLatin1(kPassword).toUtf8(), name});
    EXPECT_NE(wrong.exitCode, 0);

    const vtest::ToolResult comment = vtest::RunTool("unzip", {"-z", file});
    EXPECT_TRUE(comment.out.contains("[scrambled]")) << comment.out.constData();
    EXPECT_TRUE(comment.out.contains("letters"));

    const vtest::ToolResult info = vtest::RunTool("zipinfo", {"-v", file});
    // Both entries of MakeArchive are encrypted, so zipinfo reports the status twice.
    EXPECT_EQ(info.out.count("file security status:                           encrypted"), 2)
        << info.out.constData();
    EXPECT_TRUE(info.out.contains("compression method:                             none (stored)"));
    EXPECT_TRUE(info.out.contains("compression method:                             deflated"));
    // Traditional PKWARE encryption: no AES extra field (0x9901).
    EXPECT_FALSE(info.out.contains("0x9901")) << info.out.constData();
}

// The reverse direction: an archive made by Debian's zip with the same raw password must read,
// test and extract here.
TEST_F(ZipArchiveTest, ReadsArchivesOfDebianZipWithTheWindows1252Password) {
    VTEST_REQUIRE_TOOL("zip");
    VTEST_REQUIRE_TOOL("python3");
    vtest::WriteFileBytes(Path("src/project.dat"), "[common]\r\nversion=5\r\n");
    vtest::WriteFileBytes(Path("src/sub/photo.jpg"), QByteArray(3000, '\x42'));
    // zip -z reads the archive comment from standard input, given here as "comment line\n"; the
    // command runs inside src, so the entries are named relative to it.
    const vtest::ToolResult made = RunToolWithBytes(
        {"zip", "-q", "-r", "-P", kPassword, "-z", QFile::encodeName(Path("theirs.zip")), "."},
        "comment line\n", Path("src"));
    ASSERT_EQ(made.exitCode, 0) << made.out.constData();

    ZipArchive zip(Path("theirs.zip"), ZipArchive::OpenMode::Read);
    EXPECT_TRUE(zip.Comment().startsWith("comment line"));
    EXPECT_NO_THROW(zip.Test(kPassword));
    EXPECT_THROW(zip.Test(QString::fromLatin1(kPassword).toUtf8()), EZipError);
    // The options are password, keepFolders, overwrite and an empty mask (every entry).
    const QStringList written = zip.Extract(Path("out"), {kPassword, true, true, {}});
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(vtest::ReadFileBytes(Path("out/sub/photo.jpg")), QByteArray(3000, '\x42'));
}

// Modify keeps both entries and replaces only the comment; a committed archive, like one opened
// Read, refuses further changes.
TEST_F(ZipArchiveTest, ModifyKeepsEntriesAndReplacesComment) {
    const QString file = MakeArchive(kPassword);
    {
        ZipArchive zip(file, ZipArchive::OpenMode::Modify);
        zip.SetComment("new");
        zip.Commit();
        // After Commit the archive no longer accepts changes, so the new comment is refused.
        EXPECT_THROW(zip.SetComment("closed"), EZipError);
    }
    ZipArchive zip(file, ZipArchive::OpenMode::Read);
    EXPECT_EQ(zip.Comment(), QByteArray("new"));
    EXPECT_EQ(zip.EntryCount(), 2);
    EXPECT_NO_THROW(zip.Test(kPassword));
    EXPECT_THROW(zip.SetComment("read only"), EZipError);
}

// Empty entries are common (an empty dates table, an empty text file); the
// sanitizer run catches a buffer libzip never frees.
TEST_F(ZipArchiveTest, EmptyEntriesAreWrittenAndReadBackEmpty) {
    const QString file = Path("empty.zip");
    {
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData({}, "empty.txt", kPassword);
        zip.AddData({}, "stored.jpg", {}, ZipMethod::Store);
        zip.AddData({}, "never.txt", {});
    }
    {
        // Create replaces what the block above would have made; only these two entries exist, so
        // never.txt is absent.
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData({}, "empty.txt", kPassword);
        zip.AddData({}, "stored.jpg", {}, ZipMethod::Store);
        zip.Commit();
    }
    ZipArchive zip(file, ZipArchive::OpenMode::Read);
    EXPECT_EQ(zip.EntryCount(), 2);
    EXPECT_NO_THROW(zip.Test(kPassword));
    EXPECT_TRUE(zip.ReadEntry(zip.FindEntry("empty.txt"), kPassword).isEmpty());
    // The stored entry carries no password, so reading it with none works.
    EXPECT_TRUE(zip.ReadEntry(zip.FindEntry("stored.jpg"), {}).isEmpty());
}

TEST_F(ZipArchiveTest, UncommittedChangesLeaveTheFileAsItWas) {
    const QString file = MakeArchive(kPassword);
    const QByteArray before = vtest::ReadFileBytes(file);
    {
        // A Create that never commits must leave the earlier archive byte for byte as it was.
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData("other", "other.txt", {});
    }
    EXPECT_EQ(vtest::ReadFileBytes(file), before);
}

// A file that starts like an archive but is none, a missing file and an empty file must all fail
// in the constructor.
TEST_F(ZipArchiveTest, RefusesFilesThatAreNoArchive) {
    vtest::WriteFileBytes(Path("text.zip"), "PK but nothing more");
    vtest::WriteFileBytes(Path("empty.zip"), "");
    EXPECT_THROW(ZipArchive(Path("text.zip"), ZipArchive::OpenMode::Read), EZipError);
    EXPECT_THROW(ZipArchive(Path("missing.zip"), ZipArchive::OpenMode::Read), EZipError);
    EXPECT_THROW(ZipArchive(Path("empty.zip"), ZipArchive::OpenMode::Read), EZipError);
}

TEST_F(ZipArchiveTest, AddFolderKeepsRelativeNamesAndStoresPictures) {
    vtest::WriteFileBytes(Path("home/project.dat"), "[common]");
    vtest::WriteFileBytes(Path("home/0.bmp"), QByteArray(400, 'b'));
    vtest::WriteFileBytes(Path("home/pics/a.JPG"), QByteArray(400, 'j'));
    {
        ZipArchive zip(Path("tree.zip"), ZipArchive::OpenMode::Create);
        // Three files are found recursively. The suffixes match regardless of case, so a.JPG is
        // stored while 0.bmp and project.dat are deflated.
        EXPECT_EQ(zip.AddFolder(Path("home"), kPassword, {".jpg", ".jpeg"}), 3);
        // A missing source is refused when it is added, not only at commit.
        EXPECT_THROW(zip.AddFile(Path("home/missing"), "missing", kPassword), EZipError);
        zip.Commit();
    }
    ZipArchive zip(Path("tree.zip"), ZipArchive::OpenMode::Read);
    QStringList names;
    for (const ZipEntry &e : zip.Entries()) {
        names << e.name;
        EXPECT_EQ(e.stored, e.name.endsWith(".JPG")) << e.name.toStdString();
        EXPECT_TRUE(e.encrypted);
    }
    // The names are relative to the folder, with '/' as the separator, in the order the test
    // expects.
    EXPECT_EQ(names, QStringList({"0.bmp", "pics/a.JPG", "project.dat"}));
}

TEST_F(ZipArchiveTest, ExtractWithMaskFlatOrKeptAndWithoutOverwrite) {
    {
        ZipArchive zip(Path("package.zip"), ZipArchive::OpenMode::Create);
        zip.AddData("index", "project.dat", kPassword);
        zip.AddData("thumb", "preview/thumb.jpg", kPassword, ZipMethod::Store);
        // A name stored with a backslash separator and a capital letter, unlike the entry above.
        zip.AddData("snap", "Preview\\snapshot0.jpg", kPassword, ZipMethod::Store);
        zip.Commit();
    }
    ZipArchive zip(Path("package.zip"), ZipArchive::OpenMode::Read);
    // Flat (keepFolders false) with a mask written with '\': both preview entries match despite
    // the other separator and case in their names, and project.dat stays out.
    ZipExtractOptions flat{kPassword, false, true, "preview\\*"};
    QStringList written = zip.Extract(Path("flat"), flat);
    written.sort();
    EXPECT_EQ(written, QStringList({QDir::cleanPath(Path("flat/snapshot0.jpg")),
                                    QDir::cleanPath(Path("flat/thumb.jpg"))}));
    EXPECT_FALSE(QFileInfo::exists(Path("flat/project.dat")));

    vtest::WriteFileBytes(Path("kept/project.dat"), "mine");
    // Without overwrite, the existing project.dat keeps its content; the returned list holds only
    // the two files actually written.
    ZipExtractOptions keep{kPassword, true, false, {}};
    written = zip.Extract(Path("kept"), keep);
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(vtest::ReadFileBytes(Path("kept/project.dat")), QByteArray("mine"));
    EXPECT_EQ(vtest::ReadFileBytes(Path("kept/preview/thumb.jpg")), QByteArray("thumb"));
    // The stored name's backslash becomes a folder, kept with its capital letter.
    EXPECT_EQ(vtest::ReadFileBytes(Path("kept/Preview/snapshot0.jpg")), QByteArray("snap"));
}

TEST_F(ZipArchiveTest, UnsafeNamesAreRefusedBeforeAnythingIsWritten) {
    // Parent escapes with '/' and '\', an absolute Unix path and a drive form; each goes into an
    // archive next to a harmless entry.
    const QString names[] = {"../escape.txt", "sub/../../escape.txt", "/tmp/abs.txt",
                             "C:\\boot.ini", "..\\..\\escape.txt"};
    for (const QString &bad : names) {
        const QString file = Path("bad.zip");
        // Removed first, so that each round creates its archive anew.
        QFile::remove(file);
        {
            ZipArchive zip(file, ZipArchive::OpenMode::Create);
            zip.AddData("first", "good.txt", {});
            zip.AddData("evil", bad, {});
            zip.Commit();
        }
        ZipArchive zip(file, ZipArchive::OpenMode::Read);
        // The check alone refuses it as well, and makes no folder.
        EXPECT_THROW(zip.CheckExtract({}), EZipError) << bad.toStdString();
        EXPECT_NO_THROW(zip.CheckExtract({{}, false, true, {}})) << bad.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Path("target")));
        EXPECT_THROW(zip.Extract(Path("target"), {}), EZipError) << bad.toStdString();
        // The harmless entry is not written either: every name is checked before any file is made.
        EXPECT_FALSE(QFileInfo::exists(Path("target/good.txt"))) << bad.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Path("escape.txt")));
        // Flat extraction reduces every name to its base name instead.
        const QStringList flat = zip.Extract(Path("flat"), {{}, false, true, {}});
        EXPECT_EQ(flat.size(), 2) << bad.toStdString();
        for (const QString &f : flat)
            EXPECT_TRUE(f.startsWith(QDir::cleanPath(Path("flat")) + "/"));
    }
}

TEST_F(ZipArchiveTest, LinksAreRefusedAndExistingLinksAreNotFollowed) {
    VTEST_REQUIRE_TOOL("zip");
    ASSERT_TRUE(QDir().mkpath(Path("src")));
    ASSERT_TRUE(QFile::link("/etc/passwd", Path("src/link")));
    // zip -y stores the link as a link and does not follow it to the file it points to.
    const vtest::ToolResult made =
        vtest::RunTool("zip", {"-q", "-y", Path("links.zip"), "link"}, {}, 60000, Path("src"));
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    ZipArchive links(Path("links.zip"), ZipArchive::OpenMode::Read);
    // The link is recognised from its Unix mode and refused both by the check and by extraction.
    EXPECT_TRUE(links.Entry(0).isLink);
    EXPECT_THROW(links.CheckExtract({}), EZipError);
    EXPECT_THROW(links.Extract(Path("t1"), {}), EZipError);

    // A link planted in the target folder does not lead a write outside it.
    ASSERT_TRUE(QDir().mkpath(Path("t2")));
    ASSERT_TRUE(QDir().mkpath(Path("outside")));
    // t2/sub leads to a folder outside t2; extracting sub/x.txt into t2 must fail rather than
    // write through it.
    ASSERT_TRUE(QFile::link(Path("outside"), Path("t2/sub")));
    {
        ZipArchive zip(Path("plain.zip"), ZipArchive::OpenMode::Create);
        zip.AddData("x", "sub/x.txt", {});
        zip.Commit();
    }
    ZipArchive plain(Path("plain.zip"), ZipArchive::OpenMode::Read);
    EXPECT_THROW(plain.Extract(Path("t2"), {}), EZipError);
    EXPECT_FALSE(QFileInfo::exists(Path("outside/x.txt")));
}

TEST_F(ZipArchiveTest, InflatingStopsAtTheDeclaredSize) {
    // A deflated run of zeros that claims to be 1000 bytes long.
    {
        ZipArchive zip(Path("bomb.zip"), ZipArchive::OpenMode::Create);
        // 4 MiB of zeros deflate to a small stream; the stored second entry follows it in the
        // file.
        zip.AddData(QByteArray(4 << 20, '\0'), "zeros.bin", {});
        zip.AddData(QByteArray(300, 's'), "stored.bin", {}, ZipMethod::Store);
        zip.Commit();
    }
    QByteArray bytes = vtest::ReadFileBytes(Path("bomb.zip"));
    // Both size fields now claim 1000 bytes, far fewer than the stream inflates to.
    PatchFirstSize(bytes, 1000);
    vtest::WriteFileBytes(Path("bomb.zip"), bytes);
    ZipArchive zip(Path("bomb.zip"), ZipArchive::OpenMode::Read);
    EXPECT_EQ(zip.Entry(0).size, 1000);
    try {
        zip.ReadEntry(0, {});
        ADD_FAILURE() << "read past the declared size";
    } catch (const EZipError &e) {
        // ReadEntry stops once inflating passes the declared size, and says so in its message.
        EXPECT_TRUE(e.Message().contains("larger than declared")) << e.Message().toStdString();
    }
    EXPECT_THROW(zip.Test({}), EZipError);
    EXPECT_THROW(zip.Extract(Path("out"), {}), EZipError);
    // Extraction fails as well and leaves no partial file.
    EXPECT_FALSE(QFileInfo::exists(Path("out/zeros.bin")));
}

TEST_F(ZipArchiveTest, LimitsOnEntriesAndSizes) {
    // Made without a password, so the reads below fail only because of the limits.
    MakeArchive({});
    ZipArchive zip(Path("made.zip"), ZipArchive::OpenMode::Read);
    ZipLimits few;
    // Two entries exceed a limit of one, both for listing and for extraction.
    few.maxEntries = 1;
    zip.SetLimits(few);
    EXPECT_THROW(zip.Entries(), EZipError);
    EXPECT_THROW(zip.Extract(Path("out"), {}), EZipError);
    ZipLimits small;
    // The first entry's 5004 bytes exceed 100.
    small.maxEntrySize = 100;
    zip.SetLimits(small);
    EXPECT_THROW(zip.ReadEntry(0, {}), EZipError);
    ZipLimits total;
    // Each entry fits alone, but 5004 plus the picture's bytes pass 5010, so the total refuses the
    // test.
    total.maxTotalSize = 5010;
    zip.SetLimits(total);
    EXPECT_THROW(zip.Test({}), EZipError);
    // No failed extraction above made the target folder.
    EXPECT_FALSE(QFileInfo::exists(Path("out")));
}

// Archives that make one stored stream count several times: the directory
// names one local header four times, or an entry's data holds the next
// entry. Each is refused before anything is written.
TEST_F(ZipArchiveTest, EntriesThatShareTheirDataAreRefused) {
    // One stored 1 MiB stream at offset 0; sameStream points four directory records at it.
    const RawEntry payload = Stored("zeros.bin", Noise(1 << 20));
    const QByteArray local = LocalHeader(payload) + payload.data;
    const auto sameStream = [&](bool sameNames) {
        QByteArray dir;
        for (int i = 0; i < 4; ++i) {
            RawEntry named = payload;
            // With distinct names the duplicate-name check cannot help, so only the overlap of the
            // ranges catches it.
            if (!sameNames)
                named.name = "zeros" + QByteArray::number(i) + ".bin";
            dir += CentralHeader(named, 0);
        }
        // The directory follows the single local record, so its offset is the local record's size.
        return local + dir + EndRecord(4, dir.size(), local.size());
    };
    // Entry "outer" is stored and its data is entry "inner", header and all.
    const RawEntry inner = Stored("inner.bin", Noise(1 << 20));
    const QByteArray innerBytes = LocalHeader(inner) + inner.data;
    const RawEntry outer = Stored("outer.bin", innerBytes);
    const QByteArray nestedLocal = LocalHeader(outer) + innerBytes;
    const QByteArray nestedDir =
        CentralHeader(outer, 0) + CentralHeader(inner, quint32(LocalHeader(outer).size()));
    const QByteArray nested = nestedLocal + nestedDir + EndRecord(2, nestedDir.size(), nestedLocal.size());

    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"one header named four times", sameStream(true)},
        {"one header under four names", sameStream(false)},
        {"an entry inside another", nested},
    };
    for (const Case &c : cases) {
        const QString file = Path(QStringLiteral("shared.zip"));
        vtest::WriteFileBytes(file, c.bytes);
        const QString out = Path(QStringLiteral("out"));
        // True when the archive is refused and nothing was written.
        const auto refused = [&] {
            try {
                ZipArchive zip(file, ZipArchive::OpenMode::Read);
                zip.Extract(out, {});
            } catch (const EZipError &) {
                return BytesIn(out) == 0;
            }
            return false;
        };
        // The memory peak during the attempt shows whether the shared data was inflated over and
        // over before the refusal.
        const qint64 growth = vtest::PeakMemoryGrowth([&] {
            if (!refused())
                throw std::runtime_error("extracted");
        });
        EXPECT_GE(growth, 0) << c.what << ": the archive was extracted";
        // The four cases reference 1 MiB of data each; anything near several copies of it would
        // mean the entries were decoded.
        EXPECT_LT(growth, qint64(64) << 20) << c.what;
        EXPECT_TRUE(refused()) << c.what;
        // Opening may already fail for these archives, so a failure of the constructor is accepted
        // here as well as a failure of Test.
        try {
            ZipArchive zip(file, ZipArchive::OpenMode::Read);
            EXPECT_THROW(zip.Test({}), EZipError) << c.what;
        } catch (const EZipError &) {
        }
    }

    // What outside tools see in them.
    if (!vtest::HaveTool("zipinfo") || !vtest::HaveTool("unzip"))
        return;
    vtest::WriteFileBytes(Path("four.zip"), sameStream(false));
    const vtest::ToolResult info = vtest::RunTool("zipinfo", {"-v", Path("four.zip")});
    // zipinfo shows all four directory records pointing at offset 0.
    EXPECT_EQ(info.out.count("offset of local header from start of archive:   0"), 4) << info.out.constData();
    vtest::WriteFileBytes(Path("nested.zip"), nested);
    const vtest::ToolResult test = vtest::RunTool("unzip", {"-t", Path("nested.zip")});
    EXPECT_NE(test.exitCode, 0);
    // Here unzip refuses the nested archive too, naming overlapped components in its output.
    EXPECT_TRUE(test.out.contains("overlapped components") || test.err.contains("overlapped components"))
        << test.out.constData() << test.err.constData();
}

TEST_F(ZipArchiveTest, OneBudgetForRatioAndTotalAndAFailureTakesBackWhatWasWritten) {
    // Megabytes of zeros inflate past 1000 times their stored size.
    const RawEntry zeros = Deflated("zeros.bin", QByteArray(8 << 20, '\0'));
    // The ratio must pass 1000, or the budget would have nothing to refuse.
    ASSERT_GT(qint64(zeros.size), 1000 * qint64(zeros.data.size()));
    const QByteArray local = LocalHeader(zeros) + zeros.data;
    const QByteArray dir = CentralHeader(zeros, 0);
    vtest::WriteFileBytes(Path("ratio.zip"), local + dir + EndRecord(1, dir.size(), local.size()));
    {
        ZipArchive zip(Path("ratio.zip"), ZipArchive::OpenMode::Read);
        EXPECT_THROW(zip.CheckExtract({}), EZipError);
        try {
            zip.Extract(Path("ratio"), {});
            ADD_FAILURE() << "a bomb was extracted";
        } catch (const EZipError &e) {
            // The error names the ratio limit of 1000.
            EXPECT_TRUE(e.Message().contains("1000")) << e.Message().toStdString();
        }
        // A single read refuses the entry as well, not only extraction.
        EXPECT_THROW(zip.ReadEntry(0, {}), EZipError);
        EXPECT_EQ(BytesIn(Path("ratio")), 0);
    }

    // The total is one budget over all entries, checked before writing.
    {
        ZipArchive zip(Path("three.zip"), ZipArchive::OpenMode::Create);
        for (const char *name : {"a.bin", "b.bin", "c.bin"})
            zip.AddData(Noise(300000), name, {}, ZipMethod::Store);
        zip.Commit();
    }
    ZipArchive three(Path("three.zip"), ZipArchive::OpenMode::Read);
    ZipLimits limits;
    // Each entry is within the 800000 limit, but the sum is not, so extraction must fail before it
    // writes anything.
    limits.maxTotalSize = 800000;
    three.SetLimits(limits);
    EXPECT_THROW(three.Extract(Path("total"), {}), EZipError);
    EXPECT_EQ(BytesIn(Path("total")), 0);

    // A damaged third entry takes the first two back out.
    QByteArray bytes = vtest::ReadFileBytes(Path("three.zip"));
    // The last local header signature is c.bin's, the third entry; the noise is not expected to
    // hold that signature.
    const qsizetype third = bytes.lastIndexOf("PK\x03\x04");
    // 30 bytes of fixed header plus the five-byte name reach the data. Stored and unencrypted, the
    // flipped byte 100 into it reaches the checksum check unchanged.
    bytes[third + 30 + 5 + 100] = char(bytes[third + 30 + 5 + 100] ^ 0x55); // "c.bin" data, stored
    vtest::WriteFileBytes(Path("damaged.zip"), bytes);
    ZipArchive damaged(Path("damaged.zip"), ZipArchive::OpenMode::Read);
    EXPECT_THROW(damaged.Extract(Path("partial"), {}), EZipError);
    // a.bin and b.bin may have been decoded already, yet none of them remains once c.bin fails.
    EXPECT_EQ(BytesIn(Path("partial")), 0);
}

TEST_F(ZipArchiveTest, ReadEntryHoldsTheEntryOnce) {
    // Made from a file written in pieces: memory freed just before the read
    // could be taken again without showing in the peak.
    const int size = 64 << 20;
    {
        QFile source(Path("big.bin"));
        // The source is written in 1 MiB pieces, so the test never holds the 64 MiB at once before
        // the read.
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        const QByteArray piece = Noise(1 << 20);
        for (int i = 0; i < 64; ++i)
            source.write(piece);
    }
    {
        ZipArchive zip(Path("big.zip"), ZipArchive::OpenMode::Create);
        zip.AddFile(Path("big.bin"), "big.bin", {}, ZipMethod::Store);
        zip.Commit();
    }
    // The source is gone, so the read below can only come from the archive.
    QFile::remove(Path("big.bin"));
    ZipArchive zip(Path("big.zip"), ZipArchive::OpenMode::Read);
    const qint64 growth = vtest::PeakMemoryGrowth([&] {
        if (zip.ReadEntry(0, {}).size() != size)
            throw std::runtime_error("short");
    });
    ASSERT_GT(growth, 0);
    // A peak under 1.5 times the entry shows one buffer of the declared size, not a growing one
    // that would briefly need about twice.
    EXPECT_LT(growth, qint64(size) * 3 / 2); // growing a buffer while reading needed about twice
}

// Text-like bytes that deflate well, with some noise in them.
QByteArray Compressible(qsizetype size) {
    QByteArray b;
    b.reserve(size);
    const QByteArray noise = Noise(97);
    for (int i = 0; b.size() < size; ++i)
        b += QByteArray("[spread;") + QByteArray::number(i) + "]\r\nposition=40;100;60;80\r\n" + noise.left(i % 7);
    b.truncate(size);
    return b;
}

// Entries we encrypt ourselves, of the sizes that matter (empty, one byte,
// a read block, more than 4 MiB; stored and deflated, from memory and from
// files, added anew and added to an archive that is modified) read back
// the same here, with unzip and with Python, and refuse other passwords.
TEST_F(ZipArchiveTest, OurEncryptedEntriesReadBackHereAndInOutsideTools) {
    VTEST_REQUIRE_TOOL("unzip");
    VTEST_REQUIRE_TOOL("python3");
    struct Case {
        const char *name;
        QByteArray content;
        ZipMethod method;
        bool fromFile;
    };
    // Sizes around the edges: empty, one byte, exactly one 64 KiB block, one byte past it, and
    // over 5 MiB, both stored and deflated, from memory and from files.
    const std::vector<Case> cases = {
        {"empty.txt", {}, ZipMethod::Deflate, false},
        {"empty.jpg", {}, ZipMethod::Store, false},
        {"empty-file.jpg", {}, ZipMethod::Store, true},
        {"one.txt", "x", ZipMethod::Deflate, false},
        {"one.jpg", "\xff", ZipMethod::Store, false},
        {"block.jpg", Noise(64 * 1024), ZipMethod::Store, true},
        {"block.txt", Compressible(64 * 1024 + 1), ZipMethod::Deflate, true},
        {"large.jpg", Noise((5 << 20) + 3), ZipMethod::Store, true},
        {"large.txt", Compressible((5 << 20) + 7), ZipMethod::Deflate, true},
        {"large.bin", Noise((5 << 20) + 1), ZipMethod::Deflate, false},
    };
    const QString file = Path("ours.zip");
    const auto add = [&](ZipArchive &zip, const Case &c) {
        if (!c.fromFile) {
            zip.AddData(c.content, c.name, kPassword, c.method);
            return;
        }
        // File-backed cases are written under in/ first, so AddFile reads them back at commit.
        vtest::WriteFileBytes(Path(QStringLiteral("in/") + c.name), c.content);
        zip.AddFile(Path(QStringLiteral("in/") + c.name), c.name, kPassword, c.method);
    };
    // unzip and 7-Zip test every entry, as a new archive (which this layer
    // writes itself) and after libzip added to it.
    const QByteArray name = QFile::encodeName(file);
    // The test runs on the new archive and again after Modify, so the same tools check both what
    // this layer writes itself and what libzip rewrote.
    const auto toolsAccept = [&] {
        const vtest::ToolResult test = RunToolWithBytes({"unzip", "-t", "-P", kPassword, name});
        EXPECT_EQ(test.exitCode, 0) << test.out.constData();
        EXPECT_TRUE(test.out.contains("No errors detected")) << test.out.constData();
        if (vtest::HaveTool("7z")) {
            // 7z takes the password glued to -p in a single argument.
            const vtest::ToolResult seven = RunToolWithBytes({"7z", "t", "-p" + kPassword, name});
            EXPECT_EQ(seven.exitCode, 0) << seven.out.constData();
            EXPECT_TRUE(seven.out.contains("Everything is Ok")) << seven.out.constData();
        }
    };
    {
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        // All cases but the last two go into the new archive; i + 2 < size stops before them.
        for (size_t i = 0; i + 2 < cases.size(); ++i)
            add(zip, cases[i]);
        zip.Commit();
    }
    toolsAccept();
    {
        ZipArchive zip(file, ZipArchive::OpenMode::Modify);
        // The last two cases are added to the existing archive opened with Modify.
        add(zip, cases[cases.size() - 2]);
        add(zip, cases[cases.size() - 1]);
        zip.Commit();
    }

    ZipArchive zip(file, ZipArchive::OpenMode::Read);
    ASSERT_EQ(zip.EntryCount(), qint64(cases.size()));
    EXPECT_NO_THROW(zip.Test(kPassword));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 index = zip.FindEntry(c.name);
        ASSERT_GE(index, 0);
        const ZipEntry e = zip.Entry(index);
        EXPECT_TRUE(e.encrypted);
        EXPECT_EQ(e.stored, c.method == ZipMethod::Store);
        EXPECT_EQ(e.size, c.content.size());
        // The directory's checksum must be zlib's CRC-32 of the original content.
        EXPECT_EQ(e.crc, quint32(crc32(0, reinterpret_cast<const Bytef *>(c.content.constData()), uInt(c.content.size()))));
        EXPECT_EQ(zip.ReadEntry(index, kPassword), c.content);
        // Each entry is also read with a wrong password and with the UTF-8 form of the right one.
        for (const QByteArray &wrong : {QByteArray("wrong password"), QString::fromLatin1(kPassword).toUtf8()}) {
            if (!c.content.isEmpty()) {
                EXPECT_THROW(zip.ReadEntry(index, wrong), EZipError);
                continue;
            }
            // An empty entry has no data for the checksum to catch a wrong
            // password; the header's check byte lets one in 256 through.
            try {
                EXPECT_TRUE(zip.ReadEntry(index, wrong).isEmpty());
            } catch (const EZipError &) {
            }
        }
    }
    // Every case extracts to its own name with its exact content.
    const QStringList written = zip.Extract(Path("ours"), {kPassword, true, true, {}});
    EXPECT_EQ(written.size(), qsizetype(cases.size()));
    for (const Case &c : cases)
        EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("ours/") + c.name)), c.content) << c.name;

    toolsAccept();

    // Python checks every entry's checksum and size as it extracts.
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "z.extractall(sys.argv[2], pwd=bytes.fromhex(sys.argv[3]))\n"
        "try:\n"
        "    z.read(z.infolist()[0], pwd=b'wrong')\n"
        "    print('wrong password accepted')\n"
        "except RuntimeError:\n"
        "    pass\n"
        "print(len(z.infolist()))\n");
    const vtest::ToolResult python = vtest::RunTool(
        "python3", {"-c", script, file, Path("python"), QString::fromLatin1(kPassword.toHex())});
    ASSERT_EQ(python.exitCode, 0) << python.out.constData() << python.err.constData();
    EXPECT_EQ(python.out.trimmed(), QByteArray::number(qsizetype(cases.size())));
    for (const Case &c : cases)
        EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("python/") + c.name)), c.content) << c.name;
}

// Debian's zip writes data descriptors and ends the encryption header with
// the time's high byte; stored and deflated entries of several blocks.
TEST_F(ZipArchiveTest, ReadsLargerEntriesOfDebianZip) {
    VTEST_REQUIRE_TOOL("zip");
    VTEST_REQUIRE_TOOL("python3");
    const QByteArray photo = Noise((1 << 20) + 5), text = Compressible(300000);
    vtest::WriteFileBytes(Path("src/photo.jpg"), photo);
    vtest::WriteFileBytes(Path("src/text.txt"), text);
    // -n .jpg makes Debian's zip store the picture while it deflates the text.
    const vtest::ToolResult made = RunToolWithBytes(
        {"zip", "-q", "-n", ".jpg", "-P", kPassword, QFile::encodeName(Path("theirs.zip")), "photo.jpg", "text.txt"},
        {}, Path("src"));
    ASSERT_EQ(made.exitCode, 0) << made.out.constData();
    ZipArchive zip(Path("theirs.zip"), ZipArchive::OpenMode::Read);
    ASSERT_EQ(zip.EntryCount(), 2);
    // The entries keep the order given on the command line: the picture first, then the text.
    EXPECT_TRUE(zip.Entry(0).stored);
    EXPECT_FALSE(zip.Entry(1).stored);
    EXPECT_EQ(zip.ReadEntry(0, kPassword), photo);
    EXPECT_EQ(zip.ReadEntry(1, kPassword), text);
    EXPECT_THROW(zip.ReadEntry(0, "wrong"), EZipError);
    // An encrypted entry read with no password must fail.
    EXPECT_THROW(zip.ReadEntry(1, {}), EZipError);
}

// A damaged byte inside an encrypted entry is an error, never other data.
TEST_F(ZipArchiveTest, ADamagedByteInAnEncryptedEntryIsAnError) {
    struct Case {
        const char *name;
        QByteArray content;
        ZipMethod method;
    };
    const Case cases[] = {{"photo.jpg", Noise(200000), ZipMethod::Store},
                          {"text.txt", Compressible(200000), ZipMethod::Deflate}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path(QStringLiteral("%1.zip").arg(c.name));
        {
            ZipArchive zip(file, ZipArchive::OpenMode::Create);
            zip.AddData(c.content, c.name, kPassword, c.method);
            zip.Commit();
        }
        QByteArray bytes = vtest::ReadFileBytes(file);
        ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
        const int data = 30 + qFromLittleEndian<quint16>(bytes.constData() + 26) +
                         qFromLittleEndian<quint16>(bytes.constData() + 28);
        const int compressed = int(qFromLittleEndian<quint32>(bytes.constData() + 18));
        ASSERT_GT(compressed, 1000);
        bytes[data + compressed / 2] = char(bytes[data + compressed / 2] ^ 0x10);
        vtest::WriteFileBytes(file, bytes);

        ZipArchive zip(file, ZipArchive::OpenMode::Read);
        try {
            zip.ReadEntry(0, kPassword);
            ADD_FAILURE() << "the damaged entry was read";
        } catch (const EZipError &e) {
            if (c.method == ZipMethod::Store) {
                EXPECT_TRUE(e.Message().contains(QLatin1String("CRC"))) << e.Message().toStdString();
            }
        }
        EXPECT_THROW(zip.Test(kPassword), EZipError);
        EXPECT_THROW(zip.Extract(Path("out"), {kPassword, true, true, {}}), EZipError);
        EXPECT_EQ(BytesIn(Path("out")), 0);
    }
}

TEST_F(ZipArchiveTest, WhatACommitWroteChecksTheArchiveWithoutDecipheringItAgain) {
    const QString file = Path("w.zip");
    ZipWrittenEntries written;
    {
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData(Noise(1 << 20), "photo.jpg", kPassword, ZipMethod::Store);
        zip.AddData(Compressible(300000), "page.txt", kPassword);
        zip.AddData("[common]", "project.dat", kPassword);
        // No password: this entry is not encrypted by the layer, so Written leaves it out.
        zip.AddData("plain", "plain.txt", {});
        zip.Commit();
        written = zip.Written();
    }
    // Three keys: the three encrypted entries, without plain.txt.
    EXPECT_EQ(QStringList(written.keyBegin(), written.keyEnd()).size(), 3); // the encrypted ones
    ASSERT_TRUE(written.contains("photo.jpg"));
    // The 12-byte traditional encryption header plus the 1 MiB stored unchanged.
    EXPECT_EQ(written["photo.jpg"].size, (1 << 20) + 12);
    {
        ZipArchive zip(file, ZipArchive::OpenMode::Read);
        EXPECT_NO_THROW(zip.Test(kPassword, &written));
        // The smallest entry is deciphered whatever was written: a wrong
        // password fails for certain, not by the chance of a header byte.
        EXPECT_THROW(zip.Test(kPassword.left(21), &written), EZipError);
        ZipWrittenEntries other = written;
        // One bit off in the photograph's reported checksum must fail the check against Written.
        other["photo.jpg"].crc ^= 1;
        EXPECT_THROW(zip.Test(kPassword, &other), EZipError);
    }

    // A byte changed in the stored photograph after the commit.
    QByteArray bytes = vtest::ReadFileBytes(file);
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04")); // the photograph's local header
    // The data starts after the 30-byte header, the name and the extra field, whose lengths sit at
    // offsets 26 and 28.
    const int data = 30 + qFromLittleEndian<quint16>(bytes.constData() + 26) +
                     qFromLittleEndian<quint16>(bytes.constData() + 28);
    // 500000 bytes into the photograph's stored data, inside the 1 MiB.
    bytes[data + 500000] = char(bytes[data + 500000] ^ 0x01);
    vtest::WriteFileBytes(file, bytes);
    ZipArchive zip(file, ZipArchive::OpenMode::Read);
    // The changed byte fails both the check against Written and the full deciphering test.
    EXPECT_THROW(zip.Test(kPassword, &written), EZipError);
    EXPECT_THROW(zip.Test(kPassword), EZipError);
}

// The check a commit runs sees the whole new archive before it replaces
// the old one, and a failed check leaves the old one and no other file.
TEST_F(ZipArchiveTest, ACommitCheckReadsTheNewArchiveFirstAndAFailedOneKeepsTheOld) {
    const QString file = Path("c.zip");
    {
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData("old", "project.dat", kPassword);
        zip.Commit();
    }
    const QByteArray before = vtest::ReadFileBytes(file);
    // The failing check runs first, so the passing round still finds the old archive in place.
    for (const bool pass : {false, true}) {
        SCOPED_TRACE(pass ? "passing check" : "failing check");
        QString checked;
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData(Noise(1 << 20), "photo.jpg", kPassword, ZipMethod::Store);
        zip.AddData("new", "project.dat", kPassword);
        // Inside the check, the new archive is tested under its temporary name using what the
        // commit reports, while the target must still hold the old bytes.
        zip.SetCommitCheck([&](const QString &name) {
            checked = name;
            const ZipWrittenEntries written = zip.Written();
            ZipArchive made(name, ZipArchive::OpenMode::Read);
            made.Test(kPassword, &written);
            return pass && made.EntryCount() == 2 && vtest::ReadFileBytes(file) == before;
        });
        if (pass) {
            EXPECT_NO_THROW(zip.Commit());
        } else {
            EXPECT_THROW(zip.Commit(), EZipError);
            EXPECT_EQ(vtest::ReadFileBytes(file), before);
        }
        EXPECT_FALSE(checked.isEmpty());
        // The check saw a temporary name, and that file is gone afterwards, renamed into place or
        // removed.
        EXPECT_NE(checked, file);
        EXPECT_FALSE(QFileInfo::exists(checked));
        // Only c.zip remains in the folder, hidden files included: no temporary file is left
        // behind in either round.
        EXPECT_EQ(QDir(tmp_.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"c.zip"}));
    }
    ZipArchive zip(file, ZipArchive::OpenMode::Read);
    // The passing round replaced the content of project.dat.
    EXPECT_EQ(zip.ReadEntry(zip.FindEntry("project.dat"), kPassword), QByteArray("new"));
}

// A commit with a check reads its large entries back while it writes the
// rest; its check then sums only what was not read back where the
// directory places it. The marks hold for that check only.
TEST_F(ZipArchiveTest, ACommitCheckIsToldWhatWasReadBackWhileWritingAndOnlyThat) {
    const QString file = Path("r.zip");
    ZipArchive zip(file, ZipArchive::OpenMode::Create);
    zip.AddData("[common]", "project.dat", kPassword);
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("p%1.jpg").arg(i);
        vtest::WriteFileBytes(Path(name), Noise(1 << 20));
        // Three 1 MiB pictures read from files, large enough for the commit to read them back as
        // it writes.
        zip.AddFile(Path(name), name, kPassword, ZipMethod::Store);
    }
    int checks = 0;
    zip.SetCommitCheck([&](const QString &name) {
        ++checks;
        const ZipWrittenEntries written = zip.Written();
        ZipArchive made(name, ZipArchive::OpenMode::Read);
        for (int i = 0; i < 3; ++i)
            EXPECT_GT(written.value(QStringLiteral("p%1.jpg").arg(i)).readBackAt, 0) << i;
        EXPECT_NO_THROW(made.Test(kPassword, &written));
        EXPECT_THROW(made.Test(kPassword.left(21), &written), EZipError);
        // A mark elsewhere than the directory says is not taken: the
        // entry is summed, and a wrong sum fails.
        ZipWrittenEntries moved = written;
        // One byte past where the directory places the data: the mark is ignored, the entry is
        // summed, and it passes while its checksum is still right.
        moved["p1.jpg"].readBackAt += 1;
        EXPECT_NO_THROW(made.Test(kPassword, &moved));
        moved["p1.jpg"].crc ^= 1;
        EXPECT_THROW(made.Test(kPassword, &moved), EZipError);
        return true;
    });
    ASSERT_NO_THROW(zip.Commit());
    EXPECT_EQ(checks, 1);
    // After the check the marks are reset to -1, so a later Test against Written sums every entry.
    for (const ZipWrittenEntry &w : zip.Written())
        EXPECT_EQ(w.readBackAt, -1);
}

// Enough written data that several threads check it, each with its own
// handle: a byte changed in one photograph still fails the whole test.
TEST_F(ZipArchiveTest, WhatACommitWroteIsCheckedOnSeveralThreadsAndADamagedEntryStillFails) {
    const QString file = Path("many.zip");
    ZipWrittenEntries written;
    {
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData("[common]", "project.dat", kPassword);
        for (int i = 0; i < 10; ++i)
            zip.AddData(Noise(4 << 20), QStringLiteral("p%1.jpg").arg(i), kPassword, ZipMethod::Store);
        zip.Commit();
        written = zip.Written();
    }
    // The ten pictures plus project.dat, all encrypted.
    ASSERT_EQ(written.size(), 11);
    {
        ZipArchive zip(file, ZipArchive::OpenMode::Read);
        EXPECT_NO_THROW(zip.Test(kPassword, &written));
        ZipWrittenEntries other = written;
        other["p9.jpg"].crc ^= 1;
        EXPECT_THROW(zip.Test(kPassword, &other), EZipError);
    }
    // Inside the seventh photograph's data.
    QByteArray bytes = vtest::ReadFileBytes(file);
    // About 40 MiB of pictures follow a tiny first entry: 65 percent is near 26 MiB, inside the
    // seventh 4 MiB picture and before the directory at the end.
    const qsizetype at = bytes.size() * 65 / 100;
    bytes[at] = char(bytes[at] ^ 0x10);
    vtest::WriteFileBytes(file, bytes);
    ZipArchive zip(file, ZipArchive::OpenMode::Read);
    EXPECT_THROW(zip.Test(kPassword, &written), EZipError);
}

} // namespace

// Progress in bytes and cancelling, for both directions: a writer that
// reports the whole, its steps and the end, and a cancel (also one asked
// for from inside the handler, as a progress window's button does) that
// leaves the previous archive or the target folder as they were.
class ZipProgressTest : public ZipArchiveTest {
protected:
    struct Heard {
        qint64 total = -1;
        qint64 done = 0;
        int steps = 0;
        int ends = 0;
        // Set when TotalSize arrives a second time or after a step, or when a step comes before
        // the total, after the end, or with no bytes.
        bool orderBroken = false; // a step before the total or after the end
    };
    static ZipProgressHandler Listen(Heard &h, const std::function<void()> &onStep = {}) {
        // The handler keeps Heard by reference, so Heard has to outlive every call it makes.
        return [&h, onStep](ZipProgressKind kind, qint64 value) {
            switch (kind) {
            case ZipProgressKind::TotalSize:
                // The total is valid only once and only before the first step.
                h.orderBroken = h.orderBroken || h.total >= 0 || h.steps > 0;
                h.total = value;
                break;
            case ZipProgressKind::BytesDone:
                // A step needs the total first, no end yet, and a positive number of bytes.
                h.orderBroken = h.orderBroken || h.total < 0 || h.ends > 0 || value <= 0;
                h.done += value;
                ++h.steps;
                // Tests use OnStep to cancel, or to throw, from inside the handler.
                if (onStep)
                    onStep();
                break;
            case ZipProgressKind::End:
                ++h.ends;
                break;
            }
        };
    }
    // Several entries, one of them large enough for libzip to report within it.
    void Fill(ZipArchive &zip) {
        // 3 MiB of noise in a single entry, large enough for progress to be reported within it.
        zip.AddData(Noise(3 << 20), "big.bin", kPassword);
        for (int i = 0; i < 5; ++i)
            zip.AddData(QByteArray(10000 + i, char('a' + i)), QStringLiteral("small%1.txt").arg(i), kPassword);
    }
    // 3 MiB for big.bin plus five small entries of 10000 + i bytes: 5 × 10000 + (0+1+2+3+4) =
    // 50010.
    static constexpr qint64 kFilled = (3 << 20) + 5 * 10000 + 10;
    // Bytes reported from their total to the end, in that order.
    static void ExpectWhole(const Heard &h, qint64 bytes) {
        EXPECT_EQ(h.total, bytes);
        EXPECT_EQ(h.done, bytes);
        EXPECT_EQ(h.ends, 1);
        EXPECT_FALSE(h.orderBroken);
    }
};

TEST_F(ZipProgressTest, CommitAndExtractReportTheirBytesFromTotalToEnd) {
    Heard written;
    {
        ZipArchive zip(Path("a.zip"), ZipArchive::OpenMode::Create);
        Fill(zip);
        zip.SetProgressHandler(Listen(written));
        zip.Commit();
    }
    EXPECT_EQ(written.total, kFilled);
    EXPECT_EQ(written.done, kFilled);
    // More than one step: commit progress arrives in pieces rather than once at the end.
    EXPECT_GT(written.steps, 1);
    EXPECT_EQ(written.ends, 1);
    EXPECT_FALSE(written.orderBroken);

    Heard extracted;
    ZipArchive zip(Path("a.zip"), ZipArchive::OpenMode::Read);
    zip.SetProgressHandler(Listen(extracted));
    EXPECT_EQ(zip.Extract(Path("out"), {kPassword, true, true, {}}).size(), 6);
    EXPECT_EQ(extracted.total, kFilled);
    EXPECT_EQ(extracted.done, kFilled);
    EXPECT_EQ(extracted.steps, 6); // one per entry
    EXPECT_EQ(extracted.ends, 1);
    EXPECT_FALSE(extracted.orderBroken);
}

// The test of every entry reports its bytes as an extraction does, on one
// thread or several, and stops when cancelled from its progress.
TEST_F(ZipProgressTest, TestReportsItsBytesAndStopsWhenCancelled) {
    // 6 entries and 80 entries, so that both the single-thread and the several-thread test run are
    // covered.
    for (const int entries : {6, 80}) {
        SCOPED_TRACE(entries);
        const QString file = Path(QStringLiteral("t%1.zip").arg(entries));
        qint64 bytes = 0;
        {
            ZipArchive zip(file, ZipArchive::OpenMode::Create);
            for (int i = 0; i < entries; ++i) {
                // Odd entries are stored noise and even ones deflated text, with sizes that differ
                // for each entry.
                const QByteArray data = i % 2 ? Noise(20000 + i) : Compressible(30000 + i);
                bytes += data.size();
                zip.AddData(data, QStringLiteral("e%1.bin").arg(i), kPassword,
                            i % 2 ? ZipMethod::Store : ZipMethod::Deflate);
            }
            zip.Commit();
        }
        ZipArchive zip(file, ZipArchive::OpenMode::Read);
        Heard heard;
        zip.SetProgressHandler(Listen(heard));
        EXPECT_NO_THROW(zip.Test(kPassword));
        ExpectWhole(heard, bytes);
        EXPECT_GT(heard.steps, 1);

        Heard stopped;
        // Cancelling at the first step ends the test with EZipCancelled and no End report.
        zip.SetProgressHandler(Listen(stopped, [&] { zip.SetCancel(true); }));
        EXPECT_THROW(zip.Test(kPassword), EZipCancelled);
        EXPECT_EQ(stopped.ends, 0);
    }
}

TEST_F(ZipProgressTest, ACancelledCommitLeavesThePreviousArchive) {
    const QString file = MakeArchive(kPassword);
    const QByteArray before = vtest::ReadFileBytes(file);
    const auto folderNames = [&] { return QDir(tmp_.path()).entryList(QDir::Files | QDir::Hidden); };
    const QStringList namesBefore = folderNames();
    const struct {
        const char *how;
        // True: SetCancel before Commit. False: cancelled, or thrown, from the handler at its
        // first step.
        bool before; // cancelled before Commit, else from the handler's first step
        bool throwing;
    } cases[] = {{"set beforehand", true, false}, {"from the handler", false, false}, {"a failing handler", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        Heard heard;
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        Fill(zip);
        zip.SetProgressHandler(Listen(heard, [&] {
            if (c.throwing)
                throw std::runtime_error("handler failed");
            zip.SetCancel(true);
        }));
        if (c.before)
            zip.SetCancel(true);
        // Each way stops Commit with EZipCancelled, before any End.
        EXPECT_THROW(zip.Commit(), EZipCancelled);
        EXPECT_EQ(heard.ends, 0);
        EXPECT_EQ(vtest::ReadFileBytes(file), before);
        // The folder's names, hidden ones included, are the same as before: no temporary archive
        // is left beside the target.
        EXPECT_EQ(folderNames(), namesBefore); // no temporary file left beside it
    }
    // Cancelling is a request of the moment: taken back, the archive commits.
    ZipArchive zip(file, ZipArchive::OpenMode::Modify);
    zip.SetComment("after");
    zip.SetCancel(true);
    EXPECT_TRUE(zip.Cancelled());
    zip.SetCancel(false);
    // Cancel was set and then cleared again before Commit, so this commit runs.
    EXPECT_NO_THROW(zip.Commit());
    EXPECT_EQ(ZipArchive(file, ZipArchive::OpenMode::Read).Comment(), QByteArray("after"));
}

TEST_F(ZipProgressTest, ACancelledExtractTakesBackWhatItWrote) {
    {
        ZipArchive zip(Path("a.zip"), ZipArchive::OpenMode::Create);
        Fill(zip);
        zip.Commit();
    }
    // A user file already in the target; with overwrite off it must survive the cancel untouched.
    vtest::WriteFileBytes(Path("out/small0.txt"), "the user's own");
    ZipArchive zip(Path("a.zip"), ZipArchive::OpenMode::Read);
    Heard heard;
    zip.SetProgressHandler(Listen(heard, [&] {
        // Cancelling at the second step leaves work in progress, which must then be taken back.
        if (heard.steps == 2)
            zip.SetCancel(true);
    }));
    EXPECT_THROW(zip.Extract(Path("out"), {kPassword, true, false, {}}), EZipCancelled);
    EXPECT_EQ(heard.steps, 2);
    EXPECT_EQ(heard.ends, 0);
    // Only the user's own file remains: whatever the extraction wrote before the cancel is gone.
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files), QStringList({"small0.txt"}));
    EXPECT_EQ(vtest::ReadFileBytes(Path("out/small0.txt")), QByteArray("the user's own"));
}

TEST_F(ZipArchiveTest, AddFolderAlsoStoresWhatThePredicateNames) {
    vtest::WriteFileBytes(Path("home/a.image"), "\xff\xd8\xff\xe0 a picture under another name");
    vtest::WriteFileBytes(Path("home/b.text"), QByteArray(400, 't'));
    QStringList asked;
    {
        ZipArchive zip(Path("tree.zip"), ZipArchive::OpenMode::Create);
        // The predicate is asked once for each file found, and answers true for .image; no
        // suffixes are given.
        zip.AddFolder(Path("home"), kPassword, {}, true, true, [&](const QString &file) {
            asked << QFileInfo(file).fileName();
            return file.endsWith(".image");
        });
        zip.Commit();
    }
    // Each of the two files was asked about, in the order the test expects.
    EXPECT_EQ(asked, QStringList({"a.image", "b.text"}));
    ZipArchive zip(Path("tree.zip"), ZipArchive::OpenMode::Read);
    EXPECT_TRUE(zip.Entry(zip.FindEntry("a.image")).stored);
    EXPECT_FALSE(zip.Entry(zip.FindEntry("b.text")).stored);
}

TEST_F(ZipProgressTest, LargeExtractionsOnSeveralThreadsWriteEverythingOrNothing) {
    // Enough bytes for the extraction to be shared out between threads.
    const QString file = Path("large.zip");
    std::vector<QByteArray> contents;
    // Entries alternate between two folders, d0 and d1.
    const auto name = [](int i) { return QStringLiteral("d%1/e%2.bin").arg(i % 2).arg(i); };
    {
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        for (int i = 0; i < 12; ++i) {
            // Indices 0, 3, 6 and 9 are deflated text of 1 MiB; the rest are stored noise of 2 MiB
            // plus their index.
            const bool deflated = i % 3 == 0;
            contents.push_back(deflated ? Compressible(1 << 20) : Noise((2 << 20) + i));
            zip.AddData(contents.back(), name(i), kPassword, deflated ? ZipMethod::Deflate : ZipMethod::Store);
        }
        zip.Commit();
    }
    {
        ZipArchive zip(file, ZipArchive::OpenMode::Read);
        Heard heard;
        zip.SetProgressHandler(Listen(heard));
        EXPECT_EQ(zip.Extract(Path("out"), {kPassword, true, true, {}}).size(), 12);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(vtest::ReadFileBytes(Path("out/" + name(i))), contents[size_t(i)]) << i;
        EXPECT_FALSE(heard.orderBroken);
        EXPECT_EQ(heard.done, heard.total);
        EXPECT_EQ(heard.ends, 1);
        // Only the files: no temporary file is left beside them.
        qint64 expected = 0;
        for (const QByteArray &c : contents)
            expected += c.size();
        // The bytes in out equal the sum of all contents, so no temporary or extra file remains.
        EXPECT_EQ(BytesIn(Path("out")), expected);
    }

    // A damaged entry in the middle: nothing lands.
    QByteArray bytes = vtest::ReadFileBytes(file);
    // The first match for the name is in e7's local header (local headers come before the
    // directory); 30 bytes before it is the header's start.
    const qsizetype local = bytes.indexOf("d1/e7.bin") - 30;
    ASSERT_GT(local, 0);
    const qsizetype data = local + 30 + qFromLittleEndian<quint16>(bytes.constData() + local + 26) +
                           qFromLittleEndian<quint16>(bytes.constData() + local + 28);
    // 4000 bytes into d1/e7.bin's encrypted stored data; the checksum fails after deciphering.
    bytes[data + 4000] = char(bytes[data + 4000] ^ 0x08);
    vtest::WriteFileBytes(Path("damaged.zip"), bytes);
    {
        ZipArchive zip(Path("damaged.zip"), ZipArchive::OpenMode::Read);
        EXPECT_THROW(zip.Extract(Path("damaged"), {kPassword, true, true, {}}), EZipError);
        // Though other threads may already have decoded other entries, nothing lands.
        EXPECT_EQ(BytesIn(Path("damaged")), 0);
    }

    // A cancel from the progress handler: nothing lands either.
    ZipArchive zip(file, ZipArchive::OpenMode::Read);
    Heard heard;
    // Cancelling at the first step, while the extraction runs on several threads.
    zip.SetProgressHandler(Listen(heard, [&] { zip.SetCancel(true); }));
    EXPECT_THROW(zip.Extract(Path("cancelled"), {kPassword, true, true, {}}), EZipCancelled);
    EXPECT_EQ(heard.ends, 0);
    EXPECT_EQ(BytesIn(Path("cancelled")), 0);
}

namespace {

// An archive of a small index and Count pictures (stored, each its own
// bytes), as a project's single archive holds them.
struct LateArchive {
    QString file;
    // The expected bytes of every entry, by stored name, which is also the path under the target.
    QHash<QString, QByteArray> contents; // by relative name
    static QString Picture(int i) { return QStringLiteral("p/e%1.jpg").arg(i); }

    LateArchive(const QString &File, int Count) : file(File) {
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        contents.insert(QStringLiteral("index.txt"), Compressible(20000));
        zip.AddData(contents.value(QStringLiteral("index.txt")), QStringLiteral("index.txt"), kPassword);
        for (int i = 0; i < Count; ++i) {
            // The number in front keeps each picture distinct, since Noise yields the same bytes
            // for every call.
            const QByteArray bytes = QByteArray::number(i) + Noise(300000 + i);
            contents.insert(Picture(i), bytes);
            zip.AddData(bytes, Picture(i), kPassword, ZipMethod::Store);
        }
        zip.Commit();
    }
    // Stored entries of 100000 bytes or more go later: every picture, but not the deflated index.
    static bool Late(const ZipEntry &e) { return e.stored && e.size >= 100000; }
    // Every file under Folder is one of the archive's, whole: nothing half
    // written, no temporary file.
    void ExpectOnlyWholeFiles(const QString &folder) const {
        // Hidden and system files are listed too, so a leftover temporary file would be caught.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(folder).relativeFilePath(path);
            // Any file the archive does not hold fails the test, half-written or temporary ones
            // included.
            ASSERT_TRUE(contents.contains(relative)) << relative.toStdString();
            EXPECT_EQ(vtest::ReadFileBytes(path), contents.value(relative)) << relative.toStdString();
        }
    }
};

} // namespace

TEST_F(ZipArchiveTest, LateFilesComeWholeToTheirFirstReader) {
    const LateArchive a(Path("late.zip"), 16);
    const QString out = Path("out");
    ZipArchive zip(a.file, ZipArchive::OpenMode::Read);
    const std::unique_ptr<ZipLateExtraction> late = zip.ExtractLater(out, {kPassword, true, true, {}}, LateArchive::Late);
    // A null result would mean nothing was left for later; this archive has sixteen late pictures.
    ASSERT_TRUE(late);
    // What is not left for later is in place when the call returns.
    EXPECT_EQ(vtest::ReadFileBytes(out + "/index.txt"), a.contents.value("index.txt"));
    // A reader of the last picture (by its path, by its name without the
    // extension as a path with '\', by its folder) gets it whole.
    EXPECT_TRUE(AwaitPendingPath(out + "/p/e15.jpg"));
    EXPECT_EQ(vtest::ReadFileBytes(out + "/p/e15.jpg"), a.contents.value(LateArchive::Picture(15)));
    // The same wait is also reached through a name without its extension and with '\' separators.
    EXPECT_TRUE(AwaitPendingPath(QString(out + "/p/e3").replace(u'/', u'\\')));
    EXPECT_EQ(vtest::ReadFileBytes(out + "/p/e3.jpg"), a.contents.value(LateArchive::Picture(3)));
    // Waiting for the folder p makes all of its pictures present, e9 among them.
    EXPECT_TRUE(AwaitPendingPath(out + "/p"));
    EXPECT_EQ(vtest::ReadFileBytes(out + "/p/e9.jpg"), a.contents.value(LateArchive::Picture(9)));
    // The folder itself waits for all of them.
    EXPECT_TRUE(AwaitPendingPath(out));
    // Wait reports success and Failure is empty once every late file is in.
    EXPECT_TRUE(late->Wait());
    EXPECT_TRUE(late->Failure().isEmpty());
    for (auto it = a.contents.cbegin(); it != a.contents.cend(); ++it)
        EXPECT_TRUE(QFileInfo(out + u'/' + it.key()).isFile()) << it.key().toStdString();
    a.ExpectOnlyWholeFiles(out);
}

TEST_F(ZipArchiveTest, ADamagedLateEntryIsReportedAndNothingOfItIsWritten) {
    const LateArchive a(Path("late.zip"), 12);
    QByteArray bytes = vtest::ReadFileBytes(a.file);
    const qsizetype local = bytes.indexOf("p/e7.jpg") - 30;
    ASSERT_GT(local, 0);
    const qsizetype data = local + 30 + qFromLittleEndian<quint16>(bytes.constData() + local + 26) +
                           qFromLittleEndian<quint16>(bytes.constData() + local + 28);
    // 150000 bytes into e7.jpg's encrypted data, about half of its 300000 or so.
    bytes[data + 150000] = char(bytes[data + 150000] ^ 0x08);
    vtest::WriteFileBytes(Path("damaged.zip"), bytes);

    const QString out = Path("out");
    ZipArchive zip(Path("damaged.zip"), ZipArchive::OpenMode::Read);
    const std::unique_ptr<ZipLateExtraction> late = zip.ExtractLater(out, {kPassword, true, true, {}}, LateArchive::Late);
    ASSERT_TRUE(late);
    // Its reader hears that it will not come, and why.
    EXPECT_FALSE(AwaitPendingPath(out + "/p/e7.jpg"));
    EXPECT_FALSE(QFileInfo::exists(out + "/p/e7.jpg"));
    EXPECT_FALSE(late->Wait());
    // The failure text names the CRC mismatch.
    EXPECT_TRUE(late->Failure().contains(QLatin1String("CRC"))) << late->Failure().toStdString();
    // The wait for the folder also fails, because one of its files will not come.
    EXPECT_FALSE(AwaitPendingPath(out));
    // The other late files may be present, but only whole ones.
    a.ExpectOnlyWholeFiles(out);
}

TEST_F(ZipArchiveTest, StoppingALateExtractionLeavesOnlyWholeFilesAndEndsEveryWait) {
    const LateArchive a(Path("late.zip"), 24);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const QString out = Path(QStringLiteral("out%1").arg(round));
        std::atomic<bool> waitEnded{false};
        std::thread reader;
        {
            ZipArchive zip(a.file, ZipArchive::OpenMode::Read);
            std::unique_ptr<ZipLateExtraction> late =
                zip.ExtractLater(out, {kPassword, true, true, {}}, LateArchive::Late);
            ASSERT_TRUE(late);
            // Odd rounds start a thread that waits for the whole folder while the extraction is
            // stopped.
            if (round % 2 == 1) {
                // Another thread waits for the whole folder while the
                // extraction is stopped under it.
                reader = std::thread([&] {
                    AwaitPendingPath(out);
                    waitEnded = true;
                });
            }
            // Rounds 2 and 3 first wait for e20, so at least that file must be in whole when the
            // stop comes.
            if (round >= 2) {
                EXPECT_TRUE(AwaitPendingPath(out + "/p/e20.jpg"));
            }
            // Destroying the late extraction stops it here while other files may still be in
            // flight.
            late.reset();
        }
        if (reader.joinable())
            reader.join();
        // Only the odd rounds started a reader, and its wait must have ended, which join above
        // also shows.
        EXPECT_EQ(waitEnded.load(), round % 2 == 1);
        // Once stopped, nothing is pending: paths are not waited for.
        EXPECT_TRUE(AwaitPendingPath(out + "/p/e23.jpg"));
        a.ExpectOnlyWholeFiles(out);
        if (round >= 2) {
            // The file already waited for stays after the stop.
            EXPECT_EQ(vtest::ReadFileBytes(out + "/p/e20.jpg"), a.contents.value(LateArchive::Picture(20)));
        }
    }
}

// Entries an earlier archive holds with the same bytes and password are
// copied from it as they are stored there (the same random encryption
// header shows it); changed and new ones are made anew, and so is all of
// an earlier archive of another password. Outside tools read the result.
TEST_F(ZipArchiveTest, EntriesAnEarlierArchiveHoldsAreCopiedAsStored) {
    VTEST_REQUIRE_TOOL("unzip");
    const QList<std::pair<QByteArray, ZipMethod>> files = {{"same.txt", ZipMethod::Deflate},
                                                            {"same.jpg", ZipMethod::Store},
                                                            {"changed.txt", ZipMethod::Deflate},
                                                            {"new.txt", ZipMethod::Deflate}};
    const auto source = [&](const QByteArray &name) { return Path("in/" + QString::fromLatin1(name)); };
    // Stored files are 70000 bytes of noise; the deflated ones are text with their name added, so
    // they differ from each other.
    for (const auto &[name, method] : files)
        vtest::WriteFileBytes(source(name), method == ZipMethod::Store ? Noise(70000) : Compressible(30000) + name);
    // The data that follows an entry's local header (no extra field here).
    const auto stored = [](const QByteArray &archive, const QByteArray &name) {
        // The first match of the name is in the local header, whose data follows at once; 64 bytes
        // of it cover the random 12-byte encryption header and the start of the data.
        const qsizetype at = archive.indexOf(name);
        return at < 0 ? QByteArray() : archive.mid(at + name.size(), 64);
    };
    const QByteArray file = QFile::encodeName(Path("book.zip"));
    const auto write = [&](qsizetype count, const QByteArray &password, bool reuse) {
        ZipArchive zip(Path("book.zip"), ZipArchive::OpenMode::Create);
        // The earlier archive is the very file this archive replaces.
        if (reuse)
            zip.ReuseStoredFrom(Path("book.zip"));
        for (const auto &[name, method] : files.mid(0, count))
            zip.AddFile(source(name), QString::fromLatin1(name), password, method);
        zip.Commit();
        return vtest::ReadFileBytes(Path("book.zip"));
    };
    // With the same password the unchanged files are copied; with another password every entry is
    // made anew.
    for (const QByteArray &earlierPassword : {kPassword, QByteArray("another")}) {
        SCOPED_TRACE(earlierPassword.constData());
        // changed.txt gets its original content back at the start of each round.
        vtest::WriteFileBytes(source("changed.txt"), Compressible(30000) + "changed.txt");
        // The earlier archive holds the first three files, without new.txt.
        const QByteArray before = write(3, earlierPassword, false);
        QByteArray changed = vtest::ReadFileBytes(source("changed.txt"));
        // Same size, other content: only the checksum can tell that the file changed.
        changed[100] = 'X'; // the same size
        vtest::WriteFileBytes(source("changed.txt"), changed);
        const QByteArray after = write(files.size(), kPassword, true);
        for (const auto &[name, method] : files) {
            SCOPED_TRACE(name.constData());
            // Copied means the same encrypted bytes; made anew means a new random header, so the
            // bytes differ.
            const bool copied = name.startsWith("same") && earlierPassword == kPassword;
            EXPECT_EQ(stored(after, name) == stored(before, name), copied);
            const vtest::ToolResult out = RunToolWithBytes({"unzip", "-p", "-P", kPassword, file, name});
            EXPECT_EQ(out.exitCode, 0) << out.err.constData();
            // Whatever was copied or made anew, unzip must read each file's current content.
            EXPECT_EQ(out.out, vtest::ReadFileBytes(source(name)));
        }
        const vtest::ToolResult test = RunToolWithBytes({"unzip", "-t", "-P", kPassword, file});
        EXPECT_EQ(test.exitCode, 0) << test.out.constData();
        if (vtest::HaveTool("7z")) {
            const vtest::ToolResult seven = RunToolWithBytes({"7z", "t", "-p" + kPassword, file});
            EXPECT_TRUE(seven.out.contains("Everything is Ok")) << seven.out.constData();
        }
        ZipArchive zip(Path("book.zip"), ZipArchive::OpenMode::Read);
        EXPECT_NO_THROW(zip.Test(kPassword));
    }

    // An earlier file that is no archive, or a missing one, is not used.
    vtest::WriteFileBytes(Path("junk.zip"), "PK\x05\x06 junk");
    // Neither a junk file nor a missing file is used; the entry is made anew and reads back.
    for (const QString &earlier : {Path("junk.zip"), Path("missing.zip")}) {
        ZipArchive again(Path("again.zip"), ZipArchive::OpenMode::Create);
        again.ReuseStoredFrom(earlier);
        again.AddFile(source("same.txt"), "same.txt", kPassword);
        again.Commit();
        ZipArchive read(Path("again.zip"), ZipArchive::OpenMode::Read);
        EXPECT_EQ(read.ReadEntry(0, kPassword), vtest::ReadFileBytes(source("same.txt")));
    }
}

// The checksum of a file packed again is remembered while the file stays
// as it was; written again (even to the same size, its time put back), it
// is read again and packed anew.
TEST_F(ZipArchiveTest, AFileWrittenAgainIsPackedAnewThoughItsSumWasRemembered) {
    VTEST_REQUIRE_TOOL("unzip");
    const QString source = Path("in/thumb.bmp");
    QByteArray bytes = Noise(20000);
    vtest::WriteFileBytes(source, bytes);
    // The source's times are kept so the test can put them back after it changes the content.
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &written), 0);
    // Only a file left alone for a while is remembered.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const QByteArray file = QFile::encodeName(Path("book.zip"));
    const auto pack = [&] {
        ZipArchive zip(Path("book.zip"), ZipArchive::OpenMode::Create);
        zip.ReuseStoredFrom(Path("book.zip"));
        zip.AddFile(source, "thumb.bmp", kPassword, ZipMethod::Store);
        zip.Commit();
        // The layer's output is read back with unzip after each commit.
        return RunToolWithBytes({"unzip", "-p", "-P", kPassword, file, "thumb.bmp"}).out;
    };
    for (int round = 0; round < 3; ++round) // the first makes it, the others copy it as stored
        EXPECT_EQ(pack(), bytes) << round;
    // One byte changed; the size stays the same.
    bytes[100] = char(bytes[100] ^ 0x5A);
    vtest::WriteFileBytes(source, bytes);
    const timespec times[2] = {written.st_atim, written.st_mtim};
    // The access and modification times are put back, so only the content tells that the file
    // changed, and the pack below must see it anyway.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);
    EXPECT_EQ(pack(), bytes);
}
