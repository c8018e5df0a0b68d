#pragma once
// The item delegate of the picture lists (QListView in icon mode): paints
// each item as a thumbnail cell (picture, frame, overlays, two-line
// caption) through TZuEasyThumb. The model gives the caption
// (Qt::DisplayRole), the thumbnail (Qt::DecorationRole, a QImage or
// QPixmap), the picture's size and the overlay state (the roles below).

#include "graphics/views/thumb_cells.h"

#include <QStyledItemDelegate>

enum TZuThumbRole {
    ThumbSizeRole = Qt::UserRole + 40, // QSize of the picture; none: no thumbnail information
    ThumbStateRole,                    // "r..", "1", "h" (see TZuThumbInfo)
};

class TZuThumbDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TZuThumbDelegate(QObject *parent = nullptr);

    QSize CellSize{80, 96};
    int BorderWidth = 4;
    bool ShowCaptions = true;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The cell records of an item as painted (for tests and hit tests of the panels).
    TZuThumbItem ItemOf(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    TZuThumbList ListOf(const QStyleOptionViewItem &option) const;

private:
    TZuEasyThumb cells_;
};
