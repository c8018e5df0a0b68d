// What the elements build for drawing (brushes, pens, fonts, string formats,
// gradient brushes) and how each kind draws itself, through the drawing
// facade. Points are computed in user units and passed through the element
// transform, the group transform and the document matrix; the graphics'
// own world transform (the owner's placement) applies on top.

#include "core/util/numbers.h"
#include "graphics/vector/svg_image.h"
#include "graphics/vector/svg_units.h"

#include <cmath>

namespace {

// Code 1 gives square caps and 2 round caps; 0 and any other value give flat.
gdip::LineCap CapOf(int v) {
    return v == 1 ? gdip::LineCap::Square : v == 2 ? gdip::LineCap::Round : gdip::LineCap::Flat;
}

gdip::LineJoin JoinOf(int v) {
    return v == 1 ? gdip::LineJoin::Bevel : v == 2 ? gdip::LineJoin::Round : gdip::LineJoin::Miter;
}

// Shared by anchors and baselines: 1 is centre, 2 is far, and any other value is near.
gdip::StringAlignment AlignmentOf(int v) {
    return v == 1 ? gdip::StringAlignment::Center
           : v == 2 ? gdip::StringAlignment::Far
                    : gdip::StringAlignment::Near;
}

// The string format of the text kinds: typographic, never clipped, and in
// a right-to-left document with start and end swapped.
std::unique_ptr<gdip::StringFormat> TextFormat(int anchor, int baseline, bool rightToLeft) {
    auto f = std::make_unique<gdip::StringFormat>(gdip::StringFormat::GenericTypographic());
    f->SetFormatFlags(gdip::StringFormatFlagsNoClip |
                      (rightToLeft ? gdip::StringFormatFlagsDirectionRightToLeft : 0));
    // Anchors other than 1 and 2, including the -1 that ParseAnchor gives for unknown text, count
    // as start.
    int h = anchor == 1 ? 1 : anchor == 2 ? 2 : 0;
    // Mirroring turns start (0) into far (2) and end (2) into near (0); middle stays centred.
    if (rightToLeft && h != 1)
        h = 2 - h;
    f->SetAlignment(AlignmentOf(h));
    f->SetLineAlignment(AlignmentOf(baseline));
    return f;
}

// Width or height comes out negative when a transform reverses the order of the corners.
QRectF Box(QPointF p0, QPointF p1) { return QRectF(p0, QSizeF(p1.x() - p0.x(), p1.y() - p0.y())); }

} // namespace

// ---- brushes, pens, transforms ---------------------------------------------

void TSVGObject::UpdatePaint() {
    // Both are dropped first, so an element whose colour became none, or whose gradient is not
    // found, ends with no brush or no pen and paints nothing for that part.
    Brush.reset();
    Pen.reset();
    QString fill = Fill;
    QString stroke = Stroke;
    double strokeWidth = StrokeWidth;
    // The document may change the local copies of fill, stroke width and stroke; the members keep
    // the values as read.
    Image->AdjustPaint(this, fill, strokeWidth, stroke);

    if (fill.startsWith(QLatin1String("url"), Qt::CaseInsensitive)) {
        // "url(#id)": the id from the sixth character, without the last.
        QString id = fill.mid(5);
        id.chop(1);
        const TSVGObject *target = Image->FindObjectById(id);
        // Only linear gradients are used: any other target, an unknown id, or a gradient without a
        // built brush leaves the element unfilled. Each element gets its own clone of the brush.
        if (target != nullptr && target->TypeCode == svgLinearGradient) {
            const auto *g = static_cast<const TSVGObjectLinearGradient *>(target);
            if (g->GradientBrush)
                Brush = g->GradientBrush->Clone();
        }
    } else {
        const QRgb color = ParseColor(fill, FillOpacity, Image->Opacity);
        // ParseColor gives 0 both for "none" and for fully transparent black, and neither gets a
        // brush.
        if (color != 0)
            Brush = std::make_unique<gdip::SolidBrush>(color);
    }

    const QRgb color = ParseColor(stroke, StrokeOpacity, Image->Opacity);
    // A stroke width that is zero, negative or NaN also gives no pen; the negated comparison is
    // what catches NaN.
    if (color == 0 || !(strokeWidth > 0))
        return;
    // The width in points is scaled by PointsToPixels, the same factor the dash lengths get below.
    Pen = std::make_unique<gdip::Pen>(color, static_cast<float>(PointsToPixels() * strokeWidth));
    Pen->SetMiterLimit(MiterLimit);
    Pen->SetLineCap(CapOf(LineCap), CapOf(LineCap), gdip::DashCap::Flat);
    Pen->SetLineJoin(JoinOf(LineJoin));
    if (!DashArray.isEmpty()) {
        const QStringList fields = DashArray.split(u',');
        int n = 0;
        for (const QString &f : fields)
            if (!f.isEmpty())
                ++n;
        std::vector<float> pattern;
        for (int i = 0; i < n && i < fields.size(); ++i) {
            // A field that does not parse as a dot-decimal number counts as length 0.
            double v = 0;
            if (!ParseFloatDot(fields[i], v))
                v = 0;
            pattern.push_back(static_cast<float>(v * PointsToPixels()));
        }
        // Zero or negative lengths are refused: the pen stays solid.
        Pen->SetDashPattern(pattern.data(), static_cast<int>(pattern.size()));
    }
}

void TSVGObject::TransformPoints(QPointF *Points, int Count) const {
    // The order matters: the element matrix first, then the group's, then the document's, so a
    // group scale also scales the element's own translation.
    Transform.TransformPoints(Points, Count);
    // Grouping goes one level only, since the parent's ParentIndex is not followed. An index with
    // no element is skipped.
    if (ParentIndex >= 0)
        if (const TSVGObject *parent = Image->ObjectAt(ParentIndex))
            parent->Transform.TransformPoints(Points, Count);
    Image->Matrix.TransformPoints(Points, Count);
}

void TSVGObject::ApplyRotation(gdip::Graphics &Graphics, double CX, double CY) const {
    if (Rotation == 0)
        return;
    // Translating, rotating and translating back turns the drawing about (CX, CY) instead of the
    // origin. Callers save the graphics state before and restore it afterwards.
    Graphics.TranslateTransform(CX, CY);
    Graphics.RotateTransform(Rotation);
    Graphics.TranslateTransform(-CX, -CY);
}

// ---- kinds -------------------------------------------------------------------

void TSVGObjectLine::Paint(gdip::Graphics &Graphics) {
    QPointF p[2] = {{ResolveX(X1), ResolveY(Y1)}, {ResolveX(X2), ResolveY(Y2)}};
    TransformPoints(p, 2);
    if (Pen)
        Graphics.DrawLine(*Pen, p[0], p[1]);
}

void TSVGObjectLine::AddToPath(gdip::GraphicsPath &Path) {
    QPointF p[2] = {{ResolveX(X1), ResolveY(Y1)}, {ResolveX(X2), ResolveY(Y2)}};
    TransformPoints(p, 2);
    // The line goes into the path even when the element has no pen.
    Path.AddLine(p[0], p[1]);
}

QRectF TSVGObjectRect::PaintRect(QPointF &p0) const {
    QPointF p[2] = {{X, Y}, {X + ResolveX(Width), Y + ResolveY(Height)}};
    TransformPoints(p, 2);
    // The transformed top-left corner, which Paint uses as the centre of rotation.
    p0 = p[0];
    // GDI+ puts pixel centres on whole coordinates: the half pixel makes a
    // rectangle from 10 of size 20 cover pixels 10 to 29.
    return QRectF(p[0].x() - 0.5, p[0].y() - 0.5, p[1].x() - p[0].x() + 0.5, p[1].y() - p[0].y() + 0.5);
}

void TSVGObjectRect::Paint(gdip::Graphics &Graphics) {
    QPointF p0;
    const QRectF r = PaintRect(p0);
    // Smoothing is set to default for the fill and the frame and then put back; restoring the
    // saved state also undoes the rotation.
    const gdip::SmoothingMode smoothing = Graphics.GetSmoothingMode();
    const gdip::GraphicsState state = Graphics.Save();
    ApplyRotation(Graphics, p0.x(), p0.y());
    Graphics.SetSmoothingMode(gdip::SmoothingMode::Default);
    if (Brush)
        Graphics.FillRectangle(*Brush, r);
    if (Pen)
        Graphics.DrawRectangle(*Pen, r);
    Graphics.SetSmoothingMode(smoothing);
    Graphics.Restore(state);
}

void TSVGObjectRect::AddToPath(gdip::GraphicsPath &Path) {
    QPointF p0;
    // Paint's half-pixel rectangle, without the rotation.
    Path.AddRectangle(PaintRect(p0));
}

void TSVGObjectEllipse::Paint(gdip::Graphics &Graphics) {
    const double cx = ResolveX(CX), cy = ResolveY(CY), rx = ResolveX(RX), ry = ResolveY(RY);
    // Corners are the centre minus and plus the radii: centre (50, 40) with radii 20 and 10 gives
    // (30, 30) and (70, 50) before the transform.
    QPointF p[2] = {{cx - rx, cy - ry}, {cx + rx, cy + ry}};
    TransformPoints(p, 2);
    const QRectF box = Box(p[0], p[1]);
    if (Brush)
        Graphics.FillEllipse(*Brush, box);
    if (Pen)
        Graphics.DrawEllipse(*Pen, box);
}

void TSVGObjectPolygon::Paint(gdip::Graphics &Graphics) {
    // Needed because the closing step below reads the first point.
    if (Points.empty())
        return;
    std::vector<QPointF> p;
    p.reserve(Points.size() + 1);
    for (const QPointF &q : Points)
        p.emplace_back(ResolveX(q.x()), ResolveY(q.y()));
    // The first point is repeated to close the outline, so a triangle passes four points.
    p.push_back(p.front());
    TransformPoints(p.data(), static_cast<int>(p.size()));
    if (Brush)
        Graphics.FillPolygon(*Brush, p.data(), static_cast<int>(p.size()), gdip::FillMode::Alternate);
    if (Pen)
        Graphics.DrawPolygon(*Pen, p.data(), static_cast<int>(p.size()));
}

gdip::GraphicsPath TSVGObjectPath::TransformedPath() const {
    // It works on a copy, so the stored path keeps its own coordinates and repeated painting does
    // not stack the transforms. The order matches TransformPoints.
    gdip::GraphicsPath p = *Path;
    p.Transform(Transform);
    if (ParentIndex >= 0)
        if (const TSVGObject *parent = Image->ObjectAt(ParentIndex))
            p.Transform(parent->Transform);
    p.Transform(Image->Matrix);
    return p;
}

void TSVGObjectPath::Paint(gdip::Graphics &Graphics) {
    if (!Path)
        return;
    const gdip::GraphicsPath p = TransformedPath();
    if (Brush)
        Graphics.FillPath(*Brush, p);
    if (Pen)
        Graphics.DrawPath(*Pen, p);
}

void TSVGObjectPath::AddToPath(gdip::GraphicsPath &Path) {
    if (this->Path)
        Path.AddPath(TransformedPath());
}

void TSVGObjectText::BuildFont() {
    const float size = static_cast<float>(FontSize * PointsToPixels());
    Font = std::make_unique<gdip::Font>(FontFamily, size, FontStyle, gdip::Unit::Point);
    // The negative cell ascent in the same scaled units: an ascent ratio of 0.9 at size 10 gives
    // -9 times PointsToPixels.
    BaselineOffset = -(Font->CellAscentRatio() * FontSize * PointsToPixels());
    // The right-to-left setting is read here, so the format only follows a later change after
    // BuildFont runs again.
    StringFormat = TextFormat(TextAnchor, BaselineAnchor, Image->RightToLeft);
}

void TSVGObjectText::Paint(gdip::Graphics &Graphics) {
    // Only the anchor point goes through the element, group and document matrices. The glyph size
    // is not scaled by them; only the graphics' world transform scales it.
    QPointF p(ResolveX(X), ResolveY(Y));
    TransformPoints(&p, 1);
    if (Brush && Font && StringFormat)
        Graphics.DrawString(Text, *Font, p, *StringFormat, *Brush);
}

void TSVGObjectTextRect::Paint(gdip::Graphics &Graphics) {
    QPointF p[2] = {{X, Y}, {X + ResolveX(Width), Y + ResolveY(Height)}};
    TransformPoints(p, 2);
    // The check comes before Save, so an early return never leaves a saved state without its
    // Restore.
    if (!Brush || !Font || !StringFormat)
        return;
    const gdip::GraphicsState state = Graphics.Save();
    ApplyRotation(Graphics, p[0].x(), p[0].y());
    Graphics.DrawString(Text, *Font, Box(p[0], p[1]), *StringFormat, *Brush);
    Graphics.Restore(state);
}

void TSVGObjectImage::Paint(gdip::Graphics &Graphics) {
    QPointF p[2] = {{X, Y}, {X + Width, Y + Height}};
    TransformPoints(p, 2);
    // A picture that was not loaded draws nothing.
    if (!Picture.isNull())
        Graphics.DrawImage(Picture, QRectF(p[0].x(), p[0].y(), p[1].x() - p[0].x(), p[1].y() - p[0].y() - 1));
}

// ---- text edit ---------------------------------------------------------------

void TSVGObjectTextEdit::BuildFont() {
    // Unlike the plain text kinds, the anchors are used as given, with no right-to-left mirroring,
    // and no baseline offset is computed.
    Font = std::make_unique<gdip::Font>(FontFamily, static_cast<float>(FontSize * PointsToPixels()),
                                        FontStyle, gdip::Unit::Point);
    StringFormat = std::make_unique<gdip::StringFormat>(gdip::StringFormat::GenericTypographic());
    StringFormat->SetFormatFlags(gdip::StringFormatFlagsNoClip);
    StringFormat->SetAlignment(AlignmentOf(TextAnchor));
    StringFormat->SetLineAlignment(AlignmentOf(BaselineAnchor));
}

void TSVGObjectTextEdit::Paint(gdip::Graphics &Graphics) {
    // The indent insets all four sides: a 100 by 50 box at (0, 0) with indent 5 draws into (5, 5)
    // to (95, 45).
    QPointF p[2] = {{X + Indent, Y + Indent}, {X + Width - Indent, Y + Height - Indent}};
    TransformPoints(p, 2);
    if (TextRecord.Text.isEmpty())
        return;
    // Any kind other than "rtf" is drawn as plain text in the inset box; "rtf" is drawn from its
    // metafile.
    if (TextRecord.Kind != QLatin1String("rtf")) {
        if (Brush && Font && StringFormat)
            Graphics.DrawString(TextRecord.Text, *Font, Box(p[0], p[1]), *StringFormat, *Brush);
        return;
    }
    if (!TextRecord.Metafile)
        return;
    const QRectF frame = TextRecord.Metafile->boundingRect();
    // This also keeps the division by the frame width below from dividing by zero.
    if (frame.width() <= 0 || frame.height() <= 0)
        return;
    const double w = p[1].x() - p[0].x();
    // The picture is scaled to the inset width with its aspect ratio kept: a 200 by 100 frame in a
    // box 400 wide becomes 200 high.
    const double h = frame.height() * w / frame.width();
    double y;
    // Placement uses the baseline anchor: top, centred or bottom. A 200-high picture in a 300-high
    // box with anchor 1 starts 50 below the top; any other anchor draws nothing.
    switch (BaselineAnchor) {
    case 0:
        y = p[0].y();
        break;
    case 1:
        y = p[0].y() + ((p[1].y() - p[0].y()) - h) / 2;
        break;
    case 2:
        y = p[1].y() - h;
        break;
    default:
        return;
    }
    Graphics.DrawPicture(*TextRecord.Metafile, frame, QRectF(p[0].x(), y, w, h));
}

void TSVGObjectTextEdit::Corners(QPointF corners[2]) const {
    // The box without the indent, unlike Paint's, so bounds and hit tests cover the whole frame.
    corners[0] = QPointF(X, Y);
    corners[1] = QPointF(X + Width, Y + Height);
    TransformPoints(corners, 2);
}

void TSVGObjectTextEdit::GetPageRect(gdip::Graphics *Graphics, QRect &Rect) {
    QPointF c[2];
    Corners(c);
    // With a graphics the corners go from world to page space; without one the document
    // coordinates are used as they are.
    if (Graphics != nullptr)
        Graphics->TransformPoints(gdip::CoordinateSpace::Page, gdip::CoordinateSpace::World, c, 2);
    // Half-even rounding sends 2.5 to 2 and 3.5 to 4.
    const int l = RoundHalfEvenInt(c[0].x()), t = RoundHalfEvenInt(c[0].y());
    const int r = RoundHalfEvenInt(c[1].x()), b = RoundHalfEvenInt(c[1].y());
    // Right and bottom lie outside, as in a Windows rectangle.
    Rect = QRect(l, t, r - l, b - t);
}

void TSVGObjectTextEdit::GetBounds(QRect &Rect) {
    QPointF c[2];
    Corners(c);
    // The same half-pixel widening as the rectangle kind: corners (10, 10) and (30, 20) give left
    // 10 and top 10 (9.5 rounds to 10), width 20 (20.5) and height 10 (10.5).
    Rect = QRect(RoundHalfEvenInt(c[0].x() - 0.5), RoundHalfEvenInt(c[0].y() - 0.5),
                 RoundHalfEvenInt(c[1].x() - c[0].x() + 0.5), RoundHalfEvenInt(c[1].y() - c[0].y() + 0.5));
}

bool TSVGObjectTextEdit::HitTest(double X, double Y, gdip::Graphics *Graphics) {
    QRect r;
    GetPageRect(Graphics, r);
    // This is a half-open test: a point on the right or bottom edge misses.
    return X >= r.left() && X < r.left() + r.width() && Y >= r.top() && Y < r.top() + r.height();
}

// ---- gradients and the document ------------------------------------------------

void TSVGObjectLinearGradient::Finish() {
    // The base step runs first, so the stops are complete before the brush reads them.
    TSVGObjectGradient::Finish();
    // The end coordinates are used as read, not resolved or transformed. The two end colours given
    // here are replaced by the interpolation colours set next.
    GradientBrush = std::make_unique<gdip::LinearGradientBrush>(QPointF(X1, Y1), QPointF(X2, Y2), 0, 0);
    // Refused unless the stops run from offset 0 to 1: the brush then stays
    // transparent.
    GradientBrush->SetInterpolationColors(StopColors.data(), StopOffsets.data(), StopCount());
    // TileFlipXY mirrors the gradient past its end points instead of clamping it.
    GradientBrush->SetWrapMode(gdip::WrapMode::TileFlipXY);
}

bool TSVGImage::HoverAt(double X, double Y, gdip::Graphics *Graphics) {
    TSVGObject *hit = nullptr;
    // The search starts from the last element, the one painted on top, so overlapping elements
    // resolve to the topmost.
    for (auto it = Objects.rbegin(); it != Objects.rend(); ++it)
        if ((*it)->HitTest(X, Y, Graphics)) {
            hit = it->get();
            break;
        }
    // This is true only when the hovered element changes, from one element to none included; with
    // no hit HoveredObject becomes null.
    const bool changed = hit != HoveredObject;
    HoveredObject = hit;
    return changed;
}
