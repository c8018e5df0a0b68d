// Pictures on a real page view in English and Hebrew: the demo edition's
// photographs filled, fitted, turned and mirrored with the demo effects
// (screenshots kept), and a copied picture as another program reads it
// through xclip, against ImageMagick's crop of the source flattened on white.

#include "tests/support/gui_session.h"

#include <QImage>

namespace {

class PicturesOnScreen : public vtest::DemoOnScreenTest, public ::testing::WithParamInterface<const char *> {
protected:
    PicturesOnScreen() : DemoOnScreenTest(QStringLiteral("controls")) {}
    void SetUp() override {
        DemoOnScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetLanguage(QLatin1String(GetParam()));
        app_ = Start({QStringLiteral("pictures")});
        window_ = app_->WaitWindow(QStringLiteral("pictures"), 60000);
        ASSERT_FALSE(window_.isEmpty()) << app_->Transcript().toStdString();
        app_->Send({QStringLiteral("size")});
        ASSERT_FALSE(app_->WaitLine(QStringLiteral("sized")).isEmpty()) << app_->Transcript().toStdString();
        vtest::SyncDisplay();
    }
    void TearDown() override {
        if (app_ && !window_.isEmpty()) {
            EXPECT_EQ(app_->Finish(), 0) << app_->Transcript().toStdString();
        }
    }

    std::unique_ptr<vtest::TGuiDriver> app_;
    QString window_;
};

int Differing(const QImage &shot, const QRect &area, QRgb background) {
    int n = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (shot.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
    return n;
}

} // namespace

TEST_P(PicturesOnScreen, PhotographsWithEffectsOnBothPages) {
    // The edition build made every demo photograph in its size.
    app_->Send({QStringLiteral("photos")});
    const struct {
        const char *name;
        int w, h;
    } photos[] = {{"landscape", 1500, 1000}, {"portrait", 1200, 1800}, {"square", 900, 900},
                  {"panorama", 3600, 1200},  {"small", 640, 427}};
    for (const auto &p : photos) {
        const QStringList f = app_->WaitLine(QStringLiteral("photo"));
        ASSERT_EQ(f.size(), 4) << app_->Transcript().toStdString();
        EXPECT_EQ(f[1], QLatin1String(p.name));
        EXPECT_EQ(f[2].toInt(), p.w) << p.name;
        EXPECT_EQ(f[3].toInt(), p.h) << p.name;
    }
    EXPECT_FALSE(app_->Transcript().contains(QStringLiteral("error\t"))) << app_->Transcript().toStdString();
    const QImage shot = vtest::Screenshot(window_, QStringLiteral("pictures-") + QLatin1String(GetParam()));
    ASSERT_FALSE(shot.isNull());
    // Both pages carry pictures over the white page.
    const int half = shot.width() / 2;
    EXPECT_GT(Differing(shot, QRect(0, 0, half, shot.height()), 0xFFFFFFFF), shot.height() * half / 8);
    EXPECT_GT(Differing(shot, QRect(half, 0, half, shot.height()), 0xFFFFFFFF), shot.height() * half / 8);
}

// A picture with transparent parts, cropped and toned grey: what another
// program pastes is that part on white.
TEST_P(PicturesOnScreen, CopiedPictureIsTheCroppedAdjustedPartOnWhite) {
    if (QLatin1String(GetParam()) != QLatin1String("english"))
        GTEST_SKIP() << "once is enough";
    VTEST_REQUIRE_TOOL("xclip");
    VTEST_REQUIRE_TOOL("convert");
    // Quadrants of four colours with a transparent band (black under its
    // zero alpha) across the middle.
    QImage src(600, 400, QImage::Format_ARGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            const bool right = x >= 300, bottom = y >= 200;
            QRgb c = !bottom ? (right ? qRgb(0, 160, 0) : qRgb(200, 30, 30))
                             : (right ? qRgb(230, 220, 40) : qRgb(30, 40, 190));
            if (x >= 260 && x < 340)
                c = qRgba(0, 0, 0, 0);
            src.setPixel(x, y, c);
        }
    const QString file = Path(QStringLiteral("source.png"));
    ASSERT_TRUE(src.save(file));
    app_->Send({QStringLiteral("copy"), file});
    const QStringList copied = app_->WaitLine(QStringLiteral("copied"));
    ASSERT_EQ(copied.size(), 3) << app_->Transcript().toStdString();
    ASSERT_GT(copied[1].toInt(), 0) << app_->Transcript().toStdString();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), vtest::GuiDisplay());
    const vtest::ToolResult png = vtest::RunToolIn(
        env, QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), QStringLiteral("image/png"),
         QStringLiteral("-o")},
        10000);
    ASSERT_EQ(png.exitCode, 0) << png.err.toStdString();
    const QImage got = QImage::fromData(png.out, "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(got.isNull()) << "not a PNG: " << png.out.left(16).toHex().toStdString();

    const QString expectedFile = Path(QStringLiteral("expected.png"));
    const vtest::ToolResult made = vtest::RunTool(
        QStringLiteral("convert"),
        {file, QStringLiteral("-crop"), QStringLiteral("400x300+100+50"), QStringLiteral("+repage"),
         QStringLiteral("-background"), QStringLiteral("white"), QStringLiteral("-flatten"),
         QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-type"), QStringLiteral("TrueColor"),
         expectedFile});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QImage expected = QImage(expectedFile).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), QSize(400, 300));
    // The last row and column of the crop may be left out.
    EXPECT_LE(std::abs(got.width() - 400), 1);
    EXPECT_LE(std::abs(got.height() - 300), 1);
    int bad = 0;
    QString first;
    for (int y = 2; y < std::min(got.height(), expected.height()) - 2; ++y)
        for (int x = 2; x < std::min(got.width(), expected.width()) - 2; ++x) {
            // Away from the colour edges, where scaling and JPEG-free
            // resampling may blend.
            if (std::abs(x + 100 - 300) < 4 || std::abs(x + 100 - 260) < 4 || std::abs(x + 100 - 340) < 4 ||
                std::abs(y + 50 - 200) < 4)
                continue;
            const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
            const bool grey = std::abs(qRed(a) - qGreen(a)) <= 2 && std::abs(qGreen(a) - qBlue(a)) <= 2;
            if (!grey || std::abs(qGray(a) - qGray(b)) > 24) {
                if (first.isEmpty())
                    first = QStringLiteral("(%1,%2) got %3 expected %4")
                                .arg(x)
                                .arg(y)
                                .arg(a, 8, 16)
                                .arg(b, 8, 16);
                ++bad;
            }
        }
    EXPECT_EQ(bad, 0) << first.toStdString();
    // The transparent band is white, not the black under it.
    EXPECT_EQ(got.pixel(200, 100) & 0xFFFFFF, 0xFFFFFFu);
    vtest::Screenshot(window_, QStringLiteral("pictures-copied"));
}

INSTANTIATE_TEST_SUITE_P(Languages, PicturesOnScreen, ::testing::Values("english", "hebrew"));
