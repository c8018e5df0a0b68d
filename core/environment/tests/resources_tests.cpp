// The program's cursors and the hatch and dash pattern rows.

#include "core/environment/resources.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

TEST(InterfaceResources, EveryCursorNumberIsThere) {
    LoadCursors();
    // The cursor numbers the program asks for; each must map to a cursor.
    for (int number : {381, 382, 383, 384, 313, 391, 392, 393, 394, 395, 396, 397, 398, 415, 419, 326, 327, 422, 317,
                       315, 316, 600, 601})
        EXPECT_TRUE(HasProgramCursor(number)) << number;
    EXPECT_FALSE(HasProgramCursor(999));
    // An unknown number falls back to the arrow cursor rather than failing.
    EXPECT_EQ(ProgramCursor(999).shape(), Qt::ArrowCursor);
    // The drawn ones are pictures, the others the system's shapes.
    EXPECT_EQ(ProgramCursor(391).shape(), Qt::BitmapCursor);
    EXPECT_FALSE(ProgramCursor(391).pixmap().isNull());
    EXPECT_EQ(ProgramCursor(381).shape(), Qt::SizeVerCursor);
    // Negative numbers are the system's standard cursors.
    EXPECT_EQ(ProgramCursor(-13).shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(ProgramCursor(-11).shape(), Qt::WaitCursor);
    EXPECT_EQ(ProgramCursor(-2).shape(), Qt::ArrowCursor);
    EXPECT_EQ(ProgramCursor(-99).shape(), Qt::ArrowCursor);
}

TEST(InterfaceResources, HatchTileIsADiamondLatticeAndDashesAlternate) {
    BuildHatchPatterns();
    const QVector<QVector<QRgb>> &rows = HatchRows();
    ASSERT_EQ(rows.size(), 8);
    // The rows span the primary screen's width, so this test needs a screen.
    const int width = QGuiApplication::primaryScreen()->geometry().width();
    constexpr QRgb grey = 0xFFCCCCCC, white = 0xFFFFFFFF;
    const char *tile[8] = {"...##...", "..#..#..", ".#....#.", "#......#",
                           "#......#", ".#....#.", "..#..#..", "...##..."};
    // Each row repeats its 8-pixel tile across the width: x % 8 picks the tile column, so x = 11
    // reads column 3.
    for (int r = 0; r < 8; ++r) {
        ASSERT_EQ(rows[r].size(), width);
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(rows[r][x], tile[r][x % 8] == '#' ? grey : white) << r << ',' << x;
    }
    const QVector<QVector<QRgb>> &dashes = DashLines();
    ASSERT_EQ(dashes.size(), 2);
    // The two dash lines are complementary 8-pixel runs, the first starting white and the second
    // grey, checked at run boundaries and at the last pixel.
    for (int x : {0, 7, 8, 15, 16, width - 1}) {
        EXPECT_EQ(dashes[0][x], (x / 8) % 2 == 0 ? white : grey) << x;
        EXPECT_EQ(dashes[1][x], (x / 8) % 2 == 0 ? grey : white) << x;
    }
    // After release both tables are empty.
    ReleaseHatchPatterns();
    EXPECT_TRUE(HatchRows().isEmpty());
    EXPECT_TRUE(DashLines().isEmpty());
}

} // namespace
