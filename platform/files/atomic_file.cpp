#include "platform/files/atomic_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QReadWriteLock>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <map>
#include <system_error>
#include <thread>

namespace {

QString Tr(const char *text) { return QCoreApplication::translate("AtomicFile", text); }

QByteArray Enc(const QString &path) { return QFile::encodeName(path); }

QString SystemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Long enough to tell the files apart, short enough that the temporary name
// stays within the file system's limit of 255 bytes.
constexpr int kNameKept = 60;

const QRegularExpression &TempPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\..*\\.(\\d+)-[0-9a-f]{8}\\.vtmp$"));
    return pattern;
}

// The running process's start, in milliseconds since the epoch (from /proc);
// the first call's time when /proc cannot tell.
qint64 ProcessStartMs() {
    static const qint64 start = [] {
        QFile stat(QStringLiteral("/proc/self/stat"));
        QFile system(QStringLiteral("/proc/stat"));
        if (stat.open(QIODevice::ReadOnly) && system.open(QIODevice::ReadOnly)) {
            // The command name may hold blanks and ')': fields count from the last ')'.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            qint64 boot = -1;
            for (const QByteArray &l : system.readAll().split('\n'))
                if (l.startsWith("btime "))
                    boot = l.mid(6).trimmed().toLongLong();
            bool ok = false;
            const qint64 ticks = fields.value(19).toLongLong(&ok); // field 22 of the whole line
            const long hz = sysconf(_SC_CLK_TCK);
            if (ok && boot > 0 && hz > 0)
                return boot * 1000 + ticks * 1000 / hz;
        }
        return QDateTime::currentMSecsSinceEpoch();
    }();
    return start;
}

bool WriterAlive(qint64 pid) {
    if (pid <= 0 || pid == getpid() || pid > std::numeric_limits<pid_t>::max())
        return false;
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QString AtomicTargetName(const QString &target) {
    QFileInfo info(target);
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops)
        info = QFileInfo(info.symLinkTarget());
    return info.absoluteFilePath();
}

namespace {

QReadWriteLock g_scratchLock;
QHash<QString, QString> g_scratch; // role -> folder, absolute and clean

} // namespace

void SetScratchFolder(const QString &key, const QString &folder) {
    QWriteLocker lock(&g_scratchLock);
    // A placeholder that was never expanded names no folder.
    if (folder.isEmpty() || folder.startsWith(u'{'))
        g_scratch.remove(key);
    else
        g_scratch.insert(key, QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

bool IsScratchPath(const QString &path) {
    if (path.isEmpty())
        return false;
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QReadLocker lock(&g_scratchLock);
    for (const QString &folder : std::as_const(g_scratch))
        if (p.size() > folder.size() && p.startsWith(folder) && p.at(folder.size()) == u'/')
            return true;
    return false;
}

namespace {

// The start of the temporary names beside Target: ".<name>.<pid>-".
QString TempPrefix(const QString &target) {
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName().left(kNameKept) + u'.' +
           QString::number(getpid()) + u'-';
}

QString TempName(const QString &prefix) {
    return prefix + QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')) +
           QStringLiteral(".vtmp");
}

} // namespace

int CreateAtomicTemp(const QString &target, QString &tempName, QString *error) {
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    RemoveStaleAtomicTemps(folder);
    struct stat old {};
    const bool exists = ::stat(Enc(target).constData(), &old) == 0 && S_ISREG(old.st_mode);
    const QString prefix = TempPrefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = TempName(prefix);
        const int fd = ::open(Enc(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            if (error)
                *error = Tr("Cannot create a file beside %1: %2").arg(target, SystemError(errno));
            return -1;
        }
        if (exists)
            (void)fchmod(fd, old.st_mode & 07777);
        tempName = name;
        return fd;
    }
    if (error)
        *error = Tr("Cannot create a file beside %1.").arg(target);
    return -1;
}

bool CommitAtomicTemp(QFile &file, const QString &tempName, const QString &target, QString *error) {
    const auto fail = [&](const QString &reason) {
        if (file.isOpen())
            file.close();
        if (error)
            *error = Tr("Cannot write %1: %2").arg(target, reason);
        return false;
    };
    if (!file.isOpen())
        return fail(Tr("the file is not open"));
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    const bool durable = !IsScratchPath(target);
    while (durable && ::fsync(file.handle()) != 0)
        if (errno != EINTR)
            return fail(SystemError(errno));
    file.close();
    // The new content is in place once renamed; a folder that cannot be
    // flushed (some network file systems) cannot undo that.
    return RenameOverReleasingLater(tempName, target, error);
}

bool RenameOverReleasingLater(const QString &temp, const QString &target, QString *error) {
    // Below this a replaced file is freed quickly enough on the spot.
    constexpr qint64 kReleaseLaterMin = qint64(16) << 20;
    QByteArray kept;
    struct stat st {};
    if (::lstat(Enc(target).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        qint64(st.st_size) >= kReleaseLaterMin) {
        const QString prefix = TempPrefix(target);
        for (int attempt = 0; attempt < 100 && kept.isEmpty(); ++attempt) {
            const QByteArray name = Enc(TempName(prefix));
            if (::link(Enc(target).constData(), name.constData()) == 0)
                kept = name;
            else if (errno != EEXIST)
                break;
        }
    }
    if (::rename(Enc(temp).constData(), Enc(target).constData()) != 0) {
        const int code = errno;
        if (!kept.isEmpty())
            ::unlink(kept.constData());
        if (error)
            *error = Tr("Cannot write %1: %2").arg(target, SystemError(code));
        errno = code;
        return false;
    }
    if (!IsScratchPath(target))
        SyncFolder(QFileInfo(target).absolutePath());
    if (kept.isEmpty())
        return true;
    // The old content has no other name now: freeing its blocks is the
    // slow part, and nothing waits for it.
    try {
        std::thread([kept] { ::unlink(kept.constData()); }).detach();
    } catch (const std::system_error &) {
        ::unlink(kept.constData());
    }
    return true;
}

AtomicFile::AtomicFile(const QString &target) : target_(AtomicTargetName(target)) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::open(OpenMode mode) {
    if (isOpen() || committed_) {
        setErrorString(Tr("The file %1 is already being written.").arg(target_));
        return false;
    }
    cancelled_ = false;
    if (QFileInfo(target_).isDir()) {
        setErrorString(Tr("%1 is a folder.").arg(target_));
        return false;
    }
    QString error;
    const int fd = CreateAtomicTemp(target_, temp_, &error);
    if (fd < 0) {
        setErrorString(error);
        return false;
    }
    if (!QFile::open(fd, (mode & ReadOnly) ? ReadWrite : WriteOnly, AutoCloseHandle)) {
        ::close(fd);
        Discard();
        return false;
    }
    return true;
}

bool AtomicFile::commit() {
    QString error;
    if (finished_ && !cancelled_ && !committed_) {
        if (CommitAtomicFiles({this}, nullptr, &error))
            return true;
        Discard();
        setErrorString(error);
        return false;
    }
    if (!isOpen() || cancelled_)
        error = cancelled_ ? Tr("Writing %1 was cancelled.").arg(target_)
                           : Tr("The file %1 is not open.").arg(target_);
    else if (CommitAtomicTemp(*this, temp_, target_, &error))
        committed_ = true;
    if (committed_)
        return true;
    Discard();
    setErrorString(error);
    return false;
}

void AtomicFile::cancelWriting() {
    cancelled_ = true;
}

bool AtomicFile::finishWriting() {
    if (!isOpen() || cancelled_) {
        setErrorString(cancelled_ ? Tr("Writing %1 was cancelled.").arg(target_)
                                  : Tr("The file %1 is not open.").arg(target_));
        return false;
    }
    if (!flush() || error() != QFileDevice::NoError) {
        const QString reason = errorString();
        Discard();
        setErrorString(Tr("Cannot write %1: %2").arg(target_, reason));
        return false;
    }
    // Start writing it out now; the flush that waits for it comes later.
    if (!IsScratchPath(target_))
        (void)::sync_file_range(handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
    QFile::close();
    finished_ = true;
    return true;
}

bool CommitAtomicFiles(const std::vector<AtomicFile *> &files, QStringList *committed, QString *error) {
    const auto fail = [&](const AtomicFile &f, const QString &reason) {
        if (error)
            *error = Tr("Cannot write %1: %2").arg(f.target_, reason);
        return false;
    };
    // The folders of the temporary files, one per file system; files in
    // the working folders are not flushed (see IsScratchPath).
    QSet<QString> folders;
    std::map<dev_t, QString> systems;
    std::vector<AtomicFile *> durable;
    for (AtomicFile *f : files) {
        struct stat st {};
        if (!f->finished_ || f->committed_ || f->cancelled_ || f->temp_.isEmpty())
            return fail(*f, Tr("the file is not finished"));
        if (::lstat(Enc(f->temp_).constData(), &st) != 0)
            return fail(*f, SystemError(errno));
        if (IsScratchPath(f->target_))
            continue;
        const QString folder = QFileInfo(f->temp_).absolutePath();
        folders.insert(folder);
        systems.emplace(st.st_dev, folder);
        durable.push_back(f);
    }
    // Many files: one flush per file system (where that fails, one per
    // file); a few: one each, which leaves the rest of the disk alone.
    constexpr size_t kFlushEachUpTo = 4;
    bool flushed = durable.size() > kFlushEachUpTo;
    for (auto it = systems.cbegin(); flushed && it != systems.cend(); ++it) {
        const int fd = ::open(Enc(it->second).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        flushed = fd >= 0 && ::syncfs(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    for (size_t i = 0; !flushed && i < durable.size(); ++i) {
        const int fd = ::open(Enc(durable[i]->temp_).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        int rc = fd < 0 ? -1 : 0;
        if (fd >= 0) {
            do
                rc = ::fsync(fd);
            while (rc != 0 && errno == EINTR);
            const int saved = errno;
            ::close(fd);
            errno = saved;
        }
        if (rc != 0)
            return fail(*durable[i], SystemError(errno));
    }
    for (AtomicFile *f : files) {
        if (::rename(Enc(f->temp_).constData(), Enc(f->target_).constData()) != 0)
            return fail(*f, SystemError(errno));
        f->committed_ = true;
        if (committed)
            *committed << f->target_;
    }
    for (const QString &folder : folders)
        SyncFolder(folder);
    return true;
}

bool AtomicFileBatch::Add(const QString &target, const QByteArray &bytes, QString *error) {
    auto file = std::make_unique<AtomicFile>(target);
    if (!file->open(QIODevice::WriteOnly) || file->write(bytes) != bytes.size() || !file->finishWriting()) {
        if (error)
            *error = file->errorString();
        return false;
    }
    files_.push_back(std::move(file));
    targets_ << target;
    return true;
}

bool AtomicFileBatch::AddUnlessSame(const QString &target, const QByteArray &bytes, QString *error,
                                    bool *unchanged) {
    QFile old(target);
    const bool same = old.size() == bytes.size() && old.open(QIODevice::ReadOnly) && old.readAll() == bytes;
    if (unchanged)
        *unchanged = same;
    if (same) {
        targets_ << target;
        return true;
    }
    return Add(target, bytes, error);
}

bool AtomicFileBatch::Commit(QString *error) {
    std::vector<AtomicFile *> files;
    for (const auto &f : files_)
        files.push_back(f.get());
    const bool ok = CommitAtomicFiles(files, nullptr, error);
    files_.clear();
    targets_.clear();
    return ok;
}

void AtomicFile::Discard() {
    if (committed_)
        return;
    if (isOpen())
        QFile::close();
    if (!temp_.isEmpty())
        ::unlink(Enc(temp_).constData());
    temp_.clear();
}

namespace {

// The process's umask, read without setting it: umask() sets it, for a
// moment, for every thread that creates a file meanwhile.
mode_t CurrentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The mode of content written over Target, as AtomicFile gives it.
mode_t ModeWrittenOver(const QString &target) {
    struct stat st {};
    if (::stat(Enc(target).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

// Bytes of From copied to To by the kernel, both from their start: shared
// blocks on a file system that can clone, else copied without passing
// through the program. Stops short (at 0 when nothing) where it is refused.
qint64 CopyInKernel(int from, int to, qint64 size) {
    if (::ioctl(to, FICLONE, from) == 0)
        return size;
    qint64 done = 0;
    while (done < size) {
        loff_t in = done, out = done;
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(size - done), 0);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

std::unique_ptr<AtomicFile> CopyToAtomicFile(const QString &source, const QString &target, struct stat *sourceStat,
                                             bool *stated) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return nullptr;
    auto out = std::make_unique<AtomicFile>(target);
    if (!out->open(QIODevice::WriteOnly))
        return nullptr;
    struct stat st {};
    const bool known = ::fstat(in.handle(), &st) == 0;
    if (sourceStat && known)
        *sourceStat = st;
    if (stated)
        *stated = known;
    if (known && S_ISREG(st.st_mode)) {
        const qint64 done = CopyInKernel(in.handle(), out->handle(), st.st_size);
        // What the kernel did not copy (a file that grew, a refusal) goes
        // the ordinary way from there on.
        if (done > 0 && (!in.seek(done) || !out->seek(done)))
            out->cancelWriting();
    }
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0) {
            out->cancelWriting();
            break;
        }
        if (n == 0)
            break;
        if (out->write(buf.constData(), n) != n)
            break;
    }
    if (!out->finishWriting())
        return nullptr;
    return out;
}

bool MoveIntoPlace(const QString &source, const QString &target, QString *error) {
    const QString to = AtomicTargetName(target);
    const QByteArray from = Enc(source);
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = Tr("Cannot write %1: %2").arg(to, reason);
        return false;
    };
    struct stat st {}, folder {};
    if (::lstat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(Tr("%1 is not a file").arg(source));
    if (QFileInfo(to).isDir())
        return fail(Tr("it is a folder"));
    if (::stat(Enc(QFileInfo(to).absolutePath()).constData(), &folder) != 0)
        return fail(SystemError(errno));
    // Another file system: copied in whole, then the source dropped.
    const auto copyOver = [&] {
        const std::unique_ptr<AtomicFile> copy = CopyToAtomicFile(source, to);
        if (!copy)
            return fail(Tr("it cannot be copied from %1").arg(source));
        if (!copy->commit())
            return fail(copy->errorString());
        ::unlink(from.constData());
        return true;
    };
    if (folder.st_dev != st.st_dev)
        return copyOver();
    // A working file going elsewhere was never flushed: it is before it
    // takes its name.
    if (!IsScratchPath(to)) {
        const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        int rc = -1, code = errno;
        if (fd >= 0) {
            while ((rc = ::fsync(fd)) != 0 && errno == EINTR) {
            }
            code = errno;
            ::close(fd);
        }
        if (rc != 0)
            return fail(SystemError(code));
    }
    if (::chmod(from.constData(), ModeWrittenOver(to)) != 0)
        return fail(SystemError(errno));
    if (RenameOverReleasingLater(source, to, error))
        return true;
    // Two mounts of one file system share its device number, yet the
    // kernel renames only within one mount.
    return errno == EXDEV && copyOver();
}

void RemoveStaleAtomicTemps(const QString &folder) {
    static QMutex mutex;
    static QSet<QString> cleaned;
    const QString key = QDir(folder).absolutePath();
    {
        QMutexLocker lock(&mutex);
        if (cleaned.contains(key))
            return;
        cleaned.insert(key);
    }
    const qint64 start = ProcessStartMs();
    const QStringList names = QDir(key).entryList({QStringLiteral(".*.vtmp")},
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = TempPattern().match(name);
        if (!m.hasMatch())
            continue;
        const QByteArray path = Enc(key + u'/' + name);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000 >= start)
            continue;
        if (!WriterAlive(m.captured(1).toLongLong()))
            ::unlink(path.constData());
    }
}

bool SyncFolder(const QString &folder) {
    const int fd = ::open(Enc(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    ::close(fd);
    return rc == 0;
}
