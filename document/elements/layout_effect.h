#pragma once
// One layout effect of an element: a drawing (plain, recolourable or made by
// a script), a picture, or a shadow computed from the element's outline,
// with its parameters. Its files lie in {home} under the base name
// <element id>.e<slot>: ".clp" and ".clpc" (the drawing), ".scrp" (the
// script), ".image" (the picture). Missing files are taken again from the
// effect's library entry.

#include "document/elements/layout_effect_manager.h"
#include "graphics/script/zu_svg.h"
#include "platform/gdiplus/graphics_path.h"

#include <QPointF>
#include <QSizeF>

#include <memory>

// The kinds of effect content.
enum TFBEffectKind : quint8 {
    ekClipart = 0,
    ekScript = 1,
    ekLibraryScript = 2,
    ekImage = 3,
    ekShadow = 4,
};

class TFBLayoutEffect : public TZuClipart {
public:
    TFBLayoutEffect(TFBLayoutEffectManager *Manager, const QString &Params, quint8 Kind,
                    const QString &EntryName, const QString &LibraryFile, quint8 Slot,
                    TFBLayoutObject *Element);
    // A new effect whose content is FileName (an extracted library file).
    static std::unique_ptr<TFBLayoutEffect> CreateFromFile(TFBLayoutEffectManager *Manager,
                                                           const QString &Params, const QString &FileName,
                                                           const QString &EntryName, const QString &LibraryFile,
                                                           quint8 Kind, quint8 Slot, TFBLayoutObject *Element);
    ~TFBLayoutEffect() override;

    void Reassign(quint8 Kind, const QString &LibraryFile, const QString &Params, const QString &FileName,
                  const QString &EntryName);
    void ParseParams(const QString &Params);
    void SetParams(const QString &Params);
    void Rebuild(bool Force);
    void BuildPreview();
    bool ExtractFromLibrary();
    void Clear(quint8 Flags);
    void StoreEffect();
    void Draw(Bitmap32 &Buffer, gdip::Graphics &Graphics);
    void RenderShape(Bitmap32 &Bitmap);
    void BuildShadowBitmap();
    bool SaveAsJpeg(const QString &FileName);

    // The base name of the effect's files with its folder; empty without a
    // project folder or record.
    QString BaseName() const;
    // The parameter text of "effectp"n.
    QString ParamsText() const;
    // The element's size as effects see it, mm.
    QSizeF ElementSize() const;
    // Paints the drawing (or the picture) over the whole bitmap; FirstShown
    // shows its first element while it paints.
    void PaintInto(Bitmap32 &Bitmap, bool FirstShown);

    std::unique_ptr<Bitmap32> ShadowBitmap;
    std::unique_ptr<gdip::GraphicsPath> MaskPath;
    QRgb Color = 0; // 0: none set yet
    quint8 Kind = ekClipart;
    quint8 DrawFlags = 0;
    float Distance = 5.0f;
    TFBLayoutEffectManager *Manager = nullptr;
    TFBLayoutObject *Element = nullptr;
    QString LibraryFile;
    QString EntryName;
    float OffsetX = 0;
    float OffsetY = 0;
    int Radius = 0;
    QString CornerOrder = QStringLiteral("0123");
    int Transparency = 255;
    quint8 Slot = 0;
    std::unique_ptr<Bitmap32> Preview;
    float BuiltWidth = 0;
    float BuiltHeight = 0;

private:
    void CopySource(const QString &FileName);
    void LoadDrawing(bool Force);
    void RunScript();
    // The outline of an element of the drawing, transformed by its matrix.
    void TakeMask(TSVGObject *Object);
    void ElementChanged();
};

// The corner order after a flip (1 left-right, 2 top-bottom) or a quarter turn.
QString FlipCornerOrder(const QString &Order, int Flags);
QString RotateCornerOrder(const QString &Order, int Turn);
// The shadow offset as the corner order turns and mirrors it.
QPointF OrientedOffset(const QString &CornerOrder, float X, float Y);
