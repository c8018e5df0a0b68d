#pragma once
// The e-mail field of the order and share forms: it takes only the
// characters of an address (typed or pasted, always in lower case), checks
// the address when the field is left and has the user type it a second time
// to confirm it.

#include "controls/edits/zu_line_edit.h"

class TZuEmailEdit : public TZuLineEdit {
    Q_OBJECT
public:
    explicit TZuEmailEdit(QWidget *parent = nullptr);

    // Letters, digits and "@_.-".
    static bool IsEmailChar(QChar c);
    // One "@" with something before it; after it more than 3 characters with
    // a "." but no "@." or ".."; a last part of 2 to 63 letters.
    static bool IsValidEmail(const QString &address);

    bool CanCheck = true;
    // Shown in the confirmation dialog and after a refused address (none when empty).
    QString MessageCompare;
    QString MessageError;

    // True once the address was accepted; cleared by any change.
    bool Valid() const { return valid_; }
    QString ConfirmedText() const { return confirmed_; }

    // What leaving the field does (also called by focus loss): true when the
    // field may be left.
    bool CheckOnExit();

signals:
    void OnChange();
    void OnClick();

protected:
    bool AcceptTypedChar(QChar c, Qt::KeyboardModifiers modifiers) override;
    TPasteAnswer AcceptPaste(const QString &text) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void TextChanged(const QString &text);

    bool valid_ = false;
    QString confirmed_;
    bool checking_ = false;
};
