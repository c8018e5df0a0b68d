/*
 * Finds the square of screen pixels the magnifier enlarges, held inside the screen at its edges
 * together with how far the pointer lies off its centre, and reads the stored factor and window
 * position back into ranges the window can show.
 */
#include "editors/magnifier/magnifier_geometry.h"

#include <QStringList>

#include <algorithm>

namespace {

// One axis: the square's start and the pointer's offset from its centre.
void HoldOnAxis(int P, int ScreenStart, int ScreenLength, int Side, int &Start, int &Offset) {
    const int h = Side / 2;
    const int p = P - ScreenStart;
    // Near the start, e.g. side 48 (h 24) and p 10: Start 0 and Offset −14, the pointer 14 px left
    // of the square's centre at 24.
    if (p - h < 0) {
        Start = 0;
        Offset = p - h;
    } else if (p + h > ScreenLength) {
        // Near the end, e.g. length 1920 and p 1910: Start 1872 and Offset 1910+24−1920 = 14.
        Start = ScreenLength - Side;
        Offset = p + h - ScreenLength;
    } else {
        Start = p - h;
        Offset = 0;
    }
    Start += ScreenStart;
}

} // namespace

TMagnifierSquare MagnifierSquare(QPoint P, const QRect &Screen, int ClientWidth, int Factor) {
    // The factor is normalised first, so the division is always by 2, 3 or 4.
    const int s = ClientWidth / ReadMagnifierFactor(Factor);
    TMagnifierSquare r;
    int x = 0, y = 0, dx = 0, dy = 0;
    HoldOnAxis(P.x(), Screen.x(), Screen.width(), s, x, dx);
    HoldOnAxis(P.y(), Screen.y(), Screen.height(), s, y, dy);
    r.Source = QRect(x, y, s, s);
    r.Offset = QPoint(dx, dy);
    return r;
}

QPoint MagnifiedPointer(const TMagnifierSquare &Square, QSize Client, int Factor) {
    // The offset grows by the factor: in a 192 px client at 4×, offset −14 puts the pointer at 96
    // − 56 = 40.
    return QPoint(Client.width() / 2 + Square.Offset.x() * Factor, Client.height() / 2 + Square.Offset.y() * Factor);
}

int ReadMagnifierFactor(int Stored) { return Stored >= 2 && Stored <= 4 ? Stored : 2; }

QPoint ReadMagnifierPosition(const QString &Stored, const QRect &Screen, QSize Window) {
    const QStringList fields = Stored.split(QLatin1Char(';'));
    auto field = [&fields](int i) {
        bool ok = false;
        const int v = fields.value(i).trimmed().toInt(&ok);
        return ok ? v : 10;
    };
    // A window larger than the screen keeps its left or top edge on it.
    const int left = std::max(Screen.left(), std::min(field(0), Screen.left() + Screen.width() - Window.width()));
    const int top = std::max(Screen.top(), std::min(field(1), Screen.top() + Screen.height() - Window.height()));
    return QPoint(left, top);
}
