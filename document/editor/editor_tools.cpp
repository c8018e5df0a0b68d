// The editor's tool modes and drop targets for drags from the panels, the
// arrow keys that move the selected element, and the end of an arrow-key
// move or a drag whose release never reaches the view.

#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "document/elements/layout_effect_manager.h"
#include "document/elements/object_kinds.h"
#include "document/model/double_page.h"
#include "document/model/single_page.h"

#include <QRect>

#include <exception>

namespace {

// Only a single page has options; any other kind of page, or a null one, gives 0, which here means
// no restriction flags at all.
TFBPageOptions OptionsOf(const TFBObjectPage *Page) {
    const auto *page = dynamic_cast<const TFBSinglePage *>(Page);
    return page ? page->EffectiveOptions : 0;
}

// An element without its record never counts as a background.
bool IsBackground(const TFBLayoutObject &Element) {
    return Element.Ini && Element.Ini->ObjectType == otBackground;
}

// The hover outline of a target: a background's frame goes around its page.
QRect TargetArea(const TFBLayoutObject &Element) {
    if (IsBackground(Element)) {
        const QRectF page = Element.PageViewRect();
        // If the page rectangle is empty, the frame falls back to the element's own outline. In
        // both cases the frame grows by 2 pixels on each side, so an outline from 10,10 to 100,100
        // becomes 8,8 to 102,102.
        if (!page.isEmpty())
            return MakeRect(page, TRectRounding::rrOutside).adjusted(-2, -2, 2, 2);
    }
    return Element.GetOutlineBounds().adjusted(-2, -2, 2, 2);
}

} // namespace

// Mode 0 also clears the hover, so the outline of the last drop target disappears. Other modes
// keep the hover until the next UpdateDropTarget.
void TFBEdit::SetToolMode(quint8 Mode, qint32 Param) {
    ToolMode = Mode;
    ToolParam = Param;
    if (Mode == 0)
        SetHoverObject({});
}

// Finds the drop target under X,Y for the current tool mode, invalidates the outlines that change,
// and returns whether there is a target. Without a View the viewport size is invalid, so inView is
// false.
bool TFBEdit::UpdateDropTarget(int X, int Y, int Flags) {
    if (NoProject)
        return false;
    const TFBSpread *spread = GetCurrentDoublePage();
    const TFBSpreadPlace place = spread ? spread->Place() : TFBSpreadPlace{};
    const QSize viewport = View ? View->ViewportSize() : QSize();
    const bool inView = X >= 0 && Y >= 0 && X < viewport.width() && Y < viewport.height();

    TFBHover target;
    if (CreativeMode && (Flags & 2)) {
        // The flags of both pages are combined, so a poNoCreativeMode on either page blocks the
        // page-area target.
        const TFBPageOptions options = OptionsOf(place.LeftPage) | OptionsOf(place.RightPage);
        if (!(options & poNoCreativeMode) && inView)
            target.Pseudo = TFBHover::PageArea;
    } else if (TLayerCollection *layers = LayerCollection()) {
        const TFBHover wholeSpread{nullptr, TFBHover::WholeSpread};
        const bool middleTwoPages = place.Part == spMiddle && !place.ShowsOnePage;
        // Walks the layers below the editor's own layer, topmost first, and stops at the first
        // element that gives a target. If IndexOf gives -1, the loop never runs.
        for (int i = layers->IndexOf(this) - 1; i >= 0 && target.IsEmpty(); --i) {
            auto *element = dynamic_cast<TFBLayoutObject *>(layers->Items(i));
            // A layer that is skipped, or a hit element that does not suit the mode, does not end
            // the search. In mode 1, for example, an image over a background is passed over and
            // the background beneath it becomes the target.
            if (!element || !element->Ini || !element->HitTest(X, Y))
                continue;
            const bool background = IsBackground(*element);
            const TFBPageOptions options = OptionsOf(element->Ini->Page);
            switch (ToolMode) {
            case 1:
            case 4:
                if (background)
                    target.Object = element;
                break;
            case 2:
                if (background && !(options & poNoBackgroundEdit))
                    target.Object = element;
                break;
            case 3:
            case 5:
                if (background && place.Part == spMiddle)
                    target = wholeSpread;
                break;
            case 6:
                if (background && !(options & (poNoCustomImage | poNoBackgroundEdit))) {
                    // In a middle spread that shows two pages, the centre third of the view
                    // targets the whole spread. With a width of 900, X from 300 to 599 gives the
                    // whole spread, and any other X gives the background under the point.
                    const int third = viewport.width() / 3;
                    if (middleTwoPages && X >= third && X < viewport.width() - third)
                        target = wholeSpread;
                    else
                        target.Object = element;
                } else if (element->Ini->ObjectType == otImage) {
                    target.Object = element;
                }
                break;
            case 7:
                if (inView)
                    target = wholeSpread;
                break;
            case 8:
            case 9:
                if (background && !(options & poNoBackgroundEdit) && inView)
                    target = wholeSpread;
                break;
            case 10:
            case 11:
                // Mode 11 passes over the selected element, so the element beneath it can still be
                // the target.
                if (ToolMode == 11 && element == Selected)
                    break;
                if (element->EffectManager && element->EffectManager->Effect(ToolParam))
                    target.Object = element;
                break;
            default:
                break;
            }
        }
    }

    if (!(target == Hover)) {
        // A pseudo-target's frame goes around the spread: the whole view.
        TLayerCollection *layers = LayerCollection();
        // If either the old or the new hover is a pseudo-target, or there are no layers, the whole
        // view is repainted. Otherwise only the old and new outlines are invalidated.
        const bool whole = !layers || Hover.Pseudo != TFBHover::None || target.Pseudo != TFBHover::None;
        if (!whole) {
            if (Hover.Object)
                layers->LayerChanged(TargetArea(*Hover.Object));
            if (target.Object)
                layers->LayerChanged(TargetArea(*target.Object));
        }
        Hover = target;
        if (whole)
            RepaintView();
    }
    return !target.IsEmpty();
}

void TFBEdit::MoveSelectedObject(bool Relative, float X, float Y) {
    TFBLayoutObject *element = Selected;
    // Fixed-position elements are never moved by this method.
    if (!element || element->HasState(losFixedPosition))
        return;
    const float oldX = element->X, oldY = element->Y;
    element->MoveTo(Relative, X, Y);
    // An unchanged position returns early, so there is no geometry or frame update.
    if (element->X == oldX && element->Y == oldY)
        return;
    // The move itself leaves the record and the view alone.
    const float x = element->X, y = element->Y;
    // The old position is restored before SetGeometry, so SetGeometry applies the change from the
    // old position. x gets the page offset added; y does not.
    element->X = oldX;
    element->Y = oldY;
    element->SetGeometry(element->GetPageOffset() + x, y, element->Width, element->Height, element->Angle);
    // The frame is re-read from the element, so its handles follow the new position.
    if (element->Frame)
        element->Frame->InitFromObject();
}

namespace {

// The step of an arrow key in millimetres; false for other keys.
bool ArrowStep(int Key, float &DX, float &DY) {
    // Both steps are zeroed first, so a key that is not an arrow leaves them 0.
    DX = DY = 0;
    switch (Key) {
    case Qt::Key_Left: DX = -1; return true;
    case Qt::Key_Right: DX = 1; return true;
    case Qt::Key_Up: DY = -1; return true;
    case Qt::Key_Down: DY = 1; return true;
    default: return false;
    }
}

} // namespace

void TFBEdit::ViewKeyDown(int &Key, TShiftState Shift) {
    Q_UNUSED(Shift);
    float dx = 0, dy = 0;
    if (NoProject || !CreativeMode || !Selected || !ArrowStep(Key, dx, dy))
        return;
    // KeyMoving stays set until an arrow key is released or input is lost. Held or repeated arrow
    // presses therefore share one action, opened and recorded only on the first press. Undo is
    // recorded only if BeginAction succeeded.
    if (!KeyMoving) {
        KeyMoving = true;
        if (BeginAction(10) && Selected->Ini)
            RecordUndo(1, 2, Selected->Ini->Id);
    }
    MoveSelectedObject(true, dx, dy);
    // A Key of 0 marks the key as handled.
    Key = 0;
}

void TFBEdit::ViewKeyUp(int &Key, TShiftState Shift) {
    Q_UNUSED(Shift);
    float dx = 0, dy = 0;
    // Whatever happened to the selection meanwhile, the open move ends.
    if (!KeyMoving || !ArrowStep(Key, dx, dy))
        return;
    EndInteraction();
    Key = 0;
}

void TFBEdit::EndInteraction() {
    // Without an open move this returns at once, so a key-up followed by a focus loss ends the
    // action only once.
    if (!KeyMoving)
        return;
    KeyMoving = false;
    // A std::exception from redistribution or the thumbnail is logged, and EndAction still runs.
    try {
        // A moved element belongs to the page under its centre, as its redo
        // decides.
        if (auto *spread = dynamic_cast<TFBDoublePage *>(GetCurrentDoublePage()))
            spread->RedistributeByPosition();
        UpdateThumbnail();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("EndInteraction: ") + QString::fromUtf8(e.what()));
    }
    EndAction(3);
}

void TFBEdit::ViewInputLost() {
    Pressing = false;
    // A layer that held the mouse would go on dragging without its step.
    if (TLayerCollection *layers = LayerCollection(); layers && layers->MouseListener())
        layers->SetMouseListener(nullptr);
    EndInteraction();
}

void TFBEdit::BindViewKeyEvents() {
    if (!View)
        return;
    // The handlers capture this and ignore the image argument. UnbindViewKeyEvents clears them
    // again.
    View->OnKeyDown = [this](TImage32 &, int &Key, TShiftState Shift) { ViewKeyDown(Key, Shift); };
    View->OnKeyUp = [this](TImage32 &, int &Key, TShiftState Shift) { ViewKeyUp(Key, Shift); };
    View->OnFocusOut = [this](TImage32 &) { ViewInputLost(); };
    View->OnCaptureLost = [this](TImage32 &) { ViewInputLost(); };
}

void TFBEdit::UnbindViewKeyEvents() {
    if (!View)
        return;
    View->OnKeyDown = nullptr;
    View->OnKeyUp = nullptr;
    View->OnFocusOut = nullptr;
    View->OnCaptureLost = nullptr;
}
