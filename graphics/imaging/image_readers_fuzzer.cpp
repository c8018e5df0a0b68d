// Outside input into the size probe, our PSD, PCX and TGA readers, the
// codec front door and the JPEG 2000 loader. The first byte picks the path.

#include "graphics/imaging/image_loader.h"
#include "graphics/imaging/image_probe.h"
#include "platform/codecs/image_codecs.h"
#include "platform/codecs/image_limits.h"
#include "platform/codecs/pcx_io.h"
#include "platform/codecs/psd_io.h"
#include "platform/codecs/tga_io.h"

#include <QBuffer>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool once = [] {
        // Small pictures only: the limits are what is being tested, not memory.
        SetMaxImagePixels(qint64(1) << 22);
        QLoggingCategory::setFilterRules(QStringLiteral("volumbra.imaging.debug=false"));
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    const int which = data[0] % 11;
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    static const char *const probeExtensions[] = {".jpg", ".png", ".bmp", ".gif", ".tif", ".psd"};
    QImage image;
    if (which < 6) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        ProbeImageSizeText(buffer, QString::fromLatin1(probeExtensions[which]));
    } else if (which == 6) {
        DecodePsd(bytes, image);
    } else if (which == 7) {
        DecodePcx(bytes, image);
    } else if (which == 8) {
        DecodeTga(bytes, image);
    } else if (which == 9) {
        DecodeImage(bytes, ImageKind::Unknown, image);
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TILJpeg2000 loader;
        Bitmap32 bitmap;
        if (loader.LoadFromStream(buffer))
            loader.AssignTo(bitmap);
    }
    return 0;
}
