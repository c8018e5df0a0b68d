// Reading elements with many attributes: one element with 256 and with 1024
// (four times as many). The duplicate check is one hash look-up per
// attribute, so the time grows with the count, not with its square.

#include "graphics/vector/stitch_sax.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ElementWithAttributes(benchmark::State &state) {
    QByteArray text = "<svg><rect";
    for (int i = 0; i < state.range(0); ++i)
        text += " attribute" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    text += "/></svg>";
    for (auto _ : state) {
        int attributes = 0;
        TStitchSAX parser([&](TStitchSAX &p) { attributes += p.Attributes().Count(); });
        parser.Parse(text);
        benchmark::DoNotOptimize(attributes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ElementWithAttributes)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// A whole drawing of 40,000 attributes, spread over elements of 1000.
void BM_DrawingWithAttributes(benchmark::State &state) {
    QByteArray text = "<svg>";
    for (int e = 0; e < state.range(0) / 1000; ++e) {
        text += "<rect";
        for (int i = 0; i < 1000; ++i)
            text += " a" + QByteArray::number(i) + "=\"1\"";
        text += "/>";
    }
    text += "</svg>";
    for (auto _ : state) {
        TStitchSAX parser;
        parser.Parse(text);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DrawingWithAttributes)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
