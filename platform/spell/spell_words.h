#pragma once
// Words of a text as the spelling checker sees them. A word is a run of
// letters, combining marks and digits (Unicode categories, so Hebrew points
// and non-BMP letters stay inside); an apostrophe (' or U+2019), a Hebrew
// geresh (U+05F3) or gershayim (U+05F4), or a plain ' or " standing between
// two word characters joins the run ("don't", "צה\"ל"); a geresh or a plain
// ' right after a Hebrew letter ends the word with it ("ג׳"). A stretch of
// non-blank text holding "@", "://" or starting with "www." is one address.

#include <QString>

#include <vector>

struct TSpellWord {
    int Start = 0;   // UTF-16 offset in the text
    int Length = 0;  // UTF-16 units
    bool Address = false;
    bool HasDigits = false;
    QString Text(const QString &text) const { return text.mid(Start, Length); }
    int End() const { return Start + Length; }
};

std::vector<TSpellWord> SplitSpellWords(const QString &text);
// The word that holds or touches Position (the caret), or none (Length 0).
TSpellWord SpellWordAt(const QString &text, int position);
// Number of words (addresses count as one).
int CountSpellWords(const QString &text);
