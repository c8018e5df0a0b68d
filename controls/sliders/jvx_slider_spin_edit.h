#pragma once
// The numeric field of the colour dialog, the image editor and the style
// editor: spin buttons, a unit after the number, a small arrow button that
// opens a track bar while it is held (the mouse stays with the button and
// its moves are mapped onto the track bar's groove), and an optional gauge
// along the bottom that shows and sets the value.

#include "controls/edits/number_edit.h"

#include <QColor>

#include <memory>

class QSlider;
class QToolButton;
class TJvxSliderSpinEdit;

enum TTrackBarOrientation { trHorizontal, trVertical };

enum TSliderSpinEditOption { sseoNoFocus = 1, sseoNoPopupMenu = 2, sseoNoSpinButtons = 4 };

// The track bar window: always on top, never taking the focus, a slider of
// 0..1000 with ticks above (or left of) its groove.
class TPopupForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThumbLength = 10;
    static constexpr int kPositions = 1000;

    TPopupForm();
    QSlider *TrackBar() const { return trackBar_; }
    void SetOrientation(TTrackBarOrientation orientation, int length);
    // The groove part the thumb's centre moves along, in the window's
    // coordinates: start and length along the track.
    int ChannelStart() const;
    int ChannelLength() const;
    // The thumb's centre for a position, along the track.
    int ThumbCentre(int position) const;

private:
    QSlider *trackBar_;
};

// The value bar along the bottom of the field.
class TJvxSliderGauge : public QWidget {
    Q_OBJECT
public:
    explicit TJvxSliderGauge(TJvxSliderSpinEdit *edit);

    // The start and end of the gauge's range (MinValue..MaxValue unless the
    // gauge has limits of its own).
    double Start() const;
    double End() const;
    // The value's position in pixels (0 when the range is empty).
    int ValuePosition(double value) const;
    // The value of a pointer at X; Start at the left edge and for a gauge
    // too narrow to hold anything.
    double ValueAt(int x) const;
    // The fill colour of a value, between the two gauge colours.
    QColor FillColor(double value) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TJvxSliderSpinEdit *edit_;
    bool dragging_ = false;
};

class TJvxSliderSpinEdit : public TZuNumberEdit {
    Q_OBJECT
public:
    explicit TJvxSliderSpinEdit(QWidget *parent = nullptr);
    ~TJvxSliderSpinEdit() override;

    void SetValue(double value) override;
    void SetMinValue(double value) override;
    void SetMaxValue(double value) override;

    // -1..6 digits after the separator for vtFloat.
    int Decimals() const { return DecimalDigits(); }
    void SetDecimals(int value);

    bool EnterAsTab() const { return enterAsTab_; }
    void SetEnterAsTab(bool value) { enterAsTab_ = value; }
    int Options() const { return options_; }
    void SetOptions(int options);

    bool TrackBarEnabled() const { return trackBarEnabled_; }
    void SetTrackBarEnabled(bool value);
    TTrackBarOrientation TrackBarOrientation() const { return trackBarOrientation_; }
    void SetTrackBarOrientation(TTrackBarOrientation value) { trackBarOrientation_ = value; }
    // 50..300 pixels.
    int TrackBarWidth() const { return trackBarWidth_; }
    void SetTrackBarWidth(int value);
    int TrackBarFrequency() const { return trackBarFrequency_; }
    void SetTrackBarFrequency(int value) { trackBarFrequency_ = value; }
    // Above 0: track bar and gauge values snap to its multiples.
    double IncrementGauge() const { return incrementGauge_; }
    void SetIncrementGauge(double value) { incrementGauge_ = value; }

    bool GaugeVisible() const { return gaugeVisible_; }
    void SetGaugeVisible(bool value);
    int GaugeHeight() const { return gaugeHeight_; }
    void SetGaugeHeight(int value);
    double GaugeMinValue() const { return gaugeMinValue_; }
    void SetGaugeMinValue(double value);
    double GaugeMaxValue() const { return gaugeMaxValue_; }
    void SetGaugeMaxValue(double value);
    double GaugeAroundCenter() const { return gaugeAroundCenter_; }
    void SetGaugeAroundCenter(double value);
    QColor GaugeBeginColor() const { return gaugeBeginColor_; }
    void SetGaugeBeginColor(const QColor &value);
    QColor GaugeEndColor() const { return gaugeEndColor_; }
    void SetGaugeEndColor(const QColor &value);

    TJvxSliderGauge *Gauge() const { return gauge_; }
    QToolButton *ArrowButton() const { return arrowButton_; }
    TPopupForm *PopupForm() const { return popup_.get(); }

    // The track bar position of a value (0..1000).
    int TrackBarPosition(double value) const;
    // The value for a pointer Offset pixels along a channel of Length.
    double TrackBarValue(int offset, int length) const;
    // A value snapped to IncrementGauge.
    double SnapToGauge(double value) const;

    // The track bar as the arrow button drives it: opened by a press at the
    // screen point, moved by the held pointer, closed on release.
    void OpenTrackBar(QPoint globalPress);
    void MoveTrackBar(QPoint global);
    void CloseTrackBar();

public slots:
    void UpClick() override;
    void DownClick() override;

signals:
    void OnBeforeSpin();
    void OnAfterSpin();

protected:
    int ButtonAreaWidth() const override;
    void PlaceButtons(const QRect &area) override;
    int ExtraHeight() const override { return gaugeHeight_; }
    int BottomReserve() const override { return gaugeVisible_ ? gaugeHeight_ : 0; }
    void EnterPressed(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Step(bool up);
    void ValueShown();

    QWidget *buttonPanel_;
    QToolButton *arrowButton_;
    TJvxSliderGauge *gauge_;
    std::unique_ptr<TPopupForm> popup_;
    bool enterAsTab_ = false;
    int options_ = 0;
    bool trackBarEnabled_ = true;
    TTrackBarOrientation trackBarOrientation_ = trHorizontal;
    int trackBarWidth_ = 150;
    int trackBarFrequency_ = 50;
    double incrementGauge_ = 0;
    bool gaugeVisible_ = false;
    int gaugeHeight_ = 5;
    double gaugeMinValue_ = 0;
    double gaugeMaxValue_ = 0;
    double gaugeAroundCenter_ = 0;
    QColor gaugeBeginColor_;
    QColor gaugeEndColor_ = QColor(255, 0, 0);
};
