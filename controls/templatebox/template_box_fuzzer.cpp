// Feeds arbitrary bytes to a template box as a library file, as a
// custom-template descriptor and as a template descriptor with its preview
// and content file: the box loads them, applies the customisation, shows
// every category and decodes every picture.

#include "controls/templatebox/template_box.h"
#include "core/environment/placeholders.h"
#include "platform/codecs/image_limits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

bool Write(const QString &path, const uint8_t *data, size_t size) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(*argc, *argv);
    // Small pictures only: the limits are what is being tested, not memory.
    SetMaxImagePixels(qint64(1) << 22);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // One folder per process, removed when it ends.
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/templatebox-fuzz-XXXXXX"));
    static const QString folder = [] {
        RegisterVirtualPath(QStringLiteral("fuzz"), dir.path(), 0);
        return dir.path();
    }();
    for (const char *name : {"/input.lib", "/custom.data", "/input.data", "/input.thumb", "/input.cnt"})
        if (!Write(folder + QLatin1String(name), data, size))
            return 0;

    TTemplateBox box;
    box.SetBackgroundLoading(false);
    box.SetTemplateWidthMM(float(size % 500));
    box.SetTemplateHeightMM(float(size % 300));
    box.LoadClipartLibraries(QStringLiteral("{fuzz}/*.lib"), QStringLiteral("{fuzz}"));
    box.AddTemplateFile(QStringLiteral("{fuzz}/input.data"), QStringLiteral("kind"), true);
    box.LoadFolder(QStringLiteral("{fuzz}"), QStringLiteral("clipart"), QString(), true);
    box.LoadCustomisation(QStringLiteral("{fuzz}/custom.data"));
    box.ShowCategory(-1, true, QString());
    box.SetThumbStretch(true);
    box.SetThumbSize(17, 9);
    for (int i = 0; i < box.Categories().Count(); ++i)
        box.ShowCategory(i, true, QString());
    if (box.CellCount() > 0)
        box.PaintCell(box.Cells(0));
    return 0;
}
