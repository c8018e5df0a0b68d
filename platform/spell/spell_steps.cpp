/*
 * Walks a host's text from a position, stopping at each word the checker rejects or that repeats
 * the word before it, and applying the change-all map or the checker's automatic corrections on
 * the way without stopping. Next sets the current word and each action on it clears it, so the
 * order is Start, Next, one action, Next. Each action and each automatic replacement pushes one
 * TStep holding its text edits, list changes and the position before it; Undo pops the last one,
 * reverts its edits, takes back its list changes and returns to that position. The text is read
 * from the host anew on every pass, since each edit shifts offsets.
 */
#include "platform/spell/spell_steps.h"

namespace {

// Only a gap of spaces or tabs joins a repeat: "sat sat" does, while "sat, sat", a line break or
// no gap at all does not.
bool OnlyBlanks(const QString &text, int from, int to) {
    if (to <= from)
        return false;
    for (int i = from; i < to; ++i)
        if (text.at(i) != QLatin1Char(' ') && text.at(i) != QLatin1Char('\t'))
            return false;
    return true;
}

} // namespace

TSpellStepDriver::TSpellStepDriver(TSpellChecker &checker, TSpellTextHost &host)
    : checker_(checker), host_(host) {}

// Negative positions become 0. The change-all map and the undo history belong to one walk and are
// cleared.
void TSpellStepDriver::Start(int position) {
    position_ = qMax(0, position);
    autoAt_ = -1;
    hasCurrent_ = false;
    current_ = {};
    changeAll_.clear();
    undo_.clear();
}

// The range is clamped to the text (start 12 in a 10-character text becomes an insertion at 10),
// and the replaced text is kept so Undo can turn New.size() characters back into Old.
void TSpellStepDriver::Apply(TStep &step, int start, int length, const QString &with) {
    const QString text = host_.Text();
    start = qBound(0, start, static_cast<int>(text.size()));
    length = qBound(0, length, static_cast<int>(text.size()) - start);
    step.Edits.push_back({start, text.mid(start, length), with});
    host_.Replace(start, length, with);
}

// The repeat test comes before the spelling test, so a correct word is still reported when it
// repeats; addresses and words with digits never count, and case is ignored, so "The the" stops.
bool TSpellStepDriver::Next() {
    hasCurrent_ = false;
    for (;;) {
        const QString text = host_.Text();
        const std::vector<TSpellWord> words = SplitSpellWords(text);
        bool replaced = false;
        for (size_t i = 0; i < words.size(); ++i) {
            const TSpellWord &w = words[i];
            if (w.Start < position_)
                continue;
            const QString word = w.Text(text);
            if (i > 0 && !w.Address && !w.HasDigits && !words[i - 1].Address &&
                OnlyBlanks(text, words[i - 1].End(), w.Start) &&
                words[i - 1].Text(text).compare(word, Qt::CaseInsensitive) == 0) {
                current_ = {w, word, true};
                position_ = w.Start;
                hasCurrent_ = true;
                return true;
            }
            if (checker_.IsWordCorrect(text, w))
                continue;
            // A change-all entry wins over a stored correction; both are looked up by the exact
            // text.
            QString automatic = changeAll_.value(word);
            if (automatic.isEmpty())
                automatic = checker_.AutoCorrection(word);
            // One automatic replacement per place: a replacement that is
            // itself replaced (or the same word) is asked about instead.
            if (!automatic.isEmpty() && automatic != word && w.Start != autoAt_) {
                TStep step;
                step.Position = w.Start;
                Apply(step, w.Start, w.Length, automatic);
                undo_.push_back(std::move(step));
                // Look at the replacement again: it may repeat the word before.
                position_ = w.Start;
                autoAt_ = w.Start;
                replaced = true;
                // Offsets after the edit are stale, so the for loop is left and the text split
                // again.
                break;
            }
            current_ = {w, word, false};
            position_ = w.Start;
            hasCurrent_ = true;
            return true;
        }
        if (!replaced) {
            // No word left: the position moves to the end, so a later Next on unchanged text
            // returns false at once.
            position_ = static_cast<int>(text.size());
            return false;
        }
    }
}

// Pushes a step with no edits so that Undo comes back to this word.
void TSpellStepDriver::Ignore() {
    if (!hasCurrent_)
        return;
    TStep step;
    step.Position = position_;
    undo_.push_back(step);
    position_ = current_.Word.End();
    hasCurrent_ = false;
}

// Records the word for undo only if this call put it in the list, so undo never removes an earlier
// entry; a failed write pushes no step.
bool TSpellStepDriver::IgnoreAll(QString *error) {
    if (!hasCurrent_)
        return false;
    const bool had = checker_.IgnoredWords().Contains(current_.Text);
    if (!checker_.IgnoreWord(current_.Text, error))
        return false;
    TStep step;
    step.Position = position_;
    if (!had)
        step.Ignored = current_.Text;
    undo_.push_back(step);
    position_ = current_.Word.End();
    hasCurrent_ = false;
    return true;
}

void TSpellStepDriver::Change(const QString &replacement) {
    if (!hasCurrent_)
        return;
    TStep step;
    step.Position = position_;
    Apply(step, current_.Word.Start, current_.Word.Length, replacement);
    undo_.push_back(std::move(step));
    // Resumes after the replacement so it is not checked again: "Teh" at 0 changed to "The"
    // resumes at 3.
    position_ = current_.Word.Start + static_cast<int>(replacement.size());
    hasCurrent_ = false;
}

// The first replacement given for a word stays in the map; the mapping is recorded on the Change
// step, so one Undo reverts both.
void TSpellStepDriver::ChangeAll(const QString &replacement) {
    if (!hasCurrent_)
        return;
    const QString word = current_.Text;
    Change(replacement);
    if (!changeAll_.contains(word)) {
        changeAll_.insert(word, replacement);
        undo_.back().ChangedAll = word;
    }
}

void TSpellStepDriver::DeleteRepeated() {
    if (!hasCurrent_ || !current_.Repeated)
        return;
    const QString text = host_.Text();
    int start = current_.Word.Start;
    // The blanks before the repeat go with it: "sat sat" with the second at 12 removes " sat" from
    // 11.
    while (start > 0 && (text.at(start - 1) == QLatin1Char(' ') || text.at(start - 1) == QLatin1Char('\t')))
        --start;
    TStep step;
    step.Position = position_;
    Apply(step, start, current_.Word.End() - start, QString());
    undo_.push_back(std::move(step));
    position_ = start;
    hasCurrent_ = false;
}

// Needs no current word; the position follows the clamped start of the edit.
void TSpellStepDriver::ReplaceRange(int start, int length, const QString &replacement) {
    TStep step;
    step.Position = position_;
    Apply(step, start, length, replacement);
    undo_.push_back(std::move(step));
    position_ = step.Edits.back().Start + static_cast<int>(replacement.size());
    hasCurrent_ = false;
}

// A repeated word cannot be added.
bool TSpellStepDriver::Add(QString *error) {
    if (!hasCurrent_ || current_.Repeated)
        return false;
    const bool had = checker_.UserWords().Contains(current_.Text);
    if (!checker_.AddWord(current_.Text, error))
        return false;
    TStep step;
    step.Position = position_;
    if (!had)
        step.Added = current_.Text;
    undo_.push_back(step);
    position_ = current_.Word.End();
    hasCurrent_ = false;
    return true;
}

// The correction is stored before the text changes, so a refused store (an unread corrections
// file, say) leaves the text as it was. Undo removes the correction only when it was new; an
// existing one stays.
bool TSpellStepDriver::AutoCorrect(const QString &replacement, QString *error) {
    if (!hasCurrent_ || current_.Repeated)
        return false;
    const QString word = current_.Text;
    const bool had = !checker_.AutoCorrection(word).isEmpty();
    if (!checker_.AddAutoCorrection(word, replacement, error))
        return false;
    Change(replacement);
    if (!had)
        undo_.back().Corrected = word;
    return true;
}

// Edits are reverted newest first so each one's Start still holds. The results of the list calls
// are not checked. The current word is cleared, so Next must run before another action.
void TSpellStepDriver::Undo() {
    if (undo_.empty())
        return;
    TStep step = std::move(undo_.back());
    undo_.pop_back();
    for (auto it = step.Edits.rbegin(); it != step.Edits.rend(); ++it)
        host_.Replace(it->Start, static_cast<int>(it->New.size()), it->Old);
    // List changes are taken back as far as their files allow.
    if (!step.Ignored.isEmpty())
        checker_.UnignoreWord(step.Ignored);
    if (!step.Added.isEmpty())
        checker_.RemoveWord(step.Added);
    if (!step.Corrected.isEmpty())
        checker_.RemoveAutoCorrection(step.Corrected);
    if (!step.ChangedAll.isEmpty())
        changeAll_.remove(step.ChangedAll);
    position_ = step.Position;
    hasCurrent_ = false;
}
