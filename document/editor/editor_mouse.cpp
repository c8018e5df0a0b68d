// The editor as the page view's layer: what it paints over the elements
// (bleed and middle lines, selection and hover outlines), the mouse on it
// and on the view, the element pop-up and the drop of a dragged picture.

#include "document/editor/drag_drop_layer.h"
#include "document/editor/fb_edit.h"

#include "core/diagnostics/crash_handler.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/resources.h"
#include "core/util/numbers.h"
#include "document/elements/image_object.h"
#include "document/elements/polygons.h"
#include "document/model/single_page.h"
#include "platform/graphics32/stipple.h"

#include <cstdlib>

namespace {

// The cursor over what element picking (tool mode 12) cannot take.
inline constexpr int kNoPickCursor = 422;
// A pressed button starts the picture drag beyond this many pixels.
inline constexpr int kDragThreshold = 4;

inline constexpr TColor32 kBlack = 0xFF000000;
inline constexpr TColor32 kWhite = 0xFFFFFFFF;
inline constexpr TColor32 kRed = 0xFFFF0000;
// Semi-transparent grey for the line between the two pages of a spread.
inline constexpr TColor32 kMiddleLine = 0x40808080;

bool IsBackground(const TFBLayoutObject *E) { return E && E->Ini && E->Ini->ObjectType == otBackground; }

// Gives the options of the single page that owns the element's Ini, or 0 when the element, its Ini
// or a single-page owner is missing.
TFBPageOptions PageOptionsOf(const TFBLayoutObject *E) {
    const auto *page = E && E->Ini ? dynamic_cast<const TFBSinglePage *>(E->Ini->Page) : nullptr;
    return page ? page->EffectiveOptions : 0;
}

bool ButtonHeld(TShiftState Shift) { return Shift & (ssLeft | ssRight | ssMiddle); }

// Two dashed rectangles, the inner one with the pattern reversed, so that
// the frame shows on any background.
void DoubleDashedFrame(Bitmap32 &Buffer, const QRect &R, TColor32 Color) {
    TStipple outer({Color, Color, kWhite, kWhite});
    FrameRectTSP(Buffer, R, outer);
    TStipple inner({kWhite, kWhite, Color, Color});
    FrameRectTSP(Buffer, R.adjusted(1, 1, -1, -1), inner);
}

// A pointer printed as a decimal number for the error log.
QString Address(const void *P) { return QString::number(reinterpret_cast<quintptr>(P)); }

} // namespace

// Null until InitMouseHandling stores a TFBDragDropLayer, and again after ReleaseMouseHandling.
TFBDragDropLayer *TFBEdit::DragDrop() const { return static_cast<TFBDragDropLayer *>(DragDropLayer.get()); }

void TFBEdit::InitMouseHandling() {
    SetMouseEvents(true);
    TLayerCollection *layers = LayerCollection();
    if (!layers)
        return;
    // The drag layer is created in the editor's own collection, and its drop is routed back to
    // DragDropEvent; LayerInfo.DragDrop keeps a reference to it too.
    auto dragDrop = std::make_unique<TFBDragDropLayer>(layers, this);
    dragDrop->OnDrop = [this](TFBDragDropLayer &Sender) { DragDropEvent(Sender); };
    DragDropLayer = std::move(dragDrop);
    LayerInfo.DragDrop = DragDropLayer.get();
    // The view's handlers are installed only when the view shows this same collection.
    if (!View || &View->Layers() != layers)
        return;
    // A press outside every layer, when not in a preview, clears the selection.
    View->OnMouseDown = [this](TImage32 &, TMouseButton, TShiftState, int, int, TCustomLayer *Layer) {
        // Outside every layer: nothing stays selected.
        if (Layer || PreviewKind != 0)
            return;
        SetSelectedObject(nullptr);
        RepaintView();
    };
    // Leaving the view clears the hover, except in previews.
    View->OnMouseLeave = [this](TImage32 &) {
        if (PreviewKind == 0)
            SetHoverObject({});
    };
}

void TFBEdit::ReleaseMouseHandling() {
    // The handlers are cleared only under the condition that set them, and LayerInfo's reference
    // goes before the layer is destroyed.
    if (View && DragDropLayer && &View->Layers() == LayerCollection()) {
        View->OnMouseDown = nullptr;
        View->OnMouseLeave = nullptr;
    }
    LayerInfo.DragDrop = TLayerRef();
    DragDropLayer.reset();
}

TFBLayoutObject *TFBEdit::ObjectAtPos(int X, int Y, bool Content) const {
    const TLayerCollection *layers = LayerCollection();
    if (!layers)
        return nullptr;
    // Returns the first visible element with an Ini hit at the point, searching top-down; with
    // Content the point must also fall on the element's content.
    for (int i = layers->Count() - 1; i >= 0; --i) {
        auto *e = dynamic_cast<TFBLayoutObject *>(layers->Items(i));
        if (e && e->Ini && e->Visible() && e->HitTest(X, Y) && (!Content || e->HitTestContent(X, Y)))
            return e;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Painting

void TFBEdit::Paint(Bitmap32 &Buffer) {
    // Nothing is drawn without a project, on an offscreen layer or into an empty buffer, but
    // OnPaint still runs.
    if (!NoProject && !(LayerOptions() & LOB_OFFSCREEN) && !Buffer.Empty()) {
        // The bleed frame is drawn only when ViewExtras has the bit with value 8; a failure there
        // is logged and the selection outlines still paint.
        if (ViewExtras & 8) {
            try {
                PaintBleedLines(Buffer);
            } catch (const std::exception &e) {
                DebugLog(QStringLiteral("TFBEdit.Paint: ") + QString::fromUtf8(e.what()));
            }
        }
        if (!ViewOnly) {
            try {
                PaintSelectionAids(Buffer);
            } catch (const std::exception &) {
                // An outline that cannot be drawn must not stop the view.
            }
        }
    }
    if (OnPaint)
        OnPaint(*this, Buffer);
}

void TFBEdit::PaintBleedLines(Bitmap32 &Buffer) {
    const TFBSpread *spread = GetCurrentDoublePage();
    const TLayerCollection *layers = LayerCollection();
    if (!spread || !layers)
        return;
    const TFBSpreadPlace place = spread->Place();
    // The part index is clamped to 0..3, so an out-of-range part still reads one of the first four
    // entries.
    const TFBBookPart &part = BookFormat.Parts[static_cast<size_t>(std::clamp(place.Part, 0, 3))];
    const QRectF spreadPx = Location();
    const auto toView = [&](double x, double y) { return layers->LocalToViewport(QPointF(x, y), Scaled()); };
    // The frame is inset by horizontal plus dynamic bleed on the sides and by vertical bleed at
    // top and bottom, converted to view pixels; a part without horizontal bleed gets no frame.
    if (part.BleedX > 0) {
        const double bx = ViewPx(part.BleedX + part.DynamicBleed), by = ViewPx(part.BleedY);
        const QRectF inset(toView(spreadPx.left() + bx, spreadPx.top() + by),
                           toView(spreadPx.right() - bx, spreadPx.bottom() - by));
        TStipple dashes({0x80000000, 0x80000000, 0x80000000, 0x80000000, 0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF,
                         0x80FFFFFF});
        FrameRectTSP(Buffer, MakeRect(inset), dashes);
    }
    // The middle line is drawn only for spreads that show two pages and are not the cover.
    if (!place.ShowsOnePage && place.Part != spCover) {
        const QRect r = MakeRect(QRectF(toView(spreadPx.left(), spreadPx.top()),
                                        toView(spreadPx.right(), spreadPx.bottom())));
        // The centre x is rounded half to even: 100.5 becomes 100 and 101.5 becomes 102.
        const int x = RoundHalfEvenInt(toView((spreadPx.left() + spreadPx.right()) / 2, 0).x());
        TStipple line({kMiddleLine});
        VertLineTSP(Buffer, x, r.top(), r.bottom(), line);
        Buffer.Changed();
    }
}

void TFBEdit::PaintSelectionAids(Bitmap32 &Buffer) {
    TFBLayoutObject *selected = Selected;
    // The selection is drawn in black: a background as a dashed frame, and other elements as their
    // outline only outside creative mode.
    if (selected && selected->Ini) {
        if (IsBackground(selected))
            DoubleDashedFrame(Buffer, MakeRect(selected->PageViewRect()), kBlack);
        else if (!CreativeMode)
            DrawQuadOutline(Buffer, selected->Outline, kBlack);
    }
    // There is no hover outline when nothing is hovered or when the hover is the selected element
    // itself.
    if (Hover.IsEmpty() || (Hover.IsElement() && Hover.Object == selected))
        return;
    // A hover on a pseudo-target frames the adjusted location in red.
    if (Hover.Pseudo != TFBHover::None)
        DoubleDashedFrame(Buffer, MakeRect(GetAdjustedLocation()), kRed);
    else if (IsBackground(Hover.Object))
        DoubleDashedFrame(Buffer, MakeRect(Hover.Object->PageViewRect()), kRed);
    else if (Hover.Object->Ini)
        DrawQuadOutline(Buffer, Hover.Object->Outline, kRed);
}

// ---------------------------------------------------------------------------
// Mouse

void TFBEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The press passed on again after a new selection reaches the layer
    // under the point; here it only gets the base handling.
    if (inMouseDown_) {
        TZuProject::MouseDown(Button, Shift, X, Y);
        return;
    }
    inMouseDown_ = true;
    // Clears inMouseDown_ on every way out of this method, exceptions included.
    struct Leave {
        bool &flag;
        ~Leave() { flag = false; }
    } leave{inMouseDown_};

    // Picking mode lasts one click. The element under the point reaches OnObjectPicked only when
    // its type equals the low 16 bits of ToolParam, and the tool returns to mode 0 either way.
    if (ToolMode == 12) {
        TFBLayoutObject *picked = ObjectAtPos(X, Y, true);
        SetHoverObject({});
        if (picked && OnObjectPicked && picked->Ini->ObjectType == (ToolParam & 0xFFFF))
            OnObjectPicked(*this, picked, ToolParam);
        SetCursor(0);
        ToolMode = 0;
    }
    // A double click asks to edit the current element before the press itself is handled.
    if (Shift & ssDouble)
        CallEditObject(nullptr);
    // Only a new left or right press outside previews starts a press; its position is kept for the
    // drag threshold in MouseMove.
    if ((Button == TMouseButton::mbLeft || Button == TMouseButton::mbRight) && !Pressing && PreviewKind == 0) {
        Pressing = true;
        PressX = X;
        PressY = Y;
        TFBLayoutObject *element = ObjectAtPos(X, Y, true);
        // A background on a page with poNoPageSelection cannot be taken by a click, so the click
        // clears the selection instead.
        if (IsBackground(element) && (PageOptionsOf(element) & poNoPageSelection))
            element = nullptr;
        // Pressing the selected element again keeps the press armed for a picture drag.
        if (element == Selected) {
            SetSelectedObject(element);
        } else {
            SetSelectedObject(element);
            // The new selection frame takes this press and starts its drag.
            if (TLayerCollection *layers = LayerCollection()) {
                layers->SetMouseListener(nullptr);
                layers->MouseDown(Button, Shift, X, Y);
            }
            // In creative mode the new selection's frame handles the drag, so the press ends here;
            // otherwise it stays armed.
            Pressing = !CreativeMode;
            RepaintView();
        }
    }
    TZuProject::MouseDown(Button, Shift, X, Y);
}

void TFBEdit::MouseMove(TShiftState Shift, int X, int Y) {
    if (NoProject || PreviewKind != 0 || ViewOnly) {
        TZuProject::MouseMove(Shift, X, Y);
        return;
    }
    // A release the view never heard of ends the press: no drag starts
    // without a button held.
    if (Pressing && !ButtonHeld(Shift))
        Pressing = false;
    // Hit testing here ignores content, unlike the press in MouseDown.
    TFBLayoutObject *element = ObjectAtPos(X, Y, false);
    if (ToolMode == 12) {
        // In picking mode only an element of the wanted type counts; any other is treated as none
        // for the hover.
        const bool fits = element && element->Ini->ObjectType == (ToolParam & 0xFFFF);
        SetCursor(fits ? kPickCursor : kNoPickCursor);
        if (!fits)
            element = nullptr;
    }
    if (!CreativeMode || ToolMode == 12) {
        SetHoverObject(TFBHover{element, TFBHover::None});
        if (TFBDragDropLayer *dragDrop = DragDrop()) {
            // The drag starts once the pointer is more than 4 pixels from the press on either
            // axis: from (100,100), (105,100) starts it and (104,104) does not.
            const bool start = Pressing && !dragDrop->Active() &&
                               (std::abs(X - PressX) > kDragThreshold || std::abs(Y - PressY) > kDragThreshold);
            dragDrop->SetActive(start);
        }
    }
    // Move hooks go only to the selected element.
    if (element && element == Selected)
        element->MouseMoveHook(Shift, X, Y);
    TZuProject::MouseMove(Shift, X, Y);
}

void TFBEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A left release goes to the selected element's hook, a right release opens the context menu,
    // and neither happens in previews.
    if (PreviewKind == 0) {
        if (Button == TMouseButton::mbLeft && Selected)
            Selected->MouseUpHook(Button, Shift, X, Y);
        else if (Button == TMouseButton::mbRight)
            ShowContextMenu(X, Y);
    }
    // The press ends on every release, previews included.
    Pressing = false;
    TZuProject::MouseUp(Button, Shift, X, Y);
}

void TFBEdit::ShowContextMenu(int X, int Y) {
    if (NoProject || !Selected || !OnContextMenu)
        return;
    OnContextMenu(*this, Selected, QPoint(X, Y));
}

// ---------------------------------------------------------------------------
// Dropping a dragged picture on another one

void TFBEdit::DragDropEvent(TFBDragDropLayer &Sender) {
    // Numbered steps go to the log, so a failure can be placed between two of them.
    const auto step = [](int N) { DebugLog(QStringLiteral("OnDragDropEvent: %1").arg(N)); };
    TFBLayoutObject *target = nullptr;
    try {
        step(1);
        // The layer is switched off first, so it stops taking the mouse before the swap runs.
        Sender.SetActive(false);
        step(2);
        target = Sender.DropTarget();
        step(3);
        if (target && target != Selected) {
            step(4);
            // Picture command 7 swaps with the hovered picture: the target.
            SetHoverObject(TFBHover{target, TFBHover::None});
            step(5);
            // A selection that is not a picture is passed as null.
            ImageCommand(7, QString(), dynamic_cast<TFBImageObject *>(Selected));
            step(6);
        }
        step(7);
    } catch (const std::exception &) {
        // Only a std::exception is caught here. The addresses of the target, the selection and its
        // Ini go to the log before the general error is reported.
        DebugLog(QStringLiteral("OnDragDropEvent: DropObject %1; FSelectedObject: %2; ObjectIni: %3")
                     .arg(Address(target), Address(Selected), Address(Selected ? Selected->Ini : nullptr)));
        ReportGeneralError(QStringLiteral("General Error"));
    }
    // Afterwards the press and both cursors are reset. A left release at the last mouse position
    // is then sent to the view, so the view ends its own press too.
    Pressing = false;
    SetCursor(0);
    Sender.SetCursor(0);
    step(8);
    if (View) {
        const QPoint at = Sender.MousePos();
        View->MouseUp(TMouseButton::mbLeft, 0, at.x(), at.y());
    }
}
