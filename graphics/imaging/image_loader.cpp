/*
 * Keeps a list of loader factories and, for each file, builds one loader per factory and asks it
 * in turn whether it recognises the file. The first loader that does is handed to the caller,
 * which loads the file through it and copies the picture into a 32-bit bitmap. The program's list
 * is a function-local static that registers the JPEG 2000 factory when built and removes it at
 * exit. The JPEG 2000 loader recognises a stream by peeking at its first bytes and decodes from
 * the current position to the end. It then builds a per-component map that AssignTo reads, so
 * AssignTo is only useful after a successful LoadFromStream.
 */
#include "graphics/imaging/image_loader.h"

#include "graphics/imaging/imaging_log.h"

#include <QFile>

#include <algorithm>
#include <cmath>

// A file that cannot be opened raises EFOpenError instead of returning false; the QFile closes the
// file when it goes out of scope.
bool TILImageFile::CanLoadFromFile(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return CanLoadFromStream(file);
}

bool TILImageFile::LoadFromFile(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return LoadFromStream(file);
}

void TILImageFileList::Add(TILImageFileClass loaderClass) {
    // Null factories and duplicates are ignored, so each factory appears at most once, in
    // first-added order; FindLoader tries them in that order.
    if (loaderClass && std::find(classes_.begin(), classes_.end(), loaderClass) == classes_.end())
        classes_.push_back(loaderClass);
}

void TILImageFileList::Remove(TILImageFileClass loaderClass) {
    // Erase-remove takes out every matching entry; removing a factory that is not present changes
    // nothing.
    classes_.erase(std::remove(classes_.begin(), classes_.end(), loaderClass), classes_.end());
}

TILImageFileClass TILImageFileList::Items(int index) const {
    // A negative index or one at or past Count gives null instead of reading outside the vector.
    return index >= 0 && index < Count() ? classes_[size_t(index)] : nullptr;
}

std::unique_ptr<TILImageFile> TILImageFileList::FindLoader(const QString &fileName) const {
    for (TILImageFileClass make : classes_) {
        // A fresh loader is made per factory for each file; a loader that refuses is destroyed at
        // the end of the iteration.
        std::unique_ptr<TILImageFile> loader = make();
        // Each loader opens the file itself. An exception from one check, such as a file that will
        // not open, is logged and the next factory is tried, so one failing probe does not stop
        // the search.
        try {
            if (loader->CanLoadFromFile(fileName))
                return loader;
        } catch (const std::exception &e) {
            qCDebug(lcImaging) << "image loader refused" << fileName << e.what();
        }
    }
    return nullptr;
}

namespace {

// Created when first used (at start-up through the image tools), freed at
// exit after unregistering its loader.
struct ProgramImageFileList {
    TILImageFileList list;
    // Runs on the first call to ImageFileList; the destructor unregisters at program exit.
    ProgramImageFileList() { list.Add(&TILJpeg2000::Create); }
    ~ProgramImageFileList() { list.Remove(&TILJpeg2000::Create); }
};

const char kJp2Signature[] = "\x00\x00\x00\x0C\x6A\x50\x20\x20";
const char kCodestreamSignature[] = "\xFF\x4F\xFF\x51";

} // namespace

TILImageFileList &ImageFileList() {
    // A function-local static is built once, on first use, and destroyed at exit in reverse order
    // of construction.
    static ProgramImageFileList program;
    return program.list;
}

bool LoadImageFile(const QString &fileName, Bitmap32 &bitmap) {
    try {
        std::unique_ptr<TILImageFile> loader = ImageFileList().FindLoader(fileName);
        if (!loader)
            return false;
        const bool loaded = loader->LoadFromFile(fileName);
        // A load whose copy into the bitmap fails is only logged; the result still reports the
        // load, so the bitmap holds whatever AssignTo left in it.
        if (loaded && !loader->AssignTo(bitmap))
            qCDebug(lcImaging) << "LoadImageFile: the decoded picture could not be copied" << fileName;
        return loaded;
    } catch (const std::exception &e) {
        qCDebug(lcImaging) << "LoadImageFile:" << fileName << e.what();
        return false;
    }
}

int TILJpeg2000::DetectKind(QIODevice &stream) {
    // Fewer than 8 available bytes give a shorter head. That head can never match the 8-byte
    // signature but can still match the 4-byte one.
    const QByteArray head = stream.peek(8); // the position stays where it was
    // 2 equals KindId, so CanLoadFromStream accepts the stream; 0 makes it refuse.
    if (head.startsWith(QByteArray(kJp2Signature, 8)) || head.startsWith(QByteArray(kCodestreamSignature, 4)))
        return 2;
    return 0;
}

bool TILJpeg2000::LoadFromStream(QIODevice &stream) {
    try {
        const QByteArray head = stream.peek(8);
        Jpeg2000Kind kind;
        // The longer signature is tested first, with the same tests DetectKind uses.
        if (head.startsWith(QByteArray(kJp2Signature, 8)))
            kind = Jpeg2000Kind::Jp2;
        else if (head.startsWith(QByteArray(kCodestreamSignature, 4)))
            kind = Jpeg2000Kind::Codestream;
        else
            throw EJpeg2000Error(QStringLiteral("Unknown JPEG 2000 file type"));
        // From where the stream stands to its end: a picture embedded in a
        // larger stream need not start at 0.
        const qint64 start = stream.pos();
        // Everything from the current position to the end is held in memory for the decoder.
        const QByteArray data = stream.readAll();
        auto image = std::make_unique<Jpeg2000Image>();
        qint64 consumed = 0;
        QString detail;
        // consumed receives the number of bytes the decoder used; detail only reaches the debug
        // log.
        if (!image->Decode(data, kind, consumed, &detail)) {
            qCDebug(lcImaging) << "JPEG 2000:" << detail;
            throw EJpeg2000Error(QStringLiteral("JPEG 2000 image decoding failed"));
        }
        // Leave the stream right after what the decoder read.
        if (!stream.isSequential())
            stream.seek(start + consumed);
        // image_ is replaced only after a successful decode, so a failed load keeps the previous
        // picture and channel map.
        image_ = std::move(image);
        ComponentCount = int(image_->Components().size());
        // AssignTo indexes ChannelMap by component number, so the map must be rebuilt whenever
        // image_ changes.
        BuildChannelMap();
        return true;
    } catch (const EJpeg2000Error &e) {
        qCDebug(lcImaging) << e.Message();
        return false;
    } catch (const std::bad_alloc &) {
        qCDebug(lcImaging) << "JPEG 2000: out of memory";
        return false;
    }
}

void TILJpeg2000::BuildChannelMap() {
    const auto &comps = image_->Components();
    const Jpeg2000ColorSpace space = image_->ColorSpace();
    ChannelMap.assign(comps.size(), TChannelMapEntry());
    bool haveAlpha = false;
    int colourIndex = 0;
    // First pass: alpha components get type 7. Every other component advances colourIndex and is
    // typed by its position within the colour space: sRGB's first three become R, G, B; grey's
    // first becomes Y; sYCC's first three become Y, Cb, Cr. The rest keep type 0.
    for (size_t i = 0; i < comps.size(); ++i) {
        int type = 0;
        if (comps[i].isAlpha) {
            type = 7;
            haveAlpha = true;
        } else {
            if (space == Jpeg2000ColorSpace::Srgb && colourIndex < 3)
                type = 1 + colourIndex;
            else if (space == Jpeg2000ColorSpace::Grey && colourIndex == 0)
                type = 4;
            else if (space == Jpeg2000ColorSpace::Sycc && colourIndex < 3)
                type = 4 + colourIndex;
            ++colourIndex;
        }
        ChannelMap[i].Type = type;
        switch (type) {
        case 1: ChannelMap[i].Byte = kRed; break;
        case 2: case 5: ChannelMap[i].Byte = kGreen; break;
        case 3: case 6: ChannelMap[i].Byte = kBlue; break;
        // In sYCC, Y goes to the red byte, Cb to green and Cr to blue, where the conversion in
        // AssignTo reads them back; in grey, Y fills all three colour bytes.
        case 4: ChannelMap[i].Byte = space == Jpeg2000ColorSpace::Sycc ? kRed : kGrey; break;
        case 7: ChannelMap[i].Byte = kAlpha; break;
        default: break;
        }
    }
    // Components without an assignment: alone or with one more they are
    // grey (and opacity); three or more are red, green, blue (and opacity).
    // A component that follows assigned colours can only be opacity. Never
    // does the first component land in the alpha byte.
    std::vector<size_t> open;
    for (size_t i = 0; i < comps.size(); ++i)
        if (ChannelMap[i].Type == 0)
            open.push_back(i);
    // True when more non-alpha components were counted than remain open, that is, when at least
    // one received a colour type. For example, sRGB with four non-alpha components gives
    // colourIndex 4 and one open component, so that fourth component may become opacity.
    const bool typedColours = colourIndex > int(open.size());
    // Hands out the alpha byte once; later requests get kUnused, so two components never write
    // opacity.
    const auto takeAlpha = [&haveAlpha]() {
        if (haveAlpha)
            return int(kUnused);
        haveAlpha = true;
        return int(kAlpha);
    };
    // For an unknown colour space, 1 open component gives grey and 2 give grey then opacity. 4
    // give red, green, blue and opacity, and a fifth is unused.
    for (size_t k = 0; k < open.size(); ++k) {
        int &byte = ChannelMap[open[k]].Byte;
        if (typedColours)
            byte = k == 0 ? takeAlpha() : kUnused;
        else if (open.size() <= 2)
            byte = k == 0 ? kGrey : takeAlpha();
        else if (k < 3)
            byte = k == 0 ? kRed : (k == 1 ? kGreen : kBlue);
        else
            byte = k == 3 ? takeAlpha() : kUnused;
    }
}

bool TILJpeg2000::AssignTo(Bitmap32 &bitmap) {
    // Before a successful load there is no picture to copy.
    if (!image_)
        return false;
    try {
        const int w = image_->Width(), h = image_->Height();
        // A failed resize, or a zero width or height, returns false.
        if (!bitmap.SetSize(w, h) || bitmap.Empty())
            return false;
        // An opaque black background: colour bytes no component writes stay 0, and alpha stays 255
        // unless an opacity component overwrites byte 3.
        bitmap.Clear(0xFF000000u);
        const auto &comps = image_->Components();
        bool y = false, cb = false, cr = false;
        for (size_t i = 0; i < comps.size(); ++i) {
            const TChannelMapEntry &m = ChannelMap[i];
            if (m.Byte == kUnused)
                continue;
            // Records whether Y, Cb and Cr were each written, so the colour conversion runs only
            // when all three are present.
            y |= m.Type == 4;
            cb |= m.Type == 5;
            cr |= m.Type == 6;
            for (int row = 0; row < h; ++row) {
                auto *px = reinterpret_cast<uchar *>(bitmap.ScanLine(row));
                for (int x = 0; x < w; ++x, px += 4) {
                    // The 8-bit sample plus the entry's Add, clamped into 0..255.
                    const auto v = uchar(std::clamp(image_->Sample8(comps[i], x, row) + m.Add, 0, 255));
                    if (m.Byte == kGrey)
                        px[0] = px[1] = px[2] = v;
                    else
                        px[m.Byte] = v;
                }
            }
        }
        // The conversion needs all three components; with one missing, the raw values stay in the
        // colour bytes.
        if (image_->ColorSpace() == Jpeg2000ColorSpace::Sycc && y && cb && cr) {
            // Y went to red, Cb to green, Cr to blue: convert to RGB.
            for (int row = 0; row < h; ++row) {
                auto *px = reinterpret_cast<uchar *>(bitmap.ScanLine(row));
                for (int x = 0; x < w; ++x, px += 4) {
                    // Chroma is centred on 128. For example, Y 100 with Cb 128 and Cr 128 gives
                    // 100 in all three bytes; Cr 228 adds 140 to red, giving 240.
                    const double Y = px[2], Cb = px[1] - 128.0, Cr = px[0] - 128.0;
                    // Rounds to the nearest integer, then clamps into a byte.
                    const auto to8 = [](double v) { return uchar(std::clamp(std::lround(v), 0L, 255L)); };
                    px[2] = to8(Y + 1.402 * Cr);
                    px[1] = to8(Y - 0.344136 * Cb - 0.714136 * Cr);
                    px[0] = to8(Y + 1.772 * Cb);
                }
            }
        }
        bitmap.Changed();
        return true;
    } catch (const std::exception &e) {
        qCDebug(lcImaging) << "JPEG 2000 AssignTo:" << e.what();
        return false;
    }
}
