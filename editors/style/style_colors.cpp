/*
 * Helpers the style editor uses to read and rewrite a drawing's colours: setting a class property,
 * listing fill colours, shifting or colorizing every colour by hue, saturation and lightness, and
 * encoding two-colour gradient entries. ColorizeColors works from a TColorSnapshot taken by
 * SnapshotColors and restores it before each pass, so repeated slider changes never compound.
 * Snapshot and restore pair style sheets and gradients by their position in the drawing.
 */
#include "editors/style/style_colors.h"

#include "editors/style/style_values.h"
#include "graphics/imaging/adjust_filters.h"
#include "graphics/vector/svg_image.h"
#include "graphics/vector/svg_kinds.h"
#include "platform/graphics32/hsl.h"

#include <algorithm>

namespace ZuStyleEditor {

namespace {

// The value of the last item of that name (the one the class applies).
const TSVGStyleSheetItem *Applying(const TSVGStyleSheetItems &items, const QString &name) {
    // Searches from the end because the last item of a name is the one that applies; names match
    // without regard to case.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->Name.compare(name, Qt::CaseInsensitive) == 0)
            return &*it;
    return nullptr;
}

} // namespace

void SetClassValue(TSVGStyleSheet &Sheet, const QString &Name, const QString &Value) {
    // Every matching item gets the value, so none can override it. Items below MergedCount are
    // merged from elsewhere, so if only those match, an own item is appended.
    bool own = false;
    for (size_t i = 0; i < Sheet.Items.size(); ++i)
        if (Sheet.Items[i].Name.compare(Name, Qt::CaseInsensitive) == 0) {
            Sheet.Items[i].Value = Value;
            own = own || i >= Sheet.MergedCount;
        }
    if (!own)
        Sheet.Items.push_back({Name, Value});
    Sheet.Apply();
}

std::vector<TColorEntry> CollectFillColors(const TSVGImage &Svg) {
    std::vector<TColorEntry> entries;
    for (const auto &sheet : Svg.StyleSheets) {
        const TSVGStyleSheetItem *fill = Applying(sheet->Items, QStringLiteral("fill"));
        // Only fills whose value parses as a colour are listed, with the value trimmed.
        if (fill && ColorOfValue(fill->Value))
            entries.push_back({fill->Value.trimmed(), sheet.get()});
    }
    return entries;
}

// Colorize starts at hue 180 and saturation 50; the adjust mode starts at all zeros, which changes
// nothing.
THSLValues DefaultHSLValues(bool Colorize) { return Colorize ? THSLValues{180, 50, 0} : THSLValues{0, 0, 0}; }

THSLRanges HSLRanges(bool Colorize) {
    // Colorize takes an absolute hue of 0..360 and saturation of 0..100, while the adjust mode
    // takes offsets; lightness is an offset in both.
    return Colorize ? THSLRanges{0, 360, 0, 100, -100, 100} : THSLRanges{-180, 180, -100, 100, -100, 100};
}

QRgb ColorizeColor(QRgb Color, bool Colorize, const THSLValues &Values) {
    if (!Colorize)
        return HueSaturationLightnessColor(Color, Values.Hue, Values.Saturation, Values.Lightness);
    float h, s, l;
    RGBtoHSL(Color, h, s, l);
    // Colorize keeps the source lightness, shifted on a 0..255 scale: l 0.5 with Lightness 20
    // gives (127.5+20)/255, about 0.578.
    const float lightness = std::clamp(l * 255.0f + float(std::clamp(Values.Lightness, -255, 255)), 0.0f, 255.0f) / 255.0f;
    return HSLtoRGB(float(std::clamp(Values.Hue, 0, 360)) / 360.0f, float(std::clamp(Values.Saturation, 0, 100)) / 100.0f,
                    lightness, qAlpha(Color));
}

namespace {

template <class F>
void ForEachGradient(const TSVGImage &Svg, F &&Do) {
    for (const auto &obj : Svg.Objects)
        if (obj->IsGradient())
            Do(static_cast<TSVGObjectGradient &>(*obj));
}

} // namespace

TColorSnapshot SnapshotColors(const TSVGImage &Svg) {
    TColorSnapshot base;
    for (const auto &sheet : Svg.StyleSheets)
        base.Classes.push_back(sheet->Items);
    ForEachGradient(Svg, [&base](const TSVGObjectGradient &g) { base.Stops.push_back(g.StopColors); });
    return base;
}

void RestoreColors(TSVGImage &Svg, const TColorSnapshot &Base) {
    for (size_t i = 0; i < Svg.StyleSheets.size() && i < Base.Classes.size(); ++i) {
        TSVGStyleSheet &sheet = *Svg.StyleSheets[i];
        sheet.Items = Base.Classes[i];
        // Keeps MergedCount within the restored item count.
        sheet.MergedCount = std::min(sheet.MergedCount, sheet.Items.size());
    }
    size_t n = 0;
    ForEachGradient(Svg, [&Base, &n](TSVGObjectGradient &g) {
        // A gradient is restored only if its stop count still matches, and n advances for every
        // gradient to keep positions aligned.
        if (n < Base.Stops.size() && Base.Stops[n].size() == g.StopColors.size())
            g.StopColors = Base.Stops[n];
        ++n;
    });
}

void ColorizeColors(TSVGImage &Svg, const TColorSnapshot &Base, bool Colorize, const THSLValues &Values) {
    RestoreColors(Svg, Base);
    // With adjust mode and all zeros the colours stay as restored.
    const bool identity = !Colorize && Values == THSLValues{};
    const auto map = [Colorize, &Values](QRgb c) {
        // The colour is made opaque for the conversion, and the original alpha is put back
        // afterwards.
        return (ColorizeColor(c | 0xFF000000u, Colorize, Values) & 0xFFFFFFu) | (c & 0xFF000000u);
    };
    if (!identity) {
        for (const auto &sheet : Svg.StyleSheets)
            for (const QLatin1String name :
                 {QLatin1String("fill"), QLatin1String("stroke"), QLatin1String("stop-color")}) {
                const TSVGStyleSheetItem *item = Applying(sheet->Items, name);
                if (const std::optional<unsigned> rgb = item ? ColorOfValue(item->Value) : std::nullopt)
                    SetClassValue(*sheet, name, ColorValue(map(QRgb(*rgb)) & 0xFFFFFFu));
            }
        // Stops of a class take the class's colour when the gradient is finished.
        ForEachGradient(Svg, [&map](TSVGObjectGradient &g) {
            for (int i = 0; i < g.StopCount(); ++i)
                if (g.StopClasses.value(i).isEmpty())
                    g.StopColors[size_t(i)] = map(g.StopColors[size_t(i)]);
        });
    }
    for (const auto &sheet : Svg.StyleSheets)
        sheet->Apply();
    // The elements painting with a gradient take its new brush.
    ForEachGradient(Svg, [](TSVGObjectGradient &g) { g.Finish(); });
    Svg.RebuildPaint();
}

QString GradientEntry(QRgb Color1, QRgb Color2) {
    // Stored as "0;colour;1;colour"; alpha is dropped.
    return QStringLiteral("0;") + ColorValue(Color1 & 0xFFFFFFu) + QStringLiteral(";1;") + ColorValue(Color2 & 0xFFFFFFu);
}

bool IsGradientEntry(const QString &Entry) { return Entry.contains(u';'); }

bool GradientEntryColors(const QString &Entry, QRgb &Color1, QRgb &Color2) {
    const QStringList fields = Entry.split(u';');
    // Reads fields 1 and 3, and fails unless both parse; the returned colours are opaque.
    const std::optional<unsigned> c1 = ColorOfValue(fields.value(1)), c2 = ColorOfValue(fields.value(3));
    if (!c1 || !c2)
        return false;
    Color1 = QRgb(*c1) | 0xFF000000u;
    Color2 = QRgb(*c2) | 0xFF000000u;
    return true;
}

QRgb GradientColumnColor(QRgb Color1, QRgb Color2, int X, int Width) {
    if (Width <= 0)
        return Color1;
    // The weight runs from 0 to 256. With Width 100 and X 50, w is 128, so a channel going from 0
    // to 255 mixes to (255*128)>>8 = 127.
    const int w = std::clamp(X * 256 / Width, 0, 256);
    const auto mix = [w](int a, int b) { return (a * (256 - w) + b * w) >> 8; };
    return qRgb(mix(qRed(Color1), qRed(Color2)), mix(qGreen(Color1), qGreen(Color2)), mix(qBlue(Color1), qBlue(Color2)));
}

} // namespace ZuStyleEditor
