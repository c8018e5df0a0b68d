#pragma once
// Decoded pictures kept for the next load of the same file: page backgrounds
// are decoded again each time a spread is shown, and most spreads share a
// few of them. An entry belongs to the file as it was on disk (device,
// inode, size, modification and change time to the nanosecond), so a file
// written anew, in place or replaced, is decoded anew. The pixels are shared
// with whoever got them until either side changes them. Bounded by bytes;
// the least recently used go first.

#include "platform/files/file_identity.h"
#include "platform/graphics32/bitmap32.h"

#include <QString>

#include <functional>
#include <list>
#include <mutex>

class TDecodedPictures {
public:
    explicit TDecodedPictures(qint64 budgetBytes);

    TDecodedPictures(const TDecodedPictures &) = delete;
    TDecodedPictures &operator=(const TDecodedPictures &) = delete;

    // Bitmap gets File's picture in Variant (the form Decode makes: a size,
    // a part of the file), decoded by Decode unless kept. False, Bitmap
    // empty and nothing kept when Decode fails; a file that cannot be
    // examined (not a plain file) is decoded each time. Drawing attributes
    // of Bitmap stay as they were when the picture is kept.
    bool Load(const QString &file, const QString &variant, Bitmap32 &bitmap,
              const std::function<bool(Bitmap32 &)> &decode);
    void Clear();
    qint64 Bytes() const;
    int Count() const;
    // Decodes done by Load since the start (for tests and benchmarks).
    qint64 Decodes() const;

    // The program's own, for page backgrounds (64 MiB).
    static TDecodedPictures &Shared();

private:
    struct Entry {
        QString file, variant;
        TFileIdentity identity;
        QImage pixels;
        qint64 bytes = 0;
    };
    mutable std::mutex mutex_;
    std::list<Entry> entries_; // most recently used first
    qint64 budget_;
    qint64 bytes_ = 0;
    qint64 decodes_ = 0;
};
