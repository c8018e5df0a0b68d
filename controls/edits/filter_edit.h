#pragma once
// A one-line field that takes only the characters of one class, typed or
// pasted: port numbers, transfer codes, colour codes.

#include "controls/edits/zu_line_edit.h"

enum TFilter { fltNone, fltNumeric, fltAlpha, fltAlphaNumeric, fltFloat, fltNotAllow, fltOptional };

class TFilterEdit : public TZuLineEdit {
    Q_OBJECT
public:
    explicit TFilterEdit(QWidget *parent = nullptr);

    TFilter Filter() const { return filter_; }
    void SetFilter(TFilter value) { filter_ = value; }
    // The characters of fltOptional, or the forbidden ones of fltNotAllow.
    QString FilterString() const { return filterString_; }
    void SetFilterString(const QString &value) { filterString_ = value; }
    // Characters taken besides the class (every class but fltNotAllow).
    QString FilterExtra() const { return filterExtra_; }
    void SetFilterExtra(const QString &value) { filterExtra_ = value; }

    // True when the class takes C (backspace always; fltNone everything).
    bool IsAllowed(QChar c) const;

protected:
    bool AcceptTypedChar(QChar c, Qt::KeyboardModifiers modifiers) override;
    TPasteAnswer AcceptPaste(const QString &text) override;

private:
    TFilter filter_ = fltNone;
    QString filterString_;
    QString filterExtra_;
};
