#pragma once
// Mouse tools that lie over a whole image view: TToolLayer takes every
// mouse event over the view; TZoomLayer steps through a list of zoom levels
// on clicks, zooms to a rubber band on drags and tells its owner the zoom
// and the point to keep in place through OnChange.

#include "platform/graphics32/layers.h"

#include <QPoint>
#include <QVector>

#include <functional>

// Coordinates not set hold this on both axes.
inline constexpr int kUnsetCoordinate = -2147483647;

// The program's cursors of the zoom tool.
inline constexpr int crZoomIn = 315;
inline constexpr int crZoomOut = 316;
inline constexpr int crZoomNone = 317;

class TToolLayer : public TPositionedLayer {
public:
    explicit TToolLayer(TLayerCollection *collection);

    bool Active() const { return active_; }
    // Deactivating saves the cursor and shows 349, which no cursor is
    // registered under, so the default shows; activating brings it back.
    virtual void SetActive(bool value);
    // Shows the cursor that fits the keys held (asks the view to show it).
    virtual void UpdateCursor(TShiftState shift);

    // Bitmap coordinates of the mouse; a plain position has Right and
    // Bottom unset.
    const TRect &MouseInfo() const { return mouseInfo_; }
    void SetMouseInfo(const TRect &info);
    void SetMouseInfo(const QPoint &position);

    std::function<void(TToolLayer &)> OnMouseInfo;
    std::function<void(TToolLayer &)> OnChange;

protected:
    bool DoHitTest(int x, int y) override;
    // The control point in bitmap pixels (16.16, rounded down).
    QPoint ToBitmap(int x, int y) const;
    void FireChange();

    bool dragging_ = false;

private:
    bool active_ = true;
    int savedCursor_ = 0;
    TRect mouseInfo_{kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate};
};

class TZoomLayer : public TToolLayer {
public:
    explicit TZoomLayer(TLayerCollection *collection);

    double Zoom() const { return zoom_; }
    double LevelIndex() const { return levelIndex_; }
    const QVector<double> &ZoomLevels() const { return levels_; }
    // Mode 0: click zooms in, Ctrl+click out, drag to a band; 1: as 0 and a
    // right click zooms out; 2: click or drag zooms in only; 3: every left
    // click zooms out.
    quint8 Mode = 0;
    // Where the owner keeps the picture in place when it applies the zoom.
    QPoint ZoomCenterBitmap{kUnsetCoordinate, kUnsetCoordinate};
    QPoint ZoomCenterControl{kUnsetCoordinate, kUnsetCoordinate};

    // Ascending percents; an empty list is ignored. The level index is
    // placed anew; a zoom outside the new list is clamped into it.
    void SetZoomLevels(const QVector<double> &levels);
    // Clamped to the first and last level; the level index is the level's
    // position, or between two levels the lower one's + 0.5.
    void SetZoom(double zoom);
    bool CanZoom(bool zoomIn) const;
    // The zoom at which the bitmap fits the view less Margin on each side.
    void ZoomToFit(int margin);

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void UpdateCursor(TShiftState shift) override;

    bool Dragging() const { return dragging_; }
    bool BandActive() const { return bandActive_; }

protected:
    void Paint(Bitmap32 &buffer) override;

private:
    void StepIn(int x, int y);
    void StepOut(int x, int y);
    void ApplyStep(double level, int x, int y);
    bool IsWhole() const;
    // The level's position, or between two levels the lower one's + 0.5.
    double IndexOfZoom(double zoom) const;

    QPoint dragStart_{kUnsetCoordinate, kUnsetCoordinate};
    bool bandActive_ = false;
    double zoom_ = 100;
    double levelIndex_ = -1;
    QVector<double> levels_{25, 50, 100, 150, 200, 300, 500};
};
