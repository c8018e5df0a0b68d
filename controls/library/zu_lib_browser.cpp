/*
 * A drop-down that fills a grid of thumbnail cells from source lines and reports which cell the
 * user picked. A line can name a whole library, one library entry, a file pattern or a plain file.
 * FillList turns each line into items, taking library thumbnails from THUM chunks and ".data"
 * thumbnails from JPEG ".thumb" files. It then sizes the view from the first item's picture and
 * the column and row counts. The model and delegate read items straight from the browser, so every
 * refill resets the model and clears the pick, which points into the items. Popup fills and places
 * the list and returns whether a cell was chosen; OpenPickedEntry reopens a picked library entry.
 */
#include "controls/library/zu_lib_browser.h"

#include "controls/common/crossed_box.h"
#include "controls/misc/zu_paint_panel.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/formats/library_io.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/graphics32/bitmap32.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// ".thumb" files larger than 32 << 20 bytes (32 MiB) are skipped before they are read.
constexpr qint64 kMaxThumbFile = 32 << 20;
// The square in which the empty notice wraps. Popup and PanelDraw measure with the same box, so
// the panel's size fits the drawn text.
constexpr int kEmptyTextBox = 300;

// The picture of the no-selection cell: white, framed, crossed.
QImage NoSelectionPicture(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawCrossedBox(p, image.rect(), kCrossedBoxFrame, qRgb(255, 255, 255), qRgb(0, 0, 0));
    return image;
}

} // namespace

// The list's items as the view sees them: no text, the thumbnail drawn by
// the delegate.
class TZuLibBrowserModel : public QAbstractListModel {
public:
    // The model holds no data of its own; row count and tooltips come from the browser's items on
    // every call.
    explicit TZuLibBrowserModel(TZuLibBrowser *browser) : QAbstractListModel(browser), browser_(browser) {}
    int rowCount(const QModelIndex &parent) const override {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : browser_->ItemCount();
    }
    QVariant data(const QModelIndex &index, int role) const override {
        const TZuLibBrowserItem *item = browser_->Item(index.row());
        if (!item)
            return {};
        // The name is the only data, shown as the tooltip; the no-selection cell has none. With no
        // display text, the cell shows only what the delegate paints.
        if (role == Qt::ToolTipRole && !item->NoSelection)
            return item->Name;
        return {};
    }
    // An empty reset makes the view drop its cached rows; it must follow every change to the
    // browser's items.
    void Reset() {
        beginResetModel();
        endResetModel();
    }

private:
    TZuLibBrowser *browser_;
};

namespace {

// ELVItemThumbnailDraw: the item's picture centred in its cell, over the
// selection's background; nothing for an empty picture.
class TThumbnailDelegate : public QStyledItemDelegate {
public:
    explicit TThumbnailDelegate(TZuLibBrowser *browser) : QStyledItemDelegate(browser), browser_(browser) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // The item background is drawn only when the cell is selected or under the mouse; hovering
        // relies on the mouse tracking set in the constructor.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            QStyleOptionViewItem o = option;
            o.text.clear();
            const QWidget *w = option.widget;
            (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, p, w);
        }
        const TZuLibBrowserItem *item = browser_->Item(index.row());
        if (!item || item->Thumbnail.isNull())
            return;
        const QSize s = item->Thumbnail.size();
        // Centres the picture: a 30×20 thumbnail in a 34×24 cell is drawn 2 pixels in from each
        // edge.
        p->drawImage(option.rect.left() + (option.rect.width() - s.width()) / 2,
                     option.rect.top() + (option.rect.height() - s.height()) / 2, item->Thumbnail);
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
        // Every cell has the same size, matching the grid size set in FillList.
        return browser_->CellSize();
    }

private:
    TZuLibBrowser *browser_;
};

} // namespace

// Builds a wrapping, static, single-selection icon list with no horizontal bar above a hidden text
// panel. The event filter on the list catches Return and Enter; the panel stays hidden until Popup
// needs it for the empty notice.
TZuLibBrowser::TZuLibBrowser(QWidget *owner) : TfmDropDown(owner), model_(new TZuLibBrowserModel(this)) {
    setObjectName(QStringLiteral("ZuLibBrowser"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ELV = new QListView(this);
    ELV->setObjectName(QStringLiteral("ELV"));
    ELV->setViewMode(QListView::IconMode);
    ELV->setMovement(QListView::Static);
    ELV->setResizeMode(QListView::Adjust);
    ELV->setFlow(QListView::LeftToRight);
    ELV->setWrapping(true);
    ELV->setUniformItemSizes(true);
    ELV->setSpacing(0);
    ELV->setFrameShape(QFrame::NoFrame);
    ELV->setMouseTracking(true);
    ELV->setSelectionMode(QAbstractItemView::SingleSelection);
    ELV->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ELV->setModel(model_);
    ELV->setItemDelegate(new TThumbnailDelegate(this));
    ELV->installEventFilter(this);
    // A single click on a cell is a pick.
    connect(ELV, &QListView::clicked, this, [this](const QModelIndex &index) { ELVItemClick(index.row()); });
    // ELVItemDblClick does nothing.
    layout->addWidget(ELV);
    Panel = new TZuPaintPanel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->SetBevelOuter(bvNone);
    Panel->OnDraw = [this](TZuPaintPanel *sender, QPainter &canvas) { PanelDraw(sender, canvas); };
    Panel->hide();
    layout->addWidget(Panel);
}

TZuLibBrowser::~TZuLibBrowser() = default;

TZuLibBrowserItem *TZuLibBrowser::Item(int index) const {
    // Out-of-range indexes, -1 included, give null.
    return index >= 0 && index < ItemCount() ? items_[size_t(index)].get() : nullptr;
}

void TZuLibBrowser::Clear() {
    // The pick points into items_, so it is dropped before the items are destroyed.
    picked_ = nullptr;
    items_.clear();
    model_->Reset();
}

// With `all` every entry is added; otherwise only entries whose stored name equals onlyEntry,
// ignoring case. An error is logged and ends the library, but items added before it stay.
void TZuLibBrowser::AddLibrary(const QString &fileName, const QString &sourceName, const QString &onlyEntry,
                               bool all) {
    try {
        TZuLibReader reader(fileName);
        if (!reader.ReadLibHeader()) {
            DebugLog(QStringLiteral("Library browser: %1 is no library").arg(fileName));
            return;
        }
        TZuLibEntryHeader header;
        while (reader.ReadEntryHeader(header)) {
            // The entry's end is taken before any chunk is read, because chunk reads move the
            // position. The seek at the bottom of the loop then skips the rest of the entry
            // whether or not it matched.
            const qint64 end = reader.pos() + header.Length;
            const QString name = TZuLibReader::EntryName(header);
            if (all || name.compare(onlyEntry, Qt::CaseInsensitive) == 0) {
                auto item = std::make_unique<TZuLibBrowserItem>();
                item->Reference = fileName + u'|' + name;
                // The line's own entry text for a single entry: the line as it was.
                item->Source = sourceName + u'|' + (all ? name : onlyEntry);
                item->Name = name;
                // The hook gets the reader right after the entry header and replaces the THUM
                // search; the item is kept whatever the hook does.
                if (OnAddItem) {
                    OnAddItem(this, *item, &reader);
                } else {
                    // At most ThumbnailChunks chunks are examined, and the loop stops at the first
                    // THUM.
                    for (int i = 0; i < ThumbnailChunks && reader.NextChunk(end); ++i) {
                        // The next chunk's start is taken before the bitmap is read, so a non-THUM
                        // chunk is skipped exactly.
                        const qint64 next = reader.pos() + reader.Chunk().Header.Size;
                        if (TChunkMgr::SameTag(reader.Chunk().Header.Tag, QByteArrayLiteral("THUM"))) {
                            Bitmap32 thumb;
                            reader.Chunk().ReadBitmap32(thumb);
                            item->Thumbnail = thumb.Image().convertToFormat(QImage::Format_ARGB32);
                            if (Options & lboMirror)
                                item->Thumbnail = item->Thumbnail.mirrored(true, false);
                            break;
                        }
                        reader.seek(next);
                    }
                }
                items_.push_back(std::move(item));
            }
            reader.seek(end);
        }
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("Library browser: %1 skipped: %2").arg(fileName, e.Message()));
    }
}

// A file that is not ".data" becomes an item at once and the hook gets its open stream. A ".data"
// file needs a readable, JPEG-decodable ".thumb" file beside it, or it adds nothing. The name
// drops only the last extension: "a.b.data" gives "a.b".
void TZuLibBrowser::AddFile(const QString &fileName, const QString &sourceName) {
    try {
        if (!fileName.endsWith(QLatin1String(".data"), Qt::CaseInsensitive)) {
            TZuFileStream stream(fileName, TZuFileStream::TMode::Read);
            auto item = std::make_unique<TZuLibBrowserItem>();
            item->Reference = fileName;
            item->Source = sourceName;
            item->Name = QFileInfo(fileName).completeBaseName();
            if (OnAddItem)
                OnAddItem(this, *item, &stream);
            items_.push_back(std::move(item));
            return;
        }
        // "tpl/a.data" gives "tpl/a.thumb".
        const QString thumbName = ChangeFileExt(fileName, QStringLiteral(".thumb"));
        if (!QFileInfo::exists(thumbName))
            return;
        QFile thumbFile(thumbName);
        if (!thumbFile.open(QIODevice::ReadOnly) || thumbFile.size() > kMaxThumbFile) {
            DebugLog(QStringLiteral("Library browser: %1 skipped").arg(thumbName));
            return;
        }
        auto item = std::make_unique<TZuLibBrowserItem>();
        item->Reference = fileName;
        item->Source = sourceName;
        item->Name = QFileInfo(fileName).completeBaseName();
        QString error;
        QImage thumb;
        if (!DecodeJpeg(thumbFile.readAll(), 1, thumb, &error)) {
            DebugLog(QStringLiteral("Library browser: %1 skipped: %2").arg(thumbName, error));
            return;
        }
        item->Thumbnail = thumb.convertToFormat(QImage::Format_ARGB32);
        // The reference keeps pointing at the item after the unique_ptr is moved into the list, so
        // the hook sees the stored item; it gets no stream here.
        TZuLibBrowserItem &added = *item;
        items_.push_back(std::move(item));
        if (OnAddItem)
            OnAddItem(this, added, nullptr);
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("Library browser: %1 skipped: %2").arg(fileName, e.Message()));
    }
}

void TZuLibBrowser::FillList(int Columns, int Rows) {
    // Counts below 1 are treated as 1.
    Columns = qMax(1, Columns);
    Rows = qMax(1, Rows);
    ELV->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Clear();
    for (const QString &line : std::as_const(Sources)) {
        // The order of tests decides a line's kind: library mode first, then '*' for a pattern
        // (even if a '|' is present), then '|' for a single entry, then a plain file.
        if (LibraryMode) {
            AddLibrary(ExpandPath(line), line, {}, true);
        } else if (line.contains(u'*')) {
            const QFileInfo pattern(ExpandPath(line));
            QDir folder = pattern.absoluteDir();
            // The line's own folder part, separator included, placeholders kept.
            const qsizetype cut = std::max(line.lastIndexOf(u'/'), line.lastIndexOf(u'\\')) + 1;
            const QString sourceFolder = line.left(cut);
            const QStringList names =
                folder.entryList({pattern.fileName()}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
            // Hidden names and the leftovers of interrupted downloads are no items.
            for (const QString &name : names)
                if (!name.startsWith(u'.') && !IsPartialDownload(name))
                    AddFile(folder.filePath(name), sourceFolder + name);
        } else if (line.contains(u'|')) {
            const qsizetype bar = line.indexOf(u'|');
            // The line is split at its first bar, and the entry text is passed on as typed.
            AddLibrary(ExpandPath(line.left(bar)), line.left(bar), line.mid(bar + 1), false);
        } else {
            AddFile(ExpandPath(line), line);
        }
    }
    if (Options & lboNoSelectionCell) {
        auto item = std::make_unique<TZuLibBrowserItem>();
        item->NoSelection = true;
        // The cell's picture takes the first real item's size, or 64×64 when there is none.
        // Inserting it at the front makes it index 0.
        const bool alone = items_.empty() || items_.front()->Thumbnail.isNull();
        item->Thumbnail = NoSelectionPicture(alone ? QSize(64, 64) : items_.front()->Thumbnail.size());
        items_.insert(items_.begin(), std::move(item));
    }
    model_->Reset();
    // With no items the view keeps its previous size.
    if (items_.empty())
        return;
    const int count = ItemCount();
    if (count == 1)
        Columns = 1;
    columns_ = Columns;
    // The bar is needed only when the shown cells cannot hold every item: 3 × 2 = 6 < 10.
    scrollBar_ = Columns * Rows < count;
    const QImage &first = items_.front()->Thumbnail;
    // All cells take the first item's size plus 4 in each direction: 30×20 gives 34×24.
    cell_ = first.isNull() ? QSize(64, 64) : first.size() + QSize(4, 4);
    const int barWidth = scrollBar_ ? ELV->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ELV) : 0;
    // Three 34-wide columns give 103 pixels, plus the bar's extent when it is on.
    const int clientWidth = barWidth + cell_.width() * Columns + 1;
    // Only the rows needed, up to Rows: 10 items in 3 columns need (10 - 1) / 3 + 1 = 4 rows.
    const int clientHeight = qMin((count - 1) / Columns + 1, Rows) * cell_.height();
    ELV->setVerticalScrollBarPolicy(scrollBar_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    ELV->setGridSize(cell_);
    // One scroll step moves one row.
    ELV->verticalScrollBar()->setSingleStep(cell_.height());
    ELV->setFixedSize(clientWidth, clientHeight);
    const QMargins m = contentsMargins();
    // The drop-down adds its own contents margins around the view.
    setFixedSize(clientWidth + m.left() + m.right(), clientHeight + m.top() + m.bottom());
}

bool TZuLibBrowser::Popup(QWidget *Control, QPoint Point, int Columns, int Rows) {
    // The pick is cleared first so a cancelled popup never reports an earlier choice.
    picked_ = nullptr;
    // Point is relative to Control when there is one, and global otherwise.
    const QPoint global = Control ? Control->mapToGlobal(Point) : Point;
    FillList(Columns, Rows);
    if (items_.empty() && (Options & lboShowEmptyText)) {
        ELV->hide();
        Panel->show();
        const QRect text = Panel->fontMetrics().boundingRect(QRect(0, 0, kEmptyTextBox, kEmptyTextBox),
                                                             Qt::TextWordWrap | Qt::AlignCenter, EmptyText);
        const QMargins m = contentsMargins();
        // The text box plus 8 pixels on each side, matching where PanelDraw puts the text.
        setFixedSize(text.width() + 16 + m.left() + m.right(), text.height() + 16 + m.top() + m.bottom());
    } else {
        Panel->hide();
        ELV->show();
    }
    int x = global.x();
    const QScreen *screen = QGuiApplication::screenAt(global);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen, a width of 1024 is assumed.
    const int screenWidth = screen ? screen->geometry().right() + 1 : 1024;
    // When the right edge would pass the screen's, the drop-down is moved left to end 16 pixels
    // short of it.
    if (x + width() > screenWidth)
        x = screenWidth - width() - 16;
    // Focus on the list lets Return, Enter and arrow keys reach it at once.
    if (ELV->isVisible() && !items_.empty())
        ELV->setFocus();
    TfmDropDown::Popup(Control, x, global.y());
    // True only when a click or Enter set a pick before the drop-down closed.
    return Picked();
}

bool TZuLibBrowser::OpenPickedEntry(const QString &ItemRef, const QByteArray &TypeTag, const QByteArray &ChunkTag) {
    // The old reader is dropped first, so every failure below leaves Reader() null.
    reader_.reset();
    const qsizetype bar = ItemRef.indexOf(u'|');
    if (bar < 0)
        return false;
    const QString library = ItemRef.left(bar);
    const QString entry = ItemRef.mid(bar + 1);
    // A reference needs the "library|entry" form with a non-empty entry.
    if (entry.isEmpty())
        return false;
    try {
        reader_ = std::make_unique<TZuLibReader>(ExpandPath(library));
        // The entry of exactly that name: a prefix look-up could stop at an
        // earlier entry whose name only begins with it.
        return reader_->FindExactEntry(entry, TypeTag, ChunkTag);
    } catch (const EZuError &e) {
        // An error is logged, and the half-opened reader is dropped.
        DebugLog(QStringLiteral("Library browser: %1 not opened: %2").arg(library, e.Message()));
        reader_.reset();
        return false;
    }
}

void TZuLibBrowser::ELVItemClick(int index) {
    // An index outside the items, such as -1 when Enter is pressed with no current row, picks
    // nothing and keeps the list open.
    TZuLibBrowserItem *item = Item(index);
    if (!item)
        return;
    picked_ = item;
    Close();
}

void TZuLibBrowser::ELVKeyAction(int index) { ELVItemClick(index); }

bool TZuLibBrowser::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ELV && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and Enter on the list pick the current row and are swallowed; all other events go
        // to the drop-down's own filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ELVKeyAction(ELV->currentIndex().row());
            return true; // swallowed
        }
    }
    return TfmDropDown::eventFilter(watched, event);
}

void TZuLibBrowser::PanelDraw(TZuPaintPanel *sender, QPainter &canvas) {
    canvas.setPen(sender->palette().color(QPalette::WindowText));
    const int flags = Qt::TextWordWrap | Qt::AlignCenter;
    const QRect box = canvas.fontMetrics().boundingRect(QRect(0, 0, kEmptyTextBox, kEmptyTextBox), flags, EmptyText);
    // Drawn 8 pixels in from the panel's corner, which Popup's 16 pixels of padding allow for.
    canvas.drawText(QRect(QPoint(8, 8), box.size()), flags, EmptyText);
}
