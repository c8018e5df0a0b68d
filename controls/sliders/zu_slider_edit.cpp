/*
 * Provides whole-number input two ways: an editable combo box whose field takes number text and
 * whose drop-down runs the slider pop-up, and a tool button that runs the same pop-up on a left
 * press. Typed text reaches the value through CommitTyped, on Enter or on leaving the field,
 * wrapped in OnBeforeInput and OnAfterInput. Slider moves come back through a callback, with
 * OnBeforeSlide once at the first move and OnAfterSlide after RunSliderPopup returns. PhaseScope
 * sets EventPhase around each of these signals. Each path holds a QPointer to the widget and stops
 * if a handler destroyed it, and popupOpen_ stops the pop-up from opening twice.
 */
#include "controls/sliders/zu_slider_edit.h"

#include "controls/sliders/slider_popups.h"
#include "core/diagnostics/debug_log.h"
#include "core/util/numbers.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include <exception>

namespace {

// EventPhase for the time an event runs.
class PhaseScope {
public:
    // The destructor resets the phase to 0, not to an earlier value, even when a handler throws
    // through the scope.
    PhaseScope(quint8 &phase, quint8 value) : phase_(phase) { phase_ = value; }
    ~PhaseScope() { phase_ = 0; }
    PhaseScope(const PhaseScope &) = delete;
    PhaseScope &operator=(const PhaseScope &) = delete;

private:
    quint8 &phase_;
};

} // namespace

TZuSliderEditField::TZuSliderEditField(TZuSliderEdit *owner) : TZuLineEdit(owner), owner_(owner) {
    setObjectName(QStringLiteral("Field"));
}

bool TZuSliderEditField::AcceptTypedChar(QChar c, Qt::KeyboardModifiers) {
    const char16_t u = c.unicode();
    return u == 8 || u == u'\r' || u == u'+' || u == u'-' || u == u'.' || (u >= u'0' && u <= u'9');
}

TZuLineEdit::TPasteAnswer TZuSliderEditField::AcceptPaste(const QString &text) {
    qint32 v = 0;
    // Only whether the trimmed text parses matters; the parsed number is discarded.
    return ParseIntText(text.trimmed(), v) ? TPasteAnswer::Accept : TPasteAnswer::Refuse;
}

void TZuSliderEditField::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is handled here and not passed on, so the combo box does not act on it; it always
        // commits.
        event->accept();
        owner_->CommitTyped(true);
        return;
    }
    TZuLineEdit::keyPressEvent(event);
}

void TZuSliderEditField::focusOutEvent(QFocusEvent *event) {
    // Opening the slider is no leaving of the field.
    if (event->reason() != Qt::PopupFocusReason)
        owner_->CommitTyped(false);
    TZuLineEdit::focusOutEvent(event);
}

// ---------------------------------------------------------------------------

TZuSliderEdit::TZuSliderEdit(QWidget *parent) : QComboBox(parent) {
    setEditable(true);
    field_ = new TZuSliderEditField(this);
    setLineEdit(field_);
    // NoInsert keeps committed text out of the item list, and with no completer the field shows
    // only what RefreshText or the user wrote.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // OnChange follows every text change, including the ones RefreshText makes.
    connect(field_, &QLineEdit::textChanged, this, &TZuSliderEdit::OnChange);
    RefreshText();
}

void TZuSliderEdit::RefreshText() {
    QString number;
    if (onCustomValue_)
        onCustomValue_(this, number);
    else
        number = QString::number(value_);
    field_->setText(number + valueAdd_);
}

void TZuSliderEdit::SetValue(int value) {
    // An equal value skips the clamp but still rewrites the text; with range 0..10, SetValue(15)
    // stores 10.
    if (value != value_) {
        value = qMax(value, minValue_);
        value = qMin(value, maxValue_);
        value_ = value;
    }
    RefreshText();
}

void TZuSliderEdit::SetMinValue(int value) {
    minValue_ = value;
    // Re-clamps the current value against the new bound.
    SetValue(qMax(value_, value));
}

void TZuSliderEdit::SetMaxValue(int value) {
    maxValue_ = value;
    SetValue(qMin(value_, value));
}

void TZuSliderEdit::SetValueAdd(const QString &value) {
    valueAdd_ = value;
    RefreshText();
}

void TZuSliderEdit::SetOnCustomValue(TGetValueEvent handler) {
    onCustomValue_ = std::move(handler);
    RefreshText();
}

int TZuSliderEdit::TextValue() const {
    QString t = field_->text().trimmed();
    const QString unit = valueAdd_.trimmed();
    // The unit match ignores case; e.g. unit " %" and text "25 %" leave "25", giving 25, while
    // text that does not parse gives the current value.
    if (!unit.isEmpty() && t.endsWith(unit, Qt::CaseInsensitive))
        t.chop(unit.size());
    qint32 v = 0;
    return ParseIntText(t.trimmed(), v) ? v : value_;
}

void TZuSliderEdit::CommitTyped(bool always) {
    // Signal handlers may destroy the widget, so each emit is followed by a check of this pointer.
    QPointer<TZuSliderEdit> self(this);
    const int typed = TextValue();
    // Enter commits even an unchanged value, firing both input signals; leaving the field commits
    // only a change.
    if (always || typed != value_) {
        {
            PhaseScope phase(EventPhase, 4);
            emit OnBeforeInput();
        }
        if (!self)
            return;
        // SetValue clamps and rewrites the text, so typing 250 against a maximum of 100 leaves
        // "100" in the field.
        SetValue(typed);
        {
            PhaseScope phase(EventPhase, 5);
            emit OnAfterInput();
        }
        if (!self)
            return;
    }
    // Enter keeps focus and selects the text for more typing; leaving the field emits OnExit.
    if (always)
        field_->selectAll();
    else
        emit OnExit();
}

void TZuSliderEdit::showPopup() {
    if (popupOpen_)
        return;
    popupOpen_ = true;
    QPointer<TZuSliderEdit> self(this);
    // The callback emits OnBeforeSlide only on the first move, then stores each position through
    // SetValue, which refreshes the text and so emits OnChange.
    RunSliderPopup(this, minValue_, maxValue_, value_, {}, [this](TZuSliderPopup &, int position, bool first) {
        if (first) {
            PhaseScope phase(EventPhase, 2);
            emit OnBeforeSlide();
        }
        SetValue(position);
    });
    // If the widget was destroyed while the pop-up ran, no member is touched.
    if (!self)
        return;
    popupOpen_ = false;
    // Exceptions from closing the drop-down or from OnAfterSlide handlers are logged, not passed
    // on.
    try {
        hidePopup();
        {
            PhaseScope phase(EventPhase, 3);
            emit OnAfterSlide();
        }
        // Focus returns to the field only if the widget survived OnAfterSlide.
        if (self)
            field_->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Slider edit: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void TZuSliderEdit::hidePopup() { QComboBox::hidePopup(); }

// ---------------------------------------------------------------------------

TZuSliderButton::TZuSliderButton(QWidget *parent) : QToolButton(parent) {}

void TZuSliderButton::RunSlider() {
    if (popupOpen_)
        return;
    popupOpen_ = true;
    QPointer<TZuSliderButton> self(this);
    // The label text comes from the handler only when the label is shown and a handler is set.
    const auto refreshLabel = [this](TZuSliderPopup &popup) {
        if (labelVisible_ && onGetLabel_) {
            QString text;
            onGetLabel_(this, text);
            popup.GaugeLabel()->setText(text);
        }
    };
    // The lambdas capture locals by reference; RunSliderPopup runs until the pop-up closes, so
    // they stay valid for every call.
    RunSliderPopup(
        this, minValue_, maxValue_, value_,
        [&](TZuSliderPopup &popup) {
            popup.SetGaugeLabelVisible(labelVisible_);
            refreshLabel(popup);
        },
        [&](TZuSliderPopup &popup, int position, bool first) {
            if (first) {
                PhaseScope phase(EventPhase, 2);
                emit OnBeforeSlide();
            }
            // The position is stored as it comes, without the clamp SetValue does, and OnChange
            // follows each move.
            value_ = position;
            refreshLabel(popup);
            emit OnChange();
        });
    if (!self)
        return;
    popupOpen_ = false;
    PhaseScope phase(EventPhase, 3);
    emit OnAfterSlide();
}

void TZuSliderButton::mousePressEvent(QMouseEvent *event) {
    // The button shows no pressed state for this press.
    if (event->button() == Qt::LeftButton) {
        // A left press is consumed before the base class sees it, so the button never goes down.
        event->accept();
        if (!popupOpen_)
            RunSlider();
        return;
    }
    QToolButton::mousePressEvent(event);
}

void TZuSliderButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        // The matching release is consumed too, so no click comes from it.
        event->accept();
        return;
    }
    QToolButton::mouseReleaseEvent(event);
}

// Double-clicks are dropped, so the second click neither reaches the button nor opens the slider
// again.
void TZuSliderButton::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
