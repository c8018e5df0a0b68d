#pragma once
// The picture lists of the quick assistant: as the browser, the pictures of
// one folder to pick from; as the collection, the ordered pictures chosen
// for the fill. Pictures added to the collection are copied into
// {tmpcollection}; there they are re-ordered by dragging, turned in quarter
// turns and deleted, and handed out as "file||turns" lines.

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class TImageFolderLister;
class TImageListModel;
class TLanguageSource;
class TThumbnailAlbum;
class TThumbnailLoader;
class TZuImageList;
class TZuPopupMenu;
class TZuThumbDelegate;
struct TImageFileEntry;
struct TThumbnailResult;
namespace Ui {
class TfmQuickAssistant;
}

// Additions above this many bytes are refused: the copies would fill the disk.
inline constexpr qint64 kCollectionAddLimit = 1073741824;
// Additions above this many bytes copy under the progress window.
inline constexpr qint64 kCollectionProgressBytes = 3145728;

// Turns (0-3) after a quarter turn one way (+1) or the other (-1).
int QuarterTurned(int Turns, bool OneWay);
// The drop marker over an item of Rect at X: -1 before, 0 on, 1 after; the
// outer thirds of the item (halves for pictures from the browser).
int DropMarkerKind(const QRect &Rect, int X, bool FromBrowser);

// The list view of the frame: hands its drag, drop, mouse and key events to
// the frame and paints the drop marker after the items.
class TQuickListView : public QListView {
    Q_OBJECT
public:
    explicit TQuickListView(QWidget *parent = nullptr);
    std::function<bool(QEvent *)> OnEvent;
    std::function<void(QPainter &)> OnAfterPaint;
    QStyleOptionViewItem ItemOption() const;
    void StartDrag() { startDrag(Qt::MoveAction | Qt::CopyAction); }

protected:
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// One picture of the collection: its copy, the name it came with, its
// quarter turns and thumbnail.
struct TCollectionItem {
    QString Path;
    QString Caption;
    int Turns = 0;
    QImage Thumb;
    int Width = 0;
    int Height = 0;
    QString State; // turn buttons while hovered ("r10", "r01", "r00")
};

class TCollectionModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    int Count() const { return int(items_.size()); }
    const TCollectionItem &Item(int Row) const { return items_[size_t(Row)]; }
    TCollectionItem &Item(int Row) { return items_[size_t(Row)]; }
    void Insert(int Row, TCollectionItem Item);
    void Remove(int Row);
    // Moves the rows (in any order) to stand together before Before (Count:
    // at the end), keeping their order.
    void MoveRows(QList<int> Rows, int Before);
    void Swap(int A, int B);
    void Changed(int Row);
    int RowOfPath(const QString &Path) const;

private:
    std::vector<TCollectionItem> items_;
};

class TfmQuickAssistant : public QWidget {
    Q_OBJECT
public:
    explicit TfmQuickAssistant(QWidget *parent = nullptr);
    ~TfmQuickAssistant() override;

    void Init(const QString &Extensions, bool CollectionMode, bool HideChooser);
    void SetFolder(const QString &Folder);
    QString Folder() const { return folder_; }
    bool CollectionMode() const { return collectionMode_; }

    bool AddPicture(const QString &File, int Index);
    bool AddSelection(const QStringList &Files, int Index);
    void DeleteSelected();
    // One line per picture in display order: its copy, "||", its turns.
    void CollectFiles(QStringList &List) const;
    void Turn(int Row, bool OneWay);
    // Where Row's turn button lies in the viewport (1 left, 2 right), shown
    // while the pointer is over the picture; empty out of collection mode.
    QRect TurnButtonRect(int Row, int Button) const;

    int Count() const;
    // The selected pictures' files in list order.
    QStringList SelectedFiles() const;
    // The listed pictures' files (the browser) in list order.
    QStringList Files() const;
    int ThumbSize() const { return thumbSize_; }
    void SetThumbSize(int Value);
    int SortColumn() const { return sortColumn_; }
    bool SortDescending() const { return descending_; }
    void SetSort(int Column, bool Descending);
    bool Listing() const { return listing_; }
    int PendingThumbnails() const { return outstanding_; }

    // The drop as the pointer stands at Pos of the viewport: the target row
    // (-1 none) and the marker kind; false when the drop is refused.
    bool DropAt(const QPoint &Pos, bool FromBrowser, int &Target, int &Kind) const;
    // The drop of Files (from the browser) or of the selected rows (from
    // the collection) at Target with marker Kind.
    void DropFromBrowser(const QStringList &Files, int Target, int Kind);
    void DropFromCollection(int Target, int Kind);

    TQuickListView *LV() const;
    TCollectionModel *Collection() const { return collection_; }
    TImageListModel *Browser() const { return browser_; }
    TZuPopupMenu *Menu() const { return menu_; }
    QWidget *Button(const char *Name) const;
    QString Text(const QString &Key) const;
    void ButtonClick(QObject *Sender);
    void MenuClick(int Tag);
    void UpdateButtons();

    bool Modified = false;
    // After every change of the collection.
    std::function<void()> OnChange;
    // Whether Count more pictures may join the collection (the assistant's
    // limit); none: any number.
    std::function<bool(int Count)> OnCanAdd;
    // The browser's add button and double click.
    std::function<void()> OnAdd;
    std::function<void(const QString &File)> OnItemDoubleClick;
    std::function<void()> OnFolderClick;

signals:
    void FolderListed(int Count);

private:
    bool ListEvent(QEvent *Event);
    void PaintMarker(QPainter &P);
    void HoverAt(const QPoint &Pos);
    // Which turn button of Row lies at Pos: 0 none, 1 left, 2 right.
    int TurnButtonAt(int Row, const QPoint &Pos) const;
    bool SizeAllowed(const QStringList &Files) const;
    void Changed();
    void BuildMenu();
    void PopupFor(int Group);
    void ApplyCellSize();
    void ListBatch(quint64 Generation, const std::vector<TImageFileEntry> &Entries);
    void ListFinished(quint64 Generation, bool Ok);
    void ThumbReady(const TThumbnailResult &Result);
    void SaveAlbum();

    std::unique_ptr<Ui::TfmQuickAssistant> ui_;
    TLanguageSource *lng_ = nullptr;
    std::unique_ptr<TZuImageList> images_, disabledImages_;
    TZuPopupMenu *menu_ = nullptr;
    TCollectionModel *collection_ = nullptr;
    TImageListModel *browser_ = nullptr;
    TZuThumbDelegate *delegate_ = nullptr;
    TImageFolderLister *lister_ = nullptr;
    TThumbnailLoader *loader_ = nullptr;
    std::unique_ptr<TThumbnailAlbum> album_;
    QString albumFile_;
    QString folder_;
    QString extensions_ = QStringLiteral(".jpg.jpeg.jpe.");
    bool collectionMode_ = false;
    bool listing_ = false;
    bool updating_ = false;
    quint64 generation_ = 0;
    int outstanding_ = 0;
    int thumbSize_ = 1;
    bool showCaptions_ = true;
    int sortColumn_ = 0;
    bool descending_ = false;
    int hovered_ = -1;
    // The drag marker.
    bool markerShown_ = false;
    int markerRow_ = -1;
    int markerKind_ = 0;
};
