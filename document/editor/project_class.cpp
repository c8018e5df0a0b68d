#include "document/editor/project_class.h"

#include "core/i18n/language_source.h"
#include "core/util/numbers.h"
#include "core/util/units.h"
#include "document/elements/fb_objects.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// TZuGrid

TZuGrid::TZuGrid(TZuProject *Project) : project_(Project) {}

void TZuGrid::SetAlign(bool Value) {
    if (align_ == Value)
        return;
    align_ = Value;
    Update();
    UpdateRotationSnap();
}

void TZuGrid::SetColor(TColor32 Value) {
    if (color_ == Value)
        return;
    color_ = Value;
    Update();
}

void TZuGrid::SetGridLayer(TGridLayer *Layer) {
    gridLayer_ = Layer;
    Update();
}

void TZuGrid::SetOrigin(const QPointF &MM) {
    originMM_ = MM;
    originPx_ = QPointF(MMToPixels(WorkingResolution, MM.x()), MMToPixels(WorkingResolution, MM.y()));
    Update();
}

void TZuGrid::SetSize(float MM) {
    if (sizeMM_ == MM)
        return;
    sizeMM_ = MM;
    Update();
}

void TZuGrid::SetRotationSnap(float Degrees) {
    if (rotationSnap_ == Degrees)
        return;
    rotationSnap_ = Degrees;
    UpdateRotationSnap();
}

void TZuGrid::SetStyle(quint8 Value) {
    if (style_ == Value)
        return;
    style_ = Value;
    Update();
}

void TZuGrid::SetTransformationLayer(TCustomLayer *Layer) {
    transformationLayer_ = Layer;
    UpdateRotationSnap();
}

void TZuGrid::SetVisible(bool Value) {
    if (visible_ == Value)
        return;
    visible_ = Value;
    Update();
}

void TZuGrid::Update() {
    if (!gridLayer_)
        return;
    gridLayer_->SetStyle(style_ == 0 ? TGridStyle::gsLines : TGridStyle::gsDots);
    sizePx_ = static_cast<float>(sizeMM_ / 25.4 * WorkingResolution);
    if (!(sizePx_ >= 1.0f))
        sizePx_ = 1.0f;
    gridLayer_->SetGridSize(sizePx_);
    gridLayer_->SetOrigin(originPx_);
    snapDistance_ = std::min(RoundHalfEvenInt(gridLayer_->GridSize() / 4), 10);
    gridLayer_->SetSnapThreshold(std::max(snapDistance_, 1));
    gridLayer_->SetGridColor(color_);
    // Snapping to guides stays as the layer has it.
    const unsigned both = soSnapBorders | soSnapGrid;
    gridLayer_->SetSnapOptions(align_ ? (gridLayer_->SnapOptions() | both)
                                      : (gridLayer_->SnapOptions() & ~both));
    Changed();
}

void TZuGrid::UpdateRotationSnap() {
    if (auto *frame = dynamic_cast<TRotationSnapLayer *>(transformationLayer_))
        frame->SetRotationSnap(rotationSnap_, align_);
}

void TZuGrid::PaintClipped(Bitmap32 &Buffer) {
    if (!visible_ || !gridLayer_)
        return;
    QRect clip = Buffer.BoundsRect();
    if (!clipRect_.IsEmpty()) {
        const TCoordXForm xf = gridLayer_->LayerCollection() ? gridLayer_->LayerCollection()->XForm()
                                                             : TCoordXForm();
        const auto mapX = [&](double x) {
            return RoundHalfEvenInt(static_cast<double>(xf.ScaleX) * x / 65536.0 + xf.ShiftX);
        };
        const auto mapY = [&](double y) {
            return RoundHalfEvenInt(static_cast<double>(xf.ScaleY) * y / 65536.0 + xf.ShiftY);
        };
        const int left = mapX(MeasureToPixels(mcMillimetre, WorkingResolution, clipRect_.Left));
        const int top = mapY(MMToPixels(WorkingResolution, clipRect_.Top));
        const int right = mapX(MMToPixels(WorkingResolution, clipRect_.Right));
        const int bottom = mapY(MMToPixels(WorkingResolution, clipRect_.Bottom));
        // Right and bottom are exclusive edges.
        clip = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(clip);
        if (clip.isEmpty())
            return;
    }
    gridLayer_->PaintClipped(Buffer, clip);
}

void TZuGrid::Changed() {
    if (project_ && project_->UpdateLock == 0)
        project_->RepaintView();
}

// ---------------------------------------------------------------------------
// TZuProject

TZuProject::TZuProject(TImage32 *View, TLayerCollection *LayerCollection)
    : TPositionedLayer(LayerCollection), Grid(std::make_unique<TZuGrid>(this)), View(View) {}

TZuProject::~TZuProject() = default;

void TZuProject::SetCancel(bool Value) { Cancel = Value; }

void TZuProject::BeginUpdate() { ++UpdateLock; }

void TZuProject::EndUpdate() {
    if (UpdateLock > 0)
        --UpdateLock;
    if (UpdateLock == 0)
        RepaintView();
}

bool TZuProject::Save(const QString &, const QString &, const QString &) { return true; }

void TZuProject::Redo() { UndoState = 1; }

void TZuProject::Undo() { UndoState = 2; }

void TZuProject::UpdateLanguage() {
    if (TLanguageSource *source = ObjectsLanguageSource())
        source->ReloadLanguage();
}

QString TZuProject::GetFormatCode() const { return QString::number(FormatNumber); }

QString TZuProject::GetFormatSubCode() const { return QString::number(FormatSubNumber); }

QString TZuProject::GetProductCode() const {
    if (ProductNumber == NoProduct)
        return {};
    return QStringLiteral("%1").arg(static_cast<quint32>(ProductNumber), 2, 16, QLatin1Char('0')).toUpper();
}

void TZuProject::SetProductCode(const QString &Text) {
    qint32 v = 0;
    ProductNumber = ParseIntText(QString(QLatin1Char('$') + Text), v) ? v : NoProduct;
}

void TZuProject::Changed(quint32 Parts, qint32 Detail) {
    if (OnChange)
        OnChange(*this, Parts, Detail);
}

void TZuProject::SetModified(bool Value, quint32 Parts, qint32 Detail) {
    Modified = Value;
    if (UpdateLock == 0 && OnChange)
        OnChange(*this, Parts, Detail);
}

void TZuProject::RepaintView() {
    if (View)
        View->Changed();
}
