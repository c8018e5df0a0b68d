#include "platform/cdburn/cd_burner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdint>

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <sys/stat.h>

#include <pthread.h>

// libburn declares itself inside namespace burn for C++; libisofs hands out
// the same C struct burn_source at global scope.
using namespace burn;
using TBurnSource = burn::burn_source;

namespace {

TBurnSource *AsBurnSource(::burn_source *s) { return reinterpret_cast<TBurnSource *>(s); }

constexpr int kBlock = 2048;
// The burner's data cache: 2048 chunks of one block, 4 MiB.
constexpr int kFifoChunks = 2048;

// libburn's own threads (scan, write and the write's fifo) report the drive
// idle a moment before they end, and still post a message on their way out:
// finishing the library or freeing the drive in that moment crashes them.
// They inherit the name of the thread that starts them, so they are started
// under a name of their own and waited for by it.
constexpr char kThreadTag[] = "volumbra-burn";

class TThreadTag {
public:
    TThreadTag() {
        pthread_getname_np(pthread_self(), name_, sizeof name_);
        pthread_setname_np(pthread_self(), kThreadTag);
    }
    ~TThreadTag() { pthread_setname_np(pthread_self(), name_); }
    TThreadTag(const TThreadTag &) = delete;
    TThreadTag &operator=(const TThreadTag &) = delete;

private:
    char name_[16] = {};
};

bool TaggedThreadsRunning() {
    const QString self = QString::number(gettid());
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        if (task == self)
            continue;
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == kThreadTag)
            return true;
    }
    return false;
}

void WaitForLibburnThreads() {
    QElapsedTimer timer;
    timer.start();
    while (TaggedThreadsRunning() && timer.elapsed() < 30000)
        QThread::msleep(2);
}

// libburn and libisofs are process-wide: started by the first burner,
// finished with the last.
std::mutex g_libMutex;
int g_users = 0;
bool g_started = false;

bool AcquireLibraries(QString &error) {
    std::lock_guard<std::mutex> lock(g_libMutex);
    if (g_users == 0) {
        if (!burn_initialize()) {
            error = QStringLiteral("libburn could not start");
            return false;
        }
        if (iso_init() < 0) {
            burn_finish();
            error = QStringLiteral("libisofs could not start");
            return false;
        }
        // Messages are read by the caller, never printed.
        burn_msgs_set_severities(const_cast<char *>("SORRY"), const_cast<char *>("NEVER"),
                                 const_cast<char *>("volumbra"));
        iso_set_msgs_severities(const_cast<char *>("NEVER"), const_cast<char *>("NEVER"),
                                const_cast<char *>("volumbra"));
        g_started = true;
    }
    ++g_users;
    return true;
}

void ReleaseLibraries() {
    std::lock_guard<std::mutex> lock(g_libMutex);
    if (g_users > 0 && --g_users == 0 && g_started) {
        WaitForLibburnThreads();
        iso_finish();
        burn_finish();
        g_started = false;
    }
}

// The newest message libburn queued, for LastError.
QString LibburnMessage() {
    char text[BURN_MSGS_MESSAGE_LEN] = {};
    char severity[80] = {};
    int code = 0, os = 0;
    QString last;
    while (burn_msgs_obtain(const_cast<char *>("ALL"), &code, text, &os, severity) > 0)
        last = QString::fromLocal8Bit(text);
    return last;
}

QString Trimmed(const char *text, size_t size) {
    return QString::fromLatin1(text, int(strnlen(text, size))).trimmed();
}

// A disc read block by block through libburn, for libisofs.
struct DriveSource {
    burn_drive *drive;
};

int SourceOpen(IsoDataSource *) { return 1; }
int SourceClose(IsoDataSource *) { return 1; }
int SourceRead(IsoDataSource *src, uint32_t lba, uint8_t *buffer) {
    auto *s = static_cast<DriveSource *>(src->data);
    off_t count = 0;
    const int r = burn_read_data(s->drive, off_t(lba) * kBlock, reinterpret_cast<char *>(buffer), kBlock, &count,
                                 2 /* no messages */);
    return r > 0 && count == kBlock ? 1 : ISO_DATA_SOURCE_FAILURE;
}
void SourceFree(IsoDataSource *src) { delete static_cast<DriveSource *>(src->data); }

} // namespace

struct TCdBurner::Private {
    bool initialized = false;
    burn_drive_info *info = nullptr;
    burn_drive *drive = nullptr;
    // The running write's objects, freed once it has ended.
    burn_disc *disc = nullptr;
    burn_session *session = nullptr;
    burn_track *track = nullptr;
    burn_write_opts *opts = nullptr;

    void FreeWrite() {
        if (opts)
            burn_write_opts_free(opts);
        if (track)
            burn_track_free(track);
        if (session)
            burn_session_free(session);
        if (disc)
            burn_disc_free(disc);
        opts = nullptr;
        track = nullptr;
        session = nullptr;
        disc = nullptr;
    }
};

TCdBurner::TCdBurner() : d_(std::make_unique<Private>()) {}

TCdBurner::~TCdBurner() {
    Close();
    if (d_->initialized)
        ReleaseLibraries();
}

bool TCdBurner::Initialize() {
    if (d_->initialized)
        return true;
    d_->initialized = AcquireLibraries(error_);
    return d_->initialized;
}

QList<TCdDevice> TCdBurner::ScanWriters() {
    QList<TCdDevice> result;
    if (!d_->initialized)
        return result;
    burn_drive_info *infos = nullptr;
    unsigned int count = 0;
    QElapsedTimer timer;
    timer.start();
    int scanned = 0;
    {
        TThreadTag tag;
        scanned = burn_drive_scan(&infos, &count);
    }
    while (scanned == 0 && timer.elapsed() < 10000) {
        QThread::msleep(10);
        scanned = burn_drive_scan(&infos, &count);
    }
    if (scanned <= 0) {
        error_ = LibburnMessage();
        return result;
    }
    for (unsigned int i = 0; i < count; ++i) {
        const burn_drive_info &info = infos[i];
        if (!(info.write_cdr || info.write_cdrw || info.write_dvdr || info.write_dvdram))
            continue;
        char adr[BURN_DRIVE_ADR_LEN] = {};
        if (burn_drive_get_adr(&infos[i], adr) <= 0)
            continue;
        TCdDevice device;
        device.Address = QString::fromLocal8Bit(adr);
        device.Description = (Trimmed(info.vendor, sizeof info.vendor) + u' ' +
                              Trimmed(info.product, sizeof info.product))
                                 .trimmed();
        if (device.Description.isEmpty())
            device.Description = device.Address;
        result << device;
    }
    burn_drive_info_free(infos);
    return result;
}

QString TCdBurner::ImageFileOf(const QString &Path, QString *Why) {
    const auto refuse = [Why](const QString &why) {
        if (Why)
            *Why = why;
        return QString();
    };
    if (Path.isEmpty() || !QDir::isAbsolutePath(Path) || Path.endsWith(u'/'))
        return refuse(QStringLiteral("not an absolute file path"));
    const QString path = QDir::cleanPath(Path);
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // stat follows the links: what is judged is what would be written.
    if (::stat(native.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return refuse(QStringLiteral("not a regular file"));
        const QString resolved = QFileInfo(path).canonicalFilePath();
        return resolved.isEmpty() ? refuse(QStringLiteral("cannot be resolved")) : resolved;
    }
    if (errno != ENOENT)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (::lstat(native.constData(), &st) == 0)
        return refuse(QStringLiteral("a link to nothing"));
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return refuse(QStringLiteral("its folder does not exist"));
    return folder == u'/' ? folder + info.fileName() : folder + u'/' + info.fileName();
}

bool TCdBurner::Open(const QString &Address) {
    Close();
    if (!d_->initialized || Address.isEmpty())
        return false;
    static const QString kStdio = QStringLiteral("stdio:");
    QString address = Address;
    if (address.startsWith(kStdio)) {
        QString why;
        const QString file = ImageFileOf(address.mid(kStdio.size()), &why);
        if (file.isEmpty()) {
            error_ = address + QStringLiteral(": ") + why;
            return false;
        }
        address = kStdio + file;
    }
    QByteArray adr = address.toLocal8Bit();
    if (adr.size() >= BURN_DRIVE_ADR_LEN)
        return false;
    if (burn_drive_scan_and_grab(&d_->info, adr.data(), 1) <= 0 || !d_->info) {
        error_ = LibburnMessage();
        d_->info = nullptr;
        return false;
    }
    d_->drive = d_->info[0].drive;
    return true;
}

void TCdBurner::Close() {
    if (!d_->drive)
        return;
    if (burn_drive_get_status(d_->drive, nullptr) != BURN_DRIVE_IDLE) {
        burn_drive_cancel(d_->drive);
        while (burn_drive_get_status(d_->drive, nullptr) != BURN_DRIVE_IDLE)
            QThread::msleep(10);
    }
    WaitForLibburnThreads();
    d_->FreeWrite();
    burn_drive_release(d_->drive, 0);
    burn_drive_info_free(d_->info);
    d_->drive = nullptr;
    d_->info = nullptr;
}

bool TCdBurner::IsOpen() const { return d_->drive != nullptr; }

bool TCdBurner::IsBlankDiscLoaded() {
    if (!d_->drive)
        return false;
    QElapsedTimer timer;
    timer.start();
    burn_disc_status status = burn_disc_get_status(d_->drive);
    while (status == BURN_DISC_UNREADY && timer.elapsed() < 5000) {
        QThread::msleep(20);
        status = burn_disc_get_status(d_->drive);
    }
    return status == BURN_DISC_BLANK;
}

::burn_source *TCdBurner::MakeImage(const QString &SourceFile, const QString &NameOnDisc, const QString &VolumeId,
                                    bool SizeOnly) {
    if (!d_->initialized)
        return nullptr;
    IsoImage *image = nullptr;
    if (iso_image_new(VolumeId.left(32).toUtf8().constData(), &image) < 0)
        return nullptr;
    IsoNode *node = nullptr;
    const QByteArray path = QFile::encodeName(SourceFile);
    if (iso_tree_add_new_node(image, iso_image_get_root(image), NameOnDisc.toUtf8().constData(), path.constData(),
                              &node) < 0) {
        iso_image_unref(image);
        error_ = QStringLiteral("the file cannot be added to the disc");
        return nullptr;
    }
    IsoWriteOpts *wopts = nullptr;
    ::burn_source *iso = nullptr;
    // Joliet for Windows readers, Rock Ridge for the rest.
    const bool made = iso_write_opts_new(&wopts, 2) >= 0 && iso_write_opts_set_joliet(wopts, 1) >= 0 &&
                      iso_write_opts_set_rockridge(wopts, 1) >= 0 &&
                      iso_write_opts_set_will_cancel(wopts, SizeOnly ? 1 : 0) >= 0 &&
                      iso_image_create_burn_source(image, wopts, &iso) >= 0;
    if (wopts)
        iso_write_opts_free(wopts);
    iso_image_unref(image);
    return made ? iso : nullptr;
}

qint64 TCdBurner::ImageSize(const QString &SourceFile, const QString &NameOnDisc, const QString &VolumeId) {
    TBurnSource *iso = AsBurnSource(MakeImage(SourceFile, NameOnDisc, VolumeId, true));
    if (!iso)
        return -1;
    const off_t size = iso->get_size(iso);
    if (iso->version >= 1 && iso->cancel)
        iso->cancel(iso);
    burn_source_free(iso);
    return size < 0 ? -1 : qint64(size);
}

qint64 TCdBurner::AvailableSpace() {
    if (!d_->drive || d_->disc || burn_drive_get_status(d_->drive, nullptr) != BURN_DRIVE_IDLE)
        return -1;
    burn_write_opts *opts = burn_write_opts_new(d_->drive);
    if (!opts)
        return -1;
    burn_write_opts_set_multi(opts, 0);
    const off_t space = burn_disc_available_space(d_->drive, opts);
    burn_write_opts_free(opts);
    return space < 0 ? -1 : qint64(space);
}

bool TCdBurner::StartWrite(const QString &SourceFile, const QString &NameOnDisc, const QString &VolumeId) {
    if (!d_->drive || d_->disc)
        return false;
    ::burn_source *iso = MakeImage(SourceFile, NameOnDisc, VolumeId);
    if (!iso)
        return false;
    TBurnSource *fifo = burn_fifo_source_new(AsBurnSource(iso), kBlock, kFifoChunks, 0);
    burn_source_free(AsBurnSource(iso));
    if (!fifo)
        return false;

    d_->disc = burn_disc_create();
    d_->session = burn_session_create();
    d_->track = burn_track_create();
    burn_disc_add_session(d_->disc, d_->session, BURN_POS_END);
    burn_track_define_data(d_->track, 0, 0, 1, BURN_MODE1);
    const bool sourced = burn_track_set_source(d_->track, fifo) == BURN_SOURCE_OK;
    burn_source_free(fifo);
    burn_session_add_track(d_->session, d_->track, BURN_POS_END);
    if (!sourced) {
        d_->FreeWrite();
        return false;
    }
    d_->opts = burn_write_opts_new(d_->drive);
    burn_write_opts_set_perform_opc(d_->opts, 0);
    burn_write_opts_set_multi(d_->opts, 0); // finalised
    burn_write_opts_set_simulate(d_->opts, 0);
    burn_write_opts_set_underrun_proof(d_->opts, 1);
    burn_drive_set_speed(d_->drive, 0, 0);
    char reasons[BURN_REASONS_LEN] = {};
    if (burn_write_opts_auto_write_type(d_->opts, d_->disc, reasons, 0) == BURN_WRITE_NONE) {
        error_ = QString::fromLocal8Bit(reasons);
        d_->FreeWrite();
        return false;
    }
    {
        TThreadTag tag;
        burn_disc_write(d_->opts, d_->disc);
    }
    while (burn_drive_get_status(d_->drive, nullptr) == BURN_DRIVE_SPAWNING)
        QThread::usleep(1001);
    return true;
}

TCdBurner::TWriteState TCdBurner::PollWrite(int &Percent) {
    if (!d_->drive || !d_->disc)
        return TWriteState::Failed;
    burn_progress progress{};
    const burn_drive_status status = burn_drive_get_status(d_->drive, &progress);
    if (status != BURN_DRIVE_IDLE) {
        if (progress.sectors > 0)
            Percent = int(std::lround(double(progress.sector) * 100.0 / progress.sectors));
        return TWriteState::Writing;
    }
    const bool well = burn_drive_wrote_well(d_->drive);
    if (!well)
        error_ = LibburnMessage();
    d_->FreeWrite();
    if (well)
        Percent = 100;
    return well ? TWriteState::Done : TWriteState::Failed;
}

void TCdBurner::CancelWrite() {
    if (d_->drive && d_->disc)
        burn_drive_cancel(d_->drive);
}

bool TCdBurner::VerifyFile(const QString &SourceFile, const QString &NameOnDisc,
                           const std::function<bool(int Percent)> &Progress) {
    if (!d_->drive || d_->disc)
        return false;
    burn_drive_re_assess(d_->drive, 0);
    QFile source(SourceFile);
    if (!source.open(QIODevice::ReadOnly))
        return false;

    // libisofs frees the source with free() once its last reference goes.
    auto *src = static_cast<IsoDataSource *>(calloc(1, sizeof(IsoDataSource)));
    if (!src)
        return false;
    src->refcount = 1;
    src->open = SourceOpen;
    src->close = SourceClose;
    src->read_block = SourceRead;
    src->free_data = SourceFree;
    src->data = new DriveSource{d_->drive};
    IsoImage *image = nullptr;
    IsoReadOpts *ropts = nullptr;
    bool same = false;
    if (iso_image_new("verify", &image) >= 0 && iso_read_opts_new(&ropts, 0) >= 0 &&
        iso_image_import(image, src, ropts, nullptr) >= 0) {
        IsoNode *node = nullptr;
        const QByteArray path = "/" + NameOnDisc.toUtf8();
        if (iso_tree_path_to_node(image, path.constData(), &node) == 1 && node && ISO_NODE_IS_FILE(node)) {
            IsoStream *stream = iso_file_get_stream(ISO_FILE(node));
            if (stream && iso_stream_get_size(stream) == source.size() && iso_stream_open(stream) >= 0) {
                same = true;
                QByteArray disc(1 << 16, Qt::Uninitialized);
                const qint64 total = source.size();
                qint64 done = 0;
                while (same && done < total) {
                    const int want = int(std::min<qint64>(disc.size(), total - done));
                    int got = 0;
                    while (got < want) {
                        const int r = iso_stream_read(stream, disc.data() + got, size_t(want - got));
                        if (r <= 0)
                            break;
                        got += r;
                    }
                    same = got == want && source.read(want) == QByteArrayView(disc.constData(), want);
                    done += want;
                    if (same && Progress && !Progress(int(done * 100 / std::max<qint64>(total, 1))))
                        same = false;
                }
                iso_stream_close(stream);
            }
        }
    }
    if (ropts)
        iso_read_opts_free(ropts);
    if (image)
        iso_image_unref(image);
    iso_data_source_unref(src);
    return same;
}
