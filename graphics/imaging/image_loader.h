#pragma once
// A small registry of our own picture loaders for formats the codecs do not
// read by themselves. One is registered: JPEG 2000 through OpenJPEG.

#include "core/util/errors.h"
#include "platform/codecs/jpeg2000_codec.h"
#include "platform/graphics32/bitmap32.h"

#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

class EJpeg2000Error : public EZuError {
public:
    using EZuError::EZuError;
};

// One instance per file being loaded.
class TILImageFile {
public:
    virtual ~TILImageFile() = default;

    // The kind this loader reads, and the kind found in a stream.
    virtual int KindId() const { return 0; }
    virtual int DetectKind(QIODevice &stream) {
        (void)stream;
        return 0;
    }
    // Copies the decoded picture into a 32-bit bitmap.
    virtual bool AssignTo(Bitmap32 &bitmap) {
        (void)bitmap;
        return false;
    }
    virtual bool CanLoadFromFile(const QString &fileName);
    virtual bool CanLoadFromStream(QIODevice &stream) { return DetectKind(stream) == KindId(); }
    virtual bool LoadFromFile(const QString &fileName);
    virtual bool LoadFromStream(QIODevice &stream) {
        (void)stream;
        return false;
    }
};

// A loader "class": makes a new instance.
using TILImageFileClass = std::unique_ptr<TILImageFile> (*)();

class TILImageFileList {
public:
    void Add(TILImageFileClass loaderClass); // only when not yet present
    void Remove(TILImageFileClass loaderClass);
    void Clear() { classes_.clear(); }
    int Count() const { return int(classes_.size()); }
    TILImageFileClass Items(int index) const; // null outside the range

    // The first registered loader that can load the file (the caller owns
    // it), or null.
    std::unique_ptr<TILImageFile> FindLoader(const QString &fileName) const;

private:
    std::vector<TILImageFileClass> classes_;
};

// The program's list, with TILJpeg2000 registered.
TILImageFileList &ImageFileList();

// Loads FileName through the first loader that takes it; the result is the
// loader's LoadFromFile (false when none takes it).
bool LoadImageFile(const QString &fileName, Bitmap32 &bitmap);

class TILJpeg2000 : public TILImageFile {
public:
    static std::unique_ptr<TILImageFile> Create() { return std::make_unique<TILJpeg2000>(); }

    // Pixel bytes a component can go to.
    enum : int { kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3, kGrey = 4, kUnused = -1 };
    struct TChannelMapEntry {
        int Byte = kUnused; // kBlue..kAlpha, kGrey for red, green and blue alike
        int Type = 0;       // 0 unspecified, 1 R, 2 G, 3 B, 4 Y, 5 Cb, 6 Cr, 7 opacity
        int Add = 0;        // added to every sample
    };

    int KindId() const override { return 2; }
    int DetectKind(QIODevice &stream) override;
    bool LoadFromStream(QIODevice &stream) override;
    bool AssignTo(Bitmap32 &bitmap) override;

    int ComponentCount = 0;
    std::vector<TChannelMapEntry> ChannelMap;
    const Jpeg2000Image *Image() const { return image_.get(); }

private:
    void BuildChannelMap();

    std::unique_ptr<Jpeg2000Image> image_;
};
