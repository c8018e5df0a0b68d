/*
 * Tests that CreateDatesTable writes an empty table and its memo file, which the Python dbfread
 * library then reads back with the expected fields and one written record. They also test that
 * IsHandOverProjectFile accepts existing files, or links to them, whose suffix is vbk in any
 * letter case.
 */
#include "workspace/dates/dates_table.h"

#include "core/environment/placeholders.h"
#include "core/startup/program_main.h"
#include "platform/dbf/dbf_table.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

namespace {

class DatesTableTest : public vtest::TempDirTest {};

TEST_F(DatesTableTest, CreatesAnEmptyTableThatDbfreadReads) {
    // Points the {_data} placeholder at the temporary directory, so the default name that an empty
    // argument picks is created there.
    RegisterVirtualPath("_data", Path("data"), vpCreate);
    CreateDatesTable({});
    ASSERT_TRUE(QFile::exists(Path("data/dates.dbf")));
    ASSERT_TRUE(QFile::exists(Path("data/dates.dbt")));
    TDbfTable t = TDbfTable::Open(Path("data/dates.dbf"));
    EXPECT_EQ(t.RecordCount(), 0);
    const int r = t.Append();
    t.SetBytes(r, t.FieldIndex("id"), "1224");
    // Text with CRLF and a non-Latin letter checks that the memo keeps both the UTF-8 bytes and
    // the line breaks.
    t.SetBytes(r, t.FieldIndex("text"), QStringLiteral("A\r\n\u05D1").toUtf8());
    t.Save();
    CreateDatesTable("{_data}/dates.dbf"); // an existing table is left alone
    // The check needs python3 with dbfread; without it the test is skipped, not failed.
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
    EXPECT_EQ(QString::fromUtf8(res.out),
              QStringLiteral("dBASE IV with memo [('ID', 'C', 20), ('TEXT', 'M', 10), ('STYLE', 'C', 128), "
                             "('TYPE', 'N', 11)]\n[('1224', 'A\\r\\n\u05D1')]\n"));
}

TEST_F(DatesTableTest, HandOverAcceptsOnlyProjectFiles) {
    vtest::WriteFileBytes(Path("a.vbk"), "x");
    vtest::WriteFileBytes(Path("b.VBK"), "x");
    vtest::WriteFileBytes(Path("c.txt"), "x");
    QDir().mkpath(Path("d.vbk"));
    QFile::link(Path("a.vbk"), Path("link.vbk"));
    EXPECT_TRUE(IsHandOverProjectFile(Path("a.vbk")));
    EXPECT_TRUE(IsHandOverProjectFile(Path("b.VBK")));
    EXPECT_TRUE(IsHandOverProjectFile(Path("link.vbk")));
    EXPECT_FALSE(IsHandOverProjectFile(Path("c.txt")));
    // A directory named like a project file is refused, and so are a missing file and an empty
    // path.
    EXPECT_FALSE(IsHandOverProjectFile(Path("d.vbk")));
    EXPECT_FALSE(IsHandOverProjectFile(Path("none.vbk")));
    EXPECT_FALSE(IsHandOverProjectFile(""));
}

} // namespace
