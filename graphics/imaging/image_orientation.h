#pragma once
// Turning and mirroring a picture's adjustment record: the corner order
// changes, and the crop and the shown size follow, so that the crop keeps
// the same part of the stored picture; the stored picture itself stays.
// The orientation a camera writes into a photograph (its EXIF tag) and the
// picture shown upright by it.

#include "graphics/imaging/image_properties.h"

#include <QImage>

class QIODevice;

// A corner order whose first corner "1" or "3" lays the stored picture's
// width across the shown picture's height.
bool IsQuarterTurned(const QString &cornerOrder);
// Kind 1 a quarter turn counter-clockwise, 2 a half turn, 3 a quarter turn
// clockwise. Corner orders that are not four digits are left alone.
void TurnImageProperties(TFBImageProperties &props, int kind);
// Flags 1 left to right, 2 top to bottom, 3 both.
void MirrorImageProperties(TFBImageProperties &props, int flags);

// The orientation a camera wrote into the picture, as the EXIF tag numbers
// it: 1 as stored, 6 to be turned a quarter clockwise, 8 counter-clockwise,
// 3 half; 2, 4, 5 and 7 mirrored as well. 1 when the picture tells none or
// does not read.
int PictureOrientation(const QString &fileName);
int PictureOrientation(QIODevice &device);
// True for the orientations that lay the stored width across the height.
bool OrientationTurnsQuarter(int orientation);
// The stored picture turned and mirrored as its orientation says: upright.
QImage OrientedPicture(const QImage &image, int orientation);
// The record shows its stored picture upright: the corner order, crop and
// shown size turned and mirrored as the orientation says.
void OrientImageProperties(TFBImageProperties &props, int orientation);
