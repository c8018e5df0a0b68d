/*
 * Checks path text helpers, extension and wildcard matching, file search, the delete functions'
 * guards against protected folders and symbolic links, sizes and existence, folder creation,
 * atomic writes, permission clearing, path compacting and reading module names and version data.
 * The FileUtils fixture works inside a temporary folder: Make creates files there through Path,
 * and Relative turns found paths back into names relative to it for comparison. The FileUtilsText
 * and FileUtilsModules tests need no such folder.
 */
#include "core/util/errors.h"
#include "core/util/file_utils.h"

#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileUtils : public vtest::TempDirTest {
protected:
    // The tests give nested paths such as "sub/d.jpg" without making the folders first.
    void Make(const QString &rel, const QByteArray &bytes = "x") { vtest::WriteFileBytes(Path(rel), bytes); }
    // The isSymLink check makes a dangling link count as present, since QFileInfo::exists follows
    // links.
    bool Exists(const QString &rel) const { return QFileInfo::exists(Path(rel)) || QFileInfo(Path(rel)).isSymLink(); }
    QStringList Relative(const QStringList &full) const {
        QStringList out;
        // Relative to the temporary folder, so expected lists need not know its path.
        for (const QString &f : full)
            out << QDir(tmp_.path()).relativeFilePath(f);
        return out;
    }
};

TEST(FileUtilsText, TrailingSeparators) {
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
    // An empty path becomes the root separator.
    EXPECT_EQ(AddTrailingBackslash(QString()), QStringLiteral("/"));
    // Only one trailing separator goes: "/a/b//" keeps one.
    EXPECT_EQ(RemoveTrailingBackslash(QStringLiteral("/a/b//")), QStringLiteral("/a/b/"));
    EXPECT_EQ(RemoveTrailingBackslash(QStringLiteral("/a")), QStringLiteral("/a"));
    // Only the extension after the last dot of the last path part is replaced: the dot in "/a.b"
    // is not one, "pic.tar.gz" keeps ".tar", and an empty extension removes it.
    const struct { const char *name, *ext, *want; } exts[] = {
        {"/a/pic.jpg", ".image", "/a/pic.image"}, {"/a/pic", ".image", "/a/pic.image"},
        {"/a.b/pic", ".image", "/a.b/pic.image"}, {"/a/pic.tar.gz", ".bmp", "/a/pic.tar.bmp"},
        {"/a/pic.jpg", "", "/a/pic"},
    };
    for (const auto &c : exts)
        EXPECT_EQ(ChangeFileExt(QString::fromUtf8(c.name), QString::fromUtf8(c.ext)), QString::fromUtf8(c.want));
}

TEST(FileUtilsText, ExtensionListsMatchWholeExtensions) {
    // From these cases: a whole extension must match, case-insensitively, and only the last one
    // ("gz" matches "i.tar.gz", "tar" does not). "JP" is no prefix match, an empty list matches
    // nothing, "*" matches even a name without extension, a trailing dot gives no extension, and a
    // dot in a folder name counts for nothing. Lists may be written ".a.b", "*.a;*.b", "a, b" or
    // "a | b".
    const struct { const char *name; const char *list; bool match; } cases[] = {
        {"a.JPG", ".jpg.jpeg.jpe", true},  {"b.jpe", ".jpg.jpeg.jpe", true}, {"c.png", ".jpg.jpeg.jpe", false},
        {"d.jp", ".jpg.jpeg.jpe", false},  {"e.pe", ".jpg.jpeg.jpe", false}, {"f.jpg", "JP", false},
        {"g.jpg", "", false},              {"noext", ".jpg", false},         {"noext", "*", true},
        {"h.", ".jpg", false},             {"i.tar.gz", "gz", true},         {"j.tar.gz", "tar", false},
        {"/x.jpg/k", ".jpg", false},       {"l.DLL", "dll", true},           {"m.png", "*.jpg;*.png", true},
        {"n.thumb", ".bmp.thumb.", true},  {"o.tif", "jpg, tif", true},     {"p.gif", "png | gif", true},
        {"q.tif", "jpg\ttiff", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesExtensionList(QString::fromLatin1(c.name), QString::fromLatin1(c.list)), c.match)
            << c.name << " in " << c.list;
}

TEST(FileUtilsText, Wildcards) {
    // Matching ignores case, "pic.*" also takes a name with no extension, "*.*" matches a name
    // without a dot, and "?" stands for exactly one character.
    const struct { const char *name; const char *mask; bool match; } cases[] = {
        {"pic.image", "pic.*", true}, {"pic", "pic.*", true},      {"PIC.Thumb", "pic.*", true},
        {"picture.x", "pic.*", false}, {"a.bmp", "*.bmp", true},   {"a.bmpx", "*.bmp", false},
        {"README", "*.*", true},      {"ab", "a?", true},          {"abc", "a?", false},
        {"x1y", "x*y", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesWildcard(QString::fromLatin1(c.name), QString::fromLatin1(c.mask)), c.match)
            << c.name << " ~ " << c.mask;
}

TEST_F(FileUtils, FindFilesByExt) {
    Make(QStringLiteral("a.JPG"));
    Make(QStringLiteral("b.jpe"));
    Make(QStringLiteral("c.png"));
    Make(QStringLiteral(".hidden.jpg"));
    Make(QStringLiteral(".hidden"));
    Make(QStringLiteral("sub/d.jpg"));
    Make(QStringLiteral("sub/.x/e.jpg"));
    Make(QStringLiteral("outside/o.jpg"));
    // sub/link points at outside; the recursive case finds outside/o.jpg once, through its real
    // folder, and never as sub/link/o.jpg, so links are not followed.
    ASSERT_EQ(symlink(QFile::encodeName(Path(QStringLiteral("outside"))).constData(),
                      QFile::encodeName(Path(QStringLiteral("sub/link"))).constData()), 0);
    // Hidden files and hidden folders (".hidden.jpg", "sub/.x") are never listed; results come in
    // the order given here, and "JP" or an empty list find nothing.
    const struct { const char *exts; bool recursive; QStringList expected; } cases[] = {
        {".jpg.jpeg.jpe", false, {"a.JPG", "b.jpe"}},
        {".jpg.jpeg.jpe", true, {"a.JPG", "b.jpe", "outside/o.jpg", "sub/d.jpg"}},
        {"*", false, {"a.JPG", "b.jpe", "c.png"}},
        {"JP", true, {}},
        {"", true, {}},
    };
    for (const auto &c : cases) {
        QStringList list;
        FindFilesByExt(Path(QStringLiteral("")), QString::fromLatin1(c.exts), c.recursive, list);
        EXPECT_EQ(Relative(list), c.expected) << c.exts << " recursive " << c.recursive;
    }
    QStringList list{QStringLiteral("kept")};
    // A missing folder adds nothing and leaves what the list already held.
    FindFilesByExtW(Path(QStringLiteral("missing")), QStringLiteral("*"), true, list);
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
}

TEST_F(FileUtils, DeleteFolderFilesKeepsFoldersAndNeverFollowsLinks) {
    Make(QStringLiteral("t/a.txt"));
    Make(QStringLiteral("t/sub/b.txt"));
    Make(QStringLiteral("t/.keep"));
    Make(QStringLiteral("outside/precious.txt"));
    ::chmod(QFile::encodeName(Path(QStringLiteral("t/a.txt"))).constData(), 0444);
    ASSERT_EQ(symlink(QFile::encodeName(Path(QStringLiteral("outside"))).constData(),
                      QFile::encodeName(Path(QStringLiteral("t/link"))).constData()), 0);
    // Files in the whole tree go, but folders stay, the hidden ".keep" stays, and the link is
    // removed without touching its target.
    EXPECT_TRUE(DeleteFolderFiles(Path(QStringLiteral("t"))));
    EXPECT_FALSE(Exists(QStringLiteral("t/a.txt")));
    EXPECT_FALSE(Exists(QStringLiteral("t/sub/b.txt")));
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("t/sub"))).isDir());
    EXPECT_TRUE(Exists(QStringLiteral("t/.keep")));
    EXPECT_FALSE(Exists(QStringLiteral("t/link")));
    EXPECT_TRUE(Exists(QStringLiteral("outside/precious.txt")));
}

TEST_F(FileUtils, DeleteFolderContentsKeepsOnlyTheFolder) {
    Make(QStringLiteral("t/a.txt"));
    Make(QStringLiteral("t/.hidden"));
    Make(QStringLiteral("t/sub/deeper/b.txt"));
    Make(QStringLiteral("outside/precious.txt"));
    ::chmod(QFile::encodeName(Path(QStringLiteral("t/sub/deeper"))).constData(), 0500);
    ASSERT_EQ(symlink(QFile::encodeName(Path(QStringLiteral("outside"))).constData(),
                      QFile::encodeName(Path(QStringLiteral("t/link"))).constData()), 0);
    ASSERT_EQ(symlink(QFile::encodeName(Path(QStringLiteral("outside"))).constData(),
                      QFile::encodeName(Path(QStringLiteral("t-link"))).constData()), 0);
    // A link to a folder is refused rather than followed.
    EXPECT_FALSE(DeleteFolderContents(Path(QStringLiteral("t-link"))));
    // A trailing separator is accepted; afterwards only the empty folder t remains.
    EXPECT_TRUE(DeleteFolderContents(Path(QStringLiteral("t/"))));
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("t"))).isDir());
    EXPECT_TRUE(QDir(Path(QStringLiteral("t"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                          QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(Exists(QStringLiteral("outside/precious.txt")));
    // An empty path, the home folder, a missing path and a plain file are all refused.
    for (const QString &p : {QString(), QDir::homePath(), Path(QStringLiteral("missing")), Path(QStringLiteral("outside/precious.txt"))})
        EXPECT_FALSE(DeleteFolderContents(p)) << p.toStdString();
    EXPECT_TRUE(Exists(QStringLiteral("outside/precious.txt")));
}

TEST(FileUtilsText, ProtectedFolders) {
    const QString home = QDir::homePath();
    // Paths are normalised first: "/tmp/.." and "//" are the root, and "home/./x/.." is the home
    // folder.
    EXPECT_TRUE(IsProtectedFolder(QStringLiteral("/")));
    EXPECT_TRUE(IsProtectedFolder(QStringLiteral("/tmp/..")));
    EXPECT_TRUE(IsProtectedFolder(QStringLiteral("//")));
    EXPECT_TRUE(IsProtectedFolder(home));
    EXPECT_TRUE(IsProtectedFolder(home + QStringLiteral("/")));
    EXPECT_TRUE(IsProtectedFolder(home + QStringLiteral("/./x/..")));
    EXPECT_FALSE(IsProtectedFolder(home + QStringLiteral("/Documents")));
    EXPECT_FALSE(IsProtectedFolder(QStringLiteral("/tmp")));
}

TEST_F(FileUtils, DeletesRefuseTheHomeFolderAndNonFolders) {
    // The root is refused by the same test as the home folder (above); only
    // the sandbox's home is used for real here.
    Make(QStringLiteral("outside/precious.txt"));
    ASSERT_EQ(symlink(QFile::encodeName(Path(QStringLiteral("outside"))).constData(),
                      QFile::encodeName(Path(QStringLiteral("link"))).constData()), 0);
    Make(QStringLiteral("plain-file"));
    // A file in the home folder, to prove that the refused calls below deleted nothing there.
    const QString homeFile = QDir::home().filePath(QStringLiteral("home-file"));
    vtest::WriteFileBytes(homeFile, "x");
    // Reaching home through a link is refused as well.
    ASSERT_EQ(symlink(QFile::encodeName(QDir::homePath()).constData(),
                      QFile::encodeName(Path(QStringLiteral("home-link"))).constData()), 0);
    for (const QString &p : {QString(), QDir::homePath(), QDir::homePath() + u'/', Path(QStringLiteral("home-link")),
                             Path(QStringLiteral("missing"))}) {
        EXPECT_FALSE(DeleteFolderFiles(p)) << p.toStdString();
        EXPECT_FALSE(DeleteFolderTree(p)) << p.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(homeFile));
    // Given a link as the folder, DeleteFolderFiles refuses, while DeleteFolderTree removes the
    // link itself, as shown further down.
    EXPECT_FALSE(DeleteFolderFiles(Path(QStringLiteral("link"))));
    EXPECT_FALSE(DeleteFolderFiles(Path(QStringLiteral("plain-file"))));
    EXPECT_FALSE(DeleteFolderTree(Path(QStringLiteral("plain-file"))));
    EXPECT_TRUE(Exists(QStringLiteral("outside/precious.txt")));
    EXPECT_TRUE(Exists(QStringLiteral("plain-file")));
}

TEST_F(FileUtils, DeleteFolderTree) {
    Make(QStringLiteral("t/ro.txt"));
    Make(QStringLiteral("t/.hidden"));
    Make(QStringLiteral("t/locked/inner.txt"));
    Make(QStringLiteral("outside/precious.txt"));
    ::chmod(QFile::encodeName(Path(QStringLiteral("t/ro.txt"))).constData(), 0444);
    ::chmod(QFile::encodeName(Path(QStringLiteral("t/locked"))).constData(), 0500);
    ASSERT_EQ(symlink(QFile::encodeName(Path(QStringLiteral("outside"))).constData(),
                      QFile::encodeName(Path(QStringLiteral("t/link"))).constData()), 0);
    QStringList seen;
    // With false the walk goes on past refusals; the callback hears about each file and link,
    // hidden ones included, but not folders, with faReadOnly set for ro.txt.
    EXPECT_TRUE(DeleteFolderTreeEx(Path(QStringLiteral("t/")), false, [&](const QString &f, quint32 attrs) {
        seen << QFileInfo(f).fileName() + (attrs & faReadOnly ? QStringLiteral("(ro)") : QString());
        return true;
    }));
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral(".hidden"), QStringLiteral("inner.txt"), QStringLiteral("link"),
                                 QStringLiteral("ro.txt(ro)")}));
    // The whole tree goes, the locked folder and the link included, while the link's target stays.
    EXPECT_FALSE(Exists(QStringLiteral("t")));
    EXPECT_TRUE(Exists(QStringLiteral("outside/precious.txt")));

    // A symbolic link given as the folder goes; its target stays.
    EXPECT_TRUE(DeleteFolderTree(Path(QStringLiteral("outside-link"))) == false);
    ASSERT_EQ(symlink(QFile::encodeName(Path(QStringLiteral("outside"))).constData(),
                      QFile::encodeName(Path(QStringLiteral("outside-link"))).constData()), 0);
    EXPECT_TRUE(DeleteFolderTree(Path(QStringLiteral("outside-link"))));
    EXPECT_TRUE(Exists(QStringLiteral("outside/precious.txt")));
}

TEST_F(FileUtils, DeleteFolderTreeCallbackRefusalAndAbort) {
    for (const QString &n : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        Make(QStringLiteral("t/") + n);
    int asked = 0;
    const auto refuseAll = [&](const QString &, quint32) {
        ++asked;
        return false;
    };
    // With true the first refusal stops the walk: one question, and false comes back.
    EXPECT_FALSE(DeleteFolderTreeEx(Path(QStringLiteral("t")), true, refuseAll));
    EXPECT_EQ(asked, 1);
    asked = 0;
    // With false every one of the three files is asked about; the result is still false and the
    // files stay.
    EXPECT_FALSE(DeleteFolderTreeEx(Path(QStringLiteral("t")), false, refuseAll));
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(Exists(QStringLiteral("t/a")));
}

TEST_F(FileUtils, SizesAndExistence) {
    Make(QStringLiteral("one.txt"), QByteArray(10, 'x'));
    Make(QStringLiteral("two.txt"), QByteArray(20, 'x'));
    Make(QStringLiteral("dir/x"));
    // The name may hold wildcards, matched without case; a folder has size 0, and no match or an
    // empty path gives -1.
    EXPECT_EQ(SizeOfMatchingFile(Path(QStringLiteral("one.txt"))), 10);
    // Both .txt files match, and the 10 bytes show one.txt was taken.
    EXPECT_EQ(SizeOfMatchingFile(Path(QStringLiteral("*.txt"))), 10);
    EXPECT_EQ(SizeOfMatchingFile(Path(QStringLiteral("t?o.TXT"))), 20);
    EXPECT_EQ(SizeOfMatchingFile(Path(QStringLiteral("dir"))), 0);
    EXPECT_EQ(SizeOfMatchingFile(Path(QStringLiteral("*.png"))), -1);
    EXPECT_EQ(SizeOfMatchingFile(QString()), -1);
    EXPECT_TRUE(FileOrFolderExists(Path(QStringLiteral("*.txt"))));
    EXPECT_TRUE(FileOrFolderExists(Path(QStringLiteral("dir/"))));
    EXPECT_FALSE(FileOrFolderExists(Path(QStringLiteral("nope"))));
    EXPECT_TRUE(IsExistingFolder(Path(QStringLiteral("dir"))));
    EXPECT_FALSE(IsExistingFolder(Path(QStringLiteral("one.txt"))));
    EXPECT_EQ(FileSizeByNameW(Path(QStringLiteral("two.txt"))), 20);
    EXPECT_EQ(FileSizeByName(Path(QStringLiteral("nope"))), -1);
    EXPECT_TRUE(FileModifiedTime(Path(QStringLiteral("one.txt"))).isValid());
    EXPECT_FALSE(FileModifiedTime(Path(QStringLiteral("nope"))).isValid());
    // A path that does not exist yet still reports free space above zero.
    EXPECT_GT(DiskFreeOfPath(Path(QStringLiteral("not/yet/there"))), 0);
    // Only this letter counts as a drive with a disk here; lowercase 'd' and a digit do not.
    EXPECT_TRUE(DriveHasDisk(u'C'));
    EXPECT_FALSE(DriveHasDisk(u'd'));
    EXPECT_FALSE(DriveHasDisk(u'1'));
}

TEST_F(FileUtils, ListMatchingNames) {
    Make(QStringLiteral("a.jpg"));
    Make(QStringLiteral(".b.jpg"));
    Make(QStringLiteral("c.jpg/inner"));
    QStringList names;
    // With attributes 0 only plain visible files are listed; faAnyFile adds the hidden ".b.jpg"
    // and the folder "c.jpg", in the order shown.
    EXPECT_TRUE(ListMatchingNames(Path(QStringLiteral("*.jpg")), 0, names));
    EXPECT_EQ(names, QStringList{QStringLiteral("a.jpg")});
    names.clear();
    EXPECT_TRUE(ListMatchingNames(Path(QStringLiteral("*.jpg")), faAnyFile, names));
    EXPECT_EQ(names, (QStringList{QStringLiteral(".b.jpg"), QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}));
    // No match returns false.
    EXPECT_FALSE(ListMatchingNames(Path(QStringLiteral("*.png")), faAnyFile, names));
}

TEST_F(FileUtils, CreateFolderPath) {
    // An empty path throws, an existing folder counts as success, a trailing separator is
    // accepted, and a file standing in the path gives false.
    EXPECT_THROW(CreateFolderPath(QString()), EZuError);
    EXPECT_TRUE(CreateFolderPath(QStringLiteral("/")));
    EXPECT_TRUE(CreateFolderPath(Path(QStringLiteral("a/b/c/"))));
    EXPECT_TRUE(IsExistingFolder(Path(QStringLiteral("a/b/c"))));
    EXPECT_TRUE(CreateFolderPath(Path(QStringLiteral("a/b"))));
    Make(QStringLiteral("file"));
    EXPECT_FALSE(CreateFolderPath(Path(QStringLiteral("file/sub"))));
}

TEST_F(FileUtils, WriteFileAtomicallyReplacesWholeFilesOnly) {
    Make(QStringLiteral("f.bin"), "old");
    EXPECT_TRUE(WriteFileAtomically(Path(QStringLiteral("f.bin")), "new contents"));
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("f.bin"))), "new contents");
    // A missing parent folder makes the write fail, and the folder is not created.
    EXPECT_FALSE(WriteFileAtomically(Path(QStringLiteral("missing/f.bin")), "x"));
    EXPECT_FALSE(Exists(QStringLiteral("missing")));
    Make(QStringLiteral("dir/keep.txt"));
    // A folder as the target is refused and left as it was.
    EXPECT_FALSE(WriteFileAtomically(Path(QStringLiteral("dir")), "x"));
    EXPECT_TRUE(IsExistingFolder(Path(QStringLiteral("dir"))));
    // Nothing of the temporary files stays behind.
    EXPECT_EQ(QDir(tmp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({QStringLiteral("dir"), QStringLiteral("f.bin")}));
}

TEST_F(FileUtils, ClearFileAttributesGivesWritePermission) {
    Make(QStringLiteral("ro.txt"));
    Make(QStringLiteral("sub/ro.txt"));
    for (const char *f : {"ro.txt", "sub/ro.txt"})
        ::chmod(QFile::encodeName(Path(QString::fromLatin1(f))).constData(), 0444);
    // Without recursion only the top-level file gains write permission; the second call reaches
    // the subfolder.
    ClearFileAttributes(Path(QString()), false, faReadOnly);
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("ro.txt"))).permissions() & QFileDevice::WriteOwner);
    EXPECT_FALSE(QFileInfo(Path(QStringLiteral("sub/ro.txt"))).permissions() & QFileDevice::WriteOwner);
    ClearFileAttributes(Path(QString()), true, faReadOnly);
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("sub/ro.txt"))).permissions() & QFileDevice::WriteOwner);
}

TEST(FileUtilsText, CompactPath) {
    const QFontMetrics fm{QFont()};
    const QString path = QStringLiteral("/home/someone/Documents/Photo books/2023/summer/holiday-cover.vbk");
    // The target width is that of a sample abbreviation, so the path must shrink.
    const int width = fm.horizontalAdvance(QStringLiteral("/home/some...holiday-cover.vbk"));
    // Mode 0 cuts the middle, keeping the start and the file name; mode 1 keeps the start and
    // stays within the width.
    const QString middle = CompactPathToWidth(fm, path, width, 0);
    EXPECT_LE(fm.horizontalAdvance(middle), width);
    EXPECT_TRUE(middle.endsWith(QStringLiteral(".../holiday-cover.vbk"))) << middle.toStdString();
    EXPECT_TRUE(middle.startsWith(QStringLiteral("/home"))) << middle.toStdString();
    const QString end = CompactPathToWidth(fm, path, width, 1);
    EXPECT_LE(fm.horizontalAdvance(end), width);
    EXPECT_TRUE(end.startsWith(QStringLiteral("/home/"))) << end.toStdString();
    // A path that fits is returned unchanged; an empty path, zero width or no canvas give an empty
    // string.
    EXPECT_EQ(CompactPathToWidth(fm, path, 10000, 0), path);
    EXPECT_EQ(CompactPathToWidth(fm, QString(), 100, 0), QString());
    EXPECT_EQ(CompactPathToWidth(fm, path, 0, 0), QString());
    EXPECT_EQ(CompactPathToWidthCanvas(nullptr, path, 100, 0), QString());
}

TEST(FileUtilsModules, ModuleFileNameAndVersion) {
    const QString exe = ModuleFileName();
    // With no address the result is the canonical path of the running program; with an address it
    // is the library containing that code.
    EXPECT_EQ(exe, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_TRUE(ModuleFileName(reinterpret_cast<const void *>(&QCoreApplication::applicationPid))
                    .contains(QStringLiteral("libQt6Core")));
    TVSFixedFileInfo info;
    ASSERT_TRUE(ReadFixedVersionInfo(exe, info));
    EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
    TVSFixedFileInfo untouched;
    // A file that cannot be read this way gives false and leaves the structure untouched.
    EXPECT_FALSE(ReadFixedVersionInfo(QStringLiteral("/bin/sh"), untouched));
    EXPECT_EQ(untouched.dwSignature, 0u);
}

} // namespace
