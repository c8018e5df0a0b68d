#pragma once
// The small editors the style property tree puts into a value cell: font
// style buttons, the anchor buttons, the colour field with its colour and
// transparency pop-ups, and the three number fields of lengths, shifts and
// scales.

#include "controls/edits/zu_spin_edit.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QPainter;
class QToolButton;

namespace ZuStyleEditor {

// The cell of a picture strip (16 x 16 frames); null when there is none.
QImage StripCell(const QString &Strip, int Cell);
// The style strips' names.
inline constexpr const char *kFormatStrip = "ZUSTYLEEDITOR_FORMAT";
inline constexpr const char *kAlignmentHStrip = "ZUSTYLEEDITOR_ALIGNMENTH";
inline constexpr const char *kAlignmentVStrip = "ZUSTYLEEDITOR_ALIGNMENTV";
inline constexpr const char *kColorWheelPicture = "ZUSTYLEEDITOR_COLORWHEEL";
inline constexpr const char *kTransparencyPicture = "ZUSTYLEEDITOR_TRANSPARENCY";
inline constexpr int kEditButtonSize = 17;
// The gap between the horizontal and the vertical anchor buttons.
inline constexpr int kAnchorGroupGap = 9;

// Bold, italic and underline as three flat buttons; Value holds the bits
// 1, 2 and 4. Cell i of the format strip shows a style that is set, cell
// i + 3 one that is not.
class TZuFontStyleEdit : public QWidget {
    Q_OBJECT
public:
    explicit TZuFontStyleEdit(QWidget *parent = nullptr);

    int Value() const { return value_; }
    void SetValue(int value);
    QToolButton *Button(int index) const { return buttons_[index]; }
    // The width of the three buttons.
    static int NaturalWidth() { return 3 * kEditButtonSize; }

signals:
    void Changed();

private:
    void UpdatePictures();

    QToolButton *buttons_[3];
    int value_ = 0;
};

// Start, middle and end as flat buttons, a row for the horizontal anchor
// and one for the vertical, 9 pixels apart; Mode 1 shows the horizontal
// row, 2 the vertical one, 3 both. The current value's button stays down.
class TZuAlignmentEdit : public QWidget {
    Q_OBJECT
public:
    explicit TZuAlignmentEdit(QWidget *parent = nullptr);

    int Mode() const { return mode_; }
    void SetMode(int value);
    // 0 start, 1 middle, 2 end.
    int Horizontal() const { return horizontal_; }
    void SetHorizontal(int value);
    int Vertical() const { return vertical_; }
    void SetVertical(int value);
    // Buttons 0..2 horizontal, 3..5 vertical.
    QToolButton *Button(int index) const { return buttons_[index]; }
    int NaturalWidth() const;

signals:
    void Changed();

private:
    void Place();
    void UpdateDown();

    QToolButton *buttons_[6];
    int mode_ = 1;
    int horizontal_ = 0;
    int vertical_ = 0;
};

// A colour swatch with a button for the colour pop-up and, for a colour
// with an opacity, one for a vertical transparency gauge (0..100) that
// drops down below the field. Below full opacity the swatch is the colour
// over a white and light grey checkerboard.
class TZuColorEdit : public QWidget {
    Q_OBJECT
public:
    explicit TZuColorEdit(QWidget *parent = nullptr);

    QRgb Color() const { return color_; }
    void SetColor(QRgb value);
    double Opacity() const { return opacity_; }
    void SetOpacity(double value);
    bool OpacityVisible() const { return opacityVisible_; }
    void SetOpacityVisible(bool value);

    QToolButton *WheelButton() const { return wheel_; }
    QToolButton *TransparencyButton() const { return transparency_; }
    // Where the swatch is drawn.
    QRect SwatchRect() const;

    // The colour pop-up below the wheel button; the gauge below the field.
    void ChooseColor();
    void ChooseOpacity();

signals:
    void Changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Place();

    QToolButton *wheel_;
    QToolButton *transparency_;
    QRgb color_ = 0xFF000000;
    double opacity_ = 1;
    bool opacityVisible_ = false;
};

// Draws a colour swatch as the field and the tree show it: over the
// checkerboard when Opacity is below 1, crossed for no colour.
void DrawColorSwatch(QPainter &Painter, const QRect &Box, std::optional<unsigned> Rgb, double Opacity);

// The number fields, all with decimals; the lengths in a measure.
class TZuWidthEdit : public TZuSpinEdit {
    Q_OBJECT
public:
    explicit TZuWidthEdit(QWidget *parent = nullptr, int measure = 1);
};

class TZuTranslateEdit : public TZuSpinEdit {
    Q_OBJECT
public:
    explicit TZuTranslateEdit(QWidget *parent = nullptr, int measure = 1);
};

class TZuScaleEdit : public TZuSpinEdit {
    Q_OBJECT
public:
    explicit TZuScaleEdit(QWidget *parent = nullptr);
};

} // namespace ZuStyleEditor
