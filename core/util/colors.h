#pragma once
// Colour texts and the two colour layouts of the program: ARGB values (QRgb:
// alpha in bits 24-31, red 16-23, green 8-15, blue 0-7) and the Windows-style
// colour value that stored forms and settings use (red in bits 0-7, blue in
// 16-23, no alpha; negative values name system colours).

#include <QRgb>
#include <QString>

using TColor = qint32;

// The Windows colour value of "no colour".
inline constexpr TColor clNone = 0x1FFFFFFF;

// "#AARRGGBB" with upper-case digits: Alpha, then red, green, blue of Color.
QString AlphaRgbToHex(int Alpha, TColor Color);
// "#RRGGBB".
QString RgbToHex(TColor Color);
// "#FFRRGGBB".
QString RgbToHexOpaque(TColor Color);

// "#", "$" or bare hexadecimal digits (at most eight) to their value: eight
// digits are ARGB, six give alpha 0. Empty text gives Default, anything
// malformed gives 0.
QRgb HexToRgb(const QString &Text, QRgb Default);
// HexToRgb with red and blue exchanged and the alpha dropped.
TColor HexToWinColor(const QString &Text, QRgb Default);

// The colour resolved to RGB (system colours looked up in the application's
// palette) with the palette-relative flag, bit 25, set.
qint32 ColorToPaletteRgb(TColor Color);
// The colour resolved to RGB, system colours looked up (the top byte cleared).
TColor ColorToRGB(TColor Color);
// A Windows colour (system colours resolved) as an opaque ARGB value, and back.
QRgb WinColorToRgb(TColor Color);
TColor RgbToWinColor(QRgb Rgb);
