#pragma once
// Whole values set by typing or with a small slider that drops down like a
// menu: TZuSliderEdit is an editable combo box whose drop-down opens the
// slider pop-up; TZuSliderButton is a tool button that opens it on a press.
//
// One gesture is one undo step for the panels: they send their command in
// OnBeforeSlide and put the following values straight into the element.
// EventPhase says where a change comes from while the events run: 2 during
// OnBeforeSlide, 3 during OnAfterSlide, 4 during OnBeforeInput, 5 during
// OnAfterInput, 0 otherwise.

#include "controls/edits/zu_line_edit.h"

#include <QComboBox>
#include <QToolButton>

#include <functional>

class TZuSliderEdit;
class TZuSliderButton;

// The text typed into a slider edit: backspace, Enter, "+", "-", "." and
// the digits; pastes only whole numbers.
class TZuSliderEditField : public TZuLineEdit {
    Q_OBJECT
public:
    explicit TZuSliderEditField(TZuSliderEdit *owner);

protected:
    bool AcceptTypedChar(QChar c, Qt::KeyboardModifiers modifiers) override;
    TPasteAnswer AcceptPaste(const QString &text) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    TZuSliderEdit *owner_;
};

class TZuSliderEdit : public QComboBox {
    Q_OBJECT
public:
    using TGetValueEvent = std::function<void(TZuSliderEdit *sender, QString &text)>;

    explicit TZuSliderEdit(QWidget *parent = nullptr);

    quint8 EventPhase = 0;

    int MinValue() const { return minValue_; }
    void SetMinValue(int value);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value);
    int Value() const { return value_; }
    // Limited to MinValue..MaxValue; the text is refreshed in any case.
    void SetValue(int value);
    QString ValueAdd() const { return valueAdd_; }
    void SetValueAdd(const QString &value);
    // Replaces the number in the text (the unit still follows).
    void SetOnCustomValue(TGetValueEvent handler);

    // The text read as a whole number, without the unit; Value when it is
    // none.
    int TextValue() const;
    bool PopupOpen() const { return popupOpen_; }

    void showPopup() override;
    void hidePopup() override;

signals:
    void OnChange();
    void OnBeforeInput();
    void OnAfterInput();
    void OnBeforeSlide();
    void OnAfterSlide();
    void OnExit();

private:
    friend class TZuSliderEditField;
    void RefreshText();
    // Enter in the field and leaving it.
    void CommitTyped(bool always);

    TZuSliderEditField *field_;
    int minValue_ = 0;
    int maxValue_ = 0;
    int value_ = 0;
    QString valueAdd_;
    TGetValueEvent onCustomValue_;
    bool popupOpen_ = false;
};

class TZuSliderButton : public QToolButton {
    Q_OBJECT
public:
    using TGetLabelEvent = std::function<void(TZuSliderButton *sender, QString &text)>;

    explicit TZuSliderButton(QWidget *parent = nullptr);

    quint8 EventPhase = 0;

    int MinValue() const { return minValue_; }
    void SetMinValue(int value) { minValue_ = value; }
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value) { maxValue_ = value; }
    int Value() const { return value_; }
    void SetValue(int value) { value_ = value; }
    bool LabelVisible() const { return labelVisible_; }
    void SetLabelVisible(bool value) { labelVisible_ = value; }
    void SetOnGetLabel(TGetLabelEvent handler) { onGetLabel_ = std::move(handler); }
    bool PopupOpen() const { return popupOpen_; }

    // Opens the slider below the button and runs it until it closes.
    void RunSlider();

signals:
    void OnBeforeSlide();
    void OnAfterSlide();
    void OnChange();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int minValue_ = 0;
    int maxValue_ = 10;
    int value_ = 0;
    bool labelVisible_ = false;
    TGetLabelEvent onGetLabel_;
    bool popupOpen_ = false;
};
