/*
 * Lists a folder's pictures whose extension appears in a dot-separated list, reading each file's
 * pixel size and, for JPEG and TIFF names, the EXIF date taken. ListImageFolder walks the folder
 * at once and returns every entry. TImageFolderLister runs the same walk on the global thread pool
 * and hands entries back to its own thread in batches through queued calls, then reports Finished.
 * Each listing owns a shared atomic flag: a new List, Cancel or destruction sets it, which stops
 * the walk and silences signals still queued. The generation number is only passed through, so
 * receivers can match signals to their request.
 */
#include "controls/thumbnails/image_listing.h"

#include "graphics/imaging/image_probe.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <libexif/exif-data.h>

// Lowercased, trimmed and ending in a dot, so " .JPG.png" becomes ".jpg.png." and each extension
// can be found as a substring with its dots.
QString NormalizedExtensions(const QString &extensions) {
    QString e = extensions.trimmed().toLower();
    if (!e.endsWith(QLatin1Char('.')))
        e += QLatin1Char('.');
    return e;
}

bool IsListedImage(const QString &fileName, const QString &extensions) {
    // Names without a dot, or ending in one, are not listed. "a.b.JPG" yields ".jpg.", and the
    // added dot keeps ".jp" from matching inside ".jpg.".
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1)
        return false;
    const QString ext = fileName.mid(dot).toLower() + QLatin1Char('.');
    return NormalizedExtensions(extensions).contains(ext);
}

// Tries the original date first, then the digitized one, parsing the first 19 bytes. Short or
// unparseable entries are skipped, and an invalid QDateTime means neither gave a date.
QDateTime ExifDateTaken(const QString &fileName) {
    const QByteArray local = QFile::encodeName(fileName);
    ExifData *data = exif_data_new_from_file(local.constData());
    if (!data)
        return {};
    QDateTime result;
    for (ExifTag tag : {EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_DATE_TIME_DIGITIZED}) {
        ExifEntry *entry = exif_data_get_entry(data, tag);
        if (!entry || !entry->data || entry->size < 19)
            continue;
        const QString text = QString::fromLatin1(reinterpret_cast<const char *>(entry->data), 19);
        result = QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        if (result.isValid())
            break;
    }
    exif_data_unref(data);
    return result;
}

void ReadImageFileDetails(TImageFileEntry &entry) {
    // A throwing size reader and non-positive dimensions both leave width and height at 0. Only
    // the listed extensions are searched for EXIF; other files keep the entry's Taken value.
    int w = -1, h = -1;
    try {
        GetImageFileSize(entry.Path, w, h);
    } catch (...) {
        w = h = -1;
    }
    entry.Width = w > 0 && h > 0 ? w : 0;
    entry.Height = w > 0 && h > 0 ? h : 0;
    const QString ext = LowerExtension(entry.Name);
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe") ||
        ext == QLatin1String(".tif") || ext == QLatin1String(".tiff"))
        entry.Taken = ExifDateTaken(entry.Path);
}

namespace {

// Each listed picture of the folder with its details, until cancelled.
template <typename Take>
void ForEachListedImage(const QString &folder, const QString &exts, const std::atomic<bool> *cancelled, Take take) {
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot | QDir::Readable);
    // The flag is checked before each file, so a cancel takes effect after the current file's
    // details are read.
    while (it.hasNext() && !(cancelled && cancelled->load())) {
        const QFileInfo info = it.nextFileInfo();
        if (info.isDir() || !IsListedImage(info.fileName(), exts))
            continue;
        TImageFileEntry e;
        e.Path = info.absoluteFilePath();
        e.Name = info.fileName();
        e.Size = info.size();
        e.Modified = info.lastModified();
        ReadImageFileDetails(e);
        take(std::move(e));
    }
}

} // namespace

std::vector<TImageFileEntry> ListImageFolder(const QString &folder, const QString &extensions,
                                             const std::atomic<bool> *cancelled) {
    std::vector<TImageFileEntry> result;
    ForEachListedImage(folder, NormalizedExtensions(extensions), cancelled,
                       [&](TImageFileEntry e) { result.push_back(std::move(e)); });
    return result;
}

TImageFolderLister::TImageFolderLister(QObject *parent) : QObject(parent) {
    qRegisterMetaType<std::vector<TImageFileEntry>>();
}

TImageFolderLister::~TImageFolderLister() { Cancel(); }

void TImageFolderLister::Cancel() {
    if (cancel_)
        cancel_->store(true);
    cancel_.reset();
}

void TImageFolderLister::List(const QString &folder, const QString &extensions, quint64 generation) {
    // Cancel sets the old walk's flag and drops this object's pointer; the old task keeps its own
    // copy. A BatchSize below 1 counts as 1, and QPointer lets queued calls see whether the lister
    // has been destroyed.
    Cancel();
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const int batchSize = std::max(1, BatchSize);
    QPointer<TImageFolderLister> self(this);
    QThreadPool::globalInstance()->start([self, folder, extensions, generation, batchSize, cancel = cancel_] {
        const QString exts = NormalizedExtensions(extensions);
        const QFileInfo dir(folder);
        // A missing or unreadable folder skips the walk and is reported as Finished with ok false.
        const bool ok = dir.isDir() && dir.isReadable();
        std::vector<TImageFileEntry> batch;
        // The batch is moved into the queued call, and clear gives the moved-from vector a defined
        // empty state. The flag and self are checked again on delivery, because a cancel or
        // destruction may come in between.
        auto send = [&] {
            if (batch.empty() || cancel->load())
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, cancel, b = std::move(batch)] {
                    if (self && !cancel->load())
                        emit self->Batch(generation, b);
                },
                Qt::QueuedConnection);
            batch.clear();
        };
        if (ok) {
            ForEachListedImage(folder, exts, cancel.get(), [&](TImageFileEntry e) {
                batch.push_back(std::move(e));
                // With a batch size of 50 and 120 files, two batches of 50 go out during the walk
                // and the last 20 after it.
                if (int(batch.size()) >= batchSize)
                    send();
            });
        }
        send();
        // A cancelled listing never reports Finished.
        if (cancel->load())
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, cancel, ok] {
                if (self && !cancel->load())
                    emit self->Finished(generation, ok);
            },
            Qt::QueuedConnection);
    });
}
