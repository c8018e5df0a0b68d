#pragma once
// Small drawing helpers shared by forms, panels and elements: a picture
// drawn with one transparent key colour, two-column hint texts, a path
// shortened to a width, and bitmaps from the program's resources.

#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QString>

class QPainter;

// Draws the source rectangle of Src stretched into the destination
// rectangle (nearest pixel, never blended), leaving the destination as it
// was wherever the source pixel has KeyColor (compared as RGB). Negative
// destination sizes mirror. Palette, when given, colours an indexed source.
void StretchBltKeyColor(QPainter &DestDC, int DestX, int DestY, QRgb KeyColor, const QList<QRgb> *Palette,
                        int SrcHeight, int SrcWidth, int SrcY, int SrcX, const QImage &SrcDC, int DestHeight,
                        int DestWidth);
// The same for a whole bitmap on a canvas; the bitmap's own colour table
// serves as the palette.
void StretchBitmapKeyColor(QPainter &Canvas, const QImage &Bitmap, QRgb KeyColor, int SrcHeight, int SrcWidth,
                           int SrcY, int SrcX, int DestHeight, int DestWidth, int DestY, int DestX);
// SourceRect of the bitmap unscaled with its top-left corner at (X, Y).
void DrawBitmapKeyColor(QPainter &Canvas, int X, int Y, QRgb KeyColor, const QImage &Bitmap,
                        const QRect &SourceRect);

// Flag for DrawTwoColumnText: measure only, draw nothing.
inline constexpr int DT_CALCRECT = 0x10000000;

// Lines "label TAB value" (CR LF or LF between lines) in two columns: labels
// first, values LabelWidth + 8 pixels further on (mirrored for right-to-left
// text). Flags are Qt text flags and DT_CALCRECT; with DT_CALCRECT Rect
// becomes (0, 0) with the width of both columns + 12 and the text's height.
void DrawTwoColumnText(QPainter &Canvas, const QString &Text, QRect &Rect, bool RightToLeft, int Flags);

// Path shortened with "..." in its middle, keeping the file name, so that
// it fits MaxWidth pixels in the painter's font; "" without a painter, for
// an empty path or a width that is not positive.
QString EllipsizePath(QPainter *DC, const QString &Path, int MaxWidth);

// The bitmap resource Name (":/bitmaps/<Name>.png" or ".bmp", name compared
// without regard to case); a null image when there is none.
QImage LoadBitmapResource(const QString &Name);
