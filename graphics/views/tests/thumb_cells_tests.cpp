// Picture-list cells: geometry, captions, overlays, and the six sort kinds.

#include "graphics/views/thumb_cells.h"

#include "core/util/drawing.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A fixed pixel size of 11 lets the tests compute caption line heights with QFontMetrics, the same
// way the cell code does.
QFont TestFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    return f;
}

// Cell gives every cell a 4-pixel border in grey 200 (0xC8C8C8). The geometry and frame checks
// below are worked out from these values.
TZuThumbItem Cell(const QRect &display) {
    TZuThumbItem item;
    item.DisplayRect = display;
    item.BorderWidth = 4;
    item.BorderColor = QColor(200, 200, 200);
    return item;
}

// Worked example: the display rect (10, 20, 80, 96) ends at x 89 and y 115. Insetting by the
// border of 4 gives a picture from (14, 24) to (85, …). Below the picture sit two caption lines,
// one per part of a split caption. The label starts 3 pixels further right for CaptionIndent and
// runs to the outer edge at (89, 115). Without captions the picture fills the whole inset, 72 ×
// 88, and the label and text rects are empty.
TEST(ThumbCells, CellGeometryWithAndWithoutCaptions) {
    TZuThumbList list;
    list.Font = TestFont();
    const int line = QFontMetrics(list.Font).height();
    TZuThumbItem item = Cell(QRect(10, 20, 80, 96));
    item.CaptionIndent = 3;
    TZuThumbRects rects;
    TZuEasyThumb().ItemRectArray(item, list, rects);
    EXPECT_EQ(rects.Image, QRect(QPoint(14, 24), QPoint(85, 116 - 2 * line - 1)));
    EXPECT_EQ(rects.Label, QRect(QPoint(17, 116 - 2 * line + 1), QPoint(89, 115)));
    EXPECT_EQ(rects.Text, rects.Label.adjusted(2, 2, -2, -2));
    EXPECT_EQ(rects.Selection, rects.Image.united(rects.Label));

    list.ShowCaptions = false;
    TZuEasyThumb().ItemRectArray(item, list, rects);
    EXPECT_EQ(rects.Image, QRect(14, 24, 72, 88));
    EXPECT_EQ(rects.Selection, rects.Image);
    EXPECT_EQ(rects.Bounds, rects.Image);
    EXPECT_TRUE(rects.Label.isEmpty());
    EXPECT_TRUE(rects.Text.isEmpty());
}

// Rows of Rect that hold ink, grouped into bands of adjacent rows.
int InkBands(const QImage &img, const QRect &rect) {
    // A band is a run of adjacent rows, each holding at least one pixel with grey below 128. Blank
    // rows between text lines split the bands, so the count tracks the number of lines drawn.
    int bands = 0;
    bool inBand = false;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        bool ink = false;
        for (int x = rect.left(); x <= rect.right() && !ink; ++x)
            ink = qGray(img.pixel(x, y)) < 128;
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

TEST(ThumbCells, CaptionSplitsAtTheFirstBar) {
    TZuThumbList list;
    list.Font = TestFont();
    const TZuThumbItem item = Cell(QRect(0, 0, 120, 130));
    TZuThumbRects rects;
    TZuEasyThumb().ItemRectArray(item, list, rects);
    const struct {
        const char *caption;
        int lines;
    } cases[] = {
        {"IMG_0001.jpg|12.05.2023", 2}, {"IMG_0001.jpg", 1}, {"  spaced  |", 1}, {"a|b|c", 2}};
    for (const auto &c : cases) {
        QImage canvas(120, 130, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        TZuEasyThumb().PaintText(item, list, p, rects, QString::fromUtf8(c.caption));
        p.end();
        EXPECT_EQ(InkBands(canvas, rects.Text), c.lines) << c.caption;
    }
}

// The 64 × 64 picture area of a 72 × 72 cell without captions, over grey.
struct OverlayCanvas {
    // The list is white, has no captions and has focus. With the 4-pixel border, the picture area
    // runs from 4 to 68. Grey 100 is 0x646464, the value the checks expect wherever nothing was
    // drawn.
    explicit OverlayCanvas(const QString &state, int cellWidth = 80, bool selected = false) {
        list.ShowCaptions = false;
        list.Focused = true;
        list.CellWidth = cellWidth;
        list.Color = QColor(255, 255, 255);
        item = Cell(QRect(0, 0, 72, 72));
        item.Selected = selected;
        item.HasThumbInfo = true;
        item.Thumb.State = state;
        TZuEasyThumb().ItemRectArray(item, list, rects);
        canvas = QImage(72, 72, QImage::Format_RGB32);
        canvas.fill(QColor(100, 100, 100));
        QPainter p(&canvas);
        TZuEasyThumb().PaintImage(item, list, p, rects);
    }
    // The mask drops alpha, so pixels compare as plain 0xRRGGBB.
    QRgb At(int x, int y) const { return canvas.pixel(x, y) & 0xFFFFFF; }

    TZuThumbList list;
    TZuThumbItem item;
    TZuThumbRects rects;
    QImage canvas;
};

// The first pixel of a resource cell that is not the key colour.
QPoint Inked(const QImage &bitmap, const QRect &cell) {
    // 0x808000 is the key colour of the resource bitmaps. The result is (-1, -1) when the whole
    // cell is key colour.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if ((bitmap.pixel(x, y) & 0xFFFFFF) != 0x808000)
                return QPoint(x, y);
    return QPoint(-1, -1);
}

TEST(ThumbCells, OverlaysByState) {
    // The first overlay drawn brings the resources in.
    OverlayCanvas warmUp(QStringLiteral("1"));
    // ZU_ROTATE holds four 16-pixel cells and ZU_TICK two 32-pixel cells. The offsets below pick
    // cells from these strips.
    const QImage rotateNow = LoadBitmapResource(QStringLiteral("ZU_ROTATE"));
    const QImage tickNow = LoadBitmapResource(QStringLiteral("ZU_TICK"));
    ASSERT_EQ(rotateNow.size(), QSize(64, 16));
    ASSERT_EQ(tickNow.size(), QSize(64, 32));

    // Picture area (4, 4)-(68, 68): buttons at (10, 48) and (46, 48).
    for (const auto &[state, leftCell, rightCell] :
         {std::tuple{"r", 0, 32}, std::tuple{"r10", 16, 32}, std::tuple{"r01", 0, 48}}) {
        OverlayCanvas c(QString::fromLatin1(state));
        for (const auto &[cell, origin] :
             {std::pair{leftCell, QPoint(10, 48)}, std::pair{rightCell, QPoint(46, 48)}}) {
            const QPoint ink = Inked(rotateNow, QRect(cell, 0, 16, 16));
            // The first inked pixel of the chosen cell must appear at the button origin plus that
            // pixel's offset within the cell.
            EXPECT_EQ(c.At(origin.x() + ink.x() - cell, origin.y() + ink.y()),
                      rotateNow.pixel(ink) & 0xFFFFFF)
                << state;
        }
        EXPECT_EQ(c.At(10, 48), 0x646464u) << "olive is transparent";
    }
    // The tick at (35, 35): the small one for cells up to 40 pixels.
    for (const auto &[width, cell] : {std::pair{40, 0}, std::pair{41, 32}}) {
        OverlayCanvas c(QStringLiteral("1"), width);
        const QPoint ink = Inked(tickNow, QRect(cell, 0, 32, 32));
        EXPECT_EQ(c.At(35 + ink.x() - cell, 35 + ink.y()), tickNow.pixel(ink) & 0xFFFFFF) << width;
    }
    // Faded: the list's white at alpha 192 over the grey.
    OverlayCanvas faded(QStringLiteral("h"));
    // Worked value: (255 × 192 + 100 × 63) / 255 = 55260 / 255 ≈ 216. The allowance of 1 covers
    // rounding in the blend.
    EXPECT_NEAR(qRed(faded.At(30, 30)), (255 * 192 + 100 * 63) / 255, 1);
    OverlayCanvas plain(QStringLiteral("x"));
    EXPECT_EQ(plain.At(30, 30), 0x646464u);
    // Columns 4 to 6 carry the frame in BorderColor, and column 7 is background again. A selected
    // cell draws the frame in SelectionColor instead.
    EXPECT_EQ(plain.At(4, 30), 0xC8C8C8u) << "border colour frame";
    EXPECT_EQ(plain.At(6, 30), 0xC8C8C8u) << "three frames deep";
    EXPECT_EQ(plain.At(7, 30), 0x646464u);
    OverlayCanvas selected(QStringLiteral("x"), 80, true);
    EXPECT_EQ(selected.At(4, 30), selected.list.SelectionColor.rgb() & 0xFFFFFF);
}

// A null item is not too small, and neither is one without HasThumbInfo, even at 100 × 100. With
// information, it is too small when either side is under 800, as in 1024 × 768 and 799 × 2000.
TEST(ThumbCells, PictureTooSmallUnder800PixelsOnASide) {
    EXPECT_FALSE(IsThumbTooSmall(nullptr));
    TZuThumbItem item;
    item.Thumb = {100, 100, {}};
    EXPECT_FALSE(IsThumbTooSmall(&item)) << "no thumbnail information";
    item.HasThumbInfo = true;
    const struct {
        int w, h;
        bool small;
    } cases[] = {{1024, 768, true}, {800, 800, false}, {799, 2000, true}, {4000, 3000, false}};
    for (const auto &c : cases) {
        item.Thumb.Width = c.w;
        item.Thumb.Height = c.h;
        EXPECT_EQ(IsThumbTooSmall(&item), c.small) << c.w << " x " << c.h;
    }
}

// A width of -1, the default, leaves HasThumbInfo false. HasShellEntry is always set.
TZuThumbItem File(const QString &name, qint64 size = 0, int w = -1, int h = -1) {
    TZuThumbItem item;
    item.HasShellEntry = true;
    item.DisplayName = name;
    item.FileSize = size;
    if (w >= 0) {
        item.HasThumbInfo = true;
        item.Thumb = {w, h, {}};
    }
    return item;
}

// Each case compares a against b and expects the sign. By picture size, the width decides first
// and the height only on a tie, so 200 × 100 sorts after 100 × 200. A missing thumbnail compares
// equal, and sdDescending flips the sign. Names compare digit runs by value and ignore case. In
// shell order folders come first, so a file against a folder gives 1. The later date sorts after,
// 5 bytes sorts before 10, and a missing shell entry or an unknown kind gives 0.
TEST(ThumbCells, CompareByKind) {
    TZuThumbList list;
    TZuThumbItem folder = File(QStringLiteral("zeta"));
    folder.IsFolder = true;
    TZuThumbItem early = File(QStringLiteral("b"), 10);
    early.FileTime = QDateTime(QDate(2020, 1, 1), QTime(8, 0));
    TZuThumbItem late = File(QStringLiteral("a"), 5);
    late.FileTime = QDateTime(QDate(2021, 1, 1), QTime(8, 0));
    TZuThumbItem anonymous;
    const struct {
        const char *what;
        TZuThumbItem a, b;
        int kind, direction, expected;
    } cases[] = {
        {"size: equal widths, lower first", File("p", 0, 100, 100), File("q", 0, 100, 200),
         skPictureSize, 1, -1},
        {"size: the other way round", File("p", 0, 100, 200), File("q", 0, 100, 100), skPictureSize,
         1, 1},
        {"size: wider sorts after", File("p", 0, 200, 100), File("q", 0, 100, 200), skPictureSize,
         1, 1},
        {"size: same size", File("p", 0, 50, 50), File("q", 0, 50, 50), skPictureSize, 1, 0},
        {"size: no thumbnail information", File("p"), File("q", 0, 1, 1), skPictureSize, 1, 0},
        {"size descending", File("p", 0, 100, 100), File("q", 0, 100, 200), skPictureSize,
         sdDescending, 1},
        {"name: digits by value", File("img2.jpg"), File("img10.jpg"), skName, 1, -1},
        {"name: case ignored", File("Beach.jpg"), File("beach.JPG"), skName, 1, 0},
        {"name descending", File("a"), File("b"), skName, sdDescending, 1},
        {"shell order: folders first", late, folder, skDefault, 1, 1},
        {"date", late, early, skDate, 1, 1},
        {"file size", late, early, skFileSize, 1, -1},
        {"no shell entry", anonymous, early, skName, 1, 0},
        {"unknown kind", late, early, 9, 1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompareExplorerItems(list, c.a, c.b, c.kind, c.direction), c.expected) << c.what;
}

TEST(ThumbCells, ColumnNumbersSortBeforeTextsThatAreNoNumber) {
    TZuThumbList list;
    list.SortColumn = 1;
    list.Locale = QLocale::c();
    std::vector<TZuThumbItem> items;
    for (const char *text : {"n/a", "12 KB", "", "3 KB", "1.5 KB", "-"}) {
        TZuThumbItem item = File(QString::fromLatin1(text));
        item.Columns = {QStringLiteral("name"), QString::fromLatin1(text)};
        items.push_back(item);
    }
    // Column 1 is read as a number in list.Locale and sorted by value: 1.5, then 3, then 12. Texts
    // that are no number follow; stable_sort keeps them in their input order "n/a", "", "-".
    std::stable_sort(items.begin(), items.end(), [&](const TZuThumbItem &a, const TZuThumbItem &b) {
        return CompareExplorerItems(list, a, b, skColumnNumber, 1) < 0;
    });
    QStringList order;
    for (const TZuThumbItem &item : items)
        order << item.DisplayName;
    EXPECT_EQ(order, QStringList({"1.5 KB", "3 KB", "12 KB", "n/a", "", "-"}));

    // The locale's own rules: a German list reads "1.024" as a thousand and more.
    list.Locale = QLocale(QLocale::German, QLocale::Germany);
    TZuThumbItem big = File(QStringLiteral("big")), small = File(QStringLiteral("small"));
    big.Columns = {QString(), QStringLiteral("1.024 KB")};
    small.Columns = {QString(), QStringLiteral("999 KB")};
    EXPECT_EQ(CompareExplorerItems(list, big, small, skColumnNumber, 1), 1);
}

} // namespace
