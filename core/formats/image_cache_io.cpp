#include "core/formats/image_cache_io.h"

#include "core/formats/chunk_mgr.h"
#include "core/formats/zu_file_stream.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "platform/files/atomic_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtEndian>

#include <cstring>

// Cache file (numbers little-endian; chunks and image records of the chunk
// encoding):
//
//   offset  size  field
//   0       4     tag "CACH"
//   4       4     int32: the total file size (written last)
//   8       2     version: 1
//   10      ...   chunks, in this order:
//                 "INFO"  always: one String (not masked), the key
//                 "FULL"  when the full bitmap is not empty: its image record
//                 "FILT"  when the filtered bitmap is not empty: its image record
//
// Image records keep alpha, in the cache's Format and Quality.

Q_LOGGING_CATEGORY(lcImageCache, "volumbra.imagecache")

namespace {

constexpr int kCacheHeaderSize = 10;

QByteArray CacheHeader(qint32 size) {
    QByteArray header(kCacheHeaderSize, '\0');
    std::memcpy(header.data(), "CACH", 4);
    qToLittleEndian<qint32>(size, header.data() + 4);
    qToLittleEndian<quint16>(1, header.data() + 8);
    return header;
}

// One top-level chunk whose data WriteData writes.
template <typename WriteData> void WriteChunk(TChunkMgr &chunk, const char *tag, const WriteData &writeData) {
    TChunkHeader header;
    TChunkMgr::StrToTag(header.Tag, tag, 4);
    chunk.PushPosition();
    chunk.WriteBuffer(header.Tag, 4);
    chunk.WriteInteger(0);
    writeData();
    chunk.EndChunk(chunk.PopPosition(), header);
}

// The chunks of the two bitmaps, each when it is not empty.
void WriteBitmapChunks(TChunkMgr &chunk, const Bitmap32 &full, const Bitmap32 &filtered, quint8 format, int quality) {
    if (!full.Empty())
        WriteChunk(chunk, "FULL", [&] { chunk.WriteBitmap32(&full, true, format, quality); });
    if (!filtered.Empty())
        WriteChunk(chunk, "FILT", [&] { chunk.WriteBitmap32(&filtered, true, format, quality); });
}

} // namespace

TZuImageCache::TZuImageCache(quint8 format, int quality, const QString &fileName)
    : Format(format), Quality(quality), FileName(fileName) {}

void TZuImageCache::OpenFile(const QString &fileName) {
    FileName = fileName;
    if (!QFileInfo(fileName).isFile())
        return;
    try {
        TZuFileStream file(fileName, TZuFileStream::TMode::Read);
        FileSize = file.size();
        if (file.Chunk().FindChunk(QByteArrayLiteral("INFO")))
            Info = AnsiToWide(file.Chunk().ReadString(false));
    } catch (const std::exception &e) {
        // An unreadable cache only means the pictures are built again.
        qCDebug(lcImageCache) << "not read:" << fileName << e.what();
    }
}

bool TZuImageCache::LoadBitmap(const QByteArray &kind, const QString &key) {
    Bitmap32 *target = nullptr;
    if (kind == "FULL")
        target = &Full;
    else if (kind == "FILT")
        target = &Filtered;
    else
        return false;
    if (key != Info)
        return false;
    if (!target->Empty() && QFileInfo(FileName).size() == FileSize)
        return true;
    try {
        TZuFileStream file(FileName, TZuFileStream::TMode::Read);
        FileSize = file.size();
        if (!file.Chunk().FindChunk(kind))
            return false;
        file.Chunk().ReadBitmap32(*target);
        return !target->Empty();
    } catch (const std::exception &e) {
        qCDebug(lcImageCache) << "not read:" << FileName << e.what();
        return false;
    }
}

void TZuImageCache::Clear() {
    Full.SetEmpty();
    Filtered.SetEmpty();
}

bool TZuImageCache::Save() {
    try {
        AtomicFile out(FileName);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        SaveToStream(&out);
        return out.commit();
    } catch (const std::exception &e) {
        qCDebug(lcImageCache) << "not written:" << FileName << e.what();
        return false;
    }
}

void TZuImageCache::SaveToStream(QIODevice *stream) {
    TChunkMgr chunk(stream);
    const QByteArray placeholder = CacheHeader(0);
    chunk.WriteBuffer(placeholder.constData(), placeholder.size());

    WriteChunk(chunk, "INFO", [&] { chunk.WriteString(WideToAnsi(Info), false); });
    const bool encoded = !encoded_.isEmpty() && encodedFull_ == Full.Image().cacheKey() &&
                         encodedFiltered_ == Filtered.Image().cacheKey() && encodedAlpha_[0] == Full.MasterAlpha &&
                         encodedAlpha_[1] == Filtered.MasterAlpha;
    if (encoded)
        chunk.WriteBuffer(encoded_.constData(), encoded_.size());
    else
        WriteBitmapChunks(chunk, Full, Filtered, Format, Quality);

    const qint64 total = stream->pos();
    const QByteArray header = CacheHeader(qint32(total));
    if (!stream->seek(0))
        throw EWriteError(QStringLiteral("Cannot write the image cache."));
    chunk.WriteBuffer(header.constData(), header.size());
    stream->seek(total);
    FileSize = stream->size();
}

QByteArray TZuImageCache::EncodeBitmaps(const Bitmap32 &full, const Bitmap32 &filtered, quint8 format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TChunkMgr chunk(&buffer);
    WriteBitmapChunks(chunk, full, filtered, format, quality);
    return bytes;
}

void TZuImageCache::TakeEncoded(const QByteArray &encoded) {
    encoded_ = encoded;
    encodedFull_ = Full.Image().cacheKey();
    encodedFiltered_ = Filtered.Image().cacheKey();
    encodedAlpha_[0] = Full.MasterAlpha;
    encodedAlpha_[1] = Filtered.MasterAlpha;
}
