#pragma once
// TZuStyleEditor: the property grid of the style editor. Column 0 names a
// drawing's style classes and their properties (translated from the
// language file's section "StyleEditor" and the edition's custom strings),
// column 1 shows the values (lengths in Measure, colours as swatches, font
// styles and anchors as pictures, display as a check box) and edits them
// in place. Every value applied is reported through OnStylesChanged; the
// tree itself does not touch the drawing.
//
// Keys while a cell is edited: Enter applies the value and ends the edit;
// Escape drops it and posts kStyleEditorEndEditMessage to the window (the
// style editor form ends any edit left on it); leaving a combo box or a
// number field applies and ends the edit.

#include "editors/style/style_tree_model.h"

#include <QEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <memory>

class TLanguageSource;
class TSVGImage;

namespace ZuStyleEditor {

// Posted to the tree's window when Escape dropped a cell edit.
inline constexpr QEvent::Type kStyleEditorEndEditMessage = QEvent::Type(QEvent::User + 0xBC01);

class TZuStyleEditor;

// Makes, fills, places and reads the in-place editor of a value cell, and
// paints column 1.
class TZuStylePropertyEditLink : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TZuStylePropertyEditLink(TZuStyleEditor *tree);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The values the editor holds, as they would be written: the row's value
    // and, for a pair, its partner's. Empty when the editor holds nothing to
    // write (a number left as it was shown, a size that is no number).
    QStringList EditorValues(QWidget *editor, const TStyleNode *node) const;

    // Ends the open edit: applied unless Cancel.
    void EndEdit(bool Cancel);
    QWidget *Editor() const { return editor_; }
    bool Cancelled() const { return cancelled_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Apply(QWidget *editor);
    void WatchKeys(QWidget *editor) const;

    TZuStyleEditor *tree_;
    mutable QPointer<QWidget> editor_;
    mutable bool cancelled_ = false;
};

class TZuStyleEditor : public QTreeView {
    Q_OBJECT
public:
    explicit TZuStyleEditor(QWidget *parent = nullptr);
    ~TZuStyleEditor() override;

    // The fonts the font box offers (all when empty), the size box's list,
    // and whether font names are drawn in their own face.
    QStringList FontList;
    QStringList FontSizes;
    bool UseFontPreview = false;

    int Measure() const;
    void SetMeasure(int value);
    int NodeHeight() const { return nodeHeight_; }
    void SetNodeHeight(int value);

    // Rebuilds the tree from the drawing's classes.
    void LoadStyles(TSVGImage *Svg);
    TZuStyleTreeModel *Model() const { return model_; }
    TZuStylePropertyEditLink *EditLink() const { return link_; }
    // The translation of a key of the section "StyleEditor"; Default when
    // it has none.
    QString Translate(const QString &Key, const QString &Default) const;

    bool IsEditing() const;
    // Applies and ends the open edit (true when one was open); or drops it.
    bool EndEditNode();
    void CancelEditNode();

signals:
    void OnStylesChanged(TSVGStyleSheet *Sender, const QStringList &Properties, const QStringList &Values);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void SpanGroups();

    TZuStyleTreeModel *model_;
    TZuStylePropertyEditLink *link_;
    std::unique_ptr<TLanguageSource> lng_;
    int nodeHeight_ = 20;
};

} // namespace ZuStyleEditor
