/*
 * Tests the panel against a real database built in a temporary folder. The fixture packs a
 * two-text shipped table into a container, writes an own table with two texts, and installs a
 * message-dialog host that always answers Yes. The tests cover preview and button states for
 * groups and texts, insertion into the editor, row hiding under a search, deletion with
 * confirmation and the reselection that follows, and saving through the title dialog, driven from
 * a timer. A separate test checks that SetupDatabase hides and detaches the panel when the own
 * table is unreadable.
 */
#include "editors/text/text_database_panel.h"

#include "core/formats/container_io.h"
#include "platform/dbf/dbf_table.h"
#include "core/environment/placeholders.h"
#include "core/i18n/message_dlg.h"
#include "editors/text/text_database.h"
#include "editors/text/text_save.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Stands in for the message dialogs. Each request is counted and answered Yes, so the delete
// confirmation passes without user input and the test can check that exactly one question was
// asked.
class TYes : public TMessageDialogHost {
public:
    int asked = 0;
    TMessageDialogResult Run(const TMessageDialogRequest &) override {
        ++asked;
        TMessageDialogResult r;
        r.ModalResult = mrYes;
        return r;
    }
};

class TextDatabasePanel : public vtest::TempDirTest {
protected:
    void SetUp() override {
        // Both shipped texts are in category 2 and section "Sayings". With three category names,
        // the tree has "Greetings" and "Poems" empty at rows 0 and 1, "Sayings" at row 2 and the
        // user's node at row 3.
        TDbfTable t = TDbfTable::CreateNew(Path(QStringLiteral("textdb.dbf")), ShippedTextsFields());
        for (int i = 0; i < 2; ++i) {
            const int r = t.Append();
            t.SetInteger(r, 0, 2);
            t.SetBytes(r, 1, "Sayings");
            t.SetBytes(r, 2, i ? "{\\rtf1 Second saying}" : "{\\rtf1 First saying}");
        }
        t.Save();
        // The container needs both the .dbf and its .dbt memo file, because the RTF lives in the
        // memo field.
        TZuContainerWriter w(Path(QStringLiteral("textdb.lib")), QStringLiteral("textdb"));
        w.AddFile(Path(QStringLiteral("textdb.dbf")));
        w.AddFile(Path(QStringLiteral("textdb.dbt")));
        w.Finish();
        TDbfTable own = TDbfTable::CreateNew(Path(QStringLiteral("mytext.dbf")), OwnTextsFields());
        for (const char *title : {"Alpha", "Beta"}) {
            const int r = own.Append();
            own.SetBytes(r, 0, title);
            own.SetBytes(r, 1, QByteArray("{\\rtf1 ") + title + " text}");
        }
        own.Save();
        QDir().mkpath(Path(QStringLiteral("wtmp")));
        // Setup unpacks the container into the wtmp folder made just above.
        ASSERT_TRUE(db.Setup(Path(QStringLiteral("textdb.lib")), Path(QStringLiteral("wtmp")),
                             Path(QStringLiteral("mytext.dbf")), {"Greetings", "Poems", "Sayings"},
                             QStringLiteral("My texts")));
        // The host is installed before any panel action that could ask, and TearDown removes it
        // again.
        SetMessageDialogHost(&host);
        panel.SetDatabase(&db, &editor);
    }
    void TearDown() override { SetMessageDialogHost(nullptr); }

    TTextDatabase db;
    QTextEdit editor;
    TfmTextDatabase panel;
    TYes host;
};

TEST_F(TextDatabasePanel, SearchPreviewInsertAndDelete) {
    // "Sayings" is category 2; the user's node comes last.
    QStandardItem *sayings = db.Model()->item(2);
    // The section "Sayings" is the only child of the category, and its first child is "First
    // saying".
    QStandardItem *first = sayings->child(0)->child(0);
    panel.SelectNode(sayings);
    // A group node has no RTF, so the preview is empty and there is nothing to insert.
    EXPECT_TRUE(panel.Preview()->toPlainText().isEmpty());
    EXPECT_FALSE(panel.tbTextInsert()->isEnabled());
    panel.SelectNode(first);
    EXPECT_EQ(panel.Preview()->toPlainText(), QStringLiteral("First saying"));
    EXPECT_TRUE(panel.tbTextInsert()->isEnabled());
    // Shipped texts cannot be deleted, so only insert is enabled.
    EXPECT_FALSE(panel.tbTextDelete()->isEnabled());
    panel.tbTextInsert()->click();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("First saying"));

    // setText emits textChanged, which runs the filter. "second" matches only the second saying.
    // Row 0 of its section is hidden, and so is the user's row 3, since neither "My texts" nor
    // Alpha nor Beta contains it.
    panel.editTextSearch()->setText(QStringLiteral("second"));
    EXPECT_TRUE(panel.VST()->isRowHidden(0, QModelIndex()));
    EXPECT_FALSE(panel.VST()->isRowHidden(2, QModelIndex()));
    const QModelIndex section = db.Model()->indexFromItem(sayings->child(0));
    EXPECT_TRUE(panel.VST()->isRowHidden(0, section));
    EXPECT_FALSE(panel.VST()->isRowHidden(1, section));
    EXPECT_TRUE(panel.VST()->isRowHidden(3, QModelIndex()));
    // An empty search shows every node again.
    panel.editTextSearch()->clear();
    EXPECT_FALSE(panel.VST()->isRowHidden(3, QModelIndex()));

    // Deleting an own text asks, then selects and previews the next one.
    panel.SelectNode(db.UserNode()->child(0));
    EXPECT_TRUE(panel.tbTextDelete()->isEnabled());
    panel.tbTextDelete()->click();
    EXPECT_EQ(host.asked, 1);
    EXPECT_EQ(panel.SelectedNode(), db.UserNode()->child(0));
    EXPECT_EQ(panel.SelectedNode()->text(), QStringLiteral("Beta"));
    EXPECT_EQ(panel.Preview()->toPlainText(), QStringLiteral("Beta text"));
}

TEST_F(TextDatabasePanel, SavingAsksForATitleAndShowsTheText) {
    // The zero-delay timer fires inside the modal dialog's event loop. The combo box lists the two
    // own titles (Alpha, Beta); the new title is typed and confirmed.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TfrmTextSave *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->cbTitle()->count(), 2);
        dialog->cbTitle()->setEditText(QStringLiteral("Gamma"));
        dialog->btOK()->click();
    });
    ASSERT_TRUE(panel.SaveToDatabase("{\\rtf1 Gamma text}"));
    EXPECT_EQ(panel.TextTitle, QStringLiteral("Gamma"));
    EXPECT_EQ(panel.SelectedNode()->text(), QStringLiteral("Gamma"));
    EXPECT_EQ(panel.Preview()->toPlainText(), QStringLiteral("Gamma text"));
    // Cancel saves nothing.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(panel.SaveToDatabase("{\\rtf1 x}"));
    EXPECT_EQ(db.UserNode()->rowCount(), 3);
}

} // namespace

namespace {

// The panel built from the folders: shown when the tables open, hidden
// (never half-filled) when the user's own table does not.
TEST(TextDatabasePanelSetup, AFailingTableHidesThePanel) {
    // The virtual folders point into a temporary directory. No textdb.lib is put in "common", so
    // only the own table is opened, and the set-up is still expected to succeed.
    QTemporaryDir dir;
    const auto path = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
    for (const char *folder : {"common", "wtmp", "data", "lib"})
        QDir().mkpath(path(folder));
    RegisterVirtualPath(QStringLiteral("common"), path("common"), 0);
    RegisterVirtualPath(QStringLiteral("wtmp"), path("wtmp"), 0);
    RegisterVirtualPath(QStringLiteral("_data"), path("data"), 0);
    RegisterVirtualPath(QStringLiteral("libroot"), path("lib"), 0);
    TDbfTable::CreateNew(path("data/mytext.dbf"), OwnTextsFields()).Save();
    QWidget window;
    auto *panel = new TfmTextDatabase(&window);
    QTextEdit editor;
    TTextDatabase db;
    window.show();
    EXPECT_TRUE(panel->SetupDatabase(&db, &editor, QStringLiteral("My texts")));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->Database(), &db);

    // Overwriting the own table with bytes that are not a table makes the set-up fail. The panel
    // is then hidden, holds no database and leaves the view without a model.
    vtest::WriteFileBytes(path("data/mytext.dbf"), "not a table");
    TTextDatabase broken;
    EXPECT_FALSE(panel->SetupDatabase(&broken, &editor, QStringLiteral("My texts")));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->Database(), nullptr);
    EXPECT_EQ(panel->VST()->model(), nullptr);
    // An empty path unregisters each folder, so later tests do not resolve into this deleted
    // temporary directory.
    for (const char *name : {"common", "wtmp", "_data", "libroot"})
        RegisterVirtualPath(QLatin1String(name), QString(), 0);
}

} // namespace
