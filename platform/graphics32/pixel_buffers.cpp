#include "platform/graphics32/pixel_buffers.h"

#include <QPixelFormat>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/mman.h>

namespace {

struct TBuffer {
    uchar *data = nullptr;
    qsizetype size = 0;
};

std::mutex g_mutex;
int g_keepers = 0;
// Kept and held, and kept but given to the kernel to take back.
std::vector<TBuffer> g_kept;
std::vector<TBuffer> g_released;
qint64 g_keptBytes = 0;

// Whether a buffer of Capacity bytes serves a request of Size.
bool Fits(qsizetype capacity, qsizetype size) { return capacity >= size && capacity - size <= size / 4; }

// Big buffers come straight from the kernel and go straight back, so that
// what an order used is not left with the allocator once it is done.
TBuffer Map(qsizetype size) {
    void *p = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return {};
    return {static_cast<uchar *>(p), size};
}

void Unmap(const TBuffer &buffer) {
    if (buffer.data)
        ::munmap(buffer.data, size_t(buffer.size));
}

// Whether a keeper lives: outside runs of picture work big buffers are
// plain allocations.
bool Keeping() {
    std::lock_guard lock(g_mutex);
    return g_keepers > 0;
}

// Keeps Buffer while a keeper lives, else gives it back.
void Keep(const TBuffer &buffer) {
    {
        std::lock_guard lock(g_mutex);
        if (g_keepers > 0) {
            g_kept.push_back(buffer);
            g_keptBytes += buffer.size;
            return;
        }
    }
    Unmap(buffer);
}

// The smallest buffer of List that serves Size, taken out; none when there
// is no such one.
TBuffer TakeFrom(std::vector<TBuffer> &list, qsizetype size) {
    auto best = list.end();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (Fits(it->size, size) && (best == list.end() || it->size < best->size))
            best = it;
    if (best == list.end())
        return {};
    const TBuffer b = *best;
    list.erase(best);
    return b;
}

// A buffer of Size bytes: a kept one, one the kernel has not taken back
// yet, or a fresh one; none when it cannot be had.
TBuffer TakeBuffer(qsizetype size) {
    TBuffer b;
    {
        std::lock_guard lock(g_mutex);
        b = TakeFrom(g_kept, size);
        g_keptBytes -= b.size;
        if (!b.data)
            b = TakeFrom(g_released, size);
    }
    return b.data ? b : Map(size);
}

// The cleanup of a big picture's last copy, on whatever thread drops it.
void GiveBack(void *info) {
    const TBuffer buffer = *static_cast<TBuffer *>(info);
    delete static_cast<TBuffer *>(info);
    Keep(buffer);
}

} // namespace

QImage NewPixelImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return {};
    const qint64 bits = qint64(QImage::toPixelFormat(format).bitsPerPixel());
    // Rows padded to 32 bits, as QImage lays out its own.
    const qint64 line = (qint64(width) * bits + 31) / 32 * 4;
    if (line <= 0 || line > std::numeric_limits<qint64>::max() / height)
        return {};
    const qint64 size = line * height;
    if (size < kKeptPixelBufferMin || size > std::numeric_limits<qsizetype>::max() || !Keeping())
        return QImage(width, height, format);
    auto info = std::make_unique<TBuffer>(TakeBuffer(qsizetype(size)));
    if (!info->data)
        return {};
    uchar *data = info->data;
    QImage image(data, width, height, qsizetype(line), format, GiveBack, info.get());
    if (image.isNull())
        GiveBack(info.get());
    info.release();
    return image;
}

TPixelScratch::TPixelScratch(qsizetype bytes) {
    if (bytes <= 0)
        return;
    kept_ = bytes >= kKeptPixelBufferMin && Keeping();
    if (kept_) {
        const TBuffer b = TakeBuffer(bytes);
        data_ = b.data;
        size_ = b.size;
    } else {
        data_ = static_cast<uchar *>(std::malloc(size_t(bytes)));
        size_ = data_ ? bytes : 0;
    }
}

TPixelScratch::~TPixelScratch() {
    if (!data_)
        return;
    if (kept_)
        Keep({data_, size_});
    else
        std::free(data_);
}

TPixelBufferKeeper::TPixelBufferKeeper() {
    std::lock_guard lock(g_mutex);
    ++g_keepers;
}

TPixelBufferKeeper::~TPixelBufferKeeper() {
    std::vector<TBuffer> kept, released;
    {
        std::lock_guard lock(g_mutex);
        if (--g_keepers > 0)
            return;
        kept.swap(g_kept);
        released.swap(g_released);
        g_keptBytes = 0;
    }
    for (const auto *list : {&kept, &released})
        for (const TBuffer &b : *list)
            Unmap(b);
}

qint64 KeptPixelBytes() {
    std::lock_guard lock(g_mutex);
    return g_keptBytes;
}

void ReleaseKeptPixelBuffers(qint64 bytes, qint64 releasedMax) {
    std::vector<TBuffer> going;
    {
        std::lock_guard lock(g_mutex);
        std::sort(g_kept.begin(), g_kept.end(), [](const TBuffer &a, const TBuffer &b) { return a.size < b.size; });
        // As few bytes as will do: the smallest buffer that is enough, else
        // the largest and on.
        while (g_keptBytes > bytes && !g_kept.empty()) {
            const qint64 excess = g_keptBytes - bytes;
            auto it = std::find_if(g_kept.begin(), g_kept.end(), [&](const TBuffer &b) { return b.size >= excess; });
            if (it == g_kept.end())
                it = g_kept.end() - 1;
            going.push_back(*it);
            g_keptBytes -= it->size;
            g_kept.erase(it);
        }
    }
    std::vector<TBuffer> released;
    for (const TBuffer &b : going) {
        // A kernel without lazy freeing gets it back at once.
        if (::madvise(b.data, size_t(b.size), MADV_FREE) == 0)
            released.push_back(b);
        else
            Unmap(b);
    }
    std::vector<TBuffer> unmapped;
    {
        std::lock_guard lock(g_mutex);
        if (g_keepers > 0) {
            g_released.insert(g_released.end(), released.begin(), released.end());
            released.clear();
        }
        qint64 total = 0;
        for (const TBuffer &b : g_released)
            total += b.size;
        while (total > releasedMax && !g_released.empty()) {
            total -= g_released.front().size;
            unmapped.push_back(g_released.front());
            g_released.erase(g_released.begin());
        }
    }
    for (const auto *list : {&released, &unmapped})
        for (const TBuffer &b : *list)
            Unmap(b);
}
