/*
 * Builds and serves the rows of the style tree. Load walks the drawing's style sheets in order and
 * makes one group node per class, except the class "svg", whose properties go to the top level. It
 * then makes one node per distinct property, hides listed or paired ones, and attaches the visible
 * ones under their group or at the top. nodes_ owns every node, while roots_ and each group's
 * Children hold only visible rows, whose Row field is the position that index, parent and IndexOf
 * rely on. SetValues changes only the nodes and reports the change through StylesChanged; the
 * sheet itself is left as it is.
 */
#include "editors/style/style_tree_model.h"

#include "editors/style/style_values.h"
#include "graphics/vector/svg_image.h"

#include <algorithm>

namespace ZuStyleEditor {

namespace {

// Property and class names are compared without case here, but the lookup of a "link" target below
// uses exact equality, so link names must match the class name's case.
bool Same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Each property once, where it first stands, with the value of its last
// item (the one the class ends up applying).
std::vector<TSVGStyleSheetItem> DistinctItems(const TSVGStyleSheet &sheet) {
    std::vector<TSVGStyleSheetItem> items;
    for (const TSVGStyleSheetItem &item : sheet.Items) {
        // A linear search, so the cost is quadratic in the item count. For example, fill=red,
        // stroke=blue, Fill=green gives [fill=green, stroke=blue]: the row keeps its first
        // spelling and position and takes the last value.
        auto it = std::find_if(items.begin(), items.end(), [&](const TSVGStyleSheetItem &i) { return Same(i.Name, item.Name); });
        if (it == items.end())
            items.push_back(item);
        else
            it->Value = item.Value;
    }
    return items;
}

} // namespace

TZuStyleTreeModel::TZuStyleTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

TZuStyleTreeModel::~TZuStyleTreeModel() = default;

void TZuStyleTreeModel::Clear() {
    // The reset brackets the clearing so that views drop their indexes before the nodes their
    // internal pointers refer to are destroyed.
    beginResetModel();
    roots_.clear();
    nodes_.clear();
    endResetModel();
}

void TZuStyleTreeModel::SetMeasure(int value) {
    if (value == measure_)
        return;
    measure_ = value;
    // A dataChanged range must share one parent, so there is one range for the top rows and one
    // for each group's children. Only column 1 changes, since only displayed lengths depend on the
    // measure.
    if (!roots_.empty())
        emit dataChanged(index(0, 1), index(rowCount() - 1, 1));
    // roots_ also holds the top-level properties of "svg", whose Children are empty and are
    // skipped.
    for (TStyleNode *root : roots_)
        if (!root->Children.empty())
            emit dataChanged(IndexOf(root->Children.front(), 1), IndexOf(root->Children.back(), 1));
}

void TZuStyleTreeModel::Load(TSVGImage *Svg, const TTranslate &Translate) {
    // The reset starts before nodes_ is cleared, because existing indexes point into it.
    beginResetModel();
    roots_.clear();
    nodes_.clear();
    // Hidden groups are kept here too, so a class linking to a hidden class still lands in that
    // group and is hidden with it by the check further down.
    std::vector<TStyleNode *> groups; // every group made, shown or not
    // Each node is owned by a unique_ptr in nodes_, so raw pointers to it stay valid while nodes_
    // grows.
    const auto make = [this] {
        nodes_.push_back(std::make_unique<TStyleNode>());
        return nodes_.back().get();
    };

    // The empty vector lets a null Svg produce no rows.
    const std::vector<std::unique_ptr<TSVGStyleSheet>> none;
    for (const auto &sheetPtr : Svg ? Svg->StyleSheets : none) {
        TSVGStyleSheet *sheet = sheetPtr.get();
        const std::vector<TSVGStyleSheetItem> items = DistinctItems(*sheet);
        QString link, noedit;
        // Items are already distinct, so link and noedit each hold the class's last value.
        for (const TSVGStyleSheetItem &item : items) {
            if (Same(item.Name, QStringLiteral("link")))
                link = item.Value.trimmed();
            else if (Same(item.Name, QStringLiteral("noedit")))
                noedit = item.Value.trimmed();
        }
        const bool hideAll = Same(noedit, QStringLiteral("all"));
        QStringList hidden = {QStringLiteral("link"), QStringLiteral("noedit")};
        for (const QString &name : noedit.split(u',', Qt::SkipEmptyParts))
            hidden << name.trimmed();

        TStyleNode *group = nullptr;
        bool linked = false;
        // The class "svg" gets no group, and any link it holds is ignored: its properties go
        // straight to roots_.
        if (!Same(sheet->Name, QStringLiteral("svg"))) {
            // Only classes that come earlier are in groups, so a link pointing forward falls
            // through to a group of its own.
            if (!link.isEmpty())
                for (TStyleNode *g : groups)
                    if (g->Name == link) {
                        group = g;
                        linked = true;
                        break;
                    }
            // A link to a class not (yet) shown gives the class its own group.
            if (!group) {
                group = make();
                group->Group = true;
                group->Item = sheet;
                group->Name = sheet->Name;
                group->Caption = Translate(sheet->Name, sheet->Name);
                group->Visible = !hideAll;
                groups.push_back(group);
                // Row is set only for a shown group; a hidden group's Row stays 0 and is never
                // used.
                if (group->Visible) {
                    group->Row = int(roots_.size());
                    roots_.push_back(group);
                }
            }
        }

        std::vector<TStyleNode *> properties;
        for (const TSVGStyleSheetItem &item : items) {
            TStyleNode *node = make();
            node->Item = sheet;
            node->Name = item.Name;
            node->Value = item.Value;
            // The key is "class-property", for example "title-fill", and falls back to the bare
            // property name.
            const QString caption = Translate(sheet->Name + u'-' + item.Name, item.Name);
            // In a linked class, a translation of the class name becomes the caption of every one
            // of its rows; without one, each row keeps its own caption.
            node->Caption = linked ? Translate(sheet->Name, caption) : caption;
            node->Visible = !hideAll && !hidden.contains(item.Name, Qt::CaseInsensitive);
            properties.push_back(node);
        }
        // For fill with fill-opacity present, fill->Link points at the fill-opacity node and that
        // node is hidden, even when fill itself is hidden. A missing partner leaves Link null.
        for (TStyleNode *node : properties) {
            const QString partner = PairPartnerOf(node->Name);
            if (partner.isEmpty())
                continue;
            for (TStyleNode *other : properties)
                if (Same(other->Name, partner)) {
                    node->Link = other;
                    other->Visible = false;
                }
        }
        // A null group means the class is "svg", so Parent stays null and the row is appended to
        // roots_.
        for (TStyleNode *node : properties) {
            if (!node->Visible || (group && !group->Visible))
                continue;
            node->Parent = group;
            std::vector<TStyleNode *> &rows = group ? group->Children : roots_;
            node->Row = int(rows.size());
            rows.push_back(node);
        }
    }
    endResetModel();
}

// Includes groups and hidden nodes; the pointers stay valid until the next Load or Clear.
std::vector<TStyleNode *> TZuStyleTreeModel::AllNodes() const {
    std::vector<TStyleNode *> all;
    for (const auto &n : nodes_)
        all.push_back(n.get());
    return all;
}

// Groups are skipped and the class name is compared exactly. The first match in node order wins:
// either a visible row with that name, or a row whose hidden partner has that name.
TStyleNode *TZuStyleTreeModel::FindProperty(const QString &ClassName, const QString &Name) const {
    for (const auto &n : nodes_) {
        if (n->Group || !n->Item || n->Item->Name != ClassName)
            continue;
        if (Same(n->Name, Name) && n->Visible)
            return n.get();
        if (n->Link && Same(n->Link->Name, Name))
            return n.get();
    }
    return nullptr;
}

// An empty value also blocks editing; Text and Opacity kinds never get an editor.
bool TZuStyleTreeModel::IsEditable(const TStyleNode *node) {
    return node && !node->Group && !node->Name.isEmpty() && !node->Value.isEmpty() &&
           IsEditableKind(PropertyKindOf(node->Name));
}

void TZuStyleTreeModel::SetValues(TStyleNode *node, const QStringList &Values) {
    if (!node || node->Group || Values.isEmpty())
        return;
    // With a single value, only the row itself changes, even when it has a partner.
    const bool pair = node->Link && Values.size() > 1;
    // Unchanged values return early, so no signal is sent for an edit that changed nothing.
    if (Values[0] == node->Value && (!pair || Values[1] == node->Link->Value))
        return;
    node->Value = Values[0];
    QStringList names = {node->Name};
    QStringList values = {node->Value};
    if (pair) {
        node->Link->Value = Values[1];
        names << node->Link->Name;
        values << node->Link->Value;
    }
    // IndexOf is invalid for a row that is not shown, so only a visible cell is repainted; the
    // signal is still sent.
    const QModelIndex cell = IndexOf(node, 1);
    if (cell.isValid())
        emit dataChanged(cell, cell);
    emit StylesChanged(node->Item, names, values);
}

TStyleNode *TZuStyleTreeModel::NodeOf(const QModelIndex &index) const {
    return index.isValid() ? static_cast<TStyleNode *>(index.internalPointer()) : nullptr;
}

// Row is only meaningful for a visible node in a visible group, so other nodes get an invalid
// index.
QModelIndex TZuStyleTreeModel::IndexOf(const TStyleNode *node, int column) const {
    if (!node || !node->Visible || (node->Parent && !node->Parent->Visible))
        return {};
    return createIndex(node->Row, column, const_cast<TStyleNode *>(node));
}

int TZuStyleTreeModel::rowCount(const QModelIndex &parent) const {
    if (!parent.isValid())
        return int(roots_.size());
    // Only column 0 has children, so the view never expands a value cell.
    if (parent.column() != 0)
        return 0;
    return int(NodeOf(parent)->Children.size());
}

int TZuStyleTreeModel::columnCount(const QModelIndex &) const { return 2; }

QModelIndex TZuStyleTreeModel::index(int row, int column, const QModelIndex &parent) const {
    // Out-of-range rows and columns give an invalid index instead of reaching into rows.
    if (column < 0 || column > 1 || row < 0)
        return {};
    const std::vector<TStyleNode *> &rows = parent.isValid() ? NodeOf(parent)->Children : roots_;
    if (row >= int(rows.size()))
        return {};
    return createIndex(row, column, rows[size_t(row)]);
}

QModelIndex TZuStyleTreeModel::parent(const QModelIndex &child) const {
    const TStyleNode *node = NodeOf(child);
    // Groups sit only at the top, so a group's Row is its position in roots_ and its parent is the
    // root.
    return node && node->Parent ? createIndex(node->Parent->Row, 0, node->Parent) : QModelIndex();
}

QVariant TZuStyleTreeModel::data(const QModelIndex &index, int role) const {
    const TStyleNode *node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return node->Caption;
        // Column 1 shows lengths, scale and font size formatted in the current measure; groups
        // show no value.
        return node->Group ? QString() : DisplayValue(node->Name, node->Value, measure_);
    // The edit role carries the raw stored text, so editors start from the unconverted value.
    case Qt::EditRole: return index.column() == 0 ? node->Name : node->Value;
    case Qt::ToolTipRole: return index.column() == 0 ? node->Caption : QVariant();
    default: return {};
    }
}

Qt::ItemFlags TZuStyleTreeModel::flags(const QModelIndex &index) const {
    const TStyleNode *node = NodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 1 && IsEditable(node))
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace ZuStyleEditor
