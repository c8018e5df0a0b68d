#pragma once
// TZuProject: what every kind of project has (the editor, its previews and
// the temporary editor derive from it). It is a positioned layer of the page
// view, so the open project paints and takes the mouse like any other
// layer. TZuGrid: the project's snap grid, which drives the view's grid
// layer and the rotation snapping of the selection frame.
//
// The workspace works at 72 pixels per inch (WorkingResolution): view
// pixels = mm / 25.4 x 72 before the view's own zoom.

#include "core/util/lists.h"
#include "document/model/product_names.h"
#include "platform/graphics32/grid_layer.h"
#include "platform/graphics32/image32.h"
#include "platform/graphics32/layers.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>

class TZuProject;

// A rectangle in millimetres as the project keeps it; "empty" has its left
// and top at 2^31 and its right and bottom at -2^31, so that a union can
// start from it.
struct TFloatRect {
    float Left = 2147483648.0f;
    float Top = 2147483648.0f;
    float Right = -2147483648.0f;
    float Bottom = -2147483648.0f;
    bool IsEmpty() const { return !(Right > Left && Bottom > Top); }
    friend bool operator==(const TFloatRect &, const TFloatRect &) = default;
};

// The selection frame offers the grid its rotation snapping: the step in
// degrees and whether it snaps.
class TRotationSnapLayer {
public:
    virtual ~TRotationSnapLayer() = default;
    virtual void SetRotationSnap(float Degrees, bool Snap) = 0;
};

class TZuGrid {
public:
    explicit TZuGrid(TZuProject *Project);

    bool Align() const { return align_; }
    const TFloatRect &ClipRect() const { return clipRect_; }
    TColor32 Color() const { return color_; }
    TGridLayer *GridLayer() const { return gridLayer_; }
    QPointF OriginPx() const { return originPx_; }
    QPointF OriginMM() const { return originMM_; }
    float SizePx() const { return sizePx_; }
    float SizeMM() const { return sizeMM_; }
    TZuProject *Project() const { return project_; }
    float RotationSnap() const { return rotationSnap_; }
    int SnapDistance() const { return snapDistance_; }
    quint8 Style() const { return style_; }
    TCustomLayer *TransformationLayer() const { return transformationLayer_; }
    bool Visible() const { return visible_; }

    // Each setter does nothing when the value is unchanged, unless noted.
    void SetAlign(bool Value);
    void SetColor(TColor32 Value);
    void SetGridLayer(TGridLayer *Layer); // always
    void SetOrigin(const QPointF &MM);    // always
    void SetSize(float MM);
    void SetRotationSnap(float Degrees);
    void SetStyle(quint8 Value); // 0 lines, otherwise dots
    void SetTransformationLayer(TCustomLayer *Layer); // always
    void SetVisible(bool Value);
    // The page rectangle inside which a background draws the grid.
    void SetClipRect(const TFloatRect &Rect) { clipRect_ = Rect; }

    // Passes the drawing settings to the grid layer.
    void Update();
    void UpdateRotationSnap();
    // Draws the grid into an element's paint buffer, inside ClipRect when
    // it is not empty.
    void PaintClipped(Bitmap32 &Buffer);

private:
    void Changed();

    bool align_ = true;
    TFloatRect clipRect_;
    TColor32 color_ = 0x20000000;
    TGridLayer *gridLayer_ = nullptr; // not owned
    QPointF originPx_;
    QPointF originMM_;
    float sizePx_ = 5.0f;
    float sizeMM_ = 0;
    TZuProject *project_ = nullptr;
    float rotationSnap_ = 5.0f;
    int snapDistance_ = 8;
    quint8 style_ = 1;
    TCustomLayer *transformationLayer_ = nullptr; // not owned
    bool visible_ = true;
};

// OnChange parts: 1 commands and menus (Detail: the command groups, 63 all),
// 2 status and element panels (Detail: the panel groups), 4 page selection
// and navigator, 8 pictures in use, 16 library panel, 32 workspace tools.
enum : quint32 {
    pcCommands = 1,
    pcStatus = 2,
    pcPages = 4,
    pcPicturesInUse = 8,
    pcLibrary = 16,
    pcWorkspaceTools = 32,
};

// ProductNumber when no product is set.
inline constexpr qint32 NoProduct = 0xFFFF;

class TZuProject : public TPositionedLayer {
public:
    using TChangeEvent = std::function<void(TZuProject &Sender, quint32 Parts, qint32 Detail)>;
    using TProgressEvent = std::function<void(TZuProject &Sender, int Percent)>;

    TZuProject(TImage32 *View, TLayerCollection *LayerCollection);
    ~TZuProject() override;

    virtual void SetCancel(bool Value);
    virtual void Clear() {}
    virtual void BeginUpdate();
    // Never below 0; at 0 the view is repainted.
    virtual void EndUpdate();
    virtual bool CanProceed() { return true; }
    virtual bool Save(const QString &FileName, const QString &Options, const QString &Comment);
    virtual void Redo();
    virtual void Undo();
    virtual void UpdateLanguage();

    QString GetFormatCode() const;
    QString GetFormatSubCode() const;
    // Two upper-case hexadecimal digits (more when needed); empty without a product.
    QString GetProductCode() const;
    // Hexadecimal text; NoProduct when it is not a number.
    void SetProductCode(const QString &Text);

    using TPositionedLayer::Changed;
    // Fires OnChange whatever the update lock.
    void Changed(quint32 Parts, qint32 Detail);
    // Fires OnChange only while the update lock is 0.
    void SetModified(bool Value, quint32 Parts, qint32 Detail);
    // Asks the page view to paint again.
    void RepaintView();

    bool Cancel = false;
    TZuHashList Controls;
    bool NoProject = true;
    QString FileTitle;
    QString FileName;
    QString SaveOptions;
    qint32 FileKind = 0;
    QString FormatDetails;
    qint32 FormatNumber = 0;
    qint32 FormatSubNumber = 0;
    QString FormatTitle;
    TZuHashList Options;
    std::unique_ptr<TZuGrid> Grid;
    bool Modified = false;
    TImage32 *View = nullptr; // not owned
    // The element context menu the main window shows on a right click; the
    // document only hands it on.
    void *PopupMenu = nullptr;
    QString ProductName;
    QString ProductStr;
    qint32 ProductNumber = 0;
    TZuHashList OpenProjectValues;
    TZuHashList Template;
    QString TemplateId;
    qint32 UndoState = 0;
    qint32 CurrentAction = 0;
    TChangeEvent OnChange;
    TProgressEvent OnProgress;
    qint32 UpdateLock = 0;
};
