/*
 * Keeps one folder's picture entries in a vector, with a hash from each path to its row, and
 * serves them to views as captions, thumbnails, tooltips, pixel sizes, a used mark and the file
 * path. Append adds rows at the end and indexes them, and SetThumb fills in a row's picture and
 * size later. Sort reorders the rows with the explorer comparer, rebuilds the hash and moves
 * persistent indexes by path. RefreshFlags recomputes the used and hidden flags of every row, and
 * dragging rows hands their files over as a URI list.
 */
#include "controls/thumbnails/image_list_model.h"

#include "controls/views/thumb_delegate.h"
#include "graphics/views/thumb_cells.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// For column 4 the comparer's date field carries the date taken instead of the modified date, so
// one date sort serves both date columns; HasThumbInfo is set only when a width is known.
TZuThumbItem ThumbItemOf(const TImageListItem &item, int column) {
    TZuThumbItem t;
    t.HasShellEntry = true;
    t.DisplayName = item.Entry.Name;
    t.FileSize = item.Entry.Size;
    t.FileTime = column == 4 ? item.Entry.Taken : item.Entry.Modified;
    t.HasThumbInfo = item.Entry.Width > 0;
    t.Thumb.Width = item.Entry.Width;
    t.Thumb.Height = item.Entry.Height;
    return t;
}

// Columns 3 and 4 share skDate, and any column outside 1 to 4 sorts by name.
int SortKindOf(int column) {
    switch (column) {
    case 1:
        return skFileSize;
    case 2:
        return skPictureSize;
    case 3:
    case 4:
        return skDate;
    default:
        return skName;
    }
}

} // namespace

TImageListModel::TImageListModel(QObject *parent) : QAbstractListModel(parent) {}

// A flat list: only the invisible root has rows.
int TImageListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : Count(); }

Qt::ItemFlags TImageListModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList TImageListModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

// Invalid or out-of-range indexes are skipped, so the URL list may be shorter than the index list,
// or empty.
QMimeData *TImageListModel::mimeData(const QModelIndexList &indexes) const {
    QList<QUrl> urls;
    for (const QModelIndex &i : indexes)
        if (i.isValid() && i.row() < Count())
            urls << QUrl::fromLocalFile(items_[size_t(i.row())].Entry.Path);
    auto *mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

// Row must be in range; it is not checked here. Column 2 with a 4000 by 3000 picture gives
// "name|4000 x 3000". An unknown width or date taken leaves a caption ending in "|", while column
// 0 gives the name alone.
QString TImageListModel::Caption(int row) const {
    const TImageListItem &it = items_[size_t(row)];
    QString detail;
    switch (sortColumn_) {
    case 1:
        detail = Locale.formattedDataSize(it.Entry.Size);
        break;
    case 2:
        if (it.Entry.Width > 0)
            detail = QStringLiteral("%1 x %2").arg(it.Entry.Width).arg(it.Entry.Height);
        break;
    case 3:
        detail = Locale.toString(it.Entry.Modified, QLocale::ShortFormat);
        break;
    case 4:
        if (it.Entry.Taken.isValid())
            detail = Locale.toString(it.Entry.Taken, QLocale::ShortFormat);
        break;
    default:
        return it.Entry.Name;
    }
    return it.Entry.Name + QLatin1Char('|') + detail;
}

QVariant TImageListModel::data(const QModelIndex &index, int role) const {
    // Rows past the end give an empty variant.
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TImageListItem &it = items_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return Caption(index.row());
    case Qt::DecorationRole:
        return it.Thumb.isNull() ? QVariant() : QVariant(it.Thumb);
    case Qt::ToolTipRole: {
        // Without a format the tooltip is just the name. Otherwise CRLF line breaks become LF
        // before %1 to %5 are filled, and an unknown size or date taken fills an empty string.
        if (HintFormat.isEmpty())
            return it.Entry.Name;
        const QString size = it.Entry.Width > 0 ? QStringLiteral("%1 x %2").arg(it.Entry.Width).arg(it.Entry.Height)
                                                : QString();
        QString hint = HintFormat;
        hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return hint.arg(it.Entry.Name, size, Locale.formattedDataSize(it.Entry.Size),
                        Locale.toString(it.Entry.Modified, QLocale::ShortFormat),
                        it.Entry.Taken.isValid() ? Locale.toString(it.Entry.Taken, QLocale::ShortFormat) : QString());
    }
    case ThumbSizeRole:
        return it.Entry.Width > 0 ? QVariant(QSize(it.Entry.Width, it.Entry.Height)) : QVariant();
    case ThumbStateRole:
        return it.Used ? QStringLiteral("1") : QString();
    case Qt::UserRole:
        return it.Entry.Path;
    default:
        return {};
    }
}

void TImageListModel::Clear() {
    // Vector and hash are cleared inside one reset, so views drop every row and index together.
    beginResetModel();
    items_.clear();
    rows_.clear();
    endResetModel();
}

void TImageListModel::Append(const std::vector<TImageFileEntry> &entries) {
    // The early return avoids announcing an insert whose last row is before its first. With 10
    // rows and 3 entries, rows 10 to 12 are announced. Each path is hashed to the vector's size
    // before the push, which is its new row; a repeated path keeps the later row.
    if (entries.empty())
        return;
    beginInsertRows({}, Count(), Count() + int(entries.size()) - 1);
    for (const auto &e : entries) {
        TImageListItem item;
        item.Entry = e;
        rows_.insert(e.Path, int(items_.size()));
        items_.push_back(std::move(item));
    }
    endInsertRows();
}

// -1 for a path not in the list.
int TImageListModel::RowOfPath(const QString &path) const { return rows_.value(path, -1); }

void TImageListModel::IndexRows() {
    rows_.clear();
    for (int i = 0; i < Count(); ++i)
        rows_.insert(items_[size_t(i)].Entry.Path, i);
}

// Out-of-range rows are ignored. ThumbDone is set even for a null image, and the size is replaced
// only when both values are positive, so a failed load keeps the listed size.
void TImageListModel::SetThumb(int row, const QImage &image, int width, int height) {
    if (row < 0 || row >= Count())
        return;
    TImageListItem &it = items_[size_t(row)];
    it.Thumb = image;
    it.ThumbDone = true;
    if (width > 0 && height > 0) {
        it.Entry.Width = width;
        it.Entry.Height = height;
    }
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
}

void TImageListModel::Sort(int column, bool descending) {
    // Column is clamped, so 7 becomes 4.
    sortColumn_ = std::clamp(column, 0, 4);
    descending_ = descending;
    emit layoutAboutToBeChanged();
    // The paths are read before sorting, while persistent indexes still point at the old rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<QString> paths;
    for (const QModelIndex &i : before)
        paths.push_back(items_[size_t(i.row())].Entry.Path);
    TZuThumbList list;
    const int kind = SortKindOf(sortColumn_);
    const int direction = descending ? sdDescending : 0;
    std::stable_sort(items_.begin(), items_.end(), [&](const TImageListItem &a, const TImageListItem &b) {
        int r = CompareExplorerItems(list, ThumbItemOf(a, sortColumn_), ThumbItemOf(b, sortColumn_), kind, direction);
        // Ties in a non-name sort fall back to the name, in the same direction; stable_sort keeps
        // the listing order for items that still compare equal.
        if (r == 0 && kind != skName)
            r = CompareExplorerItems(list, ThumbItemOf(a, 0), ThumbItemOf(b, 0), skName, direction);
        return r < 0;
    });
    // The hash must be rebuilt before RowOfPath below maps each remembered path to its new row.
    IndexRows();
    QModelIndexList after;
    for (const QString &p : paths)
        after << index(RowOfPath(p));
    changePersistentIndexList(before, after);
    emit layoutChanged();
    // Sent after layoutChanged, once rows and hash are final.
    emit Resorted();
}

// Static and reads the item's Used flag, so that flag must already be current. The small filter
// judges the stored width and height; an unknown width is passed with HasThumbInfo false.
bool TImageListModel::HiddenBy(const TImageListItem &item, int filter) {
    if ((filter & kFilterUsed) && item.Used)
        return true;
    if (filter & kFilterSmall) {
        TZuThumbItem t;
        t.HasThumbInfo = item.Entry.Width > 0;
        t.Thumb.Width = item.Entry.Width;
        t.Thumb.Height = item.Entry.Height;
        if (IsThumbTooSmall(&t))
            return true;
    }
    return false;
}

// A null isUsed marks every item unused. Used is set before HiddenBy reads it. One dataChanged
// covers all rows, and an empty model sends none.
void TImageListModel::RefreshFlags(const std::function<bool(const QString &)> &isUsed, int filter) {
    for (auto &it : items_) {
        it.Used = isUsed && isUsed(it.Entry.Path);
        it.Hidden = HiddenBy(it, filter);
    }
    if (Count() > 0)
        emit dataChanged(index(0), index(Count() - 1));
}
