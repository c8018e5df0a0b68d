// The explorer tree's favourites and folders: file names numbered from 1,
// characters file names do not take left out, favourites of folders that
// are gone skipped, and browsing down to a folder.

#include "workspace/browser/explorer_tree.h"
#include "workspace/browser/frm_select_directory.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

class ExplorerFavorites : public vtest::TempDirTest {};

TEST_F(ExplorerFavorites, NumberedFilesThatNameExistingFolders) {
    const QString favorites = Path("fav");
    const QString folder = Path("My: \"Photos\"");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString first = AddFavoriteFile(favorites, QStringLiteral("Favourite"), folder);
    const QString second = AddFavoriteFile(favorites, QStringLiteral("Favourite"), folder);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Favourite 1 - My Photos"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("Favourite 2 - My Photos"));
    EXPECT_EQ(vtest::ReadFileBytes(first),
              "[common]\ntype=favorite\nversion=1\npath=" + QDir::cleanPath(folder).toUtf8() + "\n");
    EXPECT_EQ(FavoriteFolder(first), QDir::cleanPath(folder));

    // A favourite of a folder that is gone, and a file that is none, are skipped.
    vtest::WriteFileBytes(favorites + QStringLiteral("/Favourite 3 - gone"),
                          "[common]\ntype=favorite\nversion=1\npath=" + Path("gone").toUtf8() + "\n");
    vtest::WriteFileBytes(favorites + QStringLiteral("/notes.txt"), "just text");
    const auto list = ReadFavorites(favorites);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Caption, QStringLiteral("My Photos"));
    EXPECT_EQ(list[1].File, second);

    // The tree shows them under the favourites node; deleting a file leaves the folder.
    TExplorerTree tree;
    tree.ShellRootNode();
    ASSERT_NE(tree.BuildOwnNodes(tmp_.path(), favorites, enkFavorite, QString(), QString()), nullptr);
    ASSERT_NE(tree.FavoritesNode(), nullptr);
    EXPECT_EQ(tree.FavoritesNode()->childCount(), 2);
    EXPECT_EQ(tree.SearchNode(), nullptr);
    EXPECT_EQ(tree.DownloadsNode(), nullptr);
    EXPECT_EQ(TExplorerTree::Kind(tree.FavoritesNode()->child(0)), int(enkFavorite));
    EXPECT_EQ(tree.FindOwnNode(folder + QStringLiteral("/")), tree.FavoritesNode()->child(0));
    ASSERT_TRUE(QFile::remove(first));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(ReadFavorites(favorites).size(), 1u);
}

TEST_F(ExplorerFavorites, BrowsesDownToAFolder) {
    ASSERT_TRUE(QDir().mkpath(Path("a/b/c")));
    ASSERT_TRUE(QDir().mkpath(Path("a/.hidden")));
    TExplorerTree tree;
    EXPECT_TRUE(tree.BrowseTo(Path("a/b/c")));
    EXPECT_EQ(tree.SelectedPath(), QDir::cleanPath(Path("a/b/c")));
    // Only visible folders are listed.
    QTreeWidgetItem *a = tree.currentItem()->parent()->parent();
    QStringList names;
    for (int i = 0; i < a->childCount(); ++i)
        names << a->child(i)->text(0);
    EXPECT_EQ(names, QStringList({QStringLiteral("b")}));
    // A folder that is not there leaves the tree where it was.
    EXPECT_FALSE(tree.BrowseTo(Path("a/none")));
    EXPECT_EQ(tree.SelectedPath(), QDir::cleanPath(Path("a/b/c")));
}

TEST_F(ExplorerFavorites, TheChosenFolderShowsWithItsParent) {
    // Many folders beside the chosen one's parent, so the tree has to scroll.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')))));
    ASSERT_TRUE(QDir().mkpath(Path("p20/chosen")));
    TExplorerTree tree;
    EXPECT_TRUE(tree.BrowseTo(Path("p20/chosen"))); // before the tree has its size
    tree.resize(240, 200);
    tree.show();
    QCoreApplication::processEvents();
    QTreeWidgetItem *chosen = tree.currentItem();
    ASSERT_NE(chosen, nullptr);
    const QRect view = tree.viewport()->rect();
    EXPECT_TRUE(view.contains(tree.visualItemRect(chosen)));
    EXPECT_TRUE(view.contains(tree.visualItemRect(chosen->parent())));
}

TEST_F(ExplorerFavorites, ChooserAnswersTheTreesFolder) {
    ASSERT_TRUE(QDir().mkpath(Path("x/y")));
    TfrmSelectDirectory dialog;
    dialog.Init(QStringLiteral("Pick"), QStringLiteral("Where?"), Path("x/y"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pick"));
    EXPECT_EQ(dialog.Result(), QDir::cleanPath(Path("x/y")));
    dialog.Tree()->BrowseTo(Path("x"));
    EXPECT_EQ(dialog.Result(), QDir::cleanPath(Path("x")));
}

} // namespace
