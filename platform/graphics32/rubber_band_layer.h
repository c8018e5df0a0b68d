#pragma once
// A rubber band over an image view: a box with a size, a position, a
// rotation angle and a pivot, with handles on its corners and edges, that
// the mouse moves, resizes and rotates. Resizing goes through a scale on the
// box's base size, kept within limits; moves and handles snap to a bound
// grid layer, rotations to a step. The owner hears of every change with
// the kind of drag that made it.
//
// The box is kept in bitmap pixels (the layer is scaled with the view);
// handles, tolerances and the rotation zone are control pixels. Angles are
// degrees, counter-clockwise as seen on the screen.

#include "platform/graphics32/grid_layer.h"
#include "platform/graphics32/layers.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <array>
#include <functional>

// Hit codes and drag kinds. The numbers are those owners store and compare
// (1 move, 3 to 10 the handles clockwise from the top, 15 rotation).
enum TRBDragState : int {
    rdsNone = 0,
    rdsMoveLayer = 1, // also: the point lies inside the box
    rdsResizeN = 3,
    rdsResizeNE = 4,
    rdsResizeE = 5,
    rdsResizeSE = 6,
    rdsResizeS = 7,
    rdsResizeSW = 8,
    rdsResizeW = 9,
    rdsResizeNW = 10,
    rdsRotate = 15,
};

// Capabilities of the rubber band.
enum TRubberBandOption : unsigned {
    rboAllowCornerResize = 1u << 0,
    rboAllowEdgeResizeH = 1u << 1,   // the left and right edges
    rboAllowEdgeResizeV = 1u << 2,   // the top and bottom edges
    rboAllowMove = 1u << 3,
    rboAllowRotation = 1u << 4,
    rboProportionalCorners = 1u << 5, // corners keep the box's proportions
    rboSymmetricResize = 1u << 6,     // the centre stays, both sides move
    rboShowFrame = 1u << 7,
    rboShowHandles = 1u << 8,
    rboCrossedHandles = 1u << 9,      // handles drawn with a cross
    rboShowRotationSymbol = 1u << 10, // the rotation cursor over the rotation zone
    rboShowLockSymbol = 1u << 11,     // the lock cursor over the box
    rboGridSnap = 1u << 12,           // moves and handles snap to the grid layer
    rboRotationSnap = 1u << 13,       // rotations turn in steps
};
inline constexpr unsigned rboAllowEdgeResize = rboAllowEdgeResizeH | rboAllowEdgeResizeV;
inline constexpr unsigned rboDefaultOptions = rboAllowCornerResize | rboAllowEdgeResize | rboAllowMove |
                                              rboAllowRotation | rboShowFrame | rboShowHandles;

class TRubberBandLayer : public TPositionedLayer {
public:
    explicit TRubberBandLayer(TLayerCollection *collection);

    // --- Geometry (bitmap pixels) --------------------------------------------
    // The base size; the scale goes back to 1.
    QSizeF Size() const { return size_; }
    void SetSize(const QSizeF &size);
    // The top-left corner of the unrotated, scaled box.
    QPointF Position() const { return position_; }
    void SetPosition(const QPointF &position);
    double Angle() const { return angle_; }
    void SetAngle(double degrees);
    // Relative to the scaled box: (0.5, 0.5) turns about the centre.
    QPointF Pivot() const { return pivot_; }
    void SetPivot(const QPointF &pivot);
    double ScaleX() const { return scaleX_; }
    double ScaleY() const { return scaleY_; }
    // Clamped to the limits.
    void SetScaling(double scaleX, double scaleY);
    // Smallest and largest scale on each axis; a minimum is never below
    // one bitmap pixel of size.
    void SetScaleLimits(double minX, double minY, double maxX, double maxY);
    double MinScaleX() const { return minScaleX_; }
    double MinScaleY() const { return minScaleY_; }
    double MaxScaleX() const { return maxScaleX_; }
    double MaxScaleY() const { return maxScaleY_; }
    QSizeF ScaledSize() const { return QSizeF(size_.width() * scaleX_, size_.height() * scaleY_); }
    QPointF Centre() const;
    // Box-local points (0, 0 top-left of the scaled box) to bitmap pixels.
    QTransform BoxToBitmap() const;
    // The four corners in control pixels, clockwise from the top-left.
    std::array<QPointF, 4> ViewCorners() const;

    // --- Behaviour -------------------------------------------------------------
    unsigned Options() const { return options_; }
    void SetOptions(unsigned options);
    bool HasOption(unsigned option) const { return (options_ & option) == option; }
    // Half the side of a handle square, control pixels.
    int HandleSize = 4;
    // How near an edge counts as on it, control pixels.
    int EdgeTolerance = 5;
    // The band around the corner handles, outside the box, that rotates.
    int RotationZone = 14;
    // How far the mouse must go (either axis, control pixels) before a move starts.
    int MoveThreshold = 4;
    // Degrees of one rotation step.
    double RotationStep = 5.0;
    TColor32 FrameColor1 = 0xFFFFFFFF;
    TColor32 FrameColor2 = 0xFF000000;
    // Cursors of the rotation zone and of a locked box.
    int RotationCursor = -3;
    int LockCursor = -18;

    // The grid moves and handles snap to (not owned; may go away).
    void SetGridLayer(TGridLayer *grid) { grid_ = TLayerRef(grid); }
    TGridLayer *GridLayer() const { return static_cast<TGridLayer *>(grid_.Get()); }

    // --- Mouse -------------------------------------------------------------------
    // What the control point hits: none, inside, a handle or the rotation
    // zone. Handles and the zone count only when the options offer them.
    TRBDragState GetHitCode(int x, int y) const;
    // The drag in progress (none between drags; a move not yet started is
    // already a move).
    TRBDragState DragState() const { return dragState_; }
    bool Dragging() const { return dragState_ != rdsNone; }
    // Ends a drag without a mouse-up.
    void CancelDrag();

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseCaptureLost() override;
    void Changed() override;

    // Each change of the geometry by a drag, with its kind.
    std::function<void(TRubberBandLayer &, TRBDragState)> OnChange;

protected:
    bool DoHitTest(int x, int y) override;
    void Paint(Bitmap32 &buffer) override;
    // A drag changed the geometry; calls OnChange.
    virtual void DoChange(TRBDragState kind);
    // The cursor over a hit code.
    int CursorOf(TRBDragState code) const;
    void UpdateCursor(int x, int y);

private:
    struct Snapshot {
        QPointF position;
        double scaleX = 1, scaleY = 1, angle = 0;
    };
    QPointF ToBitmap(int x, int y) const;
    QPointF ToControl(const QPointF &bitmap) const;
    // Box-local of a bitmap point under the given geometry.
    QTransform BoxToBitmapOf(const Snapshot &s) const;
    void ApplyMove(const QPointF &mouse);
    void ApplyResize(const QPointF &mouse);
    void ApplyRotation(const QPointF &mouse);
    void UpdateLocation();
    bool Offers(TRBDragState code) const;

    QSizeF size_{1, 1};
    QPointF position_;
    double angle_ = 0;
    QPointF pivot_{0.5, 0.5};
    double scaleX_ = 1, scaleY_ = 1;
    double minScaleX_ = 0, minScaleY_ = 0;
    double maxScaleX_ = 1e9, maxScaleY_ = 1e9;
    unsigned options_ = rboDefaultOptions;
    TLayerRef grid_;

    TRBDragState dragState_ = rdsNone;
    bool moveStarted_ = false;
    QPoint pressControl_;
    QPointF pressBitmap_;
    Snapshot start_;
};
