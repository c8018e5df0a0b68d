/*
 * Keeps decoded pictures in a list ordered by last use, keyed by file and variant and tagged with
 * the file's identity at decode time. Load checks the identity and reuses a match. Otherwise it
 * decodes outside the lock and checks the identity again before keeping the result. One mutex
 * guards the list and every counter.
 */
#include "graphics/imaging/decoded_pictures.h"

TDecodedPictures::TDecodedPictures(qint64 budgetBytes) : budget_(budgetBytes) {}

TDecodedPictures &TDecodedPictures::Shared() {
    // A function-local static, built once on the first call.
    static TDecodedPictures shared(qint64(64) << 20);
    return shared;
}

bool TDecodedPictures::Load(const QString &file, const QString &variant, Bitmap32 &bitmap,
                            const std::function<bool(Bitmap32 &)> &decode) {
    TFileIdentity before;
    if (!FileIdentityOf(file, before)) {
        // Nothing to tell its versions apart by: decoded, never kept.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Every variant of the file goes, not only this one, since none of them can be checked
            // against the file any more.
            std::erase_if(entries_, [&](const Entry &e) {
                const bool same = e.file == file;
                if (same)
                    bytes_ -= e.bytes;
                return same;
            });
        }
        const bool ok = decode(bitmap) && !bitmap.Empty();
        if (!ok)
            bitmap.SetEmpty();
        return ok;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->file != file || it->variant != variant)
                continue;
            if (it->identity == before) {
                // A hit moves to the front, so eviction from the back drops the least recently
                // used entry.
                entries_.splice(entries_.begin(), entries_, it);
                bitmap.Assign(entries_.front().pixels);
                return true;
            }
            // The file changed since: its old picture goes.
            bytes_ -= it->bytes;
            entries_.erase(it);
            break;
        }
    }
    Bitmap32 decoded;
    if (!decode(decoded) || decoded.Empty()) {
        bitmap.SetEmpty();
        return false;
    }
    bitmap.Assign(decoded.Image());
    TFileIdentity after;
    std::lock_guard<std::mutex> lock(mutex_);
    ++decodes_;
    // A file that changed while it was decoded is not kept: which of its
    // states the pixels show is unknown.
    if (!FileIdentityOf(file, after) || after != before)
        return true;
    const qint64 bytes = decoded.Image().sizeInBytes();
    // A picture larger than half the budget is handed out but never kept.
    if (bytes > budget_ / 2)
        return true;
    // Decoding ran without the lock, so another call may have kept the same key in the meantime;
    // that entry is replaced.
    std::erase_if(entries_, [&](const Entry &e) {
        const bool same = e.file == file && e.variant == variant;
        if (same)
            bytes_ -= e.bytes;
        return same;
    });
    entries_.push_front(Entry{file, variant, before, decoded.Image(), bytes});
    bytes_ += bytes;
    // The new entry survives this loop, because it is at most half the budget.
    while (bytes_ > budget_ && !entries_.empty()) {
        bytes_ -= entries_.back().bytes;
        entries_.pop_back();
    }
    return true;
}

void TDecodedPictures::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    bytes_ = 0;
}

qint64 TDecodedPictures::Bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

int TDecodedPictures::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(entries_.size());
}

qint64 TDecodedPictures::Decodes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decodes_;
}
