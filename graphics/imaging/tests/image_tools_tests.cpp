// The image toolbox: probing, loading with decoder scale, saving by
// extension, the ".image" form and placeholder names.

#include "graphics/imaging/image_probe.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/startup/environment.h"
#include "graphics/imaging/image_tools.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/tests/image_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

using imgtest::Convert;
using imgtest::MagickPixels;
using imgtest::MaxDiff;

// Fixture for the toolbox tests, built on vtest::TempDirTest, whose Path() gives names inside the
// test's own folder; every picture a case makes or copies lives there.
class ImageTools : public vtest::TempDirTest {
protected:
    // Each case makes its pictures with ImageMagick's convert, so the check for that tool comes
    // before any case runs.
    void SetUp() override { VTEST_REQUIRE_TOOL("convert"); }
    // Releasing the settings here means a configuration written by SetImageFormats does not carry
    // over into the next case.
    void TearDown() override { ReleaseSettings(); }
    // A product configuration of this test's own with [settings] imageformats.
    void SetImageFormats(const QByteArray &formats) {
        // Releases the settings first, so the next query reads the new license.dat rather than
        // values already loaded.
        ReleaseSettings();
        QDir().mkpath(Path("data"));
        // Writes a one-key [settings] section with CRLF line ends; the value goes in unchanged, so
        // an empty formats string leaves "imageformats=" with nothing after it.
        vtest::WriteFileBytes(Path("data/license.dat"), "[settings]\r\nimageformats=" + formats + "\r\n");
        // Maps the virtual name "data" onto this test's folder, which is where the settings file
        // is then looked up.
        RegisterVirtualPath(QStringLiteral("data"), Path("data"), 0);
    }
    // Makes a photo-like picture of the "WxH" size in the format given by the name's extension and
    // returns its full path.
    QString Make(const QString &name, const QString &size, const QStringList &options = {}) {
        // Splits the size at the 'x': "20x10" gives width 20 and height 10 for PhotoArgs.
        QStringList args = imgtest::PhotoArgs(QStringView(size).left(size.indexOf(QLatin1Char('x'))).toInt(),
                                              QStringView(size).mid(size.indexOf(QLatin1Char('x')) + 1).toInt());
        // Extra options come before "-depth 8" and the output name, so convert applies them to the
        // picture, e.g. a CMYK colour space or a JPEG quality.
        args << options << QStringLiteral("-depth") << QStringLiteral("8") << Path(name);
        EXPECT_TRUE(Convert(args));
        return Path(name);
    }
    // Runs ImageMagick's identify with a -format string such as "%m" (format) or "%Q" (JPEG
    // quality) and returns its trimmed output for an exact comparison.
    QString Identify(const QString &file, const char *format) {
        return QString::fromLatin1(vtest::RunTool(QStringLiteral("identify"),
                                                  {QStringLiteral("-format"), QString::fromLatin1(format), file})
                                       .out.trimmed());
    }
};

// Each case is a blank white PNG of the given size, checked against a 1000x1000 box with a
// tolerance of 10: 1099 still fits on both axes, 1100 on either axis does not, and a small picture
// always fits.
TEST_F(ImageTools, ImageFitsSizeWithTolerance) {
    const struct {
        const char *size;
        bool fits;
    } cases[] = {{"1099x1099", true}, {"1100x1000", false}, {"1000x1100", false}, {"10x10", true}};
    for (const auto &c : cases) {
        const QString file = Path(QStringLiteral("f%1.png").arg(QLatin1String(c.size)));
        ASSERT_TRUE(Convert({QStringLiteral("-size"), QString::fromLatin1(c.size), QStringLiteral("xc:white"), file}));
        EXPECT_EQ(ImageFitsSize(file, 1000, 1000, 10), c.fits) << c.size;
    }
}

TEST_F(ImageTools, ReadabilityCmykAndOriginalFormat) {
    vtest::WriteFileBytes(Path("notes.txt"), "words");
    // A file whose extension is not one of the picture formats is not probed at all and counts as
    // readable.
    EXPECT_TRUE(IsImageFileReadable(Path("notes.txt"))) << "other extensions are not probed";
    vtest::WriteFileBytes(Path("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 garbage", 12));
    EXPECT_FALSE(IsImageFileReadable(Path("broken.jpg")));
    EXPECT_FALSE(IsImageFileReadable(Path("missing.png")));
    // Only a file is a picture: a folder or a pipe of that name is not (and
    // a pipe is not read, which would wait for a writer).
    ASSERT_TRUE(QDir().mkpath(Path("folder.image")));
    EXPECT_FALSE(IsImageFileReadable(Path("folder.image")));
    // A named pipe with a picture extension; opening it to read would block until a writer came,
    // so the check has to reject it before reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.image")).constData(), 0600), 0);
    EXPECT_FALSE(IsImageFileReadable(Path("pipe.image")));
    const QString jpg = Make(QStringLiteral("a.jpg"), QStringLiteral("20x10"));
    const QString png = Make(QStringLiteral("a.png"), QStringLiteral("20x10"));
    EXPECT_TRUE(IsImageFileReadable(jpg));
    EXPECT_TRUE(IsImageFileReadable(png));
    // A picture written anew is judged anew, in place or replaced.
    const QByteArray good = vtest::ReadFileBytes(png);
    // Only the PNG signature is left, so the header is cut short; the same path is checked again
    // to show no earlier verdict is reused.
    vtest::WriteFileBytes(png, "\x89PNG\r\n\x1a\n");
    EXPECT_FALSE(IsImageFileReadable(png));
    vtest::WriteFileBytes(Path("b.png"), good);
    // The good bytes come back by replacing the file rather than rewriting it in place, the second
    // way a picture can change under the same name.
    ASSERT_TRUE(QFile::remove(png) && QFile::rename(Path("b.png"), png));
    EXPECT_TRUE(IsImageFileReadable(png));
    // Metadata of several hundred kilobytes before the picture's size.
    QByteArray tagged = vtest::ReadFileBytes(jpg);
    // Each pass inserts a 4-byte segment head plus 0xFFFD filler bytes right after the 2-byte
    // start marker, 0x10001 bytes in all; five passes push the picture's size several hundred
    // kilobytes into the file.
    for (int i = 0; i < 5; ++i)
        tagged.insert(2, QByteArray("\xFF\xEF\xFF\xFF", 4) + QByteArray(0xFFFD, 'm'));
    vtest::WriteFileBytes(Path("tagged.jpg"), tagged);
    EXPECT_TRUE(IsImageFileReadable(Path("tagged.jpg")));
    // 5 × 0x10001 + 2 keeps the start marker and the five inserted blocks but none of the original
    // header, so the size is never reached and the probe must fail.
    vtest::WriteFileBytes(Path("cut.jpg"), tagged.left(5 * 0x10001 + 2)); // ends before the size
    EXPECT_FALSE(IsImageFileReadable(Path("cut.jpg")));
    EXPECT_FALSE(IsCmykImage(jpg));
    EXPECT_TRUE(IsCmykImage(Make(QStringLiteral("c.jpg"), QStringLiteral("20x10"), {QStringLiteral("-colorspace"), QStringLiteral("CMYK")})));
    EXPECT_TRUE(IsCmykImage(Make(QStringLiteral("c.tif"), QStringLiteral("20x10"), {QStringLiteral("-colorspace"), QStringLiteral("CMYK")})));
    EXPECT_FALSE(IsCmykImage(Path("notes.txt")));

    // With no configuration of its own the allowed list holds JPEG only.
    EXPECT_TRUE(IsOriginalFormatAllowed(jpg));
    EXPECT_FALSE(IsOriginalFormatAllowed(png)) << "the default list holds JPEG only";
    QFile::copy(png, Path("png-inside.jpg"));
    EXPECT_FALSE(IsOriginalFormatAllowed(Path("png-inside.jpg"))) << "by content, not by name";
    // ".jpgx.pngx" holds no ".jpg" entry, so a JPEG must not match on the text "jpg" alone.
    SetImageFormats(".jpgx.pngx");
    EXPECT_FALSE(IsOriginalFormatAllowed(jpg)) << "whole entries only";
    SetImageFormats(".jpg.png");
    EXPECT_TRUE(IsOriginalFormatAllowed(png));
    // An empty value falls back to the default list, so the JPEG is allowed again and the PNG is
    // not.
    SetImageFormats("");
    EXPECT_TRUE(IsOriginalFormatAllowed(jpg)) << "an empty value is the default";
    EXPECT_FALSE(IsOriginalFormatAllowed(png));
}

// Each row saves the same bitmap and checks the format identify reports; a non-empty extension
// argument overrides the file name, with or without a leading dot.
TEST_F(ImageTools, SavesByExtension) {
    VTEST_REQUIRE_TOOL("identify");
    VTEST_REQUIRE_TOOL("tiffinfo");
    Bitmap32 bitmap(MagickPixels(Make(QStringLiteral("src.png"), QStringLiteral("24x16"))));
    const struct {
        const char *name;
        const char *extension;
        const char *format;
    } cases[] = {{"a.bmp", "", "BMP3"},   {"a.jpg", "", "JPEG"},     {"a.jpe", "", "JPEG"},
                 {"a.image", "", "JPEG"}, {"a.imagex", "", "JPEG"}, {"a.png", "", "PNG"},
                 {"a.tif", "", "TIFF"},  {"a.TIFF", "", "TIFF"},    {"jpg-named.png", "jpg", "JPEG"},
                 {"dotted.xyz", ".png", "PNG"}};
    for (const auto &c : cases) {
        const QString file = Path(QString::fromLatin1(c.name));
        // Quality 77 is passed to every save; only the JPEG rows can show it, through identify's
        // %Q.
        ASSERT_TRUE(SaveBitmap32ViaGdiPlus(bitmap, file, 77, QString::fromLatin1(c.extension))) << c.name;
        EXPECT_EQ(Identify(file, "%m"), QString::fromLatin1(c.format)) << c.name;
        // JPEG is lossy, so only its quality is compared; every other format must give back
        // exactly the source pixels (largest difference 0).
        if (QByteArray(c.format) == "JPEG")
            EXPECT_EQ(Identify(file, "%Q"), QStringLiteral("77")) << c.name;
        else
            EXPECT_EQ(MaxDiff(MagickPixels(file), bitmap.Image()), 0) << c.name;
    }
    // tiffinfo shows that the TIFF written above uses LZW compression.
    const vtest::ToolResult info = vtest::RunTool(QStringLiteral("tiffinfo"), {Path("a.tif")});
    EXPECT_TRUE(info.out.contains("Compression Scheme: LZW"));
    // GIF is not among the formats this saver writes; the call fails and leaves no file behind.
    EXPECT_FALSE(SaveGPBitmap(bitmap.Image(), Path("a.gif"), 90));
    EXPECT_FALSE(QFile::exists(Path("a.gif")));
    // "a.jp" is only part of the "jpe"/"jpg" entries, so it is no extension and the save is
    // refused.
    EXPECT_FALSE(SaveGPBitmap(bitmap.Image(), Path("a.jp"), 90)) << "part of an entry is no extension";
    EXPECT_FALSE(SaveGPBitmap(bitmap.Image(), Path("no/folder/a.png"), 90));

    // A failed save leaves the old file as it was.
    vtest::WriteFileBytes(Path("keep.png"), "old");
    // A null QImage cannot be encoded; the old bytes must still be there afterwards.
    EXPECT_FALSE(SaveGPBitmap(QImage(), Path("keep.png"), 90));
    EXPECT_EQ(vtest::ReadFileBytes(Path("keep.png")), QByteArray("old"));
}

TEST_F(ImageTools, DotImageFilesHoldJpegOrPng) {
    QFile::copy(Make(QStringLiteral("p.png"), QStringLiteral("31x17")), Path("png.image"));
    QFile::copy(Make(QStringLiteral("j.jpg"), QStringLiteral("23x19")), Path("jpg.image"));
    int w = 0, h = 0;
    // A ".image" file may hold PNG or JPEG bytes; the size comes from the content, not the name.
    GetImageFileSizeEx(Path("png.image"), w, h);
    EXPECT_EQ(QSize(w, h), QSize(31, 17));
    GetImageFileSizeEx(Path("jpg.image"), w, h);
    EXPECT_EQ(QSize(w, h), QSize(23, 19));
    // A missing file gives -1 for both sides, and the test relies on those outputs being
    // overwritten.
    GetImageFileSizeEx(Path("missing.image"), w, h);
    EXPECT_EQ(QSize(w, h), QSize(-1, -1));
    GetImageFileSizeEx(Path("p.png"), w, h);
    EXPECT_EQ(QSize(w, h), QSize(31, 17));

    // A top-down BMP's negative height never reaches the callers.
    QByteArray bmp = vtest::ReadFileBytes(Make(QStringLiteral("t.bmp"), QStringLiteral("12x9")));
    // Overwrites the BMP's four-byte height field (offset 22) with a negative value, the mark of a
    // top-down BMP; the reported height must still be the positive 9.
    bmp.replace(22, 4, QByteArray("\xF7\xFF\xFF\xFF", 4));
    vtest::WriteFileBytes(Path("t.bmp"), bmp);
    GetImageFileSizeEx(Path("t.bmp"), w, h);
    EXPECT_EQ(QSize(w, h), QSize(12, 9));
    // The height checked against the box is 9, not a negative number; a negative one would slip
    // under the height limit of 5.
    EXPECT_FALSE(ImageFitsSize(Path("t.bmp"), 100, 5, 0));
    float mw = 0, mh = 0;
    GetImageFileSizeMm(Path("t.bmp"), 254.0, mw, mh);
    EXPECT_EQ(mw, 1.0f);
    EXPECT_EQ(mh, 1.0f);
    // -2^31 has no positive twin: a damaged header, not a picture.
    bmp.replace(22, 4, QByteArray("\x00\x00\x00\x80", 4));
    vtest::WriteFileBytes(Path("t.bmp"), bmp);
    GetImageFileSizeEx(Path("t.bmp"), w, h);
    EXPECT_EQ(QSize(w, h), QSize(-1, -1));

    QImage image;
    // Both loaders read a ".image" holding PNG bytes by content.
    ASSERT_TRUE(LoadGPImageFile(Path("png.image"), image));
    EXPECT_EQ(image.size(), QSize(31, 17));
    Bitmap32 bitmap;
    ASSERT_TRUE(LoadImageToBitmap32(Path("png.image"), bitmap));
    EXPECT_EQ(bitmap.Image().size(), QSize(31, 17));
}

TEST_F(ImageTools, PlaceholderNamesMeanDotImage) {
    QDir().mkpath(Path("data"));
    // The stored file is named Picture.image; the loads below ask for "Picture" with no extension
    // or with ".jpg" and must still find it.
    QFile::copy(Make(QStringLiteral("j.jpg"), QStringLiteral("23x19")), Path("data/Picture.image"));
    // A name of its own: the placeholder table is shared by the whole process.
    RegisterVirtualPath(QStringLiteral("imagingdata"), Path("data"), 0);
    Bitmap32 bitmap;
    // The spaces around the name are trimmed, the backslash works as a separator, and a name
    // without an extension gets ".image".
    ASSERT_TRUE(LoadImageToBitmap32(QStringLiteral(" {imagingdata}\\Picture "), bitmap));
    EXPECT_EQ(bitmap.Image().size(), QSize(23, 19));
    QImage image;
    // The placeholder is matched regardless of case.
    ASSERT_TRUE(LoadGPImage(QStringLiteral("{ImagingData}/Picture.jpg"), image)) << "the extension becomes .image";
    EXPECT_EQ(image.size(), QSize(23, 19));
    // A name that resolves to no file fails and leaves the bitmap empty.
    EXPECT_FALSE(LoadImageToBitmap32(QStringLiteral("{imagingdata}/Nothing"), bitmap));
    EXPECT_TRUE(bitmap.Empty());
}

// The decoder's scale follows r = round(min(h / MaxH, w / MaxW) − 0.5);
// a maximum of 0 or less does not take part (and divides nothing).
TEST_F(ImageTools, JpegDecoderScaleFromTheMaximumSize) {
    const QString jpg = Make(QStringLiteral("big.jpg"), QStringLiteral("800x600"));
    const struct {
        int maxW, maxH;
        QSize expected;
    } cases[] = {
        {-1, -1, {800, 600}}, {800, 600, {800, 600}}, {400, 400, {800, 600}}, // r = 1
        {320, 240, {400, 300}},                                               // r = 2
        {200, 150, {200, 150}}, {100, 100, {200, 150}},                       // r = 4; 5.5 rounds to even 6
        {80, 60, {100, 75}},    {10, 10, {100, 75}},                          // r ≥ 8
        {0, 0, {800, 600}},     {0, 100, {200, 150}}, {200, 0, {200, 150}}, {-1, 150, {200, 150}},
    };
    // Traced for 800x600: 320x240 gives min(2.5, 2.5) − 0.5 = 2, so 400x300; 100x100 gives min(6,
    // 8) − 0.5 = 5.5, which rounds to 6 and lands on 200x150; -1x150 gives 4 − 0.5 = 3.5, which
    // rounds to even 4; 400x400 gives 1.5 − 0.5 = 1, the full size.
    for (const auto &c : cases) {
        Bitmap32 bitmap;
        ASSERT_TRUE(LoadImageToBitmap32(jpg, bitmap, c.maxW, c.maxH)) << c.maxW << "x" << c.maxH;
        EXPECT_EQ(bitmap.Image().size(), c.expected) << c.maxW << "x" << c.maxH;
    }
}

// A JPEG is decoded as it is read from its file; the pixels are those the
// whole file in memory gives, at every decoder scale. A picture turned by
// its EXIF tag stays as stored, as before; a file cut short shows what it
// holds.
TEST_F(ImageTools, JpegReadAsItDecodesGivesThePixelsOfTheWholeFile) {
    const struct {
        const char *name;
        const char *size;
        QStringList options;
        // The cut case keeps only the first 9000 bytes of its JPEG.
        qsizetype keep = 0; // bytes left of the file, 0 all
    } cases[] = {
        {"colour.jpg", "523x389", {}},
        {"grey.jpg", "301x200", {QStringLiteral("-colorspace"), QStringLiteral("Gray")}},
        {"progressive.jpeg", "640x480", {QStringLiteral("-interlace"), QStringLiteral("Plane")}},
        {"cmyk.jpg", "200x150", {QStringLiteral("-colorspace"), QStringLiteral("CMYK")}},
        {"turned.jpg", "360x240", {QStringLiteral("-orient"), QStringLiteral("RightTop")}},
        {"coarse.jpe",
         "257x129",
         {QStringLiteral("-sampling-factor"), QStringLiteral("2x2"), QStringLiteral("-quality"),
          QStringLiteral("60")}},
        {"cut.jpg", "400x300", {}, 9000},
    };
    // -1x-1 loads at full size; the other limits drive the decoder down to 1/2, 1/4 and 1/8 for
    // the larger cases.
    const QSize limits[] = {{-1, -1}, {300, 200}, {120, 90}, {40, 30}};
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        QString file = Make(name, QString::fromLatin1(c.size), c.options);
        // The file is cut before the ".image" copy is made, so both names hold the same shortened
        // bytes.
        if (c.keep > 0)
            vtest::WriteFileBytes(file, vtest::ReadFileBytes(file).left(c.keep));
        // The same bytes as a ".image" of the project.
        const QString image =
            Path(QStringLiteral("%1.image").arg(QFileInfo(name).completeBaseName()));
        ASSERT_TRUE(QFile::copy(file, image)) << c.name;
        const QByteArray data = vtest::ReadFileBytes(file);
        // Each picture is loaded once by its own name and once as a project ".image", at every
        // limit.
        for (const QString &f : {file, image}) {
            for (const QSize &limit : limits) {
                Bitmap32 bitmap;
                ASSERT_TRUE(LoadImageToBitmap32(f, bitmap, limit.width(), limit.height()))
                    << c.name;
                QImage whole;
                // The scale the loader picked is found by trying each denominator on the whole
                // file in memory and keeping the result whose size matches.
                for (int denom : {1, 2, 4, 8}) {
                    QImage scaled;
                    if (DecodeJpeg(data, denom, scaled) && scaled.size() == bitmap.Image().size())
                        whole = scaled;
                }
                // If no denominator gives the loaded size, the loader produced a size the
                // in-memory decoder never would.
                ASSERT_FALSE(whole.isNull())
                    << c.name << " " << limit.width() << "x" << limit.height();
                EXPECT_EQ(MaxDiff(bitmap.Image(), whole), 0)
                    << f.toStdString() << " " << limit.width();
            }
        }
    }
    // A JPEG signature with nothing after it is no picture, by either way in.
    vtest::WriteFileBytes(Path("empty.jpg"), QByteArray("\xFF\xD8\xFF", 3));
    Bitmap32 bitmap;
    EXPECT_FALSE(LoadImageToBitmap32(Path("empty.jpg"), bitmap));
    EXPECT_TRUE(bitmap.Empty());
}

// Templates keep their previews as JPEG in ".thumb" files; start-up
// registers the name with the picture formats.
TEST_F(ImageTools, ThumbFilesLoadAsJpegOnceStartUpRegisteredThem) {
    // A ".thumb" file holding JPEG bytes.
    QFile::copy(Make(QStringLiteral("t.jpg"), QStringLiteral("21x13")), Path("preview.thumb"));
    Bitmap32 bitmap;
    // Before RegisterJpegAliasExtensions runs, ".thumb" is not a known picture name and the load
    // fails.
    EXPECT_FALSE(LoadBitmap32FromFileSafe(Path("preview.thumb"), bitmap, TStretchFilter::sfLinear));
    RegisterJpegAliasExtensions();
    ASSERT_TRUE(LoadBitmap32FromFileSafe(Path("preview.thumb"), bitmap, TStretchFilter::sfLinear));
    // A difference of up to 2 per channel allows for this decoder and ImageMagick's decoding the
    // same JPEG slightly differently.
    EXPECT_LE(MaxDiff(bitmap.Image(), MagickPixels(Path("t.jpg"))), 2);
    ASSERT_TRUE(LoadImageToBitmap32(Path("preview.thumb"), bitmap));
    EXPECT_EQ(bitmap.Image().size(), QSize(21, 13));
    // A PNG under that name is still read by its content.
    QFile::copy(Make(QStringLiteral("t.png"), QStringLiteral("9x5")), Path("png.thumb"));
    ASSERT_TRUE(LoadBitmap32FromFileSafe(Path("png.thumb"), bitmap, TStretchFilter::sfLinear));
    EXPECT_EQ(bitmap.Image().size(), QSize(9, 5));
}

// What the toolbox swallows is still in the debug log once start-up opened it.
TEST(ImagingLog, SwallowedFailuresReachTheDebugLog) {
    // A plain TEST with its own temporary folder, since it sets up the debug log rather than the
    // fixture's settings.
    QTemporaryDir dir;
    // "wtmp" is registered with vpCreate before InitDebugLog, so the folder exists when the log is
    // opened.
    RegisterVirtualPath(QStringLiteral("wtmp"), dir.filePath(QStringLiteral("wtmp")), vpCreate);
    InitDebugLog();
    QImage image;
    EXPECT_FALSE(LoadGPImageFile(dir.filePath(QStringLiteral("missing.png")), image));
    // The log is read while it is still open and only released afterwards, so the swallowed
    // failure must already be on disk at this point.
    const QByteArray log = vtest::ReadFileBytes(DebugFolder() + QStringLiteral("debug.log"));
    ReleaseDebugLog();
    EXPECT_TRUE(log.startsWith("[volumbra.imaging] cannot read")) << log.constData();
    EXPECT_TRUE(log.contains("missing.png"));
}

// Every format gets the same 13x7 picture through all four loaders; the Safe loader must also keep
// the stretch filter it was given.
TEST_F(ImageTools, LoadsEveryFormatWeRead) {
    for (const char *name : {"a.bmp", "a.png", "a.gif", "a.jpeg", "a.tif", "a.psd", "a.pcx", "a.tga"}) {
        const QString file = Make(QString::fromLatin1(name), QStringLiteral("13x7"));
        Bitmap32 bitmap;
        EXPECT_TRUE(LoadImageToBitmap32(file, bitmap)) << name;
        EXPECT_EQ(bitmap.Image().size(), QSize(13, 7)) << name;
        EXPECT_TRUE(LoadBitmap32FromFileSafe(file, bitmap, TStretchFilter::sfLanczos)) << name;
        EXPECT_EQ(bitmap.StretchFilter, TStretchFilter::sfLanczos);
        QImage image;
        EXPECT_TRUE(LoadGPImageFile(file, image)) << name;
        EXPECT_TRUE(LoadGPImage(file, image)) << name;
        EXPECT_EQ(image.size(), QSize(13, 7)) << name;
    }
    // PNG bytes under the ".ach" name separate the two loaders' lists of accepted names.
    vtest::WriteFileBytes(Path("x.ach"), vtest::ReadFileBytes(Path("a.png")));
    QImage image;
    EXPECT_TRUE(LoadGPImageFile(Path("x.ach"), image)) << "the wide-name list holds .ach";
    EXPECT_FALSE(LoadGPImage(Path("x.ach"), image)) << "the other does not";
    // A 2x2 bitmap starts non-empty, so Empty() afterwards shows the failed load cleared it.
    Bitmap32 bitmap(2, 2);
    vtest::WriteFileBytes(Path("bad.png"), "nope");
    EXPECT_FALSE(LoadImageToBitmap32(Path("bad.png"), bitmap));
    EXPECT_TRUE(bitmap.Empty()) << "emptied on failure";
    EXPECT_FALSE(LoadBitmap32FromFileSafe(Path("bad.png"), bitmap, TStretchFilter::sfNearest));
    EXPECT_FALSE(LoadGPImageFile(Path("x.txt"), image));
}

TEST_F(ImageTools, ResampledJpegCopy) {
    VTEST_REQUIRE_TOOL("identify");
    const QString src = Make(QStringLiteral("s.png"), QStringLiteral("64x48"));
    // 64x48 fitted into 32x32 keeps its aspect ratio: 32x24, written as JPEG at quality 80.
    ASSERT_TRUE(MakeResampledJpegCopy(src, Path("copy.jpg"), 32, 32));
    EXPECT_EQ(Identify(Path("copy.jpg"), "%m %wx%h %Q"), QStringLiteral("JPEG 32x24 80"));
    // A larger box scales the picture up (128x96), and a ".image" target is written as JPEG.
    ASSERT_TRUE(MakeResampledJpegCopy(src, Path("up.image"), 128, 128));
    EXPECT_EQ(Identify(Path("up.image"), "%m %wx%h"), QStringLiteral("JPEG 128x96"));
    // A zero side is refused before anything is written, so no file is left.
    EXPECT_FALSE(MakeResampledJpegCopy(src, Path("zero.jpg"), 0, 100));
    EXPECT_FALSE(QFile::exists(Path("zero.jpg")));
    EXPECT_FALSE(MakeResampledJpegCopy(Path("missing.png"), Path("m.jpg"), 10, 10));
}

TEST_F(ImageTools, RenderImageFileToBitmap32) {
    // A 10x10 transparent PNG whose columns 0 to 4 are red and the rest empty.
    ASSERT_TRUE(Convert({QStringLiteral("-size"), QStringLiteral("10x10"), QStringLiteral("xc:none"), QStringLiteral("-fill"),
                         QStringLiteral("red"), QStringLiteral("-draw"), QStringLiteral("rectangle 0,0 4,9"), Path("half.png")}));
    Bitmap32 bitmap;
    // Drawn twice as large, the red reaches x = 9, so (2,10) is red and (17,10) shows the white
    // background.
    ASSERT_TRUE(RenderImageFileToBitmap32(Path("half.png"), bitmap, 20, 20, 0, 0, 20, 20));
    EXPECT_EQ(bitmap.Image().size(), QSize(20, 20));
    EXPECT_EQ(bitmap.Pixel(2, 10), Color32(255, 0, 0));
    EXPECT_EQ(bitmap.Pixel(17, 10), Color32(255, 255, 255)) << "a PNG is drawn on white";
    // With an offset of 10 and a 5x5 size the point (3,2) comes out white rather than red.
    ASSERT_TRUE(RenderImageFileToBitmap32(Path("half.png"), bitmap, 20, 20, 10, 0, 5, 5));
    EXPECT_EQ(bitmap.Pixel(3, 2), Color32(255, 255, 255)) << "offset moves the picture left";
    EXPECT_FALSE(RenderImageFileToBitmap32(Path("missing.png"), bitmap, 20, 20, 0, 0, 20, 20));
}

TEST(ImageToolsMemory, BitmapViewsAndCopies) {
    Bitmap32 bitmap(4, 3);
    bitmap.Clear(Color32(10, 20, 30, 128));
    // The second argument picks the format: 0 gives straight ARGB32, 1 premultiplied, and the view
    // shares the bitmap's memory.
    QImage view = Bitmap32ToGPBitmap(bitmap, 0);
    EXPECT_EQ(view.constBits(), reinterpret_cast<const uchar *>(bitmap.Bits())) << "no copy";
    EXPECT_EQ(view.format(), QImage::Format_ARGB32);
    EXPECT_EQ(Bitmap32ToGPBitmap(bitmap, 1).format(), QImage::Format_ARGB32_Premultiplied);
    // RGB888 has no alpha channel, so the copy's alpha is 255 while the colour keeps 10, 20, 30.
    const std::unique_ptr<Bitmap32> copy = GPImageToBitmap32(view.convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(copy->Pixel(3, 2), Color32(10, 20, 30, 255));
    // The bitmap is one colour, so resampling to 8x6 keeps that colour and its alpha of 128 in the
    // corner.
    ASSERT_TRUE(ResampleBitmap32Checked(bitmap, 8, 6, TStretchFilter::sfLinear));
    EXPECT_EQ(bitmap.Pixel(7, 5), Color32(10, 20, 30, 128));
    // A zero width makes the checked resample fail.
    EXPECT_FALSE(ResampleBitmap32Checked(bitmap, 0, 6, TStretchFilter::sfLinear));
}

} // namespace
