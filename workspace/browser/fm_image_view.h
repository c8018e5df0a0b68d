#pragma once
// The image browser under the explorer panel: the pictures of the folder
// the explorer shows as thumbnails (listed, decoded and cached off the
// user-interface thread), the clip-art libraries in a template box, and a
// preview of the selected picture or clip art. It inserts pictures into the
// project by auto-fill and clip art into the current spread, and ticks the
// pictures the project already uses.

#include <QImage>
#include <QListView>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TFBEdit;
class TImageFolderLister;
class TImageListModel;
class TLanguageSource;
class TTemplateBox;
class TThumbnailAlbum;
class TThumbnailLoader;
class TZuClipart;
class TZuImageList;
class TZuPopupMenu;
class TZuThumbDelegate;
struct TImageFileEntry;
struct TThumbnailResult;
namespace Ui {
class TfmImageView;
}

// Called before a drag from the list or the preview starts and after it
// ended (dropped or not), so that the page view knows what comes.
using TPictureDragHook = std::function<void(bool Starting)>;

// The picture list: its own drags are announced through the hook.
class TImageListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;
    TPictureDragHook OnDrag;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

// The preview: a picture drawn fitted into the area less 8 pixels each way,
// or a clip art drawn at the largest size that fits the area less 16
// pixels, with a black frame; a press drags the picture's file.
class TImagePreview : public QWidget {
    Q_OBJECT
public:
    explicit TImagePreview(QWidget *parent = nullptr);
    ~TImagePreview() override;
    void SetImage(const QImage &image, const QString &fileName);
    void SetClipart(std::unique_ptr<TZuClipart> clipart);
    void Clear() { SetImage({}, {}); }
    const QImage &Image() const { return image_; }
    const TZuClipart *Clipart() const { return clipart_.get(); }
    // Where the picture or clip art is drawn; empty when nothing is.
    QRect DrawnRect() const;
    QString FileName() const { return fileName_; }
    // Margin 8 for pictures, 16 for clip art.
    int Margin = 8;
    TPictureDragHook OnDrag;

signals:
    void DoubleClicked(const QString &fileName);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage image_;
    QString fileName_;
    std::unique_ptr<TZuClipart> clipart_;
    QImage clipartImage_; // the clip art as last drawn, at its drawn size
};

class TfmImageView : public QWidget {
    Q_OBJECT
public:
    explicit TfmImageView(QWidget *parent = nullptr);
    ~TfmImageView() override;

    void Setup(TFBEdit *Edit, const QString &ImageExtensions, bool LoadSettings);
    // Lists Folder (what the explorer focused); a later folder cancels it.
    void ShowFolder(const QString &Folder);
    QString Folder() const { return folder_; }
    void ProjectChanged();
    void RefreshUsedFlags(bool Selection = false);
    void LanguageChanged();
    void SaveSettings();
    // The focused item's file when exactly one item is selected.
    bool GetFocusedItem(QString &FileName) const;
    bool InsertImages(bool SelectedOnly, bool Ask);
    // Fills the pages from the current one with Files, as InsertImages does
    // with the listed pictures (files dropped from another program).
    bool InsertImageFiles(const QStringList &files);
    void InsertClipart();
    void GoToNextImageUse();
    // A drag of pictures begins (Files: the current picture first, then the
    // other selected ones; FromPreview: the preview started it) or ends
    // (Files empty).
    std::function<void(const QStringList &Files, bool FromPreview)> OnPictureDrag;

    // Filter bits 1 used, 2 small; size 0-2; sort column 0-4.
    int Filter() const { return filter_; }
    void SetFilter(int value);
    int ThumbSize() const { return thumbSize_; }
    void SetThumbSize(int value);
    int SortColumn() const { return sortColumn_; }
    bool SortDescending() const { return descending_; }
    void SetSort(int column, bool descending);
    bool ShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(bool value);
    // The cell's size for a thumbnail size and captions.
    static QSize CellSize(int thumbSize, bool captions);

    // A double click on a listed picture or on the shown preview (its
    // file): the main window places it.
    std::function<void(const QString &FileName)> OnItemDblClick;
    std::function<void(const QString &FileName)> OnPreviewDblClick;

    void NavigateTo(int code); // 0 first, 1 previous, 2 next, 3 last
    void UpdateButtons();
    void RefreshPreview();

    QListView *List() const;
    TImageListModel *Model() const { return model_; }
    TTemplateBox *ClipartBox() const;
    TImagePreview *Preview() const;
    TZuPopupMenu *Menu() const { return menu_; }
    QString Text(const QString &Key) const;
    bool Listing() const { return listing_; }
    int PendingThumbnails() const;
    // Rows shown (not hidden by the filter), in list order.
    QStringList ListedFiles(bool selectedOnly) const;

signals:
    // The folder's listing ended (Count items).
    void FolderListed(int count);
    // Every thumbnail of the folder has come.
    void ThumbnailsDone();
    void PreviewShown(const QString &fileName);

private:
    void LoadButtonImages();
    void BuildMenu();
    void MenuClick(int tag);
    void PopupFor(int group, QWidget *anchor);
    void ApplyHidden();
    void ApplyCellSize();
    void ListBatch(quint64 generation, const std::vector<TImageFileEntry> &entries);
    void ListFinished(quint64 generation, bool ok);
    void ThumbReady(const TThumbnailResult &result);
    void PreviewReady(const TThumbnailResult &result);
    void PrioritiseVisible();
    void SaveAlbum();
    void CheckDone();
    void ReloadCliparts(bool keepCategory);
    void LoadSettings();
    // Gives the preview panel its height below the lists.
    void ShowPreviewHeight();
    bool IsUsed(const QString &fileName) const;

    std::unique_ptr<Ui::TfmImageView> ui_;
    TLanguageSource *lng_ = nullptr;
    TFBEdit *edit_ = nullptr;
    TZuPopupMenu *menu_ = nullptr;
    TZuImageList *images_ = nullptr;
    TZuImageList *disabledImages_ = nullptr;
    TImageListModel *model_ = nullptr;
    TZuThumbDelegate *delegate_ = nullptr;
    TImageFolderLister *lister_ = nullptr;
    TThumbnailLoader *loader_ = nullptr;
    TThumbnailLoader *previewLoader_ = nullptr;
    std::unique_ptr<TThumbnailAlbum> album_;
    QString albumFile_;
    QString folder_;
    QString extensions_ = QStringLiteral(".jpg.jpeg.jpe.");
    quint64 generation_ = 0;
    quint64 previewGeneration_ = 0;
    int outstanding_ = 0; // thumbnails of this folder not yet back
    bool listing_ = false;
    bool previewBusy_ = false;
    bool toolBarOn_ = true;
    int filter_ = 0;
    int thumbSize_ = 1;
    // The preview panel's height while it is hidden: the one it had last.
    int previewHeight_ = 80;
    int sortColumn_ = 0;
    bool descending_ = false;
    bool showCaptions_ = true;
};
