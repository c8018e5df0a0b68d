#pragma once
// The folder tree of the explorer panel and of the folder chooser: the
// program's own nodes (its root, the favourites, search results and
// downloads) above the file system's folders, which are read one level at
// a time when a node opens. Favourites are small INI files in the
// favourites folder, each naming one folder.

#include <QString>
#include <QTreeWidget>

#include <vector>

// Node kinds (0: a plain folder of the file system).
enum TExplorerNodeKind {
    enkFolder = 0,
    enkOwnRoot = 1,
    enkFavorites = 2,
    enkSearch = 3,
    enkDownloads = 4,
    enkFavorite = 5,
};

struct TFavorite {
    QString File;    // the favourite's file
    QString Caption; // the folder's display name
    QString Path;    // the folder
};

// The first "<Word> <n> - <DisplayName>" (n ≥ 1) with no file in Folder;
// characters that file names do not take are left out of the name.
QString FreeFavoriteFileName(const QString &favoritesFolder, const QString &word, const QString &displayName);
// Writes a favourite of Path; the file's name, or empty when it could not be written.
QString AddFavoriteFile(const QString &favoritesFolder, const QString &word, const QString &path);
// The folder a favourite file names; empty when the file is not a favourite
// or the folder is gone.
QString FavoriteFolder(const QString &file);
// The valid favourites of the folder, sorted by file name.
std::vector<TFavorite> ReadFavorites(const QString &favoritesFolder);

class TExplorerTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int PathRole = Qt::UserRole + 2;
    static constexpr int FileRole = Qt::UserRole + 3;

    explicit TExplorerTree(QWidget *parent = nullptr);

    // The file system's root node, made once.
    QTreeWidgetItem *ShellRootNode();
    // Own root with favourites (kind FavoriteKind each) and, when asked,
    // search results and downloads; returns the own root (null when its
    // folder is not there).
    QTreeWidgetItem *BuildOwnNodes(const QString &ownFolder, const QString &favoritesFolder, int favoriteKind,
                                   const QString &searchFolder, const QString &downloadsFolder);
    QTreeWidgetItem *OwnRootNode() const { return ownRoot_; }
    QTreeWidgetItem *FavoritesNode() const { return favorites_; }
    QTreeWidgetItem *SearchNode() const { return search_; }
    QTreeWidgetItem *DownloadsNode() const { return downloads_; }
    QTreeWidgetItem *AddFavoriteNode(const TFavorite &favorite, int kind);

    // Opens the folders of the file system down to Path and selects it;
    // false (nothing changed) when it is not an existing folder.
    bool BrowseTo(const QString &path);
    // The own node whose folder is Path, from the favourites on; null when none.
    QTreeWidgetItem *FindOwnNode(const QString &path) const;

    static int Kind(const QTreeWidgetItem *item);
    static QString Path(const QTreeWidgetItem *item);
    QString SelectedPath() const;
    // Reads a node's subfolders when it has not yet.
    void FillChildren(QTreeWidgetItem *item);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTreeWidgetItem *MakeFolderNode(QTreeWidgetItem *parent, const QString &path, const QString &caption);

    QTreeWidgetItem *shellRoot_ = nullptr;
    QTreeWidgetItem *ownRoot_ = nullptr;
    QTreeWidgetItem *favorites_ = nullptr;
    QTreeWidgetItem *search_ = nullptr;
    QTreeWidgetItem *downloads_ = nullptr;
};
