#pragma once
// The image editor's tool layers over its picture view: the crop frame, the
// red-eye frame and the straightening guide. They keep their places in
// pixels of the picture as shown (the working bitmap after its corner
// order), while the view shows a smaller copy of it (the preview): the
// layers map between the two themselves.

#include "graphics/imaging/image_properties.h"
#include "platform/graphics32/rubber_band_layer.h"

#include <QPoint>
#include <QRectF>
#include <QSize>

class TImage32;

namespace ImageEdit {

// What the layers need of the editor.
class IImageEditHost {
public:
    virtual ~IImageEditHost() = default;
    // The view that shows the preview.
    virtual TImage32 &View() = 0;
    virtual bool HasPicture() const = 0;
    // The picture as shown, and the working bitmap (stored orientation).
    virtual QSize ShownSize() const = 0;
    virtual QSize WorkingSize() const = 0;
    // A layer moved or changed: the status bar and the commands follow.
    virtual void ToolLayerChanged() = 0;
    // The crop frame's new place: the crop (shown pixels) and where it lies
    // on the preview.
    virtual void CropChanged(const TRect32 &crop, const TRect32 &display) = 0;
};

// Handle sets of the frames.
enum : unsigned { hsCentre = 1, hsSides = 2, hsCorners = 4, hsFrame = 8 };

// A tool layer of the editor (graphics/views has another of this name).
class TToolLayer : public TCustomLayer {
public:
    // Made hidden on the collection.
    TToolLayer(TLayerCollection *collection, IImageEditHost &edit);
    IImageEditHost &Edit() const { return edit_; }
    // Called when the preview changed size.
    virtual void PreviewChanged() {}

private:
    IImageEditHost &edit_;
};

// A frame on the picture with handles, kept on the picture while dragged.
class TRubberBandToolLayer : public TRubberBandLayer {
public:
    // Made hidden at Rect (shown pixels).
    TRubberBandToolLayer(TLayerCollection *collection, IImageEditHost &edit, const QRectF &rect);
    IImageEditHost &Edit() const { return edit_; }

    // The frame in pixels of the picture as shown.
    QRectF PictureRect() const { return pictureRect_; }
    void SetPictureRect(const QRectF &rect);
    // Preview pixels per picture pixel on each axis.
    QPointF PreviewScale() const;
    // Picture pixels: the smallest frame.
    void SetMinimumSize(int width, int height);
    unsigned Handles() const { return handles_; }
    void SetHandles(unsigned handles);
    bool AspectRatioLocked() const { return locked_; }
    void SetAspectRatioLocked(bool value);
    // The preview changed size: the frame is placed again from PictureRect.
    void PreviewChanged();

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
    void Paint(Bitmap32 &buffer) override;
    void DoChange(TRBDragState kind) override;
    // The geometry changed (PictureRect is current).
    virtual void PictureRectChanged() {}

private:
    void Place();
    void UpdateOptions();

    IImageEditHost &edit_;
    QRectF pictureRect_;
    QRectF dragStart_;
    QSize minimum_{1, 1};
    unsigned handles_ = hsCentre | hsSides | hsCorners | hsFrame;
    bool locked_ = false;
    bool placing_ = false;
};

// The crop frame: its place is the record's crop.
class TViewLayer : public TRubberBandToolLayer {
public:
    // The crop minimum of the size fields, smaller on a smaller picture.
    static constexpr int kMinimumSize = 32;
    TViewLayer(TLayerCollection *collection, IImageEditHost &edit, const TRect32 &crop, bool locked);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
    void PictureRectChanged() override;
};

// The red-eye selection.
class TRedEyeLayer : public TRubberBandToolLayer {
public:
    static constexpr int kMinimumSize = 20;
    TRedEyeLayer(TLayerCollection *collection, IImageEditHost &edit);
};

// The straightening guide: two lines across the picture through a point.
class TRotationLayer : public TToolLayer {
public:
    TRotationLayer(TLayerCollection *collection, IImageEditHost &edit);
    // Shown pixels.
    QPoint GuidePoint() const { return point_; }
    void SetGuidePoint(const QPoint &point);

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
    bool DoHitTest(int x, int y) override;
    void Paint(Bitmap32 &buffer) override;

private:
    void Follow(int x, int y);

    QPoint point_;
    bool tracking_ = false;
};

} // namespace ImageEdit
