#pragma once
// The image editor's noise filters: a selective Gaussian blur that mixes
// only neighbours of similar value, and an adaptive median (despeckle). Both
// work in place and treat the four bytes of a pixel as separate channels.

#include "platform/graphics32/bitmap32.h"

#include <QtGlobal>

#include <vector>

class QObject;

using TSingleDynArray = std::vector<float>;

// Called every 10 rows with the percentage done; setting Cancel stops the
// running filter. Null when nobody listens.
using TNoiseProgressProc = void (*)(QObject *Sender, int Percent, bool &Cancel);
extern TNoiseProgressProc NoiseProgressHook;
extern QObject *NoiseProgressSender;

// One side of a Gaussian bell, Ceil(Radius) + 1 weights from the centre out.
void BuildGaussianKernel(TSingleDynArray &Kernel, float Radius);

// Blurs Src through Work (resized to Src) and back, each channel with only
// the neighbours within Threshold of it. False when cancelled; Src then
// keeps the rows of the second pass done so far.
bool SelectiveGaussianBlur(Bitmap32 &Src, Bitmap32 &Work, int Threshold, float Radius);

// Selective blur with a threshold of 8; nothing for a radius below 1. The
// last argument has no effect.
void NoiseFilter(Bitmap32 &Bitmap, int Radius, int Ignored);

// Adaptive median of radius up to 15; rows nearer than Radius to the top or
// bottom stay. Values at or below BlackLevel and at or above WhiteLevel are
// left out of the median and steer the radius.
void Despeckle(Bitmap32 &Bitmap, int Radius, int BlackLevel, int WhiteLevel);

// Sorts Buffer[Low..High] in place.
void SortBytes(quint8 *Buffer, int Low, int High);
