#pragma once
// The text editor's database of ready-made texts (shipped in a container,
// unpacked into the working folder) and the user's own saved texts, as a
// tree of categories, sections and texts that can be filtered, previewed,
// inserted, saved to and deleted from.

#include "platform/dbf/dbf_table.h"

#include <QStandardItemModel>
#include <QString>

#include <memory>
#include <optional>

class QTextEdit;

// Node data of the tree.
enum TTextNodeRole {
    TextNodeKindRole = Qt::UserRole + 1, // -1 group, 0 text
    TextNodeRecNoRole,                   // record of its table; -1 for groups
    TextNodeCategoryRole,                // category number; kOwnTextsCategory for the user's texts
    TextNodeVisibleRole,                 // bool: shown under the current filter
};
inline constexpr int kOwnTextsCategory = 999;

// Caption rules of the shipped texts by category (text_database_io.cpp).
QString TextDatabaseCaption(int category, const QByteArray &rtf);
// The user's title cut to Bytes of UTF-8 without splitting a character.
QByteArray TitleFieldBytes(const QString &title, int bytes);
// The own-texts table's fields, for a new table.
std::vector<TDbfFieldDef> OwnTextsFields();
std::vector<TDbfFieldDef> ShippedTextsFields();

// The category names of [categories_textdb] in a format.data, in the
// user's language (the field after the key at the language's position).
QStringList ReadTextDatabaseCategories(const QString &formatDataFile);

class TTextDatabase {
public:
    TTextDatabase();
    ~TTextDatabase();

    // Unpacks ContainerFile into WorkFolder, opens the tables and builds the
    // tree. A container missing or unreadable leaves only the own texts; a
    // failure with the own texts' table is False (the panel hides).
    bool Setup(const QString &containerFile, const QString &workFolder, const QString &ownTable,
               const QStringList &categories, const QString &ownCaption, QString *error = nullptr);

    // Setup from the program's folders: {common}/textdb.lib into {wtmp},
    // {_data}/mytext.dbf, the categories of {libroot}/format.data.
    bool SetupFromFolders(const QString &ownCaption, QString *error = nullptr);

    QStandardItemModel *Model() const { return model_.get(); }
    QStandardItem *UserNode() const { return userNode_; }

    // The text of a text node (empty for groups and others).
    QByteArray NodeRtf(const QStandardItem *node) const;
    bool IsOwnText(const QStandardItem *node) const;
    bool IsText(const QStandardItem *node) const;

    // Shows every node whose caption holds Text (case-insensitive) with its
    // parents; an empty text shows all.
    void Filter(const QString &text);
    bool IsVisible(const QStandardItem *node) const;

    // The own titles, sorted.
    QStringList OwnTitles() const;
    // Bytes of a title in the own texts' table (longer titles are cut).
    int TitleBytes() const;
    // The record of an own text titled Title, compared without case.
    int FindOwnTitle(const QString &title) const;
    // Replaces the text of that title or appends a new one; returns its node.
    // Null, table, tree and nothing else changed, when the table cannot be written.
    QStandardItem *SaveText(const QString &title, const QByteArray &rtf, QString *error = nullptr);
    // Deletes an own text; returns the node to focus next (the next, else
    // the previous sibling, else the parent). Nothing changes when the table
    // cannot be written (error set, returns null).
    QStandardItem *DeleteText(QStandardItem *node, QString *error = nullptr);
    // Inserts the node's text at the editor's selection.
    bool InsertText(const QStandardItem *node, QTextEdit *editor) const;

private:
    void SortNode(QStandardItem *node);
    QStandardItem *AddText(QStandardItem *parent, int recNo, int category, const QString &caption);

    std::unique_ptr<QStandardItemModel> model_;
    std::optional<TDbfTable> shipped_;
    std::optional<TDbfTable> own_;
    QStandardItem *userNode_ = nullptr;
};
