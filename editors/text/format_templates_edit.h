#pragma once
// The dialog that renames, edits, reorders and deletes the format templates:
// a grid of nine columns whose cells are edited in place.

#include "editors/text/format_templates.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

class QPushButton;
class QTreeView;
class TLanguageSource;
namespace Ui {
class TfrmFormatTemplatesEdit;
}

// Columns: 0 focus pointer, 1 name, 2 font, 3 size, 4 bold, 5 italic,
// 6 underline, 7 colour, 8 alignment.
class TFormatTemplatesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TFormatTemplatesModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
    std::vector<TFormatTemplate> Templates;
    QStringList Headers;
    int FocusedRow = -1;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Reset(std::vector<TFormatTemplate> templates);
    void Move(int from, int to);
    void Remove(int row);
    void ToggleStyle(int row, int column);
};

// TPropertyEditLink of the grid: the editor of each column.
class TPropertyEditLink : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QStringList Fonts;      // the allowed fonts ([fonts])
    QStringList Sizes;      // [fonts] sizes
    bool FontPreview = true;
    int RowHeight = 20;     // scaled by the dialog
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TfrmFormatTemplatesEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFormatTemplatesEdit(QWidget *parent = nullptr);
    ~TfrmFormatTemplatesEdit() override;

    void LoadTemplates();
    // Writes the rows back; False when the settings could not be written.
    bool SaveTemplates();

    TFormatTemplatesModel *Model() const { return model_; }
    TPropertyEditLink *EditLink() const { return link_; }
    QTreeView *VST() const;
    QPushButton *Button(const char *name) const;
    int FocusedRow() const;
    void FocusRow(int row, int column = 1);

public slots:
    void btUpClick();
    void btDownClick();
    void btDeleteClick();
    void btOKClick();

    // What a double click on a cell does, F2 and Enter too for the cells
    // without an inline editor: a style bit toggles, the colour pop-up or
    // the alignment menu opens. False for the other cells.
    bool ActivateCell(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateButtons();
    void ChooseColor(const QModelIndex &index);
    void ChooseAlignment(const QModelIndex &index);

    std::unique_ptr<Ui::TfrmFormatTemplatesEdit> ui_;
    TLanguageSource *lng_ = nullptr;
    TFormatTemplatesModel *model_ = nullptr;
    TPropertyEditLink *link_ = nullptr;
};

// Runs the dialog; True after OK with the templates written.
bool ShowFormatTemplatesEditor(QWidget *parent = nullptr);
