#pragma once
// Picture sizes read from file headers without decoding, loading a picture
// into a 32-bit bitmap by its extension, and writing a picture as JPEG.

#include "core/util/errors.h"
#include "platform/graphics32/bitmap32.h"

#include <QImage>
#include <QIODevice>
#include <QString>

// A picture file that cannot be read as what its name says.
class EInvalidGraphic : public EZuError {
public:
    using EZuError::EZuError;
};

// The extensions the size probe and LoadBitmap32ByExtension accept.
inline constexpr char kSupportedImageExtensions[] = ".bmp.png.gif.jpg.jpe.jpeg.tif.tiff.psd";

// The extension of a file name, lower case, with its dot ("" when none).
QString LowerExtension(const QString &fileName);

// (−1, −1) when the file does not exist or no size was found.
void GetImageFileSize(const QString &fileName, int &width, int &height);

// "%dx%d", or empty when the header holds no size. Raises EInvalidGraphic
// for an extension outside kSupportedImageExtensions and EFOpenError when the
// file cannot be opened.
void GetImageSizeText(const QString &fileName, QString &text);
void GetJpegSizeText(const QString &fileName, QString &text);
void GetPngSizeText(const QString &fileName, QString &text);

// The probe itself, on an open device, by lower-case extension with its dot.
QString ProbeImageSizeText(QIODevice &device, const QString &extension);

// Nothing for an empty name or a missing file; EInvalidGraphic for an
// unsupported extension or a picture that does not decode.
void LoadBitmap32ByExtension(Bitmap32 &bitmap, const QString &fileName);

// Quality 1..100; the file is replaced only once the whole JPEG is written.
// Raises EFCreateError when it cannot be written.
void SaveBitmapAsJpeg(const QImage &graphic, const QString &fileName, int quality, bool grayscale);

// Little-endian reads at Offset, the file opened for each read; EFOpenError
// when it cannot be opened, EReadError when it is too short.
quint8 ReadFileByte(const QString &fileName, qint64 offset);
quint16 ReadFileWord(const QString &fileName, qint64 offset);
quint32 ReadFileLong(const QString &fileName, qint64 offset);
quint32 ByteSwap32(quint32 value);
// Two bytes, the first the high one; EReadError at the end of the stream.
quint16 ReadBigEndianWord(QIODevice &stream);
