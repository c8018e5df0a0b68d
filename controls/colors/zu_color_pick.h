#pragma once
// The program's full colour dialog: a colour wheel, the installation's
// colours, the user's own colours (kept in the user settings), numeric
// fields for red, green, blue and hue, saturation, lightness, an HTML code,
// the old and the new colour side by side, and a screen pipette.

#include "core/util/colors.h"

#include <QDialog>

#include <initializer_list>
#include <memory>

namespace Ui {
class ZuColorPick;
}

class QPushButton;
class QToolButton;
class TColorGrid;
class TColorWheel;
class TFilterEdit;
class TJvxSliderSpinEdit;
class TLanguageSource;
class TXShape;
class TZuPipette;
struct TColorValue;

class TZuColorPick : public QDialog {
    Q_OBJECT
public:
    explicit TZuColorPick(QWidget *parent = nullptr);
    ~TZuColorPick() override;

    TColorWheel *ColorWheel;
    TColorGrid *ColorGridSource;
    TColorGrid *ColorGridUser;
    TJvxSliderSpinEdit *editR, *editG, *editB, *editH, *editS, *editL;
    TFilterEdit *editHTMLCode;
    TXShape *XShapeOld;
    TXShape *XShapeNew;
    QToolButton *sbtColorPick;
    QPushButton *btOK, *btCancel, *btHelp, *btAdd;
    TZuPipette *Pipette;
    TLanguageSource *LNGSource;

    // The wheel takes the colour, the old swatch shows it, the fields follow.
    void SetStartColor(TColor Color);
    TColor CurrentColor() const;

public slots:
    void ColorWheelChange();
    void EditRGBHSV(QObject *Sender);
    void btAddClick();
    void btHelpClick() {}
    void sbtColorPickClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    void ColorGridUserColorSelect(TColorGrid *Sender, const TColorValue &Color, Qt::MouseButton Button);
    void ColorGridUserFillRequest(TColorGrid *Sender, TColorValue &Color, bool &Cancel);
    void PipetteEnded();
    void ShowHtmlCode(TColor Color);

    std::unique_ptr<Ui::ZuColorPick> ui_;
    bool updating_ = false;
};

// Shows the dialog modally on Color; with OK, Color becomes the chosen colour,
// the user colours are stored and the result is true.
bool ShowColorPickDialog(TColor &Color);

// The number fields of a colour form (red, green, blue, hue, saturation,
// lightness: whole numbers 0..255 without gauges) and its HTML code field
// (capitals, at most "#" and six hexadecimal digits).
void SetUpColorFields(std::initializer_list<TJvxSliderSpinEdit *> Channels, TFilterEdit *HTMLCode);
