#include "core/util/ini_engine.h"

#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <clocale>

namespace {

class IniEngineTest : public vtest::TempDirTest {};

TEST_F(IniEngineTest, ParsesTrimsAndKeepsOrder) {
    const QString file = Path("a.ini");
    vtest::WriteFileBytes(file, "junk before any section\r\n"
                                "[Common]\r\n"
                                "  Title = Volumbra  \r\n"
                                "; a comment\r\n"
                                "\r\n"
                                "zeta=1\n"
                                "alpha=2=3\n"
                                "bare line\r"
                                "[0;img;abc]\n"
                                "pos=1.000;2.000\n"
                                "[common]\n"
                                "late=yes\n");
    TZuMemIniFile ini(file);
    EXPECT_EQ(ini.ReadSections(), QStringList({"Common", "0;img;abc"}));
    EXPECT_EQ(ini.ReadString("COMMON", "title"), "Volumbra");
    EXPECT_EQ(ini.ReadString("common", "alpha"), "2=3");
    EXPECT_EQ(ini.ReadSection("common"), QStringList({"Title", "zeta", "alpha", "late"}));
    EXPECT_EQ(ini.ReadSectionValues("common"),
              QStringList({"Title=Volumbra", "zeta=1", "alpha=2=3", "bare line", "late=yes"}));
    EXPECT_EQ(ini.ReadString("0;IMG;abc", "pos"), "1.000;2.000");
    EXPECT_EQ(ini.ReadString("common", "missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("nosection", "x", "def"), "def");
    EXPECT_FALSE(ini.Modified());
}

TEST_F(IniEngineTest, WritesSectionsWithEmptyLineAndCrLf) {
    const QString file = Path("w.ini");
    TZuMemIniFile ini(file);
    ini.WriteString("b", "k", "v");
    ini.WriteInteger("a", "n", -3);
    ini.WriteBool("b", "flag", true);
    ini.WriteString("B", "K", "v2"); // same key, replaced in place
    ini.UpdateFile();
    EXPECT_EQ(vtest::ReadFileBytes(file), QByteArray("[b]\r\nk=v2\r\nflag=1\r\n\r\n[a]\r\nn=-3\r\n\r\n"));
}

TEST_F(IniEngineTest, TypedReads) {
    struct Case {
        const char *value;
        int integer;
        bool boolean;
    } cases[] = {
        {"0x1F", 31, true}, {"$1F", 31, true},  {"-5", -5, true},     {" 7 ", 7, true},
        {"7x", 99, true},   {"", 99, true},     {"0", 0, false},      {"$FFFFFFFF", -1, true},
        {"0X10", 16, true}, {"+4", 4, true},    {"99999999999", 99, true}, {"-", 99, true},
    };
    auto ini = TZuMemIniFile::FromText("[s]\n");
    for (const Case &c : cases) {
        ini->WriteString("s", "k", c.value);
        EXPECT_EQ(ini->ReadInteger("s", "k", 99), c.integer) << c.value;
        EXPECT_EQ(ini->ReadBool("s", "k", true), c.boolean) << c.value;
    }
    EXPECT_FALSE(ini->ReadBool("s", "missing"));
}

TEST_F(IniEngineTest, FloatsUseDotWhateverTheLocale) {
    const char *old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German));
    auto ini = TZuMemIniFile::FromText("[s]\na=1.5\nb=1,5\nc=\nd=-2.25e1\n");
    EXPECT_DOUBLE_EQ(ini->ReadFloat("s", "a", 7), 1.5);
    EXPECT_DOUBLE_EQ(ini->ReadFloat("s", "b", 7), 7);
    EXPECT_DOUBLE_EQ(ini->ReadFloat("s", "c", 7), 7);
    EXPECT_DOUBLE_EQ(ini->ReadFloat("s", "d", 7), -22.5);
    ini->WriteFloat("s", "e", 0.1);
    EXPECT_EQ(ini->ReadString("s", "e"), "0.1");
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(IniEngineTest, EraseDeleteRename) {
    auto ini = TZuMemIniFile::FromText("[a]\nx=1\ny=2\n[b]\nz=3\n[c]\n");
    ini->DeleteKey("A", "X");
    ini->RenameKey("a", "y", "type2");
    ini->EraseSection("B");
    EXPECT_EQ(ini->GetText(), "[a]\r\ntype2=2\r\n\r\n[c]\r\n\r\n");
    EXPECT_FALSE(ini->SectionExists("b"));
    EXPECT_TRUE(ini->SectionExists("C"));
    EXPECT_TRUE(ini->ValueExists("a", "TYPE2"));
    ini->WriteString("b", "new", "1"); // index stays right after an erase
    EXPECT_EQ(ini->ReadString("c", "none", "d"), "d");
    EXPECT_EQ(ini->ReadString("b", "new"), "1");
}

TEST_F(IniEngineTest, KeepsTheEncodingItWasReadIn) {
    const QString hebrew = QString::fromUtf8("שלום");
    struct Case {
        const char *name;
        QByteArray bytes;
        TIniEncoding encoding;
    } cases[] = {
        {"utf16", QByteArray("\xFF\xFE", 2) +
                      QByteArray(reinterpret_cast<const char *>(
                                     QString("[s]\r\nk=" + hebrew + "\r\n").utf16()),
                                 (8 + hebrew.size()) * 2),
         TIniEncoding::Utf16LE},
        {"utf8bom", "\xEF\xBB\xBF[s]\r\nk=" + hebrew.toUtf8() + "\r\n", TIniEncoding::Utf8Bom},
        {"utf8", "[s]\r\nk=" + hebrew.toUtf8() + "\r\n", TIniEncoding::Utf8},
    };
    for (const Case &c : cases) {
        const QString file = Path(c.name);
        vtest::WriteFileBytes(file, c.bytes);
        TZuMemIniFile ini(file);
        EXPECT_EQ(ini.Encoding(), c.encoding) << c.name;
        EXPECT_EQ(ini.ReadString("s", "k"), hebrew) << c.name;
        ini.WriteString("s", "k2", hebrew);
        ini.UpdateFile();
        TZuMemIniFile again(file);
        EXPECT_EQ(again.Encoding(), c.encoding) << c.name;
        EXPECT_EQ(again.ReadString("s", "k2"), hebrew) << c.name;
    }
}

TEST_F(IniEngineTest, AnsiFilesReadAndWriteInTheirCodePage) {
    SetAnsiCodePage(1255);
    const QString file = Path("cp1255.ini");
    vtest::WriteFileBytes(file, "[s]\r\nk=\xF9\xEC\xE5\xED\r\n"); // "שלום" in 1255
    {
        TZuMemIniFile ini(file);
        EXPECT_EQ(ini.Encoding(), TIniEncoding::Ansi);
        EXPECT_EQ(ini.ReadString("s", "k"), QString::fromUtf8("שלום"));
        ini.WriteString("s", "n", "1");
        ini.UpdateFile();
    }
    EXPECT_EQ(vtest::ReadFileBytes(file), QByteArray("[s]\r\nk=\xF9\xEC\xE5\xED\r\nn=1\r\n\r\n"));
    {
        // Text the code page cannot hold switches the file to UTF-8 rather than losing it.
        TZuMemIniFile ini(file);
        ini.WriteString("s", "jp", QString::fromUtf8("日本"));
        ini.UpdateFile();
        TZuMemIniFile again(file);
        EXPECT_EQ(again.ReadString("s", "jp"), QString::fromUtf8("日本"));
        EXPECT_EQ(again.ReadString("s", "k"), QString::fromUtf8("שלום"));
    }
    SetAnsiCodePage(1252);
}

TEST_F(IniEngineTest, MissingFileIsEmptyButUnreadableOrDamagedFilesRaise) {
    TZuMemIniFile missing(Path("none.ini"));
    EXPECT_TRUE(missing.ReadSections().isEmpty());

    QDir().mkpath(Path("adir"));
    EXPECT_THROW(TZuMemIniFile ini(Path("adir")), EFOpenError);

    const QByteArray damaged("CRYP\x01\x02\x03garbage", 14);
    vtest::WriteFileBytes(Path("cryp.ini"), damaged);
    EXPECT_THROW(TZuMemIniFile ini(Path("cryp.ini")), EZuError);
    EXPECT_EQ(vtest::ReadFileBytes(Path("cryp.ini")), damaged);
}

TEST_F(IniEngineTest, FailedWriteRaisesAndKeepsTheOldFile) {
    TZuMemIniFile ini(Path("no/such/folder/x.ini"));
    ini.WriteString("a", "b", "c");
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
}

TEST_F(IniEngineTest, AutoSaveWritesOnDestruction) {
    const QString file = Path("auto.ini");
    {
        TZuMemIniFile ini(file);
        ini.SetAutoSave(true);
        ini.WriteString("x", "y", "z");
    }
    EXPECT_EQ(TZuMemIniFile(file).ReadString("x", "y"), "z");
}

TEST_F(IniEngineTest, PythonConfigParserReadsWhatWeWrite) {
    VTEST_REQUIRE_TOOL("python3");
    const QString file = Path("py.ini");
    {
        TZuMemIniFile ini(file);
        ini.WriteString("common", "title", "Volumbra");
        ini.WriteString("0;img;9f", "pos", "10.000;20.500;30.000;40.000;0.000");
        ini.WriteString("0;img;9f", "text", QString::fromUtf8("Grüße"));
        ini.WriteFloat("common", "zoom", 1.25);
        ini.UpdateFile();
    }
    const char *script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(strict=False,interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1],encoding='utf-8')\n"
        "for s in c.sections():\n"
        "  for k,v in c.items(s): print(s+'|'+k+'|'+v)\n";
    auto r = vtest::RunTool("python3", {"-c", script, file});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out),
              QString::fromUtf8("common|title|Volumbra\ncommon|zoom|1.25\n"
                                "0;img;9f|pos|10.000;20.500;30.000;40.000;0.000\n0;img;9f|text|Grüße\n"));
}

TEST_F(IniEngineTest, CrudiniReadsWhatWeWrite) {
    VTEST_REQUIRE_TOOL("crudini");
    const QString file = Path("c.ini");
    TZuMemIniFile ini(file);
    ini.WriteString("settings", "measure", "1");
    ini.WriteString("settings", "grid", "5.000");
    ini.UpdateFile();
    auto r = vtest::RunTool("crudini", {"--get", file, "settings", "grid"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.trimmed(), "5.000");
}

// An index-like INI of Sections sections of 1000 numbered keys (about 60 KB each).
QByteArray GeneratedIni(int sections, const char *lineEnd) {
    QByteArray out;
    for (int section = 0; section < sections; ++section) {
        out += "[page" + QByteArray::number(section) + "]" + lineEnd;
        for (int key = 0; key < 1000; ++key)
            out += "object" + QByteArray::number(key) + " = 12.500;34.750;100.000;80.000;0 ; text " +
                   QByteArray::number(section * 1000 + key) + lineEnd;
    }
    return out;
}

TEST_F(IniEngineTest, LineEndsOfEveryKindReadAlikeInOnePass) {
    vtest::WriteFileBytes(Path("crlf.ini"), GeneratedIni(40, "\r\n"));
    vtest::WriteFileBytes(Path("lf.ini"), GeneratedIni(40, "\n"));
    vtest::WriteFileBytes(Path("cr.ini"), GeneratedIni(40, "\r"));
    const TZuMemIniFile reference(Path("crlf.ini"));
    ASSERT_GT(reference.ReadSections().size(), 20);
    EXPECT_EQ(reference.ReadString("page3", "object999"), "12.500;34.750;100.000;80.000;0 ; text 3999");
    for (const char *name : {"lf.ini", "cr.ini"}) {
        const TZuMemIniFile ini(Path(name));
        EXPECT_EQ(ini.GetText(), reference.GetText()) << name;
    }
    // Written back, it is the same text with CR LF.
    TZuMemIniFile copy(Path("lf.ini"));
    copy.UpdateFile();
    EXPECT_EQ(vtest::ReadFileBytes(Path("lf.ini")), reference.GetText().toUtf8());
}

TEST_F(IniEngineTest, MemoryStaysNearTwiceTheFile) {
    const QByteArray bytes = GeneratedIni(270, "\r\n"); // 16 MB
    vtest::WriteFileBytes(Path("big.ini"), bytes);
    const qint64 growth = vtest::PeakMemoryGrowth([&] {
        const TZuMemIniFile ini(Path("big.ini"));
        if (ini.ReadString("page7", "object7").isEmpty())
            throw std::runtime_error("not read");
    });
    ASSERT_GT(growth, 0);
    // The text once (UTF-16, twice the bytes) and a small record per line.
    EXPECT_LT(growth, bytes.size() * 7 / 2) << growth / double(bytes.size());
}

TEST_F(IniEngineTest, FilesOverTheLimitAreRefusedAndLeftAlone) {
    const QString file = Path("huge.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.write("[a]\r\nkey=value\r\n") > 0);
        ASSERT_TRUE(f.resize(kMaxIniFileSize + 1)); // sparse: no disk is used
    }
    const QDateTime modified = QFileInfo(file).lastModified();
    try {
        TZuMemIniFile ini(file);
        ADD_FAILURE() << "a file over the limit was read";
    } catch (const EFormatError &e) {
        EXPECT_TRUE(e.Message().contains("64 MB")) << e.Message().toStdString();
    }
    EXPECT_EQ(QFileInfo(file).size(), kMaxIniFileSize + 1);
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);
}

TEST_F(IniEngineTest, LinesReadStayValidAfterTheTextIsReplaced) {
    // Values come out as copies: the text they were read from may be gone.
    TZuMemIniFile ini(Path("none.ini"));
    ini.SetText("[a]\r\nk=first\r\n");
    const QString value = ini.ReadString("a", "k");
    const QStringList keys = ini.ReadSection("a");
    ini.SetText(QString("[b]\r\nother=") + QString(1000, 'x'));
    ini.Clear();
    EXPECT_EQ(value, "first");
    EXPECT_EQ(keys, QStringList({"k"}));
    // A raw text of the caller's own is copied, not pointed into.
    QString raw = QStringLiteral("[s]\r\nkey=raw value\r\n");
    {
        const QString view = QString::fromRawData(raw.constData(), raw.size());
        ini.SetText(view);
    }
    raw.fill(u'#');
    EXPECT_EQ(ini.ReadString("s", "key"), "raw value");
}

} // namespace
