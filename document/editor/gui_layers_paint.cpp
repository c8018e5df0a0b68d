// Painting of the style's overlay entries and of the page captions into a
// view's buffer, on request of the workspace's paint stages.

#include "document/editor/gui_layers.h"

#include "core/diagnostics/debug_log.h"
#include "core/startup/environment.h"
#include "core/util/units.h"
#include "document/editor/fb_edit.h"
#include "document/editor/reading_direction.h"
#include "document/model/double_page.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/imaging/pixel_blend.h"
#include "graphics/script/zu_svg.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/graphics32/image32.h"


#include <cmath>

namespace {

// View tags: the editing view and previews.
constexpr qintptr kEditingView = 0;
constexpr qintptr kPreviewView = 1;

// Wraps the buffer's own pixels, four bytes per pixel with a row stride of Width * 4, so
// everything drawn through the returned Graphics lands directly in Buffer.
gdip::Graphics GraphicsOn(Bitmap32 &Buffer) {
    return gdip::Graphics(reinterpret_cast<uchar *>(Buffer.Bits()), Buffer.Width(), Buffer.Height(),
                          static_cast<qsizetype>(Buffer.Width()) * 4);
}

// Only the two low bits count: 0 gives Near, 2 gives Far, and 1 or 3 give Center. Text entries
// pass Alignment for the horizontal pair and Alignment >> 2 for the vertical pair, so Alignment 9
// (binary 1001) centres horizontally and sets the text at the far edge vertically.
gdip::StringAlignment StringAlign(int Bits) {
    switch (Bits & 3) {
    case 0:
        return gdip::StringAlignment::Near;
    case 2:
        return gdip::StringAlignment::Far;
    default:
        return gdip::StringAlignment::Center;
    }
}

// A spread that is not a TFBDoublePage yields 0, so no page-option test in IsShown can match it.
TFBPageOptions OptionsOf(const TFBSpread *Spread) {
    const auto *s = dynamic_cast<const TFBDoublePage *>(Spread);
    return s ? s->GetPageOptions() : 0;
}

// Whether a selector names spread Index of Count (Last: the last spread is
// a last-part spread).
bool SelectorNames(const QString &Selector, int Index, int Count, bool LastIsLastPart) {
    // Named selectors are checked first. Index 0 is the cover, so "even" includes the cover and
    // "pages" excludes it.
    if (Selector == QLatin1String("all"))
        return true;
    if (Selector == QLatin1String("pages"))
        return Index != 0;
    if (Selector == QLatin1String("cover"))
        return Index == 0;
    if (Selector == QLatin1String("first"))
        return Index == 1;
    if (Selector == QLatin1String("last"))
        return LastIsLastPart && Index == Count - 1;
    if (Selector == QLatin1String("even"))
        return Index % 2 == 0;
    if (Selector == QLatin1String("odd"))
        return Index % 2 == 1;
    // Any other selector must parse as a whole number equal to Index: "3" names spread 3, and text
    // that does not parse names no spread.
    bool ok = false;
    const int n = Selector.toInt(&ok);
    return ok && n == Index;
}

} // namespace

// ---------------------------------------------------------------------------
// The entries

void TFBGuiLayer::ToViewRect(const TImage32 &View, QRectF &Rect, float Left, float Top, float Right, float Bottom,
                             float Mirror) const {
    // A positive Mirror reflects the box across a spread of that width. With Mirror 300, Left 10
    // and Right 50 become Left 250 and Right 290. Mirror 0 leaves the box as given.
    if (Mirror > 0) {
        const float left = Mirror - Right;
        Right = Mirror - Left;
        Left = left;
    }
    // Converts millimetres to bitmap pixels at WorkingResolution per inch (25.4 mm). At 300 this
    // gives k ≈ 11.81, so 10 mm becomes about 118 px before the layers' shift is added.
    const double k = WorkingResolution / 25.4;
    const QPointF shift = View.Layers().Shift();
    const QPointF a = View.BitmapToControl(QPointF(Left * k + shift.x(), Top * k + shift.y()));
    const QPointF b = View.BitmapToControl(QPointF(Right * k + shift.x(), Bottom * k + shift.y()));
    // Normalising keeps the width and height positive when W or H is negative.
    Rect = QRectF(a, b).normalized();
}

void TFBGuiLayerImage::Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) {
    // The load is attempted only once. After a failure loaded_ stays true and bitmap_ stays empty,
    // so each later paint returns at the next check without retrying.
    if (!loaded_) {
        loaded_ = true;
        if (!LoadImageToBitmap32(FileName, bitmap_))
            DebugLog(QStringLiteral("GUI layer %1: the picture %2 does not load").arg(Name, FileName));
    }
    if (bitmap_.Empty() || Buffer.Empty() || Opacity <= 0)
        return;
    QRectF r;
    ToViewRect(View, r, X, Y, X + W, Y + H, Mirror);
    // The draw settings are written into bitmap_ on every paint, so a change to Opacity or
    // Multiply takes effect at the next paint.
    bitmap_.MasterAlpha = Opacity;
    bitmap_.StretchFilter = TStretchFilter::sfLinear;
    bitmap_.DrawMode = Multiply ? TDrawMode::dmCustom : TDrawMode::dmBlend;
    bitmap_.OnPixelCombine = Multiply ? &MultiplyCombine : nullptr;
    bitmap_.DrawTo(Buffer, MakeRect(r));
}

void TFBGuiLayerClipart::Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) {
    if (!loaded_) {
        loaded_ = true;
        // clipart_ is assigned only after LoadFromFile succeeds, so a failed load leaves it null
        // and the entry paints nothing.
        try {
            auto clip = std::make_shared<TZuClipart>();
            clip->LoadFromFile(FileName);
            clipart_ = std::move(clip);
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("GUI layer %1: %2").arg(Name, QString::fromUtf8(e.what())));
        }
    }
    if (!clipart_ || Buffer.Empty())
        return;
    QRectF r;
    ToViewRect(View, r, X, Y, X + W, Y + H, Mirror);
    const QRect target = MakeRect(r);
    if (!target.isEmpty())
        clipart_->PaintToBitmap32(Buffer, target, false);
}

void TFBGuiLayerText::Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) {
    // W and H must be positive because the transform below divides by them.
    if (Buffer.Empty() || W <= 0 || H <= 0)
        return;
    // Text comes from the owner by TextIndex. An entry without an owner, or an empty text, draws
    // nothing.
    const QString text = Owner ? Owner->GuiText(TextIndex) : QString();
    if (text.isEmpty())
        return;
    QRectF r;
    ToViewRect(View, r, X, Y, X + W, Y + H, Mirror);
    if (r.isEmpty())
        return;
    gdip::Graphics g = GraphicsOn(Buffer);
    g.SetSmoothingMode(gdip::SmoothingMode::AntiAlias);
    g.SetTextRenderingHint(gdip::TextRenderingHint::AntiAlias);
    // The box's millimetres fill the view rectangle; the font size is in
    // millimetres too.
    g.SetTransform(gdip::Matrix(QTransform::fromScale(r.width() / W, r.height() / H) *
                                QTransform::fromTranslate(r.left(), r.top())));
    // Because the unit is World, Size is measured in the box's own units under the scaling
    // transform. An empty FontName falls back to DejaVu Sans.
    const gdip::Font font(FontName.isEmpty() ? QStringLiteral("DejaVu Sans") : FontName, Size, FontStyle,
                          gdip::Unit::World);
    gdip::StringFormat format = gdip::StringFormat::GenericDefault();
    format.SetAlignment(StringAlign(Alignment));
    format.SetLineAlignment(StringAlign(Alignment >> 2));
    g.DrawString(text, font, QRectF(0, 0, W, H), format, gdip::SolidBrush(Color));
}

void TFBGuiLayerRect::Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) {
    if (Buffer.Empty())
        return;
    QRectF r;
    ToViewRect(View, r, X, Y, X + W, Y + H, Mirror);
    gdip::Graphics g = GraphicsOn(Buffer);
    g.DrawRectangle(gdip::Pen(Color, PenWidth), r);
}

void TFBGuiLayerFilledRect::Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) {
    if (Buffer.Empty())
        return;
    QRectF r;
    ToViewRect(View, r, X, Y, X + W, Y + H, Mirror);
    gdip::Graphics g = GraphicsOn(Buffer);
    g.FillRectangle(gdip::SolidBrush(Color), r);
}

void TFBGuiLayerLine::Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) {
    if (Buffer.Empty())
        return;
    QRectF r;
    ToViewRect(View, r, X1, Y1, X2, Y2, Mirror);
    // The rectangle is normalised: take the end points as they were given
    // (mirrored, the first end is on the other side).
    const bool firstLeft = (X1 <= X2) != (Mirror > 0);
    // Vertical ends are chosen the same way: with Y1 = 80 and Y2 = 20, p1 takes the rectangle's
    // bottom and p2 its top.
    const QPointF p1(firstLeft ? r.left() : r.right(), Y1 <= Y2 ? r.top() : r.bottom());
    const QPointF p2(firstLeft ? r.right() : r.left(), Y1 <= Y2 ? r.bottom() : r.top());
    gdip::Graphics g = GraphicsOn(Buffer);
    g.DrawLine(gdip::Pen(Color, PenWidth), p1, p2);
}

// ---------------------------------------------------------------------------
// The list

bool TFBGuiLayers::IsShown(const TFBGuiLayer &Entry, const TImage32 &View, int Group, int SpreadIndex) const {
    // With no edit or no spreads, no entry is shown.
    if (!Edit || Edit->Spreads.empty())
        return false;
    const int count = static_cast<int>(Edit->Spreads.size());
    // A negative SpreadIndex stands for the current spread.
    const int index = SpreadIndex < 0 ? Edit->CurrentSpread : SpreadIndex;
    if (index < 0 || index >= count)
        return false;
    // Entries with the "custom" selector never pass this test, so they reach the buffer only
    // through PaintNamed.
    if (Entry.Selector == QLatin1String("custom") || Entry.Group != Group)
        return false;
    const TFBPageOptions o = OptionsOf(Edit->Spreads[static_cast<size_t>(index)].get());
    if ((Entry.Flags & glNotInPreview) && View.Tag == kPreviewView)
        return false;
    if ((Entry.Flags & glNotInEditor) && View.Tag == kEditingView)
        return false;
    // glNotInPreview also hides the entry on any spread whose options carry poSkipGuiLayer,
    // whichever view is painting.
    if ((Entry.Flags & glNotInPreview) && (o & poSkipGuiLayer))
        return false;
    if (Entry.Name.compare(QLatin1String("barcode"), Qt::CaseInsensitive) == 0 && (o & poFixedCover))
        return false;
    // A non-zero PageOptions shows the entry only when it shares at least one bit with the
    // spread's options.
    if (Entry.PageOptions != 0 && !(Entry.PageOptions & o))
        return false;
    // The fixed-cover test reads the first spread's options, not those of the spread being
    // painted.
    if ((Entry.Flags & glFixedCoverOnly) && !(OptionsOf(Edit->Spreads.front().get()) & poFixedCover))
        return false;
    const bool lastIsLastPart = Edit->Spreads.back()->Place().Part == spLast;
    return SelectorNames(Entry.Selector, index, count, lastIsLastPart);
}

// Returns the width of the spread as the mirror axis for ToViewRect when the style layout mirrors;
// 0 means the entries are not mirrored.
float TFBGuiLayers::MirrorWidth(int SpreadIndex) const {
    if (!Edit || !MirrorsStyleLayout(*Edit))
        return 0;
    const int index = SpreadIndex < 0 ? Edit->CurrentSpread : SpreadIndex;
    if (index < 0 || index >= static_cast<int>(Edit->Spreads.size()))
        return 0;
    return Edit->Spreads[static_cast<size_t>(index)]->Place().Width;
}

void TFBGuiLayers::PaintGroup(TImage32 &View, Bitmap32 &Buffer, int Group, int SpreadIndex) {
    // A copy of the handle: painting never frees the list it walks.
    const std::shared_ptr<TFBGuiLayerList> entries = entries_;
    // The mirror width is worked out once, and every shown entry of the group uses it.
    const float mirror = MirrorWidth(SpreadIndex);
    for (const auto &entry : *entries)
        if (IsShown(*entry, View, Group, SpreadIndex))
            entry->Paint(View, Buffer, mirror);
}

// Paints only the first entry whose name matches case-insensitively. It skips IsShown, so group,
// selector and flags do not apply, and the mirror width is always that of the current spread.
void TFBGuiLayers::PaintNamed(const QString &Name, TImage32 &View, Bitmap32 &Buffer) {
    const std::shared_ptr<TFBGuiLayerList> entries = entries_;
    for (const auto &entry : *entries)
        if (entry->Name.compare(Name, Qt::CaseInsensitive) == 0) {
            entry->Paint(View, Buffer, MirrorWidth());
            return;
        }
}

QList<TFBGuiLayers::TCaption> TFBGuiLayers::AnnotationCaptions(const TImage32 &View, int ViewWidth) const {
    QList<TCaption> out;
    if (Annotation == 0 || !Edit || Edit->CurrentSpread < 0 ||
        Edit->CurrentSpread >= static_cast<int>(Edit->Spreads.size()))
        return out;
    // Captions are ';'-separated fields numbered from 1. A missing or empty field adds no caption.
    const QStringList fields = EditSettings().Captions.split(u';');
    const auto field = [&](int n) { return fields.value(n - 1); };
    const QRect page = View.GetBitmapRect();
    const double centre = ViewWidth / 2.0;
    // Captions sit a quarter page width either side of the view's centre, 20 px above the page.
    // With a view width of 1000 and a page width of 800, left is 300 and right is 700.
    const double q = page.width() / 4.0;
    const double top = page.top() - 20;
    const bool rtl = RightToLeftLayout();
    const bool layout1 = Edit->BookFormat.ProjectLayout == 1;
    const auto add = [&](int n, double x) {
        const QString text = field(n);
        if (!text.isEmpty())
            out.append(TCaption{text, QPointF(x, top)});
    };
    const double left = centre - q, right = centre + q;
    switch (Edit->Spreads[static_cast<size_t>(Edit->CurrentSpread)]->Place().Part) {
    case spCover:
        // With Annotation 1 the cover shows fields 4 and 3 from left to right, swapped in a
        // right-to-left layout. Any other non-zero value shows field 2 in the centre.
        if (Annotation == 1) {
            add(rtl ? 3 : 4, left);
            add(rtl ? 4 : 3, right);
        } else {
            add(2, centre);
        }
        break;
    case spFirst:
        // ProjectLayout 1 centres the first and last spreads' fields 3 and 4. Otherwise field 5
        // goes on the right page and field 8 on the left, each swapped in a right-to-left layout.
        if (layout1)
            add(3, centre);
        else
            add(5, rtl ? left : right);
        break;
    case spMiddle:
        add(6, left);
        add(7, right);
        break;
    case spLast:
        if (layout1)
            add(4, centre);
        else
            add(8, rtl ? right : left);
        break;
    default:
        break;
    }
    return out;
}

void TFBGuiLayers::PaintAnnotation(TImage32 &View, Bitmap32 &Buffer) {
    if (Buffer.Empty())
        return;
    // The buffer's width is used as the view width, so captions centre on the buffer.
    const QList<TCaption> captions = AnnotationCaptions(View, Buffer.Width());
    if (captions.isEmpty())
        return;
    gdip::Graphics g = GraphicsOn(Buffer);
    g.SetTextRenderingHint(gdip::TextRenderingHint::AntiAlias);
    // The caption font is measured in points, not in the millimetre units the entries use.
    const gdip::Font font(QStringLiteral("Tahoma"), 8, gdip::FontStyleBold, gdip::Unit::Point);
    gdip::StringFormat format = gdip::StringFormat::GenericDefault();
    format.SetAlignment(gdip::StringAlignment::Center);
    const gdip::SolidBrush brush(GuiColors()[4]); // [gui] color_textdraw
    for (const TCaption &c : captions)
        g.DrawString(c.Text, font, c.At, format, brush);
}
