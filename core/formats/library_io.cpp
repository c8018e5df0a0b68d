/*
 * Reads library files: a tagged header followed by entries, each with a 26-byte header and chunks.
 * Every walk (listing, finding, extracting, visiting) starts with ReadLibHeader, which rewinds to
 * the first entry. ReadEntryHeader then steps from header to header, and each walk skips an entry
 * by seeking to the end given by its Length, wherever the chunk reads left the position. The
 * stream position is the only shared state, so one reader cannot run two walks at once. Free
 * functions copy a single entry into its own file, read a thumbnail, and read or build the DATA
 * text envelope.
 */
#include "core/formats/library_io.h"

#include "core/formats/crypt.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "platform/files/safe_path.h"
#include "platform/graphics32/bitmap32.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QtEndian>

#include <cstring>

// Library file (numbers little-endian):
//
//   offset      size  field
//   0           4     tag "LIB "
//   4           4     int32, not read
//   8           2     version: 1 or 2
//   10          12    version 2 only: further header bytes, not read
//   10 or 22    ...   entries, one after the other, to the end of the file
//
// Entry (the same 26-byte header begins a single clip-art file):
//
//   offset  size    field
//   0       4       kind tag, for example "CLP "
//   4       4       int32 entry length: the bytes after this header
//   8       2       entry format version, not read here
//   10      16      name: lower-case ANSI, padded with zero bytes
//   26      length  chunks: "THUM" (one image record), "FILE", kind-specific ones
//
// FILE chunk data: int32 name length n, n ANSI bytes (the name without
// folder), then the embedded run (compressed, then enciphered with the
// container password) up to the end of the chunk.
//
// Other entries, such as calendar styles ("STY "), keep a text in a "DATA"
// chunk: the text's bytes in one envelope with the library data key, not
// compressed.
//
// Lengths are outside input: an entry or chunk whose length is negative or
// runs past its range ends the walk there, as if the file ended.

namespace {

// Four bytes with no terminating zero, so it is only compared with memcmp over 4 bytes.
constexpr char kLibTag[4] = {'L', 'I', 'B', ' '};

QString Tr(const char *text) { return QCoreApplication::translate("Library", text); }

// Only A to Z change. Bytes at or above 0x80 keep their case, so non-ASCII ANSI letters must
// already be stored as they will be compared.
QByteArray LowerAscii(QByteArray bytes) {
    for (char &c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return bytes;
}

} // namespace

TZuLibReader::TZuLibReader(const QString &fileName) : TZuFileStream(fileName, TMode::Read) {}

// Rewinds to 0, so any earlier walk is abandoned. Version 2 needs at least 22 bytes because its
// entries start after 12 more header bytes.
bool TZuLibReader::ReadLibHeader() {
    if (!seek(0))
        return false;
    const QByteArray head = read(10);
    if (head.size() != 10 || std::memcmp(head.constData(), kLibTag, 4) != 0)
        return false;
    const quint16 version = qFromLittleEndian<quint16>(head.constData() + 8);
    if (version == 1) {
        entriesStart_ = 10;
    } else if (version == 2) {
        if (size() < 22)
            return false;
        entriesStart_ = 22;
    } else {
        return false;
    }
    return seek(entriesStart_);
}

// Example: in a 100-byte file, a header at 74 ends at 100, so only Length 0 is accepted. Every
// failure after the read restores Start, so callers can stop at the same place.
bool TZuLibReader::ReadEntryHeader(TZuLibEntryHeader &header) {
    const qint64 start = pos();
    if (start + kLibEntryHeaderSize > size())
        return false;
    const QByteArray raw = read(kLibEntryHeaderSize);
    if (raw.size() != kLibEntryHeaderSize) {
        seek(start);
        return false;
    }
    std::memcpy(header.Kind, raw.constData(), 4);
    header.Length = qFromLittleEndian<qint32>(raw.constData() + 4);
    header.Version = qFromLittleEndian<quint16>(raw.constData() + 8);
    std::memcpy(header.Name, raw.constData() + 10, kLibEntryNameSize);
    if (header.Length < 0 || header.Length > size() - pos()) {
        seek(start);
        return false;
    }
    return true;
}

// A name that fills all 16 bytes has no zero byte, so n is then 16.
QString TZuLibReader::EntryName(const TZuLibEntryHeader &header) {
    const char *end = static_cast<const char *>(std::memchr(header.Name, 0, kLibEntryNameSize));
    const qsizetype n = end ? end - header.Name : kLibEntryNameSize;
    return AnsiToWide(QByteArray(header.Name, n));
}

// Both checks match prefixes. An empty Kind matches every kind, an empty Name matches every entry,
// and "ca" matches "cat". A wanted name longer than 16 bytes can never match.
bool TZuLibReader::EntryMatches(const TZuLibEntryHeader &header, const QString &name,
                                const QByteArray &kind) {
    if (kind.size() > 4 || std::memcmp(header.Kind, kind.constData(), size_t(kind.size())) != 0)
        return false;
    const QByteArray wanted = LowerAscii(WideToAnsi(name));
    if (wanted.size() > kLibEntryNameSize)
        return false;
    return std::memcmp(header.Name, wanted.constData(), size_t(wanted.size())) == 0;
}

// Returns false both for a bad header and for a library without entries.
bool TZuLibReader::ListEntries(QStringList &list, const QString &prefix) {
    if (!ReadLibHeader())
        return false;
    TZuLibEntryHeader header;
    while (ReadEntryHeader(header)) {
        list << prefix + QLatin1Char('|') + EntryName(header);
        seek(pos() + header.Length);
    }
    return !list.isEmpty();
}

// Chunks are skipped from their data by Header.Size. The walk stops at End, so the search never
// reaches the next entry.
bool TZuLibReader::FindChunkInEntry(const QByteArray &tag, qint64 end) {
    while (NextChunk(end)) {
        if (TChunkMgr::SameTag(Chunk().Header.Tag, tag))
            return true;
        seek(pos() + Chunk().Header.Size);
    }
    return false;
}

bool TZuLibReader::FindMatchingEntry(const std::function<bool(const TZuLibEntryHeader &)> &matches,
                                     const QByteArray &chunkTag) {
    if (!ReadLibHeader())
        return false;
    TZuLibEntryHeader header;
    while (ReadEntryHeader(header)) {
        // End is taken before the match and chunk search move the position, so seek(end) resumes
        // correctly even when a matching entry lacks the tag.
        const qint64 end = pos() + header.Length;
        if (matches(header)) {
            if (chunkTag.isEmpty())
                return true;
            if (FindChunkInEntry(chunkTag, end))
                return true;
        }
        seek(end);
    }
    return false;
}

bool TZuLibReader::FindEntry(const QString &name, const QByteArray &kind,
                             const QByteArray &chunkTag) {
    return FindMatchingEntry([&](const TZuLibEntryHeader &h) { return EntryMatches(h, name, kind); },
                             chunkTag);
}

// EntryMatches alone would accept "cat" for "ca". The full, case-insensitive name comparison
// removes those prefix hits.
bool TZuLibReader::FindExactEntry(const QString &name, const QByteArray &kind,
                                  const QByteArray &chunkTag) {
    return FindMatchingEntry(
        [&](const TZuLibEntryHeader &h) {
            return EntryMatches(h, name, kind) && EntryName(h).compare(name, Qt::CaseInsensitive) == 0;
        },
        chunkTag);
}

// FindEntry leaves the position at the THUM chunk's data, which ReadBitmap32 reads from there.
std::unique_ptr<Bitmap32> TZuLibReader::ReadThumbnail(const QString &name,
                                                      const QByteArray &kind) {
    if (!FindEntry(name, kind, QByteArrayLiteral("THUM")))
        return nullptr;
    auto bitmap = std::make_unique<Bitmap32>();
    Chunk().ReadBitmap32(*bitmap);
    return bitmap;
}

// Every matching entry is processed, not only the first. One budget covers all the files of the
// call, so the limits apply to their total.
bool TZuLibReader::ExtractEntryFiles(const QString &name, const QByteArray &kind,
                                     QStringList *list, const QString &folder) {
    if (!ReadLibHeader())
        return false;
    bool matched = false;
    TZuLibEntryHeader header;
    TChunkMgr &chunk = Chunk();
    ExtractBudget budget(GetExtractLimits());
    QStringList written;
    try {
        while (ReadEntryHeader(header)) {
            const qint64 end = pos() + header.Length;
            if (EntryMatches(header, name, kind)) {
                matched = true;
                while (NextChunk(end)) {
                    const qint64 data = pos();
                    const qint64 size = chunk.Header.Size;
                    if (TChunkMgr::SameTag(chunk.Header.Tag, QByteArrayLiteral("FILE"))) {
                        // Reads the name field, which moves the position. What remains of the
                        // chunk, data + size - pos(), is the enciphered run.
                        const QString target = ReadEmbeddedFileName(size, folder);
                        ExtractToFile(target, data + size - pos(), ContainerPassword(), kExtractFlags, budget);
                        written << target;
                    }
                    // Jumps to the next chunk from the data start, however much the extraction
                    // read.
                    seek(data + size);
                }
            }
            seek(end);
        }
    } catch (...) {
        RemoveExtracted(written);
        throw;
    }
    if (list)
        *list << written;
    return matched;
}

void TZuLibReader::ForEachEntry(const QString &prefix, const TEntryCallback &callback) {
    if (!ReadLibHeader())
        return;
    TZuLibEntryHeader header;
    bool stop = false;
    for (;;) {
        const qint64 start = pos();
        if (!ReadEntryHeader(header))
            break;
        const qint64 next = pos() + header.Length;
        // The callback finds the reader at the entry's header. The walk then seeks to the computed
        // Next, so the callback may move the position anywhere.
        seek(start);
        callback(*this, prefix, stop);
        if (stop)
            break;
        seek(next);
    }
}

// Copies the first prefix match, as EntryMatches decides. ReadEntryHeader has already bounded
// Length by the file size, so a short read here means the read itself failed.
bool CopyLibraryEntry(const QString &libFile, const QString &destFile, const QByteArray &kind,
                      const QString &name) {
    TZuLibReader reader(libFile);
    if (!reader.ReadLibHeader())
        return false;
    TZuLibEntryHeader header;
    for (;;) {
        const qint64 start = reader.pos();
        if (!reader.ReadEntryHeader(header))
            return false;
        if (TZuLibReader::EntryMatches(header, name, kind)) {
            reader.seek(start);
            const QByteArray entry = reader.read(kLibEntryHeaderSize + qint64(header.Length));
            if (entry.size() != kLibEntryHeaderSize + qint64(header.Length))
                return false;
            return WriteFileAtomically(destFile, entry);
        }
        reader.seek(reader.pos() + header.Length);
    }
}

std::unique_ptr<Bitmap32> ReadClipartThumbnail(const QString &libFile, const QString &name,
                                               bool mirror) {
    TZuLibReader reader(libFile);
    std::unique_ptr<Bitmap32> bitmap = reader.ReadThumbnail(name, QByteArrayLiteral("CLP "));
    // Passing true then false to mirrored flips left to right only.
    if (bitmap && mirror)
        bitmap->Assign(bitmap->Image().mirrored(true, false));
    return bitmap;
}

QByteArray LibraryDataKey() { return ContainerPassword(); }

QByteArray ReadEntryDataText(TZuLibReader &reader) {
    // Checks against the bytes left in the file before deciphering, so a damaged size fails at
    // once. DecryptStream then reads exactly Size bytes.
    const qint64 size = reader.Chunk().Header.Size;
    // The smallest envelope holds a salt, the verifier and the code.
    if (size < 8 + kCryptVerifierSize + kCryptAuthCodeSize || size > reader.size() - reader.pos())
        throw EFormatError(Tr("\"%1\": damaged entry text").arg(reader.FileName()));
    QByteArray text;
    QBuffer out(&text);
    out.open(QIODevice::WriteOnly);
    if (!DecryptStream(&reader, &out, size, LibraryDataKey()))
        throw EFormatError(Tr("\"%1\": damaged entry text").arg(reader.FileName()));
    return text;
}

QByteArray MakeDataTextEntry(const QByteArray &kind, const QString &name, const QByteArray &text) {
    QByteArray plain = text;
    QBuffer source(&plain);
    source.open(QIODevice::ReadOnly);
    QByteArray sealed;
    QBuffer dest(&sealed);
    dest.open(QIODevice::WriteOnly);
    // The text is enciphered before the name is checked, so a bad name still costs one encryption.
    if (!EncryptStream(&source, &dest, LibraryDataKey()))
        throw EFormatError(Tr("The entry text could not be enciphered"));
    const QByteArray entryName = LowerAscii(WideToAnsi(name));
    if (entryName.isEmpty() || entryName.size() > kLibEntryNameSize || kind.size() != 4)
        throw EFormatError(Tr("Invalid entry name \"%1\"").arg(name));
    // The chunk header is the tag followed by the int32 size. For an envelope of s bytes the chunk
    // has s + 8 bytes, the entry's Length field holds s + 8, and the entry totals s + 34.
    QByteArray chunk("DATA");
    chunk.resize(8);
    qToLittleEndian<qint32>(qint32(sealed.size()), chunk.data() + 4);
    chunk += sealed;
    QByteArray entry = kind;
    // Resizing fills the rest with zero bytes, which pads the name field. The int32 length goes at
    // offset 4, version 1 at offset 8, and the name at offset 10.
    entry.resize(kLibEntryHeaderSize, '\0');
    qToLittleEndian<qint32>(qint32(chunk.size()), entry.data() + 4);
    qToLittleEndian<quint16>(1, entry.data() + 8);
    std::memcpy(entry.data() + 10, entryName.constData(), size_t(entryName.size()));
    return entry + chunk;
}
