#include "graphics/imaging/image_orientation.h"

#include <utility>

bool IsQuarterTurned(const QString &cornerOrder) {
    return cornerOrder.startsWith(u'1') || cornerOrder.startsWith(u'3');
}

void TurnImageProperties(TFBImageProperties &props, int kind) {
    const QString o = props.CornerOrder;
    if (o.size() != 4)
        return;
    const TRect32 c = props.CropRect;
    const qint32 sw = props.SourceWidth, sh = props.SourceHeight;
    switch (kind) {
    case 1:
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
    if (flags & 1) {
        const TRect32 c = props.CropRect;
        std::swap(o[1], o[3]);
        props.CropRect = {props.SourceWidth - c.Right, c.Top, props.SourceWidth - c.Left, c.Bottom};
    }
    if (flags & 2) {
        const TRect32 c = props.CropRect;
        std::swap(o[0], o[2]);
        props.CropRect = {c.Left, props.SourceHeight - c.Bottom, c.Right, props.SourceHeight - c.Top};
    }
}
