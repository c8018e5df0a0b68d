// Painting a drawing with one long text element onto a 400 x 300 bitmap:
// 75,000 and 300,000 characters (four times as many), on one line ("text")
// and wrapped in a box ("textrect"). Only what can be seen is laid out as
// outlines, and text past 64 Ki characters is cut, so neither grows much.

#include "graphics/vector/svg_gdi.h"
#include "platform/graphics32/bitmap32.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

namespace {

QByteArray Drawing(bool box, int chars) {
    QByteArray words;
    for (int i = 0; words.size() < chars; ++i)
        words += "word" + QByteArray::number(i % 1000) + ' ';
    words.truncate(chars);
    const QByteArray kind = box ? "textrect" : "text";
    return "<svg width=\"400\" height=\"300\"><" + kind + " x=\"10\" y=\"20\" font-size=\"12\"" +
           (box ? " width=\"380\" height=\"280\"" : "") + ">" + words + "</" + kind + "></svg>";
}

void BM_PaintLongText(benchmark::State &state) {
    TSVG_GDI doc;
    QBuffer source;
    source.setData(Drawing(state.range(1) != 0, int(state.range(0))));
    source.open(QIODevice::ReadOnly);
    doc.LoadFromStream(source, false);
    for (auto _ : state) {
        Bitmap32 bitmap(400, 300);
        doc.PaintToBitmap32(bitmap);
        benchmark::DoNotOptimize(bitmap.Pixel(20, 20));
    }
}

BENCHMARK(BM_PaintLongText)
    ->Args({75000, 0})
    ->Args({300000, 0})
    ->Args({75000, 1})
    ->Args({300000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
