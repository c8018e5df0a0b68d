/*
 * Tests TTextDatabase directly. The fixture writes a shipped table of six texts in categories 0,
 * 1, 2 and 7, packs it into a container, and creates an empty own-texts table. The tests check the
 * tree's order and the caption rule of each category, the case-insensitive filter with its
 * parents, saving, replacing and deleting own texts with the title cut at a UTF-8 boundary, and
 * how Setup and the writers behave when a file is missing or unwritable. Two helpers read captions
 * back: one node's children, and every visible node depth first.
 */
#include "editors/text/text_database.h"

#include "core/formats/container_io.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// One shipped record: its category number, its section name and its RTF text.
struct TShipped {
    int cat;
    const char *section;
    const char *rtf;
};

// A table of shipped texts in a container, and an empty own-texts table.
class TextDatabaseTest : public vtest::TempDirTest {
protected:
    void SetUp() override {
        QDir().mkpath(Path(QStringLiteral("src")));
        QDir().mkpath(Path(QStringLiteral("wtmp")));
        // Each row exercises one caption rule: category 0 with and without "\line", category 0
        // with a code-page escape and a Unicode escape, category 1 with a title between "fs32" and
        // "\b0\fs20", category 2 as plain text, and category 7 beyond the three category names.
        const TShipped texts[] = {
            {0, "Birthday", "{\\rtf1\\ansi\\ansicpg1252\\fs20 Happy birthday to you, dear friend\\line and more}"},
            {0, "Birthday", "{\\rtf1\\ansi\\fs20 No line break here}"},
            {0, "Wedding", "{\\rtf1\\ansi\\ansicpg1252\\fs20 Caf\\'e9 \\u1488? long enough text\\line x}"},
            {1, "Verses", "{\\rtf1\\ansi\\b\\fs32 The Road\\b0\\fs20\\par Two roads diverged}"},
            {2, "Sayings", "{\\rtf1\\ansi First line\\par Second line}"},
            {7, "Nowhere", "{\\rtf1\\ansi beyond the categories}"},
        };
        TDbfTable t = TDbfTable::CreateNew(Path(QStringLiteral("src/textdb.dbf")), ShippedTextsFields());
        for (const TShipped &s : texts) {
            const int r = t.Append();
            t.SetInteger(r, 0, s.cat);
            t.SetBytes(r, 1, s.section);
            t.SetBytes(r, 2, s.rtf);
        }
        t.Save();
        {
            TZuContainerWriter w(Path(QStringLiteral("textdb.lib")), QStringLiteral("textdb"));
            ASSERT_TRUE(w.AddFile(Path(QStringLiteral("src/textdb.dbf"))));
            ASSERT_TRUE(w.AddFile(Path(QStringLiteral("src/textdb.dbt"))));
            w.Finish();
        }
        // The own table starts empty, so the user's node has no children until a test saves one.
        TDbfTable::CreateNew(Path(QStringLiteral("mytext.dbf")), OwnTextsFields()).Save();
    }

    // An empty container argument means the fixture's textdb.lib; a test passes another path to
    // simulate a missing container.
    bool Setup(TTextDatabase &db, const QString &container = {}) {
        return db.Setup(container.isEmpty() ? Path(QStringLiteral("textdb.lib")) : container,
                        Path(QStringLiteral("wtmp")), Path(QStringLiteral("mytext.dbf")),
                        {QStringLiteral("Greetings"), QStringLiteral("Poems"), QStringLiteral("Sayings")},
                        QStringLiteral("My texts"));
    }

    static QStringList Captions(const QStandardItem *node) {
        QStringList out;
        for (int i = 0; i < node->rowCount(); ++i)
            out << node->child(i)->text();
        return out;
    }
    // Captions of the visible nodes, depth first, indented by level.
    static QStringList Visible(const TTextDatabase &db) {
        QStringList out;
        // Children are walked even under an invisible node, so the list reflects each node's own
        // flag and does not assume a hidden parent hides its children.
        std::function<void(const QStandardItem *, int)> walk = [&](const QStandardItem *n, int depth) {
            for (int i = 0; i < n->rowCount(); ++i) {
                const QStandardItem *c = n->child(i);
                if (db.IsVisible(c))
                    out << QString(depth, QLatin1Char(' ')) + c->text();
                walk(c, depth + 1);
            }
        };
        walk(db.Model()->invisibleRootItem(), 0);
        return out;
    }
};

TEST_F(TextDatabaseTest, TreeOfCategoriesSectionsAndTextsWithOwnTextsLast) {
    TTextDatabase db;
    ASSERT_TRUE(Setup(db));
    QStandardItem *root = db.Model()->invisibleRootItem();
    // Category 7 has no name in the list, so it gets no root node: there are four roots, with the
    // user's node last.
    EXPECT_EQ(Captions(root), (QStringList{"Greetings", "Poems", "Sayings", "My texts"}));
    EXPECT_EQ(Captions(root->child(0)), (QStringList{"Birthday", "Wedding"}));
    // The captions are sorted, so "..." (the text with no "\line") comes before "Happy...". "Happy
    // birthday to you, dear friend" keeps its first 20 characters, "Happy birthday to yo", and
    // gets "..." added.
    EXPECT_EQ(Captions(root->child(0)->child(0)), (QStringList{"...", "Happy birthday to yo..."}));
    EXPECT_EQ(Captions(root->child(0)->child(1)), (QStringList{QStringLiteral("Caf\u00E9 \u05D0 long enough t...")}));
    // The category 1 caption is the RTF between "fs32" and "\b0\fs20"; its leading space is
    // trimmed off.
    EXPECT_EQ(Captions(root->child(1)->child(0)), (QStringList{"The Road"}));
    EXPECT_EQ(Captions(root->child(2)->child(0)), (QStringList{"First line"}));
    EXPECT_EQ(db.UserNode(), root->child(3));

    const QStandardItem *road = root->child(1)->child(0)->child(0);
    EXPECT_TRUE(db.IsText(road));
    EXPECT_FALSE(db.IsOwnText(road));
    EXPECT_TRUE(db.NodeRtf(road).contains("Two roads"));
    // Group nodes carry no RTF.
    EXPECT_TRUE(db.NodeRtf(root->child(1)).isEmpty());

    QTextEdit editor;
    // The caret sits between the two brackets, so the inserted text has to land after "[".
    editor.setPlainText(QStringLiteral("[]"));
    QTextCursor c = editor.textCursor();
    c.setPosition(1);
    editor.setTextCursor(c);
    ASSERT_TRUE(db.InsertText(road, &editor));
    EXPECT_TRUE(editor.toPlainText().startsWith(QStringLiteral("[The Road")));
}

TEST_F(TextDatabaseTest, FilterShowsMatchesWithTheirParents) {
    TTextDatabase db;
    ASSERT_TRUE(Setup(db));
    // The match ignores case, so "ROAD" finds "The Road", and its section and category are shown
    // with it.
    db.Filter(QStringLiteral("ROAD"));
    EXPECT_EQ(Visible(db), (QStringList{"Poems", " Verses", "  The Road"}));
    db.Filter(QStringLiteral("birth"));
    // The section "Birthday" matches, but its "..." text does not. A matching group does not make
    // its children visible.
    EXPECT_EQ(Visible(db), (QStringList{"Greetings", " Birthday", "  Happy birthday to yo..."}));
    db.Filter(QString());
    // An empty filter shows all 13 nodes: 4 roots, 5 under Greetings (2 sections and 3 texts), 2
    // under Poems and 2 under Sayings.
    EXPECT_EQ(Visible(db).size(), 13);
}

TEST_F(TextDatabaseTest, OwnTextsSaveReplaceAndDelete) {
    TTextDatabase db;
    ASSERT_TRUE(Setup(db));
    // Zebra is saved first, but the user's node is sorted by title.
    ASSERT_TRUE(db.SaveText(QStringLiteral("Zebra"), "{\\rtf1 z}"));
    QStandardItem *first = db.SaveText(QStringLiteral("Apple"), "{\\rtf1 a}");
    ASSERT_TRUE(first);
    EXPECT_EQ(Captions(db.UserNode()), (QStringList{"Apple", "Zebra"}));
    // The same title in other case replaces the text and the title.
    QStandardItem *replaced = db.SaveText(QStringLiteral("APPLE"), "{\\rtf1 b}");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(Captions(db.UserNode()), (QStringList{"APPLE", "Zebra"}));
    EXPECT_EQ(db.NodeRtf(replaced), QByteArray("{\\rtf1 b}"));
    EXPECT_EQ(db.OwnTitles(), (QStringList{"APPLE", "Zebra"}));
    // Records are numbered from 0: Zebra went in as record 0 and Apple as record 1.
    EXPECT_EQ(db.FindOwnTitle(QStringLiteral("apple")), 1);

    // Deleting focuses the next node, else the one before.
    QStandardItem *next = db.DeleteText(db.UserNode()->child(0));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->text(), QStringLiteral("Zebra"));
    next = db.DeleteText(next);
    EXPECT_EQ(next, db.UserNode());
    EXPECT_EQ(db.FindOwnTitle(QStringLiteral("Zebra")), -1);
    // Shipped texts cannot be deleted.
    EXPECT_EQ(db.DeleteText(db.Model()->invisibleRootItem()->child(1)->child(0)->child(0)), nullptr);

    // A long Hebrew title is cut at a character boundary of the field.
    const QString hebrew = QString(80, QChar(0x05D0));
    QStandardItem *cut = db.SaveText(hebrew, "{\\rtf1 h}");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->text(), QString(50, QChar(0x05D0)));
    // The bytes are "a", D7, 90, D7, 90… Byte 4 is the continuation byte 90, so the cut steps back
    // to 3 and keeps "a" plus one whole character.
    EXPECT_EQ(TitleFieldBytes(QStringLiteral("a") + hebrew, 4), QByteArray("a\xD7\x90"));

    // A fresh set-up reads the table back; dbfread agrees.
    TTextDatabase again;
    ASSERT_TRUE(Setup(again));
    EXPECT_EQ(Captions(again.UserNode()), (QStringList{QString(50, QChar(0x05D0))}));
    // dbfread is an independent reader. It skips records marked deleted by default, so one line is
    // expected, for the Hebrew title.
    VTEST_REQUIRE_TOOL("python3");
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import dbfread,sys\n"
                                              "for rec in dbfread.DBF(sys.argv[1],encoding='utf-8'):\n"
                                              "    print(rec['SECTION']==chr(0x5d0)*50, rec['TEXT'])"),
         Path(QStringLiteral("mytext.dbf"))});
    // Only a missing dbfread module turns into a skip; any other failure fails the test.
    if (r.err.contains("No module named"))
        GTEST_SKIP() << "python3-dbfread not installed";
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "True {\\rtf1 h}\n");
}

TEST_F(TextDatabaseTest, FailuresLeaveOwnTextsOrHideThePanel) {
    TTextDatabase db;
    // No container: only the own texts.
    ASSERT_TRUE(Setup(db, Path(QStringLiteral("missing.lib"))));
    EXPECT_EQ(Captions(db.Model()->invisibleRootItem()), (QStringList{"My texts"}));
    // The own table unwritable (its .dbt name taken by a folder): nothing changes.
    ASSERT_TRUE(db.SaveText(QStringLiteral("Kept"), "{\\rtf1 k}"));
    // A folder with the .dbt name makes the memo file impossible to write, after a first save has
    // gone through.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("mytext.dbt"))));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("mytext.dbt/x"))));
    QString error;
    // A failed save sets the error and returns null. The checks below show that the tree, the
    // table lookups and the existing text are unchanged, and a failed delete keeps the node.
    EXPECT_EQ(db.SaveText(QStringLiteral("New"), "{\\rtf1 n}", &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(db.DeleteText(db.UserNode()->child(0)), nullptr);
    EXPECT_EQ(Captions(db.UserNode()), (QStringList{"Kept"}));
    EXPECT_EQ(db.FindOwnTitle(QStringLiteral("New")), -1);
    EXPECT_EQ(db.NodeRtf(db.UserNode()->child(0)), QByteArray("{\\rtf1 k}"));
    // A missing own table hides the panel.
    TTextDatabase none;
    // A missing own table fails the set-up and leaves the model with no rows.
    EXPECT_FALSE(none.Setup(Path(QStringLiteral("textdb.lib")), Path(QStringLiteral("wtmp")),
                            Path(QStringLiteral("nothing.dbf")), {}, QStringLiteral("My texts")));
    EXPECT_EQ(none.Model()->rowCount(), 0);
}

} // namespace
