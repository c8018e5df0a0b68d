#include "core/i18n/language_source.h"

#include "core/util/ini_engine.h"
#include "tests/support/test_support.h"

#include <QFile>

namespace {

class LanguageSourceTest : public vtest::TempDirTest {
protected:
    void SetUp() override {
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
    }
    QString Write(const QString &name, const QByteArray &bytes) {
        vtest::WriteFileBytes(Path(name), bytes);
        return Path(name);
    }
};

// Records what ApplyTexts hands to the widgets layer.
class RecordingApplier : public TLanguageApplier {
public:
    QStringList calls;
    bool rtl = false;
    bool SetComponentText(QObject *c, const QString &p, const QString &t) override {
        calls << c->objectName() + "." + p + "=" + t;
        return true;
    }
    void ApplyRightToLeft(QObject *, bool r) override { rtl = r; }
};

TEST_F(LanguageSourceTest, ItemsValuesAndLookups) {
    const QString file = Write("a.lng",
                               "$ENGLISHX\r\n[FRMMAIN]\r\nMsgA=\"wrong block\"\r\n"
                               "$ENGLISH\r\n"
                               "[FRMMAIN]\r\n"
                               "MsgA=\"a#13b#9c\"\r\n"
                               "msga=\"second\"\r\n"
                               "\r\n"
                               "MsgEq=\"x=y\"\r\n"
                               "[OTHER]\r\n"
                               "TxtLast=\"last line\"");
    EXPECT_EQ(GetLngTextW(file, "english", "frmMain", "MSGA"), "a\r\nb\tc");
    EXPECT_EQ(GetLngText(file, "ENGLISH", "frmMain", "MsgEq"), QByteArray("x=y"));
    EXPECT_EQ(GetLngTextW(file, "ENGLISH", "other", "TxtLast"), "last line");
    EXPECT_EQ(GetLngTextW(file, "ENGLISH", "frmMain", "MsgNone"), "$ERROR:MsgNone$");
    EXPECT_EQ(GetLngTextWDef("fallback", file, "ENGLISH", "frmMain", "MsgNone"), "fallback");
    EXPECT_EQ(GetLngTextW(file, "ENGLISH", "missing", "MsgA"), "$ERROR:MsgA$");
    EXPECT_EQ(GetLngTextW(file, "ENGL", "frmMain", "MsgA"), "$ERROR:MsgA$");
    EXPECT_EQ(GetLngTextW(Path("none.lng"), "ENGLISH", "frmMain", "MsgA"), "$ERROR:MsgA$");
    EXPECT_EQ(*ReadLanguageNames(file), QStringList({"ENGLISHX", "ENGLISH"}));
}

TEST_F(LanguageSourceTest, SectionFromLaterBlockUsesThatBlocksCodePage) {
    // FRENCH lacks [FRMTIP]; the HEBREW block after it has it, in 1255.
    QByteArray bytes = "$FRENCH\r\n[FRMMAIN]\r\nTxtA=\"caf\xE9\"\r\n"
                       "$HEBREW\r\n[FRMTIP]\r\nTxtB=\"\xF9\xEC\xE5\xED\"\r\n";
    const QString file = Write("b.lng", bytes);
    EXPECT_EQ(GetLngTextW(file, "FRENCH", "frmMain", "TxtA"), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(GetLngTextW(file, "FRENCH", "frmTip", "TxtB"),
              QStringLiteral("\u05E9\u05DC\u05D5\u05DD"));
}

TEST_F(LanguageSourceTest, CodePageFixturesMadeWithIconv) {
    VTEST_REQUIRE_TOOL("iconv");
    struct Case {
        const char *language, *codePage;
        QString text;
    } cases[] = {
        {"HEBREW", "CP1255", QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD")},
        {"ARABIC", "CP1256", QStringLiteral("\u0645\u0631\u062D\u0628\u0627")},
        {"RUSSIAN", "CP1251", QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442")},
        {"GERMAN", "CP1252", QStringLiteral("Gr\u00FC\u00DFe \u20AC")},
    };
    for (const Case &c : cases) {
        const QByteArray utf8 = QStringLiteral("$%1\r\n[FRMMAIN]\r\nTxtHello=\"%2#13!\"\r\n")
                                    .arg(c.language, c.text)
                                    .toUtf8();
        const vtest::ToolResult r = vtest::RunTool("iconv", {"-f", "UTF-8", "-t", c.codePage}, utf8);
        ASSERT_EQ(r.exitCode, 0) << c.codePage;
        const QString file = Write(QString("%1.lng").arg(c.language), r.out);
        EXPECT_EQ(GetLngTextW(file, c.language, "FRMMAIN", "TxtHello"), c.text + "\r\n!")
            << c.language;
    }
}

TEST_F(LanguageSourceTest, ApplyTextsByObjectNameAndMirroring) {
    const QString file = Write("c.lng", "$HEBREW\r\n[FRMTEST]\r\n"
                                        "frmTest-Caption=\"title\"\r\n"
                                        "btOK-Caption=\"\xE0\xE9\xF9\xE5\xF8\"\r\n"
                                        "-Caption=\"no component\"\r\n"
                                        "btOK-=\"no property\"\r\n"
                                        "ghost-Caption=\"unknown\"\r\n"
                                        "MsgNot-A-Component\r\n");
    RecordingApplier applier;
    SetLanguageApplier(&applier);
    QObject form;
    form.setObjectName("frmTest");
    QObject button(&form);
    button.setObjectName("btOK");
    auto *src = new TLanguageSource(&form);
    src->SetDefaultLanguageFile(false);
    src->Loaded();
    src->SetLanguageFile(file);
    src->SetLanguage("hebrew");
    SetLanguageApplier(nullptr);
    EXPECT_EQ(src->SectionName(), "frmTest");
    EXPECT_TRUE(src->IsRightToLeft());
    EXPECT_EQ(src->LanguageInfo().Charset, 177);
    EXPECT_TRUE(applier.rtl);
    EXPECT_EQ(applier.calls, QStringList({"frmTest.Caption=title",
                                          QStringLiteral("btOK.Caption=\u05D0\u05D9\u05E9\u05D5\u05E8")}));
}

TEST_F(LanguageSourceTest, LanguageNamesCompareWhole) {
    TLanguageSource src;
    src.SelectLanguage("arab");
    EXPECT_FALSE(src.IsRightToLeft());
    src.SelectLanguage("Arabic");
    EXPECT_TRUE(src.IsRightToLeft());
    EXPECT_EQ(src.LanguageInfo().CodePage, 1256);
    src.SelectLanguage("klingon");
    EXPECT_EQ(src.LanguageInfo().Name, "GERMAN");
    src.SelectLanguage("TRADCHINESE");
    EXPECT_TRUE(src.IsChinese());
}

TEST_F(LanguageSourceTest, MergeAndAddSection) {
    const QString main = Write("m.lng", "$ENGLISH\r\n[DLG]\r\nTxtA=\"main\"\r\n[EXTRA]\r\nTxtC=\"c\"\r\n");
    const QString custom = Write("m.42.lng", "$ENGLISH\r\n[DLG]\r\nTxtA=\"custom\"\r\nTxtB=\"b\"\r\n");
    TLanguageSource src;
    src.Loaded();
    src.SetDefaultLanguageFile(false);
    src.SetLanguageFile(main);
    src.SetLanguage("ENGLISH");
    src.SetSectionName("dlg");
    src.MergeLanguageFile(custom);
    EXPECT_EQ(src.GetTextW("TxtA"), "main");
    EXPECT_EQ(src.GetTextW("TxtB"), "b");
    EXPECT_TRUE(src.AddSection("extra"));
    EXPECT_EQ(src.GetTextW("TxtC"), "c");
    EXPECT_EQ(src.GetTextWAlt("TxtNone", "TxtC"), "c");
    EXPECT_TRUE(src.IsLanguageSupported("ENGLISH", true));
}

TEST_F(LanguageSourceTest, ReadLanguageFromIni) {
    const QString lng = Write("r.lng", "$GERMAN\r\n[X]\r\nTxtA=\"de\"\r\n$ENGLISH\r\n[X]\r\nTxtA=\"en\"\r\n");
    const QString ini = Path("user.ini");
    TZuMemIniFile settings(ini);
    settings.WriteString("common", "language", "english");
    settings.UpdateFile();
    SetLanguageIniFile(ini);
    QObject form;
    form.setObjectName("x");
    auto *src = new TLanguageSource(&form);
    src->SetDefaultLanguageFile(false);
    src->SetReadLanguageFromIni(true);
    src->Loaded();
    src->SetLanguageFile(lng);
    src->ReloadLanguage();
    SetLanguageIniFile({});
    EXPECT_EQ(src->Language(), "ENGLISH");
    EXPECT_EQ(src->GetTextW("TxtA"), "en");
}

} // namespace
