/*
 * Reads and writes TIFF pictures held in memory through libtiff's client interface. MemFile either
 * serves reads from a borrowed QByteArray or collects writes in its own buffer, and the callbacks
 * share its one position. libtiff's errors land in a QString through the error handler, which
 * keeps only the first. Decoding opens through TiffReader and tries DecodePlainScanlines first,
 * then falls back to libtiff's RGBA reader and unpremultiplies its output. Encoding writes 8-bit
 * RGB or RGBA rows with LZW and copies the buffer out only after the handle has closed.
 */
#include "platform/codecs/tiff_codec.h"

#include "platform/codecs/image_limits.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A file in memory for libtiff's client interface.
struct MemFile {
    // A set input means reading; when it is null, writes go to output, and Size reports whichever
    // of the two is in use.
    const QByteArray *input = nullptr;
    QByteArray output;
    // The position may lie past the end after a seek; ReadProc then returns 0 and WriteProc grows
    // the buffer.
    qint64 pos = 0;
    qint64 Size() const { return input ? input->size() : output.size(); }
};

tsize_t ReadProc(thandle_t h, tdata_t buf, tsize_t n) {
    auto *f = static_cast<MemFile *>(h);
    // Returning 0 tells libtiff it has reached the end of the file.
    if (!f->input || n < 0 || f->pos >= f->Size())
        return 0;
    const qint64 count = std::min<qint64>(n, f->Size() - f->pos);
    memcpy(buf, f->input->constData() + f->pos, size_t(count));
    f->pos += count;
    return tsize_t(count);
}

tsize_t WriteProc(thandle_t h, tdata_t buf, tsize_t n) {
    auto *f = static_cast<MemFile *>(h);
    // A reader refuses writes with -1.
    if (f->input || n < 0)
        return -1;
    const qint64 end = f->pos + n;
    // Writing after a seek past the end fills the gap with zeros: with position 100, size 40 and n
    // 8, the output grows to 108 bytes and bytes 40..99 are zero.
    if (end > f->output.size())
        f->output.resize(qsizetype(end), '\0');
    memcpy(f->output.data() + f->pos, buf, size_t(n));
    f->pos = end;
    return n;
}

// Any other whence counts from 0. A negative target returns -1 and leaves the position unchanged.
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
    auto *f = static_cast<MemFile *>(h);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = f->pos;
    else if (whence == SEEK_END)
        base = f->Size();
    const qint64 target = base + qint64(off);
    if (target < 0)
        return toff_t(-1);
    f->pos = target;
    return toff_t(target);
}

// Closing does nothing, because the caller owns the MemFile.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return toff_t(static_cast<MemFile *>(h)->Size()); }
// Returning 0 refuses mapping, so all reads go through ReadProc.
int MapProc(thandle_t, tdata_t *, toff_t *) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}

// vsnprintf cuts the text at 511 characters. Later errors are dropped, so the earliest cause is
// the one reported.
int ErrorHandler(TIFF *, void *userData, const char *module, const char *fmt, va_list ap) {
    char text[512];
    vsnprintf(text, sizeof text, fmt, ap);
    auto *message = static_cast<QString *>(userData);
    if (message->isEmpty())
        *message = QString::fromLocal8Bit(module ? module : "TIFF") + QStringLiteral(": ") +
                   QString::fromLocal8Bit(text);
    return 1;
}

// Warnings are discarded.
int WarningHandler(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// The handle is closed on destruction; in write mode TIFFClose also flushes what is still
// buffered.
struct TiffCloser {
    void operator()(TIFF *t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr OpenTiff(MemFile &file, const char *mode, QString &message) {
    // The options are freed right after the open call. A failed open returns a null TiffPtr, and
    // message may hold libtiff's reason.
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    // libtiff's own buffers (strips, tiles) stay within sane bounds too.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(256) << 20);
    // message must outlive the handle, since the handler writes into it for as long as the handle
    // lives.
    TIFFOpenOptionsSetErrorHandlerExtR(opts, ErrorHandler, &message);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, WarningHandler, nullptr);
    TIFF *t = TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc,
                                SizeProc, MapProc, UnmapProc, opts);
    TIFFOpenOptionsFree(opts);
    return TiffPtr(t);
}

QString OrDefault(const QString &message, const char *fallback) {
    return message.isEmpty() ? QString::fromLatin1(fallback) : message;
}

// The common layouts (8-bit RGB, RGBA, grey and grey with alpha in strips,
// top-left origin) are read row by row: libtiff's RGBA interface would hand
// unassociated alpha out premultiplied and lose colour precision.
bool DecodePlainScanlines(TIFF *t, uint32_t w, uint32_t h, QImage &out, QString &message) {
    uint16_t bits = 0, spp = 0, photometric = 0, planar = 0, orientation = 0, extraCount = 0;
    uint16_t *extra = nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    // Photometric has no default. Without it the function returns false and the RGBA path is tried
    // instead.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK;
    const int colours = grey ? 1 : 3;
    // Any mismatch returns false with no message, so DecodeTiff falls back rather than failing.
    // The extra count must match exactly: RGB with 4 samples needs one extra sample.
    if (TIFFIsTiled(t) || bits != 8 || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT ||
        !(grey || photometric == PHOTOMETRIC_RGB) || spp < colours || spp > colours + 1 ||
        extraCount != spp - colours)
        return false;
    const bool alpha = spp > colours;
    // Only the first extra sample is checked. Unassociated or unspecified alpha is kept as it is.
    const bool associated = alpha && extra && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    // This check ensures that each row holds the w * spp bytes the pixel loop reads.
    if (TIFFScanlineSize(t) < tmsize_t(w) * spp)
        return false;
    QImage image(int(w), int(h), QImage::Format_ARGB32);
    if (image.isNull()) {
        message = QStringLiteral("Out of memory for the picture");
        return false;
    }
    std::unique_ptr<uchar[]> row(new uchar[size_t(TIFFScanlineSize(t))]);
    for (uint32_t y = 0; y < h; ++y) {
        // A failed row sets message, so DecodeTiff reports it instead of retrying through the RGBA
        // path.
        if (TIFFReadScanline(t, row.get(), y, 0) < 0) {
            if (message.isEmpty())
                message = QStringLiteral("TIFF picture could not be read");
            return false;
        }
        auto *px = reinterpret_cast<quint32 *>(image.scanLine(int(y)));
        const uchar *p = row.get();
        for (uint32_t x = 0; x < w; ++x, p += spp) {
            // Grey repeats its single sample into red, green and blue.
            int r = p[0], g = grey ? p[0] : p[1], b = grey ? p[0] : p[2];
            const int a = alpha ? p[colours] : 255;
            if (associated) {
                r = Unpremultiply(r, a);
                g = Unpremultiply(g, a);
                b = Unpremultiply(b, a);
            }
            px[x] = (quint32(a) << 24) | (quint32(r) << 16) | (quint32(g) << 8) | quint32(b);
        }
    }
    out = image;
    return true;
}

// A TIFF in memory, open at its first directory, with that picture's size.
struct TiffReader {
    // Members are destroyed in reverse order, so tif is closed while file and message still exist
    // for its callbacks.
    MemFile file;
    QString message;
    TiffPtr tif;
    uint32_t width = 0;
    uint32_t height = 0;

    // data must outlive the reader, because file.input points at it.
    bool Open(const QByteArray &data, QString *error) {
        file.input = &data;
        tif = OpenTiff(file, "rm", message);
        if (!tif)
            return ImageFail(error, OrDefault(message, "Not a TIFF file"));
        if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
            return ImageFail(error, OrDefault(message, "TIFF without a picture size"));
        return true;
    }
};

} // namespace

bool ReadTiffHeader(const QByteArray &data, TiffHeader &header, QString *error) {
    TiffReader reader;
    if (!reader.Open(data, error))
        return false;
    uint16_t photometric = 0;
    TIFFGetFieldDefaulted(reader.tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    // Sizes above INT32_MAX are clamped so they fit in int.
    header.width = int(std::min<uint32_t>(reader.width, INT32_MAX));
    header.height = int(std::min<uint32_t>(reader.height, INT32_MAX));
    header.cmyk = photometric == PHOTOMETRIC_SEPARATED;
    return true;
}

bool DecodeTiff(const QByteArray &data, QImage &out, QString *error) {
    TiffReader reader;
    if (!reader.Open(data, error))
        return false;
    TIFF *tif = reader.tif.get();
    QString &message = reader.message;
    const uint32_t w = reader.width, h = reader.height;
    // The size is checked before either decoding path allocates anything.
    if (!CheckImageSize(w, h, error))
        return false;
    if (DecodePlainScanlines(tif, w, h, out, message))
        return true;
    // A non-empty message means libtiff or the plain path reported an error, so the fallback is
    // not tried.
    if (!message.isEmpty())
        return ImageFail(error, message);
    char emsg[1024] = "";
    if (!TIFFRGBAImageOK(tif, emsg))
        return ImageFail(error, QString::fromLocal8Bit(emsg));
    QImage image(int(w), int(h), QImage::Format_ARGB32);
    if (image.isNull())
        return ImageFail(error, QStringLiteral("Out of memory for the picture"));
    // The raster is packed A B G R (red in the low byte), rows contiguous.
    auto *raster = reinterpret_cast<uint32_t *>(image.bits());
    if (!TIFFReadRGBAImageOriented(tif, w, h, raster, ORIENTATION_TOPLEFT, 0))
        return ImageFail(error, OrDefault(message, "TIFF picture could not be read"));
    // Each pixel is repacked in place from libtiff's ABGR order to the QImage ARGB value.
    for (qint64 i = 0, n = qint64(w) * h; i < n; ++i) {
        const uint32_t p = raster[i];
        // libtiff hands alpha out premultiplied; our pixels are straight.
        const int a = int(TIFFGetA(p));
        const int r = Unpremultiply(int(TIFFGetR(p)), a), g = Unpremultiply(int(TIFFGetG(p)), a),
                  b = Unpremultiply(int(TIFFGetB(p)), a);
        raster[i] = (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
    out = image;
    return true;
}

bool EncodeTiffLzw(const QImage &source, QByteArray &out, QString *error) {
    if (source.isNull())
        return ImageFail(error, QStringLiteral("No picture to write"));
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // Alpha is written only when some pixel is translucent; otherwise the file holds 3 samples per
    // pixel.
    const bool alpha = HasTranslucentPixel(image);
    const int samples = alpha ? 4 : 3;
    MemFile file;
    QString message;
    {
        // The inner scope closes the handle, flushing its last data and any late errors, before
        // message and file.output are used.
        TiffPtr tif = OpenTiff(file, "w", message);
        if (!tif)
            return ImageFail(error, OrDefault(message, "TIFF could not be created"));
        TIFF *t = tif.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
        TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
        if (alpha) {
            const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
        }
        // Passing 0 lets libtiff choose the rows per strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        std::unique_ptr<uchar[]> row(new uchar[size_t(image.width()) * size_t(samples)]);
        for (int y = 0; y < image.height(); ++y) {
            const auto *p = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            uchar *d = row.get();
            // Each ARGB value becomes R, G, B and then A if alpha is written: 0x80FF0000 gives FF
            // 00 00 80.
            for (int x = 0; x < image.width(); ++x) {
                *d++ = uchar(p[x] >> 16);
                *d++ = uchar(p[x] >> 8);
                *d++ = uchar(p[x]);
                if (alpha)
                    *d++ = uchar(p[x] >> 24);
            }
            if (TIFFWriteScanline(t, row.get(), uint32_t(y), 0) < 0)
                return ImageFail(error, OrDefault(message, "TIFF could not be written"));
        }
        if (!TIFFWriteDirectory(t))
            return ImageFail(error, OrDefault(message, "TIFF could not be written"));
    }
    // Errors reported while closing show up only here.
    if (!message.isEmpty())
        return ImageFail(error, message);
    out = file.output;
    return true;
}
