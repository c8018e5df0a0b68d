#pragma once
// What the two numeric fields with spin buttons (TZuSpinEdit and
// TJvxSliderSpinEdit) have in common: the value behind the text, typing
// checked against the value type, the value rewritten (and so limited) on
// entering and leaving the field, arrow keys stepping, the buttons kept
// inside the frame, and the layout direction turned into an alignment
// (the number itself always reads left to right).

#include "controls/common/control_types.h"
#include "controls/edits/spin_value.h"
#include "controls/edits/zu_line_edit.h"

#include "controls/edits/zu_up_down.h"

class TZuNumberEdit : public TZuLineEdit {
    Q_OBJECT
public:
    explicit TZuNumberEdit(QWidget *parent = nullptr);
    ~TZuNumberEdit() override;

    double GetValue() const;
    virtual void SetValue(double value);
    double Value() const { return GetValue(); }

    TValueType ValueType() const { return format_.ValueType; }
    void SetValueType(TValueType type);
    double MinValue() const { return format_.MinValue; }
    virtual void SetMinValue(double value);
    double MaxValue() const { return format_.MaxValue; }
    virtual void SetMaxValue(double value);
    double Increment() const { return increment_; }
    void SetIncrement(double value);
    QString ValueAdd() const { return format_.ValueAdd; }
    void SetValueAdd(const QString &value);
    const TSpinValueFormat &Format() const { return format_; }

    bool ArrowKeys() const { return arrowKeys_; }
    void SetArrowKeys(bool value) { arrowKeys_ = value; }
    bool EditorEnabled() const { return editorEnabled_; }
    void SetEditorEnabled(bool value) { editorEnabled_ = value; }
    bool CanFocus() const { return canFocus_; }
    void SetCanFocus(bool value) { canFocus_ = value; }
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool value) { autoSelect_ = value; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);

    TZuUpDown *UpDown() const { return upDown_; }

    // The smallest height that shows the font: 4 frame widths, a quarter of
    // the smaller of the system's and the field's text height, the field's
    // text height and 1, plus ExtraHeight.
    int MinimumFieldHeight() const;

    virtual bool IsValidChar(QChar key) const;

public slots:
    virtual void UpClick() = 0;
    virtual void DownClick() = 0;

signals:
    void OnChange();
    void OnSpin();
    void OnTopClick();
    void OnBottomClick();
    void OnExit();

protected:
    // Sets the decimals used by vtFloat.
    void SetDecimalDigits(int digits);
    int DecimalDigits() const { return format_.Decimal; }
    // Rewrites the text from the current value.
    void Reformat();

    // Width kept free for the buttons, and their placement inside the frame.
    virtual int ButtonAreaWidth() const;
    virtual void PlaceButtons(const QRect &area);
    // Height added to the minimum, and the part of it taken at the bottom
    // (below the text and the buttons) right now.
    virtual int ExtraHeight() const { return 0; }
    virtual int BottomReserve() const { return 0; }
    virtual void EnterPressed(QKeyEvent *event) = 0;
    // The button pair steps; the field takes the focus first when it may.
    void UpDownClick(TUDBtnType button);
    void UpdateLayout();
    // Suppresses change notices while a step rewrites the text.
    bool Busy() const { return busy_ > 0; }
    struct BusyScope {
        explicit BusyScope(TZuNumberEdit *e) : e_(e) { ++e_->busy_; }
        ~BusyScope() { --e_->busy_; }
        TZuNumberEdit *e_;
    };
    // Passes Enter or Esc to the form as a dialog key (the default or cancel
    // button acts); true when the field still exists afterwards.
    bool SendToForm(QKeyEvent *event);

    bool AcceptTypedChar(QChar c, Qt::KeyboardModifiers modifiers) override;
    bool CanEditText() const override { return editorEnabled_; }

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    TZuUpDown *upDown_ = nullptr;

private:
    TSpinValueFormat format_;
    double increment_ = 1;
    bool arrowKeys_ = true;
    bool editorEnabled_ = true;
    bool canFocus_ = true;
    bool autoSelect_ = true;
    TAlignment alignment_ = taLeftJustify;
    int busy_ = 0;
};
