#pragma once
// TFBDragDropLayer: the top layer of the page view while a picture is
// dragged onto another one to swap them. Inactive it takes no mouse; active
// it takes every mouse event, follows the picture under the mouse and hands
// the drop to the editor.

#include "document/editor/transformation_layer.h"
#include "platform/graphics32/layers.h"

#include <functional>

class TFBEdit;
class TFBLayoutObject;

class TFBDragDropLayer : public TCustomLayer, public IFBDragDropSwitch {
public:
    TFBDragDropLayer(TLayerCollection *Collection, TFBEdit *Edit);

    bool Active() const { return active_; }
    // Active only for a selected picture that is not empty; a change takes
    // or drops the mouse and releases the collection's capture.
    void SetActive(bool Value) override;
    // The element that would receive the drop; none when it went away.
    TFBLayoutObject *DropTarget() const;
    // Where the mouse was last seen, control pixels.
    QPoint MousePos() const { return mousePos_; }

    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    TFBEdit *Edit = nullptr;
    std::function<void(TFBDragDropLayer &Sender)> OnDrop;

protected:
    // Over everything while it is active.
    bool DoHitTest(int, int) override { return true; }

private:
    bool active_ = false;
    TLayerRef dropTarget_;
    QPoint mousePos_;
};
