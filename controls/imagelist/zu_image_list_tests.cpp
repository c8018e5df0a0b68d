/*
 * Tests the image-list helpers on the test bitmap strips. They check how many frames a strip
 * yields for a given list size and that the bottom-left pixel acts as the key colour. They also
 * cover the enabled and disabled halves of tool-button glyphs, horizontal mirroring of list
 * entries and of glyph frames, and the registry of named 32-bit images with its blended and plain
 * drawing. The registry outlives any one test, so the named-image fixture empties it after each
 * test.
 */
#include "controls/imagelist/zu_image_list.h"

#include "tests/support/test_support.h"

#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// QColor::fromRgba keeps the alpha, so one helper serves both colour checks and transparency
// checks.
QColor At(const QImage &image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); }

TEST(ZuImageList, StripsAddWholeFramesMaskedByTheirBottomLeftPixel) {
    // Each case gives a strip, a list size and the frame count expected: strip width div list
    // width, whole frames only; doubling the frame width halves the count (6 at 16, 3 at 32).
    const struct {
        const char *strip;
        int width, height, frames;
    } cases[] = {
        {"TEST_STRIP96_A", 16, 16, 6},
        {"TEST_STRIP100_A", 16, 16, 6},  // the rest is ignored
        {"TEST_STRIP96_A", 32, 16, 3},
        {"TEST_STRIP96_A", 0, 16, 0},    // a list without a size takes nothing
        {"TEST_STRIP96_A", 16, -1, 0},
        {"NO_SUCH_STRIP", 16, 16, 0},
    };
    for (const auto &c : cases) {
        // The cases share one loop, so the trace names the strip and width of the failing case.
        SCOPED_TRACE(std::string(c.strip) + " " + std::to_string(c.width));
        TZuImageList list(c.width, c.height);
        AddResourceStripToImageList(&list, QLatin1String(c.strip));
        EXPECT_EQ(list.Count(), c.frames);
    }
    auto list = CreateImageList(16, 16);
    AddResourceStripToImageList(list.get(), QStringLiteral("TEST_STRIP96_A"));
    // Frame 1 rather than 0 shows that frames are cut in order along the strip.
    const QImage second = list->GetBitmap(1);
    EXPECT_EQ(At(second, 5, 5), QColor(Qt::green));
    // In a 16×16 frame (0, 15) is the bottom-left pixel itself, the one that supplies the key, so
    // it must come out transparent.
    EXPECT_EQ(At(second, 0, 15).alpha(), 0); // the key colour
    // Six frames occupy indexes 0 to 5, so 6 and -1 both fall outside and give a null image.
    EXPECT_TRUE(list->GetBitmap(6).isNull());
    EXPECT_TRUE(list->GetBitmap(-1).isNull());
}

TEST(ZuImageList, PairsLoadActiveAndDisabled) {
    TZuImageList active(16, 16), disabled(16, 16);
    // Each load appends to the lists rather than replacing them.
    LoadImageListPair(&active, &disabled, QStringLiteral("TEST_GLYPHS"));
    EXPECT_EQ(active.Count(), 3);
    EXPECT_EQ(disabled.Count(), 3);
    // A null active list is skipped, and the disabled list grows from 3 to 6 because the same
    // three frames are appended again.
    LoadImageListPair(nullptr, &disabled, QStringLiteral("TEST_GLYPHS"));
    EXPECT_EQ(disabled.Count(), 6);
}

TEST(ZuImageList, ButtonGlyphsHaveAnEnabledAndADisabledFrame) {
    QToolButton a, b, c;
    QPushButton other;
    // Buttons and indexes pair by position: a takes frame 2, b frame 0, the push button is
    // skipped, and c asks for frame 7, past the end of the strip.
    LoadButtonGlyphs(QStringLiteral("TEST_GLYPHS"), {&a, &b, &other, &c}, {2, 0, 1, 7});
    EXPECT_EQ(At(a.icon().pixmap(16, 16, QIcon::Normal).toImage(), 8, 8), QColor(Qt::blue));
    // The disabled icon comes from the same frame of TEST_GLYPHS_D, not from a greyed copy of the
    // enabled one.
    EXPECT_EQ(At(a.icon().pixmap(16, 16, QIcon::Disabled).toImage(), 8, 8), QColor(0xB3, 0xB3, 0xB3));
    EXPECT_EQ(At(b.icon().pixmap(16, 16, QIcon::Normal).toImage(), 8, 8), QColor(Qt::red));
    EXPECT_TRUE(other.icon().isNull()); // not a speed button
    // A frame outside the strip is empty.
    EXPECT_EQ(At(c.icon().pixmap(16, 16, QIcon::Normal).toImage(), 8, 8).alpha(), 0);
    // Without "_D" the disabled half is empty.
    QToolButton d;
    LoadButtonGlyphs(QStringLiteral("TEST_NOD"), {&d}, {1});
    // TEST_NOD has an "_A" strip but no "_D" strip.
    EXPECT_EQ(At(d.icon().pixmap(16, 16, QIcon::Normal).toImage(), 8, 8), QColor(0x80, 0x00, 0x80));
    EXPECT_EQ(At(d.icon().pixmap(16, 16, QIcon::Disabled).toImage(), 8, 8).alpha(), 0);
    // Without "_A" nothing happens.
    QToolButton e;
    LoadButtonGlyphs(QStringLiteral("NO_SUCH"), {&e}, {0});
    EXPECT_TRUE(e.icon().isNull());
}

TEST(ZuImageList, MirroringFlipsEntriesAndFrames) {
    TZuImageList list(16, 16);
    QImage half(16, 16, QImage::Format_ARGB32);
    half.fill(Qt::red);
    QPainter(&half).fillRect(0, 0, 4, 16, Qt::blue);
    // The key colour matches no pixel of the red and blue picture, so the entry starts fully
    // opaque and only the mirror's masking can make anything transparent.
    list.AddMasked(half, 0xFF123456);
    MirrorImageListEntry(&list, 0);
    // The blue bar in columns 0–3 lands in columns 12–15 after the flip.
    EXPECT_EQ(At(list.GetBitmap(0), 15, 5), QColor(Qt::blue));
    EXPECT_EQ(At(list.GetBitmap(0), 0, 5).alpha(), 0); // masked by its (new) top-left pixel: red
    // A null list and an index past the single entry must both return without any effect.
    MirrorImageListEntry(nullptr, 0);
    MirrorImageListEntry(&list, 5);

    // A picture with transparency of its own keeps every colour it draws,
    // also one that reaches the corner the key comes from: the bar of the
    // "first" arrow and the outline of its colour, before and after
    // mirroring.
    TZuImageList strip(16, 16);
    // Frames of this strip carry alpha of their own, so no key colour is applied to them, either
    // on loading or on mirroring.
    AddResourceStripToImageList(&strip, QStringLiteral("ZU_IL_NAVI_A"));
    ASSERT_GT(strip.Count(), 0);
    const QImage first = strip.GetBitmap(0);
    EXPECT_EQ(At(first, 0, 15).alpha(), 255) << "the bar of the first arrow";
    MirrorImageListEntry(&strip, 0);
    EXPECT_EQ(At(strip.GetBitmap(0), 15, 15), At(first, 0, 15));
    // Equality with a plain flip shows that mirroring made no pixel transparent.
    EXPECT_EQ(strip.GetBitmap(0), first.mirrored(true, false));

    // Two 16-wide frames, each with a 2-pixel bar at its own left edge.
    QImage frames(32, 16, QImage::Format_ARGB32);
    frames.fill(Qt::red);
    QPainter p(&frames);
    p.fillRect(0, 0, 2, 16, Qt::blue);
    p.fillRect(16, 0, 2, 16, Qt::green);
    p.end();
    MirrorGlyphFrames(frames, 2);
    // Each bar ends at its own frame's right edge (15 and 31). A flip of the whole image would
    // instead put green at 15 and blue at 31.
    EXPECT_EQ(At(frames, 15, 3), QColor(Qt::blue));
    EXPECT_EQ(At(frames, 31, 3), QColor(Qt::green));
    EXPECT_EQ(At(frames, 0, 3), QColor(Qt::red));
}

class NamedImages : public vtest::TempDirTest {
protected:
    // Empties the registry after each test so no name leaks into the next one.
    void TearDown() override { ClearNamedImages(); }
};

TEST_F(NamedImages, OneEntryPerNameReloadedFromItsLatestFile) {
    QImage red(8, 8, QImage::Format_ARGB32), blue(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    blue.fill(QColor(0, 0, 255, 128));
    ASSERT_TRUE(red.save(Path("red.png")));
    ASSERT_TRUE(blue.save(Path("blue.png")));
    EXPECT_TRUE(RegisterNamedImage(QStringLiteral("Caption"), Path("red.png")));
    // The names differ only in case, so the second call replaces the first entry; the width of 4
    // comes from blue.png.
    EXPECT_TRUE(RegisterNamedImage(QStringLiteral("CAPTION"), Path("blue.png")));
    Bitmap32 *image = FindNamedImage(QStringLiteral("caption"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 4);
    // A file that does not load keeps the image.
    vtest::WriteFileBytes(Path("broken.png"), "not a picture");
    // A broken file and a missing file both return false and leave the 4-wide image in place.
    EXPECT_FALSE(RegisterNamedImage(QStringLiteral("caption"), Path("broken.png")));
    EXPECT_FALSE(RegisterNamedImage(QStringLiteral("caption"), Path("missing.png")));
    EXPECT_EQ(FindNamedImage(QStringLiteral("Caption"))->Width(), 4);
    EXPECT_EQ(FindNamedImage(QStringLiteral("logo")), nullptr);

    // Blended over white, or copied as it is.
    QImage canvas(8, 4, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    // With Blend, the half-transparent blue over white gives a red channel of about 255 × 127/255
    // = 127.
    DrawNamedImage(QStringLiteral("caption"), p, 0, 0, 4, 4, true);
    // Without Blend the pixel is copied as it is, so the canvas keeps alpha 128.
    DrawNamedImage(QStringLiteral("caption"), p, 4, 0, 4, 4, false);
    // An unknown name draws nothing.
    DrawNamedImage(QStringLiteral("logo"), p, 0, 0, 4, 4, false);
    p.end();
    EXPECT_NEAR(At(canvas, 1, 1).red(), 127, 2);
    EXPECT_EQ(At(canvas, 5, 1).alpha(), 128);
    ClearNamedImages();
    EXPECT_EQ(FindNamedImage(QStringLiteral("caption")), nullptr);
}

} // namespace
