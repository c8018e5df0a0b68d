#pragma once
// The template manager's grouped category list: a top-level item per
// template group, checkable category items below, and dropping template
// cells onto a category.

#include <QTreeWidget>

#include <functional>

class TTaskBand : public QTreeWidget {
    Q_OBJECT
public:
    explicit TTaskBand(QWidget *parent = nullptr);

    // Whether the dragged data may land on Item (a category item).
    std::function<bool(QTreeWidgetItem *Item, const QMimeData *Data, QObject *Source)> OnDragOver;
    std::function<void(QTreeWidgetItem *Item)> OnDragDrop;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QTreeWidgetItem *Target(const QPoint &pos, const QMimeData *data, QObject *source) const;
};
