/*
 * GoogleTest cases for the spelling module, run against the en_US and he_IL hunspell dictionaries
 * in /usr/share/hunspell and skipped when these are absent. The fixture writes the dictionary
 * maps, a product configuration and the user's options into a settings tree of its own, and
 * registers {data}, {_data} and {home} to its folders. The cases cover dictionary resolution,
 * captions and defaults, the radio menu, live underlining, the actions at the caret, where ignored
 * and added words are written, and a full dialog run driven through OnDialogShown.
 */
#include "editors/text/spell_check.h"
#include "editors/text/spell_dialog.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// Only the .dic file is looked for.
bool HaveDictionary(const char *name) {
    return QFileInfo::exists(QStringLiteral("/usr/share/hunspell/") + QLatin1String(name) + QStringLiteral(".dic"));
}

// {data} with the dictionary maps and a product configuration; the user's
// settings with the options; {_data} and {home} folders.
class SpellCheckTest : public vtest::SettingsFilesTest {
protected:
    // GTEST_SKIP here leaves only this helper, so every test checks IsSkipped() after calling it.
    void Prepare(const QByteArray &product, int options) {
        if (!HaveDictionary("en_US") || !HaveDictionary("he_IL"))
            GTEST_SKIP() << "Debian's hunspell dictionaries are not installed";
        QDir().mkpath(Path(QStringLiteral("data/spellcheck")));
        QDir().mkpath(Path(QStringLiteral("udata")));
        QDir().mkpath(Path(QStringLiteral("projectA")));
        QDir().mkpath(Path(QStringLiteral("projectB")));
        // american and hebrew map to installed dictionaries. german names de_XX, which has no
        // files, and evil names a path, which the name pattern refuses.
        vtest::WriteFileBytes(Path(QStringLiteral("data/spellcheck/american.adm")), "[dictionary]\r\nhunspell=en_US\r\n");
        vtest::WriteFileBytes(Path(QStringLiteral("data/spellcheck/british.adm")), "[dictionary]\r\nhunspell=en_GB\r\n");
        vtest::WriteFileBytes(Path(QStringLiteral("data/spellcheck/hebrew.adm")), "[dictionary]\r\nhunspell=he_IL\r\n");
        vtest::WriteFileBytes(Path(QStringLiteral("data/spellcheck/german.adm")), "[dictionary]\r\nhunspell=de_XX\r\n");
        vtest::WriteFileBytes(Path(QStringLiteral("data/spellcheck/evil.adm")),
                              "[dictionary]\r\nhunspell=../../../usr/share/hunspell/en_US\r\n");
        vtest::WriteFileBytes(Path(QStringLiteral("data/license.dat")), product);
        RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), 0);
        RegisterVirtualPath(QStringLiteral("_data"), Path(QStringLiteral("udata")), 0);
        // Drops any user settings left from an earlier case, so the options below are the only
        // ones.
        QFile::remove(Path(QStringLiteral("user/volumbra.ini")));
        // The options land in [settings] spellcheck, where ApplyOptions reads them.
        UseSettingsFiles("[common]\r\ntag=1\r\n[settings]\r\nspellcheck=" + QByteArray::number(options) + "\r\n");
        ASSERT_TRUE(OpenUserSettings());
    }
    void SetHome(const char *folder) {
        // With null, home goes back to the unregistered "{home}", which ExpandedOrEmpty turns into
        // an empty path.
        RegisterVirtualPath(QStringLiteral("home"), folder ? Path(QLatin1String(folder)) : QStringLiteral("{home}"), 0);
    }
    void TearDown() override {
        // Restored so a later test does not inherit this one's project folder.
        RegisterVirtualPath(QStringLiteral("home"), QStringLiteral("{home}"), 0);
        vtest::SettingsFilesTest::TearDown();
    }
    // Ranges of the wavy underline in the editor's first block.
    static QStringList Underlined(QTextEdit &edit) {
        // Walks the format ranges of every block's layout; these hold what the highlighter set.
        QStringList words;
        const QString text = edit.toPlainText();
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
            for (const QTextLayout::FormatRange &r : b.layout()->formats())
                if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                    words << b.text().mid(r.start, r.length);
        return words;
    }
};

TEST_F(SpellCheckTest, DictionariesResolveThroughOurMapsOnly) {
    Prepare("[spellcheck]\r\ndictionaries=american;hebrew;german;evil;missing;british\r\n", 0);
    if (IsSkipped())
        return;
    // german (no files), evil (refused path), and missing (no map) drop out; the rest keep the
    // product's order.
    EXPECT_EQ(OfferedSpellDictionaries(), (QStringList{"american", "hebrew", "british"}));
    QString aff, dic;
    ASSERT_TRUE(ResolveSpellDictionary(QStringLiteral("american"), aff, dic));
    EXPECT_EQ(dic, QStringLiteral("/usr/share/hunspell/en_US.dic"));
    // The slashes and dots fail the name pattern before any file is looked at.
    EXPECT_FALSE(ResolveSpellDictionary(QStringLiteral("../data/spellcheck/american"), aff, dic));
    // A dictionary of our own beside the map comes first.
    vtest::WriteFileBytes(Path(QStringLiteral("data/spellcheck/en_US.aff")), "SET UTF-8\n");
    vtest::WriteFileBytes(Path(QStringLiteral("data/spellcheck/en_US.dic")), "1\nvolumbra\n");
    ASSERT_TRUE(ResolveSpellDictionary(QStringLiteral("american"), aff, dic));
    // The folder with the maps now wins over the system folder.
    EXPECT_EQ(dic, Path(QStringLiteral("data/spellcheck/en_US.dic")));

    const QString captions = QStringLiteral("English (US);English (UK);Deutsch;Fran\u00E7ais;Espa\u00F1ol;Hebrew");
    EXPECT_EQ(SpellDictionaryCaption(QStringLiteral("british"), captions), QStringLiteral("English (UK)"));
    // hebrew takes the sixth field, the one after the five known names.
    EXPECT_EQ(SpellDictionaryCaption(QStringLiteral("hebrew"), captions), QStringLiteral("Hebrew"));
    // A dictionary the captions do not name shows its own name.
    EXPECT_EQ(SpellDictionaryCaption(QStringLiteral("dutch"), captions), QStringLiteral("dutch"));
    const QStringList names{"hebrew", "american"};
    // "English" means american, at index 1 of this list.
    EXPECT_EQ(DefaultSpellDictionary(names, QStringLiteral("English")), 1);
    EXPECT_EQ(DefaultSpellDictionary(names, QStringLiteral("Hebrew")), 0);
    EXPECT_EQ(DefaultSpellDictionary(names, QStringLiteral("german")), -1);
}

// The editor's dictionary menu: the offered names as radio entries, the
// program's language checked, a choice loading that dictionary alone.
TEST_F(SpellCheckTest, DictionaryMenuChecksTheLanguageAndLoadsTheChoice) {
    // german has no files, so the menu holds three entries.
    Prepare("[spellcheck]\r\ndictionaries=american;hebrew;british;german\r\n", 0);
    if (IsSkipped())
        return;
    QWidget form;
    QTextEdit edit(&form);
    // "colour" is British spelling, followed by a Hebrew-script word.
    edit.setPlainText(QStringLiteral("colour \u05E9\u05DC\u05D5\u05DE\u05D5\u05DEx"));
    TSpellCheck spell(&form, &edit);
    const QString captions = QStringLiteral("English (US);English (UK);German;French;Spanish");
    QMenu menu;
    struct TCase {
        const char *language;
        QStringList checked;
    } cases[] = {{"English", {"american"}}, {"hebrew", {"hebrew"}}, {"german", {}}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.language);
        BuildSpellLanguageMenu(&menu, &spell, OfferedSpellDictionaries(), captions, QLatin1String(c.language));
        ASSERT_EQ(menu.actions().size(), 3);
        QStringList shown;
        for (const QAction *a : menu.actions())
            shown << a->text() + QLatin1Char('=') + QString::number(a->data().toInt());
        // Only five captions are given, so hebrew shows its own name; the data is each name's
        // index.
        EXPECT_EQ(shown, (QStringList{"English (US)=0", "hebrew=1", "English (UK)=2"}));
        EXPECT_EQ(CheckedSpellDictionaries(&menu), c.checked);
        ApplySpellLanguageMenu(&menu, &spell);
        EXPECT_EQ(spell.Dictionaries(), c.checked);
    }
    // Without a dictionary nothing is misspelt.
    EXPECT_FALSE(spell.HasErrors());
    // Triggering runs the group's handler, which calls ApplySpellLanguageMenu.
    menu.actions()[0]->trigger(); // American: "colour" and the Hebrew word are wrong
    EXPECT_EQ(spell.Dictionaries(), QStringList{"american"});
    EXPECT_EQ(spell.Checker().Errors(edit.toPlainText()).size(), 2u);
    // The exclusive group unchecks american, so British alone is loaded.
    menu.actions()[2]->trigger(); // British takes its place
    EXPECT_EQ(CheckedSpellDictionaries(&menu), QStringList{"british"});
    // British accepts "colour"; only the Hebrew word stays wrong.
    EXPECT_EQ(spell.Checker().Errors(edit.toPlainText()).size(), 1u);
}

TEST_F(SpellCheckTest, LiveUnderliningFollowsTheOptions) {
    // The cases show value 2 turning live underlining on, 0 leaving it off, and the product's
    // simplespellcheck clearing it even with 2 | 1.
    struct TCase {
        QByteArray product;
        int options;
        bool live;
    } cases[] = {
        {"", 2, true},
        {"", 0, false},
        {"[engine]\r\nsimplespellcheck=1\r\n", 2 | 1, false},
    };
    for (const TCase &c : cases) {
        Prepare(c.product, c.options);
        // return, not continue: if one case skips, every case would.
        if (IsSkipped())
            return;
        QWidget form;
        QTextEdit edit(&form);
        edit.setPlainText(QStringLiteral("A hosue and \u05E9\u05DC\u05D5\u05DD \u05E9\u05DC\u05D5\u05DE\u05D5\u05DEx here"));
        TSpellCheck spell(&form, &edit);
        // Both dictionaries, so English and Hebrew words are both checked.
        spell.SetDictionaries({QStringLiteral("american"), QStringLiteral("hebrew")});
        EXPECT_EQ(spell.Dictionaries(), (QStringList{"american", "hebrew"}));
        EXPECT_TRUE(spell.HasErrors());
        // Six words: A, hosue, and, the two Hebrew words, here.
        EXPECT_EQ(spell.WordCount(), 6);
        // Underlines appear only when live: "hosue" and the second Hebrew word.
        EXPECT_EQ(Underlined(edit), c.live ? (QStringList{"hosue", "\u05E9\u05DC\u05D5\u05DE\u05D5\u05DEx"}) : QStringList{})
            << c.options;
    }
}

TEST_F(SpellCheckTest, SuggestReplaceIgnoreAndAddAtTheCaret) {
    Prepare("", 2);
    if (IsSkipped())
        return;
    SetHome("projectA");
    QWidget form;
    QTextEdit edit(&form);
    edit.setPlainText(QStringLiteral("The hosue is qwxzv."));
    TSpellCheck spell(&form, &edit);
    spell.SetDictionaries({QStringLiteral("american")});
    QTextCursor c = edit.textCursor();
    // Position 6 lies inside "hosue", which spans 4 to 9.
    c.setPosition(6);
    edit.setTextCursor(c);
    QStringList list;
    ASSERT_TRUE(spell.GetSuggestions(list));
    EXPECT_EQ(spell.SuggestionWord(), QStringLiteral("hosue"));
    ASSERT_FALSE(list.isEmpty());
    EXPECT_LE(list.size(), kMaxSpellSuggestions);
    spell.ReplaceWord(QStringLiteral("hosue"), QStringLiteral("house"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("The house is qwxzv."));
    // The caret sits after "house", at 4 + 5.
    EXPECT_EQ(edit.textCursor().position(), 9);
    c.setPosition(1);
    edit.setTextCursor(c);
    // Position 1 is inside "The", which is spelt right.
    EXPECT_FALSE(spell.GetSuggestions(list));

    ASSERT_TRUE(spell.IgnoreWord(QStringLiteral("qwxzv")));
    EXPECT_FALSE(spell.HasErrors());
    // Ignored words go to the project's list in {home}.
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("projectA/spellchecki.adu"))), QByteArray("qwxzv\n"));
    // Another project does not know it.
    SetHome("projectB");
    // A new TSpellCheck reads projectB's list, which lacks the word.
    TSpellCheck other(&form, &edit);
    other.SetDictionaries({QStringLiteral("american")});
    EXPECT_TRUE(other.HasErrors());
    // No project: the word is ignored for the run, nothing written anywhere.
    SetHome(nullptr);
    // With {home} unregistered the ignore list has an empty path, so the word is kept for the run
    // only.
    TSpellCheck none(&form, &edit);
    none.SetDictionaries({QStringLiteral("american")});
    ASSERT_TRUE(none.IgnoreWord(QStringLiteral("qwxzv")));
    EXPECT_FALSE(none.HasErrors());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("projectB/spellchecki.adu"))));
    // Checks that no list was written as a relative file in the working folder.
    EXPECT_TRUE(QDir(QDir::currentPath()).entryList({QStringLiteral("*.adu")}).isEmpty());

    // AddWord writes to the user's list in {_data}, which every project shares.
    ASSERT_TRUE(other.AddWord(QStringLiteral("qwxzv")));
    EXPECT_FALSE(other.HasErrors());
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("udata/spellcheck.adu"))), QByteArray("qwxzv\n"));
    EXPECT_FALSE(spell.ShowOptions()); // no settings dialog registered
    int opened = 0;
    // The hook gets the owner's top window, here the form itself.
    SetSpellOptionsHook([&](QWidget *parent) {
        EXPECT_EQ(parent, &form);
        ++opened;
        return true;
    });
    EXPECT_TRUE(spell.ShowOptions());
    // Cleared so later tests see no registered hook.
    SetSpellOptionsHook({});
    EXPECT_EQ(opened, 1);
}

// A project folder whose name holds braces.
TEST_F(SpellCheckTest, FoldersWithBracesKeepTheirLists) {
    Prepare("", 0);
    if (IsSkipped())
        return;
    const QString project = QStringLiteral("my {photos}");
    ASSERT_TRUE(QDir().mkpath(Path(project)));
    // The expanded path starts with the test folder, not a brace, so ExpandedOrEmpty keeps it.
    SetHome("my {photos}");
    QWidget form;
    QTextEdit edit(&form);
    TSpellCheck spell(&form, &edit);
    spell.SetDictionaries({QStringLiteral("american")});
    ASSERT_TRUE(spell.IgnoreWord(QStringLiteral("qwxzv")));
    EXPECT_EQ(vtest::ReadFileBytes(Path(project + QStringLiteral("/spellchecki.adu"))), QByteArray("qwxzv\n"));
}

TEST_F(SpellCheckTest, DialogChangesIgnoresAddsUndoesAndGivesTheHandlersBack) {
    Prepare("", 0);
    if (IsSkipped())
        return;
    SetHome("projectA");
    QWidget form;
    QTextEdit edit(&form);
    edit.setPlainText(QStringLiteral("A hosue hosue is qwxzv and zzyzx.\nThe the end is \u05E9\u05DC\u05D5\u05DE\u05D5\u05DEx."));
    TSpellCheck spell(&form, &edit);
    spell.SetDictionaries({QStringLiteral("american"), QStringLiteral("hebrew")});
    int selectionChanges = 0;
    // Counts caret signals to show that the blocker keeps them out of the run.
    QObject::connect(&edit, &QTextEdit::cursorPositionChanged, [&] { ++selectionChanges; });

    QStringList seen;
    // Runs inside Run with the dialog up, and drives it through its buttons.
    spell.OnDialogShown = [&](TfrmSpellDialog *d) {
        auto note = [&] { seen << d->Word + (d->Repeated ? QStringLiteral("(repeated)") : QString()); };
        note(); // hosue
        EXPECT_EQ(d->Sentence, QStringLiteral("A hosue hosue is qwxzv and zzyzx."));
        EXPECT_EQ(d->lbSuggestions()->currentItem()->text(), QStringLiteral("house"));
        EXPECT_TRUE(d->Button("btAdd")->isEnabled());
        EXPECT_FALSE(d->Button("btUndo")->isEnabled());
        EXPECT_FALSE(d->Button("btOptions")->isEnabled()); // no settings dialog to open
        // "change all" turns both "hosue" into "house", so the next stop is the repeated "house".
        d->Button("btChangeAll")->click();
        note(); // the second hosue went by "change all": the repeated "house"
        EXPECT_TRUE(d->Repeated);
        EXPECT_FALSE(d->Button("btIgnoreAll")->isEnabled());
        // On a repeated word, Change removes the repeat.
        d->Button("btChange")->click(); // deletes it
        note(); // qwxzv
        d->Button("btIgnoreAll")->click();
        note(); // zzyzx
        // Editing the word in place.
        d->editNotFound()->setPlainText(QStringLiteral("A house is qwxzv and zebra."));
        EXPECT_EQ(d->EditMode, 1);
        EXPECT_EQ(d->Replacement, QStringLiteral("zebra"));
        EXPECT_NE(d->labNotFound()->text(), QString());
        // Ignore in edit mode drops the edit instead of skipping the word.
        d->Button("btIgnore")->click(); // in edit mode: takes the edit back
        EXPECT_EQ(d->EditMode, 0);
        // Add writes "zzyzx" to the user's list.
        d->Button("btAdd")->click();
        note(); // The the
        EXPECT_TRUE(d->Repeated);
        d->Button("btIgnore")->click();
        note(); // the Hebrew word
        // Undo goes back one stop, to "The the".
        d->Button("btUndo")->click(); // back to "The the"
        note();
        d->Button("btIgnore")->click();
        note();
        // Cancel ends the run; CheckText still reports true because errors were met.
        d->Button("btCancel")->click();
    };
    const int before = selectionChanges;
    EXPECT_TRUE(spell.CheckText());
    EXPECT_EQ(selectionChanges, before); // handlers kept out of the run
    EXPECT_EQ(seen, (QStringList{"hosue", "house(repeated)", "qwxzv", "zzyzx", "the(repeated)",
                                 "\u05E9\u05DC\u05D5\u05DE\u05D5\u05DEx", "the(repeated)",
                                 "\u05E9\u05DC\u05D5\u05DE\u05D5\u05DEx"}));
    // Only the "hosue" changes remain; the ignored words are untouched.
    EXPECT_EQ(edit.toPlainText(),
              QStringLiteral("A house is qwxzv and zzyzx.\nThe the end is \u05E9\u05DC\u05D5\u05DE\u05D5\u05DEx."));
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("udata/spellcheck.adu"))), QByteArray("zzyzx\n"));
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("projectA/spellchecki.adu"))), QByteArray("qwxzv\n"));
    // The host's handler runs again afterwards.
    QTextCursor c = edit.textCursor();
    c.setPosition(3);
    edit.setTextCursor(c);
    // Once the blocker is gone, caret changes reach the handler again.
    EXPECT_GT(selectionChanges, before);

    // A text without errors asks nothing.
    edit.setPlainText(QStringLiteral("The house is fine."));
    spell.OnDialogShown = [](TfrmSpellDialog *) { ADD_FAILURE() << "no dialog expected"; };
    // With nothing wrong the dialog is never shown and the result is false.
    EXPECT_FALSE(spell.CheckText());
}

} // namespace
