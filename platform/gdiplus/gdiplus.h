#pragma once
// The drawing facade in one include.
#include "platform/gdiplus/font.h"
#include "platform/gdiplus/graphics.h"
#include "platform/gdiplus/graphics_path.h"
#include "platform/gdiplus/matrix.h"
#include "platform/gdiplus/pen.h"
