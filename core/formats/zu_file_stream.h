#pragma once
// A file stream with chunk support that embeds byte runs (files, other
// streams) compressed with zlib and enciphered with the AES envelope, and
// extracts them again. Libraries and containers are built on it.
//
// Embedded run: the source bytes, optionally compressed as one zlib stream
// (RFC 1950, level 9), then optionally wrapped in the AES envelope. Libraries
// and containers always do both.

#include "core/formats/chunk_mgr.h"
#include "platform/files/extract_budget.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

// The password of every FILE chunk of containers and libraries.
QByteArray ContainerPassword();

enum TZuStreamFlag : quint8 {
    sfCompress = 1,   // adding: compress the content
    sfDecompress = 2, // extracting: inflate the content
    sfEncrypt = 4,    // adding: wrap (after compression) in the envelope
    sfDecrypt = 8,    // extracting: unwrap the envelope (before inflating)
};
using TZuStreamFlags = quint8;

// What the program adds with and extracts with.
inline constexpr TZuStreamFlags kEmbedFlags = sfCompress | sfEncrypt;
inline constexpr TZuStreamFlags kExtractFlags = sfDecrypt | sfDecompress;

// An embedded run inflates to at most this much: a run does not declare its
// size, and a small bomb must not fill the disk.
inline constexpr qint64 kMaxInflatedSize = qint64(2) << 30;

// What one extraction from a container or library may write: its files
// are pieces of content (templates, pictures, clip art), far below this.
inline ExtractLimits ContentExtractLimits() {
    ExtractLimits limits;
    limits.maxFiles = 10000;
    limits.maxTotalBytes = kMaxInflatedSize;
    return limits;
}

class TZuFileStream : public QFile {
public:
    enum class TMode {
        Create, // create or truncate, read and write
        Read,   // read only
    };

    // Raises EFOpenError (Read) or EFCreateError (Create).
    TZuFileStream(const QString &fileName, TMode mode);
    // A file its writer created itself (exclusively), taken over open for
    // reading and writing; the stream closes Handle.
    struct TCreatedFile {
        QString fileName;
        int handle = -1;
    };
    explicit TZuFileStream(const TCreatedFile &file);
    ~TZuFileStream() override;

    const QString &FileName() const { return fileName_; }
    TChunkMgr &Chunk() { return *chunk_; }

    // Appends the whole content of the file at the current position.
    void AddFile(const QString &fileName, TZuStreamFlags flags, const QByteArray &password);
    // With sfCompress the whole source is compressed; without it, sfEncrypt
    // enciphers the source from its position to its end, and with neither
    // flag Count bytes are copied.
    void AddStream(QIODevice *source, qint64 count, const QByteArray &password,
                   TZuStreamFlags flags);
    // Takes Count bytes from the current position, deciphers and inflates
    // them as Flags say, and writes the result to Dest. A damaged run or a
    // wrong password raises EFormatError (Dest may then hold a part).
    // At most MaxSize bytes are written; a run that unpacks to more raises
    // EFormatError with TooLarge (or a message of its own when empty).
    void ExtractToStream(QIODevice *dest, qint64 count, const QByteArray &password,
                         TZuStreamFlags flags, qint64 maxSize = kMaxInflatedSize,
                         const QString &tooLarge = {});
    // The same into a file, written atomically: on failure the file is not
    // created (or keeps its old content).
    void ExtractToFile(const QString &fileName, qint64 count, const QByteArray &password,
                       TZuStreamFlags flags);
    // ExtractToFile as one file of an extraction: the run's Count bytes are
    // its stored size in Budget, which it may not unpack past.
    void ExtractToFile(const QString &fileName, qint64 count, const QByteArray &password,
                       TZuStreamFlags flags, ExtractBudget &budget);

    // The limits ExtractFiles and ExtractEntryFiles give each call.
    void SetExtractLimits(const ExtractLimits &limits) { extractLimits_ = limits; }
    const ExtractLimits &GetExtractLimits() const { return extractLimits_; }
    // With Decrypt: Count bytes of one envelope deciphered; without: the rest
    // of the stream from the current position.
    QByteArray ReadText(qint64 count, bool decrypt, const QByteArray &password);

    // Reads the next chunk header (into Chunk().Header) of a range that ends
    // at End. False at the end of the range or of the stream, and when the
    // chunk's size is negative or runs past End: lengths are outside input.
    bool NextChunk(qint64 end);
    // Walks the top-level chunks from Start to the end of the file (with the
    // checks of NextChunk) and stops at the first with Tag, at its data.
    bool FindChunkFrom(qint64 start, const QByteArray &tag);
    // Reads the name of a FILE chunk whose data size is ChunkSize and returns
    // the path in Folder to extract it to: the base name only, checked to lie
    // inside Folder. Raises EFormatError for a damaged or unusable name.
    QString ReadEmbeddedFileName(qint64 chunkSize, const QString &folder);

protected:
    // Bytes left from the current position.
    qint64 Remaining() const { return size() - pos(); }

    // Removes the files an extraction wrote before it failed.
    static void RemoveExtracted(const QStringList &files);

private:
    // Extracts into FileName atomically; returns the bytes written.
    qint64 WriteExtracted(const QString &fileName, qint64 count, const QByteArray &password,
                          TZuStreamFlags flags, qint64 maxSize, const QString &tooLarge);

    QString fileName_;
    std::unique_ptr<TChunkMgr> chunk_;
    ExtractLimits extractLimits_ = ContentExtractLimits();
};

// zlib helpers shared by the embedding and its tests: one stream at level 9,
// and inflating that stops with EFormatError past MaxSize (with TooLarge as
// its message when given) or at damaged data.
QByteArray ZlibCompress(const QByteArray &data);
void ZlibInflate(const QByteArray &data, QIODevice *dest, qint64 maxSize = kMaxInflatedSize,
                 const QString &tooLarge = {});
