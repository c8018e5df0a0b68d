#pragma once
// The two gauge pop-ups: TZuGaugePopup (on TfmDropDown) of the style
// editors, and TZuSliderPopup (on TZuDropDownForm) that the slider edit and
// the slider button drop down, with an optional label below the gauge.

#include "controls/dropdown/drop_down.h"

#include <functional>

class QLabel;
class TZuGauge;

class TZuGaugePopup : public TfmDropDown {
    Q_OBJECT
public:
    explicit TZuGaugePopup(QWidget *parent = nullptr);
    TZuGauge *Gauge() const { return gauge_; }
    // Standing upright: the pop-up 20 x 152 and its gauge vertical.
    void SetVertical(bool value);

private:
    TZuGauge *gauge_;
};

class TZuSliderPopup : public TZuDropDownForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 108;

    explicit TZuSliderPopup(QWidget *parent = nullptr);
    TZuGauge *Gauge() const { return gauge_; }
    QLabel *GaugeLabel() const { return label_; }

    // Shows or hides the label; the pop-up is 10 pixels higher with it.
    bool GaugeLabelVisible() const { return labelVisible_; }
    void SetGaugeLabelVisible(bool value);

private:
    TZuGauge *gauge_;
    QLabel *label_;
    bool labelVisible_ = false;
};

// The left edge of a slider pop-up centred below a point at X: 8 pixels
// from the screen's right edge when it would pass it, 8 from the left when
// it would start before the screen.
int SliderPopupLeft(int x, const QRect &screen);
// Where a slider pop-up opens below a control: under the middle of its
// bottom row.
QPoint SliderPopupPosition(const QWidget *control);

// Opens a slider pop-up below Control with its gauge at Value in Min..Max,
// lets Prepare set it up, and runs it until it closes; Moved gets every new
// position, First telling the gesture's first move. The pop-up has no
// parent, so the control may go while it is open (Moved then stops).
void RunSliderPopup(QWidget *control, int min, int max, int value,
                    const std::function<void(TZuSliderPopup &popup)> &prepare,
                    const std::function<void(TZuSliderPopup &popup, int position, bool first)> &moved);
