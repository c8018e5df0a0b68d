#pragma once
// Start-up shared by the vector document fuzz targets: text kinds build
// fonts, which need a (headless) application, and the font libraries keep
// caches for the whole process that are no leaks of ours. Include in one
// fuzz target source only.

#include "graphics/vector/svg_image.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libfreetype\nleak:libQt6Gui\nleak:libQt6Core\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

// The fuzzer's bytes as a readable stream.
inline void OpenInput(QBuffer &Buffer, const uint8_t *Data, size_t Size) {
    Buffer.setData(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size));
    Buffer.open(QIODevice::ReadOnly);
}

// Writes Doc as XML and reads that into Again: what we write must read back
// (a parse error escapes and ends the fuzzer).
inline void ReadBackXml(TSVGImage &Doc, TSVGImage &Again) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    Doc.SaveToStream(out);
    QBuffer back;
    back.setData(out.data());
    back.open(QIODevice::ReadOnly);
    Again.LoadFromStream(back);
}
