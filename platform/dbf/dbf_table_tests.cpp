/*
 * Exercises TDbfTable end to end on real files. Tables are built through the fixture and saved,
 * then reopened, and the read values are compared with what was set. The save-crash states are
 * made by writing pending files by hand and then calling Open. Corrupted and hand-built images go
 * straight to FromBytes. Last, an outside reader checks the written files.
 */
#include "platform/dbf/dbf_table.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

namespace {

class DbfTableTest : public vtest::TempDirTest {
protected:
    // The fields of the calendar dates table.
    std::vector<TDbfFieldDef> DateFields() const {
        // The memo's length of 0 is forced to 10 by CreateNew, so a record takes 1 + 20 + 10 + 128
        // + 11 = 170 bytes.
        return {{"id", TDbfFieldType::Character, 20, 0},
                {"text", TDbfFieldType::Memo, 0, 0},
                {"style", TDbfFieldType::Character, 128, 0},
                {"type", TDbfFieldType::Numeric, 11, 0}};
    }
    // Three records: the first sets every field but style, the second only its id, leaving memo
    // and number blank, and the third carries a 1500-byte memo.
    TDbfTable Filled(const QString &file) {
        TDbfTable t = TDbfTable::CreateNew(file, DateFields());
        const int id = t.FieldIndex("ID"), text = t.FieldIndex("Text"), type = t.FieldIndex("type");
        int r = t.Append();
        t.SetBytes(r, id, "1224");
        // The memo holds raw UTF-8 with a CR LF pair, which must come back byte for byte.
        t.SetBytes(r, text, QStringLiteral("Erev \u05D7\u05D2\r\nline two").toUtf8());
        t.SetInteger(r, type, -42);
        r = t.Append();
        t.SetBytes(r, id, "101");
        r = t.Append();
        t.SetBytes(r, id, "229");
        t.SetBytes(r, text, QByteArray(1500, 'x')); // spans three memo blocks
        t.SetInteger(r, type, 7);
        return t;
    }
};

TEST_F(DbfTableTest, RoundTripWithMemos) {
    const QString file = Path("dates.dbf");
    Filled(file).Save();
    ASSERT_TRUE(QFile::exists(Path("dates.dbt")));

    const TDbfTable t = TDbfTable::Open(file);
    // Level 4 is CreateNew's default.
    EXPECT_EQ(t.Level(), 4);
    ASSERT_EQ(t.RecordCount(), 3);
    ASSERT_EQ(t.Fields().size(), 4u);
    EXPECT_EQ(t.Fields()[0].Name, "ID");
    EXPECT_EQ(t.Fields()[1].Type, TDbfFieldType::Memo);
    EXPECT_EQ(t.GetBytes(0, 0), "1224");
    EXPECT_EQ(QString::fromUtf8(t.GetBytes(0, 1)), QStringLiteral("Erev \u05D7\u05D2\r\nline two"));
    EXPECT_EQ(t.GetInteger(0, 3), -42);
    EXPECT_EQ(t.GetBytes(1, 1), "");
    // The second record's number was never set, so it reads back as nullopt.
    EXPECT_FALSE(t.GetInteger(1, 3).has_value());
    EXPECT_EQ(t.GetBytes(2, 1), QByteArray(1500, 'x'));
    EXPECT_EQ(t.Locate(0, "229"), 2);
    // Locate matches whole values, not prefixes.
    EXPECT_EQ(t.Locate(0, "22"), -1);
}

// A save stopped anywhere between the two files leaves both old or both
// new ones for the next opening; each state as a kill leaves it.
TEST_F(DbfTableTest, APairStoppedHalfWayOpensWhole) {
    const QString file = Path("dates.dbf"), memo = Path("dates.dbt");
    const TDbfTable old = Filled(file);
    TDbfTable changed = Filled(file);
    // The first memo grows: every later memo block moves.
    changed.SetBytes(0, 1, QByteArray(900, 'n'));
    // Each case leaves the files as a kill at that point of Save would, and expectNew says which
    // pair Open must then show.
    const struct {
        const char *state;
        bool memoPending, tablePending, memoRenamed, expectNew;
    } cases[] = {
        {"memo written", true, false, false, false},
        {"both written", true, true, false, true},
        {"memo in place", false, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        // Each case starts from a clean old pair with nothing pending.
        old.Save();
        if (c.memoPending)
            vtest::WriteFileBytes(TDbfTable::PendingName(memo), changed.DbtBytes());
        if (c.tablePending)
            vtest::WriteFileBytes(TDbfTable::PendingName(file), changed.DbfBytes());
        if (c.memoRenamed)
            vtest::WriteFileBytes(memo, changed.DbtBytes());
        const TDbfTable t = TDbfTable::Open(file);
        EXPECT_EQ(t.GetBytes(0, 1), c.expectNew ? QByteArray(900, 'n') : old.GetBytes(0, 1));
        // The third memo moved because the first grew, so it reads correctly only when table and
        // memo come from the same save.
        EXPECT_EQ(t.GetBytes(2, 1), QByteArray(1500, 'x'));
        EXPECT_FALSE(QFile::exists(TDbfTable::PendingName(memo)));
        EXPECT_FALSE(QFile::exists(TDbfTable::PendingName(file)));
    }

    // The table's write fails after the memo's: the old pair stands.
    old.Save();
    // A directory at the pending table's name makes the table's write fail after the memo's.
    // RecoverPair ignores it because it is not a file.
    ASSERT_TRUE(QDir().mkpath(TDbfTable::PendingName(file) + "/taken"));
    EXPECT_THROW(changed.Save(), EDbfError);
    ASSERT_TRUE(QDir(TDbfTable::PendingName(file)).removeRecursively());
    // Save's error path removed the pending memo.
    EXPECT_FALSE(QFile::exists(TDbfTable::PendingName(memo)));
    EXPECT_EQ(TDbfTable::Open(file).GetBytes(0, 1), old.GetBytes(0, 1));
    // And a save that goes through leaves nothing pending.
    changed.Save();
    EXPECT_EQ(TDbfTable::Open(file).GetBytes(0, 1), QByteArray(900, 'n'));
    EXPECT_FALSE(QFile::exists(TDbfTable::PendingName(file)));
}

TEST_F(DbfTableTest, DeletePackAndZap) {
    TDbfTable t = Filled(Path("d.dbf"));
    t.Delete(0);
    // Locate skips the deleted record even before it is saved.
    EXPECT_EQ(t.Locate(0, "1224"), -1);
    t.Save();
    TDbfTable back = TDbfTable::Open(Path("d.dbf"));
    EXPECT_TRUE(back.IsDeleted(0));
    back.Pack();
    EXPECT_EQ(back.RecordCount(), 2);
    // Pack moved the old record 2 to index 1, and its memo came with it.
    EXPECT_EQ(back.GetBytes(1, 1), QByteArray(1500, 'x'));
    back.Zap();
    back.Save();
    EXPECT_EQ(TDbfTable::Open(Path("d.dbf")).RecordCount(), 0);
}

TEST_F(DbfTableTest, TypedValues) {
    TDbfTable t = TDbfTable::CreateNew(Path("t.dbf"), {{"n", TDbfFieldType::Numeric, 4, 0},
                                                        {"f", TDbfFieldType::Float, 8, 2},
                                                        {"d", TDbfFieldType::Date, 0, 0},
                                                        {"l", TDbfFieldType::Logical, 0, 0},
                                                        {"c", TDbfFieldType::Character, 3, 0}});
    const int r = t.Append();
    t.SetInteger(r, 0, 9999);
    // "10000" has five characters, one more than the field's length.
    EXPECT_THROW(t.SetInteger(r, 0, 10000), EDbfError);
    t.SetFloat(r, 1, 2.125); // exactly representable: halves to even
    t.SetDate(r, 2, QDate(2024, 2, 29));
    t.SetBool(r, 3, true);
    t.SetBytes(r, 4, "abcdef");
    t.Save();
    const TDbfTable b = TDbfTable::Open(Path("t.dbf"));
    EXPECT_EQ(b.GetInteger(0, 0), 9999);
    // The float is read as text to see the exact digits stored.
    EXPECT_EQ(b.GetBytes(0, 1), "2.12");
    EXPECT_EQ(b.GetDate(0, 2), QDate(2024, 2, 29));
    EXPECT_EQ(b.GetBool(0, 3), true);
    // SetBytes cut "abcdef" to the field's three bytes.
    EXPECT_EQ(b.GetBytes(0, 4), "abc");
    EXPECT_FALSE(b.HasMemo());
    // Without memo fields, Save writes no .dbt.
    EXPECT_FALSE(QFile::exists(Path("t.dbt")));
    EXPECT_THROW(b.GetBytes(1, 0), EDbfError);
    EXPECT_THROW(b.GetBytes(0, 5), EDbfError);
}

TEST_F(DbfTableTest, BadDefinitionsAreRefused) {
    using F = TDbfFieldDef;
    // Each case breaks one rule of CreateNew: no fields, an empty name, eleven characters, a name
    // repeated in another case, C 255 > 254, N 21 > 20, and 3 decimals in length 4 where at most 2
    // fit.
    const std::vector<std::vector<F>> bad = {
        {},
        {{"", TDbfFieldType::Character, 5, 0}},
        {{"elevenchars", TDbfFieldType::Character, 5, 0}},
        {{"a", TDbfFieldType::Character, 5, 0}, {"A", TDbfFieldType::Numeric, 5, 0}},
        {{"a", TDbfFieldType::Character, 255, 0}},
        {{"a", TDbfFieldType::Numeric, 21, 0}},
        {{"a", TDbfFieldType::Numeric, 4, 3}},
    };
    for (const auto &fields : bad)
        EXPECT_THROW(TDbfTable::CreateNew(Path("x.dbf"), fields), EDbfError);
}

TEST_F(DbfTableTest, MalformedFilesGiveClearErrors) {
    const QString file = Path("m.dbf");
    TDbfTable good = Filled(file);
    const QByteArray dbf = good.DbfBytes();
    const QByteArray dbt = good.DbtBytes();

    struct Case {
        const char *what;
        QByteArray dbf, dbt;
    };
    QByteArray badVersion = dbf;
    badVersion[0] = '\x30';
    QByteArray badType = dbf;
    // Byte 11 of the first 32-byte field descriptor, after the 32-byte header, is its type, as
    // MemoTableBytes also lays it out.
    badType[32 + 11] = 'Q';
    QByteArray tooMany = dbf;
    // Byte 7 is the top byte of the little-endian record count at offsets 4 to 7, so the count far
    // exceeds the records present.
    tooMany[7] = '\x7F';
    QByteArray badHeaderLen = dbf;
    // Sets the two-byte header length at offset 8 to 1, shorter than the header itself.
    badHeaderLen[8] = '\x01';
    badHeaderLen[9] = '\0';
    QByteArray badMemoLen = dbt;
    badMemoLen[512 + 7] = '\x7F';
    const Case cases[] = {
        {"empty", {}, {}},
        {"short", dbf.left(20), dbt},
        {"version", badVersion, dbt},
        {"type", badType, dbt},
        {"count", tooMany, dbt},
        {"header", badHeaderLen, dbt},
        {"truncated", dbf.left(dbf.size() - 40), dbt},
        {"memo length", dbf, badMemoLen},
        {"memo missing", dbf, {}},
        {"memo short", dbf, dbt.left(600)},
    };
    for (const Case &c : cases)
        EXPECT_THROW(TDbfTable::FromBytes(c.dbf, c.dbt), EDbfError) << c.what;
    // The untouched images parse, so each failure above comes from its own change.
    EXPECT_NO_THROW(TDbfTable::FromBytes(dbf, dbt));

    good.Save();
    QFile::remove(Path("m.dbt"));
    // The table has a memo field, so Open refuses it once the memo file is gone.
    EXPECT_THROW(TDbfTable::Open(file), EDbfError);
    EXPECT_THROW(TDbfTable::Open(Path("none.dbf")), EDbfError);
}

// A dBase III table with one memo field of Width characters and a record
// per reference, each right-aligned in the field as a block number is.
QByteArray MemoTableBytes(int width, const QList<QByteArray> &refs) {
    // Header: record count at 4, header length 65 at 8 (32-byte header, one 32-byte descriptor,
    // one terminator byte), record length 1 + width at 10. The descriptor has its name at 0, type
    // at 11 and length at 16.
    QByteArray b(32, '\0');
    b[0] = '\x83';
    qToLittleEndian<quint32>(quint32(refs.size()), b.data() + 4);
    qToLittleEndian<quint16>(32 + 32 + 1, b.data() + 8);
    qToLittleEndian<quint16>(quint16(1 + width), b.data() + 10);
    QByteArray field(32, '\0');
    field.replace(0, 4, "TEXT");
    field[11] = 'M';
    field[16] = char(width);
    b += field + '\x0D';
    for (const QByteArray &ref : refs)
        b += ' ' + ref.rightJustified(width, ' ', true);
    return b + '\x1A';
}

TEST_F(DbfTableTest, HostileMemoReferencesAreRefusedBeforeAnyOffsetIsFormed) {
    // Block 0 is all zeros and block 1 holds "memo" with two terminator bytes, so only reference 1
    // is valid and 2 is past the file.
    QByteArray dbt(512, '\0');
    dbt += QByteArray("memo\x1A\x1A", 6).leftJustified(512, '\0');
    struct Case {
        const char *what;
        int width;
        QByteArray ref;
    };
    const Case cases[] = {
        {"block times block size overflows", 20, "100000000000000000"},
        {"more digits than any number", 30, "999999999999999999999999999"},
        {"negative", 10, "-1"},
        {"sign", 10, "+1"},
        {"not a number", 10, "1e3"},
        {"past the memo file", 10, "2"},
    };
    for (const Case &c : cases)
        EXPECT_THROW(TDbfTable::FromBytes(MemoTableBytes(c.width, {c.ref}), dbt), EDbfError) << c.what;
    // A zero-padded 1 reads block 1, and an empty reference reads as an empty memo.
    const TDbfTable t = TDbfTable::FromBytes(MemoTableBytes(20, {"00000000000000000001", ""}), dbt);
    EXPECT_EQ(t.GetBytes(0, 0), "memo");
    EXPECT_EQ(t.GetBytes(1, 0), "");
}

TEST_F(DbfTableTest, MemosThatOverlapCannotMultiplyTheMemoFile) {
    // Unterminated memos each run to the end of the file: block k would
    // hand out all blocks from k on, so reading all of them is quadratic.
    QByteArray dbt(512, '\0');
    // Three 512-byte blocks of 'x' with no terminator, so each memo would run to the end of the
    // file.
    dbt += QByteArray(3 * 512, 'x');
    EXPECT_THROW(TDbfTable::FromBytes(MemoTableBytes(10, {"1", "2", "3"}), dbt), EDbfError);

    // Records that name the same memo share it instead of copying it.
    QByteArray big(512, '\0');
    big += QByteArray(1 << 20, 'y') + "\x1A\x1A";
    // 4000 records all name block 1, whose memo is 1 MiB.
    const QByteArray table = MemoTableBytes(10, QList<QByteArray>(4000, "1"));
    const qint64 growth = vtest::PeakMemoryGrowth([&] {
        const TDbfTable t = TDbfTable::FromBytes(table, big);
        if (t.RecordCount() != 4000 || t.GetBytes(3999, 0).size() != 1 << 20)
            throw std::runtime_error("wrong table");
    });
    ASSERT_GE(growth, 0);
    EXPECT_LT(growth, qint64(64) << 20); // one copy each would be 4 GiB
}

TEST_F(DbfTableTest, OutsideReaderAgrees) {
    // Skipped when python3 or its dbfread module is missing.
    if (!vtest::HaveTool("/usr/bin/python3") ||
        vtest::RunTool("/usr/bin/python3", {"-c", "import dbfread"}).exitCode != 0)
        GTEST_SKIP() << "python3-dbfread is not installed";
    Filled(Path("dates.dbf")).Save();
    const char *script =
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], encoding='utf-8', char_decode_errors='strict')\n"
        "print([f.name + ':' + f.type for f in t.fields])\n"
        "for r in t:\n"
        "    print(repr(r['ID']), repr(r['TEXT']), r['TYPE'])\n";
    const vtest::ToolResult res =
        vtest::RunTool("/usr/bin/python3", {"-c", script, Path("dates.dbf")});
    ASSERT_EQ(res.exitCode, 0) << res.err.constData();
    const QStringList lines = QString::fromUtf8(res.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << res.out.constData();
    EXPECT_EQ(lines[0], "['ID:C', 'TEXT:M', 'STYLE:C', 'TYPE:N']");
    // Python's repr shows the CR LF pair as escaped \r\n.
    EXPECT_EQ(lines[1], QStringLiteral("'1224' 'Erev \u05D7\u05D2\\r\\nline two' -42"));
    // The blank memo and the blank number both read as None.
    EXPECT_EQ(lines[2], "'101' None None");
    EXPECT_EQ(lines[3], "'229' '" + QString(1500, 'x') + "' 7");
}

} // namespace
