// Reads chunk streams the way the file formats built on TChunkMgr do: walks
// chunks, searches tags and reads typed values and image records in an
// order taken from the input itself.

#include "core/formats/chunk_mgr.h"

#include "core/util/errors.h"
#include "platform/codecs/image_limits.h"
#include "platform/graphics32/bitmap32.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Small pictures only: the limits are what is being tested, not memory.
    static const bool once = (SetMaxImagePixels(qint64(1) << 22), true);
    (void)once;
    if (size < 1)
        return 0;
    // The first byte picks the reading order; the rest is the stream.
    const uint8_t plan = data[0];
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TChunkMgr mgr(&buffer);
    try {
        if (plan & 0x80) {
            mgr.FindChunk(QByteArray(1, static_cast<char>('A' + (plan & 0x0F))));
            mgr.FindChunk("FILT");
            buffer.seek(0);
        }
        for (int step = 0; step < 64 && !buffer.atEnd(); ++step) {
            switch ((plan + step) % 8) {
            case 0:
                if (mgr.ReadChunkHeader() && (plan & 1))
                    mgr.SkipChunk();
                break;
            case 1: mgr.ReadString(plan & 2); break;
            case 2: mgr.ReadWideString(); break;
            case 3: mgr.ReadInteger(); break;
            case 4: mgr.ReadDouble(); break;
            case 5: mgr.ReadBoolean(); break;
            case 6: {
                Bitmap32 image;
                mgr.ReadBitmap32(image);
                break;
            }
            default: mgr.ReadSingle(); break;
            }
        }
    } catch (const EZuError &) {
    }
    return 0;
}
