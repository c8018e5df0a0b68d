// The MASK record: a byte map's stored form.
//
//   offset  size  field
//   0       4     tag "MASK"
//   4       4     int32: bytes after this 19-byte header
//   8       2     word 256 (format version; not checked when reading)
//   10      4     int32 Width
//   14      4     int32 Height
//   18      1     byte 1 (not checked when reading)
//   19      4     int32 n: length of the compressed data (only when Width > 0
//                 and Height > 0)
//   23      n     the Width × Height bytes as one bzip2 stream (block size
//                 900 kB, default work factor)
//
// Reading checks the stored sizes against kMaxMaskPixels and the bytes the
// stream holds before anything is allocated, and the data must decompress
// to exactly Width × Height bytes; memory follows the bytes that actually
// decompress, never the stored size alone.

#include "core/formats/byte_map.h"

#include "core/formats/chunk_mgr.h"
#include "core/util/errors.h"
#include "platform/files/atomic_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <bzlib.h>

#include <algorithm>
#include <cstring>

namespace {

// 2^28 bytes: a 16384 × 16384 mask.
constexpr qint64 kMaxMaskPixels = qint64(1) << 28;
constexpr int kHeaderSize = 19;

QString Tr(const char *text) { return QCoreApplication::translate("ByteMap", text); }

QByteArray Compress(const QByteArray &bits) {
    // bzip2's worst case: 1 % more than the input plus 600 bytes.
    unsigned int size = static_cast<unsigned int>(bits.size() + bits.size() / 100 + 601);
    QByteArray out(size, Qt::Uninitialized);
    const int rc = BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char *>(bits.constData()),
                                            static_cast<unsigned int>(bits.size()), 9, 0, 0);
    if (rc != BZ_OK)
        throw EWriteError(Tr("bzip2 compression failed (%1)").arg(rc));
    out.resize(size);
    return out;
}

[[noreturn]] void ThrowDamaged(int code) {
    throw EFormatError(Tr("Damaged MASK data (bzip2 error %1)").arg(code));
}

// Exactly Expected bytes or an error; the buffer grows with the output.
QByteArray Decompress(const QByteArray &packed, qint64 expected) {
    bz_stream s;
    std::memset(&s, 0, sizeof s);
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK)
        ThrowDamaged(BZ_MEM_ERROR);
    struct Guard {
        bz_stream *s;
        ~Guard() { BZ2_bzDecompressEnd(s); }
    } guard{&s};

    // One byte beyond Expected shows data that is too long.
    const qint64 limit = expected + 1;
    QByteArray out(static_cast<qsizetype>(std::min<qint64>(limit, 1 << 20)), Qt::Uninitialized);
    qint64 produced = 0;
    s.next_in = const_cast<char *>(packed.constData());
    s.avail_in = static_cast<unsigned int>(packed.size());
    for (;;) {
        if (produced == out.size()) {
            if (out.size() == limit)
                throw EFormatError(Tr("MASK data longer than its size"));
            out.resize(static_cast<qsizetype>(std::min<qint64>(limit, 2 * out.size())));
        }
        s.next_out = out.data() + produced;
        s.avail_out = static_cast<unsigned int>(out.size() - produced);
        const int rc = BZ2_bzDecompress(&s);
        const qint64 made = (out.size() - produced) - s.avail_out;
        produced += made;
        if (rc == BZ_STREAM_END)
            break;
        if (rc != BZ_OK)
            ThrowDamaged(rc);
        if (s.avail_in == 0 && made == 0)
            ThrowDamaged(BZ_UNEXPECTED_EOF);
    }
    if (produced != expected)
        throw EFormatError(Tr("MASK data of %1 bytes for a %2-byte map").arg(produced).arg(expected));
    out.resize(static_cast<qsizetype>(produced));
    return out;
}

} // namespace

void TByteMap::SaveToStream(QIODevice *stream) const {
    TChunkMgr mgr(stream);
    const qint64 start = stream->pos();
    mgr.WriteBuffer("MASK", 4);
    mgr.WriteInteger(0);
    mgr.WriteWord(256);
    mgr.WriteInteger(width_);
    mgr.WriteInteger(height_);
    const char one = 1;
    mgr.WriteBuffer(&one, 1);
    if (width_ > 0 && height_ > 0) {
        const QByteArray packed = Compress(bits_);
        mgr.WriteInteger(static_cast<qint32>(packed.size()));
        mgr.WriteBuffer(packed.constData(), packed.size());
    }
    const qint64 end = stream->pos();
    if (!stream->seek(start + 4))
        throw EWriteError(Tr("Stream seek error"));
    mgr.WriteInteger(static_cast<qint32>(end - start - kHeaderSize));
    if (!stream->seek(end))
        throw EWriteError(Tr("Stream seek error"));
}

void TByteMap::LoadFromStream(QIODevice *stream) {
    TChunkMgr mgr(stream);
    char header[kHeaderSize];
    mgr.ReadBuffer(header, kHeaderSize);
    if (std::memcmp(header, "MASK", 4) != 0)
        throw EFormatError(QStringLiteral("Invalid MASK detected"));
    const qint32 w = qFromLittleEndian<qint32>(header + 10);
    const qint32 h = qFromLittleEndian<qint32>(header + 14);
    if (w < 0 || h < 0 || (h > 0 && w > kMaxMaskPixels / h))
        throw EFormatError(Tr("Invalid MASK size %1 x %2").arg(w).arg(h));
    QByteArray bits;
    if (w > 0 && h > 0) {
        const qint32 n = mgr.ReadInteger();
        if (n <= 0)
            throw EFormatError(Tr("Invalid MASK data length %1").arg(n));
        bits = Decompress(mgr.ReadBytes(n), qint64(w) * h);
    }
    SetContents(w, h, std::move(bits));
}

void TByteMap::LoadFromFile(const QString &fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(Tr("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    LoadFromStream(&f);
}

void TByteMap::SaveToFile(const QString &fileName) const {
    AtomicFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EFCreateError(Tr("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    SaveToStream(&f);
    if (!f.commit())
        throw EFCreateError(Tr("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
}
