// Frame files ("{libroot}/effects/<name>.image" for frame effects).
//
//   offset  size  field
//   0       4     tag "FRAM"
//   4       6     rest of the header, not read (written: int32 bytes after
//                 the header, word version 1)
//   10      ...   chunks: 4-character tag, int32 data length, data
//
//   DATA    the shape's XML, scrambled with the 256-bit PC1 stream cipher
//           under the frame key (core/util/secrets.h); other chunks are
//           skipped
//
// Chunk lengths are outside input: a chunk that runs past the end of the
// file ends the walk as if there were no DATA chunk.

#include "graphics/imaging/zu_frame.h"

#include "core/formats/pc1.h"
#include "core/formats/zu_file_stream.h"
#include "core/util/file_utils.h"
#include "core/util/secrets.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QtEndian>

namespace {

QString Tr(const char *text) {
    return QCoreApplication::translate("ZuFrame", text);
}

constexpr qint64 kFrameHeaderSize = 10;

QByteArray LittleEndian32(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

} // namespace

void TZuCustomFrame::LoadFrameFile(const QString &FileName) {
    TZuFileStream file(FileName, TZuFileStream::TMode::Read);
    if (file.read(4) != "FRAM")
        throw EFrameAbort(Tr("\"%1\" is not a frame file.").arg(FileName));
    if (!file.FindChunkFrom(kFrameHeaderSize, QByteArrayLiteral("DATA")))
        throw EFrameAbort(Tr("The frame file \"%1\" holds no shape.").arg(FileName));
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    Pc1DecryptStream(&file, &text, file.Chunk().Header.Size, SecretBytes(TSecret::Pc1FrameKey));
    text.close();
    text.open(QIODevice::ReadOnly);
    LoadFromStream(text, false);
}

void WriteFrameFile(const QString &FileName, const QByteArray &Xml) {
    const QByteArray data = Pc1EncryptBytes(Xml, SecretBytes(TSecret::Pc1FrameKey));
    const QByteArray chunk = QByteArray("DATA") + LittleEndian32(qint32(data.size())) + data;
    QByteArray file = QByteArray("FRAM") + LittleEndian32(qint32(chunk.size())) +
                      QByteArray("\x01\x00", 2) + chunk;
    if (!WriteFileAtomically(FileName, file))
        throw EFCreateError(Tr("Cannot write file \"%1\".").arg(FileName));
}
