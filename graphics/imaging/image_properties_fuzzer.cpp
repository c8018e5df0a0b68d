// Filter files from hostile input: whatever reads is applied to a small
// picture (without an effect library, so a named effect simply fails), and
// every mapping of the record's rectangles is taken.
#include "graphics/imaging/image_properties.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TFBImageProperties props;
    if (!ReadImageProperties(buffer, props))
        return 0;
    props.MaskFrame.Resolution = 300;
    props.MaskFrame.Scale = 1;
    TransformRectByCornerOrder(props, props.CropRect);
    GetOrientedCropRect(props);
    props.MaskRect.ToQRect();
    Bitmap32 picture(12, 9);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, Color32(x * 20, y * 28, (x ^ y) * 16, 200 + x));
    ApplyImageProperties(picture, props, 0);
    TFBImageProperties copy;
    CopyImageProperties(copy, props);
    return SameImageProperties(copy, props) ? 0 : 0;
}
