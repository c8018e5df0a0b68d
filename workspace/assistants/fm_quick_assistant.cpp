/*
 * Runs one list view over one of two models: a browser of a folder's pictures, or a collection of
 * copies the user builds, reorders, turns and deletes. Init picks the model and drag-and-drop
 * mode; the view has no model before it. In the browser, SetFolder starts TImageFolderLister,
 * whose batches fill the browser model and queue jobs for TThumbnailLoader; results go back by
 * path and are kept in a per-folder thumbnail album. A generation counter, raised on each folder
 * change and at destruction, makes listing and thumbnail results of an earlier round be dropped.
 * Collection edits report through Changed, which stays silent while updating_ batches several
 * edits.
 */
#include "workspace/assistants/fm_quick_assistant.h"

#include "ui_fm_quick_assistant.h"

#include "controls/imagelist/zu_image_list.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/thumbnails/image_list_model.h"
#include "controls/thumbnails/image_listing.h"
#include "controls/thumbnails/thumbnail_album.h"
#include "controls/thumbnails/thumbnail_loader.h"
#include "controls/views/thumb_delegate.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/files_ext.h"
#include "core/formats/zu_ini_file.h"
#include "core/util/progress_window.h"
#include "core/util/unique_id.h"

#include <QApplication>
#include <QDirIterator>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QTransform>
#include <QUrl>

#include <algorithm>

namespace {

// Thumbnails are kept at the large cell's size and drawn smaller.
constexpr int kThumbSide = 120;
// The drag payload of collection rows, a comma list of row numbers such as "3,1,4". A drop from
// the collection onto itself reorders by the view's selection, not by this payload.
constexpr char kCollectionMime[] = "application/x-volumbra-collection";

// Returns the expanded placeholder path, or empty when a brace is left in it. An unresolved
// "{_cache}" therefore comes back empty, and callers read empty as "not available".
QString Expanded(const QString &token) {
    const QString path = ExpandPath(token);
    return path.contains(QLatin1Char('{')) ? QString() : path;
}

// True only when File lies directly in Folder, with both compared as canonical paths. Subfolders
// do not count. An empty Folder, or a directory that does not resolve, gives false.
bool InsideFolder(const QString &File, const QString &Folder) {
    if (Folder.isEmpty())
        return false;
    const QString dir = QFileInfo(File).absoluteDir().canonicalPath();
    return !dir.isEmpty() && dir == QFileInfo(Folder).canonicalFilePath();
}

} // namespace

// Steps a quarter-turn count forward or back and keeps it in 0..3. Turns 0 going back gives ((0 -
// 1) % 4 + 4) % 4 = 3; Turns 3 going forward gives 0.
int QuarterTurned(int Turns, bool OneWay) { return ((Turns + (OneWay ? 1 : -1)) % 4 + 4) % 4; }

// -1 means the pointer is in a cell's leading part (drop before it), 1 its trailing part (after
// it), 0 its middle (swap with it). From the collection itself the cell splits in thirds: with
// width 90, x 0..29 gives -1, 30..59 gives 0, and 60..89 gives 1. From the browser it splits in
// halves, so 0 never results.
int DropMarkerKind(const QRect &Rect, int X, bool FromBrowser) {
    const int parts = FromBrowser ? 2 : 3;
    const int x = X - Rect.left();
    if (x * parts < Rect.width())
        return -1;
    if (x * parts >= Rect.width() * (parts - 1))
        return 1;
    return 0;
}

// ---------------------------------------------------------------- list view

TQuickListView::TQuickListView(QWidget *parent) : QListView(parent) {}

// Exposes the protected initViewItemOption, so the frame can work out delegate rectangles outside
// painting.
QStyleOptionViewItem TQuickListView::ItemOption() const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return option;
}

// OnEvent sees viewport events (mouse, drag, drop) before QListView. Returning true keeps the
// view's own handling, including its default drop, from running.
bool TQuickListView::viewportEvent(QEvent *event) {
    if (OnEvent && OnEvent(event))
        return true;
    return QListView::viewportEvent(event);
}

// Key presses reach the view, not its viewport, so they pass through the same hook.
void TQuickListView::keyPressEvent(QKeyEvent *event) {
    if (OnEvent && OnEvent(event))
        return;
    QListView::keyPressEvent(event);
}

// The hook paints after the items, so the drop marker lies on top of the cells.
void TQuickListView::paintEvent(QPaintEvent *event) {
    QListView::paintEvent(event);
    if (OnAfterPaint) {
        QPainter p(viewport());
        OnAfterPaint(p);
    }
}

// ---------------------------------------------------------------- collection model

int TCollectionModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TCollectionModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TCollectionItem &item = items_[size_t(index.row())];
    // Qt::UserRole carries the file path; ThumbStateRole carries the hover state HoverAt writes.
    switch (role) {
    case Qt::DisplayRole:
        return item.Caption;
    case Qt::DecorationRole:
        if (item.Thumb.isNull() || item.Turns == 0)
            return item.Thumb;
        // One way turns the picture by 270 degrees, the other by 90.
        return item.Thumb.transformed(QTransform().rotate(item.Turns * 270));
    // Empty until a thumbnail has delivered its size (Width <= 0).
    case ThumbSizeRole:
        if (item.Width <= 0)
            return {};
        // Odd turn counts swap the sides: a 400x300 picture with Turns 1 reports 300x400.
        return item.Turns % 2 ? QSize(item.Height, item.Width) : QSize(item.Width, item.Height);
    case ThumbStateRole:
        return item.State;
    case Qt::UserRole:
        return item.Path;
    default:
        return {};
    }
}

// Items can be dragged but carry no drop flag; drops into the collection are handled in ListEvent.
Qt::ItemFlags TCollectionModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList TCollectionModel::mimeTypes() const { return {QLatin1String(kCollectionMime)}; }

QMimeData *TCollectionModel::mimeData(const QModelIndexList &indexes) const {
    QStringList rows;
    for (const QModelIndex &i : indexes)
        rows << QString::number(i.row());
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kCollectionMime), rows.join(u',').toUtf8());
    return mime;
}

// Out-of-range rows are clamped: -5 inserts at the front, and a row past the end appends.
void TCollectionModel::Insert(int Row, TCollectionItem Item) {
    Row = std::clamp(Row, 0, Count());
    beginInsertRows({}, Row, Row);
    items_.insert(items_.begin() + Row, std::move(Item));
    endInsertRows();
}

void TCollectionModel::Remove(int Row) {
    if (Row < 0 || Row >= Count())
        return;
    beginRemoveRows({}, Row, Row);
    items_.erase(items_.begin() + Row);
    endRemoveRows();
}

// Rows are sorted and deduplicated, then the items are split in order into the moved ones and the
// rest. The moved block goes in before what was row Before, counted among the rest. Example: A B C
// D E with Rows {1,3} and Before 4. The rest A C lie before E, so insertAt is 2 and the result is
// A C B D E. A reset is used because several rows move at once.
void TCollectionModel::MoveRows(QList<int> Rows, int Before) {
    std::sort(Rows.begin(), Rows.end());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    beginResetModel();
    std::vector<TCollectionItem> moved, rest;
    int insertAt = 0;
    // Rows not in 0..Count-1 never match and are ignored. A negative Before leaves insertAt at 0,
    // the front.
    for (int i = 0; i < Count(); ++i) {
        if (i == Before)
            insertAt = int(rest.size());
        if (Rows.contains(i))
            moved.push_back(std::move(items_[size_t(i)]));
        else
            rest.push_back(std::move(items_[size_t(i)]));
    }
    // Before past the last row puts the moved block at the end.
    if (Before >= Count())
        insertAt = int(rest.size());
    rest.insert(rest.begin() + insertAt, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
    items_ = std::move(rest);
    endResetModel();
}

// Invalid or equal rows are ignored.
void TCollectionModel::Swap(int A, int B) {
    if (A < 0 || B < 0 || A >= Count() || B >= Count() || A == B)
        return;
    std::swap(items_[size_t(A)], items_[size_t(B)]);
    // One range from the lower row to the higher covers both swapped rows.
    emit dataChanged(index(std::min(A, B)), index(std::max(A, B)));
}

void TCollectionModel::Changed(int Row) {
    if (Row >= 0 && Row < Count())
        emit dataChanged(index(Row), index(Row));
}

// Linear search; with duplicate paths the first row wins, and -1 means absent.
int TCollectionModel::RowOfPath(const QString &Path) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)].Path == Path)
            return i;
    return -1;
}

// ---------------------------------------------------------------- frame

TfmQuickAssistant::TfmQuickAssistant(QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TfmQuickAssistant>()), album_(std::make_unique<TThumbnailAlbum>()) {
    ui_->setupUi(this);
    // Text() reads from this source, so it is loaded before any caption or hint below is set.
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();

    collection_ = new TCollectionModel(this);
    browser_ = new TImageListModel(this);
    // The format of the browser's item hints comes from the language text TxtDetailsHint.
    browser_->HintFormat = Text(QStringLiteral("TxtDetailsHint"));
    delegate_ = new TZuThumbDelegate(this);
    TQuickListView *lv = ui_->LV;
    lv->setItemDelegate(delegate_);
    lv->setViewMode(QListView::IconMode);
    lv->setFlow(QListView::LeftToRight);
    lv->setWrapping(true);
    lv->setResizeMode(QListView::Adjust);
    lv->setMovement(QListView::Static);
    lv->setUniformItemSizes(true);
    lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv->setSpacing(0);
    // Tracking on the viewport sends MouseMove without a pressed button, which HoverAt needs for
    // the turn buttons.
    lv->setMouseTracking(true);
    lv->viewport()->setMouseTracking(true);
    lv->setContextMenuPolicy(Qt::CustomContextMenu);
    // Viewport and key events go to ListEvent first; PaintMarker draws the drop marker after each
    // paint.
    lv->OnEvent = [this](QEvent *e) { return ListEvent(e); };
    lv->OnAfterPaint = [this](QPainter &p) { PaintMarker(p); };
    // Double clicks report a file only in the browser; the collection ignores them.
    connect(lv, &QListView::doubleClicked, this, [this](const QModelIndex &i) {
        if (!collectionMode_ && OnItemDoubleClick && i.isValid())
            OnItemDoubleClick(browser_->Item(i.row()).Entry.Path);
    });

    lister_ = new TImageFolderLister(this);
    loader_ = new TThumbnailLoader(this);
    // Thumbnails are made at 120 pixels whatever the cell size, and the delegate scales them down.
    loader_->SetSide(kThumbSide);
    connect(lister_, &TImageFolderLister::Batch, this, &TfmQuickAssistant::ListBatch);
    connect(lister_, &TImageFolderLister::Finished, this, &TfmQuickAssistant::ListFinished);
    connect(loader_, &TThumbnailLoader::Ready, this, &TfmQuickAssistant::ThumbReady);

    // Two 16x16 lists with matching indices, one for normal images and one for disabled images.
    // The icon lambda joins both into one QIcon with a disabled state.
    images_ = CreateImageList(16, 16);
    disabledImages_ = CreateImageList(16, 16);
    LoadImageListPair(images_.get(), disabledImages_.get(), QStringLiteral("ZU_IL_QUICKASSISTANT"));
    const auto icon = [this](int index) {
        QIcon i(QPixmap::fromImage(images_->GetBitmap(index)));
        i.addPixmap(QPixmap::fromImage(disabledImages_->GetBitmap(index)), QIcon::Disabled);
        return i;
    };
    ui_->tbFolder->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    ui_->tbAdd->setIcon(icon(1));
    ui_->tbSize->setIcon(icon(2));
    ui_->tbSort->setIcon(icon(3));
    ui_->tbDelete->setIcon(icon(4));
    for (QToolButton *b : {ui_->tbFolder, ui_->tbAdd, ui_->tbDelete, ui_->tbSize, ui_->tbSort}) {
        // Each button's tooltip key is its object name plus "-Hint". A missing text gives an empty
        // tooltip.
        b->setToolTip(Text(b->objectName() + QStringLiteral("-Hint")));
        connect(b, &QToolButton::clicked, this, [this, b] { ButtonClick(b); });
    }
    ui_->labCollection->setText(Text(QStringLiteral("labCollection-Caption")));

    menu_ = new TZuPopupMenu(this);
    menu_->setObjectName(QStringLiteral("Menu"));
    menu_->SetImages(images_.get());
    BuildMenu();
    // Both drop-down buttons share the one menu; aboutToShow decides which group it shows.
    for (QToolButton *b : {ui_->tbSize, ui_->tbSort}) {
        b->setMenu(menu_);
        NameButtonInItsMenu(b);
    }
    // The drop-down shows the group of the button that opened it.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        // The opener is read from the menu's PopupComponent property. 256 is the size group and
        // 512 the sort group.
        const QObject *opener = menu_->property("PopupComponent").value<QObject *>();
        if (opener == ui_->tbSize)
            PopupFor(256);
        else if (opener == ui_->tbSort)
            PopupFor(512);
    });
    // The right-click menu shows group 1024, the items that mirror the toolbar.
    connect(lv, &QWidget::customContextMenuRequested, this, [this, lv](const QPoint &pos) {
        PopupFor(1024);
        menu_->exec(lv->viewport()->mapToGlobal(pos));
    });
    UpdateButtons();
}

TfmQuickAssistant::~TfmQuickAssistant() {
    // The list goes after this frame's members: it must not call back.
    ui_->LV->OnEvent = nullptr;
    ui_->LV->OnAfterPaint = nullptr;
    OnChange = nullptr;
    // Stops listing so no further batches arrive for this frame.
    lister_->Cancel();
    // Raising the generation makes any thumbnail result still on its way be discarded.
    loader_->Restart(++generation_);
    // The album is saved last, and only in the browser once listing is done (see SaveAlbum).
    SaveAlbum();
}

TQuickListView *TfmQuickAssistant::LV() const { return ui_->LV; }

// Looks a child up by object name; null when there is none.
QWidget *TfmQuickAssistant::Button(const char *Name) const { return findChild<QWidget *>(QLatin1String(Name)); }

// A missing language key gives an empty string, not the source's missing-text value.
QString TfmQuickAssistant::Text(const QString &Key) const {
    const QString t = lng_->GetTextW(Key);
    return IsMissingText(t) ? QString() : t;
}

void TfmQuickAssistant::Init(const QString &Extensions, bool CollectionModeOn, bool HideChooser) {
    // With no extensions given, only JPEG names are listed.
    extensions_ = NormalizedExtensions(Extensions.isEmpty() ? QStringLiteral(".jpg.jpeg.jpe") : Extensions);
    collectionMode_ = CollectionModeOn;
    ui_->labCollection->setVisible(!HideChooser);
    ui_->cbCollection->setVisible(!HideChooser);
    ui_->tbFolder->setVisible(!collectionMode_);
    ui_->tbSep1->setVisible(!collectionMode_);
    ui_->tbAdd->setVisible(!collectionMode_);
    ui_->tbSort->setVisible(!collectionMode_);
    ui_->tbDelete->setVisible(collectionMode_);
    TQuickListView *lv = ui_->LV;
    // setModel creates the selection model, so the selection connection below must follow this
    // line.
    lv->setModel(collectionMode_ ? static_cast<QAbstractItemModel *>(collection_) : browser_);
    lv->setDragEnabled(true);
    // The browser only drags out, as copies; the collection also takes drops and moves inside
    // itself.
    lv->setDragDropMode(collectionMode_ ? QAbstractItemView::DragDrop : QAbstractItemView::DragOnly);
    lv->setAcceptDrops(collectionMode_);
    lv->viewport()->setAcceptDrops(collectionMode_);
    lv->setDefaultDropAction(collectionMode_ ? Qt::MoveAction : Qt::CopyAction);
    connect(lv->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
    // The names of the saved collections.
    ui_->cbCollection->clear();
    // Collections are *.dat files in the collections folder and its subfolders. Each one is listed
    // by its [common] name=, and files without a name are skipped.
    const QString folder = Expanded(QStringLiteral("{_collections}"));
    if (!HideChooser && !folder.isEmpty()) {
        QDirIterator it(folder, {QStringLiteral("*.dat")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            TZuIniFile ini(it.next());
            const QString name = ini.ReadString(QStringLiteral("common"), QStringLiteral("name"), QString());
            if (!name.isEmpty())
                ui_->cbCollection->addItem(name);
        }
    }
    // Grid and delegate sizes depend on thumbSize_ and on whether captions are shown.
    ApplyCellSize();
    UpdateButtons();
}

// ---------------------------------------------------------------- menu

void TfmQuickAssistant::BuildMenu() {
    menu_->clear();
    // Three radio items for size (group 256) and five for sort (512). The context group 1024 holds
    // items with the add, delete, size and sort images, the last two after a separator. The rest
    // of the file addresses them as tags 256 + size, 512 + column and 1024 to 1027.
    const std::vector<TZuPopupItemInfo> items = {
        {256, kPopupRadio, -1, 0},     {256, kPopupRadio | 1, -1, 0}, {256, kPopupRadio, -1, 0},
        {512, kPopupRadio | 1, -1, 0}, {512, kPopupRadio, -1, 0},     {512, kPopupRadio, -1, 0},
        {512, kPopupRadio, -1, 0},     {512, kPopupRadio, -1, 0},     {1024, 0, 1, 0},
        {1024, 0, 4, 0},               {1024, kPopupSeparator, -1, 0}, {1024, 0, 2, 0},
        {1024, 0, 3, 0},
    };
    BuildPopupMenu(menu_, items, Text(QStringLiteral("TxtPopup")), [this](QAction *item) { MenuClick(MenuTag(item)); });
    // Checks the radios matching the current size and sort column.
    CheckPopupItems(menu_, 256 + thumbSize_, true);
    CheckPopupItems(menu_, 512 + sortColumn_, true);
    // The context menu's size (1026) and sort (1027) entries take the 256 and 512 groups.
    CopyPopupGroupToItem(menu_, 1026, 256, 0);
    CopyPopupGroupToItem(menu_, 1027, 512, 0);
    menu_->UpdateImages();
}

void TfmQuickAssistant::PopupFor(int Group) {
    ShowPopupGroup(menu_, Group);
    // In the context menu, delete is offered only in the collection, and add and sort only in the
    // browser.
    if (Group == 1024) {
        if (QAction *a = FindPopupItemByTag(menu_, 1025))
            a->setVisible(collectionMode_);
        for (int tag : {1024, 1027})
            if (QAction *a = FindPopupItemByTag(menu_, tag))
                a->setVisible(!collectionMode_);
    }
    UpdateButtons();
}

void TfmQuickAssistant::MenuClick(int Tag) {
    if (Tag == 1025) {
        DeleteSelected();
    } else if (Tag == 1024) {
        // Add goes through the button, so it takes the same path as a click on it.
        ui_->tbAdd->click();
    } else if (Tag >= 256 && Tag <= 258) {
        // Tags 256..258 map to sizes 0..2, and tags 512..516 to sort columns 0..4, keeping the
        // current direction.
        SetThumbSize(Tag - 256);
    } else if (Tag >= 512 && Tag <= 516) {
        SetSort(Tag - 512, descending_);
    }
}

void TfmQuickAssistant::ButtonClick(QObject *Sender) {
    if (Sender == ui_->tbDelete) {
        DeleteSelected();
    } else if (Sender == ui_->tbSize) {
        // Each click cycles the size 0, 1, 2, 0.
        SetThumbSize((thumbSize_ + 1) % 3);
    } else if (Sender == ui_->tbSort) {
        // A click keeps the column and reverses the direction.
        SetSort(sortColumn_, !descending_);
    } else if (Sender == ui_->tbAdd) {
        if (OnAdd)
            OnAdd();
    } else if (Sender == ui_->tbFolder) {
        if (OnFolderClick)
            OnFolderClick();
    }
}

void TfmQuickAssistant::SetThumbSize(int Value) {
    thumbSize_ = std::clamp(Value, 0, 2);
    CheckPopupItems(menu_, 256 + thumbSize_, true);
    ApplyCellSize();
}

void TfmQuickAssistant::SetSort(int Column, bool Descending) {
    sortColumn_ = std::clamp(Column, 0, 4);
    descending_ = Descending;
    CheckPopupItems(menu_, 512 + sortColumn_, true);
    // While listing, the sort only records its choice, because ListFinished sorts with it. The
    // collection keeps the user's order.
    if (!listing_ && !collectionMode_)
        browser_->Sort(sortColumn_, descending_);
}

void TfmQuickAssistant::ApplyCellSize() {
    // Sizes 0, 1 and 2 give sides of 40, 80 and 120. Captions add 32 to the height and never show
    // at size 0, so size 2 with captions is 120x152.
    const int side = 40 * thumbSize_ + 40;
    const bool captions = showCaptions_ && thumbSize_ > 0;
    delegate_->CellSize = QSize(side, captions ? 40 * thumbSize_ + 72 : side);
    delegate_->ShowCaptions = captions;
    ui_->LV->setGridSize(delegate_->CellSize);
    // Turning uniform sizes off and on keeps the view from reusing its earlier cell size after the
    // grid changes.
    ui_->LV->setUniformItemSizes(false);
    ui_->LV->setUniformItemSizes(true);
    ui_->LV->doItemsLayout();
}

void TfmQuickAssistant::UpdateButtons() {
    const int count = Count();
    const bool selection = ui_->LV->selectionModel() && ui_->LV->selectionModel()->hasSelection();
    ui_->tbFolder->setEnabled(!collectionMode_);
    // Add needs the browser and at least one picture; delete needs pictures and a selection.
    ui_->tbAdd->setEnabled(!collectionMode_ && count > 0);
    ui_->tbSize->setEnabled(count > 0);
    ui_->tbSort->setEnabled(count > 0);
    ui_->tbDelete->setEnabled(count > 0 && selection);
    // The context items with these tags are enabled exactly like their buttons.
    const std::pair<int, QToolButton *> follow[] = {
        {1024, ui_->tbAdd}, {1025, ui_->tbDelete}, {1026, ui_->tbSize}, {1027, ui_->tbSort}};
    for (const auto &[tag, button] : follow)
        EnablePopupItem(menu_, tag, button->isEnabled());
}

// ---------------------------------------------------------------- browser listing

void TfmQuickAssistant::SetFolder(const QString &Folder) {
    // The album of the folder being left is saved before the switch.
    SaveAlbum();
    // A new generation makes batches and thumbnails of the previous folder be ignored.
    ++generation_;
    folder_ = Folder;
    loader_->Restart(generation_);
    outstanding_ = 0;
    browser_->Clear();
    const QString cache = Expanded(QStringLiteral("{_cache}"));
    // One album file per cache and folder; none when either is empty, so nothing is then loaded or
    // saved.
    albumFile_ = cache.isEmpty() || Folder.isEmpty() ? QString() : TThumbnailAlbum::AlbumFileName(cache, Folder);
    album_ = std::make_unique<TThumbnailAlbum>();
    if (!albumFile_.isEmpty())
        album_->Load(albumFile_);
    // An empty Folder just clears the browser and starts no listing.
    listing_ = !Folder.isEmpty();
    UpdateButtons();
    if (listing_)
        lister_->List(Folder, extensions_, generation_);
}

void TfmQuickAssistant::ListBatch(quint64 Generation, const std::vector<TImageFileEntry> &Entries) {
    if (Generation != generation_)
        return;
    const int first = browser_->Count();
    browser_->Append(Entries);
    std::vector<TThumbnailJob> jobs;
    for (int row = first; row < browser_->Count(); ++row)
        jobs.push_back(ThumbnailJobOf(browser_->Item(row).Entry, row, generation_, album_.get()));
    // outstanding_ counts posted jobs so ThumbReady can tell when the last one is back.
    outstanding_ += int(jobs.size());
    loader_->Post(std::move(jobs));
}

void TfmQuickAssistant::ListFinished(quint64 Generation, bool) {
    if (Generation != generation_)
        return;
    listing_ = false;
    // The sort waits until the listing ends. FolderListed then reports the final count.
    browser_->Sort(sortColumn_, descending_);
    UpdateButtons();
    emit FolderListed(browser_->Count());
}

void TfmQuickAssistant::ThumbReady(const TThumbnailResult &Result) {
    if (Result.Generation != generation_)
        return;
    // Never goes below zero, even when more results come back than were counted.
    outstanding_ = std::max(0, outstanding_ - 1);
    if (collectionMode_) {
        const int row = collection_->RowOfPath(Result.Path);
        // In the collection a failed load leaves the item without a picture. The browser instead
        // stores an empty image with the reported size.
        if (row < 0 || !Result.Ok)
            return;
        TCollectionItem &item = collection_->Item(row);
        item.Thumb = Result.Image;
        item.Width = Result.Width;
        item.Height = Result.Height;
        collection_->Changed(row);
        return;
    }
    const int row = browser_->RowOfPath(Result.Path);
    if (row < 0)
        return;
    browser_->SetThumb(row, Result.Ok ? Result.Image : QImage(), Result.Width, Result.Height);
    RememberThumbnail(*album_, browser_->Item(row).Entry, Result);
    // Saved when the last outstanding thumbnail is back; SaveAlbum still skips this while the
    // listing runs.
    if (outstanding_ == 0)
        SaveAlbum();
}

void TfmQuickAssistant::SaveAlbum() {
    // Only the browser has an album, and it is written only once listing is finished.
    if (!collectionMode_ && album_ && !listing_)
        SaveChangedAlbum(*album_, albumFile_, folder_);
}

int TfmQuickAssistant::Count() const { return collectionMode_ ? collection_->Count() : browser_->Count(); }

QStringList TfmQuickAssistant::SelectedFiles() const {
    QStringList files;
    const QItemSelectionModel *sel = ui_->LV->selectionModel();
    if (!sel)
        return files;
    // Files come out in row order, not in the order they were selected.
    for (int row = 0; row < Count(); ++row) {
        const QModelIndex i = ui_->LV->model()->index(row, 0);
        if (sel->isSelected(i))
            files << (collectionMode_ ? collection_->Item(row).Path : browser_->Item(row).Entry.Path);
    }
    return files;
}

QStringList TfmQuickAssistant::Files() const {
    QStringList files;
    for (int row = 0; row < Count(); ++row)
        files << (collectionMode_ ? collection_->Item(row).Path : browser_->Item(row).Entry.Path);
    return files;
}

// ---------------------------------------------------------------- collection

bool TfmQuickAssistant::SizeAllowed(const QStringList &Files) const {
    // Unreadable or missing files add nothing to the total.
    qint64 total = 0;
    for (const QString &f : Files)
        total += QFileInfo(f).size();
    const QString folder = Expanded(QStringLiteral("{tmpcollection}"));
    const QStorageInfo disk(folder);
    // An invalid volume or an unknown free space counts as fitting. The fixed limit
    // kCollectionAddLimit still applies.
    const bool fits = !disk.isValid() || disk.bytesAvailable() < 0 || total <= disk.bytesAvailable();
    if (total <= kCollectionAddLimit && fits)
        return true;
    LngMessageDlg(Text(QStringLiteral("MsgLowDiskSpace")), mtError, MsgButtons({mbOK}), 0);
    return false;
}

bool TfmQuickAssistant::AddPicture(const QString &File, int Index) {
    if (!SizeAllowed({File}))
        return false;
    if (!updating_)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString folder = Expanded(QStringLiteral("{tmpcollection}"));
    const QString suffix = QFileInfo(File).suffix();
    // The copy takes a unique name and keeps the suffix, so "photo.JPG" becomes "<id>.JPG" in the
    // collection folder. The caption keeps the original name.
    const QString target =
        folder + u'/' + NewUniqueId() + (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
    const bool ok = !folder.isEmpty() && CopyFileSet(File, target, cfsClearAttributes);
    if (ok) {
        Modified = true;
        TCollectionItem item;
        item.Path = target;
        item.Caption = QFileInfo(File).fileName();
        // A negative Index appends, and an Index past the end is clamped to it.
        const int row = Index >= 0 ? std::min(Index, collection_->Count()) : collection_->Count();
        collection_->Insert(row, item);
        TThumbnailJob job;
        job.Generation = generation_;
        job.Row = row;
        job.Path = target;
        ++outstanding_;
        // The thumbnail result finds the new item again by its copied path in ThumbReady.
        loader_->Post({job});
    } else {
        DebugLog(QStringLiteral("Collection: not copied: ") + File);
        LngMessageDlg(Text(QStringLiteral("MsgLowDiskSpace")), mtError, MsgButtons({mbOK}), 0);
    }
    if (!updating_)
        QApplication::restoreOverrideCursor();
    Changed();
    return ok;
}

bool TfmQuickAssistant::AddSelection(const QStringList &Files, int Index) {
    // The total size is checked once for all files; each AddPicture checks its own file again.
    if (Files.isEmpty() || !SizeAllowed(Files))
        return false;
    qint64 total = 0;
    for (const QString &f : Files)
        total += QFileInfo(f).size();
    // Above kCollectionProgressBytes a progress window with a cancel option is shown.
    const bool progress = total > kCollectionProgressBytes;
    if (progress)
        ShowProgressWindow(Text(QStringLiteral("TxtCopyFiles")), Text(QStringLiteral("TxtCopyFiles2")), nullptr, true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // updating_ holds back per-file Changed calls and per-file cursor changes, so Changed runs
    // once after the loop.
    updating_ = true;
    bool ok = true;
    for (int n = 0; n < Files.size(); ++n) {
        // Files go to consecutive rows to keep their order: Index 2 with three files fills rows 2,
        // 3 and 4. The loop stops at the first failed copy or on cancel.
        ok = AddPicture(Files[n], Index < 0 ? -1 : Index + n);
        if (!ok)
            break;
        if (progress) {
            ProgressWindowSetPosition((n + 1) * 100 / int(Files.size()), 0);
            if (ProgressWindowCancelled())
                break;
        } else {
            // Lets the list show each picture as it comes.
            QThread::msleep(50);
            QCoreApplication::processEvents();
        }
    }
    updating_ = false;
    QApplication::restoreOverrideCursor();
    if (progress)
        FreeProgressWindow();
    Changed();
    return ok;
}

void TfmQuickAssistant::DeleteSelected() {
    const QItemSelectionModel *sel = ui_->LV->selectionModel();
    if (!collectionMode_ || !sel)
        return;
    const QString folder = Expanded(QStringLiteral("{tmpcollection}"));
    updating_ = true;
    // Rows are removed from the last to the first, so the rows still to visit keep their numbers.
    for (int row = collection_->Count() - 1; row >= 0; --row) {
        if (!sel->isSelected(collection_->index(row)))
            continue;
        // Only the copies: the collection never deletes a picture of the user's.
        const QString file = collection_->Item(row).Path;
        if (InsideFolder(file, folder))
            QFile::remove(file);
        collection_->Remove(row);
    }
    // Row numbers have shifted, so no row is taken as hovered any more.
    hovered_ = -1;
    updating_ = false;
    Modified = true;
    Changed();
}

void TfmQuickAssistant::CollectFiles(QStringList &List) const {
    List.clear();
    // Each entry is the path, "||" and the turn count, such as "/tmp/ab12.jpg||3".
    for (int row = 0; row < collection_->Count(); ++row)
        List << collection_->Item(row).Path + QStringLiteral("||") + QString::number(collection_->Item(row).Turns);
}

void TfmQuickAssistant::Turn(int Row, bool OneWay) {
    if (!collectionMode_ || Row < 0 || Row >= collection_->Count())
        return;
    TCollectionItem &item = collection_->Item(Row);
    item.Turns = QuarterTurned(item.Turns, OneWay);
    collection_->Changed(Row);
    Modified = true;
    Changed();
}

void TfmQuickAssistant::Changed() {
    if (updating_)
        return;
    Modified = true;
    UpdateButtons();
    if (OnChange)
        OnChange();
}

// ---------------------------------------------------------------- mouse, keys, drops

QRect TfmQuickAssistant::TurnButtonRect(int Row, int Button) const {
    // Gives an empty rectangle outside the collection, for an invalid row, or for any button other
    // than 1 or 2.
    if (!collectionMode_ || Row < 0 || Row >= collection_->Count() || Button < 1 || Button > 2)
        return {};
    QStyleOptionViewItem option = ui_->LV->ItemOption();
    const QModelIndex index = collection_->index(Row);
    option.rect = ui_->LV->visualRect(index);
    TZuThumbRects rects;
    TZuEasyThumb().ItemRectArray(delegate_->ItemOf(option, index), delegate_->ListOf(option), rects);
    const QRect &picture = rects.Image;
    // Two 16x16 buttons lie 4 pixels above the picture's bottom edge. Button 1 is 6 pixels in from
    // the picture's left edge; button 2 ends 6 pixels in from its right edge.
    return Button == 1 ? QRect(picture.left() + 6, picture.bottom() + 1 - 20, 16, 16)
                       : QRect(picture.right() + 1 - 22, picture.bottom() + 1 - 20, 16, 16);
}

int TfmQuickAssistant::TurnButtonAt(int Row, const QPoint &Pos) const {
    if (TurnButtonRect(Row, 1).contains(Pos))
        return 1;
    if (TurnButtonRect(Row, 2).contains(Pos))
        return 2;
    return 0;
}

void TfmQuickAssistant::HoverAt(const QPoint &Pos) {
    const QModelIndex index = ui_->LV->indexAt(Pos);
    const int row = index.isValid() ? index.row() : -1;
    // The item left by the pointer loses its state so its turn buttons disappear.
    if (hovered_ >= 0 && hovered_ != row && hovered_ < collection_->Count()) {
        collection_->Item(hovered_).State.clear();
        collection_->Changed(hovered_);
    }
    hovered_ = row;
    if (row < 0)
        return;
    const int button = TurnButtonAt(row, Pos);
    // The state is "r" followed by one flag per button: the pointer on button 2 gives "r01", and
    // the picture away from both buttons gives "r00".
    const QString state = QStringLiteral("r") + QLatin1Char(button == 1 ? '1' : '0') + QLatin1Char(button == 2 ? '1' : '0');
    if (collection_->Item(row).State != state) {
        collection_->Item(row).State = state;
        collection_->Changed(row);
    }
}

bool TfmQuickAssistant::DropAt(const QPoint &Pos, bool FromBrowser, int &Target, int &Kind) const {
    Target = -1;
    Kind = 0;
    QListView *lv = ui_->LV;
    QModelIndex index = lv->indexAt(Pos);
    // Between cells the pointer takes the right neighbour when that is within 2 pixels, and
    // otherwise the left one.
    if (!index.isValid()) {
        // Between two cells: the left one, unless the pointer is about to
        // reach the right one.
        const QModelIndex left = lv->indexAt(Pos - QPoint(4, 0));
        const QModelIndex right = lv->indexAt(Pos + QPoint(4, 0));
        if (right.isValid() && (!left.isValid() || lv->visualRect(right).left() - Pos.x() <= 2))
            index = right;
        else
            index = left;
    }
    // Target stays -1 where no cell is near, which means "append at the end".
    if (!index.isValid())
        return true; // at the end
    Target = index.row();
    Kind = DropMarkerKind(lv->visualRect(index), Pos.x(), FromBrowser);
    // In a right-to-left layout the leading side is on the right, so before and after swap.
    if (lv->layoutDirection() == Qt::RightToLeft)
        Kind = -Kind;
    // For one dragged picture, dropping on itself, just after the cell before it, or just before
    // the cell after it would change nothing, so the drop is refused. Example: own 3, Target 4,
    // Kind -1 (before 4) is refused.
    if (!FromBrowser) {
        const QModelIndexList selected = lv->selectionModel()->selectedIndexes();
        if (selected.size() == 1) {
            const int own = selected.first().row();
            // A single picture left where it is.
            if (own == Target || (own == Target - 1 && Kind == -1) || (own == Target + 1 && Kind == 1))
                return false;
        }
    }
    return true;
}

void TfmQuickAssistant::DropFromBrowser(const QStringList &Files, int Target, int Kind) {
    // A swap has no meaning for new pictures; the half split of DropMarkerKind keeps it from
    // arising here.
    if (Target >= 0 && Kind == 0)
        return;
    // After a cell inserts at the next row. Target -1 gives -1, which appends.
    const int at = Target < 0 ? -1 : Target + (Kind > 0 ? 1 : 0);
    AddSelection(Files, at);
}

void TfmQuickAssistant::DropFromCollection(int Target, int Kind) {
    QListView *lv = ui_->LV;
    // A drop past all cells moves the selection to the end.
    if (Target < 0) {
        QList<int> rows;
        for (const QModelIndex &i : lv->selectionModel()->selectedIndexes())
            rows << i.row();
        collection_->MoveRows(rows, collection_->Count());
    } else if (Kind == 0) {
        // Swaps the current item with the target, whatever else is selected.
        collection_->Swap(lv->currentIndex().row(), Target);
    } else {
        QList<int> rows;
        for (const QModelIndex &i : lv->selectionModel()->selectedIndexes())
            rows << i.row();
        collection_->MoveRows(rows, Target + (Kind > 0 ? 1 : 0));
    }
    hovered_ = -1;
    Modified = true;
    Changed();
}

bool TfmQuickAssistant::ListEvent(QEvent *Event) {
    TQuickListView *lv = ui_->LV;
    switch (Event->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(Event);
        // Delete works only while the delete button is shown, which Init allows only in the
        // collection.
        if (k->key() == Qt::Key_Delete && ui_->tbDelete->isVisibleTo(this)) {
            ui_->tbDelete->click();
            return true;
        }
        return false;
    }
    case QEvent::MouseMove:
        // Leave sends a point outside every cell, which clears the hover state.
        if (collectionMode_)
            HoverAt(static_cast<QMouseEvent *>(Event)->position().toPoint());
        return false;
    case QEvent::Leave:
        if (collectionMode_)
            HoverAt(QPoint(-100, -100));
        return false;
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(Event);
        if (!collectionMode_ || m->button() != Qt::LeftButton)
            return false;
        const QPoint pos = m->position().toPoint();
        const QModelIndex index = lv->indexAt(pos);
        // Only a hovered item (state "r...") answers a press on its turn buttons. Any other press
        // goes on to the view for selection and dragging.
        if (!index.isValid() || !collection_->Item(index.row()).State.startsWith(u'r'))
            return false;
        const int button = TurnButtonAt(index.row(), pos);
        if (button == 0)
            return false;
        lv->setCurrentIndex(index);
        Turn(index.row(), button == 1);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *d = static_cast<QDropEvent *>(Event);
        QObject *source = d->source();
        // Only list views are accepted as sources. The frame's own list moves its items; another
        // list, such as a browser's, copies.
        const bool fromSelf = source == lv;
        const bool fromList = qobject_cast<QListView *>(source) != nullptr;
        if (!collectionMode_ || !fromList) {
            d->ignore();
            return true;
        }
        int target = -1, kind = 0;
        const bool ok = DropAt(d->position().toPoint(), !fromSelf, target, kind);
        const bool shown = ok && target >= 0;
        // The viewport is repainted only when the marker actually changes during the drag.
        if (shown != markerShown_ || target != markerRow_ || kind != markerKind_) {
            markerShown_ = shown;
            markerRow_ = target;
            markerKind_ = kind;
            lv->viewport()->update();
        }
        if (ok) {
            d->setDropAction(fromSelf ? Qt::MoveAction : Qt::CopyAction);
            d->accept();
        } else {
            d->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        markerShown_ = false;
        lv->viewport()->update();
        return false;
    case QEvent::Drop: {
        auto *d = static_cast<QDropEvent *>(Event);
        markerShown_ = false;
        lv->viewport()->update();
        QObject *source = d->source();
        auto *sourceList = qobject_cast<QListView *>(source);
        if (!collectionMode_ || !sourceList) {
            d->ignore();
            return true;
        }
        const bool fromSelf = source == lv;
        int target = -1, kind = 0;
        if (!DropAt(d->position().toPoint(), !fromSelf, target, kind)) {
            d->ignore();
            return true;
        }
        d->setDropAction(fromSelf ? Qt::MoveAction : Qt::CopyAction);
        d->accept();
        // Moves inside the collection happen at once. Files from elsewhere are taken as local file
        // URLs and added after the drag has ended.
        if (fromSelf) {
            DropFromCollection(target, kind);
            return true;
        }
        QStringList files;
        for (const QUrl &u : d->mimeData()->urls())
            if (u.isLocalFile())
                files << u.toLocalFile();
        // The assistant's limit first; the move action of Qt would otherwise
        // delete nothing, the copy runs after the drag has ended.
        if (!files.isEmpty() && (!OnCanAdd || OnCanAdd(int(files.size()))))
            QMetaObject::invokeMethod(this, [this, files, target, kind] { DropFromBrowser(files, target, kind); },
                                      Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

void TfmQuickAssistant::PaintMarker(QPainter &P) {
    // A marker row that is no longer present, for example after items were removed, draws nothing.
    if (!markerShown_ || markerRow_ < 0 || markerRow_ >= Count())
        return;
    const QRect r = ui_->LV->visualRect(ui_->LV->model()->index(markerRow_, 0));
    P.setPen(QPen(palette().color(QPalette::Highlight), 3));
    const bool rtl = ui_->LV->layoutDirection() == Qt::RightToLeft;
    // A swap is framed by a rectangle inside the cell; before and after are shown as a vertical
    // line at the cell's edge.
    if (markerKind_ == 0) {
        P.drawRect(r.adjusted(2, 2, -3, -3));
    } else {
        // Undoes the right-to-left flip from DropAt, so the line sits where the pointer is. In
        // right-to-left, Kind -1 came from the right side and is drawn on the right.
        const bool leftSide = (markerKind_ < 0) != rtl;
        const int x = leftSide ? r.left() + 1 : r.right() - 1;
        P.drawLine(x, r.top() + 2, x, r.bottom() - 2);
    }
}
