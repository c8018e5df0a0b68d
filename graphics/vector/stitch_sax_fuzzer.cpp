// Feeds arbitrary bytes to the XML reader, whole and in two pieces; the only
// acceptable failure is EStitchSAX.
#include "graphics/vector/stitch_sax.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    int events = 0;
    const auto count = [&](TStitchSAX &p) { events += p.Attributes().Count() + 1; };
    try {
        TStitchSAX parser(count, count, count, count);
        parser.Parse(text);
    } catch (const EStitchSAX &) {
    }
    try {
        TStitchSAX parser(count, count, count, count);
        parser.Reset();
        parser.Feed(text.left(text.size() / 2));
        parser.Feed(text.mid(text.size() / 2));
        parser.Finish();
    } catch (const EStitchSAX &) {
    }
    try {
        TStitchSAX parser;
        parser.ParseTag(text);
    } catch (const EStitchSAX &) {
    }
    return 0;
}
