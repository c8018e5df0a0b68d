/*
 * Draws the crossed box into Box on Canvas: a frame filled with Fill, then two diagonals inset
 * from the corners, with the painter's state restored afterwards.
 */
#include "controls/common/crossed_box.h"

#include <QPainter>

void DrawCrossedBox(QPainter &Canvas, const QRect &Box, QRgb Frame, QRgb Fill, QRgb Cross) {
    const int l = Box.left(), t = Box.top(), w = Box.width(), h = Box.height();
    Canvas.save();
    Canvas.setPen(QColor(Frame));
    Canvas.setBrush(QColor(Fill));
    Canvas.drawRect(l, t, w - 1, h - 1);
    Canvas.setPen(QColor(Cross));
    Canvas.drawLine(l + 3, t + 3, l + w - 5, t + h - 5);
    Canvas.drawLine(l + w - 3, t + 3, l + 3, t + h - 3);
    Canvas.restore();
}
