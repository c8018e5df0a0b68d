/*
 * Reads picture width and height straight from file headers, choosing the format by extension, and
 * returns them as "WxH" text, or empty when no size is found. PNG, BMP and PSD read fixed offsets
 * from the start of the file. JPEG and GIF walk their block structure byte by byte through helpers
 * that fail instead of reading past the end. The file-level functions open the file, raise errors
 * for unsupported extensions or open failures, and parse the text back into numbers. The same file
 * loads a picture into a bitmap by sniffing its bytes, writes JPEG through an atomic file write,
 * and reads little-endian values at file offsets.
 */
#include "graphics/imaging/image_probe.h"

#include "core/util/file_utils.h"
#include "platform/codecs/image_codecs.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/tiff_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <limits>

namespace {

QString SizeText(qint64 width, qint64 height) {
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

bool GetByte(QIODevice &d, uchar &b) {
    char c = 0;
    if (!d.getChar(&c))
        return false;
    b = uchar(c);
    return true;
}

bool GetBigEndianWord(QIODevice &d, int &v) {
    uchar hi = 0, lo = 0;
    if (!GetByte(d, hi) || !GetByte(d, lo))
        return false;
    // High byte first: bytes 0x01 and 0x02 give 258.
    v = (hi << 8) | lo;
    return true;
}

bool SkipBytes(QIODevice &d, qint64 n) {
    if (n < 0)
        return false;
    // A sequential device can only skip forward; a short skip means the data ended.
    if (d.isSequential())
        return d.skip(n) == n;
    // On a random-access device, a hop past the end fails instead of seeking beyond the size.
    if (d.pos() + n > d.size())
        return false;
    return d.seek(d.pos() + n);
}

// Reads Count bytes at Offset; false when the device is shorter.
bool ReadAt(QIODevice &d, qint64 offset, uchar *buf, qint64 count) {
    return d.seek(offset) && d.read(reinterpret_cast<char *>(buf), count) == count;
}

// Segment hopping from marker to marker up to the first frame header.
QString JpegProbe(QIODevice &d) {
    uchar b0 = 0, b1 = 0, c = 0;
    // The data must start with FF D8 followed by a marker prefix; otherwise the result is empty.
    if (!GetByte(d, b0) || !GetByte(d, b1) || b0 != 0xFF || b1 != 0xD8 || !GetByte(d, c))
        return {};
    // The walk continues only while each segment is followed by an FF prefix; any other byte ends
    // with an empty result.
    while (c == 0xFF) {
        uchar m = 0;
        if (!GetByte(d, m))
            return {};
        while (m == 0xFF) // fill bytes before the code
            if (!GetByte(d, m))
                return {};
        // After the 2-byte length and the 1-byte precision come height, then width, both
        // big-endian; the text puts width first.
        if (m == 0xC0 || m == 0xC1 || m == 0xC2) {
            int h = 0, w = 0;
            if (!SkipBytes(d, 3) || !GetBigEndianWord(d, h) || !GetBigEndianWord(d, w))
                return {};
            return SizeText(w, h);
        }
        // Markers 01 and D0–D7 carry no length field; every other marker has a length that counts
        // its own two bytes.
        if (m != 0x01 && !(m >= 0xD0 && m <= 0xD7)) {
            int len = 0;
            // A length below 2 would hop backwards or stand still forever.
            if (!GetBigEndianWord(d, len) || len < 2 || !SkipBytes(d, len - 2))
                return {};
        }
        if (!GetByte(d, c))
            return {};
    }
    return {};
}

QString PngProbe(QIODevice &d) {
    uchar h[24];
    // Width and height are big-endian at bytes 16 and 20, after the signature has been checked.
    if (!ReadAt(d, 0, h, 24) || memcmp(h, "\x89PNG\r\n\x1A\n", 8) != 0)
        return {};
    return SizeText(qFromBigEndian<qint32>(h + 16), qFromBigEndian<qint32>(h + 20));
}

QString BmpProbe(QIODevice &d) {
    uchar h[26];
    if (!ReadAt(d, 0, h, 26))
        return {};
    // Otherwise width and height are 32-bit at bytes 18 and 22.
    if (qFromLittleEndian<quint32>(h + 14) == 12) // the old core header has 16-bit sizes
        return SizeText(qFromLittleEndian<quint16>(h + 18), qFromLittleEndian<quint16>(h + 20));
    // A negative height means top-down rows; -2^31 has no positive twin and
    // is a damaged header.
    const qint32 height = qFromLittleEndian<qint32>(h + 22);
    if (height == std::numeric_limits<qint32>::min())
        return {};
    // A negative height is passed through, for example "640x-480".
    return SizeText(qFromLittleEndian<qint32>(h + 18), height);
}

QString PsdProbe(QIODevice &d) {
    uchar h[22];
    if (!ReadAt(d, 0, h, 22) || memcmp(h, "8BPS", 4) != 0)
        return {};
    // Height sits at byte 14 and width at 18, so they are swapped for the width-first text.
    return SizeText(qFromBigEndian<qint32>(h + 18), qFromBigEndian<qint32>(h + 14));
}

// Blocks are walked one by one: a 0x2C byte inside an extension's data is
// not an image separator.
QString GifProbe(QIODevice &d) {
    uchar h[13];
    if (!ReadAt(d, 0, h, 13) || memcmp(h, "GIF", 3) != 0)
        return {};
    // ReadAt leaves the device just after the 13-byte header. When bit 7 of byte 10 is set, a
    // colour table of 3·2^(n+1) bytes follows, with n the low three bits; n 7 gives 768.
    if (h[10] & 0x80 && !SkipBytes(d, 3 * (qint64(2) << (h[10] & 7))))
        return {};
    for (;;) {
        uchar b = 0;
        if (!GetByte(d, b))
            return {};
        if (b == 0x2C) {
            uchar desc[8];
            if (d.read(reinterpret_cast<char *>(desc), 8) != 8)
                return {};
            return SizeText(qFromLittleEndian<quint16>(desc + 4), qFromLittleEndian<quint16>(desc + 6));
        }
        if (b != 0x21) // the trailer, or something that is no block
            return {};
        // An extension block is a label, then sub-blocks each prefixed by its size, ending with a
        // zero size.
        uchar label = 0, size = 0;
        if (!GetByte(d, label) || !GetByte(d, size))
            return {};
        while (size != 0)
            if (!SkipBytes(d, size) || !GetByte(d, size))
                return {};
    }
}

QString TiffProbe(QIODevice &d) {
    if (!d.seek(0))
        return {};
    TiffHeader header;
    // The whole file is read into memory for the header parser.
    if (!ReadTiffHeader(d.readAll(), header))
        return {};
    return SizeText(header.width, header.height);
}

QFile &OpenForReading(QFile &file) {
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()));
    return file;
}

QByteArray ReadBytesAt(const QString &fileName, qint64 offset, int count) {
    QFile file(fileName);
    OpenForReading(file);
    QByteArray bytes;
    if (file.seek(offset))
        bytes = file.read(count);
    // A failed seek leaves bytes empty, which then fails the count check as well.
    if (bytes.size() != count)
        throw EReadError(QStringLiteral("Read beyond the end of \"%1\"").arg(fileName));
    return bytes;
}

} // namespace

QString LowerExtension(const QString &fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    // "Photo.JPG" gives ".jpg"; a name without a suffix gives an empty string.
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
}

QString ProbeImageSizeText(QIODevice &device, const QString &extension) {
    if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpe") ||
        extension == QLatin1String(".jpeg"))
        return JpegProbe(device);
    if (extension == QLatin1String(".png"))
        return PngProbe(device);
    if (extension == QLatin1String(".bmp"))
        return BmpProbe(device);
    if (extension == QLatin1String(".psd"))
        return PsdProbe(device);
    if (extension == QLatin1String(".gif"))
        return GifProbe(device);
    if (extension == QLatin1String(".tif") || extension == QLatin1String(".tiff"))
        return TiffProbe(device);
    return {};
}

void GetImageSizeText(const QString &fileName, QString &text) {
    text.clear();
    const QString ext = LowerExtension(fileName);
    // An unknown extension raises before the file is opened.
    if (!MatchesExtensionList(fileName, QLatin1String(kSupportedImageExtensions)))
        throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(ext.mid(1)));
    QFile file(fileName);
    // The file stays open for the probe and closes when the QFile is destroyed.
    text = ProbeImageSizeText(OpenForReading(file), ext);
}

void GetJpegSizeText(const QString &fileName, QString &text) {
    QFile file(fileName);
    text = JpegProbe(OpenForReading(file));
}

void GetPngSizeText(const QString &fileName, QString &text) {
    QFile file(fileName);
    text = PngProbe(OpenForReading(file));
}

void GetImageFileSize(const QString &fileName, int &width, int &height) {
    width = height = -1;
    if (!QFileInfo(fileName).isFile())
        return;
    QString text;
    GetImageSizeText(fileName, text);
    // Empty text splits into one empty part whose toInt fails, so width falls back to −1 and
    // height keeps −1. Exceptions from GetImageSizeText reach the caller.
    const QStringList parts = text.split(QLatin1Char('x'));
    bool ok = false;
    // The comma operator assigns first and then tests ok; a failed parse resets the value to −1.
    if (parts.size() > 0 && (width = parts[0].toInt(&ok), !ok))
        width = -1;
    if (parts.size() > 1 && (height = parts[1].toInt(&ok), !ok))
        height = -1;
}

void LoadBitmap32ByExtension(Bitmap32 &bitmap, const QString &fileName) {
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    const QString ext = LowerExtension(fileName);
    if (!MatchesExtensionList(fileName, QLatin1String(kSupportedImageExtensions)))
        throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(ext.mid(1)));
    QByteArray data;
    QString error;
    if (!ReadImageFileBytes(fileName, data, &error))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, error));
    // The content decides first; the extension is used only when the bytes match no known kind.
    ImageKind kind = SniffImageKind(data);
    if (kind == ImageKind::Unknown)
        kind = ImageKindFromExtension(ext);
    QImage image;
    if (!DecodeImage(data, kind, image, &error))
        throw EInvalidGraphic(QStringLiteral("%1: %2").arg(fileName, error));
    bitmap.Assign(image);
    bitmap.Changed();
}

void SaveBitmapAsJpeg(const QImage &graphic, const QString &fileName, int quality, bool grayscale) {
    QByteArray bytes;
    QString error;
    if (!EncodeJpeg(graphic, quality, grayscale, bytes, &error))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, error));
    if (!WriteFileAtomically(fileName, bytes))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(fileName));
}

quint8 ReadFileByte(const QString &fileName, qint64 offset) {
    // ReadBytesAt raises on a short read, so index 0 always exists here.
    return quint8(ReadBytesAt(fileName, offset, 1)[0]);
}

quint16 ReadFileWord(const QString &fileName, qint64 offset) {
    return qFromLittleEndian<quint16>(ReadBytesAt(fileName, offset, 2).constData());
}

quint32 ReadFileLong(const QString &fileName, qint64 offset) {
    return qFromLittleEndian<quint32>(ReadBytesAt(fileName, offset, 4).constData());
}

quint32 ByteSwap32(quint32 value) { return qbswap(value); }

quint16 ReadBigEndianWord(QIODevice &stream) {
    int v = 0;
    if (!GetBigEndianWord(stream, v))
        throw EReadError(QStringLiteral("Read beyond the end of the stream"));
    return quint16(v);
}
