/*
 * Gives the number field its unit handling and its arrow steps. SetMeasure picks the suffix, the
 * value type and the decimals from a unit code. Step changes the value by one increment inside a
 * busy scope, and reports a change only when the shown text differs. The arrow slots both go
 * through Step. EnterPressed lets the form see Enter first and then applies the chosen Enter
 * behaviour.
 */
#include "controls/edits/zu_spin_edit.h"

#include "controls/common/zu_beep.h"
#include "core/util/units.h"

#include <QPointer>

namespace {

// The unit list of the measure codes; each suffix is a blank and the item.
const char *const kMeasureUnits[] = {"px", "mm", "cm", "''", "pt"};

} // namespace

TZuSpinEdit::TZuSpinEdit(QWidget *parent) : TZuNumberEdit(parent) {
    // measure_ starts at 0, so -1 differs from it and the no-unit branch really runs;
    // SetMeasure(0) here would return at once and leave no suffix set.
    SetMeasure(-1);
    UpdateLayout();
}

void TZuSpinEdit::SetMeasure(int value) {
    if (value == measure_)
        return;
    measure_ = value;
    // Codes outside the table's five entries clear the suffix and set two decimals, but leave the
    // value type as it was.
    if (value < 0 || value > 4) {
        SetValueAdd(QString());
        SetDecimal(2);
        SetIncrement(1);
        return;
    }
    // For example, code 1 gives the suffix " mm".
    SetValueAdd(QLatin1Char(' ') + QLatin1String(kMeasureUnits[value]));
    // Pixels are whole numbers with no decimals; every other unit is a float with two decimals.
    SetValueType(value == mcPixel ? vtInteger : vtFloat);
    SetDecimal(value == mcPixel ? 0 : 2);
    SetIncrement(1);
}

double TZuSpinEdit::ValueAsMM() const { return MeasureToMM(measure_, WorkingResolution, GetValue()); }

void TZuSpinEdit::Step(bool up) {
    if (isReadOnly()) {
        ZuBeep();
        return;
    }
    // Handlers of OnSpin or OnChange may delete the field; the guarded pointer turns null then,
    // and the later steps return instead of touching the deleted object.
    QPointer<TZuSpinEdit> self(this);
    const QString before = text();
    {
        BusyScope busy(this);
        SetValue(StepSpinValue(GetValue(), Increment(), up, MinValue(), MaxValue()));
        emit OnSpin();
    }
    if (!self)
        return;
    // A step that is clamped at the minimum or maximum leaves the text unchanged, so neither the
    // modified flag nor OnChange fires; letter case is ignored in the comparison.
    if (text().compare(before, Qt::CaseInsensitive) != 0) {
        setModified(true);
        emit OnChange();
    }
    if (!self)
        return;
    if (up)
        emit OnTopClick();
    else
        emit OnBottomClick();
}

void TZuSpinEdit::UpClick() { Step(true); }
void TZuSpinEdit::DownClick() { Step(false); }

void TZuSpinEdit::EnterPressed(QKeyEvent *event) {
    // The Enter behaviour is applied only when SendToForm returns true.
    if (!SendToForm(event))
        return;
    switch (enterBehaviour_) {
    case ebTab: focusNextChild(); break;
    case ebExit:
    case ebHighlight:
        // Exit and Highlight both reformat the text and emit OnExit; Highlight then also selects
        // the whole text.
        Reformat();
        emit OnExit();
        if (enterBehaviour_ == ebHighlight)
            selectAll();
        break;
    case ebNone:
    default: break;
    }
}
