/*
 * Drives TZuScriptEngine through its public calls. Load replaces the source and compiles; Call
 * runs CallFunction with a marker value, so a failed call shows as "<unchanged>"; WarningSink
 * captures what the presenter is given. The tests pin the call-text split, how Messages fill on
 * compile and run errors, globals kept from Execute into calls, edge cases of each host routine,
 * the hand-back of the current engine, file loading and its caching, the limits on INI reads,
 * translations, the Kalvend routines, the preprocessor and class import through subclasses.
 * Several tests register virtual paths or change the default locale or language file, and they
 * restore the locale and the language file afterwards.
 */
#include "graphics/script/script_engine.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/formats/cryp_file.h"
#include "core/util/errors.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

// Collects the warnings CallFunction shows.
class WarningSink {
public:
    // Installs itself as the global presenter; the destructor removes it, so no captured this
    // outlives the sink and later tests warn only to the log.
    WarningSink() {
        SetScriptWarningPresenter([this](const QString &t) { texts << t; });
    }
    ~WarningSink() { SetScriptWarningPresenter(nullptr); }
    QStringList texts;
};

// ClearScript first, so a reused engine also forgets its last file; the lines split here are
// joined with "\n" again by Compile.
bool Load(TZuScriptEngine &e, const QString &source) {
    e.ClearScript();
    e.GetScriptLines() = source.split(u'\n');
    return e.Compile();
}

QString Call(TZuScriptEngine &e, const QString &text) {
    // The marker survives only when the call fails, because a successful call always assigns
    // Result.
    QVariant v(QStringLiteral("<unchanged>"));
    e.CallFunction(text, v);
    return v.toString();
}

// Three defaulted parameters show how many arguments arrived and what each held, with "[-]"
// marking one that was not passed.
const QString kEcho =
    QStringLiteral("function Echo(A: string = '-'; B: string = '-'; C: string = '-'): string;\n"
                   "begin Result := '[' + A + '][' + B + '][' + C + ']'; end;\n"
                   "begin end.");

} // namespace

// The call text is split exactly as the host always split it: runs of
// characters other than "," count the arguments, fields are cut at every ","
// (quotes or not), a leading "'" loses the first and last character.
TEST(ScriptEngine, SplitsCallTextsAsTheHostDoes) {
    const struct {
        const char *text;
        const char *name;
        QStringList args;
    } cases[] = {
        {"Count", "Count", {}},
        {"Count()", "Count", {}},
        {"F(a,,b)", "F", {"a", ""}},
        {"F('abc')", "F", {"abc"}},
        {"F('x,y')", "F", {"", "y'"}},
        {"F(1, 2)", "F", {"1", " 2"}},
        {"F(,a)", "F", {""}},
        {"F(')", "F", {""}},
        {"F(a,b,c,d)", "F", {"a", "b", "c", "d"}},
        {"F(", "F", {}},
    };
    // Each case checks the static split alone; the Echo calls below show the same splits reaching
    // the script.
    for (const auto &c : cases) {
        QString name;
        QStringList args;
        TZuScriptEngine::SplitCallText(QString::fromUtf8(c.text), name, args);
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(args, c.args) << c.text;
    }

    TZuScriptEngine e;
    ASSERT_TRUE(Load(e, kEcho)) << e.Messages.join(u'\n').toStdString();
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(Call(e, QStringLiteral("Echo")), QStringLiteral("[-][-][-]"));
    EXPECT_EQ(Call(e, QStringLiteral("Echo()")), QStringLiteral("[-][-][-]"));
    // Two runs, so only A and B are passed and C keeps its default, while "b" is lost.
    EXPECT_EQ(Call(e, QStringLiteral("Echo(a,,b)")), QStringLiteral("[a][][-]"));
    EXPECT_EQ(Call(e, QStringLiteral("Echo('abc')")), QStringLiteral("[abc][-][-]"));
    // The quoted comma splits like any other: A gets "" and B gets "y'".
    EXPECT_EQ(Call(e, QStringLiteral("Echo('x,y')")), QStringLiteral("[][y'][-]"));
    // The blank after the comma stays part of the second argument.
    EXPECT_EQ(Call(e, QStringLiteral("Echo(1, 2)")), QStringLiteral("[1][ 2][-]"));
}

TEST(ScriptEngine, FailedCallsWarnAndKeepTheResult) {
    WarningSink sink;
    TZuScriptEngine e;
    ASSERT_TRUE(Load(e, QStringLiteral("function Boom(N: Integer): Integer;\nbegin\n  Result := 10 "
                                       "div N;\nend;\nbegin end.")));
    ASSERT_TRUE(e.Execute());
    // Cleared so that first() below is the first failure's compiler line.
    e.Messages.clear();
    EXPECT_EQ(Call(e, QStringLiteral("Boom(0)")), QStringLiteral("<unchanged>"));
    EXPECT_EQ(Call(e, QStringLiteral("Missing(1)")), QStringLiteral("<unchanged>"));
    // "x" cannot convert to Integer; only the call text that ends the warning is checked, not the
    // wording of the error.
    EXPECT_EQ(Call(e, QStringLiteral("Boom(x)")), QStringLiteral("<unchanged>"));
    ASSERT_EQ(sink.texts.size(), 3);
    EXPECT_EQ(sink.texts[0], QStringLiteral("Division by zero\r\nBoom(0)"));
    EXPECT_EQ(sink.texts[1], QStringLiteral("Unknown routine 'Missing'\r\nMissing(1)"));
    EXPECT_TRUE(sink.texts[2].endsWith(QStringLiteral("\r\nBoom(x)")));
    // The compiler lines follow each failure; a run error carries its place.
    EXPECT_EQ(e.Messages.first(),
              QStringLiteral("Compiler: [Runtime Error] (3:16): Division by zero"));
    // The engine stays usable after failed calls: 10 div 5 gives 2.
    EXPECT_EQ(Call(e, QStringLiteral("Boom(5)")), QStringLiteral("2"));
}

TEST(ScriptEngine, CompileAndRunFailuresFillMessages) {
    TZuScriptEngine e;
    // The old line must vanish, because a failed Compile clears Messages before adding its lines.
    e.Messages << QStringLiteral("old");
    EXPECT_FALSE(Load(e, QStringLiteral("begin\n  Undefined;\nend.")));
    EXPECT_EQ(e.Messages, QStringList({"Compiler: [Error] (2:3): Unknown identifier 'Undefined'",
                                       "Compiling Error"}));

    // A successful Compile keeps the two lines of the failed one, which is why the run messages
    // are checked from index 2.
    ASSERT_TRUE(Load(e, QStringLiteral("begin\n  raise Exception.Create('stop');\nend.")));
    EXPECT_FALSE(e.Execute());
    EXPECT_EQ(e.Messages.mid(2),
              QStringList({"Compiler: [Runtime Error] (2:3): stop", "Execution Error"}));
}

TEST(ScriptEngine, GlobalsLiveFromExecuteIntoCalls) {
    TZuScriptEngine e;
    ASSERT_TRUE(Load(
        e, QStringLiteral(
               "var Year: Integer;\n"
               "procedure CalendarInit; begin Year := GetPropertyInt('cal_year'); end;\n"
               "function Next: string; begin Year := Year + 1; Result := IntToStr(Year); end;\n"
               "begin Year := 1; end.")));
    // The main block sets Year to 1, and later calls see that global.
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(Call(e, QStringLiteral("Next")), QStringLiteral("2"));
    e.Properties.SetValue(QStringLiteral("cal_year"), QStringLiteral("2030"));
    // CalendarInit reads cal_year as 2030, so the next call to Next gives 2031.
    Call(e, QStringLiteral("CalendarInit"));
    EXPECT_EQ(Call(e, QStringLiteral("Next")), QStringLiteral("2031"));
    // Function names match without case, and only the script's own routines count, not host ones
    // such as Writeln.
    EXPECT_TRUE(e.HasFunction(QStringLiteral("calendarinit")));
    EXPECT_FALSE(e.HasFunction(QStringLiteral("Writeln")));
}

TEST(ScriptEngine, HostRoutinesActOnTheRunningEngine) {
    TZuScriptEngine e;
    e.Properties.SetValue(QStringLiteral("pagecount"), QStringLiteral("24"));
    // The comma and the unit exercise how GetPropertySingle strips text.
    e.Properties.SetValue(QStringLiteral("cover_width"), QStringLiteral("302,5 mm"));
    // Both dots are kept, so the text does not parse and reads 0.
    e.Properties.SetValue(QStringLiteral("bad"), QStringLiteral("1.2.3"));
    e.Properties.SetValue(QStringLiteral("name"), QStringLiteral("Book"));
    ASSERT_TRUE(
        Load(e, QStringLiteral(
                    "begin\n"
                    "  Writeln(GetPropertyStr('name') + '|' + GetPropertyStr('NAME') + '|' + "
                    "GetPropertyStr('none'));\n"
                    "  Writeln(IntToStr(GetPropertyInt('pagecount')) + ' ' + "
                    "IntToStr(GetPropertyInt('name')) + ' ' + IntToStr(GetPropertyInt('none')));\n"
                    "  Writeln(FloatToStrEx(GetPropertySingle('cover_width')) + ' ' + "
                    "FloatToStrEx(GetPropertySingle('bad')) + ' ' + "
                    "FloatToStrEx(GetPropertySingle('none')));\n"
                    "  Writeln(ExtractDelimited('a;;c', 1) + '|' + ExtractDelimited('a;;c', 2) + "
                    "'|' + ExtractDelimited('a;;c', 3) + '|' + ExtractDelimited('a;;c', 0) + '|' + "
                    "ExtractDelimited('a;;c', 4));\n"
                    "  Writeln(IntToStr(Random(0)) + IntToStr(Random(-5)) + IntToStr(Random(1)));\n"
                    "end.")));
    ASSERT_TRUE(e.Execute()) << e.Messages.join(u'\n').toStdString();
    // By line: case-sensitive and missing keys give ""; non-numeric and missing integers give 0;
    // 302.5 and two zeros; ExtractDelimited's empty middle field and out-of-range indexes; Random
    // of 0, -5 and 1 each give 0.
    EXPECT_EQ(e.Output, QStringList({"Book||", "24 0 0", "302.5 0 0", "a||c||", "000"}));
    // The outermost run leaves its engine current after it ends.
    EXPECT_EQ(CurrentScriptEngine, &e);
}

TEST(ScriptEngine, RandomStaysInRange) {
    TZuScriptEngine e;
    // 2000 draws of Random(7); a single value outside 0..6 would keep the line from being written.
    ASSERT_TRUE(Load(e, QStringLiteral("var i, r: Integer; ok: Boolean;\n"
                                       "begin ok := True; for i := 1 to 2000 do begin r := "
                                       "Random(7); ok := ok and (r >= 0) and (r < 7); end;\n"
                                       "if ok then Writeln('in range'); end.")));
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(e.Output, QStringList{QStringLiteral("in range")});
}

TEST(ScriptEngine, FloatToStrExWritesAFullStopUnderAnyLocale) {
    // The old default is saved and put back before any assertion, so a failure does not leave the
    // German locale to later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TZuScriptEngine e;
    const bool ok =
        Load(e, QStringLiteral("begin Writeln(FloatToStrEx(2.5) + ' ' + FloatToStr(2.5) + ' ' + "
                               "FloatToStrEx(-1234.125)); end.")) &&
        e.Execute();
    QLocale::setDefault(saved);
    ASSERT_TRUE(ok);
    // FloatToStr follows the German locale and writes "2,5", while FloatToStrEx writes a full stop
    // for both values.
    EXPECT_EQ(e.Output, QStringList{QStringLiteral("2.5 2,5 -1234.125")});
}

TEST(ScriptEngine, NestedRunsHandTheCurrentEngineBack) {
    TZuScriptEngine outer;
    ASSERT_TRUE(
        Load(outer,
             QStringLiteral(
                 "function Name: string; begin Writeln('outer'); Result := 'o'; end; begin end.")));
    {
        TZuScriptEngine inner;
        ASSERT_TRUE(Load(inner, QStringLiteral("begin Writeln('inner'); end.")));
        QVariant v;
        // This call is outermost, so outer stays current after it returns.
        outer.CallFunction(QStringLiteral("Name"), v);
        EXPECT_EQ(CurrentScriptEngine, &outer);
        // inner's run is outermost too, since the call above has ended, so inner becomes current
        // and stays so.
        inner.Execute();
        EXPECT_EQ(CurrentScriptEngine, &inner);
    }
    // The engine that was current is gone: nothing points at it.
    EXPECT_EQ(CurrentScriptEngine, nullptr);
    // outer still works after the global was cleared, because CallFunction sets it again.
    QVariant v;
    outer.CallFunction(QStringLiteral("Name"), v);
    EXPECT_EQ(outer.Output, QStringList({"outer", "outer"}));
}

// Each test gets its own temporary folder, and Path builds names inside it.
class ScriptFiles : public vtest::TempDirTest {};

TEST_F(ScriptFiles, LoadScriptFileReadsOnceUntilTheSourceChanges) {
    const QString file = Path(QStringLiteral("style.scrp"));
    vtest::WriteFileBytes(file, "function V: string; begin Result := 'one'; end; begin end.");
    TZuScriptEngine e;
    ASSERT_TRUE(e.LoadScriptFile(file));
    EXPECT_EQ(e.LastScriptFile, file);
    vtest::WriteFileBytes(file, "function V: string; begin Result := 'two'; end; begin end.");
    // The name matches and the source is unchanged, so the rewritten file is not read.
    ASSERT_TRUE(e.LoadScriptFile(file));
    EXPECT_EQ(Call(e, QStringLiteral("V")), QStringLiteral("one")) << "read a second time";

    // Clearing the name by hand forces the reload.
    e.LastScriptFile.clear();
    ASSERT_TRUE(e.LoadScriptFile(file));
    EXPECT_EQ(Call(e, QStringLiteral("V")), QStringLiteral("two"));

    // ClearScript forgets the file: loading it again must not leave an empty script.
    e.ClearScript();
    EXPECT_TRUE(e.LastScriptFile.isEmpty());
    ASSERT_TRUE(e.LoadScriptFile(file));
    EXPECT_FALSE(e.IsScriptEmpty());
    EXPECT_EQ(Call(e, QStringLiteral("V")), QStringLiteral("two"));

    // So does any other change of the source.
    e.GetScriptLines() = QStringList{QStringLiteral("begin end.")};
    // Replacing the lines makes them differ from the loaded snapshot, so the next LoadScriptFile
    // reads the file again instead of keeping "begin end.".
    ASSERT_TRUE(e.Compile());
    ASSERT_TRUE(e.LoadScriptFile(file));
    EXPECT_EQ(Call(e, QStringLiteral("V")), QStringLiteral("two"));
    QBuffer other;
    other.setData("begin end.");
    other.open(QIODevice::ReadOnly);
    // A stream load clears the name even when it compiles.
    ASSERT_TRUE(e.LoadFromStream(other));
    EXPECT_TRUE(e.LastScriptFile.isEmpty());
}

TEST_F(ScriptFiles, ReadsPlainAndCrypScriptsAndRefusesShortOnes) {
    // The same non-ASCII source is written as UTF-8, wrapped in CRYP, and as single-byte ANSI
    // text; all three must return the same string.
    const QByteArray source = "function V: string; begin Result := 'ünïcode'; end; begin end.";
    const QString plain = Path(QStringLiteral("plain.scrp"));
    const QString cryp = Path(QStringLiteral("cryp.scrp"));
    const QString ansi = Path(QStringLiteral("ansi.scrp"));
    vtest::WriteFileBytes(plain, source);
    vtest::WriteFileBytes(cryp, EncodeCrypBytes(source));
    vtest::WriteFileBytes(ansi, QByteArray("function V: string; begin Result := '\xFCn\xEF"
                                           "code'; end; begin end."));
    for (const QString &f : {plain, cryp, ansi}) {
        TZuScriptEngine e;
        ASSERT_TRUE(e.LoadFromFile(f)) << f.toStdString() << e.Messages.join(u'\n').toStdString();
        EXPECT_EQ(Call(e, QStringLiteral("V")), QStringLiteral("ünïcode"));
    }

    QByteArray damaged = EncodeCrypBytes(source);
    // Flipping bits in one byte near the end stops the CRYP text from deciphering, so the empty
    // source fails to compile.
    damaged[damaged.size() - 3] = char(damaged[damaged.size() - 3] ^ 0x55);
    vtest::WriteFileBytes(Path(QStringLiteral("damaged.scrp")), damaged);
    TZuScriptEngine e;
    EXPECT_FALSE(e.LoadFromFile(Path(QStringLiteral("damaged.scrp"))));
    EXPECT_EQ(e.Messages.last(), QStringLiteral("Compiling Error"));

    // Three bytes are under the 4-byte minimum, so the load throws before compiling.
    vtest::WriteFileBytes(Path(QStringLiteral("short.scrp")), "beg");
    EXPECT_THROW(e.LoadFromFile(Path(QStringLiteral("short.scrp"))), EReadError);
    // The open error of LoadFromFile passes through LoadScriptFile.
    EXPECT_THROW(e.LoadScriptFile(Path(QStringLiteral("missing.scrp"))), EFOpenError);
}

TEST_F(ScriptFiles, IniReadStringStaysInsideTheReadableFolders) {
    QDir().mkpath(Path(QStringLiteral("data")));
    QDir().mkpath(Path(QStringLiteral("home/sub")));
    QDir().mkpath(Path(QStringLiteral("user")));
    RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), 0);
    RegisterVirtualPath(QStringLiteral("home"), Path(QStringLiteral("home")), 0);
    // {_ini} names the user settings file, one of the closed names.
    RegisterVirtualPath(QStringLiteral("_ini"), Path(QStringLiteral("user/volumbra.ini")), 0);
    vtest::WriteFileBytes(Path(QStringLiteral("home/sub/a.ini")), "[s]\nk=Grüße\n");
    // A CRYP-wrapped INI file must still read as plain text through TZuIniFile.
    vtest::WriteFileBytes(Path(QStringLiteral("data/c.ini")),
                          EncodeCrypBytes("[s]\nk=secret text\n"));
    vtest::WriteFileBytes(Path(QStringLiteral("data/license.dat")), "[settings]\ntitle=Volumbra\n");
    vtest::WriteFileBytes(Path(QStringLiteral("user/volumbra.ini")), "[s]\nk=user\n");
    vtest::WriteFileBytes(Path(QStringLiteral("outside.ini")), "[s]\nk=outside\n");
    // A link inside {home} to a file outside it must be judged by where it leads.
    QFile::link(Path(QStringLiteral("outside.ini")), Path(QStringLiteral("home/link.ini")));

    TZuScriptEngine e;
    // Compiles a one-line script for each path; a refused read raises, Execute fails, and the
    // lambda returns "refused".
    const auto read = [&](const QString &file) -> QString {
        if (!Load(e,
                  QStringLiteral("begin Writeln(IniReadString('%1', 's', 'k')); end.").arg(file)))
            return QStringLiteral("compile error");
        e.Output.clear();
        if (!e.Execute())
            return QStringLiteral("refused");
        return e.Output.value(0);
    };
    EXPECT_EQ(read(QStringLiteral("{home}/sub/a.ini")), QStringLiteral("Grüße"));
    EXPECT_EQ(read(QStringLiteral("{data}/c.ini")), QStringLiteral("secret text"));
    EXPECT_EQ(read(QStringLiteral("{home}/missing.ini")), QString());
    // A missing file reads as empty, also in folders that are not there.
    EXPECT_EQ(read(QStringLiteral("{home}/no/such/folder/x.ini")), QString());
    // Climbing out of a missing folder still resolves to a place outside the readable tree.
    EXPECT_EQ(read(QStringLiteral("{home}/no/such/../../../outside.ini")), QStringLiteral("refused"));
    // Closed files are refused even though they lie in a readable folder.
    EXPECT_EQ(read(QStringLiteral("{data}/license.dat")), QStringLiteral("refused"));
    EXPECT_EQ(read(QStringLiteral("{_ini}")), QStringLiteral("refused"));
    EXPECT_EQ(read(Path(QStringLiteral("outside.ini"))), QStringLiteral("refused"));
    EXPECT_EQ(read(QStringLiteral("{home}/../outside.ini")), QStringLiteral("refused"));
    EXPECT_EQ(read(QStringLiteral("{home}/link.ini")), QStringLiteral("refused"));
    // The refusal text reaches Messages through the run error.
    EXPECT_TRUE(
        e.Messages.join(u'\n').contains(QStringLiteral("outside the folders scripts may read")));
}

// A failed call and a missing Kalvend are nobody's dialog but leave a line.
TEST_F(ScriptFiles, FailuresReachTheDebugLog) {
    // The log needs a writable folder, registered with vpCreate before InitDebugLog.
    RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), vpCreate);
    InitDebugLog();
    // {data} points at a folder that does not exist, so the engine's calendar library fails to
    // load and says why in the log.
    RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("nowhere")), 0);
    TZuScriptEngine e;
    ASSERT_TRUE(Load(e, QStringLiteral("function Boom(N: Integer): Integer;\nbegin\n  Result := 10 "
                                       "div N;\nend;\nbegin end.")));
    EXPECT_EQ(Call(e, QStringLiteral("Boom(0)")), QStringLiteral("<unchanged>"));
    const QString log = QString::fromUtf8(vtest::ReadFileBytes(DebugLogFile()->LogFile()));
    EXPECT_TRUE(log.contains(QStringLiteral("Kalvend not loaded: "))) << log.toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("TZuScriptEngine.CallFunction: Boom(0): Division by zero\r\n")))
        << log.toStdString();
}

// InitLng and LngGet read sections of the main language file in the
// language of the user settings, each block in its own code page.
class ScriptTranslations : public vtest::TempDirTest {
protected:
    void SetUp() override {
        lng = Path(QStringLiteral("volumbra.lng"));
        // The Hebrew block is code page 1255: "\xE7\xE5\xE3\xF9" is chodesh, "\xEB\xEF" ken.
        vtest::WriteFileBytes(lng, "$ENGLISH\r\n"
                                   "[CALENDAR]\r\n"
                                   "TxtMonth=\"Month\"\r\n"
                                   "TxtLines=\"a#13b#9c\"\r\n"
                                   "\r\n"
                                   "[COMMON]\r\n"
                                   "TxtMonth=\"Common month\"\r\n"
                                   "TxtYes=\"Yes\"\r\n"
                                   "[X]\r\n"
                                   "TxtA=\"one letter\"\r\n"
                                   "$HEBREW\r\n"
                                   "[CALENDAR]\r\n"
                                   "TxtMonth=\"\xE7\xE5\xE3\xF9\"\r\n"
                                   "TxtLines=\"\xE0#13\xE1#9\xE2\"\r\n"
                                   "[COMMON]\r\n"
                                   "TxtMonth=\"\xF9\xED\"\r\n"
                                   "TxtYes=\"\xEB\xEF\"\r\n"
                                   "[X]\r\n"
                                   "TxtA=\"\xE0\"\r\n");
        // The language choice is read from this INI, and Run writes it anew for each case.
        SetLanguageIniFile(Path(QStringLiteral("volumbra.ini")));
    }
    void TearDown() override {
        // The section cache is cleared so that one test's language file cannot answer the next.
        SetLanguageIniFile(QString());
        TLanguageSource::ClearSectionCache();
    }

    // The lines a script writes with the user's language set to Language.
    QStringList Run(const QByteArray &language, const QString &body) {
        // Written before the engine is made, because the language is taken from the settings when
        // the engine is created.
        vtest::WriteFileBytes(Path(QStringLiteral("volumbra.ini")),
                              "[common]\r\nlanguage=" + language + "\r\n");
        TZuScriptEngine e;
        // Points the translations at the test file in place of the program's own.
        e.Translations().SetLanguageFile(lng);
        // On a compile or run failure the messages come back instead of the output, so a mismatch
        // shows why.
        if (!Load(e, QStringLiteral("begin\n%1\nend.").arg(body)) || !e.Execute())
            return e.Messages;
        return e.Output;
    }

    QString lng;
};

TEST_F(ScriptTranslations, SectionsComeFromTheUsersLanguage) {
    const QString body = QStringLiteral("Writeln(LngGet('TxtMonth'));\n"
                                        "InitLng([]);\n"
                                        "Writeln(LngGet('TxtMonth'));\n"
                                        "InitLng(['calendar', 'common']);\n"
                                        "Writeln(LngGet('TxtMonth'));\n"
                                        "Writeln(LngGet('txtyes'));\n"
                                        "Writeln(LngGet('TxtLines'));\n"
                                        "Writeln(LngGet('TxtNone'));\n"
                                        "InitLng(['COMMON']);\n"
                                        "Writeln(LngGet('TxtMonth') + '|' + LngGet('TxtLines'));\n"
                                        "InitLng(['x']);\n"
                                        "Writeln(LngGet('TxtA'));\n"
                                        "InitLng(['missing', 'common']);\n"
                                        "Writeln(LngGet('TxtYes'));");
    // Before any InitLng, and after InitLng([]), no section is set and LngGet gives "$ERROR:key$".
    // Keys match without case, "#13" and "#9" become CR and TAB, section names match without case,
    // a one-letter section works, and a missing first section still lets later ones answer.
    const struct {
        QByteArray language;
        QStringList output;
    } cases[] = {
        {"english",
         {"$ERROR:TxtMonth$", "$ERROR:TxtMonth$", "Month", "Yes", "a\r\nb\tc", "$ERROR:TxtNone$",
          "Common month|$ERROR:TxtLines$", "one letter", "Yes"}},
        {"HEBREW",
         {"$ERROR:TxtMonth$", "$ERROR:TxtMonth$", QStringLiteral("חודש"), QStringLiteral("כן"),
          QStringLiteral("א\r\nב\tג"), "$ERROR:TxtNone$", QStringLiteral("שם|$ERROR:TxtLines$"),
          QStringLiteral("א"), QStringLiteral("כן")}},
    };
    // Language names match without case: "english" and "HEBREW" each select their block.
    for (const auto &c : cases)
        EXPECT_EQ(Run(c.language, body), c.output) << c.language.toStdString();
}

TEST(ScriptEngine, HebrewRoutinesUseKalvend) {
    // {data} points at the test data, where the Kalvend library is expected.
    RegisterVirtualPath(QStringLiteral("data"), vtest::DataPath(QString()), 0);
    TZuScriptEngine e;
    ASSERT_TRUE(e.CalendarLibrary().IsLoaded()) << e.CalendarLibrary().ErrorString().toStdString();
    ASSERT_TRUE(Load(
        e, QStringLiteral(
               "begin Writeln(GetHebrewDate(20, 4, 2010)); Writeln(GetHebrewHoliday(20, 4, 2010));"
               " Writeln(GetHebrewHoliday(21, 4, 2010)); Writeln(GetHebrewMonth(9, 2008)); end.")));
    ASSERT_TRUE(e.Execute()) << e.Messages.join(u'\n').toStdString();
    // An ordinary day gives no holiday text, hence the empty third line.
    EXPECT_EQ(e.Output, QStringList({QStringLiteral("ו' אייר"), QStringLiteral("יום העצמאות"),
                                     QString(), QStringLiteral("אלול ה'תשס\"ח - תשרי ה'תשס\"ט")}));

    // Without the library the routines give empty texts.
    RegisterVirtualPath(QStringLiteral("data"), vtest::SandboxDir() + QStringLiteral("/nowhere"),
                        0);
    // Made after {data} has moved, so this engine's library fails to load.
    TZuScriptEngine bare;
    EXPECT_FALSE(bare.CalendarLibrary().IsLoaded());
    ASSERT_TRUE(Load(bare, QStringLiteral("begin Writeln('[' + GetHebrewDate(1, 1, 2020) + "
                                          "GetHebrewMonth(1, 2020) + ']'); end.")));
    ASSERT_TRUE(bare.Execute());
    EXPECT_EQ(bare.Output, QStringList{QStringLiteral("[]")});
}

TEST(ScriptEngine, AddDefineSwitchesThePreprocessorOn) {
    const QString src = QStringLiteral(
        "begin {$IFDEF STANDALONE} Writeln('a'); {$ELSE} Writeln('b'); {$ENDIF} end.");
    TZuScriptEngine plain;
    ASSERT_TRUE(Load(plain, src));
    ASSERT_TRUE(plain.Execute());
    EXPECT_EQ(plain.Output, QStringList({"a", "b"}))
        << "directives are comments while the preprocessor is off";
    TZuScriptEngine standalone;
    // The define must come before Load, since the preprocessor has to be on when Compile runs.
    standalone.AddDefine(QStringLiteral("STANDALONE"));
    ASSERT_TRUE(Load(standalone, src));
    ASSERT_TRUE(standalone.Execute());
    EXPECT_EQ(standalone.Output, QStringList{QStringLiteral("a")});
}

// The class import as a subclass of the host uses it: a test class stands in
// for the vector builder.
namespace {
// A minimal class with state, so method calls on the script's object can be observed.
class TNote : public pascal::ScriptObject {
public:
    QStringList lines;
};

// Overriding the class import replaces the vector builder declaration; the host routines still
// come from RegisterHostFunctions.
class NoteEngine : public TZuScriptEngine {
public:
    void PSScriptCompImport(pascal::Registrar &r) override {
        pascal::ClassInfo *c = r.AddClass(QStringLiteral("TNOTE"), QStringLiteral("TOBJECT"));
        r.AddConstructor(c, QStringLiteral("constructor Create"),
                         [](pascal::NativeCall &) { return std::make_unique<TNote>(); });
        // Free is declared with no native code of its own.
        r.AddMethod(c, QStringLiteral("procedure Free"), nullptr);
        r.AddMethod(c, QStringLiteral("procedure Add(const AText: string)"),
                    [](pascal::NativeCall &call) {
                        // SelfAs gives the native object behind the script's Self.
                        pascal::SelfAs<TNote>(call).lines << call.Str(0);
                        return pascal::Value();
                    });
        r.AddMethod(c, QStringLiteral("function Text: string"), [](pascal::NativeCall &call) {
            return pascal::Value::Str(pascal::SelfAs<TNote>(call).lines.join(u';'));
        });
    }
};
} // namespace

TEST(ScriptEngine, ImportsHostClasses) {
    NoteEngine e;
    ASSERT_TRUE(Load(e, QStringLiteral("var n: TNote; begin n := TNote.Create; try n.Add('x'); "
                                       "n.Add('y'); Writeln(n.Text); finally n.Free; end; end.")))
        << e.Messages.join(u'\n').toStdString();
    ASSERT_TRUE(e.Execute()) << e.Messages.join(u'\n').toStdString();
    EXPECT_EQ(e.Output, QStringList{QStringLiteral("x;y")});
}

// Every declaration text that the host, the vector builder and the editor's
// script hand to the compiler registers as it stands, and a script can call
// each routine.
namespace {
// Adds the editor's types and ObjectAddFromScript on top of the host routines, and records each
// call instead of adding an object.
class DeclarationEngine : public TZuScriptEngine {
public:
    QStringList calls;
    void RegisterHostFunctions(pascal::Registrar &r) override {
        TZuScriptEngine::RegisterHostFunctions(r);
        r.AddType(QStringLiteral("TFBObjectType"),
                  QStringLiteral(
                      "(otBackground, otImage, otText, otSpine, otClipart, otLine, otCalendarium, "
                      "otDynamic, otShape, otPageNumber, otStaticImage, otUnknown)"));
        r.AddType(
            QStringLiteral("TFBLayoutObjectState"),
            QStringLiteral(
                "(losSelected, losSelectedCM, losSelectable,losFixedPosition, "
                "losSuperFixedPosition, "
                "losFixedSize, losSizeResizeH, losFixedAspectRatio, losNoCopyPaste, losNoDelete, "
                "losNoArrangment)"));
        r.AddType(QStringLiteral("TFBLayoutObjectStates"),
                  QStringLiteral("set of TFBLayoutObjectState"));
        r.AddRoutine(
            QStringLiteral(
                "procedure ObjectAddFromScript(AObjectType: TFBObjectType; const AFileName: "
                "WideString; "
                "AXMM, AYMM, AWMM, AHMM, ARotate: Single; AStates: TFBLayoutObjectStates);"),
            [this](pascal::NativeCall &c) {
                // Argument 7 is the set. Has(10) tests losNoArrangment, the eleventh member
                // counting from losSelected at 0.
                const pascal::Value states = c.Arg(7);
                calls << QStringLiteral("add %1 %2 %3 %4")
                             .arg(c.Int(0))
                             .arg(c.Str(1))
                             .arg(c.Float(6))
                             .arg(states.h && states.SetPtr()->Has(10) ? "noArrange" : "-");
                return pascal::Value();
            });
    }
};
} // namespace

TEST(ScriptEngine, EveryDeclarationOfTheHostRegistersAsItStands) {
    DeclarationEngine e;
    ASSERT_TRUE(Load(
        e, QStringLiteral(
               "var b: TZuSVGBuilder; s: string; d, t: TDateTime; y, m, dd, h, n, sec, ms: Word; "
               "i: Int64; ok: Boolean;\n"
               "begin\n"
               "  b := TZuSVGBuilder.Create;\n"
               "  s := b.FormatEx('%', [1.5]); b.MakeBackground; b.MakeDirect('<g/>'); "
               "b.MakeGroup('c', ''); b.MakeGroupEnd;\n"
               "  b.MakeCircle(1, 2, 3, 'c', ''); b.MakeEllipse(1, 2, 3, 4, 'c', ''); "
               "b.MakeLine(1, 2, 3, 4, 'c', '');\n"
               "  b.MakePathDirect('M0 0', 'c', ''); b.MakePolygonDirect('0,0 1,1', 'c', ''); "
               "b.MakeRect(0, 0, 1, 1, '', '');\n"
               "  b.MakeStyle('c', 'fill:red'); b.SetSize(10, 20); b.SaveToFile('{home}/x'); b.Free;\n"
               "  ObjectAddFromScript(otClipart, 'a.clp', 1, 2, 3, 4, 45, [losSelectable, "
               "losNoArrangment]);\n"
               "  Writeln('w'); s := ExtractDelimited('a', 1) + GetPropertyStr('k') + "
               "IntToStr(GetPropertyInt('k'));\n"
               "  s := FloatToStrEx(GetPropertySingle('k')) + IniReadString('{home}/x.ini', 's', "
               "'k') + IntToStr(Random(3));\n"
               "  s := GetHebrewDate(1, 1, 2020) + GetHebrewHoliday(1, 1, 2020) + "
               "GetHebrewMonth(1, 2020);\n"
               "  InitLng(['calendar', 'common']); s := LngGet('TxtMonth');\n"
               "  d := EncodeDate(2020, 1, 2); t := EncodeTime(1, 2, 3, 4); ok := "
               "TryEncodeDate(2020, 1, 2, d) and TryEncodeTime(1, 2, 3, 4, t);\n"
               "  DecodeDate(d, y, m, dd); DecodeTime(t, h, n, sec, ms); y := DayOfWeek(d); d := "
               "Date; d := Time; d := Now;\n"
               "  i := DateTimeToUnix(d); d := UnixToDateTime(i); s := DateToStr(d); d := "
               "StrToDate(s); s := FormatDateTime('yyyy', d);\n"
               "  d := ISOWeekToDateTime(2020, 1, 1); i := DaysInMonth(d); ok := IsLeapYear(d);\n"
               "end.")))
        << e.Messages.join(u'\n').toStdString();
    // {home} is registered only after compiling, since only the run writes through it.
    RegisterVirtualPath(QStringLiteral("home"), vtest::SandboxDir(), 0);
    ASSERT_TRUE(e.Execute()) << e.Messages.join(u'\n').toStdString();
    // otClipart is member 4 of TFBObjectType, the rotation 45 prints as 45, and the set holds
    // losNoArrangment.
    EXPECT_EQ(e.calls, QStringList{QStringLiteral("add 4 a.clp 45 noArrange")});
    // The builder is the real one: its drawing is on the disk.
    EXPECT_TRUE(QFile::exists(vtest::SandboxDir() + QStringLiteral("/x.clp")));
    EXPECT_TRUE(QFile::exists(vtest::SandboxDir() + QStringLiteral("/x.clpc")));
}
