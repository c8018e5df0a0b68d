/*
 * A modal folder chooser: an explorer tree with its own explorer and favourites nodes, an optional
 * text label, and OK and Cancel buttons placed by hand on every resize. Init fills the tree and
 * browses to a start folder. Each change of the focused item enables OK only for an existing
 * directory, and remembers the folder when the item is a favourite. Result prefers that folder
 * over the tree's selected path. SelectFolder runs the dialog and writes the result back only when
 * it is accepted and not empty.
 */
#include "workspace/browser/frm_select_directory.h"

#include "ui_frm_select_directory.h"

#include "controls/dialogs/key_preview.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "workspace/browser/explorer_tree.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>

namespace {

// An unresolved placeholder still holds a brace after expansion, so it comes back empty instead of
// as a literal token.
QString Expanded(const QString &token) {
    const QString path = ExpandPath(token);
    return path.contains(QLatin1Char('{')) ? QString() : path;
}

// Scale is logical DPI over 96, never below 1. For example, 144 DPI gives 1.5, so the 324 by 388
// base size becomes 486 by 582. Without a screen the scale is 1.
double ScreenScale(const QWidget *w) {
    const QScreen *s = w->screen();
    return s ? std::max(1.0, s->logicalDotsPerInch() / 96.0) : 1.0;
}

} // namespace

TfrmSelectDirectory::TfrmSelectDirectory(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmSelectDirectory>()) {
    ui_->setupUi(this);
    const double scale = ScreenScale(this);
    setMinimumSize(int(324 * scale), int(388 * scale));
    resize(int(324 * scale), int(388 * scale));
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    connect(ui_->btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->Tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { FocusChanged(current); });
    ui_->Tree->installEventFilter(this);
    InstallKeyPreview(*this, [this](int Key) { return FormKeyDown(Key); });
    ui_->Tree->setLayoutDirection(lng_->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Stays disabled until FocusChanged finds a directory under the focused item.
    ui_->btOK->setEnabled(false);
}

TfrmSelectDirectory::~TfrmSelectDirectory() = default;

TExplorerTree *TfrmSelectDirectory::Tree() const { return ui_->Tree; }

void TfrmSelectDirectory::Init(const QString &Caption, const QString &Text, const QString &Folder) {
    TExplorerTree *tree = ui_->Tree;
    // Blocked so building the nodes does not run FocusChanged part way through; the call at the
    // end of Init covers the final focus instead.
    tree->blockSignals(true);
    tree->ShellRootNode();
    if (tree->BuildOwnNodes(Expanded(QStringLiteral("{_explorer}")), Expanded(QStringLiteral("{_favorites}")),
                            enkSearch, QString(), QString()) &&
        tree->FavoritesNode()) {
        const QString caption = lng_->GetTextW(QStringLiteral("TxtFavorites"));
        // A missing translation leaves the favourites node's own caption in place.
        if (!IsMissingText(caption))
            tree->FavoritesNode()->setText(0, caption);
    }
    tree->blockSignals(false);
    if (!Caption.isEmpty())
        setWindowTitle(Caption);
    if (!Text.isEmpty())
        ui_->labText->setText(Text);
    if (!Folder.isEmpty())
        tree->BrowseTo(Folder);
    FocusChanged(tree->currentItem());
}

void TfrmSelectDirectory::FocusChanged(QTreeWidgetItem *item) {
    const int kind = TExplorerTree::Kind(item);
    const QString path = TExplorerTree::Path(item);
    // In the chooser the favourites carry kind 3.
    favoriteFolder_ = item && item->parent() == ui_->Tree->FavoritesNode() && kind == enkSearch &&
                              QFileInfo(path).isDir()
                          ? path
                          : QString();
    // Any item whose path is empty or not an existing directory keeps OK disabled.
    ui_->btOK->setEnabled(item && !path.isEmpty() && QFileInfo(path).isDir());
}

QString TfrmSelectDirectory::Result() const {
    // Set only for a favourite child that points at a directory; otherwise the tree's selected
    // path is used.
    return favoriteFolder_.isEmpty() ? ui_->Tree->SelectedPath() : favoriteFolder_;
}

// Returning true tells the key preview the key was handled: Escape cancels the dialog and F1 opens
// its help page.
bool TfrmSelectDirectory::FormKeyDown(int Key) {
    if (Key == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (Key == Qt::Key_F1) {
        ShowHelp(QStringLiteral("selectdirectory"));
        return true;
    }
    return false;
}

bool TfrmSelectDirectory::eventFilter(QObject *watched, QEvent *event) {
    // Delete is swallowed here, so the tree never acts on it.
    if (watched == ui_->Tree && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete)
        return true;
    return QDialog::eventFilter(watched, event);
}

void TfrmSelectDirectory::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    const double scale = ScreenScale(this);
    // With a label the tree starts 4 pixels below it; without one the label is hidden and the tree
    // starts at the top.
    const int top = ui_->labText->text().isEmpty() ? 0 : ui_->labText->geometry().bottom() + 4;
    ui_->labText->setVisible(!ui_->labText->text().isEmpty());
    // Leaves 40 scaled pixels at the bottom, and the buttons sit 33 scaled pixels up from the
    // bottom.
    ui_->Tree->setGeometry(0, top, width(), height() - top - int(40 * scale));
    const int y = height() - int(33 * scale);
    ui_->btCancel->move(width() - ui_->btCancel->width() - 8, y);
    ui_->btOK->move(ui_->btCancel->x() - ui_->btOK->width() - 8, y);
    // Right to left mirrors the pair: Cancel goes to 8 pixels from the left edge, with OK 8 pixels
    // to its right.
    if (layoutDirection() == Qt::RightToLeft) {
        ui_->btCancel->move(8, y);
        ui_->btOK->move(ui_->btCancel->geometry().right() + 8, y);
    }
}

// Folder is both the start folder and the answer, and it is left unchanged on cancel or an empty
// result.
bool SelectFolder(const QString &Caption, const QString &Text, QString &Folder, QWidget *Parent) {
    TfrmSelectDirectory dialog(Parent);
    dialog.Init(Caption, Text, Folder);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString result = dialog.Result();
    if (result.isEmpty())
        return false;
    Folder = result;
    return true;
}
