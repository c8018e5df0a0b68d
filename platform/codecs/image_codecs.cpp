#include "platform/codecs/image_codecs.h"

#include "platform/codecs/bmp_codec.h"
#include "platform/codecs/gif_codec.h"
#include "platform/codecs/image_limits.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/pcx_io.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/psd_io.h"
#include "platform/codecs/tga_io.h"
#include "platform/codecs/tiff_codec.h"

#include <QFile>

bool DecodeImage(const QByteArray &data, ImageKind kind, QImage &out, QString *error, int jpegScaleDenom) {
    if (kind == ImageKind::Unknown)
        kind = SniffImageKind(data);
    switch (kind) {
    case ImageKind::Jpeg: return DecodeJpeg(data, jpegScaleDenom, out, error);
    case ImageKind::Png: return DecodePng(data, out, error);
    case ImageKind::Gif: return DecodeGif(data, out, error);
    case ImageKind::Bmp: return DecodeBmp(data, out, error);
    case ImageKind::Tiff: return DecodeTiff(data, out, error);
    case ImageKind::Psd: return DecodePsd(data, out, error);
    case ImageKind::Pcx: return DecodePcx(data, out, error);
    case ImageKind::Tga: return DecodeTga(data, out, error);
    case ImageKind::Jp2:
    case ImageKind::J2k:
    case ImageKind::Unknown: break;
    }
    return ImageFail(error, QStringLiteral("Unknown picture format"));
}

bool ReadImageHeader(const QByteArray &data, ImageKind kind, ImageHeader &header, QString *error) {
    if (kind == ImageKind::Unknown)
        kind = SniffImageKind(data);
    header = ImageHeader();
    header.kind = kind;
    switch (kind) {
    case ImageKind::Jpeg: {
        JpegHeader j;
        if (!ReadJpegHeader(data, j, error))
            return false;
        header.width = j.width;
        header.height = j.height;
        header.cmyk = j.cmyk;
        header.ycck = j.ycck;
        return true;
    }
    case ImageKind::Tiff: {
        TiffHeader t;
        if (!ReadTiffHeader(data, t, error))
            return false;
        header.width = t.width;
        header.height = t.height;
        header.cmyk = t.cmyk;
        return true;
    }
    case ImageKind::Png: return ReadPngSize(data, header.width, header.height, error);
    case ImageKind::Gif: return ReadGifSize(data, header.width, header.height, error);
    case ImageKind::Bmp: return ReadBmpSize(data, header.width, header.height, error);
    case ImageKind::Psd: return ReadPsdSize(data, header.width, header.height, error);
    case ImageKind::Pcx:
    case ImageKind::Tga:
    case ImageKind::Jp2:
    case ImageKind::J2k:
    case ImageKind::Unknown: break;
    }
    return ImageFail(error, QStringLiteral("Unknown picture format"));
}

bool ReadImageFileBytes(const QString &path, QByteArray &data, QString *error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ImageFail(error, f.errorString());
    data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return ImageFail(error, f.errorString());
    return true;
}
