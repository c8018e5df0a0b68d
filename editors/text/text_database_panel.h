#pragma once
// The text editor's database page: the tree of shipped and own texts with
// its search, the preview of the selected text, and the insert, delete and
// save commands.

#include <QStandardItem>
#include <QWidget>

#include <memory>

class QLineEdit;
class QTextEdit;
class QToolButton;
class QTreeView;
class TLanguageSource;
class TTextDatabase;
namespace Ui {
class TfmTextDatabase;
}

class TfmTextDatabase : public QWidget {
    Q_OBJECT
public:
    explicit TfmTextDatabase(QWidget *parent = nullptr);
    ~TfmTextDatabase() override;

    // The database shown (not owned) and the editor texts go into.
    void SetDatabase(TTextDatabase *Database, QTextEdit *Editor);
    // Builds Database from the installation's and the user's tables (an
    // hourglass meanwhile) and shows it. Any failure hides the whole panel
    // with a line in the debug log: the editor works without it. True when
    // the panel shows.
    bool SetupDatabase(TTextDatabase *Database, QTextEdit *Editor, const QString &OwnCaption);
    TTextDatabase *Database() const { return db_; }

    QStandardItem *SelectedNode() const;
    void SelectNode(QStandardItem *Node);

    QTreeView *VST() const;
    QTextEdit *Preview() const;
    QLineEdit *editTextSearch() const;
    QToolButton *tbTextInsert() const;
    QToolButton *tbTextDelete() const;

    // The title the editor's text was last saved under.
    QString TextTitle;

signals:
    // A text went into the editor (which wants the keys now).
    void TextInserted();

public slots:
    void tbTextInsertClick();
    void tbTextDeleteClick();
    // Saves the editor's RTF under a title asked for; True when saved.
    bool SaveToDatabase(const QByteArray &Rtf);

private:
    void SelectionChanged();
    void FilterChanged(const QString &text);
    void ApplyVisibility(const QModelIndex &parent);
    void UpdateStates();

    std::unique_ptr<Ui::TfmTextDatabase> ui_;
    TLanguageSource *lng_ = nullptr;
    TTextDatabase *db_ = nullptr;
    QTextEdit *editor_ = nullptr;
};
