#pragma once
// The background of a page: the page's first element, below all others,
// covering the whole page. It draws a colour, a picture, a tiled or aligned
// picture, a scripted vector drawing or a picture with further elements
// linked to it, through a renderer made anew at each load. A "double"
// background is one half of a picture across the spread; its partner is the
// other page's background.

#include "core/formats/image_cache_io.h"
#include "document/elements/layout_object.h"
#include "graphics/script/zu_svg.h"

#include <memory>

class TFBBackgroundObject;

class TFBBackgroundRendererBase {
public:
    explicit TFBBackgroundRendererBase(TFBBackgroundObject &Background);
    virtual ~TFBBackgroundRendererBase() = default;
    virtual void Prepare(const QString &Params) { (void)Params; }
    // Fills the layer's view rectangle with white.
    virtual void PaintBackground(Bitmap32 &Buffer);
    // Takes the elements linked to the background off the page.
    virtual void ReleaseLinked() {}
    virtual void MirrorHorizontal() {}
    virtual void MirrorVertical() {}

protected:
    TFBBackgroundObject &Background;
};

class TFBBackgroundRendererColor : public TFBBackgroundRendererBase {
public:
    using TFBBackgroundRendererBase::TFBBackgroundRendererBase;
    void PaintBackground(Bitmap32 &Buffer) override;
};

class TFBBackgroundRendererBmp : public TFBBackgroundRendererBase {
public:
    explicit TFBBackgroundRendererBmp(TFBBackgroundObject &Background);
    void Prepare(const QString &Params) override;
    void PaintBackground(Bitmap32 &Buffer) override;
    void MirrorHorizontal() override;
    void MirrorVertical() override;

    Bitmap32 Picture;
    TZuImageCache Cache;

protected:
    // Opens the cache; with "clearcache" it starts empty.
    void OpenCache(const QString &Params);
    // The picture file of the background; empty when there is none.
    QString PictureFile() const;
    // Raises when nothing loads.
    void LoadPicture(Bitmap32 &Target, int MaxWidth, int MaxHeight);
    // The mirror flags, then the transparency.
    void Finish();
};

class TFBBackgroundRendererTile : public TFBBackgroundRendererBmp {
public:
    using TFBBackgroundRendererBmp::TFBBackgroundRendererBmp;
    void Prepare(const QString &Params) override;
};

class TFBBackgroundRendererLayer : public TFBBackgroundRendererBmp {
public:
    using TFBBackgroundRendererBmp::TFBBackgroundRendererBmp;
    void ReleaseLinked() override;
    void MirrorHorizontal() override;
    void MirrorVertical() override;

private:
    QList<TFBObjectIni *> Linked() const;
};

class TFBBackgroundRendererVector : public TFBBackgroundRendererBase {
public:
    explicit TFBBackgroundRendererVector(TFBBackgroundObject &Background);
    void Prepare(const QString &Params) override;
    void PaintBackground(Bitmap32 &Buffer) override;

    // Clip files and plain XML alike.
    TZuClipart Drawing;
};

class TFBBackgroundObject : public TFBLayoutObject {
public:
    TFBBackgroundObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                        TLayerCollection *Collection = nullptr);
    ~TFBBackgroundObject() override;

    void SetTransparency(int Value) override;
    bool IsEmpty() const override;
    QString GetStatusText() const override;
    bool LoadFromIni(const QString &Params) override;
    void UpdateWarnings() override;
    void NormalizeIni() override;
    bool AssignSource(const QString &Source) override;

    bool IsDoublePage() const;
    TFBBackgroundObject *GetPartner() const;
    void SetColor(QRgb Value);
    void ApplyMirror(int Flags);
    void MirrorWithPartner(int Flags);
    void Reset();
    void ResetWithPartner();

    QRgb Color = 0x1FFFFFFF;
    QString Data;
    int MirrorFlags = 0;
    std::unique_ptr<TFBBackgroundRendererBase> Renderer;
    QString SourceType;
    QString BackgroundType;

protected:
    bool DoHitTest(int X, int Y) override;
    void Paint(Bitmap32 &Buffer) override;

private:
    bool loading_ = false;
};

// Fills the background kind's factory slot.
void RegisterBackgroundObjectClass();
