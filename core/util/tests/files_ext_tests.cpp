/*
 * Exercises the file helpers against real files in a temporary folder: copying sets of files that
 * share a base name, deleting by extension, mirroring and copying folder trees, comparing
 * contents, renaming, temporary names, locks, kind detection and folder upkeep. Tests built on the
 * fixture create their inputs with Make, relative to the folder that Path resolves. They then call
 * the helper and check the result on disk through Read, Exists and file metadata. Name-only
 * helpers such as ExtractFullExt and IsValidObjectId run without the fixture.
 */
#include "core/util/errors.h"
#include "core/util/files_ext.h"
#include "core/util/unique_id.h"

#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Wraps the fixture's Path so that every helper takes a path relative to the test's temporary
// folder.
class FilesExt : public vtest::TempDirTest {
protected:
    // The content defaults to the single byte "x", which is enough where only existence matters.
    void Make(const QString &rel, const QByteArray &bytes = "x") { vtest::WriteFileBytes(Path(rel), bytes); }
    bool Exists(const QString &rel) const { return QFileInfo::exists(Path(rel)); }
    QByteArray Read(const QString &rel) const { return vtest::ReadFileBytes(Path(rel)); }
    // Sets only the modification time; a failed ASSERT in this void helper ends the helper, not
    // the calling test.
    void SetTime(const QString &rel, const QDateTime &when) {
        QFile f(Path(rel));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
};

TEST_F(FilesExt, CopyFileSetOfABaseName) {
    Make(QStringLiteral("src/pic.image"), "image");
    Make(QStringLiteral("src/pic.thumb"), "thumb");
    // picture.image shares the prefix "pic" but not "pic.", so the pattern pic.* must leave it
    // out, and no "newture" file may appear.
    Make(QStringLiteral("src/picture.image"), "other");
    // With cfsNewBaseName the target's last part "new" replaces the base name and each source
    // keeps its extension: pic.image becomes new.image.
    EXPECT_TRUE(CopyFileSet(Path(QStringLiteral("src/pic.*")), Path(QStringLiteral("dst/new")), cfsNewBaseName));
    EXPECT_EQ(Read(QStringLiteral("dst/new.image")), "image");
    EXPECT_EQ(Read(QStringLiteral("dst/new.thumb")), "thumb");
    EXPECT_FALSE(Exists(QStringLiteral("dst/newture.image")));

    // cfsExcludeExts skips the extensions given in the last argument, here written as ".thumb.",
    // so only the image arrives.
    EXPECT_TRUE(CopyFileSet(Path(QStringLiteral("src/pic.*")), Path(QStringLiteral("dst2/new")),
                            cfsNewBaseName | cfsExcludeExts, QStringLiteral(".thumb.")));
    EXPECT_TRUE(Exists(QStringLiteral("dst2/new.image")));
    EXPECT_FALSE(Exists(QStringLiteral("dst2/new.thumb")));

    // With no flags, a target ending in "/" is a folder and the copies keep their own names.
    EXPECT_TRUE(CopyFileSet(Path(QStringLiteral("src/pic.*")), Path(QStringLiteral("dst3/")), 0));
    EXPECT_TRUE(Exists(QStringLiteral("dst3/pic.image")));
    EXPECT_TRUE(Exists(QStringLiteral("dst3/pic.thumb")));
    // A pattern that matches nothing still counts as success.
    EXPECT_TRUE(CopyFileSet(Path(QStringLiteral("src/none.*")), Path(QStringLiteral("dst4/")), 0));
}

TEST_F(FilesExt, CopyFileSetOfOneFile) {
    Make(QStringLiteral("a.txt"), "new");
    ::chmod(QFile::encodeName(Path(QStringLiteral("a.txt"))).constData(), 0444);
    // A fixed time in the past, so a copy stamped with the current time would not match.
    const QDateTime when(QDate(2020, 1, 2), QTime(3, 4, 5));
    SetTime(QStringLiteral("a.txt"), when);
    // A plain copy keeps the content, the modification time and the read-only mode of its source.
    EXPECT_TRUE(CopyFileSet(Path(QStringLiteral("a.txt")), Path(QStringLiteral("to/")), 0));
    EXPECT_EQ(Read(QStringLiteral("to/a.txt")), "new");
    EXPECT_EQ(QFileInfo(Path(QStringLiteral("to/a.txt"))).lastModified(), when);
    EXPECT_FALSE(QFileInfo(Path(QStringLiteral("to/a.txt"))).permissions() & QFileDevice::WriteOwner);

    Make(QStringLiteral("to/b.txt"), "old");
    // cfsNoOverwrite leaves an existing target as it is and still reports success.
    EXPECT_TRUE(CopyFileSet(Path(QStringLiteral("a.txt")), Path(QStringLiteral("to/b.txt")), cfsNoOverwrite));
    EXPECT_EQ(Read(QStringLiteral("to/b.txt")), "old");
    // cfsClearAttributes replaces the target and leaves it writable by its owner, unlike the plain
    // copy above.
    EXPECT_TRUE(CopyFileSet(Path(QStringLiteral("a.txt")), Path(QStringLiteral("to/b.txt")), cfsClearAttributes));
    EXPECT_EQ(Read(QStringLiteral("to/b.txt")), "new");
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("to/b.txt"))).permissions() & QFileDevice::WriteOwner);

    // A copy that fails is a failure even when an older target exists.
    EXPECT_FALSE(CopyFileSet(Path(QStringLiteral("missing.txt")), Path(QStringLiteral("to/b.txt")), 0));
    EXPECT_EQ(Read(QStringLiteral("to/b.txt")), "new");
    // A missing source fails under cfsNoOverwrite too, where no target stands in the way.
    EXPECT_FALSE(CopyFileSet(Path(QStringLiteral("missing.txt")), Path(QStringLiteral("to/c.txt")), cfsNoOverwrite));
}

// A copy of ours (cfsClearAttributes: a picture taken into a book, which
// may be a private temporary file such as a pasted one) gets the mode the
// program's files get; a plain copy keeps its source's, so that a private
// file stays private.
TEST_F(FilesExt, CopiesOfOursTakeTheUmasksMode) {
    Make(QStringLiteral("private.jpg"), "picture");
    // The source is private to its owner, so the two copies below show which mode each kind of
    // copy takes.
    ASSERT_EQ(::chmod(QFile::encodeName(Path(QStringLiteral("private.jpg"))).constData(), 0600), 0);
    for (const unsigned mask : {022u, 027u}) {
        SCOPED_TRACE(mask);
        const vtest::ScopedUmask umask(mask);
        // QString::number prints the mask in decimal, so the folders are named 18 and 23.
        const QString folder = QString::number(mask);
        ASSERT_TRUE(CopyFileSet(Path(QStringLiteral("private.jpg")), Path(folder + QStringLiteral("/ours.jpg")),
                                cfsClearAttributes));
        // 0666 with the umask's bits cleared: 0644 under 022 and 0640 under 027.
        EXPECT_EQ(vtest::FileMode(Path(folder + QStringLiteral("/ours.jpg"))), int(0666 & ~mask));
        ASSERT_TRUE(CopyFileSet(Path(QStringLiteral("private.jpg")), Path(folder + QStringLiteral("/kept.jpg")), 0));
        // The plain copy keeps 0600 whatever the umask.
        EXPECT_EQ(vtest::FileMode(Path(folder + QStringLiteral("/kept.jpg"))), 0600);
    }
}

TEST_F(FilesExt, CopyFileSetCopiesEveryByte) {
    // Files the kernel copies, of no size, of some size and past the
    // buffer of the ordinary way; and one that says it holds nothing but
    // gives bytes when read (the kernel copies none of it).
    QByteArray big(3 * (1 << 20) + 4097, Qt::Uninitialized);
    // The size is odd, so no power-of-two buffer divides it evenly, and the bytes vary rather than
    // repeat one value.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 3);
    // Every pass writes the same source and target names, so each copy also overwrites the
    // previous pass's copy.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("x"), big}) {
        Make(QStringLiteral("src.bin"), bytes);
        EXPECT_TRUE(
            CopyFileSet(Path(QStringLiteral("src.bin")), Path(QStringLiteral("out/dst.bin")), 0));
        // Compared with == rather than EXPECT_EQ so that a failure prints only the size, not
        // megabytes of data.
        EXPECT_TRUE(Read(QStringLiteral("out/dst.bin")) == bytes) << bytes.size();
    }
    QFile status(QStringLiteral("/proc/self/status"));
    // Asserted first: the case under test needs a file whose reported size is zero.
    ASSERT_EQ(QFileInfo(status).size(), 0);
    EXPECT_TRUE(CopyFileSet(status.fileName(), Path(QStringLiteral("out/status")), 0));
    // The copy starts with the status text's first field, so the bytes were read rather than sized
    // from the metadata.
    EXPECT_TRUE(Read(QStringLiteral("out/status")).startsWith("Name:"));
}

TEST_F(FilesExt, DeleteFilesByExt) {
    // The names cover an upper-case extension, an extension that is not the last one, and base
    // names shared by several files.
    const QStringList names = {"a.bmp", "b.BMP", "c.jpg", "d.bmp.keep", "e.txt", "e.thumb", "e.image", "f.tmp", "f.x"};
    for (const QString &n : names)
        Make(QStringLiteral("home/") + n);
    const QString home = Path(QStringLiteral("home/"));
    // With "*", every file whose last extension is ".bmp" in any letter case goes; d.bmp.keep
    // stays because its last extension is ".keep".
    DeleteFilesByExt(home + u'*', {QStringLiteral(".bmp")});
    EXPECT_FALSE(Exists(QStringLiteral("home/a.bmp")));
    EXPECT_FALSE(Exists(QStringLiteral("home/b.BMP")));
    EXPECT_TRUE(Exists(QStringLiteral("home/d.bmp.keep")));
    EXPECT_TRUE(Exists(QStringLiteral("home/c.jpg")));

    // Given one file and a list, the files sharing its base name with a listed extension go, and
    // the named file itself stays.
    DeleteFilesByExt(home + QStringLiteral("e.txt"), {QStringLiteral(".thumb"), QStringLiteral(".image")});
    EXPECT_FALSE(Exists(QStringLiteral("home/e.thumb")));
    EXPECT_FALSE(Exists(QStringLiteral("home/e.image")));
    EXPECT_TRUE(Exists(QStringLiteral("home/e.txt")));

    // ".*" matches every extension of the base name f.
    DeleteFilesByExt(home + QStringLiteral("f"), {QStringLiteral(".*")});
    EXPECT_FALSE(Exists(QStringLiteral("home/f.tmp")));
    EXPECT_FALSE(Exists(QStringLiteral("home/f.x")));

    // An empty list deletes the named file itself and nothing else.
    DeleteFilesByExt(home + QStringLiteral("e.txt"), {});
    EXPECT_FALSE(Exists(QStringLiteral("home/e.txt")));
    EXPECT_TRUE(Exists(QStringLiteral("home/c.jpg")));
}

TEST(FilesExtNames, ExtractFullExt) {
    // Each expected extension runs from the first dot of the last path part, so dots in folder
    // names are ignored and a leading dot makes the whole name the extension.
    const struct { const char *name; const char *ext; } cases[] = {
        {"photo.final.jpg", ".final.jpg"}, {"a.b.c", ".b.c"}, {"/x.y/file", ""}, {"/x.y/f.txt", ".txt"},
        {"", ""}, {"noext", ""}, {"/p/.hidden", ".hidden"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtractFullExt(QString::fromLatin1(c.name)), QString::fromLatin1(c.ext)) << c.name;
}

TEST(FilesExtNames, UniqueIdsAreMd5OfTheCounter) {
    // Skips the test where md5sum is not installed.
    VTEST_REQUIRE_TOOL("md5sum");
    // Two fresh ids must each be 32 lower-case hex digits, and they must differ.
    const QString a = NewUniqueId(), b = NewUniqueId();
    const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    EXPECT_TRUE(hex32.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(hex32.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
    // Covers zero, a negative and both ends of qint32; QByteArray::number gives the decimal text,
    // with no newline, that md5sum hashes.
    for (qint32 n : {0, 1, -5, 2147483647, -2147483647 - 1}) {
        const auto r = vtest::RunTool(QStringLiteral("md5sum"), {}, QByteArray::number(n));
        ASSERT_EQ(r.exitCode, 0);
        // md5sum prints the digest followed by a file name, so only its first 32 characters are
        // compared.
        EXPECT_EQ(UniqueIdOf(n), QString::fromLatin1(r.out.left(32))) << n;
    }
}

TEST(FilesExtNames, ObjectIdValidation) {
    EXPECT_TRUE(IsValidObjectId(NewUniqueId()));
    // Letters, digits, underscore and hyphen pass; the rejected samples include an empty id, path
    // separators, a dot, a space, wildcards, a non-ASCII letter and a newline.
    EXPECT_TRUE(IsValidObjectId(QStringLiteral("ABCdef019")));
    EXPECT_TRUE(IsValidObjectId(QStringLiteral("page_number-01")));
    for (const char *bad : {"", "../etc", "a/b", "a.b", "a b", "x\\y", "é", "*", "a?", "-\n"})
        EXPECT_FALSE(IsValidObjectId(QString::fromUtf8(bad))) << bad;
    // Sixty-five plain letters are rejected for their length alone.
    EXPECT_FALSE(IsValidObjectId(QString(65, u'a')));
}

TEST_F(FilesExt, MirrorFolder) {
    Make(QStringLiteral("src/same.txt"), "source");
    Make(QStringLiteral("src/changed.txt"), "new content");
    Make(QStringLiteral("src/sub/deep.txt"), "deep");
    Make(QStringLiteral("dst/same.txt"), "SOURCE"); // same size and time: counts as unchanged
    Make(QStringLiteral("dst/changed.txt"), "old content");
    Make(QStringLiteral("dst/gone.txt"), "only here");
    // A copy that fails brings none of the others in: "sub" is a file here.
    Make(QStringLiteral("dst/sub"), "in the way");
    // The run stops at dst/sub, and nothing else in dst changes, as the next three checks show.
    EXPECT_FALSE(MirrorFolder(Path(QStringLiteral("src")), Path(QStringLiteral("dst"))));
    EXPECT_EQ(Read(QStringLiteral("dst/changed.txt")), "old content");
    EXPECT_TRUE(Exists(QStringLiteral("dst/gone.txt")));
    EXPECT_EQ(QDir(Path(QStringLiteral("dst"))).entryList(QDir::Files | QDir::Hidden),
              QStringList({"changed.txt", "gone.txt", "same.txt", "sub"}));
    // Removes the blocker before the run that must succeed.
    QFile::remove(Path(QStringLiteral("dst/sub")));
    const QDateTime t(QDate(2022, 5, 6), QTime(7, 8, 9));
    // Both same.txt files get one time, so with equal sizes they count as unchanged;
    // dst/changed.txt gets it too, but its source was written later, so it is copied although both
    // texts are eleven bytes.
    SetTime(QStringLiteral("src/same.txt"), t);
    SetTime(QStringLiteral("dst/same.txt"), t);
    SetTime(QStringLiteral("dst/changed.txt"), t);
    ::chmod(QFile::encodeName(Path(QStringLiteral("src/same.txt"))).constData(), 0444);
    QList<int> progress;
    // Three source files with one report each: 1/3, 2/3 and 3/3 of 100 round to 33, 67 and 100.
    EXPECT_TRUE(MirrorFolder(Path(QStringLiteral("src")), Path(QStringLiteral("dst")), [&](int p) { progress << p; }));
    // Judged unchanged by size and time, so the differing content stays.
    EXPECT_EQ(Read(QStringLiteral("dst/same.txt")), "SOURCE");
    EXPECT_EQ(Read(QStringLiteral("dst/changed.txt")), "new content");
    EXPECT_EQ(Read(QStringLiteral("dst/sub/deep.txt")), "deep");
    // Without a stale list, files that the source lacks are deleted.
    EXPECT_FALSE(Exists(QStringLiteral("dst/gone.txt")));
    EXPECT_EQ(progress, (QList<int>{33, 67, 100}));
    // The run leaves the read-only source writable by its owner.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("src/same.txt"))).permissions() & QFileDevice::WriteOwner);
    // A second run copies nothing: every file now has its source's time.
    Make(QStringLiteral("dst/changed.txt"), "NEW CONTENT");
    // Same eleven-byte size and the source's time, so the content change goes unnoticed.
    SetTime(QStringLiteral("dst/changed.txt"), QFileInfo(Path(QStringLiteral("src/changed.txt"))).lastModified());
    EXPECT_TRUE(MirrorFolder(Path(QStringLiteral("src")), Path(QStringLiteral("dst"))));
    EXPECT_EQ(Read(QStringLiteral("dst/changed.txt")), "NEW CONTENT");
}

// What is mirrored is what the folder listing takes: hidden names left
// out, a linked file copied as a file, a linked folder not followed.
TEST_F(FilesExt, MirrorFolderTakesWhatTheListingTakes) {
    Make(QStringLiteral("src/b.txt"), "b");
    Make(QStringLiteral("src/A.txt"), "a");
    Make(QStringLiteral("src/.hidden"), "hidden");
    Make(QStringLiteral("elsewhere/in.txt"), "linked");
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("elsewhere/in.txt")), Path(QStringLiteral("src/link.txt"))));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("elsewhere")), Path(QStringLiteral("src/folder"))));
    QList<int> progress;
    EXPECT_TRUE(MirrorFolder(Path(QStringLiteral("src")), Path(QStringLiteral("dst")), [&](int p) { progress << p; }));
    // The hidden file and the linked folder are absent, and the linked file arrives as a regular
    // file with its target's text.
    EXPECT_EQ(QDir(Path(QStringLiteral("dst"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"A.txt", "b.txt", "link.txt"}));
    EXPECT_EQ(Read(QStringLiteral("dst/link.txt")), "linked");
    EXPECT_FALSE(QFileInfo(Path(QStringLiteral("dst/link.txt"))).isSymLink());
    // Three copied files again give 33, 67 and 100.
    EXPECT_EQ(progress, (QList<int>{33, 67, 100}));
}

// Files that Source no longer has can be left to the caller, who deletes
// them once nothing names them any longer.
TEST_F(FilesExt, MirrorFolderCanLeaveTheStaleFilesToTheCaller) {
    Make(QStringLiteral("src/kept.txt"), "new");
    Make(QStringLiteral("dst/kept.txt"), "old");
    // Written within one clock tick the two would count as the same file.
    SetTime(QStringLiteral("dst/kept.txt"), QDateTime::currentDateTime().addSecs(-3600));
    Make(QStringLiteral("dst/sub/gone.txt"), "only here");
    // Starts non-empty to show that the call replaces the list instead of appending to it.
    QStringList stale{QStringLiteral("left over from before")};
    // There is no progress callback, and passing the stale list makes the call keep the files the
    // source lacks.
    EXPECT_TRUE(MirrorFolder(Path(QStringLiteral("src")), Path(QStringLiteral("dst")), nullptr, &stale));
    EXPECT_EQ(Read(QStringLiteral("dst/kept.txt")), "new");
    EXPECT_TRUE(Exists(QStringLiteral("dst/sub/gone.txt")));
    // The entry is a full path, and it names the file, not the sub folder holding it.
    EXPECT_EQ(stale, QStringList({Path(QStringLiteral("dst/sub/gone.txt"))}));
}

TEST_F(FilesExt, CopyFolderTree) {
    Make(QStringLiteral("src/a.txt"), "a");
    Make(QStringLiteral("src/x/y/b.txt"), "b");
    QList<int> progress;
    // Two files, so progress goes 50 and then 100.
    EXPECT_TRUE(CopyFolderTree(Path(QStringLiteral("src")), Path(QStringLiteral("dst")), [&](int p) { progress << p; }));
    EXPECT_EQ(Read(QStringLiteral("dst/a.txt")), "a");
    EXPECT_EQ(Read(QStringLiteral("dst/x/y/b.txt")), "b");
    EXPECT_EQ(progress, (QList<int>{50, 100}));
    Make(QStringLiteral("blocker"), "file");
    // The target lies below a regular file, so the tree cannot be created and the copy fails.
    EXPECT_FALSE(CopyFolderTree(Path(QStringLiteral("src")), Path(QStringLiteral("blocker/dst"))));
}

TEST_F(FilesExt, CompareFileContents) {
    QByteArray big(200000, 'a');
    Make(QStringLiteral("a"), big);
    Make(QStringLiteral("b"), big);
    // One differing byte deep inside gives c the same size as a, but not the same content.
    big[150000] = 'b';
    Make(QStringLiteral("c"), big);
    Make(QStringLiteral("short"), "a");
    Make(QStringLiteral("empty1"), "");
    Make(QStringLiteral("empty2"), "");
    QList<int> progress;
    // The comparison reports exactly these four values for the 200000-byte pair, ending at 100.
    EXPECT_TRUE(CompareFileContents(Path(QStringLiteral("a")), Path(QStringLiteral("b")), [&](int p) { progress << p; }));
    EXPECT_EQ(progress, (QList<int>{33, 66, 98, 100}));
    EXPECT_FALSE(CompareFileContents(Path(QStringLiteral("a")), Path(QStringLiteral("c"))));
    // Files of different sizes compare unequal.
    EXPECT_FALSE(CompareFileContents(Path(QStringLiteral("a")), Path(QStringLiteral("short"))));
    // Two empty files compare equal.
    EXPECT_TRUE(CompareFileContents(Path(QStringLiteral("empty1")), Path(QStringLiteral("empty2"))));
    // A file that cannot be opened raises EFOpenError instead of giving false.
    EXPECT_THROW(CompareFileContents(Path(QStringLiteral("a")), Path(QStringLiteral("missing"))), EFOpenError);
}

TEST_F(FilesExt, RenameFileSetNeverReplaces) {
    Make(QStringLiteral("old.image"), "i");
    Make(QStringLiteral("old.thumb.jpg"), "t");
    Make(QStringLiteral("new.image"), "taken");
    // One target name is taken, so the call fails; old.image is not moved, but old.thumb.jpg is
    // still renamed and keeps its full extension.
    EXPECT_FALSE(RenameFileSet(Path(QStringLiteral("old.*")), QStringLiteral("new")));
    EXPECT_EQ(Read(QStringLiteral("new.image")), "taken"); // never replaced
    EXPECT_EQ(Read(QStringLiteral("old.image")), "i");
    EXPECT_EQ(Read(QStringLiteral("new.thumb.jpg")), "t");
    // Only old.image is left for the pattern, and its new name is free.
    EXPECT_TRUE(RenameFileSet(Path(QStringLiteral("old.*")), QStringLiteral("third")));
    EXPECT_EQ(Read(QStringLiteral("third.image")), "i");
}

TEST_F(FilesExt, UniqueTemporaryNamesAreCreatedExclusively) {
    QString a, b, folder;
    // The call creates the file as well as the name, so two calls in a row give different names.
    MakeUniqueTempName(QStringLiteral("Tessarine"), a);
    MakeUniqueTempName(QStringLiteral("Tessarine"), b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QDir::tempPath() + QStringLiteral("/Tessarine")));
    struct stat st;
    // lstat rather than stat, so a link at that name would not pass as a regular file.
    ASSERT_EQ(lstat(QFile::encodeName(a).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Only the owner may read and write the file; the folder below must be 0700.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(CreateUniqueTempFolder(QStringLiteral("Tessarine"), folder));
    ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Removes what the test made in the system temporary folder, outside its own.
    QFile::remove(a);
    QFile::remove(b);
    QDir().rmdir(folder);
}

TEST_F(FilesExt, IsFileInUse) {
    Make(QStringLiteral("f"));
    const QByteArray name = QFile::encodeName(Path(QStringLiteral("f")));
    // A missing file counts as in use.
    EXPECT_TRUE(IsFileInUse(Path(QStringLiteral("missing"))));
    EXPECT_FALSE(IsFileInUse(Path(QStringLiteral("f"))));
    const int fd = open(name.constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Zero-filled, so l_start and l_len are 0 and the lock covers the whole file.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_TRUE(IsFileInUse(Path(QStringLiteral("f"))));
    // Closing the only descriptor of that open file drops the lock.
    close(fd);
    const int fd2 = open(name.constData(), O_RDWR);
    // A whole-file flock lock is detected as well.
    ASSERT_EQ(flock(fd2, LOCK_EX), 0);
    EXPECT_TRUE(IsFileInUse(Path(QStringLiteral("f"))));
    close(fd2);
    // With both descriptors closed, the file is free again.
    EXPECT_FALSE(IsFileInUse(Path(QStringLiteral("f"))));
}

TEST_F(FilesExt, DetectFileKind) {
    // The heads each file starts with, and the kind each must give; a two-byte prefix of the first
    // head, a near miss of "CNT\0" and an empty file give 0.
    const struct { QByteArray head; quint8 kind; } cases[] = {
        {QByteArray("\xFF\xD8\xFF\xE0", 4), 1}, {QByteArray("\x89PNG\r\n", 6), 2}, {"CLP data", 4},
        {"FLTR", 5}, {QByteArray("CNT\0more", 8), 6}, {"CNTX", 0}, {QByteArray("\xFF\xD8", 2), 0}, {"", 0},
        {"GIF89a", 0},
    };
    int i = 0;
    for (const auto &c : cases) {
        // Each head gets its own file, f0, f1 and so on; the failure message prints i after the
        // increment, one past the file's number.
        const QString name = QStringLiteral("f%1").arg(i++);
        Make(name, c.head);
        EXPECT_EQ(DetectFileKind(Path(name)), c.kind) << i;
    }
    // A missing file gives 0, not an error.
    EXPECT_EQ(DetectFileKind(Path(QStringLiteral("missing"))), 0);
}

TEST_F(FilesExt, FolderHelpers) {
    // A real folder reports its free space, which must be positive.
    EXPECT_GT(GetDriveFreeSpace(Path(QString())), 0);
    // The "{personal}" placeholder and an empty path both give the same fixed value.
    EXPECT_EQ(GetDriveFreeSpace(QStringLiteral("{personal}")), 1073741824);
    EXPECT_EQ(GetDriveFreeSpace(QString()), 1073741824);
    EXPECT_TRUE(ForceFolder(Path(QStringLiteral("x/y"))));
    // An empty path makes both folder helpers fail.
    EXPECT_FALSE(ForceFolder(QString()));
    EXPECT_FALSE(EmptyFolder(QString()));
    Make(QStringLiteral("x/y/z.txt"));
    // EmptyFolder deletes the content down the tree but keeps x itself, which DeleteFolderTreeW
    // then removes.
    EXPECT_TRUE(EmptyFolder(Path(QStringLiteral("x"))));
    EXPECT_FALSE(Exists(QStringLiteral("x/y/z.txt")));
    EXPECT_TRUE(DeleteFolderTreeW(Path(QStringLiteral("x"))));
    EXPECT_FALSE(Exists(QStringLiteral("x")));
    // Deleting a tree that is not there reports false.
    EXPECT_FALSE(DeleteFolderTreeW(Path(QStringLiteral("x"))));
    EXPECT_FALSE(DeleteFolderTreeW(QString()));
    EXPECT_TRUE(DeleteFileWide(Path(QStringLiteral("nothing"))) == false);
}

} // namespace
