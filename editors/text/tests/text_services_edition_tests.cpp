// The text editor's services on the demo edition: its text database, its
// dictionaries and format templates, on a plain rich-edit host.

#include "editors/text/format_templates.h"
#include "editors/text/spell_check.h"
#include "editors/text/text_database.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"
#include "core/formats/container_io.h"
#include "graphics/richtext/rtf_io.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// Tests the text database, spelling and format templates against the built demo edition. SetUp
// points the virtual paths data, libroot and common at the edition's data and lib folders, and
// wtmp, _data and home at folders of the test. It loads the edition's default volumbra.ini as the
// user's settings and copies the shipped mytext tables into udata. Each test then calls Language
// before building a TTextDatabase, so the category names come out in that language. The last test
// chains the services: spelling fixes, saving an own text, filtering, inserting it elsewhere, and
// applying a template.
class TextServicesEdition : public vtest::SettingsFilesTest {
protected:
    void SetUp() override {
        // Without mytext.dbf in the data folder nothing below can run, so the whole test is
        // skipped rather than failed.
        if (!QFileInfo::exists(vtest::DataPath(QStringLiteral("mytext.dbf"))))
            GTEST_SKIP() << "the demo edition is not built";
        const QString lib = vtest::DataPath(QStringLiteral("../lib"));
        RegisterVirtualPath(QStringLiteral("data"), vtest::DataPath(QString()), 0);
        RegisterVirtualPath(QStringLiteral("libroot"), lib, 0);
        RegisterVirtualPath(QStringLiteral("common"), lib + QStringLiteral("/common"), 0);
        QDir().mkpath(Path(QStringLiteral("wtmp")));
        QDir().mkpath(Path(QStringLiteral("udata")));
        QDir().mkpath(Path(QStringLiteral("project")));
        RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), 0);
        RegisterVirtualPath(QStringLiteral("_data"), Path(QStringLiteral("udata")), 0);
        RegisterVirtualPath(QStringLiteral("home"), Path(QStringLiteral("project")), 0);
        // The edition's default settings as the user's.
        UseSettingsFiles(vtest::ReadFileBytes(vtest::SourcePath(QStringLiteral("edition/program/volumbra.ini"))));
        // An ASSERT in SetUp stops this test before any table is copied or any body runs.
        ASSERT_TRUE(OpenUserSettings());
        // Start-up's copy of the shipped own-texts table.
        for (const char *ext : {".dbf", ".dbt"})
            QFile::copy(vtest::DataPath(QStringLiteral("mytext") + QLatin1String(ext)),
                        Path(QStringLiteral("udata/mytext") + QLatin1String(ext)));
    }
    // Sets the live language and also stores it under [common] language in the user settings.
    static void Language(const QString &name) {
        SetCurrentLanguage(name);
        UserIniWriteValue(QStringLiteral("common"), QStringLiteral("language"), name, false);
    }
    void TearDown() override {
        // Sets home back to the literal "{home}" before the base teardown runs.
        RegisterVirtualPath(QStringLiteral("home"), QStringLiteral("{home}"), 0);
        vtest::SettingsFilesTest::TearDown();
    }
};

TEST_F(TextServicesEdition, ShippedTextsAndCategories) {
    Language(QStringLiteral("english"));
    TTextDatabase db;
    ASSERT_TRUE(db.SetupFromFolders(QStringLiteral("My texts")));
    QStandardItem *root = db.Model()->invisibleRootItem();
    // Four top-level rows, and the fourth (index 3) is the user node whose name was passed to
    // SetupFromFolders.
    ASSERT_EQ(root->rowCount(), 4);
    EXPECT_EQ(root->child(0)->text(), QStringLiteral("Greetings"));
    EXPECT_EQ(root->child(3), db.UserNode());
    db.Filter(QStringLiteral("autumn"));
    QStringList visible;
    // Walks depth-first, recording each node before its children, so the expected list reads
    // parent before child: Poems, then Seasons, then Autumn Album.
    std::function<void(QStandardItem *)> walk = [&](QStandardItem *n) {
        for (int i = 0; i < n->rowCount(); ++i) {
            if (db.IsVisible(n->child(i)))
                visible << n->child(i)->text();
            walk(n->child(i));
        }
    };
    walk(root);
    EXPECT_EQ(visible, (QStringList{"Poems", "Seasons", "Autumn Album"}));

    // dbfread reads the generated table as we do.
    VTEST_REQUIRE_TOOL("python3");
    const QString out = Path(QStringLiteral("unpacked"));
    // Unpacks textdb.lib so that an independent reader, Python's dbfread, can parse textdb.dbf.
    ASSERT_TRUE(ExtractNamedContainer(vtest::DataPath(QStringLiteral("../lib/common/textdb.lib")), out, QString()));
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import dbfread,sys\n"
                                              "t=list(dbfread.DBF(sys.argv[1],encoding='utf-8'))\n"
                                              "print(len(t), sorted({r['CAT'] for r in t}), t[3]['SECTION'])"),
         out + QStringLiteral("/textdb.dbf")});
    // A missing module shows up on stderr and also gives a nonzero exit, so it is checked before
    // the exit code and turns into a skip.
    if (r.err.contains("No module named"))
        GTEST_SKIP() << "python3-dbfread not installed";
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 11 records, categories 0, 1 and 2, and the fourth record's SECTION in Hebrew; print adds the
    // final newline.
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("11 [0, 1, 2] \u05D9\u05D5\u05DD \u05D4\u05D5\u05DC\u05D3\u05EA\n"));
}

TEST_F(TextServicesEdition, HebrewCategoriesAndDictionaries) {
    Language(QStringLiteral("hebrew"));
    TTextDatabase db;
    ASSERT_TRUE(db.SetupFromFolders(QStringLiteral("\u05D4\u05D8\u05E7\u05E1\u05D8\u05D9\u05DD \u05E9\u05DC\u05D9")));
    QStringList top;
    for (int i = 0; i < db.Model()->rowCount(); ++i)
        top << db.Model()->item(i)->text();
    EXPECT_EQ(top, (QStringList{"\u05D1\u05E8\u05DB\u05D5\u05EA", "\u05E4\u05EA\u05D2\u05DE\u05D9\u05DD",
                                "\u05E9\u05D9\u05E8\u05D9\u05DD", "\u05D4\u05D8\u05E7\u05E1\u05D8\u05D9\u05DD \u05E9\u05DC\u05D9"}));
    // Only the dictionary checks need he_IL and en_GB; the category check above runs without them.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/he_IL.dic")) ||
        !QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_GB.dic")))
        GTEST_SKIP() << "Debian's hunspell dictionaries are not installed";
    // German is named but not installed: not offered.
    EXPECT_EQ(OfferedSpellDictionaries(), (QStringList{"american", "british", "hebrew"}));
    // Index 2 of the offered list, that is "hebrew", for the Hebrew interface.
    EXPECT_EQ(DefaultSpellDictionary(OfferedSpellDictionaries(), CurrentLanguage()), 2);
}

TEST_F(TextServicesEdition, EndToEndOnARichEditHost) {
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/he_IL.dic")))
        GTEST_SKIP() << "Debian's hunspell dictionaries are not installed";
    Language(QStringLiteral("english"));
    QWidget form;
    QTextEdit edit(&form);
    // Two blocks: an English line with "hosue" and a Hebrew line with a misspelt word.
    edit.setPlainText(QStringLiteral("Our hosue by the sea.\n\u05E9\u05DC\u05D5\u05DD \u05D1\u05D9\u05EA\u05EA\u05EA\u05EA"));
    TSpellCheck spell(&form, &edit);
    spell.SetDictionaries({QStringLiteral("american"), QStringLiteral("hebrew")});
    // The edition's default settings switch live spelling on.
    QStringList underlined;
    // Reads the underlines straight from each block's layout, with no keystroke sent, so the check
    // only passes if spelling marked the words once the dictionaries were set.
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange &r : b.layout()->formats())
            if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                underlined << b.text().mid(r.start, r.length);
    EXPECT_EQ(underlined, (QStringList{"hosue", "\u05D1\u05D9\u05EA\u05EA\u05EA\u05EA"}));

    // Corrected at the caret, the Hebrew word added; no errors left.
    QTextCursor c = edit.textCursor();
    // Position 5 falls inside "hosue" (characters 4 to 8), so GetSuggestions works on the word at
    // the caret.
    c.setPosition(5);
    edit.setTextCursor(c);
    QStringList suggestions;
    ASSERT_TRUE(spell.GetSuggestions(suggestions));
    spell.ReplaceWord(QStringLiteral("hosue"), suggestions.value(0));
    ASSERT_TRUE(spell.AddWord(QStringLiteral("\u05D1\u05D9\u05EA\u05EA\u05EA\u05EA")));
    EXPECT_FALSE(spell.HasErrors());

    // Saved as an own text, found, inserted into another text and formatted
    // with the edition's Hebrew template.
    TTextDatabase db;
    ASSERT_TRUE(db.SetupFromFolders(QStringLiteral("My texts")));
    // The text is stored as RTF from WriteRtf; the returned item is then used for the filter and
    // insert checks.
    QStandardItem *saved = db.SaveText(QStringLiteral("By the sea"), WriteRtf(*edit.document()));
    ASSERT_TRUE(saved);
    db.Filter(QStringLiteral("sea"));
    EXPECT_TRUE(db.IsVisible(saved));
    QTextEdit other;
    ASSERT_TRUE(db.InsertText(saved, &other));
    EXPECT_EQ(other.toPlainText(), edit.toPlainText());
    const std::vector<TFormatTemplate> templates = LoadFormatTemplates();
    // The edition ships three templates; index 2 is the Hebrew one.
    ASSERT_EQ(templates.size(), 3u);
    other.selectAll();
    ApplyFormatTemplate(&other, templates[2]);
    EXPECT_EQ(CurrentFormatText(&other), QStringLiteral("David CLM;20;1;#8B1E3F;2"));
    // Round trip: matching the current format text against the stored entries gives back index 2,
    // the template just applied.
    EXPECT_EQ(MatchingFormatTemplate(ReadFormatTemplateEntries(), CurrentFormatText(&other)), 2);
}

} // namespace
