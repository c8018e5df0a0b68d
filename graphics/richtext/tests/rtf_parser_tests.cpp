/*
 * Tests three RTF layers below the document reader. TRtfLex splits bytes into tokens, TRtfWriter
 * writes RTF back in a normalised form, and TZuRtfParser rewrites foreign RTF against a list of
 * allowed fonts, reporting what it changed in Flags. Each works on its input bytes alone, so the
 * tests compare exact output strings and token fields. The parser cases run as a parameterised
 * suite named after each case.
 */
#include "graphics/richtext/rtf_parser.h"
#include "graphics/richtext/zu_rtf_parser.h"

#include "core/util/codepage.h"
#include "core/util/tests/qt_print.h"

#include <gtest/gtest.h>

namespace {

std::vector<TRtfToken> Tokens(const QByteArray &rtf) {
    TRtfLex lex(rtf);
    std::vector<TRtfToken> out;
    // The guard stops after 1000 tokens if End never comes, so a broken lexer shows up as wrong
    // tokens instead of a hang. The End token itself is kept in the list.
    for (int guard = 0; guard < 1000; ++guard) {
        TRtfToken t;
        lex.NextToken(t);
        out.push_back(t);
        if (t.Kind == TRtfToken::End)
            break;
    }
    return out;
}

TEST(RtfLex, CutsTheLexicalClasses) {
    const auto t = Tokens("{\\b1 Bold\\'e9\\~x\\\\y\\par\r\n\\li-360 a\tb}\\fs");
    struct Want {
        quint8 kind;
        const char *text;
        bool hasParam;
        int param;
    };
    // The lexer does not decode \'e9: it yields the control symbol and leaves "e9" as text. A
    // doubled backslash becomes a one-character text run, and the CR LF after \par is dropped. The
    // tab in "a\tb" does not reach the run, which reads "ab", and the trailing \fs has no
    // parameter.
    const Want want[] = {
        {TRtfToken::GroupStart, "", false, 0}, {TRtfToken::ControlWord, "b", true, 1},
        {TRtfToken::TextRun, "Bold", false, 0},   {TRtfToken::ControlSymbol, "'", false, 0},
        {TRtfToken::TextRun, "e9", false, 0},     {TRtfToken::ControlSymbol, "~", false, 0},
        {TRtfToken::TextRun, "x", false, 0},      {TRtfToken::TextRun, "\\", false, 0},
        {TRtfToken::TextRun, "y", false, 0},      {TRtfToken::ControlWord, "par", false, 0},
        {TRtfToken::ControlWord, "li", true, -360}, {TRtfToken::TextRun, "ab", false, 0},
        {TRtfToken::GroupEnd, "", false, 0},   {TRtfToken::ControlWord, "fs", false, 0},
        {TRtfToken::End, "", false, 0},
    };
    ASSERT_EQ(t.size(), std::size(want));
    for (size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].Kind, want[i].kind);
        EXPECT_EQ(t[i].Text, QByteArray(want[i].text));
        EXPECT_EQ(t[i].HasParam, want[i].hasParam);
        EXPECT_EQ(t[i].Param, want[i].param);
    }
}

TEST(RtfLex, EndsCleanlyOnHostileInput) {
    // A lone backslash at the end, a parameter far beyond 32 bits, a word
    // longer than any RTF word, and a minus without digits.
    auto t = Tokens("abc\\");
    // The lone backslash at the end yields no token of its own; only the text run and End remain.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].Kind, TRtfToken::End);
    t = Tokens("\\fs99999999999999999999 \\li-99999999999999 \\x-");
    // Parameters beyond int range are clamped, not wrapped: the positive one to INT_MAX and the
    // negative one to INT_MIN.
    EXPECT_EQ(t[0].Param, INT_MAX);
    EXPECT_EQ(t[1].Param, INT_MIN);
    EXPECT_TRUE(t[2].HasParam);
    EXPECT_EQ(t[2].Param, 0);
    t = Tokens("\\" + QByteArray(100000, 'a') + "1");
    // A control word's name is cut at 32 bytes, however long the input runs.
    EXPECT_EQ(t[0].Text.size(), 32);
    TRtfLex lex("");
    // Calling Next past the end keeps returning EndOfText.
    EXPECT_EQ(lex.Next(), TRtfLex::EndOfText);
    EXPECT_EQ(lex.Next(), TRtfLex::EndOfText);
}

TEST(RtfWriter, GivesTheSameRtfBack) {
    const QByteArray cases[] = {
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
        "\\viewkind4\\uc1\\pard\\lang1031\\f0\\fs20 Hallo \\'e4\\b Welt\\b0\\par\r\n}",
        "{\\rtf1 a\\{b\\}c\\\\d\\u1488?\\~e}",
        "{\\rtf1{\\*\\pict\\bin4 {}\\\\x}}",
    };
    const QByteArray expected[] = {
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
        "\\viewkind4\\uc1\\pard\\lang1031\\f0\\fs20 Hallo \\'e4\\b Welt\\b0\\par}",
        "{\\rtf1 a\\{b\\}c\\\\d\\u1488 ?\\~e}",
        "{\\rtf1{\\*\\pict\\bin4 {}\\\\x}}",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        TRtfWriter w(cases[i]);
        EXPECT_EQ(w.Output, expected[i]) << i;
        // Once normalised, the writer is a fixed point.
        TRtfWriter again(w.Output);
        EXPECT_EQ(again.Output, w.Output) << i;
    }
}

TEST(RtfWriter, ColonAfterAControlWordStaysText) {
    // The writer puts a space after \b, so the colon is written as text and not as part of the
    // control word.
    TRtfWriter w("{\\rtf1\\b:x}");
    EXPECT_EQ(w.Output, "{\\rtf1\\b :x}");
}

struct CleanCase {
    const char *name;
    QStringList fonts;
    QByteArray in;
    QByteArray out;
    int flags;
};

class ZuRtfParserTest : public ::testing::TestWithParam<CleanCase> {};

// Fonts holds the allowed names, and an entry "a;b" turns font a into b. Flags collects bits: 1
// for a replaced font, 2 for a StarWriter comment, 4 for a removed underline and 8 for a cleared
// indent, as the cases below expect.
TEST_P(ZuRtfParserTest, Rewrites) {
    const CleanCase &c = GetParam();
    TZuRtfParser p;
    p.Fonts = c.fonts;
    p.Execute(c.in);
    EXPECT_EQ(p.Output, c.out);
    EXPECT_EQ(p.Flags, c.flags);
    // Group depth and the font-table state can only return to their start when the braces balance,
    // so the unbalanced last case is exempt.
    if (c.in.count('{') == c.in.count('}')) {
        EXPECT_EQ(p.GroupDepth, 0);
        EXPECT_FALSE(p.InFontTable);
    }
}

// Two fonts with the second in use, shared by the cases that differ only in the allowed list.
const QByteArray kTwoFonts =
    "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Comic Sans MS;}}"
    "\\f1 x}";

INSTANTIATE_TEST_SUITE_P(
    Cases, ZuRtfParserTest,
    ::testing::Values(
        CleanCase{"ForeignFontReplaced", {"Arial"}, kTwoFonts,
                  "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Arial;}}"
                  "\\f1 x}",
                  1},
        CleanCase{"AllowedFontsUnchanged", {"Arial", "comic sans ms"}, kTwoFonts,
                  "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 comic "
                  "sans ms;}}\\f1 x}",
                  0},
        CleanCase{"Substitute", {"Tahoma;Arial"},
                  "{\\fonttbl{\\f0 Tahoma;}}", "{\\fonttbl{\\f0 Arial;}}", 1},
        // A prefix is not the font: Arial must not pick Arial Black.
        CleanCase{"ExactName", {"Arial Black", "Arial;DejaVu Sans"},
                  "{\\fonttbl{\\f0 Arial;}{\\f1 Arial Black;}}",
                  "{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 Arial Black;}}", 1},
        CleanCase{"EscapedNameDecodedWithCharset", {"\u05de\u05e8\u05d9\u05dd CLM"},
                  "{\\fonttbl{\\f0\\fcharset177 \\'ee\\'f8\\'e9\\'ed CLM;}}",
                  "{\\fonttbl{\\f0\\fcharset177 \\'ee\\'f8\\'e9\\'ed CLM;}}", 0},
        CleanCase{"BracelessTableAndPanose", {"Arial", "Times New Roman"},
                  "{\\fonttbl\\f0 Arial;{\\f1{\\*\\panose 02020603050405020304}Times New Roman;}}",
                  "{\\fonttbl\\f0 Arial;{\\f1{\\*\\panose 02020603050405020304} Times New Roman;}}",
                  0},
        CleanCase{"SpecialUnderlines", {}, "{\\uldb a\\ulwave b\\ul c\\ulnone d}",
                  "{ab\\ul c\\ulnone d}", 4},
        CleanCase{"NegativeLeftIndent", {}, "\\li-360\\fi-360 a", "\\li0\\fi-360 a", 8},
        CleanCase{"HyperlinkTargetDropped", {},
                  "{\\field{\\*\\fldinst HYPERLINK \"http://x\\\\y\"}{\\fldrslt{Click}}}",
                  "{\\field{\\*\\fldinst }{\\fldrslt{Click}}}", 0},
        CleanCase{"StarWriter", {}, "{\\*\\comment StarWriter}", "{\\*\\comment StarWriter}", 2},
        CleanCase{"EscapesKept", {}, "a\\\\b\\{c\\}d \\'e9 x", "a\\\\b\\{c\\}d \\'e9 x", 0},
        CleanCase{"NameRunsToTheEnd", {"Arial"}, "{\\fonttbl{\\f0 Couri", "{\\fonttbl{\\f0 Arial;",
                  1}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
