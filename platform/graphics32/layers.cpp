/*
 * Keeps the layers of one view in paint order, with the bottom layer at index 0 and the top layer
 * last. Layers may also be owned by the collection. Painting and mapping changes walk a snapshot
 * of weak handles, bottom up. Mouse events go to the capturing layer, or else to the topmost hit
 * layer. Every repaint and cursor change is passed on to the owning view. A layer's destructor
 * expires its alive token before it unlinks, so handles and capture callbacks never reach a dying
 * layer.
 */
#include "platform/graphics32/layers.h"

#include "platform/graphics32/image32.h"

#include <algorithm>
#include <cmath>

namespace {

// nearbyint uses the current rounding mode, which by default rounds halves to even: 2.5 gives 2
// and 3.5 gives 4. The clamp to ±2^30 keeps the int cast defined and leaves room for MakeRect's
// minus one.
int RoundEven(double v) {
    const double r = std::nearbyint(v);
    return static_cast<int>(std::clamp(r, -1073741824.0, 1073741824.0));
}

int Floor(double v) {
    return static_cast<int>(std::clamp(std::floor(v), -1073741824.0, 1073741824.0));
}
int Ceil(double v) {
    return static_cast<int>(std::clamp(std::ceil(v), -1073741824.0, 1073741824.0));
}

} // namespace

// The rectangle is normalized first, so a negative size is flipped before rounding. For example,
// 0.5..2.5 gives 0..3 outside (3 pixels) and 1..2 inside (1 pixel). Inside, 0.2..0.8 gives l=1 and
// right=max(1,0)=1, which is an empty rect rather than a negative one.
QRect MakeRect(const QRectF &rect, TRectRounding rounding) {
    const QRectF r = rect.normalized();
    int l = 0, t = 0, right = 0, b = 0;
    switch (rounding) {
    case TRectRounding::rrClosest:
        l = RoundEven(r.left()), t = RoundEven(r.top()), right = RoundEven(r.right()),
        b = RoundEven(r.bottom());
        break;
    case TRectRounding::rrOutside:
        l = Floor(r.left()), t = Floor(r.top()), right = Ceil(r.right()), b = Ceil(r.bottom());
        break;
    case TRectRounding::rrInside:
        l = Ceil(r.left()), t = Ceil(r.top()), right = std::max(l, Floor(r.right())),
        b = std::max(t, Floor(r.bottom()));
        break;
    }
    // A QRect made from two points takes the second as the last pixel, so the width is right − l
    // and equal edges give an empty rect.
    return QRect(QPoint(l, t), QPoint(right - 1, b - 1));
}

// --- TCustomLayer -----------------------------------------------------------

TCustomLayer::TCustomLayer(TLayerCollection *collection) {
    // Insert puts the layer on top and calls Changed. During construction that call resolves to
    // TCustomLayer::Changed, so the whole view is invalidated.
    if (collection)
        collection->Insert(this);
}

// The token is reset before Unlink, so TLayerRef handles expire and SetMouseListener skips
// MouseCaptureLost for this layer while it is still being torn down.
TCustomLayer::~TCustomLayer() {
    alive_.reset();
    if (collection_)
        collection_->Unlink(this);
}

int TCustomLayer::Index() const {
    // This is a linear search of the collection's paint order.
    return collection_ ? collection_->IndexOf(this) : -1;
}

void TCustomLayer::SetIndex(int index) {
    if (collection_)
        collection_->Move(this, index);
}

void TCustomLayer::BringToFront() {
    // Move clamps the index, so Count() − 1 lands on the top slot.
    SetIndex(collection_ ? collection_->Count() - 1 : 0);
}

void TCustomLayer::SendToBack() {
    SetIndex(0);
}

void TCustomLayer::SetLayerOptions(quint32 options) {
    if (options == options_)
        return;
    // This is true only when the mouse bit goes from set to clear. Dropping capture then calls
    // this layer's MouseCaptureLost, and dropping hover recomputes the cursor.
    const bool mouseLost = (options_ & LOB_MOUSE_EVENTS) && !(options & LOB_MOUSE_EVENTS);
    options_ = options;
    if (collection_ && mouseLost) {
        if (collection_->capture_ == this)
            collection_->SetMouseListener(nullptr);
        if (collection_->hover_ == this)
            collection_->SetHover(nullptr);
    }
    // Changed is virtual: positioned layers invalidate only their own area, while others repaint
    // the whole view.
    Changed();
}

void TCustomLayer::SetVisible(bool value) {
    SetLayerOptions(value ? options_ | LOB_VISIBLE : options_ & ~LOB_VISIBLE);
}

void TCustomLayer::SetMouseEvents(bool value) {
    SetLayerOptions(value ? options_ | LOB_MOUSE_EVENTS : options_ & ~LOB_MOUSE_EVENTS);
}

void TCustomLayer::SetCursor(int cursor) {
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    // Only the capturing or hovered layer's cursor is shown (see CurrentCursor), so other layers
    // need no cursor update.
    if (collection_ && (collection_->capture_ == this || collection_->hover_ == this))
        collection_->CursorChanged();
}

bool TCustomLayer::MouseCapture() const {
    return collection_ && collection_->MouseListener() == this;
}

void TCustomLayer::SetMouseCapture(bool value) {
    if (!collection_ || value == MouseCapture())
        return;
    // The early return above means false only releases a capture this layer actually holds.
    collection_->SetMouseListener(value ? this : nullptr);
}

void TCustomLayer::DoPaint(Bitmap32 &buffer) {
    Paint(buffer);
    // OnPaint draws after Paint, on top of the layer's own pixels.
    if (OnPaint)
        OnPaint(*this, buffer);
}

void TCustomLayer::Changed() {
    if (collection_)
        collection_->LayerChangedAll();
}

void TCustomLayer::MouseDown(TMouseButton, TShiftState, int, int) {}
void TCustomLayer::MouseMove(TShiftState, int, int) {}
void TCustomLayer::MouseUp(TMouseButton, TShiftState, int, int) {}

TImage32 *TCustomLayer::Image() const {
    return collection_ ? collection_->Owner() : nullptr;
}

void TCustomLayer::Paint(Bitmap32 &) {}

bool TCustomLayer::DoHitTest(int, int) {
    // A plain layer is hit everywhere, so with mouse events on it takes every point not claimed by
    // a layer above it.
    return true;
}

// --- TPositionedLayer -------------------------------------------------------

TPositionedLayer::TPositionedLayer(TLayerCollection *collection) : TCustomLayer(collection) {}

void TPositionedLayer::SetLocation(const QRectF &location) {
    if (location == location_)
        return;
    // Invalidating before and after the change repaints both the old and the new area, for example
    // when a layer moves from 0,0 to 50,50.
    Changed();
    location_ = location;
    Changed();
}

void TPositionedLayer::SetScaled(bool value) {
    if (value == scaled_)
        return;
    Changed();
    scaled_ = value;
    Changed();
}

// Only scaled layers inside a collection are mapped, corner by corner, through LocalToViewport.
// Others are already in control pixels.
QRectF TPositionedLayer::GetAdjustedLocation() const {
    if (!scaled_ || !LayerCollection())
        return location_;
    const TLayerCollection *c = LayerCollection();
    return QRectF(c->LocalToViewport(location_.topLeft(), true),
                  c->LocalToViewport(location_.bottomRight(), true));
}

void TPositionedLayer::Changed() {
    // With no collection there is no view to repaint. The base Changed is not called, so only this
    // area is invalidated, never the whole view.
    if (!LayerCollection())
        return;
    // One pixel more on each side: outlines are drawn on the rounded edges.
    LayerCollection()->LayerChanged(
        MakeRect(GetAdjustedLocation(), TRectRounding::rrOutside).adjusted(-1, -1, 1, 1));
}

bool TPositionedLayer::DoHitTest(int x, int y) {
    // With closest rounding, 0.4..10.6 becomes 0..11, so x from 0 to 10 hits.
    const QRect r = MakeRect(GetAdjustedLocation());
    return x >= r.left() && x < r.left() + r.width() && y >= r.top() && y < r.top() + r.height();
}

// --- TBitmapLayer -----------------------------------------------------------

TBitmapLayer::TBitmapLayer(TLayerCollection *collection) : TPositionedLayer(collection) {
    // Every change to the bitmap's pixels invalidates the layer's area.
    bitmap_.OnChange = [this] { Changed(); };
}

void TBitmapLayer::Paint(Bitmap32 &buffer) {
    if (bitmap_.Empty())
        return;
    const QRect dst = MakeRect(GetAdjustedLocation());
    // A zero-size location or one outside the buffer draws nothing.
    if (dst.isEmpty() || !dst.intersects(buffer.BoundsRect()))
        return;
    bitmap_.DrawTo(buffer, dst);
}

bool TBitmapLayer::DoHitTest(int x, int y) {
    if (!TPositionedLayer::DoHitTest(x, y))
        return false;
    if (!AlphaHit)
        return true;
    if (bitmap_.Empty())
        return false;
    const QRectF r = GetAdjustedLocation();
    if (r.width() <= 0 || r.height() <= 0)
        return false;
    // The control point is mapped proportionally into the bitmap. For example, a location 200 wide
    // with a bitmap 100 wide maps x = 150 from the left edge to column 75.
    const int bx = static_cast<int>(std::floor((x - r.left()) * bitmap_.Width() / r.width()));
    const int by = static_cast<int>(std::floor((y - r.top()) * bitmap_.Height() / r.height()));
    return AlphaComponent(bitmap_.PixelS(bx, by)) > 0;
}

// --- TLayerCollection -------------------------------------------------------

TLayerCollection::TLayerCollection(TImage32 *owner) : owner_(owner) {}

TLayerCollection::~TLayerCollection() {
    // Clear runs while owner_ is still set, so the repaints from departing layers still reach the
    // view.
    Clear();
    owner_ = nullptr;
}

TCustomLayer *TLayerCollection::Items(int index) const {
    // An index out of range gives null.
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)] : nullptr;
}

int TLayerCollection::IndexOf(const TCustomLayer *layer) const {
    const auto it = std::find(items_.begin(), items_.end(), layer);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool TLayerCollection::Owns(const TCustomLayer *layer) const {
    return std::any_of(owned_.begin(), owned_.end(),
                       [layer](const auto &p) { return p.get() == layer; });
}

TCustomLayer *TLayerCollection::Adopt(std::unique_ptr<TCustomLayer> layer) {
    if (!layer)
        return nullptr;
    TCustomLayer *l = layer.get();
    // Insert runs only for a layer not yet here. The Owns check keeps a single owned_ entry per
    // layer.
    if (l->collection_ != this)
        Insert(l);
    if (!Owns(l))
        owned_.push_back(std::move(layer));
    return l;
}

void TLayerCollection::Delete(TCustomLayer *layer) {
    // A layer that is not adopted is only let go. Remove returns null for it, so nothing is freed.
    const auto it = std::find_if(owned_.begin(), owned_.end(),
                                 [layer](const auto &p) { return p.get() == layer; });
    if (it == owned_.end()) {
        Remove(layer);
        return;
    }
    // The owner is taken out of owned_ before the destructor runs, so owned_ holds no pointer to a
    // layer being destroyed. The destructor's Unlink then removes it from items_.
    std::unique_ptr<TCustomLayer> doomed = std::move(*it);
    owned_.erase(it);
    doomed.reset(); // its destructor leaves the collection
}

void TLayerCollection::Clear() {
    // Top down, each layer still in the collection while it goes.
    while (!items_.empty()) {
        // Each pass removes the current top from items_, either by Delete (the destructor unlinks
        // it) or by Remove, so the loop ends.
        TCustomLayer *top = items_.back();
        if (Owns(top))
            Delete(top);
        else
            Remove(top);
    }
    // Frees any adopted layer that was no longer in items_.
    owned_.clear();
}

void TLayerCollection::Move(TCustomLayer *layer, int index) {
    const int from = IndexOf(layer);
    if (from < 0)
        return;
    // With 3 layers, an index of 10 becomes 2. Erasing first and then inserting at to leaves the
    // layer at index to in the final order.
    const int to = std::clamp(index, 0, Count() - 1);
    if (from == to)
        return;
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, layer);
    LayerChangedAll();
}

void TLayerCollection::Insert(TCustomLayer *layer, int index) {
    if (!layer)
        return;
    if (layer->collection_ == this) {
        // For a layer already here, Insert acts as Move, and −1 means the top.
        Move(layer, index < 0 ? Count() - 1 : index);
        return;
    }
    std::unique_ptr<TCustomLayer> owned;
    // If the other collection had adopted the layer, its ownership is handed back here and kept in
    // owned_ below.
    if (layer->collection_)
        owned = layer->collection_->Remove(layer);
    const int at = index < 0 ? Count() : std::clamp(index, 0, Count());
    items_.insert(items_.begin() + at, layer);
    layer->collection_ = this;
    if (owned)
        owned_.push_back(std::move(owned));
    // This runs after collection_ is set, so the repaint reaches this view.
    layer->Changed();
}

std::unique_ptr<TCustomLayer> TLayerCollection::Remove(TCustomLayer *layer) {
    if (!layer || layer->collection_ != this)
        return nullptr;
    std::unique_ptr<TCustomLayer> handedBack;
    const auto it = std::find_if(owned_.begin(), owned_.end(),
                                 [layer](const auto &p) { return p.get() == layer; });
    if (it != owned_.end()) {
        handedBack = std::move(*it);
        owned_.erase(it);
    }
    // Changed runs while collection_ is still set, so the layer's old area is repainted. Unlink
    // then drops any capture or hover pointing to it.
    layer->Changed();
    Unlink(layer);
    layer->collection_ = nullptr;
    return handedBack;
}

// The destructor also uses this. A layer missing from items_ is tolerated.
void TLayerCollection::Unlink(TCustomLayer *layer) {
    const auto it = std::find(items_.begin(), items_.end(), layer);
    if (it != items_.end())
        items_.erase(it);
    if (capture_ == layer)
        SetMouseListener(nullptr);
    if (hover_ == layer)
        SetHover(nullptr);
    LayerChangedAll();
}

TCustomLayer *TLayerCollection::FindLayerAtPos(int x, int y, quint32 optionsMask) const {
    // Top down, since Paint draws index 0 first. A layer qualifies when its options share any bit
    // with optionsMask.
    for (int i = Count() - 1; i >= 0; --i) {
        TCustomLayer *layer = items_[static_cast<size_t>(i)];
        // Hidden layers take no mouse.
        if (!(layer->options_ & optionsMask) || !layer->Visible())
            continue;
        if (layer->HitTest(x, y))
            return layer;
    }
    return nullptr;
}

TCustomLayer *TLayerCollection::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // The capturing layer takes every press, wherever it lands.
    TCustomLayer *target = capture_ ? capture_ : FindLayerAtPos(x, y);
    // A hit layer without LOB_NO_CAPTURE becomes the listener, so the following moves and the up
    // go to it even outside its area.
    if (target != capture_ && (!target || !(target->options_ & LOB_NO_CAPTURE)))
        SetMouseListener(target);
    if (!target)
        return nullptr;
    // The handle is taken before the handler, which may free the layer. In that case null is
    // returned instead of a dangling pointer.
    const TLayerRef ref(target);
    target->MouseDown(button, shift, x, y);
    return ref.Get();
}

TCustomLayer *TLayerCollection::MouseMove(TShiftState shift, int x, int y) {
    TCustomLayer *target = capture_ ? capture_ : FindLayerAtPos(x, y);
    // During a drag the capturing layer counts as hovered, so its cursor shows.
    SetHover(target);
    if (!target)
        return nullptr;
    const TLayerRef ref(target);
    target->MouseMove(shift, x, y);
    return ref.Get();
}

TCustomLayer *TLayerCollection::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomLayer *target = capture_ ? capture_ : FindLayerAtPos(x, y);
    // The flag makes SetMouseListener skip MouseCaptureLost, because this layer gets MouseUp next.
    // Inside that handler, MouseCapture() is already false.
    if (target && !(target->options_ & LOB_NO_CAPTURE)) {
        releasingOnMouseUp_ = true;
        SetMouseListener(nullptr);
        releasingOnMouseUp_ = false;
    }
    if (!target)
        return nullptr;
    const TLayerRef ref(target);
    target->MouseUp(button, shift, x, y);
    return ref.Get();
}

void TLayerCollection::MouseLeave() {
    SetHover(nullptr);
}

void TLayerCollection::SetMouseListener(TCustomLayer *layer) {
    // A layer from another collection is treated as null.
    if (layer && layer->collection_ != this)
        layer = nullptr;
    if (layer == capture_)
        return;
    // The lost layer is notified only after capture_ and the cursor are updated.
    TCustomLayer *lost = releasingOnMouseUp_ ? nullptr : capture_;
    capture_ = layer;
    if (owner_)
        owner_->CaptureChanged();
    CursorChanged();
    // A layer on its way out (its destructor unlinks it) hears nothing.
    if (lost && lost->alive_)
        lost->MouseCaptureLost();
}

void TLayerCollection::SetHover(TCustomLayer *layer) {
    if (layer == hover_)
        return;
    hover_ = layer;
    CursorChanged();
}

int TLayerCollection::CurrentCursor() const {
    const TCustomLayer *layer = capture_ ? capture_ : hover_;
    // A cursor of 0 defers to the view's own cursor.
    if (layer && layer->Cursor() != 0)
        return layer->Cursor();
    return owner_ ? owner_->Cursor() : 0;
}

TCoordXForm TLayerCollection::XForm() const {
    return owner_ ? owner_->XForm() : TCoordXForm();
}

QPointF TLayerCollection::LocalToViewport(const QPointF &p, bool scaled) const {
    if (!scaled)
        return p;
    const TCoordXForm x = XForm();
    // The result is (p + shift) × scale + ShiftX. For example, with shift 5, scale 2 and ShiftX
    // 10, x = 1 maps to (6) × 2 + 10 = 22. With a reverse scale of 0.5, ViewportToLocal maps 22
    // back to 1.
    return QPointF((p.x() + shift_.x()) * FixedToFloat(x.ScaleX) + x.ShiftX,
                   (p.y() + shift_.y()) * FixedToFloat(x.ScaleY) + x.ShiftY);
}

QPointF TLayerCollection::ViewportToLocal(const QPointF &p, bool scaled) const {
    if (!scaled)
        return p;
    const TCoordXForm x = XForm();
    return QPointF((p.x() - x.ShiftX) * FixedToFloat(x.RevScaleX) - shift_.x(),
                   (p.y() - x.ShiftY) * FixedToFloat(x.RevScaleY) - shift_.y());
}

void TLayerCollection::SetShift(const QPointF &shift) {
    if (shift == shift_)
        return;
    shift_ = shift;
    // Layers renew any control coordinates they keep before the whole view repaints.
    MappingChanged();
    LayerChangedAll();
}

void TLayerCollection::MappingChanged() {
    // A layer's handler may free or move others. Expired handles and layers that left the
    // collection are skipped.
    std::vector<TLayerRef> snapshot(items_.begin(), items_.end());
    for (const TLayerRef &ref : snapshot) {
        TCustomLayer *layer = ref.Get();
        if (layer && layer->collection_ == this)
            layer->MappingChanged();
    }
}

void TLayerCollection::Paint(Bitmap32 &buffer, quint32 mask) {
    // A painting layer may free others: walk a snapshot of weak handles.
    std::vector<TLayerRef> snapshot(items_.begin(), items_.end());
    for (const TLayerRef &ref : snapshot) {
        TCustomLayer *layer = ref.Get();
        // A layer paints when its options share any bit with mask, bottom first.
        if (layer && layer->collection_ == this && (layer->options_ & mask))
            layer->DoPaint(buffer);
    }
}

void TLayerCollection::LayerChanged(const QRect &area) {
    // Without an owner view, change notices are dropped.
    if (owner_)
        owner_->InvalidateRect(area);
}

void TLayerCollection::LayerChangedAll() {
    if (owner_)
        owner_->Changed();
}

void TLayerCollection::CursorChanged() {
    if (owner_)
        owner_->CursorChanged();
}
