// How the style tree shows stored values and what its editors write back.
#include "editors/style/style_values.h"

#include <gtest/gtest.h>

using namespace ZuStyleEditor;

namespace {

// Lengths are stored in millimetres and shown in the measure with two decimals. 25.4 mm is one
// inch, so it reads 72 pt and 72 px. Scale shows three decimals and font size one, rounded, so
// 12.26 reads 12.3. Colours, fonts and non-numbers such as "auto" pass through unchanged.
TEST(StyleValues, ColumnTextByKindAndMeasure) {
    struct Case {
        const char *name, *value;
        int measure;
        const char *shown;
    };
    const Case cases[] = {
        {"width", "10", 2, "1.00 cm"},          {"width", "10", 1, "10.00 mm"},
        {"stroke-width", "25.4", 3, "1.00 ''"}, {"indent", "25.4", 4, "72.00 pt"},
        {"height", "25.4", 0, "72.00 px"},      {"translatey", "-2.5", 1, "-2.50 mm"},
        {"scale", "1.5", 1, "1.500"},           {"font-size", "12", 1, "12.0"},
        {"font-size", "12.26", 1, "12.3"},      {"fill", "#a8dadc", 2, "#a8dadc"},
        {"width", "auto", 2, "auto"},           {"font-family", "DejaVu Sans", 2, "DejaVu Sans"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DisplayValue(QLatin1String(c.name), QLatin1String(c.value), c.measure), QLatin1String(c.shown))
            << c.name << " " << c.value;
}

TEST(StyleValues, WrittenValues) {
    // The reverse of the display: 1 cm is 10 mm and 72 px is 25.4 mm, each written with three
    // decimals.
    EXPECT_EQ(LengthValue(MeasureToMillimetres(1.0, 2)), QStringLiteral("10.000"));
    EXPECT_EQ(LengthValue(MeasureToMillimetres(72, 0)), QStringLiteral("25.400"));
    EXPECT_EQ(ScaleValue(0.5), QStringLiteral("0.500"));
    // Opacity is given in percent and written without trailing zeros: 40 gives "0.4", and 100
    // gives "1".
    EXPECT_EQ(OpacityValue(40), QStringLiteral("0.4"));
    EXPECT_EQ(OpacityValue(100), QStringLiteral("1"));
    EXPECT_EQ(OpacityValue(0), QStringLiteral("0"));

    // Sizes: "," read as ".", limited to 1..256, nothing for no number.
    const std::pair<const char *, const char *> sizes[] = {
        {"300", "256"}, {"12,5", "12.5"}, {"0", "1"}, {" 9 ", "9"}, {"256", "256"}, {"12.", "12"}};
    // value_or("?") turns a missing result into a visible mismatch. Spaces are trimmed, and a
    // trailing dot is dropped, so "12." is stored as "12".
    for (const auto &[typed, stored] : sizes)
        EXPECT_EQ(FontSizeValue(QLatin1String(typed)).value_or(QStringLiteral("?")), QLatin1String(stored)) << typed;
    EXPECT_FALSE(FontSizeValue(QString()));
    EXPECT_FALSE(FontSizeValue(QStringLiteral(",")));
    // Backspace counts as allowed, so deleting still works in the field.
    for (QChar c : QStringLiteral("0123456789,.\b"))
        EXPECT_TRUE(IsFontSizeChar(c));
    for (QChar c : QStringLiteral("-+ ae"))
        EXPECT_FALSE(IsFontSizeChar(c));
}

TEST(StyleValues, ColoursAnchorsAndKinds) {
    // Eight hex digits drop the leading alpha byte. Surrounding spaces are trimmed, and "$" works
    // as a prefix too.
    EXPECT_EQ(ColorOfValue(QStringLiteral("#12ab34")), 0x12AB34u);
    EXPECT_EQ(ColorOfValue(QStringLiteral(" #8012AB34 ")), 0x12AB34u);
    EXPECT_EQ(ColorOfValue(QStringLiteral("$0000ff")), 0x0000FFu);
    // Keywords, gradient links, placeholders, five digits, non-hex digits, empty text and colour
    // names give no colour.
    for (const char *text : {"none", "url(#gra0)", "{pp:BandColour}", "#12ab3", "#12ab3g", "", "red"})
        EXPECT_FALSE(ColorOfValue(QLatin1String(text))) << text;
    EXPECT_EQ(ColorValue(0x12AB34), QStringLiteral("#12AB34"));
    EXPECT_EQ(OpacityOf(QStringLiteral("0.25")), 0.25);
    // A number outside 0..1 or non-numeric text falls back to fully opaque.
    EXPECT_EQ(OpacityOf(QStringLiteral("7")), 1.0);
    EXPECT_EQ(OpacityOf(QStringLiteral("x")), 1.0);

    EXPECT_EQ(AnchorIndex(QStringLiteral("middle")), 1);
    // Anchor names are trimmed and read without regard to case; an unknown name gives -1.
    EXPECT_EQ(AnchorIndex(QStringLiteral(" END")), 2);
    EXPECT_EQ(AnchorIndex(QStringLiteral("left")), -1);
    EXPECT_EQ(AnchorValue(2), QStringLiteral("end"));

    const std::pair<const char *, TPropertyKind> kinds[] = {
        {"font-family", TPropertyKind::FontFamily}, {"font-size", TPropertyKind::FontSize},
        {"font-styleex", TPropertyKind::FontStyle}, {"text-anchor", TPropertyKind::Anchor},
        {"baseline-anchor", TPropertyKind::Anchor}, {"fill", TPropertyKind::Color},
        {"stroke", TPropertyKind::Color},           {"fill-opacity", TPropertyKind::Opacity},
        {"indent", TPropertyKind::Length},          {"stroke-width", TPropertyKind::Length},
        {"translatex", TPropertyKind::Translate},   {"scale", TPropertyKind::Scale},
        {"display", TPropertyKind::Display},        {"stop-color", TPropertyKind::Text},
        {"merge", TPropertyKind::Text},
    };
    for (const auto &[name, kind] : kinds)
        EXPECT_EQ(PropertyKindOf(QLatin1String(name)), kind) << name;
    // Only the first of a pair names a partner. baseline-anchor gives none, which is why it can
    // stand alone.
    EXPECT_EQ(PairPartnerOf(QStringLiteral("stroke")), QStringLiteral("stroke-opacity"));
    EXPECT_EQ(PairPartnerOf(QStringLiteral("text-anchor")), QStringLiteral("baseline-anchor"));
    EXPECT_TRUE(PairPartnerOf(QStringLiteral("baseline-anchor")).isEmpty());
}

} // namespace
