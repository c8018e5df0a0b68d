// Reads arbitrary bytes as the binary form of a vector document, then writes
// what was read in both forms. Only the binary reader's own errors may come out.
#include "core/util/errors.h"
#include "graphics/vector/svg_fuzz_support.h"
#include "graphics/vector/svg_gdi.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QBuffer in;
    OpenInput(in, data, size);
    TSVG_GDI doc;
    try {
        doc.LoadBinaryFromStream(in);
    } catch (const EZuError &) {
        return 0;
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    doc.SaveToStream(out);
    out.seek(0);
    doc.SaveBinaryToStream(out);
    return 0;
}
