/*
 * Tests how the dates table, a dBASE table with a memo file, is made. One test makes it directly
 * and checks that an existing table is left alone. The other has the editor's PrepareDatesTable
 * put a copy into a project's {home}. Each test points the "_data" virtual path into its temporary
 * folder. Where python3-dbfread is installed, its output checks the files' bytes; otherwise the
 * tests skip after the file checks.
 */
#include "document/files/dates_table.h"

#include "core/environment/placeholders.h"
#include "document/editor/tests/editor_fixture.h"
#include "document/model/tests/fake_document.h"
#include "platform/dbf/dbf_table.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace {

class DatesTableTest : public vtest::TempDirTest {
protected:
    // Registering "_data" with an empty path clears it, so the next test does not start with this
    // test's folder registered.
    void TearDown() override { RegisterVirtualPath("_data", QString(), 0); }
    // The rows of a table as dbfread reads them ("id:text" each), or
    // nothing when python3-dbfread is missing.
    static std::optional<QString> DbfreadRows(const QString &File) {
        // Probing the import first turns a missing module into nullopt instead of a failed
        // expectation.
        if (vtest::RunTool("/usr/bin/python3", {"-c", "import dbfread"}).exitCode != 0)
            return std::nullopt;
        const vtest::ToolResult res = vtest::RunTool(
            "/usr/bin/python3",
            {"-c", "import sys, dbfread\nt = dbfread.DBF(sys.argv[1], encoding='utf-8')\n"
                   "print(t.dbversion, ';'.join(r['ID'] + ':' + r['TEXT'] for r in t))\n", File});
        EXPECT_EQ(res.exitCode, 0) << res.err.constData();
        // Trimming drops the trailing newline, so an empty table reads as just "dBASE IV with
        // memo".
        return QString::fromUtf8(res.out).trimmed();
    }
};

TEST_F(DatesTableTest, CreatesAnEmptyTableThatDbfreadReads) {
    RegisterVirtualPath("_data", Path("data"), vpCreate);
    CreateDatesTable({});
    ASSERT_TRUE(QFile::exists(Path("data/dates.dbf")));
    ASSERT_TRUE(QFile::exists(Path("data/dates.dbt")));
    TDbfTable t = TDbfTable::Open(Path("data/dates.dbf"));
    EXPECT_EQ(t.RecordCount(), 0);
    const int r = t.Append();
    t.SetBytes(r, t.FieldIndex("id"), "1224");
    // A CR LF pair and a Hebrew letter check that the memo keeps line breaks and UTF-8 bytes
    // unchanged.
    t.SetBytes(r, t.FieldIndex("text"), QStringLiteral("A\r\n\u05D1").toUtf8());
    t.Save();
    // The row saved above still appears in the output below, which shows this call did not
    // recreate the file.
    CreateDatesTable("{_data}/dates.dbf"); // an existing table is left alone
    if (vtest::RunTool("/usr/bin/python3", {"-c", "import dbfread"}).exitCode != 0)
        GTEST_SKIP() << "python3-dbfread is not installed";
    const vtest::ToolResult res = vtest::RunTool(
        "/usr/bin/python3",
        {"-c",
         "import sys, dbfread\nt = dbfread.DBF(sys.argv[1], encoding='utf-8')\n"
         "print(t.dbversion, [(f.name, f.type, f.length) for f in t.fields])\n"
         "print([(r['ID'], r['TEXT']) for r in t])\n",
         Path("data/dates.dbf")});
    ASSERT_EQ(res.exitCode, 0) << res.err.constData();
    // The expected layout is ID as 20 characters, TEXT as a memo, STYLE as 128 characters and TYPE
    // as a number of width 11.
    EXPECT_EQ(QString::fromUtf8(res.out),
              QStringLiteral("dBASE IV with memo [('ID', 'C', 20), ('TEXT', 'M', 10), ('STYLE', 'C', 128), "
                             "('TYPE', 'N', 11)]\n[('1224', 'A\\r\\n\u05D1')]\n"));
}

// A new project's table: the user's (made when missing) copied into {home}
// with dates, an empty one without; a broken copy in {home} is made afresh.
TEST_F(DatesTableTest, NewProjectsGetTheirTableInHome) {
    etest::EditorView view;
    ftest::HomeFolder home(Path("home"));
    RegisterVirtualPath("_data", Path("data"), vpCreate);
    const auto homeFiles = [&] { return QDir(Path("home")).entryList({"dates.*"}, QDir::Files); };

    // Without dates, home gets an empty table, and no user table is made under data.
    view.edit->PrepareDatesTable(false);
    EXPECT_EQ(homeFiles(), QStringList({"dates.dbf", "dates.dbt"}));
    EXPECT_FALSE(QFile::exists(Path("data/dates.dbf")));

    QDir(Path("home")).removeRecursively();
    QDir().mkpath(Path("home"));
    view.edit->PrepareDatesTable(true);
    EXPECT_TRUE(QFile::exists(Path("data/dates.dbf")) && QFile::exists(Path("data/dates.dbt")));
    EXPECT_EQ(homeFiles(), QStringList({"dates.dbf", "dates.dbt"}));

    {
        TDbfTable t = TDbfTable::Open(Path("data/dates.dbf"));
        const int r = t.Append();
        t.SetBytes(r, t.FieldIndex("id"), "101");
        t.SetBytes(r, t.FieldIndex("text"), "New year");
        t.Save();
    }
    // The row added to the user table shows up in the home copy, which is read before the memo
    // files are removed.
    view.edit->PrepareDatesTable(true);
    const auto user = DbfreadRows(Path("home/dates.dbf"));
    // A table without its memo file: the project's copy is made afresh.
    QFile::remove(Path("home/dates.dbt"));
    QFile::remove(Path("data/dates.dbt"));
    // This unrelated .dbt file must survive, showing that only the dates.* files are replaced.
    vtest::WriteFileBytes(Path("home/other.dbt"), "x");
    view.edit->PrepareDatesTable(true);
    EXPECT_EQ(homeFiles(), QStringList({"dates.dbf", "dates.dbt"}));
    EXPECT_TRUE(QFile::exists(Path("home/other.dbt")));
    if (!user)
        GTEST_SKIP() << "python3-dbfread is not installed";
    EXPECT_EQ(*user, QStringLiteral("dBASE IV with memo 101:New year"));
    // The rebuilt table is empty because the user table has lost its memo too, so row 101 is not
    // copied.
    EXPECT_EQ(DbfreadRows(Path("home/dates.dbf")).value_or("?"), QStringLiteral("dBASE IV with memo"));

    // A user folder that is a file: the project still gets its table.
    QDir(Path("home")).removeRecursively();
    QDir().mkpath(Path("home"));
    vtest::WriteFileBytes(Path("file"), "x");
    // With "_data" pointing at a regular file, no user table can exist, yet home still gets an
    // empty table.
    RegisterVirtualPath("_data", Path("file"), 0);
    view.edit->PrepareDatesTable(true);
    EXPECT_EQ(DbfreadRows(Path("home/dates.dbf")).value_or("?"), QStringLiteral("dBASE IV with memo"));
}

} // namespace
