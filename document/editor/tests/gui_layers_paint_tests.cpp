// The style's overlay entries painted into a view's buffer: where each kind
// lands, which entries a spread and a view show, and the page captions.

#include "document/editor/tests/demo_book.h"
#include "document/editor/tests/editor_fixture.h"
#include "document/model/tests/pages_fixture.h"

#include "core/startup/environment.h"
#include "core/util/ini_engine.h"
#include "document/editor/gui_layers.h"
#include "platform/graphics32/image32.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opaque white, the colour every buffer is cleared to; the checks treat any pixel that differs
// from it as painted.
constexpr TColor32 kWhite = 0xFFFFFFFF;

// The editor on a view at zoom 1, unscrolled: view pixels are spread
// pixels at 72 dpi (1 mm = 72 / 25.4 pixels).
struct OverlayView {
    // Four 210 mm spreads, cover through last, so index 2 is the middle spread that the entries
    // are painted onto. At scale 1 with no scroll, ToViewRect maps millimetres straight to 72 dpi
    // pixels.
    OverlayView() {
        v.image.SetScale(1.0);
        v.image.SetScrollPos(QPoint(0, 0));
        v.AddSpread(spCover, 210);
        v.AddSpread(spFirst, 210);
        v.AddSpread(spMiddle, 210);
        v.AddSpread(spLast, 210);
        v.edit->CurrentSpread = 2;
        // The buffer matches the viewport, so every point that Centre or Px yields for the
        // rectangles used below lies inside it.
        buffer.SetSize(v.image.ViewportSize().width(), v.image.ViewportSize().height());
        buffer.Clear(kWhite);
    }
    TFBGuiLayers &Layers() { return *v.edit->GuiLayers; }
    // Builds a [layers] section whose count equals the number of non-empty lines, numbering them
    // from 0. For example "a\nb" becomes "[layers]\ncount=2\n0=a\n1=b\n". Skipping empty parts
    // keeps the keys and the count in step.
    void Load(const QString &Entries) {
        const QStringList lines = Entries.split(u'\n', Qt::SkipEmptyParts);
        QString text = QStringLiteral("[layers]\ncount=%1\n").arg(lines.size());
        for (int i = 0; i < lines.size(); ++i)
            text += QString::number(i) + u'=' + lines[i] + u'\n';
        Layers().Load(*TZuMemIniFile::FromText(text));
    }
    // The centre of a millimetre rectangle in view pixels.
    QPoint Centre(float x, float y, float w, float h) {
        QRectF r;
        // Uses the first entry as the converter, so at least one entry must be loaded first or
        // front() has nothing to return.
        Layers().Entries().front()->ToViewRect(v.image, r, x, y, x + w, y + h);
        return r.center().toPoint();
    }
    TColor32 At(QPoint p) const { return buffer.Pixel(p.x(), p.y()); }
    // QRect's right() and bottom() are inclusive, so the loops visit exactly width × height
    // pixels. For example QRect(0, 0, 15, 15) covers columns and rows 0 to 14.
    int Changed(const QRect &area) const {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += buffer.Pixel(x, y) != kWhite;
        return n;
    }

    etest::EditorView v;
    Bitmap32 buffer;
};

// Millimetres to view pixels at zoom 1, rounded to the nearest pixel. Px(10) = 28.35 → 28 and
// Px(20) = 56.69 → 57.
int Px(double mm) { return static_cast<int>(std::lround(mm / 25.4 * 72)); }

void ExpectRect(const QRectF &r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x(), x, 1e-3);
    EXPECT_NEAR(r.y(), y, 1e-3);
    EXPECT_NEAR(r.width(), w, 1e-3);
    EXPECT_NEAR(r.height(), h, 1e-3);
}

} // namespace

// 25.4 mm is one inch, which is 72 pixels. The span 25.4–76.2 mm in y is 50.8 mm, or 144 pixels.
TEST(GuiLayersPaint, ToViewRectFollowsZoomAndScroll) {
    OverlayView o;
    // The entry is loaded only so that ToViewRect has an object to run on.
    o.Load(QStringLiteral("rect;r;all;1;0;0;1;1"));
    const TFBGuiLayer &e = *o.Layers().Entries().front();
    QRectF r;
    e.ToViewRect(o.v.image, r, 25.4f, 25.4f, 50.8f, 76.2f);
    ExpectRect(r, 72, 72, 72, 144);
    // Scrolling subtracts the scroll position from both corners: 72 − 10 = 62 and 72 − 20 = 52.
    // The size stays the same.
    o.v.image.SetScrollPos(QPoint(10, 20));
    e.ToViewRect(o.v.image, r, 25.4f, 25.4f, 50.8f, 76.2f);
    ExpectRect(r, 62, 52, 72, 144);
    // The scroll is reset so that only the zoom acts, doubling both the origin and the size.
    o.v.image.SetScale(2.0);
    o.v.image.SetScrollPos(QPoint(0, 0));
    e.ToViewRect(o.v.image, r, 25.4f, 25.4f, 50.8f, 76.2f);
    ExpectRect(r, 144, 144, 144, 288);
}

TEST(GuiLayersPaint, EveryKindPaintsWhereItsRectangleMaps) {
    QTemporaryDir dir;
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(qRgb(255, 0, 0));
    const QString picture = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(picture));
    const QString clip = dir.filePath(QStringLiteral("square.clp"));
    {
        QFile f(clip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\n<svg width=\"10\" height=\"10\">"
                "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff00ff\"/></svg>\n");
    }
    OverlayView o;
    // Each line reads kind;name;selector;group and then that kind's own fields. A rect and a line
    // take a pen width before their colour. An image takes an optional opacity and a multiply
    // flag. A text takes font;size;style;alignment;colour;text index and then its rectangle. The
    // "under" fill lies beneath the multiplied picture, and none.png is never written.
    o.Load(QStringLiteral("filledrect;fill;all;1;10;10;20;20;#FF00FF00\n"
                          "rect;frame;all;1;40;10;20;20;3;#FF0000FF\n"
                          "line;line;all;1;70;10;90;30;3;#FFFF0000\n"
                          "image;opaque;all;1;%1;10;40;20;20\n"
                          "image;half;all;1;%1;40;40;20;20;128\n"
                          "filledrect;under;all;1;70;40;20;20;#FF00FF00\n"
                          "image;multiply;all;1;%1;70;40;20;20;255;1\n"
                          "text;caption;all;1;DejaVu Sans;8;1;5;#FF000000;0;10;70;40;15\n"
                          "text;nothing;all;1;DejaVu Sans;8;1;5;#FF000000;7;60;70;40;15\n"
                          "clipart;clip;all;1;%2;100;10;20;20\n"
                          "image;missing;all;1;%3;100;40;20;20\n")
               .arg(picture, clip, dir.filePath(QStringLiteral("none.png"))));
    // All eleven entries load, including the picture whose file is missing.
    ASSERT_EQ(o.Layers().Entries().size(), 11u);
    // Gives text index 0 its string. Index 7, used by "nothing", has no text behind it.
    o.Layers().GuiTexts = QStringList{QStringLiteral("HHHH")};
    // Every entry here has selector all and group 1, so one call paints them all.
    o.Layers().PaintGroup(o.v.image, o.buffer, 1);

    // Centre(10, 10, 20, 20) is (20 mm, 20 mm), which is about pixel (57, 57).
    EXPECT_EQ(o.At(o.Centre(10, 10, 20, 20)), 0xFF00FF00u);
    // Pixel 25 is three pixels left of the fill's edge at 28, so the fill does not spread past its
    // rectangle.
    EXPECT_EQ(o.buffer.Pixel(Px(10) - 3, Px(20)), kWhite);
    // The outline's left edge, not its inside.
    EXPECT_EQ(o.buffer.Pixel(Px(40), Px(20)), 0xFF0000FFu);
    EXPECT_EQ(o.At(o.Centre(40, 10, 20, 20)), kWhite);
    // The line runs from (70, 10) to (90, 30), so the rectangle's centre (80, 20) lies on it.
    EXPECT_EQ(o.At(o.Centre(70, 10, 20, 20)), 0xFFFF0000u) << "on the diagonal";
    // At x = 88 the diagonal is at y = 28, so (88, 12) lies well away from the 3-wide pen.
    EXPECT_EQ(o.buffer.Pixel(Px(88), Px(12)), kWhite) << "off the diagonal";
    EXPECT_EQ(o.At(o.Centre(10, 40, 20, 20)), 0xFFFF0000u);
    const TColor32 half = o.At(o.Centre(40, 40, 20, 20));
    // Opacity 128 over white leaves red at 255. Green falls to about 255 × (1 − 128/255) ≈ 127.
    EXPECT_EQ(RedComponent(half), 255);
    EXPECT_NEAR(GreenComponent(half), 127, 2) << "opacity 128 over white";
    const TColor32 multiplied = o.At(o.Centre(70, 40, 20, 20));
    // Multiplying red (255, 0, 0) by green (0, 255, 0) brings each channel close to zero.
    EXPECT_LT(RedComponent(multiplied), 8) << "red multiplied onto green";
    EXPECT_LT(GreenComponent(multiplied), 8);
    EXPECT_GT(o.Changed(QRect(Px(10), Px(70), Px(40), Px(15))), 20) << "the GUI text";
    // A 15 × 15 box that ends about six pixels above and to the left of the text field stays
    // white, so the text stays inside its field.
    EXPECT_EQ(o.Changed(QRect(Px(10) - 20, Px(70) - 20, 15, 15)), 0);
    EXPECT_EQ(o.Changed(QRect(Px(60), Px(70), Px(40), Px(15))), 0) << "a text index outside the list";
    EXPECT_EQ(o.At(o.Centre(100, 10, 20, 20)), 0xFFFF00FFu) << "the clip art";
    // The missing picture leaves its field untouched, and the entries around it still paint.
    EXPECT_EQ(o.Changed(QRect(Px(100), Px(40), Px(20), Px(20))), 0) << "a picture that does not load";
}

TEST(GuiLayersPaint, PaintNamedDrawsTheFirstEntryOfTheName) {
    OverlayView o;
    o.Load(QStringLiteral("filledrect;other;custom;1;10;10;20;20;#FF0000FF\n"
                          "filledrect;mark;custom;1;10;10;20;20;#FFFF0000\n"
                          "filledrect;mark;all;1;10;10;20;20;#FF00FF00\n"));
    o.Layers().PaintGroup(o.v.image, o.buffer, 1);
    EXPECT_EQ(o.At(o.Centre(10, 10, 20, 20)), 0xFF00FF00u) << "custom entries never paint in groups";
    o.buffer.Clear(kWhite);
    // PaintNamed paints the first entry with the name, here the red custom one, whatever its
    // selector.
    o.Layers().PaintNamed(QStringLiteral("mark"), o.v.image, o.buffer);
    EXPECT_EQ(o.At(o.Centre(10, 10, 20, 20)), 0xFFFF0000u);
    o.buffer.Clear(kWhite);
    // A name that no entry carries paints nothing.
    o.Layers().PaintNamed(QStringLiteral("none"), o.v.image, o.buffer);
    EXPECT_EQ(o.At(o.Centre(10, 10, 20, 20)), kWhite);
}

// A style names the reading direction its entries are laid out for; a book
// read the other way shows them mirrored across the spread, a line with its
// ends swapped alike, and the entries (shared with previews) keep nothing of
// it once painted.
TEST(GuiLayersPaint, EntriesStandMirroredOnABookReadTheOtherWay) {
    // The style's direction and the book's direction decide each case. Equal directions, or a
    // style with no direction, leave entries where they were laid out. Opposite directions mirror
    // them.
    const struct {
        const char *direction; // the style's; none: as laid out in both
        bool rtl;
        bool mirrored;
    } cases[] = {{"ltr", false, false}, {"ltr", true, true}, {"", true, false}, {"rtl", false, true}, {"rtl", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.direction << " rtl " << c.rtl);
        const ptest::RightToLeft direction(c.rtl);
        OverlayView o;
        o.v.edit->StyleIni = TZuMemIniFile::FromText(QStringLiteral("[options]\ndirection=%1\n").arg(QLatin1String(c.direction)));
        o.Load(QStringLiteral("filledrect;barcode;all;1;150;10;20;20;#FFFF0000\n"
                              "line;fold;all;1;150;50;170;70;3;#FF0000FF\n"
                              "filledrect;mark;custom;1;150;90;20;20;#FF00FF00\n"));
        // The middle spread is two 210 mm pages wide.
        const float width = o.v.edit->Spreads[2]->Place().Width;
        ASSERT_EQ(width, 420.0f);
        // Mirroring maps x to width − x − 20, so 150 becomes 420 − 150 − 20 = 250. across checks
        // the other of the two places.
        const auto at = [&](float x, float y) { return o.At(o.Centre(c.mirrored ? width - x - 20 : x, y, 20, 20)); };
        const auto across = [&](float x, float y) { return o.At(o.Centre(c.mirrored ? x : width - x - 20, y, 20, 20)); };
        o.Layers().PaintGroup(o.v.image, o.buffer, 1);
        // The custom entry is mirrored as well when it is painted by name.
        o.Layers().PaintNamed(QStringLiteral("mark"), o.v.image, o.buffer);
        EXPECT_EQ(at(150, 10), 0xFFFF0000u);
        EXPECT_EQ(across(150, 10), kWhite);
        EXPECT_EQ(at(150, 90), 0xFF00FF00u) << "painted by name";
        EXPECT_EQ(across(150, 90), kWhite);
        // The line's first end, (150, 50), is the top of its diagonal.
        const QPoint top = o.Centre(c.mirrored ? width - 150 : 150, 50, 0, 0);
        EXPECT_EQ(o.At(top + QPoint(c.mirrored ? -3 : 3, 3)), 0xFF0000FFu);
    }
}

// Which entries PaintGroup shows, on the demo book: cover, first, two
// middle spreads and the last spread.
class GuiLayersSelection : public etest::DemoBookTest {};

TEST_F(GuiLayersSelection, SelectorsFlagsAndPageOptions) {
    // Builds the five-spread demo book: cover, first, two middle spreads and last.
    Build(2);
    ASSERT_EQ(E().Spreads.size(), 5u);
    struct Case {
        const char *entry;
        qintptr tag;   // 0 the editing view, 1 a preview
        int spread;
        TFBPageOptions options;      // of the spread's left page
        TFBPageOptions firstOptions; // of the left page of the first spread in the list
        bool shown;
    };
    // The fourth field packs three bytes. 257 = 0x101 is group 1 with flag 1, 1025 = 0x401 is
    // group 1 with flag 4, and 262145 = 0x40001 is group 1 with page options 4. A different group,
    // the custom selector and an unknown selector all hide the entry.
    const Case cases[] = {
        {"rect;x;all;1", 0, 3, 0, 0, true},
        {"rect;x;all;2", 0, 3, 0, 0, false}, // another group
        {"rect;x;custom;1", 0, 3, 0, 0, false},
        {"rect;x;pages;1", 0, 0, 0, 0, false},
        {"rect;x;pages;1", 0, 1, 0, 0, true},
        {"rect;x;cover;1", 0, 0, 0, 0, true},
        {"rect;x;cover;1", 0, 1, 0, 0, false},
        {"rect;x;first;1", 0, 1, 0, 0, true},
        {"rect;x;last;1", 0, 4, 0, 0, true},
        {"rect;x;last;1", 0, 3, 0, 0, false},
        {"rect;x;even;1", 0, 2, 0, 0, true},
        {"rect;x;even;1", 0, 3, 0, 0, false},
        {"rect;x;odd;1", 0, 3, 0, 0, true},
        {"rect;x;3;1", 0, 3, 0, 0, true},
        {"rect;x;3;1", 0, 2, 0, 0, false},
        {"rect;x;nonsense;1", 0, 2, 0, 0, false},
        {"rect;x;all;257", 1, 2, 0, 0, false}, // flag 1 in a preview
        {"rect;x;all;257", 0, 2, 0, 0, true},
        {"rect;x;all;257", 0, 2, poSkipGuiLayer, 0, false},
        {"rect;x;all;513", 0, 2, 0, 0, false}, // flag 2 in the editing view
        {"rect;x;all;513", 1, 2, 0, 0, true},
        {"rect;x;all;1025", 0, 2, 0, 0, false}, // flag 4 without a fixed cover
        {"rect;x;all;1025", 0, 2, 0, poFixedCover, true},
        {"rect;barcode;all;1", 0, 2, 0, 0, true},
        {"rect;barcode;all;1", 0, 2, poFixedCover, 0, false},
        {"rect;x;all;262145", 0, 2, poNoCreativeMode, 0, true}, // page options 4
        {"rect;x;all;262145", 0, 2, poNoBackgroundEdit, 0, false},
        {"rect;x;all;262145", 0, 2, 0, 0, false},
    };
    TImage32 view;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " tag " << c.tag << " spread " << c.spread);
        std::unique_ptr<TFBGuiLayer> entry = ParseGuiLayer(QString::fromLatin1(c.entry));
        ASSERT_TRUE(entry);
        // Every page's options are cleared before each case so that one case's options do not
        // carry into the next.
        for (int i = 0; i < 5; ++i)
            S(i).Left->EffectiveOptions = S(i).Right->EffectiveOptions = 0;
        S(c.spread).Left->EffectiveOptions |= c.options;
        // The options that flag 4 depends on are read from the first spread's left page, not from
        // the painted spread.
        S(0).Left->EffectiveOptions |= c.firstOptions;
        view.Tag = c.tag;
        EXPECT_EQ(E().GuiLayers->IsShown(*entry, view, 1, c.spread), c.shown);
    }
    // "last" names nothing when the book does not end in a last spread.
    std::unique_ptr<TFBGuiLayer> last = ParseGuiLayer(QStringLiteral("rect;x;last;1"));
    // With spread 4 marked as a middle spread, the book no longer ends in a last spread. The part
    // is restored right after.
    S(4).Part = spMiddle;
    EXPECT_FALSE(E().GuiLayers->IsShown(*last, view, 1, 4));
    S(4).Part = spLast;
    // -1: the current spread.
    E().CurrentSpread = 4;
    EXPECT_TRUE(E().GuiLayers->IsShown(*last, view, 1, -1));
    E().CurrentSpread = 3;
    EXPECT_FALSE(E().GuiLayers->IsShown(*last, view, 1, -1));
    // Index 7 lies past the five spreads, so nothing is shown.
    EXPECT_FALSE(E().GuiLayers->IsShown(*last, view, 1, 7)) << "outside the book";
}

TEST_F(GuiLayersSelection, CaptionsByPartLayoutAndDirection) {
    etest::DemoTexts texts;
    Build(1);
    E().LoadSettings();
    ASSERT_TRUE(EditSettings().Captions.startsWith(QLatin1String("Cover;Spine;Front;Back;First page")));
    TFBGuiLayers &layers = *E().GuiLayers;
    TImage32 &view = v_->image;
    const QRect page = view.GetBitmapRect();
    const int W = 800;
    // L, C and R are the centre of the left page, the spread's centre and the centre of the right
    // page on an 800-pixel-wide view. With a 600-pixel page, q is 150, giving 250, 400 and 550.
    const double q = page.width() / 4.0;
    const double L = W / 2.0 - q, C = W / 2.0, R = W / 2.0 + q;
    struct Case {
        int spread, annotation, layout;
        bool rtl;
        QList<QPair<QString, double>> expected;
    };
    // Cover captions swap sides under right-to-left, and annotation 2 gives the spine alone. The
    // single page of the first and last spreads moves sides with the direction, while middle
    // spreads keep Left/Right. Layout 1 names them Front and Back at the centre. Annotation 0
    // gives no captions.
    const Case cases[] = {
        {0, 1, 0, false, {{"Back", L}, {"Front", R}}},
        {0, 1, 0, true, {{"Front", L}, {"Back", R}}},
        {0, 2, 0, false, {{"Spine", C}}},
        {1, 1, 0, false, {{"First page", R}}},
        {1, 1, 0, true, {{"First page", L}}},
        {1, 1, 1, false, {{"Front", C}}},
        {2, 1, 0, false, {{"Left page", L}, {"Right page", R}}},
        {2, 1, 0, true, {{"Left page", L}, {"Right page", R}}},
        {3, 1, 0, false, {{"Last page", L}}},
        {3, 1, 0, true, {{"Last page", R}}},
        {3, 1, 1, false, {{"Back", C}}},
        {2, 0, 0, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "spread " << c.spread << " annotation " << c.annotation << " layout "
                                        << c.layout << " rtl " << c.rtl);
        SetRightToLeftLayout(c.rtl);
        E().CurrentSpread = c.spread;
        layers.Annotation = c.annotation;
        E().BookFormat.ProjectLayout = static_cast<quint8>(c.layout);
        const QList<TFBGuiLayers::TCaption> got = layers.AnnotationCaptions(view, W);
        ASSERT_EQ(got.size(), c.expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Text, c.expected[i].first);
            EXPECT_DOUBLE_EQ(got[i].At.x(), c.expected[i].second);
            // Every caption sits 20 pixels above the page's top edge.
            EXPECT_DOUBLE_EQ(got[i].At.y(), page.top() - 20);
        }
    }
    // Resets the global direction and layout so that the painting below, and later tests, start
    // from left to right with layout 0.
    SetRightToLeftLayout(false);
    E().BookFormat.ProjectLayout = 0;

    // Painted in the [gui] color_textdraw colour above the page.
    E().CurrentSpread = 2;
    layers.Annotation = 1;
    Bitmap32 buffer(W, 600);
    buffer.Clear(kWhite);
    layers.PaintAnnotation(view, buffer);
    // The colour read from this GuiColors entry is the one each inked pixel is compared against.
    const QRgb ink = GuiColors()[4];
    int inked = 0, exact = 0, outside = 0;
    for (int y = 0; y < buffer.Height(); ++y)
        for (int x = 0; x < buffer.Width(); ++x) {
            const TColor32 p = buffer.Pixel(x, y);
            if (p == kWhite)
                continue;
            // Only the 21 rows just above the page top count as caption rows. Any changed pixel
            // elsewhere counts as outside, and that count must stay zero.
            const bool band = y >= page.top() - 21 && y < page.top();
            (band ? inked : outside) += 1;
            exact += p == ink;
        }
    EXPECT_GT(inked, 20);
    EXPECT_GT(exact, 0) << "in the caption colour";
    EXPECT_EQ(outside, 0);
}

// The demo style's overlay entries on the demo book.
TEST_F(GuiLayersSelection, DemoStyleEntriesLoadAndPaint) {
    Build(2);
    TFBGuiLayers &layers = *E().GuiLayers;
    layers.ReloadTexts();
    // Replaces the entries with the demo style's, read from the expanded style path. The texts are
    // reloaded first so text entries have strings to draw.
    layers.Load(ExpandPath(QStringLiteral("{style}")));
    QStringList kinds;
    for (const auto &entry : layers.Entries())
        kinds << entry->Kind;
    for (const char *kind : {"image", "clipart", "text", "rect", "filledrect", "line"})
        EXPECT_TRUE(kinds.contains(QLatin1String(kind))) << kind;
    const auto named = [&](const char *name) -> const TFBGuiLayer * {
        for (const auto &entry : layers.Entries())
            if (entry->Name == QLatin1String(name))
                return entry.get();
        return nullptr;
    };
    const TFBGuiLayer *barcode = named("barcode");
    ASSERT_NE(barcode, nullptr);
    ASSERT_NE(named("shadow"), nullptr);
    bool custom = false;
    for (const auto &entry : layers.Entries())
        custom = custom || entry->Selector == QLatin1String("custom");
    EXPECT_TRUE(custom);

    // Painted into the view: the cover with its group 1 entries differs from
    // the cover without overlays, inside the barcode's field.
    TImage32 &view = v_->image;
    view.Tag = 0;
    E().CurrentSpread = 0;
    ASSERT_TRUE(layers.IsShown(*barcode, view, barcode->Group, 0));
    // The barcode must be a filled rectangle so that its X, Y, W and H give the field to check.
    const auto *field = dynamic_cast<const TFBGuiLayerFilledRect *>(barcode);
    ASSERT_NE(field, nullptr);
    QRectF r;
    field->ToViewRect(view, r, field->X, field->Y, field->X + field->W, field->Y + field->H);
    const QPoint c = r.center().toPoint();
    Bitmap32 buffer(view.ViewportSize().width(), view.ViewportSize().height());
    // A grey ground lets any painted colour show as a change, even white.
    buffer.Clear(0xFF808080);
    layers.PaintGroup(view, buffer, barcode->Group, 0);
    EXPECT_NE(buffer.Pixel(c.x(), c.y()), 0xFF808080u);
    // A fixed cover hides the barcode.
    S(0).Left->EffectiveOptions |= poFixedCover;
    buffer.Clear(0xFF808080);
    layers.PaintGroup(view, buffer, barcode->Group, 0);
    EXPECT_EQ(buffer.Pixel(c.x(), c.y()), 0xFF808080u);
    S(0).Left->EffectiveOptions &= ~poFixedCover;

    // The whole workspace with the style's stages and the shadow painter:
    // the cover's fold line and the middle spread's "shadow" entry show.
    E().NoProject = false;
    E().SetWorkspaceMode(1);
    const auto pointOf = [&](const char *name, float x, float y) {
        QRectF p;
        // A zero-size rectangle maps a single point.
        named(name)->ToViewRect(view, p, x, y, x, y);
        return p.topLeft().toPoint();
    };
    // The fold lies in the middle of the whole cover.
    const QPoint fold = pointOf("fold", E().BookFormat.Parts[spCover].Width / 2, 150),
                 shadow = pointOf("shadow", 306, 150);
    // Switches spread, marks the view changed and rebuilds its buffer. It then reads five pixels
    // in a row centred on p.
    const auto strip = [&](int spread, QPoint p) {
        E().CurrentSpread = spread;
        view.Changed();
        view.UpdateBuffer();
        QList<TColor32> out;
        for (int dx = -2; dx <= 2; ++dx)
            out << view.Buffer().PixelS(p.x() + dx, p.y());
        return out;
    };
    const QList<TColor32> foldShown = strip(0, fold), shadowShown = strip(2, shadow);
    // Clear(0) leaves nothing to paint, so the strips must now differ from before, which shows the
    // fold and the shadow came from the overlay entries.
    layers.Clear(0);
    EXPECT_NE(strip(0, fold), foldShown);
    EXPECT_NE(strip(2, shadow), shadowShown);
}
