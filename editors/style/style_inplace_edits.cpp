/*
 * Builds the small editors that sit in a value cell: flat 17-pixel tool buttons with icons cut
 * from 16-pixel picture strips, a bold/italic/underline bit editor, an anchor editor with one or
 * two rows of three buttons, a colour swatch field with colour and opacity pop-ups, and three spin
 * fields that differ only in range, step and decimals. Each button editor and the colour field
 * keep their own value and redraw from it after every setter. They emit Changed only on a user
 * click or a pop-up choice, never from a setter. Strip images are cached by name for the program's
 * life. The swatch painter is shared with the tree's cell painting, so a closed cell and an open
 * field draw the colour alike.
 */
#include "editors/style/style_inplace_edits.h"

#include "controls/colors/zu_color_popup.h"
#include "controls/common/crossed_box.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/sliders/slider_popups.h"
#include "controls/sliders/zu_gauge.h"
#include "core/util/colors.h"
#include "core/util/drawing.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

#include <cmath>

namespace ZuStyleEditor {

namespace {

// The button takes no focus, so a click does not pull the focus away from the editor widget, which
// itself takes strong focus. The fixed square size is the unit that the placement in Place and
// NaturalWidth counts with.
QToolButton *FlatButton(QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(kEditButtonSize, kEditButtonSize);
    b->setIconSize(QSize(16, 16));
    return b;
}

// Gives an empty icon when the strip is missing or the cell lies outside it, so a bad index shows
// a blank button rather than failing.
QIcon CellIcon(const QString &strip, int cell) {
    const QImage image = StripCell(strip, cell);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

// Each strip name is loaded and converted only on its first call and then kept in a static cache,
// including a strip that failed to load, whose null image is cached too. Cell n is the 16-pixel
// column starting at x = 16n. For example, cell 2 of a 96-wide strip covers x 32..47, while cell 6
// would need 112 pixels and so gives a null image. The height is cut to 16 at most.
QImage StripCell(const QString &Strip, int Cell) {
    InitControlsResources();
    static QHash<QString, QImage> strips;
    auto it = strips.find(Strip);
    if (it == strips.end())
        it = strips.insert(Strip, LoadBitmapResource(Strip).convertToFormat(QImage::Format_ARGB32));
    const QImage &strip = *it;
    if (strip.isNull() || Cell < 0 || (Cell + 1) * 16 > strip.width())
        return {};
    return strip.copy(Cell * 16, 0, 16, qMin(16, strip.height()));
}

// ---------------------------------------------------------------------------

TZuFontStyleEdit::TZuFontStyleEdit(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    const char *names[] = {"sbtBold", "sbtItalic", "sbtUnderline"};
    // Button i stands for bit 1 << i (bold 1, italic 2, underline 4) and is placed one button
    // width after the previous one.
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = FlatButton(this);
        buttons_[i]->setObjectName(QLatin1String(names[i]));
        buttons_[i]->setCheckable(true);
        buttons_[i]->move(i * kEditButtonSize, 0);
        connect(buttons_[i], &QToolButton::clicked, this, [this, i](bool down) {
            // A click changes only that button's bit. For example, value 5 (bold and underline)
            // with italic pressed becomes 7, and unpressing bold then gives 6.
            value_ = down ? value_ | (1 << i) : value_ & ~(1 << i);
            UpdatePictures();
            emit Changed();
        });
    }
    UpdatePictures();
}

void TZuFontStyleEdit::SetValue(int value) {
    // Bits above the three styles are dropped, so 13 becomes 5. No Changed is emitted here.
    value_ = value & 7;
    UpdatePictures();
}

void TZuFontStyleEdit::UpdatePictures() {
    for (int i = 0; i < 3; ++i) {
        const bool set = value_ & (1 << i);
        buttons_[i]->setChecked(set);
        // The checked state and the picture are both redrawn from value_, so they always agree.
        buttons_[i]->setIcon(CellIcon(QLatin1String(kFormatStrip), set ? i : i + 3));
    }
}

// ---------------------------------------------------------------------------

TZuAlignmentEdit::TZuAlignmentEdit(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    const char *names[] = {"sbtStart", "sbtMiddle", "sbtEnd", "sbtTop", "sbtCentre", "sbtBottom"};
    for (int i = 0; i < 6; ++i) {
        buttons_[i] = FlatButton(this);
        buttons_[i]->setObjectName(QLatin1String(names[i]));
        buttons_[i]->setCheckable(true);
        // Buttons 0..2 take cells 0..2 of the horizontal strip, and buttons 3..5 take the same
        // cells of the vertical strip.
        buttons_[i]->setIcon(CellIcon(QLatin1String(i < 3 ? kAlignmentHStrip : kAlignmentVStrip), i % 3));
        connect(buttons_[i], &QToolButton::clicked, this, [this, i] {
            // A click picks that button's value within its row. UpdateDown then re-checks the row,
            // so clicking a button that is already down keeps it down instead of toggling it off,
            // as a checkable button would.
            if (i < 3)
                horizontal_ = i;
            else
                vertical_ = i - 3;
            UpdateDown();
            emit Changed();
        });
    }
    Place();
    UpdateDown();
}

void TZuAlignmentEdit::SetMode(int value) {
    // Only the low two bits count. Mode 0 hides all six buttons and gives a natural width of 0.
    mode_ = value & 3;
    Place();
}

void TZuAlignmentEdit::SetHorizontal(int value) {
    // Out-of-range values are clamped, for example -1 to 0 and 7 to 2.
    horizontal_ = qBound(0, value, 2);
    UpdateDown();
}

void TZuAlignmentEdit::SetVertical(int value) {
    vertical_ = qBound(0, value, 2);
    UpdateDown();
}

int TZuAlignmentEdit::NaturalWidth() const {
    const bool h = mode_ & 1, v = mode_ & 2;
    // Mode 1 or 2 gives 3 × 17 = 51 pixels. Mode 3 gives 51 + 51 + 9 = 111.
    return (h ? 3 * kEditButtonSize : 0) + (v ? 3 * kEditButtonSize : 0) + (h && v ? kAnchorGroupGap : 0);
}

void TZuAlignmentEdit::Place() {
    const bool h = mode_ & 1, v = mode_ & 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int width = NaturalWidth();
    // The vertical row starts after the horizontal row plus the gap when both show, or at 0 when
    // it stands alone.
    const int verticalStart = h ? 3 * kEditButtonSize + kAnchorGroupGap : 0;
    for (int i = 0; i < 6; ++i) {
        const bool shown = i < 3 ? h : v;
        buttons_[i]->setVisible(shown);
        const int x = i < 3 ? i * kEditButtonSize : verticalStart + (i - 3) * kEditButtonSize;
        // The buttons keep their order; the rows start from the right in a
        // right-to-left cell.
        buttons_[i]->move(rtl ? width - x - kEditButtonSize : x, 0);
    }
}

void TZuAlignmentEdit::UpdateDown() {
    for (int i = 0; i < 6; ++i)
        buttons_[i]->setChecked(i < 3 ? i == horizontal_ : i - 3 == vertical_);
}

// ---------------------------------------------------------------------------

void DrawColorSwatch(QPainter &Painter, const QRect &Box, std::optional<unsigned> Rgb, double Opacity) {
    // An empty box draws nothing. A missing colour draws the crossed box with a white fill instead
    // of a swatch.
    if (Box.isEmpty())
        return;
    if (!Rgb) {
        DrawCrossedBox(Painter, Box, kCrossedBoxFrame, 0xFFFFFFFF, kCrossedBoxFrame);
        return;
    }
    if (Opacity < 1) {
        // The checkerboard uses 4-pixel squares counted from the box's own corner. Squares at the
        // right and bottom edges are cut to the box.
        for (int y = Box.top(); y <= Box.bottom(); y += 4)
            for (int x = Box.left(); x <= Box.right(); x += 4) {
                const bool dark = (((x - Box.left()) / 4) + ((y - Box.top()) / 4)) & 1;
                Painter.fillRect(QRect(x, y, 4, 4).intersected(Box), dark ? QColor(0xCC, 0xCC, 0xCC) : Qt::white);
            }
    }
    // Any alpha in the argument is replaced: the colour is first made opaque, then given the
    // clamped opacity as alpha. For example, 0.5 gives round(127.5) = 128.
    QColor c = QColor::fromRgb(QRgb(*Rgb) | 0xFF000000u);
    c.setAlpha(int(std::lround(std::clamp(Opacity, 0.0, 1.0) * 255)));
    Painter.fillRect(Box, c);
    Painter.setPen(QColor(0x80, 0x80, 0x80));
    // The frame is drawn one pixel short at the right and bottom, because a pen-drawn rectangle
    // covers one pixel more than the rect it is given.
    Painter.drawRect(Box.adjusted(0, 0, -1, -1));
}

TZuColorEdit::TZuColorEdit(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    InitControlsResources();
    wheel_ = FlatButton(this);
    wheel_->setObjectName(QStringLiteral("sbtColorWheel"));
    wheel_->setIcon(QIcon(QPixmap::fromImage(LoadBitmapResource(QLatin1String(kColorWheelPicture)))));
    transparency_ = FlatButton(this);
    transparency_->setObjectName(QStringLiteral("sbtTransparency"));
    transparency_->setIcon(QIcon(QPixmap::fromImage(LoadBitmapResource(QLatin1String(kTransparencyPicture)))));
    // The transparency button starts hidden until SetOpacityVisible shows it. Place runs last
    // because it moves both buttons.
    transparency_->hide();
    connect(wheel_, &QToolButton::clicked, this, &TZuColorEdit::ChooseColor);
    connect(transparency_, &QToolButton::clicked, this, &TZuColorEdit::ChooseOpacity);
    Place();
}

void TZuColorEdit::SetColor(QRgb value) {
    // The stored colour is always opaque. Opacity is kept apart in opacity_.
    color_ = value | 0xFF000000u;
    update();
}

void TZuColorEdit::SetOpacity(double value) {
    opacity_ = std::clamp(value, 0.0, 1.0);
    update();
}

void TZuColorEdit::SetOpacityVisible(bool value) {
    opacityVisible_ = value;
    transparency_->setVisible(value);
    Place();
}

QRect TZuColorEdit::SwatchRect() const {
    // Leaves 2 pixels round the swatch plus room for one or two buttons on the side where they
    // stand. For example, a 100 × 20 field with the gauge button gives 100 − 34 − 4 = 62 pixels
    // wide, starting at x 2 (x 36 right to left), and 16 high. A field too small gives a null
    // rect, which DrawColorSwatch skips.
    const int buttons = kEditButtonSize * (opacityVisible_ ? 2 : 1);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect r(rtl ? buttons + 2 : 2, 2, width() - buttons - 4, height() - 4);
    return r.width() > 0 && r.height() > 0 ? r : QRect();
}

void TZuColorEdit::Place() {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int top = (height() - kEditButtonSize) / 2;
    // The buttons fill inwards from the trailing edge: the wheel button outermost, the
    // transparency button next to it. Both are centred vertically.
    int x = rtl ? 0 : width() - kEditButtonSize;
    for (QToolButton *b : {wheel_, transparency_}) {
        if (b == transparency_ && !opacityVisible_)
            break;
        b->move(x, top);
        x += rtl ? kEditButtonSize : -kEditButtonSize;
    }
}

void TZuColorEdit::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Buttons are moved again on every resize so they stay at the edge.
    Place();
}

void TZuColorEdit::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Only the RGB part is passed. Without the gauge the swatch is always fully opaque, whatever
    // opacity_ holds.
    DrawColorSwatch(p, SwatchRect(), color_ & 0xFFFFFFu, opacityVisible_ ? opacity_ : 1.0);
}

void TZuColorEdit::ChooseColor() {
    QPointer<TZuColorEdit> self(this);
    TColor c = RgbToWinColor(color_);
    // The value written is always a colour: the pop-up has no bar for no colour.
    if (!ShowColorPopup(wheel_, c, 0) || !self || c == kNoColorChoice)
        return;
    SetColor(WinColorToRgb(c));
    emit Changed();
}

void TZuColorEdit::ChooseOpacity() {
    QPointer<TZuColorEdit> self(this);
    TZuGaugePopup popup;
    popup.SetVertical(true);
    TZuGauge *gauge = popup.Gauge();
    gauge->SetMin(0);
    gauge->SetMax(100);
    // The gauge works in per cent. Every move sets the opacity and emits Changed at once, so for
    // example position 35 applies 0.35 while the user is still dragging.
    gauge->SetPosition(int(std::lround(opacity_ * 100)));
    connect(gauge, &TZuGauge::OnChange, this, [this, gauge] {
        SetOpacity(gauge->Position() / 100.0);
        emit Changed();
    });
    // Below the field, moved left or right to stay on its screen.
    QPoint at = mapToGlobal(QPoint(transparency_->x(), height()));
    const QScreen *screen = QGuiApplication::screenAt(at);
    // Falls back to the field's own screen when the point lies on no screen.
    if (!screen)
        screen = this->screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The pop-up's left edge may not pass right + 1 − popup width. For example, on a 0..1919
        // area with a 200-pixel pop-up, x is held at 1720 or less.
        at.setX(qBound(area.left(), at.x(), area.right() + 1 - popup.width()));
    }
    popup.Popup(transparency_, at.x(), at.y());
}

// ---------------------------------------------------------------------------

namespace {

void SetUpNumber(TZuSpinEdit &edit, int measure, double min, double max, double step) {
    edit.SetMeasure(measure);
    edit.SetValueType(vtFloat);
    // Only a negative measure sets three decimals. A real measure keeps the field's own decimal
    // setting.
    if (measure < 0)
        edit.SetDecimal(3);
    edit.SetMinValue(min);
    edit.SetMaxValue(max);
    edit.SetIncrement(step);
}

} // namespace

TZuWidthEdit::TZuWidthEdit(QWidget *parent, int measure) : TZuSpinEdit(parent) {
    // Lengths go from 0.3 to 999 and shifts from −999 to 999, both in steps of 0.5 in the given
    // measure.
    SetUpNumber(*this, measure, 0.3, 999, 0.5);
}

TZuTranslateEdit::TZuTranslateEdit(QWidget *parent, int measure) : TZuSpinEdit(parent) {
    SetUpNumber(*this, measure, -999, 999, 0.5);
}

// The scale passes −1 so it gets three decimals, with a range of 0.01..99 in steps of 0.01.
TZuScaleEdit::TZuScaleEdit(QWidget *parent) : TZuSpinEdit(parent) { SetUpNumber(*this, -1, 0.01, 99, 0.01); }

} // namespace ZuStyleEditor
