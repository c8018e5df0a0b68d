// Backgrounds: the renderer by type, colours, library pictures with their
// fall-backs, tiles judged by ImageMagick, transparency, double backgrounds
// with their partner, layer backgrounds with linked elements, resets and
// resolution warnings.

#include "document/elements/tests/element_fixture.h"

#include "core/environment/placeholders.h"
#include "document/elements/background_object.h"
#include "document/elements/clipart_object.h"
#include "document/model/object_ini_keys.h"
#include "document/model/tests/fake_document.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtMath>

#include <gtest/gtest.h>

#include <cmath>

using eltest::ElementDocument;

namespace {

// A picture with a gradient and a few hard edges, so that shifts and
// stretches show.
QImage TestPicture(int W, int H) {
    // Red rises across the width and green down the height, while blue alternates between 40 and
    // 200 in 7 × 5 pixel cells. std::max(1, W - 1) keeps a one-pixel-wide picture from dividing by
    // zero. For W = 37, x = 36 gives red 255 and x = 18 gives 18 * 255 / 36 = 127.
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            img.setPixel(x, y, qRgb(x * 255 / std::max(1, W - 1), y * 255 / std::max(1, H - 1), (x / 7 + y / 5) % 2 ? 40 : 200));
    return img;
}

// Peak signal-to-noise ratio in dB over the three colour channels, with alpha ignored. Pictures of
// different sizes score 0. Identical pictures have no finite score, so they return the fixed 99
// that the exact tile test compares against.
double Psnr(const QImage &A, const QImage &B) {
    if (A.size() != B.size())
        return 0;
    double sum = 0;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x) {
            const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
            const int d[3] = {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)};
            for (int v : d)
                sum += v * v;
        }
    // The mean squared error per channel. If every channel is off by exactly 1, mse is 1 and the
    // score is 10 * log10(65025) ≈ 48.1.
    const double mse = sum / (3.0 * A.width() * A.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Each test runs in its own temporary folder with a home folder and a "bg" folder registered as
// {background}. Both element classes are registered first, so records can create their layers
// through the factories.
class Backgrounds : public vtest::TempDirTest {
protected:
    void SetUp() override {
        home_ = std::make_unique<ftest::HomeFolder>(Path(QStringLiteral("home")));
        QDir().mkpath(Path(QStringLiteral("bg")));
        RegisterVirtualPath(QStringLiteral("background"), Path(QStringLiteral("bg")), 0);
        RegisterBackgroundObjectClass();
        RegisterClipartObjectClasses();
    }
    // Clearing {background} keeps later tests from resolving library names into this test's
    // temporary folder.
    void TearDown() override { RegisterVirtualPath(QStringLiteral("background"), QString(), 0); }
    // Every background record gets the same position, and the tile tests rely on it as a 200 × 300
    // mm page. Passing right = true puts the record on the right page, which the double-background
    // test needs for its partner.
    TFBObjectIni &Record(const QString &type, bool right = false) {
        TFBObjectIni &r = d_.Record(otBackground, QStringLiteral("100;150;200;300;0"), right);
        r.WriteValue(QStringLiteral("type"), type);
        return r;
    }
    // With keepInRecord the record creates and owns the layer, so other records can reach it, as
    // partners and linked elements require. Otherwise the fixture owns the element, which lives
    // until the fixture is destroyed. The throw guards against the record making a layer of
    // another kind.
    TFBBackgroundObject &Make(TFBObjectIni &r, bool keepInRecord = false) {
        if (keepInRecord) {
            auto *layer = dynamic_cast<TFBBackgroundObject *>(r.CreateLayer(&d_.view.edit->LayerImage, 0));
            if (!layer)
                throw std::runtime_error("no background layer");
            return *layer;
        }
        elements_.push_back(std::make_unique<TFBBackgroundObject>(d_.view.edit.get(), 0, &r, d_.Layers()));
        return *elements_.back();
    }
    // The buffer starts opaque black, so any pixel the element leaves alone reads 0xFF000000.
    // copy() detaches the image from the buffer before the buffer goes out of scope.
    QImage Paint(TFBBackgroundObject &b) {
        Bitmap32 buffer(800, 600);
        buffer.Clear(0xFF000000u);
        b.DoPaint(buffer);
        return buffer.Image().copy();
    }
    // When the renderer is not the bitmap kind, the test fails and a shared empty bitmap comes
    // back, so callers can still call Empty() and Width() safely.
    const Bitmap32 &Picture(TFBBackgroundObject &b) {
        auto *bmp = dynamic_cast<TFBBackgroundRendererBmp *>(b.Renderer.get());
        EXPECT_NE(bmp, nullptr);
        static Bitmap32 none;
        return bmp ? bmp->Picture : none;
    }

    ElementDocument d_;
    std::unique_ptr<ftest::HomeFolder> home_;
    std::vector<std::unique_ptr<TFBBackgroundObject>> elements_;
};

} // namespace

// The page pixel takes the colour value as written, alpha included, and is not blended over the
// black buffer. That is why a six-digit colour paints 0x00336699. An unknown type paints white
// whatever its colour.
TEST_F(Backgrounds, TypeAndColourChooseWhatIsPainted) {
    const struct {
        const char *type;
        const char *color;
        QRgb colour;     // what the element reads
        QRgb painted;    // a pixel of the page
    } cases[] = {
        {"solid", "#FF336699", 0xFF336699, 0xFF336699},
        {"solid", "336699", 0x00336699, 0x00336699}, // six digits: alpha 0
        {"solid", "#zz", 0, 0},                      // malformed: transparent black
        {"fancy", "#FF336699", 0xFF336699, 0xFFFFFFFF},
        {"", "", 0xFFFFFFFF, 0xFFFFFFFF},            // written as solid white
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.color);
        TFBObjectIni &r = Record(QLatin1String(c.type));
        r.WriteValue(QStringLiteral("color"), QLatin1String(c.color));
        auto &b = Make(r);
        EXPECT_EQ(b.Color, c.colour);
        const QImage img = Paint(b);
        const QPoint mid = b.PageViewRect().center().toPoint();
        EXPECT_EQ(img.pixel(mid), c.painted);
    }
}

// The transparency value works as opacity over white: black at 128 gives 255 - 255 * 128 / 255 =
// 127. Alpha 255 shows that the result was blended onto white rather than onto the black buffer.
TEST_F(Backgrounds, TransparentColourIsBlendedOverWhite) {
    TFBObjectIni &r = Record(QStringLiteral("solid"));
    r.WriteValue(QStringLiteral("color"), QStringLiteral("#FF000000"));
    r.WriteValue(QStringLiteral("transparency"), 128);
    auto &b = Make(r);
    const QRgb p = Paint(b).pixel(b.PageViewRect().center().toPoint());
    EXPECT_EQ(qAlpha(p), 255);
    EXPECT_NEAR(qRed(p), 127, 1);
}

TEST_F(Backgrounds, LibraryPicturesFallBackToThePlainName) {
    ASSERT_TRUE(TestPicture(40, 60).save(Path(QStringLiteral("bg/sky.image")), "PNG"));
    TFBObjectIni &r = Record(QStringLiteral("image"));
    r.WriteValue(objectkeys::Data, QStringLiteral("{background}\\sky_blue"));
    auto &b = Make(r);
    EXPECT_FALSE(Picture(b).Empty());
    EXPECT_FALSE(r.Warnings & WarningBit(wlIntegrity));
    // Missing altogether: nothing drawn, the load fails, the record is flagged.
    r.WriteValue(objectkeys::Data, QStringLiteral("{background}\\cloud"));
    // The element kept from the first load is reused. Each reload reports failure through its
    // return value and through the record's integrity warning bit.
    EXPECT_FALSE(b.LoadFromIni(QString()));
    EXPECT_TRUE(r.Warnings & WarningBit(wlIntegrity));
    // A picture outside the program's folders is missing too.
    ASSERT_TRUE(TestPicture(40, 60).save(Path(QStringLiteral("outside.image")), "PNG"));
    // The file exists, but ".." leads out of the registered folder, so it counts as missing.
    r.WriteValue(objectkeys::Data, QStringLiteral("{background}\\..\\outside"));
    EXPECT_FALSE(b.LoadFromIni(QString()));
    EXPECT_TRUE(r.Warnings & WarningBit(wlIntegrity));
}

// A failed assignment also clears the picture of the earlier successful one. Picture(b) is empty
// after each missing source even though "sea" loaded first.
TEST_F(Backgrounds, AssignSourceTellsWhetherThePictureLoaded) {
    ASSERT_TRUE(TestPicture(40, 60).save(Path(QStringLiteral("bg/sea.image")), "PNG"));
    ASSERT_TRUE(TestPicture(40, 60).save(Path(QStringLiteral("outside.image")), "PNG"));
    TFBObjectIni &r = Record(QStringLiteral("image"));
    auto &b = Make(r);
    EXPECT_TRUE(b.AssignSource(QStringLiteral("{background}\\sea")));
    EXPECT_FALSE(Picture(b).Empty());
    for (const char *missing : {"{background}\\cloud", "{background}\\..\\outside"}) {
        EXPECT_FALSE(b.AssignSource(QLatin1String(missing))) << missing;
        EXPECT_TRUE(Picture(b).Empty()) << missing;
    }
}

// The red colour lies under the blue picture. At full opacity blue covers it completely, and at
// 254 red contributes at most about 255 * 1 / 255 = 1.
TEST_F(Backgrounds, OpaquePictureCoversTheColourAFaintOneBlendsOverIt) {
    QImage img(20, 30, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(img.save(Path(QStringLiteral("bg/blue.image")), "PNG"));
    TFBObjectIni &r = Record(QStringLiteral("image"));
    r.WriteValue(objectkeys::Data, QStringLiteral("{background}\\blue"));
    r.WriteValue(QStringLiteral("color"), QStringLiteral("#FFFF0000"));
    auto &b = Make(r);
    const QPoint mid = b.PageViewRect().center().toPoint();
    EXPECT_EQ(Paint(b).pixel(mid), qRgb(0, 0, 255));
    b.SetTransparency(254);
    const QRgb p = Paint(b).pixel(mid);
    EXPECT_GE(qRed(p), 0);
    EXPECT_LE(qRed(p), 2);
    // The same setting is read again from the record, not set through SetTransparency. With
    // opacity 100, red is about 255 * 155 / 255 = 155 and blue about 100, so both bounds hold.
    r.WriteValue(QStringLiteral("transparency"), 100);
    b.LoadFromIni(QString());
    const QRgb half = Paint(b).pixel(mid);
    EXPECT_GT(qRed(half), 100); // the red colour shows through
    EXPECT_GT(qBlue(half), 60);
}

// Skipped when ImageMagick's convert is not installed.
TEST_F(Backgrounds, TileModeZeroMatchesImageMagickTiling) {
    VTEST_REQUIRE_TOOL("convert");
    const QImage tile = TestPicture(37, 23);
    ASSERT_TRUE(tile.save(Path(QStringLiteral("bg/tile.png")), "PNG"));
    // convert needs the .png name, while the element looks up library pictures under .image.
    QFile::copy(Path(QStringLiteral("bg/tile.png")), Path(QStringLiteral("bg/tile.image")));
    TFBObjectIni &r = Record(QStringLiteral("tile"));
    r.WriteValue(objectkeys::Data, QStringLiteral("{background}\\tile"));
    r.WriteValue(QStringLiteral("params"), 0);
    auto &b = Make(r);
    const Bitmap32 &pic = Picture(b);
    ASSERT_FALSE(pic.Empty());
    // The page at the working resolution: 200 x 300 mm at 72 dpi.
    EXPECT_EQ(pic.Width(), qRound(200 / 25.4 * 72));
    EXPECT_EQ(pic.Height(), qRound(300 / 25.4 * 72));
    // The first tile starts at minus half the tile, as ImageMagick's offset
    // shifts its tiling.
    const QString out = Path(QStringLiteral("magick.png"));
    const vtest::ToolResult t = vtest::RunTool(
        QStringLiteral("convert"),
        {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(pic.Width()).arg(pic.Height()), QStringLiteral("-tile-offset"),
         QStringLiteral("+%1+%2").arg(37 / 2).arg(23 / 2), QStringLiteral("tile:") + Path(QStringLiteral("bg/tile.png")), out});
    ASSERT_EQ(t.exitCode, 0) << t.err.toStdString();
    const QImage expected = QImage(out).convertToFormat(QImage::Format_RGB32);
    const QImage ours = pic.Image().convertToFormat(QImage::Format_RGB32);
    // 99 means the two pictures match pixel for pixel.
    EXPECT_EQ(Psnr(ours, expected), 99);
}

TEST_F(Backgrounds, StretchedTileModesMatchImageMagickResizes) {
    VTEST_REQUIRE_TOOL("convert");
    ASSERT_TRUE(TestPicture(50, 40).save(Path(QStringLiteral("bg/pic.png")), "PNG"));
    QFile::copy(Path(QStringLiteral("bg/pic.png")), Path(QStringLiteral("bg/pic.image")));
    TFBObjectIni &r = Record(QStringLiteral("tile"));
    r.WriteValue(objectkeys::Data, QStringLiteral("{background}\\pic"));
    auto &b = Make(r);
    // With w = 567 and h = 850, s = 850. The "!" in the resize makes convert stretch the picture
    // to an exact 850 × 850 square, ignoring its proportions.
    const int w = qRound(200 / 25.4 * 72), h = qRound(300 / 25.4 * 72), s = std::max(w, h);
    const QString resized = Path(QStringLiteral("resized.png"));
    const vtest::ToolResult t = vtest::RunTool(
        QStringLiteral("convert"), {Path(QStringLiteral("bg/pic.png")), QStringLiteral("-resize"),
                                    QStringLiteral("%1x%1!").arg(s), resized});
    ASSERT_EQ(t.exitCode, 0) << t.err.toStdString();
    const QImage big = QImage(resized).convertToFormat(QImage::Format_RGB32);
    // Offsets of the square on the page: left, centred, right; top, middle, bottom.
    const int cx[3] = {0, (w - s) / 2, w - s}, cy[3] = {0, (h - s) / 2, h - s};
    const struct {
        int mode, col, row;
    } modes[] = {{3, 0, 0}, {4, 1, 0}, {5, 2, 0}, {6, 2, 1}, {7, 2, 2}, {8, 1, 2}, {9, 0, 2}, {10, 0, 1}, {11, 1, 1}};
    for (const auto &m : modes) {
        SCOPED_TRACE(m.mode);
        r.WriteValue(QStringLiteral("params"), m.mode);
        b.LoadFromIni(QString());
        const QImage ours = Picture(b).Image().convertToFormat(QImage::Format_RGB32);
        // Copying from minus the offset cuts out the page-sized window of the square that our
        // picture should show.
        const QImage expected = big.copy(-cx[m.col], -cy[m.row], w, h);
        // A threshold of 28 dB allows for different resampling filters while still catching a
        // wrong placement.
        EXPECT_GT(Psnr(ours, expected), 28);
    }
    // Any other mode leaves the page blank.
    r.WriteValue(QStringLiteral("params"), 12);
    b.LoadFromIni(QString());
    // The picture's corner pixel is fully transparent.
    EXPECT_EQ(qAlpha(Picture(b).Pixel(10, 10)), 0);
}

TEST_F(Backgrounds, DoubleBackgroundsShareColourMirrorAndReset) {
    ASSERT_TRUE(TestPicture(80, 60).save(Path(QStringLiteral("bg/wide.image")), "PNG"));
    TFBObjectIni &l = Record(QStringLiteral("image"));
    TFBObjectIni &r = Record(QStringLiteral("image"), true);
    for (TFBObjectIni *x : {&l, &r}) {
        x->WriteValue(objectkeys::Data, QStringLiteral("{background}\\wide"));
        x->WriteValue(QStringLiteral("double"), QStringLiteral("1"));
        x->WriteValue(QStringLiteral("single"), QStringLiteral("0"));
        x->WriteValue(QStringLiteral("clip"), QStringLiteral("x"));
    }
    // Both layers must live in their records so that each can find the other as its partner.
    auto &lb = Make(l, true);
    auto &rb = Make(r, true);
    // Building the pair writes which half each record shows: 1 for the left page and 3 for the
    // right.
    EXPECT_EQ(l.ReadString(QStringLiteral("split")), QStringLiteral("1"));
    EXPECT_EQ(r.ReadString(QStringLiteral("split")), QStringLiteral("3"));
    EXPECT_EQ(lb.GetPartner(), &rb);
    EXPECT_EQ(rb.GetPartner(), &lb);
    // Each half is the picture's half for the page's shape (60 x 2/3 = 40).
    EXPECT_EQ(Picture(lb).Width(), 40);

    // Colour and transparency set on either half are written into the other half's record, with
    // colour stored as "#AARRGGBB".
    lb.SetColor(0xFF102030);
    EXPECT_EQ(r.ReadString(QStringLiteral("color")), QStringLiteral("#FF102030"));
    rb.SetTransparency(90);
    EXPECT_EQ(l.ReadString(QStringLiteral("transparency")), QStringLiteral("90"));

    // MirrorWithPartner(1) toggles. Two calls bring back split 1 and 3 and alignment 0, and a
    // third call swaps the halves and sets alignment 1.
    for (int i = 0; i < 2; ++i)
        lb.MirrorWithPartner(1);
    EXPECT_EQ(l.ReadString(QStringLiteral("split")), QStringLiteral("1"));
    EXPECT_EQ(r.ReadString(QStringLiteral("split")), QStringLiteral("3"));
    EXPECT_EQ(l.ReadString(QStringLiteral("alignment")), QStringLiteral("0"));
    lb.MirrorWithPartner(1);
    EXPECT_EQ(l.ReadString(QStringLiteral("split")), QStringLiteral("3"));
    EXPECT_EQ(r.ReadString(QStringLiteral("alignment")), QStringLiteral("1"));

    // The reset writes solid white at full opacity into both records, drops the double and clip
    // keys, and unlinks the pair.
    lb.ResetWithPartner();
    for (TFBObjectIni *x : {&l, &r}) {
        EXPECT_EQ(x->ReadString(QStringLiteral("type")), QStringLiteral("solid"));
        EXPECT_EQ(x->ReadString(QStringLiteral("color")), QStringLiteral("#FFFFFFFF"));
        EXPECT_EQ(x->ReadString(QStringLiteral("transparency")), QStringLiteral("255"));
        EXPECT_EQ(x->Keys.IndexOf(QStringLiteral("double")), -1);
        EXPECT_EQ(x->Keys.IndexOf(QStringLiteral("clip")), -1);
    }
    EXPECT_EQ(lb.GetPartner(), nullptr);
}

TEST_F(Backgrounds, LayerBackgroundsMirrorAndReleaseTheirLinkedElements) {
    ASSERT_TRUE(TestPicture(40, 60).save(Path(QStringLiteral("bg/base.image")), "PNG"));
    TFBObjectIni &r = Record(QStringLiteral("layer"));
    r.WriteValue(objectkeys::Data, QStringLiteral("{background}\\base"));
    // The linked record points at this background's Id, and the free one has no link. Both need
    // layers before the mirror can move them.
    auto &b = Make(r, true);
    TFBObjectIni &linked = d_.Record(otStaticImage, QStringLiteral("50;50;20;20;0"));
    linked.SetLink(r.Id);
    TFBObjectIni &free = d_.Record(otStaticImage, QStringLiteral("50;50;20;20;0"));
    ASSERT_NE(linked.CreateLayer(&d_.view.edit->LayerImage, 0), nullptr);
    ASSERT_NE(free.CreateLayer(&d_.view.edit->LayerImage, 0), nullptr);
    b.ApplyMirror(1);
    EXPECT_EQ(linked.ReadString(QStringLiteral("alignment")), QStringLiteral("1"));
    // An element at x = 50 on the 200 mm page ends up at 200 - 50 = 150.
    EXPECT_FLOAT_EQ(linked.Layer->X, 150); // mirrored across the page
    EXPECT_EQ(free.ReadString(QStringLiteral("alignment")), QString());
    // After mirror 1, mirror 2 leaves alignment 3 on both the background and its linked element,
    // so the second mirror adds to the first rather than replacing it.
    b.ApplyMirror(2);
    EXPECT_EQ(linked.ReadString(QStringLiteral("alignment")), QStringLiteral("3"));
    EXPECT_EQ(r.ReadString(QStringLiteral("alignment")), QStringLiteral("3"));
    const QString linkedId = linked.Id;
    // The reset deletes the linked record from the left page, not just its link, and turns the
    // background back to solid.
    b.Reset();
    bool stillThere = false;
    for (TFBObjectIni *x : d_.spread->left.RecordList())
        stillThere |= x->Id == linkedId;
    EXPECT_FALSE(stillThere);
    EXPECT_EQ(r.ReadString(QStringLiteral("type")), QStringLiteral("solid"));
}

// 3000 x 2000 pixels on a 300 x 200 mm page: 254 dpi; across a 400 mm
// spread 190.5 dpi.
TEST_F(Backgrounds, ResolutionWarningsOfPhotoBackgrounds) {
    VTEST_REQUIRE_TOOL("convert");
    const vtest::ToolResult t = vtest::RunTool(
        QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("3000x2000"), QStringLiteral("xc:gray"),
                                    QStringLiteral("jpg:") + Path(QStringLiteral("home/photo.image"))});
    ASSERT_EQ(t.exitCode, 0) << t.err.toStdString();
    // The page size is set before the record is made, so the resolution is judged against 300 ×
    // 200 mm.
    d_.view.edit->BookFormat.Parts[2].Width = 300;
    d_.view.edit->BookFormat.Parts[2].Height = 200;
    TFBObjectIni &r = d_.Record(otBackground, QStringLiteral("150;100;300;200;0"));
    r.WriteValue(QStringLiteral("type"), QStringLiteral("image"));
    r.WriteValue(QStringLiteral("sourcetype"), QStringLiteral("image"));
    r.WriteValue(objectkeys::Data, QStringLiteral("{home}\\photo"));
    auto &b = Make(r);
    EXPECT_FALSE(Picture(b).Empty()); // through the cache's full picture
    // The photo is cached in the home folder under the record's Id with the .cac suffix.
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("home/")) + r.Id + QStringLiteral(".cac")));
    EXPECT_EQ(r.Warnings & (WarningBit(wlLowRes) | WarningBit(wlBadRes)), 0u);
    r.WriteValue(QStringLiteral("double"), QStringLiteral("1"));
    b.LoadFromIni(QString());
    // At the spread's lower resolution only the low-resolution bit is set, not the bad-resolution
    // bit.
    EXPECT_TRUE(r.Warnings & WarningBit(wlLowRes));
    EXPECT_FALSE(r.Warnings & WarningBit(wlBadRes));
}

TEST_F(Backgrounds, VectorDrawingsOnlyFromTheProgramsFoldersAndCached) {
    // A drawing filled entirely with red. It is written under the .image suffix both inside
    // {background} and in the folder above it.
    const QByteArray field = "<?xml version=\"1.0\"?><svg width=\"300\" height=\"300\"><style>.f{fill:#ff0000;}</style>"
                             "<rect class=\"f\" x=\"0\" y=\"0\" width=\"300\" height=\"300\"/></svg>";
    vtest::WriteFileBytes(Path(QStringLiteral("bg/field.image")), field);
    vtest::WriteFileBytes(Path(QStringLiteral("field.image")), field);
    TFBObjectIni &inside = Record(QStringLiteral("vector"));
    // The record names field.svg, and the element still finds field.image in the library folder.
    inside.WriteValue(objectkeys::Data, QStringLiteral("{background}\\field.svg"));
    auto &b = Make(inside);
    const QPoint mid = b.PageViewRect().center().toPoint();
    EXPECT_EQ(Paint(b).pixel(mid), qRgb(255, 0, 0));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("home/")) + inside.Id + QStringLiteral(".cac")));
    // Its scripts would run: a drawing from elsewhere is not even read.
    TFBObjectIni &outside = Record(QStringLiteral("vector"), true);
    outside.WriteValue(objectkeys::Data, QStringLiteral("{background}\\..\\field"));
    auto &o = Make(outside);
    // The drawing from outside the folder paints nothing, so the buffer's black shows. No cache
    // file is written for it either.
    EXPECT_EQ(Paint(o).pixel(o.PageViewRect().center().toPoint()), qRgb(0, 0, 0));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("home/")) + outside.Id + QStringLiteral(".cac")));
}

TEST_F(Backgrounds, HitAnywhereInTheWholeRectangle) {
    TFBObjectIni &r = Record(QStringLiteral("solid"));
    auto &b = Make(r);
    // With no states set the element is not selectable, yet the hit test still answers for its
    // whole rectangle.
    b.SetStates(0); // not even selectable
    const QRectF loc = b.GetAdjustedLocation();
    EXPECT_TRUE(b.HitTest(qFloor(loc.left()) + 1, qFloor(loc.top()) + 1));
    // One pixel beyond the rounded-up right edge is outside.
    EXPECT_FALSE(b.HitTest(qCeil(loc.right()) + 1, qFloor(loc.top()) + 1));
    EXPECT_EQ(b.GetStatusText(), QStringLiteral(" ; ; ;"));
}
