#pragma once
// The picture element: one photo in a box. Files in {home}, named after the
// element's id:
//   ".image"   the user's picture as copied (JPEG or PNG)
//   ".imagex"  the picture after pixel edits (JPEG 90), preferred when there
//   ".flt"     its adjustments (filter file)
//   ".cac"     the image cache: FULL (oriented crop) and FILT (FULL with
//              the corrections), both screen-sized
// Painting only ever draws FILT; the full-size picture is loaded when a
// rebuild needs it and kept from then on.

#include "document/elements/layout_object.h"
#include "graphics/imaging/image_properties.h"
#include "platform/files/file_identity.h"
#include "platform/gdiplus/graphics.h"

#include <QImage>

#include <memory>

class TZuImageCache;

// A new picture for a box, decoded, scaled and encoded for its image cache
// before it is assigned, on another thread (the photographs of an
// auto-fill, on the picture pool): what the assignment of Source would make
// of the file for a box of Width × Height mm, starting from Properties. The
// assignment takes it only while the file, the box and the properties are
// as they were, and works the picture out itself otherwise.
class TPreparedPicture {
public:
    // Null for a source that is not a plain file.
    static std::shared_ptr<TPreparedPicture> Make(const QString &Source, const TFBImageProperties &Properties,
                                                  float Width, float Height);
    const QString &Source() const { return source_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    // The bytes of pixels the work holds at most.
    qint64 Bytes() const { return bytes_; }
    // The work; on any thread, once.
    void Run();
    // How many assignments took a picture made ahead (since the start).
    static qint64 Taken();

private:
    friend class TFBImageObject;
    TPreparedPicture() = default;

    // What the work starts from.
    QString file_;
    QString source_;
    TFBImageProperties start_;
    float width_ = 0, height_ = 0;
    qint64 bytes_ = 0;
    // What it made: the file as it was while decoded, the picture as
    // loaded, FULL and FILT with the properties after each, and both as
    // the image cache stores them.
    bool ok_ = false;
    TFileIdentity identity_;
    std::unique_ptr<Bitmap32> raw_;
    double rawScale_ = 1;
    QSize pictureSize_;
    TFBImageProperties afterFull_, afterFilter_;
    Bitmap32 full_, filtered_;
    QByteArray encoded_;
};

// Rebuild flags.
enum : int {
    rbReload = 1,      // load the picture file again
    rbPlacementOnly = 2,
    rbFull = 4,        // FULL from the picture
    rbFilter = 8,      // FILT from FULL
    rbSaveCache = 16,
    rbRendered = 32,
    rbKeepInfo = 64,
    rbEffects = 256,
};

struct TImagePlacement {
    // The drawn size in mm and in view pixels.
    float Width = 0, Height = 0;
    int PixelWidth = 0, PixelHeight = 0;
    TRect32 CropRect;
    // The part of the picture (as shown) actually drawn.
    TRect32 SourceRect;
};

class TFBImageObject : public TFBLayoutObject {
public:
    TFBImageObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                   TLayerCollection *Collection = nullptr);
    ~TFBImageObject() override;

    void SetTransparency(int Value) override;
    QString GetHintText() const override;
    // Params: "assign;<fit 0/1>;<quarter turns>" for a new picture, and/or
    // "clearcache".
    bool LoadFromIni(const QString &Params) override;
    void PaintShape(Bitmap32 &Buffer) override;
    void SaveToIni() override;
    void UpdateWarnings() override;
    void NormalizeIni() override;
    // "file|fit|turns"; the file is copied in and loaded as a new picture.
    bool AssignSource(const QString &Source) override;
    // The properties AssignSource (Source) starts the new picture from, for
    // the editor's picture defaults Defaults.
    static TFBImageProperties AssignedProperties(const TFBImageProperties &Defaults, const QString &Source);
    // The next AssignSource of the same source takes what Prepared made,
    // when it still holds.
    void OfferPrepared(std::shared_ptr<TPreparedPicture> Prepared) { offered_ = std::move(Prepared); }
    void CopyToClipboard() override;
    void PasteFromClipboard() override;
    void AfterTransform() override;
    void FreeCachedPicture() override;

    void ClearImage(bool Reload);
    void SetColourMode(quint8 Mode);
    void SetBrightness(int Value);
    void SetSharpen(int Value);
    void SetFitToSize(bool Fit);
    // Flag 1 left to right, flag 2 top to bottom.
    void MirrorImage(int Flags);
    // Kind 1 a quarter turn counter-clockwise, 2 a half turn, 3 clockwise.
    void RotateImage(int Kind);
    void SwapWith(TFBImageObject &Other);
    // False when the picture file cannot be loaded.
    bool LoadRawBitmap(Bitmap32 *Bitmap = nullptr);
    void ApplyImageEdit(const Bitmap32 &Bitmap, const TFBImageProperties &Props, bool RecordUndo);
    void FitRectToImage(QRectF &Rect) const;
    void GetDrawnSize(float &W, float &H) const;
    // The effects follow the visible picture.
    QSizeF EffectBoxSize() const;
    // Raises EZuError when the picture is needed and cannot be loaded.
    void Rebuild(int Flags);
    void BuildCachedBitmap();
    void GetPlacement(TImagePlacement &P) const;
    // Saves the picture as a temporary JPEG and assigns it.
    void PasteBitmap(const QImage &Picture);
    // What CopyToClipboard puts there: the shown part with its adjustments as
    // the page shows them (no mask or frame of the record), flattened on
    // white; null without a picture.
    QImage ClipboardPicture();

    // {home}/<id> + Ext; empty for a record without a safe name.
    QString HomeFile(const QString &Ext) const;

    std::unique_ptr<gdip::ImageAttributes> ImageAttributes;
    QImage DrawImage;
    std::unique_ptr<TZuImageCache> ImageCache;
    TImagePlacement Placement;
    TFBImageProperties Properties;
    // The picture as loaded: the whole photograph, or for building FULL one
    // decoded smaller (RawScale below 1: the smaller of its sides over the
    // photograph's, PictureSize the photograph's own size).
    std::unique_ptr<Bitmap32> FRawBitmap;
    double RawScale = 1;
    QSize PictureSize;
    // FILT with the mask effect drawn over it.
    Bitmap32 MaskedBitmap;

protected:
    void Paint(Bitmap32 &Buffer) override;

private:
    // FRawBitmap at the smallest decoder scale that gives FULL its size
    // (kept when it has that much already); false when the picture cannot
    // be loaded.
    bool LoadWorkingBitmap();
    // FULL's size for the oriented crop Clip of the photograph.
    QSize CacheSize(const QRect &Clip) const;
    // The oriented crop in the photograph's pixels.
    QRect OrientedClip(int PictureWidth, int PictureHeight);
    void PrepareDrawImage(const QRect &SourceRect);
    // The part of FULL with the drawn size in mm.
    QRectF FullSourceRect(float &W, float &H) const;
    void DeletePictureFiles();
    const TFBImageProperties &DefaultProperties() const;
    // The properties a new picture starts from, fitted to its box or not.
    TFBImageProperties NewPictureProperties(bool FitToSize) const;
    // True when Prepared made what the rebuild of a new picture from File
    // would make now.
    bool Holds(const TPreparedPicture &Prepared, const QString &File) const;

    std::shared_ptr<TPreparedPicture> offered_;
    // While AssignSource rebuilds with it.
    const TPreparedPicture *adopting_ = nullptr;
};

// Fills the "TFBImageObject" factory slot.
void RegisterImageObjectClass();
