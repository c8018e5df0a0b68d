// Clip-art files (".clp") and the "CLP " entries of library files.
//
// Clip stream (numbers little-endian):
//   offset  size  field
//   0       4     tag "CLP " ("CLIP" is read too)
//   4       4     int32: the bytes after this 26-byte header
//   8       2     version, written as 2, not read
//   10      16    zeros; in a library, the entry's name (lower case)
//   26      ...   chunks: 4-character tag, int32 length, data
//
// Chunks:
//   THUM    one image record of the chunk encoding: the thumbnail (written
//           by the content tools for library entries, never by the program)
//   DATA    the drawing's XML, zlib level 9, then the AES envelope with the
//           library password
// Reading stops at the first other tag, or when fewer than 9 bytes are
// left. A stream that does not begin with either tag is read whole as plain
// XML of the dialect.
//
// Lengths are outside input: a chunk that runs past the end of the stream
// is refused, and a DATA chunk inflates to at most kMaxClipText bytes.

#include "graphics/script/zu_svg.h"

#include "core/formats/chunk_mgr.h"
#include "core/formats/crypt.h"
#include "core/formats/library_io.h"
#include "core/formats/zu_file_stream.h"
#include "platform/graphics32/bitmap32.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

#include <cstring>

namespace {

constexpr int kClipHeaderSize = 26;
constexpr quint16 kClipVersion = 2;
// Far more than any drawing; a small bomb must not take the memory.
constexpr qint64 kMaxClipText = qint64(64) << 20;

QString Tr(const char *text) {
    return QCoreApplication::translate("ZuClipart", text);
}

bool IsClipTag(const char *tag) {
    return std::memcmp(tag, "CLP ", 4) == 0 || std::memcmp(tag, "CLIP", 4) == 0;
}

} // namespace

void WriteClipStream(QIODevice &Stream, const QByteArray &Xml, const Bitmap32 *Thumbnail,
                     const QByteArray &Name) {
    TChunkMgr chunk(&Stream);
    const qint64 headerPos = Stream.pos();
    char header[kClipHeaderSize] = {};
    std::memcpy(header, "CLP ", 4);
    header[8] = char(kClipVersion & 0xFF);
    std::memcpy(header + 10, Name.constData(),
                size_t(std::min<qsizetype>(Name.size(), kLibEntryNameSize)));
    chunk.WriteBuffer(header, kClipHeaderSize);

    TChunkHeader h;
    if (Thumbnail != nullptr) {
        const qint64 at = Stream.pos();
        std::memcpy(h.Tag, "THUM", 4);
        chunk.WriteBuffer(h.Tag, 4);
        chunk.WriteInteger(0);
        chunk.WriteBitmap32(Thumbnail, true, cifPng, 0);
        chunk.EndChunk(at, h);
    }

    const qint64 dataPos = Stream.pos();
    std::memcpy(h.Tag, "DATA", 4);
    chunk.WriteBuffer(h.Tag, 4);
    chunk.WriteInteger(0);
    QByteArray packed = ZlibCompress(Xml);
    QBuffer source(&packed);
    source.open(QIODevice::ReadOnly);
    if (!EncryptStream(&source, &Stream, ContainerPassword()))
        throw EWriteError(Tr("Cannot write the clip art: %1").arg(Stream.errorString()));
    chunk.EndChunk(dataPos, h);

    const qint64 end = Stream.pos();
    if (end - headerPos - kClipHeaderSize > INT32_MAX)
        throw EWriteError(Tr("The clip art is too large."));
    chunk.PushPosition();
    if (!Stream.seek(headerPos + 4))
        throw EWriteError(Tr("Cannot write the clip art: %1").arg(Stream.errorString()));
    chunk.WriteInteger(qint32(end - headerPos - kClipHeaderSize));
    Stream.seek(chunk.PopPosition());
}

TZuClipart::TZuClipart() = default;

TZuClipart::~TZuClipart() = default;

void TZuClipart::LoadFromClipStream(QIODevice &Stream, bool KeepSource) {
    const qint64 start = Stream.pos();
    const QByteArray header = Stream.read(kClipHeaderSize);
    if (header.size() != kClipHeaderSize)
        throw EReadError(Tr("Stream read error"));
    if (!IsClipTag(header.constData())) {
        Stream.seek(start);
        LoadFromStream(Stream, false);
        return;
    }
    TChunkMgr chunk(&Stream);
    while (Stream.size() - Stream.pos() >= 9) {
        chunk.ReadHeader(chunk.Header);
        const qint64 data = Stream.pos();
        const qint64 size = chunk.Header.Size;
        if (size < 0 || size > Stream.size() - data)
            throw EFormatError(Tr("A part of the clip art runs past its end."));
        if (TChunkMgr::SameTag(chunk.Header.Tag, "THUM")) {
            // Read from its own bytes: a damaged record cannot run on into the next chunk.
            QByteArray bytes = chunk.ReadBytes(size);
            QBuffer record(&bytes);
            record.open(QIODevice::ReadOnly);
            auto thumbnail = std::make_unique<Bitmap32>();
            TChunkMgr(&record).ReadBitmap32(*thumbnail);
            thumbnail_ = std::move(thumbnail);
        } else if (TChunkMgr::SameTag(chunk.Header.Tag, "DATA")) {
            QByteArray packed;
            QBuffer sealed(&packed);
            sealed.open(QIODevice::WriteOnly);
            if (!DecryptStream(&Stream, &sealed, size, ContainerPassword()))
                throw EFormatError(
                    Tr("The drawing of the clip art is damaged or has another password."));
            QBuffer text;
            text.open(QIODevice::WriteOnly);
            ZlibInflate(packed, &text, kMaxClipText);
            text.close();
            text.open(QIODevice::ReadOnly);
            LoadFromStream(text, KeepSource);
        } else {
            return;
        }
        Stream.seek(data + size);
    }
}

void TZuClipart::SaveToClipStream(QIODevice &Stream) {
    QBuffer xml;
    xml.open(QIODevice::WriteOnly);
    SaveToStream(xml);
    WriteClipStream(Stream, xml.data());
}

void TZuClipart::LoadFromFile(const QString &FileName, bool KeepSource) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(Tr("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    const TLoadingFile loading(*this, FileName);
    LoadFromClipStream(file, KeepSource);
    this->FileName = FileName;
}

void TZuClipart::SaveToFile(const QString &FileName) {
    WriteFileThrough(FileName, [this](QIODevice &d) { SaveToClipStream(d); });
}

void TZuClipart::LoadFromLibrary(const QString &LibFile, const QString &EntryName) {
    TZuLibReader reader(LibFile);
    if (!reader.ReadLibHeader())
        return;
    TZuLibEntryHeader header;
    for (;;) {
        const qint64 start = reader.pos();
        if (!reader.ReadEntryHeader(header))
            return;
        // The first entry whose name begins with the one asked for.
        if (TZuLibReader::EntryMatches(header, EntryName, QByteArrayLiteral("CLP "))) {
            reader.seek(start);
            LoadFromClipStream(reader, false);
            return;
        }
        reader.seek(reader.pos() + header.Length);
    }
}

void TZuClipart::ExtractFromLibrary(const QString &LibFile, const QString &ClipFile,
                                    const QString &EntryName) {
    LoadFromLibrary(LibFile, EntryName);
    SaveToFile(ClipFile);
}
