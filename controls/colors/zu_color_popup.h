#pragma once
// The quick colour choice that drops down below a colour button or an
// inline property editor: the program's 160 colours, a row of the user's own
// colours, an optional bar for no colour, a screen pipette and a button that
// opens the full colour dialog.

#include "controls/dropdown/drop_down.h"
#include "core/util/colors.h"

#include <memory>

namespace Ui {
class ZuColorPopup;
}

class QToolButton;
class TColorGrid;
class TLanguageSource;
class TXShape;
class TZuPipette;
struct TColorValue;

// The answer of the pop-up when no colour was chosen (not clNone).
inline constexpr TColor kNoColorChoice = 0x20000000;

// Flags of ShowColorPopup.
enum TZuColorPopupOption { cpoNoColorBar = 1, cpoNoPipette = 2, cpoNoColorDialog = 4 };
using TZuColorPopupOptions = int;

class TZuColorPopup : public TfmDropDown {
    Q_OBJECT
public:
    explicit TZuColorPopup(QWidget *parent = nullptr);
    ~TZuColorPopup() override;

    QToolButton *sbtNoColor;
    TColorGrid *ColorGridDefault;
    TColorGrid *ColorGridCustom;
    QToolButton *sbtColorPick;
    QToolButton *sbtColorWheel;
    TXShape *Shape;
    TZuPipette *Pipette;
    TLanguageSource *LNGSource;

    TColor Color() const { return color_; }
    void SetColor(TColor value) { color_ = value; }
    // Shows and places the parts for the flags of ShowColorPopup.
    void Arrange(TZuColorPopupOptions Flags);
    // The top-left corner of the pop-up for a control: below it, moved left
    // or above it to stay inside the work area.
    QPoint PlaceFor(QWidget *Control, const QRect &WorkArea) const;

public slots:
    void sbtNoColorClick();
    void sbtColorWheelClick();
    void sbtColorPickClick();

protected:
    bool KeepsOutsideClicks() const override;
    void hideEvent(QHideEvent *event) override;

private:
    void ColorGridDefaultColorSelect(TColorGrid *Sender, const TColorValue &Color, Qt::MouseButton Button);
    void Choose(TColor color);

    std::unique_ptr<Ui::ZuColorPopup> ui_;
    TColor color_ = clNone;
    bool closing_ = false;
};

// Opens the pop-up below Control and waits; true (and Color set, possibly to
// kNoColorChoice) when a colour was chosen.
bool ShowColorPopup(QWidget *Control, TColor &Color, TZuColorPopupOptions Flags);
