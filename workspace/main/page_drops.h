#pragma once
// Drops onto the page view and double clicks on the window's lists: the
// pictures of the picture frame, the templates, contents, effects and clip
// art of the library, an effect row of the tools panel, and picture files
// from other programs. The rules that choose what a drop or double click
// does are plain functions so that they can be judged without a window.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

class QDropEvent;
class QMimeData;
class TFBEdit;
class TTemplateBox;
class TFBImageObject;
class TFBLayoutObject;
class TfrmMain;

// Where a drag or double click begins.
enum class TDragSource : quint8 {
    None,
    Outside,        // files of another program
    PictureList,    // the picture frame's list
    PicturePreview, // the picture frame's preview
    CoverBox,
    BackgroundBox,
    LayoutBox,
    ContentBox,
    EffectBox,
    ClipartBox,     // the picture frame's clip-art box
    EffectRow,      // an effect row of the tools panel
};

// What a source carries: its current item (or its selected pictures).
struct TDragItem {
    TDragSource Source = TDragSource::None;
    // Pictures: the current one first; the selection for several.
    QStringList Files;
    // The picture frame's page: 0 pictures, 1 clip art.
    int PictureTab = 0;
    // A template or content file (placeholders may stay; expanded at use).
    QString TemplateFile;
    bool Single = false;
    // A library item (effect, clip art).
    QString Library;
    QString Entry;
    // An effect row: its slot set and the id of its element.
    int EffectSlots = 0;
    QString EffectElement;
    bool HasPicture() const { return !Files.isEmpty() && !Files.front().isEmpty(); }
    bool HasTemplate() const { return !TemplateFile.isEmpty(); }
    bool HasLibraryItem() const { return !Library.isEmpty() && !Entry.isEmpty(); }
};

// The editor's drag mode (and its parameter) for a drag from Item.
struct TDragMode {
    quint8 Mode = 0;
    qint32 Param = 0;
};
TDragMode DragModeOf(const TDragItem &Item);

// The kind of a drop target or selected element.
enum class TTargetKind : quint8 { None, Picture, Background, WholeSpread, PageArea, Text, Clipart, Other };

enum class TDropAction : quint8 {
    Nothing,
    SetPicture,         // the target picture gets the file
    InsertPictures,     // the picture frame inserts them
    AddPicture,         // a new picture element
    PictureBackground,  // the picture as background (after the import check)
    PictureCover,       // the picture as cover (after the import check)
    CoverTemplate,
    BackgroundTemplate,
    Layout,
    Content,
    LibraryEffect,
    RowEffect,
    AddClipart,
};

struct TDropCase {
    quint8 DragMode = 0;
    TTargetKind Target = TTargetKind::None;
    bool CoverSpread = false;
};
// What a drop of Item onto the target does; the first rule that matches.
TDropAction ChooseDropAction(const TDragItem &Item, const TDropCase &Case);

struct TDblClickCase {
    TTargetKind Selected = TTargetKind::None;
    bool CreativeMode = false;
    bool CoverSpread = false;
    bool MiddleSpread = false;
    // The current spread's options.
    bool NoCustomImage = false;
    bool NoBackgroundEdit = false;
    bool NoCreativeMode = false;
};
TDropAction ChooseDblClickAction(const TDragItem &Item, const TDblClickCase &Case);

// The local picture files of a file drop whose extension and header say
// they are pictures we accept; nothing is decoded.
QStringList ReadDroppedFiles(const QDropEvent &Event);

// The page view's drop target and the window's drag and double-click entry
// points (the lists call LVStartDrag before QDrag::exec and LVEndDrag after).
class TPageDrops : public QObject {
    Q_OBJECT
public:
    explicit TPageDrops(TfrmMain &Main);
    ~TPageDrops() override;

    void LVStartDrag(const TDragItem &Item);
    void LVEndDrag();
    void LVDblClick(const TDragItem &Item);
    // An item of the picture list: as LVDblClick from the list.
    void LVDblClick2(const TDragItem &Item);
    // The editor's drop target at a page-view point for the drag mode.
    bool ImageDragOver(const QPoint &ViewPoint, Qt::KeyboardModifiers Modifiers);
    void ImageDragDrop(const QPoint &ViewPoint);
    // The item of the drag going on (Source None: none).
    const TDragItem &CurrentDrag() const { return drag_; }
    // A drag of one of the window's lists that does not announce its drags
    // (the library's boxes, the clip-art box, an effect row), known by its
    // source widget when it reaches the page; Source None: not one of those.
    TDragItem OwnDragItem(const QObject *Source) const;
    // The current item of a template box as the given source.
    static TDragItem BoxItem(const TTemplateBox &Box, TDragSource Source);
    // Double clicks of the library's boxes, the picture list, its preview
    // and its clip-art box place what they show; called once the frames exist.
    void BindLists();

    // Width, Height -9999: the picture's own size; X -10000: centred on the
    // first page that takes elements. Target: the picture that gets it.
    void PlaceImageFile(QString FileName, TFBImageObject *Target, quint32 States, float Width, float Height,
                        float X, float Y);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TFBEdit *Editor() const;
    bool Open() const;
    TTargetKind KindOf(const TFBLayoutObject *Element, quint8 Pseudo) const;
    bool CoverShown() const;
    QPointF SpreadMM(const QPoint &ViewPoint) const;
    void Run(TDropAction Action, const TDragItem &Item, const QPoint *ViewPoint, TFBLayoutObject *Target);
    void DragEnter(QDropEvent &Event);
    TDragSource OwnSourceOf(const QObject *Source) const;
    void DragMove(QDropEvent &Event);
    void Drop(QDropEvent &Event);
    void EndDrag();

    TfrmMain &main_;
    TDragItem drag_;
    // The drag began outside, or was taken up at the page: it ends at the
    // drop or when it leaves the page (no LVEndDrag comes).
    bool endsHere_ = false;
};
