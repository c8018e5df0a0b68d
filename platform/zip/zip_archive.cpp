#include "platform/zip/zip_archive.h"

#include "platform/files/safe_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <zip.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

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

} // namespace

ZipArchive::ZipArchive(const QString &fileName, OpenMode mode) : fileName_(fileName) {
    int flags = ZIP_RDONLY;
    if (mode == OpenMode::Create)
        flags = ZIP_CREATE | ZIP_TRUNCATE;
    else if (mode == OpenMode::Modify)
        flags = ZIP_CREATE;
    writable_ = mode != OpenMode::Read;
    if (mode == OpenMode::Read && !QFileInfo(fileName).isFile())
        throw EZipError(Tr("Cannot open the archive %1.").arg(fileName));
    int code = 0;
    za_ = zip_open(QFile::encodeName(fileName).constData(), flags, &code);
    if (!za_) {
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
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
    QFile probe(sourceFile);
    if (!QFileInfo(sourceFile).isFile() || !probe.open(QIODevice::ReadOnly))
        throw EZipError(Tr("Cannot read %1 to add it to %2.").arg(sourceFile, fileName_));
    probe.close();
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
    AddSource(source, entryName, password, method);
}

void ZipArchive::AddData(const QByteArray &data, const QString &entryName,
                         const QByteArray &password, ZipMethod method) {
    if (!writable_)
        throw EZipError(Tr("The archive %1 is open for reading only.").arg(fileName_));
    CheckPassword(password, fileName_);
    // libzip reads the bytes only on commit: it gets its own copy to free.
    void *copy = std::malloc(size_t(std::max<qsizetype>(data.size(), 1)));
    if (!copy)
        throw EZipError(Tr("Out of memory while adding %1.").arg(entryName));
    if (!data.isEmpty())
        std::memcpy(copy, data.constData(), size_t(data.size()));
    zip_source_t *source = zip_source_buffer(Handle(), copy, zip_uint64_t(data.size()), 1);
    if (!source) {
        std::free(copy);
        Fail(Tr("Cannot add %1").arg(entryName));
    }
    AddSource(source, entryName, password, method);
}

void ZipArchive::AddSource(zip_source *source, const QString &entryName,
                           const QByteArray &password, ZipMethod method) {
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
    if (!password.isEmpty() && zip_file_set_encryption(za_, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE,
                                                       password.constData()) != 0)
        Fail(Tr("Cannot encrypt %1").arg(entryName));
}

int ZipArchive::AddFolder(const QString &folder, const QByteArray &password,
                          const QStringList &storedSuffixes, bool recursive, bool keepFolders) {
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
        AddFile(file, name, password, store ? ZipMethod::Store : ZipMethod::Deflate);
    }
    return int(files.size());
}

void ZipArchive::Commit() {
    if (!writable_)
        throw EZipError(Tr("The archive %1 is open for reading only.").arg(fileName_));
    if (zip_close(Handle()) != 0)
        Fail(Tr("Cannot write the archive"));
    za_ = nullptr;
}

qint64 ZipArchive::ReadEntryTo(qint64 index, const QByteArray &password,
                               const std::function<void(const char *, qint64)> &sink) {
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
    zip_file_t *file = zip_fopen_index_encrypted(
        Handle(), zip_uint64_t(index), 0, password.isEmpty() ? nullptr : password.constData());
    if (!file)
        Fail(Tr("Cannot open the entry %1").arg(e.name));
    QByteArray block(kReadBlock, Qt::Uninitialized);
    qint64 total = 0;
    QString failure;
    for (;;) {
        const zip_int64_t n = zip_fread(file, block.data(), zip_uint64_t(block.size()));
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
                sink(block.constData(), n);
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
    QByteArray data;
    ReadEntryTo(index, password, [&](const char *bytes, qint64 n) { data.append(bytes, n); });
    return data;
}

void ZipArchive::Test(const QByteArray &password) {
    const QList<ZipEntry> entries = Entries();
    qint64 total = 0;
    for (const ZipEntry &e : entries)
        total += e.size;
    if (total > limits_.maxTotalSize)
        throw EZipError(Tr("The archive %1 unpacks to more than allowed.").arg(fileName_));
    for (qint64 i = 0; i < entries.size(); ++i)
        ReadEntryTo(i, password, {});
}

QStringList ZipArchive::Extract(const QString &folder, const ZipExtractOptions &options) {
    struct Planned {
        qint64 index;
        QString relative;
        bool isFolder;
    };
    const QList<ZipEntry> entries = Entries();
    const QRegularExpression mask =
        options.mask.isEmpty() ? QRegularExpression() : WildcardToRegex(options.mask);
    std::vector<Planned> plan;
    qint64 total = 0;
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
        total += e.size;
        plan.push_back({i, relative, e.isFolder});
    }
    if (total > limits_.maxTotalSize)
        throw EZipError(Tr("The archive %1 unpacks to more than allowed.").arg(fileName_));
    if (!QDir().mkpath(folder))
        throw EZipError(Tr("Cannot create the folder %1.").arg(folder));

    QStringList written;
    for (const Planned &p : plan) {
        const QString target = SafeTargetPath(folder, p.relative);
        if (target.isEmpty())
            throw EZipError(Tr("The entry %1 of %2 would land outside %3.")
                                .arg(p.relative, fileName_, folder));
        if (p.isFolder) {
            if (!QDir().mkpath(target))
                throw EZipError(Tr("Cannot create the folder %1.").arg(target));
            continue;
        }
        if (!options.overwrite && QFileInfo::exists(target))
            continue;
        const QString parent = QFileInfo(target).path();
        if (!QDir().mkpath(parent) || SafeTargetPath(folder, p.relative) != target)
            throw EZipError(Tr("Cannot create the folder %1.").arg(parent));
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw EZipError(Tr("Cannot write %1: %2").arg(target, out.errorString()));
        ReadEntryTo(p.index, options.password, [&](const char *bytes, qint64 n) {
            if (out.write(bytes, n) != n)
                throw EZipError(Tr("Cannot write %1: %2").arg(target, out.errorString()));
        });
        if (!out.commit())
            throw EZipError(Tr("Cannot write %1: %2").arg(target, out.errorString()));
        written << target;
    }
    return written;
}
