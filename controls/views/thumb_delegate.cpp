/*
 * Paints each list item as a thumbnail cell. The model index and style option become an item
 * record and a list record, and a TZuEasyThumb lays out the cell's rectangles from them. The
 * model's picture is then drawn scaled into the image rectangle, and the same object paints the
 * frame, overlays and caption over it. Callers that rebuild the records through ItemOf and ListOf
 * get the layout that paint used.
 */
#include "controls/views/thumb_delegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPixmap>

TZuThumbDelegate::TZuThumbDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

TZuThumbItem TZuThumbDelegate::ItemOf(const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const {
    TZuThumbItem item;
    item.DisplayRect = option.rect;
    item.BorderWidth = BorderWidth;
    item.BorderColor = option.palette.color(QPalette::Midlight);
    item.Selected = option.state & QStyle::State_Selected;
    item.Hot = option.state & QStyle::State_MouseOver;
    item.Caption = index.data(Qt::DisplayRole).toString();
    const QVariant size = index.data(ThumbSizeRole);
    // The size role alone decides whether thumbnail information exists; without it Thumb stays
    // default and the state role is never read, so a state alone draws no overlay.
    item.HasThumbInfo = size.isValid();
    if (item.HasThumbInfo)
        item.Thumb = {size.toSize().width(), size.toSize().height(),
                      index.data(ThumbStateRole).toString()};
    return item;
}

TZuThumbList TZuThumbDelegate::ListOf(const QStyleOptionViewItem &option) const {
    TZuThumbList list;
    list.ShowCaptions = ShowCaptions;
    // Focus is taken from the painting widget; with no widget the list counts as unfocused.
    list.Focused = option.widget && option.widget->hasFocus();
    list.RightToLeft = option.direction == Qt::RightToLeft;
    list.CellWidth = CellSize.width();
    list.Color = option.palette.color(QPalette::Base);
    list.TextColor = option.palette.color(QPalette::Text);
    list.SelectionColor = option.palette.color(QPalette::Active, QPalette::Highlight);
    list.SelectionTextColor = option.palette.color(QPalette::Active, QPalette::HighlightedText);
    list.InactiveSelectionColor = option.palette.color(QPalette::Inactive, QPalette::Highlight);
    list.InactiveSelectionTextColor =
        option.palette.color(QPalette::Inactive, QPalette::HighlightedText);
    list.HotColor = option.palette.color(QPalette::Link);
    list.Font = option.font;
    return list;
}

void TZuThumbDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
    const TZuThumbItem item = ItemOf(option, index);
    const TZuThumbList list = ListOf(option);
    TZuThumbRects rects;
    cells_.ItemRectArray(item, list, rects);

    painter->save();
    painter->setClipRect(option.rect);
    // The picture fitted inside the frames, centred.
    const QVariant decoration = index.data(Qt::DecorationRole);
    // Either a QImage or a QPixmap in the decoration role is accepted; anything else leaves the
    // picture null and skips drawing it.
    QImage picture = decoration.canConvert<QImage>() ? decoration.value<QImage>() : QImage();
    if (picture.isNull() && decoration.canConvert<QPixmap>())
        picture = decoration.value<QPixmap>().toImage();
    const QRect inner = rects.Image.adjusted(3, 3, -3, -3);
    if (!picture.isNull() && inner.width() > 0 && inner.height() > 0) {
        // The picture is scaled to fit inside the 3-pixel inset: a 60 × 40 picture in a 94 × 74
        // inner rect becomes 94 × 62 and is placed 6 pixels down.
        const QSize fitted = picture.size().scaled(inner.size(), Qt::KeepAspectRatio);
        const QRect target(inner.left() + (inner.width() - fitted.width()) / 2,
                           inner.top() + (inner.height() - fitted.height()) / 2, fitted.width(),
                           fitted.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, picture);
    }
    // The frame and overlays are painted after the picture so they land on top of it; restore
    // afterwards drops the clip and the smoothing hint.
    cells_.PaintImage(item, list, *painter, rects);
    cells_.PaintText(item, list, *painter, rects, item.Caption);
    painter->restore();
}

QSize TZuThumbDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return CellSize;
}
