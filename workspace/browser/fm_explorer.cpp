/*
 * Builds the explorer panel: a tree with the program's own folders (favourites, search results,
 * downloads) and the file system's folders, a row of tool buttons, and one popup menu shared by
 * the options button and the tree's context menu. The constructor wires the widgets, and Setup
 * must follow it: Setup stores the folder callback, builds the own nodes, reads the saved start
 * folder and view checks, and selects a first folder. Each folder that later gets focus in the
 * tree goes to that callback. Favourites are files in the favourites folder, so adding, renaming
 * and deleting one works on disk first and on the tree second. SaveSettings writes the focused
 * path, whether it is an own node, and the two view checks to the user ini under "explorer".
 */
#include "workspace/browser/fm_explorer.h"

#include "ui_fm_explorer.h"

#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_source.h"
#include "core/util/shell.h"
#include "orders/browser/frm_browser.h"
#include "workspace/browser/explorer_tree.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QStandardPaths>

namespace {

// Wraps the name in braces and expands it, so "_favorites" becomes the token "{_favorites}". Any
// brace left in the result counts as not registered, and the caller gets an empty string.
QString OwnFolder(const char *name) {
    const QString token = QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}');
    const QString path = ExpandPath(token);
    // An unregistered folder stays unexpanded: never taken as a relative path.
    return path.contains(QLatin1Char('{')) ? QString() : path;
}

// Reads the product setting in section "explorer". Only the exact value "1" switches the feature
// on; an empty, missing or other value leaves it off.
bool SwitchOn(const char *key) {
    return ReadProductSetting(QLatin1String(key), QStringLiteral("explorer")) == QLatin1String("1");
}

} // namespace

// The language source is created before BuildMenu runs, because BuildMenu reads its captions
// through Text.
TfmExplorer::TfmExplorer(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TfmExplorer>()) {
    ui_->setupUi(this);
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    menu_ = new TZuPopupMenu(this);
    menu_->setObjectName(QStringLiteral("Menu"));
    // The aboutToShow handler below uses the menu's PopupComponent property to tell the options
    // drop-down apart from the tree's context menu.
    ui_->tbOptions->setMenu(menu_);
    NameButtonInItsMenu(ui_->tbOptions);
    ui_->tbFavorite->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    ui_->tbExplorer->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    ui_->tbSearch->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ui_->tbDownload->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    ui_->tbOptions->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // isVisibleTo(this) is used instead of isVisible because the panel may not be shown yet, and
    // isVisible would then be false for every button.
    ui_->tbSearch->setVisible(SwitchOn("search"));
    ui_->tbDownload->setVisible(SwitchOn("download"));
    ui_->tbSep->setVisible(ui_->tbSearch->isVisibleTo(this) || ui_->tbDownload->isVisibleTo(this));
    connect(ui_->tbFavorite, &QToolButton::clicked, this, &TfmExplorer::tbFavoriteClick);
    connect(ui_->tbExplorer, &QToolButton::clicked, this, &TfmExplorer::tbExplorerClick);
    connect(ui_->tbSearch, &QToolButton::clicked, this, &TfmExplorer::tbSearchClick);
    connect(ui_->tbDownload, &QToolButton::clicked, this, &TfmExplorer::tbDownloadClick);
    TExplorerTree *tree = ui_->Tree;
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The context menu offers a button's command (tags 256–259) only while that button is visible,
    // so a feature that is switched off never appears in the menu.
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint &pos) {
        HidePopupItems(menu_);
        for (int tag : {256, 257, 258, 259})
            if (QAction *a = FindPopupItemByTag(menu_, tag))
                a->setVisible((tag == 256 && ui_->tbFavorite->isVisibleTo(this)) ||
                              (tag == 257 && ui_->tbExplorer->isVisibleTo(this)) ||
                              (tag == 258 && ui_->tbSearch->isVisibleTo(this)) ||
                              (tag == 259 && ui_->tbDownload->isVisibleTo(this)));
        // The item tagged 256 + 99 is shown under the same condition as the tool bar separator
        // tbSep.
        if (QAction *sep = FindPopupItemByTag(menu_, 256 + 99))
            sep->setVisible(ui_->tbSearch->isVisibleTo(this) || ui_->tbDownload->isVisibleTo(this));
        // For a scroll area the requested position is in viewport coordinates, so it is mapped
        // from the viewport. exec blocks until the menu closes.
        menu_->exec(tree->viewport()->mapToGlobal(pos));
    });
    // This handler runs for every showing of the shared menu. Showings that the options button did
    // not open return at once, so the context menu's item setup above stays intact.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        if (menu_->property("PopupComponent").value<QObject *>() != ui_->tbOptions)
            return;
        HidePopupItems(menu_);
        if (QAction *a = FindPopupItemByTag(menu_, 512))
            a->setVisible(true);
        if (QAction *a = FindPopupItemByTag(menu_, 513))
            a->setVisible(ui_->Tree->OwnRootNode() != nullptr);
    });
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { FocusChanged(current); });
    // itemChanged also fires when code sets a text or data role on an item. For that reason
    // programmatic changes are wrapped in blockSignals, and RenameFavorite has its own renaming_
    // guard.
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) { RenameFavorite(item); });
    // The filter catches the Delete key on the tree; see eventFilter.
    tree->installEventFilter(this);
    BuildMenu();
}

TfmExplorer::~TfmExplorer() = default;

TExplorerTree *TfmExplorer::Tree() const { return ui_->Tree; }

// A key without a translation gives an empty string rather than the missing-text marker.
QString TfmExplorer::Text(const QString &Key) const {
    const QString t = lng_->GetTextW(Key);
    return IsMissingText(t) ? QString() : t;
}

// Rebuilding resets both view items to checked, so LanguageChanged reads the checks before calling
// this and puts them back afterwards.
void TfmExplorer::BuildMenu() {
    menu_->clear();
    const std::vector<TZuPopupItemInfo> items = {
        {256, 0, 0, 0}, {256, 0, 9, 0},  {256, kPopupSeparator, -1, 0}, {256, 0, 2, 0},
        {256, 0, 3, 0}, {512, 0, -1, 0}, {512, 0, -1, 0},
    };
    BuildPopupMenu(menu_, items, Text(QStringLiteral("TxtPopup")), [this](QAction *item) {
        // Tags 256–259 run the four tool buttons' handlers. Both view toggles, 512 and 513, apply
        // every view check together.
        switch (MenuTag(item)) {
        case 256:
            tbFavoriteClick();
            break;
        case 257:
            tbExplorerClick();
            break;
        case 258:
            tbSearchClick();
            break;
        case 259:
            tbDownloadClick();
            break;
        case 512:
        case 513:
            ApplyViewChecks();
            break;
        default:
            break;
        }
    });
    // Both view items start checked, so the shell root and the own root are both shown until
    // settings say otherwise.
    for (int tag : {512, 513})
        if (QAction *a = FindPopupItemByTag(menu_, tag)) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    if (QAction *a = FindPopupItemByTag(menu_, 513))
        a->setText(FormatWithTitle(a->text()));
}

void TfmExplorer::ApplyViewChecks() {
    TExplorerTree *tree = ui_->Tree;
    // Check 512 controls the shell root. Check 513 controls the own root, and only when that node
    // exists.
    tree->ShellRootNode()->setHidden(!IsPopupItemChecked(menu_, 512));
    if (tree->OwnRootNode())
        tree->OwnRootNode()->setHidden(!IsPopupItemChecked(menu_, 513));
}

// Tree signals stay blocked while nodes are built and checks are loaded, so neither FocusChanged
// nor RenameFavorite runs during the build. They are unblocked before SelectStartFolder, so the
// first selection does reach showFolder_.
void TfmExplorer::Setup(std::function<void(const QString &)> ShowFolder, bool LoadSettings) {
    showFolder_ = std::move(ShowFolder);
    TExplorerTree *tree = ui_->Tree;
    tree->setLayoutDirection(lng_->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    tree->blockSignals(true);
    tree->ShellRootNode();
    // The search-result and download folders are passed as empty strings when their product switch
    // is off.
    const QTreeWidgetItem *own =
        tree->BuildOwnNodes(OwnFolder("_explorer"), OwnFolder("_favorites"), enkFavorite,
                            SwitchOn("search") ? OwnFolder("_searchresult") : QString(),
                            SwitchOn("download") ? OwnFolder("_downloads") : QString());
    // If the own nodes, the favourites node or the favourites folder are missing, every own-folder
    // button and the own root are hidden. Only tbExplorer stays in use.
    if (!own || !tree->FavoritesNode() || OwnFolder("_favorites").isEmpty()) {
        for (QWidget *b : {static_cast<QWidget *>(ui_->tbFavorite), static_cast<QWidget *>(ui_->tbSearch),
                           static_cast<QWidget *>(ui_->tbDownload), static_cast<QWidget *>(ui_->tbOptions),
                           static_cast<QWidget *>(ui_->tbSep)})
            b->hide();
        if (tree->OwnRootNode())
            tree->OwnRootNode()->setHidden(true);
    }
    LanguageChanged();
    // The stored view is "shell;own". For example "1;0" keeps the shell root and hides the own
    // root. A value with fewer than two parts keeps both checked, and ApplyViewChecks runs in
    // either case.
    if (LoadSettings) {
        startPath_ = UserIniReadWideString(QStringLiteral("explorer"), QStringLiteral("path"));
        startIsOwn_ = UserIniReadString(QStringLiteral("explorer"), QStringLiteral("personal")) == QLatin1String("1");
        const QStringList view =
            UserIniReadString(QStringLiteral("explorer"), QStringLiteral("view")).split(QLatin1Char(';'));
        if (view.size() >= 2) {
            CheckPopupItems(menu_, 512, view.value(0) == QLatin1String("1"));
            CheckPopupItems(menu_, 513, view.value(1) == QLatin1String("1"));
        }
        ApplyViewChecks();
    }
    tree->blockSignals(false);
    SelectStartFolder();
    UpdateButtons();
}

// A saved own path is looked up among the own nodes; any other saved path is browsed to in the
// file system. If the lookup fails, the current item is kept, or the shell root is taken when
// there is none.
void TfmExplorer::SelectStartFolder() {
    TExplorerTree *tree = ui_->Tree;
    if (!startPath_.isEmpty()) {
        if (startIsOwn_) {
            if (QTreeWidgetItem *n = tree->FindOwnNode(startPath_)) {
                n->setExpanded(true);
                tree->setCurrentItem(n);
                return;
            }
        } else if (tree->BrowseTo(startPath_)) {
            return;
        }
        // A stored folder that is gone leaves the tree where it is.
        if (!tree->currentItem())
            tree->setCurrentItem(tree->ShellRootNode());
        return;
    }
    // With no saved path the order is the Pictures folder, then the home folder, then the shell
    // root.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!tree->BrowseTo(pictures) && !tree->BrowseTo(QDir::homePath()))
        tree->setCurrentItem(tree->ShellRootNode());
}

void TfmExplorer::LanguageChanged() {
    lng_->ReloadLanguage();
    // On a menu with no actions, both checks default to true.
    const bool shell = menu_->actions().isEmpty() || IsPopupItemChecked(menu_, 512);
    const bool own = menu_->actions().isEmpty() || IsPopupItemChecked(menu_, 513);
    BuildMenu();
    CheckPopupItems(menu_, 512, shell);
    CheckPopupItems(menu_, 513, own);
    TExplorerTree *tree = ui_->Tree;
    if (tree->FavoritesNode())
        tree->FavoritesNode()->setText(0, Text(QStringLiteral("TxtFavorites")));
    if (tree->DownloadsNode())
        tree->DownloadsNode()->setText(0, Text(QStringLiteral("TxtImageDownload")));
    UpdateButtons();
}

QString TfmExplorer::CurrentFolder() const { return TExplorerTree::Path(ui_->Tree->currentItem()); }

// The buttons are updated even for a null item. The callback gets only a non-empty path, and never
// that of a favourite whose folder is no longer a directory.
void TfmExplorer::FocusChanged(QTreeWidgetItem *item) {
    UpdateButtons();
    if (!item)
        return;
    const QString path = TExplorerTree::Path(item);
    if (TExplorerTree::Kind(item) == enkFavorite && !QFileInfo(path).isDir())
        return;
    if (showFolder_ && !path.isEmpty())
        showFolder_(path);
}

void TfmExplorer::UpdateButtons() {
    const QTreeWidgetItem *item = ui_->Tree->currentItem();
    const int kind = TExplorerTree::Kind(item);
    const bool favorite = kind == enkFavorite;
    // Kind may be called with a null item, so the folder case also checks the item itself.
    const bool folder = item && kind == enkFolder;
    // The one button toggles between adding a favourite (on a folder) and deleting one (on a
    // favourite). Menu item 256 copies its text, icon and enabled state, and item 257 copies
    // tbExplorer's enabled state.
    ui_->tbFavorite->setIcon(style()->standardIcon(favorite ? QStyle::SP_DialogDiscardButton
                                                            : QStyle::SP_DialogApplyButton));
    ui_->tbFavorite->setToolTip(favorite ? Text(QStringLiteral("TxtFavoriteDelete"))
                                         : Text(QStringLiteral("tbFavoriteAdd-Hint")));
    ui_->tbFavorite->setEnabled(favorite || folder);
    ui_->tbExplorer->setEnabled(folder || favorite || kind == enkDownloads);
    if (QAction *a = FindPopupItemByTag(menu_, 256)) {
        a->setText(ui_->tbFavorite->toolTip());
        a->setIcon(ui_->tbFavorite->icon());
        a->setEnabled(ui_->tbFavorite->isEnabled());
    }
    if (QAction *a = FindPopupItemByTag(menu_, 257))
        a->setEnabled(ui_->tbExplorer->isEnabled());
}

void TfmExplorer::DeleteFavorite(QTreeWidgetItem *item) {
    const QString file = item->data(0, TExplorerTree::FileRole).toString();
    // Only the favourite's own file in the favourites folder goes.
    const QString favorites = QDir::cleanPath(OwnFolder("_favorites"));
    // Both sides are normalised before comparing, so a file in a subfolder of the favourites
    // folder, or one held outside it, is left alone. An unregistered favourites folder gives an
    // empty string and stops the delete.
    if (file.isEmpty() || favorites.isEmpty() || QFileInfo(file).absolutePath() != favorites)
        return;
    // If the file cannot be removed, the node stays. If the file is already gone, the node is
    // deleted anyway.
    if (QFile::exists(file) && !QFile::remove(file))
        return;
    // Deleting a QTreeWidgetItem takes it out of its parent, which can move the current item, so
    // the buttons are updated after it.
    delete item;
    UpdateButtons();
}

// The favourite's file name keeps its prefix up to and including " - ", and only the caption part
// changes. For example "003 - Holiday" renamed to "Beach" becomes "003 - Beach". A name without "
// - " gets one added, as in "Holiday - Beach".
void TfmExplorer::RenameFavorite(QTreeWidgetItem *item) {
    if (renaming_ || TExplorerTree::Kind(item) != enkFavorite)
        return;
    const QString file = item->data(0, TExplorerTree::FileRole).toString();
    const QString name = QFileInfo(file).fileName();
    const int dash = name.indexOf(QStringLiteral(" - "));
    QString caption = item->text(0);
    // These characters are not allowed in file names, so they are removed from the typed caption.
    for (const QChar c : QStringLiteral("\"*/:<>?\\|"))
        caption.remove(c);
    caption = caption.trimmed();
    const QString target = QFileInfo(file).dir().filePath((dash >= 0 ? name.left(dash + 3) : name + QStringLiteral(" - ")) + caption);
    // setText and setData below fire itemChanged again. The flag makes that nested call return
    // early.
    renaming_ = true;
    if (!caption.isEmpty() && target != file && !QFileInfo::exists(target) && QFile::rename(file, target)) {
        item->setData(0, TExplorerTree::FileRole, target);
        item->setText(0, caption);
    } else if (dash >= 0) {
        item->setText(0, name.mid(dash + 3));
    }
    renaming_ = false;
}

void TfmExplorer::tbFavoriteClick() {
    TExplorerTree *tree = ui_->Tree;
    QTreeWidgetItem *item = tree->currentItem();
    const int kind = TExplorerTree::Kind(item);
    if (kind == enkFavorite) {
        DeleteFavorite(item);
        return;
    }
    // A favourite can be added only for a file-system folder, and only while a favourites node
    // exists.
    if (!item || kind != enkFolder || !tree->FavoritesNode())
        return;
    const QString path = TExplorerTree::Path(item);
    // An empty result means no favourite file was written, and the tree is left unchanged.
    const QString file = AddFavoriteFile(OwnFolder("_favorites"), Text(QStringLiteral("TxtFavoriteFile")), path);
    if (file.isEmpty())
        return;
    TFavorite fav;
    fav.File = file;
    fav.Path = path;
    fav.Caption = item->text(0);
    // Signals are blocked so that setting up the new node does not run RenameFavorite or
    // FocusChanged.
    tree->blockSignals(true);
    tree->AddFavoriteNode(fav, enkFavorite);
    tree->blockSignals(false);
    UpdateButtons();
}

void TfmExplorer::tbExplorerClick() {
    const QString path = CurrentFolder();
    // Only an existing directory is opened, and OpenUrlOrFile receives the path with redundant
    // separators and dots removed.
    if (!path.isEmpty() && QFileInfo(path).isDir())
        OpenUrlOrFile(QDir::cleanPath(path), false);
}

void TfmExplorer::tbSearchClick() { UpdateButtons(); }

void TfmExplorer::tbDownloadClick() {
    // A missing or non-numeric size reads as 0, and the checks below then fall back to 500 high
    // and 700 wide. A value such as "abc" gives 0 and then 500.
    const int h = ReadProductSetting(QStringLiteral("height"), QStringLiteral("imagedownload"), QStringLiteral("500")).toInt();
    const int w = ReadProductSetting(QStringLiteral("width"), QStringLiteral("imagedownload"), QStringLiteral("700")).toInt();
    const QString url = ExpandUrlPlaceholders(ReadProductSetting(QStringLiteral("url"), QStringLiteral("imagedownload")),
                                              {QStringLiteral("library;image")});
    ShowBrowser(Text(QStringLiteral("TxtDownload")), QStringLiteral("imagedownload"), url,
                ReadProductSetting(QStringLiteral("navigation"), QStringLiteral("imagedownload")) == QLatin1String("1"),
                nullptr, h > 0 ? h : 500, w > 0 ? w : 700);
}

bool TfmExplorer::eventFilter(QObject *watched, QEvent *event) {
    // Delete is taken only while no persistent editor is open on the current item. Only for a
    // favourite is the event consumed; every other key, and Delete on other nodes, goes on to
    // QWidget.
    if (watched == ui_->Tree && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && !ui_->Tree->isPersistentEditorOpen(ui_->Tree->currentItem())) {
        QTreeWidgetItem *item = ui_->Tree->currentItem();
        if (TExplorerTree::Kind(item) == enkFavorite) {
            DeleteFavorite(item);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfmExplorer::SaveSettings() {
    const QTreeWidgetItem *item = ui_->Tree->currentItem();
    const int kind = TExplorerTree::Kind(item);
    // Every kind from enkOwnRoot upwards counts as an own node, so this test depends on the order
    // of the kind values.
    const bool own = kind >= enkOwnRoot;
    UserIniWriteValue(QStringLiteral("explorer"), QStringLiteral("path"), TExplorerTree::Path(item), false);
    UserIniWriteValue(QStringLiteral("explorer"), QStringLiteral("personal"), own ? 1 : 0, false);
    // Only this last write passes true.
    UserIniWriteValue(QStringLiteral("explorer"), QStringLiteral("view"),
                      QStringLiteral("%1;%2")
                          .arg(IsPopupItemChecked(menu_, 512) ? 1 : 0)
                          .arg(IsPopupItemChecked(menu_, 513) ? 1 : 0),
                      true);
}
