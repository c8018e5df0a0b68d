#pragma once
// Library files (".lib"): read-only collections of named entries (clip art,
// templates and the like), each with a thumbnail and embedded files.

#include "core/formats/zu_file_stream.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Bitmap32;

inline constexpr int kLibEntryHeaderSize = 26;
inline constexpr int kLibEntryNameSize = 16;

// One entry header, as stored.
struct TZuLibEntryHeader {
    char Kind[4] = {};
    qint32 Length = 0; // bytes of the entry after its header
    quint16 Version = 0;
    char Name[kLibEntryNameSize] = {};
};

class TZuLibReader : public TZuFileStream {
public:
    // Callback of ForEachEntry: the reader stands at the entry's header.
    using TEntryCallback =
        std::function<void(TZuLibReader &reader, const QString &prefix, bool &stop)>;

    // Raises EFOpenError when the file cannot be opened.
    explicit TZuLibReader(const QString &fileName);

    // Reads the file header; false for another tag or version. Entries then
    // start at EntriesStart().
    bool ReadLibHeader();
    qint64 EntriesStart() const { return entriesStart_; }

    // Adds Prefix + "|" + name for every entry; true when the list is then not empty.
    bool ListEntries(QStringList &list, const QString &prefix);
    // Positions the stream at the first matching entry: right after its
    // header (empty ChunkTag) or at the data of its first chunk with that tag.
    bool FindEntry(const QString &name, const QByteArray &kind, const QByteArray &chunkTag);
    // The same for the entry whose whole name is Name (letter case ignored),
    // not the first one that only begins with it.
    bool FindExactEntry(const QString &name, const QByteArray &kind, const QByteArray &chunkTag);
    // The thumbnail of the first matching entry that has one; null when none.
    std::unique_ptr<Bitmap32> ReadThumbnail(const QString &name, const QByteArray &kind);
    // Extracts the FILE chunks of every matching entry into Folder; true when
    // an entry matched. Raises when an embedded file is damaged or unsafe and
    // when the files breach the extraction budget (SetExtractLimits); the
    // files this call wrote are then removed again.
    bool ExtractEntryFiles(const QString &name, const QByteArray &kind, QStringList *list,
                           const QString &folder);
    // From the start: the callback for every entry, until it sets Stop.
    void ForEachEntry(const QString &prefix, const TEntryCallback &callback);

    // Reads the entry header at the current position. False at the end of
    // the file or when the header is damaged (its length negative or past
    // the end of the file); the position then stays where it was.
    bool ReadEntryHeader(TZuLibEntryHeader &header);
    // True when the header's kind and name start as asked (the name compared
    // in lower case, ASCII letters only).
    static bool EntryMatches(const TZuLibEntryHeader &header, const QString &name,
                             const QByteArray &kind);
    static QString EntryName(const TZuLibEntryHeader &header);

private:
    // Walks the chunks of the entry whose data ends at End; stops at the
    // first chunk with Tag and leaves the position at its data.
    bool FindChunkInEntry(const QByteArray &tag, qint64 end);
    bool FindMatchingEntry(const std::function<bool(const TZuLibEntryHeader &)> &matches,
                           const QByteArray &chunkTag);

    qint64 entriesStart_ = 0;
};

// Copies the first entry with this kind and name into a new single-entry
// file (its header and its bytes). The file is created only when found.
bool CopyLibraryEntry(const QString &libFile, const QString &destFile, const QByteArray &kind,
                      const QString &name);

// The key of the text in an entry's "DATA" chunk (calendar styles): the
// same text as the embedded files' password.
QByteArray LibraryDataKey();
// The text of the "DATA" chunk whose header the reader has just read, at
// its data: the chunk deciphered with the library data key. Raises
// EFormatError when it does not decipher (a damaged or foreign entry).
QByteArray ReadEntryDataText(TZuLibReader &reader);
// One entry of Kind named Name (at most 16 letters, stored in lower case)
// holding a single "DATA" chunk: Text enciphered with the library data key.
QByteArray MakeDataTextEntry(const QByteArray &kind, const QString &name, const QByteArray &text);

// The thumbnail of a clip-art entry ("CLP "), mirrored left to right on request.
std::unique_ptr<Bitmap32> ReadClipartThumbnail(const QString &libFile, const QString &name,
                                               bool mirror);
