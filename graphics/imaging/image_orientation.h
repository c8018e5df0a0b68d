#pragma once
// Turning and mirroring a picture's adjustment record: the corner order
// changes, and the crop and the shown size follow, so that the crop keeps
// the same part of the stored picture; the stored picture itself stays.

#include "graphics/imaging/image_properties.h"

// A corner order whose first corner "1" or "3" lays the stored picture's
// width across the shown picture's height.
bool IsQuarterTurned(const QString &cornerOrder);
// Kind 1 a quarter turn counter-clockwise, 2 a half turn, 3 a quarter turn
// clockwise. Corner orders that are not four digits are left alone.
void TurnImageProperties(TFBImageProperties &props, int kind);
// Flags 1 left to right, 2 top to bottom, 3 both.
void MirrorImageProperties(TFBImageProperties &props, int flags);
