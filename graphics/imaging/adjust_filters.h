#pragma once
// The picture adjustments' own filters on the red, green and blue channels
// (alpha stays): brightness and contrast, a level per channel, and hue,
// saturation and lightness. Values outside their ranges are clamped.

#include "platform/graphics32/bitmap32.h"

// Brightness and contrast in −255..255: the contrast scales the distance
// from mid-grey (255 a threshold at 128, −255 flat grey), then the
// brightness is added.
void BrightnessContrastBitmap32(Bitmap32 &bitmap, int brightness, int contrast);
// Each value in −255..255 moves its channel's output range: a positive
// value lifts the black point to it, a negative one lowers the white point
// by it.
void ChannelLevelsBitmap32(Bitmap32 &bitmap, int red, int green, int blue);
// Hue shift in degrees; saturation and lightness in percent (−100..100):
// −100 saturation is grey, 100 doubles it; lightness moves towards black
// or white by that share.
void HueSaturationLightnessBitmap32(Bitmap32 &bitmap, int hue, int saturation, int lightness);
// The same for one colour (its alpha kept).
TColor32 HueSaturationLightnessColor(TColor32 color, int hue, int saturation, int lightness);
