/*
 * Gives page elements their vector drawing: a shared base holds a TZuClipart, paints it between
 * the effect slots, and fills {name} text fields from editor variables only while a paint is
 * running. Clip art reads a binary form (.clpc) when one exists, or parses the .clp drawing and
 * writes that binary form. The calendar builds its drawing from a style source and keeps its
 * binary form in .cac. AssignSource copies a new drawing into the element's home folder, records
 * it, then reloads through LoadFromIni, and clears everything again on any failure. A dynamic
 * element paints a coloured placeholder with a caption, and a static picture loads a picture file
 * into the layer bitmap.
 */
#include "document/elements/clipart_object.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/library_io.h"
#include "core/util/codepage.h"
#include "core/util/colors.h"
#include "core/util/errors.h"
#include "core/util/files_ext.h"
#include "document/editor/fb_edit.h"
#include "document/editor/fb_script.h"
#include "document/elements/object_kinds.h"
#include "document/elements/polygons.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/vector/svg_kinds.h"
#include "platform/gdiplus/gdiplus.h"

#include <QFile>
#include <QFileInfo>
#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {

// Keys of the element's record, then the drawing file and the binary forms saved beside it.
const QString kSource = QStringLiteral("source");
const QString kMirroring = QStringLiteral("mirroring");
const QString kTransparency = QStringLiteral("transparency");
const QString kAlignment = QStringLiteral("alignment");
const QString kId = QStringLiteral("id");
const QString kClp = QStringLiteral(".clp");
const QString kClpc = QStringLiteral(".clpc");
const QString kCac = QStringLiteral(".cac");

constexpr TFBLayoutObjectStates kCalendarStates = 3636;
constexpr TFBLayoutObjectStates kDynamicStates = 2608;

// A text variable may arrive as the bytes of UTF-8 text.
QString DecodeVariable(const QString &Value) {
    // Any character above 0xFF means real Unicode text, which is kept as it is; otherwise every
    // character fits a byte, so toLatin1 gives back the bytes unchanged.
    for (const QChar c : Value)
        if (c.unicode() > 0xFF)
            return Value;
    const QByteArray bytes = Value.toLatin1();
    // For example the two characters 0xC3 0xA9 are valid UTF-8 and become one "é"; Latin-1 text
    // that is not valid UTF-8 stays as it came.
    return IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : Value;
}

// The record's path with placeholders as a file name, only inside the
// program's folders; empty otherwise.
QString TrustedPath(const QString &Stored) {
    if (Stored.isEmpty())
        return {};
    const QString p = ExpandStoredPath(Stored);
    // Any path outside the program's folders yields an empty string, and every caller treats that
    // as "no file".
    return IsInsideProgramFolders(p) ? p : QString();
}

} // namespace

// ---------------------------------------------------------------------------
// Clip-art base

TFBClipartObjectBase::TFBClipartObjectBase(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                                           TLayerCollection *Collection)
    : TFBLayoutObject(Edit, LayerMode, Ini, Collection), Clipart(std::make_unique<TZuClipart>()) {}

TFBClipartObjectBase::~TFBClipartObjectBase() = default;

// Without a record there is no home file, and every caller skips its file work on the empty
// result.
QString TFBClipartObjectBase::HomeFile(const QString &Ext) const { return Ini ? Ini->HomeFile(Ext) : QString(); }

void TFBClipartObjectBase::SetTransparency(int Value) {
    TFBLayoutObject::SetTransparency(Value);
    // The drawing keeps its own opacity, so it has to follow the element's transparency, and
    // Invalidate makes the next paint show it.
    Clipart->SetOpacity(Value);
    Invalidate();
}

bool TFBClipartObjectBase::IsEmpty() const { return Clipart->IsEmpty(); }

void TFBClipartObjectBase::PaintShape(Bitmap32 &Buffer) {
    // Draws across the whole buffer without the element's transform or effects; the field guard is
    // held only for the length of the call.
    if (Clipart->IsEmpty() || Buffer.Empty())
        return;
    const TFilledTextFields fields(*this);
    Clipart->PaintToBitmap32(Buffer, Buffer.BoundsRect(), false);
}

void TFBClipartObjectBase::Paint(Bitmap32 &Buffer) { PaintDrawing(Buffer); }

void TFBClipartObjectBase::PaintDrawing(Bitmap32 &Buffer) {
    // The transformation is brought up to date before the early returns, so the box stays current
    // even when nothing is drawn; layer mode 3 draws nothing here.
    UpdateTransformation(false);
    if (Clipart->IsEmpty() || LayerMode == 3 || Buffer.Empty() || Width <= 0 || Height <= 0)
        return;
    // The graphics writes straight into the buffer's pixels, 4 bytes each, so a row is Width * 4
    // bytes.
    gdip::Graphics g(reinterpret_cast<uchar *>(Buffer.Bits()), Buffer.Width(), Buffer.Height(),
                     static_cast<qsizetype>(Buffer.Width()) * 4);
    // An empty page rectangle leaves the graphics unclipped.
    if (Ini && Ini->Page && Ini->Page->GetSpread().ClipsToPage()) {
        const QRectF page = PageViewRect();
        if (!page.isEmpty())
            g.SetClip(page.toAlignedRect());
    }
    // Shadow and background slots go under the drawing and the decoration slot goes over it, so
    // this order sets the stacking.
    EffectManager->Prepare();
    EffectManager->PaintSlot(letShadow, Buffer);
    EffectManager->PaintSlot(letBackground, Buffer);
    // The drawing places itself after the graphics' transform: it gets the
    // box in control pixels.
    const QTransform box = BoxToView();
    const QPointF origin = box.map(QPointF(0, 0));
    const QPointF centre = box.map(QPointF(Width / 2.0, Height / 2.0));
    // sx and sy are the lengths of the unit axes after the box transform, which drops the turn: a
    // box scaled by 2 and turned 30 degrees gives sx = 2, so a Width of 100 is drawn 200 pixels
    // wide, while the angle goes in separately.
    const double sx = QLineF(origin, box.map(QPointF(1, 0))).length();
    const double sy = QLineF(origin, box.map(QPointF(0, 1))).length();
    // With the transform cleared, the centre, angle and size passed below are the drawing's only
    // placement.
    g.ResetTransform();
    EffectManager->ClipToDeco(g, 1, Width, Height);
    const TFilledTextFields fields(*this);
    Clipart->PaintTo(g, false, centre.x(), centre.y(), Angle, Width * sx, Height * sy);
    g.ResetTransform();
    g.ResetClip();
    EffectManager->PaintSlot(letDecoration, Buffer);
}

// Brings the element back to having no drawing: both home files are deleted, Data and source are
// blanked, and the drawing is emptied; AssignSource calls it on every failure.
void TFBClipartObjectBase::ClearFiles() {
    for (const QString &ext : {kClp, kClpc}) {
        const QString f = HomeFile(ext);
        if (!f.isEmpty())
            QFile::remove(f);
    }
    if (Ini) {
        Ini->WriteValue(objectkeys::Data, QString());
        Ini->WriteValue(kSource, QString());
    }
    Clipart->Clear();
}

// Source is either a file path or "library|entry", split at the first bar, with the path part
// passed through TrustedPath; for example "lib.x|Star" copies the entry "Star" out of lib.x.
bool TFBClipartObjectBase::AssignSource(const QString &Source) {
    const QString clip = HomeFile(kClp);
    try {
        if (!Ini || clip.isEmpty())
            throw EZuError(QStringLiteral("no element file"));
        bool copied = false;
        const qsizetype bar = Source.indexOf(u'|');
        if (bar < 0) {
            const QString file = TrustedPath(Source);
            copied = !file.isEmpty() && CopyFileSet(file, clip, cfsClearAttributes);
        } else {
            const QString lib = TrustedPath(Source.left(bar));
            copied = !lib.isEmpty() && CopyLibraryEntry(lib, clip, QByteArrayLiteral("CLP "), Source.mid(bar + 1));
        }
        // A path outside the program's folders and a failed copy both end up here.
        if (!copied)
            throw EZuError(QStringLiteral("clip art not copied"));
        // A binary form of an earlier drawing would be taken for the new one.
        QFile::remove(HomeFile(kClpc));
        // Data must be set before the reload below, because LoadFromIni leaves the drawing empty
        // while Data is empty.
        Ini->WriteValue(objectkeys::Data, QStringLiteral("{home}\\") + Ini->FileBaseName());
        Ini->WriteValue(kSource, Source);
        // Params is empty here, but the binary form was just deleted, so the fresh .clp is parsed
        // and a new binary form written.
        if (!LoadFromIni(QString()))
            throw EZuError(QStringLiteral("clip art does not load"));
        return true;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Clip art: ") + QString::fromUtf8(e.what()));
        ClearFiles();
        return false;
    }
}

// The style is set first, then both the text and the binary file are rewritten so they agree;
// errors are only logged and the record is left alone.
void TFBClipartObjectBase::SaveClipartData(const QString &StyleText) {
    const QString clip = HomeFile(kClp);
    if (clip.isEmpty())
        return;
    try {
        Clipart->SetStyleSheetsText(StyleText);
        Clipart->SaveToFile(clip);
        Clipart->SaveBinaryToFile(HomeFile(kClpc));
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Clip art: ") + QString::fromUtf8(e.what()));
    }
}

// One pass: a value is never searched again, and a "{" without its "}"
// stays as it is.
QString TFBClipartObjectBase::FillTextFields(const QString &Text) const {
    // Example: "Hi {Name}, {x" with the variable "name" set to "Jo" gives "Hi Jo, {x"; names are
    // looked up in lower case, and with no editor each field becomes empty.
    if (!Text.contains(u'{'))
        return Text;
    const TFBEdit *e = Editor();
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = Text.indexOf(u'{', from);
        // The closing brace is only looked for after an opening one; when there is no pair left,
        // the rest is copied unchanged.
        const qsizetype close = open < 0 ? -1 : Text.indexOf(u'}', open + 1);
        if (close < 0) {
            out += Text.mid(from);
            break;
        }
        out += Text.mid(from, open - from);
        const QString name = Text.mid(open + 1, close - open - 1);
        out += e ? DecodeVariable(e->TextParams.GetValue(name.toLower())) : QString();
        from = close + 1;
    }
    return out;
}

// Only elements with FillsTextFields are changed; each text rectangle containing "{" keeps its raw
// text here so the destructor can put it back, so between paints the drawing holds the raw {name}
// text again.
TFBClipartObjectBase::TFilledTextFields::TFilledTextFields(const TFBClipartObjectBase &Element) {
    if (!Element.FillsTextFields)
        return;
    for (const auto &obj : Element.Clipart->Objects) {
        // Only text rectangles are filled; any other kind of object is left untouched.
        auto *text = dynamic_cast<TSVGObjectTextRect *>(obj.get());
        if (!text || !text->Text.contains(u'{'))
            continue;
        Kept.emplace_back(text, text->Text);
        text->Text = Element.FillTextFields(text->Text);
    }
}

TFBClipartObjectBase::TFilledTextFields::~TFilledTextFields() {
    for (const auto &[text, raw] : Kept)
        text->Text = raw;
}

// Gives the drawing the editor's script engine and resets the engine's properties to this
// element's spread values; with no editor or engine nothing is bound.
void BindDrawingToEditor(TZuSvg &Drawing, const TFBLayoutObject &Element, bool WithSpreadType) {
    TFBEdit *e = Element.Editor();
    if (!e || !e->ScriptEngine)
        return;
    Drawing.SetScriptEngine(e->ScriptEngine.get());
    TZuHashList &vars = e->ScriptEngine->Properties;
    // Cleared first so values set for another element don't carry over.
    vars.Clear();
    // A negative spread index is given as 0; the part is "1" on the right page and "0" otherwise.
    vars.SetValue(QStringLiteral("doublepageindex"), QString::number(std::max(0, Element.SpreadIndex())));
    vars.SetValue(QStringLiteral("doublepagepart"), Element.OnRightPage() ? QStringLiteral("1") : QStringLiteral("0"));
    if (WithSpreadType && Element.Ini && Element.Ini->Page)
        vars.SetValue(QStringLiteral("doublepagetype"), QString::number(Element.Ini->Page->GetSpread().Part));
}

// ---------------------------------------------------------------------------
// Clip art

TFBClipartObject::TFBClipartObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                                   TLayerCollection *Collection)
    : TFBClipartObjectBase(Edit, LayerMode, Ini, Collection) {
    // Full opacity and text filling are set before the load, which may then replace Transparency
    // from the record.
    Transparency = 255;
    FillsTextFields = true;
    LoadFromIni(QString());
}

// The binary form is used when it exists, unless Params is "recreate"; otherwise the .clp is
// parsed with the editor bound, the binary form is rewritten, and the aspect state, size and
// default effects are set up. Errors are logged; the result says whether the drawing has content
// and is also kept in Empty.
bool TFBClipartObject::LoadFromIni(const QString &Params) {
    if (!TFBLayoutObject::LoadFromIni(Params))
        return false;
    try {
        if (!Ini->ReadString(objectkeys::Data).isEmpty()) {
            // Only the two mirror bits are kept.
            MirrorFlags = Ini->ReadInteger(kMirroring, 0) & 3;
            // A stored 300 becomes 255 and a stored -5 becomes 0.
            Transparency = std::clamp(Ini->ReadInteger(kTransparency, 255), 0, 255);
            const QString clip = HomeFile(kClp), binary = HomeFile(kClpc);
            if (!clip.isEmpty()) {
                if (QFile::exists(binary) && Params != QLatin1String("recreate")) {
                    Clipart->LoadBinaryFromFile(binary);
                } else {
                    BindDrawingToEditor(*Clipart, *this, false);
                    Clipart->LoadFromFile(clip);
                    Clipart->SaveBinaryToFile(binary);
                    // "nofixedar" equal to "1" frees the aspect ratio, while any other value or
                    // none fixes it; this is set only when the file is parsed.
                    if (Clipart->RootAttributes.GetValue(QStringLiteral("nofixedar")) == QLatin1String("1"))
                        States &= ~StateBit(losFixedAspectRatio);
                    else
                        States |= StateBit(losFixedAspectRatio);
                    // The drawing's size is used only when the record has none.
                    if (Width == 0 || Height == 0) {
                        GetInitialSize(Width, Height);
                        UpdateTransformation(true);
                    }
                    // Only a new drawing takes the defaults: a reload never
                    // brings back effects the user took away.
                    if (!Ini->HasEffects())
                        Ini->ApplyDefaultEffects();
                }
            }
        }
        // Done on both load paths, so a drawing read from its binary form still gets the element's
        // opacity and mirroring.
        Clipart->SetOpacity(Transparency);
        Clipart->FlipFlags = MirrorFlags;
        EffectManager->LoadFromIni(1 | 2 | 8);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Clip art: ") + QString::fromUtf8(e.what()));
    }
    Empty = Clipart->IsEmpty();
    return !Clipart->IsEmpty();
}

void TFBClipartObject::NormalizeIni() {
    // Writing the value back makes the mirroring key present in the record, 0 when it was missing.
    TFBLayoutObject::NormalizeIni();
    if (Ini)
        Ini->WriteValue(kMirroring, Ini->ReadInteger(kMirroring, 0));
}

// A root attribute that is missing, not a number, infinite or not above zero counts as 0; with
// both at 0 the height becomes 50. Example: a 200 x 100 drawing (a = 2) with neither attribute
// gives W = 100 and H = 50; with both given they are used as they are.
void TFBClipartObject::GetInitialSize(float &W, float &H) const {
    if (Clipart->IsEmpty())
        return;
    const auto number = [&](const char *name) {
        bool ok = false;
        const double v = Clipart->RootAttributes.GetValue(QLatin1String(name)).toDouble(&ok);
        return ok && std::isfinite(v) && v > 0 ? static_cast<float>(v) : 0.0f;
    };
    float iw = number("initialwidth"), ih = number("initialheight");
    if (iw == 0 && ih == 0)
        ih = 50;
    W = iw;
    H = ih;
    // When the drawing has no positive size, the attribute values stand without an aspect fix.
    if (!(Clipart->Width > 0) || !(Clipart->Height > 0))
        return;
    const double a = Clipart->Width / Clipart->Height;
    if (iw == 0)
        W = static_cast<float>(ih * a);
    else if (ih == 0)
        H = static_cast<float>(iw / a);
}

// True when the drawing has a visible pixel at the point; boxes of no size or wider or taller than
// 8192 pixels never hit.
bool TFBClipartObject::HitTestContent(int X, int Y) const {
    if (Clipart->IsEmpty())
        return false;
    const double pw = ViewPx(Width), ph = ViewPx(Height);
    const int w = static_cast<int>(std::ceil(pw)) + 1, h = static_cast<int>(std::ceil(ph)) + 1;
    if (w <= 1 || h <= 1 || w > 8192 || h > 8192)
        return false;
    // Back through the element's turn to the unturned box.
    bool invertible = false;
    // A transform that can't be inverted, as with a box of zero width, gives no hit.
    const QTransform back = Transformation.inverted(&invertible);
    if (!invertible)
        return false;
    const QPointF p = back.map(QPointF(X, Y));
    // floor sends -0.5 to -1, so points just left of or above the box fall outside.
    const int px = static_cast<int>(std::floor(p.x())), py = static_cast<int>(std::floor(p.y()));
    if (px < 0 || py < 0 || px >= w || py >= h)
        return false;
    // Only the pixel asked about is drawn (the box shifted onto a 1 x 1
    // bitmap): a bitmap of the whole box at every hover costs megabytes.
    Bitmap32 shape(1, 1);
    shape.Clear(0);
    const int opacity = Clipart->Opacity;
    // Full opacity here means a faint element is still hit wherever it is drawn; the old opacity
    // is put back afterwards.
    Clipart->SetOpacity(255);
    {
        const TFilledTextFields fields(*this);
        Clipart->PaintToBitmap32(shape, QRect(-px, -py, w, h), false);
    }
    Clipart->SetOpacity(opacity);
    return AlphaComponent(shape.Pixel(0, 0)) > 0;
}

// Each set bit in Flags flips the matching mirror bit: MirrorFlags 1 with Flags 3 becomes 2. The
// new value goes into the drawing and the record, and the effects are prepared again.
void TFBClipartObject::ToggleMirror(int Flags) {
    if (Flags & 1)
        MirrorFlags ^= 1;
    if (Flags & 2)
        MirrorFlags ^= 2;
    Clipart->FlipFlags = MirrorFlags;
    if (Ini)
        Ini->WriteValue(kMirroring, MirrorFlags);
    EffectManager->Prepare();
    Invalidate();
}

// ---------------------------------------------------------------------------
// Calendar

TFBCalendariumObject::TFBCalendariumObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                                           TLayerCollection *Collection)
    : TFBClipartObjectBase(Edit, LayerMode, Ini, Collection) {
    LoadFromIni(QString());
    // Set after loading, so it replaces whatever states the load left.
    States = kCalendarStates;
}

bool TFBCalendariumObject::LoadFromIni(const QString &Params) {
    // A layout's calendar comes without a drawing: it draws its own in {home}.
    if (Ini && Ini->ReadString(objectkeys::Data).isEmpty() && !HomeFile(kClp).isEmpty())
        Ini->WriteValue(objectkeys::Data, QStringLiteral("{home}\\") + Ini->FileBaseName());
    // Runs after the step above, so a layout's calendar now has Data and gets loaded.
    if (!TFBLayoutObject::LoadFromIni(Params))
        return false;
    try {
        if (!Ini->ReadString(objectkeys::Data).isEmpty()) {
            const QString binary = HomeFile(kCac);
            // The .cac form is read unless Params is "reconfig"; a missing file or an empty path
            // means the calendar is built again.
            if (!binary.isEmpty() && QFile::exists(binary) && Params != QLatin1String("reconfig")) {
                Clipart->LoadBinaryFromFile(binary);
            } else {
                BuildCalendar();
                // Its files may have just been drawn.
                Ini->UpdateDataWarnings();
                // One side comes from the drawing's aspect: a 300 x 200 drawing (a = 1.5) with
                // Width 0 and Height 40 gives Width 60; with both sides at 0 the size stays 0.
                if ((Width == 0 || Height == 0) && Clipart->Width > 0 && Clipart->Height > 0) {
                    const double a = Clipart->Width / Clipart->Height;
                    if (Width != 0)
                        Height = static_cast<float>(Width / a);
                    else
                        Width = static_cast<float>(a * Height);
                    UpdateTransformation(true);
                }
            }
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Calendar: ") + QString::fromUtf8(e.what()));
    }
    Empty = Clipart->IsEmpty();
    return !Clipart->IsEmpty();
}

void TFBCalendariumObject::BuildCalendar() {
    const QString clip = HomeFile(kClp);
    if (clip.isEmpty())
        return;
    const TFBEdit *e = Editor();
    const QString projectStyle = e ? e->GetProjectOption(QStringLiteral("$cal_style")) : QString();
    // The style is read before LoadFromFile replaces the drawing, so without a project style the
    // previous drawing's style carries over.
    const QString style = !projectStyle.isEmpty() ? projectStyle : Clipart->GetStyleSheetsText();
    const QString source =
        TrustedPath(Ini->ReadString(kSource, QStringLiteral("{styledir}\\calendar.clp")));
    // A source outside the program's folders would run foreign scripts.
    if (source.isEmpty()) {
        Clipart->Clear();
        return;
    }
    BindDrawingToEditor(*Clipart, *this, false);
    Clipart->LoadFromFile(source);
    Clipart->SetStyleSheetsText(style);
    Clipart->SaveToFile(clip);
    Clipart->SaveBinaryToFile(HomeFile(kCac));
}

void TFBCalendariumObject::SaveClipartData(const QString &Source) {
    const QString clip = HomeFile(kClp);
    if (clip.isEmpty())
        return;
    try {
        // The style is everything after the first bar: "x|a|b" gives "a|b", and a Source without a
        // bar gives empty style text.
        Clipart->SetStyleSheetsText(Source.section(u'|', 1));
        Clipart->SaveToFile(clip);
        Clipart->SaveBinaryToFile(HomeFile(kCac));
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Calendar: ") + QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Dynamic element

TFBDynamicObject::TFBDynamicObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                                   TLayerCollection *Collection)
    : TFBLayoutObject(Edit, LayerMode, Ini, Collection) {
    LoadFromIni(QString());
    // Set after loading, so it replaces whatever states the load left.
    States = kDynamicStates;
    const int id = Ini ? Ini->ReadInteger(kId, 0) : 0;
    const QStringList captions = EditSettings().TxtDynObj.split(u';');
    // Captions come from a ";"-separated setting and are picked by the record's id: "A;B;C" with
    // id 1 gives "B", and an id out of range gives no caption.
    Caption = id >= 0 && id < captions.size() ? captions.at(id) : QString();
}

void TFBDynamicObject::Paint(Bitmap32 &Buffer) {
    UpdateTransformation(false);
    if (Buffer.Empty())
        return;
    const TColor32 colour =
        HexToRgb(ReadProductSetting(QStringLiteral("color_dynobj"), QStringLiteral("gui")), 0x80FFD9A3);
    // The placeholder shape is filled and outlined in the same colour.
    PaintPolygon(Buffer, Outline, colour, colour);
    PaintPlaceholderText(Buffer, Caption);
}

// ---------------------------------------------------------------------------
// Static picture

TFBStaticImageObject::TFBStaticImageObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                                           TLayerCollection *Collection)
    : TFBLayoutObject(Edit, LayerMode, Ini, Collection) {
    LoadFromIni(QString());
}

// The picture is loaded no larger than the view rectangle, each side at least 1, then mirrored by
// the alignment bits; this returns true even when no picture loads.
bool TFBStaticImageObject::LoadFromIni(const QString &Params) {
    if (!TFBLayoutObject::LoadFromIni(Params))
        return false;
    Data = Ini->ReadString(objectkeys::Data);
    MirrorFlags = Ini->ReadInteger(kAlignment, 0) & 3;
    Bitmap32 &b = Bitmap();
    // Emptied first, so a path that is rejected or fails to load leaves no earlier picture behind.
    b.SetEmpty();
    const QString file = TrustedPath(Data);
    if (!file.isEmpty()) {
        const QRect view = GetViewRect(1, false);
        if (LoadImageToBitmap32(file, b, std::max(1, view.width()), std::max(1, view.height()))) {
            FlipBitmap32(b, MirrorFlags & 1, MirrorFlags & 2);
            b.DrawMode = TDrawMode::dmBlend;
        } else {
            b.SetEmpty();
        }
    }
    return true;
}

void TFBStaticImageObject::Paint(Bitmap32 &Buffer) {
    Bitmap32 &b = Bitmap();
    if (b.Empty() || Buffer.Empty())
        return;
    // MasterAlpha and the draw mode are set again at each paint, so a changed transparency shows
    // without reloading.
    b.MasterAlpha = Transparency;
    b.DrawMode = TDrawMode::dmBlend;
    const TStretchFilter own = b.StretchFilter;
    // Layer mode 3 draws with the Lanczos filter for this call only; the bitmap's own filter is
    // put back at the end.
    if (LayerMode == 3)
        b.StretchFilter = TStretchFilter::sfLanczos;
    const QRect dst = GetViewRect(1, false);
    QRect clip = Buffer.BoundsRect();
    const QRectF page = PageViewRect();
    if (!page.isEmpty())
        clip &= page.toAlignedRect();
    b.DrawTo(Buffer, dst, b.BoundsRect(), clip);
    b.StretchFilter = own;
}

void TFBStaticImageObject::Mirror(quint8 Kind) {
    TFBLayoutObject::Mirror(Kind);
    // Kind 0 flips bit 2 and the bitmap the same way loading applies bit 2; any other kind flips
    // bit 1. The new bits are stored under the alignment key that loading reads.
    if (Kind == 0) {
        MirrorFlags ^= 2;
        FlipBitmap32(Bitmap(), false, true);
    } else {
        MirrorFlags ^= 1;
        FlipBitmap32(Bitmap(), true, false);
    }
    if (Ini)
        Ini->WriteValue(kAlignment, MirrorFlags);
}

// Puts each of the five kinds into the object class factory under its class name.
void RegisterClipartObjectClasses() {
    SetObjectClassFactory(QStringLiteral("TFBClipartObject"), MakeElementLayer<TFBClipartObject>);
    SetObjectClassFactory(QStringLiteral("TFBCalendariumObject"), MakeElementLayer<TFBCalendariumObject>);
    SetObjectClassFactory(QStringLiteral("TFBDynamicObject"), MakeElementLayer<TFBDynamicObject>);
    SetObjectClassFactory(QStringLiteral("TFBStaticImageObject"), MakeElementLayer<TFBStaticImageObject>);
    SetObjectClassFactory(QStringLiteral("TFBPageNumberObject"), MakeElementLayer<TFBPageNumberObject>);
}
