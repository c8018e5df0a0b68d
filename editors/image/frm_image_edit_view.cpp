// The picture view of the image editor: the preview, the tool layers over
// it and the paint stages (checkerboard, crop dimming, straightening preview).

#include "editors/image/frm_image_edit.h"

#include "controls/views/img_view32.h"
#include "document/elements/image_object.h"
#include "core/util/geometry.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_orientation.h"
#include "ui_frm_image_edit.h"

#include <cmath>

namespace {

// Two rows of the checkerboard behind the picture, 8 pixels a cell.
const Bitmap32 &CheckerRows() {
    static const Bitmap32 rows = [] {
        Bitmap32 b(4096, 16);
        CheckerboardFill(b, 0xFFFFFFFF, 0xFFCCCCCC, 4);
        return b;
    }();
    return rows;
}

} // namespace

// Gives the current tool layer as a rubber band frame, or null when there is no tool layer or it
// is of another kind such as the rotation layer; the crop and red-eye layers both qualify, since
// they derive from TRubberBandToolLayer.
ImageEdit::TRubberBandToolLayer *TfrmImageEdit::FrameLayer() const {
    return dynamic_cast<ImageEdit::TRubberBandToolLayer *>(toolLayer_.get());
}

ImageEdit::TRotationLayer *TfrmImageEdit::RotationLayer() const {
    return dynamic_cast<ImageEdit::TRotationLayer *>(toolLayer_.get());
}

// The old layer is destroyed before the new one is built. An unknown Kind leaves no layer and
// records tlNone. The layer constructors start hidden and without mouse events, so the layer is
// shown and made clickable here only when a picture is loaded.
void TfrmImageEdit::SetToolLayer(int Kind) {
    toolLayer_.reset();
    toolKind_ = Kind;
    TLayerCollection &layers = View().Layers();
    switch (Kind) {
    case tlCrop:
        toolLayer_ = std::make_unique<ImageEdit::TViewLayer>(&layers, *this, props_.CropRect, props_.ExtraFlag);
        break;
    case tlRedEye:
        toolLayer_ = std::make_unique<ImageEdit::TRedEyeLayer>(&layers, *this);
        break;
    case tlRotation:
        toolLayer_ = std::make_unique<ImageEdit::TRotationLayer>(&layers, *this);
        break;
    default:
        toolKind_ = tlNone;
        break;
    }
    if (toolLayer_) {
        toolLayer_->SetVisible(HasPicture());
        toolLayer_->SetMouseEvents(HasPicture());
    }
    UpdateStatus();
    View().Changed();
}

// The Parameter numbers select the cases of ImagePaintStage: 0 paints the checkerboard, 1 dims the
// area outside the crop over the drawn bitmap, and 2 draws the straightened preview in place of
// the bitmap. Any other Mode keeps the current stages and paintMode_ and only repaints.
void TfrmImageEdit::SetPaintStages(int Mode) {
    TPaintStages &stages = View().PaintStages();
    if (Mode == pmNormal || Mode == pmRotation) {
        paintMode_ = Mode;
        stages.Clear();
        stages.Add(PST_CLEAR_BUFFER);
        stages.Add(PST_CUSTOM, 0);
        if (Mode == pmNormal) {
            stages.Add(PST_DRAW_BITMAP);
            stages.Add(PST_CUSTOM, 1);
        } else {
            stages.Add(PST_CUSTOM, 2);
        }
        stages.Add(PST_DRAW_LAYERS, LOB_VISIBLE);
        View().StagesChanged();
    }
    View().Changed();
}

void TfrmImageEdit::ImagePaintStage(Bitmap32 &Buffer, int StageIndex) {
    if (Buffer.Empty())
        return;
    const QRect rect = View().GetBitmapRect();
    const QRect clip = rect.intersected(Buffer.BoundsRect());
    if (clip.isEmpty())
        return;
    switch (View().PaintStages()[StageIndex].Parameter) {
    case 0: {
        const Bitmap32 &rows = CheckerRows();
        // The width is capped at the pattern's 4096 pixels, so any part of a wider clip keeps the
        // cleared buffer.
        const int width = std::min(clip.width(), rows.Width());
        for (int y = clip.top(); y <= clip.bottom(); ++y) {
            // The row phase is anchored at the picture's top, so the pattern moves with the
            // picture. Offsets 0..7 use row 0, 8..15 use row 8 and 16..23 use row 0 again.
            const TColor32 *pattern = rows.ScanLine(((y - rect.top()) / 8) % 2 ? 8 : 0);
            std::copy(pattern, pattern + width, Buffer.ScanLine(y) + clip.left());
        }
        break;
    }
    case 1: {
        const auto *layer = FrameLayer();
        // Nothing is dimmed while the frame is dragged; TViewLayer::MouseUp repaints so the
        // dimming comes back on release.
        if (toolKind_ != tlCrop || !layer || !layer->Visible() || layer->Dragging())
            break;
        const QRect crop = MakeRect(layer->GetAdjustedLocation()).intersected(rect);
        // A crop that covers the whole picture leaves nothing to dim.
        if (crop.contains(rect))
            break;
        // A single blended pixel of translucent colour is drawn into each band below.
        Bitmap32 shade(1, 1);
        shade.Clear(0x60000090);
        shade.DrawMode = TDrawMode::dmBlend;
        // The bands do not overlap. The top and bottom bands span the full width, and the left and
        // right bands span only the crop's rows. A crop touching an edge gives an inverted band:
        // with rect.top() 0 and crop.top() 0, the top band ends at row -1 and is skipped as
        // invalid.
        const QRect parts[] = {
            QRect(QPoint(rect.left(), rect.top()), QPoint(rect.right(), crop.top() - 1)),
            QRect(QPoint(rect.left(), crop.bottom() + 1), QPoint(rect.right(), rect.bottom())),
            QRect(QPoint(rect.left(), crop.top()), QPoint(crop.left() - 1, crop.bottom())),
            QRect(QPoint(crop.right() + 1, crop.top()), QPoint(rect.right(), crop.bottom())),
        };
        for (const QRect &part : parts)
            if (part.isValid() && !part.isEmpty())
                shade.DrawTo(Buffer, part.intersected(clip));
        break;
    }
    case 2: {
        // The rotated preview is stretched with linear filtering over the same rectangle the plain
        // bitmap would fill.
        const QImage turned = RotatedPreview();
        if (turned.isNull())
            break;
        Bitmap32 picture(turned);
        picture.DrawMode = TDrawMode::dmBlend;
        picture.StretchFilter = TStretchFilter::sfLinear;
        picture.DrawTo(Buffer, rect);
        break;
    }
    default:
        break;
    }
}

QImage TfrmImageEdit::RotatedPreview() {
    const Ui::TfrmImageEdit &u = *ui_;
    // The angle is the sum of the coarse and fine fields.
    const double angle = u.seditFRotate->GetValue() + u.seditFRotateFine->GetValue();
    const bool fill = u.chkbFFit->isChecked();
    const Bitmap32 &shown = View().Bitmap();
    if (shown.Empty() || !std::isfinite(angle))
        return {};
    // The cache key holds the angle to four decimals (7.25 gives "7.2500"), the fill choice and
    // renderCount_. RenderPreview increments renderCount_, so each new preview invalidates the
    // cache.
    const QString key = QStringLiteral("%1|%2|%3").arg(angle, 0, 'f', 4).arg(fill).arg(renderCount_);
    if (key != rotatedKey_) {
        // The preview turns exactly as the result will: the same routine on
        // the picture as shown.
        rotated_.Assign(shown);
        // A failed turn caches an empty bitmap under the key, so it is not retried until an input
        // changes, and the caller gets a null image.
        if (!RotateBitmap32(rotated_, fill, false, float(angle)))
            rotated_.SetEmpty();
        rotatedKey_ = key;
    }
    return rotated_.Image();
}

void TfrmImageEdit::ImageResize() {
    // Nothing is rebuilt while guard_ or loading_ is set.
    if (guard_ || loading_ || !HasPicture())
        return;
    RebuildPreview();
    UpdateStatus();
}

void TfrmImageEdit::RebuildPreview() {
    if (!HasPicture()) {
        preview_.SetEmpty();
        View().SetBitmapSize(0, 0);
        View().Changed();
        return;
    }
    const QSize viewport = View().ViewportSize();
    const QSize shown = ShownSize();
    // The shown size is fitted into the viewport. Each box side is at least 1, and so is the
    // result.
    QSize fit = FitSizeInBox(shown.width(), shown.height(), std::max(1, viewport.width()), std::max(1, viewport.height()));
    if (fit.width() <= 0 || fit.height() <= 0)
        fit = QSize(1, 1);
    fit = fit.expandedTo(QSize(1, 1));
    // working_ is resampled in its stored, unturned shape, so a quarter turn swaps the sides. For
    // example, a fit of 200x300 for a turned picture is resampled at 300x200, and RenderPreview's
    // orientation step turns it back.
    const QSize stored = IsQuarterTurned(props_.CornerOrder) ? fit.transposed() : fit;
    if (!working_->Resampled(stored.width(), stored.height(), TStretchFilter::sfNearest, preview_))
        preview_.SetEmpty();
    RenderPreview();
}

void TfrmImageEdit::RenderPreview() {
    TImage32 &view = View();
    if (preview_.Empty()) {
        view.SetBitmapSize(0, 0);
        view.Changed();
        return;
    }
    Bitmap32 picture;
    picture.Assign(preview_);
    TFBImageProperties p = GetProperties();
    // Only the orientation is applied first, so the bitmap size set below is the displayed one.
    ApplyImageProperties(picture, p, ipOrientationOnly);
    view.BeginUpdate();
    // The crop frame finds its place on the preview's new size before the
    // picture shows: the record's display rectangle is the one of this size.
    view.SetBitmapSize(picture.Width(), picture.Height());
    // This invalidates RotatedPreview's cached turn.
    ++renderCount_;
    if (auto *layer = FrameLayer())
        layer->PreviewChanged();
    // The page and the print draw the picture without the record's mask or
    // frame (frames are the element's layout effects): so does the preview.
    ApplyImageProperties(picture, p, ipNoOrientation | ipNoMaskFrame);
    view.Bitmap().Assign(picture);
    view.EndUpdate();
    view.Changed();
}
