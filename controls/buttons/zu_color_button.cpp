/*
 * Keeps a 32-bit colour and converts it to and from the TColor form that the colour popup edits.
 * Choose stores the popup's result and writes "no colour" as alpha 0. TZuColorButton2 shows the
 * colour as a square icon swatch. A click calls OnColorPick if it is set, or Choose otherwise, and
 * emits OnColorSelect only when a colour was accepted. TZuColorButtonHelper runs Choose through
 * Execute, anchored to the given widget or to itself.
 */
#include "controls/buttons/zu_color_button.h"

#include <QPainter>

QString TZuColorChoice::ColorHex() const { return RgbToHexOpaque(ColorWin()); }

TColor TZuColorChoice::ColorWin() const { return RgbToWinColor(color_); }

// The alpha is forced to opaque.
void TZuColorChoice::SetColorWin(TColor value) { SetColor(WinColorToRgb(value) | 0xFF000000u); }

bool TZuColorChoice::Choose(QWidget *anchor) {
    TColor c = ColorWin();
    // The popup edits c in place. On false the colour stays as it was.
    if (!ShowColorPopup(anchor, c, Options))
        return false;
    // "No colour" is a transparent colour, not black.
    if (c == kNoColorChoice)
        SetColor(0x00000000);
    else
        SetColorWin(c);
    return true;
}

TZuColorButton2::TZuColorButton2(QWidget *parent) : QToolButton(parent) {
    connect(this, &QToolButton::clicked, this, &TZuColorButton2::ButtonClick);
    UpdateSwatch();
}

void TZuColorButton2::SetColor(TColor32 value) {
    // The same colour is skipped, but only once a swatch exists, so the first call always builds
    // one.
    if (value == Color() && !swatch_.isNull())
        return;
    TZuColorChoice::SetColor(value);
    UpdateSwatch();
}

void TZuColorButton2::UpdateSwatch() {
    // The swatch side is the height minus 7; for example, a height of 25 gives 18×18. At 7 or less
    // the icon is cleared.
    const int side = height() - 7;
    if (side <= 0) {
        swatch_ = QImage();
        setIcon(QIcon());
        return;
    }
    swatch_ = QImage(side, side, QImage::Format_ARGB32);
    QPainter p(&swatch_);
    if (qAlpha(Color()) == 0) {
        // No colour: white with a red diagonal, not a black swatch.
        p.fillRect(swatch_.rect(), Qt::white);
        p.setPen(Qt::red);
        p.drawLine(side - 1, 0, 0, side - 1);
    } else {
        p.fillRect(swatch_.rect(), QColor(WinColorToRgb(ColorWin())));
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, side - 1, side - 1);
    p.end();
    setIconSize(swatch_.size());
    setIcon(QIcon(QPixmap::fromImage(swatch_)));
}

void TZuColorButton2::resizeEvent(QResizeEvent *event) {
    QToolButton::resizeEvent(event);
    // The swatch is rebuilt only when a height change alters its side.
    if (swatch_.height() != height() - 7)
        UpdateSwatch();
}

void TZuColorButton2::ButtonClick() {
    // A set OnColorPick replaces the popup. When it returns false nothing changes and no signal is
    // sent.
    if (OnColorPick) {
        TColor c = ColorWin();
        if (!OnColorPick(c))
            return;
        SetColorWin(c);
        emit OnColorSelect();
        return;
    }
    if (Choose(this))
        emit OnColorSelect();
}

TZuColorButtonHelper::TZuColorButtonHelper(QWidget *parent) : QWidget(parent) {}

bool TZuColorButtonHelper::Execute(QWidget *anchor) {
    if (!Choose(anchor ? anchor : this))
        return false;
    emit OnColorSelect();
    return true;
}
