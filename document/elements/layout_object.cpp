/*
 * Places one page element as a bitmap layer and keeps its geometry, state and record in step. The
 * centre (X, Y) is kept in millimetres relative to the element's page, with Width, Height and
 * Angle. LoadFromIni and SaveToIni convert these to and from the record's "position", "state",
 * transparency, index and script keys. UpdateTransformation turns the geometry into
 * Transformation, which maps box pixels to the view, and into the four fixed-point Outline
 * corners. Hit tests, repaint areas and painting aids read those corners. SetGeometry and the
 * handle, mirror and move operations change the geometry and then refresh the record, the warnings
 * and the repainted areas. The element owns its effect manager and also paints placeholder text
 * and warning icons for empty boxes.
 */
#include "document/elements/layout_object.h"

#include "core/diagnostics/debug_log.h"
#include "core/startup/environment.h"
#include "core/util/geometry.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "core/util/units.h"
#include "document/editor/fb_edit.h"
#include "document/editor/fb_script.h"
#include "document/elements/fb_objects.h"
#include "document/elements/polygons.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "document/model/single_page.h"
#include "platform/gdiplus/gdiplus.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

// Record key names used only here.
const QString kState = QStringLiteral("state");
const QString kScript = QStringLiteral("script");
const QString kTransparency = QStringLiteral("transparency");
const QString kOffset = QStringLiteral("offset");

// The state bits the "state" key controls; loading replaces just these and keeps every other
// state.
constexpr TFBLayoutObjectStates kLoadedStates =
    StateBit(losFixedPosition) | StateBit(losSuperFixedPosition) | StateBit(losFixedSize) |
    StateBit(losFixedAspectRatio);

QPointF FixedToPoint(const TFixedPoint &p) { return {FixedToFloat(p.X), FixedToFloat(p.Y)}; }

// Rounds to the nearest whole pixel, halves to even.
int RoundPx(double v) { return static_cast<int>(std::nearbyint(v)); }

// The image draws through the view; without one there is nothing to repaint.
void RepaintArea(TLayerCollection *Layers, const QRect &Area) {
    if (Layers)
        Layers->LayerChanged(Area);
}

} // namespace

// Millimetres to working pixels: at 300 per inch, 25.4 mm gives 300.
double ViewPx(double MM) { return MM / 25.4 * WorkingResolution; }

// Callers pass 1 for the first ";" field; a missing field reads as 0.
float PositionField(const QString &Text, int N) { return static_cast<float>(ReadNumberField(Text, N, 0)); }

TFBLayoutObject::TFBLayoutObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                                 TLayerCollection *Collection)
    : TBitmapLayer(Collection), Edit(Edit), Ini(Ini), LayerMode(LayerMode) {
    // Four corners, filled by UpdateTransformation.
    Outline = QList<TFixedPoint>(4);
    EffectManager = std::make_unique<TFBLayoutEffectManager>(this);
    StringFormat.SetAlignment(gdip::StringAlignment::Center);
    StringFormat.SetLineAlignment(gdip::StringAlignment::Center);
    SetScaled(true);
}

TFBLayoutObject::~TFBLayoutObject() {
    // The editor is reached only through this cast, so hosts that are not editors need no cleanup.
    if (TFBEdit *e = Editor()) {
        // The editor never keeps a pointer to a freed element.
        if (e->Selected == this)
            e->Selected = nullptr;
        if (e->Hover.Object == this)
            e->Hover = {};
    }
}

TFBEdit *TFBLayoutObject::Editor() const { return dynamic_cast<TFBEdit *>(Edit); }

int TFBLayoutObject::SpreadIndex() const {
    const TFBEdit *e = Editor();
    if (!e || !Ini || !Ini->Page)
        return -1;
    // Index of the first spread that shows the element's page on either side, or -1.
    for (size_t i = 0; i < e->Spreads.size(); ++i) {
        const TFBSpreadPlace p = e->Spreads[i]->Place();
        if (p.LeftPage == Ini->Page || p.RightPage == Ini->Page)
            return static_cast<int>(i);
    }
    return -1;
}

bool TFBLayoutObject::OnRightPage() const {
    return Ini && Ini->Page && Ini->Page->GetSpread().RightPage == Ini->Page;
}

const TFBBookPart *TFBLayoutObject::PagePart() const {
    const TFBEdit *e = Editor();
    if (!e || !Ini || !Ini->Page)
        return nullptr;
    // Clamped so a spread part outside 0..3 still indexes the four book parts.
    const int part = std::clamp(Ini->Page->GetSpread().Part, 0, 3);
    return &e->BookFormat.Parts[static_cast<size_t>(part)];
}

QRectF TFBLayoutObject::PageViewRect() const {
    const TFBBookPart *p = PagePart();
    // The page's rectangle in spread millimetres begins at the page offset and is mapped to view
    // pixels.
    return p ? SpreadToView().mapRect(QRectF(GetPageOffset(), 0, p->Width, p->Height)) : QRectF();
}

// ---------------------------------------------------------------------------
// Virtual operations

void TFBLayoutObject::SetTransparency(int Value) {
    Transparency = Value;
    if (Ini)
        Ini->WriteValue(kTransparency, Value);
}

QRectF TFBLayoutObject::GetBoundsRect() const {
    const QPointF c = GetSpreadPosition();
    // Axis-aligned bounds of the turned box around its spread-coordinate centre.
    return RotatedRectBounds(Angle, Width, Height, static_cast<float>(c.x()), static_cast<float>(c.y()));
}

void TFBLayoutObject::GetInitialSize(float &, float &) const {}

void TFBLayoutObject::GetMaxSize(float &W, float &H) const {
    // 2^31: no practical upper size.
    W = 2147483648.0f;
    H = 2147483648.0f;
}

void TFBLayoutObject::GetMinSize(float &W, float &H) const {
    W = 10;
    H = 10;
}

QString TFBLayoutObject::GetStatusText() const {
    // Three ";"-separated parts: position relative to the page corner (the frame's centre while
    // framed), size and angle.
    QPointF c = GetSpreadPosition();
    if (Frame)
        c = Frame->FrameCentre();
    QPointF corner;
    if (const TFBEdit *e = Editor()) {
        TFBPageGeometry g;
        e->GetPageGeometry(g);
        corner = g.PageCorner;
    }
    const auto text = [](double mm) {
        QString t;
        MMToMeasureText(CurrentMeasure, WorkingResolution, 2, t, mm);
        return t;
    };
    const QString unit = CurrentMeasureUnit;
    return QStringLiteral(" %1 / %2 %3").arg(text(c.x() - corner.x()), text(c.y() - corner.y()), unit) +
           u';' + QStringLiteral(" %1 x %2 %3").arg(text(Width), text(Height), unit) + u';' +
           QStringLiteral(" %1°").arg(FloatToFixedDot(Angle, 2));
}

bool TFBLayoutObject::HitTestContent(int, int) const { return true; }

bool TFBLayoutObject::LoadFromIni(const QString &) {
    if (!Ini)
        return false;
    // Normalising first rewrites transparency and link keys in plain form before they are read.
    NormalizeIni();
    Ini->UpdateDataWarnings();
    bool hasScript = false;
    QString scriptFlag;
    try {
        // Keys apply in record order, so a script's result can build on the position read before
        // it.
        for (int i = 0; i < Ini->Keys.Count(); ++i) {
            QString name, value;
            Ini->Keys.GetPair(i, name, value);
            if (name == objectkeys::Position) {
                const QStringList f = value.split(u';');
                TFBPageGeometry g;
                if (const TFBEdit *e = Editor())
                    e->GetPageGeometry(g);
                // An empty X or Y field centres the box on the page: ";;40;30;0" gives the page
                // centre with a 40 x 30 box.
                X = f.value(0).isEmpty() ? g.PageWidth / 2 : PositionField(value, 1);
                Y = f.value(1).isEmpty() ? g.PageHeight / 2 : PositionField(value, 2);
                Width = PositionField(value, 3);
                Height = PositionField(value, 4);
                Angle = PositionField(value, 5);
            } else if (name == kState) {
                // Bits: 1 fixed position, 2 fixed size, 4 fixed aspect ratio, 8 super-fixed; 5
                // gives fixed position and fixed aspect ratio.
                qint32 v = 0;
                if (!ParseIntText(value, v))
                    v = 0;
                TFBLayoutObjectStates s = States & ~kLoadedStates;
                if (v & 1)
                    s |= StateBit(losFixedPosition);
                if (v & 8)
                    s |= StateBit(losSuperFixedPosition);
                if (v & 2)
                    s |= StateBit(losFixedSize);
                if (v & 4)
                    s |= StateBit(losFixedAspectRatio);
                States = s;
            } else if (name == objectkeys::Index) {
                qint32 v = 0;
                if (LayerCollection() && ParseIntText(value, v))
                    LayerCollection()->Move(this, v);
            } else if (name == kScript) {
                hasScript = true;
                // The value is "flag;call"; only the text after the first ";" is called.
                scriptFlag = value.section(u';', 0, 0);
                const QString call = value.section(u';', 1);
                TFBEdit *e = Editor();
                if (e && e->ScriptEngine && !call.isEmpty()) {
                    QVariant result;
                    if (e->ScriptEngine->CallFunction(call, result))
                        ApplyScriptResult(result.toString().toUtf8());
                }
            }
        }
        qint32 t = 255;
        if (!ParseIntText(Ini->ReadString(kTransparency), t))
            t = 255;
        SetTransparency(t);
        // The script key survives only when a script was present with a flag other than "0".
        if (!hasScript || scriptFlag == QLatin1String("0"))
            Ini->DeleteKey(kScript);
        // With location, so the layer's place follows the loaded geometry.
        UpdateTransformation(true);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("LoadFromIni: ") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TFBLayoutObject::SaveToIni() {
    if (!Ini)
        return;
    if (LayerCollection())
        Ini->WriteValue(objectkeys::Index, Index());
    // Without the offset key, later transformations use the page's own offset.
    Ini->DeleteKey(kOffset);
    if (Ini->ObjectType != otBackground) {
        // The inverse of the bit reading in LoadFromIni; background records get no state key.
        const int state = (HasState(losFixedPosition) ? 1 : 0) + (HasState(losFixedSize) ? 2 : 0) +
                          (HasState(losFixedAspectRatio) ? 4 : 0) +
                          (HasState(losSuperFixedPosition) ? 8 : 0);
        Ini->WriteValue(kState, state);
    }
    Ini->WriteValue(objectkeys::Position, PositionToStr(X, Y, Width, Height, Angle));
    EffectManager->SaveToIni();
}

void TFBLayoutObject::UpdateWarnings() {
    if (!Ini)
        return;
    const quint8 flags = GetPlacementWarnings();
    // Only the three placement bits are recomputed; other warnings stay.
    TFBWarningStates w = Ini->Warnings &
                         ~(WarningBit(wlOverlapsBleed) | WarningBit(wlOverlapsMiddle) | WarningBit(wlNearMiddle));
    if (flags & 1)
        w |= WarningBit(wlOverlapsBleed);
    if (flags & 2)
        w |= WarningBit(wlOverlapsMiddle);
    if (flags & 4)
        w |= WarningBit(wlNearMiddle);
    Ini->SetWarnings(w);
}

void TFBLayoutObject::NormalizeIni() {
    if (!Ini)
        return;
    qint32 t = 255;
    if (!ParseIntText(Ini->ReadString(kTransparency), t))
        t = 255;
    // A missing or unreadable transparency is written as 255.
    Ini->WriteValue(kTransparency, t);
    const QString link = Ini->ReadString(objectkeys::Link);
    if (!link.isEmpty()) {
        Ini->WriteValue(objectkeys::Link, link);
        // The link index defaults to 0 and is written only when a link exists.
        Ini->WriteValue(objectkeys::LinkIndex, Ini->ReadInteger(objectkeys::LinkIndex, 0));
    }
}

void TFBLayoutObject::Mirror(quint8 Kind) {
    const TFBBookPart *part = PagePart();
    if (!part)
        return;
    const TFBBookPart &p = *part;
    float x = X, y = Y, a = Angle;
    switch (Kind) {
    case 0:
        // Kind 0 mirrors top to bottom, kinds 1 and 2 left to right; example: page width 200 and X
        // 30 give X 170.
        y = p.Height - Y;
        // Turning by 180 - Angle would stand texts and clip art on their head.
        a = -Angle;
        break;
    case 1:
    case 2:
        x = p.Width - X;
        a = -Angle;
        break;
    default:
        return;
    }
    // SetGeometry takes spread coordinates, so the page offset is added back.
    SetGeometry(GetPageOffset() + x, y, Width, Height, a);
    if (Frame)
        Frame->InitFromObject();
}

void TFBLayoutObject::MoveTo(bool Relative, float NewX, float NewY) {
    if (PositionFixed())
        return;
    // Only X and Y change here: no record write, transformation or repaint.
    if (Relative) {
        X += NewX;
        Y += NewY;
    } else {
        X = NewX;
        Y = NewY;
    }
    if (Frame)
        Frame->InitFromObject();
}

void TFBLayoutObject::Reload() {
    // Skipped while an update is in progress, so a batch is not undone from the record.
    if (UpdateLock <= 0)
        LoadFromIni(QString());
}

void TFBLayoutObject::Invalidate() {
    if (UpdateLock > 0)
        return;
    // The margin counts working pixels; the view may be zoomed.
    const double zoom = std::sqrt(std::fabs(Transformation.determinant()));
    const int m = std::max(0, static_cast<int>(std::ceil(RepaintMargin * (zoom > 0 ? zoom : 1.0)))) - 1;
    RepaintArea(LayerCollection(), GetOutlineBounds().adjusted(-m, -m, m, m));
}

void TFBLayoutObject::TransformByHandle(int Handle, float AX, float AY, float W, float H, float A) {
    if (PositionFixed())
        return;
    const bool sized = W != Width || H != Height;
    // AX, AY is where the dragged handle ends up; the centre lies half the turned box's bounds
    // away. Handle 1 is the top-left: a 40 x 20 box at angle 0 with the handle at (10, 10) is
    // centred at (30, 20). Handles outside 0..8 act as 0, the centre.
    const QRectF b = RotatedRectBounds(A, W, H, 0, 0);
    const float hw = static_cast<float>(b.width() / 2), hh = static_cast<float>(b.height() / 2);
    static const int dx[9] = {0, 1, 0, -1, -1, -1, 0, 1, 1};
    static const int dy[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
    const int h = Handle >= 0 && Handle <= 8 ? Handle : 0;
    SetGeometry(AX + dx[h] * hw, AY + dy[h] * hh, W, H, A);
    // AfterTransform runs only when the size changed.
    if (sized)
        AfterTransform();
    if (Frame)
        Frame->InitFromObject();
    Rendered = false;
}

void TFBLayoutObject::AttachFrame(TFBObjectFrame *NewFrame) {
    Frame = NewFrame;
    // The selected state follows whether a frame is attached.
    States |= StateBit(losSelectedCM);
}

void TFBLayoutObject::DetachFrame() {
    Frame = nullptr;
    States &= ~StateBit(losSelectedCM);
}

void TFBLayoutObject::SetGeometry(float NewX, float NewY, float W, float H, float A) {
    const bool fixedPos = PositionFixed();
    const bool fixedSize = HasState(losFixedSize);
    // With both fixed nothing changes; with one fixed only the other part changes.
    if (fixedPos && fixedSize)
        return;
    const QRect before = GetOutlineBounds();
    if (!fixedPos) {
        // Stored relative to the page, so the same record stays valid when the page moves within
        // its spread.
        X = NewX - GetPageOffset();
        Y = NewY;
    }
    if (!fixedSize) {
        Width = W;
        Height = H;
        Angle = A;
    }
    const double cx = MMToPixels(WorkingResolution, GetPageOffset() + X);
    const double cy = MMToPixels(WorkingResolution, Y);
    const double w = MMToPixels(WorkingResolution, Width), h = MMToPixels(WorkingResolution, Height);
    SetLocation(QRectF(cx - w / 2, cy - h / 2, w, h));
    WidthPx = static_cast<int>(w);
    HeightPx = static_cast<int>(h);
    if (Ini)
        Ini->WriteValue(objectkeys::Position, PositionToStr(X, Y, Width, Height, Angle));
    UpdateTransformation(false);
    // Bleed and middle warnings follow the new place at once.
    UpdateWarnings();
    // Old and new outline bounds are both repainted, so no trace of the old place remains.
    RepaintArea(LayerCollection(), before);
    RepaintArea(LayerCollection(), GetOutlineBounds());
}

int TFBLayoutObject::GetTransformUndoAction(int DragKind) const {
    switch (DragKind) {
    case 1: return 10;
    case 15: return 11;
    default: return 9;
    }
}

// ---------------------------------------------------------------------------
// Further operations

float TFBLayoutObject::GetPageOffset() const { return Ini && Ini->Page ? Ini->Page->GetOffset() : 0.0f; }

QPointF TFBLayoutObject::GetSpreadPosition() const { return {GetPageOffset() + X, Y}; }

bool TFBLayoutObject::PositionFixed() const {
    return HasState(losFixedPosition) || HasState(losSuperFixedPosition);
}

void TFBLayoutObject::SetStates(TFBLayoutObjectStates Value) {
    // Repaints only on a real change.
    if (Value == States)
        return;
    States = Value;
    Invalidate();
}

void TFBLayoutObject::EndUpdate() {
    --UpdateLock;
    // Invalidate does nothing while the lock is still above 0, so nested updates repaint once at
    // the outermost end.
    Invalidate();
}

void TFBLayoutObject::UpdateTransformation(bool WithLocation) {
    if (WithLocation) {
        // While the record still has an offset key it decides the location; SaveToIni removes it.
        // The transformation below always uses the page's offset.
        const double offset =
            Ini && Ini->Keys.IndexOf(kOffset) >= 0 ? Ini->ReadFloat(kOffset, 0) : GetPageOffset();
        const double cx = ViewPx(offset + X), cy = ViewPx(Y);
        const double w = ViewPx(Width), h = ViewPx(Height);
        SetLocation(QRectF(QPointF(cx - w / 2, cy - h / 2), QPointF(cx + w / 2, cy + h / 2)));
        WidthPx = RoundPx(w);
        HeightPx = RoundPx(h);
    }
    const double pw = ViewPx(Width), ph = ViewPx(Height);
    QPointF shift;
    TCoordXForm xf;
    if (const TLayerCollection *layers = LayerCollection()) {
        shift = layers->Shift();
        xf = layers->XForm();
    }
    // Applied in this order: centre the box on the origin, turn it
    // counter-clockwise on the page, place it, zoom and scroll.
    QTransform t;
    t.translate(-pw / 2, -ph / 2);
    QTransform r;
    r.rotate(-Angle);
    t *= r;
    t *= QTransform::fromTranslate(ViewPx(GetPageOffset() + X) + shift.x(), ViewPx(Y) + shift.y());
    t *= QTransform::fromScale(FixedToFloat(xf.ScaleX), FixedToFloat(xf.ScaleY));
    t *= QTransform::fromTranslate(xf.ShiftX, xf.ShiftY);
    Transformation = t;
    const QPointF corners[4] = {{0, 0}, {pw, 0}, {pw, ph}, {0, ph}};
    // Corners are stored in fixed point, in view pixels.
    for (int i = 0; i < 4; ++i) {
        const QPointF p = t.map(corners[i]);
        Outline[i] = TFixedPoint{ToFixed(p.x()), ToFixed(p.y())};
    }
}

QRect TFBLayoutObject::GetOutlineBounds() const {
    int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
    for (const TFixedPoint &p : Outline) {
        l = std::min(l, FixedRound(p.X));
        r = std::max(r, FixedRound(p.X));
        t = std::min(t, FixedRound(p.Y));
        b = std::max(b, FixedRound(p.Y));
    }
    // Padded by one pixel on each side: rounded corners spanning x 10..21 give a rectangle from 9
    // to 22.
    return QRect(QPoint(l - 1, t - 1), QPoint(r + 1, b + 1));
}

QRect TFBLayoutObject::GetViewRect(int Rounding, bool UseFrame) const {
    const QRectF r = UseFrame && Frame ? Frame->FrameViewRect() : GetAdjustedLocation();
    // 1 rounds outwards, 2 inwards, any other value to the closest pixel.
    const TRectRounding mode = Rounding == 1   ? TRectRounding::rrOutside
                               : Rounding == 2 ? TRectRounding::rrInside
                                               : TRectRounding::rrClosest;
    return MakeRect(r, mode);
}

void TFBLayoutObject::GetAnchorPosition(int Anchor, float &AX, float &AY, float &W, float &H, float &A) const {
    const QPointF c = GetSpreadPosition();
    const QRectF b = RotatedRectBounds(Angle, Width, Height, static_cast<float>(c.x()), static_cast<float>(c.y()));
    // These tables mirror TransformByHandle's: handle 1 is the bounding box's top-left, so a
    // centre (30, 20) with 40 x 20 bounds gives (10, 10).
    static const int fx[9] = {0, -1, 0, 1, 1, 1, 0, -1, -1};
    static const int fy[9] = {0, -1, -1, -1, 0, 1, 1, 1, 0};
    const int h = Anchor >= 0 && Anchor <= 8 ? Anchor : 0;
    AX = static_cast<float>(c.x() + fx[h] * b.width() / 2);
    AY = static_cast<float>(c.y() + fy[h] * b.height() / 2);
    W = Width;
    H = Height;
    A = Angle;
}

quint8 TFBLayoutObject::GetPlacementWarnings() const {
    const TFBEdit *e = Editor();
    const TFBBookPart *part = PagePart();
    // PagePart returns null without an editor, so e is set past this point.
    if (!part)
        return 0;
    const TFBSpreadPlace place = Ini->Page->GetSpread();
    const TFBBookPart &p = *part;
    float bx = p.BleedX, by = p.BleedY;
    if (WidensBleedMargins()) {
        bx += e->BookFormat.BleedDistance;
        by += e->BookFormat.BleedDistance;
    }
    // The safe area is the page inset by its bleed (widened by the book's bleed distance when this
    // element asks for it); its right edge uses the spread place's width.
    const QRectF safe(QPointF(bx, by), QPointF(place.Width - bx, p.Height - by));
    const QRectF b = GetBoundsRect();
    const double L = b.left(), T = b.top(), R = b.right(), B = b.bottom();
    quint8 flags = 0;
    if (L < safe.left() || T < safe.top() || R > safe.right() || B > safe.bottom())
        flags |= 1;
    // A book's single-page layout shows on its first and last spreads only;
    // what counts is whether these pages are laid out as single pages.
    const auto options = [](const TFBObjectPage *page) { return page ? page->GetEffectiveOptions() : 0; };
    if (place.ShowsOnePage || !place.RightPage ||
        ((options(place.LeftPage) | options(place.RightPage)) & poSinglePageLayout))
        return flags;
    // Flag 2: the box crosses the spread's centre line; flag 4: it crosses an edge of the centre
    // zone. Safe 0..400 and zone 5: a box from 190 to 197 crosses 195, so it gets 4 but not 2.
    const double cx = (safe.left() + safe.right()) / 2, m = e->BookFormat.CenterZone;
    if (L < cx && cx < R)
        flags |= 2;
    if ((L < cx - m && cx - m < R) || (L < cx + m && cx + m < R))
        flags |= 4;
    return flags;
}

void TFBLayoutObject::ShowWarningTip() const {
    // Empty-box and empty-spine warnings alone show no tip.
    if (Ini && (Ini->Warnings & ~(WarningBit(wlEmpty) | WarningBit(wlEmptySpine))))
        ShowTipBar(QStringLiteral("warnings"), 21);
}

bool TFBLayoutObject::DoHitTest(int x, int y) {
    if (!HasState(losSelectable))
        return false;
    // Odd-even test against the four outline corners; unselectable elements never hit.
    return QPolygonF(OutlinePoints()).containsPoint(QPointF(x, y), Qt::OddEvenFill);
}

QList<QPointF> TFBLayoutObject::OutlinePoints() const {
    QList<QPointF> out;
    for (const TFixedPoint &p : Outline)
        out << FixedToPoint(p);
    return out;
}

QTransform TFBLayoutObject::SpreadToView() const {
    const double k = WorkingResolution / 25.4;
    QPointF shift;
    TCoordXForm xf;
    if (const TLayerCollection *layers = LayerCollection()) {
        shift = layers->Shift();
        xf = layers->XForm();
    }
    // Applied left to right: millimetres to working pixels, layer shift, zoom, scroll.
    return QTransform::fromScale(k, k) * QTransform::fromTranslate(shift.x(), shift.y()) *
           QTransform::fromScale(FixedToFloat(xf.ScaleX), FixedToFloat(xf.ScaleY)) *
           QTransform::fromTranslate(xf.ShiftX, xf.ShiftY);
}

QTransform TFBLayoutObject::BoxToView() const {
    const double k = WorkingResolution / 25.4;
    // Box millimetres to box pixels, then Transformation from box pixels to the view.
    return QTransform::fromScale(k, k) * Transformation;
}

// ---------------------------------------------------------------------------
// Painting aids

void TFBLayoutObject::PaintEmptyFrame(Bitmap32 &Buffer, const QString &Text, TColor32 Color) {
    // Refreshes the outline with the layer's current zoom before it is painted.
    UpdateTransformation(false);
    const TFBEdit *e = Editor();
    const quint8 extras = e ? e->ViewExtras : 0;
    const bool framed = Frame && (extras & 2);
    if ((LayerMode == 0 || LayerMode == 4) && OnScreen()) {
        if (extras & 4)
            PaintPolygon(Buffer, Outline, framed ? Color : 0x80000000u, Color);
        else if (!framed)
            PaintPolygon(Buffer, Outline, 0x80000000u, 0);
    } else if (LayerMode == 3) {
        if (Ini && Ini->ObjectType == otText)
            PaintHatch(Buffer);
        else
            PaintPolygon(Buffer, Outline, 0x40000000u, Color | 0xFF000000u);
    } else {
        PaintPolygon(Buffer, Outline, Color, Color);
    }
    PaintPlaceholderText(Buffer, Text);
}

float TFBLayoutObject::PlaceholderFontSize(float W, float H, const std::function<float(float)> &Measure) {
    // Starts at 8, or W * 8 / 45 for boxes narrower than 50 (W 22.5 gives 4). While the text is at
    // least H - 1 tall, it shrinks to H / measured * size - 1: H 10, size 8 and measured 20 give
    // 3. It stops after 21 steps, below 1, when the text fits, when the size stops changing or
    // when measuring fails.
    float size = W >= 50 ? 8.0f : W * 8 / 45;
    for (int n = 0; n < 21 && size >= 1; ++n) {
        const float measured = Measure(size);
        if (!(measured + 1 >= H) || measured <= 0)
            break;
        const float next = H / measured * size - 1;
        if (next == size)
            break;
        size = next;
    }
    return size;
}

float TFBLayoutObject::PlaceholderTextSize(const gdip::Graphics &G, const QString &Text, float W,
                                           float H, const gdip::StringFormat &Format) {
    // A spread's thumbnail paints every empty box's text again on each
    // change; the same text in the same box gets the same size, so the
    // search (a few layouts of the text) runs once. Per thread: spreads are
    // painted on workers too.
    using Key = std::tuple<QString, float, float, int, bool>;
    constexpr size_t kMaxSizes = 512;
    thread_local std::map<Key, float> sizes;
    const QRectF box(0, 0, W, H);
    const auto measure = [&](float size) {
        const gdip::Font font(QStringLiteral("Tahoma"), size, gdip::FontStyleRegular,
                              gdip::Unit::World);
        return static_cast<float>(G.MeasureString(Text, font, box, Format).height());
    };
    // Sizes that are not finite are never cached: NaN compares unequal to itself and would break
    // the map's key order.
    if (!std::isfinite(W) || !std::isfinite(H))
        return PlaceholderFontSize(W, H, measure);
    Key key(Text, W, H, Format.GetFormatFlags(), Format.IsTypographic());
    if (const auto it = sizes.find(key); it != sizes.end())
        return it->second;
    const float size = PlaceholderFontSize(W, H, measure);
    // At 512 entries the whole cache is dropped rather than trimmed.
    if (sizes.size() >= kMaxSizes)
        sizes.clear();
    sizes.emplace(std::move(key), size);
    return size;
}

void TFBLayoutObject::PaintPlaceholderText(Bitmap32 &Buffer, const QString &Text) {
    if (LayerMode == 2 || LayerMode == 3 || Text.isEmpty() || Width <= 0 || Height <= 0)
        return;
    gdip::Graphics g(reinterpret_cast<uchar *>(Buffer.Bits()), Buffer.Width(), Buffer.Height(),
                     static_cast<qsizetype>(Buffer.Width()) * 4);
    g.SetSmoothingMode(gdip::SmoothingMode::AntiAlias);
    g.SetTextRenderingHint(gdip::TextRenderingHint::AntiAlias);
    g.SetTransform(gdip::Matrix(BoxToView()));
    const QRectF box(0, 0, Width, Height);
    float size = PlaceholderTextSize(g, Text, Width, Height, StringFormat);
    qint32 percent = 100;
    // "blankstyle" scales the fitted size in percent: size 6 at 50 gives 3; unreadable text or no
    // record keeps 100.
    if (Ini && !ParseIntText(Ini->ReadString(QStringLiteral("blankstyle")), percent))
        percent = 100;
    size = size * static_cast<float>(percent) / 100;
    if (!(size > 0))
        return;
    // Selected on screen, the text is drawn faint.
    const bool faint = HasState(losSelectedCM) && OnScreen();
    const gdip::SolidBrush brush(faint ? 0x30000000u : 0xFF000000u);
    const gdip::Font font(QStringLiteral("Tahoma"), size, gdip::FontStyleRegular, gdip::Unit::World);
    g.DrawString(Text, font, box, StringFormat, brush);
}

void TFBLayoutObject::PaintHatch(Bitmap32 &Buffer) {
    if (Width <= 0 || Height <= 0)
        return;
    gdip::Graphics g(reinterpret_cast<uchar *>(Buffer.Bits()), Buffer.Width(), Buffer.Height(),
                     static_cast<qsizetype>(Buffer.Width()) * 4);
    g.SetSmoothingMode(gdip::SmoothingMode::HighQuality);
    // The hatch fills the box in millimetres through BoxToView.
    g.SetTransform(gdip::Matrix(BoxToView()));
    const gdip::HatchBrush brush(gdip::HatchStyle::LightUpwardDiagonal, 0xFFFFFFFFu, 0x80000000u);
    g.FillRectangle(brush, QRectF(0, 0, Width, Height));
}

void TFBLayoutObject::PaintWarningIcon(Bitmap32 &Buffer) {
    if (!(LayerMode == 0 || LayerMode == 4) || !OnScreen() || !Ini)
        return;
    const TFBEdit *e = Editor();
    if (!e || !(e->ViewExtras & 16) || !(Ini->Warnings & WarningIconMask))
        return;
    const Bitmap32 &icon = WarningIcon();
    // The strip must reach x 46: the last source cell starts at 37 and is 9 wide.
    if (icon.Width() < 46)
        return;
    const bool severe = Ini->Warnings & (WarningBit(wlBadRes) | WarningBit(wlTextCut));
    const QRect view = GetViewRect(0, false);
    const bool small = view.width() < 30 || view.height() < 30;
    const int w = small ? 9 : 14, h = small ? 8 : 13;
    // Source cells: large icons at 0 or 14 (severe), small ones at 28 or 37 (severe).
    const int sx = small ? (severe ? 37 : 28) : (severe ? 14 : 0);
    int x = 0, y = 0;
    switch (WarningIconPlacement) {
    case 2:
        x = RoundPx((view.left() + view.right() + 1) / 2.0) - (small ? 4 : 7);
        y = view.bottom() + 1 - h / 2 - 14;
        break;
    case 1: {
        y = view.bottom() + 1 - h / 2 - 14;
        bool left = true;
        if (Ini->Page) {
            const TFBSpreadPlace place = Ini->Page->GetSpread();
            left = Ini->Page != place.RightPage;
            // Placement 1 puts the icon in the bottom corner on the outer side of its page;
            // right-to-left layouts swap sides except on the middle part.
            if (RightToLeftLayout() && place.Part != spMiddle)
                left = !left;
        }
        x = left ? view.left() + 4 : view.right() + 1 - 18;
        break;
    }
    default: {
        // Default placement: a point near the box's bottom-right, in box pixels, mapped to the
        // view so it turns with the box.
        const QPointF p = small ? Transformation.map(QPointF(WidthPx - 20, HeightPx - 15))
                                : Transformation.map(QPointF(WidthPx - 24, HeightPx - 24));
        x = RoundPx(p.x()) - (small ? 4 : 7);
        y = RoundPx(p.y()) - (small ? 4 : 7);
        break;
    }
    }
    icon.DrawTo(Buffer, QRect(x, y, w, h), QRect(sx, 0, w, h));
}
