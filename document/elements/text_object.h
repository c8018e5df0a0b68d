#pragma once
// The text element: a simple text (plain text in one font, size, style,
// alignment and colour) or rich text, laid out by the one text engine into
// a picture of the box's width and drawn at the top, middle or bottom of
// the box. Texts longer than a key live in "{home}/<id>.text", UTF-16LE
// after the byte-order mark FF FE.

#include "document/elements/layout_object.h"
#include "document/elements/rtf_render.h"

// Options bits.
enum TFBTextObjectOption : quint8 { tooInverse = 0, tooNoSpellCheck = 1 };
using TFBTextObjectOptions = quint8;

class TFBTextObject : public TFBLayoutObject {
public:
    TFBTextObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                  TLayerCollection *Collection = nullptr);
    ~TFBTextObject() override;

    QRectF GetBoundsRect() const override;
    QString GetHintText() const override;
    bool LoadFromIni(const QString &Params) override;
    void PaintShape(Bitmap32 &Buffer) override;
    void ApplyScriptResult(const QByteArray &Data) override;
    void SaveToIni() override;
    void UpdateWarnings() override;
    void NormalizeIni() override;
    void CopyToClipboard() override;
    void PasteFromClipboard() override;

    // Writes "alignment" at once and renders again.
    void SetVerticalAlignment(quint8 Value);
    // Kind "simple" or "rtf".
    void SetText(const QString &NewText, const QString &Kind);
    void SetRtf(const QString &Rtf) { SetText(Rtf, QStringLiteral("rtf")); }
    void SetSimpleFormat(const TZuSimpleText &Format);
    // The project's default format, no effects, no text.
    void Clear();
    // Lays the text out again when it changed.
    void Render();
    // The layer bitmap holds the text at 1.5 times the view's resolution.
    void RenderToBitmap();

    // The measured text, millimetres.
    float TextWidth() const { return RenderData.UsedWidth; }
    float TextHeight() const { return RenderData.UsedHeight; }
    // Top of the text in the box for the vertical alignment.
    float TextTop() const;

    quint8 VerticalAlignment = 1; // 0 top, 1 middle, 2 bottom
    qint32 KeyboardLayout = -1;
    TFBTextObjectOptions Options = 0;
    TRTFData RenderData;
    TZuSimpleText SimpleFormat;
    QString Text;
    QString TextType = QStringLiteral("simple");

protected:
    void Paint(Bitmap32 &Buffer) override;
    bool WidensBleedMargins() const override { return true; }

private:
    QString TextFileName() const;
    QString DataValue() const;
    void WriteTextFile(const QString &Value) const;
};

// The "simpletext" key: "font;size;style;alignment;#RRGGBB" with the colour
// a Windows colour value ($00BBGGRR) in the record.
QString SimpleTextToKey(const TZuSimpleText &Format);
// Reads the five fields into Format; DefaultSize for an empty size field.
void SimpleTextFromKey(const QString &Value, int DefaultSize, TZuSimpleText &Format);
// The "editor" key of texts and the spine: the keyboard layout (an empty
// field for none, -1) and the options, ";" between.
QString EditorSettingsToKey(qint32 KeyboardLayout, TFBTextObjectOptions Options);
void EditorSettingsFromKey(const QString &Value, qint32 &KeyboardLayout, TFBTextObjectOptions &Options);

// Fills the text element's factory slot.
void RegisterTextObjectClass();
