// Decoders against ImageMagick, djpeg and the libtiff/libpng tools; encoders
// judged by identify, tiffinfo and pngcheck; forged headers refused early.

#include "platform/codecs/bmp_codec.h"
#include "platform/codecs/gif_codec.h"
#include "platform/codecs/image_codecs.h"
#include "platform/codecs/image_limits.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/pcx_io.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/psd_io.h"
#include "platform/codecs/tga_io.h"
#include "platform/codecs/tiff_codec.h"
#include "platform/codecs/tests/image_fixtures.h"

#include <QtEndian>

#include <zlib.h>

namespace {

using imgtest::Convert;
using imgtest::MagickPixels;
using imgtest::MaxDiff;

// One folder of generated pictures for the whole suite.
class CodecFixtures : public ::testing::Test {
protected:
    // Runs once before any test of the suite. The temporary folder is made even when convert is
    // missing, so that Path and TearDownTestSuite always have a folder to work with; only the
    // pictures are skipped, and SetUp then skips each test.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir();
        if (!vtest::HaveTool(QStringLiteral("convert")))
            return;
        // photo.png must be written first, because the second convert call reads it to build
        // rgba.png.
        QStringList photo = imgtest::PhotoArgs(37, 23);
        photo << QStringLiteral("-depth") << QStringLiteral("8") << Path("photo.png");
        Convert(photo);
        // Builds rgba.png from photo.png, with its alpha taken from a 37x23 grey gradient (alpha
        // switched off so that only its grey counts), so the picture has a whole range of
        // opacities at 8 bits.
        Convert({Path("photo.png"), QStringLiteral("("), QStringLiteral("-size"), QStringLiteral("37x23"),
                 QStringLiteral("gradient:white-black"), QStringLiteral(")"), QStringLiteral("-alpha"),
                 QStringLiteral("off"), QStringLiteral("-compose"), QStringLiteral("CopyOpacity"),
                 QStringLiteral("-composite"), QStringLiteral("-depth"), QStringLiteral("8"), Path("rgba.png")});
    }
    // Deleting the QTemporaryDir removes the folder and every file the tests wrote into it.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Runs before each test, so every fixture test is skipped rather than failed when ImageMagick
    // is absent.
    void SetUp() override { VTEST_REQUIRE_TOOL("convert"); }
    // Only valid after SetUpTestSuite has made dir_.
    static QString Path(const QString &name) { return dir_->filePath(name); }
    static QString Path(const char *name) { return Path(QString::fromLatin1(name)); }

    static QTemporaryDir *dir_;
};
QTemporaryDir *CodecFixtures::dir_ = nullptr;

// One file to make with convert from a source picture and options, then decode with our code and
// with ImageMagick.
struct FormatCase {
    const char *name;   // output file name; its extension picks the kind
    const char *source; // photo.png or rgba.png
    // Space-separated convert options, inserted between the source and the output file; may be
    // empty.
    const char *options;
};

const FormatCase kFormats[] = {
    {"rgba.png", "rgba.png", ""},
    {"grey.png", "photo.png", "-colorspace Gray"},
    {"deep.png", "rgba.png", "-depth 16"},
    {"plain.gif", "photo.png", ""},
    {"interlaced.gif", "photo.png", "-interlace GIF"},
    {"clear.gif", "rgba.png", "-channel A -threshold 50% +channel"},
    {"rgb24.bmp", "photo.png", "-type TrueColor"},
    {"palette.bmp", "photo.png", "-colors 16 -type Palette"},
    {"rgb.tif", "photo.png", ""},
    {"rgba.tif", "rgba.png", ""},
    {"lzw.tif", "photo.png", "-compress LZW"},
    {"grey.tif", "photo.png", "-colorspace Gray"},
    {"cmyk.tif", "photo.png", "-colorspace CMYK"},
    {"rgb.psd", "photo.png", ""},
    {"rgba.psd", "rgba.png", ""},
    {"rle.psd", "photo.png", "-compress RLE"},
    {"grey.psd", "photo.png", "-colorspace Gray"},
    {"rgb.pcx", "photo.png", ""},
    {"palette.pcx", "photo.png", "-colors 16 -type Palette"},
    {"rgb.tga", "photo.png", ""},
    {"rgba.tga", "rgba.png", ""},
    {"rle.tga", "rgba.png", "-compress RLE"},
    {"grey.tga", "photo.png", "-colorspace Gray"},
};

class DecodeFormat : public CodecFixtures, public ::testing::WithParamInterface<FormatCase> {};

// Every format we read gives the pixels ImageMagick reads from the same file.
TEST_P(DecodeFormat, MatchesImageMagick) {
    const FormatCase c = GetParam();
    const QString out = Path(c.name);
    QStringList args{Path(c.source)};
    // SkipEmptyParts keeps an empty options string from adding an empty argument to convert.
    args << QString::fromLatin1(c.options).split(QLatin1Char(' '), Qt::SkipEmptyParts) << out;
    ASSERT_TRUE(Convert(args));
    const QByteArray data = vtest::ReadFileBytes(out);
    // Kinds that have no signature SniffImageKind knows fall back to the file's extension.
    ImageKind kind = SniffImageKind(data);
    if (kind == ImageKind::Unknown)
        kind = ImageKindFromExtension(QFileInfo(out).suffix());
    QImage ours;
    QString error;
    ASSERT_TRUE(DecodeImage(data, kind, ours, &error)) << error.toStdString();
    // Every decoder is expected to give straight ARGB32, whatever the format.
    EXPECT_EQ(ours.format(), QImage::Format_ARGB32);
    // ImageMagick writes the merged picture of a PSD unmatted but reads it
    // as if it were matted with white: judge that one by its source.
    const QImage theirs = MagickPixels(QByteArray(c.name) == "rgba.psd" ? Path(c.source) : out);
    ASSERT_FALSE(theirs.isNull());
    // CMYK goes through a colour conversion each side does its own way.
    const int tolerance = QByteArray(c.name).startsWith("cmyk") ? 3 : (QByteArray(c.name) == "deep.png" ? 1 : 0);
    EXPECT_LE(MaxDiff(ours, theirs), tolerance) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeFormat, ::testing::ValuesIn(kFormats),
                         [](const auto &info) {
                             QString n = QString::fromLatin1(info.param.name);
                             return n.replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
                         });

// JPEG decoding is compared with djpeg of the same library: exact.
TEST_F(CodecFixtures, JpegMatchesDjpegAtEveryScale) {
    VTEST_REQUIRE_TOOL("djpeg");
    struct Case {
        const char *name;
        const char *options;
    } cases[] = {{"base.jpg", "-quality 85"},
                 {"prog.jpg", "-interlace JPEG"},
                 {"grey.jpg", "-colorspace Gray"},
                 {"h1v1.jpg", "-sampling-factor 1x1"}};
    for (const Case &c : cases) {
        const QString file = Path(c.name);
        QStringList args = imgtest::PhotoArgs(101, 67);
        // The options here are never empty, so split needs no SkipEmptyParts.
        args << QString::fromLatin1(c.options).split(QLatin1Char(' ')) << file;
        ASSERT_TRUE(Convert(args));
        const QByteArray data = vtest::ReadFileBytes(file);
        JpegHeader header;
        // The header read must report the size and progressive flag without decoding the picture.
        ASSERT_TRUE(ReadJpegHeader(data, header));
        EXPECT_EQ(header.width, 101);
        EXPECT_EQ(header.height, 67);
        EXPECT_EQ(header.progressive, QByteArray(c.name) == "prog.jpg");
        // Each scale denominator is checked against djpeg's own -scale output of the same
        // denominator.
        for (int denom : {1, 2, 4, 8}) {
            QImage ours;
            ASSERT_TRUE(DecodeJpeg(data, denom, ours)) << c.name;
            const vtest::ToolResult r = vtest::RunTool(
                QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/%1").arg(denom),
                                          QStringLiteral("-pnm"), file});
            ASSERT_EQ(r.exitCode, 0);
            const QImage theirs = imgtest::ParseNetpbm(r.out);
            // The scaled width is rounded up: at 1/8, (101 + 7) / 8 = 13.
            EXPECT_EQ(ours.width(), (101 + denom - 1) / denom);
            EXPECT_EQ(MaxDiff(ours, theirs), 0) << c.name << " 1/" << denom;
        }
    }
}

// ImageMagick writes CMYK JPEGs as Adobe YCCK; with the transform byte set
// to 0 the same data is plain (inverted) CMYK.
TEST_F(CodecFixtures, CmykAndYcckJpegsAreRecognisedAndConverted) {
    const QString file = Path("ycck.jpg");
    QStringList args = imgtest::PhotoArgs(40, 30);
    args << QStringLiteral("-colorspace") << QStringLiteral("CMYK") << QStringLiteral("-quality")
         << QStringLiteral("95") << file;
    ASSERT_TRUE(Convert(args));
    QByteArray data = vtest::ReadFileBytes(file);
    JpegHeader header;
    ASSERT_TRUE(ReadJpegHeader(data, header));
    // The file as ImageMagick writes it must be seen as YCCK and not as plain CMYK.
    EXPECT_TRUE(header.ycck);
    EXPECT_FALSE(header.cmyk);
    QImage ours;
    ASSERT_TRUE(DecodeJpeg(data, 1, ours));
    EXPECT_LE(MaxDiff(ours, MagickPixels(file)), 2);

    // Finds the Adobe marker's identifier; the transform byte lies 11 bytes after its start.
    const qsizetype adobe = data.indexOf("Adobe");
    ASSERT_GT(adobe, 0);
    data[adobe + 11] = 0; // transform: none
    // Re-reading the header after the change must now report plain CMYK.
    ASSERT_TRUE(ReadJpegHeader(data, header));
    EXPECT_TRUE(header.cmyk);
    EXPECT_FALSE(header.ycck);
    // Written out so that ImageMagick decodes the changed file and not the original.
    vtest::WriteFileBytes(Path("cmyk.jpg"), data);
    ASSERT_TRUE(DecodeJpeg(data, 1, ours));
    EXPECT_LE(MaxDiff(ours, MagickPixels(Path("cmyk.jpg"))), 2);
    ASSERT_TRUE(DecodeJpeg(data, 2, ours));
    // Scale 1/2 of 40x30 gives 20x15, the CMYK path included.
    EXPECT_EQ(ours.size(), QSize(20, 15));
}

TEST_F(CodecFixtures, JpegQualityAndGreyAreWhatIdentifySees) {
    VTEST_REQUIRE_TOOL("identify");
    const QImage photo = MagickPixels(Path("photo.png"));
    // Covers the lowest and highest quality and two between; identify must report the exact number
    // the encoder was given.
    for (int quality : {1, 37, 90, 100}) {
        QByteArray bytes;
        ASSERT_TRUE(EncodeJpeg(photo, quality, false, bytes));
        const QString file = Path(QStringLiteral("q%1.jpg").arg(quality));
        vtest::WriteFileBytes(file, bytes);
        const vtest::ToolResult r = vtest::RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%Q %[colorspace]"), file});
        // Colour output must be tagged sRGB, grey output Gray below.
        EXPECT_EQ(r.out.trimmed(), QStringLiteral("%1 sRGB").arg(quality).toLatin1());
        if (quality == 100) { // the noisy plasma loses chroma detail in 4:2:0 even so
            EXPECT_GT(imgtest::Psnr(MagickPixels(file), photo), 20.0);
        }
    }
    QByteArray grey;
    // The third argument asks for a grey JPEG from the colour photo.
    ASSERT_TRUE(EncodeJpeg(photo, 90, true, grey));
    vtest::WriteFileBytes(Path("g.jpg"), grey);
    const vtest::ToolResult r = vtest::RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%Q %[colorspace]"), Path("g.jpg")});
    EXPECT_EQ(r.out.trimmed(), QByteArray("90 Gray"));
}

TEST_F(CodecFixtures, LzwTiffIsWhatTiffinfoReportsAndRoundTrips) {
    VTEST_REQUIRE_TOOL("tiffinfo");
    // Both an opaque picture and one with alpha are encoded, so the alpha channel goes through LZW
    // too.
    for (const char *source : {"photo.png", "rgba.png"}) {
        const QImage picture = MagickPixels(Path(source));
        QByteArray bytes;
        ASSERT_TRUE(EncodeTiffLzw(picture, bytes));
        const QString file = Path(QStringLiteral("out-%1.tif").arg(QLatin1String(source)));
        vtest::WriteFileBytes(file, bytes);
        const vtest::ToolResult info = vtest::RunTool(QStringLiteral("tiffinfo"), {file});
        EXPECT_EQ(info.exitCode, 0);
        EXPECT_TRUE(info.out.contains("Compression Scheme: LZW")) << info.out.toStdString();
        // The LZW file must be exact both as ImageMagick reads it and as our own DecodeTiff reads
        // it.
        EXPECT_EQ(MaxDiff(MagickPixels(file), picture), 0) << source;
        QImage back;
        ASSERT_TRUE(DecodeTiff(bytes, back));
        EXPECT_EQ(MaxDiff(back, picture), 0) << source;
    }
}

TEST_F(CodecFixtures, PngAndBmpEncodersRoundTrip) {
    VTEST_REQUIRE_TOOL("pngcheck");
    for (const char *source : {"photo.png", "rgba.png"}) {
        const QImage picture = MagickPixels(Path(source));
        QByteArray png;
        ASSERT_TRUE(EncodePng(picture, png));
        const QString file = Path(QStringLiteral("out-%1").arg(QLatin1String(source)));
        vtest::WriteFileBytes(file, png);
        // pngcheck returns zero only when the file's structure and checksums hold.
        EXPECT_EQ(vtest::RunTool(QStringLiteral("pngcheck"), {file}).exitCode, 0);
        EXPECT_EQ(MaxDiff(MagickPixels(file), picture), 0);
    }
    QImage grey = MagickPixels(Path("photo.png")).convertToFormat(QImage::Format_Grayscale8);
    QByteArray png;
    ASSERT_TRUE(EncodePng(grey, png));
    // Byte 25 is the IHDR colour type: 8 signature bytes, 4 length, 4 "IHDR", 4 width and 4 height
    // put the bit depth at 24 and the colour type at 25.
    EXPECT_EQ(uchar(png[25]), 0) << "colour type grey";

    const QImage picture = MagickPixels(Path("photo.png"));
    QByteArray bmp;
    ASSERT_TRUE(EncodeBmp(picture, bmp));
    vtest::WriteFileBytes(Path("out.bmp"), bmp);
    // Only red, green and blue are compared (alpha false), since the BMP is judged by its colour
    // alone.
    EXPECT_EQ(MaxDiff(MagickPixels(Path("out.bmp")), picture, false), 0);
}

// A palette picture keeps its indices and its table: the grey form is what
// alpha-channel files of print pictures are written as.
TEST_F(CodecFixtures, PngEncoderWritesPalettePictures) {
    VTEST_REQUIRE_TOOL("pngcheck");
    // The grey values become the palette indices below, and the identity grey table maps each
    // index i to grey i.
    QImage grey = MagickPixels(Path("photo.png")).convertToFormat(QImage::Format_Grayscale8);
    QImage indexed(grey.size(), QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, i, i);
    indexed.setColorTable(table);
    for (int y = 0; y < grey.height(); ++y)
        std::copy_n(grey.constScanLine(y), grey.width(), indexed.scanLine(y));
    QByteArray png;
    ASSERT_TRUE(EncodePng(indexed, png));
    // Same offsets as above: byte 24 is the bit depth, byte 25 the colour type.
    EXPECT_EQ(uchar(png[24]), 8) << "8 bits per index";
    EXPECT_EQ(uchar(png[25]), 3) << "colour type palette";
    vtest::WriteFileBytes(Path("palette.png"), png);
    const vtest::ToolResult check = vtest::RunTool(QStringLiteral("pngcheck"), {QStringLiteral("-v"), Path("palette.png")});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    // 256 entries of 3 bytes each make the 768-byte palette chunk; the full table is written even
    // though it is a plain grey ramp.
    EXPECT_TRUE(check.out.contains("length 768: 256 palette entries")) << check.out.toStdString();
    EXPECT_FALSE(check.out.contains("tRNS")) << "an opaque table needs no transparency chunk";
    EXPECT_EQ(MaxDiff(MagickPixels(Path("palette.png")), grey), 0);

    // Translucent table entries are kept; indices past the table are refused.
    QImage two(3, 1, QImage::Format_Indexed8);
    // Entry 1 has alpha 100, so the encoder must keep the entry's alpha.
    two.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 100)});
    two.scanLine(0)[0] = 0;
    two.scanLine(0)[1] = 1;
    two.scanLine(0)[2] = 1;
    ASSERT_TRUE(EncodePng(two, png));
    QImage back;
    ASSERT_TRUE(DecodePng(png, back));
    EXPECT_EQ(back.pixel(0, 0), qRgba(255, 0, 0, 255));
    // Decoding gives the table's colours back, alpha included.
    EXPECT_EQ(back.pixel(2, 0), qRgba(0, 0, 255, 100));
    // Index 2 lies past the two-entry table.
    two.scanLine(0)[2] = 2;
    QString error;
    EXPECT_FALSE(EncodePng(two, png, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Forged headers: a huge size in a tiny file is refused before allocating.
QByteArray BigEndian32(quint32 v) {
    // Big-endian, as PNG and PSD store their numbers.
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}
using vtest::LittleEndian16;
using vtest::LittleEndian32;

// A PNG with only a valid IHDR of the given size, its CRC computed with zlib so the header itself
// is accepted, followed by 64 zero bytes and no picture data.
QByteArray ForgedPng(quint32 w, quint32 h) {
    QByteArray ihdr = "IHDR" + BigEndian32(w) + BigEndian32(h) + QByteArray("\x08\x06\0\0\0", 5);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(ihdr.constData()), uInt(ihdr.size())));
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + BigEndian32(13) + ihdr + BigEndian32(crc) + QByteArray(64, '\0');
}

// A 24-bit BMP header of the given size followed by just 124 bytes; a negative height is the
// top-down form.
QByteArray ForgedBmp(qint32 w, qint32 h) {
    // The fields are laid out after "BM": file size 200, reserved 0, pixel offset 54, info header
    // size 40, then width and height, 1 plane and 24 bits.
    return "BM" + LittleEndian32(200) + LittleEndian32(0) + LittleEndian32(54) + LittleEndian32(40) +
           LittleEndian32(quint32(w)) + LittleEndian32(quint32(h)) + LittleEndian16(1) + LittleEndian16(24) +
           QByteArray(24 + 100, '\0');
}

// A PSD header per the layout in psd_io.cpp: version 1, 3 channels, the given height and width, 8
// bits, mode 3 (RGB).
QByteArray ForgedPsd(quint32 w, quint32 h, quint16 compression) {
    QByteArray d = "8BPS" + QByteArray("\0\x01", 2) + QByteArray(6, '\0') + QByteArray("\0\x03", 2) +
                   BigEndian32(h) + BigEndian32(w) + QByteArray("\0\x08\0\x03", 4);
    // Mode data, image resources and layers all have length 0, so the compression field follows at
    // once.
    d += BigEndian32(0) + BigEndian32(0) + BigEndian32(0);
    d += char(compression >> 8);
    d += char(compression & 0xFF);
    // 300 bytes of 0x01 follow. For RLE at 10000x10000 the byte-count table alone would need 10000
    // × 3 × 2 = 60000 bytes, so DecodePsd refuses before making the picture.
    return d + QByteArray(300, '\x01');
}

// A 128-byte PCX header of the given size with 3 planes, followed by 200 bytes of 0xC1.
QByteArray ForgedPcx(quint16 w, quint16 h) {
    QByteArray d(128, '\0');
    d[0] = 0x0A;
    d[1] = 5;
    d[2] = 1;
    d[3] = 8;
    // The header stores the last column and row, so a width of 10000 is written as 9999.
    d.replace(8, 2, LittleEndian16(quint16(w - 1)));
    d.replace(10, 2, LittleEndian16(quint16(h - 1)));
    d[65] = 3;
    // The bytes-per-line field is the width rounded up to even: 10000 stays 10000, 9999 becomes
    // 10000.
    d.replace(66, 2, LittleEndian16(quint16(w + (w & 1))));
    return d + QByteArray(200, '\xC1');
}

// An 18-byte TGA header with 24 bits per pixel; kind is the image type, 2 for the raw case and 10
// for the RLE case below.
QByteArray ForgedTga(quint16 w, quint16 h, int kind) {
    QByteArray d(18, '\0');
    d[2] = char(kind);
    d.replace(12, 2, LittleEndian16(w));
    d.replace(14, 2, LittleEndian16(h));
    d[16] = 24;
    return d + QByteArray(200, '\x7F');
}

// Eight header bytes, a count, 7 entries of 12 bytes and a 4-byte next-directory offset make 98
// bytes; with the 300 bytes after, the strip at offset 200 of 16 bytes lies inside the file.
QByteArray ForgedTiff(quint32 w, quint32 h) {
    // Little-endian TIFF with one directory: width, length, bits, strip offset, strip bytes.
    QByteArray d = "II" + LittleEndian16(42) + LittleEndian32(8);
    const struct {
        quint16 tag, type;
        quint32 value;
    } entries[] = {{256, 4, w}, {257, 4, h}, {258, 3, 8}, {262, 3, 1}, {273, 4, 200}, {277, 3, 1}, {279, 4, 16}};
    d += LittleEndian16(quint16(std::size(entries)));
    for (const auto &e : entries)
        d += LittleEndian16(e.tag) + LittleEndian16(e.type) + LittleEndian32(1) + LittleEndian32(e.value);
    // A next-directory offset of zero ends the chain after this one directory.
    d += LittleEndian32(0);
    return d + QByteArray(300, '\0');
}

// A GIF89a with a 1x1 screen whose single image descriptor claims w x h, followed by a few bytes
// of data and the trailer.
QByteArray ForgedGif(quint16 w, quint16 h) {
    return "GIF89a" + LittleEndian16(1) + LittleEndian16(1) + QByteArray(3, '\0') + "," + LittleEndian16(0) +
           LittleEndian16(0) + LittleEndian16(w) + LittleEndian16(h) + QByteArray("\0\x02\x02\x4C\x01\0;", 7);
}

// Each decoder is reached through DecodeImage and must fail, leave the output null and give an
// error message.
TEST(ForgedHeaders, HugeSizesInSmallFilesAreRefused) {
    const struct {
        const char *what;
        QByteArray data;
        ImageKind kind;
    } cases[] = {
        {"PNG", ForgedPng(100000, 100000), ImageKind::Png},
        {"PNG within limits but not in the file", ForgedPng(10000, 10000), ImageKind::Png},
        {"BMP", ForgedBmp(100000, 100000), ImageKind::Bmp},
        {"BMP top-down", ForgedBmp(10000, -10000), ImageKind::Bmp},
        {"PSD", ForgedPsd(100000, 100000, 0), ImageKind::Psd},
        {"PSD raw not in the file", ForgedPsd(10000, 10000, 0), ImageKind::Psd},
        {"PSD RLE not in the file", ForgedPsd(10000, 10000, 1), ImageKind::Psd},
        {"PCX", ForgedPcx(65535, 65535), ImageKind::Pcx},
        {"PCX not in the file", ForgedPcx(10000, 10000), ImageKind::Pcx},
        {"TGA", ForgedTga(65535, 65535, 2), ImageKind::Tga},
        {"TGA RLE not in the file", ForgedTga(10000, 10000, 10), ImageKind::Tga},
        {"TIFF", ForgedTiff(100000, 100000), ImageKind::Tiff},
        {"GIF", ForgedGif(65535, 65535), ImageKind::Gif},
        {"PSD indexed, palette cut short",
         QByteArray::fromHex("38425053" "0001" "000000000000" "0001" "00000001" "0000000c" "0008" "0002"
                             "00000300" "5e80"),
         ImageKind::Psd},
    };
    // The output is checked to be null, so a failing decoder must not leave a half-made picture in
    // it.
    for (const auto &c : cases) {
        QImage out;
        QString error;
        EXPECT_FALSE(DecodeImage(c.data, c.kind, out, &error)) << c.what;
        EXPECT_TRUE(out.isNull()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST_F(CodecFixtures, ForgedJpegSizeIsRefused) {
    ASSERT_TRUE(Convert({Path("photo.png"), Path("small.jpg")}));
    QByteArray jpeg = vtest::ReadFileBytes(Path("small.jpg"));
    // The first baseline SOF marker; after it come a 2-byte length and 1 byte of precision, so
    // height is at +5..+6 and width at +7..+8.
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    jpeg[sof + 5] = jpeg[sof + 6] = jpeg[sof + 7] = jpeg[sof + 8] = char(0xFE); // 65278 × 65278
    QImage out;
    QString error;
    EXPECT_FALSE(DecodeJpeg(jpeg, 1, out, &error));
    // The size is refused by the size limit, whose message names it as too large.
    EXPECT_TRUE(error.contains(QLatin1String("too large"))) << error.toStdString();
}

TEST(ImageLimits, SizesAreChecked) {
    // 16384 x 16384 is within the default limit; 100000 x 100000 is not.
    EXPECT_TRUE(CheckImageSize(16384, 16384, nullptr));
    EXPECT_FALSE(CheckImageSize(100000, 100000, nullptr));
    // A zero or negative side is refused, whatever the limit.
    EXPECT_FALSE(CheckImageSize(0, 10, nullptr));
    EXPECT_FALSE(CheckImageSize(10, -1, nullptr));
    // The limit is global state, so it is restored at the end for the tests that follow.
    const qint64 old = MaxImagePixels();
    SetMaxImagePixels(100);
    // The limit is inclusive: 10 x 10 = 100 pixels passes, 11 x 10 = 110 does not.
    EXPECT_TRUE(CheckImageSize(10, 10, nullptr));
    EXPECT_FALSE(CheckImageSize(11, 10, nullptr));
    SetMaxImagePixels(old);
}

TEST(ImageFormat, SniffsSignatures) {
    EXPECT_EQ(SniffImageKind(QByteArray("\xFF\xD8\xFF\xE0", 4)), ImageKind::Jpeg);
    EXPECT_EQ(SniffImageKind(QByteArray("\x89PNG\r\n\x1A\n", 8)), ImageKind::Png);
    EXPECT_EQ(SniffImageKind("GIF89a"), ImageKind::Gif);
    EXPECT_EQ(SniffImageKind(QByteArray("II*\0", 4)), ImageKind::Tiff);
    EXPECT_EQ(SniffImageKind("8BPS"), ImageKind::Psd);
    EXPECT_EQ(SniffImageKind(QByteArray("\0\0\0\x0CjP  ", 8)), ImageKind::Jp2);
    EXPECT_EQ(SniffImageKind(QByteArray("\xFF\x4F\xFF\x51", 4)), ImageKind::J2k);
    EXPECT_EQ(SniffImageKind("hello"), ImageKind::Unknown);
    // Extensions are matched without regard to case and with or without a leading dot.
    EXPECT_EQ(ImageKindFromExtension(QStringLiteral(".TGA")), ImageKind::Tga);
    EXPECT_EQ(ImageKindFromExtension(QStringLiteral("imagex")), ImageKind::Jpeg);
}

// Names of our own stay unknown until registered, then load like the kind.
TEST(ImageFormat, RegisteredExtensionsJoinTheBuiltInOnes) {
    // The name must be unknown before it is registered for the checks below to mean anything.
    EXPECT_EQ(ImageKindFromExtension(QStringLiteral("vtestpic")), ImageKind::Unknown);
    RegisterImageExtension(QStringLiteral(".VTestPic"), ImageKind::Jpeg);
    // A name registered with a dot and capitals is found in any of these forms.
    for (const char *name : {"vtestpic", ".vtestpic", "VTESTPIC"})
        EXPECT_EQ(ImageKindFromExtension(QLatin1String(name)), ImageKind::Jpeg) << name;
    // Registering the same name again replaces the kind.
    RegisterImageExtension(QStringLiteral("vtestpic"), ImageKind::Png);
    EXPECT_EQ(ImageKindFromExtension(QStringLiteral("vtestpic")), ImageKind::Png) << "the later registration";
    RegisterImageExtension(QStringLiteral("png"), ImageKind::Jpeg);
    EXPECT_EQ(ImageKindFromExtension(QStringLiteral("png")), ImageKind::Png) << "built-in names keep their kind";
    // An empty name registers nothing; an empty extension stays Unknown.
    RegisterImageExtension(QString(), ImageKind::Jpeg);
    EXPECT_EQ(ImageKindFromExtension(QString()), ImageKind::Unknown);
}

} // namespace
