/*
 * A modal dialog that edits the stored list of format templates in a table. TFormatTemplatesModel
 * holds the templates being edited, one row each over nine columns; TPropertyEditLink is the
 * table's delegate, giving inline editors for name, font and size and painting the other columns
 * itself. The dialog moves, deletes and toggles rows, opens colour and alignment choosers for
 * their cells, and on OK writes the whole list back with SaveFormatTemplates. The model's
 * FocusedRow mirrors the view's current row so that the pointer column can draw its arrow.
 * ShowFormatTemplatesEditor loads, runs and reports whether the list was saved.
 */
#include "editors/text/format_templates_edit.h"

#include "controls/buttons/zu_color_button.h"
#include "controls/colors/zu_color_popup.h"
#include "controls/combos/zu_font_combo_box.h"
#include "core/environment/help.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "editors/text/format_template_box.h"
#include "ui_format_templates_edit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTreeView>

#include <cmath>

namespace {

// colPointer holds no data and shows the arrow at the focused row; colCount is the number of
// columns.
enum TColumn { colPointer, colName, colFont, colSize, colBold, colItalic, colUnderline, colColor, colAlignment, colCount };

// A null widget counts as 96 dpi.
double Scale(const QWidget *w) { return w ? w->logicalDpiY() / 96.0 : 1.0; }

} // namespace

int TFormatTemplatesModel::rowCount(const QModelIndex &parent) const {
    // A flat list: items have no children.
    return parent.isValid() ? 0 : static_cast<int>(Templates.size());
}

int TFormatTemplatesModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : colCount; }

QVariant TFormatTemplatesModel::data(const QModelIndex &index, int role) const {
    // Invalid indexes and rows beyond Templates give an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TFormatTemplate &t = Templates[static_cast<size_t>(index.row())];
    // The same value serves display and edit, so inline editors start from the stored value.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case colName: return t.Name;
        case colFont: return t.Font;
        case colSize: return t.Size;
        case colBold: return bool(t.Style & 1);
        case colItalic: return bool(t.Style & 2);
        case colUnderline: return bool(t.Style & 4);
        case colColor: return QColor::fromRgb(t.Color | 0xFF000000u);
        case colAlignment: return t.Alignment;
        default: return {};
        }
    }
    return {};
}

bool TFormatTemplatesModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    TFormatTemplate &t = Templates[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case colName:
        // A name holding ";" is refused and the old name kept.
        if (!IsValidTemplateName(value.toString()))
            return false;
        t.Name = value.toString();
        break;
    case colFont: t.Font = value.toString(); break;
    case colSize: {
        bool ok = false;
        // The size arrives as text; anything not a number from 1 to 256, e.g. "", "0" or "999",
        // falls back to 12.
        const int size = value.toString().toInt(&ok);
        t.Size = ok && size >= 1 && size <= 256 ? size : kDefaultTemplateSize;
        break;
    }
    // The alpha is dropped, as Color stores RGB only.
    case colColor: t.Color = value.value<QColor>().rgb() & 0xFFFFFF; break;
    // Clamped to the four codes, e.g. 7 becomes 3.
    case colAlignment: t.Alignment = qBound(0, value.toInt(), 3); break;
    // The style columns and the pointer column do not change here; styles change through
    // ToggleStyle.
    default: return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TFormatTemplatesModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    // The pointer column cannot be selected.
    if (index.column() != colPointer)
        f |= Qt::ItemIsSelectable;
    // Only the three text columns are edited inline; the others act through the dialog's
    // ActivateCell.
    if (index.column() == colName || index.column() == colFont || index.column() == colSize)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TFormatTemplatesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the first four columns have captions, taken in order from Headers; a missing part gives
    // an empty caption.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < 4)
        return Headers.value(section);
    return {};
}

void TFormatTemplatesModel::Reset(std::vector<TFormatTemplate> templates) {
    beginResetModel();
    Templates = std::move(templates);
    endResetModel();
}

// from and to are one row apart as the dialog calls it, so the swap equals the move; moving down
// passes to + 1 because Qt's destination counts before the moved row is taken out, e.g. row 2 to 3
// gives destination 4.
void TFormatTemplatesModel::Move(int from, int to) {
    if (from < 0 || to < 0 || from >= rowCount() || to >= rowCount() || from == to)
        return;
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    std::swap(Templates[static_cast<size_t>(from)], Templates[static_cast<size_t>(to)]);
    endMoveRows();
}

void TFormatTemplatesModel::Remove(int row) {
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    Templates.erase(Templates.begin() + row);
    endRemoveRows();
}

void TFormatTemplatesModel::ToggleStyle(int row, int column) {
    if (row < 0 || row >= rowCount() || column < colBold || column > colUnderline)
        return;
    // Bold, italic and underline columns flip bits 1, 2 and 4.
    Templates[static_cast<size_t>(row)].Style ^= 1 << (column - colBold);
    emit dataChanged(index(row, column), index(row, column));
}

QWidget *TPropertyEditLink::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const {
    QWidget *editor = nullptr;
    switch (index.column()) {
    case colName: {
        auto *e = new QLineEdit(parent);
        // The validator keeps ";" out of names while typing; setData checks again.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^;]*")), e));
        editor = e;
        break;
    }
    case colFont: {
        // The font list is limited to the configured fonts, previewed in their own faces when
        // FontPreview is on.
        auto *c = new TZuFontComboBox(parent);
        c->SetFilter(Fonts);
        c->SetUseFonts(FontPreview);
        c->SetDropDownCount(16);
        c->view()->setMinimumWidth(static_cast<int>(170 * Scale(parent)));
        editor = c;
        break;
    }
    case colSize: {
        auto *c = new QComboBox(parent);
        c->setEditable(true);
        c->addItems(Sizes);
        c->lineEdit()->setMaxLength(3);
        // Allows up to three digits; the model turns anything out of range into the default size.
        c->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), c));
        editor = c;
        break;
    }
    default: return nullptr;
    }
    // The delegate filters its own editors' keys, so Up and Down can leave the cell.
    editor->installEventFilter(const_cast<TPropertyEditLink *>(this));
    return editor;
}

void TPropertyEditLink::setEditorData(QWidget *editor, const QModelIndex &index) const {
    const QString value = index.data(Qt::EditRole).toString();
    // The font combo is tested first, so its value goes through its own font-name setter rather
    // than the generic combo branch.
    if (auto *font = qobject_cast<TZuFontComboBox *>(editor))
        font->SetFontName(value);
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setEditText(value);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(value);
}

void TPropertyEditLink::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
    if (auto *font = qobject_cast<TZuFontComboBox *>(editor))
        model->setData(index, font->FontName(), Qt::EditRole);
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text(), Qt::EditRole);
}

bool TPropertyEditLink::eventFilter(QObject *watched, QEvent *event) {
    auto *editor = qobject_cast<QWidget *>(watched);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *combo = qobject_cast<QComboBox *>(editor);
        const bool listOpen = combo && combo->view()->isVisible();
        // Up and Down end the edit only while the drop-down list is closed; with it open they move
        // in the list.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && !listOpen) {
            // End the edit and go to the next row.
            emit commitData(editor);
            emit closeEditor(editor, key == Qt::Key_Up ? QAbstractItemDelegate::EditPreviousItem
                                                       : QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QSize TPropertyEditLink::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // Rows take the dialog's fixed height; the width stays the default.
    return {QStyledItemDelegate::sizeHint(option, index).width(), RowHeight};
}

void TPropertyEditLink::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const TFormatTemplatesModel *>(index.model());
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int column = index.column();
    if (column == colName || column == colSize) {
        // Name and size are plain text and use the default painting with the untouched option.
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    // The background and selection are drawn without text before this column's own content.
    opt.text.clear();
    opt.widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, opt.widget);
    // The ink contrasts with the selection when the row is selected.
    const QColor ink = opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
    const QRect r = option.rect;
    p->save();
    switch (column) {
    case colPointer:
        if (model && model->FocusedRow == index.row()) {
            // The pointer, mirrored in right-to-left runs.
            const bool rtl = option.direction == Qt::RightToLeft;
            const int cx = r.center().x(), cy = r.center().y();
            QPolygon arrow;
            // A triangle 6 pixels wide and 8 high, pointing right, or left in right-to-left.
            arrow << QPoint(cx + (rtl ? 3 : -3), cy - 4) << QPoint(cx + (rtl ? -3 : 3), cy)
                  << QPoint(cx + (rtl ? 3 : -3), cy + 4);
            p->setBrush(ink);
            p->setPen(Qt::NoPen);
            p->drawPolygon(arrow);
        }
        break;
    case colFont: {
        QFont f = opt.font;
        // With preview on the font name is shown in its own family.
        if (FontPreview)
            f.setFamily(index.data().toString());
        p->setFont(f);
        p->setPen(ink);
        p->drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        break;
    }
    case colBold:
    case colItalic:
    case colUnderline:
        if (index.data().toBool()) {
            p->setPen(QPen(ink, 2));
            const QPoint c = r.center();
            // A tick drawn with a 2-pixel pen in the cell's centre.
            p->drawPolyline(QPolygon({QPoint(c.x() - 4, c.y()), QPoint(c.x() - 1, c.y() + 3), QPoint(c.x() + 4, c.y() - 3)}));
        }
        break;
    case colColor:
        p->fillRect(r.adjusted(4, 3, -4, -3), index.data().value<QColor>());
        p->setPen(ink);
        // drawRect with a 1-pixel pen covers one pixel more to the right and below, so these
        // insets make the outline coincide with the swatch's edge.
        p->drawRect(r.adjusted(4, 3, -5, -4));
        break;
    // The same alignment picture as in the template box.
    case colAlignment: DrawTemplateAlignment(*p, r, index.data().toInt(), ink); break;
    default: break;
    }
    p->restore();
}

TfrmFormatTemplatesEdit::TfrmFormatTemplatesEdit(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmFormatTemplatesEdit>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    model_ = new TFormatTemplatesModel(this);
    link_ = new TPropertyEditLink(this);
    ReadProductList(QStringLiteral("fonts"), link_->Fonts);
    link_->Sizes = ReadProductSetting(QStringLiteral("sizes"), QStringLiteral("fonts")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Any setting other than "0" turns the font preview on.
    link_->FontPreview = ReadProductSetting(QStringLiteral("ttfpreview"), QStringLiteral("fonts")) != QLatin1String("0");
    ui_->VST->setModel(model_);
    ui_->VST->setItemDelegate(link_);
    connect(ui_->btUp, &QPushButton::clicked, this, &TfrmFormatTemplatesEdit::btUpClick);
    connect(ui_->btDown, &QPushButton::clicked, this, &TfrmFormatTemplatesEdit::btDownClick);
    connect(ui_->btDelete, &QPushButton::clicked, this, &TfrmFormatTemplatesEdit::btDeleteClick);
    connect(ui_->btOK, &QPushButton::clicked, this, &TfrmFormatTemplatesEdit::btOKClick);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, [] { ShowHelp(QStringLiteral("formattemplates")); });
    connect(ui_->VST->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // The focus never rests on the pointer column.
                if (current.isValid() && current.column() == colPointer) {
                    // Moving the current index to the name column triggers this handler again,
                    // with a column it accepts.
                    FocusRow(current.row(), colName);
                    return;
                }
                model_->FocusedRow = current.isValid() ? current.row() : -1;
                ui_->VST->viewport()->update();
                UpdateButtons();
            });
    // A double-click acts on toggle, colour and alignment cells; text cells use the view's own
    // editing.
    connect(ui_->VST, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) { ActivateCell(index); });
    // The keys that edit a text cell open the other cells too.
    ui_->VST->installEventFilter(this);

    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    // The captions come as one language text split at ";".
    model_->Headers = lng_->GetTextW(QStringLiteral("TxtHeader")).split(QLatin1Char(';'));
    if (lng_->IsRightToLeft())
        setLayoutDirection(Qt::RightToLeft); // the columns run from the right
    const double scale = Scale(this);
    // Rows and header are 20 pixels high at 96 dots per inch.
    link_->RowHeight = static_cast<int>(std::lround(20 * scale));
    ui_->VST->header()->setFixedHeight(link_->RowHeight);
    // The widths add up to 460; when scaled, the name, font and size columns each get (460 - 400)
    // / 3 = 20 extra pixels, e.g. the name column is 162 + 20 = 182 at scale 1.25.
    const int widths[colCount] = {16, 130, 130, 44, 24, 24, 24, 40, 28};
    int sum = 0;
    for (int w : widths)
        sum += w;
    const int extra = scale != 1.0 ? (sum - 400) / 3 : 0;
    for (int c = 0; c < colCount; ++c)
        ui_->VST->setColumnWidth(c, static_cast<int>(widths[c] * scale) + (c >= colName && c <= colSize ? extra : 0));
    // Sets the buttons for the empty table before anything is loaded.
    UpdateButtons();
}

TfrmFormatTemplatesEdit::~TfrmFormatTemplatesEdit() = default;

QTreeView *TfrmFormatTemplatesEdit::VST() const { return ui_->VST; }
QPushButton *TfrmFormatTemplatesEdit::Button(const char *name) const { return findChild<QPushButton *>(QLatin1String(name)); }

// Read from the view's current index, not from the model's FocusedRow.
int TfrmFormatTemplatesEdit::FocusedRow() const {
    const QModelIndex i = ui_->VST->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TfrmFormatTemplatesEdit::FocusRow(int row, int column) {
    // Clearing updates the pointer and buttons directly, since no currentChanged arrives when the
    // current index was already empty.
    if (row < 0 || row >= model_->rowCount()) {
        ui_->VST->setCurrentIndex({});
        model_->FocusedRow = -1;
        UpdateButtons();
        return;
    }
    // The column is clamped so that it is never the pointer column; the currentChanged handler
    // then updates FocusedRow and the buttons.
    ui_->VST->setCurrentIndex(model_->index(row, qBound(1, column, colCount - 1)));
}

void TfrmFormatTemplatesEdit::LoadTemplates() {
    model_->Reset(LoadFormatTemplates());
    // Focuses the first row, or clears the focus when the list is empty.
    FocusRow(model_->rowCount() > 0 ? 0 : -1);
}

bool TfrmFormatTemplatesEdit::SaveTemplates() { return SaveFormatTemplates(model_->Templates); }

void TfrmFormatTemplatesEdit::ChooseColor(const QModelIndex &index) {
    // The colour pop-up opens at once below the cell.
    auto *helper = new TZuColorButtonHelper(ui_->VST->viewport());
    helper->setGeometry(ui_->VST->visualRect(index));
    helper->Options = 0; // a text always has a colour: no bar for no colour
    // The chooser starts from the template's colour, converted to the helper's colour form.
    helper->SetColorWin(RgbToWinColor(model_->Templates[static_cast<size_t>(index.row())].Color));
    // The colour is stored only when Execute reports a choice and the top byte of Color is
    // nonzero.
    if (helper->Execute() && (helper->Color() & 0xFF000000u) != 0)
        model_->setData(index, QColor::fromRgb(WinColorToRgb(helper->ColorWin())), Qt::EditRole);
    // The helper is deleted later rather than at once, after Execute has returned.
    helper->deleteLater();
}

// Up needs a row above, Down a row below, Delete any focused row; with no rows all three are off.
void TfrmFormatTemplatesEdit::UpdateButtons() {
    const int row = FocusedRow();
    ui_->btUp->setEnabled(row > 0);
    ui_->btDown->setEnabled(row >= 0 && row < model_->rowCount() - 1);
    ui_->btDelete->setEnabled(row >= 0);
}

void TfrmFormatTemplatesEdit::btUpClick() {
    // The column is kept so that the focus stays in the same column after the move.
    const int row = FocusedRow(), column = ui_->VST->currentIndex().column();
    if (row <= 0)
        return;
    model_->Move(row, row - 1);
    FocusRow(row - 1, column);
}

void TfrmFormatTemplatesEdit::btDownClick() {
    const int row = FocusedRow(), column = ui_->VST->currentIndex().column();
    if (row < 0 || row >= model_->rowCount() - 1)
        return;
    model_->Move(row, row + 1);
    FocusRow(row + 1, column);
}

void TfrmFormatTemplatesEdit::btDeleteClick() {
    const int row = FocusedRow();
    if (row < 0)
        return;
    model_->Remove(row);
    // Focus goes to the row that took the deleted one's place, or to the new last row when the
    // last one was deleted; an emptied list clears the focus.
    FocusRow(row < model_->rowCount() ? row : row - 1);
}

void TfrmFormatTemplatesEdit::btOKClick() {
    // An open cell edit ends (and keeps its value) first.
    if (QWidget *editor = ui_->VST->indexWidget(ui_->VST->currentIndex()))
        emit link_->commitData(editor);
    // When saving fails the dialog stays open after the message, with its edits kept.
    if (!SaveTemplates()) {
        LngMessageDlg(lng_->GetTextW(QStringLiteral("MsgSaveError")), mtError, MsgButtons({mbOK}), 0);
        return;
    }
    accept();
}

// True when the cell has an action of its own; false for the pointer and text columns, so their
// keys and clicks fall through to the view.
bool TfrmFormatTemplatesEdit::ActivateCell(const QModelIndex &index) {
    if (!index.isValid())
        return false;
    if (index.column() >= colBold && index.column() <= colUnderline)
        model_->ToggleStyle(index.row(), index.column());
    else if (index.column() == colColor)
        ChooseColor(index);
    else if (index.column() == colAlignment)
        ChooseAlignment(index);
    else
        return false;
    return true;
}

void TfrmFormatTemplatesEdit::ChooseAlignment(const QModelIndex &index) {
    QMenu menu(this);
    // The object names let each menu action be found by name.
    const char *names[] = {"pmnuAlignmentLeft", "pmnuAlignmentCenter", "pmnuAlignmentRight", "pmnuAlignmentJustify"};
    const QStringList captions = lng_->GetTextW(QStringLiteral("TxtAlignments")).split(QLatin1Char(';'));
    for (int i = 0; i < 4; ++i) {
        // A language text with fewer than four parts leaves the missing captions empty.
        QAction *a = menu.addAction(captions.value(i));
        a->setObjectName(QLatin1String(names[i]));
        a->setData(i);
    }
    // The menu opens below the cell's left corner; exec returns null when it is dismissed, which
    // leaves the value unchanged.
    if (QAction *chosen = menu.exec(ui_->VST->viewport()->mapToGlobal(ui_->VST->visualRect(index).bottomLeft())))
        model_->setData(index, chosen->data(), Qt::EditRole);
}

bool TfrmFormatTemplatesEdit::eventFilter(QObject *watched, QEvent *event) {
    // An open inline editor takes its own keys: they never reach the view.
    if (watched == ui_->VST && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // F2, Return and Enter act on toggle, colour and alignment cells and are consumed; on
        // other cells they pass on to the view.
        if ((key == Qt::Key_F2 || key == Qt::Key_Return || key == Qt::Key_Enter) &&
            ActivateCell(ui_->VST->currentIndex()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFormatTemplatesEdit::keyPressEvent(QKeyEvent *event) {
    // F1 opens the same help page as the help button.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(QStringLiteral("formattemplates"));
        return;
    }
    QDialog::keyPressEvent(event); // Escape reaches here only when no cell is edited
}

bool ShowFormatTemplatesEditor(QWidget *parent) {
    TfrmFormatTemplatesEdit dialog(parent);
    dialog.LoadTemplates();
    // True only after OK, which accepts only when saving succeeded.
    return dialog.exec() == QDialog::Accepted;
}
