// Feeds arbitrary frames to the scanned-picture builder, as a scanner could
// send them: records of six little-endian int32 parameters (format, last
// frame, bytes per line, pixels per line, lines, depth), a uint16 piece size
// and an int32 data length, followed by that much data.

#include "platform/codecs/image_limits.h"
#include "platform/scanner/scan_frames.h"

#include <QtEndian>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    SetMaxImagePixels(qint64(1) << 20);
    TScanImageBuilder builder;
    size_t at = 0;
    const auto int32At = [&](size_t offset) { return qFromLittleEndian<qint32>(data + at + offset); };
    while (size - at >= 30) {
        const TScanFrameParameters frame{int32At(0), int32At(4) != 0, int32At(8), int32At(12), int32At(16),
                                         int32At(20)};
        const size_t piece = std::max<size_t>(1, qFromLittleEndian<quint16>(data + at + 24));
        const size_t length = std::min<size_t>(quint32(int32At(26)), size - at - 30);
        at += 30;
        if (!builder.BeginFrame(frame))
            break;
        bool ok = true;
        for (size_t done = 0; ok && done < length; done += piece)
            ok = builder.Feed(reinterpret_cast<const char *>(data + at + done), qsizetype(std::min(piece, length - done)));
        at += length;
        if (!ok || !builder.EndFrame())
            break;
        (void)builder.Percent();
    }
    const QImage image = builder.Image();
    return image.isNull() || image.width() > 0 ? 0 : 1;
}
