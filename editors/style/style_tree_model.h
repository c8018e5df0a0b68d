#pragma once
// The rows of the style property tree: the style classes of a drawing as
// groups of their properties. The class "svg" puts its properties at the
// top; a class with a "link" to a group already there puts its properties
// into that group; every other class is a group of its own. Pairs (fill
// and fill-opacity, stroke and stroke-opacity, text-anchor and
// baseline-anchor) show as one row, the second kept behind the first. A
// "noedit" property hides the properties it lists (comma separated), or
// the whole class with "all"; "link" and "noedit" are never shown.
//
// A class that merged another holds copies of its items in front of its
// own: each property shows once, with the value that applies (the last).

#include <QAbstractItemModel>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TSVGImage;
class TSVGStyleSheet;

namespace ZuStyleEditor {

struct TStyleNode {
    TSVGStyleSheet *Item = nullptr; // the class that owns the property
    QString Name;                   // property or class name
    QString Caption;                // translated
    QString Value;
    TStyleNode *Link = nullptr;     // the partner kept behind this row
    TStyleNode *Parent = nullptr;   // the visible group, null at the top
    bool Group = false;
    bool Visible = true;
    int Row = 0;
    std::vector<TStyleNode *> Children; // visible rows below a group
};

class TZuStyleTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The translation of a key; Default when there is none.
    using TTranslate = std::function<QString(const QString &Key, const QString &Default)>;

    explicit TZuStyleTreeModel(QObject *parent = nullptr);
    ~TZuStyleTreeModel() override;

    // Rebuilds the rows from the drawing's classes (none for a null one).
    void Load(TSVGImage *Svg, const TTranslate &Translate);
    void Clear();

    // Lengths are shown in this measure (0 px .. 4 pt; 1 mm by default).
    int Measure() const { return measure_; }
    void SetMeasure(int value);

    TStyleNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TStyleNode *node, int column = 0) const;
    const std::vector<TStyleNode *> &TopRows() const { return roots_; }
    // Every node made, hidden ones too, in the order of the classes.
    std::vector<TStyleNode *> AllNodes() const;
    // The visible row of a property of a class (the row it is edited
    // through for a hidden partner); null when there is none.
    TStyleNode *FindProperty(const QString &ClassName, const QString &Name) const;

    // A property row may be edited when it has a name and a value and an
    // editor exists for its kind.
    static bool IsEditable(const TStyleNode *node);

    // Sets the row's value and, when Values has two entries, its partner's;
    // reports the change through StylesChanged when a value differs.
    void SetValues(TStyleNode *node, const QStringList &Values);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // Names and values set in a class: one, or both of a pair.
    void StylesChanged(TSVGStyleSheet *Item, const QStringList &Properties, const QStringList &Values);

private:
    std::vector<std::unique_ptr<TStyleNode>> nodes_;
    std::vector<TStyleNode *> roots_;
    int measure_ = 1;
};

} // namespace ZuStyleEditor
