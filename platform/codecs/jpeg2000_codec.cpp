/*
 * Decodes a JPEG 2000 file or raw codestream held in memory through OpenJPEG and keeps the decoded
 * component planes for the caller. Decode feeds the library from a MemStream through three
 * callbacks and reads the header. It refuses sizes beyond the shared limits before any plane is
 * decoded, then records each component's geometry and data pointer. The planes stay owned by the
 * opj_image_t in Handle, so the pointers in Components() last only until the next Decode or
 * destruction.
 */
#include "platform/codecs/jpeg2000_codec.h"

#include "platform/codecs/image_limits.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxComponents = 16;

struct MemStream {
    const QByteArray *data = nullptr;
    qint64 pos = 0;
    // This is the highest position reached by any read, skip or seek. Decode reports it as the
    // bytes consumed, so a later seek back does not shrink it.
    qint64 furthest = 0; // how far the decoder has read
};

OPJ_SIZE_T StreamRead(void *buffer, OPJ_SIZE_T n, void *user) {
    auto *s = static_cast<MemStream *>(user);
    const qint64 left = s->data->size() - s->pos;
    // Returning (OPJ_SIZE_T)-1 tells OpenJPEG the stream has ended.
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    const qint64 count = std::min<qint64>(left, qint64(n));
    memcpy(buffer, s->data->constData() + s->pos, size_t(count));
    s->pos += count;
    s->furthest = std::max(s->furthest, s->pos);
    return OPJ_SIZE_T(count);
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T n, void *user) {
    auto *s = static_cast<MemStream *>(user);
    // Skips stop at either end of the buffer. With size 100, pos 90 and n 20 the target is 100 and
    // 10 is returned; a nonzero skip that moves nothing returns -1.
    const qint64 target = std::clamp<qint64>(s->pos + n, 0, s->data->size());
    const qint64 moved = target - s->pos;
    s->pos = target;
    s->furthest = std::max(s->furthest, s->pos);
    return moved == 0 && n != 0 ? OPJ_OFF_T(-1) : OPJ_OFF_T(moved);
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void *user) {
    auto *s = static_cast<MemStream *>(user);
    if (offset < 0 || offset > s->data->size())
        return OPJ_FALSE;
    s->pos = offset;
    s->furthest = std::max(s->furthest, s->pos);
    return OPJ_TRUE;
}

struct CodecCloser {
    void operator()(opj_codec_t *c) const { opj_destroy_codec(c); }
};
struct StreamCloser {
    void operator()(opj_stream_t *s) const { opj_stream_destroy(s); }
};

} // namespace

struct Jpeg2000Image::Handle {
    opj_image_t *image = nullptr;
    ~Handle() {
        if (image)
            opj_image_destroy(image);
    }
};

Jpeg2000Image::Jpeg2000Image() : handle_(std::make_unique<Handle>()) {}
Jpeg2000Image::~Jpeg2000Image() = default;

bool Jpeg2000Image::Decode(const QByteArray &data, Jpeg2000Kind kind, qint64 &consumed, QString *error) {
    // A fresh Handle frees any image from an earlier call, which also invalidates the old
    // components' data pointers. The reset fields mean a failed call leaves an empty result.
    handle_ = std::make_unique<Handle>();
    components_.clear();
    width_ = height_ = 0;
    consumed = 0;
    const QString failed = QStringLiteral("JPEG 2000 image decoding failed");

    MemStream mem;
    mem.data = &data;
    std::unique_ptr<opj_stream_t, StreamCloser> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    std::unique_ptr<opj_codec_t, CodecCloser> codec(
        opj_create_decompress(kind == Jpeg2000Kind::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!stream || !codec)
        return ImageFail(error, failed);
    opj_stream_set_user_data(stream.get(), &mem, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(data.size()));
    opj_stream_set_read_function(stream.get(), StreamRead);
    opj_stream_set_skip_function(stream.get(), StreamSkip);
    opj_stream_set_seek_function(stream.get(), StreamSeek);

    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params))
        return ImageFail(error, failed);

    opj_image_t *image = nullptr;
    const bool header = opj_read_header(stream.get(), codec.get(), &image);
    // The image is stored before it is checked, so Handle frees it on every return path below.
    handle_->image = image;
    if (!header || !image)
        return ImageFail(error, failed);

    // Refuse forged sizes before the decoder allocates the component planes.
    const qint64 w = qint64(image->x1) - qint64(image->x0);
    const qint64 h = qint64(image->y1) - qint64(image->y0);
    if (!CheckImageSize(w, h, error))
        return false;
    if (image->numcomps < 1 || image->numcomps > kMaxComponents)
        return ImageFail(error, QStringLiteral("JPEG 2000 picture with %1 components").arg(image->numcomps));
    qint64 samples = 0;
    for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
        const opj_image_comp_t &c = image->comps[i];
        if (c.dx == 0 || c.dy == 0 || c.prec == 0 || c.prec > 31)
            return ImageFail(error, failed);
        // Ceiling division counts this component's samples: w 1001 with dx 2 gives 501 columns.
        samples += (w + c.dx - 1) / c.dx * ((h + c.dy - 1) / c.dy);
    }
    // This allows four full-resolution planes' worth of samples in all, weighing sub-sampled
    // planes by their real counts.
    if (samples > MaxImagePixels() * 4)
        return ImageFail(error, QStringLiteral("Picture too large (%1 x %2)").arg(w).arg(h));

    if (!opj_decode(codec.get(), stream.get(), image) || !opj_end_decompress(codec.get(), stream.get()))
        return ImageFail(error, failed);
    consumed = mem.furthest;

    for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
        const opj_image_comp_t &c = image->comps[i];
        if (!c.data || c.w == 0 || c.h == 0)
            return ImageFail(error, failed);
        Jpeg2000Component comp;
        comp.width = int(c.w);
        comp.height = int(c.h);
        comp.dx = int(c.dx);
        comp.dy = int(c.dy);
        comp.precision = int(c.prec);
        comp.isSigned = c.sgnd != 0;
        comp.isAlpha = c.alpha != 0;
        // This points into the library's image rather than holding a copy, and stays valid while
        // handle_ holds that image.
        comp.data = c.data;
        components_.push_back(comp);
    }
    switch (image->color_space) {
    case OPJ_CLRSPC_SRGB: colorSpace_ = Jpeg2000ColorSpace::Srgb; break;
    case OPJ_CLRSPC_GRAY: colorSpace_ = Jpeg2000ColorSpace::Grey; break;
    case OPJ_CLRSPC_SYCC: colorSpace_ = Jpeg2000ColorSpace::Sycc; break;
    case OPJ_CLRSPC_UNKNOWN:
    case OPJ_CLRSPC_UNSPECIFIED: colorSpace_ = Jpeg2000ColorSpace::Unknown; break;
    default: colorSpace_ = Jpeg2000ColorSpace::Other; break;
    }
    // CheckImageSize bounded both sides at 2^29, so the int conversions keep their value.
    width_ = int(w);
    height_ = int(h);
    return true;
}

int Jpeg2000Image::Sample8(const Jpeg2000Component &c, int x, int y) const {
    // Each component is read within its own size: sub-sampled planes are
    // smaller than the picture.
    const int cx = std::clamp(x / c.dx, 0, c.width - 1);
    // For example, y 7 with dy 2 reads row 3 of the plane.
    const int cy = std::clamp(y / c.dy, 0, c.height - 1);
    qint64 v = c.data[size_t(cy) * size_t(c.width) + size_t(cx)];
    if (c.isSigned)
        v += qint64(1) << (c.precision - 1);
    const qint64 top = (qint64(1) << c.precision) - 1;
    v = std::clamp<qint64>(v, 0, top);
    // Above 8 bits the low bits are dropped, so a 12-bit 4095 becomes 255.
    if (c.precision > 8)
        return int(v >> (c.precision - 8));
    // Below 8 bits the value is stretched with rounding: a 4-bit 7 gives (1785 + 7) / 15 = 119,
    // and a 1-bit 1 gives 255.
    return int((v * 255 + top / 2) / top);
}
