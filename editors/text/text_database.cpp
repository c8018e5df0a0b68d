/*
 * Builds a tree model of insertable texts from two dBASE-style tables: a shipped table unpacked
 * from a container into a work folder, and the user's own table. Setup fills the model with
 * category nodes, then trimmed section groups, then text leaves, and puts the user's own node
 * last. Each node carries roles for kind (-1 group, 0 text), record number, category and
 * visibility. NodeRtf and InsertText read the TEXT field back through a node's record number.
 * Filter only toggles the visibility role. SaveText and DeleteText write the own table and update
 * the tree to match. Setup must succeed before the other members find any tables.
 */
#include "editors/text/text_database.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/container_io.h"
#include "core/util/ini_helpers.h"
#include "core/util/codepage.h"
#include "editors/rtf/rtf_selection.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <map>

namespace {

// A section name that is valid UTF-8 is decoded as UTF-8; any other bytes go through the ANSI code
// page conversion.
QString SectionText(const QByteArray &bytes) {
    return IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : AnsiToWide(bytes);
}

// Group nodes have kind and record number -1, so IsText and NodeRtf treat them as containers only.
QStandardItem *GroupNode(const QString &caption, int category) {
    auto *item = new QStandardItem(caption);
    item->setEditable(false);
    item->setData(-1, TextNodeKindRole);
    item->setData(-1, TextNodeRecNoRole);
    item->setData(category, TextNodeCategoryRole);
    item->setData(true, TextNodeVisibleRole);
    return item;
}

// A missing field throws EDbfError, so a table without it fails the same way as an unreadable
// file.
int Field(const TDbfTable &t, const char *name) {
    const int f = t.FieldIndex(QLatin1String(name));
    if (f < 0)
        throw EDbfError(t.FileName() + QStringLiteral(": no field ") + QLatin1String(name));
    return f;
}

} // namespace

// Each line holds semicolon-separated names, with column 0 not used for a language. For language
// index 1, the line "x;a;b" gives "b". A line with too few columns gives an empty name.
QStringList ReadTextDatabaseCategories(const QString &formatDataFile) {
    QStringList lines;
    ReadIniStringList(formatDataFile, QStringLiteral("categories_textdb"), lines);
    const int field = GetLanguageIndex() + 1;
    QStringList names;
    for (const QString &line : lines)
        names << line.split(QLatin1Char(';')).value(field).trimmed();
    return names;
}

bool TTextDatabase::SetupFromFolders(const QString &ownCaption, QString *error) {
    return Setup(ExpandPath(QStringLiteral("{common}/textdb.lib")), ExpandPath(QStringLiteral("{wtmp}")),
                 ExpandPath(QStringLiteral("{_data}/mytext.dbf")),
                 ReadTextDatabaseCategories(ExpandPath(QStringLiteral("{libroot}/format.data"))), ownCaption, error);
}

TTextDatabase::TTextDatabase() : model_(std::make_unique<QStandardItemModel>()) {}
TTextDatabase::~TTextDatabase() = default;

QStandardItem *TTextDatabase::AddText(QStandardItem *parent, int recNo, int category, const QString &caption) {
    auto *item = new QStandardItem(caption);
    item->setEditable(false);
    item->setData(0, TextNodeKindRole);
    item->setData(recNo, TextNodeRecNoRole);
    item->setData(category, TextNodeCategoryRole);
    item->setData(true, TextNodeVisibleRole);
    parent->appendRow(item);
    return item;
}

// All state is cleared first, so a failed Setup leaves an empty model and no own node. A bad or
// missing shipped table is only logged, and the tree then holds just the own texts. Any error in
// the own table makes the whole Setup return false.
bool TTextDatabase::Setup(const QString &containerFile, const QString &workFolder, const QString &ownTable,
                          const QStringList &categories, const QString &ownCaption, QString *error) {
    model_->clear();
    userNode_ = nullptr;
    shipped_.reset();
    own_.reset();
    try {
        if (ExtractNamedContainer(containerFile, workFolder, QString())) {
            const QString table = QDir(workFolder).filePath(QStringLiteral("textdb.dbf"));
            try {
                shipped_ = TDbfTable::Open(table);
                // The fields are checked here so that a shipped table missing one is dropped
                // inside this inner catch, and does not throw from the field lookups below into
                // the outer catch.
                Field(*shipped_, "CAT");
                Field(*shipped_, "SECTION");
                Field(*shipped_, "TEXT");
            } catch (const EDbfError &e) {
                DebugLog(QStringLiteral("Text database: ") + e.Message());
                shipped_.reset();
            }
        } else {
            DebugLog(QStringLiteral("Text database: no container ") + containerFile);
        }
        if (shipped_) {
            const int cat = Field(*shipped_, "CAT"), section = Field(*shipped_, "SECTION"),
                      text = Field(*shipped_, "TEXT");
            std::vector<QStandardItem *> categoryNodes;
            // There is one map per category, keyed by trimmed section name, so records that share
            // a section land under one group node.
            std::vector<std::map<QString, QStandardItem *>> sections(categories.size());
            for (int i = 0; i < categories.size(); ++i) {
                categoryNodes.push_back(GroupNode(categories[i], i));
                model_->appendRow(categoryNodes.back());
            }
            for (int r = 0; r < shipped_->RecordCount(); ++r) {
                if (shipped_->IsDeleted(r))
                    continue;
                const std::optional<qint64> c = shipped_->GetInteger(r, cat);
                // A record whose category is empty or out of range is skipped. With 5 categories,
                // a CAT of 5 or -1 is left out of the tree.
                if (!c || *c < 0 || *c >= categories.size())
                    continue;
                const int i = static_cast<int>(*c);
                const QString name = SectionText(shipped_->GetBytes(r, section)).trimmed();
                QStandardItem *&group = sections[i][name];
                if (!group) {
                    group = GroupNode(name, i);
                    categoryNodes[i]->appendRow(group);
                }
                // The table row r is stored as the record number, which NodeRtf later uses to read
                // the text.
                AddText(group, r, i, TextDatabaseCaption(i, shipped_->GetBytes(r, text)));
            }
        }

        own_ = TDbfTable::Open(ownTable);
        const int section = Field(*own_, "SECTION");
        Field(*own_, "TEXT");
        userNode_ = GroupNode(ownCaption, kOwnTextsCategory);
        model_->appendRow(userNode_);
        for (int r = 0; r < own_->RecordCount(); ++r)
            if (!own_->IsDeleted(r))
                AddText(userNode_, r, kOwnTextsCategory, QString::fromUtf8(own_->GetBytes(r, section)));
    } catch (const EDbfError &e) {
        if (error)
            *error = e.Message();
        DebugLog(QStringLiteral("Text database: ") + e.Message());
        model_->clear();
        userNode_ = nullptr;
        return false;
    }
    // Sorting places the own node among the categories by its caption. Moving it afterwards keeps
    // its children, because takeRow hands the whole row back.
    SortNode(model_->invisibleRootItem());
    // The user's own texts come last.
    const int row = userNode_->row();
    QList<QStandardItem *> taken = model_->takeRow(row);
    model_->appendRow(taken);
    return true;
}

// All rows are taken out, stable-sorted by first-column text, and appended again, then each child
// is sorted recursively. Equal captions keep their record order. Because the order is
// case-sensitive, "Zebra" comes before "apple".
void TTextDatabase::SortNode(QStandardItem *node) {
    QList<QList<QStandardItem *>> rows;
    while (node->rowCount() > 0)
        rows << node->takeRow(0);
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.first()->text() < b.first()->text(); // code unit order, case-sensitive
    });
    for (auto &r : rows) {
        node->appendRow(r);
        SortNode(r.first());
    }
}

// A null node or a group node (kind -1) gives false.
bool TTextDatabase::IsText(const QStandardItem *node) const {
    return node && node->data(TextNodeKindRole).toInt() == 0;
}

bool TTextDatabase::IsOwnText(const QStandardItem *node) const {
    return IsText(node) && node->data(TextNodeCategoryRole).toInt() == kOwnTextsCategory;
}

// The table is chosen by the node's category. An empty array comes back for group nodes, a missing
// table, a record number outside the table, a deleted record or a read error.
QByteArray TTextDatabase::NodeRtf(const QStandardItem *node) const {
    if (!IsText(node))
        return {};
    const int r = node->data(TextNodeRecNoRole).toInt();
    try {
        const TDbfTable *t = IsOwnText(node) ? (own_ ? &*own_ : nullptr) : (shipped_ ? &*shipped_ : nullptr);
        if (!t || r < 0 || r >= t->RecordCount() || t->IsDeleted(r))
            return {};
        return t->GetBytes(r, t->FieldIndex(QStringLiteral("TEXT")));
    } catch (const EDbfError &) {
        return {};
    }
}

// The first pass shows everything when text is empty and hides everything otherwise. The second
// pass shows each matching node and all its ancestors. A matching section therefore becomes
// visible, but its texts stay hidden unless they match themselves.
void TTextDatabase::Filter(const QString &text) {
    std::function<void(QStandardItem *, int)> walk = [&](QStandardItem *node, int depth) {
        for (int i = 0; i < node->rowCount(); ++i) {
            QStandardItem *child = node->child(i);
            child->setData(text.isEmpty(), TextNodeVisibleRole);
            walk(child, depth + 1);
        }
    };
    walk(model_->invisibleRootItem(), 0);
    if (text.isEmpty())
        return;
    std::function<void(QStandardItem *, int)> mark = [&](QStandardItem *node, int depth) {
        for (int i = 0; i < node->rowCount(); ++i) {
            QStandardItem *child = node->child(i);
            // Category nodes (depth 0) stay hidden unless something below matches.
            if (depth > 0 && child->text().contains(text, Qt::CaseInsensitive)) {
                child->setData(true, TextNodeVisibleRole);
                for (QStandardItem *p = child->parent(); p; p = p->parent())
                    p->setData(true, TextNodeVisibleRole);
            }
            mark(child, depth + 1);
        }
    };
    mark(model_->invisibleRootItem(), 0);
}

bool TTextDatabase::IsVisible(const QStandardItem *node) const {
    return node && node->data(TextNodeVisibleRole).toBool();
}

// Titles are taken from the tree, not the table, and sorted case-sensitively.
QStringList TTextDatabase::OwnTitles() const {
    QStringList titles;
    if (userNode_)
        for (int i = 0; i < userNode_->rowCount(); ++i)
            titles << userNode_->child(i)->text();
    titles.sort();
    return titles;
}

// This is the byte width of the SECTION field. Without an own table or that field, the length of
// the first entry of OwnTextsFields is used.
int TTextDatabase::TitleBytes() const {
    const int section = own_ ? own_->FieldIndex(QStringLiteral("SECTION")) : -1;
    return section < 0 ? OwnTextsFields().front().Length : own_->Fields()[section].Length;
}

// The first non-deleted record whose title equals the given one, ignoring case, is returned, or -1
// if there is none.
int TTextDatabase::FindOwnTitle(const QString &title) const {
    if (!own_)
        return -1;
    const int section = own_->FieldIndex(QStringLiteral("SECTION"));
    for (int r = 0; r < own_->RecordCount(); ++r)
        if (!own_->IsDeleted(r) &&
            QString::fromUtf8(own_->GetBytes(r, section)).compare(title, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

// The title is compared and shown as TitleFieldBytes makes it for the field width, so the tree
// text matches what the table stores. A title equal to an existing one, ignoring case, overwrites
// that record. The copy taken before the write restores the table, including any appended record,
// if a write fails.
QStandardItem *TTextDatabase::SaveText(const QString &title, const QByteArray &rtf, QString *error) {
    if (!own_ || !userNode_)
        return nullptr;
    const int section = own_->FieldIndex(QStringLiteral("SECTION"));
    const int text = own_->FieldIndex(QStringLiteral("TEXT"));
    const QByteArray titleBytes = TitleFieldBytes(title, TitleBytes());
    const QString stored = QString::fromUtf8(titleBytes);
    const TDbfTable before = *own_;
    int r = FindOwnTitle(stored);
    const bool append = r < 0;
    try {
        if (append)
            r = own_->Append();
        own_->SetBytes(r, section, titleBytes);
        own_->SetBytes(r, text, rtf);
        own_->Save();
    } catch (const EDbfError &e) {
        *own_ = before;
        if (error)
            *error = e.Message();
        return nullptr;
    }
    QStandardItem *node = nullptr;
    if (append) {
        node = AddText(userNode_, r, kOwnTextsCategory, stored);
    } else {
        // The existing node is found by record number. If none holds it, a new leaf is added so
        // the tree stays in step with the table.
        for (int i = 0; i < userNode_->rowCount() && !node; ++i)
            if (userNode_->child(i)->data(TextNodeRecNoRole).toInt() == r)
                node = userNode_->child(i);
        if (node)
            node->setText(stored);
        else
            node = AddText(userNode_, r, kOwnTextsCategory, stored);
    }
    // The tree is sorted again because a new or renamed title can change its place.
    SortNode(userNode_);
    return node;
}

// The node to select next is returned: the following sibling, else the previous one, else the
// parent. Deleting row 2 of three leaves two rows, so child 1 is returned.
QStandardItem *TTextDatabase::DeleteText(QStandardItem *node, QString *error) {
    if (!IsOwnText(node) || !own_)
        return nullptr;
    const int r = node->data(TextNodeRecNoRole).toInt();
    const TDbfTable before = *own_;
    try {
        own_->Delete(r);
        own_->Save();
    } catch (const EDbfError &e) {
        *own_ = before;
        if (error)
            *error = e.Message();
        return nullptr;
    }
    QStandardItem *parent = node->parent();
    const int row = node->row();
    parent->removeRow(row);
    if (row < parent->rowCount())
        return parent->child(row);
    if (row > 0)
        return parent->child(row - 1);
    return parent;
}

// This returns false for group nodes, for records with no text and when the insertion fails.
bool TTextDatabase::InsertText(const QStandardItem *node, QTextEdit *editor) const {
    const QByteArray rtf = NodeRtf(node);
    return !rtf.isEmpty() && InsertRtfAtSelection(editor, rtf);
}
