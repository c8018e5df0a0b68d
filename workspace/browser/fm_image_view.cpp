/*
 * Shows pictures from one folder as thumbnails and clip art from libraries, on two tabs, with a
 * preview pane, navigation arrows and one popup menu shared by three tool buttons and both lists.
 * ShowFolder raises a generation counter and starts the lister. Each batch of entries fills the
 * model and posts thumbnail jobs, and ThumbReady drops any result whose generation is outdated.
 * When listing has finished and no thumbnails are pending, CheckDone saves the folder's thumbnail
 * album and emits ThumbnailsDone. The preview uses its own loader and generation, so a late result
 * for a picture that is no longer focused is ignored. Setup must be called after construction to
 * connect the editor, and inserting pictures or clip art goes to that editor.
 */
#include "workspace/browser/fm_image_view.h"

#include "ui_fm_image_view.h"

#include "controls/imagelist/zu_image_list.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/progress/progress_window.h"
#include "controls/templatebox/template_box.h"
#include "controls/thumbnails/image_list_model.h"
#include "controls/thumbnails/image_listing.h"
#include "controls/thumbnails/thumbnail_album.h"
#include "controls/thumbnails/thumbnail_loader.h"
#include "controls/views/thumb_delegate.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/files_ext.h"
#include "document/editor/auto_fill.h"
#include "document/editor/fb_edit.h"
#include "document/elements/layout_object.h"
#include "document/elements/object_kinds.h"
#include "document/model/double_page.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/script/zu_svg.h"
#include "platform/graphics32/bitmap32.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

namespace {

// Expands a "{name}" token, and returns an empty string when the token is not registered and keeps
// its brace.
QString Expanded(const QString &token) {
    const QString path = ExpandPath(token);
    return path.contains(QLatin1Char('{')) ? QString() : path;
}

// Reads a key from the user ini's "imageview" section.
QString ViewSetting(const char *key) { return UserIniReadString(QStringLiteral("imageview"), QLatin1String(key)); }

// Thumbnails are kept at the large cell's picture size and drawn smaller.
constexpr int kThumbSide = 120;

// The options picture among the navigation strip's frames.
constexpr int kNaviOptionsImage = 8;

} // namespace

// ---------------------------------------------------------------- preview

TImagePreview::TImagePreview(QWidget *parent) : QWidget(parent) { setMinimumHeight(20); }

TImagePreview::~TImagePreview() = default;

// Setting an image clears any clip art and its cached render. The file name is what a drag or a
// double click reports.
void TImagePreview::SetImage(const QImage &image, const QString &fileName) {
    image_ = image;
    fileName_ = fileName;
    clipart_.reset();
    clipartImage_ = QImage();
    update();
}

// The image is cleared first. The clip art is kept only if it is non-empty and has a positive
// width and height; otherwise the preview stays blank.
void TImagePreview::SetClipart(std::unique_ptr<TZuClipart> clipart) {
    SetImage({}, {});
    if (clipart && !clipart->IsEmpty() && clipart->Width > 0 && clipart->Height > 0)
        clipart_ = std::move(clipart);
    update();
}

// The drawing area is the widget minus Margin on each side. A picture is only made smaller, never
// larger, and the result is centred. For example, a 400×100 image in a 200×100 area becomes
// 200×50, placed 25 pixels down.
QRect TImagePreview::DrawnRect() const {
    const QRect area = rect().adjusted(Margin, Margin, -Margin, -Margin);
    if (area.width() <= 0 || area.height() <= 0)
        return {};
    QSize s;
    if (clipart_) {
        // A drawing scales: the largest size of its aspect that fits.
        s = QSize(int(std::lround(clipart_->Width * 10)), int(std::lround(clipart_->Height * 10)));
        s.scale(area.size(), Qt::KeepAspectRatio);
    } else if (!image_.isNull()) {
        s = image_.size();
        if (image_.width() > area.width() || image_.height() > area.height())
            s.scale(area.size(), Qt::KeepAspectRatio);
    }
    if (s.isEmpty())
        return {};
    return {area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2, s.width(),
            s.height()};
}

void TImagePreview::paintEvent(QPaintEvent *) {
    const QRect target = DrawnRect();
    if (target.isEmpty())
        return;
    QPainter p(this);
    if (clipart_) {
        // Clip art is rendered again only when the target size changes. Otherwise the cached image
        // is drawn.
        if (clipartImage_.size() != target.size()) {
            Bitmap32 bitmap(target.width(), target.height());
            bitmap.Clear(0);
            try {
                // If rendering fails, the error is logged and the bitmap, cleared to 0 just
                // before, is still cached and drawn.
                clipart_->PaintToBitmap32(bitmap, bitmap.BoundsRect(), true);
            } catch (const std::exception &e) {
                DebugLog(QStringLiteral("Clip-art preview: ") + QString::fromUtf8(e.what()));
            }
            // copy() gives the cached image its own pixel data before the bitmap goes out of
            // scope.
            clipartImage_ = Bitmap32ToGPBitmap(bitmap, 0).copy();
        }
        p.drawImage(target.topLeft(), clipartImage_);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image_);
    }
    p.setPen(Qt::black);
    // The frame sits one pixel outside the picture on the top and left edges.
    p.drawRect(target.adjusted(-1, -1, 0, 0));
}

void TImagePreview::mousePressEvent(QMouseEvent *event) {
    // A drag starts only with the left button, and only when both a file name and an image are
    // present.
    if (event->button() != Qt::LeftButton || fileName_.isEmpty() || image_.isNull())
        return;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(fileName_)});
    drag->setMimeData(mime);
    drag->setPixmap(QPixmap::fromImage(image_.scaled(64, 64, Qt::KeepAspectRatio)));
    // The hook is copied first, so the same function is called with true before the drag and with
    // false after it. exec blocks until the drag ends.
    const TPictureDragHook hook = OnDrag;
    if (hook)
        hook(true);
    drag->exec(Qt::CopyAction);
    if (hook)
        hook(false);
}

// The list's drag is bracketed by the same start and end calls to the hook as the preview's.
void TImageListView::startDrag(Qt::DropActions supportedActions) {
    const TPictureDragHook hook = OnDrag;
    if (hook)
        hook(true);
    QListView::startDrag(supportedActions);
    if (hook)
        hook(false);
}

void TImagePreview::mouseDoubleClickEvent(QMouseEvent *event) {
    // A double click reports the file only when a file is set; clip art has none.
    if (event->button() == Qt::LeftButton && !fileName_.isEmpty())
        emit DoubleClicked(fileName_);
}

// ---------------------------------------------------------------- frame

TfmImageView::TfmImageView(QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TfmImageView>()), album_(std::make_unique<TThumbnailAlbum>()) {
    // The language source is set up before the tab captions are read through Text.
    ui_->setupUi(this);
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();

    ui_->PageControl->setTabText(0, Text(QStringLiteral("tsImages-Caption")));
    ui_->PageControl->setTabText(1, Text(QStringLiteral("tsCliparts-Caption")));
    model_ = new TImageListModel(this);
    delegate_ = new TZuThumbDelegate(this);
    QListView *lv = ui_->LV;
    lv->setModel(model_);
    lv->setItemDelegate(delegate_);
    lv->setViewMode(QListView::IconMode);
    lv->setFlow(QListView::LeftToRight);
    lv->setWrapping(true);
    lv->setResizeMode(QListView::Adjust);
    lv->setMovement(QListView::Static);
    // Every cell has the delegate's size, so the view can lay the cells out without measuring each
    // one.
    lv->setUniformItemSizes(true);
    lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv->setDragEnabled(true);
    lv->setDragDropMode(QAbstractItemView::DragOnly);
    lv->setDefaultDropAction(Qt::CopyAction);
    lv->setSpacing(0);
    lv->setContextMenuPolicy(Qt::CustomContextMenu);
    lv->installEventFilter(this);
    // At the start of a drag the handler collects the visible selected files and moves the current
    // one to the front. With a, b, c selected and b current, the list is b, a, c. At the end it
    // passes an empty list. The list passes false and the preview passes true as the second
    // argument.
    ui_->LV->OnDrag = [this](bool Starting) {
        if (!OnPictureDrag)
            return;
        QStringList files;
        QString current;
        if (Starting) {
            files = ListedFiles(true);
            const QModelIndex cur = ui_->LV->currentIndex();
            if (cur.isValid() && cur.row() < model_->Count())
                current = model_->Item(cur.row()).Entry.Path;
            // removeAll counts matches only when the current file is among the selected visible
            // ones, so a current file that is not selected is never added.
            if (files.removeAll(current) > 0)
                files.prepend(current);
        }
        OnPictureDrag(files, false);
    };
    ui_->imgPreview->OnDrag = [this](bool Starting) {
        if (OnPictureDrag)
            OnPictureDrag(Starting ? QStringList{ui_->imgPreview->FileName()} : QStringList(), true);
    };

    // The list thumbnails and the preview use separate loaders and generations, so restarting one
    // never drops the other's jobs.
    lister_ = new TImageFolderLister(this);
    loader_ = new TThumbnailLoader(this);
    loader_->SetSide(kThumbSide);
    previewLoader_ = new TThumbnailLoader(this);
    previewLoader_->SetSide(200);
    connect(lister_, &TImageFolderLister::Batch, this, &TfmImageView::ListBatch);
    connect(lister_, &TImageFolderLister::Finished, this, &TfmImageView::ListFinished);
    connect(loader_, &TThumbnailLoader::Ready, this, &TfmImageView::ThumbReady);
    connect(previewLoader_, &TThumbnailLoader::Ready, this, &TfmImageView::PreviewReady);
    // Scrolling changes which rows are on screen, so loading of those rows is moved forward.
    connect(lv->verticalScrollBar(), &QScrollBar::valueChanged, this, &TfmImageView::PrioritiseVisible);
    connect(lv->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateButtons();
        RefreshPreview();
    });
    connect(lv, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && OnItemDblClick)
            OnItemDblClick(model_->Item(index.row()).Entry.Path);
    });
    connect(ui_->imgPreview, &TImagePreview::DoubleClicked, this, [this](const QString &fileName) {
        if (OnPreviewDblClick)
            OnPreviewDblClick(fileName);
    });
    // Hidden state is set per row number. After the model re-sorts, every row's flag has to be
    // applied again.
    connect(model_, &TImageListModel::Resorted, this, &TfmImageView::ApplyHidden);

    menu_ = new TZuPopupMenu(this);
    menu_->setObjectName(QStringLiteral("Menu"));
    // The list's menu shows group 768. Item 768 copies the insert button's enabled state, and item
    // 771 is enabled only when exactly one picture is selected and the project uses it.
    connect(lv, &QWidget::customContextMenuRequested, this, [this, lv](const QPoint &pos) {
        ShowPopupGroup(menu_, 768);
        if (QAction *a = FindPopupItemByTag(menu_, 768))
            a->setEnabled(ui_->tbInsert->isEnabled());
        QString file;
        if (QAction *a = FindPopupItemByTag(menu_, 771))
            a->setEnabled(GetFocusedItem(file) && IsUsed(file));
        menu_->exec(lv->viewport()->mapToGlobal(pos));
    });
    ui_->LVC->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_->LVC, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // In the clip-art list, items 770 and 771 are hidden because both work on the picture
        // list.
        ShowPopupGroup(menu_, 768);
        for (int tag : {770, 771})
            if (QAction *a = FindPopupItemByTag(menu_, tag))
                a->setVisible(false);
        if (QAction *a = FindPopupItemByTag(menu_, 768))
            a->setEnabled(ui_->tbInsert->isEnabled());
        menu_->exec(ui_->LVC->viewport()->mapToGlobal(pos));
    });

    images_ = new TZuImageList(16, 16, this);
    disabledImages_ = new TZuImageList(16, 16, this);
    menu_->SetImages(images_);
    LoadButtonImages();
    // On the clip-art tab the focused clip art is inserted. On the images tab the selection is
    // inserted if there is one, otherwise every listed picture, after the user confirms.
    connect(ui_->tbInsert, &QToolButton::clicked, this, [this] {
        if (ui_->PageControl->currentWidget() == ui_->tsCliparts)
            InsertClipart();
        else
            InsertImages(!ui_->LV->selectionModel()->selectedIndexes().isEmpty(), true);
    });
    // Each click moves to the next size: 0 → 1 → 2 → 0.
    connect(ui_->tbSize, &QToolButton::clicked, this, [this] { SetThumbSize((thumbSize_ + 1) % 3); });
    // Each click keeps the column and reverses the direction.
    connect(ui_->tbSort, &QToolButton::clicked, this, [this] { SetSort(sortColumn_, !descending_); });
    for (QToolButton *b : {ui_->tbSize, ui_->tbSort, ui_->tbOptions}) {
        b->setMenu(menu_);
        NameButtonInItsMenu(b);
    }
    // Which group the drop-down shows depends on the button that opened it;
    // the lists set theirs before.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        const QObject *opener = menu_->property("PopupComponent").value<QObject *>();
        if (opener == ui_->tbSize)
            PopupFor(256, ui_->tbSize);
        else if (opener == ui_->tbSort)
            PopupFor(512, ui_->tbSort);
        else if (opener == ui_->tbOptions)
            PopupFor(1024, ui_->tbOptions);
    });
    connect(ui_->sbtNaviFirst, &QToolButton::clicked, this, [this] { NavigateTo(0); });
    connect(ui_->sbtNaviPrev, &QToolButton::clicked, this, [this] { NavigateTo(1); });
    connect(ui_->sbtNaviNext, &QToolButton::clicked, this, [this] { NavigateTo(2); });
    connect(ui_->sbtNaviLast, &QToolButton::clicked, this, [this] { NavigateTo(3); });
    // Sorting applies only to pictures, so tbSort is hidden on the clip-art tab.
    connect(ui_->PageControl, &QTabWidget::currentChanged, this, [this] {
        ui_->tbSort->setVisible(ui_->PageControl->currentWidget() != ui_->tsCliparts);
        UpdateButtons();
        RefreshPreview();
    });
    connect(ui_->cbClipart, &QComboBox::activated, this, [this](int index) {
        ui_->LVC->ShowCategoryByKey(ui_->cbClipart->itemData(index).toString(), false, QString());
        UpdateButtons();
    });
    ui_->LVC->SetCols(2);
    ui_->LVC->SetDirection(TTemplateBoxDirection::tbdVertical);
    ui_->LVC->SetCanDrag(true);
    ui_->LVC->OnSelectTemplate = [this](TTemplateBox *) {
        UpdateButtons();
        RefreshPreview();
    };
    // A thumbtitle setting above 0 shows clip-art captions 14 pixels high; 0, or a value that is
    // missing or not a number, hides them.
    const int title = ReadProductSetting(QStringLiteral("thumbtitle"), QStringLiteral("imageview")).toInt();
    ui_->LVC->SetCaptionVisible(title > 0);
    if (title > 0)
        ui_->LVC->SetCaptionHeight(14);
    // When the splitter grows, only the list gets the extra space and the preview keeps its
    // height.
    ui_->Splitter->setStretchFactor(0, 1);
    ui_->Splitter->setStretchFactor(1, 0);
    BuildMenu();
    ApplyCellSize();
    UpdateButtons();
}

// Cancelling the lister and moving both generations forward makes any result that arrives late
// stale, before the album is saved.
TfmImageView::~TfmImageView() {
    lister_->Cancel();
    loader_->Restart(++generation_);
    previewLoader_->Restart(++previewGeneration_);
    SaveAlbum();
}

QListView *TfmImageView::List() const { return ui_->LV; }
TTemplateBox *TfmImageView::ClipartBox() const { return ui_->LVC; }
TImagePreview *TfmImageView::Preview() const { return ui_->imgPreview; }
int TfmImageView::PendingThumbnails() const { return outstanding_; }

QString TfmImageView::Text(const QString &Key) const {
    const QString t = lng_->GetTextW(Key);
    return IsMissingText(t) ? QString() : t;
}

// Cells have sides 40, 80 or 120, with 32 pixels added for captions only above size 0. For
// example, size 1 with captions gives 80×112 and size 0 gives 40×40. Values outside 0–2 are
// clamped.
QSize TfmImageView::CellSize(int thumbSize, bool captions) {
    static const int sides[] = {40, 80, 120};
    const int side = sides[std::clamp(thumbSize, 0, 2)];
    return QSize(side, side + (captions && thumbSize > 0 ? 32 : 0));
}

void TfmImageView::ApplyCellSize() {
    delegate_->CellSize = CellSize(thumbSize_, showCaptions_);
    delegate_->ShowCaptions = showCaptions_ && thumbSize_ > 0;
    static const int clipSides[] = {32, 72, 112};
    // The index is not clamped here, so it relies on thumbSize_ being 0–2, which SetThumbSize and
    // LoadSettings keep.
    ui_->LVC->SetThumbSize(clipSides[thumbSize_], clipSides[thumbSize_]);
    ui_->LV->setGridSize(delegate_->CellSize);
    // The view caches item sizes: make it measure again.
    ui_->LV->setUniformItemSizes(false);
    ui_->LV->setUniformItemSizes(true);
    // After the grid changes, the view lays the cells out again, re-applies the hidden rows and
    // moves the now-visible rows' loading forward.
    ui_->LV->doItemsLayout();
    ApplyHidden();
    PrioritiseVisible();
}

// ---------------------------------------------------------------- settings

void TfmImageView::Setup(TFBEdit *Edit, const QString &ImageExtensions, bool LoadSettingsNow) {
    // With the tool bar off, the preview is hidden and neither list offers a context menu.
    edit_ = Edit;
    toolBarOn_ = ReadProductSetting(QStringLiteral("toolbar"), QStringLiteral("imageview")) == QLatin1String("1");
    ui_->ToolBar->setVisible(toolBarOn_);
    if (!toolBarOn_) {
        ui_->panPreview->setVisible(false);
        ui_->LV->setContextMenuPolicy(Qt::NoContextMenu);
        ui_->LVC->setContextMenuPolicy(Qt::NoContextMenu);
    }
    // An empty extension list keeps the extensions already set.
    if (!ImageExtensions.isEmpty())
        extensions_ = NormalizedExtensions(ImageExtensions);
    if (LoadSettingsNow)
        LoadSettings();
    ReloadCliparts(true);
    UpdateButtons();
    ApplyCellSize();
}

void TfmImageView::LoadSettings() {
    // The sort is stored as "column;descending". For example "3;1" gives column 3, descending. The
    // column is clamped to 0–4.
    const QStringList sort = ViewSetting("sort").split(QLatin1Char(';'));
    sortColumn_ = std::clamp(sort.value(0).toInt(), 0, 4);
    descending_ = sort.value(1).toInt() != 0;
    filter_ = ViewSetting("filter").toInt() & 3;
    // The view is stored as "size;captions;hints;preview;navigation", for example "2;1;0;1;1". An
    // empty size means size 1. The preview needs the tool bar, and the navigation strip needs the
    // preview.
    const QStringList view = ViewSetting("view").split(QLatin1Char(';'));
    thumbSize_ = view.size() > 0 && !view.value(0).isEmpty() ? std::clamp(view.value(0).toInt(), 0, 2) : 1;
    showCaptions_ = view.value(1) == QLatin1String("1");
    const bool hints = view.value(2) == QLatin1String("1");
    const bool preview = view.value(3) == QLatin1String("1") && toolBarOn_;
    const bool navigation = preview && view.value(4) == QLatin1String("1");
    ui_->panPreview->setVisible(preview);
    ui_->panNavigate->setVisible(navigation);
    const QString split = ViewSetting("splitter");
    // Below 20 pixels (0 is what a hidden panel used to write) the panel
    // takes its first height again.
    previewHeight_ = split.toInt() < 20 ? 80 : split.toInt();
    ShowPreviewHeight();
    CheckPopupItems(menu_, 256 + thumbSize_, true);
    CheckPopupItems(menu_, 512 + sortColumn_, true);
    CheckPopupItems(menu_, 517, filter_ & 1);
    CheckPopupItems(menu_, 518, filter_ & 2);
    CheckPopupItems(menu_, 1024, showCaptions_);
    CheckPopupItems(menu_, 1025, hints);
    CheckPopupItems(menu_, 1026, preview);
    // Item 1027 takes the stored value even when the preview is off, so the navigation choice is
    // kept for the next time the preview is shown.
    CheckPopupItems(menu_, 1027, view.value(4) == QLatin1String("1"));
    model_->HintFormat = hints ? Text(QStringLiteral("TxtDetailsHint")) : QString();
}

void TfmImageView::SaveSettings() {
    const QString sec = QStringLiteral("imageview");
    UserIniWriteValue(sec, QStringLiteral("sort"), QStringLiteral("%1;%2").arg(sortColumn_).arg(descending_ ? 1 : 0),
                      false);
    UserIniWriteValue(sec, QStringLiteral("filter"), filter_, false);
    // The hint, preview and navigation choices come from the menu checks, because no field holds
    // them.
    UserIniWriteValue(sec, QStringLiteral("view"),
                      QStringLiteral("%1;%2;%3;%4;%5")
                          .arg(thumbSize_)
                          .arg(showCaptions_ ? 1 : 0)
                          .arg(IsPopupItemChecked(menu_, 1025) ? 1 : 0)
                          .arg(IsPopupItemChecked(menu_, 1026) ? 1 : 0)
                          .arg(IsPopupItemChecked(menu_, 1027) ? 1 : 0),
                      false);
    // A hidden panel has no height of its own: it keeps the one it had.
    if (!ui_->panPreview->isHidden() && ui_->panPreview->height() > 0)
        previewHeight_ = ui_->panPreview->height();
    UserIniWriteValue(sec, QStringLiteral("splitter"), previewHeight_, true);
}

void TfmImageView::ShowPreviewHeight() {
    // The list keeps at least 100 pixels. With a 300-pixel splitter and an 80-pixel preview the
    // sizes are 220 and 80; with 150 pixels they are 100 and 80.
    ui_->Splitter->setSizes({std::max(100, ui_->Splitter->height() - previewHeight_), previewHeight_});
}

void TfmImageView::LanguageChanged() {
    lng_->ReloadLanguage();
    ui_->PageControl->setTabText(0, Text(QStringLiteral("tsImages-Caption")));
    ui_->PageControl->setTabText(1, Text(QStringLiteral("tsCliparts-Caption")));
    // BuildMenu restores its checks from fields. The hint check has no field, so it is read here
    // and set again after the rebuild.
    const bool wasHints = IsPopupItemChecked(menu_, 1025);
    BuildMenu();
    CheckPopupItems(menu_, 1025, wasHints);
    model_->HintFormat = wasHints ? Text(QStringLiteral("TxtDetailsHint")) : QString();
    model_->Locale = QLocale();
    ui_->LV->setLayoutDirection(lng_->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Icons are loaded again because the layout direction may have changed, which mirrors the
    // arrows.
    LoadButtonImages();
    ReloadCliparts(true);
    UpdateButtons();
}

// ---------------------------------------------------------------- menu

void TfmImageView::LoadButtonImages() {
    // The tool bar's pictures, then the navigation arrows after them.
    images_->Clear();
    disabledImages_->Clear();
    LoadImageListPair(images_, disabledImages_, QStringLiteral("ZU_IL_IMAGES"));
    // The navigation pictures begin after the tool bar's pictures, so every navigation index is
    // offset by the tool bar's count.
    const int navi = images_->Count();
    LoadImageListPair(images_, disabledImages_, QStringLiteral("ZU_IL_NAVI"));
    // Right to left the row is mirrored: the arrows point the other way.
    if (lng_->IsRightToLeft())
        for (int i = 0; i < images_->Count(); ++i)
            MirrorImageListPair(images_, disabledImages_, i);
    // A disabled picture is added only when the disabled list has one at that index.
    const auto icon = [this](int index) {
        QIcon i(QPixmap::fromImage(images_->GetBitmap(index)));
        if (index < disabledImages_->Count())
            i.addPixmap(QPixmap::fromImage(disabledImages_->GetBitmap(index)), QIcon::Disabled);
        return i;
    };
    ui_->tbInsert->setIcon(icon(0));
    ui_->tbSize->setIcon(icon(1));
    ui_->tbSort->setIcon(icon(2));
    ui_->tbOptions->setIcon(icon(navi + kNaviOptionsImage));
    const QList<QToolButton *> arrows = {ui_->sbtNaviFirst, ui_->sbtNaviPrev, ui_->sbtNaviNext, ui_->sbtNaviLast};
    for (int i = 0; i < arrows.size(); ++i)
        arrows[i]->setIcon(icon(navi + i));
    menu_->UpdateImages();
}

// The groups are 256 for sizes, 512 for sort order and filters, 768 for list commands and 1024 for
// view options. After the rebuild, the toggles are made checkable and the checks are restored from
// the fields.
void TfmImageView::BuildMenu() {
    menu_->clear();
    const std::vector<TZuPopupItemInfo> items = {
        {256, kPopupRadio, -1, 0},      {256, kPopupRadio | 1, -1, 0}, {256, kPopupRadio, -1, 0},
        {512, kPopupRadio | 1, -1, 0},  {512, kPopupRadio, -1, 0},     {512, kPopupRadio, -1, 0},
        {512, kPopupRadio, -1, 0},      {512, kPopupRadio, -1, 0},     {512, kPopupSeparator, -1, 0},
        {512, 0, -1, 0},                {512, 0, -1, 0},               {768, 0, 0, 0},
        {768, kPopupSeparator, -1, 0},  {768, 0, 1, 0},                {768, 0, 2, 0},
        {768, kPopupSeparator, -1, 0},  {768, 0, -1, 0},               {1024, 0, -1, 0},
        {1024, 0, -1, 0},               {1024, kPopupSeparator, -1, 0}, {1024, 0, -1, 0},
        {1024, 0, -1, 0},
    };
    BuildPopupMenu(menu_, items, Text(QStringLiteral("TxtPopup")), [this](QAction *item) { MenuClick(MenuTag(item)); });
    for (int tag : {517, 518, 1024, 1025, 1026, 1027})
        if (QAction *a = FindPopupItemByTag(menu_, tag)) {
            a->setCheckable(true);
            a->setChecked(false);
        }
    CheckPopupItems(menu_, 256 + thumbSize_, true);
    CheckPopupItems(menu_, 512 + sortColumn_, true);
    CheckPopupItems(menu_, 517, filter_ & 1);
    CheckPopupItems(menu_, 518, filter_ & 2);
    CheckPopupItems(menu_, 1024, showCaptions_);
    CheckPopupItems(menu_, 1026, ui_->panPreview->isVisibleTo(this));
    CheckPopupItems(menu_, 1027, ui_->panNavigate->isVisibleTo(this));
    // Groups 256 and 512 are copied under items 769 and 770.
    CopyPopupGroupToItem(menu_, 769, 256, 0);
    CopyPopupGroupToItem(menu_, 770, 512, 0);
}

void TfmImageView::PopupFor(int group, QWidget *) {
    ShowPopupGroup(menu_, group);
    const bool images = ui_->PageControl->currentWidget() != ui_->tsCliparts;
    if (group == 1024) {
        // Captions, hints and the item tagged 1024 + 99 apply only to pictures, so they are hidden
        // on the clip-art tab.
        for (int tag : {1024, 1025, 1024 + 99})
            if (QAction *a = FindPopupItemByTag(menu_, tag))
                a->setVisible(images);
        // At size 0 cells have no caption space, so the captions toggle is disabled.
        if (QAction *a = FindPopupItemByTag(menu_, 1024))
            a->setEnabled(thumbSize_ != 0);
        if (QAction *a = FindPopupItemByTag(menu_, 1027))
            a->setEnabled(IsPopupItemChecked(menu_, 1026));
    }
}

void TfmImageView::MenuClick(int tag) {
    if (tag >= 256 && tag <= 258) {
        SetThumbSize(tag - 256);
    } else if (tag >= 512 && tag <= 516) {
        SetSort(tag - 512, descending_);
    } else if (tag == 517 || tag == 518) {
        // The filter is rebuilt from both checks: 517 sets bit 1 and 518 sets bit 2.
        SetFilter((IsPopupItemChecked(menu_, 517) ? 1 : 0) | (IsPopupItemChecked(menu_, 518) ? 2 : 0));
    } else if (tag == 768) {
        ui_->tbInsert->click();
    } else if (tag == 771) {
        GoToNextImageUse();
    } else if (tag == 1024) {
        SetShowCaptions(IsPopupItemChecked(menu_, 1024));
    } else if (tag == 1025) {
        model_->HintFormat = IsPopupItemChecked(menu_, 1025) ? Text(QStringLiteral("TxtDetailsHint")) : QString();
    } else if (tag == 1026 || tag == 1027) {
        const bool preview = IsPopupItemChecked(menu_, 1026);
        // The panel is switched only when its state differs from the check. Its height is saved
        // before hiding and restored after showing.
        if (preview != !ui_->panPreview->isHidden()) {
            if (!preview && ui_->panPreview->height() > 0)
                previewHeight_ = ui_->panPreview->height();
            ui_->panPreview->setVisible(preview);
            if (preview)
                ShowPreviewHeight();
        }
        // The navigation strip is shown only when both the preview and its own check are on.
        ui_->panNavigate->setVisible(preview && IsPopupItemChecked(menu_, 1027));
        RefreshPreview();
    }
}

void TfmImageView::SetThumbSize(int value) {
    thumbSize_ = std::clamp(value, 0, 2);
    CheckPopupItems(menu_, 256 + thumbSize_, true);
    ApplyCellSize();
}

void TfmImageView::SetShowCaptions(bool value) {
    showCaptions_ = value;
    CheckPopupItems(menu_, 1024, value);
    ApplyCellSize();
}

void TfmImageView::SetSort(int column, bool descending) {
    sortColumn_ = std::clamp(column, 0, 4);
    descending_ = descending;
    CheckPopupItems(menu_, 512 + sortColumn_, true);
    // During a listing only the choice is recorded. ListFinished sorts once all entries are in.
    if (!listing_)
        model_->Sort(sortColumn_, descending_);
}

void TfmImageView::SetFilter(int value) {
    // Only the two lowest bits count, and every row's used and hidden flags are then recomputed.
    filter_ = value & 3;
    CheckPopupItems(menu_, 517, filter_ & 1);
    CheckPopupItems(menu_, 518, filter_ & 2);
    RefreshUsedFlags(false);
}

// ---------------------------------------------------------------- listing

void TfmImageView::ShowFolder(const QString &Folder) {
    // The album is saved while folder_ and albumFile_ still name the previous folder.
    SaveAlbum();
    // Moving the generation forward makes every pending batch and thumbnail of the previous folder
    // stale.
    ++generation_;
    folder_ = Folder;
    loader_->Restart(generation_);
    outstanding_ = 0;
    model_->Clear();
    ui_->imgPreview->Clear();
    const QString cache = Expanded(QStringLiteral("{_cache}"));
    // With no registered cache folder, or an empty folder, the album has no file and starts empty.
    albumFile_ = cache.isEmpty() || Folder.isEmpty() ? QString() : TThumbnailAlbum::AlbumFileName(cache, Folder);
    album_ = std::make_unique<TThumbnailAlbum>();
    if (!albumFile_.isEmpty())
        album_->Load(albumFile_);
    // An empty folder clears the list and starts no listing.
    listing_ = !Folder.isEmpty();
    UpdateButtons();
    if (listing_)
        lister_->List(Folder, extensions_, generation_);
}

bool TfmImageView::IsUsed(const QString &fileName) const {
    return edit_ && !edit_->NoProject && edit_->IsImageUsed(fileName);
}

// New rows get their used and hidden flags, and one thumbnail job each. The album goes with each
// job, and outstanding_ counts the jobs until their results come back.
void TfmImageView::ListBatch(quint64 generation, const std::vector<TImageFileEntry> &entries) {
    if (generation != generation_)
        return;
    const int first = model_->Count();
    model_->Append(entries);
    std::vector<TThumbnailJob> jobs;
    for (int row = first; row < model_->Count(); ++row) {
        TImageListItem &item = model_->Item(row);
        item.Used = IsUsed(item.Entry.Path);
        item.Hidden = TImageListModel::HiddenBy(item, filter_);
        ui_->LV->setRowHidden(row, item.Hidden);
        jobs.push_back(ThumbnailJobOf(item.Entry, row, generation_, album_.get()));
    }
    outstanding_ += int(jobs.size());
    loader_->Post(std::move(jobs));
    PrioritiseVisible();
}

void TfmImageView::ListFinished(quint64 generation, bool) {
    if (generation != generation_)
        return;
    listing_ = false;
    // The model is sorted once, here, at the end of listing. The album keeps only entries whose
    // names are still in the folder.
    model_->Sort(sortColumn_, descending_);
    QHash<QString, bool> names;
    for (int i = 0; i < model_->Count(); ++i)
        names.insert(model_->Item(i).Entry.Name, true);
    album_->Retain(names);
    UpdateButtons();
    PrioritiseVisible();
    emit FolderListed(model_->Count());
    CheckDone();
}

// Results are matched by path rather than by row, because sorting may have moved the row. A result
// whose row is gone still counts as done.
void TfmImageView::ThumbReady(const TThumbnailResult &result) {
    if (result.Generation != generation_)
        return;
    outstanding_ = std::max(0, outstanding_ - 1);
    const int row = model_->RowOfPath(result.Path);
    if (row < 0) {
        CheckDone();
        return;
    }
    // The small-picture filter can be decided only once the width is known, so the row's hidden
    // flag is computed again when its first size arrives.
    const bool sizeKnown = model_->Item(row).Entry.Width > 0;
    model_->SetThumb(row, result.Ok ? result.Image : QImage(), result.Width, result.Height);
    if (!sizeKnown && result.Ok && (filter_ & kFilterSmall)) {
        TImageListItem &item = model_->Item(row);
        item.Hidden = TImageListModel::HiddenBy(item, filter_);
        ui_->LV->setRowHidden(row, item.Hidden);
    }
    RememberThumbnail(*album_, model_->Item(row).Entry, result);
    CheckDone();
}

// Only when listing has finished and no thumbnail is pending is the album saved and ThumbnailsDone
// emitted.
void TfmImageView::CheckDone() {
    if (listing_ || outstanding_ > 0)
        return;
    SaveAlbum();
    emit ThumbnailsDone();
}

void TfmImageView::SaveAlbum() {
    // No save happens during listing, because the album has not yet been trimmed to the folder's
    // names.
    if (album_ && !listing_)
        SaveChangedAlbum(*album_, albumFile_, folder_);
}

// The scan starts at the row under the viewport's top-left corner and skips hidden rows. It stops
// at the first row whose top lies below the viewport, which depends on rows being laid out in row
// order. Nothing is sent when no row is visible.
void TfmImageView::PrioritiseVisible() {
    QListView *lv = ui_->LV;
    const QRect area = lv->viewport()->rect();
    QSet<QString> paths;
    const QModelIndex first = lv->indexAt(area.topLeft() + QPoint(2, 2));
    int start = first.isValid() ? first.row() : 0;
    for (int row = start; row < model_->Count(); ++row) {
        if (lv->isRowHidden(row))
            continue;
        const QRect r = lv->visualRect(model_->index(row));
        if (r.top() > area.bottom())
            break;
        if (r.intersects(area))
            paths.insert(model_->Item(row).Entry.Path);
    }
    if (!paths.isEmpty())
        loader_->Prioritise(paths);
}

void TfmImageView::ApplyHidden() {
    for (int row = 0; row < model_->Count(); ++row)
        ui_->LV->setRowHidden(row, model_->Item(row).Hidden);
}

void TfmImageView::RefreshUsedFlags(bool Selection) {
    QListView *lv = ui_->LV;
    // Updates are off while the flags change, and the whole viewport is repainted once at the end.
    lv->setUpdatesEnabled(false);
    if (Selection) {
        for (const QModelIndex &i : lv->selectionModel()->selectedIndexes()) {
            TImageListItem &item = model_->Item(i.row());
            item.Used = IsUsed(item.Entry.Path);
            item.Hidden = TImageListModel::HiddenBy(item, filter_);
        }
    } else {
        model_->RefreshFlags([this](const QString &f) { return IsUsed(f); }, filter_);
    }
    ApplyHidden();
    lv->setUpdatesEnabled(true);
    lv->viewport()->update();
    UpdateButtons();
}

void TfmImageView::ProjectChanged() { RefreshUsedFlags(false); }

// The result lists the rows not hidden by the filter, in model order, optionally only the selected
// ones.
QStringList TfmImageView::ListedFiles(bool selectedOnly) const {
    QStringList files;
    const QItemSelectionModel *sel = ui_->LV->selectionModel();
    for (int row = 0; row < model_->Count(); ++row) {
        if (ui_->LV->isRowHidden(row))
            continue;
        if (selectedOnly && !sel->isSelected(model_->index(row)))
            continue;
        files << model_->Item(row).Entry.Path;
    }
    return files;
}

bool TfmImageView::GetFocusedItem(QString &FileName) const {
    const QModelIndexList sel = ui_->LV->selectionModel()->selectedIndexes();
    // Zero or several selected pictures give false. With one, the current index is used when it is
    // that selection.
    if (sel.size() != 1)
        return false;
    const QModelIndex cur = ui_->LV->currentIndex();
    const QModelIndex item = cur.isValid() && sel.contains(cur) ? cur : sel.first();
    FileName = model_->Item(item.row()).Entry.Path;
    return true;
}

// ---------------------------------------------------------------- preview

void TfmImageView::RefreshPreview() {
    // A call that arrives while one is still running is dropped.
    if (previewBusy_)
        return;
    previewBusy_ = true;
    TImagePreview *view = ui_->imgPreview;
    if (ui_->PageControl->currentWidget() == ui_->tsCliparts) {
        view->Margin = 16;
        // Restarting with a new generation drops any image preview still pending from the images
        // tab.
        previewLoader_->Restart(++previewGeneration_);
        // Clip art is a drawing: read from its library on this thread and
        // drawn at the preview's size.
        TTemplateThumb *cell = ui_->LVC->Selection().Focused();
        const TZuTemplate *t = cell ? cell->Template() : nullptr;
        if (t) {
            auto clipart = std::make_unique<TZuClipart>();
            try {
                // A template without a library source is loaded from its own file.
                const QString library = t->LibrarySource.isEmpty() ? t->FileName : t->LibrarySource;
                clipart->LoadFromLibrary(ExpandPath(library), t->BaseName);
            } catch (const std::exception &e) {
                DebugLog(QStringLiteral("Clip-art preview: ") + QString::fromUtf8(e.what()));
                clipart.reset();
            }
            view->SetClipart(std::move(clipart));
        } else {
            view->Clear();
        }
    } else {
        view->Margin = 8;
        QString file;
        previewLoader_->Restart(++previewGeneration_);
        // An image preview is requested only while the panel is visible and exactly one picture is
        // selected; otherwise the preview is cleared.
        if (ui_->panPreview->isVisible() && GetFocusedItem(file)) {
            TThumbnailJob job;
            job.Generation = previewGeneration_;
            job.Path = file;
            previewLoader_->Post({job});
        } else {
            view->Clear();
        }
    }
    previewBusy_ = false;
}

void TfmImageView::PreviewReady(const TThumbnailResult &result) {
    // A result for a preview request that has been replaced is ignored. A failed load clears the
    // image and the file name, which turns off drag and double-click, but PreviewShown is still
    // emitted with the path.
    if (result.Generation != previewGeneration_)
        return;
    ui_->imgPreview->SetImage(result.Ok ? result.Image : QImage(), result.Ok ? result.Path : QString());
    emit PreviewShown(result.Path);
}

// ---------------------------------------------------------------- buttons

void TfmImageView::UpdateButtons() {
    const bool project = edit_ && !edit_->NoProject;
    const bool cliparts = ui_->PageControl->currentWidget() == ui_->tsCliparts;
    if (cliparts) {
        ui_->tbInsert->setEnabled(project && ui_->LVC->Selection().Focused());
        ui_->tbInsert->setToolTip(Text(QStringLiteral("TxtInsertClipart")));
    } else {
        // Any listed picture enables insert, even when the filter hides all of them. Insert itself
        // then gets an empty list and does nothing.
        ui_->tbInsert->setEnabled(project && model_->Count() > 0);
        ui_->tbInsert->setToolTip(ui_->LV->selectionModel()->hasSelection() ? Text(QStringLiteral("TxtInsertSelected"))
                                                                           : Text(QStringLiteral("TxtInsertAll")));
    }
    if (QAction *a = FindPopupItemByTag(menu_, 768)) {
        a->setText(ui_->tbInsert->toolTip());
        a->setEnabled(ui_->tbInsert->isEnabled());
    }
    // A position exists only with exactly one selection. First and previous need a position above
    // 0, and next and last need one before the end. With 5 items at index 4, next and last are
    // off.
    int index = -1, count = 0;
    if (cliparts) {
        count = ui_->LVC->CellCount();
        if (ui_->LVC->Selection().Count() == 1 && ui_->LVC->Selection().Focused())
            index = ui_->LVC->Selection().Focused()->Index();
    } else {
        const QModelIndexList sel = ui_->LV->selectionModel()->selectedIndexes();
        count = model_->Count();
        if (sel.size() == 1)
            index = sel.first().row();
    }
    ui_->sbtNaviFirst->setEnabled(index > 0);
    ui_->sbtNaviPrev->setEnabled(index > 0);
    ui_->sbtNaviNext->setEnabled(index >= 0 && index < count - 1);
    ui_->sbtNaviLast->setEnabled(index >= 0 && index < count - 1);
}

void TfmImageView::NavigateTo(int code) {
    if (ui_->PageControl->currentWidget() == ui_->tsCliparts) {
        TSelectionManager &s = ui_->LVC->Selection();
        switch (code) {
        case 0:
            s.SelectFirst();
            break;
        case 1:
            s.SelectPrevious();
            break;
        case 2:
            s.SelectNext();
            break;
        default:
            s.SelectLast();
            break;
        }
        // Selecting again makes the focused cell the only selected one.
        if (s.Focused()) {
            s.Clear();
            s.Focused()->Select(Qt::NoModifier);
        }
        UpdateButtons();
        RefreshPreview();
        return;
    }
    QListView *lv = ui_->LV;
    const int count = model_->Count();
    if (count == 0)
        return;
    // Without a current index, the row count starts from 0. Hidden rows are skipped in the
    // direction of travel: first and next step forward, previous and last step backward.
    const int current = lv->currentIndex().isValid() ? lv->currentIndex().row() : 0;
    int row = code == 0 ? 0 : code == 1 ? current - 1 : code == 2 ? current + 1 : count - 1;
    const int step = code == 0 || code == 2 ? 1 : -1;
    // For example, with rows 1 and 2 hidden and row 3 current, previous goes 2 → 1 → 0 and lands
    // on 0. Running off either end leaves the selection unchanged.
    while (row >= 0 && row < count && lv->isRowHidden(row))
        row += step;
    if (row < 0 || row >= count)
        return;
    const QModelIndex target = model_->index(row);
    lv->selectionModel()->clearSelection();
    // The selection change then updates the buttons and the preview through the handler connected
    // in the constructor.
    lv->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    lv->scrollTo(target);
}

// ---------------------------------------------------------------- commands

void TfmImageView::GoToNextImageUse() {
    QString file;
    // The editor is asked only when a project is open, one picture is focused and the project uses
    // it.
    if (edit_ && !edit_->NoProject && GetFocusedItem(file) && IsUsed(file))
        edit_->GoToNextImageUse(file);
}

void TfmImageView::InsertClipart() {
    TTemplateThumb *cell = ui_->LVC->Selection().Focused();
    if (!edit_ || edit_->NoProject || !cell || !cell->Template())
        return;
    const TZuTemplate *t = cell->Template();
    const QString library = t->LibrarySource.isEmpty() ? t->FileName : t->LibrarySource;
    // The object is named "library|BaseName" and is added with the selected and fixed-aspect-ratio
    // state bits.
    edit_->ObjectAdd(otClipart, library + QLatin1Char('|') + t->BaseName, -10000, -10000, 50, 0, 0,
                     StateBit(losSelected) | StateBit(losFixedAspectRatio));
}

bool TfmImageView::InsertImages(bool SelectedOnly, bool Ask) {
    if (!edit_ || edit_->NoProject)
        return false;
    // Only OK goes on; Cancel, or closing the dialog, inserts nothing.
    if (Ask && LngMessageDlg(Text(SelectedOnly ? QStringLiteral("MsgInsertImagesSelected")
                                               : QStringLiteral("MsgInsertImagesAll")),
                             mtWarning, MsgButtons({mbOK, mbCancel}), 0) != mrOk)
        return false;
    // Only what the list shows: pictures hidden by the filter stay out.
    return InsertImageFiles(ListedFiles(SelectedOnly));
}

bool TfmImageView::InsertImageFiles(const QStringList &files) {
    if (!edit_ || edit_->NoProject || files.isEmpty())
        return false;
    // Below 1 GiB free on the personal folder, insertion is refused. A negative result means the
    // space is unknown, and insertion goes ahead.
    const qint64 free = GetDriveFreeSpace(Expanded(QStringLiteral("{personal}")));
    if (free >= 0 && free < 1024LL * 1024 * 1024) {
        LngMessageDlg(Text(QStringLiteral("MsgLowDiskSpace")), mtError, MsgButtons({mbOK}), 0);
        return false;
    }
    TZuAutoFillData data;
    data.Pictures = files;
    data.FirstPage = std::max(0, edit_->GetCurrentPageNumber(0));
    data.LastPage = edit_->GetPageCount();
    data.PageCount = edit_->GetPageCount();
    data.ProgressMode = 0;
    data.RecordUndo = true;
    // The undo range starts at the current spread.
    data.UndoFirst = std::max(0, edit_->CurrentSpread);
    int spread = data.UndoFirst;
    int left = int(files.size());
    const int last = int(edit_->Spreads.size()) - 1;
    // From the current spread, each spread's existing image objects are subtracted until all files
    // have room or the last spread is reached. For 5 files and spreads holding 2, 2 and 3 images:
    // 5 → 3 → 1 → −2, so the range ends two spreads on.
    while (spread <= last) {
        const auto *page = dynamic_cast<const TFBDoublePage *>(edit_->Spreads[size_t(spread)].get());
        left -= page ? page->CountObjectsOfType(otImage) : 0;
        if (left <= 0 || spread == last)
            break;
        ++spread;
    }
    // If the current spread is past the last one, the range shrinks to the first spread alone.
    data.UndoLast = std::max(data.UndoFirst, std::min(spread, last));
    bool ok = false;
    // More than two files run inside the progress window. Progress reaches it only while the
    // editor is in the auto-fill state.
    if (files.size() > 2) {
        edit_->OnProgress = [this](TZuProject &, int percent) {
            if (edit_->BusyState() == bsAutoFill && ProgressWindow)
                ProgressWindow->SetPosition(percent, 0);
        };
        const TProgressWorker worker = [&](TProgressWindow *, void *, int &, int &, int &, quint8 &Done) {
            try {
                ok = edit_->AutoFill(data);
            } catch (const std::exception &e) {
                DebugLog(QStringLiteral("Auto-fill: ") + QString::fromLocal8Bit(e.what()));
                ok = false;
            }
            // Done is set to 2 when the fill succeeds and to 1 when it fails.
            Done = ok ? 2 : 1;
        };
        ProgressExecuteLoop(Text(QStringLiteral("TxtAutoFillPhotobook")), Text(QStringLiteral("TxtAutoFillPhotobook2")),
                            nullptr, false, nullptr, worker, nullptr);
    } else {
        try {
            ok = edit_->AutoFill(data);
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Auto-fill: ") + QString::fromLocal8Bit(e.what()));
            ok = false;
        }
    }
    // The progress handler is removed on every path, because it captures this.
    edit_->OnProgress = nullptr;
    if (!ok)
        LngMessageDlg(Text(QStringLiteral("MsgAutoFillError")), mtError, MsgButtons({mbOK}), 0);
    FreeAutoFillData(data);
    // Inserted pictures are now used by the project, so the used and hidden flags are computed
    // again.
    RefreshUsedFlags(false);
    return ok;
}

// ---------------------------------------------------------------- clip art

void TfmImageView::ReloadCliparts(bool keepCategory) {
    TTemplateBox *box = ui_->LVC;
    const QString previous = ui_->cbClipart->currentText();
    box->ClearThumbs();
    box->SetLanguageIndex(GetLanguageIndex());
    // Libraries are loaded only when the clip-art folder is registered.
    if (!Expanded(QStringLiteral("{clipart}")).isEmpty())
        box->LoadClipartLibraries(QStringLiteral("{clipart}/*.lib"), QStringLiteral("{libroot}"));
    ui_->cbClipart->clear();
    const auto list = box->CategoryList();
    for (int i = 0; i < int(list.size()); ++i)
        ui_->cbClipart->addItem(list[size_t(i)].first, list[size_t(i)].second->Key);
    // The category is found again by its displayed text. A text that is no longer there, for
    // example after a language change, gives -1, and the first category is taken instead.
    int index = keepCategory ? std::max(0, ui_->cbClipart->findText(previous)) : 0;
    if (ui_->cbClipart->count() > 0) {
        ui_->cbClipart->setCurrentIndex(index);
        box->ShowCategoryByKey(ui_->cbClipart->itemData(index).toString(), false, QString());
    }
}
