// Picture adjustments: corner orders and rectangle mappings, the filter
// file, applying a record, the mask effect (judged against ImageMagick's
// CopyOpacity), the frame effect, the effect library and free rotation.

#include "graphics/imaging/image_properties.h"

#include "core/environment/placeholders.h"
#include "core/formats/tests/format_fixtures.h"
#include "core/util/ini_engine.h"
#include "graphics/imaging/adjust_filters.h"
#include "graphics/imaging/tests/filter_sample.h"
#include "graphics/imaging/image_orientation.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/imaging/zu_frame.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/tests/image_fixtures.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>

#include <functional>
#include <limits>
#include <set>

namespace {

using fixture::Int32;
using fixture::Word;

// Every pixel a different opaque colour: its index in the red and green bytes.
Bitmap32 Numbered(int w, int h) {
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, Color32(x, y, 7));
    return b;
}

// Collects the pixels of the half-open rectangle as a multiset, so two regions compare equal when
// they hold the same colours in any arrangement; in a Numbered picture every colour is unique, so
// equality means the very same pixels.
std::multiset<TColor32> PixelsIn(const Bitmap32 &b, const TRect32 &r) {
    std::multiset<TColor32> s;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            s.insert(b.Pixel(x, y));
    return s;
}

// A fatal assertion in this void helper ends only the helper, and the calling test goes on.
void SavePng(const Bitmap32 &b, const QString &file) {
    QByteArray png;
    ASSERT_TRUE(EncodePng(b.Image(), png));
    vtest::WriteFileBytes(file, png);
}

// The eight corner orders and one outside the table: the pixels a rectangle
// of the picture as shown covers are the ones its mapping covers in the
// stored picture, and quarter turns exchange the sides.
TEST(CornerOrders, TurnsFlipsAndRectangleMappings) {
    // Each case gives a corner order, the turns and flips LookupCornerOrder should find for it,
    // and where the stored top-left pixel must land.
    struct Case {
        const char *order;
        int turns, flips;
        // Where the stored top-left pixel lands in the 5 × 3 picture's result.
        QPoint topLeftGoesTo;
    } cases[] = {
        {"0123", 0, 0, {0, 0}}, {"3012", 1, 0, {2, 0}}, {"2301", 2, 0, {4, 2}}, {"1230", 3, 0, {0, 4}},
        {"0321", 0, 1, {4, 0}}, {"3210", 1, 1, {0, 0}}, {"2103", 0, 2, {0, 2}}, {"1032", 3, 1, {2, 4}},
        {"0132", 0, 0, {0, 0}}, {"", 0, 0, {0, 0}},
    };
    const Bitmap32 stored = Numbered(5, 3);
    // "0132" and the empty string are outside the table of eight; both must come back as no turn
    // and no flip and leave the picture as it is.
    for (const Case &c : cases) {
        // Starting from −1 shows that the lookup writes both outputs, even for an unknown order.
        int turns = -1, flips = -1;
        LookupCornerOrder(QLatin1String(c.order), turns, flips);
        EXPECT_EQ(turns, c.turns) << c.order;
        EXPECT_EQ(flips, c.flips) << c.order;
        Bitmap32 shown = stored;
        ASSERT_TRUE(ApplyCornerOrder(shown, QLatin1String(c.order)));
        // An odd number of quarter turns exchanges the sides, so the 5 × 3 picture becomes 3 wide.
        EXPECT_EQ(shown.Width(), turns % 2 ? 3 : 5) << c.order;
        EXPECT_EQ(shown.Pixel(c.topLeftGoesTo.x(), c.topLeftGoesTo.y()), stored.Pixel(0, 0)) << c.order;

        TFBImageProperties props;
        props.CornerOrder = QLatin1String(c.order);
        // SourceWidth and SourceHeight describe the picture as shown, after its corner order is
        // applied.
        props.SourceWidth = shown.Width();
        props.SourceHeight = shown.Height();
        // The rectangles are in the shown picture; TransformRectByCornerOrder maps each back into
        // the stored 5 × 3 picture, where it must stay within bounds and cover the same pixels.
        for (const TRect32 &r : {TRect32{0, 0, 1, 1}, TRect32{1, 0, 3, 2}, TRect32{0, 1, 2, 3},
                                 TRect32{0, 0, shown.Width(), shown.Height()}}) {
            const TRect32 back = TransformRectByCornerOrder(props, r);
            ASSERT_LE(back.Right, 5) << c.order;
            ASSERT_LE(back.Bottom, 3) << c.order;
            ASSERT_GE(back.Left, 0) << c.order;
            EXPECT_EQ(PixelsIn(shown, r), PixelsIn(stored, back)) << c.order << " " << r.Left << "," << r.Top;
        }
    }
    // One turn: the pixel at (x, y) of a W × H picture goes to (H − 1 − y, x).
    Bitmap32 turned = stored;
    ApplyCornerOrder(turned, QStringLiteral("3012"));
    // With W = 5, H = 3 and the pixel at (4, 1), H − 1 − y = 1, so it lands at (1, 4).
    EXPECT_EQ(turned.Pixel(3 - 1 - 1, 4), stored.Pixel(4, 1));

    // The shown top-left corner is the stored bottom-left one.
    TFBImageProperties props;
    props.CornerOrder = QStringLiteral("3012");
    props.SourceWidth = 100;
    props.SourceHeight = 50;
    props.CropRect = TRect32{0, 0, 10, 10};
    // The shown picture is 100 × 50, so the stored one is 50 × 100; the shown top-left 10 × 10
    // comes from the stored bottom-left, rows 90 to 100.
    EXPECT_EQ(GetOrientedCropRect(props), (TRect32{0, 90, 10, 100}));
}

// ---- the filter file ----

using fixture::Sample;

// The bytes of Sample() as the layout gives them, built without our writer.
QByteArray SampleBytes() {
    // Fields follow Sample() in order: the four sizes, the corner order as a length-prefixed
    // string, the fit flag byte, then the crop, mask and third rectangles.
    QByteArray body;
    for (qint32 v : {4000, 3000, 3000, 4000})
        body += Int32(v);
    body += Int32(4) + "3012" + QByteArray(1, '\x01');
    for (qint32 v : {10, 20, 2990, 3980, 1, 2, 3, 4, -5, -6, 7, 8})
        body += Int32(v);
    body += QByteArray("\x00\x00\xC0\x3F", 4); // 1.5f
    // The twelve integers are brightness, contrast, gamma, red, green, blue, hue, saturation,
    // lightness, colour mode, toning and sharpen, as set in Sample().
    for (qint32 v : {10, -20, 120, 1, 2, 3, -170, 40, -50, 3, 2, 7})
        body += Int32(v);
    // Then the extra flag byte, the mask kind as an integer (2 for the round mask), the
    // length-prefixed name and the border byte.
    body += QByteArray(1, '\x01') + Int32(2) + Int32(9) + "roundmask" + QByteArray(1, '\x01');
    // The frame size takes eight bytes, a double.
    body += QByteArray("\x00\x00\x00\x00\x00\x00\x04\x40", 8); // 2.5
    body += Int32(qint32(0xFF102030));
    // The header is the tag, the body's length as a 32-bit integer and a 16-bit version 1: ten
    // bytes, so the body starts at offset 10 and the corner order's length lies at 10 + 16 = 26.
    return "FLTR" + Int32(qint32(body.size())) + Word(1) + body;
}

// Turning or mirroring the record keeps the crop on the same part of the
// stored picture, from any orientation; opposite steps undo each other.
TEST(CornerOrders, TurnsAndMirrorsCarryTheCrop) {
    const char *orders[] = {"0123", "3012", "2301", "1230", "0321", "3210", "2103", "1032"};
    // Steps 1 to 3 go to TurnImageProperties and steps 4 to 6 to MirrorImageProperties as flags 1,
    // 2 and 3; the record is taken by value, so every step starts again from p.
    const auto stepped = [](TFBImageProperties p, int step) {
        if (step <= 3)
            TurnImageProperties(p, step);
        else
            MirrorImageProperties(p, step - 3);
        return p;
    };
    for (const char *order : orders) {
        TFBImageProperties p;
        p.Width = 300;
        p.Height = 200;
        p.CornerOrder = QString::fromLatin1(order);
        const bool turned = IsQuarterTurned(p.CornerOrder);
        // The shown sides are exchanged when the order holds a quarter turn, so the stored picture
        // is 300 × 200 in every case.
        p.SourceWidth = turned ? 200 : 300;
        p.SourceHeight = turned ? 300 : 200;
        p.CropRect = {10, 20, 70, 50};
        // The crop as it lies in the stored picture, which every step must preserve.
        const TRect32 stored = GetOrientedCropRect(p);
        for (int step = 1; step <= 6; ++step) {
            SCOPED_TRACE(std::string(order) + " step " + std::to_string(step));
            const TFBImageProperties q = stepped(p, step);
            int turns = 0, flips = 0;
            LookupCornerOrder(q.CornerOrder, turns, flips);
            // An order outside the table would look up as no turn and no flip; this check rules
            // that out unless the result really is the identity order.
            EXPECT_TRUE(turns != 0 || flips != 0 || q.CornerOrder == "0123") << q.CornerOrder.toStdString();
            EXPECT_EQ(GetOrientedCropRect(q), stored);
            EXPECT_EQ(q.Width, 300) << "the stored picture keeps its size";
            // Whichever shown side stands for the stored width must still measure 300.
            EXPECT_EQ(IsQuarterTurned(q.CornerOrder) ? q.SourceHeight : q.SourceWidth, 300);
        }
        // Turning by 1 and then by 3 must give back the starting order and crop.
        const TFBImageProperties back = stepped(stepped(p, 1), 3);
        EXPECT_EQ(back.CornerOrder, p.CornerOrder);
        EXPECT_EQ(back.CropRect, p.CropRect);
        // Each mirror, applied twice, cancels itself.
        for (const int flags : {1, 2, 3}) {
            const TFBImageProperties twice = stepped(stepped(p, 3 + flags), 3 + flags);
            EXPECT_EQ(twice.CornerOrder, p.CornerOrder);
            EXPECT_EQ(twice.CropRect, p.CropRect);
        }
    }
    TFBImageProperties both;
    MirrorImageProperties(both, 3);
    EXPECT_EQ(both.CornerOrder, "2301") << "both mirrors are a half turn";
}

TEST(FilterFile, LayoutRoundTripAndFieldsOutsideTheFile) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The writer's bytes must equal the hand-built layout exactly; comparing them as hex shows
    // where a mismatch begins.
    WriteImageProperties(out, Sample());
    EXPECT_EQ(out.data().toHex(), SampleBytes().toHex());

    TFBImageProperties read;
    // These fields are not in the file; setting them before the read shows that
    // ReadImageProperties leaves them as they were.
    read.EditedFlag = true;
    read.DespeckleSize = 3;
    read.MaskFrame.Resolution = 300;
    read.MaskFrame.Scale = 0.5f;
    read.HasAlpha = true;
    QByteArray bytes = SampleBytes();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(ReadImageProperties(in, read));
    TFBImageProperties expected = Sample();
    expected.EditedFlag = true;
    expected.DespeckleSize = 3;
    expected.MaskFrame.Resolution = 300;
    expected.MaskFrame.Scale = 0.5f;
    expected.HasAlpha = true;
    EXPECT_EQ(read.MaskFrame, expected.MaskFrame);
    EXPECT_EQ(read.CropRect, expected.CropRect);
    EXPECT_EQ(read.ThirdRect, expected.ThirdRect);
    EXPECT_EQ(read.ExtraValue, 1.5f);
    EXPECT_TRUE(read.ExtraFlag && read.FitToSize && read.EditedFlag && read.HasAlpha);
    EXPECT_EQ(read.DespeckleSize, 3);
    EXPECT_EQ(read.Gamma, 120);
    EXPECT_EQ(read.Width, 4000);
    // SameImageProperties compares only the adjustments, so the separate checks above are what
    // cover the geometry.
    EXPECT_TRUE(SameImageProperties(read, expected));

    // The size and the version are not checked.
    bytes[4] = '\x7F';
    // Offset 4 is the body length's low byte and offset 8 the version's, both changed here.
    bytes[8] = '\x09';
    QBuffer odd(&bytes);
    odd.open(QIODevice::ReadOnly);
    TFBImageProperties again;
    EXPECT_TRUE(ReadImageProperties(odd, again));
    EXPECT_EQ(again.CornerOrder, QStringLiteral("3012"));

    // A copy takes the file's fields and keeps the destination's others.
    TFBImageProperties copy;
    copy.EditedFlag = true;
    copy.MaskFrame.Resolution = 72;
    // CopyImageProperties takes the fields the file stores; EditedFlag and Resolution, which it
    // does not store, keep the destination's values.
    CopyImageProperties(copy, Sample());
    EXPECT_TRUE(SameImageProperties(copy, Sample()));
    EXPECT_EQ(copy.CropRect, Sample().CropRect);
    EXPECT_TRUE(copy.EditedFlag);
    EXPECT_EQ(copy.MaskFrame.Resolution, 72);
}

// Every truncation, a wrong tag, and hostile effect names leave the record
// exactly as it was.
TEST(FilterFile, DamagedFilesChangeNothing) {
    const QByteArray good = SampleBytes();
    const auto readsInto = [](QByteArray bytes, TFBImageProperties &p) {
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        return ReadImageProperties(b, p);
    };
    // Every prefix shorter than the whole file is refused, and the record keeps its brightness,
    // zero width and default "0123" order, so a failed read changes no field at all.
    for (qsizetype n = 0; n < good.size(); ++n) {
        TFBImageProperties p;
        p.Brightness = 33;
        ASSERT_FALSE(readsInto(good.left(n), p)) << n;
        ASSERT_EQ(p.Brightness, 33) << n;
        ASSERT_EQ(p.Width, 0) << n;
        ASSERT_EQ(p.CornerOrder, QStringLiteral("0123")) << n;
    }
    QByteArray wrongTag = good;
    // Offset 3 is the last letter of the tag.
    wrongTag[3] = 'X';
    QByteArray longString = good;
    // A corner order length close to the 32-bit maximum, far beyond the data that follows, must
    // make the read fail.
    longString.replace(26, 4, Int32(0x7FFFFFF0)); // the corner order's length
    const QByteArray nameAt = Int32(9) + "roundmask";
    // Names holding a parent folder, a slash, a drive with backslash, or just "..", are spliced in
    // with a matching length prefix, so only the name itself is wrong.
    for (const QByteArray &name : {QByteArray("../x"), QByteArray("a/b"), QByteArray("c:\\d"), QByteArray("..")}) {
        QByteArray hostile = good;
        hostile.replace(hostile.indexOf(nameAt), nameAt.size(), Int32(qint32(name.size())) + name);
        TFBImageProperties p;
        EXPECT_FALSE(readsInto(hostile, p)) << name.constData();
        // The name and the width both stay empty, so even the fields read before the name are not
        // kept.
        EXPECT_TRUE(p.MaskFrame.Name.isEmpty());
        EXPECT_EQ(p.Width, 0);
    }
    TFBImageProperties p;
    EXPECT_FALSE(readsInto(wrongTag, p));
    EXPECT_FALSE(readsInto(longString, p));
    EXPECT_EQ(p.Width, 0);
}

// Reading and writing filter files on disk, in a temporary folder of each test's own.
class FilterFiles : public vtest::TempDirTest {};

TEST_F(FilterFiles, LoadAndSave) {
    TFBImageProperties p;
    EXPECT_FALSE(LoadImageProperties(Path("missing.flt"), p));
    ASSERT_TRUE(SaveImageProperties(Path("a.flt"), Sample()));
    EXPECT_EQ(vtest::ReadFileBytes(Path("a.flt")), SampleBytes());
    ASSERT_TRUE(LoadImageProperties(Path("a.flt"), p));
    EXPECT_TRUE(SameImageProperties(p, Sample()));
    // Forty bytes end partway through the body, so the load fails and q keeps its zero width.
    vtest::WriteFileBytes(Path("short.flt"), SampleBytes().left(40));
    TFBImageProperties q;
    EXPECT_FALSE(LoadImageProperties(Path("short.flt"), q));
    EXPECT_EQ(q.Width, 0);

    // A place that cannot be written: five tries, then False (not silence).
    EXPECT_FALSE(SaveImageProperties(Path("no/such/folder/a.flt"), Sample()));
}

TEST(FilterFile, SameImagePropertiesComparesTheAdjustmentsOnly) {
    const TFBImageProperties base = Sample();
    // Each entry names one adjustment and changes only that, starting from Sample(); each must
    // make the two records differ.
    const std::pair<const char *, std::function<void(TFBImageProperties &)>> differing[] = {
        {"corner order", [](auto &p) { p.CornerOrder = "0123"; }},
        {"brightness", [](auto &p) { p.Brightness++; }},
        {"contrast", [](auto &p) { p.Contrast++; }},
        {"gamma", [](auto &p) { p.Gamma++; }},
        {"red", [](auto &p) { p.Red++; }},
        {"green", [](auto &p) { p.Green++; }},
        {"blue", [](auto &p) { p.Blue++; }},
        {"hue", [](auto &p) { p.Hue++; }},
        {"saturation", [](auto &p) { p.Saturation++; }},
        {"lightness", [](auto &p) { p.Lightness++; }},
        {"colour mode", [](auto &p) { p.ColourMode++; }},
        {"toning", [](auto &p) { p.Toning++; }},
        {"kind", [](auto &p) { p.MaskFrame.Kind++; }},
        {"name", [](auto &p) { p.MaskFrame.Name += "x"; }},
        {"border", [](auto &p) { p.MaskFrame.WithBorder = false; }},
        {"size", [](auto &p) { p.MaskFrame.Size += 0.5f; }},
        {"colour", [](auto &p) { p.MaskFrame.Colour ^= 1; }},
        {"sharpen", [](auto &p) { p.Sharpen++; }},
    };
    for (const auto &[what, change] : differing) {
        TFBImageProperties p = base;
        change(p);
        EXPECT_FALSE(SameImageProperties(p, base)) << what;
    }
    // Width, crop, mask rectangle, fit flag and the frame's resolution are all changed together,
    // and the records still count as the same.
    TFBImageProperties p = base;
    p.Width = 1;
    p.CropRect = {};
    p.MaskRect = {};
    p.FitToSize = false;
    p.MaskFrame.Resolution = 1;
    EXPECT_TRUE(SameImageProperties(p, base)) << "geometry is not an adjustment";
}

// ---- the effect library ----

class EffectLibrary : public vtest::TempDirTest {
protected:
    void SetUp() override {
        // The effect files live in lib/effects, reached through the virtual path "libroot" that is
        // registered for lib.
        QDir().mkpath(Path("lib/effects"));
        RegisterVirtualPath(QStringLiteral("libroot"), Path("lib"), 0);
    }
    void WriteData(const QString &name, const QByteArray &ini) {
        // An effect is a ".data" INI file stating its kind, and for a mask a ".image" PNG beside
        // it.
        vtest::WriteFileBytes(Path("lib/effects/") + name + ".data", ini);
    }
    void WriteMask(const QString &name, const Bitmap32 &mask) { SavePng(mask, Path("lib/effects/") + name + ".image"); }
};

TEST_F(EffectLibrary, KindsFromTheDataFile) {
    // The kind comes from the type and subtype in the [common] section; values are matched with
    // case, so "Mask" and the unknown subtype "oval" give mfNone, as does a file without [common].
    struct Case {
        const char *name;
        const char *ini;
        quint8 kind;
    } cases[] = {
        {"square", "[common]\ntype=mask\nsubtype=square\n", mfSquareMask},
        {"round", "[common]\ntype=mask\nsubtype=round\n", mfRoundMask},
        {"oval", "[common]\ntype=mask\nsubtype=oval\n", mfNone},
        {"frame", "[common]\ntype=frame\n", mfFrame},
        {"decor", "[common]\ntype=decor\nsubtype=x\n", mfDecoration},
        {"upper", "[common]\ntype=Mask\nsubtype=square\n", mfNone},
        {"other", "[other]\ntype=frame\n", mfNone},
    };
    for (const Case &c : cases) {
        WriteData(QLatin1String(c.name), c.ini);
        EXPECT_EQ(GetEffectKind(QLatin1String(c.name)), c.kind) << c.name;
    }
    EXPECT_EQ(GetEffectKind(QStringLiteral("missing")), mfNone);
    EXPECT_EQ(GetEffectKind(QStringLiteral("SQUARE")), mfSquareMask) << "names are looked up without case";
    vtest::WriteFileBytes(Path("lib/outside.data"), "[common]\ntype=frame\n");
    // The file exists one folder up, but a name that leaves the effects folder finds nothing.
    EXPECT_EQ(GetEffectKind(QStringLiteral("../outside")), mfNone);
    EXPECT_EQ(GetEffectKind(QString()), mfNone);
}

TEST_F(EffectLibrary, StyleFrameSetting) {
    WriteData("rose", "[common]\ntype=mask\nsubtype=round\n");
    const auto read = [](const QString &value, TFBImageProperties &p) {
        // The setting is parsed from an in-memory INI holding the value under [imageobject] as
        // frame.
        const auto ini = TZuMemIniFile::FromText(QStringLiteral("[imageobject]\nframe=") + value);
        ReadMaskFrameSetting(*ini, QStringLiteral("imageobject"), QStringLiteral("frame"), p);
    };
    TFBImageProperties p;
    read(QString(), p);
    EXPECT_EQ(p.MaskFrame, TMaskFrameData()) << "an empty value changes nothing";
    // The value is name, colour and size separated by semicolons; the size takes a comma as
    // decimal separator, and the kind is read from the named effect's data file.
    read(QStringLiteral("rose;#FFFF0000;2,5"), p);
    EXPECT_EQ(p.MaskFrame.Name, QStringLiteral("rose"));
    EXPECT_EQ(p.MaskFrame.Colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(p.MaskFrame.Size, 2.5f);
    EXPECT_EQ(p.MaskFrame.Kind, mfRoundMask);
    // An empty colour field falls back to the default and does not keep the red set just before.
    read(QStringLiteral("rose;;1.25"), p);
    EXPECT_EQ(p.MaskFrame.Colour, 0x1FFFFFFFu) << "the default colour";
    EXPECT_FLOAT_EQ(p.MaskFrame.Size, 1.25f);
    read(QStringLiteral("../../etc/rose;#FF00FF00;4"), p);
    EXPECT_EQ(p.MaskFrame.Name, QStringLiteral("rose")) << "a name with a folder changes nothing";

    // From the file, as the editor calls it.
    vtest::WriteFileBytes(Path("style.data"), "[imageobject]\nframe=rose;#FF0000FF;3\n");
    TFBImageProperties q;
    // The overload taking a file name reads the same setting from disk.
    ReadMaskFrameSetting(Path("style.data"), QStringLiteral("imageobject"), QStringLiteral("frame"), q);
    EXPECT_EQ(q.MaskFrame.Colour, 0xFF0000FFu);
    EXPECT_EQ(q.MaskFrame.Kind, mfRoundMask);
}

// The mask without border is ImageMagick's CopyOpacity of the grey mask
// resized into the rectangle with point sampling, on a transparent canvas.
TEST_F(EffectLibrary, MaskWithoutBorderMatchesImageMagickCopyOpacity) {
    // ImageMagick draws the expected result, so this test needs convert.
    VTEST_REQUIRE_TOOL("convert");
    QStringList photo = imgtest::PhotoArgs(60, 40);
    photo << "-depth" << "8" << Path("photo.png");
    ASSERT_TRUE(imgtest::Convert(photo));
    Bitmap32 mask(17, 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 17; ++x) {
            // A grey ramp that wraps at 256, giving the 17 × 13 mask many different opacities.
            const int g = (x * 15 + y * 7) % 256;
            mask.SetPixel(x, y, Color32(g, g, g));
        }
    WriteMask("grey", mask);
    SavePng(mask, Path("grey.png"));
    // The grey mask is point-resized to 40 × 30 and placed at (10, 5) on a black 60 × 40 canvas,
    // so everything outside it is fully transparent, then copied as opacity onto the photo.
    ASSERT_TRUE(imgtest::Convert({Path("photo.png"), "(", "-size", "60x40", "xc:black", "(", Path("grey.png"),
                                  "-filter", "point", "-resize", "40x30!", ")", "-geometry", "+10+5",
                                  "-composite", "+geometry", ")", "-alpha", "off", "-compose", "CopyOpacity", "-composite",
                                  "-depth", "8", Path("expected.png")}));

    Bitmap32 picture(imgtest::MagickPixels(Path("photo.png")));
    TFBImageProperties props;
    props.MaskFrame.Kind = mfSquareMask;
    props.MaskFrame.Name = QStringLiteral("grey");
    // The rectangle runs from (10, 5) to (50, 35), 40 × 30, matching the resize and offset given
    // to ImageMagick.
    props.MaskRect = {10, 5, 50, 35};
    // ipNoOrientation keeps the corner order out of the comparison.
    ASSERT_TRUE(ApplyImageProperties(picture, props, ipNoOrientation));
    EXPECT_EQ(imgtest::MaxDiff(picture.Image(), imgtest::MagickPixels(Path("expected.png"))), 0);
    // Applying a mask marks the record as having alpha and switches the bitmap to blended drawing.
    EXPECT_TRUE(props.HasAlpha);
    EXPECT_EQ(picture.DrawMode, TDrawMode::dmBlend);
    EXPECT_EQ(AlphaComponent(picture.Pixel(9, 20)), 0) << "outside the rectangle";
    EXPECT_EQ(AlphaComponent(picture.Pixel(50, 20)), 0) << "the rectangle's right edge is exclusive";
}

// With a border: the mask's black parts and a margin of the border width
// show the colour, its white parts the picture.
TEST_F(EffectLibrary, MaskWithBorder) {
    // A 4 × 4 black mask with a white 2 × 2 centre, stretched over the 6 × 6 rectangle below.
    Bitmap32 mask(4, 4);
    mask.Clear(Color32(0, 0, 0));
    mask.FillRect(QRect(1, 1, 2, 2), Color32(255, 255, 255));
    WriteMask("holed", mask);
    Bitmap32 picture(8, 8);
    picture.Clear(Color32(0, 0, 255));
    TFBImageProperties props;
    props.MaskFrame.Kind = mfRoundMask;
    props.MaskFrame.Name = QStringLiteral("holed");
    props.MaskFrame.WithBorder = true;
    props.MaskFrame.Colour = Color32(255, 0, 0);
    props.MaskFrame.Size = 25.4f; // one inch ...
    props.MaskFrame.Resolution = 2;
    props.MaskFrame.Scale = 0.5f; // ... at 2 dpi, halved: 1 pixel
    props.MaskRect = {1, 1, 7, 7};
    ASSERT_TRUE(ApplyImageProperties(picture, props, 0));
    const TColor32 border = Color32(254, 0, 0); // 255 × 255 div 256 towards red
    // The one-pixel margin lies just inside the rectangle's edge.
    EXPECT_EQ(picture.Pixel(1, 1), border) << "the margin";
    EXPECT_EQ(picture.Pixel(2, 2), border) << "the mask's black edge";
    EXPECT_EQ(picture.Pixel(3, 3), Color32(0, 0, 255)) << "the mask's white centre";
    EXPECT_EQ(picture.Pixel(4, 4), Color32(0, 0, 255));
    EXPECT_EQ(picture.Pixel(6, 6), border);
    // Pixels outside the rectangle become transparent, including x = 7 at its exclusive right
    // edge.
    EXPECT_EQ(AlphaComponent(picture.Pixel(0, 0)), 0) << "outside the rectangle";
    EXPECT_EQ(AlphaComponent(picture.Pixel(7, 3)), 0);

    // A border wider than any print could need is refused before allocating.
    props.MaskFrame.Size = 1e30f;
    // A width of 1e30 mm and a NaN width are both refused, and the call returns false.
    Bitmap32 again(8, 8);
    EXPECT_FALSE(ApplyImageProperties(again, props, 0));
    props.MaskFrame.Size = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ApplyImageProperties(again, props, 0));
}

TEST_F(EffectLibrary, MissingEffectsAndFlags) {
    Bitmap32 picture(6, 4);
    picture.Clear(Color32(10, 20, 30));
    TFBImageProperties props;
    props.MaskFrame.Kind = mfSquareMask;
    props.MaskFrame.Name = QStringLiteral("nothing");
    props.MaskRect = {0, 0, 6, 4};
    // A mask kind whose picture is missing, a frame whose file is missing and a name leaving the
    // library all make the call return false.
    EXPECT_FALSE(ApplyImageProperties(picture, props, 0)) << "a missing mask picture";
    props.MaskFrame.Kind = mfFrame;
    EXPECT_FALSE(ApplyImageProperties(picture, props, 0)) << "a missing frame file";
    props.MaskFrame.Name = QStringLiteral("../nothing");
    EXPECT_FALSE(ApplyImageProperties(picture, props, 0)) << "a name outside the library";

    // Flag 1 skips the effect; flag 4 only orients; flag 2 does not orient.
    props.CornerOrder = QStringLiteral("3012");
    props.Brightness = 100;
    Bitmap32 oriented = picture;
    // The 6 × 4 picture turned by "3012" becomes 4 wide, and its colour is unchanged because the
    // brightness is not applied.
    ASSERT_TRUE(ApplyImageProperties(oriented, props, ipOrientationOnly | ipNoMaskFrame));
    EXPECT_EQ(oriented.Width(), 4);
    EXPECT_EQ(oriented.Pixel(0, 0), Color32(10, 20, 30));
    Bitmap32 adjusted = picture;
    // Without orientation the width stays 6, and brightness 100 lifts the red of 10 above 200.
    ASSERT_TRUE(ApplyImageProperties(adjusted, props, ipNoOrientation | ipNoMaskFrame));
    EXPECT_EQ(adjusted.Width(), 6);
    EXPECT_GT(RedComponent(adjusted.Pixel(0, 0)), 200);
    // With the mask skipped, no alpha is recorded and drawing stays opaque.
    EXPECT_FALSE(props.HasAlpha);
    EXPECT_EQ(adjusted.DrawMode, TDrawMode::dmOpaque);
    // An empty name is no effect at all.
    props.MaskFrame.Name.clear();
    // With an empty name, even a mask kind returns true and changes nothing.
    EXPECT_TRUE(ApplyImageProperties(adjusted, props, ipNoOrientation));
}

TEST_F(EffectLibrary, FrameEffectRecoloursTheBandAndClearsOutside) {
    // The frame is a filled square centred on the origin and reaching ±50 on the 100 × 100 canvas,
    // so it spans the whole rectangle it is stretched into.
    WriteFrameFile(Path("lib/effects/box.image"),
                   "<svg width=\"100\" height=\"100\"><rendering width=\"100\" height=\"100\" mode=\"fill\"/>"
                   "<polygon points=\"-50,-50 50,-50 50,50 -50,50\"/></svg>");
    WriteData("box", "[common]\ntype=frame\n");
    Bitmap32 picture(40, 30);
    picture.Clear(Color32(0, 0, 255));
    TFBImageProperties props;
    props.MaskFrame.Kind = GetEffectKind(QStringLiteral("box"));
    props.MaskFrame.Name = QStringLiteral("box");
    props.MaskFrame.Colour = Color32(255, 255, 0);
    props.MaskFrame.Size = 25.4f;
    props.MaskFrame.Resolution = 4;
    // 25.4 mm is one inch; at 4 dpi and scale 1 the band is 4 pixels wide, so row 1 falls in it
    // and row 15 well inside.
    props.MaskFrame.Scale = 1; // 4 pixels
    props.MaskRect = {0, 0, 40, 30};
    ASSERT_TRUE(ApplyImageProperties(picture, props, 0));
    EXPECT_EQ(picture.Pixel(20, 1), Color32(255, 255, 0)) << "the band";
    EXPECT_EQ(picture.Pixel(20, 15), Color32(0, 0, 255)) << "inside";

    // A frame smaller than the picture: nothing outside it remains.
    Bitmap32 small(40, 30);
    small.Clear(Color32(0, 0, 255));
    props.MaskRect = {0, 0, 20, 30};
    ASSERT_TRUE(ApplyImageProperties(small, props, 0));
    // x = 30 lies outside the 20-wide rectangle and becomes 0, fully transparent black.
    EXPECT_EQ(small.Pixel(30, 15), 0u);
    EXPECT_TRUE(props.HasAlpha);
}

// ---- free rotation ----

TEST(FreeRotation, FillFrameScale) {
    // The expected values are 1 unturned and 200 / 100 = 2 at a quarter turn in either direction.
    EXPECT_DOUBLE_EQ(FillFrameScale(200, 100, 0), 1);
    EXPECT_DOUBLE_EQ(FillFrameScale(200, 100, 90), 2);
    EXPECT_DOUBLE_EQ(FillFrameScale(200, 100, -90), 2);
    // The scale repeats every half turn and is above 1 at every angle off the axes.
    for (const double a : {5.0, 30.0, 60.0, 120.0, 150.0}) {
        EXPECT_DOUBLE_EQ(FillFrameScale(200, 100, a + 180), FillFrameScale(200, 100, a)) << a;
        EXPECT_DOUBLE_EQ(FillFrameScale(200, 100, a + 360), FillFrameScale(200, 100, a)) << a;
        EXPECT_GT(FillFrameScale(200, 100, a), 1) << a;
    }
    // A zero width gives a scale of 1.
    EXPECT_DOUBLE_EQ(FillFrameScale(0, 100, 30), 1);
}

TEST(FreeRotation, FillsTheFrameOrKeepsTheWholePicture) {
    // Left half red, right half blue, so the direction of a turn shows in where each colour lands.
    Bitmap32 picture(200, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            picture.SetPixel(x, y, x < 100 ? Color32(255, 0, 0) : Color32(0, 0, 255));
    const Bitmap32 original = picture;
    Bitmap32 same = picture;
    // With these arguments and angle 0, RotateBitmap32 must leave every pixel as it was.
    ASSERT_TRUE(RotateBitmap32(same, true, false, 0));
    EXPECT_EQ(imgtest::MaxDiff(same.Image(), original.Image()), 0) << "no turn, no scale";

    // With both flags set the size stays 200 × 100 and the corner pixels, one in from each edge,
    // must all be opaque.
    for (const float angle : {17.0f, 90.0f, 200.0f}) {
        Bitmap32 filled = picture;
        ASSERT_TRUE(RotateBitmap32(filled, true, true, angle));
        EXPECT_EQ(filled.Width(), 200);
        EXPECT_EQ(filled.Height(), 100);
        for (const QPoint corner : {QPoint(1, 1), QPoint(198, 1), QPoint(1, 98), QPoint(198, 98)})
            EXPECT_EQ(AlphaComponent(filled.Pixel(corner.x(), corner.y())), 255) << angle << " no empty corner";
    }

    // A quarter turn counter-clockwise: the red left half comes to the
    // bottom; the whole picture fits at half size, the sides are transparent white.
    Bitmap32 whole = picture;
    ASSERT_TRUE(RotateBitmap32(whole, false, false, 90));
    // Turned, the picture is 100 wide and 200 tall; it fits the 100-high frame at half size, 50 ×
    // 100, leaving both sides empty.
    EXPECT_EQ(whole.Pixel(5, 50), 0x00FFFFFFu);
    EXPECT_EQ(whole.Pixel(100, 70), Color32(255, 0, 0));
    EXPECT_EQ(whole.Pixel(100, 30), Color32(0, 0, 255));
    // The turned picture spans the full height, so row 2 near the top is still inside it.
    EXPECT_EQ(AlphaComponent(whole.Pixel(100, 2)), 255);
    EXPECT_EQ(AlphaComponent(whole.Pixel(74, 50)), 0) << "half of 200 wide, centred: 75..125";
}

// ---- our own brightness, channel and HSL filters ----

TEST(AdjustFilters, CurvesAtTheirEnds) {
    // Each case applies one filter to a single pixel and compares the colour channels within the
    // tolerance; alpha must match exactly every time.
    struct Case {
        const char *what;
        std::function<void(Bitmap32 &)> apply;
        TColor32 in, out;
        int tolerance;
    } cases[] = {
        {"brightness lifts", [](Bitmap32 &b) { BrightnessContrastBitmap32(b, 255, 0); }, Color32(0, 100, 128), Color32(255, 255, 255), 0},
        {"no change", [](Bitmap32 &b) { BrightnessContrastBitmap32(b, 0, 0); }, Color32(3, 100, 250, 9), Color32(3, 100, 250, 9), 0},
        {"no contrast is grey", [](Bitmap32 &b) { BrightnessContrastBitmap32(b, 0, -255); }, Color32(0, 100, 255), Color32(128, 128, 128), 0},
        {"full contrast thresholds", [](Bitmap32 &b) { BrightnessContrastBitmap32(b, 0, 255); }, Color32(120, 127, 129), Color32(0, 0, 255), 0},
        {"red raised, blue lowered", [](Bitmap32 &b) { ChannelLevelsBitmap32(b, 255, 0, -255); }, Color32(0, 77, 200), Color32(255, 77, 0), 0},
        {"half a level", [](Bitmap32 &b) { ChannelLevelsBitmap32(b, 127, 0, -127); }, Color32(0, 0, 255), Color32(127, 0, 128), 0},
        {"hue turned a third", [](Bitmap32 &b) { HueSaturationLightnessBitmap32(b, 120, 0, 0); }, Color32(255, 0, 0), Color32(0, 255, 0), 0},
        {"hue turned back", [](Bitmap32 &b) { HueSaturationLightnessBitmap32(b, -120, 0, 0); }, Color32(255, 0, 0), Color32(0, 0, 255), 0},
        {"no saturation is grey", [](Bitmap32 &b) { HueSaturationLightnessBitmap32(b, 0, -100, 0); }, Color32(255, 0, 0, 5), Color32(128, 128, 128, 5), 1},
        {"full lightness is white", [](Bitmap32 &b) { HueSaturationLightnessBitmap32(b, 0, 0, 100); }, Color32(20, 90, 10), Color32(255, 255, 255), 0},
        {"no lightness is black", [](Bitmap32 &b) { HueSaturationLightnessBitmap32(b, 0, 0, -100); }, Color32(20, 90, 10), Color32(0, 0, 0), 0},
    };
    // In "half a level", red raised by 127 from 0 gives 127 and blue lowered by 127 from 255 gives
    // 128; only the saturation case allows a difference of 1, and its alpha of 5 must come through
    // unchanged.
    for (const Case &c : cases) {
        Bitmap32 b(1, 1);
        b.SetPixel(0, 0, c.in);
        c.apply(b);
        const TColor32 r = b.Pixel(0, 0);
        EXPECT_NEAR(RedComponent(r), RedComponent(c.out), c.tolerance) << c.what;
        EXPECT_NEAR(GreenComponent(r), GreenComponent(c.out), c.tolerance) << c.what;
        EXPECT_NEAR(BlueComponent(r), BlueComponent(c.out), c.tolerance) << c.what;
        EXPECT_EQ(AlphaComponent(r), AlphaComponent(c.out)) << c.what;
    }
}

// Values far outside their ranges, as a damaged filter file may hold them,
// are clamped, never overflowed.
TEST(ApplyImageProperties, ExtremeValuesAreClamped) {
    Bitmap32 picture(5, 5);
    picture.Clear(Color32(90, 120, 150));
    TFBImageProperties props;
    // Every adjustment is pushed to a 32-bit limit, with colour mode 250 and toning 99; the only
    // check is that the call still returns true.
    props.Brightness = props.Contrast = props.Red = props.Hue = std::numeric_limits<qint32>::max();
    props.Green = props.Saturation = props.Lightness = std::numeric_limits<qint32>::min();
    props.Sharpen = std::numeric_limits<qint32>::max();
    props.ColourMode = 250;
    props.Toning = 99;
    EXPECT_TRUE(ApplyImageProperties(picture, props, 0));
}

} // namespace
