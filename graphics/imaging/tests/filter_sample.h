#pragma once
// A filter-file record with every stored field away from its default, for
// the tests and the fuzz seeds.

#include "graphics/imaging/image_properties.h"

namespace fixture {

inline TFBImageProperties Sample() {
    TFBImageProperties p;
    p.Width = 4000;
    p.Height = 3000;
    p.SourceWidth = 3000;
    p.SourceHeight = 4000;
    p.ExtraValue = 1.5f;
    p.CornerOrder = QStringLiteral("3012");
    p.FitToSize = true;
    p.CropRect = {10, 20, 2990, 3980};
    p.MaskRect = {1, 2, 3, 4};
    p.ThirdRect = {-5, -6, 7, 8};
    p.Brightness = 10;
    p.Contrast = -20;
    p.Gamma = 120;
    p.Red = 1;
    p.Green = 2;
    p.Blue = 3;
    p.Hue = -170;
    p.Saturation = 40;
    p.Lightness = -50;
    p.ColourMode = 3;
    p.Toning = 2;
    p.Sharpen = 7;
    p.ExtraFlag = true;
    p.MaskFrame.Kind = mfRoundMask;
    p.MaskFrame.Name = QStringLiteral("roundmask");
    p.MaskFrame.WithBorder = true;
    p.MaskFrame.Size = 2.5f;
    p.MaskFrame.Colour = 0xFF102030;
    return p;
}

} // namespace fixture
