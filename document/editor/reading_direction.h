#pragma once
// The reading direction a book is laid out in, as a project's option
// "direction" and a style's [options] direction name it ("ltr" or "rtl").
// The page sides follow the interface's direction; a wrap-around cover and
// a style's overlays are laid out for one direction and stand mirrored in
// the other.

#include <QString>

class TFBEdit;

inline const QString kDirectionOption = QStringLiteral("direction");

// The interface's (RightToLeftLayout).
QString ReadingDirection();
bool IsReadingDirection(const QString &Name);
// Whether the style's own covers and overlays stand mirrored left to right:
// its [options] direction names the direction they are laid out for, and
// the interface reads the other way.
bool MirrorsStyleLayout(const TFBEdit &Edit);
// A "position" text (centre, size, angle) mirrored across a width: the
// centre on the other side, the angle turned the other way.
QString MirroredPosition(const QString &Position, float Width);
