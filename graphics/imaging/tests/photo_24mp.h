#pragma once
// The 24-megapixel photograph the imaging benchmarks work on, made once per
// process: a 6000 × 4000 picture with smooth gradients and fine detail, so
// the decoders and filters have real work, and its JPEG (quality 90).

#include "graphics/imaging/image_probe.h"
#include "platform/graphics32/bitmap32.h"

#include <QTemporaryDir>

#include <cmath>

namespace imgbench {

inline const Bitmap32 &Photo24Mp() {
    static const Bitmap32 photo = [] {
        Bitmap32 b(6000, 4000);
        for (int y = 0; y < b.Height(); ++y) {
            TColor32 *row = b.ScanLine(y);
            for (int x = 0; x < b.Width(); ++x)
                row[x] = Color32(x * 255 / 5999, y * 255 / 3999,
                                 int(127.5 + 127.5 * std::sin(x * 0.05) * std::cos(y * 0.031)));
        }
        return b;
    }();
    return photo;
}

// In a temporary folder of its own, removed at exit.
inline const QString &Photo24MpJpeg() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("photo24mp.jpg"));
        SaveBitmapAsJpeg(Photo24Mp().Image(), p, 90, false);
        return p;
    }();
    return path;
}

} // namespace imgbench
