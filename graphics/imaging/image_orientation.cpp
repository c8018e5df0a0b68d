/*
 * Turns and mirrors a picture-properties record by rotating its four-character corner order and
 * recomputing the crop against the stored width and height, swapping those for quarter turns. It
 * reads the orientation a file declares through QImageReader and maps it to an upright QImage. It
 * also maps the same orientation to a sequence of turns and mirrors on the record, so the record
 * matches the upright picture.
 */
#include "graphics/imaging/image_orientation.h"

#include <QImageReader>
#include <QTransform>

#include <utility>

bool IsQuarterTurned(const QString &cornerOrder) {
    return cornerOrder.startsWith(u'1') || cornerOrder.startsWith(u'3');
}

void TurnImageProperties(TFBImageProperties &props, int kind) {
    // The old order, crop and sizes are copied first because each case builds the new values from
    // the old ones.
    const QString o = props.CornerOrder;
    if (o.size() != 4)
        return;
    const TRect32 c = props.CropRect;
    const qint32 sw = props.SourceWidth, sh = props.SourceHeight;
    switch (kind) {
    case 1:
        // Example: order "0123" becomes "1230". With a stored width of 100, a crop from Left 10 to
        // Right 30 becomes Top 70 to Bottom 90.
        props.CornerOrder = o.mid(1) + o.left(1);
        props.CropRect = {c.Top, sw - c.Right, c.Bottom, sw - c.Left};
        std::swap(props.SourceWidth, props.SourceHeight);
        break;
    case 2:
        props.CornerOrder = o.mid(2) + o.left(2);
        props.CropRect = {sw - c.Right, sh - c.Bottom, sw - c.Left, sh - c.Top};
        break;
    case 3:
        props.CornerOrder = o.right(1) + o.left(3);
        props.CropRect = {sh - c.Bottom, c.Left, sh - c.Top, c.Right};
        std::swap(props.SourceWidth, props.SourceHeight);
        break;
    default:
        break;
    }
}

void MirrorImageProperties(TFBImageProperties &props, int flags) {
    QString &o = props.CornerOrder;
    if (o.size() != 4)
        return;
    // Each mirror reads the crop left by the previous step, so flags 3 applies both in sequence.
    if (flags & 1) {
        const TRect32 c = props.CropRect;
        // A left-right mirror exchanges the second and fourth corners and keeps the first and
        // third.
        std::swap(o[1], o[3]);
        props.CropRect = {props.SourceWidth - c.Right, c.Top, props.SourceWidth - c.Left, c.Bottom};
    }
    if (flags & 2) {
        const TRect32 c = props.CropRect;
        std::swap(o[0], o[2]);
        props.CropRect = {c.Left, props.SourceHeight - c.Bottom, c.Right, props.SourceHeight - c.Top};
    }
}

namespace {

int OrientationOf(QImageReader &reader) {
    reader.setAutoTransform(false);
    // Automatic transformation is switched off before the transformation is queried.
    switch (reader.transformation()) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    // No transformation, or anything else reported, counts as orientation 1.
    default: return 1;
    }
}

} // namespace

int PictureOrientation(const QString &fileName) {
    QImageReader reader(fileName);
    return OrientationOf(reader);
}

int PictureOrientation(QIODevice &device) {
    QImageReader reader(&device);
    return OrientationOf(reader);
}

bool OrientationTurnsQuarter(int orientation) { return orientation >= 5 && orientation <= 8; }

QImage OrientedPicture(const QImage &image, int orientation) {
    // With y pointing down, rotate(90) turns the picture clockwise on screen.
    const auto turned = [&image] { return image.transformed(QTransform().rotate(90)); };
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.mirrored(true, true);
    case 4: return image.mirrored(false, true);
    // Orientations 5 and 7 are the clockwise quarter turn followed by a left-right or a top-bottom
    // mirror.
    case 5: return turned().mirrored(true, false);
    case 6: return turned();
    case 7: return turned().mirrored(false, true);
    case 8: return image.transformed(QTransform().rotate(-90));
    default: return image;
    }
}

void OrientImageProperties(TFBImageProperties &props, int orientation) {
    // A quarter turn clockwise, then mirrored as the turned picture shows.
    switch (orientation) {
    case 2: MirrorImageProperties(props, 1); break;
    case 3: TurnImageProperties(props, 2); break;
    case 4: MirrorImageProperties(props, 2); break;
    case 5:
        // Kind 3 is the clockwise quarter turn that matches orientation 6; orientation 8 uses kind
        // 1.
        TurnImageProperties(props, 3);
        MirrorImageProperties(props, 1);
        break;
    case 6: TurnImageProperties(props, 3); break;
    case 7:
        TurnImageProperties(props, 3);
        MirrorImageProperties(props, 2);
        break;
    case 8: TurnImageProperties(props, 1); break;
    default: break;
    }
}
