// Reads arbitrary bytes as the XML form of a vector document, writes it
// back, reads that again and paints it; then copies it through the binary
// form. Only parse errors may come out.
#include "core/util/errors.h"
#include "graphics/vector/stitch_sax.h"
#include "graphics/vector/svg_fuzz_support.h"
#include "graphics/vector/svg_gdi.h"

#include <QBuffer>
#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QBuffer in;
    OpenInput(in, data, size);
    TSVG_GDI doc;
    try {
        doc.LoadFromStream(in);
    } catch (const EStitchSAX &) {
        return 0;
    }
    TSVG_GDI again;
    ReadBackXml(doc, again);
    QImage canvas(64, 64, QImage::Format_ARGB32);
    canvas.fill(0);
    {
        gdip::Graphics g(&canvas);
        g.ScaleTransform(0.25, 0.25);
        again.Paint(g);
    }
    TSVG_GDI copy;
    copy.AssignFrom(again);
    return 0;
}
