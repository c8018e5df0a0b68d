#pragma once
// The picture list of one folder as a Qt model for the thumbnail delegate:
// the entries the folder listing delivers, their thumbnails as they arrive,
// the "used" flags and the hidden state the filters give, sorted by the
// explorer comparer. Captions carry the sort column's detail after "|".

#include "controls/thumbnails/image_listing.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QLocale>

#include <functional>
#include <vector>

// Filter bits.
inline constexpr int kFilterUsed = 1;
inline constexpr int kFilterSmall = 2;

struct TImageListItem {
    TImageFileEntry Entry;
    QImage Thumb;
    bool ThumbDone = false; // loaded or failed
    bool Used = false;
    bool Hidden = false;
};

class TImageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TImageListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    void Clear();
    void Append(const std::vector<TImageFileEntry> &entries);
    const TImageListItem &Item(int row) const { return items_[size_t(row)]; }
    TImageListItem &Item(int row) { return items_[size_t(row)]; }
    int Count() const { return int(items_.size()); }
    int RowOfPath(const QString &path) const;
    void SetThumb(int row, const QImage &image, int width, int height);

    // Sort column 0 name, 1 file size, 2 width × height, 3 file date, 4 date taken.
    void Sort(int column, bool descending);
    int SortColumn() const { return sortColumn_; }
    // Used flags from IsUsed and hidden states from Filter for every row.
    void RefreshFlags(const std::function<bool(const QString &)> &isUsed, int filter);
    // Hidden by Filter for an item whose used flag is known.
    static bool HiddenBy(const TImageListItem &item, int filter);

    QString Caption(int row) const;
    // Hint format: %1 name, %2 "w x h", %3 size, %4 date, %5 date taken.
    QString HintFormat;
    QLocale Locale;

signals:
    // Rows moved by a sort (the view re-applies hidden rows).
    void Resorted();

private:
    void IndexRows();

    std::vector<TImageListItem> items_;
    QHash<QString, int> rows_; // path to row
    int sortColumn_ = 0;
    bool descending_ = false;
};
