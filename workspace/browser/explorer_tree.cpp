/*
 * Builds the folder tree widget and reads and writes favourite files. A favourite is an INI file
 * whose common section holds a path; ReadFavorites keeps only those whose path is an existing
 * folder and takes each caption from the file name. The tree keeps pointers to its own nodes and
 * to the file system root, and stores each node's kind, path, favourite file and a loaded flag as
 * item data. FillChildren reads subfolders lazily when a node expands, and BrowseTo uses the same
 * loading to walk from the root down to a path.
 */
#include "workspace/browser/explorer_tree.h"

#include "core/util/ini_engine.h"
#include "core/util/file_utils.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>

#include <algorithm>

namespace {

// Private role marking a node whose children have been read; it follows the public roles UserRole
// + 1 to + 3.
constexpr int LoadedRole = Qt::UserRole + 4;

// Removes each listed character, then trims, e.g. "My: Pics? " becomes "My Pics".
QString CleanFileName(QString name) {
    static const QString bad = QStringLiteral("\"*/:<>?\\|");
    for (const QChar c : bad)
        name.remove(c);
    return name.trimmed();
}

// The root "/" has an empty file name, so it is shown as the whole cleaned path.
QString DisplayNameOf(const QString &path) {
    const QString clean = QDir::cleanPath(path);
    const QString name = QFileInfo(clean).fileName();
    return name.isEmpty() ? clean : name;
}

} // namespace

// Counts up from 1 until a name is unused, e.g. word "Favorite" and name "Pics" give "Favorite 1 -
// Pics", or "Favorite 2 - Pics" when the first exists.
QString FreeFavoriteFileName(const QString &favoritesFolder, const QString &word, const QString &displayName) {
    const QString name = CleanFileName(displayName);
    for (int n = 1;; ++n) {
        const QString file =
            QDir(favoritesFolder).filePath(QStringLiteral("%1 %2 - %3").arg(CleanFileName(word)).arg(n).arg(name));
        if (!QFileInfo::exists(file))
            return file;
    }
}

QString AddFavoriteFile(const QString &favoritesFolder, const QString &word, const QString &path) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(favoritesFolder))
        return {};
    const QString file = FreeFavoriteFileName(favoritesFolder, word, DisplayNameOf(path));
    // The same section and key that FavoriteFolder reads back.
    const QByteArray text = "[common]\ntype=favorite\nversion=1\npath=" + QDir::cleanPath(path).toUtf8() + "\n";
    // Both the write's result and the file's presence afterwards are checked; either failing gives
    // an empty name.
    if (!WriteFileAtomically(file, text) || !QFileInfo::exists(file))
        return {};
    return file;
}

QString FavoriteFolder(const QString &file) {
    // Any std::exception from reading the INI file counts as not a favourite.
    try {
        TZuMemIniFile ini(file);
        const QString path = ini.ReadString(QStringLiteral("common"), QStringLiteral("path"));
        // A favourite whose folder is gone reads as empty, which ReadFavorites skips.
        if (path.isEmpty() || !QFileInfo(path).isDir())
            return {};
        return path;
    } catch (const std::exception &) {
        return {};
    }
}

std::vector<TFavorite> ReadFavorites(const QString &favoritesFolder) {
    std::vector<TFavorite> result;
    QDir dir(favoritesFolder);
    const QStringList files = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &f : files) {
        TFavorite fav;
        fav.File = dir.filePath(f);
        fav.Path = FavoriteFolder(fav.File);
        if (fav.Path.isEmpty())
            continue;
        const int dash = f.indexOf(QStringLiteral(" - "));
        // The caption is the text after the first " - ", e.g. "Favorite 2 - Pics" gives "Pics"; a
        // file name without it falls back to the folder's name.
        fav.Caption = dash >= 0 ? f.mid(dash + 3) : DisplayNameOf(fav.Path);
        result.push_back(std::move(fav));
    }
    return result;
}

TExplorerTree::TExplorerTree(QWidget *parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    // Only items that carry Qt::ItemIsEditable can be renamed, which AddFavoriteNode sets for
    // enkFavorite nodes.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Expanding a node reads its subfolders on demand.
    connect(this, &QTreeWidget::itemExpanded, this, &TExplorerTree::FillChildren);
}

// -1 for a null item, distinct from every node kind.
int TExplorerTree::Kind(const QTreeWidgetItem *item) { return item ? item->data(0, KindRole).toInt() : -1; }

QString TExplorerTree::Path(const QTreeWidgetItem *item) {
    return item ? item->data(0, PathRole).toString() : QString();
}

QString TExplorerTree::SelectedPath() const { return Path(currentItem()); }

QTreeWidgetItem *TExplorerTree::MakeFolderNode(QTreeWidgetItem *parent, const QString &path, const QString &caption) {
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, caption);
    item->setData(0, KindRole, int(enkFolder));
    item->setData(0, PathRole, path);
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    // Shows an expand arrow before the children are known, so an unread folder can be opened;
    // FillChildren removes it when none are found.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

QTreeWidgetItem *TExplorerTree::ShellRootNode() {
    // Created at the first call and appended as a top-level item; later calls return the same
    // node.
    if (!shellRoot_)
        shellRoot_ = MakeFolderNode(nullptr, QDir::rootPath(), QDir::rootPath());
    return shellRoot_;
}

void TExplorerTree::FillChildren(QTreeWidgetItem *item) {
    if (!item || item->data(0, LoadedRole).toBool())
        return;
    // The flag is set before the kind check, so each node is examined at most once, even kinds
    // that never load children.
    item->setData(0, LoadedRole, true);
    const int kind = Kind(item);
    // Among the node kinds only the favourites group is left out; it is also marked loaded when
    // built.
    if (kind != enkFolder && kind != enkSearch && kind != enkDownloads && kind != enkOwnRoot && kind != enkFavorite)
        return;
    const QString path = Path(item);
    if (path.isEmpty())
        return;
    // Only visible folders; links to folders count as folders.
    QDir dir(path);
    // Without QDir::Hidden hidden folders are left out, and without QDir::NoSymLinks links to
    // folders are listed.
    QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    // Sorted by the user's locale instead of a plain string order.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    for (const QString &n : names)
        MakeFolderNode(item, dir.filePath(n), n);
    // Removes the arrow once the folder proves to have no visible subfolders.
    if (names.isEmpty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem *TExplorerTree::AddFavoriteNode(const TFavorite &favorite, int kind) {
    // Null until BuildOwnNodes has made the favourites group.
    if (!favorites_)
        return nullptr;
    auto *item = new QTreeWidgetItem(favorites_);
    item->setText(0, favorite.Caption);
    item->setData(0, KindRole, kind);
    item->setData(0, PathRole, favorite.Path);
    item->setData(0, FileRole, favorite.File);
    // Marked loaded, so expanding a favourite never lists its folder's subfolders.
    item->setData(0, LoadedRole, true);
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirLinkIcon));
    // The explorer's favourites are renamed in place (F2, a slow click).
    if (kind == enkFavorite)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

QTreeWidgetItem *TExplorerTree::BuildOwnNodes(const QString &ownFolder, const QString &favoritesFolder,
                                              int favoriteKind, const QString &searchFolder,
                                              const QString &downloadsFolder) {
    // Deleting the old own root also deletes its children, so calling this again replaces the own
    // nodes instead of adding a second set.
    delete ownRoot_;
    ownRoot_ = favorites_ = search_ = downloads_ = nullptr;
    // With no own folder, the tree keeps no own nodes and all four pointers stay null.
    if (ownFolder.isEmpty() || !QFileInfo(ownFolder).isDir())
        return nullptr;
    ownRoot_ = new QTreeWidgetItem;
    // Index 0 puts the own nodes above the file system root.
    insertTopLevelItem(0, ownRoot_);
    ownRoot_->setText(0, DisplayNameOf(ownFolder));
    ownRoot_->setData(0, KindRole, int(enkOwnRoot));
    ownRoot_->setData(0, PathRole, ownFolder);
    ownRoot_->setData(0, LoadedRole, true);
    ownRoot_->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
    auto own = [this](int kind, const QString &folder, QStyle::StandardPixmap icon) {
        auto *item = new QTreeWidgetItem(ownRoot_);
        item->setText(0, DisplayNameOf(folder));
        item->setData(0, KindRole, kind);
        item->setData(0, PathRole, folder);
        item->setIcon(0, style()->standardIcon(icon));
        return item;
    };
    favorites_ = own(enkFavorites, favoritesFolder, QStyle::SP_DirHomeIcon);
    favorites_->setData(0, LoadedRole, true);
    for (const TFavorite &f : ReadFavorites(favoritesFolder))
        AddFavoriteNode(f, favoriteKind);
    // Search and downloads nodes exist only for non-empty folders, so their pointers may stay
    // null.
    if (!searchFolder.isEmpty())
        search_ = own(enkSearch, searchFolder, QStyle::SP_FileDialogContentsView);
    if (!downloadsFolder.isEmpty())
        downloads_ = own(enkDownloads, downloadsFolder, QStyle::SP_ArrowDown);
    ownRoot_->setExpanded(true);
    favorites_->setExpanded(true);
    return ownRoot_;
}

QTreeWidgetItem *TExplorerTree::FindOwnNode(const QString &path) const {
    if (!favorites_ || path.isEmpty())
        return nullptr;
    // Both sides go through cleanPath, so "a//b/" matches "a/b".
    const QString want = QDir::cleanPath(path);
    // Tries the favourites group, its favourites, then search and downloads; the first match wins,
    // so of two favourites naming one folder the earlier is returned.
    QTreeWidgetItem *nodes[] = {favorites_, search_, downloads_};
    for (QTreeWidgetItem *n : nodes) {
        if (!n)
            continue;
        if (QDir::cleanPath(Path(n)) == want)
            return n;
        if (n == favorites_)
            for (int i = 0; i < n->childCount(); ++i)
                if (QDir::cleanPath(Path(n->child(i))) == want)
                    return n->child(i);
    }
    return nullptr;
}

bool TExplorerTree::BrowseTo(const QString &path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    // Absolute and cleaned so the root's path can be cut off its front, e.g. root "/" and target
    // "/data/photos/new" leave "data/photos/new", split into three parts.
    const QString target = QDir::cleanPath(info.absoluteFilePath());
    QTreeWidgetItem *node = ShellRootNode();
    QString at = QDir::cleanPath(Path(node));
    const QStringList parts = target.mid(at.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // Each level is read before it is searched, so the walk works through nodes never
        // expanded.
        FillChildren(node);
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->text(0) == part) {
                next = node->child(i);
                break;
            }
        if (!next) // a hidden folder on the way: shown since it was asked for
            next = MakeFolderNode(node, QDir(at).filePath(part), part);
        node->setExpanded(true);
        node = next;
        // The next part is joined to this child's stored path when it has to be made.
        at = Path(node);
    }
    setCurrentItem(node);
    // Centred so the folders above the chosen one stay in view.
    scrollToItem(node, PositionAtCenter);
    return true;
}

// A folder chosen before the tree had its size would stand at the top with
// the folders above it out of sight: centre it again once the tree shows.
void TExplorerTree::showEvent(QShowEvent *event) {
    QTreeWidget::showEvent(event);
    // The current item is centred again each time the tree is shown.
    if (QTreeWidgetItem *item = currentItem())
        scrollToItem(item, PositionAtCenter);
}
