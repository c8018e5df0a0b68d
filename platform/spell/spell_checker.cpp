/*
 * Checks words against every added dictionary and keeps a user word list, an ignore list and
 * auto-corrections. The user words are mirrored into each dictionary with Add (in AddDictionary,
 * LoadUserDictionary and AddWord) and taken out with Remove. Auto-corrections live in a hash plus
 * an order list. Each change is written to the file before memory is updated, so a failed write
 * leaves both unchanged. Errors and HasErrors split the text and run IsWordCorrect on each word,
 * which applies the options in a fixed order.
 */
#include "platform/spell/spell_checker.h"

#include "platform/spell/spell_lists_io.h"

namespace {

// True only with no lower-case letter and at least one capital: "NASA2" is true, while "123" and
// "NaSA" are false.
bool AllCapitals(const QString &word) {
    bool letter = false;
    for (const QChar c : word) {
        if (c.isLower())
            return false;
        letter = letter || c.isUpper();
    }
    return letter;
}

// "THe": two capitals, then a small letter.
bool HasDualCaps(const QString &word) {
    // "THe" is true; "THE" and "TH" are false.
    return word.size() >= 3 && word.at(0).isUpper() && word.at(1).isUpper() && word.at(2).isLower();
}

} // namespace

TSpellChecker::TSpellChecker() = default;
TSpellChecker::~TSpellChecker() = default;

void TSpellChecker::AddDictionary(std::unique_ptr<THunspellDictionary> dictionary) {
    if (!dictionary)
        return;
    // The new dictionary gets the current user words, so it accepts the same words as the others.
    for (const QString &w : userWords_.Words())
        dictionary->Add(w);
    dictionaries_.push_back(std::move(dictionary));
}

void TSpellChecker::ClearDictionaries() { dictionaries_.clear(); }

bool TSpellChecker::LoadUserDictionary(const QString &fileName, QString *error) {
    // Old user words come out of every dictionary first, so a word missing from the new file stops
    // being accepted.
    for (const QString &w : userWords_.Words())
        for (auto &d : dictionaries_)
            d->Remove(w);
    hasUserDictionary_ = false;
    TSpellWordList list;
    const bool ok = list.Load(fileName, error);
    if (ok)
        userWords_ = list;
    else
        userWords_.Load(QString());
    // True only when the load succeeded with a non-empty file name.
    hasUserDictionary_ = ok && !fileName.isEmpty();
    for (const QString &w : userWords_.Words())
        for (auto &d : dictionaries_)
            d->Add(w);
    return ok;
}

bool TSpellChecker::AddWord(const QString &word, QString *error) {
    // The dictionaries change only if the list accepted the word.
    if (!userWords_.Add(word, error))
        return false;
    for (auto &d : dictionaries_)
        d->Add(word);
    return true;
}

bool TSpellChecker::RemoveWord(const QString &word, QString *error) {
    if (!userWords_.Remove(word, error))
        return false;
    for (auto &d : dictionaries_)
        d->Remove(word);
    return true;
}

bool TSpellChecker::LoadIgnoreList(const QString &fileName, QString *error) {
    TSpellWordList list;
    if (!list.Load(fileName, error)) {
        ignored_.Load(QString());
        return false;
    }
    ignored_ = list;
    return true;
}

bool TSpellChecker::IgnoreWord(const QString &word, QString *error) { return ignored_.Add(word, error); }
bool TSpellChecker::UnignoreWord(const QString &word, QString *error) { return ignored_.Remove(word, error); }

bool TSpellChecker::LoadAutoCorrections(const QString &fileName, QString *error) {
    corrections_.clear();
    correctionOrder_.clear();
    // The name is kept even when reading fails, so WriteCorrections can name the file in its
    // refusal.
    correctionsFile_ = fileName;
    correctionsUnread_ = false;
    QStringList words, replacements;
    // Without a file name nothing is read and the call succeeds with no corrections.
    if (!fileName.isEmpty() && !ReadAutoCorrections(fileName, words, replacements, error)) {
        // Writing would replace what could not be read: changes are refused.
        correctionsUnread_ = true;
        return false;
    }
    // A word repeated in the file keeps its first place in correctionOrder_, but the last
    // replacement wins: "teh" to "the", then "teh" to "tea", leaves "teh" listed once with "tea".
    for (int i = 0; i < words.size(); ++i) {
        if (!corrections_.contains(words[i]))
            correctionOrder_ << words[i];
        corrections_.insert(words[i], replacements[i]);
    }
    return true;
}

// Known words are written in file order, then new keys in the hash's own, unspecified order.
bool TSpellChecker::WriteCorrections(const QHash<QString, QString> &map, QString *error) const {
    if (correctionsFile_.isEmpty())
        return true;
    if (correctionsUnread_) {
        if (error)
            *error = QStringLiteral("%1 could not be read and is left as it is").arg(correctionsFile_);
        return false;
    }
    QStringList words, replacements;
    for (const QString &w : correctionOrder_)
        if (map.contains(w)) {
            words << w;
            replacements << map.value(w);
        }
    for (auto it = map.begin(); it != map.end(); ++it)
        if (!correctionOrder_.contains(it.key())) {
            words << it.key();
            replacements << it.value();
        }
    return WriteAutoCorrections(correctionsFile_, words, replacements, error);
}

bool TSpellChecker::AddAutoCorrection(const QString &word, const QString &replacement, QString *error) {
    // An empty word, or a tab or newline in either part, is refused before anything is written.
    if (word.isEmpty() || word.contains(QLatin1Char('\t')) || word.contains(QLatin1Char('\n')) ||
        replacement.contains(QLatin1Char('\n')) || replacement.contains(QLatin1Char('\t'))) {
        if (error)
            *error = QStringLiteral("invalid correction");
        return false;
    }
    // Works on a copy; the members change only after the write succeeds.
    QHash<QString, QString> map = corrections_;
    map.insert(word, replacement);
    if (!WriteCorrections(map, error))
        return false;
    corrections_ = map;
    if (!correctionOrder_.contains(word))
        correctionOrder_ << word;
    return true;
}

bool TSpellChecker::RemoveAutoCorrection(const QString &word, QString *error) {
    // An unknown word counts as removed, and nothing is written.
    if (!corrections_.contains(word))
        return true;
    QHash<QString, QString> map = corrections_;
    map.remove(word);
    if (!WriteCorrections(map, error))
        return false;
    corrections_ = map;
    correctionOrder_.removeAll(word);
    return true;
}

bool TSpellChecker::DictionarySpells(const QString &word) const {
    for (const auto &d : dictionaries_)
        if (d->Spell(word))
            return true;
    return false;
}

bool TSpellChecker::CheckWord(const QString &word) const {
    const std::vector<TSpellWord> words = SplitSpellWords(word);
    TSpellWord w;
    // The splitter's word is used only if it spans the whole input. Otherwise the whole input is
    // checked as one word with only HasDigits set.
    if (words.size() == 1 && words.front().Start == 0 && words.front().Length == word.size()) {
        w = words.front();
    } else {
        w.Length = static_cast<int>(word.size());
        for (const QChar c : word)
            w.HasDigits = w.HasDigits || c.isDigit();
    }
    return IsWordCorrect(word, w);
}

bool TSpellChecker::IsWordCorrect(const QString &text, const TSpellWord &w) const {
    // Nothing to check against: nothing is misspelt.
    if (dictionaries_.empty() || w.Length <= 0)
        return true;
    // Checks run in order: addresses, all capitals, digits, ignore list, double capitals,
    // dictionaries, abbreviations. The first check that applies decides the result.
    const QString word = w.Text(text);
    if (w.Address && (options_ & soInternet))
        return true;
    if ((options_ & soUpcase) && AllCapitals(word))
        return true;
    if ((options_ & soNumbers) && w.HasDigits)
        return true;
    if (ignored_.Contains(word))
        return true;
    // With soDUalCaps such a word is always wrong. Otherwise "THe" is also tried as "The", and
    // then as written.
    if (HasDualCaps(word)) {
        if (options_ & soDUalCaps)
            return false;
        QString fixed = word;
        fixed[1] = fixed.at(1).toLower();
        if (DictionarySpells(fixed))
            return true;
    }
    if (DictionarySpells(word))
        return true;
    // Abbreviations: a short word of letters closed by a full stop ("Nr.",
    // "usw."); hunspell itself already accepts a known word with its stop.
    if ((options_ & soAbbreviations) && w.End() < text.size() && text.at(w.End()) == QLatin1Char('.') &&
        !w.HasDigits && !w.Address && word.size() <= kMaxAbbreviationLength)
        return true;
    return false;
}

// Earlier dictionaries' suggestions come first; duplicates are dropped and the total is capped at
// kMaxSpellSuggestions.
QStringList TSpellChecker::Suggestions(const QString &word) const {
    QStringList result;
    for (const auto &d : dictionaries_) {
        for (const QString &s : d->Suggest(word, kMaxSpellSuggestions))
            if (!result.contains(s) && result.size() < kMaxSpellSuggestions)
                result << s;
    }
    return result;
}

// Returns the misspelt words as TSpellWord spans, which index into text.
std::vector<TSpellWord> TSpellChecker::Errors(const QString &text) const {
    std::vector<TSpellWord> errors;
    if (dictionaries_.empty())
        return errors;
    for (const TSpellWord &w : SplitSpellWords(text))
        if (!IsWordCorrect(text, w))
            errors.push_back(w);
    return errors;
}

// Stops at the first misspelt word, unlike Errors.
bool TSpellChecker::HasErrors(const QString &text) const {
    if (dictionaries_.empty())
        return false;
    for (const TSpellWord &w : SplitSpellWords(text))
        if (!IsWordCorrect(text, w))
            return true;
    return false;
}
