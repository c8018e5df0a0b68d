#pragma once
// The snap grid of a view: lines or dots at a spacing from an origin, both
// in bitmap pixels, painted over the bitmap's rectangle; and the snapping of
// points to the grid and to the bitmap's edges within a distance. The
// layer takes no mouse; it is painted where the view's owner wants it (in
// the layer order, or clipped into another layer's drawing).

#include "platform/graphics32/layers.h"

#include <QPointF>

enum class TGridStyle { gsLines, gsDots };

// Snap options.
inline constexpr unsigned soSnapBorders = 1; // the bitmap's edges
inline constexpr unsigned soSnapGrid = 2;    // the grid lines

class TGridLayer : public TCustomLayer {
public:
    explicit TGridLayer(TLayerCollection *collection);

    double GridSize() const { return size_; }
    // Below 1 pixel (or not a number) the spacing is 1.
    void SetGridSize(double size);
    QPointF Origin() const { return origin_; }
    void SetOrigin(const QPointF &origin);
    TColor32 GridColor() const { return color_; }
    void SetGridColor(TColor32 color);
    TGridStyle Style() const { return style_; }
    void SetStyle(TGridStyle style);
    // How near (in bitmap pixels) a point must come to snap; at least 1.
    int SnapThreshold() const { return threshold_; }
    void SetSnapThreshold(int pixels);
    unsigned SnapOptions() const { return snapOptions_; }
    void SetSnapOptions(unsigned options);

    // Bitmap coordinates; true when the value moved.
    bool SnapX(double &x) const;
    bool SnapY(double &y) const;
    bool Snap(QPointF &point) const;

    // The grid inside Clip (control pixels) of the buffer.
    void PaintClipped(Bitmap32 &buffer, const QRect &clip);

protected:
    void Paint(Bitmap32 &buffer) override;
    bool DoHitTest(int x, int y) override;

private:
    bool SnapAxis(double &v, double origin, double extent) const;

    double size_ = 5.0;
    QPointF origin_;
    TColor32 color_ = 0x20000000;
    TGridStyle style_ = TGridStyle::gsLines;
    int threshold_ = 8;
    unsigned snapOptions_ = soSnapGrid;
};
