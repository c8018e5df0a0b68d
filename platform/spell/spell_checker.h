#pragma once
// The spelling checker of the text editor: hunspell dictionaries, the
// user's own words, the project's ignored words and the automatic
// corrections, with the options of the user setting.
//
// The word lists are UTF-8 files of one word per line (the form `hunspell -p`
// reads as a personal dictionary); the corrections file holds one
// "word<TAB>replacement" line each. A list without a file name lives for the
// run only. A failed write leaves list and file as they were.

#include "platform/spell/hunspell_dictionary.h"
#include "platform/spell/spell_words.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Bits of the user setting [settings] spellcheck.
enum TSpellOption : unsigned {
    soAskOnClose = 1,     // the text editor asks about errors on OK
    soLiveSpelling = 2,
    soUpcase = 4,         // words in capitals are not checked
    soNumbers = 8,        // words holding digits are not checked
    soInternet = 16,      // addresses are not checked
    soAbbreviations = 32, // short words closed by a full stop pass
    soDUalCaps = 64,      // two leading capitals are reported
};

inline constexpr int kMaxSpellSuggestions = 5;
// Longest word taken as an abbreviation when a full stop follows it.
inline constexpr int kMaxAbbreviationLength = 4;

// A word list file: one word per line, UTF-8.
class TSpellWordList {
public:
    // Reads FileName (empty: an in-memory list). A missing file is an empty
    // list; False with Error when the file exists but cannot be read.
    bool Load(const QString &fileName, QString *error = nullptr);
    const QString &FileName() const { return fileName_; }
    const QStringList &Words() const { return words_; }
    bool Contains(const QString &word) const { return set_.contains(word); }
    // Adds and writes the file. False with Error, nothing changed, when the
    // file cannot be written. Adding a word already there is True.
    bool Add(const QString &word, QString *error = nullptr);
    bool Remove(const QString &word, QString *error = nullptr);

private:
    bool Write(const QStringList &words, QString *error) const;
    QString fileName_;
    QStringList words_;
    QSet<QString> set_;
};

class TSpellChecker {
public:
    TSpellChecker();
    ~TSpellChecker();

    void AddDictionary(std::unique_ptr<THunspellDictionary> dictionary);
    void ClearDictionaries();
    int DictionaryCount() const { return static_cast<int>(dictionaries_.size()); }

    unsigned Options() const { return options_; }
    void SetOptions(unsigned options) { options_ = options; }

    // The user dictionary (empty name: none).
    bool LoadUserDictionary(const QString &fileName, QString *error = nullptr);
    bool HasUserDictionary() const { return hasUserDictionary_; }
    const TSpellWordList &UserWords() const { return userWords_; }
    bool AddWord(const QString &word, QString *error = nullptr);
    bool RemoveWord(const QString &word, QString *error = nullptr);

    // The words ignored everywhere in the project (empty name: this run only).
    bool LoadIgnoreList(const QString &fileName, QString *error = nullptr);
    const TSpellWordList &IgnoredWords() const { return ignored_; }
    bool IgnoreWord(const QString &word, QString *error = nullptr);
    bool UnignoreWord(const QString &word, QString *error = nullptr);

    // Automatic corrections (empty name: this run only). When the file
    // cannot be read (damaged, over the size cap) the checker has none, and
    // adding or removing one fails rather than overwrite the file.
    bool LoadAutoCorrections(const QString &fileName, QString *error = nullptr);
    QString AutoCorrection(const QString &word) const { return corrections_.value(word); }
    bool AddAutoCorrection(const QString &word, const QString &replacement, QString *error = nullptr);
    bool RemoveAutoCorrection(const QString &word, QString *error = nullptr);

    // Whether the word of Text passes with the options (Text gives its
    // surroundings: a full stop after it, for abbreviations).
    bool IsWordCorrect(const QString &text, const TSpellWord &word) const;
    bool CheckWord(const QString &word) const;
    // At most kMaxSpellSuggestions, best first, over all dictionaries.
    QStringList Suggestions(const QString &word) const;
    // The words of Text that do not pass.
    std::vector<TSpellWord> Errors(const QString &text) const;
    bool HasErrors(const QString &text) const;

private:
    bool DictionarySpells(const QString &word) const;
    bool WriteCorrections(const QHash<QString, QString> &map, QString *error) const;

    std::vector<std::unique_ptr<THunspellDictionary>> dictionaries_;
    unsigned options_ = 0;
    bool hasUserDictionary_ = false;
    TSpellWordList userWords_;
    TSpellWordList ignored_;
    QString correctionsFile_;
    // The corrections file exists but could not be read: never written.
    bool correctionsUnread_ = false;
    QHash<QString, QString> corrections_;
    QStringList correctionOrder_;
};
