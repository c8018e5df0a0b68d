#pragma once
// Pieces of the workspace painters that the forms showing a spread of
// their own draw alike.

#include "platform/graphics32/bitmap32.h"

#include <QRect>

namespace WorkspacePaint {
// The 8-row hatch pattern over Area.
void Hatch(Bitmap32 &Buffer, const QRect &Area);
// Everything of the buffer but Spread.
void FillOutside(Bitmap32 &Buffer, const QRect &Spread, TColor32 Color);
// A one-pixel outline on the pixels of Rect's edge.
void Outline(Bitmap32 &Buffer, const QRect &Rect, TColor32 Color);
// The black frame one pixel around the spread.
void Frame(Bitmap32 &Buffer, const QRect &Spread);
// A shadow Size pixels wide right of and below the frame, Size pixels down
// and right.
void DropShadow(Bitmap32 &Buffer, const QRect &Spread, int Size, TColor32 Color);
} // namespace WorkspacePaint
