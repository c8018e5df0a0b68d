// Reads arbitrary bytes as the binary form of a vector document, paints it
// (the binary form carries values no XML text gives: any matrix, any path
// point types), then writes what was read in both forms; the XML written
// must read back. Only the binary reader's own errors may come out.
#include "core/util/errors.h"
#include "graphics/vector/svg_fuzz_support.h"
#include "graphics/vector/svg_gdi.h"

#include <QBuffer>
#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QBuffer in;
    OpenInput(in, data, size);
    TSVG_GDI doc;
    try {
        doc.LoadBinaryFromStream(in);
    } catch (const EZuError &) {
        return 0;
    }
    QImage canvas(64, 64, QImage::Format_ARGB32);
    canvas.fill(0);
    {
        gdip::Graphics g(&canvas);
        doc.Paint(g);
    }
    TSVG_GDI again;
    ReadBackXml(doc, again);
    QBuffer binary;
    binary.open(QIODevice::WriteOnly);
    doc.SaveBinaryToStream(binary);
    return 0;
}
