/*
 * A tree widget that accepts drops only on child items, asking its owner through OnDragOver
 * whether the dragged data fits the item under the cursor and passing an accepted drop to
 * OnDragDrop. Drag enter accepts whenever OnDragOver is set; each move and the drop rerun Target,
 * so top-level items and empty space refuse the drag.
 */
#include "workspace/templates/task_band.h"

#include <QDropEvent>

TTaskBand::TTaskBand(QWidget *parent) : QTreeWidget(parent) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

QTreeWidgetItem *TTaskBand::Target(const QPoint &pos, const QMimeData *data, QObject *source) const {
    QTreeWidgetItem *item = itemAt(pos);
    if (!item || !item->parent() || !OnDragOver || !OnDragOver(item, data, source))
        return nullptr;
    return item;
}

void TTaskBand::dragEnterEvent(QDragEnterEvent *event) {
    // Whether a category is under the cursor is decided while it moves.
    if (OnDragOver)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTaskBand::dragMoveEvent(QDragMoveEvent *event) {
    if (Target(event->position().toPoint(), event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTaskBand::dropEvent(QDropEvent *event) {
    QTreeWidgetItem *item = Target(event->position().toPoint(), event->mimeData(), event->source());
    if (!item) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (OnDragDrop)
        OnDragDrop(item);
}
