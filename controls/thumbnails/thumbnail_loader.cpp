#include "controls/thumbnails/thumbnail_loader.h"

#include "controls/thumbnails/image_listing.h"
#include "controls/thumbnails/thumbnail_album.h"
#include "core/diagnostics/debug_log.h"
#include "graphics/imaging/image_orientation.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/imaging/picture_pool.h"
#include "platform/codecs/jpeg_codec.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <deque>

namespace {

bool IsJpegName(const QString &path) {
    const QString ext = LowerExtension(path);
    return ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe");
}

QImage Fitted(const QImage &image, int side) {
    if (image.width() <= side && image.height() <= side)
        return image.convertToFormat(QImage::Format_ARGB32);
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// A photograph as the camera held it (its EXIF orientation), with its
// size as shown.
QImage Upright(const QImage &image, int orientation, int &width, int &height) {
    if (OrientationTurnsQuarter(orientation))
        std::swap(width, height);
    return OrientedPicture(image, orientation);
}

// The bytes a decode of Path will hold; 0 when unknown.
qint64 EstimateBytes(const QString &path, bool jpeg, int side, bool dct, int &w, int &h) {
    w = h = -1;
    try {
        GetImageFileSize(path, w, h);
    } catch (...) {
        w = h = -1;
    }
    if (w <= 0 || h <= 0)
        return 0;
    const int d = jpeg && dct ? TThumbnailLoader::JpegScaleDenom(w, h, side) : 1;
    return qint64((w + d - 1) / d) * qint64((h + d - 1) / d) * 4;
}

} // namespace

struct TThumbnailLoader::TShared : std::enable_shared_from_this<TShared> {
    mutable QMutex mutex;
    std::deque<TThumbnailJob> jobs;
    QPointer<TThumbnailLoader> receiver;
    quint64 generation = 0;
    int workers = 0;
    int running = 0;
    int side = 120;
    bool dct = true;

    void Work();
};

TThumbnailLoader::TThumbnailLoader(QObject *parent) : QObject(parent), shared_(std::make_shared<TShared>()) {
    qRegisterMetaType<TThumbnailResult>();
    shared_->receiver = this;
}

TThumbnailLoader::~TThumbnailLoader() {
    QMutexLocker lock(&shared_->mutex);
    shared_->receiver = nullptr;
    shared_->jobs.clear();
    ++shared_->generation;
}

int TThumbnailLoader::Side() const {
    QMutexLocker lock(&shared_->mutex);
    return shared_->side;
}

void TThumbnailLoader::SetSide(int value) {
    QMutexLocker lock(&shared_->mutex);
    shared_->side = std::clamp(value, 8, 1024);
}

void TThumbnailLoader::SetDctScaling(bool value) {
    QMutexLocker lock(&shared_->mutex);
    shared_->dct = value;
}

void TThumbnailLoader::Restart(quint64 generation) {
    QMutexLocker lock(&shared_->mutex);
    shared_->jobs.clear();
    shared_->generation = generation;
}

quint64 TThumbnailLoader::Generation() const {
    QMutexLocker lock(&shared_->mutex);
    return shared_->generation;
}

void TThumbnailLoader::Post(std::vector<TThumbnailJob> jobs) {
    if (jobs.empty())
        return;
    QThreadPool &pool = TPicturePool::Threads();
    int wake = 0;
    {
        QMutexLocker lock(&shared_->mutex);
        for (auto &job : jobs)
            if (job.Generation == shared_->generation)
                shared_->jobs.push_back(std::move(job));
        wake = std::min<int>(int(shared_->jobs.size()), pool.maxThreadCount()) - shared_->workers;
        shared_->workers += std::max(0, wake);
    }
    for (int i = 0; i < wake; ++i)
        pool.start([s = shared_] { s->Work(); });
}

void TThumbnailLoader::Prioritise(const QSet<QString> &paths) {
    QMutexLocker lock(&shared_->mutex);
    std::stable_partition(shared_->jobs.begin(), shared_->jobs.end(),
                          [&](const TThumbnailJob &j) { return paths.contains(j.Path); });
}

int TThumbnailLoader::Waiting() const {
    QMutexLocker lock(&shared_->mutex);
    return int(shared_->jobs.size());
}

int TThumbnailLoader::Pending() const {
    QMutexLocker lock(&shared_->mutex);
    return int(shared_->jobs.size()) + shared_->running;
}

void TThumbnailLoader::TShared::Work() {
    for (;;) {
        TThumbnailJob job;
        int side = 0;
        bool useDct = true;
        {
            QMutexLocker lock(&mutex);
            if (jobs.empty() || !receiver) {
                --workers;
                return;
            }
            job = std::move(jobs.front());
            jobs.pop_front();
            side = this->side;
            useDct = dct;
            ++running;
        }
        auto stale = [this, g = job.Generation] {
            QMutexLocker lock(&mutex);
            return !receiver || generation != g;
        };
        TThumbnailResult result;
        result.Generation = job.Generation;
        result.Row = job.Row;
        result.Path = job.Path;
        if (!job.Cached.isEmpty()) {
            QImage cached;
            result.FromCache = !stale() && DecodeJpeg(job.Cached, 1, cached) && !cached.isNull();
            if (result.FromCache) {
                result.Ok = true;
                result.Image = Fitted(cached, side);
                result.Jpeg = job.Cached;
                result.Width = job.Width;
                result.Height = job.Height;
            }
        }
        const bool jpeg = IsJpegName(job.Path);
        int w = -1, h = -1;
        const qint64 bytes = result.FromCache ? 0 : EstimateBytes(job.Path, jpeg, side, useDct, w, h);
        if (!result.FromCache && !stale() && TPicturePool::Acquire(bytes, stale)) {
            try {
                result.Ok = TThumbnailLoader::DecodeThumbnail(job.Path, side, useDct, result.Image, result.Width,
                                                              result.Height);
            } catch (...) {
                result.Ok = false;
            }
            TPicturePool::Release(bytes);
            if (result.Ok) {
                QString error;
                EncodeJpeg(result.Image, 85, false, result.Jpeg, &error);
            }
        }
        QMutexLocker lock(&mutex);
        --running;
        if (receiver && generation == job.Generation) {
            QMetaObject::invokeMethod(
                receiver.data(),
                [self = shared_from_this(), r = std::move(result)] {
                    TThumbnailLoader *to = nullptr;
                    {
                        QMutexLocker l(&self->mutex);
                        if (self->generation != r.Generation)
                            return;
                        to = self->receiver.data();
                    }
                    if (to)
                        emit to->Ready(r);
                },
                Qt::QueuedConnection);
        }
    }
}

int TThumbnailLoader::JpegScaleDenom(int width, int height, int side) {
    if (width <= 0 || height <= 0 || side <= 0)
        return 1;
    // The picture's size once fitted into the cell.
    const double f = std::min(1.0, std::min(double(side) / width, double(side) / height));
    const int fw = std::max(1, int(width * f + 0.5));
    const int fh = std::max(1, int(height * f + 0.5));
    for (int d : {8, 4, 2})
        if ((width + d - 1) / d >= fw && (height + d - 1) / d >= fh)
            return d;
    return 1;
}

bool TThumbnailLoader::DecodeThumbnail(const QString &path, int side, bool dctScaling, QImage &out, int &width,
                                       int &height) {
    out = QImage();
    width = height = 0;
    if (IsJpegName(path)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > 512LL * 1024 * 1024)
            return false;
        const QByteArray data = f.readAll();
        JpegHeader header;
        if (!ReadJpegHeader(data, header) || header.width <= 0 || header.height <= 0)
            return false;
        width = header.width;
        height = header.height;
        QImage decoded;
        const int d = dctScaling ? JpegScaleDenom(width, height, side) : 1;
        if (!DecodeJpeg(data, d, decoded) || decoded.isNull())
            return false;
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        out = Fitted(Upright(decoded, PictureOrientation(buffer), width, height), side);
        return !out.isNull();
    }
    int w = -1, h = -1;
    try {
        GetImageFileSize(path, w, h);
    } catch (...) {
    }
    // A picture far larger than the cell is read in its own pixel format
    // (the reader's allocation limit applies) and thinned to a few times the
    // cell before the smooth scaling: no 32-bit copy of the whole picture.
    constexpr qint64 kLargePixels = 4096LL * 4096;
    if (w > 0 && h > 0 && qint64(w) * h > kLargePixels) {
        QImageReader reader(path);
        if (reader.canRead()) {
            QImage image;
            if (!reader.read(&image) || image.isNull())
                return false;
            width = w;
            height = h;
            const int box = side * 4;
            if (image.width() > box || image.height() > box)
                image = image.scaled(box, box, Qt::KeepAspectRatio, Qt::FastTransformation);
            out = Fitted(Upright(image, PictureOrientation(path), width, height), side);
            return !out.isNull();
        }
    }
    Bitmap32 bitmap;
    if (!LoadImageToBitmap32(path, bitmap, side, side) || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return false;
    width = w > 0 ? w : bitmap.Width();
    height = h > 0 ? h : bitmap.Height();
    out = Fitted(Upright(Bitmap32ToGPBitmap(bitmap, 0).copy(), PictureOrientation(path), width, height), side);
    return !out.isNull();
}

qint64 TThumbnailLoader::MemoryBudget() { return TPicturePool::MemoryBudget(); }

void TThumbnailLoader::SetMemoryBudget(qint64 bytes) { TPicturePool::SetMemoryBudget(bytes); }

qint64 TThumbnailLoader::PeakInFlight() { return TPicturePool::PeakInFlight(); }

void TThumbnailLoader::ResetPeakInFlight() { TPicturePool::ResetPeakInFlight(); }

TThumbnailJob ThumbnailJobOf(const TImageFileEntry &Entry, int Row, quint64 Generation, const TThumbnailAlbum *Album) {
    TThumbnailJob job;
    job.Generation = Generation;
    job.Row = Row;
    job.Path = Entry.Path;
    if (const TAlbumEntry *hit = Album ? Album->Find(Entry.Name, Entry.Size, Entry.Modified) : nullptr) {
        job.Cached = hit->Jpeg;
        job.Width = hit->Width;
        job.Height = hit->Height;
    }
    return job;
}

void RememberThumbnail(TThumbnailAlbum &Album, const TImageFileEntry &Entry, const TThumbnailResult &Result) {
    if (!Result.Ok || Result.FromCache || Result.Jpeg.isEmpty())
        return;
    TAlbumEntry e;
    e.Size = Entry.Size;
    e.ModifiedMs = Entry.Modified.toMSecsSinceEpoch();
    e.Width = Result.Width;
    e.Height = Result.Height;
    e.Jpeg = Result.Jpeg;
    Album.Put(Entry.Name, std::move(e));
}

void SaveChangedAlbum(TThumbnailAlbum &Album, const QString &FileName, const QString &Folder) {
    if (FileName.isEmpty() || !Album.Modified())
        return;
    if (Album.Save(FileName, Folder))
        Album.SetModified(false);
    else
        DebugLog(QStringLiteral("Thumbnail cache not written: ") + FileName);
}
