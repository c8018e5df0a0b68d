#pragma once
// The numeric field of the dialogs and panels: sizes, positions, counts,
// percentages. With Measure set it shows a length in one of the program's
// units and hands it back in millimetres (ValueAsMM).

#include "controls/edits/number_edit.h"

enum TEnterBehaviour { ebNone, ebTab, ebExit, ebHighlight };

class TZuSpinEdit : public TZuNumberEdit {
    Q_OBJECT
public:
    explicit TZuSpinEdit(QWidget *parent = nullptr);

    int Decimal() const { return DecimalDigits(); }
    void SetDecimal(int value) { SetDecimalDigits(value); }

    // -1 none, 0 px, 1 mm, 2 cm, 3 inch, 4 pt; sets the unit, the value
    // type, the decimals and the step.
    int Measure() const { return measure_; }
    void SetMeasure(int value);
    // The value converted from Measure to millimetres at the working
    // resolution.
    double ValueAsMM() const;

    TEnterBehaviour EnterBehaviour() const { return enterBehaviour_; }
    void SetEnterBehaviour(TEnterBehaviour value) { enterBehaviour_ = value; }

public slots:
    void UpClick() override;
    void DownClick() override;

protected:
    void EnterPressed(QKeyEvent *event) override;

private:
    void Step(bool up);

    int measure_ = 0;
    TEnterBehaviour enterBehaviour_ = ebNone;
};
