// The picture adjustments on the demo edition's landscape with its effect
// library, compared with reference pictures that were checked by eye. Set
// VOLUMBRA_UPDATE_REFERENCES=1 to write new ones after a deliberate
// change, and look at them before committing them.

#include "graphics/imaging/image_properties.h"

#include "core/environment/placeholders.h"
#include "graphics/imaging/image_tools.h"
#include "platform/codecs/tests/image_fixtures.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QPainter>

#include <functional>

namespace {

// A path under the lib folder beside the test data; cleanPath resolves the ".." so paths compare
// and print plainly.
QString Lib(const QString &relative) {
    return QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/")) + relative);
}

QString Fixture(const QString &name) {
    return vtest::SourcePath(QStringLiteral("graphics/imaging/tests/fixtures/")) + name;
}

class AdjustmentReferences : public vtest::TempDirTest {
protected:
    // The library is registered as "libroot" before anything loads. The landscape is resampled to
    // 360 × 240, the size every MaskRect below is set to.
    void SetUp() override {
        RegisterVirtualPath(QStringLiteral("libroot"), Lib(QString()), 0);
        ASSERT_TRUE(LoadImageToBitmap32(Lib(QStringLiteral("common/photos/landscape.jpg")), photo_));
        ASSERT_TRUE(ResampleBitmap32Checked(photo_, 360, 240, TStretchFilter::sfLanczos));
    }
    // Transparent parts are flattened onto white, so masked areas compare as white pixels. With
    // VOLUMBRA_UPDATE_REFERENCES=1 the reference is overwritten first, and the check then compares
    // it with itself.
    void ExpectLikeReference(const Bitmap32 &result, const QString &name) {
        QImage onWhite(result.Width(), result.Height(), QImage::Format_ARGB32);
        onWhite.fill(0xFFFFFFFF);
        QPainter(&onWhite).drawImage(0, 0, result.Image());
        const QString reference = Fixture(name + QStringLiteral(".png"));
        if (qEnvironmentVariableIntValue("VOLUMBRA_UPDATE_REFERENCES") == 1) {
            ASSERT_TRUE(onWhite.save(reference));
        }
        const QImage expected(reference);
        ASSERT_FALSE(expected.isNull()) << "no reference picture " << reference.toStdString();
        const QString actual = Path(name + QStringLiteral(".png"));
        // The actual picture goes to the test's folder, so it can be looked at when the check
        // fails.
        onWhite.save(actual);
        // The photograph's JPEG may decode a little differently elsewhere.
        EXPECT_GE(imgtest::Psnr(onWhite, expected), 40.0) << "adjusted picture: " << actual.toStdString();
    }
    Bitmap32 photo_;
};

TEST_F(AdjustmentReferences, EditionEffectsAndStyleFrame) {
    // These are the kinds the mask cases below pair with the same effect names.
    EXPECT_EQ(GetEffectKind(QStringLiteral("squaremask")), mfSquareMask);
    EXPECT_EQ(GetEffectKind(QStringLiteral("roundmask")), mfRoundMask);
    EXPECT_EQ(GetEffectKind(QStringLiteral("roundframe")), mfFrame);
    EXPECT_EQ(GetEffectKind(QStringLiteral("ovalframe")), mfFrame);
    TFBImageProperties props;
    ReadMaskFrameSetting(Lib(QStringLiteral("03/240/style/default.data")), QStringLiteral("imageobject"),
                         QStringLiteral("frame"), props);
    EXPECT_EQ(props.MaskFrame.Kind, mfFrame) << "the demo style's frame is in the effect library";
    EXPECT_FALSE(props.MaskFrame.Name.isEmpty());
}

TEST_F(AdjustmentReferences, ColourModesTonesCorrectionsMasksAndFrames) {
    // Each mask case covers the whole 360 × 240 picture at resolution 72 and scale 1. The cases
    // differ only in kind, effect name, border, colour and size.
    const auto mask = [](quint8 kind, const char *name, bool border, TColor32 colour, float size) {
        return [=](TFBImageProperties &p) {
            p.MaskFrame.Kind = kind;
            p.MaskFrame.Name = QLatin1String(name);
            p.MaskFrame.WithBorder = border;
            p.MaskFrame.Colour = colour;
            p.MaskFrame.Size = size;
            p.MaskFrame.Resolution = 72;
            p.MaskFrame.Scale = 1;
            p.MaskRect = {0, 0, 360, 240};
        };
    };
    // Each case changes one group of settings from a default record, so each reference shows one
    // adjustment on its own.
    const std::pair<const char *, std::function<void(TFBImageProperties &)>> cases[] = {
        {"colour-mode-1-levels", [](auto &p) { p.ColourMode = cmAutoLevels; }},
        {"colour-mode-2-white-point", [](auto &p) { p.ColourMode = cmWhitePoint; }},
        {"colour-mode-3-equalised", [](auto &p) { p.ColourMode = cmEqualise; }},
        {"colour-mode-4-range", [](auto &p) { p.ColourMode = cmRangeStretch; }},
        {"toning-1-grey", [](auto &p) { p.Toning = tnGrey; }},
        {"toning-2-sepia", [](auto &p) { p.Toning = tnSepia; }},
        {"toning-3-brown", [](auto &p) { p.Toning = tnBrown; }},
        {"toning-4-cold", [](auto &p) { p.Toning = tnCold; }},
        {"sharpen-10", [](auto &p) { p.Sharpen = 10; }},
        {"brightness-contrast", [](auto &p) { p.Brightness = 25; p.Contrast = 40; }},
        {"channels", [](auto &p) { p.Red = 30; p.Blue = -40; }},
        {"hue-saturation-lightness", [](auto &p) { p.Hue = 60; p.Saturation = 50; p.Lightness = -15; }},
        {"square-mask", mask(mfSquareMask, "squaremask", false, 0xFFFFFFFF, 5)},
        {"round-mask-border", mask(mfRoundMask, "roundmask", true, 0xFFF4ECDC, 4)},
        {"round-frame", mask(mfFrame, "roundframe", false, 0xFF2A6F97, 3)},
        {"oval-frame", mask(mfFrame, "ovalframe", false, 0xFF8A1020, 2)},
    };
    for (const auto &[name, set] : cases) {
        // SCOPED_TRACE names the failing case. Each case starts again from photo_ and compares
        // against its own reference.
        SCOPED_TRACE(name);
        TFBImageProperties props;
        set(props);
        Bitmap32 result = photo_;
        // ApplyImageProperties can change the picture's size, as the quarter turn below shows.
        ASSERT_TRUE(ApplyImageProperties(result, props, 0));
        ExpectLikeReference(result, QLatin1String(name));
    }
}

// The edition's own filter file beside the landscape, turned a quarter.
TEST_F(AdjustmentReferences, TheEditionsFilterFile) {
    TFBImageProperties props;
    ASSERT_TRUE(LoadImageProperties(Lib(QStringLiteral("common/photos/landscape.flt")), props));
    // Corner order 3012 turns the picture a quarter, so it comes out 240 wide. MaskRect therefore
    // takes the turned 240 × 360 shape, and resolution and scale match the mask cases.
    props.CornerOrder = QStringLiteral("3012");
    props.MaskFrame.Resolution = 72;
    props.MaskFrame.Scale = 1;
    props.MaskRect = {0, 0, 240, 360};
    Bitmap32 result = photo_;
    ASSERT_TRUE(ApplyImageProperties(result, props, 0));
    EXPECT_EQ(result.Width(), 240);
    EXPECT_FALSE(props.HasAlpha) << "the border colour covers what the mask hides";
    ExpectLikeReference(result, QStringLiteral("landscape-filter-file"));
}

} // namespace
