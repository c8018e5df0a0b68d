// The main window's rules that need no window.

#include "workspace/main/main_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(MainRules, AutoSaveSettingHoldsTheSwitchAndTheMinutes) {
    const struct {
        int setting, minutes;
    } cases[] = {{10, 0}, {266, 10}, {256, 0}, {257, 1}, {511, 255}, {0, 0}, {-1, 0}, {255, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(AutoSaveMinutesOf(c.setting), c.minutes);
    }
}

TEST(MainRules, OnlyZeroSwitchesAProductItemOff) {
    EXPECT_TRUE(GuiSwitchOn(QString()));
    EXPECT_TRUE(GuiSwitchOn(QStringLiteral("1")));
    EXPECT_TRUE(GuiSwitchOn(QStringLiteral("yes")));
    EXPECT_FALSE(GuiSwitchOn(QStringLiteral("0")));
    EXPECT_FALSE(GuiSwitchOn(QStringLiteral(" 0 ")));
}

TEST(MainRules, GridColourTakesTheStylesAlpha) {
    EXPECT_EQ(GridColorOf(QStringLiteral("#C0C0C0"), 1), 0x80C0C0C0u);
    EXPECT_EQ(GridColorOf(QStringLiteral("$1D3557"), 0), 0x201D3557u);
    EXPECT_EQ(GridColorOf(QStringLiteral("1D3557"), 2), 0x201D3557u);
    // No colour stays the "no colour" value with the alpha added.
    EXPECT_EQ(GridColorOf(QString(), 1), 0x9FFFFFFFu);
}

// The pages menu begins new columns so that no column is longer than the
// first (Insert, Delete and the separator count in it).
TEST(MainRules, PagesMenuBreaksIntoColumns) {
    EXPECT_EQ(PagesMenuColumnStarts(17), (QList<int>{4, 10, 16}));
    EXPECT_EQ(PagesMenuColumnStarts(16), (QList<int>{7}));
    EXPECT_EQ(PagesMenuColumnStarts(20), (QList<int>{9}));
    EXPECT_EQ(PagesMenuColumnStarts(21), (QList<int>{6, 14}));
    EXPECT_TRUE(PagesMenuColumnStarts(15).isEmpty());
    EXPECT_TRUE(PagesMenuColumnStarts(0).isEmpty());
}

TEST(MainRules, UndoCaptionNamesTheLastAction) {
    const QStringList names = {QStringLiteral("Cover"), QStringLiteral("Background"), QString()};
    const struct {
        const char *caption;
        int action;
        const char *expected;
    } cases[] = {
        {"&Undo", 2, "&Undo: Background"},
        {"&Undo: Cover", 1, "&Undo: Cover"},
        {"&Undo: Cover", 0, "&Undo"},
        // A code without a name, or outside the names, shows the plain caption.
        {"&Redo", 3, "&Redo"},
        {"&Redo", 4, "&Redo"},
        {"&Redo", -7, "&Redo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(UndoCaption(QLatin1String(c.caption), names, c.action), QLatin1String(c.expected));
    }
    EXPECT_EQ(WithoutAccelerator(QStringLiteral("&Undo: Cut && paste")), QStringLiteral("Undo: Cut & paste"));
}

TEST(MainRules, ProjectExtensionReplacesTheTypedOne) {
    EXPECT_EQ(WithProjectExtension(QStringLiteral("/p/Holiday.txt"), QStringLiteral(".vbk")),
              QStringLiteral("/p/Holiday.vbk"));
    EXPECT_EQ(WithProjectExtension(QStringLiteral("/p/Holiday"), QStringLiteral(".vbk")),
              QStringLiteral("/p/Holiday.vbk"));
    EXPECT_EQ(WithProjectExtension(QStringLiteral("/p/Trip 2024.VBK"), QStringLiteral(".vbk")),
              QStringLiteral("/p/Trip 2024.vbk"));
    EXPECT_EQ(WithProjectExtension(QStringLiteral("/p.d/Trip"), QStringLiteral(".vbk")),
              QStringLiteral("/p.d/Trip.vbk"));
}

TEST(MainRules, BackupNameCarriesProjectAndTime) {
    const QDateTime may(QDate(2024, 5, 1), QTime(14, 30));
    EXPECT_EQ(BackupFileName(QStringLiteral("Backup"), QStringLiteral("/home/u/Holiday.vbk"), QStringLiteral("Untitled"),
                             may, QStringLiteral(".vbk")),
              QStringLiteral("Backup-Holiday (2024-05-01 14.30).vbk"));
    EXPECT_EQ(BackupFileName(QStringLiteral("Backup"), QString(), QStringLiteral("Untitled"), may,
                             QStringLiteral(".vbk")),
              QStringLiteral("Backup-Untitled (2024-05-01 14.30).vbk"));
}

TEST(MainRules, ImportScalesMustBeNumbers) {
    EXPECT_EQ(ParseImportScale(QStringLiteral("1.5;0.5")), std::make_optional(std::make_pair(1.5f, 0.5f)));
    for (const char *bad : {"", "1", "a;b", "1;b", "0;1", "-1;1", "nan;1", "inf;1", "1,5;1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseImportScale(QLatin1String(bad)).has_value());
    }
}

TEST(MainRules, ViewScaleFitsTheWorkspace) {
    // 1000 x 700 view, 1190 x 595 workspace: the width limits (950 / 1190).
    EXPECT_DOUBLE_EQ(*FitViewScale(1000, 700, 1190, 595), 950.0 / 1190);
    // A tall view: the height limits.
    EXPECT_DOUBLE_EQ(*FitViewScale(2000, 360, 600, 300), 600.0 / 600);
    // A tiny view keeps a box of 50 x 60.
    EXPECT_DOUBLE_EQ(*FitViewScale(10, 10, 100, 100), 50.0 / 100);
    EXPECT_FALSE(FitViewScale(1000, 700, 0, 595).has_value());
    EXPECT_FALSE(FitViewScale(1000, 700, 1190, 0).has_value());
}

} // namespace
