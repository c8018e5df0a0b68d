// The colour work of the style editor on a drawing's classes.
#include "editors/style/frm_style_editor.h"
#include "editors/style/style_colors.h"
#include "editors/style/tests/style_test_support.h"

#include "platform/graphics32/bitmap32.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace ZuStyleEditor;

namespace {

// Scans the objects in document order and returns the first whose StyleClass equals cls, or null
// when none does; the tests dereference the result directly, so the class must exist in the test
// drawing.
TSVGObject *ObjectOfClass(const TSVGImage &doc, const char *cls) {
    for (const auto &obj : doc.Objects)
        if (obj->StyleClass == QLatin1String(cls))
            return obj.get();
    return nullptr;
}

// Python's colorsys on the two formulas: adjust shifts the hue and scales
// saturation and lightness by per cent; colorize sets hue and saturation and
// moves the lightness by steps of 255.
const char *const kColorsys = R"(
import colorsys, sys
for line in sys.stdin:
    mode, H, S, L, r, g, b = line.split()
    H, S, L = int(H), int(S), int(L)
    h, l, s = colorsys.rgb_to_hls(int(r) / 255, int(g) / 255, int(b) / 255)
    if mode == "adjust":
        h = (h + H / 360) % 1
        s = min(1, s * (1 + S / 100))
        l = l * (1 + L / 100) if L < 0 else l + (1 - l) * L / 100
    else:
        h, s = H / 360, S / 100
        l = min(max(l * 255 + L, 0), 255) / 255
    print(" ".join(str(round(c * 255)) for c in colorsys.hls_to_rgb(h, l, s)))
)";

// Each mode (adjust, then colorize) is run with each of the 6 value sets on each of the 8 colours,
// 96 cases in all. They go to one Python run and are compared channel by channel, allowing a
// difference of 1 for rounding on either side.
TEST(StyleColors, ColorizeAgreesWithColorsys) {
    VTEST_REQUIRE_TOOL("python3");
    const QRgb colours[] = {0xFF112233, 0xFFA8DADC, 0xFFE63946, 0xFF808080, 0xFFFFFFFF, 0xFF000000, 0xFF2A9D8F, 0xFFFFD166};
    const THSLValues values[] = {{30, 20, 10}, {-90, -50, -40}, {180, 100, 100}, {0, 0, 0}, {200, 60, -30}, {360, 0, 255}};
    QByteArray input;
    std::vector<QRgb> ours;
    // The loop order fixes the order of both the input lines and ours, so the i-th line Python
    // prints belongs to ours[i].
    for (bool colorize : {false, true})
        for (const THSLValues &v : values)
            for (QRgb c : colours) {
                // Colorize's hue stays within 0..360, its saturation within 0..100.
                THSLValues used = v;
                // Only hue and saturation are limited in used. The lightness is limited only in
                // the text sent to Python, so ColorizeColor must limit it itself: for {360, 0,
                // 255} in adjust mode Python gets 100 while ColorizeColor gets 255.
                if (colorize) {
                    used.Hue = qBound(0, v.Hue, 360);
                    used.Saturation = qBound(0, v.Saturation, 100);
                }
                // Seven fields separated by blanks, in the order the script's split expects: mode,
                // H, S, L, r, g, b.
                input += QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                             .arg(colorize ? "colorize" : "adjust")
                             .arg(used.Hue)
                             .arg(used.Saturation)
                             .arg(colorize ? qBound(-255, v.Lightness, 255) : qBound(-100, v.Lightness, 100))
                             .arg(qRed(c))
                             .arg(qGreen(c))
                             .arg(qBlue(c))
                             .toLatin1();
                ours.push_back(ColorizeColor(c, colorize, used));
            }
    // The script comes in through -c and the cases through standard input, one per line; a
    // non-zero exit prints Python's error text.
    const vtest::ToolResult py = vtest::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(kColorsys)}, input);
    ASSERT_EQ(py.exitCode, 0) << py.err.constData();
    const QList<QByteArray> lines = py.out.trimmed().split('\n');
    // One result line per case, so a different count means the script stopped early or printed
    // extra lines.
    ASSERT_EQ(size_t(lines.size()), ours.size());
    // The input lines are kept so that a failing channel reports the mode, values and colour that
    // produced it.
    const QList<QByteArray> asked = input.trimmed().split('\n');
    for (size_t i = 0; i < ours.size(); ++i) {
        const QList<QByteArray> rgb = lines[qsizetype(i)].split(' ');
        ASSERT_EQ(rgb.size(), 3);
        EXPECT_LE(std::abs(rgb[0].toInt() - qRed(ours[i])), 1) << asked[qsizetype(i)].constData();
        EXPECT_LE(std::abs(rgb[1].toInt() - qGreen(ours[i])), 1) << asked[qsizetype(i)].constData();
        EXPECT_LE(std::abs(rgb[2].toInt() - qBlue(ours[i])), 1) << asked[qsizetype(i)].constData();
    }
}

TEST(StyleColors, ColorizeMapsColoursOnlyAndWritesMergedOnesIntoTheClass) {
    auto doc = styletest::LoadSvg(styletest::EveryKind());
    const QByteArray before = SvgXmlText(*doc);
    // Every ColorizeColors call starts from this snapshot, not from the drawing's current colours,
    // so calls do not compound and a neutral call gives back the exact starting text.
    const TColorSnapshot base = SnapshotColors(*doc);

    // Adjusting by nothing changes nothing, not even the spelling of a colour.
    ColorizeColors(*doc, base, false, {});
    EXPECT_EQ(SvgXmlText(*doc), before);

    // Colorize with hue 120, saturation 100 and lightness 0 leaves pure green as it was, apart
    // from being written in upper case.
    ColorizeColors(*doc, base, true, {120, 100, 0});
    const auto value = [&](const char *cls, const char *name) {
        QString v;
        for (const TSVGStyleSheetItem &item : doc->FindStyleSheet(QLatin1String(cls))->Items)
            if (item.Name == QLatin1String(name))
                v = item.Value;
        return v;
    };
    // "none", a url reference and an opacity are not colours, so they stay as stored.
    EXPECT_EQ(value("box", "fill"), QStringLiteral("none"));
    EXPECT_EQ(value("grad", "fill"), QStringLiteral("url(#gra0)"));
    EXPECT_EQ(value("rule", "stroke"), QStringLiteral("#00FF00")); // pure green keeps hue 120
    EXPECT_EQ(value("base", "fill"), QStringLiteral("#00FF00"));
    EXPECT_EQ(value("title", "fill-opacity"), QStringLiteral("0.5"));
    // "merged" took its stroke from "base": the colorized one is its own now.
    const QByteArray text = SvgXmlText(*doc);
    EXPECT_NE(value("merged", "stroke"), QStringLiteral("#111111"));
    // The written class keeps merge:base first and gains stroke as an item of its own after its
    // fill.
    EXPECT_TRUE(text.contains(".merged{merge:base;fill:#00FF00;stroke:" + value("merged", "stroke").toLatin1() + ";}"))
        << text.constData();
    // The object of the class gets the new stroke as well, not only the sheet.
    EXPECT_EQ(ObjectOfClass(*doc, "merged")->Stroke, value("merged", "stroke"));

    // Starting again from the snapshot drops what was done.
    ColorizeColors(*doc, base, false, {});
    EXPECT_EQ(SvgXmlText(*doc), before);
}

// "One hue for all colours" reaches every colour the drawing paints with:
// the demo balloon's gradient skin (stops of no class) and a gradient whose
// stops take their colours from classes come out green as the rest.
TEST(StyleColors, ColorizeGivesGradientsTheHueToo) {
    // The clipart is read from the source tree; an empty result means the file is missing, which
    // would make the checks below meaningless.
    const QByteArray balloon = vtest::ReadFileBytes(vtest::SourcePath(QStringLiteral("edition/content/cliparts/balloon.svg")));
    ASSERT_FALSE(balloon.isEmpty());
    for (const QByteArray &text : {balloon, styletest::EveryKind()}) {
        auto doc = styletest::LoadSvg<TZuSvg>(text);
        const QByteArray before = SvgXmlText(*doc);
        const TColorSnapshot base = SnapshotColors(*doc);
        ColorizeColors(*doc, base, true, {120, 100, 0});
        Bitmap32 painted(200, 200);
        // The bitmap is cleared first, so only what the drawing paints can be counted.
        painted.Clear(0);
        doc->PaintToBitmap32(painted, painted.BoundsRect(), true);
        // More than 500 pixels must carry the hue asked for and none another; Other names any that
        // do not, for the failure message.
        const styletest::THueCount hues = styletest::CountHue(painted.Image(), 120, 3);
        EXPECT_GT(hues.Coloured, 500);
        EXPECT_TRUE(hues.Other.isEmpty()) << hues.Other.join(u' ').toStdString();
        // Starting again from the snapshot gives the drawing back.
        ColorizeColors(*doc, base, false, {});
        EXPECT_EQ(SvgXmlText(*doc), before);
    }
}

// The expected list is exact, so both order and count are checked; box and grad, whose fills are
// "none" and a url, have no entry, and colours are listed as stored, in lower case.
TEST(StyleColors, TheColourListAndSettingAColour) {
    auto doc = styletest::LoadSvg(styletest::EveryKind());
    QStringList listed;
    for (const TColorEntry &e : CollectFillColors(*doc))
        listed << e.Sheet->Name + u'=' + e.Text;
    EXPECT_EQ(listed, (QStringList{"title=#112233", "shadow=#445566", "rule=#ff0000", "hidden=#000000",
                                   "base=#00ff00", "merged=#ff0000"}));

    TSVGStyleSheet *base = doc->FindStyleSheet(QStringLiteral("base"));
    // SetClassValue changes both the sheet's text and the Fill of the object using the class.
    SetClassValue(*base, QStringLiteral("fill"), QStringLiteral("#12AB34"));
    EXPECT_EQ(base->GetText(), QStringLiteral(".base{fill:#12AB34;stroke:#111111;}"));
    EXPECT_EQ(ObjectOfClass(*doc, "base")->Fill, QStringLiteral("#12AB34"));
    // A key only merged in gets an own item, which is written.
    TSVGStyleSheet *merged = doc->FindStyleSheet(QStringLiteral("merged"));
    // merged had a stroke only through merge:base; setting one adds an own item after its fill and
    // keeps the merge first.
    SetClassValue(*merged, QStringLiteral("stroke"), QStringLiteral("#222222"));
    EXPECT_EQ(merged->GetText(), QStringLiteral(".merged{merge:base;fill:#ff0000;stroke:#222222;}"));
    EXPECT_EQ(ObjectOfClass(*doc, "merged")->Stroke, QStringLiteral("#222222"));
}

TEST(StyleColors, GradientEntries) {
    // The second colour is given with alpha 0. The entry drops alpha, and reading it back gives
    // both colours as opaque.
    const QString entry = GradientEntry(0xFFFFD166, 0x00EF476F);
    EXPECT_EQ(entry, QStringLiteral("0;#FFD166;1;#EF476F"));
    QRgb a = 0, b = 0;
    ASSERT_TRUE(GradientEntryColors(entry, a, b));
    EXPECT_EQ(a, 0xFFFFD166u);
    EXPECT_EQ(b, 0xFFEF476Fu);
    EXPECT_TRUE(IsGradientEntry(entry));
    // Rejected are a header text, a single stop, a named colour and empty fields.
    for (const char *bad : {"Your gradients", "0;#FFD166", "0;#FFD166;1;red", ";;;"}) {
        EXPECT_FALSE(GradientEntryColors(QLatin1String(bad), a, b)) << bad;
    }
    EXPECT_FALSE(IsGradientEntry(QStringLiteral("Gradients")));
    // The colour runs linearly from the first colour at 0 to the second at the given span. 50 of
    // 100 gives 255 × 50 / 100 = 127.5, shown as 127, and a span of 0 gives the first colour.
    EXPECT_EQ(GradientColumnColor(0xFF000000, 0xFFFFFFFF, 0, 100), qRgb(0, 0, 0));
    EXPECT_EQ(GradientColumnColor(0xFF000000, 0xFFFFFFFF, 50, 100), qRgb(127, 127, 127));
    EXPECT_EQ(GradientColumnColor(0xFF000000, 0xFFFFFFFF, 100, 100), qRgb(255, 255, 255));
    EXPECT_EQ(GradientColumnColor(0xFF000000, 0xFFFFFFFF, 5, 0), qRgb(0, 0, 0));
}

} // namespace
