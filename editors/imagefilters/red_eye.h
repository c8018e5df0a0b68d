#pragma once
// Red-eye removal inside a rectangle of a 32-bit bitmap.

#include "platform/graphics32/bitmap32.h"
#include "platform/graphics32/layers.h"

#include <memory>

// Grows Rect by 2 pixels on each side and clamps it to the bitmap (right and
// bottom at most the last column and row), in place. The mask has one pixel
// per pixel of the clamped rectangle, white where a pixel is strongly red,
// softened twice by the mean of its neighbours. Null (and nothing read) when
// the clamped rectangle has no area.
std::unique_ptr<Bitmap32> RedEyeMask(TRect &Rect, const Bitmap32 &Bitmap);

// Pulls red down to the larger of green and blue wherever the mask of Rect is
// set and red clearly dominates; green, blue and alpha stay.
void RemoveRedEye(Bitmap32 &Bitmap, const TRect &Rect);
