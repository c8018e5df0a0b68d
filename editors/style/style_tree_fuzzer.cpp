// Reads arbitrary bytes as the XML form of a drawing and does with its
// classes what the style editor does: the property rows and their texts,
// the colour list, a colour set in every class, colorize and back. Only
// parse errors may come out.
#include "core/util/errors.h"
#include "editors/style/style_colors.h"
#include "editors/style/style_tree_model.h"
#include "editors/style/style_values.h"
#include "graphics/vector/stitch_sax.h"
#include "graphics/vector/svg_fuzz_support.h"
#include "graphics/vector/svg_gdi.h"

using namespace ZuStyleEditor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QBuffer in;
    OpenInput(in, data, size);
    TSVG_GDI doc;
    try {
        doc.LoadFromStream(in);
    } catch (const EStitchSAX &) {
        return 0;
    }
    TZuStyleTreeModel model;
    model.Load(&doc, [](const QString &, const QString &def) { return def; });
    for (int measure = 0; measure <= 4; ++measure) {
        model.SetMeasure(measure);
        for (const TStyleNode *node : model.AllNodes())
            (void)DisplayValue(node->Name, node->Value, measure);
    }
    const TColorSnapshot base = SnapshotColors(doc);
    for (const TColorEntry &entry : CollectFillColors(doc))
        SetClassValue(*entry.Sheet, QStringLiteral("fill"), ColorValue(0x12AB34));
    ColorizeColors(doc, base, true, {200, 60, -30});
    ColorizeColors(doc, base, false, {-90, 50, 40});
    ColorizeColors(doc, base, false, {});
    TSVG_GDI again;
    ReadBackXml(doc, again);
    return 0;
}
