/*
 * A numeric line edit with an up-down button pair whose text is the only store of its value:
 * GetValue parses the text with format_, and SetValue writes it back. Each format setter reads the
 * value under the old format, changes format_ and writes the value again. UpdateLayout sets the
 * minimum height and places the buttons at the right, or at the left when right-justified, with
 * text margins that keep typing clear of them. Keys, focus changes and button clicks drive
 * stepping, reformatting and the dialog keys.
 */
#include "controls/edits/number_edit.h"

#include "controls/common/zu_beep.h"
#include "controls/edits/zu_up_down.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>

TZuNumberEdit::TZuNumberEdit(QWidget *parent) : TZuLineEdit(parent) {
    upDown_ = new TZuUpDown(this);
    upDown_->setObjectName(QStringLiteral("UpDown"));
    connect(upDown_, &TZuUpDown::OnClick, this, &TZuNumberEdit::UpDownClick);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!Busy())
            emit OnChange();
    });
    setText(QStringLiteral("0"));
    // A field made on a form that is mirrored already got no change notice.
    if (layoutDirection() == Qt::RightToLeft)
        alignment_ = taRightJustify;
    setAlignment(QtAlignmentOf(alignment_));
    UpdateLayout();
}

TZuNumberEdit::~TZuNumberEdit() {
    // No change notices while the children go.
    ++busy_;
}

double TZuNumberEdit::GetValue() const { return ReadSpinValue(text(), format_); }

void TZuNumberEdit::SetValue(double value) {
    const QString t = SpinValueText(value, format_);
    // Writing only a text that differs spares a textChanged, and so an OnChange, when the value
    // shows the same.
    if (t != text())
        setText(t);
}

void TZuNumberEdit::Reformat() { SetValue(GetValue()); }

void TZuNumberEdit::SetValueType(TValueType type) {
    const double v = GetValue();
    format_.ValueType = type;
    if (type != vtFloat)
        increment_ = NormalizeSpinIncrement(increment_, type);
    SetValue(v);
}

void TZuNumberEdit::SetMinValue(double value) { format_.MinValue = value; }
void TZuNumberEdit::SetMaxValue(double value) { format_.MaxValue = value; }

void TZuNumberEdit::SetIncrement(double value) {
    increment_ = format_.ValueType == vtFloat ? value : NormalizeSpinIncrement(value, format_.ValueType);
}

void TZuNumberEdit::SetValueAdd(const QString &value) {
    const double v = GetValue();
    format_.ValueAdd = value;
    SetValue(v);
}

void TZuNumberEdit::SetDecimalDigits(int digits) {
    const double v = GetValue();
    format_.Decimal = digits;
    SetValue(v);
}

void TZuNumberEdit::SetAlignment(TAlignment value) {
    alignment_ = value;
    setAlignment(QtAlignmentOf(value));
    UpdateLayout();
}

bool TZuNumberEdit::IsValidChar(QChar key) const {
    // With the editor disabled, backspace and every printable code (32 and up) are refused, so
    // only stepping changes the value. Other control codes still go to IsValidSpinChar.
    if (!editorEnabled_ && (key.unicode() == 8 || key.unicode() >= 32))
        return false;
    return IsValidSpinChar(key, format_.ValueType, text());
}

bool TZuNumberEdit::AcceptTypedChar(QChar c, Qt::KeyboardModifiers) { return IsValidChar(c); }

int TZuNumberEdit::MinimumFieldHeight() const {
    const int system = QFontMetrics(QApplication::font()).height();
    const int own = fontMetrics().height();
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // For example, with a frame of 1 and both fonts 16 high: 4 + 4 + 16 + 1 = 25, plus
    // ExtraHeight.
    return 4 * border + qMin(system, own) / 4 + own + 1 + ExtraHeight();
}

int TZuNumberEdit::ButtonAreaWidth() const { return upDown_->ButtonWidth(); }

void TZuNumberEdit::PlaceButtons(const QRect &area) { upDown_->setGeometry(area); }

void TZuNumberEdit::UpdateLayout() {
    setMinimumHeight(MinimumFieldHeight());
    const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int bw = ButtonAreaWidth();
    const int bottom = BottomReserve();
    // The buttons fill the height inside the top and bottom frames, less BottomReserve, and never
    // go below 0. A 30-high field with a frame of 2 and no reserve gives 26.
    const int h = qMax(0, height() - 2 * fw - bottom);
    // Right-justified puts the buttons just inside the left frame, with a left text margin of
    // bw+1; otherwise they sit at the right, with a right margin of bw+2.
    if (alignment_ == taRightJustify) {
        PlaceButtons(QRect(fw, fw, bw, h));
        setTextMargins(bw + 1, 0, 0, bottom);
    } else {
        PlaceButtons(QRect(width() - fw - bw, fw, bw, h));
        setTextMargins(0, 0, bw + 2, bottom);
    }
}

void TZuNumberEdit::UpDownClick(TUDBtnType button) {
    // A button click takes the focus only for a field that may be focused, accepts Tab focus and
    // lacks the focus now.
    if (canFocus_ && focusPolicy() & Qt::TabFocus && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    if (button == btNext)
        UpClick();
    else
        DownClick();
}

bool TZuNumberEdit::SendToForm(QKeyEvent *event) {
    // Handling the copy in the parent may delete this field, so the guard reports whether it still
    // exists afterwards.
    QPointer<TZuNumberEdit> self(this);
    if (QWidget *parent = parentWidget()) {
        // Key events travel up the parents until the window, as a dialog key.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
        QCoreApplication::sendEvent(parent, &copy);
    }
    return !self.isNull();
}

void TZuNumberEdit::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Arrows with Ctrl or Alt, or with the arrow keys switched off, fall through to the line
        // edit.
        if (arrowKeys_ && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            event->accept();
            if (event->key() == Qt::Key_Up)
                UpClick();
            else
                DownClick();
            return;
        }
        break;
    case Qt::Key_Escape:
        event->accept();
        SendToForm(event);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        EnterPressed(event);
        return;
    default: break;
    }
    TZuLineEdit::keyPressEvent(event);
}

void TZuNumberEdit::focusInEvent(QFocusEvent *event) {
    TZuLineEdit::focusInEvent(event);
    Reformat();
    // Selects all only when the focus does not come with a held left button, so a click can still
    // place the cursor.
    if (autoSelect_ && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TZuNumberEdit::focusOutEvent(QFocusEvent *event) {
    // Reformats before OnExit, so a handler sees the rewritten text: 500 with a maximum of 100
    // reads back as 100.
    Reformat();
    emit OnExit();
    TZuLineEdit::focusOutEvent(event);
}

void TZuNumberEdit::resizeEvent(QResizeEvent *event) {
    TZuLineEdit::resizeEvent(event);
    UpdateLayout();
}

void TZuNumberEdit::changeEvent(QEvent *event) {
    TZuLineEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::LayoutDirectionChange:
        // A mirrored form puts the buttons on the left; the number keeps its
        // own left-to-right reading.
        SetAlignment(layoutDirection() == Qt::RightToLeft ? taRightJustify : taLeftJustify);
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange: UpdateLayout(); break;
    default: break;
    }
}
