#pragma once
// The text editor's ruler: marks in millimetres, centimetres or inches at
// the zoom the editor shows its text at, counted from a zero position (the
// text box's leading edge), with the box's width set apart. In a mirrored
// form it counts from the right.

#include <QWidget>

enum TRulerUnit { ruMillimetres, ruCentimetres, ruInches };

// The ruler's unit for a stored measure code (1 mm, 2 cm, 3 inch, 4 pt,
// 0 px): points and pixels show millimetres.
TRulerUnit RulerUnitForMeasure(int measure);

class TRsRuler : public QWidget {
    Q_OBJECT
public:
    explicit TRsRuler(QWidget *parent = nullptr);

    TRulerUnit Unit() const { return unit_; }
    void SetUnit(TRulerUnit value);
    // Per cent of the printed size.
    int Scale() const { return scale_; }
    void SetScale(int percent);
    // Pixels from the leading edge to the ruler's 0.
    int ZeroPosition() const { return zero_; }
    void SetZeroPosition(int pixels);
    // The text box's width in millimetres (0: none shown).
    double BoxWidth() const { return boxWidth_; }
    void SetBoxWidth(double mm);
    // The screen's pixels per inch the ruler measures with (the screen's by default).
    double Dpi() const;
    void SetDpi(double dpi) { dpi_ = dpi; update(); }

    // Screen pixels of one millimetre at the scale.
    double PixelsPerMM() const;
    // The x of a length from the zero, in the ruler's own coordinates.
    double PositionOf(double mm) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TRulerUnit unit_ = ruMillimetres;
    int scale_ = 100;
    int zero_ = 0;
    double boxWidth_ = 0;
    double dpi_ = 0;
};
