/*
 * Ties a text element's record keys, its ".text" side file and its rendered picture together.
 * LoadFromIni reads the keys and resolves "data" into Text; SaveToIni writes them back, and
 * NormalizeIni upgrades "multiline" records and fills missing keys. Edits such as SetText and
 * Clear write or delete the side file, save the record, call Render, then Reload. Render turns
 * Text into RenderData, whose used size, overflow and glyph flags feed the warnings, the placement
 * from TextTop, the bitmap and the shape; the Rendered flag together with the picture decides
 * whether Render redoes that work.
 */
#include "document/elements/text_object.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/util/clipboard.h"
#include "core/util/colors.h"
#include "core/util/file_utils.h"
#include "core/util/geometry.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "graphics/richtext/rtf_tools.h"
#include "platform/gdiplus/gdiplus.h"

#include <QFile>

#include <cmath>

namespace {

const QString kType = QStringLiteral("type");
const QString kAlignment = QStringLiteral("alignment");
const QString kSimpleText = QStringLiteral("simpletext");
const QString kEditor = QStringLiteral("editor");
const QString kMultiline = QStringLiteral("multiline");
const QString kSimple = QStringLiteral("simple");
const QString kRtf = QStringLiteral("rtf");

// An empty colour field: no colour of its own.
constexpr qint32 kAutomaticColor = 0x1FFFFFFF;

// Reads the N-th ';'-separated field, counting from 1; a missing or non-numeric field gives
// Default. For "1037;3" field 1 is 1037 and field 2 is 3; for "x;y" both fall back.
int IntField(const QString &Value, int N, int Default) {
    const QString f = Value.section(u';', N - 1, N - 1);
    qint32 v = Default;
    return ParseIntText(f, v) ? v : Default;
}

// The product's "fonts/defaultsize" setting, or 12 when it is absent or not a number.
int DefaultFontSize() {
    qint32 v = 12;
    return ParseIntText(ReadProductSetting(QStringLiteral("fonts"), QStringLiteral("defaultsize")), v) ? v : 12;
}

} // namespace

// Layout -1 is written as an empty field: (-1, 2) gives ";2" and (1037, 3) gives "1037;3", both of
// which EditorSettingsFromKey reads back.
QString EditorSettingsToKey(qint32 KeyboardLayout, TFBTextObjectOptions Options) {
    return (KeyboardLayout == -1 ? QString() : QString::number(KeyboardLayout)) + u';' + QString::number(Options);
}

void EditorSettingsFromKey(const QString &Value, qint32 &KeyboardLayout, TFBTextObjectOptions &Options) {
    KeyboardLayout = IntField(Value, 1, -1);
    Options = static_cast<TFBTextObjectOptions>(IntField(Value, 2, 0));
}

QString SimpleTextToKey(const TZuSimpleText &Format) {
    // The colour is held as $00BBGGRR and the key writes red first, so 0x302010 becomes "#102030";
    // any set bit in the top byte empties the field, not only the automatic value.
    const quint32 c = static_cast<quint32>(Format.Color);
    // The automatic colour has no six-digit form: "#FFFFFF" would read back
    // as white, so it is written as the empty field that reads as automatic.
    const QString colour = (c & 0xFF000000u) ? QString()
                                             : QStringLiteral("#%1%2%3")
                                                   .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
                                                   .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                                   .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                                                   .toUpper();
    // Fields in the order SimpleTextFromKey reads them: font, size, style, alignment, colour.
    return QStringLiteral("%1;%2;%3;%4;%5")
        .arg(Format.FontName)
        .arg(Format.Size)
        .arg(Format.Style)
        .arg(Format.Alignment)
        .arg(colour);
}

// The font name is taken as it stands; missing numeric fields take DefaultSize, 0 and 0; an empty
// colour field means automatic, and otherwise HexToWinColor reads it with 0 for unreadable text.
void SimpleTextFromKey(const QString &Value, int DefaultSize, TZuSimpleText &Format) {
    Format.FontName = Value.section(u';', 0, 0);
    Format.Size = IntField(Value, 2, DefaultSize);
    Format.Style = IntField(Value, 3, 0);
    Format.Alignment = IntField(Value, 4, 0);
    const QString colour = Value.section(u';', 4, 4).trimmed();
    Format.Color = colour.isEmpty() ? kAutomaticColor : static_cast<qint32>(HexToWinColor(colour, 0));
}

void RegisterTextObjectClass() {
    // Lets a record create this layer from the class name it stores.
    SetObjectClassFactory(QStringLiteral("TFBTextObject"), MakeElementLayer<TFBTextObject>);
}

TFBTextObject::TFBTextObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                             TLayerCollection *Collection)
    : TFBLayoutObject(Edit, LayerMode, Ini, Collection) {
    // The project default fills SimpleFormat first, so a rich text or a record without a
    // "simpletext" key keeps it once LoadFromIni has run.
    if (Edit)
        ParseTextDefault(Edit->GetProjectOption(QStringLiteral("text_default")), SimpleFormat);
    LoadFromIni(QString());
}

// The rendered picture belongs to RenderData and goes with the layer.
TFBTextObject::~TFBTextObject() { ReleaseRtfDataPicture(RenderData); }

// Empty for a record whose id is no safe file name.
QString TFBTextObject::TextFileName() const { return Ini ? Ini->HomeFile(QStringLiteral(".text")) : QString(); }

// The value "data" holds when the text lives in the element's own side file.
QString TFBTextObject::DataValue() const {
    return QStringLiteral("{home}\\") + (Ini ? Ini->FileBaseName() : QString());
}

void TFBTextObject::WriteTextFile(const QString &Value) const {
    // Without a usable file name nothing is written.
    if (!TextFileName().isEmpty())
        WriteTextSideFile(TextFileName(), Value);
}

// Returns false if the base load fails or reading throws; the exception is only logged.
bool TFBTextObject::LoadFromIni(const QString &Params) {
    if (!TFBLayoutObject::LoadFromIni(Params))
        return false;
    try {
        TextType = Ini->ReadString(kType);
        // A missing key gives centred (1); stored values outside 0 to 2 are clamped.
        VerticalAlignment = static_cast<quint8>(std::clamp(Ini->ReadInteger(kAlignment, 1), 0, 2));
        EditorSettingsFromKey(Ini->ReadString(kEditor), KeyboardLayout, Options);
        const QString simple = Ini->ReadString(kSimpleText);
        // A rich text, or a record without the key, keeps the format from the project default.
        if (TextType == kSimple && !simple.isEmpty())
            SimpleTextFromKey(simple, DefaultFontSize(), SimpleFormat);
        // "data" is either literal text or a side-file reference; an unreadable reference throws
        // and the load fails.
        ResolveTextValue(Ini->ReadString(objectkeys::Data), Text);
        Empty = Text.isEmpty();
        // Makes the next Render rebuild the picture from the text just loaded.
        Rendered = false;
        // A text has no mask.
        EffectManager->LoadFromIni(1 | 2 | 8);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Text: ") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TFBTextObject::NormalizeIni() {
    TFBLayoutObject::NormalizeIni();
    if (!Ini)
        return;
    // Order matters: "multiline" is read before it is deleted, and the type it sets stops the
    // empty-type default from applying.
    if (Ini->ReadString(kMultiline) == QLatin1String("1"))
        Ini->WriteValue(kType, kRtf);
    if (Ini->ReadString(kType).isEmpty())
        Ini->WriteValue(kType, kSimple);
    // Written only when absent, so a stored vertical alignment is never overwritten here.
    if (Ini->Keys.IndexOf(kAlignment) < 0)
        Ini->WriteValue(kAlignment, SimpleFormat.Alignment);
    Ini->DeleteKey(kMultiline);
}

void TFBTextObject::SaveToIni() {
    TFBLayoutObject::SaveToIni();
    if (!Ini)
        return;
    Ini->WriteValue(kType, TextType);
    Ini->WriteValue(kAlignment, static_cast<int>(VerticalAlignment));
    // A rich text keeps its format inside the RTF, so a stale simple key is dropped.
    if (TextType == kSimple)
        Ini->WriteValue(kSimpleText, SimpleTextToKey(SimpleFormat));
    else
        Ini->DeleteKey(kSimpleText);
    Ini->WriteValue(kEditor, EditorSettingsToKey(KeyboardLayout, Options));
}

void TFBTextObject::Render() {
    // The work is redone when marked stale or when no picture exists; otherwise only the warnings
    // refresh.
    if (!Rendered || !RenderData.Metafile) {
        if (!Text.isEmpty()) {
            RenderData.Kind = TextType;
            RenderData.Width = Width;
            RenderData.Height = Height;
            RenderData.Text = Text;
            RenderData.Format = SimpleFormat;
            // Only simple texts are judged: rich text never keeps the flag
            // of its simple past.
            RenderData.InvalidChars = false;
            // Rendered stays false if rendering failed, so the next call tries again.
            Rendered = RenderRtfData(RenderData);
            // "data" names the element's own file from now on: a text that
            // came from elsewhere (the value itself, another file) goes
            // into that file first, or it would be lost.
            if (Ini && (Ini->ReadString(objectkeys::Data) == DataValue() ||
                        (!TextFileName().isEmpty() && WriteTextSideFile(TextFileName(), Text))))
                Ini->WriteValue(objectkeys::Data, DataValue());
        } else {
            // With no text the picture and all measurements are reset, so warnings and bounds see
            // nothing, and "data" is cleared.
            ReleaseRtfDataPicture(RenderData);
            RenderData.UsedWidth = 0;
            RenderData.UsedHeight = 0;
            RenderData.Overflow = false;
            RenderData.InvalidChars = false;
            if (Ini)
                Ini->WriteValue(objectkeys::Data, QString());
        }
    }
    UpdateWarnings();
}

void TFBTextObject::SetVerticalAlignment(quint8 Value) {
    if (Value == VerticalAlignment)
        return;
    VerticalAlignment = Value;
    // Layers are thrown away on every spread change: the record keeps it now.
    if (Ini)
        Ini->WriteValue(kAlignment, static_cast<int>(Value));
    // Marked stale so Render redoes the picture and warnings for the new placement.
    Rendered = false;
    Render();
    Invalidate();
}

void TFBTextObject::SetText(const QString &NewText, const QString &Kind) {
    // Taken before the text changes, so default effects are only considered when an empty element
    // gets text.
    const bool wasEmpty = Empty;
    Text = NewText;
    TextType = Kind;
    Rendered = false;
    // Written before Render, so the file already holds the new text when Render points "data" at
    // it; an empty text deletes the file instead.
    if (!Text.isEmpty())
        WriteTextFile(Text);
    else if (!TextFileName().isEmpty())
        QFile::remove(TextFileName());
    SaveToIni();
    Render();
    // Only a record without effects of its own gets the defaults.
    if (wasEmpty && Ini && !Ini->HasEffects())
        Ini->ApplyDefaultEffects();
    Empty = Text.isEmpty();
    Reload();
}

void TFBTextObject::SetSimpleFormat(const TZuSimpleText &Format) {
    SimpleFormat = Format;
    // Setting a format always makes the text simple.
    TextType = kSimple;
    SaveToIni();
    Reload();
}

void TFBTextObject::Clear() {
    if (Edit)
        ParseTextDefault(Edit->GetProjectOption(QStringLiteral("text_default")), SimpleFormat);
    EffectManager->RemoveAll();
    // An empty rich text: SetText deletes the side file and Render clears "data".
    SetText(QString(), kRtf);
}

// For a 60 mm box with 10 mm of text: top 0, bottom 50, centred 25; any value other than 0 or 2
// centres, and a text taller than the box gets a negative offset.
float TFBTextObject::TextTop() const {
    switch (VerticalAlignment) {
    case 0: return 0;
    case 2: return Height - TextHeight();
    default: return (Height - TextHeight()) / 2;
    }
}

void TFBTextObject::RenderToBitmap() {
    // Mode 3 never draws text.
    if (Empty || LayerMode == 3) {
        Bitmap().SetEmpty();
        return;
    }
    Render();
    const double viewW = GetAdjustedLocation().width();
    if (!RenderData.Metafile || Width <= 0 || viewW <= 0) {
        Bitmap().SetEmpty();
        return;
    }
    // s turns box millimetres into view pixels, and the bitmap is 1.5 times that. For example, 80
    // mm shown 120 px wide gives s = 1.5, a 180 px wide bitmap and, for 10 mm of text, 10 × 1.5 ×
    // 1.5 = 22.5, rounded to even as 22 px.
    const double s = viewW / Width;
    const int w = static_cast<int>(std::nearbyint(viewW * 1.5));
    const int h = static_cast<int>(std::nearbyint(TextHeight() * s * 1.5));
    // A text bitmap beyond any screen is not drawn.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        Bitmap().SetEmpty();
        return;
    }
    Bitmap32 &b = Bitmap();
    b.SetSize(w, h);
    // Cleared to transparent, so only glyph pixels carry alpha.
    b.Clear(0);
    // Glyphs arrive as outlines: drawn smooth in grey, never in sub-pixels,
    // so that nothing coloured fringes the transparent bitmap.
    gdip::Graphics g(reinterpret_cast<uchar *>(b.Bits()), w, h, static_cast<qsizetype>(w) * 4);
    g.SetSmoothingMode(gdip::SmoothingMode::AntiAlias);
    g.DrawPicture(*RenderData.Metafile, RenderData.Metafile->boundingRect(), QRectF(0, 0, w, h));
}

void TFBTextObject::Paint(Bitmap32 &Buffer) {
    // The bitmap must be current before the effects and the drawing use it.
    UpdateTransformation(false);
    RenderToBitmap();
    if (Buffer.Empty())
        return;
    if (LayerMode != 3) {
        // Shadow and background go under the text, decoration over it.
        EffectManager->Prepare();
        EffectManager->PaintSlot(letShadow, Buffer);
        EffectManager->PaintSlot(letBackground, Buffer);
    }
    // Empty elements and mode 3 show a frame instead of text, except in mode 2.
    if (Empty || LayerMode == 3) {
        if (LayerMode != 2) {
            const QRgb colour = HexToRgb(ReadProductSetting(QStringLiteral("color_text"), QStringLiteral("gui")),
                                         0x80E3EDFF);
            PaintEmptyFrame(Buffer, EditSettings().TxtTextDbl, colour);
        }
    } else if (!Bitmap().Empty() && Width > 0 && Height > 0) {
        gdip::Graphics g(reinterpret_cast<uchar *>(Buffer.Bits()), Buffer.Width(), Buffer.Height(),
                         static_cast<qsizetype>(Buffer.Width()) * 4);
        if (Ini && Ini->Page && Ini->Page->GetSpread().ClipsToPage()) {
            // Only the element's page shows.
            const QRectF page = PageViewRect();
            if (!page.isEmpty())
                g.SetClip(page);
        }
        g.SetInterpolationMode(gdip::InterpolationMode::HighQualityBicubic);
        g.SetPixelOffsetMode(gdip::PixelOffsetMode::Half);
        // From here on coordinates are box millimetres, which is why the text lands at (0,
        // TextTop()) with the box's width.
        g.SetTransform(gdip::Matrix(BoxToView()));
        // Text below the box is cut off.
        g.SetClip(QRectF(0, 0, Width, Height), gdip::CombineMode::Intersect);
        // Decoration effects may narrow the clip further.
        EffectManager->ClipToDeco(g, 0, Width, Height);
        g.DrawImage(Bitmap().Image(), QRectF(0, TextTop(), Width, TextHeight()));
    }
    if (LayerMode != 3)
        EffectManager->PaintSlot(letDecoration, Buffer);
    if (!Frame)
        PaintWarningIcon(Buffer);
}

void TFBTextObject::PaintShape(Bitmap32 &Buffer) {
    if (Buffer.Empty())
        return;
    // An empty text's shape is the whole box: every pixel opaque black.
    if (Empty || !RenderData.Metafile) {
        Buffer.Clear(0xFF000000u);
        return;
    }
    if (Width <= 0)
        return;
    // k turns box millimetres into shape pixels: a 100 px buffer for an 80 mm box gives 1.25.
    const double k = Buffer.Width() / static_cast<double>(Width);
    gdip::Graphics g(reinterpret_cast<uchar *>(Buffer.Bits()), Buffer.Width(), Buffer.Height(),
                     static_cast<qsizetype>(Buffer.Width()) * 4);
    g.SetSmoothingMode(gdip::SmoothingMode::AntiAlias);
    g.DrawPicture(*RenderData.Metafile, RenderData.Metafile->boundingRect(),
                  QRectF(0, TextTop() * k, Width * k, TextHeight() * k));
}

QRectF TFBTextObject::GetBoundsRect() const {
    // Without text the bounds are the base class's.
    if (Empty)
        return TFBLayoutObject::GetBoundsRect();
    const QPointF c = GetSpreadPosition();
    // With text the bounds follow the measured text, turned by Angle around the spread position,
    // so text overflowing the box widens them.
    return RotatedRectBounds(Angle, TextWidth(), TextHeight(), static_cast<float>(c.x()), static_cast<float>(c.y()));
}

void TFBTextObject::UpdateWarnings() {
    // Only on-screen layers of mode 0 or 4 judge warnings; others leave the record as it is.
    if (!Ini || !(LayerMode == 0 || LayerMode == 4) || !OnScreen())
        return;
    // The three text bits are worked out afresh; other warnings pass through.
    TFBWarningStates w =
        Ini->Warnings & ~(WarningBit(wlTextCut) | WarningBit(wlEmpty) | WarningBit(wlInvalidCharacter));
    if (Empty) {
        w |= WarningBit(wlEmpty);
    } else {
        if (RenderData.Overflow)
            w |= WarningBit(wlTextCut);
        if (RenderData.InvalidChars)
            w |= WarningBit(wlInvalidCharacter);
    }
    Ini->SetWarnings(w);
    TFBLayoutObject::UpdateWarnings();
}

void TFBTextObject::ApplyScriptResult(const QByteArray &Data) {
    if (!Ini)
        return;
    const QString text = QString::fromUtf8(Data);
    // Split on ';' first, so a text value cannot contain ';'. Each "text" pair overwrites the
    // file, the last wins, and a bare "text" writes an empty text. Nothing is rendered here; the
    // layer must be reloaded to show it.
    for (const QString &pair : text.split(u';')) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString name = eq < 0 ? pair : pair.left(eq);
        if (name != QLatin1String("text"))
            continue;
        WriteTextFile(eq < 0 ? QString() : pair.mid(eq + 1));
        Ini->WriteValue(objectkeys::Data, DataValue());
    }
}

QString TFBTextObject::GetHintText() const {
    const TLanguageSource *lng = ObjectsLanguageSource();
    const QString pattern = lng ? lng->GetTextW(QStringLiteral("TxtTextHint")) : QString();
    try {
        // The hint pattern receives the box width and height.
        return FormatText(pattern, {Width, Height});
    } catch (const std::exception &) {
        // A translation with a broken pattern shows as it stands.
        return pattern;
    }
}

void TFBTextObject::CopyToClipboard() {
    if (Text.isEmpty())
        return;
    // Without a rendered RTF the data gets what CopyRtfDataToClipboard needs to build one.
    if (RenderData.Rtf.isEmpty()) {
        RenderData.Kind = TextType;
        RenderData.Text = Text;
        RenderData.Format = SimpleFormat;
    }
    CopyRtfDataToClipboard(RenderData);
}

void TFBTextObject::PasteFromClipboard() {
    try {
        // RTF wins over plain text; pasted RTF loses fonts missing from the product's list, and
        // plain text becomes RTF through the current simple format, so either way the result is
        // rich text.
        if (ClipboardHasRtf()) {
            QByteArray rtf;
            GetClipboardRtfText(rtf);
            QStringList fonts;
            ReadProductList(QStringLiteral("fonts"), fonts);
            CleanRtf(rtf, fonts);
            SetRtf(QString::fromLatin1(rtf));
        } else if (ClipboardHasText()) {
            QString text;
            GetClipboardWideText(text);
            QString rtf;
            SimpleTextRecordToRtf(text, SimpleFormat, rtf);
            SetRtf(rtf);
        }
    } catch (const std::exception &e) {
        // A paste that fails changes nothing and says nothing.
        DebugLog(QStringLiteral("Text paste: ") + QString::fromUtf8(e.what()));
    }
    // Shown after every paste, whether it worked or not.
    ShowWarningTip();
}
