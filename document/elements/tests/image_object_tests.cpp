// Pictures: assigning, the cache and its hash, resolution warnings, turns
// and mirrors, upgrades of old records, swapping, pixel edits, painting and
// the clipboard, judged where possible by ImageMagick and jpeginfo.

#include "document/editor/tests/demo_texts.h"
#include "document/elements/tests/element_fixture.h"

#include "core/environment/placeholders.h"
#include "core/formats/image_cache_io.h"
#include "core/i18n/language_file.h"
#include "core/i18n/language_source.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "document/editor/tests/editor_fixture.h"
#include "document/elements/fb_objects.h"
#include "document/elements/image_object.h"
#include "document/model/element_files.h"
#include "document/model/object_ini_keys.h"
#include "document/model/tests/fake_document.h"
#include "graphics/imaging/image_tools.h"
#include "tests/support/test_support.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

using eltest::ElementDocument;

namespace {

// Four quadrants of distinct colours, so that turns and crops show.
QImage Quadrants(int W, int H) {
    // Red at top left, green at top right, blue at bottom left, yellow at bottom right; the split
    // is at W / 2, so with 600 px columns 0 to 299 are left.
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool right = x >= W / 2, bottom = y >= H / 2;
            img.setPixel(x, y, !bottom ? (right ? qRgb(0, 200, 0) : qRgb(200, 0, 0))
                                       : (right ? qRgb(230, 230, 0) : qRgb(0, 0, 200)));
        }
    return img;
}

// Compares per channel within tol and ignores alpha, which leaves room for JPEG rounding.
bool Near(QRgb a, QRgb b, int tol = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
           std::abs(qBlue(a) - qBlue(b)) <= tol;
}

class Pictures : public vtest::TempDirTest {
protected:
    void SetUp() override {
        home_ = std::make_unique<ftest::HomeFolder>(Path(QStringLiteral("home")));
        // Edits record undo steps, which live in the working folder.
        previousWtmp_ = ExpandPath(QStringLiteral("{wtmp}"));
        QDir().mkpath(Path(QStringLiteral("wtmp")));
        RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), 0);
        // Registration makes CreateLayer on an image record build a TFBImageObject.
        RegisterImageObjectClass();
    }
    // Restores the earlier working folder, or an empty path when there was none, so later tests do
    // not write undo steps into this test's folder.
    void TearDown() override {
        RegisterVirtualPath(QStringLiteral("wtmp"),
                            previousWtmp_.contains(u'{') ? QString() : previousWtmp_, 0);
    }
    QString Home(const QString &name) const { return Path(QStringLiteral("home/") + name); }
    // JPEG at quality 95; the colour checks depend on little loss.
    QString SavePicture(const QImage &img, const QString &name) {
        const QString f = Path(name);
        EXPECT_TRUE(img.save(f, "JPEG", 95));
        return f;
    }
    TFBObjectIni &Record(const QString &position) { return d_.Record(otImage, position); }
    // The elements are owned by the fixture in unique_ptrs, so the references handed out stay
    // valid for the whole test.
    TFBImageObject &Make(TFBObjectIni &r) {
        elements_.push_back(std::make_unique<TFBImageObject>(d_.view.edit.get(), 0, &r, d_.Layers()));
        return *elements_.back();
    }
    // extra is appended to the file name; "|1" asks for a fitted picture and "|0|1" for a quarter
    // turn, as the cases below use them.
    TFBImageObject &Assigned(const QString &position, const QString &file, const QString &extra = {}) {
        TFBObjectIni &r = Record(position);
        TFBImageObject &p = Make(r);
        EXPECT_TRUE(p.AssignSource(file + extra));
        return p;
    }
    // The element paints on an 800 x 600 buffer cleared to the page colour, opaque black unless
    // given.
    QImage Paint(TFBImageObject &p, TColor32 page = 0xFF000000u) {
        Bitmap32 buffer(800, 600);
        buffer.Clear(page);
        p.DoPaint(buffer);
        return buffer.Image().copy();
    }

    // Members are destroyed in reverse order, so elements_ goes before d_, whose editor the
    // elements point into.
    ElementDocument d_;
    QString previousWtmp_;
    std::unique_ptr<ftest::HomeFolder> home_;
    std::vector<std::unique_ptr<TFBImageObject>> elements_;
};

} // namespace

TEST_F(Pictures, FactoryMakesPictureLayers) {
    TFBObjectIni &r = Record(QStringLiteral("100;150;80;60;0"));
    // An empty record yields an empty layer with the empty warning set.
    EXPECT_NE(dynamic_cast<TFBImageObject *>(r.CreateLayer(&d_.view.edit->LayerImage, 0)), nullptr);
    EXPECT_TRUE(r.Layer->IsEmpty());
    EXPECT_TRUE(r.Warnings & WarningBit(wlEmpty));
}

TEST_F(Pictures, AssignWritesFilesKeysAndCacheHash) {
    VTEST_REQUIRE_TOOL("md5sum");
    VTEST_REQUIRE_TOOL("identify");
    const QString src = SavePicture(Quadrants(1200, 800), QStringLiteral("src.jpg"));
    TFBImageObject &p = Assigned(QStringLiteral("100;150;60;40;0"), src);
    const QString id = p.Ini->Id;
    EXPECT_FALSE(p.IsEmpty());
    EXPECT_EQ(p.Ini->ReadString(QStringLiteral("data")), QStringLiteral("{home}\\") + id);
    EXPECT_EQ(p.Ini->ReadString(QStringLiteral("source")), src);
    // The picture, its filter file and its cache file are all named by the record's id in the home
    // folder.
    for (const char *ext : {".image", ".flt", ".cac"})
        EXPECT_TRUE(QFile::exists(Home(id + QLatin1String(ext)))) << ext;
    const vtest::ToolResult md5 = vtest::RunTool(QStringLiteral("md5sum"), {Home(id + QStringLiteral(".flt"))});
    ASSERT_EQ(md5.exitCode, 0);
    // The first 32 characters of md5sum's output are the hex digest of the .flt file; cachehash
    // holds the same.
    EXPECT_EQ(p.Ini->ReadString(QStringLiteral("cachehash")), QString::fromLatin1(md5.out.left(32)));
    EXPECT_TRUE(CacheHashMatches(*p.Ini));
    // FULL: 1.5 × the view width (255 px), raised to 400, height by aspect.
    EXPECT_EQ(p.ImageCache->Full.Width(), 400);
    EXPECT_EQ(p.ImageCache->Full.Height(), 267);
    const QString full = Path(QStringLiteral("full.png"));
    ASSERT_TRUE(p.ImageCache->Full.Image().save(full));
    const vtest::ToolResult id1 = vtest::RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), full});
    EXPECT_EQ(id1.out.trimmed(), QByteArray("400 267"));
    // The outer pixels are transparent so that scaled drawing has a soft edge.
    EXPECT_EQ(AlphaComponent(p.ImageCache->Full.Pixel(0, 100)), 0);
    EXPECT_EQ(AlphaComponent(p.ImageCache->Full.Pixel(200, 100)), 255);
}

TEST_F(Pictures, FullSizeFollowsBoxFitAndTurn) {
    const QString src = SavePicture(Quadrants(1200, 800), QStringLiteral("src.jpg"));
    const struct {
        const char *position;
        const char *extra;
        int w, h;
    } cases[] = {
        {"100;150;60;40;0", "", 400, 267},        // small box: 400 minimum
        {"100;150;120;80;0", "", 510, 340},       // 1.5 × 340 view pixels
        {"100;150;400;100;0", "", 1024, 683},     // wide box: 1024 maximum by width
        {"100;150;100;200;0", "", 1276, 850},     // tall box: by height, 1.5 × 567 px
        {"100;150;100;200;0", "|1", 425, 283},    // fitted, box relatively taller: by width
        {"100;150;60;40;0", "|0|1", 400, 600},    // a quarter turn: the picture stands
    };
    // The sizes show FULL kept between 400 and 1024 px and scaled from the side the box fills.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.position) + c.extra);
        TFBImageObject &p = Assigned(QLatin1String(c.position), src, QLatin1String(c.extra));
        EXPECT_EQ(p.ImageCache->Full.Width(), c.w);
        EXPECT_EQ(p.ImageCache->Full.Height(), c.h);
    }
}

// A photograph in a small box is decoded only as large as FULL needs; the
// element still knows the photograph's own size, and a crop that needs more
// of it, or a caller that wants the whole, loads more.
TEST_F(Pictures, APhotographIsDecodedOnlyAsLargeAsItsBoxNeeds) {
    const QString src = SavePicture(Quadrants(1600, 1200), QStringLiteral("src.jpg"));
    TFBImageObject &p = Assigned(QStringLiteral("100;150;60;40;0"), src);
    // A 1600 px photograph decoded at a quarter gives the 400 px that FULL needs; Properties still
    // hold the full size.
    ASSERT_NE(p.FRawBitmap, nullptr);
    EXPECT_EQ(p.FRawBitmap->Width(), 400) << "a quarter of the photograph gives FULL its 400 pixels";
    EXPECT_EQ(p.Properties.Width, 1600);
    EXPECT_EQ(p.Properties.Height, 1200);
    EXPECT_EQ(p.Properties.SourceWidth, 1600);
    const Bitmap32 &full = p.ImageCache->Full;
    ASSERT_EQ(full.Width(), 400);
    // In the 400 x 300 FULL, these points fall in the red, green and yellow quarters.
    EXPECT_TRUE(Near(full.Pixel(100, 75) | 0xFF000000u, qRgb(200, 0, 0)));
    EXPECT_TRUE(Near(full.Pixel(300, 75) | 0xFF000000u, qRgb(0, 200, 0)));
    EXPECT_TRUE(Near(full.Pixel(300, 200) | 0xFF000000u, qRgb(230, 230, 0)));

    // A crop of the green quarter's corner needs every pixel of it.
    p.Properties.CropRect = {800, 0, 1000, 150};
    p.Rebuild(rbFull | rbFilter);
    EXPECT_EQ(p.FRawBitmap->Width(), 1600);
    // The crop lies in the green quarter, so FULL's middle is green.
    EXPECT_TRUE(Near(p.ImageCache->Full.Pixel(200, 100) | 0xFF000000u, qRgb(0, 200, 0)));

    // The image editor and the clipboard get the whole photograph.
    TFBImageObject &q = Assigned(QStringLiteral("100;150;60;40;0"), src);
    // A fresh element decodes at a quarter again; LoadRawBitmap into the caller's bitmap yields
    // the full 1600 x 1200.
    ASSERT_EQ(q.FRawBitmap->Width(), 400);
    Bitmap32 whole;
    ASSERT_TRUE(q.LoadRawBitmap(&whole));
    EXPECT_EQ(whole.Width(), 1600);
    EXPECT_EQ(whole.Height(), 1200);
}

// A picture made ahead on another thread is what its assignment would make:
// taken, the element ends up as one assigned the plain way (pixels,
// properties, the cache file's pictures); one made for another box, or from
// the file before it was written again, is not taken, and the assignment
// makes its own.
TEST_F(Pictures, APictureMadeAheadIsTakenOnlyWhileItsFileAndBoxAreAsItWasMadeFor) {
    const QString src = SavePicture(Quadrants(2000, 1500), QStringLiteral("src.jpg"));
    const QString position = QStringLiteral("100;150;90;60;0");
    const TFBImageProperties defaults = d_.view.edit->DefaultImageProperties;
    // The cache file without its key, which is drawn from the clock.
    const auto cacheFile = [&](const TFBImageObject &p) {
        // The key recorded under "cache" is blanked with asterisks of the same length, so two
        // cache files compare byte for byte.
        QByteArray bytes = vtest::ReadFileBytes(Home(p.Ini->Id + QStringLiteral(".cac")));
        const QByteArray key = p.Ini->ReadString(QStringLiteral("cache")).toUtf8();
        EXPECT_FALSE(key.isEmpty());
        return bytes.replace(key, QByteArray(key.size(), '*'));
    };
    const auto same = [&](const TFBImageObject &a, const TFBImageObject &b) {
        EXPECT_TRUE(a.ImageCache->Full.Image() == b.ImageCache->Full.Image());
        EXPECT_TRUE(a.ImageCache->Filtered.Image() == b.ImageCache->Filtered.Image());
        EXPECT_TRUE(a.Properties == b.Properties);
        ASSERT_TRUE(a.FRawBitmap && b.FRawBitmap);
        EXPECT_TRUE(a.FRawBitmap->Image() == b.FRawBitmap->Image());
        EXPECT_EQ(a.RawScale, b.RawScale);
        EXPECT_EQ(cacheFile(a), cacheFile(b));
        EXPECT_EQ(vtest::ReadFileBytes(Home(a.Ini->Id + QStringLiteral(".flt"))),
                  vtest::ReadFileBytes(Home(b.Ini->Id + QStringLiteral(".flt"))));
        EXPECT_EQ(a.Ini->ReadString(QStringLiteral("cachehash")), b.Ini->ReadString(QStringLiteral("cachehash")));
    };
    // Assigned with a picture made ahead for a box of W x H.
    const auto ahead = [&](float W, float H) -> TFBImageObject & {
        // Made for the box's size in mm and run here, on this thread, before the element is
        // offered it.
        const std::shared_ptr<TPreparedPicture> made =
            TPreparedPicture::Make(src, TFBImageObject::AssignedProperties(defaults, src), W, H);
        EXPECT_NE(made, nullptr);
        made->Run();
        TFBImageObject &p = Make(Record(position));
        p.OfferPrepared(made);
        EXPECT_TRUE(p.AssignSource(src));
        return p;
    };

    TFBImageObject &plain = Assigned(position, src);
    // Taken counts prepared pictures taken across the program, so only its change is checked.
    qint64 taken = TPreparedPicture::Taken();
    same(ahead(90, 60), plain);
    EXPECT_EQ(TPreparedPicture::Taken(), taken + 1);

    taken = TPreparedPicture::Taken();
    // A box of 80 x 60 is not the 90 x 60 it was made for, so nothing is taken, yet the result
    // matches the plain assignment.
    same(ahead(80, 60), plain);
    EXPECT_EQ(TPreparedPicture::Taken(), taken) << "made for another box";

    // Made, then the file written again before the assignment.
    const std::shared_ptr<TPreparedPicture> made =
        TPreparedPicture::Make(src, TFBImageObject::AssignedProperties(defaults, src), 90, 60);
    made->Run();
    QImage other = Quadrants(2000, 1500).mirrored(true, false);
    // Rewriting the source after the picture was made must make the assignment refuse it.
    ASSERT_TRUE(other.save(src, "JPEG", 95));
    TFBImageObject &late = Make(Record(position));
    late.OfferPrepared(made);
    ASSERT_TRUE(late.AssignSource(src));
    EXPECT_EQ(TPreparedPicture::Taken(), taken) << "made from the file before it changed";
    same(late, Assigned(position, src));
    // The file now holds the mirrored quadrants, so green is at the top left.
    EXPECT_TRUE(Near(late.ImageCache->Full.Pixel(100, 50) | 0xFF000000u, qRgb(0, 200, 0)))
        << "the new picture: green at the top left";
}

TEST_F(Pictures, ResolutionWarningsFollowTheShownBand) {
    VTEST_REQUIRE_TOOL("convert");
    const QString src = Path(QStringLiteral("gray.jpg"));
    ASSERT_EQ(vtest::RunTool(QStringLiteral("convert"),
                             {QStringLiteral("-size"), QStringLiteral("3000x2000"), QStringLiteral("xc:gray"), src})
                  .exitCode,
              0);
    // The limits of a product that names none (150 and 250 dpi), whatever
    // product an earlier test left loaded.
    etest::ProductConfigFolder config(QByteArray("[engine]\n"));
    d_.view.edit->LoadSettings();
    ASSERT_EQ(EditSettings().BadResDpi, 150);
    ASSERT_EQ(EditSettings().MinResDpi, 250);
    // The 3000 px width over the drawn width in mm: 150 mm gives 3000 * 25.4 / 150 = 508; 300 mm
    // shows a 3000 x 1000 band at 254, above 250, so no warning; 400 mm gives 190.5, between the
    // limits, so a low-resolution warning; 600 mm gives 127, under 150, so a bad-resolution
    // warning.
    const struct {
        const char *position;
        const char *extra;
        double dpiX;
        TFBWarningStates warnings;
    } cases[] = {
        {"100;150;150;100;0", "", 508, 0},
        {"100;150;300;100;0", "", 254, 0}, // a 3000 × 1000 band
        {"100;150;400;100;0", "", 190.5, WarningBit(wlLowRes)},
        {"100;150;600;200;0", "", 127, WarningBit(wlBadRes)},
        // Fitted, the drawn size is 150 × 100 mm inside the wide box.
        {"100;150;400;100;0", "|1", 508, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.position) + c.extra);
        TFBImageObject &p = Assigned(QLatin1String(c.position), src, QLatin1String(c.extra));
        p.UpdateWarnings();
        const TRect32 &s = p.Placement.SourceRect;
        // Dots per inch from the shown source pixels across the placement width in mm.
        EXPECT_NEAR((s.Right - s.Left) * 25.4 / p.Placement.Width, c.dpiX, 0.5);
        EXPECT_EQ(p.Ini->Warnings & (WarningBit(wlLowRes) | WarningBit(wlBadRes)), c.warnings);
        EXPECT_FALSE(p.Ini->Warnings & WarningBit(wlOverlapsBleed));
    }
}

// The part of the picture a filled box shows reaches the picture's right
// and bottom edges: a 900 × 600 picture shows 900 × 600 pixels, and the
// image editor's crop fields say so.
TEST_F(Pictures, ShownPartReachesThePicturesEdges) {
    const QString src = SavePicture(Quadrants(900, 600), QStringLiteral("src.jpg"));
    // A 900 x 600 picture in a 300 x 100 box fills by width: 900 wide, 300 high, centred from row
    // 150 to 450. In a 100 x 150 box it fills by height: 400 wide, from column 250 to 650.
    const struct {
        const char *position;
        TRect32 shown;
    } cases[] = {
        {"100;150;150;100;0", {0, 0, 900, 600}},
        {"100;150;300;100;0", {0, 150, 900, 450}}, // a band across the middle
        {"100;150;100;150;0", {250, 0, 650, 600}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        TFBImageObject &p = Assigned(QLatin1String(c.position), src);
        p.UpdateWarnings();
        const TRect32 &s = p.Placement.SourceRect;
        EXPECT_EQ(QRect(s.Left, s.Top, s.Right - s.Left, s.Bottom - s.Top),
                  QRect(c.shown.Left, c.shown.Top, c.shown.Right - c.shown.Left, c.shown.Bottom - c.shown.Top));
        // The mask rect matches the shown part.
        const TRect32 &m = p.Properties.MaskRect;
        EXPECT_EQ(QRect(m.Left, m.Top, m.Right - m.Left, m.Bottom - m.Top),
                  QRect(c.shown.Left, c.shown.Top, c.shown.Right - c.shown.Left, c.shown.Bottom - c.shown.Top));
    }
}

TEST_F(Pictures, ReloadUsesTheCacheAndNeverTheOriginal) {
    const QString src = SavePicture(Quadrants(1200, 800), QStringLiteral("src.jpg"));
    TFBImageObject &p = Assigned(QStringLiteral("100;150;60;40;0"), src);
    const QString id = p.Ini->Id;
    const QString cache = p.Ini->ReadString(QStringLiteral("cache"));
    // Without the picture file a reload can only come from the cache.
    ASSERT_TRUE(QFile::remove(Home(id + QStringLiteral(".image"))));
    // A second element on the same record reloads without the .image file: no raw bitmap, a 400 px
    // filtered picture from the cache, and the key unchanged.
    TFBImageObject &again = Make(*p.Ini);
    EXPECT_FALSE(again.IsEmpty());
    EXPECT_EQ(again.FRawBitmap, nullptr);
    EXPECT_EQ(again.ImageCache->Filtered.Width(), 400);
    EXPECT_EQ(p.Ini->ReadString(QStringLiteral("cache")), cache);
    // Only what shows was read (the unfiltered picture is made again when
    // an edit needs it); fitted, it still takes the picture's proportions.
    EXPECT_TRUE(again.ImageCache->Full.Empty());
    again.Properties.FitToSize = true;
    QRectF fitted(0, 0, 90, 90);
    // The fitted 90 x 90 rect takes the picture's 3:2 proportion, known without the picture file.
    again.FitRectToImage(fitted);
    EXPECT_NEAR(fitted.width() / fitted.height(), 1.5, 0.01);

    // A stale key without the picture: empty, with the empty warning.
    p.Ini->WriteValue(QStringLiteral("cache"), QStringLiteral("other"));
    TFBImageObject &stale = Make(*p.Ini);
    EXPECT_TRUE(stale.IsEmpty());
    EXPECT_EQ(p.Ini->Warnings & WarningBit(wlEmpty), WarningBit(wlEmpty));
}

TEST_F(Pictures, StaleCacheIsRebuiltFromThePicture) {
    const QString src = SavePicture(Quadrants(1200, 800), QStringLiteral("src.jpg"));
    TFBImageObject &p = Assigned(QStringLiteral("100;150;120;80;0"), src);
    p.Ini->WriteValue(QStringLiteral("cache"), QStringLiteral("other"));
    // With the picture at hand, a key that does not match makes the element decode the picture
    // again.
    TFBImageObject &again = Make(*p.Ini);
    EXPECT_FALSE(again.IsEmpty());
    EXPECT_NE(again.FRawBitmap, nullptr);
    // Rebuilt under the key the record holds.
    TZuImageCache cache(3, 90, QString());
    cache.OpenFile(Home(p.Ini->Id + QStringLiteral(".cac")));
    EXPECT_EQ(cache.Info, QStringLiteral("other"));
    EXPECT_TRUE(cache.LoadBitmap("FILT", QStringLiteral("other")));
}

TEST_F(Pictures, EmptyCropIsTheWholePicture) {
    const QString src = SavePicture(Quadrants(600, 400), QStringLiteral("src.jpg"));
    TFBImageObject &p = Assigned(QStringLiteral("100;150;150;100;0"), src);
    // A crop of zero height, one of zero width and an all-zero crop each become the whole 600 x
    // 400 picture.
    for (const TRect32 crop : {TRect32{10, 10, 300, 10}, TRect32{10, 10, 10, 300}, TRect32{}}) {
        p.Properties.CropRect = crop;
        p.Rebuild(rbFull | rbFilter);
        EXPECT_EQ(p.Properties.CropRect, (TRect32{0, 0, 600, 400}));
        EXPECT_FALSE(p.ImageCache->Full.Empty());
    }
}

TEST_F(Pictures, TurnsAndMirrorsMoveCornerOrderAndCrop) {
    const QString src = SavePicture(Quadrants(600, 400), QStringLiteral("src.jpg"));
    TFBImageObject &p = Assigned(QStringLiteral("100;150;150;100;0"), src);
    const TRect32 crop{10, 20, 300, 200};
    p.Properties.CropRect = crop;
    // Kind 1 turns counter-clockwise: the crop's x becomes the old y and its y becomes 600 minus
    // the old x, so {10, 20, 300, 200} gives {20, 300, 200, 590}, and four turns come back. Kind 3
    // turns the other way and kind 2 is a half turn.
    const struct {
        int kind;
        const char *order;
        TRect32 crop;
    } turns[] = {
        {1, "1230", {20, 300, 200, 590}},
        {1, "2301", {300, 200, 590, 380}},
        {1, "3012", {200, 10, 380, 300}},
        {1, "0123", {10, 20, 300, 200}},
        {3, "3012", {200, 10, 380, 300}},
        {2, "1230", {20, 300, 200, 590}},
    };
    for (const auto &t : turns) {
        SCOPED_TRACE(t.order);
        p.RotateImage(t.kind);
        EXPECT_EQ(p.Properties.CornerOrder, QLatin1String(t.order));
        EXPECT_EQ(p.Properties.CropRect, t.crop);
    }
    p.RotateImage(2);
    EXPECT_EQ(p.Properties.CornerOrder, QStringLiteral("3012"));
    p.RotateImage(1);
    EXPECT_EQ(p.Properties.CornerOrder, QStringLiteral("0123"));
    EXPECT_EQ(p.Properties.CropRect, crop);
    // The turns leave the source width as it was.
    EXPECT_EQ(p.Properties.SourceWidth, 600);

    // Top to bottom in a 400 px high picture: y becomes 400 minus y, so rows 20 to 200 become 200
    // to 380.
    p.MirrorImage(2);
    EXPECT_EQ(p.Properties.CornerOrder, QStringLiteral("2103"));
    EXPECT_EQ(p.Properties.CropRect, (TRect32{10, 200, 300, 380}));
    // The second top-to-bottom mirror undoes the first; left to right then maps x to 600 minus x,
    // so columns 10 to 300 become 300 to 590.
    p.MirrorImage(2);
    p.MirrorImage(1);
    EXPECT_EQ(p.Properties.CornerOrder, QStringLiteral("0321"));
    EXPECT_EQ(p.Properties.CropRect, (TRect32{300, 20, 590, 200}));
    // Both flags at once: left to right and top to bottom, as the two in turn.
    p.MirrorImage(1);
    // The first mirror undoes the previous one, and flags 3 then give the same order and crop as a
    // half turn.
    p.MirrorImage(3);
    EXPECT_EQ(p.Properties.CornerOrder, QStringLiteral("2301"));
    EXPECT_EQ(p.Properties.CropRect, (TRect32{300, 200, 590, 380}));
    // The FULL rendering follows: mirrored left to right, green is on the left.
    TFBImageObject &m = Assigned(QStringLiteral("100;150;150;100;0"), src);
    m.MirrorImage(1);
    const Bitmap32 &full = m.ImageCache->Full;
    EXPECT_TRUE(Near(full.Pixel(full.Width() / 4, full.Height() / 4) | 0xFF000000u, qRgb(0, 200, 0)));
    // Both ways: the bottom-right yellow comes to the top left.
    TFBImageObject &both = Assigned(QStringLiteral("100;150;150;100;0"), src);
    both.MirrorImage(3);
    const Bitmap32 &turned = both.ImageCache->Full;
    EXPECT_TRUE(Near(turned.Pixel(turned.Width() / 4, turned.Height() / 4) | 0xFF000000u, qRgb(230, 230, 0)));
}

TEST_F(Pictures, QuarterTurnShowsInFullAndPaint) {
    const QString src = SavePicture(Quadrants(600, 400), QStringLiteral("src.jpg"));
    // A 100 x 150 box stands, so after the turn FULL is taller than it is wide.
    TFBImageObject &p = Assigned(QStringLiteral("100;150;100;150;0"), src);
    p.RotateImage(3); // "3012": a clockwise quarter turn
    const Bitmap32 &full = p.ImageCache->Full;
    ASSERT_GT(full.Height(), full.Width());
    // Clockwise, the blue bottom-left quadrant comes to the top left.
    EXPECT_TRUE(Near(full.Pixel(full.Width() / 4, full.Height() / 4) | 0xFF000000u, qRgb(0, 0, 200)));
    const QImage img = Paint(p);
    // Transformation maps the element's pixels to the page, so a point a quarter in lands in the
    // top-left quadrant as painted.
    const QPointF tl = p.Transformation.map(QPointF(p.WidthPx * 0.25, p.HeightPx * 0.25));
    EXPECT_TRUE(Near(img.pixel(tl.toPoint()), qRgb(0, 0, 200)));
}

TEST_F(Pictures, NormalizeUpgradesOldRecords) {
    TFBObjectIni &r = Record(QStringLiteral("100;150;100;100;0"));
    // A plain file path in data is the old form.
    r.WriteValue(QStringLiteral("data"), QStringLiteral("C:\\Photos\\old.jpg"));
    TFBImageObject &p = Make(r);
    // Normalising moves the old path to source, points data at the id's home file and sets the
    // cache key to the id.
    EXPECT_EQ(r.ReadString(QStringLiteral("data")), QStringLiteral("{home}\\") + r.Id);
    EXPECT_EQ(r.ReadString(QStringLiteral("source")), QStringLiteral("C:\\Photos\\old.jpg"));
    EXPECT_EQ(r.ReadString(QStringLiteral("cache")), r.Id);
    // Nothing to load: empty, and saving drops the cache key.
    EXPECT_TRUE(p.IsEmpty());
    p.SaveToIni();
    EXPECT_TRUE(r.ReadString(QStringLiteral("cache")).isEmpty());
    // A record in the new form stays as it is.
    r.WriteValue(QStringLiteral("data"), QStringLiteral("{HOME}\\") + r.Id);
    r.WriteValue(QStringLiteral("source"), QStringLiteral("x"));
    p.NormalizeIni();
    EXPECT_EQ(r.ReadString(QStringLiteral("source")), QStringLiteral("x"));
}

TEST_F(Pictures, SwapExchangesPicturesNotBoxes) {
    const QString a = SavePicture(Quadrants(600, 400), QStringLiteral("a.jpg"));
    const QString b = SavePicture(Quadrants(400, 600), QStringLiteral("b.jpg"));
    TFBImageObject &pa = Assigned(QStringLiteral("50;150;60;40;0"), a);
    TFBImageObject &pb = Assigned(QStringLiteral("150;150;40;60;0"), b);
    // The partner has no source: both keep a picture all the same.
    pb.Ini->WriteValue(QStringLiteral("source"), QString());
    const QString idA = pa.Ini->Id, idB = pb.Ini->Id;
    // Ids, pictures and sources change places, but the boxes stay: pa keeps X 50 and takes b's 400
    // px wide picture.
    pa.SwapWith(pb);
    EXPECT_EQ(pa.Ini->Id, idB);
    EXPECT_EQ(pb.Ini->Id, idA);
    EXPECT_FALSE(pa.IsEmpty());
    EXPECT_FALSE(pb.IsEmpty());
    EXPECT_EQ(pa.Properties.Width, 400);
    EXPECT_EQ(pb.Properties.Width, 600);
    EXPECT_EQ(pa.Ini->ReadString(QStringLiteral("source")), QString());
    EXPECT_EQ(pb.Ini->ReadString(QStringLiteral("source")), a);
    EXPECT_EQ(pa.X, 50);
    EXPECT_EQ(pb.Ini->ReadString(QStringLiteral("data")), QStringLiteral("{home}\\") + idA);

    // With an empty partner the picture moves over and nothing is lost.
    TFBImageObject &empty = Make(Record(QStringLiteral("100;100;50;50;0")));
    // With an empty partner, pa's picture (b's, 400 wide) moves over and pa is left empty.
    pa.SwapWith(empty);
    EXPECT_TRUE(pa.IsEmpty());
    EXPECT_FALSE(empty.IsEmpty());
    EXPECT_EQ(empty.Properties.Width, 400);
}

TEST_F(Pictures, MaskedImagesCannotBeCopiedDeletedOrArranged) {
    TFBObjectIni &r = Record(QStringLiteral("100;150;100;100;0"));
    // The type alone sets the three states; a plain record has none of them.
    r.WriteValue(QStringLiteral("type"), QStringLiteral("maskedimage"));
    TFBImageObject &p = Make(r);
    EXPECT_TRUE(p.HasState(losNoCopyPaste));
    EXPECT_TRUE(p.HasState(losNoDelete));
    EXPECT_TRUE(p.HasState(losNoArrange));
    TFBImageObject &plain = Make(Record(QStringLiteral("100;150;100;100;0")));
    EXPECT_FALSE(plain.HasState(losNoDelete));
}

TEST_F(Pictures, ImageEditWritesAJpegThatToolsAccept) {
    VTEST_REQUIRE_TOOL("identify");
    VTEST_REQUIRE_TOOL("jpeginfo");
    const QString src = SavePicture(Quadrants(600, 400), QStringLiteral("src.jpg"));
    TFBImageObject &p = Assigned(QStringLiteral("100;150;150;100;0"), src);
    // A 300 x 500 edit replaces the picture. The properties clear the crop and source size, so
    // they follow the edit.
    Bitmap32 edited(Quadrants(300, 500));
    TFBImageProperties props = p.Properties;
    props.EditedFlag = true;
    props.CropRect = {};
    props.SourceWidth = props.SourceHeight = 0;
    p.ApplyImageEdit(edited, props, true);
    const QString x = Home(p.Ini->Id + QStringLiteral(".imagex"));
    const vtest::ToolResult id = vtest::RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h %Q"), x});
    // identify reports width, height and the JPEG quality, which is expected to be 90.
    EXPECT_EQ(id.out.trimmed(), QByteArray("300 500 90"));
    const vtest::ToolResult check = vtest::RunTool(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), x});
    EXPECT_EQ(check.exitCode, 0) << check.out.constData();
    // Afterwards the edited flag is cleared, the size is the edit's and FULL is portrait.
    EXPECT_FALSE(p.Properties.EditedFlag);
    EXPECT_EQ(p.Properties.Width, 300);
    EXPECT_EQ(p.Properties.Height, 500);
    EXPECT_GT(p.ImageCache->Full.Height(), p.ImageCache->Full.Width());

    // An empty element takes the edit as its picture.
    TFBImageObject &empty = Make(Record(QStringLiteral("100;150;100;100;0")));
    props.SourceWidth = props.SourceHeight = 0;
    // With false as the last argument, an empty element takes the edit and writes its own .image
    // file.
    empty.ApplyImageEdit(edited, props, false);
    EXPECT_FALSE(empty.IsEmpty());
    EXPECT_TRUE(QFile::exists(Home(empty.Ini->Id + QStringLiteral(".image"))));
}

TEST_F(Pictures, CorrectionsChangeOnlyTheFilteredRendering) {
    const QString src = SavePicture(Quadrants(600, 400), QStringLiteral("src.jpg"));
    TFBImageObject &p = Assigned(QStringLiteral("100;150;150;100;0"), src);
    const TColor32 before = p.ImageCache->Filtered.Pixel(100, 100);
    // Values out of range are clamped: 500 gives 100, and -3 gives 0 for sharpening.
    p.SetBrightness(500);
    EXPECT_EQ(p.Properties.Brightness, 100);
    EXPECT_GT(RedComponent(p.ImageCache->Filtered.Pixel(100, 100)), RedComponent(before));
    // FULL keeps the pixel it had, while the filtered rendering gets brighter.
    EXPECT_EQ(p.ImageCache->Full.Pixel(100, 100), before);
    p.SetSharpen(-3);
    EXPECT_EQ(p.Properties.Sharpen, 0);
    // The filter file now differs, and the record's hash follows it.
    EXPECT_TRUE(CacheHashMatches(*p.Ini));
}

TEST_F(Pictures, PaintFillsFitsAndFades) {
    const QString src = SavePicture(Quadrants(600, 400), QStringLiteral("src.jpg"));
    TFBImageObject &fill = Assigned(QStringLiteral("100;150;100;100;0"), src);
    QImage img = Paint(fill);
    // Maps a point given as a fraction of the element's width and height to the painted page
    // pixel.
    const auto at = [&](TFBImageObject &p, double fx, double fy) {
        return img.pixel(p.Transformation.map(QPointF(p.WidthPx * fx, p.HeightPx * fy)).toPoint());
    };
    // Filled: the square box shows the middle band, red top left.
    EXPECT_TRUE(Near(at(fill, 0.1, 0.1), qRgb(200, 0, 0)));
    EXPECT_TRUE(Near(at(fill, 0.9, 0.9), qRgb(230, 230, 0)));

    TFBImageObject &fit = Assigned(QStringLiteral("100;150;100;100;0"), src, QStringLiteral("|1"));
    float w = 0, h = 0;
    fit.GetDrawnSize(w, h);
    EXPECT_NEAR(w, 100, 0.01);
    // A 600 x 400 picture fitted to a 100 mm square draws 100 x 100 * 400 / 600, about 66.7 mm.
    EXPECT_NEAR(h, 66.7, 0.2);
    QRectF r(0, 0, 300, 300);
    // In a 300 x 300 rect the fitted height is 200, centred, so the top is (300 - 200) / 2 = 50.
    fit.FitRectToImage(r);
    EXPECT_NEAR(r.height(), 200, 1);
    EXPECT_NEAR(r.top(), 50, 1);
    img = Paint(fit);
    // Fitted: the strips above and below stay the page's.
    EXPECT_EQ(at(fit, 0.5, 0.05), 0xFF000000u);
    EXPECT_TRUE(Near(at(fit, 0.1, 0.3), qRgb(200, 0, 0)));

    fill.SetTransparency(128);
    img = Paint(fill);
    // Transparency 128 over black gives red about 200 * 128 / 255, close to 100.
    EXPECT_TRUE(Near(at(fill, 0.1, 0.1), qRgb(100, 0, 0), 12));

    // Turned by 90 degrees: the picture turns with the box.
    TFBImageObject &turned = Assigned(QStringLiteral("100;150;100;100;90"), src);
    img = Paint(turned);
    EXPECT_TRUE(Near(at(turned, 0.1, 0.1), qRgb(200, 0, 0)));
    const QPointF c = turned.Transformation.map(QPointF(turned.WidthPx * 0.1, turned.HeightPx * 0.1));
    const QPointF centre = turned.Transformation.map(QPointF(turned.WidthPx * 0.5, turned.HeightPx * 0.5));
    // Counter-clockwise: the box's top left now lies bottom left on the page.
    EXPECT_LT(c.x(), centre.x());
    EXPECT_GT(c.y(), centre.y());
}

TEST_F(Pictures, EmptyAndShapePainting) {
    TFBImageObject &p = Make(Record(QStringLiteral("100;150;100;100;0")));
    Bitmap32 shape(20, 20);
    shape.Clear(0);
    // An empty element's shape is filled opaque black.
    p.PaintShape(shape);
    EXPECT_EQ(shape.Pixel(10, 10), 0xFF000000u);
    // Empty elements show the placeholder frame, not a picture.
    const QImage img = Paint(p, 0xFFFFFFFFu);
    QImage white(img.size(), img.format());
    white.fill(0xFFFFFFFFu);
    // Painting on white must change something: the placeholder frame.
    EXPECT_NE(img, white);
    EXPECT_TRUE(p.ImageCache->Full.Empty());
}

TEST_F(Pictures, HintCountsPixels) {
    const QString src = SavePicture(Quadrants(600, 400), QStringLiteral("src.jpg"));
    // The demo edition's texts in English, for this test only.
    SetDefaultLanguageFileName(Path(QStringLiteral("volumbra.lng")));
    QFile::remove(DefaultLanguageFileName());
    ASSERT_TRUE(QFile::copy(vtest::SourcePath(QStringLiteral("edition/program/volumbra.lng")), DefaultLanguageFileName()));
    {
        TZuMemIniFile ini(Path(QStringLiteral("user.ini")));
        ini.WriteString(QStringLiteral("common"), QStringLiteral("language"), QStringLiteral("english"));
        ini.UpdateFile();
    }
    SetLanguageIniFile(Path(QStringLiteral("user.ini")));
    ClearLanguageListCache();
    TLanguageSource::ClearSectionCache();
    // Restores the language settings on every exit, including an early return from a failed
    // ASSERT.
    struct Restore {
        ~Restore() {
            QFile::remove(DefaultLanguageFileName());
            SetDefaultLanguageFileName({});
            SetLanguageIniFile({});
            ClearLanguageListCache();
            TLanguageSource::ClearSectionCache();
        }
    } restore;
    const etest::ObjectsUnit unit;
    TFBImageObject &p = Assigned(QStringLiteral("100;150;127;127;0"), src);
    // Both translations take the eight values.
    for (const char *lang : {"english", "hebrew"}) {
        QFile f(vtest::SourcePath(QStringLiteral("edition/tools/volumbra.lng.") + QLatin1String(lang)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString pattern;
        // The value after "TxtImageHint=" is kept without its first and last character.
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n'))
            if (line.startsWith(QLatin1String("TxtImageHint=")))
                pattern = line.mid(14).trimmed().chopped(1);
        ASSERT_FALSE(pattern.isEmpty()) << lang;
        // FormatText must not throw with the eight values for either translation.
        EXPECT_NO_THROW(FormatText(pattern, {127.0f, 127.0f, 600, 400, 1500, 1500, 750, 750})) << lang;
    }
    const QString hint = p.GetHintText();
    // A hint that is empty or starts with '$' means the text was not found.
    ASSERT_FALSE(hint.isEmpty() || hint.startsWith(u'$')) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("127.0 x 127.0"))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("600 x 400"))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("1500 x 1500"))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("750 x 750"))) << hint.toStdString();
}

TEST_F(Pictures, ClearAndFailedAssignLeaveNoFiles) {
    const QString src = SavePicture(Quadrants(600, 400), QStringLiteral("src.jpg"));
    TFBImageObject &p = Assigned(QStringLiteral("100;150;100;100;0"), src);
    const QString id = p.Ini->Id;
    // A file starting with the id and a dot belongs to this element and is expected to go with
    // ClearImage.
    vtest::WriteFileBytes(Home(id + QStringLiteral(".e0.clp")), "x");
    // A file whose name only starts with the id is another element's.
    vtest::WriteFileBytes(Home(id + QStringLiteral("x.image")), "x");
    p.ClearImage(true);
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_TRUE(p.Ini->ReadString(QStringLiteral("data")).isEmpty());
    // ElementFiles finds nothing left under the id, while the other element's file remains.
    EXPECT_EQ(ElementFiles(Path(QStringLiteral("home")), id), QStringList());
    EXPECT_TRUE(QFile::exists(Home(id + QStringLiteral("x.image"))));

    // Not a picture: the element stays empty, without a message.
    vtest::WriteFileBytes(Path(QStringLiteral("bad.jpg")), "not a picture");
    // A file that is not a picture, a missing file and an empty name each fail; the element stays
    // empty with its empty warning set.
    EXPECT_FALSE(p.AssignSource(Path(QStringLiteral("bad.jpg"))));
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_TRUE(p.Ini->Warnings & WarningBit(wlEmpty));
    EXPECT_FALSE(p.AssignSource(Path(QStringLiteral("missing.jpg"))));
    EXPECT_FALSE(p.AssignSource(QString()));
}

TEST_F(Pictures, ClipboardCarriesTheShownPictureOnWhite) {
    const QString src = SavePicture(Quadrants(600, 400), QStringLiteral("src.jpg"));
    TFBImageObject &p = Assigned(QStringLiteral("100;150;100;100;0"), src);
    // The square box shows the middle 400 × 400 band.
    const QImage pic = p.ClipboardPicture();
    ASSERT_FALSE(pic.isNull());
    // The whole band, its last row included.
    EXPECT_EQ(pic.size(), QSize(400, 400));
    EXPECT_TRUE(Near(pic.pixel(20, 20), qRgb(200, 0, 0)));
    EXPECT_TRUE(Near(pic.pixel(380, 380), qRgb(230, 230, 0)));

    p.CopyToClipboard();
    const QImage got = QGuiApplication::clipboard()->image();
    // Some platforms give back no image, so the rest is skipped there.
    if (got.isNull())
        GTEST_SKIP() << "no clipboard on this platform";
    EXPECT_EQ(got.size(), pic.size());

    // Paste: the clipboard picture becomes another element's picture, and
    // no temporary file stays behind.
    const QDir tmp(QDir::tempPath());
    // Temporary files named paste_from_clipboard* are counted before and after, and the two lists
    // must match.
    const QStringList before = tmp.entryList({QStringLiteral("paste_from_clipboard*")}, QDir::Files);
    TFBImageObject &target = Make(Record(QStringLiteral("100;150;80;80;0")));
    target.PasteFromClipboard();
    EXPECT_FALSE(target.IsEmpty());
    // The pasted picture is the 400 px wide band taken from the clipboard.
    EXPECT_EQ(target.Properties.Width, 400);
    EXPECT_EQ(tmp.entryList({QStringLiteral("paste_from_clipboard*")}, QDir::Files), before);
}

TEST_F(Pictures, RecordFreesCachedPictureBeforeFilesGo) {
    const QString src = SavePicture(Quadrants(600, 400), QStringLiteral("src.jpg"));
    TFBObjectIni &r = Record(QStringLiteral("100;150;100;100;0"));
    auto *layer = dynamic_cast<TFBImageObject *>(r.CreateLayer(&d_.view.edit->LayerImage, 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->AssignSource(src));
    const QString id = r.Id;
    // Deleting the record's files also frees the layer's raw bitmap and FULL, and no file under
    // the id remains.
    r.DeleteFiles(0);
    EXPECT_EQ(layer->FRawBitmap, nullptr);
    EXPECT_TRUE(layer->ImageCache->Full.Empty());
    EXPECT_EQ(ElementFiles(Path(QStringLiteral("home")), id), QStringList());
}

TEST_F(Pictures, PageOfFilledFittedTurnedAndMirroredPictures) {
    const QString src = SavePicture(Quadrants(600, 400), QStringLiteral("src.jpg"));
    TFBImageObject &fill = Assigned(QStringLiteral("50;60;80;80;0"), src);
    TFBImageObject &fit = Assigned(QStringLiteral("150;60;80;80;0"), src, QStringLiteral("|1"));
    TFBImageObject &turned = Assigned(QStringLiteral("50;160;80;60;30"), src);
    TFBImageObject &mirrored = Assigned(QStringLiteral("150;160;80;60;0"), src);
    mirrored.MirrorImage(1);
    Bitmap32 page(800, 600);
    page.Clear(0xFFFFFFFFu);
    for (TFBImageObject *p : {&fill, &fit, &turned, &mirrored})
        p->DoPaint(page);
    // The page is written under the build folder to be looked at; nothing here reads it back.
    const QString dir = vtest::BinaryPath(QStringLiteral("test-screenshots/document_tests"));
    QDir().mkpath(dir);
    page.Image().save(dir + QStringLiteral("/pictures.png"));
    const auto at = [&](TFBImageObject &p, double fx, double fy) {
        return page.Pixel(int(p.Transformation.map(QPointF(p.WidthPx * fx, p.HeightPx * fy)).x()),
                          int(p.Transformation.map(QPointF(p.WidthPx * fx, p.HeightPx * fy)).y()));
    };
    EXPECT_TRUE(Near(at(fill, 0.2, 0.2), qRgb(200, 0, 0)));
    // The fitted square box leaves white strips above and below the picture, so a point at 0.1 of
    // the height is white.
    EXPECT_EQ(at(fit, 0.5, 0.1), 0xFFFFFFFFu);
    // The picture turns with the 30-degree box, so its top-left corner stays red.
    EXPECT_TRUE(Near(at(turned, 0.2, 0.2), qRgb(200, 0, 0)));
    // Mirrored left to right, the top left shows green.
    EXPECT_TRUE(Near(at(mirrored, 0.2, 0.2), qRgb(0, 200, 0)));
}
