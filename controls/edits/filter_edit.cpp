/*
 * Decides per character whether the field's class takes it. The same check is applied to single
 * typed keys and to pasted text, and a paste is refused whole when any character fails or when it
 * is empty.
 */
#include "controls/edits/filter_edit.h"

#include <cstring>

namespace {

const char kDigits[] = "0123456789";
const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Only codes 1 to 127 are looked up; NUL is kept out because strchr would match it against the
// set's terminator.
bool InLatin(const char *set, QChar c) {
    return c.unicode() < 128 && c.unicode() != 0 && std::strchr(set, char(c.unicode())) != nullptr;
}

} // namespace

TFilterEdit::TFilterEdit(QWidget *parent) : TZuLineEdit(parent) {}

bool TFilterEdit::IsAllowed(QChar c) const {
    switch (filter_) {
    case fltNone: return true;
    case fltNotAllow: return !filterString_.contains(c);
    default: break;
    }
    // Code 8 (backspace) and the extra characters pass for every class except fltNone and
    // fltNotAllow, which already returned above.
    if (c.unicode() == 8 || filterExtra_.contains(c))
        return true;
    switch (filter_) {
    case fltNumeric: return InLatin(kDigits, c);
    case fltAlpha: return InLatin(kLetters, c);
    case fltAlphaNumeric: return InLatin(kLetters, c) || InLatin(kDigits, c);
    case fltFloat: return InLatin(kDigits, c) || InLatin("-+,.", c);
    case fltOptional: return filterString_.contains(c);
    default: return true;
    }
}

bool TFilterEdit::AcceptTypedChar(QChar c, Qt::KeyboardModifiers modifiers) {
    // Ctrl combinations go on to the shortcuts; the paste itself is checked.
    if (filter_ == fltNone || (modifiers & Qt::ControlModifier) || c == u'\r')
        return true;
    return IsAllowed(c);
}

TZuLineEdit::TPasteAnswer TFilterEdit::AcceptPaste(const QString &text) {
    if (filter_ == fltNone)
        return TPasteAnswer::Accept;
    // No text on the clipboard counts as one that cannot be read.
    if (text.isEmpty())
        return TPasteAnswer::Refuse;
    for (const QChar c : text)
        if (!IsAllowed(c))
            return TPasteAnswer::Refuse;
    return TPasteAnswer::Accept;
}
