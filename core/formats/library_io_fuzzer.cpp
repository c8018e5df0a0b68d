// Feeds arbitrary bytes to the library, container and image-cache readers:
// files that come with templates, downloads and project archives.

#include "core/formats/chunk_mgr.h"
#include "core/formats/container_io.h"
#include "core/formats/image_cache_io.h"
#include "core/formats/library_io.h"
#include "core/util/errors.h"
#include "platform/codecs/image_limits.h"
#include "platform/graphics32/bitmap32.h"
#include "tests/support/fuzz_input_file.h"

#include <QDir>
#include <QLoggingCategory>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Runs once per process: the static initialiser caps decodable pictures at 1 << 22 = 4,194,304
    // pixels and turns off the image-cache debug category before any input is read.
    static const bool once = [] {
        // Small pictures only: the limits are what is being tested, not memory.
        SetMaxImagePixels(qint64(1) << 22);
        QLoggingCategory::setFilterRules(QStringLiteral("volumbra.imagecache.debug=false"));
        return true;
    }();
    (void)once;
    // One scratch file serves every input; Write replaces its contents each time, and a failed
    // write skips that input.
    static const vtest::FuzzInputFile input(QStringLiteral("library-fuzz.bin"));
    // The process id keeps fuzzing processes that share a temporary folder out of each other's
    // output.
    static const QString out = QDir::tempPath() + QStringLiteral("/library-fuzz-out-%1").arg(::getpid());
    if (!input.Write(data, size))
        return 0;
    const QString &file = input.Path();
    // Each reader has its own try block, so an EZuError from one format still lets the later
    // readers see the same bytes.
    try {
        TZuLibReader lib(file);
        QStringList list;
        lib.ListEntries(list, QStringLiteral("p"));
        lib.ReadThumbnail(QString(), QByteArray());
        // Extraction works on the list that ListEntries filled from this same reader.
        lib.ExtractEntryFiles(QString(), QByteArray(), &list, out);
        lib.ForEachEntry(QString(), [](TZuLibReader &, const QString &, bool &) {});
    } catch (const EZuError &) {
    }
    // Calendar styles: the text of an entry's DATA chunk.
    try {
        TZuLibReader lib(file);
        if (lib.FindEntry(QString(), QByteArrayLiteral("STY "), QByteArrayLiteral("DATA")))
            ReadEntryDataText(lib);
    } catch (const EZuError &) {
    }
    try {
        TZuContainerReader cnt(file);
        cnt.CheckName(QStringLiteral("a"));
        Bitmap32 image;
        cnt.ReadImage(QByteArrayLiteral("THUM"), image);
        cnt.ExtractFiles(out);
    } catch (const EZuError &) {
    }
    TZuImageCache cache(cifRaw, 90, QString());
    cache.OpenFile(file);
    cache.LoadBitmap(QByteArrayLiteral("FULL"), cache.Info);
    cache.LoadBitmap(QByteArrayLiteral("FILT"), cache.Info);
    // Extracted files are removed after every input so the output folder does not grow across
    // runs.
    QDir(out).removeRecursively();
    return 0;
}
