/*
 * Turns text into a QR picture: the options are range-checked, the UTF-8 bytes are encoded by
 * libqrencode at the requested version and error-correction level, and each dark module is painted
 * as a black square on a white image framed by the quiet zone. A symbol that comes back at any
 * other version is refused.
 */
#include "platform/qrcode/qr_code.h"

#include <qrencode.h>

#include <QPainter>

#include <memory>

namespace {

struct QrFree {
    void operator()(QRcode *Code) const { QRcode_free(Code); }
};

// Maps 0, 1 and 3 to L, M and H; 2 and any other value give Q, though EncodeQrCode has already
// refused levels outside 0..3.
QRecLevel LevelOf(int Level) {
    switch (Level) {
    case 0: return QR_ECLEVEL_L;
    case 1: return QR_ECLEVEL_M;
    case 3: return QR_ECLEVEL_H;
    default: return QR_ECLEVEL_Q;
    }
}

} // namespace

QImage EncodeQrCode(const QString &Text, const TQrCodeOptions &Options) {
    if (Text.isEmpty() || Options.Version < 1 || Options.Version > 40 || Options.Level < 0 || Options.Level > 3 ||
        Options.ModuleSize < 1 || Options.ModuleSize > 64 || Options.QuietZone < 0 || Options.QuietZone > 16)
        return {};
    const QByteArray bytes = Text.toUtf8();
    // Binary mode takes the bytes as they are, zeros included; libqrencode
    // picks a larger version when the text does not fit the one asked for.
    std::unique_ptr<QRcode, QrFree> code(QRcode_encodeData(int(bytes.size()),
                                                           reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                           Options.Version, LevelOf(Options.Level)));
    // A symbol of another version means the text did not fit the version asked for; refusing it
    // keeps every picture the same size.
    if (!code || code->version != Options.Version || code->width <= 0)
        return {};
    const int modules = code->width + 2 * Options.QuietZone;
    // For version 10 (width 57) with a quiet zone of 4 and 16-pixel modules: (57 + 8) × 16 = 1040
    // pixels a side.
    const int side = modules * Options.ModuleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + Options.QuietZone) * Options.ModuleSize,
                                 (y + Options.QuietZone) * Options.ModuleSize, Options.ModuleSize,
                                 Options.ModuleSize, Qt::black);
    return image;
}
