#pragma once
// The folder chooser: the file system's folders with the program's
// favourites above them. SelectFolder shows it modally.

#include <QDialog>
#include <QString>

#include <memory>

class QTreeWidgetItem;
class TExplorerTree;
class TLanguageSource;
namespace Ui {
class TfrmSelectDirectory;
}

class TfrmSelectDirectory : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectDirectory(QWidget *parent = nullptr);
    ~TfrmSelectDirectory() override;

    void Init(const QString &Caption, const QString &Text, const QString &Folder);
    // The chosen folder: a favourite's folder, else the tree's.
    QString Result() const;
    TExplorerTree *Tree() const;
    bool FormKeyDown(int Key);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FocusChanged(QTreeWidgetItem *item);

    std::unique_ptr<Ui::TfrmSelectDirectory> ui_;
    TLanguageSource *lng_ = nullptr;
    QString favoriteFolder_;
};

// The chooser with Caption and Text (each when not empty), opened at
// Folder; true with the chosen folder in Folder, false leaves it.
bool SelectFolder(const QString &Caption, const QString &Text, QString &Folder, QWidget *Parent = nullptr);
