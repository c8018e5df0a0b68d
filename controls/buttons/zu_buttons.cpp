/*
 * Drops a menu under the button that dropped it: the menu's "Alignment" property and its reading
 * direction pick the corner, the current TZuMenu style is applied, and PopupMenuFor opens it with
 * the dropping control. TZuCustomComboEdit paints its own text and keeps a TZuEditButton inside a
 * container at the right of its contents. TZuDropDownButtonEx places a TZuDropDownButton and a
 * 16-pixel TZuArrowButton side by side. The arrow, drop-down and menu buttons drop from the press
 * and then raise themselves, so that press never becomes a click. The drop-down button can also
 * show a two-frame preview glyph whose key colour becomes transparent.
 */
#include "controls/buttons/zu_buttons.h"

#include "controls/common/crossed_box.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "core/util/geometry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace {

// Background of a preview glyph. KeyedOut clears every pixel of this RGB, which is also how the
// upper rows of the corner mark are cut out.
constexpr QRgb kKeyColour = qRgb(0x80, 0x80, 0x00);
// Frame and cross of the disabled preview frame, and the arrow of a disabled arrow button.
constexpr QRgb kDisabledGrey = qRgb(0xC9, 0xC7, 0xBA);
constexpr QRgb kDisabledFill = qRgb(0xF7, 0xF7, 0xF7);

// A left-to-right menu unfolds leftwards when it is right-aligned, and a right-to-left one when it
// is not. For example, a right-to-left menu with AlignLeft gives right = false, so the result is
// true.
bool UnfoldsLeft(const QMenu *menu) {
    const bool right = MenuAlignedRight(menu);
    return menu->layoutDirection() == Qt::LeftToRight ? right : !right;
}

// Keys that TZuButton turns into a drop instead of passing them to QPushButton.
bool IsDropKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

// The pixels of the key colour become transparent.
QImage KeyedOut(QImage image) {
    // The conversion gives 32-bit pixels with alpha. The comparison ignores alpha, and a match
    // becomes 0, fully transparent.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (kKeyColour & 0xFFFFFF))
                line[x] = 0;
    }
    return image;
}

} // namespace

bool MenuAlignedRight(const QMenu *Menu) {
    // An unset property converts to 0, which has no horizontal flag, so the result is not right.
    // The mask drops vertical flags, and AlignHCenter does not count as right.
    const Qt::Alignment align = Qt::Alignment(Menu->property("Alignment").toInt()) & Qt::AlignHorizontal_Mask;
    return align & Qt::AlignRight;
}

QPoint DropMenuPoint(const QWidget *Button, const QMenu *Menu) {
    // Both points sit one pixel past the button. A 60×25 button gives (0, 25), or (60, 25) when
    // the menu unfolds left. A null menu takes the bottom-left point.
    const QRect r = Button->rect();
    return Button->mapToGlobal(Menu && UnfoldsLeft(Menu) ? QPoint(r.right() + 1, r.bottom() + 1)
                                                         : QPoint(r.left(), r.bottom() + 1));
}

void InitDroppedMenu(QMenu *Menu) {
    if (!Menu)
        return;
    // Does nothing unless the manager has a current TZuMenu.
    if (TZuMenu *current = TZuMenuManager::Instance()->Current())
        current->InitMenu(Menu);
}

void DropMenu(QMenu *Menu, QPoint Point, bool EndsAtPoint, QObject *Component) {
    if (!Menu)
        return;
    // Styled first, so the sizeHint width used below is the width of the styled menu.
    InitDroppedMenu(Menu);
    // The point is moved left by the menu's width, so the menu's right edge ends at the given
    // point.
    if (EndsAtPoint)
        Point.rx() -= Menu->sizeHint().width();
    PopupMenuFor(Menu, Component, Point);
}

// --- TZuEditButton / TZuCustomComboEdit -----------------------------------

TZuEditButton::TZuEditButton(QWidget *parent) : QToolButton(parent) {
    // The button takes no focus, so clicking it leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
}

TZuCustomComboEdit::TZuCustomComboEdit(QWidget *parent) : TZuPanel(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(false);
    container_ = new QWidget(this);
    button_ = new TZuEditButton(container_);
    // The edit, not the button, is the sender. A click with no handler set does nothing.
    connect(button_, &QToolButton::clicked, this, [this] {
        if (OnButtonClick)
            OnButtonClick(this);
    });
    resize(121, 21);
    PlaceButton();
}

void TZuCustomComboEdit::SetText(const QString &Text) {
    if (Text == text_)
        return;
    text_ = Text;
    update();
}

void TZuCustomComboEdit::SetGlyph(const QImage &Glyph) {
    glyph_ = Glyph;
    UpdateGlyph();
}

void TZuCustomComboEdit::SetNumGlyphs(int Value) {
    // Values below 1 become 1.
    numGlyphs_ = qMax(1, Value);
    UpdateGlyph();
}

void TZuCustomComboEdit::UpdateGlyph() { SetButtonGlyph(button_, glyph_, numGlyphs_); }

int TZuCustomComboEdit::ButtonWidth() const { return button_->width(); }

// Visibility follows every call, but the stored width changes only before the native window
// exists. After that, PlaceButton reapplies the old width, so a later 30 still leaves 21.
void TZuCustomComboEdit::SetButtonWidth(int Value) {
    container_->setVisible(Value > 1);
    if (!testAttribute(Qt::WA_WState_Created))
        containerWidth_ = qMax(0, Value);
    PlaceButton();
    update();
}

QString TZuCustomComboEdit::ButtonHint() const { return button_->toolTip(); }

void TZuCustomComboEdit::SetButtonHint(const QString &Hint) { button_->setToolTip(Hint); }

void TZuCustomComboEdit::PlaceButton() {
    const QRect c = contentsRect();
    // The container is 17 high at the top of the contents, with its right edge on the contents'
    // right. A 150-wide edit with a 1-pixel frame gives x = 149 - 21 = 128.
    container_->setGeometry(c.right() + 1 - containerWidth_, c.top(), containerWidth_, 17);
    button_->setGeometry(0, 0, containerWidth_, 17);
}

void TZuCustomComboEdit::resizeEvent(QResizeEvent *event) {
    TZuPanel::resizeEvent(event);
    PlaceButton();
}

void TZuCustomComboEdit::changeEvent(QEvent *event) {
    TZuPanel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        button_->setEnabled(isEnabled());
        update();
    }
}

void TZuCustomComboEdit::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QRect c = contentsRect();
    p.fillRect(c, palette().color(QPalette::Base));
    // The text starts 2 pixels in and stops before the button when the button is shown.
    QRect text = c.adjusted(2, 0, 0, 0);
    if (container_->isVisible())
        text.setRight(container_->x() - 1);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const Qt::Alignment h = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // AlignAbsolute keeps the chosen side from being mirrored a second time for right-to-left
    // reading.
    p.drawText(text, int(h | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine), text_);
    // The frame is drawn last, over the background fill.
    drawFrame(&p);
}

// --- TZuArrowButton --------------------------------------------------------

TZuArrowButton::TZuArrowButton(QWidget *parent) : QToolButton(parent) { setFocusPolicy(Qt::NoFocus); }

void TZuArrowButton::paintEvent(QPaintEvent *event) {
    QToolButton::paintEvent(event);
    QPainter p(this);
    // Draws a small filled triangle centred on the button. At 16×22 the centre is (8, 11), which
    // gives the points (4, 10), (11, 10), (8, 13) and (7, 13).
    const int cx = width() / 2, cy = height() / 2;
    const QColor c = isEnabled() ? QColor(Qt::black) : QColor(kDisabledGrey);
    p.setPen(c);
    p.setBrush(c);
    p.drawPolygon(QPolygon({QPoint(cx - 4, cy - 1), QPoint(cx + 3, cy - 1), QPoint(cx, cy + 2), QPoint(cx - 1, cy + 2)}));
}

void TZuArrowButton::mousePressEvent(QMouseEvent *event) {
    QToolButton::mousePressEvent(event);
    if (!menu_)
        return;
    const QRect r = rect();
    // The owner (the split button it belongs to) is the menu's control.
    QObject *owner = parentWidget() ? static_cast<QObject *>(parentWidget()) : this;
    // Right-to-left, the menu starts at the bottom-left corner. Otherwise it ends at the
    // bottom-right corner.
    if (layoutDirection() == Qt::RightToLeft)
        DropMenu(menu_, mapToGlobal(QPoint(r.left(), r.bottom() + 1)), false, owner);
    else
        DropMenu(menu_, mapToGlobal(QPoint(r.right() + 1, r.bottom() + 1)), true, owner);
    // The release went to the menu: raise the button without a click.
    setDown(false);
}

// --- TZuDropDownButton -----------------------------------------------------

TZuDropDownButton::TZuDropDownButton(QWidget *parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick)
            OnClick(Pair() ? static_cast<QWidget *>(Pair()) : this);
    });
}

TZuDropDownButtonEx *TZuDropDownButton::Pair() const { return qobject_cast<TZuDropDownButtonEx *>(parentWidget()); }

void TZuDropDownButton::mousePressEvent(QMouseEvent *event) {
    // A press with another mouse button, on a disabled button, or with nothing to drop goes to the
    // base class and can become a click (OnClick).
    if (event->button() != Qt::LeftButton || !isEnabled() || (!menu_ && !OnDrop)) {
        QToolButton::mousePressEvent(event);
        return;
    }
    if (menu_) {
        // The synthetic Leave drops the button's hover look before the menu takes the mouse.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(this, &leave);
        DropMenu(menu_, DropMenuPoint(this, menu_), UnfoldsLeft(menu_), this);
    } else {
        // OnDrop is called only when no menu is set; a set menu takes precedence over OnDrop.
        OnDrop(Pair() ? static_cast<QWidget *>(Pair()) : this);
    }
    // The press was the drop, not the start of a click.
    setDown(false);
}

void TZuDropDownButton::SetPreview(const QImage *Picture) {
    // Each frame is fw × fh, and the box drawn inside it is one row shorter. A 40×30 button gives
    // fw = 32, fh = 23, bw = 32, bh = 22, so the glyph is 64×23.
    const int fw = width() - 8, fh = height() - 7;
    const int bw = width() - 8, bh = height() - 8;
    if (fw <= 0 || fh <= 0) {
        preview_ = QImage();
        // A button too small for a frame gets an empty preview and no glyph.
        SetButtonGlyph(this, QImage(), 0);
        return;
    }
    // Two frames side by side, filled with the key colour so that anything left undrawn turns
    // transparent.
    QImage glyph(2 * fw, fh, QImage::Format_RGB32);
    glyph.fill(kKeyColour);
    QPainter p(&glyph);
    if (Picture && !Picture->isNull()) {
        // The picture goes only into the first frame, centred. For example, 100×50 in a 40×30
        // button becomes 32×16 at (0, 3).
        const QSize fit = FitSizeInBox(Picture->width(), Picture->height(), bw, bh);
        if (fit.width() > 0 && fit.height() > 0)
            p.drawImage(QRect((fw - fit.width()) / 2, (fh - fit.height()) / 2, fit.width(), fit.height()), *Picture);
    } else {
        DrawCrossedBox(p, QRect(0, 0, bw, bh), kCrossedBoxFrame, qRgb(255, 255, 255), qRgb(0, 0, 0));
        // The second frame at x = fw gets the disabled colours.
        DrawCrossedBox(p, QRect(fw, 0, bw, bh), kDisabledGrey, kDisabledFill, kDisabledGrey);
    }
    // A frame of 32 pixels (the 40-pixel button) already has the corner mark.
    if (fw >= 32) {
        const int last = bh; // height - 8: the frame's last row
        for (int i = 0; i <= 9; ++i) {
            p.setPen(QColor(i <= 6 ? qRgb(0, 0, 0) : kKeyColour));
            p.drawLine(fw - 1, last - i, fw - 1 - i, last);
        }
    }
    // The painter must finish with the image before it is keyed out.
    p.end();
    preview_ = KeyedOut(glyph);
    SetButtonGlyph(this, preview_, 2);
}

// --- TZuDropDownButtonEx ---------------------------------------------------

TZuDropDownButtonEx::TZuDropDownButtonEx(QWidget *parent) : QWidget(parent) {
    main_ = new TZuDropDownButton(this);
    arrow_ = new TZuArrowButton(this);
    // Both buttons are auto-raised by default.
    SetFlat(true);
    resize(60, 25);
    Arrange();
}

void TZuDropDownButtonEx::SetFlat(bool Value) {
    flat_ = Value;
    main_->setAutoRaise(Value);
    arrow_->setAutoRaise(Value);
}

void TZuDropDownButtonEx::SetOnDrop(std::function<void(QWidget *)> Handler) { main_->OnDrop = std::move(Handler); }

void TZuDropDownButtonEx::SetOnClick(std::function<void(QWidget *)> Handler) { main_->OnClick = std::move(Handler); }

void TZuDropDownButtonEx::Arrange() {
    const int arrow = 16;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The arrow is 16 pixels wide on the right, or on the left for right-to-left reading, and the
    // main button takes the rest. A 60×30 pair gives the arrow (44, 0, 16, 30) and the main button
    // (0, 0, 44, 30).
    arrow_->setGeometry(rtl ? 0 : width() - arrow, 0, arrow, height());
    main_->setGeometry(rtl ? arrow : 0, 0, qMax(0, width() - arrow), height());
}

void TZuDropDownButtonEx::resizeEvent(QResizeEvent *) { Arrange(); }

void TZuDropDownButtonEx::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        Arrange();
}

// --- TZuButton -------------------------------------------------------------

TZuButton::TZuButton(QWidget *parent) : QPushButton(parent) {}

void TZuButton::Drop() {
    if (!menu_ || !isEnabled())
        return;
    // The menu runs modally, so the button may be destroyed before DropMenu returns. alive keeps
    // setDown from touching a deleted widget.
    QPointer<TZuButton> alive(this);
    // The button looks pressed while its menu is open.
    setDown(true);
    DropMenu(menu_, DropMenuPoint(this, menu_), UnfoldsLeft(menu_), this);
    // The release went to the menu: the button comes up without a click.
    if (alive)
        setDown(false);
}

void TZuButton::mousePressEvent(QMouseEvent *event) {
    // Both press and release are accepted without reaching QPushButton, so the button never
    // clicks. Only the left button drops.
    event->accept();
    if (event->button() == Qt::LeftButton)
        Drop();
}

void TZuButton::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }

void TZuButton::keyPressEvent(QKeyEvent *event) {
    // A drop key with any modifier other than keypad goes to QPushButton.
    if (!IsDropKey(event->key()) || (event->modifiers() & ~Qt::KeypadModifier).toInt() != 0)
        return QPushButton::keyPressEvent(event);
    event->accept();
    // Auto-repeats are ignored, so holding the key does not reopen the menu.
    if (!event->isAutoRepeat())
        Drop();
}

void TZuButton::keyReleaseEvent(QKeyEvent *event) {
    if (!IsDropKey(event->key()))
        return QPushButton::keyReleaseEvent(event);
    // The release of a drop key is swallowed, so QPushButton cannot turn it into a click.
    event->accept();
}
