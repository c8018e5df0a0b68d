// The custom paint stages of the page view. The stage list comes from
// SetPaintMode; each stage's parameter says what to draw, and the painter
// the workspace mode chose (SetWorkspaceMode) decides how:
//
//   stage   spread (0, 2)         with shadows (1, 3)     light (4)        plain (5)
//   0       hatch, empty half     same                    -                hatch, frame
//   1       white                 same                    hatch            -
//   10-12   overlay group 0-2     same                    layers           -
//   20      layers                same                    outside, frame,  -
//                                                          3-pixel shadow
//   30      outside, frame        "shadow" entry on       -                -
//                                  middle spreads; outside
//   31      outside, frame, bleed corners (not in previews)   same        -
//   40      -                     book block              -                -
//   41      -                     shaded lines            -                -
//   50      page captions         same                    -                -
//   60      the editor layer      same                    -                -
//   61      frame                 same                    -                -
//
// The spread is the view's bitmap rectangle; "outside" is the rest of the
// buffer, filled with the window colour; frames lie one pixel around it.

#include "document/editor/fb_edit.h"
#include "document/editor/workspace_paint.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/resources.h"
#include "core/startup/environment.h"
#include "core/util/colors.h"
#include "core/util/units.h"
#include "document/editor/gui_layers.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/graphics32/image32.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace WorkspacePaint {

// The 8-row hatch pattern over Area.
void Hatch(Bitmap32 &Buffer, const QRect &Area) {
    const QRect r = Area.intersected(Buffer.BoundsRect());
    if (r.isEmpty())
        return;
    // Start-up builds the rows; a run without one (tools, tests) builds them here.
    if (HatchRows().size() != 8 || HatchRows()[0].size() < 8)
        BuildHatchPatterns();
    const QVector<QVector<QRgb>> &rows = HatchRows();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QVector<QRgb> &row = rows[y % 8];
        TColor32 *line = Buffer.ScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x)
            line[x] = x < row.size() ? row[x] : row[x % 8];
    }
}

// Everything of the buffer but Spread.
void FillOutside(Bitmap32 &Buffer, const QRect &Spread, TColor32 Color) {
    const QRect all = Buffer.BoundsRect();
    const QRect inner = Spread.intersected(all);
    if (inner.isEmpty()) {
        Buffer.FillRect(all, Color);
        return;
    }
    Buffer.FillRect(QRect(QPoint(all.left(), all.top()), QPoint(all.right(), inner.top() - 1)), Color);
    Buffer.FillRect(QRect(QPoint(all.left(), inner.bottom() + 1), all.bottomRight()), Color);
    Buffer.FillRect(QRect(QPoint(all.left(), inner.top()), QPoint(inner.left() - 1, inner.bottom())), Color);
    Buffer.FillRect(QRect(QPoint(inner.right() + 1, inner.top()), QPoint(all.right(), inner.bottom())), Color);
}

// A one-pixel outline on the pixels of Rect's edge.
void Outline(Bitmap32 &Buffer, const QRect &Rect, TColor32 Color) {
    if (Rect.isEmpty())
        return;
    Buffer.FillRect(QRect(Rect.topLeft(), QPoint(Rect.right(), Rect.top())), Color);
    Buffer.FillRect(QRect(QPoint(Rect.left(), Rect.bottom()), Rect.bottomRight()), Color);
    Buffer.FillRect(QRect(Rect.topLeft(), QPoint(Rect.left(), Rect.bottom())), Color);
    Buffer.FillRect(QRect(QPoint(Rect.right(), Rect.top()), Rect.bottomRight()), Color);
}

// The black frame one pixel around the spread.
void Frame(Bitmap32 &Buffer, const QRect &Spread) { Outline(Buffer, Spread.adjusted(-1, -1, 1, 1), TColor32(0xFF000000)); }

// A shadow Size pixels wide right of and below the frame, Size pixels down
// and right.
void DropShadow(Bitmap32 &Buffer, const QRect &Spread, int Size, TColor32 Color) {
    const QRect f = Spread.adjusted(-1, -1, 1, 1);
    Buffer.FillRect(QRect(QPoint(f.right() + 1, f.top() + Size), QPoint(f.right() + Size, f.bottom() + Size)), Color);
    Buffer.FillRect(QRect(QPoint(f.left() + Size, f.bottom() + 1), QPoint(f.right(), f.bottom() + Size)), Color);
}

} // namespace WorkspacePaint

using namespace WorkspacePaint;

namespace {

constexpr TColor kClWindow = static_cast<TColor>(0xFF000005);
constexpr TColor32 kBlack = 0xFF000000;
constexpr TColor32 kWhite = 0xFFFFFFFF;
constexpr TColor32 kShadowGrey = 0xFF7F7F7F;
constexpr qintptr kPreviewView = 1;

TColor32 WindowColor() { return WinColorToRgb(kClWindow); }

// Two lines of two pixels, right of and below the frame, lightening outward.
void ShadedLines(Bitmap32 &Buffer, const QRect &Spread) {
    const QRect f = Spread.adjusted(-1, -1, 1, 1);
    const TColor32 shades[2] = {0xFF808080, 0xFFC0C0C0};
    for (int i = 0; i < 2; ++i) {
        const int d = i + 1;
        Buffer.FillRect(QRect(QPoint(f.right() + d, f.top() + 2), QPoint(f.right() + d, f.bottom() + 2)), shades[i]);
        Buffer.FillRect(QRect(QPoint(f.left() + 2, f.bottom() + d), QPoint(f.right() + 2, f.bottom() + d)), shades[i]);
    }
}

// The book block: three sheets behind the spread, right of and below it,
// the outermost drawn first and lightest.
void PageEdges(Bitmap32 &Buffer, const QRect &Spread) {
    struct Sheet {
        int dx, dy;
        QRgb pen, brush;
    };
    static constexpr Sheet sheets[3] = {
        {12, 12, 0xFFC8C8C8, 0xFFF2F2F2},
        {10, 6, 0xFFAAAAAA, 0xFFE6E6E6},
        {6, 2, 0xFF8C8C8C, 0xFFD9D9D9},
    };
    gdip::Graphics g(reinterpret_cast<uchar *>(Buffer.Bits()), Buffer.Width(), Buffer.Height(),
                     static_cast<qsizetype>(Buffer.Width()) * 4);
    // Pixel edges on whole coordinates: the sheets meet the spread's edge exactly.
    g.SetPixelOffsetMode(gdip::PixelOffsetMode::Half);
    const double l = Spread.left(), t = Spread.top(), r = Spread.right() + 1.0, b = Spread.bottom() + 1.0;
    for (const Sheet &s : sheets) {
        const QPointF points[6] = {{r, t + s.dy}, {r + s.dx, t + s.dy}, {r + s.dx, b + s.dy},
                                   {l + s.dx, b + s.dy}, {l + s.dx, b}, {r, b}};
        gdip::GraphicsPath path;
        path.AddPolygon(points, 6);
        g.FillPath(gdip::SolidBrush(s.brush), path);
        g.DrawPath(gdip::Pen(s.pen, 1), path);
    }
}

// The four corners of the bleed masked in the window colour with black edges.
void BleedCorners(Bitmap32 &Buffer, const QRect &Spread, int Size) {
    if (Size <= 0 || Spread.isEmpty())
        return;
    const int s = std::min({Size, Spread.width() / 2, Spread.height() / 2});
    const QRect corners[4] = {
        QRect(Spread.left(), Spread.top(), s, s),
        QRect(Spread.right() - s + 1, Spread.top(), s, s),
        QRect(Spread.left(), Spread.bottom() - s + 1, s, s),
        QRect(Spread.right() - s + 1, Spread.bottom() - s + 1, s, s),
    };
    const TColor32 window = WindowColor();
    for (const QRect &c : corners) {
        Buffer.FillRect(c, window);
        // The outer edges fall on the spread's frame.
        Outline(Buffer, c.adjusted(-1, -1, 1, 1), kBlack);
    }
}

} // namespace

void TFBEdit::PaintStage(TImage32 &Image, Bitmap32 &Buffer, int StageIndex) {
    if (StageIndex < 0 || StageIndex >= Image.PaintStages().Count() || Buffer.Empty())
        return;
    const quint32 stage = Image.PaintStages()[StageIndex].Parameter;
    const QRect spread = Image.GetBitmapRect();
    const TFBSpread *current = NoProject ? nullptr : GetCurrentDoublePage();
    const TFBSpreadPlace place = current ? current->Place() : TFBSpreadPlace();

    const auto hatchEmptyHalf = [&] {
        if (NoProject) {
            Hatch(Buffer, Buffer.BoundsRect());
            return;
        }
        if (!current || place.ShowsOnePage || (place.Part != spFirst && place.Part != spLast))
            return;
        bool left = place.Part == spFirst;
        if (RightToLeftLayout())
            left = !left;
        const int half = spread.width() / 2;
        Hatch(Buffer, left ? QRect(spread.left(), spread.top(), half, spread.height())
                           : QRect(spread.left() + half, spread.top(), spread.width() - half, spread.height()));
    };
    const auto paintLayers = [&] {
        // The editor layer paints at its own stage, above the outside fill.
        std::vector<TLayerRef> layers;
        for (int i = 0; i < Image.Layers().Count(); ++i)
            layers.emplace_back(Image.Layers().Items(i));
        for (const TLayerRef &ref : layers) {
            TCustomLayer *layer = ref.Get();
            if (layer && layer != this && layer->Visible() && layer->LayerCollection() == &Image.Layers())
                layer->DoPaint(Buffer);
        }
    };
    const auto outside = [&](bool Framed) {
        FillOutside(Buffer, spread, WindowColor());
        if (Framed)
            Frame(Buffer, spread);
    };

    try {
        switch (Painter) {
        case TFBPainter::Plain:
            if (stage == 0) {
                Hatch(Buffer, Buffer.BoundsRect());
                Frame(Buffer, spread);
            }
            break;
        case TFBPainter::Light:
            switch (stage) {
            case 1:
                Hatch(Buffer, Buffer.BoundsRect());
                break;
            case 10:
                paintLayers();
                break;
            case 20:
                outside(false);
                DropShadow(Buffer, spread, 3, kShadowGrey);
                Frame(Buffer, spread);
                break;
            default:
                break;
            }
            break;
        case TFBPainter::Spread:
        case TFBPainter::SpreadWithShadows: {
            const bool shadows = Painter == TFBPainter::SpreadWithShadows;
            switch (stage) {
            case 0:
                hatchEmptyHalf();
                break;
            case 1:
                Buffer.FillRect(Buffer.BoundsRect(), kWhite);
                break;
            case 10:
            case 11:
            case 12:
                if (GuiLayers)
                    GuiLayers->PaintGroup(Image, Buffer, static_cast<int>(stage) - 10, -1);
                break;
            case 20:
                paintLayers();
                break;
            case 30:
                if (shadows) {
                    if (current && place.Part == spMiddle && GuiLayers)
                        GuiLayers->PaintNamed(QStringLiteral("shadow"), Image, Buffer);
                    outside(false);
                } else {
                    outside(true);
                }
                break;
            case 31:
                outside(true);
                if (Image.Tag != kPreviewView && current) {
                    const TFBBookPart &part = BookFormat.Parts[std::clamp(place.Part, 0, 3)];
                    const double px = part.BleedX / 25.4 * WorkingResolution * FixedToFloat(Image.XForm().ScaleX);
                    BleedCorners(Buffer, spread, static_cast<int>(std::lround(px)));
                }
                break;
            case 40:
                if (!shadows || !current)
                    break;
                if (place.ShowsOnePage)
                    ShadedLines(Buffer, spread);
                else if (place.Part == spCover)
                    DropShadow(Buffer, spread, 5, kShadowGrey);
                else
                    PageEdges(Buffer, spread);
                break;
            case 41:
                if (shadows)
                    ShadedLines(Buffer, spread);
                break;
            case 50:
                if (GuiLayers)
                    GuiLayers->PaintAnnotation(Image, Buffer);
                break;
            case 60:
                DoPaint(Buffer);
                break;
            case 61:
                Frame(Buffer, spread);
                break;
            default:
                break;
            }
            break;
        }
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Paint stage %1: %2").arg(stage).arg(QString::fromUtf8(e.what())));
        ArrangeLayers(1, &Image == View ? nullptr : &Image);
    } catch (...) {
        DebugLog(QStringLiteral("Paint stage %1 failed").arg(stage));
        ArrangeLayers(1, &Image == View ? nullptr : &Image);
    }
}
