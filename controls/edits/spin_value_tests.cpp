// The number rules of the spin fields, without a widget.
#include "controls/edits/spin_value.h"

#include "core/util/tests/german_locale.h"

#include <gtest/gtest.h>

namespace {

// The defaults give no unit, limits 0..0 (no limiting) and two decimals; later arguments need the
// earlier ones.
TSpinValueFormat Fmt(TValueType type, const char *unit = "", double min = 0, double max = 0, int decimals = 2) {
    TSpinValueFormat f;
    f.ValueType = type;
    f.ValueAdd = QString::fromUtf8(unit);
    f.MinValue = min;
    f.MaxValue = max;
    f.Decimal = decimals;
    return f;
}

TEST(SpinValue, ReadsTextsOfEachType) {
    // The C locale pins '.' as the separator whatever the user's locale is.
    const QLocale c = QLocale::c();
    // Each case gives a text, a format, and the value ReadSpinValue should give for them.
    const struct {
        const char *text;
        TSpinValueFormat format;
        double expected;
    } cases[] = {
        {"12.50 mm", Fmt(vtFloat, " mm"), 12.5},
        {"12.5mm", Fmt(vtFloat, " mm"), 12.5},          // unit typed without its blank
        {"1E3 mm", Fmt(vtFloat, " mm"), 1000},           // the exponent survives the unit's removal
        {"-2.5e-1", Fmt(vtFloat), -0.25},
        {"11 px", Fmt(vtInteger, " px"), 11},
        {"FF px", Fmt(vtHex, " px"), 255},               // hex digits survive the unit's removal
        {"ff", Fmt(vtHex), 255},
        {"FFFFFFFF", Fmt(vtHex), -1},
        {"42 %", Fmt(vtInteger, " %"), 42},
        {"$1F", Fmt(vtInteger), 31},
        // Unreadable texts give MinValue, truncated for whole-number types.
        {"abc", Fmt(vtFloat, "", 1.75, 10), 1.75},
        {"abc", Fmt(vtInteger, "", 1.75, 10), 1},
        {"-", Fmt(vtHex, "", -2.9, 10), -2},
        {"", Fmt(vtInteger, " px", 3, 9), 3},
        {"1.2.3", Fmt(vtFloat, " mm", 0.5, 1), 0.5},
        {"123456789", Fmt(vtHex, "", 7, 9), 7},          // beyond 32 bits
        {"99999999999", Fmt(vtInteger, "", 4, 9), 4},
    };
    // EXPECT_DOUBLE_EQ allows a few units of last-place difference, and the streamed text names
    // the failing case.
    for (const auto &c0 : cases)
        EXPECT_DOUBLE_EQ(ReadSpinValue(QString::fromUtf8(c0.text), c0.format, c), c0.expected) << c0.text;
}

TEST(SpinValue, WritesValuesOfEachType) {
    // Each case below gives a value, a format, and the exact text SpinValueText should write, unit
    // included.
    const QLocale c = QLocale::c();
    const struct {
        double value;
        TSpinValueFormat format;
        const char *expected;
    } cases[] = {
        {12.5, Fmt(vtFloat, " mm"), "12.50 mm"},
        {10.6, Fmt(vtInteger, " px"), "11 px"},
        {2.5, Fmt(vtInteger), "2"},                       // halves to the even neighbour
        {3.5, Fmt(vtInteger), "4"},
        {255, Fmt(vtHex), "FF"},
        {0, Fmt(vtHex), "0"},
        {-1, Fmt(vtHex), "FFFFFFFF"},
        {12.5, Fmt(vtFloat, " cm", 0, 0, 1), "12.5 cm"},
        {0.1 + 0.2, Fmt(vtFloat, "", 0, 0, 6), "0.300000"},
        {-0.001, Fmt(vtFloat), "0.00"},
        {500, Fmt(vtInteger, "", 1, 100), "100"},         // limited
        {-5, Fmt(vtFloat, "", 1, 100), "1.00"},
        {500, Fmt(vtInteger, "", 0, 0), "500"},           // equal limits: no limits
        {1e20, Fmt(vtFloat), "1E20"},
    };
    // Exact string comparison, so separators, decimals, case and the unit's blank all count.
    for (const auto &c0 : cases)
        EXPECT_EQ(SpinValueText(c0.value, c0.format, c), QString::fromUtf8(c0.expected)) << c0.value;
}

TEST(SpinValue, CommaLocaleReadsAndWritesItsSeparator) {
    // The calls below use the default locale, and the expected texts require a comma there.
    GermanLocale german;
    const TSpinValueFormat mm = Fmt(vtFloat, " mm", 0, 1000);
    EXPECT_EQ(SpinValueText(12.5, mm), QStringLiteral("12,50 mm"));
    EXPECT_DOUBLE_EQ(ReadSpinValue(QStringLiteral("13,7 mm"), mm), 13.7);
    // A written value reads back unchanged through the same locale.
    EXPECT_DOUBLE_EQ(ReadSpinValue(SpinValueText(12.5, mm), mm), 12.5);
    // The full stop is the group separator there, which a field does not read.
    EXPECT_DOUBLE_EQ(ReadSpinValue(QStringLiteral("1.234 mm"), mm), 0);
    EXPECT_TRUE(IsValidSpinChar(u',', vtFloat, QStringLiteral("12")));
    EXPECT_FALSE(IsValidSpinChar(u',', vtFloat, QStringLiteral("12,5")));
    // With a comma separator the full stop is no separator at all, so vtFloat refuses it.
    EXPECT_FALSE(IsValidSpinChar(u'.', vtFloat, QStringLiteral("12")));
}

TEST(SpinValue, TypedCharactersByType) {
    const QLocale c = QLocale::c();
    // Each case gives a character, a type, the text already in the field, and whether typing it is
    // allowed.
    const struct {
        char16_t ch;
        TValueType type;
        const char *text;
        bool allowed;
    } cases[] = {
        {u'5', vtInteger, "", true},  {u'-', vtInteger, "", true},  {u'+', vtHex, "", true},
        {u'a', vtInteger, "", false}, {u'.', vtInteger, "", false}, {u'E', vtInteger, "", false},
        {u'\b', vtInteger, "", true}, {u'.', vtFloat, "1", true},   {u'.', vtFloat, "1.5", false},
        {u'E', vtFloat, "1", true},   {u'e', vtFloat, "1E2", false}, {u'E', vtFloat, "1e2", false},
        {u'c', vtHex, "", true},      {u'F', vtHex, "", true},      {u'G', vtHex, "", false},
        {u' ', vtFloat, "", false},   {u'x', vtHex, "", false},
    };
    // The character is streamed as a number, so a failing control character such as backspace is
    // still legible.
    for (const auto &c0 : cases)
        EXPECT_EQ(IsValidSpinChar(QChar(c0.ch), c0.type, QString::fromUtf8(c0.text), c), c0.allowed)
            << int(c0.ch) << " in " << c0.text;
}

// StepSpinValue only clamps after adding; StepSliderSpinValue also snaps within one increment of a
// limit.
TEST(SpinValue, StepsOfBothFieldKinds) {
    // A plain step is limited afterwards.
    EXPECT_EQ(StepSpinValue(99.5, 1, true, 0, 100), 100);
    EXPECT_EQ(StepSpinValue(0.5, 1, false, 0, 100), 0);
    EXPECT_EQ(StepSpinValue(-7, 1, false, 0, 0), -8);
    // The slider field snaps to a limit within one step of it, upwards as
    // downwards, so every value below the top stays reachable.
    const struct {
        double value;
        bool up;
        double expected;
    } slider[] = {
        {253, true, 254}, {254, true, 255}, {255, true, 255}, {254.5, true, 255},
        {2, false, 1},    {1, false, 0},    {0.5, false, 0},  {300, false, 255},
    };
    // Every slider case uses limits 0..255 and a step of 1.
    for (const auto &c0 : slider)
        EXPECT_EQ(StepSliderSpinValue(c0.value, 1, c0.up, 0, 255), c0.expected) << c0.value << c0.up;
    // Without limits nothing snaps.
    EXPECT_EQ(StepSliderSpinValue(-0.5, 1, false, 0, 0), -1.5);
    EXPECT_EQ(StepSliderSpinValue(1000, 1, true, 0, 0), 1001);

    // Whole-number types round the step and replace 0 with 1; vtFloat keeps it as given.
    EXPECT_EQ(NormalizeSpinIncrement(0.4, vtHex), 1);
    EXPECT_EQ(NormalizeSpinIncrement(0.4, vtInteger), 1);
    EXPECT_EQ(NormalizeSpinIncrement(2.6, vtInteger), 3);
    EXPECT_EQ(NormalizeSpinIncrement(0.4, vtFloat), 0.4);
}

} // namespace
