#pragma once
// Per-pixel combine rules for Bitmap32's custom draw mode, the blurred
// shadow and the sharpen filter. Integer arithmetic; "div 256" rounds towards
// minus infinity.

#include "platform/graphics32/bitmap32.h"

// Colour channels of B move towards min(B, F) by F's alpha × M / 256.
void DarkenCombine(TColor32 F, TColor32 &B, TColor32 M);
// Colour channels of B move towards B × F / 256 by F's alpha × M / 256.
void MultiplyCombine(TColor32 F, TColor32 &B, TColor32 M);
// B's alpha := F's blue byte; B's colour stays.
void AlphaFromBlueCombine(TColor32 F, TColor32 &B, TColor32 M);
// B's colour moves towards F by F's alpha / 256; B becomes opaque.
void BlendOpaqueCombine(TColor32 F, TColor32 &B, TColor32 M);

// The bitmap grows by Radius + 1 on every side; its alpha is blurred with a
// triangular kernel of 2 × Radius + 1 taps and every pixel takes Color's
// red, green and blue. Nothing for a radius of 0 or less.
void MakeBlurredShadow(Bitmap32 &bitmap, TColor32 color, int radius);

// Destination := Source sharpened by Amount (the 3 × 3 kernel with centre
// 8k + 1 and neighbours −k, k = Amount × 0.02).
void SharpenBitmap32(Bitmap32 &destination, const Bitmap32 &source, float amount);
