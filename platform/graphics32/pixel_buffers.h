#pragma once
// Buffers of big pictures and of the resampler's rows, kept for the next
// picture while a run of picture work goes on. A fresh buffer of tens of
// MiB comes from the kernel one page at a time as it is first written, each
// page a fault that clears it: millions of faults for the photographs of
// one order. A kept buffer is written at once.

#include <QImage>
#include <QtGlobal>

// Buffers of at least this many bytes are kept; smaller ones are plain
// allocations.
inline constexpr qsizetype kKeptPixelBufferMin = qsizetype(8) << 20;

// A picture of Width × Height in Format, its pixels not set; a null image
// when it cannot be had. A big one made while a keeper lives takes a kept
// buffer of its size (or up to a quarter larger) when there is one, and
// when its last copy goes, its buffer is kept while a keeper lives.
QImage NewPixelImage(int width, int height, QImage::Format format);

// Bytes of working memory, not cleared; big ones are taken from and given
// back to the kept buffers as a picture's are. Data() is null when the
// memory cannot be had.
class TPixelScratch {
public:
    explicit TPixelScratch(qsizetype bytes);
    ~TPixelScratch();
    TPixelScratch(const TPixelScratch &) = delete;
    TPixelScratch &operator=(const TPixelScratch &) = delete;
    uchar *Data() const { return data_; }

private:
    uchar *data_ = nullptr;
    qsizetype size_ = 0;
    bool kept_ = false;
};

// While one lives, big buffers are kept when they go; when the last one
// goes, every kept buffer goes back to the kernel.
class TPixelBufferKeeper {
public:
    TPixelBufferKeeper();
    ~TPixelBufferKeeper();
    TPixelBufferKeeper(const TPixelBufferKeeper &) = delete;
    TPixelBufferKeeper &operator=(const TPixelBufferKeeper &) = delete;
};

// The bytes of the kept buffers not in use that the process holds.
qint64 KeptPixelBytes();
// Keeps at most Bytes: the other kept buffers (as few bytes of them as it
// takes) are the kernel's to take back whenever it needs the memory
// (MADV_FREE). Until it does, a picture that takes one of them writes it
// without page faults; after, it gets fresh pages. Of those, no more than
// Released bytes stay mapped, the most recent.
void ReleaseKeptPixelBuffers(qint64 bytes, qint64 released);
