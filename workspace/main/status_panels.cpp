/*
 * Fixed-width sunken frames that show one line of text, or hand their inner rectangle to an owner
 * callback. The text is cut at the right with an ellipsis when it does not fit. The setters
 * repaint only when the value really changes.
 */
#include "workspace/main/status_panels.h"

#include <QPainter>

TStatusPanel::TStatusPanel(int Index, int Width, Qt::Alignment Alignment, QWidget *parent)
    : QFrame(parent), index_(Index), alignment_(Alignment) {
    setObjectName(QStringLiteral("StatusPanel%1").arg(Index));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFixedWidth(Width);
}

void TStatusPanel::SetText(const QString &Text) {
    if (text_ == Text)
        return;
    text_ = Text;
    update();
}

void TStatusPanel::SetOwnerDraw(bool Value) {
    if (ownerDraw_ == Value)
        return;
    ownerDraw_ = Value;
    update();
}

void TStatusPanel::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    // The text area keeps two pixels of padding on each side inside the frame's contents.
    const QRect r = contentsRect().adjusted(2, 0, -2, 0);
    // Owner drawing needs both the flag and a callback; with the flag set but no OnDraw, the plain
    // text is still drawn.
    if (ownerDraw_ && OnDraw) {
        OnDraw(*this, p, r);
        return;
    }
    p.setPen(palette().color(QPalette::WindowText));
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, r.width());
    p.drawText(r, static_cast<int>(alignment_ | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}
