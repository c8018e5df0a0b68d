// The interpreter's own semantics where Free Pascal cannot judge them
// (Delphi's 32-bit arithmetic, variants, the host interface), and its
// behaviour on bad and hostile scripts.

#include "graphics/script/pascal/pascal_script.h"
#include "graphics/script/pascal/tests/writeln_capture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using pascal::NativeCall;
using pascal::Value;

namespace {

struct Outcome {
    bool compiled = false;
    bool executed = false;
    QStringList out;
    QString message; // first message
};

// Runs one script under the given limits and reports the outcome. A default Limits object gives
// the default limits. Every Writeln line the script prints is appended to r.out through the
// registration callback.
Outcome RunScript(const QString &source, const pascal::Limits &limits = {}) {
    pascal::Script s;
    Outcome r;
    s.SetLimits(limits);
    s.SetRegistration([&](pascal::Registrar &reg) { pascal_test::AddWriteln(reg, r.out); });
    s.SetSource(source);
    r.compiled = s.Compile();
    // Execute is attempted only after a successful Compile, so executed stays false whenever
    // compiled is false.
    if (r.compiled)
        r.executed = s.Execute();
    // Only the last message is kept, even though the field's own comment says "first". When
    // compilation or execution leaves no messages, message stays empty.
    if (!s.Messages().isEmpty())
        r.message = s.Messages().last().ToString();
    return r;
}

// Builds a whole program from declarations and statements. For example, decls "var i: Integer;"
// and body "i := 1;" give "var i: Integer;\nbegin\ni := 1;\nend.\n". The body therefore always
// starts on the third line.
QString Program(const QString &decls, const QString &body) {
    return decls + QStringLiteral("\nbegin\n") + body + QStringLiteral("\nend.\n");
}

// One semantics check: declarations and statements that are joined by Program, and the output
// lines they must print.
struct Case {
    const char *name;
    const char *decls;
    const char *body;
    const char *expected; // lines joined by "|"
};

class Semantics : public ::testing::TestWithParam<Case> {};

// Compilation and execution must both succeed before the output is compared. The printed lines are
// joined with '|' to match expected. For example, lines "13" and "2.5" become "13|2.5".
TEST_P(Semantics, PrintsExpectedLines) {
    const Case &c = GetParam();
    const Outcome r = RunScript(Program(QString::fromUtf8(c.decls), QString::fromUtf8(c.body)));
    ASSERT_TRUE(r.compiled) << r.message.toStdString();
    ASSERT_TRUE(r.executed) << r.message.toStdString();
    EXPECT_EQ(r.out.join(u'|').toStdString(), c.expected);
}

// The expected texts follow Delphi's 32-bit rules. MaxInt + 1 wraps to -2147483648, and Cardinal 0
// - 1 gives 4294967295. 65536 * 65536 is 2^32, which wraps to 0. -1 shr 28 keeps the low 32 bits,
// giving 15. shl 33 shifts by 33 mod 32 = 1, giving -2. Low(Int64) div -1 stays at Low(Int64), and
// mod -1 is 0. Round sends halves to even, so 0.5, 1.5, 2.5 and -1.5 give 0, 2, 2 and -2.
const Case kSemantics[] = {
    {"IntegerWrapsAt32Bits", "var i: Integer; c: Cardinal;",
     "i := MaxInt; i := i + 1; Writeln(IntToStr(i)); c := 0; c := c - 1; Writeln(IntToStr(c));"
     "i := 65536; Writeln(IntToStr(i * i));",
     "-2147483648|4294967295|0"},
    {"Int64KeepsWidth", "var a: Int64; i: Integer;",
     "i := MaxInt; a := i; a := a + 1; Writeln(IntToStr(a));"
     "a := Low(Int64); Writeln(IntToStr(a div -1) + ' ' + IntToStr(a mod -1));",
     "2147483648|-9223372036854775808 0"},
    {"ShiftsAre32BitForInteger", "var i: Integer;",
     "i := -1; Writeln(IntToStr(i shr 28) + ' ' + IntToStr(i shl 33));", "15 -2"},
    {"NarrowStoresWrap", "var b: Byte; w: Word; s: ShortInt;",
     "b := 255; Inc(b); w := 0; Dec(w); s := 127; Inc(s);"
     "Writeln(IntToStr(b) + ' ' + IntToStr(w) + ' ' + IntToStr(s));",
     "0 65535 -128"},
    {"RoundHalvesToEven", "",
     "Writeln(IntToStr(Round(0.5)) + IntToStr(Round(1.5)) + IntToStr(Round(2.5)) + "
     "IntToStr(Round(-1.5)));",
     "022-2"},
    {"VariantsConvert", "var v: Variant; i: Integer; s: string; d: Double;",
     "v := '12'; i := v + 1; Writeln(IntToStr(i)); v := 2.5; s := v; Writeln(s); v := 'abc'; s := "
     "v + 'd'; Writeln(s);"
     "v := 7; d := v / 2; Writeln(FloatToStr(d)); v := True; Writeln(VarToStr(v)); v := Null; if "
     "VarIsNull(v) then Writeln('null');"
     "v := Unassigned; if VarIsEmpty(v) then Writeln('empty'); i := v; Writeln(IntToStr(i));"
     "v := '3'; if v = 3 then Writeln('equal');",
     "13|2.5|abcd|3.5|True|null|empty|0|equal"},
    {"ExitWithValueAndFunctionName",
     "function F(N: Integer): string; begin if N > 0 then Exit('positive'); F := 'other'; end;"
     "function G: Integer; begin G := 1; Result := Result + 1; end;",
     "Writeln(F(1) + ' ' + F(0) + ' ' + IntToStr(G));", "positive other 2"},
    {"DefaultParameters",
     "function P(A: Integer; B: string = 'x'; C: Integer = 3): string; begin Result := IntToStr(A) "
     "+ B + IntToStr(C); end;",
     "Writeln(P(1) + ' ' + P(1, 'y') + ' ' + P(1, 'y', 9));", "1x3 1y3 1y9"},
    {"TypedConstants",
     "type TP = record X, Y: Integer; end; const Names: array[1..3] of string = ('a', 'b', 'c');"
     "Origin: TP = (X: 4; Y: 5); Grid: array[0..1, 0..1] of Integer = ((1, 2), (3, 4));",
     "Writeln(Names[2] + IntToStr(Origin.Y) + IntToStr(Grid[1, 0]) + IntToStr(Length(Names)));",
     "b533"},
    {"InitialisedGlobals", "var Count: Integer = 10; Label1: string = 'x';",
     "Inc(Count); Writeln(Label1 + IntToStr(Count));", "x11"},
    {"WithOnRecordAndNesting",
     "type TIn = record A: Integer; end; TOut = record Inner: TIn; B: Integer; end; var o: TOut; "
     "A: Integer;",
     "A := 100; with o, Inner do begin A := 1; B := 2; end; Writeln(IntToStr(o.Inner.A) + "
     "IntToStr(o.B) + IntToStr(A));",
     "12100"},
    {"ValueOpenArrayIsACopy",
     "type TA = array of Integer; var a: TA; procedure P(V: array of Integer); begin V[0] := 99; "
     "end;"
     "procedure Q(var V: array of Integer); begin V[0] := 42; end;",
     "SetLength(a, 1); P(a); Writeln(IntToStr(a[0])); Q(a); Writeln(IntToStr(a[0]));", "0|42"},
    {"RecordsCopyDynArraysShare",
     "type TR = record N: Integer; L: array of Integer; end; var a, b: TR;",
     "SetLength(a.L, 1); a.N := 1; b := a; b.N := 2; b.L[0] := 7; Writeln(IntToStr(a.N) + "
     "IntToStr(a.L[0]));"
     "SetLength(b.L, 2); b.L[0] := 8; Writeln(IntToStr(a.L[0]));",
     "17|7"},
    {"NestedRoutinesReachOuterFrames",
     "function Outer(N: Integer): Integer; var acc: Integer; procedure Walk(K: Integer); begin if "
     "K = 0 then Exit;"
     " acc := acc + K; Walk(K - 1); end; begin acc := 0; Walk(N); Result := acc; end;",
     "Writeln(IntToStr(Outer(10)));", "55"},
    {"SetOfCharBeyondByte", "var s: set of Char; c: Char;",
     "s := ['a'..'c']; c := Chr(300); if not (c in s) then Writeln('not member'); Include(s, c); "
     "if 'b' in s then Writeln('b');",
     "not member|b"},
    {"IsOperatorAndClassName", "var e: Exception;",
     "e := EConvertError.Create('x'); if e is Exception then Writeln(e.ClassName); e.Free;",
     "EConvertError"},
    {"ShortCircuitSkipsCalls",
     "var n: Integer; function Touch: Boolean; begin Inc(n); Result := True; end;",
     "n := 0; if False and Touch then ; if True or Touch then ; Writeln(IntToStr(n));", "0"},
    {"StringsAreValues", "var a, b: string;", "a := 'abc'; b := a; b[1] := 'X'; Writeln(a + b);",
     "abcXbc"},
    {"SingleOverflowAndWideIndexTypes", "var f: Single; d: Double;",
     "d := 1e300; try f := d; except on E: EOverflow do Writeln('overflow'); end; f := 0.1; "
     "Writeln(FloatToStr(f));"
     "Writeln(IntToStr(High(Int64) - Low(Int64) + 1));",
     "overflow|0.100000001490116|0"},
    {"StringTypecastAndShortCopy", "var c: Char;",
     "c := 'q'; Writeln(string(c) + Copy('abcdef', 3));", "qcdef"},
    {"RepeatContinueChecksCondition", "var i: Integer;",
     "i := 0; repeat Inc(i); if i < 3 then Continue; until i >= 3; Writeln(IntToStr(i));", "3"},
    {"UnicodeText", "var s: string;",
     "s := 'שלום ä'; Writeln(IntToStr(Length(s)) + ' ' + s[1] + ' ' + AnsiUpperCase('ä') + "
     "UpperCase('ä'));",
     "6 ש Ää"},
    {"EnumNamesAsCaseLabels", "type TK = (kA, kB, kC); var k: TK;",
     "for k := kA to kC do case k of kA: Writeln('a'); kB..kC: Writeln('bc'); end;", "a|bc|bc"},
    {"DateHelpersWithoutFpcTwin", "",
     "Writeln(FormatDateTime('yyyy-mm-dd', ISOWeekToDateTime(2021, 1, 1)) + ' ' + "
     "FormatDateTime('yyyy-mm-dd', ISOWeekToDateTime(2020, 53, 7)));"
     "if IsLeapYear(EncodeDate(2024, 5, 1)) and not IsLeapYear(EncodeDate(1900, 5, 1)) then "
     "Writeln('leap');",
     "2021-01-04 2021-01-03|leap"},
};

// Each test is named by Case.name. These names must be unique and made only of letters, digits and
// underscores, as gtest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(Interpreter, Semantics, ::testing::ValuesIn(kSemantics),
                         [](const auto &info) { return std::string(info.param.name); });

// A source that must fail to compile, and the whole message it must produce, with its 1-based line
// and column.
struct ErrorCase {
    const char *name;
    const char *source;
    const char *message; // "[Error] (l:c): text"
};

class CompileErrors : public ::testing::TestWithParam<ErrorCase> {};

// Compilation must fail, and the message must match exactly. Because RunScript keeps the last
// message, a source that yields several messages is judged by its last one.
TEST_P(CompileErrors, NameTheFaultAndItsPlace) {
    const Outcome r = RunScript(QString::fromUtf8(GetParam().source));
    EXPECT_FALSE(r.compiled);
    EXPECT_EQ(r.message.toStdString(), GetParam().message);
}

const ErrorCase kCompileErrors[] = {
    {"UnknownIdentifier", "begin\n  x := 1;\nend.", "[Error] (2:3): Unknown identifier 'x'"},
    {"TypeMismatch", "var i: Integer;\nbegin\n  i := 'abc';\nend.",
     "[Error] (3:8): Incompatible types: 'Integer' and 'String'"},
    {"MissingSemicolon", "var i: Integer\nbegin end.", "[Error] (2:1): ';' expected"},
    {"MissingBegin", "var i: Integer;", "[Error] (1:16): 'BEGIN' expected"},
    {"UnterminatedString", "begin Writeln('abc); end.", "[Error] (1:15): Unterminated string"},
    {"UnterminatedComment", "begin { never closed\nend.", "[Error] (1:7): Unterminated comment"},
    {"WrongArgumentCount", "begin Writeln('a', 'b'); end.",
     "[Error] (1:7): Too many actual parameters"},
    {"VarNeedsVariable", "procedure P(var X: Integer); begin end; begin P(1 + 2); end.",
     "[Error] (1:51): Variable required"},
    {"ConstCannotBeAssigned", "procedure P(const X: Integer); begin X := 1; end; begin end.",
     "[Error] (1:38): Left side cannot be assigned to"},
    {"BreakOutsideLoop", "begin Break; end.", "[Error] (1:7): BREAK or CONTINUE outside of loop"},
    {"DuplicateIdentifier", "var a: Integer; a: string; begin end.",
     "[Error] (1:17): Duplicate identifier 'a'"},
    {"UnsatisfiedForward", "procedure P; forward; begin end.",
     "[Error] (1:11): Unsatisfied forward declaration: 'P'"},
    {"DuplicateCaseLabel", "var i: Integer; begin case i of 1..3: ; 2: ; end; end.",
     "[Error] (1:41): Duplicate case label"},
    {"ReraiseOutsideHandler", "begin raise; end.",
     "[Error] (1:7): 'raise' without an object is only allowed in an exception handler"},
    {"UnitsRefused", "program X; uses Windows; begin end.",
     "[Error] (1:12): Units are not supported"},
};

// Named by ErrorCase.name, under the same naming rules as the semantics cases.
INSTANTIATE_TEST_SUITE_P(Interpreter, CompileErrors, ::testing::ValuesIn(kCompileErrors),
                         [](const auto &info) { return std::string(info.param.name); });

// Run errors carry the position of the failing operation. In "  i := 10 div n;", column 11 is the
// "div" keyword. In "  a[2] := 1;", column 4 is the '['. Index 2 is past an array of length 2,
// whose indices are 0 and 1. It is also past the 1-based string 'ab', whose last index is 2.
TEST(Interpreter, RunErrorsCarryThePlace) {
    const Outcome r =
        RunScript(QStringLiteral("var i, n: Integer;\nbegin\n  n := 0;\n  i := 10 div n;\nend."));
    ASSERT_TRUE(r.compiled);
    // The script compiles but stops at run time, so the outcome has compiled true and executed
    // false.
    EXPECT_FALSE(r.executed);
    EXPECT_EQ(r.message, QStringLiteral("[Runtime Error] (4:11): Division by zero"));

    const Outcome idx = RunScript(
        QStringLiteral("var a: array of Integer;\nbegin\n  SetLength(a, 2);\n  a[2] := 1;\nend."));
    EXPECT_EQ(idx.message, QStringLiteral("[Runtime Error] (4:4): Array index 2 out of range"));

    const Outcome raised =
        RunScript(QStringLiteral("begin\n  raise Exception.Create('boom');\nend."));
    EXPECT_EQ(raised.message, QStringLiteral("[Runtime Error] (2:3): boom"));

    const Outcome str =
        RunScript(QStringLiteral("var s: string;\nbegin\n  s := 'ab';\n  s[3] := 'c';\nend."));
    EXPECT_EQ(str.message, QStringLiteral("[Runtime Error] (4:4): String index 3 out of range"));
}

// With the preprocessor on, an include directive that names a file on disk fails compilation at
// the directive's own position, instead of reading the file.
TEST(Interpreter, IncludeDirectiveReachesNoFile) {
    pascal::Script s;
    s.SetPreprocessor(true);
    s.SetSource(QStringLiteral("{$I /etc/passwd}\nbegin end."));
    EXPECT_FALSE(s.Compile());
    EXPECT_EQ(s.Messages().value(0).ToString(),
              QStringLiteral("[Error] (1:1): Include files are not supported"));
}

// A script must not freeze or crash the program: loops and recursion end
// with a run error that no handler of the script can swallow.
TEST(Interpreter, RunawayScriptsEnd) {
    pascal::Limits small;
    // The small step budget makes the endless loops stop quickly. The other limits keep their
    // defaults. The try/except cases check that the limit's error passes through the script's
    // handlers rather than being caught by them.
    small.maxSteps = 100000;
    const struct {
        const char *source;
        const char *message;
    } cases[] = {
        {"begin while True do ; end.", "Script ran too long (step limit reached)"},
        {"begin repeat try except end; until False; end.",
         "Script ran too long (step limit reached)"},
        {"var i: Integer; begin for i := 0 to MaxInt do try i := i except end; end.",
         "Script ran too long (step limit reached)"},
        {"procedure P; begin try P; except end; end; begin P; end.", "Stack overflow"},
        {"function F(N: Integer): Integer; begin Result := F(N + 1) + 1; end; begin F(0); end.",
         "Stack overflow"},
    };
    // Each case must compile and then fail at run time. contains is used so that only the message
    // text is checked, not its "[Runtime Error] (l:c): " prefix.
    for (const auto &c : cases) {
        const Outcome r = RunScript(QString::fromUtf8(c.source), small);
        ASSERT_TRUE(r.compiled) << c.source << r.message.toStdString();
        EXPECT_FALSE(r.executed) << c.source;
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message)))
            << c.source << " -> " << r.message.toStdString();
    }
    // Legitimate depth still works.
    const Outcome deep =
        RunScript(QStringLiteral("function Sum(N: Integer): Integer; begin if N = 0 then Result := "
                                 "0 else Result := N + Sum(N - 1); end;"
                                 "begin Writeln(IntToStr(Sum(1000))); end."));
    // Sum(1000) is 1000 * 1001 / 2 = 500500. It runs under the default limits, so a recursion 1000
    // calls deep must fit within them.
    EXPECT_EQ(deep.out, QStringList{QStringLiteral("500500")}) << deep.message.toStdString();
}

TEST(Interpreter, HugeAllocationsAreRunErrors) {
    // Each request is far too big to satisfy. 2000000000 Integers is one case. 100000 × 100000 =
    // 10^10 elements is another. Doubling 'x' 40 times asks for 2^40 characters, and StringOfChar
    // asks for MaxInt characters. Each one must end as a run error rather than an attempt to
    // allocate.
    const char *cases[] = {
        "var a: array of Integer; begin SetLength(a, 2000000000); end.",
        "var a: array of array of Integer; begin SetLength(a, 100000, 100000); end.",
        "var s: string; begin SetLength(s, 2000000000); end.",
        "var s: string; i: Integer; begin s := 'x'; for i := 1 to 40 do s := s + s; end.",
        "var s: string; begin s := StringOfChar('x', MaxInt); end.",
    };
    for (const char *src : cases) {
        const Outcome r = RunScript(QString::fromUtf8(src));
        ASSERT_TRUE(r.compiled) << src;
        EXPECT_FALSE(r.executed) << src;
        // Only the word "too" is required, so any of the size-limit messages passes.
        EXPECT_TRUE(r.message.contains(QStringLiteral("too")))
            << src << " -> " << r.message.toStdString();
    }
}

// References into storage that has gone away are reported, or land in the
// detached copy; they are never followed into freed memory.
TEST(Interpreter, StaleReferencesAreHarmless) {
    // P shrinks a to one element while X still refers to a[2]. The write X := 5 must not reach the
    // old storage. Length is then 1 and a[0] is 0, so the output is "10".
    const Outcome r = RunScript(QStringLiteral(
        "var a: array of Integer;\n"
        "procedure P(var X: Integer); begin SetLength(a, 1); X := 5; end;\n"
        "begin SetLength(a, 3); P(a[2]); Writeln(IntToStr(Length(a)) + IntToStr(a[0])); end."));
    ASSERT_TRUE(r.compiled) << r.message.toStdString();
    EXPECT_TRUE(r.executed) << r.message.toStdString();
    EXPECT_EQ(r.out, QStringList{QStringLiteral("10")});

    // For strings, the same stale write is reported instead. Once s is emptied, writing through C
    // to s[2] ends the run with an "out of range" error.
    const Outcome shrink =
        RunScript(QStringLiteral("var s: string;\n"
                                 "procedure P(var C: Char); begin s := ''; C := 'x'; end;\n"
                                 "begin s := 'abc'; P(s[2]); end."));
    EXPECT_FALSE(shrink.executed);
    EXPECT_TRUE(shrink.message.contains(QStringLiteral("out of range")))
        << shrink.message.toStdString();
}

// Define names match without regard to case. AddDefine("Standalone") satisfies {$IFDEF
// STANDALONE}, and {$DEFINE LATER} satisfies {$IFDEF later}. {$DEFINE} takes effect for the text
// that follows it. X is never defined, so the {$IFNDEF X} branch is kept, and its inner test
// depends on STANDALONE.
TEST(Interpreter, PreprocessorFollowsTheDefines) {
    const QString src = QStringLiteral(
        "begin\n{$IFDEF STANDALONE}Writeln('standalone');{$ELSE}Writeln('editor');{$ENDIF}\n"
        "{$IFNDEF X}{$IFDEF STANDALONE}Writeln('nested');{$ENDIF}{$ENDIF}\n"
        "{$DEFINE LATER}{$IFDEF later}Writeln('defined in the text');{$ENDIF}\nend.");
    for (const bool standalone : {true, false}) {
        pascal::Script s;
        QStringList out;
        s.SetRegistration([&](pascal::Registrar &r) { pascal_test::AddWriteln(r, out); });
        s.SetPreprocessor(true);
        // Only the first run of the loop defines the name, so the two runs take opposite branches
        // of each {$IFDEF}.
        if (standalone)
            s.AddDefine(QStringLiteral("Standalone"));
        s.SetSource(src);
        ASSERT_TRUE(s.Compile()) << s.Messages().value(0).ToString().toStdString();
        ASSERT_TRUE(s.Execute());
        if (standalone)
            EXPECT_EQ(out, QStringList({"standalone", "nested", "defined in the text"}));
        else
            EXPECT_EQ(out, QStringList({"editor", "defined in the text"}));
    }
    // Off, directives are comments and both branches are code.
    const Outcome off = RunScript(src);
    // With the preprocessor off, the brace directives are plain comments. Every Writeln then runs,
    // including both branches of the {$IFDEF}.
    EXPECT_EQ(off.out, QStringList({"standalone", "editor", "nested", "defined in the text"}));

    // Each malformed directive is reported at its own position. In the double-{$ELSE} case,
    // "{$IFDEF A}" takes columns 1 to 10 and the first "{$ELSE}" takes 11 to 17. The second
    // {$ELSE} therefore starts at column 18. Here the first message is compared, not the last.
    const struct {
        const char *src;
        const char *message;
    } bad[] = {
        {"{$IFDEF A}\nbegin end.", "[Error] (1:1): Missing {$ENDIF}"},
        {"begin end.\n{$ENDIF}", "[Error] (2:1): {$ENDIF} without {$IFDEF}"},
        {"{$ELSE}begin end.", "[Error] (1:1): {$ELSE} without {$IFDEF}"},
        {"{$IFDEF A}{$ELSE}{$ELSE}{$ENDIF}begin end.", "[Error] (1:18): {$ELSE} without {$IFDEF}"},
        {"{$IFDEF}begin end.", "[Error] (1:1): Directive {$IFDEF} needs a name"},
    };
    for (const auto &b : bad) {
        pascal::Script s;
        s.SetPreprocessor(true);
        s.SetSource(QString::fromUtf8(b.src));
        EXPECT_FALSE(s.Compile());
        EXPECT_EQ(s.Messages().value(0).ToString().toStdString(), b.message);
    }
}

// Call finds script routines by name without regard to case, as "add" and "OPT" show. It converts
// each text argument to the parameter's type: " 2" becomes 2, "0" becomes False, and "kBig"
// becomes the enum value 1. Globals keep their values between calls. Total goes from 100 to 101
// and then 103, which gives "101"…, then "103"….
TEST(Interpreter, CallConvertsTextArgumentsAndKeepsGlobals) {
    pascal::Script s;
    s.SetSource(QStringLiteral(
        "type TKind = (kNone, kBig);\n"
        "var Total: Integer;\n"
        "function Add(N: Integer; F: Double; B: Boolean; K: TKind; C: Char; S: string): string;\n"
        "begin Total := Total + N; Result := IntToStr(Total) + FloatToStr(F) + VarToStr(B) + "
        "IntToStr(Ord(K)) + C + S; end;\n"
        "procedure Twice(var X: Integer); begin X := X * 2; end;\n"
        "function Opt(A: Integer = 5): Integer; begin Result := A; end;\n"
        "begin Total := 100; end."));
    ASSERT_TRUE(s.Compile());
    ASSERT_TRUE(s.Execute());
    QVariant out;
    QString error;
    ASSERT_TRUE(
        s.Call(QStringLiteral("add"), {"1", "2.5", "true", "kBig", "z", "tail"}, &out, &error))
        << error.toStdString();
    EXPECT_EQ(out.toString(), QStringLiteral("1012.5True1ztail"));
    ASSERT_TRUE(s.Call(QStringLiteral("Add"), {" 2", "1", "0", "0", "y", ""}, &out, &error))
        << error.toStdString();
    EXPECT_EQ(out.toString(), QStringLiteral("1031False0y"));
    // A procedure returns nothing, so out is left as an invalid QVariant.
    ASSERT_TRUE(s.Call(QStringLiteral("Twice"), {"4"}, &out, &error));
    EXPECT_FALSE(out.isValid());
    // With no arguments, Opt takes its default of 5.
    ASSERT_TRUE(s.Call(QStringLiteral("Opt"), {}, &out, &error));
    EXPECT_EQ(out.toInt(), 5);
    EXPECT_TRUE(s.HasFunction(QStringLiteral("OPT")));
    // HasFunction finds only the script's own routines, not library routines such as IntToStr.
    EXPECT_FALSE(s.HasFunction(QStringLiteral("IntToStr")));

    // A failed call returns false and sets error. The cases are a text that does not convert, an
    // unknown name, and more arguments than parameters.
    EXPECT_FALSE(s.Call(QStringLiteral("Add"), {"x", "1", "1", "0", "c", ""}, &out, &error));
    EXPECT_EQ(error,
              QStringLiteral("Could not convert variant of type (String) into type (Integer)"));
    EXPECT_FALSE(s.Call(QStringLiteral("Nope"), {}, &out, &error));
    EXPECT_EQ(error, QStringLiteral("Unknown routine 'Nope'"));
    EXPECT_FALSE(s.Call(QStringLiteral("Opt"), {"1", "2"}, &out, &error));
    EXPECT_EQ(error, QStringLiteral("Too many actual parameters"));
}

// The host's class import: a class declared by its method texts, bound to
// a native object, created and freed by the script.
class Counter : public pascal::ScriptObject {
public:
    // Each native object adds one to the static alive count when constructed and removes one when
    // destroyed. The test uses this count to tell whether the script and the Script object
    // released their objects.
    explicit Counter(int start) : value(start) { ++alive; }
    ~Counter() override { --alive; }
    int value;
    static inline int alive = 0;
};

// The class TCOUNTER, derived from TOBJECT, is declared through method texts. Each text is bound
// to a native function. The constructor builds a Counter from its first argument.
TEST(Interpreter, HostClassesAreImportedByDeclaration) {
    pascal::Script s;
    QStringList out;
    s.SetRegistration([&](pascal::Registrar &r) {
        pascal_test::AddWriteln(r, out);
        pascal::ClassInfo *cls = r.AddClass(QStringLiteral("TCOUNTER"), QStringLiteral("TOBJECT"));
        r.AddConstructor(cls, QStringLiteral("constructor Create(AStart: Integer)"),
                         [](NativeCall &c) { return std::make_unique<Counter>(int(c.Int(0))); });
        r.AddMethod(cls, QStringLiteral("procedure Free"), nullptr);
        r.AddMethod(cls, QStringLiteral("procedure Add(const AValues: array of Single)"),
                    [](NativeCall &c) {
                        // Items(0) gives the elements of the open-array argument. int(v.f)
                        // truncates, so [1, 2.5, 3] adds 1 + 2 + 3 = 6. That takes 10 to 16, and
                        // Add([4]) then takes it to 20.
                        for (const Value &v : c.Items(0))
                            pascal::SelfAs<Counter>(c).value += int(v.f);
                        return Value();
                    });
        r.AddMethod(cls, QStringLiteral("function Text: string"), [](NativeCall &c) {
            // SelfAs<Counter> gives the native Counter that stands behind the script object the
            // method was called on.
            return Value::Str(QString::number(pascal::SelfAs<Counter>(c).value));
        });
    });
    s.SetSource(
        QStringLiteral("var c, d: TCounter;\n"
                       "begin\n"
                       "  c := TCounter.Create(10);\n"
                       "  c.Add([1, 2.5, 3]);\n"
                       "  with c do Add([4]);\n"
                       "  Writeln(c.Text);\n"
                       "  d := TCounter.Create(0);\n"
                       "  c.Free;\n"
                       "  try c.Text; except on E: Exception do Writeln(E.ClassName); end;\n"
                       "  c := nil;\n"
                       "  c.Free;\n"
                       "end."));
    ASSERT_TRUE(s.Compile()) << s.Messages().value(0).ToString().toStdString();
    ASSERT_TRUE(s.Execute()) << s.LastError().toStdString();
    // The script frees c and then calls c.Text, which raises EAccessViolation for its handler to
    // catch. After c := nil, c.Free does not fail the run.
    EXPECT_EQ(out, QStringList({"20", "EAccessViolation"}));
    // d was never freed by the script: the program releases it.
    EXPECT_EQ(Counter::alive, 1);
    // Replacing the source releases the object d that the script left alive, bringing the count
    // back to 0.
    s.SetSource(QStringLiteral("begin end."));
    EXPECT_EQ(Counter::alive, 0);
}

// A host routine may run the same script again, or compile another one,
// while the script that called it is still running.
TEST(Interpreter, ReentrantHostCallsAreSafe) {
    // On its first call, Again runs the same script again and then compiles a new source, all
    // while the outer run is still executing. In the inner run, Again sees depth 2 and returns at
    // once. The inner run prints "before after", and the outer run must still finish with its own
    // g and print "before after" as its last line.
    pascal::Script s;
    int depth = 0;
    QStringList out;
    s.SetRegistration([&](pascal::Registrar &r) {
        pascal_test::AddWriteln(r, out);
        r.AddRoutine(QStringLiteral("procedure Again;"), [&](NativeCall &) {
            if (++depth == 1) {
                s.Execute();
                s.SetSource(QStringLiteral("begin end."));
                s.Compile();
            }
            return Value();
        });
    });
    s.SetSource(
        QStringLiteral("var g: string; begin g := 'before'; Again; Writeln(g + ' after'); end."));
    ASSERT_TRUE(s.Compile());
    EXPECT_TRUE(s.Execute());
    EXPECT_EQ(out.last(), QStringLiteral("before after"));
}

} // namespace

namespace {
// Long else-if chains are ordinary code; nesting without end is refused.
TEST(Interpreter, NestingLimits) {
    // Every "else if" nests one level deeper, giving 199 nested else branches. i is set to 199, so
    // only the last branch prints.
    QString chain = QStringLiteral("var i: Integer; begin i := 199; if i = 0 then Writeln('0')");
    for (int k = 1; k < 200; ++k)
        chain += QStringLiteral(" else if i = %1 then Writeln('%1')").arg(k);
    const Outcome ok = RunScript(chain + QStringLiteral("; end."));
    EXPECT_EQ(ok.out, QStringList{QStringLiteral("199")}) << ok.message.toStdString();

    // Five thousand nested parentheses must be refused with "Nesting too deep" at the end of the
    // message, rather than being parsed by unbounded recursion.
    const Outcome parens =
        RunScript(QStringLiteral("var i: Integer; begin i := ") + QString(5000, u'(') +
                  QStringLiteral("1") + QString(5000, u')') + QStringLiteral("; end."));
    EXPECT_TRUE(parens.message.endsWith(QStringLiteral("Nesting too deep")))
        << parens.message.toStdString();
    // A flat chain of 1000 additions is refused with "Expression too complex".
    QString sum = QStringLiteral("var i: Integer; begin i := 1");
    for (int k = 0; k < 1000; ++k)
        sum += QStringLiteral(" + 1");
    EXPECT_TRUE(RunScript(sum + QStringLiteral("; end."))
                    .message.contains(QStringLiteral("Expression too complex")));
}

// Values are built and freed level by level: types nested without bound
// would take the stack with them.
TEST(Interpreter, TypeNestingIsBounded) {
    // T200 wraps 200 records around T0, so it is nested 201 deep. Compilation must fail with "Type
    // nested too deeply".
    QString types = QStringLiteral("type T0 = record A: Integer; end;\n");
    for (int i = 1; i <= 200; ++i)
        types += QStringLiteral("T%1 = record Inner: T%2; end;\n").arg(i).arg(i - 1);
    const Outcome deep = RunScript(types + QStringLiteral("var v: T200; begin end."));
    EXPECT_FALSE(deep.compiled);
    EXPECT_TRUE(deep.message.contains(QStringLiteral("Type nested too deeply")))
        << deep.message.toStdString();

    // A chain of arrays 201 deep is refused even though no variable uses it.
    QString arrays = QStringLiteral("type A0 = array of Integer;\n");
    for (int i = 1; i <= 200; ++i)
        arrays += QStringLiteral("A%1 = array of A%2;\n").arg(i).arg(i - 1);
    EXPECT_FALSE(RunScript(arrays + QStringLiteral("begin end.")).compiled);

    // Moderate nesting is still accepted: a dynamic array of fixed arrays of records. g[2][9].V
    // and g[2, 9].V name the same element.
    const Outcome fine = RunScript(QStringLiteral(
        "type TCell = record V: Integer; end; TRow = array[0..9] of TCell; TGrid = array of TRow;\n"
        "var g: TGrid; begin SetLength(g, 3); g[2][9].V := 5; Writeln(IntToStr(g[2, 9].V)); end."));
    EXPECT_EQ(fine.out, QStringList{QStringLiteral("5")}) << fine.message.toStdString();
}
} // namespace

#include <QThread>

namespace {
// The stack guard measures the thread it runs on: a script run on a thread
// with a small stack ends with a run error before the stack is gone.
TEST(Interpreter, StackGuardFitsTheThread) {
    // The script runs on a thread with a 1 MiB stack, with each recursive call holding a string
    // local. It must end with a "Stack overflow" run error before that stack is exhausted. r is
    // written by the thread and read only after wait returns.
    Outcome r;
    std::unique_ptr<QThread> t(QThread::create([&r] {
        r = RunScript(QStringLiteral(
            "function Deep(N: Integer): Integer; var pad: string; begin pad := IntToStr(N);"
            " Result := Deep(N + 1) + Length(pad); end; begin Deep(0); end."));
    }));
    // The stack size is set before start, because it applies only to a thread that has not yet
    // started.
    t->setStackSize(1024 * 1024);
    t->start();
    ASSERT_TRUE(t->wait(60000));
    EXPECT_TRUE(r.compiled);
    EXPECT_FALSE(r.executed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("Stack overflow"))) << r.message.toStdString();
}
} // namespace
