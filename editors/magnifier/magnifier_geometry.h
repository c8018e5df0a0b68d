#pragma once
// Where the magnifier looks: the square of the screen around the pointer,
// held inside the screen at its edges, and the stored settings read back
// into the ranges the window can show.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

struct TMagnifierSquare {
    QRect Source;  // the square of the screen to enlarge (screen coordinates)
    QPoint Offset; // how far the pointer lies off the square's centre
};

// The square for the pointer P on a screen of the given geometry, for a
// client area ClientWidth wide enlarged Factor times.
TMagnifierSquare MagnifierSquare(QPoint P, const QRect &Screen, int ClientWidth, int Factor);

// The pointer's place in the enlarged bitmap (its centre when the square is
// not held at an edge).
QPoint MagnifiedPointer(const TMagnifierSquare &Square, QSize Client, int Factor);

// A stored factor; anything but 2, 3 or 4 reads as 2.
int ReadMagnifierFactor(int Stored);

// A stored "left;top" (missing or unreadable fields 10), clamped so that
// the whole window lies on the screen.
QPoint ReadMagnifierPosition(const QString &Stored, const QRect &Screen, QSize Window);
