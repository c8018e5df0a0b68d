/*
 * Draws with a QPainter into small images to check the drawing helpers: key-colour copies and
 * stretches, the two-column text layout with its measuring mode, path ellipsizing and loading a
 * named bitmap. Canvases are filled blue, so a blue pixel after drawing shows what the helper left
 * untouched.
 */
#include "core/util/drawing.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Fully opaque colours, so pixel reads compare exactly.
constexpr QRgb kMagenta = 0xFFFF00FF;
constexpr QRgb kGreen = 0xFF008000;
constexpr QRgb kBlue = 0xFF0000FF;

// A 3 x 2 checker of magenta and green (the same as the CHECKER resource).
QImage Checker() {
    QImage img(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            img.setPixel(x, y, (x + y) % 2 ? kGreen : kMagenta);
    return img;
}

QImage Canvas(int w, int h) {
    // ARGB32 so pixel reads keep the alpha of what was drawn.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(kBlue);
    return img;
}

TEST(KeyColorDrawing, KeyPixelsKeepTheDestination) {
    const struct {
        const char *name;
        QRgb key;
        QRgb expectedAt00; // source magenta
        QRgb expectedAt10; // source green
    } cases[] = {
        {"key absent: drawn opaque", 0xFF123456, kMagenta, kGreen},
        {"magenta transparent", kMagenta, kBlue, kGreen},
        {"alpha of the key is ignored", 0x00FF00FF, kBlue, kGreen},
    };
    for (const auto &c : cases) {
        QImage dest = Canvas(5, 4);
        {
            QPainter p(&dest);
            // The 3 x 2 source at (1, 1) covers x 1..3 and y 1..2; the corners read below lie
            // outside it.
            DrawBitmapKeyColor(p, 1, 1, c.key, Checker(), QRect(0, 0, 3, 2));
        }
        EXPECT_EQ(dest.pixel(0, 0), kBlue) << c.name; // outside the target
        EXPECT_EQ(dest.pixel(1, 1), c.expectedAt00) << c.name;
        EXPECT_EQ(dest.pixel(2, 1), c.expectedAt10) << c.name;
        EXPECT_EQ(dest.pixel(4, 3), kBlue) << c.name;
    }
    // The bitmap's only colour as key draws nothing.
    QImage plain(4, 4, QImage::Format_RGB32);
    plain.fill(kGreen);
    QImage dest = Canvas(4, 4);
    {
        QPainter p(&dest);
        DrawBitmapKeyColor(p, 0, 0, kGreen, plain, plain.rect());
    }
    // The whole image is compared, so no pixel may change.
    EXPECT_EQ(dest, Canvas(4, 4));
}

TEST(KeyColorDrawing, StretchesWithoutBlendingAndMirrorsNegativeSizes) {
    QImage dest = Canvas(6, 4);
    {
        QPainter p(&dest);
        // Source x 1..2 of row 0 (green, magenta) doubled: 4 x 2 pixels.
        StretchBitmapKeyColor(p, Checker(), kMagenta, 1, 2, 0, 1, 2, 4, 1, 1);
    }
    for (int y = 1; y <= 2; ++y) {
        EXPECT_EQ(dest.pixel(1, y), kGreen);
        EXPECT_EQ(dest.pixel(2, y), kGreen);
        EXPECT_EQ(dest.pixel(3, y), kBlue); // magenta was the key
        EXPECT_EQ(dest.pixel(4, y), kBlue);
    }
    // Row 3 lies below the two stretched rows.
    EXPECT_EQ(dest.pixel(1, 3), kBlue);

    // An indexed source takes the palette given; a negative width mirrors.
    QImage indexed(2, 1, QImage::Format_Indexed8);
    // Its own table is black and white, but the palette passed below draws index 0 green and index
    // 1 magenta.
    indexed.setColorTable({0xFF000000, 0xFFFFFFFF});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    const QList<QRgb> palette = {kGreen, kMagenta};
    dest = Canvas(3, 1);
    {
        QPainter p(&dest);
        // Width -2 from x 3 covers x 1..2 in reverse, so index 1 (magenta) lands at x 1 and index
        // 0 (green) at x 2, while x 0 stays blue.
        StretchBltKeyColor(p, 3, 0, 0xFF000000, &palette, 1, 2, 0, 0, indexed, 1, -2);
    }
    EXPECT_EQ(dest.pixel(0, 0), kBlue);
    EXPECT_EQ(dest.pixel(1, 0), kMagenta);
    EXPECT_EQ(dest.pixel(2, 0), kGreen);
}

TEST(TwoColumnText, MeasuresBothColumnsAndPlacesTheValues) {
    QImage img(400, 100, QImage::Format_ARGB32);
    QPainter p(&img);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    p.setFont(font);
    const QFontMetrics m(p.font());
    // TAB splits label from value and CRLF separates lines; the spaces around "Date " and " today
    // " are not counted, since the widths expected use the trimmed words.
    const QString text = QStringLiteral("Size\t10 MB\r\nDate \t today ");

    QRect rect(50, 50, 10, 10);
    // DT_CALCRECT only measures: the rectangle moves to the origin and its width becomes the
    // widest value plus the widest label plus 12.
    DrawTwoColumnText(p, text, rect, false, Qt::AlignLeft | DT_CALCRECT);
    const int labels = std::max(m.horizontalAdvance(QStringLiteral("Size")), m.horizontalAdvance(QStringLiteral("Date")));
    const int values = std::max(m.horizontalAdvance(QStringLiteral("10 MB")), m.horizontalAdvance(QStringLiteral("today")));
    EXPECT_EQ(rect.left(), 0);
    EXPECT_EQ(rect.top(), 0);
    EXPECT_EQ(rect.width(), values + labels + 12);
    EXPECT_GE(rect.height(), 2 * m.height());

    // A line without TAB counts for the value column's width.
    const QString wide = QStringLiteral("A much longer line without a value");
    DrawTwoColumnText(p, text + QStringLiteral("\r\n") + wide, rect, false, DT_CALCRECT);
    EXPECT_EQ(rect.width(), m.horizontalAdvance(wide) + labels + 12);

    rect = QRect(10, 0, 300, 60);
    // When drawing, rect comes back as the value column, starting after the labels and an 8-pixel
    // gap.
    DrawTwoColumnText(p, text, rect, false, Qt::AlignLeft);
    EXPECT_EQ(rect.left(), 10 + labels + 8);
    rect = QRect(10, 0, 300, 60);
    // With the flag set the labels sit at the right: the value column keeps the left edge 10 and
    // ends labels + 8 before the right edge 309.
    DrawTwoColumnText(p, text, rect, true, 0);
    EXPECT_EQ(rect.right(), 309 - labels - 8);
    EXPECT_EQ(rect.left(), 10);
}

TEST(EllipsizePath, KeepsTheFileNameAndRefusesWhatCannotFit) {
    QImage img(10, 10, QImage::Format_ARGB32);
    QPainter p(&img);
    const QString path = QStringLiteral("/home/user/Documents/Volumbra/Projects/Summer holidays/Book.vbk");
    // Zero width, no painter or an empty path all give an empty string.
    EXPECT_EQ(EllipsizePath(&p, path, 0), QString());
    EXPECT_EQ(EllipsizePath(nullptr, path, 500), QString());
    EXPECT_EQ(EllipsizePath(&p, QString(), 500), QString());
    const int full = p.fontMetrics().horizontalAdvance(path);
    // A width that fits the path exactly leaves it whole.
    EXPECT_EQ(EllipsizePath(&p, path, full), path);
    // At half the width the start and the file name stay, joined by ".../".
    const QString shortened = EllipsizePath(&p, path, full / 2);
    EXPECT_TRUE(shortened.endsWith(QStringLiteral(".../Book.vbk"))) << shortened.toStdString();
    EXPECT_TRUE(shortened.startsWith(QStringLiteral("/home/"))) << shortened.toStdString();
    EXPECT_LE(p.fontMetrics().horizontalAdvance(shortened), full / 2);
}

TEST(BitmapResource, NamedBitmapOrNothing) {
    const QImage img = LoadBitmapResource(QStringLiteral("checker"));
    ASSERT_FALSE(img.isNull());
    // The pixel at (1, 0) is green, matching the layout Checker() builds.
    EXPECT_EQ(img.size(), QSize(3, 2));
    EXPECT_EQ(img.pixel(1, 0), kGreen);
    EXPECT_TRUE(LoadBitmapResource(QStringLiteral("NO_SUCH_BITMAP")).isNull());
    EXPECT_TRUE(LoadBitmapResource(QString()).isNull());
}

} // namespace
