#pragma once
// Photographs as a camera writes them when it was held turned: the stored
// pixels turned away from upright and the EXIF orientation tag (1-8) that
// turns them back, made with ImageMagick and tagged with exiftool. Upright,
// the picture is wider than high with four coloured quarters: red top left,
// green top right, blue bottom left, yellow bottom right.

#include "tests/support/test_support.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <array>
#include <cstdlib>
#include <string>

namespace camtest {

inline constexpr int kUprightWidth = 600;
inline constexpr int kUprightHeight = 400;

inline QImage UprightPicture() {
    QImage image(kUprightWidth, kUprightHeight, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = kUprightWidth / 2, h = kUprightHeight / 2;
    p.fillRect(0, 0, w, h, Qt::red);
    p.fillRect(w, 0, w, h, Qt::green);
    p.fillRect(0, h, w, h, Qt::blue);
    p.fillRect(w, h, w, h, Qt::yellow);
    return image;
}

// The ImageMagick operation that undoes what the tag's orientation does.
inline QStringList StoredOperation(int orientation) {
    switch (orientation) {
    case 2: return {QStringLiteral("-flop")};
    case 3: return {QStringLiteral("-rotate"), QStringLiteral("180")};
    case 4: return {QStringLiteral("-flip")};
    case 5: return {QStringLiteral("-transpose")};
    case 6: return {QStringLiteral("-rotate"), QStringLiteral("-90")};
    case 7: return {QStringLiteral("-transverse")};
    case 8: return {QStringLiteral("-rotate"), QStringLiteral("90")};
    default: return {};
    }
}

// Writes the photograph of Orientation to File (a JPEG); orientation 0
// writes no tag at all. An empty text when it worked, else what failed.
inline QString WriteTurnedPhoto(const QString &file, int orientation) {
    const QString upright = file + QStringLiteral(".upright.png");
    if (!UprightPicture().save(upright))
        return QStringLiteral("the upright picture was not written");
    vtest::ToolResult r = vtest::RunTool(QStringLiteral("convert"), QStringList{upright} + StoredOperation(orientation) +
                                                                        QStringList{QStringLiteral("-strip"),
                                                                                    QStringLiteral("-quality"),
                                                                                    QStringLiteral("95"), file});
    QFile::remove(upright);
    if (r.exitCode != 0)
        return QStringLiteral("convert: ") + QString::fromUtf8(r.err);
    if (orientation > 0) {
        r = vtest::RunTool(QStringLiteral("exiftool"), {QStringLiteral("-overwrite_original"), QStringLiteral("-n"),
                                                        QStringLiteral("-Orientation=%1").arg(orientation), file});
        if (r.exitCode != 0)
            return QStringLiteral("exiftool: ") + QString::fromUtf8(r.err);
    }
    return {};
}

inline bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 48 && std::abs(a.green() - b.green()) < 48 &&
           std::abs(a.blue() - b.blue()) < 48;
}

// "" when the picture shows the four quarters upright (any size), else
// the colours it shows, top left to bottom right.
inline std::string UprightFault(const QImage &image) {
    if (image.isNull())
        return "no picture";
    if (image.width() <= image.height())
        return QStringLiteral("%1 x %2, not wider than high").arg(image.width()).arg(image.height()).toStdString();
    const std::array<QColor, 4> want = {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::yellow)};
    QString seen;
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        const QColor c = image.pixelColor(image.width() * (1 + 2 * (i % 2)) / 4, image.height() * (1 + 2 * (i / 2)) / 4);
        ok = ok && Near(c, want[size_t(i)]);
        seen += c.name() + u' ';
    }
    return ok ? std::string() : QStringLiteral("%1 x %2: %3").arg(image.width()).arg(image.height()).arg(seen.trimmed()).toStdString();
}

} // namespace camtest
