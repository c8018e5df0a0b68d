/*
 * Tests the INI helpers on files written into a temporary folder: typed reads, UTF-16 files,
 * numbered string lists, hash lists saved to an object's section, and the walk that gathers format
 * folders from a catalog. Where possible the written files are read back by outside tools, crudini
 * and Python's configparser, so that a reader other than the code under test checks the format.
 * Tests that need such a tool skip when it is missing.
 */
#include "core/environment/placeholders.h"
#include "core/util/errors.h"
#include "core/util/format_catalog.h"
#include "core/util/ini_engine.h"
#include "core/util/ini_helpers.h"
#include "core/util/lists.h"

#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

#include <QDir>

namespace {

class IniHelpers : public vtest::TempDirTest {
protected:
    // Writes the bytes into the temporary folder and returns the full path for the helper under
    // test.
    QString Ini(const char *name, const QByteArray &bytes) {
        const QString path = Path(QString::fromLatin1(name));
        vtest::WriteFileBytes(path, bytes);
        return path;
    }
};

TEST_F(IniHelpers, TypedReads) {
    // "0x1F" and "$10" are hexadecimal, 31 and 16; "12a" is not a number and gives 0, like a
    // missing key.
    const QString f = Ini("a.ini", "[s]\nhex=0x1F\ndollar=$10\nneg=-3\nbad=12a\nyes=2\nno=0\ntext= spaced value \n");
    const struct { const char *key; int value; } ints[] = {
        {"hex", 31}, {"dollar", 16}, {"neg", -3}, {"bad", 0}, {"missing", 0}};
    for (const auto &c : ints)
        EXPECT_EQ(ReadIniInteger(f, QStringLiteral("S"), QString::fromLatin1(c.key)), c.value) << c.key;
    // A value of 2 reads as true, so any non-zero number counts.
    EXPECT_TRUE(ReadIniBool(f, QStringLiteral("s"), QStringLiteral("yes")));
    EXPECT_FALSE(ReadIniBool(f, QStringLiteral("s"), QStringLiteral("no")));
    EXPECT_FALSE(ReadIniBool(f, QStringLiteral("s"), QStringLiteral("missing")));
    // Key lookup ignores case too, and the value comes back without its surrounding spaces.
    EXPECT_EQ(ReadIniString(f, QStringLiteral("s"), QStringLiteral("TEXT")), QStringLiteral("spaced value"));
    EXPECT_EQ(ReadIniString(Path(QStringLiteral("missing.ini")), QStringLiteral("s"), QStringLiteral("k")), QString());
    // An existing file that cannot be read gives the defaults, not an exception.
    QDir().mkpath(Path(QStringLiteral("dir.ini")));
    EXPECT_EQ(ReadIniInteger(Path(QStringLiteral("dir.ini")), QStringLiteral("s"), QStringLiteral("k")), 0);
    QStringList values{QStringLiteral("stale")};
    // The list is replaced, not appended to: it holds the section's seven lines in "key=value"
    // form, as written.
    ReadIniSectionValues(f, QStringLiteral("s"), values);
    EXPECT_EQ(values.size(), 7);
    EXPECT_EQ(values.first(), QStringLiteral("hex=0x1F"));
}

TEST_F(IniHelpers, Utf16FilesAndTheirMark) {
    // The byte-order mark, followed by the text's UTF-16 code units in the host's byte order.
    QByteArray utf16("\xFF\xFE", 2);
    const QString text = QStringLiteral("[common]\r\nlib=/opt/Fotobücher/lib\r\n");
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const QString f = Ini("u16.ini", utf16);
    EXPECT_TRUE(HasUtf16Bom(f));
    EXPECT_FALSE(HasUtf16Bom(Ini("plain.ini", "[a]\n")));
    // One byte is too short to hold the mark.
    EXPECT_FALSE(HasUtf16Bom(Ini("short.ini", "\xFF")));
    EXPECT_FALSE(HasUtf16Bom(Path(QStringLiteral("missing"))));
    EXPECT_EQ(ReadIniStringW(f, QStringLiteral("common"), QStringLiteral("lib")), QStringLiteral("/opt/Fotobücher/lib"));
    WriteIniStringW(f, QStringLiteral("common"), QStringLiteral("lib"), QStringLiteral("/srv/Bücher"));
    EXPECT_TRUE(HasUtf16Bom(f)); // written back in its own encoding
    EXPECT_EQ(ReadIniStringW(f, QStringLiteral("common"), QStringLiteral("lib")), QStringLiteral("/srv/Bücher"));
}

TEST_F(IniHelpers, NumberedListsReadByCrudini) {
    VTEST_REQUIRE_TOOL("crudini");
    const QString f = Ini("list.ini", "[keep]\na=1\n[recent]\ncount=1\n0=old\nstale=x\n");
    const QStringList list = {QStringLiteral("/home/u/Fotobuch 1.vbk"), QStringLiteral("Grüße;=|"), QString()};
    // The list holds a path with a space, text with ";", "=" and "|", and an empty string.
    WriteIniStringList(f, QStringLiteral("recent"), list);
    const auto get = [&](const char *section, const char *key) {
        const auto r = vtest::RunTool(QStringLiteral("crudini"),
                                      {QStringLiteral("--get"), f, QString::fromLatin1(section), QString::fromLatin1(key)});
        // Drops the newline crudini prints after the value.
        return QString::fromUtf8(r.out).chopped(r.out.endsWith('\n') ? 1 : 0);
    };
    EXPECT_EQ(get("recent", "count"), QStringLiteral("3"));
    EXPECT_EQ(get("recent", "0"), list[0]);
    EXPECT_EQ(get("recent", "1"), list[1]);
    EXPECT_EQ(get("keep", "a"), QStringLiteral("1"));
    const auto stale = vtest::RunTool(QStringLiteral("crudini"), {QStringLiteral("--get"), f, QStringLiteral("recent"), QStringLiteral("stale")});
    EXPECT_NE(stale.exitCode, 0); // the section was erased before writing
    QStringList back{QStringLiteral("junk")};
    ReadIniStringListW(f, QStringLiteral("recent"), back);
    // The empty third entry survives the round trip, and "junk" is replaced.
    EXPECT_EQ(back, list);
}

TEST_F(IniHelpers, DamagedListCountIsBounded) {
    const QString f = Ini("big.ini", "[l]\ncount=2000000000\n0=a\n2=c\n");
    QStringList list;
    ReadIniStringList(f, QStringLiteral("l"), list);
    // A count of two billion yields just the three entries shown, with the missing key 1 read as
    // empty.
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")}));
    Ini("neg.ini", "[l]\ncount=-4\n0=a\n");
    ReadIniStringList(Path(QStringLiteral("neg.ini")), QStringLiteral("l"), list);
    // A negative count empties the list passed in.
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(IniHelpers, WriteFailureRaises) {
    Ini("file", "x");
    // The ini path lies below a regular file, so writing it raises EFCreateError.
    EXPECT_THROW(WriteIniStringW(Path(QStringLiteral("file/x.ini")), QStringLiteral("s"), QStringLiteral("k"),
                                 QStringLiteral("v")),
                 EFCreateError);
    EXPECT_THROW(WriteIniStringList(Path(QStringLiteral("file/x.ini")), QStringLiteral("s"), {}), EFCreateError);
}

TEST(IniText, ReadIniTextValue) {
    const QString text = QStringLiteral("[a]\r\nx=1\r\n[B]\r\nY=two\r\n");
    // Section and key match regardless of case, and CRLF line ends are handled.
    EXPECT_EQ(ReadIniTextValue(text, QStringLiteral("b"), QStringLiteral("y")), QStringLiteral("two"));
    EXPECT_EQ(ReadIniTextValue(text, QStringLiteral("a"), QStringLiteral("z")), QString());
    EXPECT_EQ(ReadIniTextValue(QString(), QStringLiteral("a"), QStringLiteral("x")), QString());
}

TEST_F(IniHelpers, HashListThroughIniReadByPython) {
    VTEST_REQUIRE_TOOL("python3");
    const QString f = Ini("obj.ini", "[0;img;abc]\nOld=kept\nPos=1;2;3;4;0\nData=QUJD==\nbare\n");
    TZuMemIniFile ini(f);
    TZuHashList l = TZuHashList::CreateFromText(QStringLiteral("z=26"));
    // The section is found in any case; keys arrive lower-cased after the existing z=26, and a
    // line without "=" becomes a key with an empty value.
    l.LoadFromIni(ini, QStringLiteral("0;IMG;abc"));
    EXPECT_EQ(l.GetText(), QStringLiteral("z=26|old=kept|pos=1;2;3;4;0|data=QUJD==|bare="));

    // The "$" name and the nameless entry do not reach the file, while the section's keys that are
    // not in the list stay, as the sorted key list below shows.
    TZuHashList out = TZuHashList::CreateFromText(QStringLiteral("$temp=1|=nameless|color=#FF102030|pos=5;6;7;8;90"));
    out.SetVariant(QStringLiteral("zoom"), 0.25);
    out.SaveToIni(ini, QStringLiteral("0;img;abc"));
    // The file must be on disk before the script reads it.
    ini.UpdateFile();
    // Interpolation is off so values are read as written, and allow_no_value accepts a key with no
    // value.
    const QString script = QStringLiteral(
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None, allow_no_value=True)\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "s=c['0;img;abc']\n"
        "print(';'.join(sorted(s.keys())))\n"
        "print(s['color'], s['pos'], s['zoom'], s['old'])\n");
    const auto r = vtest::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, f});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // configparser lower-cases keys, so only names and values are checked here, not their case.
    EXPECT_EQ(r.out, "bare;color;data;old;pos;zoom\n#FF102030 5;6;7;8;90 0.25 kept\n");
}

TEST_F(IniHelpers, CollectFormatFolders) {
    // lib -> product -> formats; unknown types, hidden entries and loops are skipped.
    Ini("cat/A-lib/format.data", "[common]\ntype=lib\n");
    Ini("cat/A-lib/p1/FORMAT.DATA", "[common]\ntype=product\n");
    Ini("cat/A-lib/p1/f2/format.data", "[common]\ntype=format\n");
    Ini("cat/A-lib/p1/f1/format.data", "[common]\ntype=format\n");
    Ini("cat/A-lib/p1/junk/format.data", "[common]\ntype=style\n");
    Ini("cat/A-lib/p1/none/readme.txt", "x");
    Ini("cat/.hidden/format.data", "[common]\ntype=format\n");
    Ini("cat/B/format.data", "[common]\ntype=format\n");
    // A link back to the catalog root must not be followed, or A-lib would be found a second time.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("cat")), Path(QStringLiteral("cat/A-lib/p1/loop"))));
    Ini("cat/A-lib/p1/loop-data/format.data", "[common]\ntype=lib\n");
    // The placeholder "{catalogtest}" then resolves to the catalog folder.
    RegisterVirtualPath(QStringLiteral("catalogtest"), Path(QStringLiteral("cat")), 0);
    QStringList list{QStringLiteral("/first")};
    // Found folders are appended after the existing "/first".
    CollectFormatFolders(QStringLiteral("{catalogtest}"), list);
    QStringList rel;
    for (const QString &p : list)
        rel << QDir(Path(QStringLiteral("cat"))).relativeFilePath(p);
    ASSERT_EQ(list.value(0), QStringLiteral("/first"));
    rel.removeFirst();
    // Sorted by name; FORMAT.DATA in upper case counts, B is a format at the top level, and the
    // style, unmarked, hidden, loop and loop-data folders are all absent.
    EXPECT_EQ(rel, (QStringList{QStringLiteral("A-lib/p1/f1"),
                                QStringLiteral("A-lib/p1/f2"), QStringLiteral("B")}));
}

} // namespace
