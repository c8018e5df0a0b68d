// The header size probe, loading by extension and JPEG writing.

#include "graphics/imaging/image_probe.h"
#include "platform/codecs/tests/image_fixtures.h"

#include <QBuffer>

namespace {

using imgtest::Convert;

// Every picture is a flat grey canvas made by ImageMagick at a chosen size, so the size its header
// should report is known exactly.
class ImageProbe : public vtest::TempDirTest {
protected:
    void SetUp() override { VTEST_REQUIRE_TOOL("convert"); }
    QString Make(const QString &name, const QStringList &options, const QString &size = QStringLiteral("7x5")) {
        QStringList args{QStringLiteral("-size"), size, QStringLiteral("xc:gray")};
        args << options << Path(name);
        EXPECT_TRUE(Convert(args));
        return Path(name);
    }
    // The text form is "WxH"; the lossless JPEG case below shows a header that is not reported
    // leaving it empty.
    QString SizeText(const QString &file) {
        QString text;
        GetImageSizeText(file, text);
        return text;
    }
};

TEST_F(ImageProbe, ReportsHeaderSizesOfEveryFormat) {
    const struct {
        const char *name;
        const char *size;
        const char *options;
    } cases[] = {
        {"a.png", "640x480", ""},
        {"a.bmp", "33x21", ""},
        {"a.jpg", "17x9", ""},
        {"a.jpeg", "17x9", "-interlace JPEG"},
        {"a.gif", "12x34", ""},
        {"a.tif", "21x13", ""},
        {"a.tiff", "21x13", "-compress LZW"},
        {"a.psd", "19x11", ""},
        {"UPPER.JPG", "5x4", ""},
    };
    // Each case checks both the text form and the two integers; "UPPER.JPG" shows that the
    // extension is matched without case.
    for (const auto &c : cases) {
        const QString file = Make(QString::fromLatin1(c.name),
                                  QString::fromLatin1(c.options).split(QLatin1Char(' '), Qt::SkipEmptyParts),
                                  QString::fromLatin1(c.size));
        EXPECT_EQ(SizeText(file), QString::fromLatin1(c.size)) << c.name;
        int w = 0, h = 0;
        GetImageFileSize(file, w, h);
        EXPECT_EQ(QStringLiteral("%1x%2").arg(w).arg(h), QString::fromLatin1(c.size)) << c.name;
    }
    // GIF87a: the image descriptor follows the global colour table directly.
    ASSERT_TRUE(Convert({QStringLiteral("-size"), QStringLiteral("13x8"), QStringLiteral("xc:gray"),
                         QStringLiteral("GIF87:") + Path("a87.gif")}));
    const QByteArray gif87 = vtest::ReadFileBytes(Path("a87.gif"));
    // Confirms ImageMagick really wrote the older signature, otherwise this would only repeat the
    // GIF89a case above.
    ASSERT_TRUE(gif87.startsWith("GIF87a"));
    EXPECT_EQ(SizeText(Path("a87.gif")), QStringLiteral("13x8"));
}

TEST_F(ImageProbe, JpegWithExifFirstAndProgressiveAndLossless) {
    QByteArray jpeg = vtest::ReadFileBytes(Make(QStringLiteral("big.jpg"), {}, QStringLiteral("4000x3000")));
    // An EXIF segment of 5000 bytes right after the start of image.
    QByteArray app1("\xFF\xE1", 2);
    // The two length bytes give 0x138A = 5002, which counts themselves, "Exif" and the 4996 fill
    // bytes, so the next marker follows the fill exactly.
    app1 += char(0x13);
    app1 += char(0x8A);
    app1 += "Exif";
    app1 += QByteArray(5000 - 4, '\xFF'); // fill that looks like markers must be skipped
    // Inserted right after the two start-of-image bytes, so the frame header now lies more than
    // 5000 bytes into the file.
    jpeg.insert(2, app1);
    vtest::WriteFileBytes(Path("exif.jpg"), jpeg);
    EXPECT_EQ(SizeText(Path("exif.jpg")), QStringLiteral("4000x3000"));

    EXPECT_EQ(SizeText(Make(QStringLiteral("p.jpg"), {QStringLiteral("-interlace"), QStringLiteral("JPEG")})),
              QStringLiteral("7x5"));
    QByteArray sof3 = vtest::ReadFileBytes(Make(QStringLiteral("l.jpg"), {}));
    // Changing the first frame marker's code from C0 to C3 turns it into a lossless frame, which
    // the probe does not report, so the text stays empty.
    sof3[sof3.indexOf("\xFF\xC0") + 1] = char(0xC3);
    vtest::WriteFileBytes(Path("lossless.jpg"), sof3);
    EXPECT_EQ(SizeText(Path("lossless.jpg")), QString());
}

// Segment lengths of 0 and 1 would hop backwards; the probe must end.
TEST(ImageProbeDevice, ShortJpegSegmentLengthsEndTheProbe) {
    // Each input is cut short or carries a length below 2; only the 15-byte one holds a complete
    // frame header, reached after codes that carry no length.
    for (const QByteArray &data : {QByteArray("\xFF\xD8\xFF\xE0\x00\x00\xFF\xC0", 8),
                                   QByteArray("\xFF\xD8\xFF\xE0\x00\x01\xFF\xE0\x00\x01", 10),
                                   QByteArray("\xFF\xD8\xFF\xFF\xFF", 5), QByteArray("\xFF\xD8", 2),
                                   QByteArray("\xFF\xD8\xFF\xD0\xFF\x01\xFF\xC2\x00\x11\x08\x00\x02\x00\x03", 15)}) {
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        const QString text = ProbeImageSizeText(buffer, QStringLiteral(".jpg"));
        // The byte count is what picks out the one input that must give a size.
        if (data.size() == 15)
            EXPECT_EQ(text, QStringLiteral("3x2")) << "codes without a length are stepped over";
        else
            EXPECT_TRUE(text.isEmpty());
    }
}

// A comment holding 0x2C bytes comes before the image descriptor: the
// probe walks the extension blocks instead of looking for the byte.
TEST_F(ImageProbe, GifSkipsExtensionBlocks) {
    // The comment is a run of commas, the byte a plain search would take for the start of the
    // image descriptor.
    const QString file = Make(QStringLiteral("c.gif"), {QStringLiteral("-set"), QStringLiteral("comment"), QStringLiteral(",,,,,,,,,,,,,,,,,,,,,")},
                              QStringLiteral("9x6"));
    // Confirms the commas reached the file; without them the test would pass for nothing.
    EXPECT_TRUE(vtest::ReadFileBytes(file).contains(",,,,"));
    EXPECT_EQ(SizeText(file), QStringLiteral("9x6"));
}

TEST_F(ImageProbe, TopDownBmpReportsNegativeHeight) {
    QByteArray bmp = vtest::ReadFileBytes(Make(QStringLiteral("t.bmp"), {}, QStringLiteral("5x3")));
    // The height is the signed little-endian field at offset 22; FD FF FF FF makes it −3, the
    // top-down form, and the probe reports the sign as stored.
    bmp[22] = char(0xFD); // -3
    bmp[23] = bmp[24] = bmp[25] = char(0xFF);
    vtest::WriteFileBytes(Path("t.bmp"), bmp);
    EXPECT_EQ(SizeText(Path("t.bmp")), QStringLiteral("5x-3"));
}

TEST_F(ImageProbe, ExtensionsAreWholeEntries) {
    const QString pcx = Make(QStringLiteral("a.pcx"), {});
    // The same PCX data is copied under each name: "ico", "pcx" and "tga" are rejected, "p", "jp"
    // and "if" are fragments that must not match a longer extension, and "noext" has an empty
    // suffix, so its message reads "(.)".
    for (const char *name : {"a.ico", "a.pcx", "a.tga", "a.p", "a.jp", "a.if", "noext"}) {
        const QString file = Path(QString::fromLatin1(name));
        QFile::copy(pcx, file);
        const QString ext = QFileInfo(file).suffix();
        try {
            QString text;
            GetImageSizeText(file, text);
            // Reaching this line means nothing was thrown, which counts as a failure.
            ADD_FAILURE() << name << " accepted";
        } catch (const EInvalidGraphic &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Unknown picture file extension (.%1)").arg(ext)) << name;
        }
    }
    QString text;
    // An upper-case TIFF name is accepted, so the extension comparison ignores case.
    GetImageSizeText(Make(QStringLiteral("CAPS.TIFF"), {}), text);
    EXPECT_EQ(text, QStringLiteral("7x5"));
}

TEST_F(ImageProbe, MissingAndUnreadableFiles) {
    int w = 0, h = 0;
    // The integer form reports −1 for both sides instead of throwing, for a missing file and for
    // text that is not a picture alike.
    GetImageFileSize(Path("missing.png"), w, h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    QString text;
    // The JPEG-only routine throws instead when the file cannot be opened.
    EXPECT_THROW(GetJpegSizeText(Path("missing.jpg"), text), EFOpenError);
    vtest::WriteFileBytes(Path("junk.png"), "not a picture at all, just words");
    GetImageFileSize(Path("junk.png"), w, h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
}

TEST_F(ImageProbe, LoadByExtensionAndSaveAsJpeg) {
    Bitmap32 bitmap;
    // A missing file and an empty name both leave the bitmap empty without an exception.
    LoadBitmap32ByExtension(bitmap, Path("missing.png"));
    EXPECT_TRUE(bitmap.Empty());
    LoadBitmap32ByExtension(bitmap, QString());
    EXPECT_TRUE(bitmap.Empty());

    LoadBitmap32ByExtension(bitmap, Make(QStringLiteral("l.psd"), {}, QStringLiteral("8x6")));
    EXPECT_EQ(bitmap.Image().size(), QSize(8, 6));
    // Here a TGA is refused with EInvalidGraphic, and so is a GIF whose signature is followed by
    // nothing valid.
    EXPECT_THROW(LoadBitmap32ByExtension(bitmap, Make(QStringLiteral("l.tga"), {})), EInvalidGraphic);
    vtest::WriteFileBytes(Path("bad.gif"), "GIF89a and then nothing sensible");
    EXPECT_THROW(LoadBitmap32ByExtension(bitmap, Path("bad.gif")), EInvalidGraphic);

    VTEST_REQUIRE_TOOL("identify");
    // The 8 × 6 picture loaded from the PSD is saved at quality 42; identify must report that
    // quality, a grey colour space and the same size.
    SaveBitmapAsJpeg(bitmap.Image(), Path("out.jpg"), 42, true);
    const vtest::ToolResult r = vtest::RunTool(QStringLiteral("identify"),
                                               {QStringLiteral("-format"), QStringLiteral("%Q %[colorspace] %wx%h"), Path("out.jpg")});
    EXPECT_EQ(r.out.trimmed(), QByteArray("42 Gray 8x6"));
    // A folder that does not exist makes the save throw EFCreateError.
    EXPECT_THROW(SaveBitmapAsJpeg(bitmap.Image(), Path("no/such/folder/out.jpg"), 42, false), EFCreateError);
}

TEST_F(ImageProbe, FileReadHelpers) {
    vtest::WriteFileBytes(Path("b.bin"), QByteArray("\x01\x02\x03\x04\x05", 5));
    // File values are read little-endian: the word at offset 1 is made of bytes 02 and 03, giving
    // 0x0302.
    EXPECT_EQ(ReadFileByte(Path("b.bin"), 4), 5);
    EXPECT_EQ(ReadFileWord(Path("b.bin"), 1), 0x0302);
    EXPECT_EQ(ReadFileLong(Path("b.bin"), 0), 0x04030201u);
    // Only two bytes remain from offset 3, too few for four, so EReadError is thrown.
    EXPECT_THROW(ReadFileLong(Path("b.bin"), 3), EReadError);
    EXPECT_THROW(ReadFileByte(Path("none.bin"), 0), EFOpenError);
    EXPECT_EQ(ByteSwap32(0x11223344u), 0x44332211u);
    QByteArray two("\xAB\xCD", 2);
    QBuffer buffer(&two);
    buffer.open(QIODevice::ReadOnly);
    // The stream read is big-endian, giving 0xABCD; the second read finds no bytes left and
    // throws.
    EXPECT_EQ(ReadBigEndianWord(buffer), 0xABCD);
    EXPECT_THROW(ReadBigEndianWord(buffer), EReadError);
}

} // namespace
