#pragma once
// The book's spine on the cover spread: a vertical strip as wide as the
// page count asks (the style's "spine" row), coloured or left blank, with a
// rich text along it turned by quarter turns. Its place is fixed; it can
// only be made wider, up to the style's maximum.

#include "document/elements/layout_object.h"
#include "document/elements/rtf_render.h"
#include "document/elements/text_object.h"

class TFBSpineObject : public TFBLayoutObject {
public:
    TFBSpineObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                   TLayerCollection *Collection = nullptr);
    ~TFBSpineObject() override;

    void GetMaxSize(float &W, float &H) const override;
    void GetMinSize(float &W, float &H) const override;
    bool LoadFromIni(const QString &Params) override;
    void SaveToIni() override;
    void UpdateWarnings() override;
    void CopyToClipboard() override;
    void PasteFromClipboard() override;
    void SetGeometry(float X, float Y, float W, float H, float Angle) override;
    int GetTransformUndoAction(int) const override { return 37; }

    void SetColor(QRgb Value);
    // "none" or "color".
    void SetSpineType(const QString &Type);
    void SetText(const QString &Rtf);
    void SetRtf(const QString &Rtf) { SetText(Rtf); }
    // The project's default format and no text.
    void Clear();
    // Width, margin and maximum of the style's row for the page count.
    void ReadSpineLimits();
    // Lays the text out again when it changed.
    void Render();

    float MinimumWidth() const { return 2 * Margin + CoreWidth; }

    QRgb Color = 0xFF7F7F7F;
    float CoreWidth = 0;
    qint32 KeyboardLayout = -1;
    float MaxWidth = 0;
    float Margin = 0;
    TFBTextObjectOptions Options = 0;
    int Orientation = -1;
    TRTFData RenderData;
    TZuSimpleText SimpleFormat;
    float WidthSetting = 0;
    QString Text;
    QRectF TextRect;
    float TextLength = 0;
    float TextDepth = 0;
    float TextX = 0;
    float TextY = 0;
    QString SpineType = QStringLiteral("none");

protected:
    void Paint(Bitmap32 &Buffer) override;

private:
    QString TextFileName() const;
    void WriteColor();
};

// Fills the spine kind's factory slot.
void RegisterSpineObjectClass();
