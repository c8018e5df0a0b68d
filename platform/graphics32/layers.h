#pragma once
// Layers of an image view: an ordered collection of layers painted over the
// view's bitmap and offered the mouse from the top down.
//
// A layer joins the collection it is made on and leaves it when it is
// destroyed, whoever owns it. The collection owns only the layers it adopted
// (Add, Adopt); the others belong to someone else (an element record keeps
// its workspace layer) and are merely let go when the collection is cleared
// or destroyed. A layer that goes away also drops the mouse capture and the
// hover that point to it, so the view never keeps a pointer to a freed layer.
//
// Positions are control (view) pixels unless a function says otherwise;
// positioned layers keep their location in bitmap pixels when Scaled and
// are mapped through the view's scale and shift.

#include "platform/graphics32/bitmap32.h"
#include "platform/graphics32/fixed.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class TImage32;
class TLayerCollection;

// Layer option bits. The top byte belongs to the layer classes; bit 24 is
// left free for the program (the document marks off-screen renderings).
inline constexpr quint32 LOB_VISIBLE = 0x80000000u;
inline constexpr quint32 LOB_MOUSE_EVENTS = 0x20000000u;
inline constexpr quint32 LOB_NO_CAPTURE = 0x08000000u;
inline constexpr quint32 LOB_RESERVED_24 = 0x01000000u;
inline constexpr quint32 LOB_RESERVED_MASK = 0xFF000000u;

// Keyboard and mouse state of an input event.
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};
using TShiftState = unsigned;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The view's mapping from bitmap to control pixels: control = bitmap × Scale
// / 65536 + Shift; the reverse scales go back.
struct TCoordXForm {
    TFixed ScaleX = FixedOne;
    TFixed ScaleY = FixedOne;
    int ShiftX = 0;
    int ShiftY = 0;
    TFixed RevScaleX = FixedOne;
    TFixed RevScaleY = FixedOne;
};

// A rectangle with inclusive-exclusive integer edges, as mouse information
// and layer rectangles are kept.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TRect &, const TRect &) = default;
};

// How MakeRect turns a float rectangle into whole pixels.
enum class TRectRounding {
    rrClosest, // every edge rounded
    rrOutside, // left and top floored, right and bottom ceiled
    rrInside,  // left and top ceiled, right and bottom floored, never a negative size
};
// The whole-pixel rectangle; QRect's right and bottom are the last pixel.
QRect MakeRect(const QRectF &rect, TRectRounding rounding = TRectRounding::rrClosest);

class TCustomLayer {
public:
    // Joins the collection on top (none: a free layer).
    explicit TCustomLayer(TLayerCollection *collection);
    virtual ~TCustomLayer();

    TCustomLayer(const TCustomLayer &) = delete;
    TCustomLayer &operator=(const TCustomLayer &) = delete;

    TLayerCollection *LayerCollection() const { return collection_; }
    // -1 outside a collection.
    int Index() const;
    void SetIndex(int index);
    void BringToFront();
    void SendToBack();

    quint32 LayerOptions() const { return options_; }
    void SetLayerOptions(quint32 options);
    bool Visible() const { return options_ & LOB_VISIBLE; }
    void SetVisible(bool value);
    bool MouseEvents() const { return options_ & LOB_MOUSE_EVENTS; }
    void SetMouseEvents(bool value);

    // The cursor shown while the mouse is over the layer or the layer holds
    // the capture: 0 the default, negative numbers the standard shapes,
    // positive ones the program's registered cursors.
    int Cursor() const { return cursor_; }
    void SetCursor(int cursor);

    bool MouseCapture() const;
    void SetMouseCapture(bool value);

    // True when the layer takes a mouse event at the control point.
    bool HitTest(int x, int y) { return DoHitTest(x, y); }

    // Paints the layer into the view's buffer, then OnPaint.
    void DoPaint(Bitmap32 &buffer);
    // Asks the view to repaint what the layer covers.
    virtual void Changed();

    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // The capture left this layer other than by its own mouse-up (the view
    // lost the mouse, another layer took it, this one stopped taking the
    // mouse): no mouse-up will come for a drag in progress.
    virtual void MouseCaptureLost() {}

    // The view that shows the collection, if any.
    TImage32 *Image() const;

    // A weak handle: Alive() turns false once the layer is destroyed.
    std::weak_ptr<const bool> AliveToken() const { return alive_; }

    qintptr Tag = 0;
    std::function<void(TCustomLayer &, Bitmap32 &)> OnPaint;

protected:
    virtual void Paint(Bitmap32 &buffer);
    virtual bool DoHitTest(int x, int y);
    // The mapping from layer to control pixels changed (zoom, scroll, the
    // collection's shift): a layer that keeps control coordinates renews them.
    virtual void MappingChanged() {}

private:
    friend class TLayerCollection;
    TLayerCollection *collection_ = nullptr;
    quint32 options_ = LOB_VISIBLE;
    int cursor_ = 0;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// A layer with a location (a float rectangle). Scaled layers keep it in
// bitmap pixels and follow the view's zoom and scroll.
class TPositionedLayer : public TCustomLayer {
public:
    explicit TPositionedLayer(TLayerCollection *collection);

    const QRectF &Location() const { return location_; }
    virtual void SetLocation(const QRectF &location);
    bool Scaled() const { return scaled_; }
    void SetScaled(bool value);
    // The location in control pixels.
    QRectF GetAdjustedLocation() const;
    void Changed() override;

protected:
    bool DoHitTest(int x, int y) override;

private:
    QRectF location_;
    bool scaled_ = false;
};

// A positioned layer that shows its own bitmap stretched into its location,
// drawn with the bitmap's draw mode, master alpha and stretch filter.
class TBitmapLayer : public TPositionedLayer {
public:
    explicit TBitmapLayer(TLayerCollection *collection);

    // Change the pixels in place or through Assign: the layer then repaints.
    Bitmap32 &Bitmap() { return bitmap_; }
    const Bitmap32 &Bitmap() const { return bitmap_; }
    // Hits only where the bitmap's pixel is not fully transparent.
    bool AlphaHit = false;

protected:
    void Paint(Bitmap32 &buffer) override;
    bool DoHitTest(int x, int y) override;

private:
    Bitmap32 bitmap_;
};

// A handle on a layer that may be destroyed meanwhile.
class TLayerRef {
public:
    TLayerRef() = default;
    TLayerRef(TCustomLayer *layer)
        : layer_(layer), alive_(layer ? layer->AliveToken() : std::weak_ptr<const bool>()) {}
    TCustomLayer *Get() const { return alive_.expired() ? nullptr : layer_; }

private:
    TCustomLayer *layer_ = nullptr;
    std::weak_ptr<const bool> alive_;
};

class TLayerCollection {
public:
    explicit TLayerCollection(TImage32 *owner = nullptr);
    // Frees the adopted layers and lets the others go.
    ~TLayerCollection();

    TLayerCollection(const TLayerCollection &) = delete;
    TLayerCollection &operator=(const TLayerCollection &) = delete;

    TImage32 *Owner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TCustomLayer *Items(int index) const;
    int IndexOf(const TCustomLayer *layer) const;
    bool Owns(const TCustomLayer *layer) const;

    // Makes a layer of class T on this collection (constructor arguments
    // after the collection) and adopts it.
    template <class T, class... Args> T *Add(Args &&...args) {
        auto layer = std::make_unique<T>(this, std::forward<Args>(args)...);
        T *made = layer.get();
        Adopt(std::move(layer));
        return made;
    }
    // Takes ownership; a layer of another collection or none moves here on top.
    TCustomLayer *Adopt(std::unique_ptr<TCustomLayer> layer);
    // Frees an adopted layer; a layer owned elsewhere is only let go.
    void Delete(TCustomLayer *layer);
    // Frees the adopted layers and lets the others go.
    void Clear();
    // Moves a layer to Index (clamped), the others keep their order.
    void Move(TCustomLayer *layer, int index);
    // Adds a free layer (or one of another collection) on top without owning it.
    void Insert(TCustomLayer *layer, int index = -1);
    // Lets a layer go without freeing it; an adopted layer is handed back.
    std::unique_ptr<TCustomLayer> Remove(TCustomLayer *layer);

    // Mouse dispatch, top layer first. Returns the layer that received the
    // event (null when none did or it was freed by its own handler).
    TCustomLayer *FindLayerAtPos(int x, int y, quint32 optionsMask = LOB_MOUSE_EVENTS) const;
    TCustomLayer *MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    TCustomLayer *MouseMove(TShiftState shift, int x, int y);
    TCustomLayer *MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // The mouse left the view: no layer is under it any more.
    void MouseLeave();

    // The layer that holds the capture and gets every mouse event.
    TCustomLayer *MouseListener() const { return capture_; }
    void SetMouseListener(TCustomLayer *layer);
    // The layer under the mouse at its last move.
    TCustomLayer *HoverLayer() const { return hover_; }
    // The cursor to show: the capturing layer's, else the hovered one's,
    // else the view's own.
    int CurrentCursor() const;
    bool MouseEvents = true;

    // Mapping between layer (bitmap) and control pixels. Shift moves every
    // scaled layer by bitmap pixels before the view's scale applies.
    TCoordXForm XForm() const;
    QPointF LocalToViewport(const QPointF &p, bool scaled) const;
    QPointF ViewportToLocal(const QPointF &p, bool scaled) const;
    QPointF Shift() const { return shift_; }
    void SetShift(const QPointF &shift);
    // Tells every layer that the mapping changed (the view calls it).
    void MappingChanged();

    // Paints every layer whose options share a bit with Mask, bottom up.
    void Paint(Bitmap32 &buffer, quint32 mask = LOB_VISIBLE);

    // From the layers: repaint requests and cursor changes go to the view.
    void LayerChanged(const QRect &area);
    void LayerChangedAll();
    void CursorChanged();

private:
    friend class TCustomLayer;
    void Unlink(TCustomLayer *layer);
    void SetHover(TCustomLayer *layer);

    TImage32 *owner_ = nullptr;
    std::vector<TCustomLayer *> items_;
    std::vector<std::unique_ptr<TCustomLayer>> owned_;
    TCustomLayer *capture_ = nullptr;
    TCustomLayer *hover_ = nullptr;
    // A mouse-up is letting the capture go: its layer hears the up instead.
    bool releasingOnMouseUp_ = false;
    QPointF shift_;
};
