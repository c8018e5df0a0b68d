#pragma once
// The one ZIP layer of the program, over libzip: project, order and template
// archives, update and share packages.
//
// - Passwords are raw bytes and reach libzip unchanged (the built-in archive
//   password is Windows-1252, never UTF-8); entries are written with
//   traditional PKWARE encryption, which is what the labs' tools read.
// - Entries are deflated or stored (pictures that are already compressed).
// - The archive comment is raw bytes (libzip accepts only ASCII or UTF-8
//   comments when writing; the program's comments are letters).
// - Reading never trusts the archive: it is opened with libzip's consistency
//   check (local headers must match the directory, no name twice), the
//   number of entries and the declared sizes are bounded, inflating stops at
//   the declared size, every entry is checked against its checksum, and
//   extraction refuses absolute names, drive forms, "..", control
//   characters, links and entries whose data overlap before it writes
//   anything. An extraction has one budget (platform/files/extract_budget.h)
//   for its files, its bytes and each file's inflation ratio; the files are
//   written atomically and flushed to disk together (one flush, not one per
//   file), and a failure part way removes what it wrote. Large extractions
//   decode on several threads, each with a handle of its own.
// - Entries of files are deflated (or stored) and encrypted ahead of the
//   writing on other threads (the writing takes one entry after the
//   other); what a Commit wrote can check the new file afterwards without
//   deciphering it again (Written, Test), on several threads.
// - Writing goes through the program's atomic write: the archive appears
//   under its name only when it is complete and on disk.
// - Commit and Extract report their progress in bytes to a handler and
//   stop when asked to (SetCancel, also from inside the handler); a
//   cancelled Commit leaves the file as it was, a cancelled Extract takes
//   back what it wrote.

#include "platform/files/pending_files.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <future>
#include <ctime>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

struct zip;
struct zip_source;
struct ZipStoredFixes;
struct ZipOwnEntry;
struct ZipReusable;
struct ZipPlanned;
class ZipLateExtraction;

// Any failure of the ZIP layer: a file that is no archive, a damaged entry,
// a wrong password, a refused name, a failed write.
class EZipError : public std::runtime_error {
public:
    explicit EZipError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &Message() const noexcept { return message_; }

private:
    QString message_;
};

// Stopped through SetCancel; nothing of the interrupted work is left.
class EZipCancelled : public EZipError {
public:
    using EZipError::EZipError;
};

// What a progress report carries: the bytes of the whole work once at the
// start, the bytes of each step as it is done, and the end once.
enum class ZipProgressKind { BytesDone = 1, End = 2, TotalSize = 4 };
using ZipProgressHandler = std::function<void(ZipProgressKind Kind, qint64 Value)>;

struct ZipEntry {
    QString name;             // as stored, with its own separators
    qint64 size = 0;          // uncompressed, as the directory declares it
    qint64 compressedSize = 0;
    quint32 crc = 0;
    bool encrypted = false;
    bool stored = false;      // no compression
    bool isFolder = false;    // the name ends with a separator
    bool isLink = false;      // a symbolic link made on Unix
};

// What Commit wrote of an entry it encrypted itself: the checksum and the
// number of the bytes that went into the archive (the encryption header
// and the data as stored), by the entry's name.
struct ZipWrittenEntry {
    quint32 crc = 0;
    qint64 size = 0;
    // Only while the commit's check runs: where in the new file these bytes
    // were read back, and matched the checksum, once they were written (the
    // commit writes nothing there afterwards); -1 when they were not.
    qint64 readBackAt = -1;
};
using ZipWrittenEntries = QHash<QString, ZipWrittenEntry>;
// Given the finished archive under its temporary name; false stops the
// commit.
using ZipCommitCheck = std::function<bool(const QString &file)>;

struct ZipLimits {
    qint64 maxEntries = 100000;
    qint64 maxEntrySize = qint64(4) << 30;  // 4 GiB
    qint64 maxTotalSize = qint64(16) << 30; // 16 GiB
};

enum class ZipMethod { Deflate, Store };

struct ZipExtractOptions {
    QByteArray password;      // empty: entries must not be encrypted
    bool keepFolders = true;  // false: every file lands in the folder under its base name
    bool overwrite = true;    // false: existing files are left as they are
    QString mask;             // wildcard over the stored name ("preview/*"); empty: all
};

class ZipArchive {
public:
    enum class OpenMode {
        Read,    // an existing archive, read only
        Create,  // a new archive, replacing any file of that name on Commit
        Modify,  // an existing archive to change (or a new one when missing)
    };

    // Raises EZipError when the file cannot be opened or is no ZIP archive.
    ZipArchive(const QString &fileName, OpenMode mode);
    // Changes not committed are discarded; the file on disk stays as it was.
    ~ZipArchive();

    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    const QString &FileName() const { return fileName_; }
    void SetLimits(const ZipLimits &limits) { limits_ = limits; }

    qint64 EntryCount() const;
    QList<ZipEntry> Entries() const;
    ZipEntry Entry(qint64 index) const;
    // The index of the entry with that stored name, -1 when there is none.
    qint64 FindEntry(const QString &name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;

    QByteArray Comment() const;
    void SetComment(const QByteArray &bytes);

    // Adds (or replaces) an entry; with a password it is encrypted. The
    // source file is read when the archive is committed.
    void AddFile(const QString &sourceFile, const QString &entryName, const QByteArray &password,
                 ZipMethod method = ZipMethod::Deflate);
    void AddData(const QByteArray &data, const QString &entryName, const QByteArray &password,
                 ZipMethod method = ZipMethod::Deflate);
    // Adds every file under Folder (sub-folders too when Recursive), named
    // relative to it with '/' (or by base name when not KeepFolders); files
    // whose name ends in one of StoredSuffixes (".jpg", case-insensitive),
    // or for which StoreIf says so, are stored. Returns the number of files
    // added.
    int AddFolder(const QString &folder, const QByteArray &password,
                  const QStringList &storedSuffixes = {}, bool recursive = true,
                  bool keepFolders = true, const std::function<bool(const QString &file)> &storeIf = {});

    // Files added afterwards with a password whose bytes the entry of that
    // name in Earlier holds already (same size and checksum when the
    // archive is committed), encrypted with that password and no data
    // descriptor, are copied from Earlier as they are stored there instead
    // of being deflated and encrypted anew. Earlier may be the file this
    // archive replaces; one that cannot be read, or no archive, is not
    // used. Earlier is read on a thread of its own until a file is added.
    void ReuseStoredFrom(const QString &earlier);

    // Progress of Commit (the bytes of every entry, kept ones included)
    // and of Extract (the declared bytes of the files it writes, reported
    // per entry).
    void SetProgressHandler(ZipProgressHandler handler) { progress_ = std::move(handler); }
    // While set, a running or later Commit or Extract stops with
    // EZipCancelled.
    void SetCancel(bool value) { cancel_ = value; }
    bool Cancelled() const { return cancel_; }

    // Writes the archive: libzip writes a temporary file beside it and
    // renames it into place. An archive without entries is not written
    // (and an existing file of that name is removed).
    void Commit();

    // One whole entry, deciphered, inflated and checked against its checksum.
    QByteArray ReadEntry(qint64 index, const QByteArray &password);
    // Test extraction: every entry deciphered, inflated and checked as it
    // streams by (nothing is held whole); raises on the first entry that
    // fails. Its progress goes to the handler as an extraction's does.
    // With Written (what the Commit that made this file reports), a large
    // entry listed there is checked against it instead: its stored bytes
    // against their checksum and number (not summed again when the commit
    // read them back where the directory places them), and its encryption
    // header against the password; the others, and always the smallest
    // entry with data, as before.
    void Test(const QByteArray &password, const ZipWrittenEntries *written = nullptr);
    // After Commit (or from its check): the entries it encrypted itself,
    // as written.
    ZipWrittenEntries Written() const;
    // Run by Commit on the whole new archive before it replaces the
    // target, while its data is flushed to disk; false (or an exception)
    // makes Commit raise EZipError and leave the target as it was. With a
    // check set, an archive Commit writes itself is read back entry by
    // entry while it is written (Written then tells what was).
    void SetCommitCheck(ZipCommitCheck check);
    // The checks Extract with Options makes before it writes anything
    // (names, links, overlapping data, the budget), raising as it would;
    // nothing is written, no folder made.
    void CheckExtract(const ZipExtractOptions &options);
    // Extracts the entries into Folder; returns the paths written. Every
    // name is checked before anything is written.
    QStringList Extract(const QString &folder, const ZipExtractOptions &options);
    // Extract, except that the files for which Later says so are written
    // after it returns, on threads of their own, while their folder is
    // registered as pending (platform/files/pending_files.h: a reader of
    // one waits for it). Every name and the budget are checked before
    // anything is written; each late file is checked as Extract checks it
    // and comes in whole or not at all. Null when nothing is left for
    // later (two entries of one target, or Overwrite off: all now).
    std::unique_ptr<ZipLateExtraction> ExtractLater(const QString &folder, const ZipExtractOptions &options,
                                                    const std::function<bool(const ZipEntry &)> &later);

private:
    friend class ZipLateExtraction;
    zip *Handle() const;
    [[noreturn]] void Fail(const QString &what) const;
    // Adds the source as an entry (libzip owns it from here, or it is
    // freed); Encrypted: the source yields it deflated or stored as Method
    // says and encrypted, to be written as it is.
    // Returns the entry's index.
    quint64 AddSource(zip_source *source, const QString &entryName, bool encrypted, ZipMethod method);
    using Sink = std::function<void(const char *, qint64)>;
    // Reads an entry to its end, checked against its declared size and
    // checksum; the data goes to Sink, or straight into Into (a buffer of
    // the declared size) when given.
    qint64 ReadEntryTo(qint64 index, const QByteArray &password, const Sink &sink, char *into = nullptr);
    // The stored bytes of an entry against what its writer reported.
    void TestWrittenEntry(qint64 index, const QByteArray &password, const ZipWrittenEntry &written);
    // The checks of an entry's stored bytes (their checksum Crc, the
    // encryption Header they begin with) against what was written.
    void CheckWrittenSum(const ZipEntry &e, quint32 crc, const quint8 *header, time_t mtime,
                         const QByteArray &password, const ZipWrittenEntry &written) const;
    // Stored and deflated entries, plain or with traditional encryption,
    // are decoded here (libzip hands over the stored bytes), the others
    // by libzip.
    class EntryDecoder;
    bool DecodesItself(qint64 index) const;
    // Runs the decoders Next gives until it gives none, Together of them
    // at a time; OnEnd hears of each that has ended and passed its checks.
    void DecodeTogether(const std::function<std::unique_ptr<EntryDecoder>()> &next,
                        const std::function<void(EntryDecoder &)> &onEnd, size_t together = 4);
    // Refuses an archive whose entries' data ranges overlap (a bomb that
    // points many entries at one stream). Checked once.
    void CheckEntryRanges();
    // The checked plan of an extraction (Clash: two entries land on one
    // file); PlanExtract also makes the folder.
    std::vector<ZipPlanned> PlanEntries(const ZipExtractOptions &options, const QList<ZipEntry> &entries,
                                        bool &clash);
    std::vector<ZipPlanned> PlanExtract(const QString &folder, const ZipExtractOptions &options,
                                        const QList<ZipEntry> &entries, bool &clash);
    // Writes the planned files on this thread, Together entries decoded at
    // a time; all come in at the end, or none.
    QStringList ExtractPlanned(const QString &folder, const ZipExtractOptions &options, const QList<ZipEntry> &entries,
                               const std::vector<ZipPlanned> &plan, size_t together);
    void Report(ZipProgressKind kind, qint64 value) const;
    void ThrowIfCancelled() const;
    // A new archive whose entries this layer makes itself (each added with
    // a password) is written here rather than by libzip, which would
    // checksum every stored entry once more and write it in small pieces:
    // the same headers, directory and comment libzip writes. False when
    // the archive is not such a one (libzip writes it then).
    bool WriteOwn();
    void Own(const std::shared_ptr<ZipOwnEntry> &entry);

    QString fileName_;
    zip *za_ = nullptr;
    ZipLimits limits_;
    bool writable_ = false;
    bool rangesChecked_ = false;
    std::vector<std::pair<qint64, qint64>> dataRanges_; // stored bytes by entry: begin, end
    ZipProgressHandler progress_;
    std::atomic<bool> cancel_{false};
    std::shared_ptr<ZipStoredFixes> storedFixes_; // shared with the sources of a write
    std::vector<std::shared_ptr<ZipOwnEntry>> own_; // in the order added
    // What ReuseStoredFrom read (reusableAhead_ until it is asked for).
    ZipReusable *Reusable();
    std::shared_ptr<ZipReusable> reusable_;
    std::future<std::shared_ptr<ZipReusable>> reusableAhead_;
    bool onlyOwn_ = false;
    QByteArray comment_;
};

// The files ZipArchive::ExtractLater left for later, being written.
class ZipLateExtraction : public FilesToCome {
public:
    ~ZipLateExtraction() override;

private:
    friend class ZipArchive;
    struct Work;
    ZipLateExtraction(const QString &folder, const QStringList &relatives) : FilesToCome(folder, relatives) {}
    // Writes a batch through handle Thread.
    void Write(int thread, const QStringList &batch);

    std::shared_ptr<const Work> work_;
    std::vector<std::unique_ptr<ZipArchive>> handles_;
    std::vector<QList<ZipEntry>> entries_; // as each handle lists them
};
