/*
 * Tests word splitting, the checker's verdicts and suggestions against the hunspell command line,
 * the option bits, the three word-list files and the step driver that walks a text. Tests that
 * need a dictionary skip when its .dic file is missing from kHunspellDir, and the comparisons with
 * the tool also skip without the hunspell program. The SpellLists fixture supplies a directory
 * through Path, so list files written by one checker can be read back by a fresh one and their
 * bytes compared. TStringHost keeps the driver's text in a plain string, so each edit can be
 * checked directly.
 */
#include "platform/spell/spell_checker.h"
#include "platform/spell/spell_lists_io.h"
#include "platform/spell/spell_steps.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Dictionaries are looked up as <name>.aff and <name>.dic in this directory, the same place the
// hunspell tool is pointed at with -d.
const QString kHunspellDir = QStringLiteral("/usr/share/hunspell/");

// Opens the installed pair for a name such as "en_US"; for files that are not there Open gives a
// false pointer, as NoDictionaryReportsNothing checks.
std::unique_ptr<THunspellDictionary> Debian(const QString &name) {
    return THunspellDictionary::Open(kHunspellDir + name + QStringLiteral(".aff"),
                                     kHunspellDir + name + QStringLiteral(".dic"));
}

// Skips the current test when the .dic file is absent; do/while(0) makes the macro a single
// statement, and GTEST_SKIP returns from the test body so nothing after it runs.
#define REQUIRE_DICTIONARY(name)                                                              \
    do {                                                                                      \
        if (!QFileInfo::exists(kHunspellDir + QStringLiteral(name) + QStringLiteral(".dic"))) \
            GTEST_SKIP() << "hunspell dictionary not installed: " << (name);                  \
    } while (0)

QStringList Words(const QString &text) {
    QStringList out;
    for (const TSpellWord &w : SplitSpellWords(text))
        out << (w.Address ? QStringLiteral("@") : QString()) + w.Text(text);
    return out;
}

// One splitting case: the UTF-8 source text and the expected words as Words renders them.
struct TParseCase {
    const char *text;
    QStringList words;
};

// The table covers inner apostrophes kept and outer quotes dropped, marks inside a word kept,
// addresses and links kept whole and flagged, runs of dots and dashes dropped while a lone number
// is a word, a hyphen splitting two words, a character outside the basic plane staying in its
// word, and empty text.
TEST(SpellWords, SplitsAtUnicodeBoundariesKeepingInnerMarks) {
    const TParseCase cases[] = {
        {"don't stop", {"don't", "stop"}},
        {"it\u2019s fine", {"it\u2019s", "fine"}},
        {"say \"hi\" now", {"say", "hi", "now"}},
        {"dogs' bones", {"dogs", "bones"}},
        {"\u05E6\u05D4\"\u05DC \u05D0\u05DE\u05E8", {"\u05E6\u05D4\"\u05DC", "\u05D0\u05DE\u05E8"}},
        {"\u05E6\u05D4\u05F4\u05DC.", {"\u05E6\u05D4\u05F4\u05DC"}},
        {"\u05D2\u05F3 \u05D1", {"\u05D2\u05F3", "\u05D1"}},
        {"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD!", {"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD"}},
        {"write to me@example.org.", {"write", "to", "@me@example.org"}},
        {"(see www.example.com, or https://x.org/a?b)", {"see", "@www.example.com", "or", "@https://x.org/a?b"}},
        {"abc123 ...  -- 42", {"abc123", "42"}},
        {"caf\u00E9-bar", {"caf\u00E9", "bar"}},
        {"\U0001D400x y", {"\U0001D400x", "y"}},
        {"", {}},
    };
    for (const TParseCase &c : cases)
        EXPECT_EQ(Words(QString::fromUtf8(c.text)), c.words) << c.text;
    // HasDigits is set per word; soNumbers and the step driver's repeat test read it.
    const QString text = QStringLiteral("abc123 def");
    const auto words = SplitSpellWords(text);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_TRUE(words[0].HasDigits);
    EXPECT_FALSE(words[1].HasDigits);
    // An address counts as one word: one, two, the address and three make 4.
    EXPECT_EQ(CountSpellWords(QStringLiteral("one, two; me@x.org three")), 4);
    // SpellWordAt finds the word covering a position: 8 falls inside "def" (7 to 10), 6 is the end
    // of "abc123" and still returns it, and 2 in "a  b" lies between blanks and gives a word of
    // Length 0.
    EXPECT_EQ(SpellWordAt(text, 8).Text(text), QStringLiteral("def"));
    EXPECT_EQ(SpellWordAt(text, 6).Text(text), QStringLiteral("abc123"));
    EXPECT_EQ(SpellWordAt(QStringLiteral("a  b"), 2).Length, 0);
}

// What `hunspell -a` says about each word: correct, and its suggestions.
struct THunspellVerdict {
    // True for the "*", "+" and "-" answers of pipe mode.
    bool correct = false;
    // Filled only from an "&" answer, in the tool's order.
    QStringList suggestions;
};

// Feeds the words to hunspell's pipe mode one per line, each behind "^" so a word is never read as
// a command, and turns the answer blocks into one verdict per word in input order.
std::vector<THunspellVerdict> HunspellPipe(const QStringList &args, const QStringList &words) {
    QByteArray input;
    for (const QString &w : words)
        input += "^" + w.toUtf8() + "\n";
    const vtest::ToolResult r = vtest::RunTool(QStringLiteral("hunspell"), args, input);
    std::vector<THunspellVerdict> out;
    THunspellVerdict current;
    bool have = false;
    const QList<QByteArray> lines = r.out.split('\n');
    // The first output line is the version banner; after it, each word's answer lines are closed
    // by an empty line.
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        if (line.isEmpty()) {
            // The flag keeps repeated empty lines, such as the one at the end of the output, from
            // adding verdicts.
            if (have)
                out.push_back(current);
            have = false;
            continue;
        }
        // Each answer line replaces the one before, so a word whose line yields several answers
        // keeps the last; "#" lines (no suggestions) leave correct false and the list empty.
        current = {};
        have = true;
        if (line.startsWith(QLatin1Char('*')) || line.startsWith(QLatin1Char('+')) ||
            line.startsWith(QLatin1Char('-'))) {
            current.correct = true;
        } else if (line.startsWith(QLatin1Char('&'))) {
            // An "&" line reads "& word count offset: s1, s2, ..."; the text after ": " is split
            // at ", ".
            const QString list = line.mid(line.indexOf(QLatin1String(": ")) + 2);
            current.suggestions = list.split(QStringLiteral(", "));
        }
    }
    return out;
}

// Runs the same words through one checker and through the tool with the same dictionary; for words
// both reject, the checker's suggestions must equal the tool's first kMaxSpellSuggestions in the
// same order, so a tool list of 7 is compared by its first 5.
void CompareWithHunspell(const QString &dictionary, const QStringList &table) {
    TSpellChecker checker;
    checker.AddDictionary(Debian(dictionary));
    ASSERT_EQ(checker.DictionaryCount(), 1);
    const auto verdicts =
        HunspellPipe({QStringLiteral("-a"), QStringLiteral("-d"), kHunspellDir + dictionary}, table);
    // One verdict per word, or the indexes below would pair the wrong words.
    ASSERT_EQ(verdicts.size(), static_cast<size_t>(table.size()));
    for (int i = 0; i < table.size(); ++i) {
        EXPECT_EQ(checker.CheckWord(table[i]), verdicts[i].correct) << table[i].toStdString();
        if (!verdicts[i].correct) {
            EXPECT_EQ(checker.Suggestions(table[i]), verdicts[i].suggestions.mid(0, kMaxSpellSuggestions))
                << table[i].toStdString();
        }
    }
}

// Correct words, common misspellings, spelling variants, an apostrophe, a capitalised and a
// lower-case name, and nonsense with no close match.
TEST(SpellChecker, AgreesWithHunspellOnEnglish) {
    VTEST_REQUIRE_TOOL("hunspell");
    REQUIRE_DICTIONARY("en_US");
    CompareWithHunspell(QStringLiteral("en_US"),
                        {"house", "hosue", "recieve", "colour", "color", "don't", "Paris", "paris",
                         "accomodate", "qwxzv", "running", "teh", "The"});
}

TEST(SpellChecker, AgreesWithHunspellOnHebrew) {
    VTEST_REQUIRE_TOOL("hunspell");
    REQUIRE_DICTIONARY("he_IL");
    CompareWithHunspell(QStringLiteral("he_IL"),
                        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("\u05E1\u05E4\u05E8"),
                         QStringLiteral("\u05E9\u05DC\u05D5\u05DE\u05DD"),
                         QStringLiteral("\u05D1\u05D9\u05EA"), QStringLiteral("\u05D1\u05D9\u05EA\u05EA\u05EA")});
}

// Without dictionaries every word passes, even under soDUalCaps, so no text has errors.
TEST(SpellChecker, NoDictionaryReportsNothing) {
    TSpellChecker checker;
    checker.SetOptions(soDUalCaps);
    EXPECT_TRUE(checker.CheckWord(QStringLiteral("qwxzv")));
    EXPECT_FALSE(checker.HasErrors(QStringLiteral("qwxzv THe")));
    EXPECT_TRUE(checker.Errors(QStringLiteral("qwxzv")).empty());
    EXPECT_FALSE(THunspellDictionary::Open(QStringLiteral("/nonexistent.aff"), QStringLiteral("/nonexistent.dic")));
}

// Each option bit is tried against the same text with no bits: capitals, digits and addresses stop
// being checked; soDUalCaps makes "THe" an error; soAbbreviations lets "Qwx." pass but not
// "Qwxzv." (5 letters, over kMaxAbbreviationLength of 4) nor "Qwx" without its full stop.
// HasErrors does not report a repeated word.
TEST(SpellChecker, OptionsDecideWhatIsChecked) {
    REQUIRE_DICTIONARY("en_US");
    struct TCase {
        const char *text;
        unsigned options;
        bool errors;
    } cases[] = {
        {"QWXZV", 0, true},         {"QWXZV", soUpcase, false},
        {"abc123x", 0, true},       {"abc123x", soNumbers, false},
        {"see me@qwxzv.org", 0, true}, {"see me@qwxzv.org", soInternet, false},
        {"THe house", 0, false},    {"THe house", soDUalCaps, true},
        {"etc.", 0, false},         {"Qwx.", 0, true},
        {"Qwx.", soAbbreviations, false}, {"Qwxzv.", soAbbreviations, true}, {"Qwx", soAbbreviations, true},
        {"house house", 0, false},  {"", 0, false},
    };
    TSpellChecker checker;
    checker.AddDictionary(Debian(QStringLiteral("en_US")));
    for (const TCase &c : cases) {
        // Options are replaced, not added, for each row, so no bit carries over to the next.
        checker.SetOptions(c.options);
        EXPECT_EQ(checker.HasErrors(QString::fromUtf8(c.text)), c.errors) << c.text << " " << c.options;
    }
}

// Path(name) names a file in the fixture's directory; Path(QString()) names the directory itself.
class SpellLists : public vtest::TempDirTest {};

// Added words go to the file at once, one UTF-8 line each in the order added, and the same file
// given to the hunspell tool as its -p personal dictionary makes the added word pass while a
// longer variant still fails.
TEST_F(SpellLists, UserWordsPassHereAndInHunspell) {
    REQUIRE_DICTIONARY("en_US");
    const QString user = Path(QStringLiteral("spellcheck.adu"));
    TSpellChecker checker;
    checker.AddDictionary(Debian(QStringLiteral("en_US")));
    ASSERT_TRUE(checker.LoadUserDictionary(user));
    EXPECT_TRUE(checker.HasUserDictionary());
    // Not in the dictionary before being added, so the later pass comes from the user list.
    EXPECT_FALSE(checker.CheckWord(QStringLiteral("Volumbra")));
    ASSERT_TRUE(checker.AddWord(QStringLiteral("Volumbra")));
    ASSERT_TRUE(checker.AddWord(QStringLiteral("\u05E7\u05DC\u05D5\u05D1\u05E0\u05D3")));
    EXPECT_TRUE(checker.CheckWord(QStringLiteral("Volumbra")));
    // The expected bytes are the two words in UTF-8, each closed by "\n", with no count line.
    EXPECT_EQ(vtest::ReadFileBytes(user), QByteArray("Volumbra\n\xD7\xA7\xD7\x9C\xD7\x95\xD7\x91\xD7\xA0\xD7\x93\n"));

    // A fresh checker reads the list back.
    TSpellChecker again;
    again.AddDictionary(Debian(QStringLiteral("en_US")));
    ASSERT_TRUE(again.LoadUserDictionary(user));
    EXPECT_TRUE(again.CheckWord(QStringLiteral("Volumbra")));

    // The tool check is optional: without the program only the checker's side is tested.
    if (vtest::HaveTool(QStringLiteral("hunspell"))) {
        const auto v = HunspellPipe({QStringLiteral("-a"), QStringLiteral("-d"), kHunspellDir + QStringLiteral("en_US"),
                                     QStringLiteral("-p"), user},
                                    {QStringLiteral("Volumbra"), QStringLiteral("Volumbrax")});
        ASSERT_EQ(v.size(), 2u);
        EXPECT_TRUE(v[0].correct);
        EXPECT_FALSE(v[1].correct);
    }
}

// The word list reads "\r\n" endings and empty lines as two words, and neither a failed load nor a
// failed add touches the list or the file.
TEST_F(SpellLists, FailedWriteChangesNothing) {
    const QString user = Path(QStringLiteral("spellcheck.adu"));
    vtest::WriteFileBytes(user, "alpha\r\n\nbeta\n");
    TSpellChecker checker;
    ASSERT_TRUE(checker.LoadUserDictionary(user));
    // The "\r" is dropped and the empty line skipped: "alpha\r\n\nbeta\n" gives two words.
    EXPECT_EQ(checker.UserWords().Words(), (QStringList{"alpha", "beta"}));
    // The file's name taken by a folder: the atomic rename fails.
    const QString blocked = Path(QStringLiteral("blocked.adu"));
    // A folder at the list's name makes the load fail, and the checker then has no user
    // dictionary, though one was loaded before.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    ASSERT_FALSE(checker.LoadUserDictionary(blocked));
    EXPECT_FALSE(checker.HasUserDictionary());
    // A list under a regular file cannot be written at all.
    ASSERT_TRUE(checker.LoadUserDictionary(user + QStringLiteral("/spellcheck.adu")));
    QString error;
    // The add fails with an error and the word stays out, since the list changes only after a
    // write succeeds.
    EXPECT_FALSE(checker.AddWord(QStringLiteral("gamma"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(checker.UserWords().Contains(QStringLiteral("gamma")));
    // The load's result is not checked; this ignore list fails to write in the same way.
    checker.LoadIgnoreList(user + QStringLiteral("/spellchecki.adu"));
    EXPECT_FALSE(checker.IgnoreWord(QStringLiteral("gamma")));
    EXPECT_FALSE(checker.IgnoredWords().Contains(QStringLiteral("gamma")));
    // The original file keeps its "\r\n" and empty line: no failed step rewrote it.
    EXPECT_EQ(vtest::ReadFileBytes(user), QByteArray("alpha\r\n\nbeta\n"));
}

// Reading keeps the first of repeated words, trims them and keeps file order.
TEST_F(SpellLists, RepeatedLinesReadOnceInFileOrder) {
    // A long personal dictionary with every word twice, as merged lists end up.
    QByteArray bytes;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 50000; ++i)
            bytes += "w" + QByteArray::number(i) + (i % 2 ? "\r\n" : " \n");
    const QString file = Path(QStringLiteral("long.adu"));
    vtest::WriteFileBytes(file, bytes);
    TSpellWordList list;
    ASSERT_TRUE(list.Load(file));
    ASSERT_EQ(list.Words().size(), 50000);
    EXPECT_EQ(list.Words().first(), QStringLiteral("w0"));
    EXPECT_EQ(list.Words().last(), QStringLiteral("w49999"));
    EXPECT_TRUE(list.Contains(QStringLiteral("w1234")));
}

// Loading another ignore list replaces the words in use, and loading the first again reads its
// word back from its file.
TEST_F(SpellLists, IgnoreListsBelongToTheirProject) {
    REQUIRE_DICTIONARY("en_US");
    TSpellChecker checker;
    checker.AddDictionary(Debian(QStringLiteral("en_US")));
    const QString a = Path(QStringLiteral("a-spellchecki.adu"));
    const QString b = Path(QStringLiteral("b-spellchecki.adu"));
    ASSERT_TRUE(checker.LoadIgnoreList(a));
    ASSERT_TRUE(checker.IgnoreWord(QStringLiteral("qwxzv")));
    EXPECT_TRUE(checker.CheckWord(QStringLiteral("qwxzv")));
    ASSERT_TRUE(checker.LoadIgnoreList(b));
    EXPECT_FALSE(checker.CheckWord(QStringLiteral("qwxzv")));
    ASSERT_TRUE(checker.LoadIgnoreList(a));
    EXPECT_TRUE(checker.CheckWord(QStringLiteral("qwxzv")));
    // Without a project the list lives for the run only and writes nothing.
    ASSERT_TRUE(checker.LoadIgnoreList(QString()));
    ASSERT_TRUE(checker.IgnoreWord(QStringLiteral("zzyzx")));
    EXPECT_TRUE(checker.CheckWord(QStringLiteral("zzyzx")));
    // Only a's file exists: b had nothing added, so it was never written, and the in-memory list
    // wrote nothing.
    EXPECT_EQ(QDir(Path(QString())).entryList(QDir::Files).size(), 1);
}

// Keeps the text in a QString so every driver edit can be compared as a whole string.
class TStringHost : public TSpellTextHost {
public:
    QString text;
    QString Text() const override { return text; }
    void Replace(int start, int length, const QString &with) override { text.replace(start, length, with); }
};

// Walks one text through every kind of step, then undoes them one by one back to the starting
// text, lists and first stop.
TEST_F(SpellLists, StepDriverChangesIgnoresAddsAndUndoes) {
    REQUIRE_DICTIONARY("en_US");
    TSpellChecker checker;
    checker.AddDictionary(Debian(QStringLiteral("en_US")));
    checker.LoadUserDictionary(Path(QStringLiteral("user.adu")));
    checker.LoadIgnoreList(QString());
    checker.LoadAutoCorrections(Path(QStringLiteral("user.acl")));
    TStringHost host;
    host.text = QStringLiteral("Teh cat sat sat on the hosue. Qwxzv hosue and teh zzyzx.");
    TSpellStepDriver d(checker, host);
    d.Start();

    ASSERT_TRUE(d.Next());
    EXPECT_EQ(d.Current().Text, QStringLiteral("Teh"));
    EXPECT_FALSE(d.Current().Repeated);
    d.AutoCorrect(QStringLiteral("The"));
    // After "Teh" becomes "The" the driver resumes at 3; the second "sat", at 12, follows the
    // first across one blank and is reported as a repeat.
    ASSERT_TRUE(d.Next());
    EXPECT_TRUE(d.Current().Repeated);
    EXPECT_EQ(d.Current().Word.Start, 12);
    // Deleting the repeat takes the blank before it too: " sat" from 11 to 15.
    d.DeleteRepeated();
    EXPECT_EQ(host.text, QStringLiteral("The cat sat on the hosue. Qwxzv hosue and teh zzyzx."));
    ASSERT_TRUE(d.Next());
    EXPECT_EQ(d.Current().Text, QStringLiteral("hosue"));
    // The change also goes into the change-all map, which later replaces the second "hosue"
    // without stopping.
    d.ChangeAll(QStringLiteral("house"));
    ASSERT_TRUE(d.Next());
    EXPECT_EQ(d.Current().Text, QStringLiteral("Qwxzv"));
    ASSERT_TRUE(d.IgnoreAll());
    // The second "hosue" goes by "change all", "teh" by the automatic
    // correction (it was stored for "Teh", so "teh" still asks).
    ASSERT_TRUE(d.Next());
    EXPECT_EQ(d.Current().Text, QStringLiteral("teh"));
    EXPECT_EQ(host.text, QStringLiteral("The cat sat on the house. Qwxzv house and teh zzyzx."));
    // Ignore only passes this place; nothing is stored.
    d.Ignore();
    ASSERT_TRUE(d.Next());
    EXPECT_EQ(d.Current().Text, QStringLiteral("zzyzx"));
    // Add puts "zzyzx" into user.adu, so no error remains and Next returns false.
    ASSERT_TRUE(d.Add());
    EXPECT_FALSE(d.Next());
    EXPECT_TRUE(checker.CheckWord(QStringLiteral("zzyzx")));

    // Undo back to the start, step by step.
    d.Undo(); // add
    EXPECT_FALSE(checker.CheckWord(QStringLiteral("zzyzx")));
    // Undoing the add rewrites the user list file empty rather than removing it.
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("user.adu"))), QByteArray());
    d.Undo(); // ignore
    d.Undo(); // automatic "change all" of the second hosue
    EXPECT_EQ(host.text, QStringLiteral("The cat sat on the house. Qwxzv hosue and teh zzyzx."));
    d.Undo(); // ignore all
    EXPECT_FALSE(checker.CheckWord(QStringLiteral("Qwxzv")));
    d.Undo(); // change all
    d.Undo(); // repeated word
    d.Undo(); // automatic correction
    EXPECT_EQ(host.text, QStringLiteral("Teh cat sat sat on the hosue. Qwxzv hosue and teh zzyzx."));
    // The correction for "Teh" was new, so its undo removed it from the checker.
    EXPECT_TRUE(checker.AutoCorrection(QStringLiteral("Teh")).isEmpty());
    // Seven steps went on the stack and all are undone; the first one's position is 0, so Next
    // stops at "Teh" again.
    EXPECT_FALSE(d.CanUndo());
    ASSERT_TRUE(d.Next());
    EXPECT_EQ(d.Current().Text, QStringLiteral("Teh"));
}

// A corrections file that could not be read (here over the 16 MiB cap, a
// sparse file) is the user's: no correction replaces it with a short list.
TEST_F(SpellLists, UnreadCorrectionsFileIsNeverOverwritten) {
    // One valid line is written first so the unchanged head can be checked afterwards.
    const QString file = Path(QStringLiteral("spellcheck.acl"));
    {
        QFile big(file);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.write("teh\tthe\n") == 8);
        // The size becomes 16777217 bytes, one past the cap, so the size check alone refuses the
        // file.
        ASSERT_TRUE(big.resize(qint64(16) * 1024 * 1024 + 1));
    }
    TSpellChecker checker;
    QString error;
    EXPECT_FALSE(checker.LoadAutoCorrections(file, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // With the file unread the checker refuses any new correction, and the error names the file.
    EXPECT_FALSE(checker.AddAutoCorrection(QStringLiteral("adn"), QStringLiteral("and"), &error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_TRUE(checker.AutoCorrection(QStringLiteral("adn")).isEmpty());
    // Size and first line show the file was not rewritten.
    EXPECT_EQ(QFileInfo(file).size(), qint64(16) * 1024 * 1024 + 1);
    QFile head(file);
    ASSERT_TRUE(head.open(QIODevice::ReadOnly));
    EXPECT_EQ(head.read(8), QByteArray("teh\tthe\n"));
    head.close();

    // Through the dialog's step: the correction is refused, the text kept.
    TStringHost host;
    host.text = QStringLiteral("adn so");
    TSpellStepDriver d(checker, host);
    d.Start();
    // The block runs only when Next stops at a word; the checker has no dictionary here.
    if (d.Next()) {
        EXPECT_FALSE(d.AutoCorrect(QStringLiteral("and"), &error));
        EXPECT_EQ(host.text, QStringLiteral("adn so"));
    }
    EXPECT_EQ(QFileInfo(file).size(), qint64(16) * 1024 * 1024 + 1);

    // A file that reads (or none yet) takes corrections again.
    QFile::remove(file);
    // A missing file reads as empty and the checker takes corrections again, so the next add
    // writes a file of one line.
    EXPECT_TRUE(checker.LoadAutoCorrections(file));
    EXPECT_TRUE(checker.AddAutoCorrection(QStringLiteral("adn"), QStringLiteral("and")));
    EXPECT_EQ(vtest::ReadFileBytes(file), QByteArray("adn\tand\n"));
}

// A correction written by one checker is applied by the next without stopping.
TEST_F(SpellLists, AutomaticCorrectionsPersist) {
    REQUIRE_DICTIONARY("en_US");
    const QString file = Path(QStringLiteral("spellcheck.acl"));
    {
        TSpellChecker checker;
        checker.LoadAutoCorrections(file);
        ASSERT_TRUE(checker.AddAutoCorrection(QStringLiteral("teh"), QStringLiteral("the")));
        // A word holding a tab is refused, since the tab separates word from replacement in the
        // file.
        EXPECT_FALSE(checker.AddAutoCorrection(QStringLiteral("a\tb"), QStringLiteral("c")));
    }
    EXPECT_EQ(vtest::ReadFileBytes(file), QByteArray("teh\tthe\n"));
    TSpellChecker checker;
    checker.AddDictionary(Debian(QStringLiteral("en_US")));
    checker.LoadAutoCorrections(file);
    TStringHost host;
    host.text = QStringLiteral("teh end");
    TSpellStepDriver d(checker, host);
    d.Start();
    // The only error is replaced automatically, so Next finds nothing to ask about; the
    // replacement is still a step that can be undone.
    EXPECT_FALSE(d.Next());
    EXPECT_EQ(host.text, QStringLiteral("the end"));
    EXPECT_TRUE(d.CanUndo());
}

} // namespace
