#pragma once
// A test photograph for the image information window: skin tone with red
// eyes and white specks, its EXIF tags set by exiv2 ("set <key> <value>"
// lines). The exit status of exiv2, -1 when the picture was not written.

#include "tests/support/test_support.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

namespace imginfo {

inline int WriteRedEyePhotograph(const QString &file, QSize size, const QList<QPoint> &eyes, int eyeRadius,
                                 const QList<QPoint> &specks, const QStringList &exifSets) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(qRgb(224, 172, 140));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 20, 30));
    for (const QPoint &eye : eyes)
        p.drawEllipse(eye, eyeRadius, eyeRadius);
    p.end();
    for (const QPoint &speck : specks)
        img.setPixel(speck, qRgb(255, 255, 255));
    if (!img.save(file, "JPEG", 95))
        return -1;
    QStringList args;
    for (const QString &set : exifSets)
        args << QStringLiteral("-M") << QStringLiteral("set ") + set;
    return vtest::RunTool(QStringLiteral("exiv2"), args << file).exitCode;
}

} // namespace imginfo
