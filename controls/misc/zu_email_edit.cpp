/*
 * Restricts an address field to ASCII letters, digits and "@_.-", keeps its text in lower case,
 * and checks the address when the field is left. focusInEvent records the current text as
 * confirmed, so leaving without a change passes. Any edit clears the confirmation and the valid
 * flag through TextChanged. CheckOnExit then validates the address and, when CanCheck is set, asks
 * for it a second time. A refusal clears the field, and focusOutEvent takes the focus back.
 */
#include "controls/misc/zu_email_edit.h"

#include "core/i18n/message_dlg.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TZuEmailEdit::TZuEmailEdit(QWidget *parent) : TZuLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &TZuEmailEdit::TextChanged);
}

bool TZuEmailEdit::IsEmailChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '@' || u == '_' ||
           u == '.' || u == '-';
}

bool TZuEmailEdit::IsValidEmail(const QString &address) {
    if (address.contains(QLatin1String("@.")) || address.contains(QLatin1String("..")))
        return false;
    if (address.count(u'@') != 1)
        return false;
    for (const QChar c : address)
        if (!IsEmailChar(c))
            return false;
    const qsizetype at = address.indexOf(u'@');
    if (at == 0)
        return false;
    const QString domain = address.mid(at + 1);
    if (domain.size() <= 3 || !domain.contains(u'.'))
        return false;
    const QString last = domain.mid(domain.lastIndexOf(u'.') + 1);
    if (last.size() < 2 || last.size() > 63)
        return false;
    for (const QChar c : last)
        if (!c.isLetter() || c.unicode() > 127)
            return false;
    return true;
}

bool TZuEmailEdit::AcceptTypedChar(QChar c, Qt::KeyboardModifiers) {
    // Codes 8 and 13, backspace and carriage return, pass in addition to the address characters.
    return c.unicode() == 8 || c.unicode() == 13 || IsEmailChar(c);
}

TZuLineEdit::TPasteAnswer TZuEmailEdit::AcceptPaste(const QString &text) {
    if (text.isEmpty())
        return TPasteAnswer::Refuse;
    for (const QChar c : text)
        if (!IsEmailChar(c))
            return TPasteAnswer::Refuse;
    return TPasteAnswer::Accept;
}

void TZuEmailEdit::keyPressEvent(QKeyEvent *event) {
    // Characters of no address are dropped without a sound; Enter passes.
    const QString text = event->text();
    // Paste and Cut shortcuts go to the base class, which checks pasted text through AcceptPaste.
    // Control characters below 32 and code 127 pass as well.
    if (!text.isEmpty() && !event->matches(QKeySequence::Paste) && !event->matches(QKeySequence::Cut)) {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 32 && u != 127 && !IsEmailChar(c)) {
                event->accept();
                return;
            }
        }
    }
    TZuLineEdit::keyPressEvent(event);
}

void TZuEmailEdit::TextChanged(const QString &text) {
    const QString lower = text.toLower();
    if (lower != text) {
        // setText moves the cursor to the end, so the position is saved and put back.
        const int cursor = cursorPosition();
        setText(lower); // comes back here once with the lower-case text
        setCursorPosition(cursor);
        return;
    }
    // Reached for every real change, including the lower-case pass, so the earlier confirmation no
    // longer holds.
    valid_ = false;
    confirmed_.clear();
    emit OnChange();
}

void TZuEmailEdit::focusInEvent(QFocusEvent *event) {
    confirmed_ = text();
    TZuLineEdit::focusInEvent(event);
}

bool TZuEmailEdit::CheckOnExit() {
    // The dialogs below can take the focus away and call back here through focusOutEvent; this
    // flag lets that call pass as leavable.
    if (checking_)
        return true;
    if (text() == confirmed_)
        return true;
    checking_ = true;
    bool leave = true;
    if (CanCheck) {
        const QString address = text();
        // The dialog runs only for a well-formed address and receives it with a case-insensitive
        // comparison; any answer but mrOk refuses.
        const bool ok = IsValidEmail(address) &&
                        LngTypedConfirmDlg(MessageCompare, mtInformation, MsgButtons({mbOK}), 0, address,
                                           Qt::CaseInsensitive) == mrOk;
        if (ok) {
            confirmed_ = address;
            valid_ = true;
            emit OnChange();
        } else {
            if (!MessageError.isEmpty())
                LngMessageDlg(MessageError, mtError, MsgButtons({mbOK}), 0);
            // Clearing runs TextChanged, which emits OnChange with Valid false.
            clear();
            leave = false;
        }
    } else {
        // Without checking, the field may always be left; only the flag records the result.
        valid_ = IsValidEmail(text());
        emit OnChange();
    }
    checking_ = false;
    return leave;
}

void TZuEmailEdit::focusOutEvent(QFocusEvent *event) {
    TZuLineEdit::focusOutEvent(event);
    // The window losing the focus, or a menu opening, is no leaving of the field.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!CheckOnExit())
        setFocus(Qt::OtherFocusReason);
}

void TZuEmailEdit::mouseReleaseEvent(QMouseEvent *event) {
    TZuLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit OnClick();
}
