#pragma once
// The template box: a scrolling grid of template pictures with captions,
// single or multiple selection, keyboard navigation, drag-out and a context
// menu. The library panel, the picture frame's clip-art page, the template
// dialogs, the quick assistant and the image editor own boxes and fill them
// through the model operations (template_box_model.cpp).
//
// Cells are light objects painted by the box, not widgets. Their pictures
// are decoded on a thread pool, visible cells first (template_picture_queue.h).

#include "controls/templatebox/template_categories.h"
#include "controls/templatebox/template_picture_queue.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QDrag;
class QMimeData;
class QPainter;
class TTemplateBox;

enum class TTemplateBoxDirection { tbdVertical, tbdHorizontal };

// One cell: a record shown with its picture.
class TTemplateThumb {
public:
    TTemplateThumb(TTemplateBox *box, TZuTemplate *record, quint64 id);

    // As a click with the keyboard state Shift.
    void Select(Qt::KeyboardModifiers shift);
    void Deselect();
    void SetSelected(bool value);
    bool Selected() const { return selected_; }
    // Position among the box's cells; -1 when it is not there.
    int Index() const;
    TZuTemplate *Template() const { return template_; }
    const QImage &Picture() const { return picture_; }
    // False while the picture is still being loaded.
    bool PictureLoaded() const { return loaded_; }
    TTemplateBox *Box() const { return box_; }

    bool IsBuiltIn() const;
    bool IsEnabled() const;
    // Sets Enabled and Modified, repaints.
    void SetEnabled(bool value);
    // Paints again (unless the box's update lock is held).
    void Invalidate();

    quint64 Id() const { return id_; }

private:
    friend class TTemplateBox;

    TTemplateBox *box_;
    TZuTemplate *template_;
    quint64 id_;
    QImage picture_;
    bool loaded_ = false;
    bool selected_ = false;
    QPoint pressPoint_;
    bool startingDrag_ = false;
};

// The selected cells, in the order of selection, and the focused cell.
class TSelectionManager {
public:
    explicit TSelectionManager(TTemplateBox *box) : box_(box) {}

    int Count() const { return int(items_.size()); }
    TTemplateThumb *Items(int index) const;
    TTemplateThumb *Focused() const { return focused_; }
    bool Contains(const TTemplateThumb *cell) const;

    void Add(TTemplateThumb *cell);
    void Remove(TTemplateThumb *cell);
    void Clear();
    void SelectAll();
    void SelectNone();
    // Move the focus and the selected look; the selection list stays and
    // no event is raised. The target must exist.
    void SelectFirst();
    void SelectLast();
    void SelectNext();
    void SelectPrevious();
    void RepaintAll();

private:
    friend class TTemplateBox;
    friend class TTemplateThumb;
    void MoveFocusTo(int index);

    TTemplateBox *box_;
    std::vector<TTemplateThumb *> items_;
    TTemplateThumb *focused_ = nullptr;
};

// The MIME type of dragged templates: one UTF-8 line per selected template,
//   file|<descriptor, placeholders kept>|<single 0/1>
//   library|<library file>|<entry name>
inline constexpr char kTemplateMimeType[] = "application/x-volumbra-templates";
QByteArray TemplateDragData(const std::vector<const TZuTemplate *> &templates);
struct TDraggedTemplate {
    bool Library = false;
    QString FileName;
    QString EntryName;
    bool Single = false;
};
std::vector<TDraggedTemplate> ReadTemplateDragData(const QByteArray &data);

class TTemplateBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TTemplateBox *sender)>;
    // The cell, a painter on its off-screen picture and its picture area.
    using TDrawEvent = std::function<void(TTemplateThumb *owner, QPainter *canvas, const QRect &rect)>;
    using TStartDragEvent = std::function<void(TTemplateBox *sender, QDrag *drag)>;
    // Target: the widget the templates were dropped on (null: none); Pos in its coordinates.
    using TEndDragEvent = std::function<void(TTemplateBox *sender, QObject *target, const QPoint &pos)>;

    explicit TTemplateBox(QWidget *parent = nullptr);
    ~TTemplateBox() override;

    // ---- properties
    TTemplateBoxDirection Direction() const { return direction_; }
    void SetDirection(TTemplateBoxDirection value);
    bool CanDrag() const { return canDrag_; }
    void SetCanDrag(bool value) { canDrag_ = value; }
    int Cols() const { return cols_; }
    void SetCols(int) {}
    QColor Color() const;
    void SetColor(const QColor &value);
    int BorderSize() const { return borderSize_; }
    void SetBorderSize(int value) { borderSize_ = value; }
    int BorderSpace() const { return borderSpace_; }
    void SetBorderSpace(int value) { borderSpace_ = value; }
    int CaptionHeight() const { return captionHeight_; }
    void SetCaptionHeight(int value);
    bool CaptionVisible() const { return captionVisible_; }
    void SetCaptionVisible(bool value);
    QString EmptyText() const { return emptyText_; }
    void SetEmptyText(const QString &value);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value) { multiSelect_ = value; }
    int Rows() const { return rows_; }
    void SetRows(int) {}
    float TemplateWidthMM() const { return templateWidthMM_; }
    void SetTemplateWidthMM(float value) { templateWidthMM_ = value; }
    float TemplateHeightMM() const { return templateHeightMM_; }
    void SetTemplateHeightMM(float value) { templateHeightMM_ = value; }
    int ThumbHeight() const { return thumbHeight_; }
    void SetThumbHeight(int value) { thumbHeight_ = value; }
    int ThumbWidth() const { return thumbWidth_; }
    void SetThumbWidth(int value) { thumbWidth_ = value; }
    int ThumbMargin() const { return thumbMargin_; }
    void SetThumbMargin(int value) { thumbMargin_ = value; }
    bool ThumbStretch() const { return thumbStretch_; }
    void SetThumbStretch(bool value) { thumbStretch_ = value; }
    QMenu *PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu *menu) { popupMenu_ = menu; }
    int LanguageIndex() const { return languageIndex_; }
    void SetLanguageIndex(int value) { languageIndex_ = value; }

    TNotifyEvent OnDblClick;
    TDrawEvent OnDrawTemplate;
    TNotifyEvent OnSelectTemplate;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;

    // Pictures are decoded on the thread pool (the default) or, when off,
    // at once on the calling thread.
    bool BackgroundLoading() const { return backgroundLoading_; }
    void SetBackgroundLoading(bool value) { backgroundLoading_ = value; }
    // Cells whose picture is still on its way.
    int PendingPictures() const { return pending_; }

    // ---- control
    void BeginUpdate();
    void EndUpdate(bool relayout);
    bool Updating() const { return updateLock_ > 0; }
    void Layout();
    // The rectangle of cell Index in the grid, in content coordinates
    // (left to right; the box mirrors it in right-to-left layouts).
    QRect GetCellRect(int index) const;
    // Where a cell stands in the viewport now.
    QRect CellViewportRect(const TTemplateThumb *cell) const;
    TTemplateThumb *CellAt(const QPoint &viewportPos) const;
    void SetThumbSize(int width, int height);
    TSelectionManager &Selection() { return *selection_; }
    int CellCount() const { return int(cells_.size()); }
    TTemplateThumb *Cells(int index) const;
    int IndexOfCell(const TTemplateThumb *cell) const;
    void ScrollIntoView(const TTemplateThumb *cell);
    // The cell's picture as painted (steps 1-6), for the screen and for tests.
    QImage PaintCell(TTemplateThumb *cell);
    int CellWidth() const { return 2 * borderSpace_ + thumbWidth_; }
    int CellHeight() const { return 2 * borderSpace_ + thumbHeight_ + EffectiveCaptionHeight(); }
    int EffectiveCaptionHeight() const { return captionVisible_ ? captionHeight_ : 0; }

    // ---- model (template_box_model.cpp)
    TTemplateCategories &Categories() { return *categories_; }
    const TCategoryNames &CategoryNames() const { return names_; }
    QString SourcePath() const { return sourcePath_; }
    int ShownCategory() const { return shownIndex_; }
    int CurrentCategory() const { return currentCategory_; }

    void LoadCategoryNames(const QString &folder, const QString &group);
    void LoadFolder(const QString &pattern, const QString &group, const QString &filterKey, bool userFolder);
    void LoadTemplateFolder(const QString &pattern, const QString &group, const QString &filterKey);
    void LoadFromList(const QString &folder, const QString &listFile, const QString &filterKey,
                      const QString &group, const QString &section);
    // False when the descriptor cannot be read.
    bool AddTemplateFile(const QString &path, const QString &filterKey, bool enabled);
    // False when the file is not a readable library.
    bool AddLibrary(const QString &fileName);
    void LoadClipartLibraries(const QString &mask, const QString &categoryFolder);
    void LoadCustomisation(const QString &fileName);

    void ShowCategoryByKey(const QString &key, bool includeDisabled, const QString &filter);
    void ShowCategory(int index, bool includeDisabled, const QString &filter);
    // The new cell, or null when the record's picture is not there.
    TTemplateThumb *AddThumb(const QString &categoryKey, TZuTemplate *record);
    void FillCategoryList(QComboBox *strings, bool clear);
    // The same captions into a plain list.
    void FillCategoryList(QStringList &strings, bool clear) const;
    // Visible categories in order, "$" first: the caption and the item.
    std::vector<std::pair<QString, TTemplateCategoryItem *>> CategoryList() const;
    QString CurrentCategoryCaption() const;
    bool MoveTemplate(const QString &fromKey, const QString &toKey, TZuTemplate *record);
    void RemoveThumb(TTemplateThumb *cell, bool fromCategory, bool selectNeighbour);
    // Only the user's own descriptors are deleted; false for any other.
    bool DeleteTemplate(TTemplateThumb *cell);
    void ClearThumbs();
    void ClearCategories();
    void DeleteCategory(TTemplateCategoryItem *item);

    // ---- for the queue
    void PictureArrived(quint64 generation, quint64 cellId, const TTemplatePicture &picture);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TTemplateThumb;
    friend class TSelectionManager;

    // Places the cells and sets the scroll ranges; the scroll position goes
    // back to the start unless KeepScroll.
    void Arrange(bool keepScroll);
    // Where cell Index stands in the viewport.
    QRect ViewportRectOf(int index) const;
    void RepaintCell(const TTemplateThumb *cell);
    void RepaintAllCells();
    void SelectByKey(int target);
    void StartDrag(TTemplateThumb *cell);
    void RaiseSelect();
    // Frees a cell and drops anything still on its way for it.
    void FreeCell(TTemplateThumb *cell);
    // Cells whose picture is pending, visible ones first, to the queue.
    void QueueVisibleFirst();
    void ApplyPicture(TTemplateThumb *cell, const TTemplatePicture &picture);
    qint64 LibrarySize(const QString &fileName);
    void ForgetRecord(const TZuTemplate *record);

    TTemplateBoxDirection direction_ = TTemplateBoxDirection::tbdVertical;
    bool canDrag_ = true;
    int cols_ = 2;
    QColor color_;
    int borderSize_ = 6;
    int borderSpace_ = 4;
    int captionHeight_ = 14;
    bool captionVisible_ = true;
    QString emptyText_;
    bool multiSelect_ = false;
    int rows_ = 0;
    float templateWidthMM_ = 0;
    float templateHeightMM_ = 0;
    int thumbHeight_;
    int thumbWidth_;
    int thumbMargin_ = 4;
    bool thumbStretch_ = false;
    QPointer<QMenu> popupMenu_;
    int languageIndex_ = 0;

    int updateLock_ = 0;
    int wheelRest_ = 0;
    std::unique_ptr<TSelectionManager> selection_;
    std::vector<std::unique_ptr<TTemplateThumb>> cells_;
    QHash<quint64, TTemplateThumb *> cellsById_;
    TTemplateThumb *pressed_ = nullptr;
    bool dragging_ = false;

    std::unique_ptr<TTemplateCategories> categories_;
    TCategoryNames names_;
    QString sourcePath_;
    int shownIndex_ = -2;
    QString shownFilter_;
    bool shownIncludeDisabled_ = false;
    int currentCategory_ = -1;

    bool backgroundLoading_ = true;
    std::shared_ptr<TTemplatePictureQueue> queue_;
    // Cells made by a show whose pictures go to the queue once it is laid out.
    std::vector<TTemplatePictureJob> unqueued_;
    bool showing_ = false;
    quint64 generation_ = 1;
    quint64 nextCellId_ = 1;
    int pending_ = 0;
    QHash<QString, qint64> librarySizes_;
};
