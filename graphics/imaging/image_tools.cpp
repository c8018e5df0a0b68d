/*
 * Loads pictures from disk into QImage or Bitmap32, probes their headers and sizes, resamples,
 * renders and re-encodes them. Loaders pick a route by the lower-cased extension matched against
 * the dotted lists below: content-sniffed decoding for BMP, PNG, GIF, JPEG and TIFF, the
 * extension's registered decoder for ".psd.pcx.tga", and for JPEG-like names a scaled decode that
 * reads the file as it goes. Header probes go through a per-path memo shared by all callers, so
 * repeated checks of an unchanged file reuse the first read. Names starting with "{" are
 * placeholder names, expanded and given ".image" before loading. Savers encode by extension and
 * write the bytes atomically; failures are logged to the imaging category and reported as false or
 * (-1, -1).
 */
#include "graphics/imaging/image_tools.h"

#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_orientation.h"
#include "graphics/imaging/image_loader.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/imaging_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/util/file_utils.h"
#include "core/util/geometry.h"
#include "platform/codecs/bmp_codec.h"
#include "platform/codecs/image_codecs.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/tiff_codec.h"
#include "platform/files/file_identity.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Extension lists; an extension counts when it is one of the entries.
const QLatin1String kDecodedOurselves(".bmp.png.gif.jpg.jpe.jpeg.tiff.tif.image.");
// Used by LoadGPImageFile; unlike the list below it also takes ".ach" files.
const QLatin1String kGpByWideName(".bmp.png.gif.jpg.jpe.jpeg.tiff.tif.image.imagex.ach");
// Used by LoadGPImage for plain names.
const QLatin1String kGpByAnsiName(".bmp.png.gif.jpg.jpe.jpeg.tiff.tif.image.imagex");
// Formats with no content-sniffing route here; they go through LibraryLoad.
const QLatin1String kLibraryConverted(".psd.pcx.tga");
// Tested before kGpToBitmap32 in LoadPathToBitmap32, so a ".jpeg" name takes the scaled route.
const QLatin1String kJpegScaled(".jpg.jpe.jpeg.image.imagex");
const QLatin1String kGpToBitmap32(".bmp.png.gif.jpeg.tiff.tif");
// JPEG and TIFF extensions that SaveGPBitmap matches against the normalised, dotted extension.
const QLatin1String kJpegExtensions(".jpg.jpeg.jpe.image.imagex");
const QLatin1String kTiffExtensions(".tif.tiff");

// ExpandPathW does the expansion; the separator swap afterwards makes the result usable as a QFile
// path and by the extension helpers.
QString ExpandPlaceholders(const QString &name) {
    QString path = ExpandPathW(name);
    // Stored names may carry Windows separators.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// The only kinds DecodeGpData and ReadGpHeader accept; any other sniffed kind, Unknown included,
// is refused.
bool IsGdiPlusKind(ImageKind kind) {
    return kind == ImageKind::Bmp || kind == ImageKind::Png || kind == ImageKind::Gif ||
           kind == ImageKind::Jpeg || kind == ImageKind::Tiff;
}

// Logs the read error here so the callers can report a bare false.
bool ReadPictureBytes(const QString &path, QByteArray &data) {
    QString error;
    if (ReadImageFileBytes(path, data, &error))
        return true;
    qCDebug(lcImaging) << "cannot read" << path << error;
    return false;
}

// A picture of the formats the system decoder reads (BMP, PNG, GIF, JPEG,
// TIFF), recognised by content whatever the extension says.
bool DecodeGpData(const QByteArray &data, const QString &path, QImage &image) {
    // The kind comes from the bytes, so a ".jpg" that holds a PNG still decodes as PNG.
    QString error;
    const ImageKind kind = SniffImageKind(data);
    if (IsGdiPlusKind(kind) && DecodeImage(data, kind, image, &error))
        return true;
    qCDebug(lcImaging) << "not a readable picture" << path << error;
    // Cleared so a caller never sees a partial decode.
    image = QImage();
    return false;
}

// The whole file is read into memory first; a failed read skips the decode.
bool GpBitmapFromFile(const QString &path, QImage &image) {
    QByteArray data;
    return ReadPictureBytes(path, data) && DecodeGpData(data, path, image);
}

// The header of such a picture, reading no more of the file than needed.
bool ReadGpHeader(const QString &path, ImageHeader &header) {
    // Opened unbuffered by size: only the first 64 KiB is read unless the header is not in it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Enough for the header of nearly every picture (every save checks
    // every picture of the project this way); the rest only when not.
    constexpr qint64 kHead = 64 << 10;
    // kHead is 65536 bytes; a shorter file yields all of it.
    QByteArray data = file.read(kHead);
    const ImageKind kind = SniffImageKind(data);
    if (!IsGdiPlusKind(kind))
        return false;
    // TIFF keeps its directory anywhere, JPEG may carry big metadata first.
    if (ReadImageHeader(data, kind, header))
        return true;
    // When the first read already held the whole file there is nothing more to try.
    if (file.size() <= kHead)
        return false;
    // Appends the remainder, so the retry sees the whole file from the start.
    data += file.readAll();
    return ReadImageHeader(data, kind, header);
}

// Every save checks every picture of the project: a file not written since
// its header was read is not read again.
bool GpHeaderFromFile(const QString &path, ImageHeader &header) {
    // Failures are memoised too, so an unreadable file is not reread on each check until it
    // changes.
    struct Read {
        bool ok = false;
        ImageHeader header;
    };
    // Static, so the memo lives for the process and is shared by IsCmykImage and
    // IsImageFileReadable.
    static TFileMemo<Read> known;
    const std::optional<Read> read = known.Get(path, [&] {
        Read r;
        r.ok = ReadGpHeader(path, r.header);
        return r;
    });
    // An empty memo result counts as a failed read.
    if (!read || !read->ok)
        return false;
    header = read->header;
    return true;
}

// The bitmap library's load: the decoder registered for the extension.
bool LibraryLoad(const QString &path, QImage &image) {
    // The extension only decides whether any decoder exists; the decode itself prefers the sniffed
    // kind.
    const ImageKind byExtension = ImageKindFromExtension(LowerExtension(path));
    QByteArray data;
    if (byExtension == ImageKind::Unknown) {
        qCDebug(lcImaging) << "no picture loader for" << path;
        return false;
    }
    if (!ReadPictureBytes(path, data))
        return false;
    const ImageKind sniffed = SniffImageKind(data);
    QString error;
    // Falls back to the extension's kind only when the content is not recognised; a ".pcx" name
    // holding PNG bytes decodes as PNG.
    if (!DecodeImage(data, sniffed != ImageKind::Unknown ? sniffed : byExtension, image, &error)) {
        qCDebug(lcImaging) << "picture does not decode" << path << error;
        image = QImage();
        return false;
    }
    return true;
}

// Pixel formats taken as they are; the others become ARGB32.
void NormalisePixelFormat(QImage &image) {
    // These three formats pass through; anything else, such as indexed or premultiplied, is
    // converted.
    const QImage::Format f = image.format();
    if (f != QImage::Format_RGB888 && f != QImage::Format_RGB32 && f != QImage::Format_ARGB32) {
        QImage converted = image.convertToFormat(QImage::Format_ARGB32);
        // convertToFormat gives a null image when it fails, so the unconverted picture is kept.
        if (converted.width() > 0)
            image = converted;
    }
}

// Decoder scale from r = round(min(h / MaxHeight, w / MaxWidth) − 0.5);
// only positive maxima take part.
int JpegScaleDenom(int width, int height, int maxWidth, int maxHeight) {
    // Starts at infinity so that a non-positive maximum drops out; with both maxima non-positive,
    // as for LoadImageToBitmap32's defaults of -1, the result is full size.
    double ratio = std::numeric_limits<double>::infinity();
    if (maxHeight > 0)
        ratio = std::min(ratio, double(height) / maxHeight);
    if (maxWidth > 0)
        ratio = std::min(ratio, double(width) / maxWidth);
    if (std::isinf(ratio))
        return 1;
    // Rounding ratio − 0.5 keeps the chosen denominator no larger than the ratio, so the decoded
    // picture never falls below the box. Example: 6000 × 4000 into 1024 × 683 gives ratios 5.86
    // and 5.86, r = 5, denominator 4 and 1500 × 1000.
    const double r = std::nearbyint(ratio - 0.5);
    // The decoder only offers 1/1, 1/2, 1/4 and 1/8.
    return r < 2 ? 1 : (r < 4 ? 2 : (r < 8 ? 4 : 8));
}

// A picture recognised by content (a ".image" may hold PNG). A JPEG is
// read as it decodes, at the smallest scale that still fills MaxWidth x
// MaxHeight: a camera's file need not be in memory whole.
bool DecodeScaledPicture(const QString &path, int maxWidth, int maxHeight, QImage &image) {
    // Eight bytes are enough to tell JPEG; the seek back to 0 hands the decoder the full stream.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) &&
        SniffImageKind(file.read(8)) == ImageKind::Jpeg && file.seek(0)) {
        QString error;
        // Turns a picture width and height into the denominator for the caller's box.
        const auto scaleFor = [&](int width, int height) {
            return JpegScaleDenom(width, height, maxWidth, maxHeight);
        };
        if (DecodeJpegFile(file, scaleFor, image, &error))
            return true;
        // A JPEG that fails here is not retried through the whole-file decoder.
        qCDebug(lcImaging) << "not a readable picture" << path << error;
        return false;
    }
    // Non-JPEG content, or a file that did not open, takes the full in-memory decode.
    return GpBitmapFromFile(path, image);
}

// LoadImageToBitmap32 once the name is a path.
bool LoadPathToBitmap32(const QString &path, Bitmap32 &bitmap, int maxWidth, int maxHeight) {
    // The loader registry is asked first; when it claims the file its result stands, and an empty
    // bitmap then means failure.
    if (LoadImageFile(path, bitmap))
        return !bitmap.Empty();
    const QString ext = LowerExtension(path);
    QImage image;
    if (MatchesExtensionList(ext, kJpegScaled)) {
        if (!DecodeScaledPicture(path, maxWidth, maxHeight, image))
            return false;
    } else if (MatchesExtensionList(ext, kGpToBitmap32)) {
        if (!GpBitmapFromFile(path, image))
            return false;
    } else if (!LibraryLoad(path, image)) {
        return false;
    }
    // May throw std::bad_alloc; the public callers catch it.
    CopyGPBitmapToBitmap32(image, bitmap);
    bitmap.Changed();
    return !bitmap.Empty();
}

} // namespace

// GetImageFileSizeEx leaves −1 for an unreadable size, which is below any positive bound, so such
// a file fits.
bool ImageFitsSize(const QString &fileName, int width, int height, int tolerance) {
    int w = -1, h = -1;
    GetImageFileSizeEx(fileName, w, h);
    // Integer arithmetic: width 1005 with tolerance 10 gives the bound 1005 + 100 = 1105, and a
    // width of exactly 1105 does not fit.
    return w < width + width * tolerance / 100 && h < height + height * tolerance / 100;
}

bool IsCmykImage(const QString &fileName) {
    ImageHeader header;
    // Goes through the header memo, so repeated checks of an unchanged file cost no read.
    return GpHeaderFromFile(fileName, header) && (header.cmyk || header.ycck);
}

bool IsImageFileReadable(const QString &fileName) {
    // Extensions outside the decoded list are not checked here.
    if (!MatchesExtensionList(LowerExtension(fileName), kDecodedOurselves))
        return true;
    ImageHeader header;
    return GpHeaderFromFile(fileName, header) && header.width > 0 && header.height > 0;
}

bool IsOriginalFormatAllowed(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Sixteen bytes are read, enough to sniff JPEG or PNG.
    const ImageKind kind = SniffImageKind(file.read(16));
    // The default lists JPEG extensions only, so PNG content passes only when the setting names
    // ".png".
    const QString formats = ReadProductSetting(QStringLiteral("imageformats"), {}, QStringLiteral(".jpg.jpeg.jpe"));
    // JPEG content is checked against ".jpg" itself, whichever JPEG extension the file has.
    return (kind == ImageKind::Jpeg && MatchesExtensionList(QStringLiteral(".jpg"), formats)) ||
           (kind == ImageKind::Png && MatchesExtensionList(QStringLiteral(".png"), formats));
}

bool MakeResampledJpegCopy(const QString &source, const QString &destination, int maxWidth, int maxHeight) {
    // A header that does not read stops the copy before any decode.
    if (!IsImageFileReadable(source))
        return false;
    int w = -1, h = -1, tw = -1, th = -1;
    GetImageFileSizeEx(source, w, h);
    // FitSize gives the target size; a non-positive result writes nothing.
    FitSize(w, h, maxWidth, maxHeight, tw, th);
    if (tw <= 0 || th <= 0)
        return false;
    try {
        Bitmap32 bitmap;
        // The fitted size is also the decode box, so a JPEG decodes at the smallest scale not
        // below the target before Lanczos gives the exact size.
        if (!LoadPathToBitmap32(source, bitmap, tw, th) ||
            !ResampleBitmap32Checked(bitmap, tw, th, TStretchFilter::sfLanczos))
            return false;
        // The copy carries no camera orientation: it is written upright.
        QByteArray bytes;
        QString error;
        // OrientedPicture turns the pixels as the source's orientation says, so the written JPEG
        // needs no orientation tag.
        if (!EncodeJpeg(OrientedPicture(bitmap.Image(), PictureOrientation(source)), 80, false, bytes, &error)) {
            qCDebug(lcImaging) << "MakeResampledJpegCopy:" << error;
            return false;
        }
        return WriteFileAtomically(destination, bytes);
    } catch (const std::exception &e) {
        qCDebug(lcImaging) << "MakeResampledJpegCopy:" << source << e.what();
        return false;
    }
}

bool ResampleBitmap32Checked(Bitmap32 &bitmap, int width, int height, TStretchFilter filter) {
    return ResampleBitmap32Checked(bitmap, bitmap.BoundsRect(), width, height, filter);
}

bool ResampleBitmap32Checked(Bitmap32 &bitmap, const QRect &source, int width, int height, TStretchFilter filter) {
    // Resampled into a separate bitmap, so a failure leaves the caller's pixels unchanged.
    Bitmap32 resampled;
    if (!bitmap.Resampled(source, width, height, filter, resampled))
        return false;
    // Assign replaces the pixels, and so the size, only after a successful resample.
    bitmap.Assign(resampled.Image());
    bitmap.Changed();
    return true;
}

bool SaveGPBitmap(const QImage &bitmap, const QString &fileName, int quality, const QString &extension) {
    // An explicit extension wins; "JPG" becomes ".jpg" after the lower-casing and the dot below.
    QString ext = extension.isEmpty() ? LowerExtension(fileName) : extension.toLower();
    // An empty extension stays empty and falls through to "no encoder".
    if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    QByteArray bytes;
    QString error;
    bool encoded = false;
    if (ext == QLatin1String(".bmp"))
        encoded = EncodeBmp(bitmap, bytes, &error);
    else if (MatchesExtensionList(ext, kJpegExtensions))
        encoded = EncodeJpeg(bitmap, quality, false, bytes, &error);
    else if (ext == QLatin1String(".png"))
        encoded = EncodePng(bitmap, bytes, &error);
    else if (MatchesExtensionList(ext, kTiffExtensions))
        encoded = EncodeTiffLzw(bitmap, bytes, &error);
    else
        error = QStringLiteral("no encoder for ") + ext;
    if (!encoded) {
        qCDebug(lcImaging) << "SaveGPBitmap:" << fileName << error;
        return false;
    }
    // The destination is touched only after the encoder produced the complete bytes.
    return WriteFileAtomically(fileName, bytes);
}

bool SaveBitmapViaGdiPlus(const QImage &bitmap, const QString &fileName, int quality, const QString &extension) {
    return SaveGPBitmap(bitmap, fileName, quality, extension);
}

bool SaveBitmap32ViaGdiPlus(const Bitmap32 &bitmap, const QString &fileName, int quality,
                            const QString &extension) {
    return SaveGPBitmap(bitmap.Image(), fileName, quality, extension);
}

void GetImageFileSizeEx(const QString &fileName, int &width, int &height) {
    // Set first, so every early exit leaves the size unknown.
    width = height = -1;
    try {
        // Folders and missing paths stay (−1, −1).
        if (!QFileInfo(fileName).isFile())
            return;
        const QString ext = LowerExtension(fileName);
        if (ext == QLatin1String(".image")) {
            QFile file(fileName);
            // Only the eight-byte PNG signature is tested; any other content is read as JPEG.
            const bool png = file.open(QIODevice::ReadOnly) && file.read(8) == QByteArray("\x89PNG\r\n\x1A\n", 8);
            QString text;
            if (png)
                GetPngSizeText(fileName, text);
            else
                GetJpegSizeText(fileName, text);
            // The size text is "WxH": "640x480" gives 640 and 480, and a missing or non-numeric
            // part gives −1 for that side.
            const QStringList parts = text.split(QLatin1Char('x'));
            bool ok = false;
            width = parts.value(0).toInt(&ok);
            if (!ok)
                width = -1;
            height = parts.value(1).toInt(&ok);
            if (!ok)
                height = -1;
        } else {
            GetImageFileSize(fileName, width, height);
        }
    } catch (const std::exception &e) {
        qCDebug(lcImaging) << "GetImageFileSizeEx:" << fileName << e.what();
        width = height = -1;
    }
    // A top-down BMP reports its height negative; the picture is not. The
    // probe refuses -2^31; should any other source give it, it stays unknown.
    if (height == std::numeric_limits<int>::min())
        width = height = -1;
    else if (height < -1)
        height = -height;
}

void GetImageFileSizeMm(const QString &fileName, double resolution, float &width, float &height) {
    int w = -1, h = -1;
    GetImageFileSizeEx(fileName, w, h);
    // A non-positive resolution takes the primary screen's logical dpi, or 96 when there is no
    // screen.
    if (resolution <= 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        resolution = screen ? screen->logicalDotsPerInch() : 96.0;
    }
    // Example: 1200 pixels at 300 dpi is 1200 / 300 × 25.4 = 101.6, stored as 102 mm.
    width = float(std::nearbyint(w / resolution * 25.4));
    height = float(std::nearbyint(h / resolution * 25.4));
}

bool RenderImageFileToBitmap32(const QString &fileName, Bitmap32 &bitmap, int drawWidth, int drawHeight,
                               int offsetX, int offsetY, int bitmapWidth, int bitmapHeight) {
    QImage picture;
    // Loaded before the bitmap is touched, so a missing picture leaves it as it was.
    if (!LoadGPImageFile(fileName, picture))
        return false;
    if (!bitmap.SetSize(bitmapWidth, bitmapHeight) || bitmap.Empty())
        return false;
    QFile file(fileName);
    // Only PNG content gets a white ground, since it may be transparent; other pictures are drawn
    // over whatever SetSize left.
    if (file.open(QIODevice::ReadOnly) && SniffImageKind(file.read(8)) == ImageKind::Png)
        bitmap.Clear(0xFFFFFFFFu);
    // Format 0 is plain ARGB32 over the bitmap's own pixels, so the painter writes straight into
    // the bitmap.
    QImage view = Bitmap32ToGPBitmap(bitmap, 0);
    QPainter painter(&view);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The negative offset shifts the picture so its point (offsetX, offsetY) lands at the bitmap's
    // origin.
    painter.drawImage(QRect(-offsetX, -offsetY, drawWidth, drawHeight), picture);
    // Ended before Changed so every draw has reached the pixels.
    painter.end();
    bitmap.Changed();
    return true;
}

bool LoadGPImageFile(const QString &fileName, QImage &image) {
    // Released first, so every failure hands back a null image.
    image = QImage();
    try {
        const QString ext = LowerExtension(fileName);
        if (MatchesExtensionList(ext, kGpByWideName)) {
            if (!GpBitmapFromFile(fileName, image))
                return false;
        } else if (MatchesExtensionList(ext, kLibraryConverted)) {
            if (!LibraryLoad(fileName, image))
                return false;
        } else {
            return false;
        }
        NormalisePixelFormat(image);
        // NormalisePixelFormat may keep a failed conversion unchanged, so the size is checked
        // afterwards.
        return image.width() > 0 && image.height() > 0;
    } catch (const std::exception &e) {
        qCDebug(lcImaging) << "LoadGPImageFile:" << fileName << e.what();
        image = QImage();
        return false;
    }
}

bool LoadGPImage(const QString &name, QImage &image) {
    image = QImage();
    try {
        // Paths keep their case: only the extension is compared without it.
        const QString trimmed = name.trimmed();
        // A placeholder name always loads the ".image" file: ChangeFileExt replaces any extension
        // it had.
        if (trimmed.startsWith(QLatin1Char('{'))) {
            if (!GpBitmapFromFile(ChangeFileExt(ExpandPlaceholders(trimmed), QStringLiteral(".image")), image))
                return false;
        } else {
            const QString ext = LowerExtension(trimmed);
            if (MatchesExtensionList(ext, kGpByAnsiName)) {
                if (!GpBitmapFromFile(trimmed, image))
                    return false;
            } else if (!MatchesExtensionList(ext, kLibraryConverted) || !LibraryLoad(trimmed, image)) {
                return false;
            }
        }
        NormalisePixelFormat(image);
        return !image.isNull() && image.width() > 0 && image.height() > 0;
    } catch (const std::exception &e) {
        qCDebug(lcImaging) << "LoadGPImage:" << name << e.what();
        image = QImage();
        return false;
    }
}

bool LoadBitmap32FromFileSafe(const QString &fileName, Bitmap32 &bitmap, TStretchFilter filter) {
    try {
        QImage image;
        // Goes straight to the extension-registered decoder, without the loader registry or scaled
        // JPEG decode.
        if (!LibraryLoad(fileName, image))
            return false;
        CopyGPBitmapToBitmap32(image, bitmap);
        // The filter is set after the copy, which would otherwise replace the bitmap's settings.
        bitmap.StretchFilter = filter;
        bitmap.Changed();
        return true;
    } catch (const std::exception &e) {
        qCDebug(lcImaging) << "LoadBitmap32FromFileSafe:" << fileName << e.what();
        return false;
    }
}

bool LoadImageToBitmap32(const QString &name, Bitmap32 &bitmap, int maxWidth, int maxHeight) {
    try {
        QString path = name.trimmed();
        // An extension on a placeholder name is kept; only a bare name gets ".image".
        if (path.startsWith(QLatin1Char('{'))) {
            path = ExpandPlaceholders(path);
            if (LowerExtension(path).isEmpty())
                path += QStringLiteral(".image");
        }
        if (LoadPathToBitmap32(path, bitmap, maxWidth, maxHeight))
            return true;
    } catch (const std::exception &e) {
        qCDebug(lcImaging) << "LoadImageToBitmap32:" << name << e.what();
    }
    // Any failure or exception leaves the bitmap empty.
    bitmap.SetEmpty();
    return false;
}

std::unique_ptr<Bitmap32> GPImageToBitmap32(const QImage &image) {
    auto bitmap = std::make_unique<Bitmap32>();
    // Should the copy throw, the unique_ptr frees the new bitmap on the way out.
    CopyGPBitmapToBitmap32(image, *bitmap);
    return bitmap;
}

void CopyGPBitmapToBitmap32(const QImage &image, Bitmap32 &bitmap) {
    bitmap.Assign(image);
    // An empty bitmap from a non-null picture counts as an allocation failure; a null picture just
    // gives an empty bitmap.
    if (bitmap.Empty() && !image.isNull()) {
        bitmap.SetEmpty();
        throw std::bad_alloc();
    }
}

QImage Bitmap32ToGPBitmap(Bitmap32 &bitmap, int format) {
    if (bitmap.Empty())
        return {};
    // The stride is computed in qsizetype so width × 4 cannot overflow int; any format other than
    // 1 gives plain ARGB32.
    return QImage(reinterpret_cast<uchar *>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                  qsizetype(bitmap.Width()) * 4,
                  format == 1 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
}
