/*
 * Implements the book spine element: a strip of the cover whose width follows the page count, with
 * an optional colour fill and rotated rich text. Its limits come from the style's "spine" row for
 * the current page count. LoadFromIni reads width, text box, orientation, type, colour and the
 * text, which lives in a ".text" side file. Render lays the text out only when Rendered is false
 * or no picture exists. Paint draws the fill or guide lines, then the picture, then the warning
 * icon. The setters keep the record in step with the fields they change.
 */
#include "document/elements/spine_object.h"

#include "core/diagnostics/debug_log.h"
#include "core/util/clipboard.h"
#include "core/util/colors.h"
#include "core/util/ini_engine.h"
#include "core/util/text_values.h"
#include "document/editor/fb_edit.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "graphics/richtext/rtf_tools.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/graphics32/stipple.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

const QString kWidth = QStringLiteral("width");
const QString kTextPosition = QStringLiteral("textposition");
const QString kOrientation = QStringLiteral("orientation");
const QString kType = QStringLiteral("type");
const QString kColor = QStringLiteral("color");
const QString kEditor = QStringLiteral("editor");
const QString kNone = QStringLiteral("none");
const QString kColorType = QStringLiteral("color");

constexpr TFBLayoutObjectStates kSpineStates = 4172;

} // namespace

TFBSpineObject::TFBSpineObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                               TLayerCollection *Collection)
    : TFBLayoutObject(Edit, LayerMode, Ini, Collection) {
    // SimpleFormat, which is used when plain text is pasted, starts from the project's text
    // default.
    if (Edit)
        ParseTextDefault(Edit->GetProjectOption(QStringLiteral("text_default")), SimpleFormat);
    WarningIconPlacement = 2;
    // ReadSpineLimits ends in LoadFromIni, so the element is fully loaded when the constructor
    // returns.
    ReadSpineLimits();
    States = kSpineStates;
}

TFBSpineObject::~TFBSpineObject() { ReleaseRtfDataPicture(RenderData); }

QString TFBSpineObject::TextFileName() const { return Ini ? Ini->HomeFile(QStringLiteral(".text")) : QString(); }

void TFBSpineObject::ReadSpineLimits() {
    TFBEdit *e = Editor();
    // The row is looked up by page count, so the spine limits follow the number of pages; without
    // an editor or style record the row is empty and all limits are 0.
    const QString row = e && e->StyleIni
                            ? e->StyleIni->ReadString(QStringLiteral("spine"), QString::number(e->GetPageCount()))
                            : QString();
    const auto field = [&](int n) {
        const double v = ReadNumberField(row, n, 0);
        // Missing, non-finite or non-positive fields become 0; for MaxWidth, 0 means no upper
        // bound.
        return std::isfinite(v) && v > 0 ? static_cast<float>(v) : 0.0f;
    };
    CoreWidth = field(1);
    Margin = field(2);
    MaxWidth = field(3);
    if (e)
        e->UpdateDynamicBleed(CoreWidth);
    LoadFromIni(QString());
}

void TFBSpineObject::GetMinSize(float &W, float &H) const {
    W = MinimumWidth();
    H = Height;
}

void TFBSpineObject::GetMaxSize(float &W, float &H) const {
    // Without a limit, the maximum is 2^31, which is in effect unbounded.
    W = MaxWidth > 0 ? MaxWidth : 2147483648.0f;
    H = Height;
}

bool TFBSpineObject::LoadFromIni(const QString &Params) {
    TFBLayoutObject::LoadFromIni(Params);
    if (!Ini)
        return true;
    WidthSetting = static_cast<float>(Ini->ReadFloat(kWidth, 0));
    if (!std::isfinite(WidthSetting))
        WidthSetting = 0;
    // A stored width below MinimumWidth is raised to it; a missing or non-finite width is 0 and so
    // also gives the minimum.
    Width = std::max(WidthSetting, MinimumWidth());
    Orientation = Ini->ReadInteger(kOrientation, -1);
    const QString box = Ini->ReadString(kTextPosition);
    if (!box.isEmpty()) {
        TextX = static_cast<float>(ReadNumberField(box, 1, 0));
        TextY = static_cast<float>(ReadNumberField(box, 2, 0));
        TextLength = static_cast<float>(ReadNumberField(box, 3, 0));
    } else {
        // Without a stored text box, the box sits at the element's position and spans the
        // element's height less the bleed plus 5 at each end.
        const TFBEdit *e = Editor();
        const float bleed = e ? e->BookFormat.Parts[spCover].BleedX : 0;
        TextX = X;
        TextY = Y;
        TextLength = Height - 2 * (bleed + 5);
    }
    // The text depth is set from the core width on every load.
    TextDepth = CoreWidth;
    SpineType = Ini->ReadString(kType, kNone);
    Color = HexToRgb(Ini->ReadString(kColor), 0x1FFFFFFF);
    EditorSettingsFromKey(Ini->ReadString(kEditor), KeyboardLayout, Options);
    UpdateTransformation(true);
    // TextRect is the text box in view coordinates, shifted by the page's offset within the
    // spread.
    TextRect = SpreadToView().mapRect(
        QRectF(GetPageOffset() + TextX - TextDepth / 2, TextY - TextLength / 2, TextDepth, TextLength));
    try {
        ResolveTextValue(Ini->ReadString(objectkeys::Data), Text);
    } catch (const std::exception &e) {
        // A text file that cannot be read leaves the spine without text.
        DebugLog(QStringLiteral("Spine: ") + QString::fromUtf8(e.what()));
        Text.clear();
    }
    EffectManager->LoadFromIni(2 | 8);
    Empty = Text.isEmpty();
    // Setting Rendered to false makes the next Render lay the text out afresh.
    Rendered = false;
    return true;
}

void TFBSpineObject::SaveToIni() {
    TFBLayoutObject::SaveToIni();
    if (!Ini)
        return;
    Ini->WriteValue(kTextPosition, PositionToStr(TextX, TextY, TextLength, TextDepth, Angle));
    Ini->WriteValue(kOrientation, Orientation);
    Ini->WriteValue(kEditor, EditorSettingsToKey(KeyboardLayout, Options));
}

void TFBSpineObject::SetGeometry(float, float, float W, float, float) {
    const QRect before = GetOutlineBounds();
    const float minimum = MinimumWidth();
    // Written as !(W >= minimum) so that a NaN width also falls to the minimum; with minimum 8 and
    // MaxWidth 20, W 25 becomes 20 and W 5 becomes 8.
    if (!(W >= minimum))
        W = minimum;
    else if (MaxWidth > 0 && W > MaxWidth)
        W = MaxWidth;
    Width = WidthSetting = W;
    UpdateTransformation(true);
    if (Ini) {
        // A width at the minimum is not stored, so later loads follow MinimumWidth rather than a
        // fixed value.
        if (minimum >= WidthSetting)
            Ini->DeleteKey(kWidth);
        else
            Ini->WriteValue(kWidth, QString::number(W, 'f', 3));
        Ini->WriteValue(objectkeys::Position, PositionToStr(X, Y, Width, Height, Angle));
    }
    // Both the old and the new outline are invalidated, so the area the spine gave up is redrawn
    // as well.
    if (TLayerCollection *layers = LayerCollection()) {
        layers->LayerChanged(before);
        layers->LayerChanged(GetOutlineBounds());
    }
}

void TFBSpineObject::WriteColor() {
    if (Ini)
        Ini->WriteValue(kColor, AlphaRgbToHex(qAlpha(Color), RgbToWinColor(Color)));
}

void TFBSpineObject::SetColor(QRgb Value) {
    if (Value == Color)
        return;
    Color = Value;
    // The colour reaches the record only while the spine type is colour; otherwise only the field
    // changes.
    if (SpineType == kColorType)
        WriteColor();
    Invalidate();
}

void TFBSpineObject::SetSpineType(const QString &Type) {
    if (Type == SpineType)
        return;
    SpineType = Type;
    if (Ini) {
        // Any type other than "none" is stored as "color".
        Ini->WriteValue(kType, Type == kNone ? kNone : kColorType);
        // The colour shown from now on is the one the record keeps.
        if (Type != kNone)
            WriteColor();
    }
    Invalidate();
}

void TFBSpineObject::Render() {
    // Layout is skipped while a picture from an earlier render still exists, unless Rendered has
    // been set to false.
    if (!Rendered || !RenderData.Metafile) {
        if (!Text.isEmpty()) {
            RenderData.Kind = QStringLiteral("rtf");
            // The text is laid out along the spine's length, with the core width as the height of
            // the box; Paint rotates it into place.
            RenderData.Width = TextLength;
            RenderData.Height = TextDepth;
            RenderData.Text = Text;
            Rendered = RenderRtfData(RenderData);
            if (Ini)
                Ini->WriteValue(objectkeys::Data, QStringLiteral("{home}\\") + Ini->FileBaseName());
            ShowTipBar(QStringLiteral("spine"), 22);
        } else {
            ReleaseRtfDataPicture(RenderData);
            RenderData.UsedWidth = RenderData.UsedHeight = 0;
            RenderData.Overflow = false;
            if (Ini)
                Ini->WriteValue(objectkeys::Data, QString());
        }
    }
    UpdateWarnings();
}

void TFBSpineObject::SetText(const QString &Rtf) {
    Text = Rtf;
    Empty = Text.isEmpty();
    Rendered = false;
    // The side file is written before Render points Data at it; an empty text removes the file
    // instead.
    const QString file = TextFileName();
    if (!file.isEmpty()) {
        if (Text.isEmpty())
            QFile::remove(file);
        else
            WriteTextSideFile(file, Text);
    }
    if (Ini)
        Ini->WriteValue(kType, SpineType);
    // The record is saved first, then the text is rendered, and Reload runs last, once the record
    // holds the new settings and Data.
    SaveToIni();
    Render();
    Reload();
}

void TFBSpineObject::Clear() {
    if (Edit)
        ParseTextDefault(Edit->GetProjectOption(QStringLiteral("text_default")), SimpleFormat);
    SetText(QString());
}

void TFBSpineObject::UpdateWarnings() {
    // Warnings are only updated in layer modes 0 and 4, and only while the element is on screen.
    if (!Ini || !(LayerMode == 0 || LayerMode == 4) || !OnScreen())
        return;
    // Both text warnings are cleared and at most one is set again; an empty spine takes precedence
    // over cut text.
    TFBWarningStates w = Ini->Warnings & ~(WarningBit(wlTextCut) | WarningBit(wlEmptySpine));
    if (Text.isEmpty())
        w |= WarningBit(wlEmptySpine);
    else if (RenderData.Overflow)
        w |= WarningBit(wlTextCut);
    Ini->SetWarnings(w);
}

void TFBSpineObject::Paint(Bitmap32 &Buffer) {
    UpdateTransformation(false);
    if (Buffer.Empty())
        return;
    const QTransform toView = SpreadToView();
    TextRect = toView.mapRect(
        QRectF(GetPageOffset() + TextX - TextDepth / 2, TextY - TextLength / 2, TextDepth, TextLength));
    const double k = toView.m11();
    const QRect view = GetViewRect(0, true);
    // These distances are in view pixels: d is half the core width plus the margin, and g is half
    // the core width, both scaled by k. With CoreWidth 10, Margin 3 and k 2, g is 10 and d is 16.
    const double d = (CoreWidth / 2 + Margin) * k, g = CoreWidth / 2 * k;
    const double m = (view.left() + view.right() + 1) / 2.0;
    if (SpineType == kColorType) {
        Bitmap32 fill(1, 1);
        fill.SetPixel(0, 0, Color);
        fill.DrawMode = TDrawMode::dmBlend;
        fill.DrawTo(Buffer, view);
        if (Margin > 0) {
            // The margin bands between g and d on each side of the middle m get a translucent
            // white over the colour, for example from m - 16 to m - 10 and from m + 10 to m + 16.
            fill.SetPixel(0, 0, 0x40FFFFFFu);
            const int top = view.top(), h = view.height();
            fill.DrawTo(Buffer, QRect(QPoint(static_cast<int>(std::lround(m - d)), top),
                                      QPoint(static_cast<int>(std::lround(m - g)) - 1, top + h - 1)));
            fill.DrawTo(Buffer, QRect(QPoint(static_cast<int>(std::lround(m + g)), top),
                                      QPoint(static_cast<int>(std::lround(m + d)) - 1, top + h - 1)));
        }
    } else if (OnScreen() && LayerMode != 2) {
        // Without a fill, stippled guide lines mark the outer edges at m ± d while on screen,
        // except in layer mode 2.
        TStipple stipple({0x80000000u, 0x80000000u, 0x80FFFFFFu, 0x80FFFFFFu}, 1.0);
        VertLineTSP(Buffer, static_cast<int>(std::lround(m - d)), view.top(), view.bottom(), stipple);
        VertLineTSP(Buffer, static_cast<int>(std::lround(m + d)), view.top(), view.bottom(), stipple);
    }
    if (Text.isEmpty())
        return;
    Render();
    if (RenderData.Metafile && TextLength > 0 && TextDepth > 0 && TextRect.height() > 0) {
        // s converts text-box units to view pixels.
        const double s = TextRect.height() / TextLength;
        gdip::Graphics gr(reinterpret_cast<uchar *>(Buffer.Bits()), Buffer.Width(), Buffer.Height(),
                          static_cast<qsizetype>(Buffer.Width()) * 4);
        gr.SetSmoothingMode(gdip::SmoothingMode::AntiAlias);
        gr.SetInterpolationMode(gdip::InterpolationMode::HighQualityBicubic);
        // The transform moves the box centre to the origin, scales it to the view, turns it by
        // Orientation quarter turns and moves it to TextRect's centre; the clip then keeps the
        // text inside the box.
        QTransform t = QTransform::fromTranslate(-TextLength / 2.0, -TextDepth / 2.0);
        t *= QTransform::fromScale(s, s);
        t *= QTransform().rotate(Orientation * 90.0);
        t *= QTransform::fromTranslate(TextRect.center().x(), TextRect.center().y());
        gr.SetTransform(gdip::Matrix(t));
        gr.SetClip(QRectF(0, 0, TextLength, TextDepth));
        const float h = RenderData.UsedHeight;
        // The rendered height is centred across the depth: with depth 10 and used height 6, the
        // text starts 2 in.
        gr.DrawPicture(*RenderData.Metafile, RenderData.Metafile->boundingRect(),
                       QRectF(0, (TextDepth - h) / 2, TextLength, h));
    }
    if (!Frame)
        PaintWarningIcon(Buffer);
}

void TFBSpineObject::CopyToClipboard() {
    if (Text.isEmpty())
        return;
    // RTF is rebuilt from Text only when none is cached, and CopyRtfDataToClipboard then prepares
    // it.
    if (RenderData.Rtf.isEmpty()) {
        RenderData.Kind = QStringLiteral("rtf");
        RenderData.Text = Text;
    }
    CopyRtfDataToClipboard(RenderData);
}

void TFBSpineObject::PasteFromClipboard() {
    try {
        // Rich text on the clipboard takes precedence over plain text, which is turned into RTF in
        // the spine's simple format.
        if (ClipboardHasRtf()) {
            QByteArray rtf;
            GetClipboardRtfText(rtf);
            SetRtf(QString::fromLatin1(rtf));
        } else if (ClipboardHasText()) {
            QString text, rtf;
            GetClipboardWideText(text);
            SimpleTextRecordToRtf(text, SimpleFormat, rtf);
            SetRtf(rtf);
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Spine paste: ") + QString::fromUtf8(e.what()));
    }
    // The warning tip is shown even when the paste failed.
    ShowWarningTip();
}

void RegisterSpineObjectClass() {
    // Registers the factory under the class name, so records naming "TFBSpineObject" create spine
    // elements.
    SetObjectClassFactory(QStringLiteral("TFBSpineObject"), MakeElementLayer<TFBSpineObject>);
}
