#include "platform/codecs/gif_codec.h"

#include "platform/codecs/image_limits.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct MemInput {
    const QByteArray *data;
    qint64 pos = 0;
};

int ReadFunc(GifFileType *gif, GifByteType *buf, int n) {
    auto *in = static_cast<MemInput *>(gif->UserData);
    const qint64 count = std::clamp<qint64>(in->data->size() - in->pos, 0, n);
    memcpy(buf, in->data->constData() + in->pos, size_t(count));
    in->pos += count;
    return int(count);
}

struct GifCloser {
    void operator()(GifFileType *g) const {
        int err = 0;
        DGifCloseFile(g, &err);
    }
};

QString GifMessage(int code) {
    const char *text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("GIF could not be read");
}

} // namespace

bool ReadGifSize(const QByteArray &data, int &width, int &height, QString *error) {
    MemInput input{&data};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadFunc, &err));
    if (!gif)
        return ImageFail(error, GifMessage(err));
    width = gif->SWidth;
    height = gif->SHeight;
    return true;
}

bool DecodeGif(const QByteArray &data, QImage &out, QString *error) {
    MemInput input{&data};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadFunc, &err));
    if (!gif)
        return ImageFail(error, GifMessage(err));
    GifFileType *g = gif.get();
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(g, &type) == GIF_ERROR)
            return ImageFail(error, GifMessage(g->Error));
        if (type == TERMINATE_RECORD_TYPE)
            return ImageFail(error, QStringLiteral("GIF holds no picture"));
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *ext = nullptr;
            if (DGifGetExtension(g, &code, &ext) == GIF_ERROR)
                return ImageFail(error, GifMessage(g->Error));
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                DGifExtensionToGCB(ext[0], ext + 1, &gcb);
                transparent = gcb.TransparentColor;
            }
            while (ext) {
                if (DGifGetExtensionNext(g, &ext) == GIF_ERROR)
                    return ImageFail(error, GifMessage(g->Error));
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(g) == GIF_ERROR)
            return ImageFail(error, GifMessage(g->Error));
        const GifImageDesc &d = g->Image;
        if (!CheckImageSize(d.Width, d.Height, error))
            return false;
        const qint64 screenW = std::max<qint64>(g->SWidth, qint64(d.Left) + d.Width);
        const qint64 screenH = std::max<qint64>(g->SHeight, qint64(d.Top) + d.Height);
        if (!CheckImageSize(screenW, screenH, error))
            return false;
        const ColorMapObject *map = d.ColorMap ? d.ColorMap : g->SColorMap;
        std::vector<GifPixelType> pixels(size_t(d.Width) * size_t(d.Height));
        if (d.Interlace) {
            static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < d.Height; y += step[pass])
                    if (DGifGetLine(g, pixels.data() + size_t(y) * size_t(d.Width), d.Width) == GIF_ERROR)
                        return ImageFail(error, GifMessage(g->Error));
        } else {
            for (int y = 0; y < d.Height; ++y)
                if (DGifGetLine(g, pixels.data() + size_t(y) * size_t(d.Width), d.Width) == GIF_ERROR)
                    return ImageFail(error, GifMessage(g->Error));
        }
        QImage image(int(screenW), int(screenH), QImage::Format_ARGB32);
        if (image.isNull())
            return ImageFail(error, QStringLiteral("Out of memory for the picture"));
        image.fill(0);
        for (int y = 0; y < d.Height; ++y) {
            auto *row = reinterpret_cast<quint32 *>(image.scanLine(d.Top + y)) + d.Left;
            const GifPixelType *src = pixels.data() + size_t(y) * size_t(d.Width);
            for (int x = 0; x < d.Width; ++x) {
                const int index = src[x];
                if (index == transparent)
                    continue;
                if (map && index < map->ColorCount) {
                    const GifColorType &c = map->Colors[index];
                    row[x] = 0xFF000000u | (quint32(c.Red) << 16) | (quint32(c.Green) << 8) | c.Blue;
                } else {
                    row[x] = 0xFF000000u; // no colour table: black, as the index has no colour
                }
            }
        }
        out = image;
        return true;
    }
}
