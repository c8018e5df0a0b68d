#pragma once
// Hue, saturation and lightness of the bitmap library: the standard HSL
// model with every part in 0..1 (hue 0 red, 1/3 green, 2/3 blue) over 8-bit
// red, green and blue.

#include "platform/graphics32/bitmap32.h"

// A hue outside 0..1 wraps around; saturation and lightness are clamped.
TColor32 HSLtoRGB(float H, float S, float L, int A = 255);
// Alpha is ignored; a grey has hue 0 and saturation 0.
void RGBtoHSL(TColor32 Color, float &H, float &S, float &L);
