/*
 * Checks the code page conversions against the iconv command-line tool and pins down the
 * replacement and fallback rules.
 */
#include "core/util/codepage.h"

#include "tests/support/test_support.h"

namespace {

TEST(CodePage, AgreesWithIconv) {
    VTEST_REQUIRE_TOOL("iconv");
    struct Case {
        int codePage;
        const char *iconvName;
        const char *utf8;
    } cases[] = {
        {1255, "CP1255", "שלום עולם"},
        {1256, "CP1256", "مرحبا"},
        {1251, "CP1251", "Привет"},
        {1252, "CP1252", "Grüße €"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        const QByteArray ours = WideToCodePage(text, c.codePage);
        // The tool's bytes are the expected output, and decoding our bytes must give back the
        // original text.
        auto r = vtest::RunTool("iconv", {"-f", "UTF-8", "-t", c.iconvName}, QByteArray(c.utf8));
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_EQ(ours, r.out) << c.codePage;
        EXPECT_EQ(CodePageToWide(ours, c.codePage), text) << c.codePage;
    }
}

TEST(CodePage, UnrepresentableAndInvalidInputIsReplaced) {
    EXPECT_EQ(WideToCodePage(QString::fromUtf8("a日b"), 1252), QByteArray("a?b"));
    // 0x81 has no character in Windows-1252, so it decodes to U+FFFD.
    EXPECT_EQ(CodePageToWide(QByteArray("a\x81z"), 1252), QString::fromUtf8("a\xEF\xBF\xBDz"));
    EXPECT_EQ(CodePageToWide(QByteArray("\xE4"), 99999), QString::fromUtf8("ä")); // unknown: 1252
}

TEST(CodePage, AnsiCodePageFallsBackForUnknownPages) {
    SetAnsiCodePage(1255);
    EXPECT_EQ(AnsiCodePage(), 1255);
    // SetAnsiCodePage changes process-wide state; this test leaves it at 1252.
    SetAnsiCodePage(424242);
    EXPECT_EQ(AnsiCodePage(), 1252);
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_FALSE(IsValidUtf8("\xF9\xEC"));
}

} // namespace
