/*
 * Implements the layer that carries a picture drag. SetActive switches it on only for a selected,
 * non-empty image. While it is on, MouseMove picks as drop target the topmost visible element of
 * the selected element's type under the pointer, then updates the hover and the cursor. MouseUp
 * hands the drop to OnDrop before switching off. A move with no button held ends the drag without
 * a drop.
 */
#include "document/editor/drag_drop_layer.h"

#include "document/editor/fb_edit.h"
#include "document/elements/layout_object.h"
#include "document/model/object_ini.h"

namespace {

inline constexpr int kDropCursor = 600;
inline constexpr int kNoDropCursor = -13;

} // namespace

TFBDragDropLayer::TFBDragDropLayer(TLayerCollection *Collection, TFBEdit *Edit)
    : TCustomLayer(Collection), Edit(Edit) {
    // The layer starts inactive and takes no mouse events.
    SetMouseEvents(false);
}

void TFBDragDropLayer::SetActive(bool Value) {
    const TFBLayoutObject *selected = Edit ? Edit->Selected : nullptr;
    const bool active = Value && selected && selected->Ini && selected->Ini->ObjectType == otImage &&
                        !selected->IsEmpty();
    if (active == active_)
        return;
    active_ = active;
    // Turning on forgets any target left from an earlier drag; turning off resets the cursor.
    if (active)
        dropTarget_ = TLayerRef();
    else
        SetCursor(0);
    SetMouseEvents(active);
    // Each change releases whatever mouse listener the collection held.
    if (TLayerCollection *layers = LayerCollection())
        layers->SetMouseListener(nullptr);
}

TFBLayoutObject *TFBDragDropLayer::DropTarget() const {
    return static_cast<TFBLayoutObject *>(dropTarget_.Get());
}

void TFBDragDropLayer::MouseMove(TShiftState Shift, int X, int Y) {
    mousePos_ = QPoint(X, Y);
    if (!Edit)
        return;
    // The release went elsewhere: the drag ends without a drop rather than
    // holding every later mouse event.
    if (!(Shift & (ssLeft | ssRight | ssMiddle))) {
        SetActive(false);
        Edit->Pressing = false;
        return;
    }
    TFBLayoutObject *selected = Edit->Selected;
    TFBLayoutObject *target = nullptr;
    if (TLayerCollection *layers = LayerCollection(); layers && selected && selected->Ini) {
        // The search runs from the top layer down, so the first hit is the element drawn over the
        // others.
        for (int i = layers->Count() - 1; i >= 0 && !target; --i) {
            auto *e = dynamic_cast<TFBLayoutObject *>(layers->Items(i));
            if (e && e->Ini && e->Visible() && e->Ini->ObjectType == selected->Ini->ObjectType && e->HitTest(X, Y))
                target = e;
        }
    }
    dropTarget_ = target;
    // The hover moves only to a target other than the selection that is not hovered already, so
    // repeated moves over one picture leave it alone.
    if (target && target != selected && !(Edit->Hover.IsElement() && Edit->Hover.Object == target))
        Edit->SetHoverObject(TFBHover{target, TFBHover::None});
    // The drop cursor shows only over another picture; over the dragged picture itself or over
    // nothing the other cursor shows.
    SetCursor(target && target != selected ? kDropCursor : kNoDropCursor);
}

void TFBDragDropLayer::MouseUp(TMouseButton, TShiftState, int X, int Y) {
    mousePos_ = QPoint(X, Y);
    if (active_ && OnDrop)
        OnDrop(*this);
    SetActive(false);
}
