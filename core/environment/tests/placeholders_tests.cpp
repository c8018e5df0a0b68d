/*
 * Tests the process-wide table of virtual paths: registration by name, the expanders that replace
 * {name} tokens, the ANSI form kept with each path, and the flags that create, hide and empty
 * folders. Find copies the table into table_ before searching. The pointer it returns therefore
 * stays valid until the next Find in the same test. Because entries are never removed, each test
 * prefixes its names (t1, t2, ...) so it never meets entries left by another test.
 */
#include "core/environment/placeholders.h"
#include "core/util/errors.h"

#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The table is process-wide and never shrinks: every test uses its own names.
class Placeholders : public vtest::TempDirTest {
protected:
    const TVirtualPath *Find(const QString &name) {
        table_ = VirtualPaths();
        for (const TVirtualPath &e : std::as_const(table_))
            if (e.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &e;
        return nullptr;
    }
    QList<TVirtualPath> table_;
};

TEST_F(Placeholders, RegistrationUpdatesOneEntryPerName) {
    RegisterVirtualPath(QStringLiteral("t1home"), QStringLiteral("/first"), 0);
    const qsizetype size = VirtualPaths().size();
    // Names match case-insensitively: registering T1Home replaces the path of t1home instead of
    // adding a row, so the size stays the same and the stored spelling of the name is kept.
    RegisterVirtualPath(QStringLiteral("T1Home"), QStringLiteral("/Second/Path"), 0);
    EXPECT_EQ(VirtualPaths().size(), size);
    const TVirtualPath *e = Find(QStringLiteral("t1home"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Name, QStringLiteral("t1home"));
    EXPECT_EQ(e->Path, QStringLiteral("/Second/Path"));
    // A new name given in mixed case is stored lower-cased.
    RegisterVirtualPath(QStringLiteral("T1Mixed"), QStringLiteral("/Mixed/Case"), 0);
    EXPECT_EQ(Find(QStringLiteral("t1mixed"))->Name, QStringLiteral("t1mixed"));
}

TEST_F(Placeholders, Expansion) {
    RegisterVirtualPath(QStringLiteral("t2data"), QStringLiteral("/opt/Volumbra/data"), 0);
    RegisterVirtualPath(QStringLiteral("t2outer"), QStringLiteral("{t2inner}/x"), 0);
    RegisterVirtualPath(QStringLiteral("t2inner"), QStringLiteral("/inner"), 0);
    // Each token is replaced once only, so the second {t2data} stays as it is; unknown names and
    // an unclosed brace are left untouched, and the outer braces of {{t2data}} survive around the
    // path.
    const struct { const char *text; const char *expanded; } cases[] = {
        {"{t2data}/license.dat", "/opt/Volumbra/data/license.dat"},
        {"{T2DATA}/a", "/opt/Volumbra/data/a"},
        {"{t2data}|{t2data}", "/opt/Volumbra/data|{t2data}"},
        {"{t2unknown}/a", "{t2unknown}/a"},
        {"{t2data", "{t2data"},
        {"{t2unknown}/{t2data}", "{t2unknown}//opt/Volumbra/data"},
        {"{{t2data}}", "{/opt/Volumbra/data}"},
        // Entries work in registration order on the result so far: a path
        // holding a later-registered name is expanded too, not the reverse.
        {"{t2outer}", "/inner/x"},
        {"", ""},
    };
    // All four expanders are expected to agree on every case.
    for (const auto &c : cases) {
        EXPECT_EQ(ExpandPath(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded)) << c.text;
        EXPECT_EQ(ExpandPathW(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded)) << c.text;
        EXPECT_EQ(ReplaceVirtualPaths(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded)) << c.text;
        EXPECT_EQ(ExpandVirtualPathW(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded)) << c.text;
    }
    // Registered after t2data, so by the time t2late's path is put into the result, t2data's turn
    // has passed and {t2data} stays unexpanded.
    RegisterVirtualPath(QStringLiteral("t2late"), QStringLiteral("{t2data}"), 0);
    EXPECT_EQ(ExpandVirtualPath(QStringLiteral("{t2late}")), QStringLiteral("{t2data}"));
}

TEST_F(Placeholders, FoldersKeepTheirCaseAndHaveAnAnsiForm) {
    RegisterVirtualPath(QStringLiteral("t3photos"), QStringLiteral("/Home/Fotobücher"), 0);
    EXPECT_EQ(ExpandPath(QStringLiteral("{t3photos}")), QStringLiteral("/Home/Fotobücher"));
    // The ANSI form holds ü as the single byte 0xFC.
    EXPECT_EQ(Find(QStringLiteral("t3photos"))->AnsiPath, QByteArray("/Home/Fotob\xFC" "cher"));
}

TEST_F(Placeholders, Flags) {
    const QString folder = Path(QStringLiteral("user/tmpcollection"));
    vtest::WriteFileBytes(folder + QStringLiteral("/old.jpg"), "x");
    vtest::WriteFileBytes(folder + QStringLiteral("/sub/older.jpg"), "x");
    vtest::WriteFileBytes(Path(QStringLiteral("user/.hidden")), "other");
    // vpCreate makes the folder, and vpEmpty deletes the files inside it, subfolders' files
    // included, while keeping the subfolders. vpHide appends the folder's last name as a line to
    // .hidden in the parent folder.
    RegisterVirtualPath(QStringLiteral("t4collection"), folder, vpCreate | vpHide | vpEmpty);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/old.jpg")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/sub/older.jpg")));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/sub")).isDir());
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("user/.hidden"))), "other\ntmpcollection\n");
    RegisterVirtualPath(QStringLiteral("t4collection"), folder, vpHide); // listed once only
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("user/.hidden"))), "other\ntmpcollection\n");

    RegisterVirtualPath(QStringLiteral("t4new"), Path(QStringLiteral("a/b/c")), vpCreate);
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("a/b/c"))).isDir());
    // Without vpCreate nothing is made on disk, not even the first missing parent.
    RegisterVirtualPath(QStringLiteral("t4plain"), Path(QStringLiteral("not/created")), 0);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("not"))));
    // An empty path with vpCreate throws EZuError, and the name is not added to the table.
    EXPECT_THROW(RegisterVirtualPath(QStringLiteral("t4empty"), QString(), vpCreate), EZuError);
    EXPECT_EQ(Find(QStringLiteral("t4empty")), nullptr);
}

} // namespace
