#pragma once
// The explorer panel at the top of the main window's left column: the
// program's own folders (favourites, search results, downloads) above the
// file system's folders. The folder focused in the tree goes to the image
// browser below it.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QTreeWidgetItem;
class TExplorerTree;
class TLanguageSource;
class TZuPopupMenu;
namespace Ui {
class TfmExplorer;
}

class TfmExplorer : public QWidget {
    Q_OBJECT
public:
    explicit TfmExplorer(QWidget *parent = nullptr);
    ~TfmExplorer() override;

    // ShowFolder receives every folder focused from now on.
    void Setup(std::function<void(const QString &)> ShowFolder, bool LoadSettings);
    void LanguageChanged();
    void SaveSettings();
    // The folder now shown (a favourite's folder for a favourite).
    QString CurrentFolder() const;

    TExplorerTree *Tree() const;
    TZuPopupMenu *Menu() const { return menu_; }
    QString Text(const QString &Key) const;
    void UpdateButtons();

    void tbFavoriteClick();
    void tbExplorerClick();
    void tbSearchClick();
    void tbDownloadClick();
    // The menu's check items 512 and 513.
    void ApplyViewChecks();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenu();
    void FocusChanged(QTreeWidgetItem *item);
    void SelectStartFolder();
    void DeleteFavorite(QTreeWidgetItem *item);
    void RenameFavorite(QTreeWidgetItem *item);

    std::unique_ptr<Ui::TfmExplorer> ui_;
    TLanguageSource *lng_ = nullptr;
    TZuPopupMenu *menu_ = nullptr;
    std::function<void(const QString &)> showFolder_;
    QString startPath_;
    bool startIsOwn_ = false;
    bool renaming_ = false;
};
