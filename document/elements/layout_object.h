#pragma once
// The on-page layer of one element, base of the element kinds. A layer is
// made from its record through the kind registry and reads and writes its
// state through that record; the record is the truth and outlives it.
//
// Geometry is in millimetres: X from the left edge of the element's page,
// Y from the top of the spread, both of the centre; Width and Height of the
// unrotated box; Angle in degrees, counter-clockwise as seen on the page
// (the drawing facade therefore turns by -Angle). The view works at 72
// pixels per inch, the layer collection's zoom and scroll on top.

#include "document/elements/layout_effect_manager.h"
#include "platform/gdiplus/font.h"
#include "platform/graphics32/fixed.h"
#include "platform/graphics32/layers.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <memory>

namespace gdip {
class Graphics;
}

struct TFBBookPart;
class TFBEdit;
class TFBLayoutObject;
class TFBObjectHost;
class TFBObjectIni;

// The view a layer is made on (an image with its layer collection). Layers
// of the off-screen modes belong to it; the record keeps the others.
class TFBLayerImage {
public:
    virtual ~TFBLayerImage() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void AdoptLayer(std::unique_ptr<TFBLayoutObject> Layer) = 0;
    // The collection a layer of that mode joins; none keeps it a free layer.
    virtual TLayerCollection *Layers(quint8 Mode) { (void)Mode; return nullptr; }
};

// The selection frame bound to an element while it is selected (the
// workspace's transformation layer).
class TFBObjectFrame {
public:
    virtual ~TFBObjectFrame() = default;
    // Takes the element's geometry again after a command changed it.
    virtual void InitFromObject() = 0;
    // Where the frame is now, in control pixels.
    virtual QRectF FrameViewRect() const = 0;
    // The frame's centre now, spread millimetres.
    virtual QPointF FrameCentre() const = 0;
};

// The element state bits (TFBLayoutObjectStates, bit n = state n).
enum TFBLayoutObjectState : quint8 {
    losSelected = 0,
    losSelectedCM,
    losSelectable,
    losFixedPosition,
    losSuperFixedPosition,
    losFixedSize,
    losSizeResizeH,
    losGridSnap,
    losFixedAspectRatio,
    losNoCopyPaste,
    losNoLayoutAssignment,
    losNoDelete,
    losNoArrange,
};
using TFBLayoutObjectStates = quint16;
constexpr TFBLayoutObjectStates StateBit(TFBLayoutObjectState s) {
    return static_cast<TFBLayoutObjectStates>(1u << s);
}
// A new element: selectable and snapping to the grid.
inline constexpr TFBLayoutObjectStates NewObjectStates = 132;

// Warnings that show the warning icon: all but the three empty ones.
inline constexpr quint32 WarningIconMask = 0x07CF;

// The off-screen renderings mark their layers with this option bit.
inline constexpr quint32 LOB_OFFSCREEN = LOB_RESERVED_24;

// Millimetres as view pixels at the working resolution, not rounded.
double ViewPx(double MM);
// The ";"-field N (1-based) of a position as an element reads it: comma or
// full stop, 0 when it is not a number.
float PositionField(const QString &Text, int N);

class TFBLayoutObject : public TBitmapLayer {
public:
    // Mode: 0 workspace, 1 off-screen spread, 2 preview, 3 overview, 4 as 0.
    // The kinds load from the record at the end of their own constructor.
    TFBLayoutObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                    TLayerCollection *Collection = nullptr);
    ~TFBLayoutObject() override;

    // --- Virtual operations --------------------------------------------------
    virtual void SetTransparency(int Value);
    // Axis-aligned bounds of the rotated box, spread millimetres.
    virtual QRectF GetBoundsRect() const;
    virtual void GetInitialSize(float &W, float &H) const;
    virtual bool IsEmpty() const { return Empty; }
    virtual QString GetHintText() const { return {}; }
    virtual void GetMaxSize(float &W, float &H) const;
    virtual void GetMinSize(float &W, float &H) const;
    virtual QString GetStatusText() const;
    virtual bool HitTestContent(int X, int Y) const;
    // Reads the element from its record; false when it could not.
    virtual bool LoadFromIni(const QString &Params);
    virtual void MouseUpHook(TMouseButton, TShiftState, int, int) {}
    virtual void MouseMoveHook(TShiftState, int, int) {}
    // The element's silhouette (masks and shadows of the effects).
    virtual void PaintShape(Bitmap32 &) {}
    // What a script computed for the element ("name=value;...", UTF-8).
    virtual void ApplyScriptResult(const QByteArray &) {}
    // Writes the element's state into its record.
    virtual void SaveToIni();
    virtual void UpdateWarnings();
    virtual void NormalizeIni();
    virtual bool AssignSource(const QString &) { return false; }
    virtual void CopyToClipboard() {}
    virtual void PasteFromClipboard() {}
    // Pictures let go of their cached renderings before their files go.
    virtual void FreeCachedPicture() {}
    // The size the element's effects are made for, mm (pictures: the drawn size).
    virtual QSizeF EffectBoxSize() const { return {Width, Height}; }
    // 0 top to bottom; 1 and 2 left to right on the element's page.
    virtual void Mirror(quint8 Kind);
    // Page millimetres; nothing is written into the record.
    virtual void MoveTo(bool Relative, float X, float Y);
    // LoadFromIni("") unless an update is running.
    virtual void Reload();
    virtual void Invalidate();
    // (X, Y): spread position of the anchor Handle that stays in place.
    virtual void TransformByHandle(int Handle, float X, float Y, float W, float H, float Angle);
    virtual void AttachFrame(TFBObjectFrame *Frame);
    virtual void DetachFrame();
    virtual void AfterTransform() {}
    // X is a spread position.
    virtual void SetGeometry(float X, float Y, float W, float H, float Angle);
    virtual int GetTransformUndoAction(int DragKind) const;

    // --- Further operations --------------------------------------------------
    float GetPageOffset() const;
    QPointF GetSpreadPosition() const;
    void SetStates(TFBLayoutObjectStates Value);
    bool HasState(TFBLayoutObjectState S) const { return States & StateBit(S); }
    bool PositionFixed() const;
    void BeginUpdate() { ++UpdateLock; }
    void EndUpdate();
    void UpdateTransformation(bool WithLocation);
    // The outline's whole-pixel bounds, one pixel more on every side.
    QRect GetOutlineBounds() const;
    // Rounding: 0 each edge, 1 outwards, 2 inwards.
    QRect GetViewRect(int Rounding, bool UseFrame) const;
    // Anchors: 0 centre, 1 top-left, then clockwise to 8 left centre.
    void GetAnchorPosition(int Anchor, float &AX, float &AY, float &W, float &H, float &A) const;
    // Bits: 1 over the bleed, 2 over the middle, 4 near the middle.
    quint8 GetPlacementWarnings() const;
    void ShowWarningTip() const;
    // Drawn only while the layer shows in the editor's workspace.
    bool OnScreen() const { return !(LayerOptions() & LOB_OFFSCREEN); }

    // --- Painting aids --------------------------------------------------------
    void PaintEmptyFrame(Bitmap32 &Buffer, const QString &Text, TColor32 Color);
    void PaintPlaceholderText(Bitmap32 &Buffer, const QString &Text);
    void PaintHatch(Bitmap32 &Buffer);
    void PaintWarningIcon(Bitmap32 &Buffer);
    // The em size (mm) a placeholder text gets in the box; Measure gives
    // the laid-out height of the text at a size.
    static float PlaceholderFontSize(float W, float H, const std::function<float(float)> &Measure);
    // That size for Text in Tahoma in a W x H mm box, measured on G.
    static float PlaceholderTextSize(const gdip::Graphics &G, const QString &Text, float W, float H,
                                     const gdip::StringFormat &Format);

    // The world transform of the effects' box in millimetres: the drawn box
    // (a fitted picture's visible part) centred in the element's box.
    QTransform EffectBoxToView() const {
        const QSizeF drawn = EffectBoxSize();
        return QTransform::fromTranslate((Width - drawn.width()) / 2.0, (Height - drawn.height()) / 2.0) * BoxToView();
    }

    // The editor behind the host, when the host is one.
    TFBEdit *Editor() const;
    // The index of the element's spread in the editor; -1 when unknown.
    int SpreadIndex() const;
    // Whether the element lies on the right page of its spread.
    bool OnRightPage() const;
    // The book part of the element's page (its size and bleeds); none
    // without an editor or page.
    const TFBBookPart *PagePart() const;
    // The element's page (its part's width and height) in control pixels;
    // empty without an editor or page.
    QRectF PageViewRect() const;

    bool Empty = true;
    TFBObjectHost *Edit = nullptr;
    int BatchIndex = -1;
    // Corners of the rotated box in control pixels: top-left, top-right,
    // bottom-right, bottom-left of the unrotated box.
    QList<TFixedPoint> Outline;
    TCustomLayer *GridLayer = nullptr; // not owned
    std::unique_ptr<TFBLayoutEffectManager> EffectManager;
    int HeightPx = 0;
    TFBObjectIni *Ini = nullptr; // not owned
    quint8 LayerMode = 0;
    gdip::StringFormat StringFormat;
    int Transparency = 255;
    // Pixels added around the outline when the element is repainted: its
    // shadow may reach beyond the box.
    int RepaintMargin = 4;
    int WidthPx = 0;
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
    float Angle = 0;
    TFBLayoutObjectStates States = NewObjectStates;
    // Element-local view pixels (top-left of the unrotated box at 0, 0) to
    // control pixels.
    QTransform Transformation;
    TFBObjectFrame *Frame = nullptr; // not owned
    int UpdateLock = 0;
    bool Rendered = false;
    quint8 WarningIconPlacement = 0; // 0 most kinds, 1 background, 2 spine

protected:
    bool DoHitTest(int x, int y) override;
    // The outline follows the view's zoom and scroll.
    void MappingChanged() override { UpdateTransformation(false); }
    // Paints the outline polygon in control pixels into the buffer.
    QList<QPointF> OutlinePoints() const;
    // The world transform that maps the element's box in millimetres (0, 0,
    // Width, Height) onto the view, turned with the element.
    QTransform BoxToView() const;
    // Spread millimetres to control pixels.
    QTransform SpreadToView() const;
    // The style's text margin applies to texts.
    virtual bool WidensBleedMargins() const { return false; }
};

// The factory an element class registers for its kind: its layer, joined to
// the view's collection for that mode.
template <class T>
std::unique_ptr<TFBLayoutObject> MakeElementLayer(TFBObjectHost *Edit, quint8 Mode, TFBLayerImage *Image,
                                                  TFBObjectIni *Ini) {
    return std::make_unique<T>(Edit, Mode, Ini, Image ? Image->Layers(Mode) : nullptr);
}
