/*
 * Paints a panel in layers: the owner's OnDraw first, then the outer bevel, a border in the window
 * colour, the inner bevel, and last the caption, centred vertically in the space that remains.
 * Each layer shrinks the same rectangle. InnerRect computes that final rectangle from the same
 * widths, so layout code can place things inside it. AdjustChineseFonts edits the font property of
 * the given objects for the two Chinese languages.
 */
#include "controls/misc/zu_paint_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

// One bevel of Width pixels at the edge of R, which then shrinks inside it.
void DrawBevel(QPainter &p, QRect &r, TBevelCut cut, int width, const QPalette &pal) {
    if (cut == bvNone)
        return;
    const QColor shadow = pal.color(QPalette::Mid);
    const QColor light = pal.color(QPalette::Light);
    // Lowered puts the shadow on the top and left; raised puts it on the bottom and right.
    const QColor topLeft = cut == bvLowered ? shadow : light;
    const QColor bottomRight = cut == bvLowered ? light : shadow;
    // Stops early once the rectangle collapses. With width 2 on a 40 x 20 rectangle, the rings run
    // across 0..39 and then 1..38.
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.bottom(), r.left(), r.top());
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.setPen(bottomRight);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

TZuPaintPanel::TZuPaintPanel(QWidget *parent) : QWidget(parent) {}

void TZuPaintPanel::SetCaption(const QString &value) {
    caption_ = value;
    update();
}

void TZuPaintPanel::SetAlignment(Qt::Alignment value) {
    // Vertical bits are dropped because the caption is always centred vertically.
    alignment_ = value & Qt::AlignHorizontal_Mask;
    update();
}

void TZuPaintPanel::SetBevelInner(TBevelCut value) {
    bevelInner_ = value;
    update();
}

void TZuPaintPanel::SetBevelOuter(TBevelCut value) {
    bevelOuter_ = value;
    update();
}

void TZuPaintPanel::SetBevelWidth(int value) {
    bevelWidth_ = qMax(1, value);
    update();
}

void TZuPaintPanel::SetBorderWidth(int value) {
    borderWidth_ = qMax(0, value);
    update();
}

QRect TZuPaintPanel::InnerRect() const {
    // Example: a border of 2 and two 1 px bevels give an inset of 4, so a 100 x 30 panel has a 92
    // x 22 inner rectangle at (4, 4).
    int inset = borderWidth_;
    if (bevelOuter_ != bvNone)
        inset += bevelWidth_;
    if (bevelInner_ != bvNone)
        inset += bevelWidth_;
    return rect().adjusted(inset, inset, -inset, -inset);
}

QRect TZuPaintPanel::CaptionRect() const {
    const QRect inner = InnerRect();
    const int h = fontMetrics().height();
    // A band one font line high. With an inner height of 22 and a line of 16, it starts 3 px below
    // the inner top.
    return QRect(inner.left(), inner.top() + (inner.height() - h) / 2, inner.width(), h);
}

void TZuPaintPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (OnDraw) {
        // Saved and restored so that any pen, brush or transform the owner sets does not reach the
        // bevels and caption.
        p.save();
        OnDraw(this, p);
        p.restore();
    }
    QRect r = rect();
    DrawBevel(p, r, bevelOuter_, bevelWidth_, palette());
    p.setPen(QPen(palette().color(QPalette::Window), 1));
    // One 1 px ring per border pixel, in the window colour.
    for (int i = 0; i < borderWidth_ && r.width() > 0 && r.height() > 0; ++i) {
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    DrawBevel(p, r, bevelInner_, bevelWidth_, palette());
    if (caption_.isEmpty())
        return;
    p.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::WindowText));
    // visualAlignment swaps left and right for a right-to-left layout.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment_ | Qt::AlignVCenter);
    p.drawText(CaptionRect(), int(align | Qt::TextExpandTabs | Qt::TextSingleLine), caption_);
}

void TZuPaintPanel::mouseReleaseEvent(QMouseEvent *event) {
    // A click counts only when the release is still inside the panel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
    QWidget::mouseReleaseEvent(event);
}

void AdjustChineseFonts(const QString &Language, const QList<QObject *> &Controls, int Flags) {
    if (Language.compare(QLatin1String("TRADCHINESE"), Qt::CaseInsensitive) != 0 &&
        Language.compare(QLatin1String("SIMPCHINESE"), Qt::CaseInsensitive) != 0)
        return;
    for (QObject *control : Controls) {
        // The font property found by name, as any component may have one.
        if (!control)
            continue;
        // Objects without a font property give an invalid value and are left unchanged.
        const QVariant value = control->property("font");
        if (!value.isValid())
            continue;
        QFont font = value.value<QFont>();
        if (Flags & cfNoStyle) {
            font.setBold(false);
            font.setItalic(false);
            font.setUnderline(false);
            font.setStrikeOut(false);
        }
        // The flags combine: 3 removes the style and sets the size to 8.
        if (Flags & cfSize8)
            font.setPointSize(8);
        control->setProperty("font", font);
    }
}
