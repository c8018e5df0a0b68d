#pragma once
// Our own resamplers for Bitmap32: nearest neighbour, linear (triangle) and
// Lanczos (windowed sinc, three lobes). When shrinking, the linear and
// Lanczos kernels widen with the scale so that every source pixel counts.
// Both passes of the linear and Lanczos filters are split over rows across
// threads; every row is computed alone, so the result does not depend on the
// number of threads, bit for bit. Where the processor has them, vector
// instructions compute several channels and pixels at once, with the same
// integer arithmetic.

#include "platform/graphics32/bitmap32.h"

#include <QImage>
#include <QRect>

// Stretches the part SrcRect of Src (straight ARGB32) to a picture of
// DstWidth × DstHeight and produces only the part Clip of that picture
// (destination coordinates). Channels are resampled independently. The result
// is Clip's size; a null picture when nothing is left or memory is short.
QImage StretchImage(const QImage &src, const QRect &srcRect, int dstWidth, int dstHeight,
                    const QRect &clip, TStretchFilter filter);

// Threads a resampling may use: 0 (the default) the machine's cores.
void SetResampleThreadCount(int count);
int ResampleThreadCount();
// Off: the linear and Lanczos passes compute one value at a time instead of
// several with the processor's vector instructions (the same result, bit for
// bit), for comparisons.
void SetResampleVectorised(bool on);
