#pragma once
// TFBTransformationLayer: the selection frame of the workspace in creative
// mode. A rubber band bound to the selected element: what the mouse does to
// the frame goes to the element in whole millimetres as one undo step per
// drag, and the element's locks decide what the frame offers.
//
// The frame holds its element through a guarded handle: records free their
// layers on every spread change, undo and delete, and the frame then simply
// stands unbound (it neither paints nor takes the mouse).

#include "document/editor/project_class.h"
#include "document/elements/layout_object.h"
#include "platform/graphics32/rubber_band_layer.h"

#include <functional>

class TFBEdit;

// The workspace's drag-drop layer as the frame switches it on: Ctrl and the
// left button on the frame start swapping pictures by dragging.
class IFBDragDropSwitch {
public:
    virtual ~IFBDragDropSwitch() = default;
    virtual void SetActive(bool Value) = 0;
};

class TFBTransformationLayer : public TRubberBandLayer, public TFBObjectFrame, public TRotationSnapLayer {
public:
    // Made hidden and without mouse events, just below the top layer.
    TFBTransformationLayer(TLayerCollection *Layers, TFBEdit *Edit);
    // A drag still open ends its action; the element lets the frame go.
    ~TFBTransformationLayer() override;

    // Backgrounds are never framed (none). None hides the frame.
    void SetObject(TFBLayoutObject *Element);
    // The bound element, none when unbound or its layer has gone.
    TFBLayoutObject *Element() const;
    // Capabilities from the element's states, the grid and the view extras.
    void UpdateOptions();

    // --- TFBObjectFrame -----------------------------------------------------
    void InitFromObject() override;
    QRectF FrameViewRect() const override { return GetAdjustedLocation(); }
    QPointF FrameCentre() const override { return QPointF(CentreX, CentreY); }

    // --- TRotationSnapLayer -------------------------------------------------
    void SetRotationSnap(float Degrees, bool Snap) override;

    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The mouse-up of a drag will not come: the drag ends as if it had.
    void MouseCaptureLost() override;

    // The element's context menu at a control point after a right click
    // (the editor's ShowContextMenu).
    std::function<void(int X, int Y)> OnContextMenu;

    // Millimetres: the frame's current size and centre (spread position),
    // and the element's geometry when the frame was bound.
    float Width = 0, Height = 0, CentreX = 0, CentreY = 0;
    float BaseX = 0, BaseY = 0, BaseWidth = 0, BaseHeight = 0;
    bool InMouseDown = false;
    // Set while the frame is configured: its changes are not passed on.
    bool Updating = false;
    // The drag in progress changed the element's size.
    bool Resized = false;
    // 0 none, 1 a button went down on the frame, 2 the drag's undo step is open.
    quint8 DragStage = 0;
    TFBEdit *Edit = nullptr;

protected:
    bool DoHitTest(int X, int Y) override;
    void Paint(Bitmap32 &Buffer) override;
    void DoChange(TRBDragState Kind) override;

private:
    // An element above the bound one takes the point (layer and content tests).
    bool UpperElementAt(int X, int Y) const;
    bool InCollection(const TFBLayoutObject *E) const;
    // The end of a drag: the element gets the frame's geometry, the action ends.
    void FinishDrag();

    TLayerRef element_;
    TFBLayoutObject *elementPtr_ = nullptr;
    float rotationStep_ = 5.0f;
};
