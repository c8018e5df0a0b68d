/*
 * Shows a TTextDatabase's model in a tree view, previews the current node's text as RTF, and runs
 * the insert, delete and save commands against the database. SetDatabase puts the model into the
 * view and connects the view's currentChanged to SelectionChanged. SelectionChanged refreshes the
 * preview and then the buttons through UpdateStates, and SelectNode sends programmatic selection
 * down the same path. The search box feeds the database's Filter, and ApplyVisibility then copies
 * each node's visible flag onto the view's hidden rows. The database and the editor are not owned,
 * and every entry point checks db_ so a panel without a database stays inert.
 */
#include "editors/text/text_database_panel.h"

#include "controls/splitter/splitter_ex.h"
#include "core/diagnostics/debug_log.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "editors/text/text_database.h"
#include "editors/text/text_save.h"
#include "graphics/richtext/rtf_io.h"
#include "ui_text_database_panel.h"

#include <QApplication>
#include <QTextEdit>

// Both buttons start disabled, because UpdateStates runs at the end while db_ is still null. The
// language source reads its texts from the FRMTEXTEDITOR section.
TfmTextDatabase::TfmTextDatabase(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TfmTextDatabase>()) {
    ui_->setupUi(this);
    // The preview below the tree collapses and comes back.
    if (TSplitterEx *handle = ui_->Splitter2->SplitterHandle(1))
        handle->SetAlign(saBottom);
    connect(ui_->tbTextInsert, &QToolButton::clicked, this, &TfmTextDatabase::tbTextInsertClick);
    connect(ui_->tbTextDelete, &QToolButton::clicked, this, &TfmTextDatabase::tbTextDeleteClick);
    connect(ui_->editTextSearch, &QLineEdit::textChanged, this, &TfmTextDatabase::FilterChanged);
    // Only text nodes are inserted on a double click; this handler does nothing for group nodes.
    connect(ui_->VST, &QTreeView::doubleClicked, this, [this] {
        if (db_ && db_->IsText(SelectedNode()))
            tbTextInsertClick();
    });
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->SetSectionName(QStringLiteral("FRMTEXTEDITOR"));
    lng_->Loaded();
    UpdateStates();
}

TfmTextDatabase::~TfmTextDatabase() = default;

QTreeView *TfmTextDatabase::VST() const { return ui_->VST; }
QTextEdit *TfmTextDatabase::Preview() const { return ui_->Preview; }
QLineEdit *TfmTextDatabase::editTextSearch() const { return ui_->editTextSearch; }
QToolButton *TfmTextDatabase::tbTextInsert() const { return ui_->tbTextInsert; }
QToolButton *TfmTextDatabase::tbTextDelete() const { return ui_->tbTextDelete; }

void TfmTextDatabase::SetDatabase(TTextDatabase *Database, QTextEdit *Editor) {
    db_ = Database;
    editor_ = Editor;
    // The view makes a new selection model whenever a model is set, so currentChanged has to be
    // connected again after every setModel.
    ui_->VST->setModel(db_ ? db_->Model() : nullptr);
    if (ui_->VST->selectionModel())
        connect(ui_->VST->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &TfmTextDatabase::SelectionChanged);
    // Called directly so the preview and buttons match the new model even when the view emits no
    // currentChanged.
    SelectionChanged();
}

bool TfmTextDatabase::SetupDatabase(TTextDatabase *Database, QTextEdit *Editor, const QString &OwnCaption) {
    QString error;
    bool ok = false;
    if (Database) {
        // The wait cursor is restored right after the set-up, whether it succeeded or not.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ok = Database->SetupFromFolders(OwnCaption, &error);
        QApplication::restoreOverrideCursor();
    }
    // On failure the panel is detached from any earlier database as well, so the view is left with
    // no model and db_ points to nothing stale.
    if (!ok) {
        DebugLog(QStringLiteral("Text database: the panel is hidden: ") + error);
        SetDatabase(nullptr, Editor);
        hide();
        return false;
    }
    SetDatabase(Database, Editor);
    show();
    return true;
}

QStandardItem *TfmTextDatabase::SelectedNode() const {
    if (!db_)
        return nullptr;
    // Null when the view has no current index, since itemFromIndex returns null for an invalid
    // index.
    return db_->Model()->itemFromIndex(ui_->VST->currentIndex());
}

void TfmTextDatabase::SelectNode(QStandardItem *Node) {
    if (!db_)
        return;
    // A null node maps to an invalid index, which clears the current row.
    const QModelIndex index = Node ? db_->Model()->indexFromItem(Node) : QModelIndex();
    ui_->VST->setCurrentIndex(index);
    if (index.isValid())
        ui_->VST->scrollTo(index);
    // setCurrentIndex emits nothing when the index is already current, so the refresh is forced.
    // After SaveText replaces a text in place, the node is the same but its preview must change.
    SelectionChanged();
}

void TfmTextDatabase::SelectionChanged() {
    const QStandardItem *node = SelectedNode();
    // NodeRtf is empty for group nodes, so selecting a category or section clears the preview.
    const QByteArray rtf = db_ ? db_->NodeRtf(node) : QByteArray();
    if (rtf.isEmpty())
        ui_->Preview->clear();
    else
        ReadRtf(rtf, *ui_->Preview->document());
    UpdateStates();
}

void TfmTextDatabase::UpdateStates() {
    const QStandardItem *node = SelectedNode();
    // Insert needs a text node (shipped or own) and an editor to receive it. Delete is allowed
    // only for the user's own texts.
    ui_->tbTextInsert->setEnabled(db_ && db_->IsText(node) && editor_);
    ui_->tbTextDelete->setEnabled(db_ && db_->IsOwnText(node));
}

// Walks the whole subtree recursively. setRowHidden is addressed by row and parent index, and the
// hidden state comes from the database's last Filter call.
void TfmTextDatabase::ApplyVisibility(const QModelIndex &parent) {
    for (int row = 0; row < db_->Model()->rowCount(parent); ++row) {
        const QModelIndex index = db_->Model()->index(row, 0, parent);
        ui_->VST->setRowHidden(row, parent, !db_->IsVisible(db_->Model()->itemFromIndex(index)));
        ApplyVisibility(index);
    }
}

void TfmTextDatabase::FilterChanged(const QString &text) {
    if (!db_)
        return;
    db_->Filter(text);
    ApplyVisibility(QModelIndex());
    // Matches can sit two levels deep, so the tree is expanded while searching. Clearing the
    // search leaves the expansion as it is.
    if (!text.isEmpty())
        ui_->VST->expandAll();
}

void TfmTextDatabase::tbTextInsertClick() {
    // Focus and the TextInserted signal follow only when InsertText reports success.
    if (db_ && editor_ && db_->InsertText(SelectedNode(), editor_)) {
        editor_->setFocus();
        emit TextInserted();
    }
}

void TfmTextDatabase::tbTextDeleteClick() {
    QStandardItem *node = SelectedNode();
    if (!db_ || !db_->IsOwnText(node))
        return;
    // The "%s" in the language text is replaced by the caption of the node being deleted.
    QString msg = lng_->GetTextW(QStringLiteral("MsgDeleteText"));
    msg.replace(QStringLiteral("%s"), node->text());
    // Any answer other than Yes leaves the text in place.
    if (LngMessageDlg(msg, mtConfirmation, MsgButtons({mbYes, mbNo}), 0) != mrYes)
        return;
    QString error;
    QStandardItem *next = db_->DeleteText(node, &error);
    // A null result means the table could not be written and the database changed nothing, so the
    // selection is kept.
    if (!next) {
        QString fail = lng_->GetTextW(QStringLiteral("MsgTextDatabaseError"));
        LngMessageDlg(fail.replace(QStringLiteral("%s"), error), mtError, MsgButtons({mbOK}), 0);
        return;
    }
    // Selects the sibling or parent that DeleteText chose, which also shows its preview.
    SelectNode(next);
}

bool TfmTextDatabase::SaveToDatabase(const QByteArray &Rtf) {
    if (!db_)
        return false;
    // TextTitle is offered as the proposal in the title dialog. It takes the chosen title as soon
    // as the dialog is confirmed, so it holds the new title even when the save below fails.
    QString title = TextTitle;
    if (!AskTextTitle(*db_, title, window()))
        return false;
    TextTitle = title;
    QString error;
    QStandardItem *node = db_->SaveText(title, Rtf, &error);
    if (!node) {
        DebugLog(QStringLiteral("Text database: ") + error);
        QString fail = lng_->GetTextW(QStringLiteral("MsgTextDatabaseError"));
        LngMessageDlg(fail.replace(QStringLiteral("%s"), error), mtError, MsgButtons({mbOK}), 0);
        return false;
    }
    // The saved text shown, so its preview is the new one.
    FilterChanged(ui_->editTextSearch->text());
    SelectNode(node);
    return true;
}
