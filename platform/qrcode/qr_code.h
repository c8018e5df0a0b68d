#pragma once
// QR code symbols through libqrencode: the text as UTF-8 bytes in one
// symbol of a fixed version, drawn black on white with a quiet zone.

#include <QImage>
#include <QString>

struct TQrCodeOptions {
    // The symbol version the picture must fit (1-40); a text that needs a
    // larger symbol is refused rather than grown.
    int Version = 10;
    // Error correction 0 L, 1 M, 2 Q, 3 H.
    int Level = 2;
    // Pixels a module.
    int ModuleSize = 16;
    // Modules of white round the symbol.
    int QuietZone = 4;
};

// The symbol as a picture; a null image when Text is empty, does not fit
// the version or the options are out of range.
QImage EncodeQrCode(const QString &Text, const TQrCodeOptions &Options = {});
