/*
 * Implements TChunkMgr's reading and writing of little-endian typed values and 8-byte tagged chunk
 * headers on a QIODevice it is given. Fixed-size reads go through ReadBuffer, which loops until
 * the exact count arrives and raises EReadError otherwise. Variable-length reads go through
 * ReadBytes, which checks a stored count against Remaining before it allocates anything. A writer
 * pushes the position, writes a placeholder header and the data, and then calls EndChunk with the
 * popped position to patch the size, so pushes and pops must pair up. ReadChunkHeader, SkipChunk
 * and FindChunk walk chunk sequences and leave the last header read in Header.
 */
#include "core/formats/chunk_mgr.h"

#include "core/util/errors.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

QString Tr(const char *text) { return QCoreApplication::translate("ChunkMgr", text); }

[[noreturn]] void ThrowRead() { throw EReadError(Tr("Stream read error")); }

constexpr qint64 kHeaderSize = 8;
// The 4-byte tag, the int32 and the 16-bit version that come before a file's first top-level
// chunk.
constexpr qint64 kFileHeaderSize = 10;

} // namespace

TChunkMgr::TChunkMgr(QIODevice *stream) : stream_(stream) {}

void TChunkMgr::StrToTag(char *field, const QByteArray &s, int count) {
    // The max with 0 makes a negative count copy nothing; e.g. "FILEXYZ" with count 4 copies
    // "FILE", and "CNT" copies 3 bytes.
    std::memcpy(field, s.constData(), static_cast<size_t>(std::min<qsizetype>(s.size(), std::max(count, 0))));
}

QByteArray TChunkMgr::TagToStr(const char *field, int count) {
    // The search is bounded by count, so a full four-letter tag with no zero byte yields all four
    // bytes.
    const char *end = static_cast<const char *>(std::memchr(field, 0, static_cast<size_t>(count)));
    return QByteArray(field, end ? end - field : count);
}

bool TChunkMgr::SameTag(const char *field, const QByteArray &s) {
    // Only as many bytes as S holds are compared, so "F" matches a field holding "FILE".
    return std::memcmp(field, s.constData(), static_cast<size_t>(s.size())) == 0;
}

void TChunkMgr::PushPosition() { positionStack_.push_back(stream_->pos()); }

qint64 TChunkMgr::PopPosition() {
    if (positionStack_.empty())
        throw EZuError(Tr("PopPosition without PushPosition"));
    const qint64 pos = positionStack_.back();
    positionStack_.pop_back();
    return pos;
}

void TChunkMgr::Seek(qint64 pos) {
    if (!stream_->seek(pos))
        throw EReadError(Tr("Stream seek error"));
}

void TChunkMgr::EndChunk(qint64 startPos, const TChunkHeader &header) {
    const qint64 end = stream_->pos();
    // The size excludes the 8 header bytes; e.g. a chunk started at 0 with the stream now at 21
    // gets Size 13.
    const qint64 size = end - startPos - kHeaderSize;
    if (size < 0 || size > INT32_MAX)
        throw EWriteError(Tr("Chunk too large"));
    TChunkHeader h = header;
    h.Size = static_cast<qint32>(size);
    // The header is rewritten in place and the position is then restored, so writing continues
    // after the chunk.
    Seek(startPos);
    WriteBuffer(h.Tag, 4);
    WriteInteger(h.Size);
    Seek(end);
}

bool TChunkMgr::ReadChunkHeader() {
    // The >= also refuses a header that would end exactly at the stream end; at position 11 of a
    // 19-byte stream, 19 >= 19 returns false.
    if (stream_->pos() + kHeaderSize >= stream_->size())
        return false;
    ReadHeader(Header);
    return true;
}

void TChunkMgr::ReadHeader(TChunkHeader &record) {
    ReadBuffer(record.Tag, 4);
    record.Size = ReadInteger();
}

bool TChunkMgr::SkipChunk() {
    // Skipping to exactly the stream end also fails, so the last chunk is never skipped past.
    const qint64 target = stream_->pos() + Header.Size;
    if (Header.Size < 0 || target >= stream_->size())
        return false;
    Seek(target);
    return true;
}

// Every step moves forward by at least the 8 header bytes, so a hostile
// file ends the walk instead of looping.
bool TChunkMgr::FindChunk(const QByteArray &tag) {
    // Longer tags are cut to four bytes, and a shorter tag matches any tag that starts with it.
    const QByteArray wanted = tag.left(4);
    Seek(kFileHeaderSize);
    while (stream_->size() - stream_->pos() >= kHeaderSize) {
        ReadHeader(Header);
        if (SameTag(Header.Tag, wanted))
            return true;
        // Size is checked against the bytes left after the header before the seek, so a forged
        // size ends the search.
        if (Header.Size < 0 || Header.Size > stream_->size() - stream_->pos())
            return false;
        Seek(stream_->pos() + Header.Size);
    }
    return false;
}

bool TChunkMgr::ReadSignature(const QByteArray &s) { return ReadBytes(s.size()) == s; }

qint64 TChunkMgr::Remaining() const {
    // Sequential streams report -1, which tells ReadBytes to read in pieces without a size check
    // first.
    return stream_->isSequential() ? -1 : std::max<qint64>(0, stream_->size() - stream_->pos());
}

QByteArray TChunkMgr::ReadBytes(qint64 count) {
    if (count < 0)
        throw EFormatError(Tr("Invalid length %1 in stream").arg(count));
    const qint64 left = Remaining();
    // This rejects a forged count such as 0x7FFFFFFF before the buffer of that size is allocated.
    if (left >= 0 && count > left)
        ThrowRead();
    if (left >= 0) {
        QByteArray out(count, Qt::Uninitialized);
        ReadBuffer(out.data(), count);
        return out;
    }
    // A stream that cannot tell its size: grow with the bytes that arrive.
    QByteArray out;
    while (out.size() < count) {
        // Each read asks for at most 1 MiB, so memory grows only with the bytes that actually
        // arrive.
        const QByteArray part = stream_->read(std::min<qint64>(count - out.size(), 1 << 20));
        if (part.isEmpty())
            ThrowRead();
        out += part;
    }
    return out;
}

void TChunkMgr::ReadBuffer(void *buffer, qint64 count) {
    char *p = static_cast<char *>(buffer);
    while (count > 0) {
        // read may return fewer bytes than asked, so the loop keeps going; 0 or -1 means the end
        // or an error.
        const qint64 n = stream_->read(p, count);
        if (n <= 0)
            ThrowRead();
        p += n;
        count -= n;
    }
}

void TChunkMgr::WriteBuffer(const void *buffer, qint64 count) {
    // A short write counts as a failure, the same as an error.
    if (count > 0 && stream_->write(static_cast<const char *>(buffer), count) != count)
        throw EWriteError(Tr("Stream write error"));
}

bool TChunkMgr::ReadBoolean() {
    char b;
    ReadBuffer(&b, 1);
    return b != 0;
}

void TChunkMgr::WriteBoolean(bool value) {
    const char b = value ? 1 : 0;
    WriteBuffer(&b, 1);
}

template <typename T> T TChunkMgr::ReadValue() {
    uchar b[sizeof(T)];
    ReadBuffer(b, sizeof(T));
    // Converting from little-endian keeps the stored byte order independent of the host.
    return qFromLittleEndian<T>(b);
}

template <typename T> void TChunkMgr::WriteValue(T value) {
    uchar b[sizeof(T)];
    qToLittleEndian(value, b);
    WriteBuffer(b, sizeof(T));
}

quint16 TChunkMgr::ReadWord() { return ReadValue<quint16>(); }
void TChunkMgr::WriteWord(quint16 value) { WriteValue(value); }
qint32 TChunkMgr::ReadInteger() { return ReadValue<qint32>(); }
void TChunkMgr::WriteInteger(qint32 value) { WriteValue(value); }
float TChunkMgr::ReadSingle() { return std::bit_cast<float>(ReadValue<quint32>()); }
void TChunkMgr::WriteSingle(float value) { WriteValue(std::bit_cast<quint32>(value)); }
double TChunkMgr::ReadDouble() { return std::bit_cast<double>(ReadValue<quint64>()); }
void TChunkMgr::WriteDouble(double value) { WriteValue(std::bit_cast<quint64>(value)); }

QByteArray TChunkMgr::ReadString(bool masked) {
    // A negative stored count reaches ReadBytes and raises EFormatError there.
    QByteArray s = ReadBytes(ReadInteger());
    if (masked)
        for (char &c : s)
            c = static_cast<char>(c ^ kChunkStringMask);
    return s;
}

void TChunkMgr::WriteString(const QByteArray &s, bool masked) {
    WriteInteger(static_cast<qint32>(s.size()));
    if (!masked) {
        WriteBuffer(s.constData(), s.size());
        return;
    }
    // The mask is applied to a copy, so the caller's bytes stay unmasked.
    QByteArray copy = s;
    for (char &c : copy)
        c = static_cast<char>(c ^ kChunkStringMask);
    WriteBuffer(copy.constData(), copy.size());
}

QString TChunkMgr::ReadWideString() {
    const qint32 n = ReadInteger();
    if (n < 0)
        throw EFormatError(Tr("Invalid length %1 in stream").arg(n));
    // Widening before doubling keeps e.g. n = 0x40000000 at 2^31 bytes without int overflow, and
    // ReadBytes then rejects it against the bytes left.
    const QByteArray bytes = ReadBytes(2 * static_cast<qint64>(n));
    QString s(n, Qt::Uninitialized);
    for (qint32 i = 0; i < n; ++i)
        s[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    return s;
}

void TChunkMgr::WriteWideString(const QString &s) {
    WriteInteger(static_cast<qint32>(s.size()));
    QByteArray bytes(2 * s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        qToLittleEndian<quint16>(s[i].unicode(), bytes.data() + 2 * i);
    WriteBuffer(bytes.constData(), bytes.size());
}
