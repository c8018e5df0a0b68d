#pragma once
// The picture that stands for "no picture": a framed box crossed corner to
// corner, as the preview buttons and the library browser's empty cell show it.

#include <QRect>
#include <QRgb>

class QPainter;

// The frame colour of an enabled crossed box.
inline constexpr QRgb kCrossedBoxFrame = 0xFF215AAD;

void DrawCrossedBox(QPainter &Canvas, const QRect &Box, QRgb Frame, QRgb Fill, QRgb Cross);
