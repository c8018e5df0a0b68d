/*
 * Checks the stored-name helpers against a table of names, and the target and canonical path
 * helpers against real folders and symbolic links made under the fixture's folder. The link cases
 * cover both ways a path can lead outside: through a linked folder on the way, and as a link at
 * the final name.
 */
#include "platform/files/safe_path.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Each stored name goes through both helpers. The base name survives where the relative path is
// refused, as for "../photo.jpg", because only the last component is kept.
TEST(SafePath, StoredNamesTable) {
    struct Case {
        QString stored;
        QString base;     // SafeBaseName
        QString relative; // SafeRelativePath
    } cases[] = {
        {"photo.jpg", "photo.jpg", "photo.jpg"},
        {"sub/photo.jpg", "photo.jpg", "sub/photo.jpg"},
        {"sub\\deeper\\photo.jpg", "photo.jpg", "sub/deeper/photo.jpg"},
        {"./sub//photo.jpg", "photo.jpg", "sub/photo.jpg"},
        {"../photo.jpg", "photo.jpg", ""},
        {"sub/../../photo.jpg", "photo.jpg", ""},
        {"..\\..\\win.ini", "win.ini", ""},
        {"/etc/passwd", "passwd", ""},
        {"\\\\server\\share\\x", "x", ""},
        {"C:\\boot.ini", "boot.ini", ""},
        {"C:boot.ini", "boot.ini", ""},
        {"..", "", ""},
        {".", "", ""},
        {"", "", ""},
        {"folder/", "folder", "folder"},
        {QString("a") + QChar(0) + "b", "", ""},
        {"tab\there", "", ""},
        {"caf\u00e9 \u05e9.txt", "caf\u00e9 \u05e9.txt", "caf\u00e9 \u05e9.txt"},
        {"name:with:colons", "name:with:colons", "name:with:colons"},
    };
    // The stored name is streamed with each failure so a failing row can be told apart.
    for (const Case &c : cases) {
        EXPECT_EQ(SafeBaseName(c.stored), c.base) << c.stored.toStdString();
        EXPECT_EQ(SafeRelativePath(c.stored), c.relative) << c.stored.toStdString();
    }
}

class SafeTargetTest : public vtest::TempDirTest {};

TEST_F(SafeTargetTest, StaysInsideTheFolderAlsoThroughLinks) {
    const QString root = Path("target");
    const QString outside = Path("outside");
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QDir().mkpath(outside));
    // escape is a folder link leading out of the root; file-link is a link at a final name whose
    // target does not exist.
    ASSERT_TRUE(QFile::link(outside, root + "/escape"));
    ASSERT_TRUE(QFile::link(outside + "/victim", root + "/file-link"));

    EXPECT_EQ(SafeTargetPath(root, "a/b.txt"), QDir::cleanPath(root + "/a/b.txt"));
    // A folder that does not exist yet is accepted, and cleanPath removes the trailing slash from
    // the expected result.
    EXPECT_EQ(SafeTargetPath(Path("not-yet") + "/", "x"), QDir::cleanPath(Path("not-yet/x")));
    EXPECT_TRUE(SafeTargetPath(root, "escape/x.txt").isEmpty());
    // A deeper name under the link is caught too, because its nearest existing ancestor resolves
    // through the link.
    EXPECT_TRUE(SafeTargetPath(root, "escape/deeper/x.txt").isEmpty());
    EXPECT_TRUE(SafeTargetPath(root, "file-link").isEmpty());
    // This and the two cases after it fail at SafeRelativePath's form check, before any disk
    // lookup.
    EXPECT_TRUE(SafeTargetPath(root, "../outside/x").isEmpty());
    EXPECT_TRUE(SafeTargetPath(root, "/abs").isEmpty());
    EXPECT_TRUE(SafeTargetPath(root, "").isEmpty());
}

} // namespace

namespace {

// Paths are resolved on the disk: a ".." after a link leads where the link
// leads, and a step back out of a folder that does not exist is refused.
TEST_F(SafeTargetTest, CanonicalPathsResolveLinksBeforeSteppingBack) {
    // Taking the canonical form of the fixture folder makes the expected values match
    // CanonicalPathOf's fully resolved output.
    const QString root = QFileInfo(tmp_.path()).canonicalFilePath();
    QDir().mkpath(root + "/in/sub");
    QDir().mkpath(root + "/out");
    ASSERT_TRUE(QFile::link(root + "/out", root + "/in/link"));
    struct Case {
        QString path, canonical;
    };
    const Case cases[] = {
        {root + "/in/sub", root + "/in/sub"},
        {root + "/in/sub/../new.txt", root + "/in/new.txt"},
        {root + "/in/new/deeper.txt", root + "/in/new/deeper.txt"},
        {root + "/in/link/x.txt", root + "/out/x.txt"},
        {root + "/in/link/../x.txt", root + "/x.txt"},
        {root + "/in/missing/../../x.txt", ""},
        {root + "/in/./sub/", root + "/in/sub"},
    };
    // The link cases show resolution on disk: "link/.." leads to the parent of the link's target,
    // not back to "in".
    for (const Case &c : cases)
        EXPECT_EQ(CanonicalPathOf(c.path), c.canonical) << c.path.toStdString();
    EXPECT_TRUE(IsPathInside(root + "/in/sub", root + "/in"));
    EXPECT_TRUE(IsPathInside(root + "/in", root + "/in"));
    // A shared text prefix without a separator is not inside.
    EXPECT_FALSE(IsPathInside(root + "/inner", root + "/in"));
    EXPECT_FALSE(IsPathInside(root + "/in", QString()));
}

} // namespace
