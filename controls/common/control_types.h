#pragma once
// Small value types the program's own controls share.

#include <Qt>

// Text alignment of a field; taRightJustify also moves a field's buttons to
// its left edge.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Qt's absolute alignment of a field's text (absolute, so that a mirrored
// form does not flip it a second time).
inline Qt::Alignment QtAlignmentOf(TAlignment a) {
    switch (a) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    case taLeftJustify:
    default: return Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
    }
}
