/*
 * Turns a loaded vector shape into a mask that recolours a picture. While the shape loads,
 * SaxStartElement takes the rendering element's extent and mode and passes every other element to
 * the base class. Paint scales the shape to TargetRect, once in stroke mode and twice in fill
 * mode. AdjustPaint, the override the drawing goes through for each object's paint, reads
 * StrokeMode, Pass and LineWidth to choose between red and green. ApplyToBitmap paints into a
 * scratch bitmap the size of the picture, and ReplaceSignalColours then recolours the picture
 * pixel by pixel from it.
 */
#include "graphics/imaging/zu_frame.h"

#include "core/util/numbers.h"
#include "graphics/vector/stitch_sax.h"

#include <QCoreApplication>

namespace {

QString Tr(const char *text) {
    return QCoreApplication::translate("ZuFrame", text);
}

// This must be the same colour that kRed names, so that band pixels compare equal to it.
constexpr TColor32 kBandRed = 0xFFFF0000;
const QString kRed = QStringLiteral("#FFFF0000");
const QString kGreen = QStringLiteral("#FF00FF00");

// Any text that ParseIntText rejects, such as "12.5" or "abc", yields 0. In fill mode a 0 extent
// later stops Paint with an error.
int IntOrZero(const QString &text) {
    qint32 v = 0;
    return ParseIntText(text, v) ? v : 0;
}

} // namespace

TZuCustomFrame::TZuCustomFrame(const QString &FileName) {
    LoadFrameFile(FileName);
}

void TZuCustomFrame::AdjustPaint(TSVGObject *Obj, QString &Fill, double &StrokeWidth,
                                 QString &Stroke) {
    if (StrokeMode) {
        // Only the object with id "1" is filled red; every other object, and a null one, is green.
        // All outlines are red at LineWidth, so the band also covers the pen along the inside's
        // edge.
        Fill = Obj != nullptr && Obj->Id == QLatin1String("1") ? kRed : kGreen;
        Stroke = kRed;
        StrokeWidth = LineWidth;
    } else {
        // Pass 0 fills the whole shape red and pass 1 covers it with green, without outlines,
        // leaving only the uncovered ring red.
        Fill = Stroke = Pass == 0 ? kRed : kGreen;
        StrokeWidth = 0;
    }
}

QRect TZuCustomFrame::GetBounds() {
    return QRect(0, 0, RenderingWidth, RenderingHeight);
}

void TZuCustomFrame::SaxStartElement(TStitchSAX &Parser) {
    if (Parser.CurrentTag().Name != QLatin1String("rendering")) {
        TSVG_GDI::SaxStartElement(Parser);
        return;
    }
    TextMode = 0;
    for (const THashElement &a : Parser.Attributes()) {
        if (a.Name == QLatin1String("width"))
            RenderingWidth = IntOrZero(a.Value);
        else if (a.Name == QLatin1String("height"))
            RenderingHeight = IntOrZero(a.Value);
        else if (a.Name == QLatin1String("mode"))
            StrokeMode = a.Value == QLatin1String("stroke");
        // "smoothing" is accepted and has no effect.
    }
}

void TZuCustomFrame::PaintShape(gdip::Graphics &Graphics, double ScaleX, double ScaleY) {
    const double l = TargetRect.left(), t = TargetRect.top();
    const double r = l + TargetRect.width(), b = t + TargetRect.height();
    Matrix.Reset();
    // The scale goes into the shape's own matrix, while the appended translation moves the
    // already-scaled origin to the target's centre. For a target of (60, 50, 160, 80) the origin
    // lands at (140, 90).
    Matrix.Scale(ScaleX, ScaleY);
    // The shape is drawn about its origin: that goes to the target's centre.
    Graphics.TranslateTransform((l + r) / 2, (t + b) / 2, gdip::MatrixOrder::Append);
    TSVG_GDI::Paint(Graphics);
}

void TZuCustomFrame::Paint(gdip::Graphics &Graphics) {
    const TPaintGraphicsScope scope(*this, Graphics);
    const double w = TargetRect.width(), h = TargetRect.height();
    const double lw = LineWidth;
    if (StrokeMode) {
        RebuildPaint();
        Graphics.ResetTransform();
        // For a 200 by 200 target, width 8 and a 200 extent, the scale is 192/200.5 ≈ 0.958. The
        // extra half unit and the line width keep the pen inside the target.
        PaintShape(Graphics, (w - lw) / (RenderingWidth + 0.5), (h - lw) / (RenderingHeight + 0.5));
    } else {
        // Checking before the loop means nothing is drawn when either extent would divide by zero.
        if (RenderingWidth == 0 || RenderingHeight == 0)
            throw EZuError(
                Tr("The frame has no size: its rendering element needs a width and a height."));
        for (Pass = 0; Pass < 2; ++Pass) {
            // The inset is twice the line width because the shape is centred, so it shrinks by one
            // line width on each side.
            const double inset = Pass == 0 ? 0 : 2 * lw;
            Graphics.ResetTransform();
            RebuildPaint();
            PaintShape(Graphics, (w - inset) / RenderingWidth, (h - inset) / RenderingHeight);
        }
        Pass = 1;
    }
}

void TZuCustomFrame::ApplyToBitmap(Bitmap32 &Bitmap) {
    // An empty picture is returned unchanged, without allocating the scratch bitmap.
    if (Bitmap.Empty())
        return;
    Bitmap32 drawn;
    if (!drawn.SetSize(Bitmap.Width(), Bitmap.Height()))
        throw EZuError(Tr("Not enough memory to draw the frame."));
    // Painting must finish before any pixel is replaced. Because of this, an error raised in Paint
    // leaves the picture exactly as it was.
    PaintToBitmap32At(drawn, 0, 0);
    ReplaceSignalColours(Bitmap, drawn);
    Bitmap.Changed();
}

void TZuCustomFrame::ReplaceSignalColours(Bitmap32 &Target, const Bitmap32 &Drawn) const {
    if (Target.Width() != Drawn.Width() || Target.Height() != Drawn.Height())
        throw EZuError(Tr("The frame drawing and the picture differ in size."));
    for (int y = 0; y < Target.Height(); ++y) {
        TColor32 *line = Target.ScanLine(y);
        const TColor32 *drawn = Drawn.ScanLine(y);
        for (int x = 0; x < Target.Width(); ++x) {
            // Both comparisons are exact: any drawn value other than 0 or opaque red, anti-aliased
            // edges included, keeps the picture pixel.
            if (drawn[x] == 0)
                line[x] = 0;
            else if (drawn[x] == kBandRed)
                line[x] = FrameColor;
            // Green, and the mixtures at anti-aliased edges, keep the picture.
        }
    }
}
