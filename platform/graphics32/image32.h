#pragma once
// The image behind every view of the program, without a widget: a bitmap
// shown at a scale and scroll position inside a viewport, the layers over
// it, the paint stages that draw the view into a buffer, and the dispatch of
// mouse and key input to the layers and the view's handlers. A widget (or
// nothing, for off-screen renderings) sets the viewport size, feeds the
// input and shows the buffer; it hears of repaints, geometry and cursor
// changes through the callbacks at the end.
//
// Control coordinates are pixels of the viewport. Bitmap coordinates map to
// them through the 16.16 transformation of TCoordXForm.

#include "platform/graphics32/bitmap32.h"
#include "platform/graphics32/layers.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

// Kinds of paint stage.
inline constexpr quint32 PST_CUSTOM = 1;        // the view's OnPaintStage handler
inline constexpr quint32 PST_CLEAR_BUFFER = 2;  // the whole buffer in the view's colour
inline constexpr quint32 PST_CLEAR_BACKGND = 3; // the buffer outside the bitmap
inline constexpr quint32 PST_DRAW_BITMAP = 4;   // the bitmap stretched into its rectangle
inline constexpr quint32 PST_DRAW_LAYERS = 5;   // layers whose options share a bit with Parameter

struct TPaintStage {
    quint32 Stage = PST_CUSTOM;
    quint32 Parameter = 0;
    bool RunTime = true; // false: the stage is skipped
};

class TPaintStages {
public:
    int Count() const { return static_cast<int>(stages_.size()); }
    TPaintStage &operator[](int index) { return stages_.at(static_cast<size_t>(index)); }
    const TPaintStage &operator[](int index) const {
        return stages_.at(static_cast<size_t>(index));
    }
    TPaintStage &Add(quint32 stage = PST_CUSTOM, quint32 parameter = 0);
    // Index clamped to the list.
    TPaintStage &Insert(int index, quint32 stage = PST_CUSTOM, quint32 parameter = 0);
    void Delete(int index);
    void Clear() { stages_.clear(); }

private:
    std::vector<TPaintStage> stages_;
};

enum class TScaleMode {
    smScale,   // Scale as set
    smStretch, // the bitmap fills the viewport
    smResize,  // the largest size of the bitmap's proportions that fits
    smOptimal, // as smResize, but never larger than the bitmap itself
};

class TImage32 {
public:
    TImage32();
    ~TImage32();

    TImage32(const TImage32 &) = delete;
    TImage32 &operator=(const TImage32 &) = delete;

    // --- Geometry ---------------------------------------------------------
    // After changing the bitmap's pixels call Changed(); change its size
    // through SetBitmapSize, so that the scroll range follows.
    Bitmap32 &Bitmap() { return bitmap_; }
    const Bitmap32 &Bitmap() const { return bitmap_; }
    // False when the bitmap cannot be had (it is then empty).
    bool SetBitmapSize(int width, int height);

    QSize ViewportSize() const { return viewport_; }
    void SetViewportSize(const QSize &size);

    double ScaleX() const { return scaleX_; }
    double ScaleY() const { return scaleY_; }
    // Not positive or not finite: ignored.
    void SetScale(double scale);
    void SetScaleXY(double scaleX, double scaleY);
    TScaleMode ScaleMode() const { return scaleMode_; }
    void SetScaleMode(TScaleMode mode);
    // A bitmap narrower or lower than the viewport is centred in it.
    bool Centered() const { return centered_; }
    void SetCentered(bool value);

    // The scroll position: how far the scaled bitmap is moved left and up,
    // kept between 0 and its overhang beyond the viewport.
    QPoint ScrollPos() const { return scroll_; }
    void SetScrollPos(const QPoint &pos);
    QSize ScrollRange() const;
    // Scrolls so that the bitmap point lies at the control point (as near
    // as the range allows).
    void ScrollToPoint(const QPointF &bitmapPoint, const QPointF &controlPoint);
    void ScrollToCenter(const QPointF &bitmapPoint);

    // The bitmap's rectangle in control pixels (empty without a bitmap).
    QRect GetBitmapRect() const;
    TCoordXForm XForm() const;
    QPoint ControlToBitmap(const QPoint &p) const;
    QPointF ControlToBitmap(const QPointF &p) const;
    QPoint BitmapToControl(const QPoint &p) const;
    QPointF BitmapToControl(const QPointF &p) const;

    // --- Layers and painting ----------------------------------------------
    TLayerCollection &Layers() { return *layers_; }
    const TLayerCollection &Layers() const { return *layers_; }
    TPaintStages &PaintStages() { return stages_; }
    const TPaintStages &PaintStages() const { return stages_; }
    // Call after changing the stage list.
    void StagesChanged() { Changed(); }

    // The colour the buffer is cleared with.
    TColor32 Color = 0xFFFFFFFF;
    qintptr Tag = 0;

    // The buffer as last painted (viewport sized).
    const Bitmap32 &Buffer() const { return buffer_; }
    bool BufferValid() const { return bufferValid_; }
    // Runs the stages into the buffer when something changed since.
    void UpdateBuffer();
    // Runs the stages into Dest with the bitmap mapped onto DestRect (a view
    // of any size), for thumbnails and exports; the view's own state stays.
    void PaintTo(Bitmap32 &dest, const QRect &destRect);

    // Repaint requests; inside BeginUpdate/EndUpdate they are gathered and
    // reported once at the end.
    void Changed();
    void InvalidateRect(const QRect &area);
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // --- Input ------------------------------------------------------------
    // To the layers first, then to the view's handlers with the layer that
    // took the event (null for none or one freed meanwhile).
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void MouseLeave();
    // The handler may set Key to 0 to say it took the key.
    void KeyDown(int &key, TShiftState shift);
    void KeyUp(int &key, TShiftState shift);
    // The view lost the keyboard focus, or another window took the mouse
    // it held: a key or button release may never come.
    void FocusOut();
    void CaptureLost();
    // True when OnMouseWheel took it; otherwise the widget scrolls.
    bool MouseWheel(TShiftState shift, int delta, const QPoint &pos);

    // The view's own cursor, shown where no layer sets one.
    int Cursor() const { return cursor_; }
    void SetCursor(int cursor);
    // The cursor to show now.
    int CurrentCursor() const { return layers_->CurrentCursor(); }
    // Asks the widget to show the current cursor again.
    void CursorChanged();
    // The capturing layer changed: the widget grabs or frees the mouse.
    void CaptureChanged();
    // The widget lost the mouse or the focus while a layer held the capture
    // (another window took it): the layer hears that no mouse-up will come.
    void CancelMouseCapture();

    // --- Handlers of the view's user ---------------------------------------
    using TMouseEvent =
        std::function<void(TImage32 &, TMouseButton, TShiftState, int, int, TCustomLayer *)>;
    using TMouseMoveEvent = std::function<void(TImage32 &, TShiftState, int, int, TCustomLayer *)>;
    using TKeyEvent = std::function<void(TImage32 &, int &, TShiftState)>;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    std::function<void(TImage32 &)> OnMouseLeave;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    std::function<void(TImage32 &)> OnFocusOut;
    std::function<void(TImage32 &)> OnCaptureLost;
    std::function<bool(TImage32 &, TShiftState, int, const QPoint &)> OnMouseWheel;
    // A PST_CUSTOM stage: the buffer and the stage's index in the list.
    std::function<void(TImage32 &, Bitmap32 &, int)> OnPaintStage;
    std::function<void(TImage32 &)> OnResize;

    // --- Callbacks of the widget that shows the view ------------------------
    std::function<void(const QRect &)> OnInvalidate; // control pixels
    std::function<void()> OnGeometryChange;          // scale, scroll, sizes
    std::function<void()> OnCursorChange;
    std::function<void()> OnCaptureChange;

private:
    void GeometryChanged();
    void ExecuteStages(Bitmap32 &dest, const QRect &bitmapRect);
    QRect ComputeBitmapRect() const;
    void ClampScroll();

    Bitmap32 bitmap_;
    Bitmap32 buffer_;
    QSize viewport_;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    TScaleMode scaleMode_ = TScaleMode::smScale;
    bool centered_ = true;
    QPoint scroll_;
    TPaintStages stages_;
    int cursor_ = 0;
    int updateCount_ = 0;
    bool bufferValid_ = false;
    QRect pending_;
    bool geometryPending_ = false;
    // While PaintTo runs, the mapping of its target.
    bool paintToMode_ = false;
    QRect paintToRect_;
    bool painting_ = false;
    std::unique_ptr<TLayerCollection> layers_;
};
