/*
 * Keeps a bitmap's 32-bit pixels either in a memory array (bits_) or in a temporary pixel file
 * (tempFile_), never both. The storage mode decides which: smMemory must use memory, smFile always
 * uses a file, and any other mode tries memory and falls back to a file. A pixel file is an 8-byte
 * header holding width and height as little-endian 32-bit values, followed by the rows in memory
 * order. Pixel files are placed in the configured folder, or else in a private temporary folder
 * that is deleted at exit. ChangeSize chooses the form and each Assign or load copies pixels into
 * it, while Release deletes any file.
 */
#include "core/formats/bitmap_storage.h"

#include "core/environment/placeholders.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/unique_id.h"
#include "platform/files/atomic_file.h"
#include "platform/graphics32/bitmap32.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <vector>

// Pixels go to and from the file as they lie in memory.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixel files are little-endian");

namespace {

// Two 32-bit fields, width then height.
constexpr qint64 kPixelFileHeader = 8;

QString Tr(const char *text) { return QCoreApplication::translate("BitmapStorage", text); }

// Our own folder when the working folder is not there; deleted at exit.
struct FallbackFolder {
    QString path;
    ~FallbackFolder() {
        if (!path.isEmpty())
            DeleteFolderTreeW(path);
    }
};

// Guards both g_folderSetting and g_fallback, since PixelStorageFolder reads the one and may
// create the other.
QMutex g_folderLock;
QString g_folderSetting = QLatin1String(kDefaultPixelStorageFolder);
FallbackFolder g_fallback;

// The first factor is widened before multiplying, so 40000 × 30000 gives 4,800,000,000 bytes
// instead of overflowing an int.
qint64 PixelBytes(int width, int height) { return qint64(width) * height * 4; }

QByteArray PixelFileHeader(int width, int height) {
    QByteArray header(kPixelFileHeader, Qt::Uninitialized);
    qToLittleEndian<qint32>(width, header.data());
    qToLittleEndian<qint32>(height, header.data() + 4);
    return header;
}

// A new pixel file of zeroed pixels (sparse, so nothing is written yet)
// under a unique id; created exclusively so that no one else holds the name.
QString CreatePixelFile(int width, int height) {
    const QString folder = PixelStorageFolder();
    const qint64 bytes = PixelBytes(width, height);
    // The 16 spare bytes cover the size fields.
    if (GetDriveFreeSpace(folder) < bytes + 16)
        throw std::bad_alloc();
    const QByteArray header = PixelFileHeader(width, height);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = AddTrailingBackslash(folder) + NewUniqueId();
        const QByteArray native = QFile::encodeName(name);
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        const bool ok = ::write(fd, header.constData(), size_t(header.size())) == header.size() &&
                        ::ftruncate(fd, off_t(kPixelFileHeader + bytes)) == 0;
        // errno is saved before close, which could change it. A full disk or a file too large for
        // the system becomes bad_alloc, and any other failure falls through to EFCreateError.
        const int error = errno;
        ::close(fd);
        if (ok)
            return name;
        ::unlink(native.constData());
        if (error == ENOSPC || error == EFBIG)
            throw std::bad_alloc();
        break;
    }
    throw EFCreateError(Tr("Cannot create a temporary pixel file in \"%1\".").arg(folder));
}

// The rows go out through AtomicFile. fileName keeps its previous content unless every write and
// the commit succeed, and any failure is reported as bad_alloc.
void WritePixelFile(const QString &fileName, int width, int height, const quint32 *const *rows) {
    AtomicFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw EFCreateError(Tr("Cannot create file \"%1\". %2").arg(fileName, out.errorString()));
    bool ok = out.write(PixelFileHeader(width, height)) == kPixelFileHeader;
    const qint64 rowBytes = qint64(width) * 4;
    for (int y = 0; ok && y < height; ++y)
        ok = out.write(reinterpret_cast<const char *>(rows[y]), rowBytes) == rowBytes;
    // A full disk is the file form's lack of memory.
    if (!ok || !out.commit())
        throw std::bad_alloc();
}

// Opens a pixel file and reads its size, checked against the file's length.
void OpenPixelFile(QFile &file, int &width, int &height) {
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(Tr("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()));
    const QByteArray header = file.read(kPixelFileHeader);
    width = header.size() == kPixelFileHeader ? qFromLittleEndian<qint32>(header.constData()) : 0;
    height = header.size() == kPixelFileHeader ? qFromLittleEndian<qint32>(header.constData() + 4) : 0;
    if (width <= 0 || height <= 0 || file.size() != kPixelFileHeader + PixelBytes(width, height))
        throw EFormatError(Tr("\"%1\" is no pixel file.").arg(file.fileName()));
}

void ReadPixels(QFile &file, quint32 *pixels, qint64 bytes) {
    if (file.read(reinterpret_cast<char *>(pixels), bytes) != bytes)
        throw EReadError(Tr("\"%1\" ended early.").arg(file.fileName()));
}

// A failed copy is treated like lack of memory, as with a full disk.
void CopyPixelFile(const QString &source, const QString &dest) {
    if (!CopyFileSet(source, dest, 0))
        throw std::bad_alloc();
}

} // namespace

void SetPixelStorageFolder(const QString &folder) {
    QMutexLocker lock(&g_folderLock);
    g_folderSetting = folder;
}

// The setting is used only when its expanded path is absolute and an existing folder. Otherwise
// the fallback folder is created once and created again if it has been deleted since. Both checks
// run under g_folderLock.
QString PixelStorageFolder() {
    QMutexLocker lock(&g_folderLock);
    if (!g_folderSetting.isEmpty()) {
        const QString folder = ExpandPath(g_folderSetting);
        if (QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())
            return folder;
    }
    if (g_fallback.path.isEmpty() || !QFileInfo(g_fallback.path).isDir()) {
        QString path;
        if (!CreateUniqueTempFolder(QStringLiteral("volumbra-pixels-"), path))
            throw EFCreateError(Tr("Cannot create a folder for temporary pixel files."));
        g_fallback.path = path;
    }
    return g_fallback.path;
}

// No pixels are held until ChangeSize, Assign or LoadFromTempFile is called.
TZuBitmapStorage::TZuBitmapStorage(quint8 storageMode) : storageMode_(storageMode) {}

TZuBitmapStorage::~TZuBitmapStorage() { Release(); }

// After this, Empty() holds and neither memory nor a file remains.
void TZuBitmapStorage::Release() {
    bits_.reset();
    if (!tempFile_.isEmpty())
        QFile::remove(tempFile_);
    tempFile_.clear();
}

// The old content is released and both sizes are zeroed first, so a throw leaves the storage
// empty. A zero or negative size also leaves it empty. For example, 1000 × 1000 asks for 1,000,000
// quint32 values (4,000,000 bytes). When that fails, only smMemory raises, and other modes move to
// a file.
void TZuBitmapStorage::ChangeSize(int newWidth, int newHeight) {
    Release();
    width_ = 0;
    height_ = 0;
    if (newWidth <= 0 || newHeight <= 0)
        return;
    const qint64 bytes = PixelBytes(newWidth, newHeight);
    if (storageMode_ != smFile) {
        bits_.reset(new (std::nothrow) quint32[size_t(bytes / 4)]);
        if (bits_) {
            std::memset(bits_.get(), 0, size_t(bytes));
            width_ = newWidth;
            height_ = newHeight;
            return;
        }
        if (storageMode_ == smMemory)
            throw std::bad_alloc();
    }
    tempFile_ = CreatePixelFile(newWidth, newHeight);
    width_ = newWidth;
    height_ = newHeight;
}

// A null source empties the storage. A source with no area returns at once and leaves the current
// content as it was. In file form, the freshly created file is replaced by one written from the
// bitmap's rows.
void TZuBitmapStorage::Assign(const Bitmap32 *source) {
    if (!source) {
        ChangeSize(0, 0);
        return;
    }
    if (source->Width() <= 0 || source->Height() <= 0)
        return;
    ChangeSize(source->Width(), source->Height());
    if (bits_) {
        for (int y = 0; y < height_; ++y)
            std::memcpy(bits_.get() + qint64(y) * width_, source->ScanLine(y), size_t(width_) * 4);
    } else {
        SaveBitmapToTempFile(*source, tempFile_);
    }
}

// Self-assignment returns at once, because ChangeSize would otherwise release the pixels about to
// be copied. Each of the four combinations of source and target forms copies by its own route.
void TZuBitmapStorage::Assign(const TZuBitmapStorage *source) {
    if (!source || source == this)
        return;
    ChangeSize(source->width_, source->height_);
    if (Empty())
        return;
    if (source->bits_ && bits_)
        std::memcpy(bits_.get(), source->bits_.get(), size_t(PixelBytes(width_, height_)));
    else if (bits_)
        LoadFromTempFile(source->tempFile_);
    else if (source->bits_)
        SaveBitmapToTempFile(*source, tempFile_);
    else
        CopyPixelFile(source->tempFile_, tempFile_);
}

// In file form the header is checked against width_ and height_ before rows are read straight into
// the bitmap's scan lines. Changed() runs only after all rows have been copied.
void TZuBitmapStorage::AssignTo(Bitmap32 &dest) const {
    if (Empty()) {
        dest.SetEmpty();
        return;
    }
    if (!dest.SetSize(width_, height_))
        throw std::bad_alloc();
    if (bits_) {
        for (int y = 0; y < height_; ++y)
            std::memcpy(dest.ScanLine(y), bits_.get() + qint64(y) * width_, size_t(width_) * 4);
    } else {
        QFile file(tempFile_);
        int width = 0;
        int height = 0;
        OpenPixelFile(file, width, height);
        if (width != width_ || height != height_)
            throw EFormatError(Tr("\"%1\" is no pixel file.").arg(tempFile_));
        for (int y = 0; y < height_; ++y)
            ReadPixels(file, dest.ScanLine(y), qint64(width_) * 4);
    }
    dest.Changed();
}

// The storage is resized to the file's own header, not its current size. In file form the source
// is closed before it is copied over the file ChangeSize just made.
void TZuBitmapStorage::LoadFromTempFile(const QString &fileName) {
    QFile file(fileName);
    int width = 0;
    int height = 0;
    OpenPixelFile(file, width, height);
    ChangeSize(width, height);
    if (bits_) {
        ReadPixels(file, bits_.get(), PixelBytes(width, height));
    } else {
        file.close();
        CopyPixelFile(fileName, tempFile_);
    }
}

// Row pointers let WritePixelFile write each scan line as it lies. A negative height gives no
// rows.
void SaveBitmapToTempFile(const Bitmap32 &source, const QString &fileName) {
    std::vector<const quint32 *> rows(size_t(std::max(source.Height(), 0)));
    for (int y = 0; y < source.Height(); ++y)
        rows[size_t(y)] = source.ScanLine(y);
    WritePixelFile(fileName, source.Width(), source.Height(), rows.data());
}

// Only storage held in memory can be saved. File-based storage raises EZuError.
void SaveBitmapToTempFile(const TZuBitmapStorage &source, const QString &fileName) {
    if (!source.Bits())
        throw EZuError(Tr("The pixels are not in memory."));
    std::vector<const quint32 *> rows(size_t(source.Height()));
    for (int y = 0; y < source.Height(); ++y)
        rows[size_t(y)] = source.Bits() + qint64(y) * source.Width();
    WritePixelFile(fileName, source.Width(), source.Height(), rows.data());
}
