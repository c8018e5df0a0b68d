/*
 * Binds a rubber-band frame to one layout element and turns the mouse's moves, resizes and
 * rotations into changes to that element, one undo step per drag. SetObject binds an element,
 * skipping backgrounds, and shows the frame. InitFromObject copies the element's geometry into
 * millimetre fields and view pixels, and UpdateOptions derives what the frame allows from the
 * element's states. A drag runs MouseDown (stage 1), then DoChange (stage 2 on the first change,
 * which opens the undo action), then FinishDrag, which closes it. FinishDrag is reached from
 * mouse-up, capture loss, the next MouseDown, SetObject or the destructor. The Updating flag keeps
 * the frame's own setup from reaching DoChange.
 */
#include "document/editor/transformation_layer.h"

#include "core/diagnostics/debug_log.h"
#include "core/util/units.h"
#include "document/editor/command_scope.h"
#include "document/editor/fb_edit.h"
#include "document/elements/object_kinds.h"
#include "document/model/double_page.h"
#include "document/model/object_ini.h"

#include <algorithm>
#include <exception>

namespace {

// The program's cursors of the frame: the rotation zone and a locked element.
constexpr int crRotation = 415;
constexpr int crLocked = 419;

} // namespace

TFBTransformationLayer::TFBTransformationLayer(TLayerCollection *Layers, TFBEdit *Editor)
    : TRubberBandLayer(Layers), Edit(Editor) {
    // Starts hidden and without mouse events until SetObject binds an element.
    SetLayerOptions(LayerOptions() & ~(LOB_VISIBLE | LOB_MOUSE_EVENTS));
    if (Layers)
        SetIndex(Layers->Count() - 2);
    HandleSize = 4;
    FrameColor1 = 0xFFFFFFFF;
    FrameColor2 = 0xFF000000;
    EdgeTolerance = 5;
    RotationZone = 14;
    MoveThreshold = 4;
    RotationCursor = crRotation;
    LockCursor = crLocked;
    SetScaled(true);
}

TFBTransformationLayer::~TFBTransformationLayer() {
    // Stage 2 means DoChange called BeginAction, which always raises the editor's action level, so
    // EndAction must balance it here or the level stays raised.
    if (DragStage == 2 && Edit) {
        DragStage = 0;
        Guarded("TransformationLayer end", [&] { Edit->EndAction(3); });
    }
    // Detach only if the element still points at this frame, since another frame may have taken it
    // since.
    if (TFBLayoutObject *e = Element(); e && e->Frame == this)
        e->DetachFrame();
}

TFBLayoutObject *TFBTransformationLayer::Element() const {
    // The raw pointer is returned only while the guarded handle still reports its layer, so a
    // freed element reads as none rather than as a dangling pointer.
    return element_.Get() ? elementPtr_ : nullptr;
}

bool TFBTransformationLayer::InCollection(const TFBLayoutObject *E) const {
    return E && LayerCollection() && E->LayerCollection() == LayerCollection();
}

void TFBTransformationLayer::SetObject(TFBLayoutObject *NewElement) {
    // A background is treated like binding nothing, so the frame hides.
    if (NewElement && NewElement->Ini && NewElement->Ini->ObjectType == otBackground)
        NewElement = nullptr;
    TFBLayoutObject *old = Element();
    // Rebinding the same element returns early and leaves an open drag running; passing none twice
    // still runs the unbind path.
    if (NewElement && NewElement == old)
        return;
    // A drag that is still open belongs to the element it started on.
    if (DragStage != 0)
        FinishDrag();
    // CancelDrag then clears the rubber band's own drag state, after FinishDrag has committed the
    // geometry to the old element.
    CancelDrag();
    if (old && old->Frame == this)
        old->DetachFrame();
    element_ = TLayerRef(NewElement);
    elementPtr_ = NewElement;
    if (!NewElement) {
        SetLayerOptions(LayerOptions() & ~(LOB_VISIBLE | LOB_MOUSE_EVENTS));
        return;
    }
    InitFromObject();
    UpdateOptions();
    NewElement->AttachFrame(this);
    SetLayerOptions(LayerOptions() | LOB_VISIBLE | LOB_MOUSE_EVENTS);
}

void TFBTransformationLayer::InitFromObject() {
    TFBLayoutObject *e = Element();
    if (!e)
        return;
    const bool wasUpdating = Updating;
    // Set while configuring, so the SetSize, SetPosition and SetAngle calls below are not passed
    // to DoChange and written back to the element.
    Updating = true;
    const QPointF c = e->GetSpreadPosition();
    BaseX = CentreX = static_cast<float>(c.x());
    BaseY = CentreY = static_cast<float>(c.y());
    BaseWidth = Width = e->Width;
    BaseHeight = Height = e->Height;
    float minW = 0, minH = 0, maxW = 0, maxH = 0;
    e->GetMinSize(minW, minH);
    e->GetMaxSize(maxW, maxH);
    // Limits are fractions of the current size, for example a minimum of 10 on a width of 40 gives
    // 0.25. A zero size gives 0 as the minimum and 1e9 as the maximum.
    const auto ratio = [](float limit, float size, double fallback) {
        return size > 0 ? static_cast<double>(limit) / size : fallback;
    };
    SetScaleLimits(ratio(minW, Width, 0), ratio(minH, Height, 0), ratio(maxW, Width, 1e9),
                   ratio(maxH, Height, 1e9));
    // A box of no size still gets a pixel, so that the frame can be drawn.
    const double w = std::max(ViewPx(Width), 1.0), h = std::max(ViewPx(Height), 1.0);
    SetSize(QSizeF(w, h));
    // The frame is placed by its top-left corner, so the centre is moved back by half the size.
    // The pivot of 0.5 rotates it about that centre.
    SetPosition(QPointF(ViewPx(c.x()) - w / 2, ViewPx(c.y()) - h / 2));
    SetAngle(e->Angle);
    SetPivot(QPointF(0.5, 0.5));
    // The previous value is restored rather than false, so a caller that set Updating keeps it.
    Updating = wasUpdating;
}

void TFBTransformationLayer::UpdateOptions() {
    TFBLayoutObject *e = Element();
    if (!e)
        return;
    const bool wasUpdating = Updating;
    Updating = true;
    // Starts with everything allowed; each lock below then removes what it forbids, and later
    // checks override earlier ones.
    unsigned o = rboAllowCornerResize | rboAllowEdgeResize | rboAllowMove | rboAllowRotation | rboShowFrame |
                 rboShowHandles | rboShowRotationSymbol;
    MoveThreshold = 4;
    if (Edit && Edit->Grid && Edit->Grid->Align() && e->HasState(losGridSnap))
        o |= rboGridSnap | rboRotationSnap;
    RotationStep = rotationStep_;
    if (e->HasState(losFixedAspectRatio)) {
        o &= ~rboAllowEdgeResize;
        o |= rboProportionalCorners | rboCrossedHandles;
    }
    // A horizontal-only element keeps just the left and right edges, resized symmetrically, which
    // undoes the fixed-aspect corners set above.
    if (e->HasState(losSizeResizeH)) {
        o &= ~(rboAllowCornerResize | rboAllowEdgeResizeV | rboShowRotationSymbol | rboProportionalCorners |
               rboCrossedHandles);
        o |= rboAllowEdgeResizeH | rboSymmetricResize;
    }
    if (e->HasState(losFixedSize))
        o &= ~(rboAllowCornerResize | rboAllowEdgeResize | rboShowHandles);
    if (e->PositionFixed()) {
        o &= ~(rboAllowMove | rboAllowRotation | rboShowRotationSymbol);
        o |= rboShowLockSymbol;
    }
    // Without view extra 2 the frame and handles are not drawn, yet moving and rotating stay
    // allowed.
    if (!Edit || !(Edit->ViewExtras & 2))
        o &= ~(rboShowFrame | rboShowHandles);
    SetOptions(o);
    Updating = wasUpdating;
}

void TFBTransformationLayer::SetRotationSnap(float Degrees, bool) {
    // Whether it snaps is the grid's Align, which UpdateOptions reads with
    // the element's own grid-snap state.
    rotationStep_ = Degrees;
    UpdateOptions();
}

bool TFBTransformationLayer::UpperElementAt(int X, int Y) const {
    const TFBLayoutObject *e = Element();
    const TLayerCollection *layers = LayerCollection();
    if (!e || !layers)
        return false;
    // Only layers above the element's index are scanned, from the top down.
    for (int i = layers->Count() - 1; i > e->Index(); --i) {
        auto *upper = dynamic_cast<TFBLayoutObject *>(layers->Items(i));
        // Both the layer test and the content test must hit, so an upper element's empty area does
        // not take the click.
        if (upper && upper != e && upper->Visible() && upper->HitTest(X, Y) && upper->HitTestContent(X, Y))
            return true;
    }
    return false;
}

bool TFBTransformationLayer::DoHitTest(int X, int Y) {
    if (!InCollection(Element()))
        return false;
    const TRBDragState code = GetHitCode(X, Y);
    if (code == rdsNone)
        return false;
    // Clicks on the frame's inside reach an element that lies above the
    // framed one; the handles and the rotation zone stay the frame's.
    if ((code == rdsMoveLayer || HasOption(rboShowLockSymbol)) && UpperElementAt(X, Y)) {
        SetCursor(0);
        return false;
    }
    return true;
}

void TFBTransformationLayer::Paint(Bitmap32 &Buffer) {
    TFBLayoutObject *e = Element();
    if (!e || (LayerOptions() & LOB_OFFSCREEN))
        return;
    TRubberBandLayer::Paint(Buffer);
    e->PaintWarningIcon(Buffer);
}

void TFBTransformationLayer::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (InMouseDown)
        return;
    InMouseDown = true;
    // Clears InMouseDown on every return path, which blocks re-entry while this call runs.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{InMouseDown};
    // A drag whose end never came is ended before the next one starts.
    if (DragStage != 0)
        FinishDrag();
    // Ctrl with the left button hands the press to the drag-drop layer and releases capture, so
    // the frame starts no drag.
    if (Button == TMouseButton::mbLeft && (Shift & ssCtrl)) {
        if (auto *dragDrop = Edit ? dynamic_cast<IFBDragDropSwitch *>(Edit->LayerInfo.DragDrop.Get()) : nullptr)
            dragDrop->SetActive(true);
        SetMouseCapture(false);
        return;
    }
    if (Shift & ssDouble) {
        SetMouseCapture(false);
        if (Edit)
            Edit->CallEditObject(nullptr);
        return;
    }
    // Stage 1 only marks the press; the undo action opens on the first real change.
    DragStage = 1;
    TRubberBandLayer::MouseDown(Button, Shift, X, Y);
}

void TFBTransformationLayer::DoChange(TRBDragState Kind) {
    TFBLayoutObject *e = Element();
    if (Updating || !e || !Edit)
        return;
    // The element moves in whole millimetres; its size follows the scale.
    const QPointF c = Centre();
    // The centre is rounded to whole millimetres, but the size is not: a base width of 40 at scale
    // 1.5 gives 60.
    const float x = static_cast<float>(PixelsToWholeMM(WorkingResolution, c.x()));
    const float y = static_cast<float>(PixelsToWholeMM(WorkingResolution, c.y()));
    const float w = static_cast<float>(BaseWidth * ScaleX());
    const float h = static_cast<float>(BaseHeight * ScaleY());
    if (DragStage != 2) {
        DragStage = 2;
        Resized = false;
        // The element's snapshot goes into the undo file before SetGeometry changes it. If
        // BeginAction reports a nested action, nothing is recorded, but stage 2 still makes
        // FinishDrag call EndAction.
        if (Edit->BeginAction(e->GetTransformUndoAction(Kind)) && e->Ini)
            Guarded("TransformationLayer undo", [&] { Edit->RecordUndo(1, 2, e->Ini->Id); });
    }
    // Compared with the previous step's size; once true it stays true until the drag ends.
    if (w != Width || h != Height)
        Resized = true;
    CentreX = x;
    CentreY = y;
    Width = w;
    Height = h;
    e->SetGeometry(CentreX, CentreY, Width, Height, static_cast<float>(Angle()));
    Edit->Changed(pcStatus, 1);
}

void TFBTransformationLayer::FinishDrag() {
    TFBLayoutObject *e = Element();
    Guarded("TransformationLayer mouse up", [&] {
        if (!InCollection(e))
            return;
        const QPointF c = e->GetSpreadPosition();
        const float a = static_cast<float>(Angle());
        if (c.x() != CentreX || c.y() != CentreY || e->Width != Width || e->Height != Height || e->Angle != a)
            e->SetGeometry(CentreX, CentreY, Width, Height, a);
        if (Resized && Edit) {
            // Re-fitting the content may take a while: no clicks meanwhile.
            const bool events = Edit->MouseEvents();
            Edit->SetMouseEvents(false);
            struct Restore {
                TFBEdit *edit;
                bool events;
                ~Restore() { edit->SetMouseEvents(events); }
            } restore{Edit, events};
            e->AfterTransform();
        }
        e->Invalidate();
    });
    // Only a drag that reached stage 2 changed anything; a plain click just resets.
    if (DragStage == 2 && Edit) {
        Guarded("TransformationLayer redistribute", [&] {
            if (auto *spread = dynamic_cast<TFBDoublePage *>(Edit->GetCurrentDoublePage()))
                spread->RedistributeByPosition();
        });
        Guarded("TransformationLayer thumbnail", [&] { Edit->UpdateThumbnail(); });
        DragStage = 0;
        Resized = false;
        // Closing the outermost level rearranges the layers and marks the project modified.
        Guarded("TransformationLayer end", [&] { Edit->EndAction(3); });
        // The layer may have gone with the end of the action.
        if (TFBLayoutObject *still = Element(); InCollection(still))
            Guarded("TransformationLayer tip", [&] { still->ShowWarningTip(); });
    }
    DragStage = 0;
    Resized = false;
}

void TFBTransformationLayer::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The base class ends its own drag first, so the frame's geometry is final when FinishDrag
    // copies it.
    TRubberBandLayer::MouseUp(Button, Shift, X, Y);
    if (Button == TMouseButton::mbLeft) {
        FinishDrag();
    } else if (Button == TMouseButton::mbRight) {
        // A right click also commits any open drag before the menu opens.
        FinishDrag();
        if (OnContextMenu)
            OnContextMenu(X, Y);
    }
}

void TFBTransformationLayer::MouseCaptureLost() {
    TRubberBandLayer::MouseCaptureLost();
    if (DragStage != 0)
        FinishDrag();
}

// ---------------------------------------------------------------------------
// The editor's side of the frame

TFBTransformationLayer *TFBEdit::SelectionFrame() const {
    return dynamic_cast<TFBTransformationLayer *>(ToolLayer.get());
}

void TFBEdit::UpdateSelectionFrame() {
    TFBTransformationLayer *frame = SelectionFrame();
    if (!frame)
        return;
    // No selection or a different one rebinds the frame (none hides it). The same element is
    // refreshed from its current geometry and states.
    if (!Selected || frame->Element() != Selected) {
        frame->SetObject(Selected);
        return;
    }
    frame->InitFromObject();
    frame->UpdateOptions();
}
