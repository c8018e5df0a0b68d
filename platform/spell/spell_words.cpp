/*
 * Splits a text into the words the spelling checker looks at, reading code points so that a
 * surrogate pair stays whole. SplitSpellWords first cuts the text at blanks. A token that looks
 * like an address becomes one word, with the punctuation around it trimmed. Any other token has
 * its word runs picked out by ScanWord, and the characters between them are skipped. SpellWordAt
 * and CountSpellWords both run the whole split again on every call.
 */
#include "platform/spell/spell_words.h"

namespace {

// A high surrogate followed by a low one is read as one code point of 2 units. Any other unit,
// including a lone surrogate, is returned as itself with 1 unit, so a scan always moves forward.
char32_t CodePointAt(const QString &text, int i, int *units) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *units = 1;
    return c.unicode();
}

// Marks count as word characters, so Hebrew points stay inside a word. Punctuation, symbols and
// separators end it.
bool IsWordChar(char32_t cp) {
    switch (QChar::category(cp)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// The range runs from alef to tav and includes the final forms.
bool IsHebrewLetter(char32_t cp) { return cp >= 0x05D0 && cp <= 0x05EA; }
bool IsDigit(char32_t cp) { return QChar::category(cp) == QChar::Number_DecimalDigit; }

bool IsBlank(QChar c) { return c.isSpace(); }

bool LooksLikeAddress(const QString &token) {
    return token.contains(QLatin1Char('@')) || token.contains(QLatin1String("://")) ||
           token.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

// Trims punctuation that surrounds an address in running text.
void TrimAddress(const QString &text, int &start, int &end) {
    static const QString leading = QStringLiteral("(<[\"'\u201C\u2018");
    static const QString trailing = QStringLiteral(".,;:!?)>]\"'\u201D\u2019");
    while (start < end && leading.contains(text.at(start)))
        ++start;
    while (end > start && trailing.contains(text.at(end - 1)))
        --end;
}

// The word that starts at i (a word character), up to its end.
int ScanWord(const QString &text, int i, bool &hasDigits) {
    const int n = text.size();
    char32_t previous = 0;
    while (i < n) {
        int units = 1;
        const char32_t cp = CodePointAt(text, i, &units);
        if (IsWordChar(cp)) {
            hasDigits = hasDigits || IsDigit(cp);
            previous = cp;
            i += units;
            continue;
        }
        // The apostrophe and the quote looked at here are single units, which is why reading the
        // next character at i + 1 is right.
        const bool apostrophe = cp == U'\'' || cp == 0x2019 || cp == 0x05F3;
        const bool quote = cp == U'"' || cp == 0x05F4;
        if (!apostrophe && !quote)
            break;
        int nextUnits = 1;
        const char32_t next = i + 1 < n ? CodePointAt(text, i + 1, &nextUnits) : 0;
        const bool nextIsWord = next != 0 && IsWordChar(next);
        // Inner apostrophes join any letters; quotes join Hebrew letters only
        // (gershayim of an acronym), so a quoted English word stays apart.
        if (nextIsWord && (apostrophe || (IsHebrewLetter(previous) && IsHebrewLetter(next)) ||
                           cp == 0x05F4)) {
            // Joining example: in "don't", the ' has 'n' before it and 't' after it, so the scan
            // goes on and yields one word of 5 units.
            previous = cp;
            i += 1;
            continue;
        }
        // A geresh closing a Hebrew abbreviation or numeral belongs to it.
        if (!nextIsWord && (cp == 0x05F3 || cp == 0x05F4 || cp == U'\'') && IsHebrewLetter(previous))
            i += 1;
        break;
    }
    return i;
}

} // namespace

std::vector<TSpellWord> SplitSpellWords(const QString &text) {
    std::vector<TSpellWord> words;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        if (IsBlank(text.at(i))) {
            ++i;
            continue;
        }
        // The blank-separated token first: an address is one word.
        int tokenEnd = i;
        while (tokenEnd < n && !IsBlank(text.at(tokenEnd)))
            ++tokenEnd;
        const QString token = text.mid(i, tokenEnd - i);
        if (LooksLikeAddress(token)) {
            int start = i, end = tokenEnd;
            TrimAddress(text, start, end);
            // A token that trims to nothing gives no word.
            if (end > start) {
                TSpellWord w;
                w.Start = start;
                w.Length = end - start;
                w.Address = true;
                words.push_back(w);
            }
            i = tokenEnd;
            continue;
        }
        while (i < tokenEnd) {
            int units = 1;
            const char32_t cp = CodePointAt(text, i, &units);
            // Hyphens and other non-word characters inside a token are stepped over, so
            // "well-known" gives two words.
            if (!IsWordChar(cp)) {
                i += units;
                continue;
            }
            TSpellWord w;
            w.Start = i;
            const int end = ScanWord(text, i, w.HasDigits);
            w.Length = end - i;
            words.push_back(w);
            i = end;
        }
    }
    return words;
}

TSpellWord SpellWordAt(const QString &text, int position) {
    for (const TSpellWord &w : SplitSpellWords(text)) {
        // End() is included so that a caret just after the last letter still finds the word. The
        // words come in order, so the search stops at the first word that starts after the
        // position.
        if (position >= w.Start && position <= w.End())
            return w;
        if (w.Start > position)
            break;
    }
    return {};
}

int CountSpellWords(const QString &text) { return static_cast<int>(SplitSpellWords(text).size()); }
