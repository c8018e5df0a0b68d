/*
 * Assembles scanner frames into a buffer of opaque 32-bit RGB pixels. BeginFrame checks a frame's
 * parameters and, on the first frame, sizes the buffer. Feed cuts incoming bytes into whole lines,
 * carrying a partial line in pending_ between calls. DecodeLine writes each line into pixels_, and
 * EndFrame checks the line count and records the channel. Each frame must go BeginFrame, Feed any
 * number of times, then EndFrame, until Complete holds; Image then copies the buffer into a
 * QImage.
 */
#include "platform/scanner/scan_frames.h"

#include "platform/codecs/image_limits.h"

#include <algorithm>
#include <cstring>

namespace {

// Padding a scanner may add to a line beyond its pixels.
constexpr qint64 kMaxLinePadding = 65536;

bool Fail(QString *error, const QString &message) { return ImageFail(error, message); }

bool IsChannelFrame(int format) { return format == sfkRed || format == sfkGreen || format == sfkBlue; }

// Red gives 1, green 2 and blue 4, so all three together make 7.
int ChannelBit(int format) { return 1 << (format - sfkRed); }

// Sample I of a line at Depth, scaled to 0..255.
int Sample(const unsigned char *line, qsizetype i, int depth) {
    switch (depth) {
    case 8:
        return line[i];
    case 16: {
        quint16 v;
        std::memcpy(&v, line + 2 * i, 2);
        // Rounds to the nearest 8-bit value: 65535 gives 255 and 32768 gives 128.
        return (int(v) * 255 + 32767) / 65535;
    }
    default: // 1: the leftmost sample in the highest bit
        // Sample 9 is bit 6 of byte 1.
        return (line[i >> 3] >> (7 - (i & 7))) & 1 ? 255 : 0;
    }
}

} // namespace

bool TScanImageBuilder::BeginFrame(const TScanFrameParameters &frame, QString *error) {
    if (inFrame_)
        return Fail(error, QStringLiteral("A frame began before the last one ended"));
    if (Complete())
        return Fail(error, QStringLiteral("A frame came after the picture was complete"));
    if (frame.Format < sfkGray || frame.Format > sfkBlue)
        return Fail(error, QStringLiteral("Unknown frame format %1").arg(frame.Format));
    if (frame.Depth != 1 && frame.Depth != 8 && frame.Depth != 16)
        return Fail(error, QStringLiteral("Unsupported sample depth %1").arg(frame.Depth));
    // Lines -1 means the height is unknown; 0 and other negative counts are refused.
    if (frame.PixelsPerLine <= 0 || (frame.Lines <= 0 && frame.Lines != -1))
        return Fail(error, QStringLiteral("Invalid frame size %1 x %2").arg(frame.PixelsPerLine).arg(frame.Lines));
    // A frame of unknown height is checked as one line here; Feed checks each line as it grows.
    if (!CheckImageSize(frame.PixelsPerLine, frame.Lines > 0 ? frame.Lines : 1, error))
        return false;
    const qint64 samples = qint64(frame.PixelsPerLine) * (frame.Format == sfkRGB ? 3 : 1);
    // 100 RGB pixels at depth 16 need (300 × 16 + 7) / 8 = 600 bytes; 10 grey pixels at depth 1
    // need 2.
    const qint64 needed = (samples * frame.Depth + 7) / 8;
    if (frame.BytesPerLine < needed || frame.BytesPerLine > needed + kMaxLinePadding)
        return Fail(error, QStringLiteral("A line of %1 bytes cannot hold %2 pixels")
                               .arg(frame.BytesPerLine)
                               .arg(frame.PixelsPerLine));

    const bool first = framesDone_ == 0;
    if (first) {
        width_ = frame.PixelsPerLine;
        framesExpected_ = IsChannelFrame(frame.Format) ? 3 : 1;
        height_ = frame.Lines > 0 ? frame.Lines : 0;
        pixels_.clear();
        try {
            // An unknown height starts with an empty buffer; every pixel starts opaque black.
            pixels_.assign(size_t(width_) * size_t(height_), 0xFF000000u);
        } catch (const std::bad_alloc &) {
            return Fail(error, QStringLiteral("Not enough memory for %1 x %2 pixels").arg(width_).arg(height_));
        }
    } else {
        // Only red, green or blue frames may follow a first frame that was itself a channel frame.
        if (!IsChannelFrame(frame.Format) || framesExpected_ != 3)
            return Fail(error, QStringLiteral("A frame of another kind followed the first"));
        if (channels_ & ChannelBit(frame.Format))
            return Fail(error, QStringLiteral("A colour channel came twice"));
        // A later channel frame may give -1 lines; it is held to the first frame's height.
        if (frame.PixelsPerLine != width_ || (frame.Lines > 0 && frame.Lines != height_))
            return Fail(error, QStringLiteral("A colour channel differs in size from the first"));
    }
    frame_ = frame;
    pending_.clear();
    pending_.reserve(size_t(frame.BytesPerLine));
    line_ = 0;
    inFrame_ = true;
    return true;
}

bool TScanImageBuilder::Feed(const char *data, qsizetype size, QString *error) {
    if (!inFrame_)
        return size == 0 || Fail(error, QStringLiteral("Data came outside a frame"));
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const qsizetype bpl = frame_.BytesPerLine;
    // Only the first frame grows; later channel frames fill the rows it created.
    const bool grows = framesDone_ == 0 && frame_.Lines == -1;
    const auto nextLine = [&](const unsigned char *line) {
        // The first frame of known height is held to its own Lines; later frames are held to
        // height_.
        const int limit = framesDone_ == 0 && !grows ? frame_.Lines : height_;
        if (grows) {
            if (!CheckImageSize(width_, qint64(line_) + 1, error))
                return false;
            try {
                pixels_.resize(pixels_.size() + size_t(width_), 0xFF000000u);
            } catch (const std::bad_alloc &) {
                return Fail(error, QStringLiteral("Not enough memory for %1 lines").arg(line_ + 1));
            }
            height_ = line_ + 1;
        } else if (line_ >= limit) {
            return Fail(error, QStringLiteral("The frame sent more lines than it announced"));
        }
        DecodeLine(line);
        ++line_;
        return true;
    };
    while (size > 0) {
        // With nothing pending, whole lines are decoded straight from the input. With 600-byte
        // lines, a 1000-byte chunk decodes one line and leaves 400 bytes pending; the next 200
        // bytes complete the second line.
        if (pending_.empty() && size >= bpl) {
            if (!nextLine(p))
                return false;
            p += bpl;
            size -= bpl;
            continue;
        }
        const qsizetype take = std::min<qsizetype>(bpl - qsizetype(pending_.size()), size);
        pending_.insert(pending_.end(), p, p + take);
        p += take;
        size -= take;
        if (qsizetype(pending_.size()) == bpl) {
            if (!nextLine(pending_.data()))
                return false;
            pending_.clear();
        }
    }
    return true;
}

bool TScanImageBuilder::EndFrame(QString *error) {
    if (!inFrame_)
        return Fail(error, QStringLiteral("No frame to end"));
    inFrame_ = false;
    // This holds for a growing frame too, which otherwise would have no height.
    if (line_ == 0)
        return Fail(error, QStringLiteral("The frame held no whole line"));
    // A later frame is measured against the first frame's height, whatever its own Lines says.
    const int announced = framesDone_ == 0 ? frame_.Lines : height_;
    if (announced > 0 && line_ < announced)
        return Fail(error, QStringLiteral("The frame ended after %1 of %2 lines").arg(line_).arg(announced));
    if (IsChannelFrame(frame_.Format))
        channels_ |= ChannelBit(frame_.Format);
    ++framesDone_;
    return true;
}

bool TScanImageBuilder::Complete() const {
    if (inFrame_ || framesDone_ == 0)
        return false;
    return framesExpected_ == 1 || channels_ == 7;
}

QImage TScanImageBuilder::Image() const {
    if (!Complete() || width_ <= 0 || height_ <= 0)
        return {};
    QImage image(width_, height_, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Rows are copied one at a time into the image's own scan lines.
    for (int y = 0; y < height_; ++y)
        std::memcpy(image.scanLine(y), pixels_.data() + size_t(y) * size_t(width_), size_t(width_) * 4);
    return image;
}

int TScanImageBuilder::Percent() const {
    if (Complete())
        return 100;
    const int frames = framesExpected_;
    double done = framesDone_;
    if (inFrame_) {
        const int lines = framesDone_ == 0 ? frame_.Lines : height_;
        // Frames of known height count by lines: the first of three channel frames at 50 of 200
        // lines gives 0.25 / 3, about 8 percent.
        done += lines > 0 ? double(line_) / lines : 0.5;
    }
    // Held at 99 until Complete, even when all bytes have arrived.
    return std::clamp(int(done * 100 / frames), 0, 99);
}

void TScanImageBuilder::DecodeLine(const unsigned char *line) {
    quint32 *row = pixels_.data() + size_t(line_) * size_t(width_);
    const int depth = frame_.Depth;
    switch (frame_.Format) {
    case sfkGray:
        for (int x = 0; x < width_; ++x) {
            // A set bit is black in a one-bit grey scan.
            int v = Sample(line, x, depth);
            if (depth == 1)
                v = 255 - v;
            // The grey value is repeated in red, green and blue, with the alpha byte at 0xFF.
            row[x] = 0xFF000000u | quint32(v) << 16 | quint32(v) << 8 | quint32(v);
        }
        break;
    case sfkRGB:
        for (int x = 0; x < width_; ++x) {
            const qsizetype i = qsizetype(x) * 3;
            row[x] = 0xFF000000u | quint32(Sample(line, i, depth)) << 16 | quint32(Sample(line, i + 1, depth)) << 8 |
                     quint32(Sample(line, i + 2, depth));
        }
        break;
    default: {
        // A channel frame replaces only its own byte of each pixel (red bits 16..23, green 8..15,
        // blue 0..7), keeping what the other frames wrote.
        const int shift = frame_.Format == sfkRed ? 16 : frame_.Format == sfkGreen ? 8 : 0;
        const quint32 mask = ~(0xFFu << shift);
        for (int x = 0; x < width_; ++x)
            row[x] = (row[x] & mask) | quint32(Sample(line, x, depth)) << shift;
        break;
    }
    }
}
