// The drop-down button and its glyph objects.

#include "controls/buttons/drop_down_btn.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/tests/widget_events.h"
#include "core/util/colors.h"

#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ctest;

namespace {

QRgb Shadow() { return WinColorToRgb(TColor(0xFF000010)); }
QRgb Highlight() { return WinColorToRgb(TColor(0xFF000014)); }

// A strip of N frames of Side x Side: frame i filled with Colours[i] around
// a background-coloured border pixel at the bottom-left.
QImage Strip(int side, const std::vector<QRgb> &colours, QRgb background = qRgb(128, 128, 0)) {
    QImage strip(side * int(colours.size()), side, QImage::Format_ARGB32);
    strip.fill(background);
    QPainter p(&strip);
    for (size_t i = 0; i < colours.size(); ++i)
        p.fillRect(int(i) * side + 2, 2, side - 4, side - 4, QColor(colours[i]));
    return strip;
}

TEST(ButtonGlyph, StripWidthSetsTheNumberOfImages) {
    const struct {
        QSize size;
        int before, after;
    } cases[] = {{{64, 16}, 1, 4}, {{80, 16}, 3, 1}, {{50, 16}, 3, 3}, {{16, 16}, 2, 1}, {{48, 16}, 1, 3}};
    for (const auto &c : cases) {
        TButtonGlyph g;
        g.SetNumGlyphs(c.before);
        QImage strip(c.size, QImage::Format_ARGB32);
        strip.fill(Qt::red);
        g.SetGlyph(strip);
        EXPECT_EQ(g.NumGlyphs(), c.after) << c.size.width();
    }
    TDropDownButton b;
    b.SetNumGlyphs(9);
    EXPECT_EQ(b.NumGlyphs(), 4);
    EXPECT_EQ(b.size(), QSize(42, 25));
    EXPECT_EQ(b.ArrowWidth(), 13);
}

TEST(ButtonGlyph, StateImagesShareSlotsAndServeMissingStatesFromTheFirst) {
    TButtonGlyph g;
    g.SetGlyph(Strip(16, {qRgb(255, 0, 0), qRgb(0, 255, 0)}));
    ASSERT_EQ(g.NumGlyphs(), 2);
    const int up = g.BuildStateImage(bsUp);
    EXPECT_EQ(g.BuildStateImage(bsDown), up); // fewer than 3 images: down is up
    const int exclusive = g.BuildStateImage(bsExclusive);
    EXPECT_NE(exclusive, up);
    EXPECT_EQ(g.StateImage(bsExclusive).toImage().pixel(8, 8), qRgb(255, 0, 0)); // the first image
    EXPECT_EQ(qAlpha(g.StateImage(bsUp).toImage().pixel(0, 15)), 0);           // masked
    EXPECT_EQ(g.List()->Count(), 2);

    // A second glyph of that size shares the list.
    TButtonGlyph other;
    other.SetGlyph(Strip(16, {qRgb(0, 0, 255)}));
    other.BuildStateImage(bsUp);
    EXPECT_EQ(other.List(), g.List());
    EXPECT_EQ(CurrentGlyphCache()->ListCount(), 1);
    g.ReleaseImages();
    EXPECT_EQ(other.List()->Count(), 1);
    other.ReleaseImages();
    EXPECT_EQ(CurrentGlyphCache()->ListCount(), 0); // the empty list is freed

    TButtonGlyph empty;
    EXPECT_EQ(empty.BuildStateImage(bsUp), -1);
}

TEST(ButtonGlyph, CacheGoesWithTheLastGlyph) {
    {
        TButtonGlyph g;
        g.SetGlyph(Strip(8, {qRgb(1, 2, 3)}));
        g.BuildStateImage(bsUp);
        ASSERT_NE(CurrentGlyphCache(), nullptr);
    }
    EXPECT_EQ(CurrentGlyphCache(), nullptr);
}

TEST(GlyphList, FreedSlotsAreTakenAgainLowestFirst) {
    TGlyphList list(4, 4);
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    EXPECT_EQ(list.AddImage(red, qRgb(0, 0, 0)), 0);
    EXPECT_EQ(list.AddImage(red, qRgb(0, 0, 0)), 1);
    EXPECT_EQ(list.AddImage(red, qRgb(0, 0, 0)), 2);
    list.RemoveImage(1);
    list.RemoveImage(1); // free already: nothing
    list.RemoveImage(0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Size(), 3);
    EXPECT_EQ(list.AllocateSlot(), 0);
    EXPECT_EQ(list.AddImage(red, qRgb(255, 0, 0)), 1);
    EXPECT_EQ(qAlpha(list.Image(1).toImage().pixel(1, 1)), 0); // all masked
    EXPECT_EQ(list.AllocateSlot(), 3);
}

TEST(ButtonGlyph, DisabledImages) {
    // One image: its shape embossed, highlight below right, shadow on top;
    // white and the background colour are no part of the shape.
    TButtonGlyph one;
    QImage strip = Strip(12, {qRgb(0, 0, 200)}, qRgb(255, 0, 255));
    strip.setPixel(5, 5, qRgb(255, 255, 255));
    one.SetGlyph(strip);
    const QImage embossed = one.StateImage(bsDisabled).toImage();
    EXPECT_EQ(embossed.pixel(2, 2), Shadow());
    EXPECT_EQ(embossed.pixel(10, 10), Highlight()); // (9, 9) moved by one
    EXPECT_EQ(embossed.pixel(5, 5), Highlight()); // the white pixel is no shape: only (4, 4) moved shows
    EXPECT_EQ(embossed.pixel(6, 6), Shadow());
    EXPECT_EQ(qAlpha(embossed.pixel(1, 1)), 0); // the face around is the mask
    // Two images: the second with white, grey and the background swapped.
    TButtonGlyph two;
    QImage pair = Strip(8, {qRgb(1, 1, 1), qRgb(255, 255, 255)}, qRgb(128, 128, 0));
    pair.setPixel(8 + 3, 3, qRgb(128, 128, 128));
    two.SetGlyph(pair);
    const QImage swapped = two.StateImage(bsDisabled).toImage();
    EXPECT_EQ(swapped.pixel(4, 5), Highlight());
    EXPECT_EQ(swapped.pixel(3, 3), Shadow());
    // The background became the face colour and is then the mask.
    EXPECT_EQ(qAlpha(swapped.pixel(0, 0)), 0);
}

TEST(ButtonGlyph, LayoutOfGlyphAndCaption) {
    const struct {
        TButtonLayout layout;
        int client, glyph, caption, margin, spacing;
        int glyphX, captionX;
    } cases[] = {
        {blGlyphLeft, 60, 16, 30, -1, 4, 5, 25},   // margin (60 - 50 + 1) div 2
        {blGlyphLeft, 60, 16, 30, -1, -1, 4, 24},  // (60 - 46) div 3 each
        {blGlyphLeft, 40, 16, 30, -1, 4, -4, 16},  // truncated toward zero
        {blGlyphLeft, 60, 0, 30, -1, -1, 15, 15},  // no glyph: spacing 0, the caption centred
        {blGlyphLeft, 60, 16, 0, -1, -1, 22, 38},  // no caption: the glyph centred
        {blGlyphLeft, 60, 16, 30, 2, -1, 2, 24},   // spacing ((60 - 18) - 30) div 2
        {blGlyphRight, 60, 16, 30, 3, 4, 41, 7},
    };
    for (const auto &c : cases) {
        QPoint g, t;
        TButtonGlyph::ArrangeLayout(QSize(c.client, 20), QSize(c.glyph, c.glyph ? 16 : 0), QSize(c.caption, 10),
                                    c.layout, c.margin, c.spacing, g, t);
        EXPECT_EQ(g.x(), c.glyphX) << c.client << " " << c.glyph << " " << c.caption << " " << c.margin;
        EXPECT_EQ(t.x(), c.captionX) << c.client << " " << c.glyph << " " << c.caption << " " << c.margin;
    }
    // Top and bottom: centred across, laid out down.
    QPoint g, t;
    TButtonGlyph::ArrangeLayout(QSize(41, 60), QSize(16, 16), QSize(30, 10), blGlyphTop, -1, 4, g, t);
    EXPECT_EQ(g, QPoint(13, 15));
    EXPECT_EQ(t, QPoint(6, 35));
    TButtonGlyph::ArrangeLayout(QSize(41, 60), QSize(16, 16), QSize(30, 10), blGlyphBottom, -1, 4, g, t);
    EXPECT_EQ(g, QPoint(13, 29));
    EXPECT_EQ(t, QPoint(6, 15));
}

TEST(ButtonGlyph, EmptyCaptionMeasuresNothingAndPaintsNothing) {
    TButtonGlyph g;
    QImage canvas(60, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    QPoint glyph;
    QRect caption;
    g.ArrangeGlyphAndCaption(p, QRect(0, 0, 60, 20), {}, QString(), blGlyphLeft, -1, 4, glyph, caption);
    EXPECT_EQ(caption.size(), QSize(0, 0));
    g.DrawGlyphAndCaption(p, QRect(0, 0, 60, 20), {}, QString(), blGlyphLeft, -1, 4, bsUp, false);
    p.end();
    QImage white(60, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(canvas, white);
}

// Closes the next menu that opens, and reports that it opened.
void CloseNextMenu(bool &opened) {
    QTimer::singleShot(0, [&opened] {
        if (QWidget *menu = QApplication::activePopupWidget()) {
            opened = true;
            menu->close();
        }
    });
}

TEST(DropDownButton, ArrowPartDropsAndButtonPartClicks) {
    QWidget parent;
    TDropDownButton b(&parent);
    b.resize(60, 25);
    QMenu menu;
    menu.addAction(QStringLiteral("one"));
    b.SetDropDown(&menu);
    int clicks = 0, drops = 0;
    QObject::connect(&b, &TDropDownButton::OnClick, [&] { ++clicks; });
    QObject::connect(&b, &TDropDownButton::OnDrop, [&] { ++drops; });
    parent.show();
    bool opened = false;
    CloseNextMenu(opened);
    Click(&b, {55, 10}); // the arrow part
    EXPECT_TRUE(opened);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b.ArrowPressed());
    opened = false;
    Click(&b, {10, 10}); // the button part
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(drops, 1);
    // A press in the button part released over the arrow: no click.
    Mouse(&b, QEvent::MouseButtonPress, {10, 10});
    EXPECT_EQ(b.DrawState(), bsDown);
    Mouse(&b, QEvent::MouseButtonRelease, {55, 10});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b.DrawState(), bsUp);
    b.setEnabled(false);
    Click(&b, {10, 10});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b.DrawState(), bsDisabled);
}

TEST(DropDownButton, GroupedButtonsAreExclusive) {
    QWidget parent;
    TDropDownButton a(&parent), b(&parent), other(&parent);
    for (TDropDownButton *x : {&a, &b})
        x->SetGroupIndex(1);
    other.SetGroupIndex(2);
    other.SetDown(true);
    Click(&a, {5, 5});
    EXPECT_TRUE(a.Down());
    EXPECT_EQ(a.DrawState(), bsExclusive);
    Click(&b, {5, 5});
    EXPECT_TRUE(b.Down());
    EXPECT_FALSE(a.Down());
    EXPECT_TRUE(other.Down());
    Click(&b, {5, 5}); // stays down without AllowAllUp
    EXPECT_TRUE(b.Down());
    b.SetAllowAllUp(true);
    Click(&b, {5, 5});
    EXPECT_FALSE(b.Down());
    TDropDownButton single;
    single.SetDown(true); // ungrouped buttons are never down
    EXPECT_FALSE(single.Down());
}

TEST(DropDownButton, GlyphPropertyForTheImageListLoaders) {
    TDropDownButton b;
    QImage strip = Strip(16, {qRgb(255, 0, 0), qRgb(9, 9, 9)});
    ASSERT_TRUE(b.setProperty("Glyph", strip));
    EXPECT_EQ(b.NumGlyphs(), 2);
    EXPECT_EQ(b.Glyph().size(), QSize(32, 16));
    ASSERT_TRUE(b.setProperty("NumGlyphs", 1));
    EXPECT_EQ(b.NumGlyphs(), 1);
    QImage shot(42, 25, QImage::Format_RGB32);
    b.resize(42, 25);
    b.SetFlat(true);
    b.render(&shot);
    bool red = false;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 29; ++x)
            red |= shot.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_TRUE(red);
}

// The image-list loader that fills the tool buttons' glyphs fills this
// button's own strip.
TEST(DropDownButton, TakesItsGlyphFromTheStripLoader) {
    TDropDownButton b;
    LoadButtonGlyphs(QStringLiteral("TEST_GLYPHS"), {&b}, {2});
    EXPECT_EQ(b.NumGlyphs(), 2);
    ASSERT_EQ(b.Glyph().size(), QSize(32, 16));
    EXPECT_EQ(QColor(b.Glyph().pixel(8, 8)), QColor(Qt::blue));
    EXPECT_TRUE(b.icon().isNull());
}

} // namespace
