// The filter file ("FLTR"): one picture's TFBImageProperties beside it.
//
// Little-endian, typed values as TChunkMgr reads them (strings: int32 byte
// count and ANSI bytes, not masked; Booleans one byte):
//   offset  size  field
//   0       4     "FLTR"
//   4       4     int32 file size − 10 (not checked on reading)
//   8       2     version 1 (not checked on reading)
//   10      4×4   int32 Width, Height, SourceWidth, SourceHeight
//           str   CornerOrder
//           1     FitToSize
//           3×16  CropRect, MaskRect, ThirdRect: int32 left, top, right, bottom
//           4     float ExtraValue
//           9×4   int32 Brightness, Contrast, Gamma, Red, Green, Blue, Hue,
//                 Saturation, Lightness
//           2×4   int32 ColourMode, Toning (bytes widened)
//           4     int32 Sharpen
//           1     ExtraFlag
//           4     int32 MaskFrame.Kind (a byte widened)
//           str   MaskFrame.Name
//           1     MaskFrame.WithBorder
//           8     double MaskFrame.Size
//           4     int32 MaskFrame.Colour (ARGB)

#include "graphics/imaging/image_properties.h"

#include "core/formats/chunk_mgr.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "graphics/imaging/imaging_log.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

QString Tr(const char *text) {
    return QCoreApplication::translate("ImageProperties", text);
}

constexpr char kFilterTag[] = "FLTR";
// The header is the four-byte tag, the four-byte size field and the two-byte version; the size
// field counts only the bytes after these ten.
constexpr qint64 kFilterHeaderSize = 10;
constexpr int kSaveAttempts = 5;
constexpr int kSaveRetryMs = 100;

// Reads in the order left, top, right, bottom, the same order WriteRect writes, so the two must
// change together.
TRect32 ReadRect(TChunkMgr &m) {
    TRect32 r;
    r.Left = m.ReadInteger();
    r.Top = m.ReadInteger();
    r.Right = m.ReadInteger();
    r.Bottom = m.ReadInteger();
    return r;
}

void WriteRect(TChunkMgr &m, const TRect32 &r) {
    for (const qint32 v : {r.Left, r.Top, r.Right, r.Bottom})
        m.WriteInteger(v);
}

// Builds the whole file in memory so the size field can be filled in once the length is known; the
// field order here must match ReadImageProperties exactly, or every later field is read out of
// place.
QByteArray FilterBytes(const TFBImageProperties &p) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TChunkMgr m(&buffer);
    m.WriteBuffer(kFilterTag, 4);
    // A zero placeholder for the size field, patched after all fields are written.
    m.WriteInteger(0);
    m.WriteWord(1);
    for (const qint32 v : {p.Width, p.Height, p.SourceWidth, p.SourceHeight})
        m.WriteInteger(v);
    m.WriteString(WideToAnsi(p.CornerOrder), false);
    m.WriteBoolean(p.FitToSize);
    WriteRect(m, p.CropRect);
    WriteRect(m, p.MaskRect);
    WriteRect(m, p.ThirdRect);
    m.WriteSingle(p.ExtraValue);
    for (const qint32 v : {p.Brightness, p.Contrast, p.Gamma, p.Red, p.Green, p.Blue, p.Hue, p.Saturation,
                           p.Lightness})
        m.WriteInteger(v);
    // The byte fields are widened to int32 here, and the reader narrows them back with a quint8
    // cast.
    m.WriteInteger(p.ColourMode);
    m.WriteInteger(p.Toning);
    m.WriteInteger(p.Sharpen);
    m.WriteBoolean(p.ExtraFlag);
    m.WriteInteger(p.MaskFrame.Kind);
    m.WriteString(WideToAnsi(p.MaskFrame.Name), false);
    m.WriteBoolean(p.MaskFrame.WithBorder);
    // Size is a float but goes out as an eight-byte double, as the reader expects.
    m.WriteDouble(p.MaskFrame.Size);
    m.WriteInteger(qint32(p.MaskFrame.Colour));
    QByteArray bytes = buffer.data();
    // For example, a file of 210 bytes stores 200.
    const qint32 rest = qint32(bytes.size() - kFilterHeaderSize);
    // Patches offsets 4 to 7 one byte at a time, lowest byte first, to keep the little-endian
    // layout.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((quint32(rest) >> (8 * i)) & 0xFF);
    return bytes;
}

} // namespace

bool ReadImageProperties(QIODevice &stream, TFBImageProperties &props) {
    try {
        TChunkMgr m(&stream);
        // A stream without the tag gives False before anything is read into the record.
        if (!m.ReadSignature(QByteArray(kFilterTag)))
            return false;
        // Skips the size field and the version without checking either, so a wrong size or version
        // is still read.
        m.ReadBytes(kFilterHeaderSize - 4);
        // Into a copy: a file that ends early changes nothing.
        TFBImageProperties p = props;
        p.Width = m.ReadInteger();
        p.Height = m.ReadInteger();
        p.SourceWidth = m.ReadInteger();
        p.SourceHeight = m.ReadInteger();
        p.CornerOrder = AnsiToWide(m.ReadString(false));
        p.FitToSize = m.ReadBoolean();
        p.CropRect = ReadRect(m);
        p.MaskRect = ReadRect(m);
        p.ThirdRect = ReadRect(m);
        p.ExtraValue = m.ReadSingle();
        for (qint32 *v : {&p.Brightness, &p.Contrast, &p.Gamma, &p.Red, &p.Green, &p.Blue, &p.Hue,
                          &p.Saturation, &p.Lightness})
            *v = m.ReadInteger();
        // Only the low byte is kept: a stored 257 becomes 1.
        p.ColourMode = quint8(m.ReadInteger());
        p.Toning = quint8(m.ReadInteger());
        p.Sharpen = m.ReadInteger();
        p.ExtraFlag = m.ReadBoolean();
        p.MaskFrame.Kind = quint8(m.ReadInteger());
        p.MaskFrame.Name = AnsiToWide(m.ReadString(false));
        p.MaskFrame.WithBorder = m.ReadBoolean();
        // The stored double is narrowed to float.
        p.MaskFrame.Size = float(m.ReadDouble());
        p.MaskFrame.Colour = TColor32(m.ReadInteger());
        // An empty name is allowed; any other name must be plain, and otherwise the throw lands in
        // the catch below, so props stays as it was.
        if (!p.MaskFrame.Name.isEmpty() && !IsPlainEffectName(p.MaskFrame.Name))
            throw EFormatError(Tr("The effect name \"%1\" is not a plain name.").arg(p.MaskFrame.Name));
        props = p;
        return true;
    } catch (const EZuError &e) {
        qCWarning(lcImaging) << "filter file not read:" << e.Message();
        return false;
    }
}

void WriteImageProperties(QIODevice &stream, const TFBImageProperties &props) {
    const QByteArray bytes = FilterBytes(props);
    // A short write counts as a failure and raises EWriteError.
    if (stream.write(bytes) != bytes.size())
        throw EWriteError(Tr("The picture settings could not be written."));
}

bool LoadImageProperties(const QString &fileName, TFBImageProperties &props) {
    // A missing path, or one that is not a regular file, gives False quietly, while an existing
    // file that cannot be opened raises EFOpenError below.
    if (!QFileInfo(fileName).isFile())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(Tr("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return ReadImageProperties(file, props);
}

bool SaveImageProperties(const QString &fileName, const TFBImageProperties &props) {
    // The bytes are built once and reused for every attempt.
    const QByteArray bytes = FilterBytes(props);
    for (int attempt = 1; attempt <= kSaveAttempts; ++attempt) {
        if (WriteFileAtomically(fileName, bytes))
            return true;
        // Sleeps only between attempts: with 5 attempts that is at most 4 waits of 100 ms, about
        // 400 ms before giving up.
        if (attempt < kSaveAttempts)
            QThread::msleep(kSaveRetryMs);
    }
    qCWarning(lcImaging) << "SaveImageProperties: the picture settings could not be written to" << fileName
                         << "after" << kSaveAttempts << "attempts";
    return false;
}
