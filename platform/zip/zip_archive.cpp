#include "platform/zip/zip_archive.h"

#include "platform/files/atomic_file.h"
#include "platform/files/extract_budget.h"
#include "platform/files/file_identity.h"
#include "platform/files/pending_files.h"
#include "platform/files/safe_path.h"
#include "platform/files/start_beside.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

QString Tr(const char *text) { return QCoreApplication::translate("Zip", text); }

QString LibzipMessage(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString message = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return message;
}

// Big enough to keep libzip busy, small enough that a lying entry cannot
// make us hold much before its size is found out.
constexpr qint64 kReadBlock = 64 * 1024;

// Extractions of this many bytes or more decode on several threads.
constexpr qint64 kThreadedExtractMin = qint64(16) << 20;

// How much of a new archive is written before it is sent on to the disk.
constexpr qint64 kWriteOutStep = qint64(16) << 20;
constexpr qsizetype kWriteChunk = qsizetype(1) << 20;

// ReadEntry keeps the entry in memory; anything larger goes through Extract.
constexpr qint64 kMaxInMemoryEntry = qint64(1) << 30;

QRegularExpression WildcardToRegex(const QString &mask) {
    QString pattern;
    for (QChar c : mask) {
        if (c == QLatin1Char('*'))
            pattern += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            pattern += QLatin1Char('.');
        else if (c == QLatin1Char('\\') || c == QLatin1Char('/'))
            pattern += QLatin1Char('/');
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

QString Slashed(const QString &name) {
    QString s = name;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

ExtractLimits ExtractLimitsOf(const ZipLimits &limits) {
    ExtractLimits e;
    e.maxFiles = limits.maxEntries;
    e.maxTotalBytes = limits.maxTotalSize;
    return e;
}

// Where each entry's local header and data lie, read from the central
// directory (libzip does not tell), sorted by their start; empty when the
// directory cannot be read or does not hold Count entries.
//
//   end of central directory  "PK\5\6": 10 entries u16, 12 size u32, 16 offset u32,
//                             20 comment length u16 (22 bytes and the comment)
//   ZIP64 locator             "PK\6\7" 20 bytes before it: 8 offset of the ZIP64 end u64
//   ZIP64 end                 "PK\6\6": 32 entries u64, 48 directory offset u64
//   directory entry           "PK\1\2": 20 compressed size u32, 28 name length u16,
//                             30 extra length u16, 32 comment length u16,
//                             42 local header offset u32; 46 name, extra, comment;
//                             extra 0x0001 (ZIP64) holds, in this order, the sizes and
//                             the offset that read 0xFFFFFFFF above, as u64
//   local header              "PK\3\4": 26 name length u16, 28 extra length u16; 30 ...
struct EntryRange {
    qint64 start = 0;
    qint64 end = 0;
    qint64 data = 0;  // where the stored bytes begin
    qint64 index = 0; // in the directory
    quint16 flags = 0, method = 0; // of the local header
};

qint64 U16At(const char *p) { return qint64(qFromLittleEndian<quint16>(p)); }
qint64 U32At(const char *p) { return qint64(qFromLittleEndian<quint32>(p)); }
quint64 U64At(const char *p) { return qFromLittleEndian<quint64>(p); }

// The number of entries and the start of the central directory; false when
// the end records cannot be found or read.
bool FindCentralDirectory(QFile &file, quint64 &entries, quint64 &dirOffset) {
    const qint64 size = file.size();
    const qint64 tailSize = std::min<qint64>(size, 22 + 0xFFFF);
    if (tailSize < 22 || !file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    qsizetype eocd = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    while (eocd >= 0 && eocd + 22 + U16At(tail.constData() + eocd + 20) > tail.size())
        eocd = eocd == 0 ? -1 : tail.lastIndexOf(QByteArray("PK\x05\x06", 4), eocd - 1);
    if (eocd < 0)
        return false;
    const char *e = tail.constData() + eocd;
    entries = quint64(U16At(e + 10));
    dirOffset = quint64(U32At(e + 16));
    if (entries == 0xFFFF || dirOffset == 0xFFFFFFFF) {
        const qint64 locator = size - tailSize + eocd - 20;
        QByteArray loc;
        if (locator < 0 || !file.seek(locator) || (loc = file.read(20)).size() != 20 || !loc.startsWith("PK\x06\x07"))
            return false;
        QByteArray end64;
        const quint64 at = U64At(loc.constData() + 8);
        if (at > quint64(size) || !file.seek(qint64(at)) || (end64 = file.read(56)).size() != 56 ||
            !end64.startsWith("PK\x06\x06"))
            return false;
        entries = U64At(end64.constData() + 32);
        dirOffset = U64At(end64.constData() + 48);
    }
    return dirOffset <= quint64(size);
}

// The compressed size and local header offset of a directory entry (Head:
// its 46 fixed bytes, Rest: name, extra and comment), from the ZIP64 extra
// field where the fixed fields read 0xFFFFFFFF.
void DirectorySizes(const char *head, const QByteArray &rest, quint64 &compressed, quint64 &offset) {
    const qint64 nameLen = U16At(head + 28), extraLen = U16At(head + 30);
    compressed = quint64(U32At(head + 20));
    offset = quint64(U32At(head + 42));
    const bool bigSize = U32At(head + 24) == 0xFFFFFFFF;
    for (qint64 x = nameLen; x + 4 <= nameLen + extraLen;) {
        const qint64 id = U16At(rest.constData() + x), len = U16At(rest.constData() + x + 2);
        if (id == 0x0001) {
            qint64 at = x + 4;
            const auto next = [&](quint64 &value) {
                if (at + 8 <= x + 4 + len && at + 8 <= nameLen + extraLen) {
                    value = U64At(rest.constData() + at);
                    at += 8;
                }
            };
            quint64 ignored = 0;
            if (bigSize)
                next(ignored);
            if (compressed == 0xFFFFFFFF)
                next(compressed);
            if (offset == 0xFFFFFFFF)
                next(offset);
        }
        x += 4 + len;
    }
}

std::vector<EntryRange> ReadEntryRanges(QFile &file, qint64 count) {
    const qint64 size = file.size();
    const auto u16 = U16At;
    quint64 entries = 0, dirOffset = 0;
    if (!FindCentralDirectory(file, entries, dirOffset))
        return {};
    if (entries != quint64(count) || !file.seek(qint64(dirOffset)))
        return {};
    std::vector<EntryRange> ranges;
    ranges.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray head = file.read(46);
        if (head.size() != 46 || !head.startsWith("PK\x01\x02"))
            return {};
        const char *h = head.constData();
        const qint64 nameLen = u16(h + 28), extraLen = u16(h + 30), commentLen = u16(h + 32);
        const QByteArray rest = file.read(nameLen + extraLen + commentLen);
        if (rest.size() != nameLen + extraLen + commentLen)
            return {};
        quint64 compressed = 0, offset = 0;
        DirectorySizes(h, rest, compressed, offset);
        // The local header read where it lies: the directory goes on being
        // read in order, from the file's buffer.
        char local[30];
        if (offset > quint64(size) || compressed > quint64(size) || file.handle() < 0 ||
            ::pread(file.handle(), local, sizeof local, off_t(offset)) != ssize_t(sizeof local) ||
            std::memcmp(local, "PK\x03\x04", 4) != 0)
            return {};
        const qint64 data = qint64(offset) + 30 + u16(local + 26) + u16(local + 28);
        ranges.push_back({qint64(offset), data + qint64(compressed), data, i, quint16(u16(local + 6)),
                          quint16(u16(local + 8))});
    }
    std::sort(ranges.begin(), ranges.end(), [](const EntryRange &a, const EntryRange &b) { return a.start < b.start; });
    return ranges;
}

} // namespace

namespace {

// The archive file of a writable archive: libzip reads the old archive
// through a file source, and writes the new one through the program's
// atomic write (an exclusively created temporary file, flushed before the
// rename and the folder after it) instead of its own temporary file.
} // namespace

// Stored entries we encrypt pass libzip's checksum layer, which takes the
// encrypted bytes for the entry's data: their checksum and size would go
// into the headers. Each such entry leaves here what libzip will have
// written and what is right, and the archive is mended before it is
// committed.
class ZipEncryptAhead;

struct ZipStoredFixes {
    struct Fix {
        quint32 crc = 0;
        qint64 size = 0;
        quint32 writtenCrc = 0;
        qint64 written = 0;
    };
    QHash<QByteArray, Fix> byName;
    ZipWrittenEntries written; // every entry we encrypted
    std::shared_ptr<ZipEncryptAhead> ahead;
    ZipCommitCheck check;
};

namespace {

// Sets the right checksum and size of the stored entries we encrypted in
// the archive Out; false when the archive cannot be read back as written.
bool MendStoredEntries(QFile &out, const ZipStoredFixes &fixes) {
    if (fixes.byName.isEmpty())
        return true;
    quint64 entries = 0, dirOffset = 0;
    if (!out.flush() || !FindCentralDirectory(out, entries, dirOffset) || !out.seek(qint64(dirOffset)))
        return false;
    const auto put32 = [&out](qint64 at, quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        return out.seek(at) && out.write(bytes, 4) == 4;
    };
    for (quint64 i = 0; i < entries; ++i) {
        const qint64 at = out.pos();
        const QByteArray head = out.read(46);
        if (head.size() != 46 || !head.startsWith("PK\x01\x02"))
            return false;
        const char *h = head.constData();
        const qint64 nameLen = U16At(h + 28), restLen = nameLen + U16At(h + 30) + U16At(h + 32);
        const QByteArray rest = out.read(restLen);
        if (rest.size() != restLen)
            return false;
        const qint64 next = out.pos();
        const auto fix = fixes.byName.constFind(rest.left(nameLen));
        if (fix == fixes.byName.cend() || U16At(h + 10) != ZIP_CM_STORE || !(U16At(h + 8) & 1) ||
            quint32(U32At(h + 16)) != fix->writtenCrc || U32At(h + 24) != fix->written)
            continue;
        quint64 compressed = 0, offset = 0;
        DirectorySizes(h, rest, compressed, offset);
        QByteArray local;
        if (!out.seek(qint64(offset)) || (local = out.read(30)).size() != 30 || !local.startsWith("PK\x03\x04") ||
            quint32(U32At(local.constData() + 14)) != fix->writtenCrc || U32At(local.constData() + 22) != fix->written)
            return false;
        if (!put32(qint64(offset) + 14, fix->crc) || !put32(qint64(offset) + 22, quint32(fix->size)) ||
            !put32(at + 16, fix->crc) || !put32(at + 24, quint32(fix->size)) || !out.seek(next))
            return false;
    }
    return out.flush();
}

struct WriteSource {
    zip_source_t *reader = nullptr; // the existing archive, when there is one
    std::shared_ptr<ZipStoredFixes> fixes;
    QString target;
    bool scratch = false; // in a working folder: never flushed
    QString temp; // the new archive while it is written
    std::unique_ptr<QFile> out;
    qint64 started = 0; // the bytes up to here are being written out
    // libzip writes in pieces of 8 KiB: they go to the file a megabyte at
    // a time, which saves most of the system calls.
    QByteArray pending;
    zip_error_t error;

    void Fail(int zipCode, int systemCode) { zip_error_set(&error, zipCode, systemCode); }
    bool WritePending() {
        if (pending.isEmpty())
            return true;
        const bool ok = out && out->write(pending) == pending.size();
        pending.resize(0);
        return ok;
    }
    void Discard() {
        pending.clear();
        if (!out)
            return;
        out.reset();
        QFile::remove(temp);
    }
};

// Runs Check on the finished archive while it goes to the disk on another
// thread, the longest wait of a large save. The whole file is flushed there
// (its times too), so that the commit's own flush finds nothing left to
// write; a flush that fails fails the commit, as the error is reported once.
bool CheckWhileFlushing(QFile &out, const QString &temp, const ZipCommitCheck &check, bool flush) {
    if (!out.flush())
        return false;
    const int fd = out.handle();
    std::atomic<bool> flushed{!flush};
    std::thread flusher;
    try {
        if (flush)
            flusher = std::thread([fd, &flushed] {
                int r;
                while ((r = ::fsync(fd)) != 0 && errno == EINTR) {
                }
                flushed = r == 0;
            });
    } catch (const std::system_error &) {
        flushed = true; // the commit flushes
    }
    bool ok = false;
    try { // never through libzip
        ok = check(temp);
    } catch (...) {
        ok = false;
    }
    if (flusher.joinable())
        flusher.join();
    return ok && flushed;
}

zip_int64_t WriteSourceCallback(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd) {
    WriteSource &ws = *static_cast<WriteSource *>(state);
    const auto fromReader = [&](zip_int64_t result) {
        if (result < 0) {
            const zip_error_t *e = zip_source_error(ws.reader);
            ws.Fail(zip_error_code_zip(e), zip_error_code_system(e));
        }
        return result;
    };
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_STAT:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
        if (ws.reader == nullptr) { // no archive yet: libzip starts a new one
            ws.Fail(ZIP_ER_READ, ENOENT);
            return -1;
        }
        break;
    default:
        break;
    }
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&ws.error, data, len);
    case ZIP_SOURCE_FREE:
        ws.Discard();
        zip_source_free(ws.reader);
        zip_error_fini(&ws.error);
        delete &ws;
        return 0;
    case ZIP_SOURCE_OPEN:
        return fromReader(zip_source_open(ws.reader));
    case ZIP_SOURCE_READ:
        return fromReader(zip_source_read(ws.reader, data, len));
    case ZIP_SOURCE_CLOSE:
        return fromReader(zip_source_close(ws.reader));
    case ZIP_SOURCE_STAT:
        if (len < sizeof(zip_stat_t)) {
            ws.Fail(ZIP_ER_INVAL, 0);
            return -1;
        }
        return fromReader(zip_source_stat(ws.reader, static_cast<zip_stat_t *>(data))) < 0
                   ? -1
                   : zip_int64_t(sizeof(zip_stat_t));
    case ZIP_SOURCE_SEEK: {
        const auto *args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &ws.error);
        return args == nullptr ? -1 : fromReader(zip_source_seek(ws.reader, args->offset, args->whence));
    }
    case ZIP_SOURCE_TELL:
        return fromReader(zip_source_tell(ws.reader));
    case ZIP_SOURCE_BEGIN_WRITE: {
        ws.Discard();
        const int fd = CreateAtomicTemp(ws.target, ws.temp, nullptr);
        if (fd < 0) {
            ws.Fail(ZIP_ER_TMPOPEN, errno);
            return -1;
        }
        ws.out = std::make_unique<QFile>();
        ws.started = 0;
        if (!ws.out->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ws.Discard();
            ws.Fail(ZIP_ER_TMPOPEN, 0);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_WRITE:
        if (!ws.out) {
            ws.Fail(ZIP_ER_WRITE, EIO);
            return -1;
        }
        ws.pending.append(static_cast<const char *>(data), qsizetype(len));
        if (ws.pending.size() < kWriteChunk)
            return zip_int64_t(len);
        if (!ws.WritePending()) {
            ws.Fail(ZIP_ER_WRITE, EIO);
            return -1;
        }
        // The disk writes while the rest is made, so the flush at the end
        // has less to wait for.
        if (const qint64 at = ws.out->pos(); at - ws.started >= kWriteOutStep && !ws.scratch && ws.out->flush()) {
            (void)::sync_file_range(ws.out->handle(), ws.started, at - ws.started, SYNC_FILE_RANGE_WRITE);
            ws.started = at;
        }
        return zip_int64_t(len);
    case ZIP_SOURCE_SEEK_WRITE: {
        const auto *args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &ws.error);
        if (args == nullptr || !ws.out)
            return -1;
        if (!ws.WritePending()) {
            ws.Fail(ZIP_ER_WRITE, EIO);
            return -1;
        }
        const qint64 base = args->whence == SEEK_SET ? 0 : args->whence == SEEK_CUR ? ws.out->pos() : ws.out->size();
        if (base + args->offset < 0 || !ws.out->seek(base + args->offset)) {
            ws.Fail(ZIP_ER_SEEK, EINVAL);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return ws.out ? zip_int64_t(ws.out->pos() + ws.pending.size()) : -1;
    case ZIP_SOURCE_COMMIT_WRITE:
        if (!ws.out || !ws.WritePending() || (ws.fixes && !MendStoredEntries(*ws.out, *ws.fixes)) ||
            (ws.fixes && ws.fixes->check && !CheckWhileFlushing(*ws.out, ws.temp, ws.fixes->check, !ws.scratch)) ||
            !CommitAtomicTemp(*ws.out, ws.temp, ws.target, nullptr)) {
            ws.Discard();
            ws.Fail(ZIP_ER_WRITE, EIO);
            return -1;
        }
        ws.out.reset();
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        ws.Discard();
        return 0;
    case ZIP_SOURCE_REMOVE:
        if (::unlink(QFile::encodeName(ws.target).constData()) != 0 && errno != ENOENT) {
            ws.Fail(ZIP_ER_REMOVE, errno);
            return -1;
        }
        SyncFolder(QFileInfo(ws.target).absolutePath());
        return 0;
    default:
        ws.Fail(ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Opens a writable archive over WriteSource; null and Code when it fails.
zip *OpenForWriting(const QString &fileName, int flags, const std::shared_ptr<ZipStoredFixes> &fixes, int &code) {
    auto *ws = new WriteSource;
    ws->fixes = fixes;
    zip_error_init(&ws->error);
    ws->target = AtomicTargetName(fileName);
    ws->scratch = IsScratchPath(ws->target);
    zip_error_t error;
    zip_error_init(&error);
    const bool exists = QFileInfo::exists(ws->target);
    if (exists)
        ws->reader = zip_source_file_create(QFile::encodeName(ws->target).constData(), 0, -1, &error);
    zip_source_t *source =
        !exists || ws->reader ? zip_source_function_create(WriteSourceCallback, ws, &error) : nullptr;
    if (!source) {
        code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        zip_source_free(ws->reader);
        zip_error_fini(&ws->error);
        delete ws;
        return nullptr;
    }
    zip *za = zip_open_from_source(source, flags, &error);
    if (!za) {
        code = zip_error_code_zip(&error);
        zip_source_free(source); // frees the state through ZIP_SOURCE_FREE
    }
    zip_error_fini(&error);
    return za;
}

} // namespace

// Traditional PKWARE encryption of our own, table-driven: libzip 1.7 runs
// each byte through a call of zlib's crc32(), which made writing and
// reading a project archive take many times as long as copying its files.
// Entries we encrypt reach libzip already deflated and encrypted (it copies
// them as they are); entries we read come from libzip as stored.
namespace {

constexpr std::array<quint32, 256> MakeCrcTable() {
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> kCrcTable = MakeCrcTable();

// The 12 bytes before an encrypted entry's data.
constexpr int kCipherHeaderSize = 12;

class TradCipher {
public:
    TradCipher() = default;
    explicit TradCipher(const QByteArray &password) {
        for (char c : password)
            Update(quint8(c));
    }
    void Encrypt(quint8 *bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const quint8 plain = bytes[i];
            bytes[i] = plain ^ StreamByte();
            Update(plain);
        }
    }
    void Decrypt(quint8 *bytes, size_t n) {
        for (size_t i = 0; i < n; ++i)
            bytes[i] = DecryptByte(bytes[i]);
    }
    quint8 EncryptByte(quint8 plain) {
        const quint8 enciphered = plain ^ StreamByte();
        Update(plain);
        return enciphered;
    }
    quint8 DecryptByte(quint8 enciphered) {
        const quint8 plain = enciphered ^ StreamByte();
        Update(plain);
        return plain;
    }

private:
    static quint32 Crc(quint32 crc, quint8 b) { return kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8); }
    void Update(quint8 plain) {
        k0_ = Crc(k0_, plain);
        k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
        k2_ = Crc(k2_, quint8(k1_ >> 24));
    }
    quint8 StreamByte() const {
        const quint32 t = (k2_ & 0xFFFF) | 2;
        return quint8((t * (t ^ 1)) >> 8);
    }

    quint32 k0_ = 0x12345678u;
    quint32 k1_ = 0x23456789u;
    quint32 k2_ = 0x34567890u;
};

// libdeflate's checksum folds with the processor's carry-less multiply
// where it has one: several times zlib's speed, and every byte of a save
// or an open passes it once or twice.
quint32 Crc32(quint32 crc, const char *bytes, qint64 n) {
    return n > 0 ? quint32(libdeflate_crc32(crc, bytes, size_t(n))) : crc;
}

// Brings the extracted files in under their names at once; Written lists
// those that made it.
void CommitExtracted(const std::vector<std::unique_ptr<AtomicFile>> &Finished, QStringList &Written) {
    std::vector<AtomicFile *> files;
    files.reserve(Finished.size());
    for (const auto &f : Finished)
        files.push_back(f.get());
    QString error;
    if (!CommitAtomicFiles(files, &Written, &error))
        throw EZipError(error);
}

// Runs the blocks of several entries through their ciphers together: one
// entry's bytes depend on each other, so the processor waits on every step;
// the steps of other entries fill that wait (about three times the speed
// with four).
// The step is chosen at compile time, not through a member pointer, which
// gcc's alias analysis misreads at -O2.
template <int S, bool Encrypting>
void CipherTogether(TradCipher *const *ciphers, quint8 *const *blocks, size_t n) {
    TradCipher local[S];
    for (int s = 0; s < S; ++s)
        local[s] = *ciphers[s];
    for (size_t i = 0; i < n; ++i)
        for (int s = 0; s < S; ++s) {
            if constexpr (Encrypting)
                blocks[s][i] = local[s].EncryptByte(blocks[s][i]);
            else
                blocks[s][i] = local[s].DecryptByte(blocks[s][i]);
        }
    for (int s = 0; s < S; ++s)
        *ciphers[s] = local[s];
}

template <int S>
void EncryptTogether(TradCipher *const *ciphers, quint8 *const *blocks, size_t n) {
    CipherTogether<S, true>(ciphers, blocks, n);
}

template <int S>
void DecipherTogether(TradCipher *const *ciphers, quint8 *const *blocks, size_t n) {
    CipherTogether<S, false>(ciphers, blocks, n);
}

// The encryption header of an entry with checksum Crc, encrypted (the
// cipher goes on with the data): random bytes, the last one the checksum's
// high byte (what readers check the password against when the entry has no
// data descriptor, and libzip writes none for data it copies).
void EncryptedHeader(TradCipher &cipher, quint32 crc, quint8 *header) {
    quint32 random[3];
    QRandomGenerator::system()->fillRange(random);
    std::memcpy(header, random, kCipherHeaderSize);
    header[kCipherHeaderSize - 1] = quint8(crc >> 24);
    cipher.Encrypt(header, kCipherHeaderSize);
}

} // namespace

// Entries of files are made ahead of the writing, which takes the entries
// one after the other, on threads of their own: each file read once, its
// checksum taken, deflated when it is to be, and the whole encrypted, four
// entries at a time, so that the writing only copies the result. A bounded
// amount is made ahead; an entry that the writing reaches first, or one too
// large, its source makes as before.
class ZipEncryptAhead {
public:
    struct Job {
        QString file;
        QByteArray password;
        bool deflated = false;
        qint64 declared = 0; // the size when added
        enum { Waiting, Working, Ready, Taken } state = Waiting;
        bool ok = false;
        QByteArray bytes; // the encryption header and the data as stored, encrypted
        quint32 crc = 0;  // of the plain data
        qint64 size = 0;
        quint32 writtenCrc = 0;
        bool dropped = false; // its source went while it was being made
    };
    static constexpr qint64 kMaxEntry = qint64(16) << 20;
    static constexpr qint64 kWindow = qint64(64) << 20;

    ~ZipEncryptAhead() { Stop(); }

    void Add(std::shared_ptr<Job> job) { jobs_.push_back(std::move(job)); }
    void Start() {
        if (jobs_.empty() || !threads_.empty())
            return;
        stop_ = false;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        // Up to four: with libzip's copying cheap, the ciphers set the pace.
        for (unsigned t = 0; t < std::clamp(cores - 1, 1u, 4u); ++t)
            threads_.emplace_back([this] { Work(); });
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread &t : threads_)
            t.join();
        threads_.clear();
    }
    // For the source's open: true with the job made, or false when the
    // source is to make it itself (then no thread takes it any more).
    bool Take(Job &job) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return job.state != Job::Working; });
        const bool ready = job.state == Job::Ready && job.ok;
        job.state = Job::Taken;
        return ready;
    }
    // The source is done with the job's bytes.
    void Release(Job &job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (job.state == Job::Waiting)
                job.state = Job::Taken;
            if (job.state == Job::Working) {
                job.dropped = true; // its thread lets go of it
                return;
            }
            ahead_ -= job.bytes.size();
            job.bytes = QByteArray();
        }
        changed_.notify_all();
    }

private:
    void Work() {
        for (;;) {
            std::vector<Job *> group;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || next_ >= jobs_.size() || ahead_ < kWindow; });
                while (!stop_ && group.size() < 4 && next_ < jobs_.size() && ahead_ < kWindow) {
                    Job &job = *jobs_[next_++];
                    if (job.state != Job::Waiting)
                        continue;
                    job.state = Job::Working;
                    ahead_ += job.declared + kCipherHeaderSize;
                    group.push_back(&job);
                }
                if (group.empty())
                    return;
            }
            Make(group);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (Job *job : group) {
                    ahead_ += job->bytes.size() - (job->declared + kCipherHeaderSize);
                    job->state = Job::Ready;
                    if (job->dropped) {
                        ahead_ -= job->bytes.size();
                        job->bytes = QByteArray();
                        job->state = Job::Taken;
                    }
                }
            }
            changed_.notify_all();
        }
    }

    // Each pass goes over a piece small enough to stay in the cache: the
    // checksum of what was read right after reading it, the checksum of
    // what was encrypted right after encrypting it (one sweep of the
    // memory for each, not two).
    static void Make(const std::vector<Job *> &group) {
        constexpr qint64 kReadPiece = qint64(256) << 10;
        constexpr size_t kCipherPiece = size_t(64) << 10;
        TradCipher ciphers[4];
        TradCipher *active[4];
        quint8 *blocks[4];
        size_t left[4];
        Job *owners[4];
        size_t count = 0;
        // The level zlib deflates with by default.
        struct Compressor {
            libdeflate_compressor *c = nullptr;
            ~Compressor() {
                if (c)
                    libdeflate_free_compressor(c);
            }
        } compressor;
        for (Job *job : group) {
            job->ok = false;
            try {
                QFile in(job->file);
                if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || in.size() > kMaxEntry)
                    continue;
                const qint64 size = in.size();
                job->bytes = QByteArray(kCipherHeaderSize + size, Qt::Uninitialized);
                char *data = job->bytes.data() + kCipherHeaderSize;
                qint64 got = 0;
                quint32 crc = 0;
                while (got < size) {
                    const qint64 n = in.read(data + got, std::min(size - got, kReadPiece));
                    if (n <= 0)
                        break;
                    crc = Crc32(crc, data + got, n);
                    got += n;
                }
                char probe;
                if (got != size || in.read(&probe, 1) != 0) {
                    job->bytes = QByteArray();
                    continue;
                }
                job->size = size;
                job->crc = crc;
                qint64 stored = size;
                if (job->deflated) {
                    if (!compressor.c && !(compressor.c = libdeflate_alloc_compressor(6))) {
                        job->bytes = QByteArray();
                        continue;
                    }
                    const size_t bound = libdeflate_deflate_compress_bound(compressor.c, size_t(size));
                    QByteArray deflated(kCipherHeaderSize + qsizetype(bound), Qt::Uninitialized);
                    stored = qint64(libdeflate_deflate_compress(compressor.c, data, size_t(size),
                                                                deflated.data() + kCipherHeaderSize, bound));
                    if (stored <= 0) {
                        job->bytes = QByteArray();
                        continue;
                    }
                    deflated.resize(kCipherHeaderSize + stored);
                    job->bytes = std::move(deflated);
                    data = job->bytes.data() + kCipherHeaderSize;
                }
                TradCipher &cipher = ciphers[count];
                cipher = TradCipher(job->password);
                EncryptedHeader(cipher, job->crc, reinterpret_cast<quint8 *>(job->bytes.data()));
                job->writtenCrc = Crc32(0, job->bytes.constData(), kCipherHeaderSize);
                active[count] = &cipher;
                blocks[count] = reinterpret_cast<quint8 *>(data);
                left[count] = size_t(stored);
                owners[count] = job;
                ++count;
                job->ok = true;
            } catch (...) {
                job->bytes = QByteArray();
            }
        }
        while (count > 0) {
            size_t common = kCipherPiece;
            for (size_t s = 0; s < count; ++s)
                common = std::min(common, left[s]);
            switch (count) {
            case 4: EncryptTogether<4>(active, blocks, common); break;
            case 3: EncryptTogether<3>(active, blocks, common); break;
            case 2: EncryptTogether<2>(active, blocks, common); break;
            default: EncryptTogether<1>(active, blocks, common); break;
            }
            size_t kept = 0;
            for (size_t s = 0; s < count; ++s) {
                owners[s]->writtenCrc = Crc32(owners[s]->writtenCrc, reinterpret_cast<const char *>(blocks[s]),
                                              qint64(common));
                blocks[s] += common;
                left[s] -= common;
                if (left[s] > 0) {
                    active[kept] = active[s];
                    blocks[kept] = blocks[s];
                    left[kept] = left[s];
                    owners[kept] = owners[s];
                    ++kept;
                }
            }
            count = kept;
        }
    }

    std::vector<std::shared_ptr<Job>> jobs_; // in the order libzip writes them
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;
    qint64 ahead_ = 0;
    bool stop_ = false;
};

namespace {

// A libzip source that yields an entry deflated (or stored) and encrypted,
// with the sizes and checksum libzip needs to write it without touching
// it. The checksum goes into the encryption header ahead of the data, so
// a file is read twice: once for it, once to deflate and encrypt (the
// second read comes from the page cache). A file that changes in between
// fails the write instead of giving an entry that does not check.
struct EncryptingSource {
    std::shared_ptr<ZipStoredFixes> fixes;
    QByteArray name;         // as stored
    bool fromFile = false;   // read File, or Data
    QString file;
    QByteArray data;
    QByteArray password;
    bool deflated = true;
    qint64 size = 0;         // as known when added; the first read decides
    time_t mtime = 0;
    zip_error_t error;

    // One open of the source.
    QFile in;
    qint64 dataPos = 0;
    std::optional<TradCipher> cipher;
    std::array<quint8, kCipherHeaderSize> header{};
    int headerDone = kCipherHeaderSize;
    z_stream zs{};
    bool zsOpen = false;
    bool inputDone = false;
    bool finished = false;
    QByteArray inBuffer;
    bool crcKnown = false;
    quint32 crc = 0;          // of the first read
    quint32 runningCrc = 0;   // of the second
    qint64 readBytes = 0;
    quint32 writtenCrc = 0;   // of what the entry gave libzip
    qint64 written = 0;
    // A stored entry of a file made ahead (ZipEncryptAhead), while open.
    std::shared_ptr<ZipEncryptAhead::Job> job;
    bool madeAhead = false;
    qint64 madePos = 0;

    EncryptingSource() { zip_error_init(&error); }
    ~EncryptingSource() {
        Close();
        if (job)
            fixes->ahead->Release(*job);
        zip_error_fini(&error);
    }

    zip_int64_t Fail(int zipCode, int systemCode = 0) {
        zip_error_set(&error, zipCode, systemCode);
        return -1;
    }

    // Up to Max bytes of the entry's plain data from where the read stands.
    qint64 Input(char *to, qint64 max) {
        if (!fromFile) {
            const qint64 n = std::min(max, qint64(data.size()) - dataPos);
            std::memcpy(to, data.constData() + dataPos, size_t(n));
            dataPos += n;
            return n;
        }
        return in.read(to, max);
    }

    bool Rewind() {
        dataPos = 0;
        if (!fromFile)
            return true;
        in.close();
        in.setFileName(file);
        return in.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    zip_int64_t Open() {
        Close();
        if (job && fixes->ahead->Take(*job)) {
            madeAhead = true;
            madePos = 0;
            crc = job->crc;
            size = job->size;
            crcKnown = true;
            cipher.emplace();
            return 0;
        }
        if (!Rewind())
            return Fail(ZIP_ER_OPEN, EIO);
        // First read: the checksum and the size.
        quint32 sum = 0;
        qint64 total = 0;
        if (!fromFile) {
            sum = Crc32(0, data.constData(), data.size());
            total = data.size();
        } else {
            QByteArray block(kReadBlock * 16, Qt::Uninitialized);
            for (;;) {
                const qint64 n = in.read(block.data(), block.size());
                if (n < 0)
                    return Fail(ZIP_ER_READ, EIO);
                if (n == 0)
                    break;
                sum = Crc32(sum, block.constData(), n);
                total += n;
            }
            if (!Rewind())
                return Fail(ZIP_ER_OPEN, EIO);
        }
        crc = sum;
        size = total;
        crcKnown = true;
        runningCrc = 0;
        readBytes = 0;
        writtenCrc = 0;
        written = 0;
        inputDone = finished = false;
        // The header: random bytes, the last one the checksum's high byte
        // (what readers check the password against when the entry has no
        // data descriptor, and libzip writes none for data it copies).
        cipher.emplace(password);
        EncryptedHeader(*cipher, crc, header.data());
        headerDone = 0;
        if (deflated) {
            zs = z_stream{};
            if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return Fail(ZIP_ER_MEMORY);
            zsOpen = true;
            inBuffer.resize(kReadBlock);
        }
        return 0;
    }

    // Reads the next block of input, counting it; false on a read error.
    bool Feed(char *to, qint64 max, qint64 &n) {
        n = Input(to, max);
        if (n < 0)
            return false;
        if (n == 0)
            inputDone = true;
        runningCrc = Crc32(runningCrc, to, n);
        readBytes += n;
        return true;
    }

    zip_int64_t Read(quint8 *out, zip_uint64_t len) {
        if (!cipher)
            return Fail(ZIP_ER_INTERNAL);
        if (madeAhead) {
            const qint64 n = std::min<qint64>(qint64(std::min<zip_uint64_t>(len, zip_uint64_t(1) << 30)),
                                              job->bytes.size() - madePos);
            std::memcpy(out, job->bytes.constData() + madePos, size_t(n));
            madePos += n;
            if (madePos == job->bytes.size()) {
                if (!deflated)
                    fixes->byName.insert(name, {crc, size, job->writtenCrc, madePos});
                fixes->written.insert(QString::fromUtf8(name), {job->writtenCrc, madePos});
            }
            return n;
        }
        const qint64 want = qint64(std::min<zip_uint64_t>(len, zip_uint64_t(1) << 30));
        qint64 done = 0;
        while (headerDone < kCipherHeaderSize && done < want)
            out[done++] = header[size_t(headerDone++)];
        const qint64 dataStart = done;
        if (!deflated) {
            while (done < want && !inputDone) {
                qint64 n = 0;
                if (!Feed(reinterpret_cast<char *>(out + done), want - done, n))
                    return Fail(ZIP_ER_READ, EIO);
                done += n;
            }
        } else {
            while (done < want && !finished) {
                if (zs.avail_in == 0 && !inputDone) {
                    qint64 n = 0;
                    if (!Feed(inBuffer.data(), inBuffer.size(), n))
                        return Fail(ZIP_ER_READ, EIO);
                    zs.next_in = reinterpret_cast<Bytef *>(inBuffer.data());
                    zs.avail_in = uInt(n);
                }
                zs.next_out = out + done;
                zs.avail_out = uInt(want - done);
                const int r = deflate(&zs, inputDone ? Z_FINISH : Z_NO_FLUSH);
                done = qint64(zs.next_out - out);
                if (r == Z_STREAM_END)
                    finished = true;
                else if (r != Z_OK && r != Z_BUF_ERROR)
                    return Fail(ZIP_ER_ZLIB, r);
            }
        }
        cipher->Encrypt(out + dataStart, size_t(done - dataStart));
        const bool atEnd = deflated ? finished : inputDone;
        if (atEnd && (readBytes != size || runningCrc != crc))
            return Fail(ZIP_ER_CHANGED);
        writtenCrc = Crc32(writtenCrc, reinterpret_cast<const char *>(out), done);
        written += done;
        if (atEnd) {
            if (!deflated)
                fixes->byName.insert(name, {crc, size, writtenCrc, written});
            fixes->written.insert(QString::fromUtf8(name), {writtenCrc, written});
        }
        return done;
    }

    void Close() {
        if (madeAhead)
            fixes->ahead->Release(*job);
        madeAhead = false;
        if (zsOpen)
            deflateEnd(&zs);
        zsOpen = false;
        in.close();
        cipher.reset();
    }

    zip_int64_t Stat(void *data, zip_uint64_t len) {
        if (len < sizeof(zip_stat_t))
            return Fail(ZIP_ER_INVAL);
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(size);
        st->comp_method = deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
        st->encryption_method = ZIP_EM_TRAD_PKWARE;
        st->mtime = mtime;
        if (crcKnown) {
            st->valid |= ZIP_STAT_CRC;
            st->crc = crc;
        }
        return zip_int64_t(sizeof(zip_stat_t));
    }
};

zip_int64_t EncryptingSourceCallback(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto &s = *static_cast<EncryptingSource *>(state);
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_OPEN:
        return s.Open();
    case ZIP_SOURCE_READ:
        return s.Read(static_cast<quint8 *>(data), len);
    case ZIP_SOURCE_CLOSE:
        s.Close();
        return 0;
    case ZIP_SOURCE_STAT:
        return s.Stat(data, len);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s.error, data, len);
    case ZIP_SOURCE_FREE:
        delete &s;
        return 0;
    default:
        return s.Fail(ZIP_ER_OPNOTSUPP);
    }
}

// Null when libzip cannot make the source (State is freed then).
zip_source_t *EncryptingSourceCreate(EncryptingSource *state, const std::shared_ptr<ZipStoredFixes> &fixes,
                                     const QString &entryName, const QByteArray &password, ZipMethod method) {
    state->fixes = fixes;
    state->name = entryName.toUtf8();
    state->password = password;
    state->deflated = method == ZipMethod::Deflate;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_function_create(EncryptingSourceCallback, state, &error);
    zip_error_fini(&error);
    if (!source)
        delete state;
    return source;
}

} // namespace

// What WriteOwn needs of an entry: what its EncryptingSource was made of.
struct ZipOwnEntry {
    QByteArray name; // as stored
    bool fromFile = false;
    QString file;
    QByteArray data;
    QByteArray password;
    bool deflated = true;
    qint64 size = 0;
    time_t mtime = 0;
    std::shared_ptr<ZipEncryptAhead::Job> job;
    bool reuse = false; // an entry of the archive ReuseStoredFrom named may hold it
};

// The entries of an earlier archive that a new one may copy as they are
// stored: traditionally encrypted, deflated or stored, no data descriptor
// (the encryption header's check byte is then the checksum's).
struct ZipReusable {
    struct Entry {
        quint16 method = 0;
        quint32 crc = 0;
        qint64 size = 0, stored = 0, dataAt = 0, index = 0;
    };
    std::unique_ptr<ZipArchive> archive;
    QFile file;
    QHash<QByteArray, Entry> byName;
    // Passwords whose first entry read back whole to its checksum (the
    // header's check byte alone lets one password in 256 through), and
    // those whose first did not.
    QSet<QByteArray> proven, refused;
    static constexpr qint64 kMaxStored = qint64(64) << 20;

    explicit ZipReusable(const QString &name) : file(name) {
        try {
            archive = std::make_unique<ZipArchive>(name, ZipArchive::OpenMode::Read);
            const QList<ZipEntry> entries = archive->Entries();
            if (!file.open(QIODevice::ReadOnly))
                return;
            for (const EntryRange &r : ReadEntryRanges(file, entries.size())) {
                const ZipEntry &z = entries[r.index];
                const QByteArray key = z.name.toUtf8();
                const Entry e{r.method, z.crc, z.size, r.end - r.data, r.data, r.index};
                const bool usable = (r.flags & ~quint16(0x800)) == 1 &&
                                    (r.method == ZIP_CM_DEFLATE || r.method == ZIP_CM_STORE) &&
                                    e.stored >= kCipherHeaderSize && e.stored <= kMaxStored &&
                                    e.size < 0xFFFFFFFF && !byName.contains(key);
                if (usable)
                    byName.insert(key, e);
            }
        } catch (const EZipError &) {
            byName.clear();
        }
    }

    // The stored bytes of the entry Name when it holds what has checksum
    // Crc and Size, encrypted with Password; false when it does not (or
    // cannot be read).
    bool Take(const QByteArray &name, const QByteArray &password, quint32 crc, qint64 size, Entry &entry,
              QByteArray &bytes) {
        const auto it = byName.constFind(name);
        if (it == byName.constEnd() || it->crc != crc || it->size != size || refused.contains(password) ||
            !file.seek(it->dataAt))
            return false;
        bytes = file.read(it->stored);
        if (bytes.size() != it->stored)
            return false;
        // The password's check: the header's last byte is the checksum's high byte.
        TradCipher cipher(password);
        std::array<quint8, kCipherHeaderSize> header;
        std::memcpy(header.data(), bytes.constData(), kCipherHeaderSize);
        cipher.Decrypt(header.data(), kCipherHeaderSize);
        if (header[kCipherHeaderSize - 1] != quint8(crc >> 24))
            return false;
        if (!proven.contains(password)) {
            bool holds = false;
            try {
                holds = archive->ReadEntry(it->index, password).size() == size;
            } catch (const EZipError &) {
            }
            if (!holds) {
                refused.insert(password);
                return false;
            }
            proven.insert(password);
        }
        entry = *it;
        return true;
    }
};

namespace {

bool ReadSum(const QString &name, quint32 &crc, qint64 &size) {
    QFile in(name);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    QByteArray block(kReadBlock * 16, Qt::Uninitialized);
    crc = 0;
    size = 0;
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        crc = Crc32(crc, block.constData(), n);
        size += n;
    }
}

// The checksum and size of a file's bytes as they are now. Every save
// packs the spreads' thumbnails again: a file not written since it was
// summed is not read again.
bool FileSum(const QString &name, quint32 &crc, qint64 &size) {
    struct Sum {
        bool ok = false;
        quint32 crc = 0;
        qint64 size = 0;
    };
    static TFileMemo<Sum> known;
    const std::optional<Sum> sum = known.Get(name, [&] {
        Sum s;
        s.ok = ReadSum(name, s.crc, s.size);
        return s;
    });
    if (!sum || !sum->ok)
        return false;
    crc = sum->crc;
    size = sum->size;
    return true;
}

} // namespace

void ZipArchive::ReuseStoredFrom(const QString &earlier) {
    QThread *const caller = QThread::currentThread();
    const auto read = [earlier, caller]() -> std::shared_ptr<ZipReusable> {
        auto reusable = std::make_shared<ZipReusable>(earlier);
        if (reusable->byName.isEmpty())
            return nullptr;
        reusable->file.moveToThread(caller); // read from there on
        return reusable;
    };
    reusable_.reset();
    reusableAhead_ = StartBeside(read);
}

ZipReusable *ZipArchive::Reusable() {
    if (reusableAhead_.valid())
        reusable_ = reusableAhead_.get();
    return reusable_.get();
}

ZipArchive::ZipArchive(const QString &fileName, OpenMode mode) : fileName_(fileName) {
    writable_ = mode != OpenMode::Read;
    onlyOwn_ = mode == OpenMode::Create;
    if (mode == OpenMode::Read && !QFileInfo(fileName).isFile())
        throw EZipError(Tr("Cannot open the archive %1.").arg(fileName));
    int code = 0;
    if (mode == OpenMode::Read)
        za_ = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    else {
        storedFixes_ = std::make_shared<ZipStoredFixes>();
        za_ = OpenForWriting(fileName, mode == OpenMode::Create ? ZIP_CREATE | ZIP_TRUNCATE : ZIP_CREATE,
                             storedFixes_, code);
    }
    if (!za_) {
        // A name the directory holds twice is one of the inconsistencies
        // the consistency check refuses.
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_EXISTS)
            throw EZipError(Tr("%1 is not a ZIP archive or is damaged.").arg(fileName));
        throw EZipError(Tr("Cannot open the archive %1: %2").arg(fileName, LibzipMessage(code)));
    }
}

ZipArchive::~ZipArchive() {
    if (za_)
        zip_discard(za_);
}

zip *ZipArchive::Handle() const {
    if (!za_)
        throw EZipError(Tr("The archive %1 is already closed.").arg(fileName_));
    return za_;
}

void ZipArchive::Fail(const QString &what) const {
    const QString detail = za_ ? QString::fromUtf8(zip_strerror(za_)) : QString();
    throw EZipError(detail.isEmpty() ? Tr("%1 (%2)").arg(what, fileName_)
                                     : Tr("%1 (%2): %3").arg(what, fileName_, detail));
}

qint64 ZipArchive::EntryCount() const { return zip_get_num_entries(Handle(), 0); }

ZipEntry ZipArchive::Entry(qint64 index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(Handle(), zip_uint64_t(index), 0, &st) != 0)
        Fail(Tr("Cannot read entry %1").arg(index));
    ZipEntry e;
    e.name = (st.valid & ZIP_STAT_NAME) ? QString::fromUtf8(st.name) : QString();
    e.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
    e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : 0;
    e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
    e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    e.stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
    e.isFolder = e.name.endsWith(QLatin1Char('/')) || e.name.endsWith(QLatin1Char('\\'));
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za_, zip_uint64_t(index), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX)
        e.isLink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
    if (e.size < 0 || e.compressedSize < 0)
        Fail(Tr("Entry %1 declares an impossible size").arg(e.name));
    return e;
}

QList<ZipEntry> ZipArchive::Entries() const {
    const qint64 n = EntryCount();
    if (n > limits_.maxEntries)
        throw EZipError(Tr("The archive %1 has too many entries (%2).").arg(fileName_).arg(n));
    QList<ZipEntry> list;
    list.reserve(n);
    for (qint64 i = 0; i < n; ++i)
        list << Entry(i);
    return list;
}

qint64 ZipArchive::FindEntry(const QString &name, Qt::CaseSensitivity cs) const {
    const qint64 n = EntryCount();
    for (qint64 i = 0; i < n; ++i) {
        const char *stored = zip_get_name(Handle(), zip_uint64_t(i), 0);
        if (stored && QString::fromUtf8(stored).compare(name, cs) == 0)
            return i;
    }
    return -1;
}

QByteArray ZipArchive::Comment() const {
    int length = 0;
    const char *comment = zip_get_archive_comment(Handle(), &length, ZIP_FL_ENC_RAW);
    if (!comment || length <= 0)
        return {};
    return QByteArray(comment, length);
}

void ZipArchive::SetComment(const QByteArray &bytes) {
    if (!writable_)
        throw EZipError(Tr("The archive %1 is open for reading only.").arg(fileName_));
    if (bytes.size() > 0xFFFF)
        throw EZipError(Tr("The comment for %1 is longer than 65535 bytes.").arg(fileName_));
    if (zip_set_archive_comment(Handle(), bytes.constData(), zip_uint16_t(bytes.size())) != 0)
        Fail(Tr("Cannot set the archive comment"));
    comment_ = bytes;
}

namespace {

void CheckPassword(const QByteArray &password, const QString &fileName) {
    if (password.contains('\0'))
        throw EZipError(QCoreApplication::translate("Zip", "Unusable password for %1.").arg(fileName));
}

} // namespace

void ZipArchive::AddFile(const QString &sourceFile, const QString &entryName,
                         const QByteArray &password, ZipMethod method) {
    if (!writable_)
        throw EZipError(Tr("The archive %1 is open for reading only.").arg(fileName_));
    CheckPassword(password, fileName_);
    // A file that opens for reading (a pipe is not waited for), from one
    // look at it.
    struct stat st {};
    {
        const int fd = ::open(QFile::encodeName(sourceFile).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        const bool isFile = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (fd >= 0)
            ::close(fd);
        if (!isFile)
            throw EZipError(Tr("Cannot read %1 to add it to %2.").arg(sourceFile, fileName_));
    }
    const qint64 fileSize = qint64(st.st_size);
    // The headers of a stored entry are mended in their 32-bit fields: one
    // that needs ZIP64 sizes is left to libzip's own encryption.
    const bool mendable = method == ZipMethod::Deflate || fileSize < qint64(0xFFFFFFFFu) - 2 * kCipherHeaderSize;
    if (!password.isEmpty() && mendable) {
        auto *state = new EncryptingSource;
        state->fromFile = true;
        state->file = sourceFile;
        state->size = fileSize;
        state->mtime = st.st_mtime;
        ZipReusable *const reusable = Reusable();
        const auto earlier = reusable ? reusable->byName.constFind(entryName.toUtf8())
                                      : QHash<QByteArray, ZipReusable::Entry>::const_iterator();
        const bool reuse = reusable && earlier != reusable->byName.constEnd() && earlier->size == fileSize;
        if (fileSize <= ZipEncryptAhead::kMaxEntry && !reuse) {
            if (!storedFixes_->ahead)
                storedFixes_->ahead = std::make_shared<ZipEncryptAhead>();
            state->job = std::make_shared<ZipEncryptAhead::Job>();
            state->job->file = sourceFile;
            state->job->password = password;
            state->job->deflated = method == ZipMethod::Deflate;
            state->job->declared = fileSize;
            storedFixes_->ahead->Add(state->job);
        }
        auto own = std::make_shared<ZipOwnEntry>();
        own->name = entryName.toUtf8();
        own->fromFile = true;
        own->file = sourceFile;
        own->password = password;
        own->deflated = method == ZipMethod::Deflate;
        own->size = state->size;
        own->mtime = state->mtime;
        own->job = state->job;
        own->reuse = reuse;
        AddSource(EncryptingSourceCreate(state, storedFixes_, entryName, password, method), entryName, true, method);
        Own(own);
        return;
    }
    onlyOwn_ = false;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_file_create(QFile::encodeName(sourceFile).constData(), 0, -1, &error);
    if (!source) {
        const QString detail = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw EZipError(Tr("Cannot read %1: %2").arg(sourceFile, detail));
    }
    zip_error_fini(&error);
    const zip_uint64_t index = AddSource(source, entryName, false, method);
    if (!password.isEmpty() &&
        zip_file_set_encryption(za_, index, ZIP_EM_TRAD_PKWARE, password.constData()) != 0)
        Fail(Tr("Cannot encrypt %1").arg(entryName));
}

void ZipArchive::AddData(const QByteArray &data, const QString &entryName,
                         const QByteArray &password, ZipMethod method) {
    if (!writable_)
        throw EZipError(Tr("The archive %1 is open for reading only.").arg(fileName_));
    CheckPassword(password, fileName_);
    if (!password.isEmpty()) {
        auto *state = new EncryptingSource;
        state->data = data;
        state->size = data.size();
        state->mtime = std::time(nullptr);
        auto own = std::make_shared<ZipOwnEntry>();
        own->name = entryName.toUtf8();
        own->data = data;
        own->password = password;
        own->deflated = method == ZipMethod::Deflate;
        own->size = data.size();
        own->mtime = state->mtime;
        AddSource(EncryptingSourceCreate(state, storedFixes_, entryName, password, method), entryName, true, method);
        Own(own);
        return;
    }
    onlyOwn_ = false;
    // libzip reads the bytes only on commit: it gets its own copy to free.
    // It never frees a buffer of length 0, so an empty entry gets none.
    void *copy = nullptr;
    if (!data.isEmpty()) {
        copy = std::malloc(size_t(data.size()));
        if (!copy)
            throw EZipError(Tr("Out of memory while adding %1.").arg(entryName));
        std::memcpy(copy, data.constData(), size_t(data.size()));
    }
    zip_source_t *source = zip_source_buffer(Handle(), copy, zip_uint64_t(data.size()), copy ? 1 : 0);
    if (!source) {
        std::free(copy);
        Fail(Tr("Cannot add %1").arg(entryName));
    }
    AddSource(source, entryName, false, method);
}

quint64 ZipArchive::AddSource(zip_source *source, const QString &entryName, bool encrypted, ZipMethod method) {
    if (!source)
        Fail(Tr("Cannot add %1").arg(entryName));
    const zip_int64_t index = zip_file_add(za_, entryName.toUtf8().constData(), source,
                                           ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        Fail(Tr("Cannot add %1").arg(entryName));
    }
    if (zip_set_file_compression(za_, zip_uint64_t(index),
                                 method == ZipMethod::Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0) != 0)
        Fail(Tr("Cannot set the compression of %1").arg(entryName));
    // Marked encrypted without a password of its own, with a source that
    // says it is encrypted so: libzip copies the bytes as they are.
    if (encrypted && zip_file_set_encryption(za_, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, nullptr) != 0)
        Fail(Tr("Cannot encrypt %1").arg(entryName));
    return quint64(index);
}

int ZipArchive::AddFolder(const QString &folder, const QByteArray &password,
                          const QStringList &storedSuffixes, bool recursive, bool keepFolders,
                          const std::function<bool(const QString &)> &storeIf) {
    const QDir root(folder);
    if (!root.exists())
        throw EZipError(Tr("The folder %1 does not exist.").arg(folder));
    QStringList files;
    QDirIterator it(root.absolutePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &file : files) {
        const QString name = keepFolders ? root.relativeFilePath(file) : QFileInfo(file).fileName();
        bool store = false;
        for (const QString &suffix : storedSuffixes)
            store = store || file.endsWith(suffix, Qt::CaseInsensitive);
        store = store || (storeIf && storeIf(file));
        AddFile(file, name, password, store ? ZipMethod::Store : ZipMethod::Deflate);
    }
    return int(files.size());
}

void ZipArchive::Report(ZipProgressKind kind, qint64 value) const {
    if (progress_)
        progress_(kind, value);
}

void ZipArchive::ThrowIfCancelled() const {
    if (cancel_)
        throw EZipCancelled(Tr("The work on the archive %1 was cancelled.").arg(fileName_));
}

namespace {

// What libzip's callbacks of one Commit see. libzip reports the written
// fraction; the handler hears bytes. Nothing may leave a callback by an
// exception (libzip is C): a failing handler cancels the write instead.
struct CommitState {
    const ZipProgressHandler *handler = nullptr;
    const std::atomic<bool> *cancel = nullptr;
    qint64 total = 0;
    qint64 done = 0;
    bool failed = false;

    void Step(qint64 now) {
        if (now <= done || failed)
            return;
        const qint64 delta = now - done;
        done = now;
        try {
            (*handler)(ZipProgressKind::BytesDone, delta);
        } catch (...) {
            failed = true;
        }
    }
};

void CommitProgressCallback(zip_t *, double fraction, void *state) {
    auto &s = *static_cast<CommitState *>(state);
    s.Step(qint64(std::llround(std::clamp(fraction, 0.0, 1.0) * double(s.total))));
}

int CommitCancelCallback(zip_t *, void *state) {
    const auto &s = *static_cast<const CommitState *>(state);
    return s.failed || s.cancel->load() ? 1 : 0;
}

} // namespace

void ZipArchive::Commit() {
    if (!writable_)
        throw EZipError(Tr("The archive %1 is open for reading only.").arg(fileName_));
    zip *za = Handle();
    ThrowIfCancelled();
    if (WriteOwn())
        return;
    CommitState state;
    state.handler = &progress_;
    state.cancel = &cancel_;
    if (progress_) {
        const zip_int64_t n = zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
                state.total += qint64(st.size);
        }
        Report(ZipProgressKind::TotalSize, state.total);
        zip_register_progress_callback_with_state(za, 0.001, CommitProgressCallback, nullptr, &state);
    }
    zip_register_cancel_callback_with_state(za, CommitCancelCallback, nullptr, &state);
    const std::shared_ptr<ZipEncryptAhead> ahead = storedFixes_->ahead;
    if (ahead)
        ahead->Start();
    const int closed = zip_close(za);
    if (ahead)
        ahead->Stop();
    if (closed != 0) {
        // The archive stays open: its callbacks must not outlive State.
        zip_register_progress_callback_with_state(za, 0, nullptr, nullptr, nullptr);
        zip_register_cancel_callback_with_state(za, nullptr, nullptr, nullptr);
        if (cancel_ || state.failed || zip_error_code_zip(zip_get_error(za)) == ZIP_ER_CANCELLED)
            throw EZipCancelled(Tr("Writing the archive %1 was cancelled.").arg(fileName_));
        Fail(Tr("Cannot write the archive"));
    }
    za_ = nullptr;
    if (progress_) {
        state.Step(state.total);
        Report(ZipProgressKind::End, 0);
    }
}

void ZipArchive::Own(const std::shared_ptr<ZipOwnEntry> &entry) {
    // A name added again replaces the entry (libzip's overwrite).
    own_.erase(std::remove_if(own_.begin(), own_.end(),
                              [&](const std::shared_ptr<ZipOwnEntry> &e) { return e->name == entry->name; }),
               own_.end());
    own_.push_back(entry);
}

namespace {

// The local time as the ZIP headers keep it, as libzip makes it.
void DosTime(time_t mtime, quint16 &time, quint16 &date) {
    struct tm local {};
    if (!localtime_r(&mtime, &local)) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    if (local.tm_year < 80)
        local.tm_year = 80;
    date = quint16(((local.tm_year + 1900 - 1980) << 9) + ((local.tm_mon + 1) << 5) + local.tm_mday);
    time = quint16((local.tm_hour << 11) + (local.tm_min << 5) + (local.tm_sec >> 1));
}

void Put16(QByteArray &b, quint32 v) {
    const char bytes[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    b.append(bytes, 2);
}

void Put32(QByteArray &b, quint32 v) {
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    b.append(bytes, 4);
}

// Reads the entries of a new archive back from its file on a thread of its
// own while the next ones are written, so that the commit's check need not
// read them all once the file is complete: the entry's stored bytes,
// summed as they are in the file, against the checksum of what was
// written. Only those that match are reported.
class ReadBackWhileWriting {
public:
    explicit ReadBackWhileWriting(int fd) : fd_(fd) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error &) {
            // Nothing is read back: the check reads it all.
        }
    }
    ~ReadBackWhileWriting() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    // The entry's stored bytes lie at At in the file, whole.
    void Add(const QByteArray &name, qint64 at, const ZipWrittenEntry &written) {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back({name, at, written});
        }
        changed_.notify_all();
    }
    // Waits for the rest; the names that were read back, by where.
    std::vector<std::pair<QByteArray, qint64>> Finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return std::move(matched_);
    }

private:
    struct Item {
        QByteArray name;
        qint64 at = 0;
        ZipWrittenEntry written;
    };
    void Run() {
        QByteArray block;
        for (;;) {
            Item item;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || ending_ || !queue_.empty(); });
                if (stop_ || queue_.empty())
                    return;
                item = std::move(queue_.front());
                queue_.pop_front();
            }
            try {
                if (block.isEmpty())
                    block = QByteArray(kWriteChunk, Qt::Uninitialized);
                quint32 crc = 0;
                qint64 done = 0;
                while (done < item.written.size) {
                    const qint64 want = std::min<qint64>(block.size(), item.written.size - done);
                    const ssize_t n =
                        ::pread(fd_, block.data(), size_t(want), off_t(item.at + done));
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        break;
                    crc = Crc32(crc, block.constData(), n);
                    done += n;
                }
                if (done == item.written.size && crc == item.written.crc)
                    matched_.emplace_back(item.name, item.at);
            } catch (...) {
                // Not read back: the check reads it.
            }
        }
    }

    const int fd_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    bool stop_ = false;   // give up
    bool ending_ = false; // the last entry was added
    // The thread's until Finish.
    std::vector<std::pair<QByteArray, qint64>> matched_;
};

} // namespace

bool ZipArchive::WriteOwn() {
    // Sizes and offsets must fit the 32-bit fields (no ZIP64 here).
    constexpr qint64 kMaxOwn = qint64(0xFFFFFFFFu) - (qint64(64) << 20);
    if (!onlyOwn_ || own_.empty() || own_.size() > 0xFFFE || zip_get_num_entries(za_, 0) != qint64(own_.size()))
        return false;
    qint64 estimate = 22 + comment_.size();
    for (const auto &e : own_) {
        estimate += 2 * (46 + e->name.size()) + kCipherHeaderSize + e->size + e->size / 100 + 1024;
        if (e->name.size() > 0xFFFF || estimate > kMaxOwn)
            return false;
    }
    const QString target = AtomicTargetName(fileName_);
    const bool scratch = IsScratchPath(target);
    QString temp, error;
    const int fd = CreateAtomicTemp(target, temp, &error);
    if (fd < 0)
        throw EZipError(error);
    QFile out;
    struct Discard {
        QFile &out;
        QString &temp;
        ~Discard() {
            if (out.isOpen())
                out.close();
            if (!temp.isEmpty())
                QFile::remove(temp);
        }
    } discard{out, temp};
    if (!out.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw EZipError(Tr("Cannot write the archive (%1)").arg(fileName_));
    }
    const std::shared_ptr<ZipEncryptAhead> ahead = storedFixes_->ahead;
    struct Ahead {
        std::shared_ptr<ZipEncryptAhead> ahead;
        ~Ahead() {
            if (ahead)
                ahead->Stop();
        }
    } running{ahead};
    if (ahead)
        ahead->Start();
    const auto fail = [&](const QString &what) { throw EZipError(Tr("%1 (%2)").arg(what, fileName_)); };
    const auto write = [&](const char *bytes, qint64 n) {
        if (out.write(bytes, n) != n)
            fail(Tr("Cannot write the archive"));
    };
    // A progress handler that fails cancels the write, as with libzip.
    const auto report = [&](ZipProgressKind kind, qint64 value) {
        try {
            Report(kind, value);
        } catch (...) {
            throw EZipCancelled(Tr("Writing the archive %1 was cancelled.").arg(fileName_));
        }
    };
    qint64 total = 0;
    for (const auto &e : own_)
        total += e->size;
    report(ZipProgressKind::TotalSize, total);
    // Only what the check will be given is read back.
    std::optional<ReadBackWhileWriting> readBack;
    if (storedFixes_->check)
        readBack.emplace(out.handle());
    qint64 started = 0; // written out to the disk up to here
    QByteArray directory;
    QByteArray block(kWriteChunk, Qt::Uninitialized);
    for (const auto &e : own_) {
        ThrowIfCancelled();
        // An entry the earlier archive holds as it is: its stored bytes.
        ZipReusable::Entry earlier;
        QByteArray earlierBytes;
        quint32 fileCrc = 0;
        qint64 fileSize = 0;
        const bool reused = e->reuse && FileSum(e->file, fileCrc, fileSize) &&
                            Reusable()->Take(e->name, e->password, fileCrc, fileSize, earlier, earlierBytes);
        EncryptingSource src;
        src.fixes = storedFixes_;
        src.name = e->name;
        src.fromFile = e->fromFile;
        src.file = e->file;
        src.data = e->data;
        src.password = e->password;
        src.deflated = e->deflated;
        src.size = e->size;
        src.mtime = e->mtime;
        src.job = e->job;
        if (reused) {
            src.crc = earlier.crc;
            src.size = earlier.size;
        } else if (src.Open() < 0)
            fail(Tr("Cannot read %1").arg(QString::fromUtf8(e->name)));
        const qint64 offset = out.pos();
        quint16 dosTime = 0, dosDate = 0;
        DosTime(e->mtime, dosTime, dosDate);
        // Bit 0: encrypted; bit 11: the name is UTF-8 beyond ASCII.
        bool ascii = true;
        for (char c : e->name)
            ascii = ascii && uchar(c) < 0x80;
        const quint16 flags = quint16(1 | (ascii ? 0 : 0x800));
        const quint16 method = reused ? earlier.method : e->deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
        QByteArray header;
        Put32(header, 0x04034b50);
        Put16(header, 20);
        Put16(header, flags);
        Put16(header, method);
        Put16(header, dosTime);
        Put16(header, dosDate);
        Put32(header, src.crc);
        // The stored size: known for an entry made ahead, else set below.
        const bool sizeKnown = src.madeAhead || reused;
        Put32(header, reused ? quint32(earlierBytes.size()) : sizeKnown ? quint32(src.job->bytes.size()) : 0);
        Put32(header, quint32(src.size));
        Put16(header, quint32(e->name.size()));
        Put16(header, 0);
        header += e->name;
        write(header.constData(), header.size());
        qint64 stored = 0;
        if (reused) {
            write(earlierBytes.constData(), earlierBytes.size());
            stored = earlierBytes.size();
            storedFixes_->written.insert(QString::fromUtf8(e->name),
                                         {Crc32(0, earlierBytes.constData(), stored), stored});
        } else if (src.madeAhead) {
            const QByteArray &bytes = src.job->bytes;
            write(bytes.constData(), bytes.size());
            stored = bytes.size();
            storedFixes_->written.insert(QString::fromUtf8(e->name), {src.job->writtenCrc, stored});
        } else {
            for (;;) {
                ThrowIfCancelled();
                const zip_int64_t n = src.Read(reinterpret_cast<quint8 *>(block.data()), zip_uint64_t(block.size()));
                if (n < 0)
                    fail(zip_error_code_zip(&src.error) == ZIP_ER_CHANGED
                             ? Tr("%1 changed while it was written").arg(QString::fromUtf8(e->name))
                             : Tr("Cannot read %1").arg(QString::fromUtf8(e->name)));
                if (n == 0)
                    break;
                write(block.constData(), n);
                stored += n;
            }
        }
        src.Close();
        if ((method == ZIP_CM_STORE && stored != src.size + kCipherHeaderSize) || stored > kMaxOwn)
            fail(Tr("Cannot write %1").arg(QString::fromUtf8(e->name)));
        // The stored size into the local header, behind the buffered writes.
        char size[4];
        qToLittleEndian(quint32(stored), size);
        if (!sizeKnown && (!out.flush() || ::pwrite(out.handle(), size, 4, offset + 18) != 4))
            fail(Tr("Cannot write the archive"));
        // Nothing is written at or before its end any more.
        if (readBack) {
            if (!out.flush())
                fail(Tr("Cannot write the archive"));
            const auto w = storedFixes_->written.constFind(QString::fromUtf8(e->name));
            if (w != storedFixes_->written.cend())
                readBack->Add(e->name, offset + header.size(), *w);
        }
        Put32(directory, 0x02014b50);
        Put16(directory, (3 << 8) | 63); // made on Unix, by the 6.3 format
        Put16(directory, 20);
        Put16(directory, flags);
        Put16(directory, method);
        Put16(directory, dosTime);
        Put16(directory, dosDate);
        Put32(directory, src.crc);
        Put32(directory, quint32(stored));
        Put32(directory, quint32(src.size));
        Put16(directory, quint32(e->name.size()));
        Put16(directory, 0); // extra
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        Put32(directory, 0100666u << 16);
        Put32(directory, quint32(offset));
        directory += e->name;
        report(ZipProgressKind::BytesDone, src.size);
        // The disk writes while the rest is made.
        if (const qint64 at = out.pos(); !scratch && at - started >= kWriteOutStep && out.flush()) {
            (void)::sync_file_range(out.handle(), started, at - started, SYNC_FILE_RANGE_WRITE);
            started = at;
        }
    }
    const qint64 directoryAt = out.pos();
    const qint64 directorySize = directory.size();
    Put32(directory, 0x06054b50);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, quint32(own_.size()));
    Put16(directory, quint32(own_.size()));
    Put32(directory, quint32(directorySize));
    Put32(directory, quint32(directoryAt));
    Put16(directory, quint32(comment_.size()));
    directory += comment_;
    write(directory.constData(), directory.size());
    ThrowIfCancelled();
    if (readBack) {
        for (const auto &[name, at] : readBack->Finish()) {
            const auto w = storedFixes_->written.find(QString::fromUtf8(name));
            if (w != storedFixes_->written.end())
                w->readBackAt = at;
        }
        readBack.reset();
    }
    const bool checked =
        !storedFixes_->check || CheckWhileFlushing(out, temp, storedFixes_->check, !scratch);
    // What was read back holds only for this check.
    for (ZipWrittenEntry &w : storedFixes_->written)
        w.readBackAt = -1;
    if (!checked)
        fail(Tr("Cannot write the archive"));
    if (!CommitAtomicTemp(out, temp, target, &error))
        throw EZipError(error);
    temp.clear();
    zip_discard(za_);
    za_ = nullptr;
    if (progress_)
        Report(ZipProgressKind::End, 0);
    return true;
}

namespace {

// The byte an encryption header ends with when its entry has a data
// descriptor: the high byte of the DOS modification time, which libzip
// gives back as local time.
quint8 DosTimeCheckByte(time_t mtime) {
    struct tm local {};
    if (!localtime_r(&mtime, &local))
        return 0;
    return quint8((local.tm_hour << 3) | (local.tm_min >> 3));
}

} // namespace

// One entry being decoded: libzip hands over its stored bytes a block at a
// time; each block is deciphered (with the blocks of other entries, see
// DecodeTogether), then inflated, counted and checked. Raises EZipError.
class ZipArchive::EntryDecoder {
public:
    EntryDecoder(ZipArchive &archive, qint64 index, const QByteArray &password, Sink sink, char *into = nullptr)
        : archive_(archive), index_(index), sink_(std::move(sink)), into_(into) {
        e_ = archive.Entry(index);
        if (e_.size > archive.limits_.maxEntrySize)
            throw EZipError(Tr("The entry %1 of %2 is too large.").arg(e_.name, archive.fileName_));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.Handle(), zip_uint64_t(index), 0, &st) != 0)
            archive.Fail(Tr("Cannot read entry %1").arg(index));
        if (e_.encrypted && password.isEmpty())
            throw EZipError(Damaged(ZIP_ER_NOPASSWD));
        file_.reset(zip_fopen_index(archive.Handle(), zip_uint64_t(index), ZIP_FL_ENCRYPTED));
        if (!file_)
            archive.Fail(Tr("Cannot open the entry %1").arg(e_.name));
        rawLeft_ = e_.compressedSize;
        if (e_.encrypted) {
            std::array<quint8, kCipherHeaderSize> header{};
            if (rawLeft_ < kCipherHeaderSize ||
                ReadRaw(reinterpret_cast<char *>(header.data()), kCipherHeaderSize) != kCipherHeaderSize)
                throw EZipError(Damaged(ZIP_ER_EOF));
            rawLeft_ -= kCipherHeaderSize;
            cipher_.emplace(password);
            cipher_->Decrypt(header.data(), header.size());
            // Writers end the header with the checksum's high byte, or with
            // the time's when the entry has a data descriptor; either will
            // do, the checksum decides in the end.
            const quint8 check = header[kCipherHeaderSize - 1];
            if (check != quint8(e_.crc >> 24) && check != DosTimeCheckByte(st.mtime))
                throw EZipError(Damaged(ZIP_ER_WRONGPASSWD));
        }
        // Into a caller's buffer of the declared size the data goes
        // directly; past it, a byte more is asked for to find out whether
        // the entry lies about its size.
        block_.resize(into_ ? 1 : kReadBlock);
        if (e_.stored) {
            if (rawLeft_ > e_.size)
                throw EZipError(Larger());
            if (!into_)
                raw_.resize(kReadBlock);
        } else {
            if (inflateInit2(&zs_.zs, -MAX_WBITS) != Z_OK)
                throw EZipError(Damaged(ZIP_ER_MEMORY));
            zs_.open = true;
            raw_.resize(kReadBlock);
        }
    }
    EntryDecoder(const EntryDecoder &) = delete;
    EntryDecoder &operator=(const EntryDecoder &) = delete;

    bool Ended() const { return ended_; }
    qint64 Index() const { return index_; }
    qint64 Total() const { return total_; }
    TradCipher *Cipher() { return cipher_ ? &*cipher_ : nullptr; }

    // Reads the next block of stored bytes; Block and Size: where it lies
    // (still enciphered), empty when the entry has no more.
    void Next(quint8 *&block, size_t &size) {
        const qint64 want = std::min(kReadBlock, rawLeft_);
        if (want == 0 && !e_.stored)
            throw EZipError(Damaged(ZIP_ER_COMPRESSED_DATA));
        char *at = e_.stored && into_ ? into_ + total_ : raw_.data();
        if (ReadRaw(at, want) != want)
            throw EZipError(Damaged(ZIP_ER_EOF));
        rawLeft_ -= want;
        pending_ = at;
        pendingSize_ = want;
        block = reinterpret_cast<quint8 *>(at);
        size = size_t(want);
    }

    // Takes the block Next gave, now deciphered.
    void Consume() {
        if (e_.stored) {
            Deliver(pending_, pendingSize_);
            ended_ = rawLeft_ == 0;
            return;
        }
        zs_.zs.next_in = reinterpret_cast<Bytef *>(pending_);
        zs_.zs.avail_in = uInt(pendingSize_);
        while (!ended_) {
            const bool direct = into_ != nullptr && total_ < e_.size;
            char *at = direct ? into_ + total_ : block_.data();
            const qint64 room = direct ? std::min(kReadBlock, e_.size - total_) : block_.size();
            zs_.zs.next_out = reinterpret_cast<Bytef *>(at);
            zs_.zs.avail_out = uInt(room);
            const int r = inflate(&zs_.zs, Z_NO_FLUSH);
            const qint64 n = room - qint64(zs_.zs.avail_out);
            if (r == Z_STREAM_END)
                ended_ = true;
            else if (r != Z_OK && r != Z_BUF_ERROR)
                throw EZipError(Damaged(ZIP_ER_COMPRESSED_DATA));
            // Inflating stops at the declared size: more data is a lie, not a bonus.
            if (total_ + n > e_.size)
                throw EZipError(Larger());
            Deliver(at, n);
            if (r == Z_BUF_ERROR || (zs_.zs.avail_in == 0 && zs_.zs.avail_out != 0))
                break;
        }
    }

    // The checks once the entry has ended; returns its size.
    qint64 Finish() {
        if (total_ != e_.size)
            throw EZipError(Tr("The entry %1 of %2 is shorter than declared.").arg(e_.name, archive_.fileName_));
        if (crc_ != e_.crc)
            throw EZipError(Damaged(ZIP_ER_CRC));
        return total_;
    }

private:
    QString Damaged(int code) const {
        return Tr("The entry %1 of %2 is damaged or the password is wrong: %3")
            .arg(e_.name, archive_.fileName_, LibzipMessage(code));
    }
    QString Larger() const {
        return Tr("The entry %1 of %2 is larger than declared.").arg(e_.name, archive_.fileName_);
    }
    // Exactly N stored bytes, fewer only at their end; -1 on an error.
    qint64 ReadRaw(char *to, qint64 n) {
        qint64 got = 0;
        while (got < n) {
            const zip_int64_t r = zip_fread(file_.get(), to + got, zip_uint64_t(n - got));
            if (r < 0)
                return -1;
            if (r == 0)
                break;
            got += r;
        }
        return got;
    }
    void Deliver(const char *at, qint64 n) {
        crc_ = Crc32(crc_, at, n);
        total_ += n;
        if (sink_)
            sink_(at, n);
    }

    ZipArchive &archive_;
    qint64 index_;
    Sink sink_;
    char *into_;
    ZipEntry e_;
    // Members that clean up after themselves: the constructor may throw.
    struct FileCloser {
        void operator()(zip_file_t *file) const { zip_fclose(file); }
    };
    struct Inflater {
        z_stream zs{};
        bool open = false;
        ~Inflater() {
            if (open)
                inflateEnd(&zs);
        }
    };
    std::unique_ptr<zip_file_t, FileCloser> file_;
    std::optional<TradCipher> cipher_;
    Inflater zs_;
    QByteArray raw_;
    QByteArray block_;
    char *pending_ = nullptr;
    qint64 pendingSize_ = 0;
    qint64 rawLeft_ = 0;
    qint64 total_ = 0;
    quint32 crc_ = 0;
    bool ended_ = false;
};

bool ZipArchive::DecodesItself(qint64 index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(Handle(), zip_uint64_t(index), 0, &st) != 0)
        return false;
    const bool plainOrTraditional = !(st.valid & ZIP_STAT_ENCRYPTION_METHOD) ||
                                    st.encryption_method == ZIP_EM_NONE ||
                                    st.encryption_method == ZIP_EM_TRAD_PKWARE;
    return (st.valid & ZIP_STAT_COMP_METHOD) && (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE) &&
           plainOrTraditional;
}

void ZipArchive::DecodeTogether(const std::function<std::unique_ptr<EntryDecoder>()> &next,
                                const std::function<void(EntryDecoder &)> &onEnd, size_t together) {
    constexpr size_t kTogether = 4;
    together = std::clamp<size_t>(together, 1, kTogether);
    std::vector<std::unique_ptr<EntryDecoder>> active;
    bool more = true;
    for (;;) {
        while (more && active.size() < together) {
            std::unique_ptr<EntryDecoder> d = next();
            if (d)
                active.push_back(std::move(d));
            else
                more = false;
        }
        if (active.empty())
            return;
        TradCipher *ciphers[kTogether];
        quint8 *blocks[kTogether];
        size_t sizes[kTogether];
        size_t count = 0, common = SIZE_MAX;
        for (const auto &d : active) {
            quint8 *block = nullptr;
            size_t size = 0;
            d->Next(block, size);
            if (TradCipher *c = d->Cipher()) {
                ciphers[count] = c;
                blocks[count] = block;
                sizes[count] = size;
                common = std::min(common, size);
                ++count;
            }
        }
        switch (count) {
        case 4: DecipherTogether<4>(ciphers, blocks, common); break;
        case 3: DecipherTogether<3>(ciphers, blocks, common); break;
        case 2: DecipherTogether<2>(ciphers, blocks, common); break;
        case 1: DecipherTogether<1>(ciphers, blocks, common); break;
        default: break;
        }
        for (size_t s = 0; s < count; ++s)
            ciphers[s]->Decrypt(blocks[s] + common, sizes[s] - common);
        for (auto &d : active) {
            d->Consume();
            if (d->Ended()) {
                d->Finish();
                onEnd(*d);
                d.reset();
            }
        }
        active.erase(std::remove(active.begin(), active.end(), nullptr), active.end());
    }
}

qint64 ZipArchive::ReadEntryTo(qint64 index, const QByteArray &password, const Sink &sink, char *into) {
    CheckPassword(password, fileName_);
    const ZipEntry e = Entry(index);
    if (e.size > limits_.maxEntrySize)
        throw EZipError(Tr("The entry %1 of %2 is too large.").arg(e.name, fileName_));
    // libzip leaks a little when it opens an entry it cannot decode: refuse those first.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(Handle(), zip_uint64_t(index), 0, &st) != 0 ||
        ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) ||
        ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
         !zip_encryption_method_supported(st.encryption_method, 0)))
        throw EZipError(Tr("The entry %1 of %2 uses a method that cannot be read.").arg(e.name, fileName_));
    if (DecodesItself(index)) {
        qint64 total = 0;
        bool given = false;
        DecodeTogether(
            [&]() -> std::unique_ptr<EntryDecoder> {
                if (std::exchange(given, true))
                    return nullptr;
                return std::make_unique<EntryDecoder>(*this, index, password, sink, into);
            },
            [&](EntryDecoder &d) { total = d.Total(); });
        return total;
    }
    zip_file_t *file = zip_fopen_index_encrypted(
        Handle(), zip_uint64_t(index), 0, password.isEmpty() ? nullptr : password.constData());
    if (!file)
        Fail(Tr("Cannot open the entry %1").arg(e.name));
    // Into a caller's buffer of the declared size the data goes directly; one
    // byte more is asked for to find out whether the entry lies about it.
    QByteArray block(into ? 1 : kReadBlock, Qt::Uninitialized);
    qint64 total = 0;
    QString failure;
    for (;;) {
        const bool direct = into != nullptr && total < e.size;
        char *at = direct ? into + total : block.data();
        const qint64 want = direct ? std::min(kReadBlock, e.size - total) : block.size();
        const zip_int64_t n = zip_fread(file, at, zip_uint64_t(want));
        if (n < 0) {
            failure = Tr("The entry %1 of %2 is damaged or the password is wrong: %3")
                          .arg(e.name, fileName_, QString::fromUtf8(zip_file_strerror(file)));
            break;
        }
        if (n == 0)
            break;
        total += n;
        // Inflating stops at the declared size: more data is a lie, not a bonus.
        if (total > e.size) {
            failure = Tr("The entry %1 of %2 is larger than declared.").arg(e.name, fileName_);
            break;
        }
        if (sink) {
            try {
                sink(at, n);
            } catch (...) {
                zip_fclose(file);
                throw;
            }
        }
    }
    const int closeCode = zip_fclose(file);
    if (failure.isEmpty() && closeCode != 0)
        failure = Tr("The entry %1 of %2 is damaged: %3").arg(e.name, fileName_, LibzipMessage(closeCode));
    if (failure.isEmpty() && total != e.size)
        failure = Tr("The entry %1 of %2 is shorter than declared.").arg(e.name, fileName_);
    if (!failure.isEmpty())
        throw EZipError(failure);
    return total;
}

QByteArray ZipArchive::ReadEntry(qint64 index, const QByteArray &password) {
    const ZipEntry e = Entry(index);
    if (e.size > std::min(limits_.maxEntrySize, kMaxInMemoryEntry))
        throw EZipError(Tr("The entry %1 of %2 is too large.").arg(e.name, fileName_));
    ExtractBudget budget(ExtractLimitsOf(limits_));
    if (e.size > budget.StartFile(e.compressedSize))
        throw EZipError(budget.Breach(Tr("The entry %1 of %2").arg(e.name, fileName_)));
    // The declared size, once: pages are only taken as the data arrives.
    QByteArray data(e.size, Qt::Uninitialized);
    ReadEntryTo(index, password, {}, data.data());
    return data;
}

void ZipArchive::CheckEntryRanges() {
    if (rangesChecked_)
        return;
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        throw EZipError(Tr("Cannot open the archive %1.").arg(fileName_));
    const std::vector<EntryRange> ranges = ReadEntryRanges(file, EntryCount());
    if (ranges.empty() && EntryCount() > 0)
        throw EZipError(Tr("%1 is not a ZIP archive or is damaged.").arg(fileName_));
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].start < ranges[i - 1].end)
            throw EZipError(Tr("The archive %1 holds entries that share their data; it is not extracted.")
                                .arg(fileName_));
    dataRanges_.assign(ranges.size(), {-1, -1});
    for (const EntryRange &r : ranges)
        if (r.index >= 0 && size_t(r.index) < dataRanges_.size())
            dataRanges_[size_t(r.index)] = {r.data, r.end};
    rangesChecked_ = true;
}

void ZipArchive::TestWrittenEntry(qint64 index, const QByteArray &password, const ZipWrittenEntry &written) {
    const ZipEntry e = Entry(index);
    const auto damaged = [&](int code) {
        return EZipError(Tr("The entry %1 of %2 is damaged or the password is wrong: %3")
                             .arg(e.name, fileName_, LibzipMessage(code)));
    };
    if (!e.encrypted || e.compressedSize != written.size || written.size < kCipherHeaderSize)
        throw damaged(ZIP_ER_INCONS);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(Handle(), zip_uint64_t(index), 0, &st) != 0)
        Fail(Tr("Cannot read entry %1").arg(index));
    struct FileCloser {
        void operator()(zip_file_t *file) const { zip_fclose(file); }
    };
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(Handle(), zip_uint64_t(index), ZIP_FL_ENCRYPTED));
    if (!file)
        Fail(Tr("Cannot open the entry %1").arg(e.name));
    QByteArray block(kReadBlock * 16, Qt::Uninitialized);
    std::array<quint8, kCipherHeaderSize> header{};
    qint64 total = 0;
    quint32 crc = 0;
    // The directory's compressed size, which equals the written size.
    while (total < written.size) {
        ThrowIfCancelled();
        const qint64 want = std::min<qint64>(block.size(), written.size - total);
        const zip_int64_t n = zip_fread(file.get(), block.data(), zip_uint64_t(want));
        if (n <= 0)
            throw damaged(n < 0 ? ZIP_ER_READ : ZIP_ER_EOF);
        if (total < kCipherHeaderSize)
            std::memcpy(header.data() + total, block.constData(), size_t(std::min<qint64>(n, kCipherHeaderSize - total)));
        crc = Crc32(crc, block.constData(), n);
        total += n;
    }
    CheckWrittenSum(e, crc, header.data(), st.mtime, password, written);
}

void ZipArchive::CheckWrittenSum(const ZipEntry &e, quint32 crc, const quint8 *header, time_t mtime,
                                 const QByteArray &password, const ZipWrittenEntry &written) const {
    const auto damaged = [&](int code) {
        return EZipError(Tr("The entry %1 of %2 is damaged or the password is wrong: %3")
                             .arg(e.name, fileName_, LibzipMessage(code)));
    };
    if (crc != written.crc)
        throw damaged(ZIP_ER_CRC);
    // The header tells whether the password is the one it was written with.
    std::array<quint8, kCipherHeaderSize> plain{};
    std::memcpy(plain.data(), header, plain.size());
    TradCipher cipher(password);
    cipher.Decrypt(plain.data(), plain.size());
    const quint8 check = plain[kCipherHeaderSize - 1];
    if (check != quint8(e.crc >> 24) && check != DosTimeCheckByte(mtime))
        throw damaged(ZIP_ER_WRONGPASSWD);
}

void ZipArchive::SetCommitCheck(ZipCommitCheck check) {
    if (!storedFixes_)
        throw EZipError(Tr("The archive %1 is open for reading only.").arg(fileName_));
    storedFixes_->check = std::move(check);
}

ZipWrittenEntries ZipArchive::Written() const { return storedFixes_ ? storedFixes_->written : ZipWrittenEntries(); }

void ZipArchive::Test(const QByteArray &password, const ZipWrittenEntries *written) {
    const QList<ZipEntry> entries = Entries();
    CheckEntryRanges();
    qint64 total = 0;
    for (const ZipEntry &e : entries)
        total += e.size;
    if (total > limits_.maxTotalSize)
        throw EZipError(Tr("The archive %1 unpacks to more than allowed.").arg(fileName_));
    CheckPassword(password, fileName_);
    // Small entries, and always the smallest one with data, are deciphered in full
    // all the same: the password is proven by a checksum, not by the one
    // byte of an encryption header.
    constexpr qint64 kWrittenCheckMin = 256 * 1024;
    qint64 smallest = -1;
    for (qint64 i = 0; i < entries.size(); ++i)
        if (entries[i].size > 0 && (smallest < 0 || entries[i].compressedSize < entries[smallest].compressedSize))
            smallest = i;
    // The entries checked against what was written are only read and
    // summed: a few threads do that, each with a handle of its own, while
    // this one deciphers the rest.
    std::vector<std::pair<qint64, ZipWrittenEntry>> asWritten;
    std::vector<qint64> decoded;
    qint64 asWrittenBytes = 0;
    for (qint64 i = 0; i < entries.size(); ++i) {
        const auto w = written ? written->constFind(entries[i].name) : ZipWrittenEntries::const_iterator();
        if (written && w != written->cend() && i != smallest && entries[i].compressedSize >= kWrittenCheckMin) {
            asWritten.emplace_back(i, *w);
            asWrittenBytes += entries[i].compressedSize;
        } else {
            decoded.push_back(i);
        }
    }
    // Those are summed straight from the file's pages, mapped once, where
    // the mapping can be had: no copy of hundreds of megabytes, and no
    // handle of libzip's for the threads. What they need of the directory
    // is taken here.
    struct Mapped {
        uchar *at = nullptr;
        size_t size = 0;
        ~Mapped() {
            if (at)
                ::munmap(at, size);
        }
    } mapped;
    struct AsWritten {
        ZipEntry entry;
        time_t mtime = 0;
        qint64 data = -1;
    };
    std::vector<AsWritten> facts;
    // Those the commit read back where the directory places them need only
    // their encryption header.
    std::vector<std::pair<AsWritten, ZipWrittenEntry>> readBack;
    {
        std::vector<std::pair<qint64, ZipWrittenEntry>> toSum;
        for (const auto &[index, w] : asWritten) {
            const auto range = size_t(index) < dataRanges_.size()
                                   ? dataRanges_[size_t(index)]
                                   : std::pair<qint64, qint64>(-1, -1);
            if (w.readBackAt < 0 || range.first != w.readBackAt ||
                range.second - range.first != w.size) {
                toSum.emplace_back(index, w);
                continue;
            }
            zip_stat_t zs;
            zip_stat_init(&zs);
            if (zip_stat_index(Handle(), zip_uint64_t(index), 0, &zs) != 0)
                Fail(Tr("Cannot read entry %1").arg(index));
            readBack.push_back({{entries[index], zs.mtime, range.first}, w});
            asWrittenBytes -= entries[index].compressedSize;
        }
        asWritten = std::move(toSum);
    }
    if (!readBack.empty()) {
        QFile in(fileName_);
        if (!in.open(QIODevice::ReadOnly))
            throw EZipError(Tr("Cannot open the archive %1.").arg(fileName_));
        for (const auto &[f, w] : readBack) {
            ThrowIfCancelled();
            std::array<quint8, kCipherHeaderSize> header{};
            if (!f.entry.encrypted || f.entry.compressedSize != w.size ||
                w.size < kCipherHeaderSize || !in.seek(f.data) ||
                in.read(reinterpret_cast<char *>(header.data()), kCipherHeaderSize) !=
                    kCipherHeaderSize)
                throw EZipError(Tr("The entry %1 of %2 is damaged or the password is wrong: %3")
                                    .arg(f.entry.name, fileName_, LibzipMessage(ZIP_ER_INCONS)));
            CheckWrittenSum(f.entry, w.crc, header.data(), f.mtime, password, w);
        }
    }
    if (!asWritten.empty()) {
        const int fd = ::open(QFile::encodeName(fileName_).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
            void *m = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
            if (m != MAP_FAILED) {
                mapped.at = static_cast<uchar *>(m);
                mapped.size = size_t(st.st_size);
            }
        }
        if (fd >= 0)
            ::close(fd);
        for (const auto &[index, w] : asWritten) {
            zip_stat_t zs;
            zip_stat_init(&zs);
            if (zip_stat_index(Handle(), zip_uint64_t(index), 0, &zs) != 0)
                Fail(Tr("Cannot read entry %1").arg(index));
            const auto range = size_t(index) < dataRanges_.size() ? dataRanges_[size_t(index)]
                                                                  : std::pair<qint64, qint64>(-1, -1);
            facts.push_back({entries[index], zs.mtime, range.second - range.first == w.size ? range.first : -1});
        }
    }
    // Other threads share the work, each with a handle of its own: the
    // entries deciphered in full first, then those summed as written.
    constexpr qint64 kThreadedTestMin = 32 << 20;
    constexpr size_t kThreadedDecodeMin = 64;
    const unsigned threads = (asWrittenBytes >= kThreadedTestMin && asWritten.size() >= 8) ||
                                     decoded.size() >= kThreadedDecodeMin
                                 ? std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1
                                 : 0;
    std::atomic<size_t> nextDecoded{0}, nextWritten{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::exception_ptr failure;
    // Every thread counts the bytes of the entries it has checked; this
    // one passes them on as its own entries end.
    std::atomic<qint64> doneBytes{0};
    qint64 reported = 0;
    const auto checked = [&](const ZipArchive &from, qint64 index) {
        doneBytes += entries[index].size;
        if (&from != this || !progress_)
            return;
        const qint64 now = doneBytes;
        if (now > reported)
            Report(ZipProgressKind::BytesDone, now - reported);
        reported = now;
    };
    if (progress_)
        Report(ZipProgressKind::TotalSize, total);
    const auto failed = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure)
            failure = std::current_exception();
        stop = true;
    };
    const auto decodeShare = [&](ZipArchive &from) {
        try {
            from.DecodeTogether(
                [&]() -> std::unique_ptr<EntryDecoder> {
                    for (size_t at; !stop && (at = nextDecoded++) < decoded.size();) {
                        ThrowIfCancelled();
                        const qint64 index = decoded[at];
                        if (from.DecodesItself(index))
                            return std::make_unique<EntryDecoder>(from, index, password, Sink{});
                        from.ReadEntryTo(index, password, {});
                        checked(from, index);
                    }
                    return nullptr;
                },
                [&](EntryDecoder &d) { checked(from, d.Index()); });
        } catch (...) {
            failed();
        }
    };
    const auto checkWritten = [&](ZipArchive &from) {
        try {
            for (size_t at; !stop && (at = nextWritten++) < asWritten.size();) {
                ThrowIfCancelled();
                const AsWritten &f = facts[at];
                const ZipWrittenEntry &w = asWritten[at].second;
                if (mapped.at && f.data >= 0 && f.entry.encrypted && f.entry.compressedSize == w.size &&
                    w.size >= kCipherHeaderSize && quint64(f.data + w.size) <= mapped.size) {
                    const uchar *bytes = mapped.at + f.data;
                    CheckWrittenSum(f.entry, Crc32(0, reinterpret_cast<const char *>(bytes), w.size), bytes,
                                    f.mtime, password, w);
                } else {
                    from.TestWrittenEntry(asWritten[at].first, password, w);
                }
                checked(from, asWritten[at].first);
            }
        } catch (...) {
            failed();
        }
    };
    std::vector<std::thread> pool;
    const auto joinAll = [&] {
        for (std::thread &t : pool)
            t.join();
        pool.clear();
    };
    try {
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                try {
                    ZipArchive from(fileName_, OpenMode::Read);
                    from.SetLimits(limits_);
                    decodeShare(from);
                    checkWritten(from);
                } catch (...) {
                    failed();
                }
            });
        decodeShare(*this);
        checkWritten(*this);
    } catch (...) {
        stop = true;
        joinAll();
        throw;
    }
    joinAll();
    if (failure)
        std::rethrow_exception(failure);
    if (progress_) {
        const qint64 now = doneBytes;
        if (now > reported)
            Report(ZipProgressKind::BytesDone, now - reported);
        Report(ZipProgressKind::End, 0);
    }
}

// An entry Extract writes: where it goes, and what the directory declared
// when the extraction was planned (a second handle on the archive must
// find the same).
struct ZipPlanned {
    qint64 index;
    QString relative;
    bool isFolder;
    QString name;
    qint64 size;
    quint32 crc;
};

std::vector<ZipPlanned> ZipArchive::PlanExtract(const QString &folder, const ZipExtractOptions &options,
                                                const QList<ZipEntry> &entries, bool &clash) {
    std::vector<ZipPlanned> plan = PlanEntries(options, entries, clash);
    if (!QDir().mkpath(folder))
        throw EZipError(Tr("Cannot create the folder %1.").arg(folder));
    return plan;
}

std::vector<ZipPlanned> ZipArchive::PlanEntries(const ZipExtractOptions &options, const QList<ZipEntry> &entries,
                                                bool &clash) {
    using Planned = ZipPlanned;
    CheckEntryRanges();
    const QRegularExpression mask =
        options.mask.isEmpty() ? QRegularExpression() : WildcardToRegex(options.mask);
    std::vector<Planned> plan;
    ExtractBudget budget(ExtractLimitsOf(limits_));
    for (qint64 i = 0; i < entries.size(); ++i) {
        const ZipEntry &e = entries[i];
        if (!options.mask.isEmpty() && !mask.match(Slashed(e.name)).hasMatch())
            continue;
        if (e.isLink)
            throw EZipError(Tr("The archive %1 holds a link (%2); it is not extracted.")
                                .arg(fileName_, e.name));
        if (e.isFolder && !options.keepFolders)
            continue;
        const QString relative =
            options.keepFolders ? SafeRelativePath(e.name) : SafeBaseName(e.name);
        if (relative.isEmpty())
            throw EZipError(Tr("The archive %1 holds an unsafe name (%2); it is not extracted.")
                                .arg(fileName_, e.name));
        // Declared sizes are what inflating may reach: the budget sees them
        // all before anything is written.
        if (!e.isFolder) {
            if (e.size > budget.StartFile(e.compressedSize))
                throw EZipError(budget.Breach(Tr("The archive %1").arg(fileName_)));
            budget.EndFile(e.size);
        }
        plan.push_back({i, relative, e.isFolder, e.name, e.size, e.crc});
    }
    ThrowIfCancelled();
    // Several files are written at once (see DecodeTogether), unless two
    // entries would land on the same file: then one after the other, so
    // the later one wins (or is skipped) as it always did.
    QSet<QString> targets;
    clash = false;
    for (const Planned &p : plan) {
        if (p.isFolder)
            continue;
        clash = clash || targets.contains(p.relative);
        targets.insert(p.relative);
    }
    CheckPassword(options.password, fileName_);
    return plan;
}

void ZipArchive::CheckExtract(const ZipExtractOptions &options) {
    bool clash = false;
    PlanEntries(options, Entries(), clash);
}

QStringList ZipArchive::Extract(const QString &folder, const ZipExtractOptions &options) {
    using Planned = ZipPlanned;
    const QList<ZipEntry> entries = Entries();
    bool clash = false;
    const std::vector<Planned> plan = PlanExtract(folder, options, entries, clash);
    if (progress_) {
        qint64 total = 0;
        for (const Planned &p : plan)
            total += p.isFolder ? 0 : entries[p.index].size;
        Report(ZipProgressKind::TotalSize, total);
    }
    qint64 planned = 0;
    for (const Planned &p : plan)
        planned += p.isFolder ? 0 : entries[p.index].size;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;
    if (!clash && threads > 1 && planned >= kThreadedExtractMin && plan.size() >= 8) {
        // Large extractions decode on several threads, each with a handle
        // of its own on the archive (libzip's handles are not shared
        // between threads) and four entries at a time (DecodeTogether);
        // this thread passes their progress on and waits. The files are
        // brought in together at the end, as below.
        std::vector<std::unique_ptr<ZipArchive>> handles;
        for (unsigned t = 0; t < threads; ++t) {
            handles.push_back(std::make_unique<ZipArchive>(fileName_, OpenMode::Read));
            handles.back()->SetLimits(limits_);
        }
        struct Stopped {}; // another thread failed
        std::mutex mutex;
        std::condition_variable ended;
        std::vector<std::unique_ptr<AtomicFile>> finished;
        std::exception_ptr failure;
        std::atomic<size_t> nextPlan{0};
        std::atomic<qint64> doneBytes{0};
        std::atomic<bool> stop{false};
        unsigned running = 0;
        const auto work = [&](ZipArchive &from) {
            struct Writing {
                QString target;
                std::unique_ptr<AtomicFile> out;
            };
            std::map<qint64, Writing> open;
            const auto done = [&](qint64 index, Writing &w) {
                if (!w.out->finishWriting())
                    throw EZipError(Tr("Cannot write %1: %2").arg(w.target, w.out->errorString()));
                std::lock_guard<std::mutex> lock(mutex);
                finished.push_back(std::move(w.out));
                doneBytes += entries[index].size;
            };
            try {
                from.DecodeTogether(
                    [&]() -> std::unique_ptr<EntryDecoder> {
                        for (;;) {
                            if (stop)
                                throw Stopped{};
                            ThrowIfCancelled();
                            const size_t at = nextPlan++;
                            if (at >= plan.size())
                                return nullptr;
                            const Planned &p = plan[at];
                            const QString target = SafeTargetPath(folder, p.relative);
                            if (target.isEmpty())
                                throw EZipError(Tr("The entry %1 of %2 would land outside %3.")
                                                    .arg(p.relative, fileName_, folder));
                            if (p.isFolder) {
                                if (!QDir().mkpath(target))
                                    throw EZipError(Tr("Cannot create the folder %1.").arg(target));
                                continue;
                            }
                            if (!options.overwrite && QFileInfo::exists(target)) {
                                doneBytes += entries[p.index].size;
                                continue;
                            }
                            const QString parent = QFileInfo(target).path();
                            if (!QDir().mkpath(parent) || SafeTargetPath(folder, p.relative) != target)
                                throw EZipError(Tr("Cannot create the folder %1.").arg(parent));
                            Writing w{target, std::make_unique<AtomicFile>(target)};
                            if (!w.out->open(QIODevice::WriteOnly))
                                throw EZipError(Tr("Cannot write %1: %2").arg(target, w.out->errorString()));
                            AtomicFile *file = w.out.get();
                            Sink sink = [this, file, target, &stop](const char *bytes, qint64 n) {
                                if (stop)
                                    throw Stopped{};
                                ThrowIfCancelled();
                                if (file->write(bytes, n) != n)
                                    throw EZipError(Tr("Cannot write %1: %2").arg(target, file->errorString()));
                            };
                            if (!from.DecodesItself(p.index)) {
                                from.ReadEntryTo(p.index, options.password, sink);
                                done(p.index, w);
                                continue;
                            }
                            auto decoder = std::make_unique<EntryDecoder>(from, p.index, options.password, sink);
                            open[p.index] = std::move(w);
                            return decoder;
                        }
                    },
                    [&](EntryDecoder &d) {
                        const auto it = open.find(d.Index());
                        done(d.Index(), it->second);
                        open.erase(it);
                    });
            } catch (const Stopped &) {
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
            }
            open.clear();
            {
                std::lock_guard<std::mutex> lock(mutex);
                --running;
            }
            ended.notify_all();
        };
        std::vector<std::thread> pool;
        const auto joinAll = [&] {
            for (std::thread &t : pool)
                t.join();
            pool.clear();
        };
        qint64 reported = 0;
        const auto reportDone = [&] {
            const qint64 now = doneBytes;
            if (now > reported) {
                Report(ZipProgressKind::BytesDone, now - reported);
                reported = now;
            }
        };
        QStringList written;
        try {
            for (const auto &h : handles) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++running;
                }
                ZipArchive *from = h.get();
                try {
                    pool.emplace_back([&work, from] { work(*from); });
                } catch (...) {
                    std::lock_guard<std::mutex> lock(mutex);
                    --running;
                    throw;
                }
            }
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    if (ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; }))
                        break;
                }
                reportDone();
            }
            joinAll();
            if (failure)
                std::rethrow_exception(failure);
            reportDone();
            ThrowIfCancelled();
            CommitExtracted(finished, written);
        } catch (...) {
            stop = true;
            joinAll();
            finished.clear();
            for (const QString &file : written)
                QFile::remove(file);
            throw;
        }
        Report(ZipProgressKind::End, 0);
        return written;
    }
    QStringList written = ExtractPlanned(folder, options, entries, plan, clash ? 1 : 4);
    Report(ZipProgressKind::End, 0);
    return written;
}

QStringList ZipArchive::ExtractPlanned(const QString &folder, const ZipExtractOptions &options,
                                       const QList<ZipEntry> &entries, const std::vector<ZipPlanned> &plan,
                                       size_t together) {
    using Planned = ZipPlanned;
    // Every file goes to a temporary file first; once all are written they
    // are flushed to disk together and renamed into place (one flush for
    // the lot instead of two per file). A failure before that leaves the
    // folder as it was; one during the renames takes back those done.
    struct Writing {
        QString target;
        std::unique_ptr<AtomicFile> out;
    };
    std::map<qint64, Writing> open;
    std::vector<std::unique_ptr<AtomicFile>> finished;
    QSet<QString> pending; // targets written by this call, not yet in place
    QStringList written;
    const auto done = [&](qint64 index, Writing &w) {
        if (!w.out->finishWriting())
            throw EZipError(Tr("Cannot write %1: %2").arg(w.target, w.out->errorString()));
        finished.push_back(std::move(w.out));
        Report(ZipProgressKind::BytesDone, entries[index].size);
    };
    try {
        size_t at = 0;
        DecodeTogether(
            [&]() -> std::unique_ptr<EntryDecoder> {
                while (at < plan.size()) {
                    const Planned &p = plan[at++];
                    ThrowIfCancelled();
                    const QString target = SafeTargetPath(folder, p.relative);
                    if (target.isEmpty())
                        throw EZipError(Tr("The entry %1 of %2 would land outside %3.")
                                            .arg(p.relative, fileName_, folder));
                    if (p.isFolder) {
                        if (!QDir().mkpath(target))
                            throw EZipError(Tr("Cannot create the folder %1.").arg(target));
                        continue;
                    }
                    if (!options.overwrite && (pending.contains(target) || QFileInfo::exists(target))) {
                        Report(ZipProgressKind::BytesDone, entries[p.index].size);
                        continue;
                    }
                    const QString parent = QFileInfo(target).path();
                    if (!QDir().mkpath(parent) || SafeTargetPath(folder, p.relative) != target)
                        throw EZipError(Tr("Cannot create the folder %1.").arg(parent));
                    pending.insert(target);
                    Writing w{target, std::make_unique<AtomicFile>(target)};
                    if (!w.out->open(QIODevice::WriteOnly))
                        throw EZipError(Tr("Cannot write %1: %2").arg(target, w.out->errorString()));
                    AtomicFile *file = w.out.get();
                    Sink sink = [this, file, target](const char *bytes, qint64 n) {
                        ThrowIfCancelled();
                        if (file->write(bytes, n) != n)
                            throw EZipError(Tr("Cannot write %1: %2").arg(target, file->errorString()));
                    };
                    if (!DecodesItself(p.index)) {
                        ReadEntryTo(p.index, options.password, sink);
                        done(p.index, w);
                        continue;
                    }
                    auto decoder = std::make_unique<EntryDecoder>(*this, p.index, options.password, sink);
                    open[p.index] = std::move(w);
                    return decoder;
                }
                return nullptr;
            },
            [&](EntryDecoder &d) {
                const auto it = open.find(d.Index());
                done(d.Index(), it->second);
                open.erase(it);
            },
            together);
        ThrowIfCancelled();
        CommitExtracted(finished, written);
    } catch (...) {
        open.clear();
        finished.clear();
        for (const QString &file : written)
            QFile::remove(file);
        throw;
    }
    return written;
}

struct ZipLateExtraction::Work {
    QString folder;
    ZipExtractOptions options;
    QHash<QString, ZipPlanned> byRelative;
};

std::unique_ptr<ZipLateExtraction> ZipArchive::ExtractLater(const QString &folder, const ZipExtractOptions &options,
                                                             const std::function<bool(const ZipEntry &)> &later) {
    const QList<ZipEntry> entries = Entries();
    bool clash = false;
    const std::vector<ZipPlanned> plan = PlanExtract(folder, options, entries, clash);
    std::vector<ZipPlanned> now, late;
    for (const ZipPlanned &p : plan) {
        const bool deferred = !clash && options.overwrite && !p.isFolder && later && later(entries[p.index]);
        (deferred ? late : now).push_back(p);
    }
    // The small files first: whatever shows the folder's contents reads its
    // small files (caches, previews) long before a large original, and a
    // reader's wait ends behind batches of small files sooner.
    std::stable_sort(late.begin(), late.end(),
                     [](const ZipPlanned &a, const ZipPlanned &b) { return a.size < b.size; });
    std::unique_ptr<ZipLateExtraction> result;
    if (!late.empty()) {
        auto work = std::make_shared<ZipLateExtraction::Work>();
        work->folder = folder;
        work->options = options;
        QStringList relatives;
        for (const ZipPlanned &p : late) {
            relatives << p.relative;
            work->byRelative.insert(p.relative, p);
        }
        result.reset(new ZipLateExtraction(folder, relatives));
        result->work_ = std::move(work);
        // Each thread reads through a handle of its own (see Extract).
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;
        for (unsigned t = 0; t < threads; ++t) {
            result->handles_.push_back(std::make_unique<ZipArchive>(fileName_, OpenMode::Read));
            result->handles_.back()->SetLimits(limits_);
        }
    }
    if (progress_) {
        qint64 total = 0;
        for (const ZipPlanned &p : now)
            total += p.isFolder ? 0 : entries[p.index].size;
        Report(ZipProgressKind::TotalSize, total);
    }
    ExtractPlanned(folder, options, entries, now, clash ? 1 : 4);
    Report(ZipProgressKind::End, 0);
    if (result) {
        ZipLateExtraction *self = result.get();
        self->entries_.resize(self->handles_.size());
        self->Start(
            int(self->handles_.size()), [self](int thread, const QStringList &batch) { self->Write(thread, batch); },
            [self] {
                for (const std::unique_ptr<ZipArchive> &h : self->handles_)
                    h->SetCancel(true);
            });
    }
    return result;
}

void ZipLateExtraction::Write(int thread, const QStringList &batch) {
    ZipArchive &from = *handles_[size_t(thread)];
    QList<ZipEntry> &entries = entries_[size_t(thread)];
    if (entries.isEmpty())
        entries = from.Entries();
    std::vector<ZipPlanned> planned;
    for (const QString &r : batch) {
        const ZipPlanned &p = *work_->byRelative.constFind(r);
        // The plan's checks hold for what this handle reads only when it
        // finds the entries the plan saw.
        if (p.index >= entries.size() || entries[p.index].name != p.name || entries[p.index].size != p.size ||
            entries[p.index].crc != p.crc)
            throw EZipError(Tr("The archive %1 changed while it was read.").arg(from.FileName()));
        planned.push_back(p);
    }
    from.ExtractPlanned(work_->folder, work_->options, entries, planned, 4);
}

ZipLateExtraction::~ZipLateExtraction() { End(Tr("The extraction into %1 was stopped.").arg(Pending().Folder())); }
