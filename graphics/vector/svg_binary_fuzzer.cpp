// Reads arbitrary bytes as the binary form of a vector document, then writes
// what was read in both forms. Only the binary reader's own errors may come out.
#include "core/util/errors.h"
#include "graphics/vector/svg_gdi.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstdlib>

// Font and fontconfig caches live for the whole process.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libfreetype\nleak:libQt6Gui\nleak:libQt6Core\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv); // fonts need an application
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QBuffer in;
    in.setData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    in.open(QIODevice::ReadOnly);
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
