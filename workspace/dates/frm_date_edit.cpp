/*
 * Edits a dates table in a dialog: each record holds a day key (month*100+day) and a memo text.
 * LoadDates reads the table, keeps records with unusable keys aside in hidden_, and hands the rest
 * to TDateRowModel sorted by day. TDateRowDelegate gives a date editor to the first column and a
 * memo editor to the second. SaveDates commits any open editor, merges rows of the same day and
 * rebuilds the table with the hidden records first. It then renumbers the rows to their saved
 * records. ShowDateEdit loads the table before it shows the dialog, so the dialog never opens on a
 * table it could not read.
 */
#include "workspace/dates/frm_date_edit.h"

#include "controls/dialogs/key_preview.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "document/files/dates_table.h"
#include "ui_frm_date_edit.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTextOption>
#include <QTreeView>

#include <algorithm>

namespace {

// Dates are shown and picked in a leap year, so 29 February is a day.
constexpr int kYear = 2000;

// Row backgrounds chosen by row parity; the memo editor takes the same colour so it matches its
// row.
const QColor kRowColors[2] = {QColor(0xFF, 0xFF, 0xFF), QColor(0xE2, 0xEC, 0xFF)};

// Sort and merge key: 29 February gives 229 and 24 December gives 1224, so numeric order is
// calendar order.
int Key(const TDateRow &Row) { return Row.Month * 100 + Row.Day; }

// Scale against 96 dpi; at 144 dpi it is 1.5, so a 45-pixel row becomes qRound(67.5) = 68.
double DpiScale(const QWidget *W) { return W->logicalDpiY() / 96.0; }

} // namespace

std::vector<TDateRow> MergedDateRows(std::vector<TDateRow> Rows) {
    std::stable_sort(Rows.begin(), Rows.end(),
                     [](const TDateRow &a, const TDateRow &b) { return Key(a) < Key(b); });
    std::vector<TDateRow> merged;
    for (TDateRow &row : Rows) {
        if (!merged.empty() && Key(merged.back()) == Key(row)) {
            TDateRow &first = merged.back();
            if (!first.Text.isEmpty())
                first.Text += u'\n';
            first.Text += row.Text;
        } else {
            merged.push_back(std::move(row));
        }
    }
    return merged;
}

// ---------------------------------------------------------------------------
// The list's rows

class TDateRowModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Rows in display order; a view row's number is its index in this vector.
    std::vector<TDateRow> Rows;
    // Column titles; a section with no entry gets an empty title through QStringList::value.
    QStringList Header;

    // Replacing the rows between begin and end of a reset makes attached views drop all their
    // indexes.
    void Reset(std::vector<TDateRow> NewRows) {
        beginResetModel();
        Rows = std::move(NewRows);
        endResetModel();
    }

    // Row must lie in 0..rowCount(); the begin/end calls let the view shift the rows below it.
    void Insert(int Row, const TDateRow &Value) {
        beginInsertRows({}, Row, Row);
        Rows.insert(Rows.begin() + Row, Value);
        endInsertRows();
    }

    // The caller passes an existing row.
    void Remove(int Row) {
        beginRemoveRows({}, Row, Row);
        Rows.erase(Rows.begin() + Row);
        endRemoveRows();
    }

    // Only the invisible root has children, so the tree view shows a flat list of two columns.
    int rowCount(const QModelIndex &Parent = {}) const override {
        return Parent.isValid() ? 0 : static_cast<int>(Rows.size());
    }
    int columnCount(const QModelIndex &Parent = {}) const override { return Parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex &Index, int Role) const override {
        if (!Index.isValid() || Index.row() >= rowCount())
            return {};
        const TDateRow &row = Rows[static_cast<size_t>(Index.row())];
        switch (Role) {
        case Qt::DisplayRole:
            if (Index.column() == 0)
                return QDate(kYear, row.Month, row.Day).toString(QStringLiteral("dd.MM"));
            return row.Text;
        case Qt::EditRole:
            if (Index.column() == 0)
                return QDate(kYear, row.Month, row.Day);
            return row.Text;
        case Qt::BackgroundRole:
            // Stripes follow the position, not the date, so they stay alternating after inserts
            // and removals.
            return kRowColors[Index.row() % 2];
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignLeading | Qt::AlignTop);
        default:
            return {};
        }
    }

    // Only edit-role writes are taken; an invalid date is refused and leaves the row unchanged,
    // while the text column takes any string. A changed date does not move the row: order is
    // restored by the sort on load and by MergedDateRows on save.
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override {
        if (!Index.isValid() || Role != Qt::EditRole || Index.row() >= rowCount())
            return false;
        TDateRow &row = Rows[static_cast<size_t>(Index.row())];
        if (Index.column() == 0) {
            const QDate date = Value.toDate();
            if (!date.isValid())
                return false;
            row.Month = date.month();
            row.Day = date.day();
        } else {
            row.Text = Value.toString();
        }
        emit dataChanged(Index, Index);
        return true;
    }

    // Every cell, the date column included, can be edited.
    Qt::ItemFlags flags(const QModelIndex &Index) const override {
        return QAbstractTableModel::flags(Index) | Qt::ItemIsEditable;
    }

    // Horizontal titles come from Header; other roles and the vertical header fall back to the
    // base class.
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
        if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole)
            return Header.value(Section);
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    }
};

// The cells' editors: a day picker for the date, a borderless memo for the
// text; rows drawn with grid lines.
class TDateRowDelegate : public QStyledItemDelegate {
public:
    // View receives the queued move to the text cell; RightToLeft sets the memo's direction and
    // alignment.
    TDateRowDelegate(QTreeView *View, bool RightToLeft)
        : QStyledItemDelegate(View), view_(View), rightToLeft_(RightToLeft) {}

    // Row height in pixels; the dialog scales it for its dpi before the view uses it.
    int RowHeight = 45;

    // The editor made here is remembered in editor_, so EndEdit and Confirm act on it later.
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &Index) const override {
        QWidget *editor = nullptr;
        if (Index.column() == 0) {
            auto *date = new QDateEdit(Parent);
            // Day and month read left to right in every language; the
            // sections take the direction the format finds.
            date->setLayoutDirection(Qt::LeftToRight);
            date->setDisplayFormat(QStringLiteral("dd.MM"));
            // Only month and day vary, always within the fixed leap year.
            date->setDateRange(QDate(kYear, 1, 1), QDate(kYear, 12, 31));
            date->setCalendarPopup(true);
            date->setFrame(false);
            // Picking a day in the drop-down confirms it, as Enter does.
            auto *self = const_cast<TDateRowDelegate *>(this);
            // The calendar click is forwarded through a queued call and the editor is held by a
            // QPointer, so Confirm runs after the click is handled and receives null if the editor
            // has been destroyed meanwhile.
            QPointer<QDateEdit> guarded(date);
            connect(date->calendarWidget(), &QCalendarWidget::clicked, self, [self, guarded] {
                QMetaObject::invokeMethod(
                    self, [self, guarded] { self->Confirm(guarded.data()); }, Qt::QueuedConnection);
            });
            editor = date;
        } else {
            auto *memo = new QPlainTextEdit(Parent);
            memo->setFrameShape(QFrame::NoFrame);
            // Tab moves focus instead of being typed, so the memo never receives tab characters
            // from the keyboard.
            memo->setTabChangesFocus(true);
            memo->setLayoutDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
            QTextOption option = memo->document()->defaultTextOption();
            option.setTextDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
            // AlignAbsolute makes left and right mean the real edges, whatever the layout
            // direction.
            option.setAlignment(rightToLeft_ ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute);
            memo->document()->setDefaultTextOption(option);
            QPalette palette = memo->palette();
            // The editor's background matches the stripe of its row.
            palette.setColor(QPalette::Base, kRowColors[Index.row() % 2]);
            memo->setPalette(palette);
            editor = memo;
        }
        // Only the most recent editor is tracked; being a QPointer, editor_ becomes null if the
        // widget is deleted.
        editor_ = editor;
        return editor;
    }

    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override {
        if (auto *date = qobject_cast<QDateEdit *>(Editor)) {
            date->setDate(Index.data(Qt::EditRole).toDate());
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(Editor)) {
            memo->setPlainText(Index.data(Qt::EditRole).toString());
            // The cursor is put at the end so typing continues the existing text.
            memo->moveCursor(QTextCursor::End);
        }
    }

    // Writes the editor's value into the model; once a date is committed, an empty text cell in
    // the same row is opened next.
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override {
        if (auto *date = qobject_cast<QDateEdit *>(Editor)) {
            Model->setData(Index, date->date(), Qt::EditRole);
            // The text cell comes next while it is empty, once this editor
            // has closed.
            const QPersistentModelIndex text = Index.siblingAtColumn(1);
            if (text.isValid() && text.data(Qt::EditRole).toString().isEmpty()) {
                // The queued call lets the date editor close before the text editor opens; the
                // QPointer and the persistent index make it do nothing if the view is gone or the
                // row was removed in between.
                QPointer<QTreeView> view = view_;
                QMetaObject::invokeMethod(
                    view_,
                    [view, text] {
                        if (view && text.isValid()) {
                            view->setCurrentIndex(text);
                            view->edit(text);
                        }
                    },
                    Qt::QueuedConnection);
            }
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(Editor)) {
            Model->setData(Index, memo->toPlainText(), Qt::EditRole);
        }
    }

    void updateEditorGeometry(QWidget *Editor, const QStyleOptionViewItem &Option, const QModelIndex &) const override {
        // One pixel is held back at the right and bottom so the grid lines drawn by paint stay
        // visible around the editor.
        Editor->setGeometry(Option.rect.adjusted(0, 0, -1, -1));
    }

    // Forgets the tracked editor as it is destroyed, so EndEdit and Confirm never act on a closed
    // one.
    void destroyEditor(QWidget *Editor, const QModelIndex &Index) const override {
        if (editor_ == Editor)
            editor_ = nullptr;
        QStyledItemDelegate::destroyEditor(Editor, Index);
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override {
        // Every row takes RowHeight, whatever its text, matching the view's uniform row heights.
        return {QStyledItemDelegate::sizeHint(Option, Index).width(), RowHeight};
    }

    // Draws the item first, then a grey line along the bottom and right edges of each cell to form
    // a grid.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override {
        QStyledItemDelegate::paint(Painter, Option, Index);
        Painter->save();
        Painter->setPen(QColor(0xC0, 0xC0, 0xC0));
        const QRect r = Option.rect;
        Painter->drawLine(r.bottomLeft(), r.bottomRight());
        Painter->drawLine(r.topRight(), r.bottomRight());
        Painter->restore();
    }

    // Commits and closes the open editor, if any.
    void EndEdit() {
        // Nothing happens without an open editor; the commit comes before the close so the value
        // reaches the model.
        if (QWidget *editor = editor_) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

protected:
    // Returning true stops the key there; every other event, including keys in the memo, gets the
    // base delegate's handling.
    bool eventFilter(QObject *Object, QEvent *Event) override {
        // Enter confirms the day here, without reaching the dialog.
        if (Event->type() == QEvent::KeyPress && qobject_cast<QDateEdit *>(Object)) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Confirm(static_cast<QDateEdit *>(Object));
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(Object, Event);
    }

private:
    // Acts only on the editor still tracked, so a late queued call for an editor already closed or
    // replaced does nothing.
    void Confirm(QWidget *Editor) {
        if (Editor && Editor == editor_) {
            emit commitData(Editor);
            emit closeEditor(Editor, QAbstractItemDelegate::NoHint);
        }
    }

    // The view is the delegate's parent and outlives it.
    QTreeView *view_;
    bool rightToLeft_;
    // Mutable because createEditor and destroyEditor are const overrides that must update it.
    mutable QPointer<QWidget> editor_;
};

// ---------------------------------------------------------------------------
// The form

TfrmDateEdit::TfrmDateEdit(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmDateEdit>()) {
    ui_->setupUi(this);
    // The dialog gets a title bar and a close button only.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    // The language must be loaded before the header titles and the right-to-left choice below are
    // read from it.
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();

    model_ = new TDateRowModel(this);
    // TxtHeader holds the titles separated by ';', the first for the date column and the second
    // for the text column.
    model_->Header = lng_->GetTextW(QStringLiteral("TxtHeader")).split(u';');
    delegate_ = new TDateRowDelegate(ui_->VST, lng_->IsRightToLeft());
    const double scale = DpiScale(this);
    // Row height, header height and column widths are all scaled from their 96-dpi sizes.
    delegate_->RowHeight = qRound(45 * scale);
    QTreeView *view = ui_->VST;
    view->setModel(model_);
    view->setItemDelegate(delegate_);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    // Uniform heights match the delegate's fixed row height, so the view need not measure each
    // row.
    view->setUniformRowHeights(true);
    view->setWordWrap(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing starts on double-click, the edit key or a click on the selected row; Add opens its
    // editor itself.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    // Both columns keep the widths set below; the last one does not stretch with the view.
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsMovable(false);
    view->header()->setFixedHeight(qRound(20 * scale));
    view->header()->resizeSection(0, qRound(70 * scale));
    view->header()->resizeSection(1, qRound(279 * scale));

    for (QPushButton *b : {ui_->btAdd, ui_->btDelete, ui_->btOK, ui_->btCancel, ui_->btHelp})
        connect(b, &QPushButton::clicked, this, &TfrmDateEdit::ButtonClick);
    // The Delete button is recomputed on selection changes, model resets and row removals.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmDateEdit::UpdateButtons);
    connect(model_, &QAbstractItemModel::modelReset, this, &TfrmDateEdit::UpdateButtons);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TfrmDateEdit::UpdateButtons);
    InstallDialogKeys(*this, *ui_->btHelp);
    // Sets the first state: with nothing selected, Delete starts disabled.
    UpdateButtons();
}

TfrmDateEdit::~TfrmDateEdit() = default;

QTreeView *TfrmDateEdit::VST() const { return ui_->VST; }
QCheckBox *TfrmDateEdit::chkbDefault() const { return ui_->chkbDefault; }

// Returns the rows as the model holds them, including only the edits committed so far.
std::vector<TDateRow> TfrmDateEdit::Rows() const { return model_->Rows; }

void TfrmDateEdit::SetRows(std::vector<TDateRow> Rows) { model_->Reset(std::move(Rows)); }

void TfrmDateEdit::EndEdit() { delegate_->EndEdit(); }

void TfrmDateEdit::ShowError(const QString &Key, const QString &Detail) {
    DebugLog(QStringLiteral("Dates: ") + Detail);
    LngMessageDlg(FillTextArgs(lng_->GetTextW(Key), {Detail}), mtError, MsgButtons({mbOK}), 0);
}

// Opens the named table, or the default {_data}/dates.dbf for an empty name, and loads its rows;
// it shows an error and returns false when the table cannot be read or lacks an id field, a text
// field or a memo.
bool TfrmDateEdit::LoadDates(const QString &FileName) {
    const QString name = ExpandPath(FileName.isEmpty() ? QStringLiteral("{_data}/dates.dbf") : FileName);
    // The default box shows only for a named table; SaveDates copies to the default path only
    // while it is shown and checked.
    ui_->chkbDefault->setVisible(!FileName.isEmpty());
    try {
        TDbfTable::RecoverPair(name);
        // A table without its memo file cannot be read: both are made afresh.
        const QString memo = TDbfTable::MemoFileName(name);
        // If either file of the pair is missing or not a regular file, both are removed and
        // created empty, which discards the half that was left.
        if (!QFileInfo(name).isFile() || !QFileInfo(memo).isFile()) {
            QFile::remove(name);
            QFile::remove(memo);
            QDir().mkpath(QFileInfo(name).absolutePath());
            CreateDatesTable(name);
        }
        table_ = TDbfTable::Open(name);
        // A file that opens but lacks the id or text field, or has no memo, is refused.
        if (table_.FieldIndex(QStringLiteral("id")) < 0 || table_.FieldIndex(QStringLiteral("text")) < 0 ||
            !table_.HasMemo())
            throw EDbfError(name + QStringLiteral(": not a dates table"));
    } catch (const EDbfError &e) {
        // On failure table_ is reset to an empty table.
        table_ = TDbfTable();
        ShowError(QStringLiteral("MsgDatesLoadError"), e.Message());
        return false;
    }
    const int id = table_.FieldIndex(QStringLiteral("id"));
    const int text = table_.FieldIndex(QStringLiteral("text"));
    std::vector<TDateRow> rows;
    // hidden_ lists the records that are kept but not shown.
    hidden_.clear();
    for (int r = 0; r < table_.RecordCount(); ++r) {
        // Deleted records are neither shown nor put in hidden_, so the next save leaves them out.
        if (table_.IsDeleted(r))
            continue;
        bool ok = false;
        const int key = QString::fromLatin1(table_.GetBytes(r, id)).trimmed().toInt(&ok);
        // The id must be a positive number naming a real day of the leap year: " 1224" is 24
        // December, while 1332 (month 13) and 230 (30 February) go to hidden_.
        if (!ok || key <= 0 || !QDate(kYear, key / 100, key % 100).isValid()) {
            hidden_.push_back(r);
            continue;
        }
        TDateRow row;
        row.Month = key / 100;
        row.Day = key % 100;
        // Memo line breaks are stored as CRLF; the editor works with LF only.
        row.Text = QString::fromUtf8(table_.GetBytes(r, text)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Record ties the row to its source record, so saving can copy that record's other fields.
        row.Record = r;
        rows.push_back(std::move(row));
    }
    // The stable sort keeps table order among rows of the same day, which is the order
    // MergedDateRows later joins them in.
    std::stable_sort(rows.begin(), rows.end(), [](const TDateRow &a, const TDateRow &b) { return Key(a) < Key(b); });
    SetRows(std::move(rows));
    return true;
}

// Rewrites the whole table from hidden_ and the editor's rows and returns true on success;
// afterwards rows and hidden_ point at the saved record numbers, so a second save copies the right
// records.
bool TfrmDateEdit::SaveDates() {
    // The open editor is committed first so its value is part of what is saved.
    EndEdit();
    if (table_.FileName().isEmpty())
        return false;
    const std::vector<TDateRow> rows = MergedDateRows(model_->Rows);
    // The records are rebuilt in out, while the original field bytes are read from table_ by
    // record number.
    TDbfTable out = table_;
    out.Zap();
    const int fieldCount = static_cast<int>(table_.Fields().size());
    // Records this editor does not show go back as they were.
    for (const int r : hidden_) {
        const int n = out.Append();
        for (int f = 0; f < fieldCount; ++f)
            out.SetBytes(n, f, table_.GetBytes(r, f));
    }
    const int id = out.FieldIndex(QStringLiteral("id"));
    const int text = out.FieldIndex(QStringLiteral("text"));
    // Rows follow the hidden records in day order; a row whose Record is negative gets only id and
    // text set here.
    for (const TDateRow &row : rows) {
        const int n = out.Append();
        // A row read from the table keeps its other fields (style, type).
        if (row.Record >= 0)
            for (int f = 0; f < fieldCount; ++f)
                out.SetBytes(n, f, table_.GetBytes(row.Record, f));
        // The id is written as the key's digits, so 3 March becomes 303.
        out.SetBytes(n, id, QByteArray::number(Key(row)));
        QString t = row.Text;
        // CRLF is first folded to LF so the second replace turns every break into exactly one
        // CRLF: "a\r\nb\nc" becomes "a\r\nb\r\nc".
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
        out.SetBytes(n, text, t.toUtf8());
    }
    try {
        // If this save fails, table_, hidden_ and the rows are left as they were and the dialog
        // stays open.
        out.Save();
    } catch (const EDbfError &e) {
        ShowError(QStringLiteral("MsgDatesSaveError"), e.Message());
        return false;
    }
    // The saved table becomes the one the rows refer to.
    const int hiddenCount = static_cast<int>(hidden_.size());
    // Saved rows are numbered after the hidden records: with 2 hidden records the first row is
    // record 2, the next 3.
    std::vector<TDateRow> saved = rows;
    for (size_t i = 0; i < saved.size(); ++i)
        saved[i].Record = hiddenCount + static_cast<int>(i);
    table_ = out;
    // The hidden records now sit at positions 0 to hiddenCount-1 of the saved table.
    for (int r = 0; r < hiddenCount; ++r)
        hidden_[static_cast<size_t>(r)] = r;
    SetRows(std::move(saved));
    if (!ui_->chkbDefault->isHidden() && ui_->chkbDefault->isChecked()) {
        // The saved pair becomes the default table, written as one.
        const QString target = ExpandPath(QStringLiteral("{_data}/dates.dbf"));
        // Skipped when the edited table already is the default one, so no file is written over
        // itself.
        if (QFileInfo(target).absoluteFilePath() != QFileInfo(out.FileName()).absoluteFilePath()) {
            try {
                QDir().mkpath(QFileInfo(target).absolutePath());
                // A failure here is reported and returns false, although the edited table itself
                // is already saved.
                out.SaveAs(target);
            } catch (const EDbfError &e) {
                ShowError(QStringLiteral("MsgDatesSaveError"), e.Message());
                return false;
            }
        }
    }
    return true;
}

void TfrmDateEdit::UpdateButtons() {
    // Delete is enabled only while some row is selected.
    ui_->btDelete->setEnabled(ui_->VST->selectionModel() && ui_->VST->selectionModel()->hasSelection());
}

// Tells the five buttons apart by sender, so it must be reached only through their clicked
// signals.
void TfrmDateEdit::ButtonClick() {
    QObject *sender = this->sender();
    QTreeView *view = ui_->VST;
    if (sender == ui_->btAdd) {
        // An open editor is committed before the model changes under it.
        EndEdit();
        // A new row gets today's date and empty text at the end of the list, and its date editor
        // opens at once; confirming the date then opens the text cell because it is empty.
        const QDate today = QDate::currentDate();
        TDateRow row;
        row.Month = today.month();
        row.Day = today.day();
        const int n = model_->rowCount();
        model_->Insert(n, row);
        const QModelIndex date = model_->index(n, 0);
        view->setCurrentIndex(date);
        view->scrollTo(date);
        view->setFocus();
        view->edit(date);
    } else if (sender == ui_->btDelete) {
        EndEdit();
        // Selection is single, so only the first selected row is removed.
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        if (selected.isEmpty())
            return;
        const int r = selected.first().row();
        model_->Remove(r);
        // The current row keeps its position or moves to the new last row: removing row 4 of 5
        // gives min(4, 3) = 3, and removing the only row gives -1, so no row is made current.
        const int next = std::min(r, model_->rowCount() - 1);
        if (next >= 0)
            view->setCurrentIndex(model_->index(next, 0));
        UpdateButtons();
    } else if (sender == ui_->btOK) {
        // The dialog closes only when saving succeeded; otherwise it stays open with the edits.
        if (SaveDates())
            accept();
    } else if (sender == ui_->btCancel) {
        reject();
    } else if (sender == ui_->btHelp) {
        ShowHelp(QStringLiteral("dateedit"));
    }
}

// Returns false without showing the dialog when loading fails; otherwise true only if the user
// pressed OK and the save succeeded.
bool ShowDateEdit(const QString &FileName) {
    auto dialog = std::make_unique<TfrmDateEdit>(QApplication::activeWindow());
    if (!dialog->LoadDates(FileName))
        return false;
    return dialog->exec() == QDialog::Accepted;
}
