#pragma once
// The colour button of the panels and dialogs (text, background, spine,
// effect and grid colours): a swatch of its colour that opens the colour
// pop-up below it; and the same interface without a button, for inline
// property editors.

#include "controls/colors/zu_color_popup.h"
#include "platform/graphics32/bitmap32.h"

#include <QToolButton>

#include <functional>

// What both share: the colour (ARGB), its texts and the choice through the
// colour pop-up. A "no colour" answer becomes transparent.
class TZuColorChoice {
public:
    virtual ~TZuColorChoice() = default;

    TColor32 Color() const { return color_; }
    virtual void SetColor(TColor32 value) { color_ = value; }
    // "#FF" and the six digits of red, green and blue.
    QString ColorHex() const;
    // The colour without alpha as a Windows colour, and back (system colours
    // resolved, made opaque).
    TColor ColorWin() const;
    void SetColorWin(TColor value);
    TZuColorPopupOptions Options = 0;

protected:
    // Opens the pop-up below Anchor; true (colour taken) when one was chosen.
    bool Choose(QWidget *anchor);

private:
    TColor32 color_ = 0xFF000000;
};

class TZuColorButton2 : public QToolButton, public TZuColorChoice {
    Q_OBJECT
public:
    explicit TZuColorButton2(QWidget *parent = nullptr);

    // Nothing when the colour is the same and there is a swatch; otherwise
    // stores it and draws the swatch: (height - 7) pixels square, framed.
    void SetColor(TColor32 value) override;
    // The swatch as drawn.
    QImage Swatch() const { return swatch_; }
    // A form's own chooser (its pick event): when set, a click runs it on
    // the colour as a Windows colour instead of the pop-up; true when a
    // colour was chosen, which the button then takes.
    std::function<bool(TColor &Color)> OnColorPick;

signals:
    void OnColorSelect();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ButtonClick();
    void UpdateSwatch();

    QImage swatch_;
};

class TZuColorButtonHelper : public QWidget, public TZuColorChoice {
    Q_OBJECT
public:
    explicit TZuColorButtonHelper(QWidget *parent = nullptr);

    // Opens the colour pop-up below Anchor (the helper itself when none);
    // true when a colour was chosen, after OnColorSelect.
    bool Execute(QWidget *anchor = nullptr);

signals:
    void OnColorSelect();
};
