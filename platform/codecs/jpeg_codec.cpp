/*
 * Wraps libjpeg to decode from memory or from a QIODevice read in chunks, and to encode into
 * memory. Each public function fills a job struct and passes it to Decode or EncodeJpeg. These run
 * RunDecode or RunEncode with an ErrorMgr whose jump buffer catches libjpeg's fatal errors; the Qt
 * objects live in the job, outside the jump's range. RunDecode reads the header, picks the output
 * scale and checks the size. It then decodes rows straight into a QImage and converts four-ink
 * rows to BGRA in place.
 */
#include "platform/codecs/jpeg_codec.h"

#include "platform/codecs/image_limits.h"
#include "platform/graphics32/pixel_buffers.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include <jerror.h>

// libjpeg reports fatal errors through error_exit, which must not return:
// we jump back to the routine that set the jump buffer. Those routines keep
// every object with a destructor outside the jump's range (in the job
// structs below, reached through a pointer that does not change).

namespace {

struct ErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
    // ErrorExit fills this before jumping, and Decode and EncodeJpeg turn it into the error text.
    char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
    auto *err = reinterpret_cast<ErrorMgr *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // Control returns to the setjmp in RunDecode or RunEncode, which destroys the libjpeg object
    // and returns false.
    longjmp(err->jump, 1);
}

// Warnings (a truncated file, extra bytes) do not stop decoding; the picture
// comes out as far as it could be read, as every viewer shows it.
void OutputMessage(j_common_ptr) {}

jpeg_error_mgr *InstallErrorManager(ErrorMgr *err) {
    jpeg_error_mgr *mgr = jpeg_std_error(&err->pub);
    // The default error_exit would end the process, so it is replaced here.
    err->pub.error_exit = ErrorExit;
    err->pub.output_message = OutputMessage;
    return mgr;
}

// A file read a piece at a time, as libjpeg asks for more.
struct DeviceSource {
    jpeg_source_mgr pub;
    QIODevice *device = nullptr;
    std::vector<JOCTET> buffer;
    // This is set after the first successful read. An empty device before that point is a fatal
    // error rather than a truncated file.
    bool started = false;
};

constexpr JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

void InitDeviceSource(j_decompress_ptr) {}

boolean FillFromDevice(j_decompress_ptr cinfo) {
    auto *src = reinterpret_cast<DeviceSource *>(cinfo->src);
    const qint64 n =
        src->device->read(reinterpret_cast<char *>(src->buffer.data()), qint64(src->buffer.size()));
    if (n <= 0) {
        if (!src->started)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A file cut short ends as if its end marker followed, as the
        // memory source of libjpeg does it.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // The two marker bytes let libjpeg finish with the data it has, and every later call
        // supplies them again.
        src->pub.next_input_byte = kFakeEoi;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->started = true;
    src->pub.next_input_byte = src->buffer.data();
    src->pub.bytes_in_buffer = size_t(n);
    return TRUE;
}

void SkipInDevice(j_decompress_ptr cinfo, long count) {
    auto *src = reinterpret_cast<DeviceSource *>(cinfo->src);
    if (count <= 0)
        return;
    // For example, with 100 bytes buffered and count 150, the 100 are dropped, the buffer is
    // refilled and the position advances 50 into the new data.
    while (count > long(src->pub.bytes_in_buffer)) {
        count -= long(src->pub.bytes_in_buffer);
        FillFromDevice(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
}

void TermDeviceSource(j_decompress_ptr) {}

struct DecodeJob {
    const QByteArray *data = nullptr;
    DeviceSource *source = nullptr; // instead of data
    int scaleDenom = 1;
    const std::function<int(int, int)> *scaleFor = nullptr;
    bool headerOnly = false;
    JpegHeader header;
    QImage image;
    QString limitError;
};

// Adobe writes CMYK inverted (0 = full ink); others store it straight.
void CmykRowToBgra(uchar *row, int width, bool inverted) {
    for (int x = 0; x < width; ++x) {
        uchar *p = row + x * 4;
        // In straight data, stored c 0 and k 0 become 255 and 255, so red is (255·255 + 127) / 255
        // = 255.
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Now 255 means no ink: the light that passes is c × k.
        const uchar r = uchar((c * k + 127) / 255);
        const uchar g = uchar((m * k + 127) / 255);
        const uchar b = uchar((y * k + 127) / 255);
        // The bytes are written as B, G, R, A to match the BGRA rows decoded for other files.
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 255;
    }
}

bool RunDecode(DecodeJob *job, ErrorMgr *err) {
    jpeg_decompress_struct cinfo;
    cinfo.err = InstallErrorManager(err);
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    if (job->source) {
        job->source->pub.init_source = InitDeviceSource;
        job->source->pub.fill_input_buffer = FillFromDevice;
        job->source->pub.skip_input_data = SkipInDevice;
        job->source->pub.resync_to_restart = jpeg_resync_to_restart;
        job->source->pub.term_source = TermDeviceSource;
        // An empty buffer makes libjpeg call FillFromDevice for its first data.
        job->source->pub.bytes_in_buffer = 0;
        job->source->pub.next_input_byte = nullptr;
        cinfo.src = &job->source->pub;
    } else {
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(job->data->constData()),
                     static_cast<unsigned long>(job->data->size()));
    }
    // With TRUE, a stream holding no image raises a fatal error through ErrorExit instead of
    // returning.
    jpeg_read_header(&cinfo, TRUE);
    job->header.width = int(cinfo.image_width);
    job->header.height = int(cinfo.image_height);
    job->header.components = cinfo.num_components;
    job->header.cmyk = cinfo.jpeg_color_space == JCS_CMYK;
    job->header.ycck = cinfo.jpeg_color_space == JCS_YCCK;
    job->header.progressive = cinfo.progressive_mode != 0;
    if (job->headerOnly) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    const bool fourInk = job->header.cmyk || job->header.ycck;
    // Four-ink files are requested as CMYK and converted per row. Everything else arrives as BGRA,
    // which is the byte order of Format_ARGB32 on little-endian machines.
    cinfo.out_color_space = fourInk ? JCS_CMYK : JCS_EXT_BGRA;
    if (job->scaleFor) {
        const int d = (*job->scaleFor)(job->header.width, job->header.height);
        // Only 2, 4 or 8 are used; any other answer falls back to full size.
        job->scaleDenom = d == 2 || d == 4 || d == 8 ? d : 1;
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned int>(job->scaleDenom);
    // The output is the stored size divided by the denominator and rounded up, so 1001 wide at 1/4
    // gives 251.
    jpeg_calc_output_dimensions(&cinfo);
    // The check uses the scaled size, so a photograph too big at full size can still load at a
    // smaller scale.
    if (!CheckImageSize(cinfo.output_width, cinfo.output_height, &job->limitError)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    job->image = NewPixelImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_ARGB32);
    if (job->image.isNull()) {
        job->limitError = QStringLiteral("Out of memory for the picture");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    // Files carrying an Adobe marker are treated as storing inverted CMYK.
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = job->image.scanLine(int(cinfo.output_scanline));
        // A call that returns no row ends the loop early.
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            break;
        if (fourInk)
            CmykRowToBgra(row, int(cinfo.output_width), inverted);
    }
    // A kept buffer still holds an earlier picture: rows never written are
    // white, not some other photograph.
    for (int y = int(cinfo.output_scanline); y < int(cinfo.output_height); ++y)
        std::memset(job->image.scanLine(y), 0xFF, size_t(job->image.bytesPerLine()));
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool Decode(DecodeJob &job, QString *error) {
    ErrorMgr err{};
    if (RunDecode(&job, &err))
        return true;
    job.image = QImage();
    // The limit message is chosen first because on those paths libjpeg raised nothing and its
    // message is empty.
    return ImageFail(error, job.limitError.isEmpty() ? QString::fromLocal8Bit(err.message)
                                                     : job.limitError);
}

struct EncodeJob {
    QImage image; // Format_ARGB32 or Format_RGB32
    int quality = 90;
    bool grayscale = false;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
};

bool RunEncode(EncodeJob *job, ErrorMgr *err) {
    jpeg_compress_struct cinfo;
    cinfo.err = InstallErrorManager(err);
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &job->buffer, &job->size);
    cinfo.image_width = static_cast<JDIMENSION>(job->image.width());
    cinfo.image_height = static_cast<JDIMENSION>(job->image.height());
    // Four input bytes per pixel with the fourth ignored lets ARGB32 and RGB32 rows be read in
    // place, dropping alpha.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    if (job->grayscale)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(&cinfo, job->quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The const_cast only satisfies the JSAMPROW type; libjpeg reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(job->image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

bool ReadJpegHeader(const QByteArray &data, JpegHeader &header, QString *error) {
    DecodeJob job;
    job.data = &data;
    job.headerOnly = true;
    if (!Decode(job, error))
        return false;
    header = job.header;
    return true;
}

bool DecodeJpeg(const QByteArray &data, int scaleDenom, QImage &out, QString *error) {
    DecodeJob job;
    job.data = &data;
    job.scaleDenom = scaleDenom == 2 || scaleDenom == 4 || scaleDenom == 8 ? scaleDenom : 1;
    if (!Decode(job, error))
        return false;
    out = job.image;
    return true;
}

bool DecodeJpegFile(QIODevice &file, const std::function<int(int, int)> &scaleFor, QImage &out,
                    QString *error) {
    DeviceSource source;
    source.device = &file;
    // Small enough to stay in the cache while libjpeg reads it.
    source.buffer.resize(64 << 10);
    DecodeJob job;
    job.source = &source;
    job.scaleFor = &scaleFor;
    if (!Decode(job, error))
        return false;
    out = job.image;
    return true;
}

bool EncodeJpeg(const QImage &image, int quality, bool grayscale, QByteArray &out, QString *error) {
    if (image.isNull())
        return ImageFail(error, QStringLiteral("No picture to write"));
    EncodeJob job;
    // Other formats are converted to ARGB32 so every row has the four-byte layout RunEncode
    // declares.
    job.image = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
                    ? image
                    : image.convertToFormat(QImage::Format_ARGB32);
    job.quality = std::clamp(quality, 1, 100);
    job.grayscale = grayscale;
    ErrorMgr err{};
    const bool ok = RunEncode(&job, &err);
    // jpeg_mem_dest allocated this buffer with malloc. It is copied into the QByteArray here and
    // freed below, whether encoding succeeded or failed.
    if (ok)
        out = QByteArray(reinterpret_cast<const char *>(job.buffer), qsizetype(job.size));
    free(job.buffer);
    return ok ? true : ImageFail(error, QString::fromLocal8Bit(err.message));
}
