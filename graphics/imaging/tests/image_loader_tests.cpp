// The loader registry and JPEG 2000 through OpenJPEG, judged against the
// pictures opj_compress was given and what opj_decompress makes of them.

#include "graphics/imaging/image_loader.h"
#include "platform/codecs/tests/image_fixtures.h"

#include <QBuffer>

namespace {

using imgtest::Convert;
using imgtest::MagickPixels;
using imgtest::MaxDiff;

// Each test builds its inputs with ImageMagick and OpenJPEG in a fresh temporary folder, so the
// expected pixels come from those tools and not from the loader under test.
class Jpeg2000 : public vtest::TempDirTest {
protected:
    void SetUp() override {
        // Every test here needs both tools; opj_decompress is required only by the one test that
        // compares against its output.
        VTEST_REQUIRE_TOOL("convert");
        VTEST_REQUIRE_TOOL("opj_compress");
    }
    // A picture made by ImageMagick, then compressed losslessly by OpenJPEG.
    QString Compress(const QString &png, const QString &name, const QStringList &extra = {}) {
        // The tests later demand a pixel difference of exactly 0, so they rely on this compression
        // losing nothing; "-n 2" is passed to opj_compress with every picture.
        QStringList args{QStringLiteral("-i"), png, QStringLiteral("-o"), Path(name), QStringLiteral("-n"),
                         QStringLiteral("2")};
        args << extra;
        EXPECT_TRUE(imgtest::Run(QStringLiteral("opj_compress"), args));
        return Path(name);
    }
    QString Photo(const QString &name, const QStringList &options = {}) {
        QStringList args = imgtest::PhotoArgs(29, 19);
        // Without gAMA and the like, which opj_compress would apply.
        args << options << QStringLiteral("-depth") << QStringLiteral("8") << QStringLiteral("-strip") << Path(name);
        EXPECT_TRUE(Convert(args));
        return Path(name);
    }
};

TEST_F(Jpeg2000, Jp2WithOpacityLoadsIntoRedGreenBlueAndAlpha) {
    // The parenthesised group makes a white-to-dark gradient the size of the photo and copies it
    // in as opacity, so the PNG carries varying alpha that the JP2 must keep as a fourth
    // component.
    const QString png = Photo(QStringLiteral("rgba.png"), {QStringLiteral("("), QStringLiteral("-size"), QStringLiteral("29x19"),
                                                           QStringLiteral("gradient:white-gray20"), QStringLiteral(")"),
                                                           QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-compose"),
                                                           QStringLiteral("CopyOpacity"), QStringLiteral("-composite")});
    const QString jp2 = Compress(png, QStringLiteral("rgba.jp2"));
    TILJpeg2000 loader;
    ASSERT_TRUE(loader.LoadFromFile(jp2));
    ASSERT_EQ(loader.ComponentCount, 4);
    // Types are listed as the loader is expected to record them, and the byte slots send the four
    // components to red, green, blue and alpha in that order.
    const int types[] = {1, 2, 3, 7}, bytes[] = {TILJpeg2000::kRed, TILJpeg2000::kGreen, TILJpeg2000::kBlue, TILJpeg2000::kAlpha};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(loader.ChannelMap[size_t(i)].Type, types[i]);
        EXPECT_EQ(loader.ChannelMap[size_t(i)].Byte, bytes[i]);
    }
    Bitmap32 bitmap;
    ASSERT_TRUE(LoadImageFile(jp2, bitmap));
    // The decoded bitmap is compared with ImageMagick's own reading of the source PNG, opacity
    // included.
    EXPECT_EQ(MaxDiff(bitmap.Image(), MagickPixels(png)), 0);
}

TEST_F(Jpeg2000, CodestreamWithoutChannelDefinitionsPutsTheFirstComponentInRed) {
    VTEST_REQUIRE_TOOL("opj_decompress");
    const QString png = Photo(QStringLiteral("rgb.png"));
    const QString j2k = Compress(png, QStringLiteral("rgb.j2k"));
    // The leading marker bytes show the file is a bare codestream with no channel definition box,
    // so the loader has only the component order to go by.
    ASSERT_TRUE(vtest::ReadFileBytes(j2k).startsWith("\xFF\x4F\xFF\x51"));
    Bitmap32 bitmap;
    ASSERT_TRUE(LoadImageFile(j2k, bitmap));
    EXPECT_EQ(MaxDiff(bitmap.Image(), MagickPixels(png)), 0);
    ASSERT_TRUE(imgtest::Run(QStringLiteral("opj_decompress"), {QStringLiteral("-i"), j2k, QStringLiteral("-o"), Path("back.png")}));
    // The bitmap must also match what OpenJPEG's own decoder makes of the file, not only the
    // source picture.
    EXPECT_EQ(MaxDiff(bitmap.Image(), MagickPixels(Path("back.png"))), 0);
}

TEST_F(Jpeg2000, GreyGoesToAllThreeColoursAndWideSamplesAreScaled) {
    const QString grey = Photo(QStringLiteral("grey.png"), {QStringLiteral("-colorspace"), QStringLiteral("Gray")});
    // Both the boxed and the bare form of the one-component file are tried.
    for (const char *name : {"grey.jp2", "grey.j2k"}) {
        Bitmap32 bitmap;
        ASSERT_TRUE(LoadImageFile(Compress(grey, QString::fromLatin1(name)), bitmap)) << name;
        EXPECT_EQ(MaxDiff(bitmap.Image(), MagickPixels(grey)), 0) << name;
        EXPECT_EQ(AlphaComponent(bitmap.Pixel(3, 3)), 255) << "the only component is never opacity";
    }
    // 16-bit samples come down to 8 bits.
    QStringList args = imgtest::PhotoArgs(29, 19);
    args << QStringLiteral("-depth") << QStringLiteral("16") << QStringLiteral("-strip") << Path("deep.png");
    ASSERT_TRUE(Convert(args));
    Bitmap32 deep;
    ASSERT_TRUE(LoadImageFile(Compress(Path("deep.png"), QStringLiteral("deep.jp2")), deep));
    // Up to 1 of difference is allowed for rounding when 16-bit samples are reduced to 8 bits.
    EXPECT_LE(MaxDiff(deep.Image(), MagickPixels(Path("deep.png"))), 1);
}

// Components sub-sampled by two on a 29 × 19 grid are 15 × 10: every pixel
// reads its own component within that component's bounds.
TEST_F(Jpeg2000, SubSampledComponentsAreReadWithinTheirOwnSize) {
    // The PNG itself is 15 × 10; with "-s 2,2" the image grid becomes 2 × 15 − 1 = 29 by 2 × 10 −
    // 1 = 19, as the size check below asserts.
    const QString png = Photo(QStringLiteral("half.png"), {QStringLiteral("-resize"), QStringLiteral("15x10!")});
    const QString j2k = Compress(png, QStringLiteral("sub.j2k"), {QStringLiteral("-s"), QStringLiteral("2,2")});
    TILJpeg2000 loader;
    ASSERT_TRUE(loader.LoadFromFile(j2k));
    ASSERT_EQ(loader.Image()->Components()[1].width, 15);
    ASSERT_EQ(loader.Image()->Components()[1].dx, 2);
    Bitmap32 bitmap;
    ASSERT_TRUE(loader.AssignTo(bitmap));
    ASSERT_EQ(bitmap.Image().size(), QSize(29, 19));
    const Bitmap32 source(MagickPixels(png));
    // Pixel (28, 18) reads component sample (14, 9), the last of the 15 × 10 samples, so no read
    // may run past the component's own width or height.
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 29; ++x)
            ASSERT_EQ(bitmap.Pixel(x, y), source.Pixel(x / 2, y / 2)) << x << "," << y;
}

TEST_F(Jpeg2000, OtherAndDamagedFilesAreNotLoaded) {
    const QString png = Photo(QStringLiteral("p.png"));
    TILJpeg2000 loader;
    EXPECT_FALSE(loader.CanLoadFromFile(png));
    // The bitmap is filled with a known colour first, so the failed loads below can be seen to
    // leave its size and pixels untouched.
    Bitmap32 bitmap(3, 3);
    bitmap.Clear(Color32(1, 2, 3));
    EXPECT_FALSE(LoadImageFile(png, bitmap));
    EXPECT_FALSE(LoadImageFile(Path("missing.jp2"), bitmap));

    QByteArray j2k = vtest::ReadFileBytes(Compress(png, QStringLiteral("p.j2k")));
    vtest::WriteFileBytes(Path("cut.j2k"), j2k.left(j2k.size() / 2));
    // Cutting the file in half keeps its signature, so sniffing still accepts it and only the
    // decoding fails.
    EXPECT_TRUE(loader.CanLoadFromFile(Path("cut.j2k")));
    EXPECT_FALSE(LoadImageFile(Path("cut.j2k"), bitmap));
    EXPECT_EQ(bitmap.Image().size(), QSize(3, 3)) << "the bitmap stays as it was";
    EXPECT_EQ(bitmap.Pixel(1, 1), Color32(1, 2, 3));

    // A forged image size: refused before the planes are allocated.
    QByteArray forged = j2k;
    // The forged width and height take bytes 8 to 15; 100000 × 100000 would need 10^10 pixels per
    // plane.
    forged.replace(8, 8, QByteArray("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8)); // 100000 × 100000
    QBuffer buffer(&forged);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(loader.LoadFromStream(buffer));
}

TEST_F(Jpeg2000, StreamsAreSniffedInPlaceAndReadFromWhereTheyStand) {
    const QString png = Photo(QStringLiteral("p.png"));
    // Six bytes of "prefix" come before the JP2 data, and the buffer is placed just after them.
    QByteArray data = "prefix" + vtest::ReadFileBytes(Compress(png, QStringLiteral("p.jp2")));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(6);
    TILJpeg2000 loader;
    // DetectKind reports 2 here and must put the position back where it found it, so that
    // CanLoadFromStream and LoadFromStream both start from the same place.
    EXPECT_EQ(loader.DetectKind(buffer), 2);
    EXPECT_EQ(buffer.pos(), 6);
    EXPECT_TRUE(loader.CanLoadFromStream(buffer));
    ASSERT_TRUE(loader.LoadFromStream(buffer));
    // Loading consumes data, so the position moves past where it began.
    EXPECT_GT(buffer.pos(), 6);
    Bitmap32 bitmap;
    ASSERT_TRUE(loader.AssignTo(bitmap));
    EXPECT_EQ(MaxDiff(bitmap.Image(), MagickPixels(png)), 0);
}

// A second creator function whose address the registry test can compare against.
std::unique_ptr<TILImageFile> MakePlainLoader() { return std::make_unique<TILImageFile>(); }

TEST(ImageFileList, RegistryKeepsOneEntryPerClass) {
    TILImageFileList list;
    // Adding the same creator twice keeps a single entry.
    list.Add(&TILJpeg2000::Create);
    list.Add(&TILJpeg2000::Create);
    EXPECT_EQ(list.Count(), 1);
    list.Add(&MakePlainLoader);
    EXPECT_EQ(list.Items(1), &MakePlainLoader);
    // Indexes past the end or below zero give nullptr rather than failing.
    EXPECT_EQ(list.Items(2), nullptr);
    EXPECT_EQ(list.Items(-1), nullptr);
    // Removing the first entry moves the remaining one to index 0.
    list.Remove(&TILJpeg2000::Create);
    EXPECT_EQ(list.Items(0), &MakePlainLoader);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // A list from ImageFileList() is not the one cleared above, and it holds the JPEG 2000 creator
    // first.
    EXPECT_EQ(ImageFileList().Items(0), &TILJpeg2000::Create);
}

TEST(ImageFileList, BaseLoaderLoadsNothing) {
    TILImageFile plain;
    QByteArray bytes("anything");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_TRUE(plain.CanLoadFromStream(buffer)); // kind 0 found, kind 0 read
    EXPECT_FALSE(plain.LoadFromStream(buffer));
    Bitmap32 bitmap;
    EXPECT_FALSE(plain.AssignTo(bitmap));
}

} // namespace
