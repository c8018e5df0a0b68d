/*
 * Stores and restores embedded runs inside a file. A run is a source that may be zlib-packed at
 * level 9 and then enciphered by EncryptStream; extraction deciphers first and inflates last.
 * TZuFileStream is a QFile with a TChunkMgr that reads chunk headers through it, so chunk scans,
 * embedded names and extraction share one file position. A run must fit in the bytes left,
 * inflated output is capped, and extracted files go through AtomicFile, optionally under an
 * ExtractBudget spanning several files.
 */
#include "core/formats/zu_file_stream.h"

#include "core/formats/crypt.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "core/util/secrets.h"
#include "platform/files/atomic_file.h"
#include "platform/files/safe_path.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QtEndian>

#include <zlib.h>

#include <unistd.h>

namespace {

QString Tr(const char *text) { return QCoreApplication::translate("ZuFileStream", text); }

constexpr qint64 kCopyBlock = 64 * 1024;

// Copies exactly count bytes in blocks of at most 64 KiB. An empty read before the end and any
// short write both throw.
void CopyBytes(QIODevice *from, QIODevice *to, qint64 count) {
    QByteArray block;
    while (count > 0) {
        block = from->read(std::min(count, kCopyBlock));
        if (block.isEmpty())
            throw EReadError(Tr("The stream ended early."));
        if (to->write(block) != block.size())
            throw EWriteError(Tr("Cannot write: %1").arg(to->errorString()));
        count -= block.size();
    }
}

} // namespace

QByteArray ContainerPassword() { return SecretBytes(TSecret::ContainerPassword); }

QByteArray ZlibCompress(const QByteArray &data) {
    // compressBound gives the largest possible output, so one compress2 call fits, and the buffer
    // is then cut to the real length.
    uLongf length = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &length,
                             reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()),
                             Z_BEST_COMPRESSION);
    if (rc != Z_OK)
        throw EWriteError(Tr("Cannot compress the data (zlib error %1).").arg(rc));
    out.resize(qsizetype(length));
    return out;
}

void ZlibInflate(const QByteArray &data, QIODevice *dest, qint64 maxSize, const QString &tooLarge) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw EFormatError(Tr("Cannot start inflating."));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    QByteArray block(kCopyBlock, Qt::Uninitialized);
    qint64 total = 0;
    int rc = Z_OK;
    // Failures are collected and thrown after the loop, so inflateEnd runs before each format
    // error.
    QString failure;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef *>(block.data());
        zs.avail_out = uInt(block.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            // Z_BUF_ERROR means no progress was possible, which here means the input ran out;
            // empty input fails this way on the first call.
            failure = rc == Z_BUF_ERROR ? Tr("The compressed data ends early.")
                                        : Tr("The compressed data is damaged.");
            break;
        }
        const qint64 produced = block.size() - qint64(zs.avail_out);
        total += produced;
        // The total is checked before writing, so the block that crosses the limit never reaches
        // dest. With a maxSize of 1000, the first 64 KiB block trips it and nothing is written.
        if (total > maxSize) {
            failure = tooLarge.isEmpty() ? Tr("The compressed data unpacks to more than allowed.") : tooLarge;
            break;
        }
        if (produced > 0 && dest->write(block.constData(), produced) != produced) {
            inflateEnd(&zs);
            throw EWriteError(Tr("Cannot write: %1").arg(dest->errorString()));
        }
        // If all input is used up with no output and no stream end, the data is reported as cut
        // short.
        if (rc == Z_OK && zs.avail_in == 0 && produced == 0) {
            failure = Tr("The compressed data ends early.");
            break;
        }
    }
    inflateEnd(&zs);
    if (!failure.isEmpty())
        throw EFormatError(failure);
}

TZuFileStream::TZuFileStream(const QString &fileName, TMode mode)
    : QFile(fileName), fileName_(fileName) {
    // Read opens read-only; the other mode creates or truncates the file and opens it for reading
    // and writing.
    if (mode == TMode::Read) {
        if (!open(QIODevice::ReadOnly))
            throw EFOpenError(Tr("Cannot open file \"%1\". %2").arg(fileName, errorString()));
    } else if (!open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        throw EFCreateError(Tr("Cannot create file \"%1\". %2").arg(fileName, errorString()));
    }
    chunk_ = std::make_unique<TChunkMgr>(this);
}

// Takes over an already open handle; if that fails, the handle is closed and the file removed so
// no empty file stays.
TZuFileStream::TZuFileStream(const TCreatedFile &file) : QFile(file.fileName), fileName_(file.fileName) {
    if (!open(file.handle, QIODevice::ReadWrite, AutoCloseHandle)) {
        ::close(file.handle);
        QFile::remove(file.fileName);
        throw EFCreateError(Tr("Cannot create file \"%1\". %2").arg(file.fileName, errorString()));
    }
    chunk_ = std::make_unique<TChunkMgr>(this);
}

TZuFileStream::~TZuFileStream() = default;

void TZuFileStream::AddFile(const QString &fileName, TZuStreamFlags flags,
                            const QByteArray &password) {
    QFile source(fileName);
    if (!source.open(QIODevice::ReadOnly))
        throw EFOpenError(Tr("Cannot open file \"%1\". %2").arg(fileName, source.errorString()));
    AddStream(&source, source.size(), password, flags);
}

void TZuFileStream::AddStream(QIODevice *source, qint64 count, const QByteArray &password,
                              TZuStreamFlags flags) {
    // Compressing reads the whole source into memory, from position 0 when it can seek, and
    // ignores count. Compressing before enciphering is the order ExtractToStream undoes.
    if (flags & sfCompress) {
        if (!source->isSequential() && !source->seek(0))
            throw EReadError(Tr("Cannot read the source."));
        const QByteArray all = source->readAll();
        QByteArray packed = ZlibCompress(all);
        if (flags & sfEncrypt) {
            QBuffer buffer(&packed);
            buffer.open(QIODevice::ReadOnly);
            if (!EncryptStream(&buffer, this, password))
                throw EWriteError(Tr("Cannot write to \"%1\".").arg(fileName_));
        } else if (write(packed) != packed.size()) {
            throw EWriteError(Tr("Cannot write to \"%1\". %2").arg(fileName_, errorString()));
        }
        return;
    }
    // Enciphering alone streams from the source's current position and also ignores count; only
    // the plain copy uses it.
    if (flags & sfEncrypt) {
        if (!EncryptStream(source, this, password))
            throw EWriteError(Tr("Cannot write to \"%1\".").arg(fileName_));
        return;
    }
    CopyBytes(source, this, count);
}

void TZuFileStream::ExtractToStream(QIODevice *dest, qint64 count, const QByteArray &password,
                                    TZuStreamFlags flags, qint64 maxSize, const QString &tooLarge) {
    // A stored length past the end of the file or below zero is refused before any read.
    if (count < 0 || count > Remaining())
        throw EFormatError(Tr("An embedded file of \"%1\" runs past its end.").arg(fileName_));
    // Without inflating, what comes out is no larger than what is stored.
    if (!(flags & sfDecompress) && count > maxSize)
        throw EFormatError(tooLarge.isEmpty() ? Tr("An embedded file of \"%1\" is too large.").arg(fileName_)
                                              : tooLarge);
    // The whole run is gathered in memory before inflating, and inflation is capped at the smaller
    // of maxSize and kMaxInflatedSize.
    if (flags & sfDecompress) {
        QByteArray packed;
        if (flags & sfDecrypt) {
            QBuffer buffer(&packed);
            buffer.open(QIODevice::WriteOnly);
            if (!DecryptStream(this, &buffer, count, password))
                throw EFormatError(
                    Tr("An embedded file of \"%1\" is damaged or has another password.")
                        .arg(fileName_));
        } else {
            packed = read(count);
            if (packed.size() != count)
                throw EReadError(Tr("\"%1\" ended early.").arg(fileName_));
        }
        ZlibInflate(packed, dest, std::min(maxSize, kMaxInflatedSize), tooLarge);
        return;
    }
    if (flags & sfDecrypt) {
        if (!DecryptStream(this, dest, count, password))
            throw EFormatError(Tr("An embedded file of \"%1\" is damaged or has another password.")
                                   .arg(fileName_));
        return;
    }
    CopyBytes(this, dest, count);
}

qint64 TZuFileStream::WriteExtracted(const QString &fileName, qint64 count, const QByteArray &password,
                                    TZuStreamFlags flags, qint64 maxSize, const QString &tooLarge) {
    // If ExtractToStream throws, commit() is skipped.
    AtomicFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw EFCreateError(Tr("Cannot create file \"%1\". %2").arg(fileName, out.errorString()));
    ExtractToStream(&out, count, password, flags, maxSize, tooLarge);
    // The size is taken before commit, and it is the real output size that the budget records.
    const qint64 written = out.size();
    if (!out.commit())
        throw EFCreateError(Tr("Cannot write file \"%1\". %2").arg(fileName, out.errorString()));
    return written;
}

void TZuFileStream::ExtractToFile(const QString &fileName, qint64 count,
                                  const QByteArray &password, TZuStreamFlags flags) {
    WriteExtracted(fileName, count, password, flags, kMaxInflatedSize, {});
}

void TZuFileStream::ExtractToFile(const QString &fileName, qint64 count, const QByteArray &password,
                                  TZuStreamFlags flags, ExtractBudget &budget) {
    // StartFile gives the bytes this file may still produce and is negative once the budget is
    // spent. The breach text also serves as the inflate limit message.
    const qint64 allowed = budget.StartFile(count);
    const QString breach = budget.Breach(QStringLiteral("\"%1\"").arg(fileName_));
    if (allowed < 0)
        throw EFormatError(breach);
    budget.EndFile(WriteExtracted(fileName, count, password, flags, allowed, breach));
}

void TZuFileStream::RemoveExtracted(const QStringList &files) {
    for (const QString &file : files)
        QFile::remove(file);
}

QByteArray TZuFileStream::ReadText(qint64 count, bool decrypt, const QByteArray &password) {
    // Without deciphering, count is ignored and everything from the current position to the end is
    // returned.
    if (!decrypt)
        return read(Remaining());
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    ExtractToStream(&buffer, count, password, sfDecrypt);
    return text;
}

bool TZuFileStream::NextChunk(qint64 end) {
    // A header needs 8 bytes before end, and its size must be non-negative and fit in what is
    // left. For example, with end 100 and position 58 after the header, a size of 43 fails and 42
    // passes.
    if (pos() + 8 > end || !chunk_->ReadChunkHeader())
        return false;
    return chunk_->Header.Size >= 0 && chunk_->Header.Size <= end - pos();
}

// Chunk bodies are skipped. On success the position is just past the matching header, and a size
// that fails NextChunk ends the scan.
bool TZuFileStream::FindChunkFrom(qint64 start, const QByteArray &tag) {
    if (!seek(start))
        return false;
    while (NextChunk(size())) {
        if (TChunkMgr::SameTag(chunk_->Header.Tag, tag))
            return true;
        seek(pos() + chunk_->Header.Size);
    }
    return false;
}

QString TZuFileStream::ReadEmbeddedFileName(qint64 chunkSize, const QString &folder) {
    const QByteArray length = read(4);
    // A short read gives -1, so it fails the same check as a negative length.
    const qint32 n = length.size() == 4 ? qFromLittleEndian<qint32>(length.constData()) : -1;
    // The name and its 4-byte length must fit in the chunk, so a 7-byte chunk allows at most 3
    // name bytes.
    if (n < 0 || n > chunkSize - 4)
        throw EFormatError(Tr("An embedded file of \"%1\" has a damaged name.").arg(fileName_));
    const QString stored = AnsiToWide(read(n));
    // Only the last path part is kept: in the tests ../../escape.txt lands as escape.txt, while
    // .., an empty name and a name with a NUL byte are refused.
    const QString name = SafeBaseName(stored);
    // The folder is made only when a name survives.
    if (!name.isEmpty())
        QDir().mkpath(folder);
    const QString target = name.isEmpty() ? QString() : SafeTargetPath(folder, name);
    if (target.isEmpty())
        throw EFormatError(
            Tr("An embedded file of \"%1\" has an unusable name (%2).").arg(fileName_, stored));
    return target;
}
