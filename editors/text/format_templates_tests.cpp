/*
 * Checks how entries are parsed and written without settings, then loading, saving and appending
 * against a user settings file. It also covers applying a template to a QTextEdit and matching its
 * format against stored entries. The settings fixture holds three entries, the middle one starting
 * with "1;" and so read with that prefix dropped. The save test also has Python's configparser
 * read the written file, to confirm the section parses as ordinary INI with the expected values.
 */
#include "editors/text/format_templates.h"

#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"
#include "core/util/ini_engine.h"

#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

TEST(FormatTemplates, EntriesParseWithPrefixesAndDefaults) {
    // Each case pairs an entry with the fields it must parse to. The third, sixth and last two
    // cases fall back to defaults: text that is not a number, size over 256, style over 7,
    // alignment over 3, and missing fields.
    struct TCase {
        const char *entry;
        const char *name, *font;
        int size, style;
        QRgb color;
        int alignment;
    } cases[] = {
        {"0;Heading;DejaVu Sans;18;5;#C00000;1", "Heading", "DejaVu Sans", 18, 5, 0xC00000, 1},
        {"1;Quote;Liberation Serif;11;2;#102030;3", "Quote", "Liberation Serif", 11, 2, 0x102030, 3},
        {"Body;DejaVu Serif;x;y;zz;q", "Body", "DejaVu Serif", 12, 0, 0, 0},
        {"10 pt;DejaVu Sans;10;1;#00ff00;2", "10 pt", "DejaVu Sans", 10, 1, 0x00FF00, 2},
        {"0;1;DejaVu Sans;9;0;#000000;0", "1", "DejaVu Sans", 9, 0, 0, 0},
        {"Huge;DejaVu Sans;99999;64;#000000;7", "Huge", "DejaVu Sans", 12, 0, 0, 0},
        {"Short", "Short", "", 12, 0, 0, 0},
        {"", "", "", 12, 0, 0, 0},
    };
    for (const TCase &c : cases) {
        const TFormatTemplate t = ParseFormatTemplate(QString::fromUtf8(c.entry));
        EXPECT_EQ(t.Name, QString::fromUtf8(c.name)) << c.entry;
        EXPECT_EQ(t.Font, QString::fromUtf8(c.font)) << c.entry;
        EXPECT_EQ(t.Size, c.size) << c.entry;
        EXPECT_EQ(t.Style, c.style) << c.entry;
        EXPECT_EQ(t.Color, c.color) << c.entry;
        EXPECT_EQ(t.Alignment, c.alignment) << c.entry;
    }
}

TEST(FormatTemplates, NamesThatLookLikeThePrefixSurviveAWriteAndRead) {
    // Names "0" and "1" must come back unchanged through the written prefix, and "0;" loses its
    // ";" and returns as "0". "1st" needs no prefix since it does not start with "1;", and the
    // non-Latin name checks UTF-8 text.
    for (const char *name : {"0", "1", "1st", "0;", "Title", "\u05DB\u05D5\u05EA\u05E8\u05EA"}) {
        TFormatTemplate t;
        t.Name = QString::fromUtf8(name);
        t.Font = QStringLiteral("Culmus");
        t.Size = 14;
        t.Style = 3;
        t.Color = 0xABCDEF;
        t.Alignment = 2;
        const QString entry = FormatTemplateEntry(t);
        const TFormatTemplate back = ParseFormatTemplate(entry);
        const QString expected = QString::fromUtf8(name).remove(QLatin1Char(';'));
        EXPECT_EQ(back.Name, expected) << entry.toStdString();
        EXPECT_EQ(back.Font, t.Font);
        EXPECT_EQ(back.Color, t.Color);
        EXPECT_EQ(back.Alignment, 2);
    }
    // A prefix read in is not written back for an ordinary name.
    EXPECT_EQ(FormatTemplateEntry(ParseFormatTemplate(QStringLiteral("0;Head;Sans;12;1;#000000;0"))),
              QStringLiteral("Head;Sans;12;1;#000000;0"));
    EXPECT_FALSE(IsValidTemplateName(QStringLiteral("a;b")));
    EXPECT_TRUE(IsValidTemplateName(QStringLiteral("1")));
}

class FormatTemplateSettings : public vtest::SettingsFilesTest {
protected:
    void SetUp() override {
        UseSettingsFiles("[common]\r\ntag=1\r\n[texteditor]\r\nsplitter1=1;220\r\nsplitter2=0;90\r\ncount=3\r\n"
                         "0=0;Added;DejaVu Sans;16;1;#FF0000;1\r\n1=1;DejaVu Serif;10;0;#000000;0\r\n"
                         "2=Plain;Liberation Sans;12;0;#000000;3\r\n");
        ASSERT_TRUE(OpenUserSettings());
    }
};

TEST_F(FormatTemplateSettings, SavingRewritesTheListAndKeepsTheSplitters) {
    std::vector<TFormatTemplate> templates = LoadFormatTemplates();
    ASSERT_EQ(templates.size(), 3u);
    EXPECT_EQ(templates[0].Name, QStringLiteral("Added"));
    // "1;" read as the editor's prefix: the entry the dialog used to write
    // for a template named "1" loses its name (hence the prefix on writing).
    EXPECT_EQ(templates[1].Name, QStringLiteral("DejaVu Serif"));
    // The middle entry read as name "DejaVu Serif", font "10", size "0" out of range giving 12,
    // style "#000000" not a number giving 0, and alignment missing giving 0. Only the name and
    // font are set back, so size 12 is what gets saved.
    templates.erase(templates.begin() + 2);
    templates[1].Name = QStringLiteral("1");
    templates[1].Font = QStringLiteral("DejaVu Serif");
    ASSERT_TRUE(SaveFormatTemplates(templates));

    // Releasing and reopening makes the load below read what was written to the file.
    ReleaseSettings();
    ASSERT_TRUE(OpenUserSettings());
    const std::vector<TFormatTemplate> back = LoadFormatTemplates();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Name, QStringLiteral("Added"));
    EXPECT_EQ(back[1].Name, QStringLiteral("1"));
    EXPECT_EQ(UserIniReadString(QStringLiteral("texteditor"), QStringLiteral("0")),
              QStringLiteral("Added;DejaVu Sans;16;1;#FF0000;1"));
    EXPECT_EQ(UserIniReadString(QStringLiteral("texteditor"), QStringLiteral("splitter1")), QStringLiteral("1;220"));
    // The list shrank from 3 to 2, so key "2" must be gone.
    EXPECT_FALSE(UserSettings()->ValueExists(QStringLiteral("texteditor"), QStringLiteral("2")));

    // Python's configparser reads the section as we meant it.
    VTEST_REQUIRE_TOOL("python3");
    // With interpolation off and strict mode off, configparser takes values literally and
    // tolerates duplicate keys. The expected output shows "1" saved with the prefix and splitter2
    // unchanged.
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import configparser,sys\n"
                        "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
                        "c.read(sys.argv[1],encoding='utf-8')\n"
                        "s=c['texteditor']\n"
                        "print(s['count']);print(s['0']);print(s['1']);print(s['splitter2'])"),
         Path(QStringLiteral("user/volumbra.ini"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), std::string("2\nAdded;DejaVu Sans;16;1;#FF0000;1\n0;1;DejaVu Serif;12;0;#000000;0\n0;90\n"));
}

TEST_F(FormatTemplateSettings, EditorAddsMatchesAndApplies) {
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("Hello world"));
    QTextCursor c = editor.textCursor();
    c.select(QTextCursor::Document);
    editor.setTextCursor(c);
    // Style 5 is bold plus underline (1 + 4), with red text, centred.
    TFormatTemplate red = ParseFormatTemplate(QStringLiteral("Red;DejaVu Sans;16;5;#FF0000;1"));
    ApplyFormatTemplate(&editor, red);
    // The current format is written as an entry without the name field.
    EXPECT_EQ(CurrentFormatText(&editor), QStringLiteral("DejaVu Sans;16;5;#FF0000;1"));

    QStringList entries = ReadFormatTemplateEntries();
    EXPECT_EQ(MatchingFormatTemplate(entries, CurrentFormatText(&editor)), -1);
    // Adding stores the current format under the new name as a fourth entry with the editor's "0;"
    // prefix, which the match then finds at index 3.
    ASSERT_TRUE(AddFormatTemplate(&editor, QStringLiteral("New")));
    entries = ReadFormatTemplateEntries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[3], QStringLiteral("0;New;DejaVu Sans;16;5;#FF0000;1"));
    EXPECT_EQ(MatchingFormatTemplate(entries, CurrentFormatText(&editor)), 3);
    // A name containing ";" is refused.
    EXPECT_FALSE(AddFormatTemplate(&editor, QStringLiteral("a;b")));
    // A longer font name that ends like the current one is no match.
    EXPECT_EQ(MatchingFormatTemplate({QStringLiteral("X;XDejaVu Sans;16;5;#FF0000;1")}, CurrentFormatText(&editor)), -1);

    // Nothing selected: the format goes to the text typed next.
    c.movePosition(QTextCursor::End);
    editor.setTextCursor(c);
    // With no selection the template sets the format at the cursor, so only the text typed next
    // gets it.
    ApplyFormatTemplate(&editor, ParseFormatTemplate(QStringLiteral("Plain;Liberation Sans;12;0;#000000;3")));
    editor.insertPlainText(QStringLiteral("!"));
    c = editor.textCursor();
    c.movePosition(QTextCursor::End); // the format before the position: the "!"
    EXPECT_EQ(c.charFormat().fontPointSize(), 12);
    EXPECT_FALSE(c.charFormat().fontUnderline());
    // Position 1 reads the format of "H", still 16 points and underlined from style 5.
    c.setPosition(1);
    EXPECT_EQ(c.charFormat().fontPointSize(), 16);
    EXPECT_TRUE(c.charFormat().fontUnderline());
}

} // namespace
