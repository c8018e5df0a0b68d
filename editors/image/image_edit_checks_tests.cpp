// What the image editor saves at full size, judged by ImageMagick: crops,
// turns and mirrors pixel for pixel, resampling, straightening, grey
// toning, the range stretch and sharpening by PSNR, and the colour fields
// against the adjustment record applied by the imaging library.

#include "editors/image/tests/image_edit_fixture.h"

#include "controls/combos/zu_combo_box.h"
#include "graphics/imaging/image_properties.h"
#include "tests/support/image_compare.h"
#include "ui_frm_image_edit.h"

#include <QImage>

#include <functional>

namespace {

// Every test is skipped unless ImageMagick's convert and compare tools are found; photo_ is a
// 240x160 test photograph made by Photo.
class ImageEditorChecks : public ietest::ImageEditorTest {
public:
    void SetUp() override {
        ietest::ImageEditorTest::SetUp();
        if (!vtest::HaveTool(QStringLiteral("convert")) || !vtest::HaveTool(QStringLiteral("compare")))
            GTEST_SKIP() << "ImageMagick is not installed";
        photo_ = Photo(240, 160);
    }
    // The editor's result and ImageMagick's of the photograph, as PNG files.
    std::pair<QString, QString> Results(const char *name, const std::function<void(ImageEditorChecks &)> &edit,
                                        const QStringList &magick) {
        // Each result starts from a freshly opened photograph with everything selected, so a crop
        // of the full size is the identity.
        Open(photo_);
        // The element shows a part of the photograph in its 4:3 box: the whole.
        U().mnuEditSelectAll->trigger();
        edit(*this);
        // maNone confirms the edit left no action pending before saving.
        EXPECT_EQ(F().Action(), maNone);
        const QString ours = Path(QStringLiteral("%1-ours.png").arg(QLatin1String(name)));
        const QString theirs = Path(QStringLiteral("%1-magick.png").arg(QLatin1String(name)));
        EXPECT_TRUE(F().SaveResult(ours));
        // The convert arguments run in order: the photograph, then the operations, then the output
        // file.
        EXPECT_TRUE(imgtest::Convert(QStringList{photo_} + magick + QStringList{theirs}));
        return {ours, theirs};
    }
    // Both files without a border of Margin pixels.
    std::pair<QString, QString> Shaved(const std::pair<QString, QString> &files, int margin) {
        const QString m = QStringLiteral("%1x%1").arg(margin);
        const QString a = files.first + QStringLiteral(".shaved.png"), b = files.second + QStringLiteral(".shaved.png");
        EXPECT_TRUE(imgtest::Convert({files.first, QStringLiteral("-shave"), m, a}));
        EXPECT_TRUE(imgtest::Convert({files.second, QStringLiteral("-shave"), m, b}));
        return {a, b};
    }
    void Crop(int l, int t, int w, int h) {
        U().seditCropLeft->SetValue(l);
        U().seditCropTop->SetValue(t);
        U().seditCropWidth->SetValue(w);
        U().seditCropHeight->SetValue(h);
    }

    QString photo_;
};

// Crops, turns and mirrors and their combinations are exact.
TEST_F(ImageEditorChecks, CropTurnsAndMirrorsEqualImageMagick) {
    struct Case {
        const char *name;
        std::function<void(ImageEditorChecks &)> edit;
        QStringList magick;
    };
    // Each ImageMagick list repeats the editor's steps in the same order, and "+repage" after each
    // crop drops the crop offset from the canvas. In "left-crop-flip" the crop applies to the
    // turned 160x240 picture: 5+100 is within 160 and 50+140 within 240.
    const Case cases[] = {
        {"crop", [](ImageEditorChecks &t) { t.Crop(30, 20, 150, 100); }, {"-crop", "150x100+30+20", "+repage"}},
        {"right", [](ImageEditorChecks &t) { t.U().sbtRotateRight->click(); }, {"-rotate", "90"}},
        {"left", [](ImageEditorChecks &t) { t.U().sbtRotateLeft->click(); }, {"-rotate", "-90"}},
        {"half", [](ImageEditorChecks &t) { t.U().sbtRotate180->click(); }, {"-rotate", "180"}},
        {"flop", [](ImageEditorChecks &t) { t.U().sbtMirrorHorz->click(); }, {"-flop"}},
        {"flip", [](ImageEditorChecks &t) { t.U().sbtMirrorVert->click(); }, {"-flip"}},
        {"crop-right-flop",
         [](ImageEditorChecks &t) {
             t.Crop(10, 40, 120, 90);
             t.U().sbtRotateRight->click();
             t.U().sbtMirrorHorz->click();
         },
         {"-crop", "120x90+10+40", "+repage", "-rotate", "90", "-flop"}},
        {"left-crop-flip",
         [](ImageEditorChecks &t) {
             t.U().sbtRotateLeft->click();
             t.Crop(5, 50, 100, 140);
             t.U().sbtMirrorVert->click();
         },
         {"-rotate", "-90", "-crop", "100x140+5+50", "+repage", "-flip"}},
        {"crop applied then turned",
         [](ImageEditorChecks &t) {
             t.Crop(60, 30, 140, 110);
             t.U().sbtCropApply->click();
             // The crop is applied before the turn and mirror, and the expected result is the same
             // as for an unapplied crop.
             t.U().sbtRotate180->click();
             t.U().sbtMirrorHorz->click();
         },
         {"-crop", "140x110+60+30", "+repage", "-rotate", "180", "-flop"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto files = Results(c.name, c.edit, c.magick);
        // An absolute error of 0 means every pixel matches.
        EXPECT_EQ(vtest::MagickAe(files.first, files.second), 0);
    }
}

TEST_F(ImageEditorChecks, ResampleStraightenToningRangeAndSharpen) {
    struct Case {
        const char *name;
        std::function<void(ImageEditorChecks &)> edit;
        QStringList magick;
        int margin;
        double psnr;
    };
    // The scale at which a 7° turn fills the frame, as ImageMagick's SRT takes it.
    const QString fill = QString::number(FillFrameScale(240, 160, 7), 'f', 6);
    const Case cases[] = {
        {"resample",
         [](ImageEditorChecks &t) {
             // The last resample entry is compared with ImageMagick's Lanczos resize. A width of
             // 180 keeps 3:2, giving 180x120, and "!" forces exactly that size.
             Choose(t.U().cbResample, t.U().cbResample->count() - 1);
             t.U().seditResampleWidth->SetValue(180);
             t.U().sbtResampleApply->click();
         },
         {"-filter", "Lanczos", "-resize", "180x120!"}, 0, 40},
        {"straighten",
         [](ImageEditorChecks &t) {
             t.U().seditFRotate->SetValue(7);
             t.U().btActionApply->click();
         },
         {"-filter", "point", "-interpolate", "bilinear", "-distort", "SRT", fill + ",-7"}, 2, 30},
        {"grey",
         [](ImageEditorChecks &t) { t.U().sbtToningGray->click(); },
         {"-color-matrix", "0.3 0.59 0.11 0.3 0.59 0.11 0.3 0.59 0.11"}, 0, 45},
        {"range stretch",
         [](ImageEditorChecks &t) { Choose(t.U().cbColorAutoCorrect, 4); },
         {"-auto-level"}, 0, 45},
        {"sharpen",
         [](ImageEditorChecks &t) { t.U().seditSharpness->SetValue(5); },
         {"-morphology", "Convolve", "3x3: -0.1,-0.1,-0.1 -0.1,1.8,-0.1 -0.1,-0.1,-0.1"}, 1, 45},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto files = Results(c.name, c.edit, c.magick);
        // A margin of 0 compares the full files.
        if (c.margin > 0)
            files = Shaved(files, c.margin);
        const double psnr = vtest::MagickPsnr(files.first, files.second);
        EXPECT_GE(psnr, c.psnr);
    }
}

// The colour fields give what the imaging library makes of the same record.
TEST_F(ImageEditorChecks, ColourFieldsApplyTheRecord) {
    // Eight colour fields are set through the form and the saved result is compared pixel for
    // pixel with ApplyImageProperties on an identical record. Three fields are also checked
    // directly in the form's record.
    Open(photo_);
    U().mnuEditSelectAll->trigger();
    U().seditBrightness->SetValue(30);
    U().seditContrast->SetValue(-20);
    U().seditR->SetValue(15);
    U().seditG->SetValue(-10);
    U().seditB->SetValue(5);
    U().seditH->SetValue(40);
    U().seditS->SetValue(-30);
    U().seditL->SetValue(10);
    const TFBImageProperties p = F().Properties();
    EXPECT_EQ(p.Brightness, 30);
    EXPECT_EQ(p.Hue, 40);
    EXPECT_EQ(p.Lightness, 10);
    ASSERT_TRUE(F().SaveResult(Path("colours-ours.png")));
    Bitmap32 expected{QImage(photo_)};
    TFBImageProperties record;
    record.Brightness = 30;
    record.Contrast = -20;
    record.Red = 15;
    record.Green = -10;
    record.Blue = 5;
    record.Hue = 40;
    record.Saturation = -30;
    record.Lightness = 10;
    // ipNoMaskFrame matches what the editor saves, which leaves out the mask and frame.
    ASSERT_TRUE(ApplyImageProperties(expected, record, ipNoMaskFrame));
    ASSERT_TRUE(expected.Image().save(Path("colours-record.png")));
    EXPECT_EQ(vtest::MagickAe(Path("colours-ours.png"), Path("colours-record.png")), 0);
}

} // namespace
